// Floods against the real server before any login: frames of hundreds of megabytes, the
// bytes all connections hold, idle connections from many addresses, password guessing, and
// short connections that send garbage. The caps are set small to keep the floods short.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server_session_fixture.h"
#include "tsl/bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whether the server closes fd within timeoutMs (what it sends is read and dropped).
bool ClosedByServer(int fd, long timeoutMs) {
  timeval tv{0, 50 * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    char buf[512];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
  }
  return false;
}

// The frame prefix: magic and payload length, both big-endian.
std::string Prefix(uint32_t length) {
  std::string s(8, '\0');
  tsl::StoreBE32(s.data(), 0, static_cast<int32_t>(TIPC_FRAME_MAGIC));
  tsl::StoreBE32(s.data(), 4, static_cast<int32_t>(length));
  return s;
}

// Writes as much of bytes as the socket takes within timeoutMs; the count written.
size_t SendSome(int fd, const std::string& bytes, long timeoutMs) {
  timeval tv{0, 50 * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  size_t sent = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (sent < bytes.size() && Clock::now() < end) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) sent += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
  }
  return sent;
}

long ResidentKb(pid_t pid) {
  const std::string status = ReadAll("/proc/" + std::to_string(pid) + "/status");
  const size_t p = status.find("VmRSS:");
  return p == std::string::npos ? -1 : std::atol(status.c_str() + p + 6);
}

long Count(const std::string& log, const std::string& needle) {
  long n = 0;
  for (size_t p = log.find(needle); p != std::string::npos; p = log.find(needle, p + needle.size())) ++n;
  return n;
}

// A login round trip of a fresh session; true when it was accepted.
bool LogsIn(const QorServer& server, const char* user = "ops1", const char* password = "ops-secret") {
  Client c;
  return c.Login(server, user, password) == 0;
}

