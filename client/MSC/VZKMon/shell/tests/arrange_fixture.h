#pragma once
// The real console logged in to a real QOR with the test agent, with windows W1 of one
// ORACLE entity that may become small tiles (one edit control each), for the tests of their
// arrangement.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "logon_server.h"
#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/run_program.h"
#include "testkit/ui_recorder.h"
#include "testkit/register_control_modules.h"
#include "vzk/ui/ids.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"
#include "vzkmon/server_logon_dlg.h"

namespace arrange_test {


constexpr int kWaitMs = 30000;

class ConsoleArrange : public vzkmon_test::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    RegisterConsoleBitmaps();
    qor_ = std::make_unique<vzkmon_test::LogonServer>("QORM", 47, true);
    ASSERT_TRUE(qor_->Start()) << qor_->Log();
    ASSERT_TRUE(qor_->AddUsers({{"ops1", "pw-1"}}));
    ASSERT_TRUE(testkit::RegisterControlModules({TARNEDIT_MODULE}));
    std::ofstream(qor_->AgentDir() + "/PS.script")
        << "pace 600000\ncolumns NAME:STRING:24 STATE:STRING:16\nround\nora_pmon_DB1 ' running\\n'\n";
    const std::string icon = Path("default.ico");
    ASSERT_EQ(testkit::RunProgram({"convert", "-size", "32x32", "xc:none", "-fill", "darkcyan", "-draw",
                                   "rectangle 2,2 29,29", icon}).status, 0);
    const std::string db = BuildCfg("vzkccom.cfg",
                                    "Options/Startup,Banner,LONG,0\n"
                                    "Options/Communications,Port,LONG," + std::to_string(qor_->EnumPort()) + "\n"
                                    "Options/Communications,EnumTimeout,LONG,500\n"
                                    "Options/Communications,TimerMsgsTimeout,LONG,50\n"
                                    "Options/Log,Enabled,LONG,0\n"
                                    "Windows/Icons,DEFAULT.ICO,BLOB," + icon + "\n"
                                    "Windows/ORACLE/W1/Versions/1.0,Name,STRING,Processes @ROW@\n"
                                    "Windows/ORACLE/W1/Versions/1.0,SmallModeAvailable,LONG,1\n"
                                    "Windows/ORACLE/W1/Versions/1.0,WindowWidth,LONG,300\n"
                                    "Windows/ORACLE/W1/Versions/1.0,WindowHeight,LONG,200\n"
                                    "Windows/ORACLE/W1/Versions/1.0/Controls/E1,Type,STRING,EDIT\n"
                                    "Windows/ORACLE/W1/Versions/1.0/Controls/E1/DataObjects/PS,Type,STRING,TABLE\n" +
                                        extra_);
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kServerLogonDialogId).Type(kIdcLogonUser, "ops1").Type(kIdcLogonPassword, "pw-1").Press(vzk::ui::kIdOk);
    app_ = std::make_unique<ConsoleApp>(db);
    ASSERT_TRUE(app_->InitInstance({}, dir_));
    frame_ = app_->GetFrame();
    ASSERT_TRUE(driver.WaitFinished());
    ASSERT_NE(app_->GetSession(), nullptr) << qor_->Log();
    frame_->resize(900, 700);
  }
  void TearDown() override {
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    TempFolder::TearDown();
  }

  // Window W1 for row n (each row its own window), started.
  CChildFrame* Open(int row) {
    const size_t before = app_->Documents().size();
    frame_->SetSelectedEntity(CTarnCEntity("QORM", "TA1", "SRV1", "DB1", "ORACLE", "1.0", "", "", ""));
    frame_->SetNextWindow("W1", "ROW=" + std::to_string(row) + ";");
    ::MonitorHost()->OpenPendingWindow();
    const auto docs = app_->Documents();
    if (docs.size() <= before) return nullptr;
    auto* d = dynamic_cast<CTarnQXMonDoc*>(docs.back());
    CChildFrame* f = d != nullptr ? d->FirstFrame() : nullptr;
    if (f == nullptr || !QTest::qWaitFor([&] { return f->SmallModeAvailable() && f->SubWindow()->isVisible(); }, kWaitMs))
      return nullptr;
    return f;
  }
  // n windows, the last `small` of them tiles.
  std::vector<CChildFrame*> OpenWindows(int n, int small) {
    std::vector<CChildFrame*> out;
    for (int i = 0; i < n; ++i) {
      CChildFrame* f = Open(i + 1);
      EXPECT_NE(f, nullptr) << i;
      if (f == nullptr) return {};
      out.push_back(f);
    }
    for (int i = n - small; i < n; ++i) {
      out[static_cast<size_t>(i)]->ToggleSmallWindow();
      EXPECT_TRUE(out[static_cast<size_t>(i)]->IsSmallWindow());
    }
    return out;
  }
  QRect Viewport() const { return frame_->MdiArea()->viewport()->rect(); }
  // The places the tiles must take, in rows from the bottom: a tile stands where x is when
  // it comes; the row moves up once x has passed the width.
  std::set<std::pair<int, int>> TilePlaces(int tiles, int bottomY) const {
    std::set<std::pair<int, int>> out;
    int x = 0, y = std::max(0, bottomY - 64);
    for (int i = 0; i < tiles; ++i) {
      out.insert({x, y});
      x += 64;
      if (x > Viewport().width()) x = 0, y = std::max(0, y - 64);
    }
    return out;
  }
  static std::set<std::pair<int, int>> Places(const std::vector<CChildFrame*>& frames) {
    std::set<std::pair<int, int>> out;
    for (CChildFrame* f : frames)
      if (f->IsSmallWindow()) {
        EXPECT_EQ(f->SubWindow()->size(), QSize(64, 64));
        out.insert({f->SubWindow()->x(), f->SubWindow()->y()});
      }
    return out;
  }

  std::string extra_;  // more lines of the console's database, set before SetUp
  std::unique_ptr<vzkmon_test::LogonServer> qor_;
  std::unique_ptr<ConsoleApp> app_;
  CMainFrame* frame_ = nullptr;
  testkit::UiRecorder ui_;
};

}  // namespace arrange_test
