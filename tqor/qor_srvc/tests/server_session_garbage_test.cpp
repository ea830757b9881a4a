// Garbage from the network never stops the server: peers that send random bytes, an
// oversized frame, a truncated or inconsistent message, or nothing at all (thousands of
// them) are dropped while a logged-in client keeps doing round trips; a peer that does not
// read cannot hold up the notices to the others.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server_session_fixture.h"
#include "testkit/eventually.h"
#include "tqor/server_state.h"
#include "tsl/bytes.h"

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
  tsl::StoreBE32(s.data(), 0, static_cast<int32_t>(v));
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

// A client doing round trips on a thread of its own (the session layer is used from that
// thread only) until Stop.
class RoundTrips {
 public:
  explicit RoundTrips(QorServer& server) : thread_([this, &server] { Run(server); }) {}
  ~RoundTrips() { Stop(); }
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Whether the first round trip (or a failure) came within the deadline.
  bool AwaitFirst(long timeoutMs = 60000) const {
    return testkit::Eventually([&] { return trips.load() > 0 || failures.load() > 0; }, timeoutMs, 10);
  }
  // Whether the round trips get past `count` within the deadline: the client is served.
  bool ReachBeyond(long count, long timeoutMs = 30000) const {
    return testkit::Eventually([&] { return trips.load() > count; }, timeoutMs, 10);
  }
  std::atomic<long> trips{0}, failures{0};
  std::atomic<int32_t> sessionId{0};

 private:
  void Run(QorServer& server) {
    Client c;
    if (c.Login(server, "ADMIN", kAdminPassword) != 0) {
      ++failures;
      return;
    }
    sessionId = c.own().w[1];
    while (!done_) {
      TMSG_TRIPLE t{};
      if (TSESS_ResolveObject(c.get(), "QORT", &t, 5000) == 0) ++trips;
      else ++failures;
    }
  }
  std::atomic<bool> done_{false};
  std::thread thread_;
};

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

  RoundTrips rt(server);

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
  EXPECT_TRUE(rt.ReachBeyond(rt.trips.load() + 10)) << "round trips stalled under the flood";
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

  rt.Stop();
  EXPECT_EQ(rt.failures.load(), 0);
  EXPECT_GT(rt.trips.load(), 10);
  TMSG_TRIPLE t{};
  EXPECT_EQ(TSESS_ResolveObject(client.get(), "QORT", &t, 5000), 0);
  EXPECT_TRUE(server.Alive());
  EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerGarbage, AFloodingSessionDoesNotStarveTheOthers) {
  QorServer server;
  server.Start();
  RoundTrips rt(server);
  ASSERT_TRUE(rt.AwaitFirst()) << server.tree().log();
  {
    RawClient flooder(server);
    ASSERT_GT(flooder.Login("ops1", "ops-secret"), 0);
    TIPC_MSG* r = flooder.Next();
    ASSERT_NE(r, nullptr);
    TMSG_FreeMessage(r);
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread flood([&] {
      const TMSG_TRIPLE qor{{kQorId, 0, 0}};
      std::vector<unsigned char> ping(140, 0);
      while (!stop && flooder.Send(TMSG_TYPE_QORPING, {}, qor, ping.data(), static_cast<long>(ping.size())) > 0) {
        ++sent;
      }
    });
    // Once the flood is under way, the other client still gets its round trips.
    EXPECT_TRUE(testkit::Eventually([&] { return sent.load() >= 1000; }, 30000, 10)) << sent.load();
    EXPECT_TRUE(rt.ReachBeyond(rt.trips.load() + 20)) << "round trips stalled under a flooding session";
    stop = true;
    flood.join();
  }

  rt.Stop();
  EXPECT_EQ(rt.failures.load(), 0);
  Client after;
  ASSERT_EQ(after.Login(server, "ops1", "ops-secret"), 0);
  TMSG_TRIPLE t{};
  EXPECT_EQ(TSESS_ResolveObject(after.get(), "QORT", &t, 5000), 0);
  EXPECT_EQ(server.Stop(), 0);
}

// The lines of a log that contain needle.
long CountLines(const std::string& log, const std::string& needle) {
  long n = 0;
  for (size_t p = log.find(needle); p != std::string::npos; p = log.find(needle, p + needle.size())) ++n;
  return n;
}

// Connections the log says were closed at once: one line for the first of a second from
// an address, and one with the count of the rest of that second.
long RefusedConnections(const std::string& log) {
  long n = CountLines(log, ",Connection from ");
  const std::string more = " more of connections from ";
  for (size_t p = log.find(more); p != std::string::npos; p = log.find(more, p + more.size())) {
    size_t b = p;
    while (b > 0 && std::isdigit(static_cast<unsigned char>(log[b - 1]))) --b;
    n += std::atol(log.substr(b, p - b).c_str());
  }
  return n;
}

// The log without the lines about silent connections (for failure messages).
std::string WithoutSilent(const std::string& log) {
  std::istringstream in(log);
  std::string out, line;
  while (std::getline(in, line)) {
    bool noise = false;
    for (const char* w : {"Unknown", "Connection from", "Error Adding new client", "Max time", "StatusCnt"})
      noise = noise || line.find(w) != std::string::npos;
    if (!noise) out += line + "\n";
  }
  return out.substr(out.size() > 20000 ? out.size() - 20000 : 0);
}

