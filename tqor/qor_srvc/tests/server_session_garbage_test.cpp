// Garbage from the network never stops the server: peers that send random bytes, an
// oversized frame, a truncated or inconsistent message, or nothing at all (thousands of
// them) are dropped while a logged-in client keeps doing round trips.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server_session_fixture.h"

namespace {

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the server closes fd within timeoutMs (what it sends before is read and dropped).
bool ClosedByServer(int fd, long timeoutMs) {
  timeval tv{0, 100 * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  for (long t = 0; t < timeoutMs; t += 100) {
    char buf[512];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
  }
  return false;
}

std::string Be32(uint32_t v) {
  std::string s(4, '\0');
  s[0] = static_cast<char>(v >> 24);
  s[1] = static_cast<char>(v >> 16);
  s[2] = static_cast<char>(v >> 8);
  s[3] = static_cast<char>(v);
  return s;
}

std::string Frame(const std::string& payload) { return Be32(TIPC_FRAME_MAGIC) + Be32(static_cast<uint32_t>(payload.size())) + payload; }

// A message header in network order with the given words changed.
std::string Header(uint32_t total, uint32_t type, uint32_t dataLength, uint32_t count) {
  std::string h;
  const uint32_t words[14] = {TMSG_SIGNATURE, 0, total, type, 1, 1, 0, 56 + 12 * count, dataLength, 60 + 12 * count,
                              0, 0, 0, count};
  for (uint32_t w : words) h += Be32(w);
  for (uint32_t i = 0; i < 3 * std::max(count, 1u); ++i) h += Be32(0);
  return h;
}

TEST(ServerGarbage, BadPeersAreDroppedWhileAClientKeepsBeingServed) {
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 4096);
  setrlimit(RLIMIT_NOFILE, &rl);

  QorServer server;
  server.tree().Long("QOR_INFO", "MaxWaitForLogin", 3);
  server.Start();
  Client client;
  ASSERT_EQ(client.Login(server, "ops1", "ops-secret"), 0);

  std::atomic<bool> done{false};
  std::atomic<long> trips{0}, failures{0};
  std::thread worker([&] {
    // Its own session: the session layer is used from this thread only.
    Client c;
    if (c.Login(server, "ADMIN", kAdminPassword) != 0) {
      ++failures;
      return;
    }
    while (!done) {
      TMSG_TRIPLE t{};
      if (TSESS_ResolveObject(c.get(), "QORT", &t, 5000) == 0) ++trips;
      else ++failures;
    }
  });

  struct Case {
    const char* name;
    std::string bytes;
    const char* logged;
  };
  std::mt19937 rng(42);
  std::string random(4096, '\0');
  for (auto& ch : random) ch = static_cast<char>(rng());
  const Case cases[] = {
      {"random bytes", random, "sent data that is not a message; connection dropped"},
      {"oversized frame", Be32(TIPC_FRAME_MAGIC) + Be32(0x7fffff00u) + std::string(64, 'x'), "exceeds the limit"},
      {"truncated header", Frame(std::string(20, '\1')), "sent data that is not a message; connection dropped"},
      {"inconsistent header", Frame(Header(5000, TMSG_TYPE_LOGIN, 96, 1) + std::string(96, '\0')),
       "sent data that is not a message; connection dropped"},
      {"triple count past the data", Frame(Header(68, TMSG_TYPE_LOGIN, 0, 1000)),
       "sent data that is not a message; connection dropped"},
  };
  for (const auto& c : cases) {
    const int fd = Connect(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    EXPECT_TRUE(ClosedByServer(fd, 10000)) << c.name;
    close(fd);
    EXPECT_TRUE(server.tree().WaitForLog(c.logged)) << c.name << "\n" << server.tree().log().substr(0, 4000);
  }

  // Thousands of connections that send nothing: more than the session table holds.
  std::vector<int> silent;
  for (int i = 0; i < 2000; ++i) {
    const int fd = Connect(server.port());
    if (fd >= 0) silent.push_back(fd);
    // In bursts the server can drain: a connection that overflows the kernel's accept
    // queue looks open to its client but never reaches the server, which cannot close it.
    if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GE(silent.size(), 1500u);
  const long before = trips.load();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_GT(trips.load(), before) << "round trips stalled under the flood";
  // After MaxWaitForLogin they are all gone; a connection accepted late (when others freed
  // their slots) has its own MaxWaitForLogin, so all share one deadline.
  long closed = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int fd : silent) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (ClosedByServer(fd, std::max<long>(100, static_cast<long>(left.count())))) ++closed;
    close(fd);
  }
  EXPECT_EQ(closed, static_cast<long>(silent.size()));
  EXPECT_TRUE(server.tree().WaitForLog("Max time (3 secs) before login exceeded!"));

  done = true;
  worker.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(trips.load(), 10);
  TMSG_TRIPLE t{};
  EXPECT_EQ(TSESS_ResolveObject(client.get(), "QORT", &t, 5000), 0);
  EXPECT_TRUE(server.Alive());
  EXPECT_EQ(server.Stop(), 0);
}


TEST(ServerGarbage, AFloodingSessionDoesNotStarveTheOthers) {
  QorServer server;
  server.Start();
  std::atomic<bool> done{false};
  std::atomic<long> trips{0}, failures{0};
  std::thread worker([&] {
    Client c;
    if (c.Login(server, "ADMIN", kAdminPassword) != 0) {
      ++failures;
      return;
    }
    while (!done) {
      TMSG_TRIPLE t{};
      if (TSESS_ResolveObject(c.get(), "QORT", &t, 5000) == 0) ++trips;
      else ++failures;
    }
  });
  while (trips.load() == 0 && failures.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  {
    RawClient flooder(server);
    ASSERT_GT(flooder.Login("ops1", "ops-secret"), 0);
    TIPC_MSG* r = flooder.Next();
    ASSERT_NE(r, nullptr);
    TMSG_FreeMessage(r);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
      const TMSG_TRIPLE qor{{kQorId, 0, 0}};
      std::vector<unsigned char> ping(140, 0);
      while (!stop && flooder.Send(TMSG_TYPE_QORPING, {}, qor, ping.data(), static_cast<long>(ping.size())) > 0) {
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long during = trips.load();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_GT(trips.load(), during + 20) << "round trips stalled under a flooding session";
    stop = true;
    flood.join();
  }

  done = true;
  worker.join();
  EXPECT_EQ(failures.load(), 0);
  Client after;
  ASSERT_EQ(after.Login(server, "ops1", "ops-secret"), 0);
  TMSG_TRIPLE t{};
  EXPECT_EQ(TSESS_ResolveObject(after.get(), "QORT", &t, 5000), 0);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