TEST(HostileFloods, BeforeLoginOnlyFramesOfLoginSizeAreTaken) {
  QorServer server;
  server.tree().Long("QOR_INFO", "PreLoginMaxFrameBytes", 2048);
  server.Start();
  const long before = ResidentKb(server.Pid());
  // Sixteen connections announce 48 MB frames and send what the socket takes of them.
  std::vector<int> fds;
  const std::string chunk = Prefix(48u << 20) + std::string(4u << 20, 'x');
  for (int i = 0; i < 16; ++i) {
    const int fd = ConnectFrom(server.port());
    ASSERT_GE(fd, 0);
    SendSome(fd, chunk, 200);
    fds.push_back(fd);
  }
  for (int fd : fds) {
    EXPECT_TRUE(ClosedByServer(fd, 10000));
    ::close(fd);
  }
  EXPECT_TRUE(server.tree().WaitForLog("exceeds the limit of 2048 bytes")) << server.tree().log();
  // The frames were never taken in: the server holds about what it held.
  EXPECT_LT(ResidentKb(server.Pid()) - before, 100 * 1024);

  // After its login a session may send frames of any allowed size.
  RawClient big(server);
  ASSERT_GT(big.Login("ops1", "ops-secret"), 0);
  TIPC_MSG* r = big.Next();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(StatusOf(r).rc, 0);
  TMSG_FreeMessage(r);
  const std::string payload(300 * 1024, 'p');
  EXPECT_GT(big.Send(TMSG_TYPE_QORPING, {}, TMSG_TRIPLE{{kQorId, 0, 0}}, payload.data(),
                     static_cast<long>(payload.size())),
            0);
  EXPECT_FALSE(big.ClosedWithin(500));
  EXPECT_TRUE(LogsIn(server));
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileFloods, TheBytesThatAllSessionsBufferHaveACap) {
  QorServer server;
  server.tree().Long("QOR_INFO", "MaxBufferedBytes", 1 << 20);
  server.Start();
  // Two logged-in sessions each send most of a 900 KB frame and stop.
  std::vector<std::unique_ptr<RawClient>> clients;
  for (const auto& u : kUsers) {
    auto c = std::make_unique<RawClient>(server);
    ASSERT_GT(c->Login(u.name, u.password), 0);
    TIPC_MSG* r = c->Next();
    ASSERT_NE(r, nullptr);
    TMSG_FreeMessage(r);
    const int fd = TIPC_GetDescriptor(c->ipc());
    const std::string part = Prefix(900u << 10) + std::string(800u << 10, 'z');
    SendSome(fd, part, 5000);
    clients.push_back(std::move(c));
  }
  EXPECT_TRUE(server.tree().WaitForLog("passed MaxBufferedBytes (1048576)")) << server.tree().log();
  int closed = 0;
  for (auto& c : clients) closed += c->ClosedWithin(2000) ? 1 : 0;
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(LogsIn(server));
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileFloods, OnlyASessionOverItsShareOfTheBufferedBytesIsClosed) {
  QorServer server;
  server.tree().Long("QOR_INFO", "MaxBufferedBytes", 1 << 20);
  server.Start();
  // One user's session holds most of the cap in an unfinished frame; another's then holds
  // less than its half of the cap, which takes the total over it.
  RawClient big(server), small(server);
  for (auto* c : {&big, &small}) {
    ASSERT_GT(c->Login(c == &big ? "ops1" : "alerter", c == &big ? "ops-secret" : "al-secret"), 0);
    TIPC_MSG* r = c->Next();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(StatusOf(r).rc, 0);
    TMSG_FreeMessage(r);
  }
  const std::string bigPart = Prefix(1000u << 10) + std::string(900u << 10, 'b');
  ASSERT_EQ(SendSome(TIPC_GetDescriptor(big.ipc()), bigPart, 10000), bigPart.size());
  // The small session's frame: a command the server answers, padded to 400 KB.
  std::string command = "PINGQOR QORX";
  command.resize(400u << 10, '\0');
  const std::string frame = AddressedClient::Wire(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{kQorId, 0, 0}}, command.data(),
                                                  static_cast<long>(command.size()), TMSG_CMDID{5, 6});
  const int smallFd = TIPC_GetDescriptor(small.ipc());
  ASSERT_EQ(SendSome(smallFd, frame.substr(0, 300u << 10), 10000), size_t{300u << 10});
  // Only the session over its share goes; the other finishes its frame and is answered.
  EXPECT_TRUE(big.ClosedWithin(20000));
  EXPECT_TRUE(server.tree().WaitForLog("passed MaxBufferedBytes (1048576)")) << server.tree().log();
  ASSERT_EQ(SendSome(smallFd, frame.substr(300u << 10), 10000), frame.size() - (300u << 10));
  // The big session's end reached it first as a release notice.
  std::string answer;
  while (answer.empty()) {
    TIPC_MSG* r = small.Next(20000);
    if (r == nullptr) break;
    if (HeaderOf(r).type == TMSG_TYPE_STATUS && HeaderOf(r).cmdId.sequence == 6) answer = StatusOf(r).text;
    TMSG_FreeMessage(r);
  }
  EXPECT_EQ(answer, "QORX is NOT here!") << server.tree().log();
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileFloods, IdleConnectionsTakeOnlyTheirShareAndANewLoginAlwaysFindsASlot) {
  QorServer server;
  // Two percent of the table (20 sessions) before login, four from one address.
  server.tree().Long("QOR_INFO", "PreLoginSessionShare", 2);
  server.tree().Long("QOR_INFO", "MaxPreLoginPerAddress", 4);
  server.Start();
  std::vector<int> idle;
  for (int i = 0; i < 4; ++i) idle.push_back(ConnectFrom(server.port(), "127.0.0.2"));
  // A fifth from that address takes the place of the oldest, which the server closes.
  const int fifth = ConnectFrom(server.port(), "127.0.0.2");
  ASSERT_GE(fifth, 0);
  ASSERT_GE(idle[0], 0);
  EXPECT_TRUE(ClosedByServer(idle[0], 10000));
  ::close(idle[0]);
  idle[0] = fifth;
  EXPECT_TRUE(server.tree().WaitForLog("closed to make room for a newer connection from 127.0.0.2: 4 of its "
                                       "connections had not logged in (MaxPreLoginPerAddress 4)"))
      << server.tree().log();
  // Ten more addresses fill the share over and over; a login never waits for them.
  for (int round = 0; round < 3; ++round) {
    for (int a = 3; a <= 12; ++a) {
      const std::string from = "127.0.0." + std::to_string(a);
      for (int i = 0; i < 4; ++i) idle.push_back(ConnectFrom(server.port(), from.c_str()));
    }
    EXPECT_TRUE(LogsIn(server)) << "round " << round << server.tree().log();
  }
  EXPECT_TRUE(server.tree().WaitForLog("share of sessions before login (PreLoginSessionShare) was full"))
      << server.tree().log();
  long open = 0;
  for (int fd : idle) {
    if (fd >= 0 && !ClosedByServer(fd, 20)) ++open;
    if (fd >= 0) ::close(fd);
  }
  EXPECT_LE(open, 20);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileFloods, FailedLoginsDelayTheNextAnswerAndTheRightPasswordWorksAfterIt) {
  QorServer server;
  server.tree().Long("QOR_INFO", "LoginFailDelayMS", 400);
  server.tree().Long("QOR_INFO", "LoginFailDelayMaxMS", 1600);
  server.Start();
  // The answer of each guess, with when it came after the previous one.
  auto attempt = [&](const char* password, long* rc) {
    RawClient c(server);
    const auto t0 = Clock::now();
    c.Login("ops1", password);
    TIPC_MSG* r = c.Next(15000);
    const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    *rc = r != nullptr ? StatusOf(r).rc : -99;
    if (r != nullptr) TMSG_FreeMessage(r);
    return ms;
  };
  long rc = 0;
  attempt("guess1", &rc);
  EXPECT_EQ(rc, -1);
  const long waitAfterOne = attempt("guess2", &rc);
  EXPECT_EQ(rc, -1);
  const long waitAfterTwo = attempt("guess3", &rc);
  EXPECT_EQ(rc, -1);
  // The delays: 400 ms after one failure, 800 after two (less what passed in between).
  EXPECT_GE(waitAfterOne, 300);
  EXPECT_GE(waitAfterTwo, 700);
  // The right password waits out the delay once and is then taken.
  const long waitRight = attempt("ops-secret", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_GE(waitRight, 1400);
  EXPECT_TRUE(LogsIn(server));
  EXPECT_TRUE(server.tree().WaitForLog("Failed login for ops1 from 127.0.0.1 (3 in a row); its next answer waits 1600 ms"))
      << server.tree().log();
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileFloods, ShortConnectionsThatSendGarbageWriteABoundedLog) {
  QorServer server;
  server.Start();
  const auto t0 = Clock::now();
  for (int i = 0; i < 400; ++i) {
    const int fd = ConnectFrom(server.port());
    ASSERT_GE(fd, 0);
    const std::string garbage = "GET / HTTP/1.0\r\n\r\n" + std::string(64, '#');
    SendSome(fd, garbage, 100);
    ::close(fd);
  }
  EXPECT_TRUE(LogsIn(server));
  // One line a second for the source, and one with the count of the rest.
  std::string log;
  const auto logDeadline = Clock::now() + std::chrono::seconds(60);
  for (;;) {
    log = server.tree().log();
    if (Count(log, " more of connections from 127.0.0.1 in the last second") > 0 || Clock::now() >= logDeadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A loaded server may still be working through the backlog after the last connect: the
  // bound runs until the log was read.
  const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - t0).count()) + 2;
  EXPECT_GT(Count(log, " more of connections from 127.0.0.1 in the last second"), 0) << log;
  EXPECT_LE(Count(log, "from 127.0.0.1 removed:"), 2 * seconds + 2) << log;
  EXPECT_EQ(Count(log, "Error Servicing Session Unknown"), 0);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
