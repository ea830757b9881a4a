// Find Databases in the console logged in to a real QOR on loopback: on the local QOR the
// helper of the command starts from its argument vector (program, kind, the console's process
// id), runs on while the console goes on, reports found databases on the console's socket, which
// reaches the main frame as WM_TARN_DBFOUND with its kind, and is reaped when it ends; on a QOR
// that is not local, and with a helper that is not installed, the console says so and goes on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "helper_process.h"
#include "logon_server.h"
#include "shell_fixture.h"
#include "testkit/argv_record.h"
#include "testkit/dialog_driver.h"
#include "testkit/scoped_env.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/message.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/run_redirected.h"
#include "vzkmon/server_logon_dlg.h"

namespace {

using namespace vzkmon;
namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;
const std::string kStandin = std::string(VZK_TEST_BIN_DIR) + "/dbfinder_standin";

class FindDatabases : public vzkmon_test::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    RegisterConsoleBitmaps();
    qor_ = std::make_unique<vzkmon_test::LogonServer>("QORF", 43);
    ASSERT_TRUE(qor_->Start()) << qor_->Log();
    ASSERT_TRUE(qor_->AddUsers({{"ops1", "pw-1"}}));
    // The helpers' folder: both names stand for the stand-in.
    helpers_ = Path("bin");
    fs::create_directories(helpers_);
    for (const char* name : {kDbFinderOracle, kDbFinderSybase}) fs::create_symlink(kStandin, helpers_ + "/" + name);
    const std::string db = BuildCfg("vzkccom.cfg", "Options/Startup,Banner,LONG,0\n"
                                                   "Options/Communications,Port,LONG," +
                                                       std::to_string(qor_->EnumPort()) +
                                                       "\n"
                                                       "Options/Communications,EnumTimeout,LONG,500\n"
                                                       "Options/Communications,TimerMsgsTimeout,LONG,3600000\n");
    app_ = std::make_unique<ConsoleApp>(db);
    app_->SetHelperFolder(helpers_);
    app_->SetClientScriptsLibrary(std::string(VZK_TEST_BIN_DIR) + "/libvzkmon_clisc_standin.so");
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kServerLogonDialogId).Type(kIdcLogonUser, "ops1").Type(kIdcLogonPassword, "pw-1").Press(vzk::ui::kIdOk);
    ASSERT_TRUE(app_->InitInstance({}, dir_));
    frame_ = app_->GetFrame();
    ASSERT_TRUE(driver.WaitFinished());
    ASSERT_NE(app_->GetQor(), nullptr) << qor_->Log();
    // What the frame is told of found databases.
    vzk::ui::SetMessageHandler(frame_, WM_TARN_DBFOUND, [this](intptr_t w, intptr_t) -> intptr_t {
      kinds_.push_back(w);
      return 0;
    });
  }
  void TearDown() override {
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    TempFolder::TearDown();
  }
  void Command(uint32_t id) { vzk::ui::SendMessage(frame_, vzk::ui::kWmCommand, id); }

  std::unique_ptr<vzkmon_test::LogonServer> qor_;
  testkit::UiRecorder ui_;
  std::unique_ptr<ConsoleApp> app_;
  CMainFrame* frame_ = nullptr;
  std::string helpers_;
  std::vector<intptr_t> kinds_;
};

TEST_F(FindDatabases, TheHelperOfTheLocalQorReportsOnTheConsolesSocketAndIsReapedWhenItEnds) {
  EXPECT_EQ(app_->GetQor()->IsLocal(), 1);
  ASSERT_NE(app_->DbFoundListener(), nullptr);
  ASSERT_TRUE(app_->DbFoundListener()->IsListening());
  const std::string socket = app_->DbFoundListener()->Path();
  EXPECT_EQ(socket, CTarnDbFoundListener::SocketPath(std::getenv("XDG_RUNTIME_DIR"), getpid()));
  const std::string record = Path("record"), fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testkit::ScopedEnv file("VZK_RECORD_FILE", record);
  {
    testkit::ScopedEnv wait("VZK_RECORD_WAIT", fifo);
    Command(kIdFindOracle);
  }
  // The command has returned while the helper runs.
  testkit::ArgvRecord r;
  ASSERT_TRUE(QTest::qWaitFor([&] { return testkit::ReadArgvRecord(record, &r); }, kWaitMs));
  EXPECT_EQ(r.argv, (std::vector<std::string>{helpers_ + "/dbfinderGUI_ora", "oracle", std::to_string(getpid())}));
  EXPECT_TRUE(r.stdinNull);
  EXPECT_EQ(vzkmon_test::FdTarget(r.pid, 1), "/dev/null");
  EXPECT_EQ(RunningHelpers(), 1u);
  EXPECT_TRUE(kinds_.empty());
  const int w = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(w, 0);
  close(w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kinds_.empty(); }, kWaitMs));
  EXPECT_EQ(kinds_, (std::vector<intptr_t>{2}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return RunningHelpers() == 0 && vzkmon_test::ProcState(r.pid) == 0; }, kWaitMs));

  // Sybase: kind 1.
  fs::remove(record);
  Command(kIdFindSybase);
  ASSERT_TRUE(QTest::qWaitFor([&] { return kinds_.size() == 2; }, kWaitMs));
  EXPECT_EQ(kinds_[1], 1);
  ASSERT_TRUE(testkit::ReadArgvRecord(record, &r));
  EXPECT_EQ(r.argv, (std::vector<std::string>{helpers_ + "/dbfinderGUI_syb", "sybase", std::to_string(getpid())}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return RunningHelpers() == 0; }, kWaitMs));
  EXPECT_TRUE(ui_.boxes.empty());

  // The socket goes with the console.
  app_->ExitInstance();
  app_.reset();
  EXPECT_FALSE(fs::exists(socket));
}

TEST_F(FindDatabases, TheStartBindsTheClientScriptsLibraryByName) {
  ASSERT_TRUE(app_->ClientScripts().IsBound()) << app_->ClientScripts().Error();
  const std::string record = Path("call");
  testkit::ScopedEnv recordEnv("VZK_CLISC_RECORD", record);
  Command(kIdClientScripts);
  EXPECT_EQ(ReadFile(record), "parent\n\n" + fs::current_path().string() + "\n");
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(FindDatabases, AQorThatIsNotLocalAndAHelperThatIsNotInstalledAreReportedAndTheConsoleGoesOn) {
  const std::string record = Path("record");
  testkit::ScopedEnv file("VZK_RECORD_FILE", record);
  app_->GetQor()->SetLocal(0);
  Command(kIdFindOracle);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "QOR must be local in order to find databases!");
  EXPECT_EQ(RunningHelpers(), 0u);

  app_->GetQor()->SetLocal(1);
  fs::remove(helpers_ + "/" + kDbFinderSybase);
  Command(kIdFindSybase);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].text, std::string("Create process failed\n\n") + helpers_ + "/dbfinderGUI_syb: " +
                                   std::strerror(ENOENT));
  EXPECT_EQ(RunningHelpers(), 0u);
  EXPECT_FALSE(fs::exists(record));
  // The console goes on: the other helper starts and reports.
  Command(kIdFindOracle);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kinds_.empty(); }, kWaitMs));
  EXPECT_EQ(kinds_, (std::vector<intptr_t>{2}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return RunningHelpers() == 0; }, kWaitMs));
  EXPECT_EQ(ui_.boxes.size(), 2u);
}

}  // namespace
