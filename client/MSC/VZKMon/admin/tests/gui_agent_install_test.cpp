// The installation dialogs against the real server, with the test agent defined as the
// agent "installer" standing in for the installer: the Admin button of the page editing a
// QOR, the archive dialog's values, the request as the installer receives it, the statuses
// it reports, its cancel, who may install, and each failure of the progress dialog.
#include <gtest/gtest.h>

#include <strings.h>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/eventually.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/timer.h"
#include "vzkmon/install_dlg.h"
#include "vzkmon/install_file_dlg.h"
#include "vzkmon/qor_svr_property_page.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/unix_install_dlg.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWaitMs = 20000;
const std::string kRefusal = "Insufficient user capability for this command";

std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}
std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// A status record (120, or the 703 built the same way) as the installer sends it.
std::string StatusRecord(int32_t rc, const std::string& text, int32_t location = 4711, int32_t error = 0) {
  std::string r(TMSG_STATUS_BYTES, '\0');
  const int32_t words[3] = {location, rc, error};
  std::memcpy(r.data(), words, sizeof words);
  std::memcpy(r.data() + 12, text.data(), text.size());
  return r;
}

// A text in a field of size bytes, padded with zeros.
std::string Field(const std::string& text, size_t size) {
  std::string f = text;
  f.resize(size, '\0');
  return f;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> ListLines(vzk::ui::Dialog& d) {
  std::vector<std::string> out;
  if (auto* l = d.ItemAs<QListWidget>(kIdcInstallStatus))
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
  return out;
}

class AgentInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VZK_TEST_AGENT_DIR", tree_.root().c_str(), 1);
    tree_.String("QOR_INFO", "DomainName", "DEFAULT");
    tree_.DefineAgent("installer", testkit::TestProgram("test_agent"), 0, "OS");
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(*server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::CreateUser(admin_, "carol", "Carol-Pw12", "config"));
    ASSERT_TRUE(testkit::CreateUser(admin_, "bob", "Bob-Pw1234", "user"));
    ASSERT_TRUE(carol_.Login(*server_, "carol", "Carol-Pw12"));
    ASSERT_TRUE(bob_.Login(*server_, "bob", "Bob-Pw1234"));
    host_.show();
  }
  void TearDown() override { unsetenv("VZK_TEST_AGENT_DIR"); }

  CTarnCAQor* Node(testkit::Session& s, const std::string& type, const std::string& serial) {
    auto q = std::make_unique<CTarnCAQor>("QORA", kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, s.get(), 0, kWaitMs,
                                          host_.tree, nullptr, 0, serial, server_->connect(), "DEFAULT", type, -1);
    CTarnCAQor* raw = q.get();
    host_.roots.AddItem(std::move(q), 1, 0);
    return raw;
  }
  void Answers(const std::string& lines) { std::ofstream(tree_.root() + "/INSTALLER.answers") << lines; }
  std::string Record(const char* type) const { return testkit::ReadFile(tree_.root() + "/INSTALLER." + type); }
  // The server's client sessions of the administrator, as its session list shows them.
  size_t AdminSessions() {
    size_t n = 0;
    for (const auto& row : testkit::Rows(admin_.Command("LIST SESSIONS")))
      if (row.size() >= 2 && strcasecmp(row[0].c_str(), "ADMIN") == 0 && row[1] == "Client") ++n;
    return n;
  }
  // A progress dialog of the server's QOR over session s, with the texts of a request.
  void Prepare(CTarnInstallDlg& d, HTSESS s, int32_t timeoutMs = kWaitMs) {
    d.SetConsoleSession(s);
    d.SetTimeout(timeoutMs);
    d.SetQorName("qora");
    d.SetDomain("default");
    d.SetSerial("11");
    d.SetAddress("127.0.0.1");
    d.SetPort("12203");
    d.SetPlatformType(kTarnTypeHp10);
    d.SetUser("root");
    d.SetPassword("Remote-Pw9");
    d.SetHomeDirectory("/usr/local/kestravon");
    d.SetArchiveFile(kTarnArchiveHp10);
    d.SetResponseTimeout("10");
    d.SetStartServer("No");
  }

  testkit::InstallTree tree_{"QORA", 11};
  std::unique_ptr<testkit::QorServer> server_;
  testkit::Session admin_, carol_, bob_;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
};

