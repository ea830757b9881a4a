#pragma once
// The real console logged in through its Server Logon dialog to a real QOR that runs the
// test agent TA1 (whose PS script each test writes); the console's database holds its
// options (the message timer at 50 ms, the log off), a window icon drawn by ImageMagick and
// the windows each test gives.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "logon_server.h"
#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/register_control_modules.h"
#include "testkit/run_program.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzkmon/command_line.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/server_logon_dlg.h"

namespace vzkmon_test {

class LoggedInConsole : public TempFolder {
 protected:
  // The QOR with its user ops1, and the control modules the windows use, in the store of the
  // server's tree that the process uses from here on.
  void StartQor(std::initializer_list<const char*> modules) {
    RegisterConsoleBitmaps();
    qor_ = std::make_unique<LogonServer>("QORM", 47, true);
    ASSERT_TRUE(qor_->Start()) << qor_->Log();
    ASSERT_TRUE(qor_->AddUsers({{"ops1", "pw-1"}}));
    ASSERT_TRUE(testkit::RegisterControlModules(modules));
  }
  std::string AgentScript() const { return qor_->AgentDir() + "/PS.script"; }
  // The console's database: its options and icon, then the lines given.
  std::string ConsoleDb(const std::string& windows) {
    const std::string icon = Path("default.ico");
    EXPECT_EQ(testkit::RunProgram({"convert", "-size", "32x32", "xc:none", "-fill", "darkcyan", "-draw",
                                   "rectangle 2,2 29,29", icon}).status, 0);
    return BuildCfg("vzkccom.cfg",
                    "Options/Startup,Banner,LONG,0\n"
                    "Options/Communications,Port,LONG," + std::to_string(qor_->EnumPort()) + "\n"
                    "Options/Communications,EnumTimeout,LONG,500\n"
                    "Options/Communications,TimerMsgsTimeout,LONG,50\n"
                    "Options/Log,Enabled,LONG,0\n"
                    "Options/Log,File,STRING," + Path("console.log") + "\n"
                    "Windows/Icons,DEFAULT.ICO,BLOB," + icon + "\n" + windows);
  }
  // The console started as the program starts it, logged in as ops1.
  void StartConsole(const std::string& db, const ConsoleCommandLine& line = {}) {
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kServerLogonDialogId).Type(kIdcLogonUser, "ops1").Type(kIdcLogonPassword, "pw-1").Press(vzk::ui::kIdOk);
    app_ = std::make_unique<ConsoleApp>(db);
    ASSERT_TRUE(app_->InitInstance(line, dir_));
    frame_ = app_->GetFrame();
    ASSERT_TRUE(driver.WaitFinished());
    ASSERT_NE(app_->GetSession(), nullptr) << qor_->Log();
  }
  void TearDown() override {
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    TempFolder::TearDown();
  }

  std::unique_ptr<LogonServer> qor_;
  std::unique_ptr<ConsoleApp> app_;
  CMainFrame* frame_ = nullptr;
  testkit::UiRecorder ui_;
};

}  // namespace vzkmon_test
