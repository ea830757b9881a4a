// Datagrams of a hostile peer against the real server: forged enumeration replies that name
// a listener of the attacker or fill the known-QOR list, forged heartbeat subscriptions,
// and reliable-UDP transfers that are started and never finished.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "qorfiles/rudp.h"
#include "server_session_fixture.h"
#include "tsl/result.h"

namespace {

constexpr const char* kSecret = "SiteSecret7";


// The port of the server's enumeration listener, from its start-up lines.
int EnumPort(const ServerTree& tree) {
  const std::string log = tree.log();
  const std::string key = "Added Listener at address SOCKET,DGRAM,SERVER,127.0.0.1,";
  const size_t p = log.find(key);
  return p == std::string::npos ? 0 : std::atoi(log.c_str() + p + key.size());
}

// A plain UDP socket on loopback (from the given address) that sends texts to the server.
class Datagrams {
 public:
  explicit Datagrams(int port, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to_.sin_addr);
  }
  ~Datagrams() { ::close(fd_); }
  // One datagram is one frame: the magic, the length and the text with its NUL.
  void Send(const std::string& text) {
    const uint32_t words[2] = {htonl(TIPC_FRAME_MAGIC), htonl(static_cast<uint32_t>(text.size() + 1))};
    std::string frame(reinterpret_cast<const char*>(words), sizeof words);
    frame.append(text.c_str(), text.size() + 1);
    ::sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }
  // The payload of the next datagram that comes back ("" after timeoutMs).
  std::string Receive(long timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeoutMs)) <= 0) return {};
    char buf[1024];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    return n > 8 ? std::string(buf + 8, static_cast<size_t>(n - 8)) : std::string();
  }

 private:
  int fd_ = -1;
  sockaddr_in to_{};
};

// A TCP listener of the attacker on loopback: counts the connections that reach it and
// keeps the first bytes of each, answering nothing.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    for (int c : conns_) ::close(c);
    ::close(fd_);
  }
  int port() const { return port_; }
  // Takes the connections waiting and what they sent so far, without waiting.
  void Take() {
    for (pollfd p{fd_, POLLIN, 0}; ::poll(&p, 1, 0) > 0; p.revents = 0) conns_.push_back(::accept(fd_, nullptr, nullptr));
    for (int c : conns_) {
      char buf[4096];
      for (pollfd q{c, POLLIN, 0}; ::poll(&q, 1, 0) > 0; q.revents = 0) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        bytes_.append(buf, static_cast<size_t>(n));
      }
    }
  }
  // Takes connections and their bytes until done() holds; false when it did not within timeoutMs.
  template <class F>
  bool TakeUntil(F done, long timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      Take();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, 20);
    }
  }
  size_t connections() const { return conns_.size(); }
  const std::string& bytes() const { return bytes_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> conns_;
  std::string bytes_;
};

// The LIST QORS rows as "id|name|status".
std::vector<std::string> QorRows(HTSESS s) {
  const CommandAnswer r = CommandTo(s, "LIST QORS", TMSG_TRIPLE{{kQorId, 0, 0}});
  std::vector<std::string> out;
  if (r.type != TMSG_TYPE_RESULTDICT || r.data.size() < 4) return out;
  int32_t off = 0;
  std::memcpy(&off, r.data.data(), 4);
  const auto* dict = reinterpret_cast<const TDICT*>(r.data.data() + 4);
  const auto* b = reinterpret_cast<const TDATABLOCK*>(r.data.data() + off + 8);
  for (long i = 0; i < tsl::BlockRowCount(b); ++i) {
    const unsigned char* row = tsl::BlockRows(b) + i * tsl::BlockRowLength(b);
    auto cell = [&](int c) { return row + tsl::ColOffset(tsl::DictColumn(dict, c)); };
    const char* name = reinterpret_cast<const char*>(cell(1));
    out.push_back(std::to_string(tsl::Load32(cell(0), 0)) + "|" + std::string(name, strnlen(name, 32)) + "|" +
                  std::to_string(tsl::Load32(cell(5), 0)));
  }
  return out;
}

bool Has(const std::vector<std::string>& rows, const std::string& row) {
  for (const auto& r : rows)
    if (r == row) return true;
  return false;
}

template <class F>
bool Eventually(F f, long timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return f();
}

