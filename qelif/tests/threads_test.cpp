// Exports from eight threads at once run one at a time under the library lock, and an
// export that calls another export enters the lock again on its own thread.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qelif_fixture.h"

namespace {

using namespace qelif_test;

// A loopback port that nothing listens on: connections to it are refused at once.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

TEST(QelifThreads, EightThreadsSerialiseOnTheLibraryLock) {
  TestServer server;
  server.Start();
  TraceFile trace(server.root() + "/log/threads.log");
  const std::string good = server.connect();
  const std::string refused = "socket,stream,client,127.0.0.1," + std::to_string(ClosedPort());
  std::atomic<bool> go{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      char errorText[303] = {};
      int32_t h = 0;
      if (TQEL_ConnectByIP(good.c_str(), kUser, kUserPassword, 20, nullptr, &h, errorText) != 0) ++failures;
      for (int i = 0; i < 10; ++i) {
        // A failing login copies its text through TQEL_GetLastStatusMsg from inside the lock.
        if (TQEL_ConnectByIP(refused.c_str(), "ops1", "x", 5, nullptr, &h, errorText) >= 0) ++failures;
        if (TQEL_FreeCharPtr(nullptr) != -1) ++failures;
        TQEL_GetLastStatusNo();
      }
      if (TQEL_Disconnect(h) != 0) ++failures;
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);

  // Between a call's In and its Out, every line is of the same thread; times never go back.
  std::set<unsigned long> tids;
  unsigned long owner = 0;
  std::string open;
  long last = -1;
  size_t calls = 0, nested = 0;
  for (const std::string& line : trace.lines()) {
    TraceLine l;
    if (!ParseTraceLine(line, &l)) continue;
    tids.insert(l.tid);
    if (last >= 0 && l.seconds < last && last - l.seconds < 3600) ADD_FAILURE() << "time went back: " << line;
    last = l.seconds;
    if (owner == 0) {
      const size_t in = l.text.find(" In");
      ASSERT_NE(in, std::string::npos) << line;
      if (l.text.find(" In/Out") != std::string::npos) continue;
      owner = l.tid;
      open = l.text.substr(0, in);
      ++calls;
      continue;
    }
    ASSERT_EQ(l.tid, owner) << "another thread inside " << open << ": " << line;
    if (l.text == "TQEL_GetLastStatusMsg In/Out") ++nested;
    if (l.text.rfind(open + " Out (", 0) == 0) owner = 0;
  }
  EXPECT_EQ(owner, 0u);
  EXPECT_EQ(tids.size(), 8u);
  EXPECT_EQ(calls, 8u * (2 + 10 * 2));
  EXPECT_EQ(nested, 8u * 10);
}

}  // namespace