TEST_F(AgentInstall, AnAdministratorInstallsFromTheAdminButtonAndTheInstallerGetsTheRequest) {
  Answers("@704 120 " + Hex(StatusRecord(5, "Copying files")) + "\n" +  //
          "@704 120 " + Hex(StatusRecord(0, "Installed /n started")) + "\n" + "@704 705 " +
          Hex(std::string(16, '\0') + "0" + std::string(1, '\0')) + "\n");
  CTarnCAQor* qor = Node(admin_, kTarnTypeHp11, "0");
  std::string installId;
  size_t during = 0;
  testkit::DialogDriver driver(ui_);
  driver.Sheet(kTarnServerPropertiesCaption)
      .Do([](vzk::ui::PropertySheet& s) {
        auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
        EXPECT_TRUE(page->Item(kIdcQorAdmin)->isVisible());
        EXPECT_FALSE(page->Item(kIdcQorType)->isVisible());
      })
      .Press(kIdcQorAdmin)
      .End(vzk::ui::kIdCancel);
  driver.Dialog(kTarnUnixInstallTemplate)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdcUnixInstallUser), "");
        EXPECT_EQ(d.ItemText(kIdcUnixInstallPassword), "");
        EXPECT_EQ(d.ItemText(kIdcUnixInstallHome), kTarnDefaultUnixHome);
        EXPECT_EQ(d.ItemText(kIdcUnixInstallHomeLabel), kTarnHomeDirectoryLabel);
        EXPECT_FALSE(d.Item(kIdcUnixInstallStart)->isEnabled());
        EXPECT_FALSE(d.Item(kIdcUnixInstallStop)->isEnabled());
        EXPECT_EQ(d.ItemText(vzk::ui::kIdCancel), "Cancel");
      })
      .Type(kIdcUnixInstallUser, "root")
      .Type(kIdcUnixInstallPassword, "Remote-Pw9")
      .Press(kIdcUnixInstallInstall)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(vzk::ui::kIdCancel), "Close");
        EXPECT_EQ(dynamic_cast<CTarnUnixInstallDlg&>(d).IsInstalled(), 1);
      })
      .Press(vzk::ui::kIdCancel);
  driver.Dialog(kTarnInstallFileTemplate)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdcInstallFileLabel), kTarnArchiveFileLabel);
        EXPECT_EQ(d.ItemText(kIdcInstallFileArchive), kTarnArchiveHp11);
        // The QOR's serial 0 is sent as 1.
        EXPECT_EQ(d.ItemText(kIdcInstallFileSerial), "1");
        EXPECT_EQ(d.ItemText(kIdcInstallFileTimeout), "10");
        EXPECT_FALSE(d.Item(kIdcInstallFileTimeout)->isVisible());
        EXPECT_EQ(d.IsButtonChecked(kIdcInstallFileStartNo), 1);
        EXPECT_FALSE(d.Item(kIdcInstallFileStartNo)->isVisible());
      })
      .Press(vzk::ui::kIdOk);
  driver.Dialog(kTarnInstallTemplate)
      .Do([&](vzk::ui::Dialog& d) {
        auto& progress = dynamic_cast<CTarnInstallDlg&>(d);
        EXPECT_EQ(progress.IsLoggedIn(), 1);
        EXPECT_EQ(progress.IsRunning(), 1);
        installId = progress.GetInstallationId();
        during = AdminSessions();
        // The statuses come through the timer; the last one ends the installation.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.Item(vzk::ui::kIdOk)->isEnabled(); }, kWaitMs));
        EXPECT_EQ(ListLines(d), (std::vector<std::string>{"Copying files", "Installed /n started"}));
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcInstallStatus)->currentRow(), 1);
        EXPECT_FALSE(d.Item(vzk::ui::kIdCancel)->isEnabled());
      })
      // Escape does not cancel an installation that ended.
      .Key(0, Qt::Key_Escape)
      .Do([](vzk::ui::Dialog& d) { EXPECT_TRUE(d.isVisible()); })
      .Press(vzk::ui::kIdOk);
  driver.Box("Installation completed successfully", vzk::ui::kIdOk);
  EXPECT_EQ(qor->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_FALSE(ui_.beeps.empty());

  // The dialog had a session of its own, logged in with the console's login; logged off
  // and gone at the end.
  ASSERT_FALSE(installId.empty());
  EXPECT_EQ(during, 2u);
  EXPECT_TRUE(testkit::Eventually([&] { return AdminSessions() == 1; })) << AdminSessions();

  // The request, field by field at its offsets, inside the 704 the installer got.
  const std::string hex = Record("704");
  ASSERT_EQ(hex.size(), 2 * 520 + 1) << hex;
  const std::string r = Unhex(hex);
  const struct {
    size_t at, size;
    std::string text;
  } fields[] = {{0, 64, "127.0.0.1"},
                {64, 32, "root"},
                {96, 32, "Remote-Pw9"},
                {128, 128, kTarnArchiveHp11},
                {256, 128, kTarnDefaultUnixHome},
                {384, 32, "QORA"},
                {416, 16, "1"},
                {432, 32, "DEFAULT"},
                {464, 16, kTarnTypeHp11},
                {480, 8, "No"},
                {488, 8, std::to_string(server_->port())},
                {496, 8, "10"},
                {504, 16, installId}};
  size_t next = 0;
  for (const auto& f : fields) {
    EXPECT_EQ(f.at, next);
    EXPECT_EQ(Hex(r.substr(f.at, f.size)), Hex(Field(f.text, f.size))) << "at " << f.at;
    next = f.at + f.size;
  }
  // The installer's result went to the server, which sent it away; nothing was cancelled.
  EXPECT_TRUE(testkit::Eventually([&] {
    return tree_.Log("QOR").find("Received REQUESTINSTALL_RTN msg: status = 0") != std::string::npos;
  })) << tree_.Log("QOR");
  EXPECT_EQ(Record("702"), "");
}

