// The real alerter under a real server runs an external action for an event that alertsend
// raises, and when the server stops it, the program still running for the action is killed
// with its process group and the action's files and the clean-up file are gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"

namespace fs = std::filesystem;

namespace {

TEST(ExternalActionsServer, AProgramStillRunningAtTheEndIsKilledAndItsFilesRemoved) {
  testkit::InstallTree tree("QORT", 7);
  const int port = testkit::FreePortTriple();
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
  tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
  tree.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), 1, "ALERTER");
  tree.Long("Agents/ALERTER", "SleepIntervalMS", 50);

  const std::string work = tree.root() + "/work";
  fs::create_directories(work);
  const std::string pids = work + "/pids";
  std::ofstream(tree.root() + "/slow.sh") << "sleep 300 & echo \"$$ $!\" > '" << pids << ".new'; mv '" << pids
                                          << ".new' '" << pids << "'\nwait\n";
  const std::string type = "ALERTER/ACTIONTYPES/SLOW";
  tree.Long(type, "INTERFACE", 3);
  tree.String(type, "CMDLINE", tree.root() + "/slow.sh @INPATH@");
  tree.String(type, "INPATH", work + "/slow.in");
  tree.String(type, "OUTPATH", work + "/slow.out");
  tree.String(type, "OUTTEMPL", "JUDGE");
  tree.Long(type, "IPC", 1);
  tree.Long(type, "MULTIPLE", 1);
  tree.Long("Alerter/Templates/output/JUDGE", "SOURCETYPE", 3);
  tree.String("Alerter/Templates/output/JUDGE", "SOURCEDATA", "GET ActionID; SUCCESS;");
  tree.String("ALERTER/EVENTACTIONS/Q1.*.DISK/ACTIONS/1", "TYPE", "SLOW");
  tree.String("ALERTER/EVENTACTIONS/Q1.*.DISK/ACTIONS/1", "FORMAT", "@EVENT_TEXT@");

  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start(60000)) << tree.Log("QOR");
  ASSERT_NE(server.AgentPid("ALERTER", 60000), 0);
  ASSERT_TRUE(tree.WaitForLog("ALERTER", "ALERTER (Version 02.00.08:27) started", 60000)) << tree.Log("QOR");
  const auto sent = testkit::RunProgram({testkit::RootProgram("alertsend"), "-host", "127.0.0.1", "-port",
                                         std::to_string(port), "-text", "Disk full", "-obj", "Q1.DB1", "-id", "DISK",
                                         "-type", "SET"},
                                        60000);
  ASSERT_EQ(sent.status, 0) << sent.err;
  ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(pids); }, 60000)) << tree.Log("ALERTER");
  EXPECT_TRUE(tree.WaitForLog("ALERTER", "Incident 1 - " + tree.root() + "/slow.sh: process", 60000));
  std::ifstream in(pids);
  pid_t program = 0, child = 0;
  in >> program >> child;
  ASSERT_GT(child, 0);
  // The action's input went to a unique file of mode 0600 beside the configured one.
  std::vector<std::string> made;
  for (const auto& f : fs::directory_iterator(work))
    if (f.path().filename() != "pids") made.push_back(f.path().string());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(testkit::ReadFile(made[0]), "Disk full\r\n");
  struct stat st {};
  ASSERT_EQ(stat(made[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::exists(tree.bin() + "/VZKCLNUP.DAT"));

  server.Stop(60000);
  EXPECT_TRUE(tree.WaitForLog("ALERTER", "ALERTER shut down", 60000)) << tree.Log("ALERTER");
  auto gone = [](pid_t pid) {
    const char s = testkit::ProcessState(pid);
    return s == 0 || s == 'Z' || s == 'X';
  };
  EXPECT_TRUE(testkit::Eventually([&] { return gone(program) && gone(child); }, 60000));
  EXPECT_FALSE(fs::exists(made[0]));
  EXPECT_FALSE(fs::exists(tree.bin() + "/VZKCLNUP.DAT"));
}

}  // namespace
