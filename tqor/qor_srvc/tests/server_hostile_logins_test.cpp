// Logins used against the real server: a QOR that accepts the connection and never
// answers, idle connections that crowd one address, one plain user taking every session,
// a flood of logins whose password checks are slow, and a guesser's delays. Each attack
// is made as a user or a stranger would make it, and what others see meanwhile is measured.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server_session_fixture.h"
#include "testkit/eventually.h"
#include "tqor/server_sessions.h"
#include "tsl/status.h"

namespace {

using Clock = std::chrono::steady_clock;
using testkit::Eventually;

constexpr const char* kSecret = "SiteSecret7";
const TMSG_TRIPLE kQor{{kQorId, 0, 0}};

long Ms(Clock::duration d) { return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); }

// A QOR's client port that takes connections and never says a word: what it is sent is
// counted.
class SilentQor {
 public:
  SilentQor() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) return;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~SilentQor() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int c : conns_) ::close(c);
    ::close(fd_);
  }
  int port() const { return port_; }
  long connections() const { return connections_.load(); }
  long bytes() const { return bytes_.load(); }

 private:
  void Run() {
    while (!stop_) {
      std::vector<pollfd> p{{fd_, POLLIN, 0}};
      for (int c : conns_) p.push_back({c, POLLIN, 0});
      if (::poll(p.data(), p.size(), 20) <= 0) continue;
      if (p[0].revents & POLLIN) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c >= 0) {
          conns_.push_back(c);
          ++connections_;
        }
      }
      for (size_t i = 1; i < p.size(); ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
        if (n > 0) bytes_ += n;
      }
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> conns_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<long> connections_{0};
  std::atomic<long> bytes_{0};
};