TEST_F(AgentInstall, CancelAfterTheAcceptedRequestSendsItsIdAndTheAnswerStopsTheInstallation) {
  Answers("@704 120 " + Hex(StatusRecord(5, "Copying files")) + "\n" +  //
          "@702 703 " + Hex(StatusRecord(0, "Installation cancelled")) + "\n");
  CTarnInstallDlg progress(&host_);
  Prepare(progress, admin_.get());
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kTarnInstallTemplate)
      .Do([&](vzk::ui::Dialog& d) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ListLines(d).empty(); }, kWaitMs));
        // A status of return code 5 is listed, and the installation goes on.
        EXPECT_EQ(ListLines(d), std::vector<std::string>{"Copying files"});
        EXPECT_FALSE(d.Item(vzk::ui::kIdOk)->isEnabled());
        EXPECT_TRUE(d.Item(vzk::ui::kIdCancel)->isEnabled());
        EXPECT_TRUE(ui_.boxes.empty());
        EXPECT_TRUE(ui_.beeps.empty());
      })
      .Press(vzk::ui::kIdCancel);
  EXPECT_EQ(progress.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
  EXPECT_EQ(progress.IsRunning(), 0);
  EXPECT_EQ(progress.IsSucceeded(), 0);
  // The cancel carried the install id in its 16 bytes.
  const std::string id = progress.GetInstallationId();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Record("702"), Hex(Field(id, 16)) + "\n");
  EXPECT_EQ(AdminSessions(), 2u);
}

TEST_F(AgentInstall, ConfigAndPlainUsersAreRefusedAndTheInstallerGetsNothing) {
  for (testkit::Session* s : {&carol_, &bob_}) {
    SCOPED_TRACE(s == &carol_ ? "config user" : "plain user");
    ui_.boxes.clear();
    CTarnUnixInstallDlg admin(&host_);
    admin.SetSession(s->get());
    admin.SetTimeout(kWaitMs);
    admin.SetQorName("QORA");
    admin.SetDomain("DEFAULT");
    admin.SetSerial("");
    admin.SetAddress("127.0.0.1");
    admin.SetPort("12203");
    admin.SetPlatformType("WINDOWS NT");
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kTarnUnixInstallTemplate)
        .Type(kIdcUnixInstallUser, "root")
        .Press(kIdcUnixInstallInstall)
        .Do([](vzk::ui::Dialog& d) {
          // A refused installation leaves the dialog as it was.
          EXPECT_EQ(d.ItemText(vzk::ui::kIdCancel), "Cancel");
        })
        .Press(vzk::ui::kIdCancel);
    driver.Dialog(kTarnInstallFileTemplate)
        .Do([](vzk::ui::Dialog& d) {
          // No archive for this platform until one is typed; an empty serial is sent as 1.
          EXPECT_EQ(d.ItemText(kIdcInstallFileArchive), "");
          EXPECT_EQ(d.ItemText(kIdcInstallFileSerial), "1");
        })
        .Type(kIdcInstallFileArchive, "/srv/kestravon/vzknt.taz")
        .Press(vzk::ui::kIdOk);
    driver.Box("", vzk::ui::kIdOk);
    driver.Dialog(kTarnInstallTemplate)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_FALSE(d.Item(vzk::ui::kIdOk)->isEnabled());
          EXPECT_EQ(dynamic_cast<CTarnInstallDlg&>(d).IsRunning(), 0);
        })
        // Not running: Cancel closes without asking the server.
        .Press(vzk::ui::kIdCancel);
    EXPECT_EQ(admin.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(admin.IsInstalled(), 0);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_TRUE(StartsWith(ui_.boxes[0].text, "Error initiating installation: Rc=-1, Loc=")) << ui_.boxes[0].text;
    EXPECT_TRUE(EndsWith(ui_.boxes[0].text, ", Error#=0/n" + kRefusal)) << ui_.boxes[0].text;
  }
  // The installer was never started, and no cancel was relayed.
  EXPECT_FALSE(fs::exists(tree_.root() + "/INSTALLER.pid"));
  EXPECT_EQ(Record("704"), "");
  EXPECT_EQ(Record("702"), "");
}

