// Starting and stopping the local QOR: the server program of the installation whose root
// the registry names, recorded as a service with "vzkqornt -install".
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "qelif_fixture.h"
#include "testkit/run_program.h"

namespace {

using namespace qelif_test;

// A copy of the server program in the tree's bin/ (a link would make every tree's server
// the same executable), with the texts it reads beside it.
std::string InstallProgram(const testkit::InstallTree& tree) {
  const std::string program = tree.bin() + "/vzkqornt";
  fs::copy_file(testkit::RootProgram("vzkqornt"), program);
  fs::copy_file(testkit::RootProgram("errors.txt"), tree.bin() + "/errors.txt");
  return fs::canonical(program).string();
}

// The pids whose command line names the program (pgrep -f), and those whose executable it is.
std::vector<std::string> Pgrep(const std::string& program) {
  const testkit::ProgramResult r = testkit::RunProgram({"pgrep", "-f", program});
  return Lines(r.out);
}
bool ExecutableIs(const std::string& pid, const std::string& program) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + pid + "/exe", ec).string() == program;
}

TEST(QelifLocalQor, StartAndStopTheInstallationsOwnServer) {
  // Another installation's server runs all along, from its own tree and registry.
  testkit::InstallTree other("QOROTHER", 8);
  const std::string otherProgram = InstallProgram(other);
  vzk::os::Process otherServer = other.Start({otherProgram, "-debug"});
  ASSERT_TRUE(other.WaitForLog("QOR", "started successfully!")) << other.Log("QOR");

  testkit::InstallTree tree("QORLOCAL", 9);  // from here on the registry is this tree's
  const std::string program = InstallProgram(tree);
  auto install = tree.Start({program, "-install"});
  ASSERT_EQ(testkit::InstallTree::Finish(install, 30000), 0) << tree.Output();
  SetHome(tree.root());

  EXPECT_EQ(TQEL_StopQOR(), 1);  // the other server is not the local one
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{0}, std::string()));
  ASSERT_EQ(TQEL_StartQOR(), 0) << TQEL_GetLastStatusMsg() << tree.Log("QOR");
  const std::vector<std::string> pids = Pgrep(program);
  ASSERT_EQ(pids.size(), 1u) << tree.Log("QOR");
  EXPECT_TRUE(ExecutableIs(pids[0], program));
  EXPECT_TRUE(fs::exists(tree.root() + "/cfg/ipaddr.txt"));
  EXPECT_EQ(TQEL_StartQOR(), 1);
  EXPECT_EQ(Pgrep(program), pids);

  ASSERT_EQ(TQEL_StopQOR(), 0) << TQEL_GetLastStatusMsg() << tree.Log("QOR");
  EXPECT_TRUE(Pgrep(program).empty());
  EXPECT_TRUE(fs::exists("/proc/" + pids[0]) == false || !ExecutableIs(pids[0], program));
  EXPECT_NE(tree.Log("QOR").find("VZK Qor Service Stop Requested!"), std::string::npos) << tree.Log("QOR");
  EXPECT_EQ(TQEL_StopQOR(), 1);

  // The other server still runs.
  ASSERT_EQ(Pgrep(otherProgram).size(), 1u);
  otherServer.Signal(SIGTERM);
  EXPECT_EQ(testkit::InstallTree::Finish(otherServer, 30000), 0);
  auto remove = tree.Start({program, "-remove"});
  EXPECT_EQ(testkit::InstallTree::Finish(remove, 30000), 0) << tree.Output();
}

TEST(QelifLocalQor, FailuresName) {
  TempRoot root;
  // No installation root: nothing to start.
  EXPECT_EQ(TQEL_StartQOR(), -1);
  EXPECT_EQ(LastStatus(),
            std::make_pair(int32_t{VZKREG_NO_KEY}, std::string("Unable to open registry key SOFTWARE\\Orvalen")));
  // A root without the program: the start cannot run it.
  SetHome(root.path());
  EXPECT_EQ(TQEL_StartQOR(), -1);
  EXPECT_EQ(LastStatus(),
            std::make_pair(int32_t{2}, "Error(2) on CreateProcess '" + root.path() + "/bin/vzkqornt -start'!"));
  // A program that is not recorded as a service: it runs, and no server comes up.
  testkit::InstallTree tree("QORNONE", 10);
  InstallProgram(tree);
  SetHome(tree.root());
  EXPECT_EQ(TQEL_StartQOR(), -1);
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{-1}, std::string("Unable to start local QOR")));
}

}  // namespace
