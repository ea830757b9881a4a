// The console against a server that is still starting: the real server starts its agents
// before it serves logins, so a console that connects meanwhile gets no answer; it says
// then that the server may still be starting. The server's ready line tells when a login
// is served, and how many agents it started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "testkit/install_tree.h"

namespace {

using testkit::InstallTree;

TEST(ConsoleStartup, ALoginDuringStartUpSaysTheServerMayStillBeStartingAndTheReadyLineEndsIt) {
  InstallTree tree;
  tree.DefineAgent("A1", testkit::TestProgram("test_agent"), 1, "TEST");
  // An agent that never connects and ends after a while: start-up waits for it meanwhile.
  const std::string slow = tree.bin() + "/slow_agent.sh";
  std::ofstream(slow) << "#!/bin/sh\nexec sleep 12\n";
  chmod(slow.c_str(), 0755);
  tree.DefineAgent("ZSLOW", slow, 1, "TEST");
  setenv("VZK_TEST_AGENT_DIR", tree.root().c_str(), 1);

  vzk::os::Process server = tree.Start({testkit::RootProgram("vzkqornt"), "-debug"}, {}, "qor.out");
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(tree.WaitForLog("QOR", "AutoStarting agent: agent ZSLOW!", 30000)) << tree.Log("QOR");
  const std::string ip = testkit::ReadFile(tree.root() + "/cfg/ipaddr.txt");
  ASSERT_EQ(ip.rfind("127.0.0.1,", 0), 0u) << ip;
  const std::string server_at = "127.0.0.1," + std::to_string(std::atoi(ip.c_str() + 10));
  const auto login = [&](const std::string& output, long waitMs) {
    vzk::os::Process c = tree.Start({CONSOLE_BIN, server_at, "ADMIN", testkit::kAdminPassword},
                                    {"msgtimeout=" + std::to_string(waitMs), "enumtimeout=200"}, output, tree.root());
    return InstallTree::Finish(c, 60000);
  };

  // Start-up still waits for ZSLOW: no answer to the login within 1.5 s.
  EXPECT_EQ(login("early.txt", 1500), 2);
  const std::string early = tree.Output("early.txt");
  EXPECT_NE(early.find("Timeout occurred on response GetMessage for Login!"), std::string::npos) << early;
  EXPECT_NE(early.find("The server may still be starting: it serves logins once its log says \"Zelko Varnosk Qor "
                       "Service ready\". Try again in a few seconds."),
            std::string::npos)
      << early;
  EXPECT_EQ(tree.Log("QOR").find(testkit::kReadyLine), std::string::npos) << "the login came before the ready line";

  // The ready line counts the agent that runs, not the one that never connected; then a
  // login is served at once.
  ASSERT_TRUE(tree.WaitForLog("QOR", "Zelko Varnosk Qor Service ready: 1 agents started", 60000)) << tree.Log("QOR");
  EXPECT_EQ(login("late.txt", 30000), 0);
  const std::string late = tree.Output("late.txt");
  EXPECT_NE(late.find("Connected to QORT!"), std::string::npos) << late;
  EXPECT_EQ(late.find("may still be starting"), std::string::npos) << late;

  server.Signal(SIGTERM);
  EXPECT_EQ(InstallTree::Finish(server, 30000), 0);
  unsetenv("VZK_TEST_AGENT_DIR");
}

}  // namespace
