// The host windows of the shipped configuration in a workspace: the real console logged in to
// a real QOR whose real NUV agent collects this machine's figures opens the eight host
// windows, saves them as a workspace, ends, starts again and reopens the workspace. Each
// window comes back in its place and state and shows the agent's data again.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console_windows.h"
#include "logon_server.h"
#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "testkit/register_control_modules.h"
#include "vzk/ui/ids.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/server_logon_dlg.h"
#include "tarnform_ctrl.h"
#include "tarngrid_ctrl.h"
#include "tarngrph_ctrl.h"
#include "tarntree_ctrl.h"
#include "tsl/cfg.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/qxmon_cntr_item.h"

namespace {

namespace fs = std::filesystem;
using vzkmon_test::Frames;
using vzkmon_test::OpenStarted;
using vzkmon_test::OpenWorkspaceAndWait;

constexpr int kWaitMs = 30000;

// Collections of the real agent may take a while on a loaded machine.
constexpr int kDataMs = 90000;

const char* const kWindows[] = {"PROCESSES", "CPU", "HOSTFIGURES", "DISKS", "FILESYSTEMS", "MEMORY", "PROCESSTREE", "QORLOG"};

class ConsoleHostWorkspace : public vzkmon_test::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    RegisterConsoleBitmaps();
    qor_ = std::make_unique<vzkmon_test::LogonServer>("QORT", 1);
    // The tree brings the registry the controls register in.
    ASSERT_TRUE(testkit::RegisterControlModules(
        {TARNGRID_MODULE, TARNGRPH_MODULE, TARNFORM_MODULE, TARNTREE_MODULE, TARNEDIT_MODULE}));
    testkit::InstallTree& tree = qor_->tree();
    tree.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
    fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree.root() + "/cfg/vzknuv.cfg",
                  fs::copy_options::overwrite_existing);
    tree.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
    tree.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
    ASSERT_TRUE(qor_->Start()) << qor_->Log();
    ASSERT_TRUE(tree.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree.Log("NUV");
    ASSERT_TRUE(qor_->AddUsers({{"ops1", "pw-1"}}));

    // The console's databases as the build makes them; only what points them at this QOR
    // and keeps the console quiet is written here.
    for (const char* name : {"vzkccom.cfg", "vzkcnuv.cfg"})
      fs::copy_file(testkit::RootProgram(std::string("../cfg/") + name), Path(name));
    db_ = Path("vzkccom.cfg");
    HCFG h = TSL_CfgOpen(db_.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    const std::string module = Path("vzkcnuv.cfg");
    ASSERT_GE(TSL_CfgWrite(h, "Modules/NUV", "ConfigurationFile", T_STRING, static_cast<long>(module.size() + 1),
                           module.c_str()), 0);
    const struct {
      const char* key;
      const char* name;
      int32_t value;
    } longs[] = {{"Options/Startup", "Banner", 0},
                 {"Options/Communications", "Port", qor_->EnumPort()},
                 {"Options/Communications", "EnumTimeout", 500},
                 {"Options/Communications", "TimerMsgsTimeout", 50},
                 {"Options/Log", "Enabled", 0}};
    for (const auto& l : longs) ASSERT_GE(TSL_CfgWrite(h, l.key, l.name, T_LONG, 4, &l.value), 0) << l.name;
    TSL_CfgClose(h);
    ASSERT_TRUE(StartConsole());
  }
  void TearDown() override {
    StopConsole();
    TempFolder::TearDown();
  }

  bool StartConsole() {
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kServerLogonDialogId).Type(kIdcLogonUser, "ops1").Type(kIdcLogonPassword, "pw-1").Press(vzk::ui::kIdOk);
    app_ = std::make_unique<ConsoleApp>(db_);
    if (!app_->InitInstance({}, dir_)) return false;
    frame_ = app_->GetFrame();
    if (!driver.WaitFinished() || app_->GetSession() == nullptr) return false;
    frame_->resize(1100, 800);
    return true;
  }
  void StopConsole() {
    if (app_ != nullptr) {
      app_->OnCloseAll();
      app_->ExitInstance();
    }
    app_.reset();
    frame_ = nullptr;
  }

  CChildFrame* Open(const std::string& window) {
    return OpenStarted(*app_, CTarnCEntity("QORT", "NUV", "QORT", "LINUX", "NUV", "1.0", "", "", ""), window, "", kWaitMs);
  }
  // What the window's one control shows of the agent's data: its grid rows, its graph's series
  // and intervals, its form's row, its tree's boxes, or its log's columns (the log's lines
  // come only as the log grows).
  static std::string Data(CChildFrame* f) {
    const auto& items = f->GetMonitorDoc()->Items();
    if (items.size() != 1 || items[0]->GetInPlaceWindow() == nullptr) return "no control";
    if (auto* g = dynamic_cast<CTarngridCtrl*>(items[0]->GetControl())) {
      return g->View() != nullptr && g->RowCount() > 0 ? "" : "no rows";
    }
    if (auto* g = dynamic_cast<CTARNGrphCtrl*>(items[0]->GetControl())) {
      const CIntervals& in = g->Intervals();
      return in.GetNumMetrics() > 0 && in.GetNumTimes() > 0 ? "" : "no series";
    }
    if (auto* g = dynamic_cast<CTARNFormCtrl*>(items[0]->GetControl())) {
      return g->DataSource() != nullptr && g->HasBuffer() && g->DataSource()->GetRowCount() > 0 ? "" : "no row";
    }
    if (auto* g = dynamic_cast<CTARNTreeCtrl*>(items[0]->GetControl())) return g->Nodes().Count() > 0 ? "" : "no boxes";
    auto* c = dynamic_cast<tarnctl::CTarnDisplayCtrl*>(items[0]->GetControl());
    if (c != nullptr && qobject_cast<QPlainTextEdit*>(items[0]->GetInPlaceWindow()) != nullptr)
      return c->DataSource() != nullptr ? "" : "no columns";
    return "no control of the host windows";
  }
  // Every window shows data; the first one that does not, otherwise "".
  std::string WaitForData(const std::vector<CChildFrame*>& frames) const {
    std::string missing;
    // The wait's end is told by what is still missing.
    (void)QTest::qWaitFor(
        [&] {
          missing.clear();
          for (CChildFrame* f : frames)
            if (const std::string d = Data(f); !d.empty()) missing = f->SubWindow()->windowTitle().toStdString() + ": " + d;
          return missing.empty();
        },
        kDataMs);
    return missing;
  }

  std::string Boxes() const {
    std::string out;
    for (const auto& b : ui_.boxes) out += "[" + b.text + "]";
    return out;
  }

  std::unique_ptr<vzkmon_test::LogonServer> qor_;
  std::string db_;
  std::unique_ptr<ConsoleApp> app_;
  CMainFrame* frame_ = nullptr;
  testkit::UiRecorder ui_;
};