TEST_F(AgentInstall, ACancelOfAUserWhoLostTheRightIsRefusedAndShown) {
  ASSERT_TRUE(testkit::CreateUser(admin_, "dave", "Dave-Pw123", "admin"));
  testkit::Session dave;
  ASSERT_TRUE(dave.Login(*server_, "dave", "Dave-Pw123"));
  Answers("@704 120 " + Hex(StatusRecord(5, "Copying files")) + "\n" +  //
          "@702 703 " + Hex(StatusRecord(0, "Installation cancelled")) + "\n");
  CTarnInstallDlg progress(&host_);
  Prepare(progress, dave.get());
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kTarnInstallTemplate)
      .Do([&](vzk::ui::Dialog& d) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ListLines(d).empty(); }, kWaitMs));
        const testkit::Reply r = admin_.Command("alter user dave cap = \"user\"");
        EXPECT_EQ(r.rc, 0) << r.text;
      })
      .Press(vzk::ui::kIdCancel);
  driver.Box("", vzk::ui::kIdOk);
  EXPECT_EQ(progress.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_TRUE(StartsWith(ui_.boxes[0].text, "Error cancelling installation: Rc=-1, Loc=")) << ui_.boxes[0].text;
  EXPECT_TRUE(EndsWith(ui_.boxes[0].text, "/n" + kRefusal)) << ui_.boxes[0].text;
  EXPECT_EQ(Record("702"), "");
}

