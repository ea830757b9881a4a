#pragma once
// The real server of a tree of its own with the real NUV agent collecting this machine's
// figures, a user the real console logs in as, and the display controls in the registry the
// console inherits: what each test of the real console program (vzkmon) under Xvfb starts from.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <string>

#include "testkit/console_program.h"
#include "testkit/register_control_modules.h"

namespace testkit {

class RealConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    enumPort_ = testkit::ConsoleEnumerationListener(tree_);
    ASSERT_GT(enumPort_, 0);
    tree_.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
    std::filesystem::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree_.root() + "/cfg/vzknuv.cfg",
                               std::filesystem::copy_options::overwrite_existing);
    tree_.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(tree_.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree_.Log("NUV");
    {
      testkit::Session admin;
      ASSERT_TRUE(admin.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
      ASSERT_TRUE(testkit::CreateUser(admin, "watcher", "Watchpw17", "user"));
    }
    // The display controls, in the registry of the tree the console inherits.
    ASSERT_TRUE(testkit::RegisterControlModules(
        {TARNGRID_MODULE, TARNGRPH_MODULE, TARNFORM_MODULE, TARNTREE_MODULE, TARNEDIT_MODULE}));
  }

  testkit::InstallTree tree_{"QORT", 1};
  testkit::QorServer server_{tree_};
  int enumPort_ = 0;
};

}  // namespace testkit
