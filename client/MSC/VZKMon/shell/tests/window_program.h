#pragma once
// The console program of a test tree on a real X server (under xvfb-run), logged in from its
// command line (-A, -U, -P) to a real QOR named QORS whose test agent serves the rows, with one
// monitor window of the entity SRV1.DB1 opened from the window file named with -W.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <string>

#include "console_tree.h"
#include "logon_server.h"
#include "shell_fixture.h"
#include "testkit/eventually.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"
#include "testkit/register_control_modules.h"
#include "window_file.h"

namespace vzkmon_test {

class WindowProgram : public TempFolder {
 protected:
  void TearDown() override {
    tree_.reset();  // the console ends before its server
    qor_.reset();
    TempFolder::TearDown();
  }

  // The QOR (id its number) with the user ops1, the agent's rows of the data object from a
  // test agent script, and the control module registered in the store of the server's tree,
  // which the console inherits.
  void StartQor(int32_t id, const std::string& object, const std::string& script, const char* module) {
    qor_ = std::make_unique<LogonServer>("QORS", id, true);
    ASSERT_TRUE(qor_->Start()) << qor_->Log();
    ASSERT_TRUE(qor_->AddUsers({{"ops1", "secret1"}}));
    std::ofstream(qor_->AgentDir() + "/" + object + ".script") << script;
    ASSERT_TRUE(testkit::RegisterControlModules({module}));
  }

  // The console's tree, its database quiet, finding the QOR by its enumeration, with a default
  // window icon, then the lines of `more` (the windows' definitions).
  void Configure(const std::string& more) {
    const std::string icon = Path("default.ico");
    ASSERT_EQ(testkit::RunProgram({"convert", "-size", "32x32", "xc:none", "-fill", "darkcyan", "-draw",
                                   "rectangle 2,2 29,29", icon}).status, 0);
    tree_ = std::make_unique<ConsoleTree>(dir_ + "/tree");
    ASSERT_TRUE(tree_->Configure(
        QuietEnumeratingConsole(qor_->EnumPort(), "Windows/Icons,DEFAULT.ICO,BLOB," + icon + "\n" + more)));
  }

  // The window's stored form, as the document writes it, named on the command line of the
  // console started logged in; waits until the console's frame shows and the agent has the
  // window's data object attached.
  void StartConsole(const std::string& window, const std::string& object) {
    const std::string file = Path("processes.qxm");
    ASSERT_TRUE(WriteWindowFile(tree_->cfg(), window,
                                CTarnCEntity("QORS", "TA1", "SRV1", "DB1", "ORACLE", "1.0", "", "", ""), file));
    console_ = testkit::StartShown(
        *tree_, {"-A", "QORS," + std::to_string(qor_->EnumPort()), "-U", "ops1", "-P", "secret1", "-W", file},
        "Zelko Varnosk QORS");
    ASSERT_FALSE(console_.window.isEmpty()) << "pid " << console_.pid << " " << tree_->Output(0);
    ASSERT_TRUE(testkit::Eventually(
        [&] { return qor_->AgentRecord("attach").find("SRV1.DB1." + object) != std::string::npos; }, 60000))
        << tree_->Output(0) << qor_->Log();
  }

  // The console ends on SIGTERM.
  void EndConsole() {
    EXPECT_TRUE(tree_->EndsOnSigterm(console_.pid));
  }

  std::unique_ptr<LogonServer> qor_;
  std::unique_ptr<ConsoleTree> tree_;
  testkit::ShownProgram console_;  // its frame's window on the screen
};

}  // namespace vzkmon_test