// What the installer answers that is no status, and statuses and other answers to a cancel.
TEST_F(AgentInstall, TheInstallersOddAnswersHaveTheirTexts) {
  struct Case {
    std::string cancelAnswer;
    std::string box;
  } cases[] = {
      {"@702 120 " + Hex(StatusRecord(-4, "Cannot stop /n now", 77, 9)),
       "Error cancelling installation: Rc=-4, Loc=77, Error#=9/nCannot stop /n now"},
      {"@702 330 -", "Error cancelling installation: invalid message type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    ui_.boxes.clear();
    Answers("@704 330 -\n" + c.cancelAnswer + "\n");
    CTarnInstallDlg progress(&host_);
    Prepare(progress, admin_.get());
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kTarnInstallTemplate)
        .Do([&](vzk::ui::Dialog& d) {
          ASSERT_TRUE(QTest::qWaitFor([&] { return !ListLines(d).empty(); }, kWaitMs));
          EXPECT_EQ(ListLines(d), std::vector<std::string>{"Error processing installation: invalid message type"});
        })
        .Press(vzk::ui::kIdCancel);
    driver.Box(c.box, vzk::ui::kIdOk);
    // The cancel ends the dialog whatever its answer.
    EXPECT_EQ(progress.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
}

TEST_F(AgentInstall, EachFailureOfTheStartHasItsTextAndLeavesOnlyCancel) {
  testkit::FakeQorProcess silent, odd, gone;
  const std::string fake = testkit::TestProgram("fake_qor");
  const std::string answers = tree_.root() + "/fake.answers";
  std::ofstream(answers) << "@700 330 -\n";
  ASSERT_TRUE(silent.Start(fake));
  ASSERT_TRUE(odd.Start(fake, {"--answers", answers}));
  ASSERT_TRUE(gone.Start(fake));
  const auto login = [](const std::string& connect) {
    HTSESS s = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "ADMIN");
    std::snprintf(l.password, sizeof l.password, "Any-Pw1");
    EXPECT_EQ(TSESS_Login(s, connect.c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0) << connect;
    return s;
  };
  HTSESS toSilent = login(silent.ConnectString()), toOdd = login(odd.ConnectString()),
         toGone = login(gone.ConnectString());
  gone.Stop();
  struct Case {
    HTSESS session;
    int32_t timeoutMs;
    bool failTimers;
    std::string box;
  } cases[] = {
      {nullptr, 1500, false, "Failure retrieving connection information!"},
      {toGone, 1500, false, "TSESS_Login Failed!"},
      {toSilent, 1500, false, "TSESS_GetMessage Failed!"},
      {toOdd, 1500, false, "Error initiating installation: invalid message type"},
      // The server starts its installer before it answers.
      {admin_.get(), kWaitMs, true, "SetTimer Failed!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    CTarnInstallDlg progress(&host_);
    Prepare(progress, c.session, c.timeoutMs);
    std::vector<uint32_t> tried;
    if (c.failTimers)
      progress.SetTimerStarter([&](QObject*, uint32_t id, int) {
        tried.push_back(id);
        return 0u;
      });
    testkit::DialogDriver driver(ui_);
    driver.Box(c.box, vzk::ui::kIdOk);
    driver.Dialog(kTarnInstallTemplate)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_FALSE(d.Item(vzk::ui::kIdOk)->isEnabled());
          EXPECT_TRUE(d.Item(vzk::ui::kIdCancel)->isEnabled());
        })
        .Press(vzk::ui::kIdCancel);
    EXPECT_EQ(progress.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    if (c.failTimers) {
      EXPECT_EQ(tried, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
  }
  // No cancel went to the servers that took the request.
  EXPECT_TRUE(silent.Received(TMSG_TYPE_INSTALLCANCEL).empty());
  EXPECT_EQ(silent.Received(TMSG_TYPE_INSTALLSERVER).size(), 1u);
  for (HTSESS s : {toSilent, toOdd, toGone}) {
    if (TSESS_IsLoggedIn(s) == 1) TSESS_Logoff(s, 1000);
    TSESS_Free(s);
  }
}

}  // namespace

namespace {

// The server goes while the installation runs: the reading fails once, is told once, and
// stops; Cancel then fails to reach the server and closes all the same.
TEST(AgentInstallLost, ALostServerIsToldOnceAndCancelStillCloses) {
  testkit::UiRecorder ui;
  admin_test::TreeHost host;
  host.show();
  char tmpl[] = "/tmp/install_lost_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string answers = dir + "/fake.answers";
  std::ofstream(answers) << "@700 701 " << Hex(std::string("42\0", 3)) << "\n";
  testkit::FakeQorProcess q;
  ASSERT_TRUE(q.Start(testkit::TestProgram("fake_qor"), {"--answers", answers}));
  HTSESS s = TSESS_Allocate();
  TSESS_LOGIN l{};
  std::snprintf(l.loginId, sizeof l.loginId, "ADMIN");
  std::snprintf(l.password, sizeof l.password, "Any-Pw1");
  ASSERT_EQ(TSESS_Login(s, q.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0);
  {
    CTarnInstallDlg progress(&host);
    progress.SetConsoleSession(s);
    progress.SetTimeout(3000);
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnInstallTemplate)
        .Do([&](vzk::ui::Dialog& d) {
          auto& p = dynamic_cast<CTarnInstallDlg&>(d);
          EXPECT_EQ(p.IsRunning(), 1);
          EXPECT_EQ(p.GetInstallationId(), "42");
          ASSERT_TRUE(vzk::ui::HasTimer(&d, 1));
          q.Stop();
          ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.boxes.empty(); }, kWaitMs));
          // No more reading of a session that fails.
          EXPECT_FALSE(vzk::ui::HasTimer(&d, 1));
          EXPECT_EQ(ui.beeps.size(), 1u);
          EXPECT_EQ(p.IsRunning(), 1);
        })
        .Press(vzk::ui::kIdCancel);
    driver.Box("Error duringing installation!", vzk::ui::kIdOk);
    driver.Box("", vzk::ui::kIdOk);
    EXPECT_EQ(progress.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(ui.boxes[1].text == "TSESS_SendMessage Failed!" || ui.boxes[1].text == "TSESS_GetMessage Failed!")
        << ui.boxes[1].text;
  }
  TSESS_Free(s);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
