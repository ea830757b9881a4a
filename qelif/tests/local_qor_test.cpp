// Starting and stopping the local QOR: the server program of the installation whose root
// the registry names, recorded as a service with "vzkqornt -install".
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "qelif_fixture.h"
#include "server_tree.h"
#include "testkit/run_program.h"

namespace {

using namespace qelif_test;

// An installation tree around a copy of the server program.
std::string InstallProgram(ServerTree& tree, const char* name) {
  const std::string program = tree.root() + "/bin/vzkqornt";
  fs::copy_file(ServerProgram(), program);
  fs::copy_file(fs::path(ServerProgram()).parent_path() / "errors.txt", tree.root() + "/bin/errors.txt");
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  tree.String("QOR_INFO", "QorName", name);
  tree.Long("QOR_INFO", "BCastFreq", 0);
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
  ServerTree other;
  const std::string otherProgram = InstallProgram(other, "QOROTHER");
  vzk::os::Process otherServer = other.Start({"-debug"}, otherProgram);
  ASSERT_TRUE(other.WaitForLog("started successfully!")) << other.log();

  ServerTree tree;  // from here on the registry is this tree's
  const std::string program = InstallProgram(tree, "QORLOCAL");
  auto install = tree.Start({"-install"}, program);
  ASSERT_EQ(ServerTree::Finish(install, 30000), 0) << tree.output();
  SetHome(tree.root());

  EXPECT_EQ(TQEL_StopQOR(), 1);  // the other server is not the local one
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{0}, std::string()));
  ASSERT_EQ(TQEL_StartQOR(), 0) << TQEL_GetLastStatusMsg() << tree.log();
  const std::vector<std::string> pids = Pgrep(program);
  ASSERT_EQ(pids.size(), 1u) << tree.log();
  EXPECT_TRUE(ExecutableIs(pids[0], program));
  EXPECT_TRUE(fs::exists(tree.root() + "/cfg/ipaddr.txt"));
  EXPECT_EQ(TQEL_StartQOR(), 1);
  EXPECT_EQ(Pgrep(program), pids);

  ASSERT_EQ(TQEL_StopQOR(), 0) << TQEL_GetLastStatusMsg() << tree.log();
  EXPECT_TRUE(Pgrep(program).empty());
  EXPECT_TRUE(fs::exists("/proc/" + pids[0]) == false || !ExecutableIs(pids[0], program));
  EXPECT_NE(tree.log().find("VZK Qor Service Stop Requested!"), std::string::npos) << tree.log();
  EXPECT_EQ(TQEL_StopQOR(), 1);

  // The other server still runs.
  ASSERT_EQ(Pgrep(otherProgram).size(), 1u);
  otherServer.Signal(SIGTERM);
  EXPECT_EQ(ServerTree::Finish(otherServer, 30000), 0);
  tree.Run({"-remove"});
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
  ServerTree tree;
  InstallProgram(tree, "QORNONE");
  SetHome(tree.root());
  EXPECT_EQ(TQEL_StartQOR(), -1);
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{-1}, std::string("Unable to start local QOR")));
}

}  // namespace