// Round trips of one session (a command the server answers itself) until done is set: how
// long each took.
std::vector<long> TripsUntil(Client& c, const std::atomic<bool>& done, long* failures) {
  std::vector<long> ms;
  *failures = 0;
  while (!done.load()) {
    const auto t0 = Clock::now();
    const CommandAnswer r = CommandTo(c.get(), "PINGQOR NOBODY", kQor, 15000);
    ms.push_back(Ms(Clock::now() - t0));
    if (r.text != "NOBODY is NOT here!") ++*failures;
    // A user's pace, not a load of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ms;
}

long Percentile(std::vector<long> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The answer of one command sent without waiting: its command id, and the next status that
// came on the session.
TMSG_CMDID SendCommand(Client& c, const std::string& text) {
  TMSG_CMDID id{0, 0};
  EXPECT_GT(TSESS_SendMessage(c.get(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &kQor, static_cast<long>(text.size() + 1),
                              text.c_str(), 2000),
            0);
  return id;
}

struct Answered {
  TMSG_CMDID id{-1, -1};
  std::string text;
  long atMs = -1;
};

Answered NextStatus(Client& c, Clock::time_point since, long timeoutMs) {
  Answered a;
  TIPC_MSG* m = c.Next(timeoutMs);
  if (m == nullptr) return a;
  a.atMs = Ms(Clock::now() - since);
  a.id = HeaderOf(m).cmdId;
  a.text = StatusOf(m).text;
  TSESS_FreeMessage(m);
  return a;
}

TEST(HostileLogins, ASilentQorHoldsUpOnlyTheSessionsThatAskedForIt) {
  SilentQor silent;
  ASSERT_GT(silent.port(), 0);
  QorServer server;
  server.tree().String("QOR_INFO", "Qor2QorSecret", kSecret);
  server.tree().Long("QOR_INFO", "MaxBlockForQor2Qor", 4);
  server.Start();
  Client admin;
  ASSERT_EQ(admin.Login(server, "ADMIN", kAdminPassword), 0);
  ASSERT_EQ(CommandTo(admin.get(),
                      "create qor SILENT connect=SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(silent.port()) +
                          " qorid=42",
                      kQor)
                .text,
            "OK");

  // A plain user asks for the virtual login and, right behind it, for a ping of that QOR;
  // a second session of his asks for the same login. Another user's commands go on.
  Client ops, ops2, other;
  ASSERT_EQ(ops.Login(server, "ops1", "ops-secret"), 0);
  ASSERT_EQ(ops2.Login(server, "ops1", "ops-secret"), 0);
  ASSERT_EQ(other.Login(server, "alerter", "al-secret"), 0);
  const auto t0 = Clock::now();
  const TMSG_CMDID vlogin = SendCommand(ops, "VLOGINTO SILENT ops1 ops-secret");
  const TMSG_CMDID ping = SendCommand(ops, "PINGQOR SILENT");
  const TMSG_CMDID vlogin2 = SendCommand(ops2, "VLOGINTO SILENT ops1 ops-secret");
  std::atomic<bool> done{false};
  Answered first, second, third;
  std::thread waiter([&] {
    first = NextStatus(ops, t0, 15000);
    second = NextStatus(ops, t0, 15000);
    third = NextStatus(ops2, t0, 15000);
    done = true;
  });
  long failures = 0;
  const std::vector<long> trips = TripsUntil(other, done, &failures);
  waiter.join();

  // The requests get their answers in the order they were sent, once the login gave up.
  EXPECT_EQ(first.id.sequence, vlogin.sequence);
  EXPECT_EQ(first.text, "Request for QORT-SILENT qor connection failed.");
  EXPECT_GE(first.atMs, 3500);
  EXPECT_EQ(second.id.sequence, ping.sequence);
  EXPECT_EQ(second.text, "SILENT is NOT here!");
  EXPECT_EQ(third.id.sequence, vlogin2.sequence);
  EXPECT_EQ(third.text, "Request for QORT-SILENT qor connection failed.");
  // One login served both sessions, and it did send its record.
  EXPECT_EQ(silent.connections(), 1);
  EXPECT_GE(silent.bytes(), 324);
  // Meanwhile the other user was served all along: a loop that waited for the login would
  // have held a trip for the login's whole wait of four seconds. Nearly every trip is a
  // served one's few milliseconds; the rare one a loaded machine holds up stays far below
  // the login's wait.
  EXPECT_EQ(failures, 0);
  EXPECT_GE(trips.size(), 20u);
  std::printf("other session's trips during the silent login: %zu, p50 %ld ms, p99 %ld ms, max %ld ms\n", trips.size(),
              Percentile(trips, 0.5), Percentile(trips, 0.99), Percentile(trips, 1.0));
  EXPECT_LT(Percentile(trips, 0.99), 50);
  EXPECT_LT(*std::max_element(trips.begin(), trips.end()), 2000) << "p50 " << Percentile(trips, 0.5);
  EXPECT_TRUE(server.tree().WaitForLog("Timeout for receiving QORLOGIN_RTN msg")) << server.tree().log();

  // Nothing stays behind: the same requests fail again the same way, and the QOR session
  // table holds no session of the silent QOR.
  EXPECT_EQ(CommandTo(ops.get(), "PINGQOR SILENT", kQor).text, "SILENT is NOT here!");
  EXPECT_EQ(CommandTo(admin.get(), "PINGQOR SILENT", kQor).text, "SILENT is NOT here!");
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileLogins, IdleConnectionsFromOneAddressNeverKeepItsLoginsOut) {
  QorServer server;
  server.Start();
  // Idle connections from 127.0.0.1 come all the time, more than its share; the server
  // closes the oldest for each new one.
  std::atomic<bool> stop{false};
  std::atomic<long> opened{0};
  std::thread flood([&] {
    std::deque<int> held;
    while (!stop) {
      const int fd = ConnectFrom(server.port(), "127.0.0.1");
      if (fd >= 0) {
        held.push_back(fd);
        ++opened;
      }
      while (held.size() > 64) {
        ::close(held.front());
        held.pop_front();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int fd : held) ::close(fd);
  });
  ASSERT_TRUE(Eventually([&] { return opened.load() > 100; }, 30000));
  // A client of the same address logs in every half second: every login gets in, and the
  // sessions that logged in stay, whatever comes after them.
  std::vector<std::unique_ptr<Client>> in;
  for (int i = 0; i < 10; ++i) {
    auto c = std::make_unique<Client>();
    EXPECT_EQ(c->Login(server, i % 2 == 0 ? "ops1" : "ADMIN", i % 2 == 0 ? "ops-secret" : kAdminPassword), 0)
        << "login " << i;
    in.push_back(std::move(c));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  for (auto& c : in) EXPECT_EQ(CommandTo(c->get(), "PINGQOR NOBODY", kQor).text, "NOBODY is NOT here!");
  stop = true;
  flood.join();
  // The closings are in the log once a second, with their count.
  EXPECT_TRUE(server.tree().WaitForLog("closed to make room for a newer connection from 127.0.0.1: 32 of its "
                                       "connections had not logged in (MaxPreLoginPerAddress 32)"))
      << server.tree().log();
  EXPECT_TRUE(server.tree().WaitForLog(" more of connections from 127.0.0.1 in the last second")) << server.tree().log();
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileLogins, OneUserGetsAtMostItsCapOfSessionsAndIsToldWhy) {
  QorServer server;
  server.tree().Long("QOR_INFO", "MaxSessionsPerUser", 3);
  server.Start();
  std::vector<std::unique_ptr<Client>> ops;
  for (int i = 0; i < 3; ++i) {
    ops.push_back(std::make_unique<Client>());
    ASSERT_EQ(ops.back()->Login(server, "OPS1", "ops-secret"), 0) << i;
  }
  // The fourth is answered with the reason, and then its connection closes.
  {
    AddressedClient fourth(server, "127.0.0.1");
    ASSERT_TRUE(fourth.SendLogin("ops1", "ops-secret"));
    long type = 0, rc = 0;
    std::string text;
    ASSERT_TRUE(fourth.Answer(10000, &type, &rc, &text));
    EXPECT_EQ(type, TMSG_TYPE_LOGIN_RTN);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(text, "Login refused: ops1 already has 3 sessions, the most one user may have (MaxSessionsPerUser)");
    bool closed = false;
    EXPECT_FALSE(fourth.Answer(10000, &type, &rc, &text, &closed));
    EXPECT_TRUE(closed);
  }
  // A client of the session layer is told the same on its status stack.
  {
    Client fifth;
    TSL_ResetStatus(0);
    EXPECT_NE(fifth.Login(server, "ops1", "ops-secret"), 0);
    bool told = false;
    for (const TSL_STATUS& st : tsl::StatusEntries())
      told = told || std::string(st.text) == "Answer of the QOR: Login refused: ops1 already has 3 sessions, the most "
                                              "one user may have (MaxSessionsPerUser)";
    EXPECT_TRUE(told);
  }
  // A refusal for room is no failed password: no delay follows it.
  EXPECT_EQ(server.tree().log().find("Failed login for ops1"), std::string::npos);
  // Another user, and the administrator as often as he likes, still get in; and once one
  // of the user's sessions went, so does the user.
  struct Case {
    const char* user;
    const char* password;
    int times;
  } const others[] = {{"alerter", "al-secret", 3}, {"ADMIN", kAdminPassword, 6}};
  std::vector<std::unique_ptr<Client>> more;
  for (const auto& c : others) {
    for (int i = 0; i < c.times; ++i) {
      more.push_back(std::make_unique<Client>());
      EXPECT_EQ(more.back()->Login(server, c.user, c.password), 0) << c.user << " " << i;
    }
  }
  ops.pop_back();
  EXPECT_TRUE(Eventually([&] {
    Client again;
    return again.Login(server, "ops1", "ops-secret") == 0;
  }));
  EXPECT_TRUE(server.tree().WaitForLog("Login refused: ops1 already has 3 sessions")) << server.tree().log();
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileLogins, APlainUserWhoFillsTheTableLeavesTheAdministratorsTheirSlots) {
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  ASSERT_GE(rl.rlim_max, 2200u) << "the test holds more than a thousand connections";
  rl.rlim_cur = std::max<rlim_t>(rl.rlim_cur, 2200);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
  QorServer server;
  // The attack of one user who may have any number of sessions; cheap password checks keep
  // a thousand logins short.
  server.tree().Long("QOR_INFO", "MaxSessionsPerUser", 5000);
  server.tree().Long("QOR_INFO", "PasswordHashIterations", 1000);
  server.Start();
  std::vector<std::unique_ptr<AddressedClient>> held;
  std::string refusal;
  long accepted = 0;
  // Logins in batches that keep within the address's share before login.
  while (refusal.empty() && accepted < 2000) {
    std::vector<std::unique_ptr<AddressedClient>> batch;
    // Eight at a time: the table's last batch holds exactly the sessions it has room for.
    for (int i = 0; i < 8; ++i) {
      batch.push_back(std::make_unique<AddressedClient>(server, "127.0.0.1"));
      ASSERT_TRUE(batch.back()->connected());
      ASSERT_TRUE(batch.back()->SendLogin("ops1", "ops-secret"));
    }
    for (auto& c : batch) {
      long type = 0, rc = 0;
      std::string text;
      ASSERT_TRUE(c->Answer(20000, &type, &rc, &text)) << accepted;
      if (rc == 0) {
        ++accepted;
        held.push_back(std::move(c));
      } else if (refusal.empty()) {
        refusal = text;
      }
    }
  }
  EXPECT_EQ(accepted, TQOR_MAX_SESSIONS - 8);
  EXPECT_EQ(refusal, "Login refused: the last 8 sessions of the table are kept for administrators (AdminReserveSessions)");
  // The administrator takes the slots kept for him.
  for (int i = 0; i < 8; ++i) {
    auto c = std::make_unique<AddressedClient>(server, "127.0.0.1");
    ASSERT_TRUE(c->SendLogin("ADMIN", kAdminPassword));
    long type = 0, rc = -99;
    std::string text;
    EXPECT_TRUE(c->Answer(20000, &type, &rc, &text));
    EXPECT_EQ(rc, 0) << i << " " << text;
    held.push_back(std::move(c));
  }
  // Ended before the connections close, which would tell every session of every end.
  EXPECT_EQ(server.Stop(60000), 0);
}

TEST(HostileLogins, PasswordChecksRunBesideTheLoopAndEachConnectionGetsItsAnswersInOrder) {
  QorServer server;
  // Five hundred logins in flight from one address: its share before login is raised so
  // that none is closed for room.
  server.tree().Long("QOR_INFO", "MaxPreLoginPerAddress", 600);
  server.Start();
  Client other;
  ASSERT_EQ(other.Login(server, "alerter", "al-secret"), 0);
  constexpr int kLogins = 500;
  std::vector<std::unique_ptr<AddressedClient>> clients;
  for (int i = 0; i < kLogins; ++i) {
    clients.push_back(std::make_unique<AddressedClient>(server, "127.0.0.1"));
    ASSERT_TRUE(clients.back()->connected()) << i;
  }
  // Every tenth connection sends a command right behind its login: its answer must come
  // after the login's.
  const std::string ping = AddressedClient::Wire(TMSG_TYPE_COMMAND, kQor, "PINGQOR QORX", 13, TMSG_CMDID{11, 23});
  std::atomic<bool> done{false};
  std::atomic<long> accepted{0}, inOrder{0};
  std::thread logins([&] {
    for (int i = 0; i < kLogins; ++i) {
      clients[i]->SendLogin("ADMIN", kAdminPassword);
      if (i % 10 == 0) clients[i]->Send(ping);
    }
    for (int i = 0; i < kLogins; ++i) {
      long type = 0, rc = -99;
      std::string text;
      if (clients[i]->Answer(60000, &type, &rc, &text) && type == TMSG_TYPE_LOGIN_RTN && rc == 0) ++accepted;
      if (i % 10 == 0 && clients[i]->Answer(60000, &type, &rc, &text) && type == TMSG_TYPE_STATUS &&
          text == "QORX is NOT here!")
        ++inOrder;
    }
    done = true;
  });
  long failures = 0;
  const std::vector<long> trips = TripsUntil(other, done, &failures);
  logins.join();
  EXPECT_EQ(accepted.load(), kLogins);
  EXPECT_EQ(inOrder.load(), kLogins / 10);
  // The other session was served while the checks ran: on the loop they held each of its
  // trips for seconds (a sweep hashed every waiting login before its next message). The
  // bound is far above a served trip, so that a loaded machine does not reach it; the
  // figure itself is the benchmark's.
  EXPECT_EQ(failures, 0);
  EXPECT_GE(trips.size(), 20u);
  std::printf("other session's trips during %d logins: %zu, p50 %ld ms, p99 %ld ms, max %ld ms\n", kLogins,
              trips.size(), Percentile(trips, 0.5), Percentile(trips, 0.99), Percentile(trips, 1.0));
  EXPECT_LT(Percentile(trips, 0.99), 500) << "p50 " << Percentile(trips, 0.5) << " trips " << trips.size();
  EXPECT_TRUE(server.tree().WaitForLog("Password checks run on ")) << server.tree().log();
  EXPECT_EQ(server.Stop(60000), 0);
}

TEST(HostileLogins, AGuessersDelayHoldsItsOwnAddressAndNoCorrectLoginFromAnother) {
  QorServer server;
  server.tree().Long("QOR_INFO", "LoginFailDelayMS", 20000);
  server.tree().Long("QOR_INFO", "LoginFailDelayMaxMS", 20000);
  server.Start();
  long type = 0, rc = 0;
  std::string text;
  {
    AddressedClient guess(server, "127.0.0.2");
    ASSERT_TRUE(guess.SendLogin("ops1", "guess1"));
    ASSERT_TRUE(guess.Answer(10000, &type, &rc, &text));
    EXPECT_EQ(rc, -1);
  }
  ASSERT_TRUE(server.tree().WaitForLog("Failed login for ops1 from 127.0.0.2 (1 in a row); its next answer waits 20000 ms"))
      << server.tree().log();
  // The guesser's next try waits its delay, even with the right password ...
  AddressedClient held(server, "127.0.0.2");
  ASSERT_TRUE(held.SendLogin("ops1", "ops-secret"));
  // ... while the user and the administrator log in from their own addresses at once.
  struct Case {
    const char* from;
    const char* user;
    const char* password;
  } const cases[] = {{"127.0.0.1", "ops1", "ops-secret"}, {"127.0.0.3", "ADMIN", kAdminPassword}};
  for (const auto& c : cases) {
    AddressedClient right(server, c.from);
    ASSERT_TRUE(right.SendLogin(c.user, c.password));
    rc = -99;
    EXPECT_TRUE(right.Answer(10000, &type, &rc, &text)) << c.from;
    EXPECT_EQ(rc, 0) << c.from;
  }
  EXPECT_FALSE(held.Answer(2000, &type, &rc, &text));
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