// Both kinds of bad peer at once, several rounds in one server: a session that floods the
// server with messages and never reads, and thousands of connections that send nothing.
// The logged-in clients (one busy, one that reads nothing) stay served, and every session
// that goes leaves a log line that names it and says why.
TEST(ServerGarbage, FloodAndSilentConnectionsAtOnce) {
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 4096);
  setrlimit(RLIMIT_NOFILE, &rl);

  QorServer server;
  server.tree().Long("QOR_INFO", "MaxWaitForLogin", 3);
  server.Start();
  // Reads nothing until the end: the notices of the flooders' ends wait in its queue, and
  // must not be taken for the answer to its own request then.
  Client quiet;
  ASSERT_EQ(quiet.Login(server, "ops1", "ops-secret"), 0);
  const int32_t quietId = quiet.own().w[1];

  RoundTrips rt(server);
  ASSERT_TRUE(rt.AwaitFirst()) << server.tree().log();

  long silentTotal = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int32_t flooderId = 0;
    {
      RawClient flooder(server);
      TIPC_MSG* r = flooder.Login("ops1", "ops-secret") > 0 ? flooder.Next() : nullptr;
      if (r == nullptr) {
        ADD_FAILURE() << "the flooder could not log in";
        break;
      }
      TMSG_TRIPLE own{};
      TMSG_GetDestination(TMSG_GetHeader(r), 0, &own);
      flooderId = own.w[1];
      TMSG_FreeMessage(r);
      std::atomic<bool> stop{false};
      std::thread flood([&] {
        const TMSG_TRIPLE qor{{kQorId, 0, 0}};
        std::vector<unsigned char> ping(140, 0);
        while (!stop && flooder.Send(TMSG_TYPE_QORPING, {}, qor, ping.data(), static_cast<long>(ping.size())) > 0) {
        }
      });
      std::vector<int> silent;
      for (int i = 0; i < 2000; ++i) {
        const int fd = Connect(server.port());
        if (fd >= 0) silent.push_back(fd);
        if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      EXPECT_TRUE(rt.ReachBeyond(rt.trips.load() + 10)) << "round trips stalled";
      long closed = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      for (int fd : silent) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (ClosedByServer(fd, std::max<long>(100, static_cast<long>(left.count())))) ++closed;
        close(fd);
      }
      EXPECT_EQ(closed, static_cast<long>(silent.size()));
      silentTotal += static_cast<long>(silent.size());
      stop = true;
      flood.join();
    }
    EXPECT_TRUE(server.tree().WaitForLog("Client session ops1 (" + std::to_string(flooderId) + ") removed: "))
        << WithoutSilent(server.tree().log());
    EXPECT_EQ(rt.failures.load(), 0);
  }
  TMSG_TRIPLE t{};
  EXPECT_EQ(TSESS_ResolveObject(quiet.get(), "QORT", &t, 5000), 0);
  rt.Stop();
  EXPECT_EQ(rt.failures.load(), 0);
  EXPECT_GT(rt.trips.load(), 10);

  // Each silent connection is accounted for in the log: removed when its login time was up,
  // or refused at once (its address had its share), those counted per second. The two
  // clients were never dropped.
  // (A line's text follows the comma of its head; a count line quotes its last text after
  // "the last: ".)
  std::string log = server.tree().log();
  testkit::Eventually([&] {
    log = server.tree().log();
    return CountLines(log, ",Client session Unknown (") + RefusedConnections(log) >= silentTotal;
  });
  EXPECT_EQ(CountLines(log, ",Client session Unknown (") + RefusedConnections(log), silentTotal);
  EXPECT_EQ(CountLines(log, "(" + std::to_string(quietId) + ") removed"), 0) << WithoutSilent(log);
  EXPECT_EQ(CountLines(log, "(" + std::to_string(rt.sessionId.load()) + ") removed: ended"), 1) << WithoutSilent(log);
  EXPECT_TRUE(server.Alive());
  EXPECT_EQ(server.Stop(), 0);
}

// The payload of the next frame on a plain socket ("" when none comes in timeoutMs).
std::string NextFrame(int fd, long timeoutMs) {
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const auto take = [&](size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
    while (got < n) {
      const ssize_t r = recv(fd, out.data() + got, n - got, 0);
      if (r <= 0) return std::string();
      got += static_cast<size_t>(r);
    }
    return out;
  };
  const std::string prefix = take(8);
  if (prefix.size() != 8) return "";
  const auto length = static_cast<uint32_t>(tsl::LoadBE32(prefix.data(), 4));
  return length > (1u << 20) ? std::string() : take(length);
}