TEST(HostileDatagrams, AForgedEnumerationReplyNamesAQorThatIsNeverLoggedInToUntilNamed) {
  QorServer server;
  server.tree().String("QOR_INFO", "Qor2QorSecret", kSecret);
  server.tree().Long("QOR_INFO", "MaxBlockForQor2Qor", 1);
  server.Start();
  const int enumPort = EnumPort(server.tree());
  ASSERT_GT(enumPort, 0) << server.tree().log();
  Listener trap;
  Datagrams udp(enumPort);
  udp.Send("TSESS_QOR_REPLY,       42,EVILDOM,EVIL=SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(trap.port()));
  ASSERT_TRUE(server.tree().WaitForLog("QOR EVIL (42) at SOCKET,STREAM,CLIENT,127.0.0.1," +
                                       std::to_string(trap.port()) + " learned from an enumeration reply"))
      << server.tree().log();

  Client ops;
  ASSERT_EQ(ops.Login(server, "ops1", "ops-secret"), 0);
  EXPECT_TRUE(Has(QorRows(ops.get()), "42|EVIL|0"));
  // Neither a virtual login nor a message to the QOR makes the server connect to it.
  const TMSG_TRIPLE qor{{kQorId, 0, 0}};
  EXPECT_EQ(CommandTo(ops.get(), "VLOGINTO EVIL ops1 ops-secret", qor).text, "Request for QORT-EVIL qor connection failed.");
  TMSG_TRIPLE resolved{};
  EXPECT_NE(TSESS_ResolveObject(ops.get(), "EVIL.AGENT", &resolved, 5000), 0);
  EXPECT_NE(CommandTo(ops.get(), "hello", TMSG_TRIPLE{{42, 0, 0}}).rc, 0);
  // The server connects while it handles a request, before it answers (as below): a
  // connection would be waiting by now.
  trap.Take();
  EXPECT_EQ(trap.connections(), 0u);
  EXPECT_EQ(ReadAll(server.tree().root() + "/cfg/qordata.txt").find("EVIL"), std::string::npos);

  // Named by the administrator, it is logged in to; its listener learns no secret.
  Client admin;
  ASSERT_EQ(admin.Login(server, "ADMIN", kAdminPassword), 0);
  EXPECT_EQ(CommandTo(admin.get(), "create qor EVIL connect=SOCKET,STREAM,CLIENT,127.0.0.1," +
                                     std::to_string(trap.port()) + " qorid=42",
                    qor)
                .text,
            "OK");
  EXPECT_TRUE(Has(QorRows(ops.get()), "42|EVIL|1"));
  EXPECT_EQ(CommandTo(ops.get(), "VLOGINTO EVIL ops1 ops-secret", qor, 15000).text,
            "Request for QORT-EVIL qor connection failed.");
  EXPECT_TRUE(trap.TakeUntil([&] { return trap.bytes().size() >= 324; }));
  EXPECT_EQ(trap.connections(), 1u);
  EXPECT_GE(trap.bytes().size(), 324u);
  EXPECT_EQ(trap.bytes().find(kSecret), std::string::npos);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileDatagrams, ForgedRepliesKeepToTheirShareAndNeverKeepOutARealQor) {
  QorServer a;
  a.tree().String("QOR_INFO", "Qor2QorSecret", kSecret);
  a.tree().Long("QOR_INFO", "MaxDiscoveredQors", 5);
  a.tree().Long("QOR_INFO", "MaxKnownQors", 3);
  a.Start();
  const int enumPort = EnumPort(a.tree());
  ASSERT_GT(enumPort, 0);
  {
    Datagrams udp(enumPort);
    for (int i = 0; i < 300; ++i) {
      udp.Send("TSESS_QOR_REPLY," + std::to_string(1000 + i) + ",D,FAKE" + std::to_string(i) +
               "=SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(2000 + i));
      if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  Client ops;
  ASSERT_EQ(ops.Login(a, "ops1", "ops-secret"), 0);
  ASSERT_TRUE(Eventually([&] { return Has(QorRows(ops.get()), "1299|FAKE299|0"); })) << a.tree().log();
  EXPECT_EQ(QorRows(ops.get()).size(), 6u);  // itself and the newest five

  // A real QOR with the secret logs in and is known as such.
  QorServer b;
  b.tree().String("QOR_INFO", "QorName", "QORB");
  b.tree().Long("QOR_INFO", "QorID", 8);
  b.tree().String("QOR_INFO", "Qor2QorSecret", kSecret);
  b.tree().Long("QORS/QORT", "AutoLogin", 1);
  b.tree().Long("QORS/QORT", "QorID", kQorId);
  b.tree().String("QORS/QORT", "ConnectString", a.connect());
  b.Start();
  ASSERT_TRUE(a.tree().WaitForLog("Login for qor QORB!")) << a.tree().log() << b.tree().log();
  EXPECT_TRUE(Eventually([&] { return Has(QorRows(ops.get()), "8|QORB|1"); }));
  const std::string file = ReadAll(a.tree().root() + "/cfg/qordata.txt");
  EXPECT_NE(file.find("QORB"), std::string::npos);
  EXPECT_EQ(file.find("FAKE"), std::string::npos);

  // Forged heartbeat subscriptions of such QORs are refused: none is a partner.
  Datagrams hb(enumPort);
  for (int i = 295; i < 300; ++i)
    hb.Send("TQOR_HB_SUBSCRIBE " + std::to_string(1000 + i) + " FAKE D x 60 120 3600 1");
  EXPECT_TRUE(a.tree().WaitForLog("TQOR_HB_SUBSCRIBE of QOR id 1299 from 127.0.0.1 ignored: not a known QOR"))
      << a.tree().log();
  const CommandAnswer monitors = CommandTo(ops.get(), "LISTMONITORQORS", TMSG_TRIPLE{{kQorId, 0, 0}});
  EXPECT_EQ(monitors.data.find("FAKE"), std::string::npos);
  EXPECT_EQ(a.Stop(), 0);
}

TEST(HostileDatagrams, ReliableTransfersThatStallHoldNobodyAndRealOnesStillComeThrough) {
  QorServer server;
  server.tree().Long("QOR_INFO", "RudpTransfersPerSender", 2);
  server.Start();
  const int enumPort = EnumPort(server.tree());
  ASSERT_GT(enumPort, 0);
  Client ops;
  ASSERT_EQ(ops.Login(server, "ops1", "ops-secret"), 0);
  const TMSG_TRIPLE qor{{kQorId, 0, 0}};

  // Three starts of transfers whose sender then falls silent: each is answered at once,
  // the third is over the sender's share, and the sessions are served meanwhile.
  Datagrams stall(enumPort);
  for (int i = 1; i <= 3; ++i) stall.Send("P_SEND_REQ,314:0,1000:" + std::to_string(i) + ",2,3,100");
  EXPECT_EQ(stall.Receive(5000).rfind("P_ACK_REQ,1000:1,", 0), 0u);
  EXPECT_EQ(stall.Receive(5000).rfind("P_ACK_REQ,1000:2,", 0), 0u);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(CommandTo(ops.get(), "DESCRIBE USERS", qor).type, TMSG_TYPE_RESULTDICT);
  // A stalled receive once held the loop for ten seconds and more.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_TRUE(server.tree().WaitForLog("dropped: too many open transfers from 127.0.0.1")) << server.tree().log();

  // A real transfer of three parts, from another host, is received as before.
  HTIPC h = TIPC_Allocate("SOCKET,DGRAM,PEER,127.0.0.2,0");
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  ASSERT_EQ(TIPC_Open(h), 0);
  ASSERT_EQ(TIPC_Connect(h, ("SOCKET,DGRAM,PEER,127.0.0.1," + std::to_string(enumPort)).c_str(), 0), 0);
  std::string text = "TSESS_QOR_REPLY,77,D,LONGQOR=SOCKET,STREAM,CLIENT,127.0.0.9,1";
  text.resize(1200, ' ');
  TRELIABLEUDP* r = TRELIABLEUDP_create(h, 5, 1000, 1000);
  EXPECT_EQ(TRELIABLEUDP_send(r, text.c_str(), text.size() + 1), 0);
  TRELIABLEUDP_destroy(r);
  TIPC_Free(h);
  EXPECT_TRUE(server.tree().WaitForLog("QOR LONGQOR (77) at SOCKET,STREAM,CLIENT,127.0.0.9,1 learned"))
      << server.tree().log();
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
