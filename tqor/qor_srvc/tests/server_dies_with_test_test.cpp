// A test process that ends without its destructors (a crash, a sanitizer's report, a kill at
// its time-out) leaves no server behind, nor anything that holds the test's output open:
// CTest reads that output until every holder has closed it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "testkit/eventually.h"
#include "testkit/install_tree.h"

namespace {

TEST(ServerDiesWithTest, ATestThatEndsAbruptlyTakesItsServerAndItsAgentAndFreesItsOutput) {
  int report[2], output[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(output), 0);
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    close(report[0]);
    close(output[0]);
    dup2(output[1], 1);
    dup2(output[1], 2);
    close(output[1]);
    testkit::InstallTree tree;
    tree.DefineAgent("TA1", testkit::TestProgram("test_agent"));
    testkit::QorServer server(tree);
    const bool up = server.Start();
    const pid_t agent = up ? server.AgentPid("TA1") : 0;
    const std::string line =
        tree.root() + " " + std::to_string(up ? server.pid() : 0) + " " + std::to_string(agent) + "\n";
    (void)!write(report[1], line.data(), line.size());
    _exit(0);  // no destructor runs
  }
  close(report[1]);
  close(output[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(report[0]);
  int st = 0;
  ASSERT_EQ(waitpid(test, &st, 0), test);
  char root[256] = {};
  int server = 0, agent = 0;
  ASSERT_EQ(std::sscanf(got.c_str(), "%255s %d %d", root, &server, &agent), 3) << got;
  EXPECT_GT(server, 0);
  EXPECT_GT(agent, 0);
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(server); }, 30000));
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(agent); }, 60000));
  // The test's output reaches its end: nobody holds it open any more.
  bool ended = false;
  EXPECT_TRUE(testkit::Eventually([&] {
    pollfd p{output[0], POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      if (read(output[0], buf, sizeof buf) <= 0) return ended = true;
    }
    return false;
  }, 60000));
  close(output[0]);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

}  // namespace