// Release notices on a server state in this process: one receiver whose socket takes
// nothing (it never reads), one that reads. The notices go out without waiting for the
// stuck one, which is marked bad and then removed, each time with a log line.
TEST(ServerNotices, AReceiverThatTakesNothingIsDroppedWithoutHoldingUpTheOthers) {
  TSL_InitLocks();
  TSL_ResetStatus(1);
  ServerTree tree;
  tree.String("LOGFILE/DEFAULT", "PATH", tree.root() + "/log");
  TQOR_SetConfigPath(tree.cfgPath().c_str());
  HTQOR q = TQOR_Alloc();
  ASSERT_NE(q, nullptr);
  q->qorId = kQorId;
  HTIPC listener = TIPC_Allocate("SOCKET,STREAM,SERVER,127.0.0.1,0");
  ASSERT_FALSE(TIPC_IsBadPointer(listener));
  ASSERT_EQ(TIPC_Open(listener), 0);
  // The first accept makes it listen.
  HTIPC none = nullptr;
  TIPC_Accept(listener, &none, 0);
  char host[128] = {};
  TIPC_GetAddress(listener, TIPC_HOST, host, sizeof host);
  const int port = std::stoi(std::string(host).substr(std::string(host).rfind(',') + 1));

  // Sessions whose client ends are plain sockets of this test.
  struct Peer {
    int fd = -1;
    TQOR_SESSION* s = nullptr;
  };
  const auto add = [&](const char* name) {
    Peer p;
    p.fd = Connect(port);
    HTIPC fresh = nullptr;
    EXPECT_GT(TIPC_Accept(listener, &fresh, 2000), 0);
    const long id = TQOR_AddSession(q, name, fresh, TQOR_KIND_CLIENT);
    EXPECT_GT(id, 0);
    p.s = TQOR_SessionAt(q, TQOR_FindSessionById(q, id));
    if (p.s != nullptr) p.s->loggedIn = p.s->wasLoggedIn = 1;
    return p;
  };
  Peer gone = add("gone"), reader = add("reader"), stuck = add("stuck");
  ASSERT_NE(gone.s, nullptr);
  ASSERT_NE(reader.s, nullptr);
  ASSERT_NE(stuck.s, nullptr);
  // Fill the stuck receiver's way: its own receive buffer and the server's send buffer.
  const int small = 4096;
  setsockopt(stuck.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const int serverFd = TIPC_GetDescriptor(stuck.s->ipc);
  setsockopt(serverFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  // Full once no room comes back for a while: the receiver reads nothing, so nothing moves
  // (a way not quite full only makes the check below fail, never pass wrongly).
  const std::string junk(4096, 'j');
  for (;;) {
    if (send(serverFd, junk.data(), junk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) continue;
    pollfd room{serverFd, POLLOUT, 0};
    if (poll(&room, 1, 100) <= 0 || (room.revents & POLLOUT) == 0) break;
  }

  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(TQOR_SendReleaseNotices(q, gone.s), 0);
  const auto waited = std::chrono::steady_clock::now() - t0;
  // A write that waited for the stuck receiver would take a second or more.
  EXPECT_LT(waited, std::chrono::milliseconds(500));
  EXPECT_EQ(stuck.s->bad, 1);
  EXPECT_EQ(reader.s->bad, 0);
  EXPECT_EQ(gone.s->bad, 0);
  // The reader has its notice: a 501 "RELEASE" from the gone session.
  {
    const std::string frame = NextFrame(reader.fd, 2000);
    ASSERT_GE(frame.size(), 68u);
    EXPECT_EQ(static_cast<uint32_t>(tsl::LoadBE32(frame.data(), 12)), static_cast<uint32_t>(TMSG_TYPE_COMMAND));
    EXPECT_EQ(static_cast<uint32_t>(tsl::LoadBE32(frame.data(), 44)), static_cast<uint32_t>(gone.s->sessionId));
    EXPECT_NE(frame.find("RELEASE"), std::string::npos);
    // Its command id is the QOR's own for that session: the first word is the session id
    // (which is often the peer's own first word too), the sequence far above the ones a
    // peer gives its own requests, so that a notice is never taken for an answer.
    EXPECT_EQ(static_cast<uint32_t>(tsl::LoadBE32(frame.data(), 16)), static_cast<uint32_t>(reader.s->sessionId));
    EXPECT_GT(static_cast<uint32_t>(tsl::LoadBE32(frame.data(), 20)), 0x40000000u);
  }
  const std::string stuckId = std::to_string(stuck.s->sessionId);
  EXPECT_TRUE(tree.WaitForLog("Client session stuck (" + stuckId + ") marked bad: ", 2000)) << tree.log();

  // The next pass removes it, with its reason; the others stay.
  EXPECT_EQ(TQOR_ServiceSessions(q), 0);
  TQOR_ReleaseRemovedSessions(q);
  EXPECT_TRUE(tree.WaitForLog("Client session stuck (" + stuckId + ") removed: ", 2000)) << tree.log();
  EXPECT_EQ(TQOR_FindSessionById(q, std::stol(stuckId)), -1);
  EXPECT_NE(TQOR_FindSessionById(q, reader.s->sessionId), -1);

  for (const Peer& p : {gone, reader, stuck}) close(p.fd);
  TIPC_Close(listener);
  TIPC_Free(listener);
  TQOR_RemoveAllSessions(q);
  TQOR_Free(q);
}

}  // namespace