TEST_F(ConsoleHostWorkspace, TheHostWindowsComeBackAfterARestartInTheirPlacesAndStatesWithData) {
  std::vector<CChildFrame*> opened;
  for (size_t i = 0; i < std::size(kWindows); ++i) {
    CChildFrame* f = Open(kWindows[i]);
    ASSERT_NE(f, nullptr) << kWindows[i] << " " << Boxes();
    f->SubWindow()->setGeometry(static_cast<int>(10 + 60 * i), static_cast<int>(10 + 40 * i), static_cast<int>(420 + 10 * i),
                                static_cast<int>(300 + 10 * i));
    opened.push_back(f);
  }
  ASSERT_EQ(WaitForData(opened), "") << qor_->tree().Log("NUV");
  // The processor graph may become a tile; the disks window is minimized.
  opened[1]->ToggleSmallWindow();
  ASSERT_TRUE(opened[1]->IsSmallWindow());
  opened[3]->SubWindow()->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened[3]->SubWindow()->isMinimized(); }, kWaitMs));
  std::vector<vzkmon_test::SavedWindow> saved;
  for (CChildFrame* f : opened) saved.push_back(vzkmon_test::SavedOf(f));
  const std::string path = Path("host.qxw");
  ui_.fileAnswers.push_back(path);
  ASSERT_TRUE(frame_->RouteCommand(vzkmon::kIdSaveWorkspace));
  ASSERT_TRUE(fs::exists(path));
  EXPECT_TRUE(ui_.boxes.empty()) << Boxes();

  // A console of its own: the first one ended, its session closed.
  StopConsole();
  ASSERT_TRUE(StartConsole()) << qor_->Log();
  ASSERT_TRUE(Frames(*app_).empty());
  ASSERT_TRUE(OpenWorkspaceAndWait(*app_, ui_, path, std::size(kWindows), kDataMs))
      << Frames(*app_).size() << " windows " << Boxes();
  const auto frames = Frames(*app_);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(saved[i].name);
    vzkmon_test::ExpectAsSaved(frames[i], saved[i]);
  }
  EXPECT_TRUE(frames[3]->SubWindow()->isMinimized());
  // Each reopened window has its collection again: the agent's data arrives in each.
  EXPECT_EQ(WaitForData(frames), "") << qor_->tree().Log("NUV");
  EXPECT_TRUE(ui_.boxes.empty()) << Boxes();
}

}  // namespace
