// The proxy against a real server: the event reaches a session named ALERTER with every
// field; DisableUDPAlerts keeps it away; and the server takes alerts only from its own host,
// the hosts of its QOR data file and the addresses of its setting (a sender in a network
// namespace of the test's making is dropped, or let in when it is known).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "alert_receiver.h"
#include "testkit/server_agent_client.h"
#include "talert/alert_proxy.h"
#include "testkit/free_ports.h"
#include "testkit/run_program.h"
#include "testkit/session_fixture.h"
#include "tmsg/session.h"

namespace {

constexpr const char* kAlerterPw = "alert-27-pw";

// One event (340) as the ALERTER gets it.
struct Event {
  int32_t type = 0, time = 0;
  std::string forwardedBy, object, id, keys, text;
};

// A session named ALERTER that keeps the events it gets.
class AlerterSession {
 public:
  ~AlerterSession() {
    if (s_ != nullptr) {
      TSESS_Logoff(s_, 2000);
      TSESS_Free(s_);
    }
  }
  bool Login(int port) {
    for (int i = 0; i < 100; ++i) {
      s_ = TSESS_Allocate();
      TSESS_LOGIN l{};
      std::snprintf(l.loginId, sizeof l.loginId, "ALERTER");
      std::snprintf(l.password, sizeof l.password, "%s", kAlerterPw);
      const std::string cs = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port);
      if (TSESS_Login(s_, cs.c_str(), &l, TSESS_LOGIN_CLIENT, 5000) == 0) return true;
      TSESS_Free(s_);
      s_ = nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The next event within timeoutMs, if any.
  bool Next(Event* e, long timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      TIPC_MSG* m = TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, 50);
      if (TIPC_IsBadPointer(m)) continue;
      const bool isEvent = TSESS_GetMessageType(m) == TMSG_TYPE_EVENT;
      if (isEvent) Parse(m, e);
      TSESS_FreeMessage(m);
      if (isEvent) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  // A round trip through the server on this session: whatever the server sent the session
  // before it answered is queued here afterwards.
  bool Barrier() {
    TMSG_TRIPLE t{};
    return TSESS_ResolveObject(s_, "QORA27", &t, 10000) == 0;
  }

 private:
  static void Parse(TIPC_MSG* m, Event* e) {
    TMSG_HEADER h{};
    TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
    const unsigned char* d = TSESS_GetMessageData(m);
    auto word = [&](int i) {
      int32_t v = 0;
      std::memcpy(&v, d + 4 * i, 4);
      return v;
    };
    auto text = [&](int i) {
      const int32_t at = word(3 + i);
      if (at <= 0 || at >= h.dataLength) return std::string();
      return std::string(reinterpret_cast<const char*>(d + at), strnlen(reinterpret_cast<const char*>(d + at),
                                                                         static_cast<size_t>(h.dataLength - at)));
    };
    e->type = word(0);
    e->time = word(1);
    e->forwardedBy = text(0);
    e->object = text(1);
    e->id = text(2);
    e->keys = text(3);
    e->text = text(4);
  }
  HTSESS s_ = nullptr;
};

// A server of the test on its own ports, the alert port on the address alertHost.
class Server {
 public:
  explicit Server(const std::string& alertHost = "127.0.0.1") {
    port_ = testkit::FreePortTriple();
    tree_.String("QOR_INFO", "QorName", "QORA27");
    tree_.Long("QOR_INFO", "QorID", 27);
    tree_.String("QOR_INFO", "DomainName", "DEFAULT");
    tree_.String("QOR_INFO", "QorDataPath", dataFile());
    tree_.Long("QOR_INFO", "BCastFreq", 0);
    tree_.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port_));
    tree_.Listener("ENUM01", "SOCKET,DGRAM,SERVER," + alertHost + "," + std::to_string(port_ + 1) + ",CONN01");
    EXPECT_TRUE(AddUser(tree_, "alerter", kAlerterPw, 0x4));
  }
  ~Server() {
    alerter_.reset();
    if (process_) {
      process_->Signal(SIGTERM);
      ServerTree::Finish(*process_, 20000);
    }
  }
  ServerTree& tree() { return tree_; }
  std::string dataFile() const { return tree_.root() + "/cfg/qordata.txt"; }
  int port() const { return port_; }
  AlerterSession& alerter() { return *alerter_; }

  void Start() {
    process_ = std::make_unique<vzk::os::Process>(tree_.Start({"-debug"}));
    ASSERT_TRUE(tree_.WaitForLog("started successfully!", 30000)) << tree_.log() << tree_.output();
    alerter_ = std::make_unique<AlerterSession>();
    ASSERT_TRUE(alerter_->Login(port_)) << tree_.log();
  }

 private:
  ServerTree tree_;
  int port_ = 0;
  std::unique_ptr<vzk::os::Process> process_;
  std::unique_ptr<AlerterSession> alerter_;
};

int SendThroughProxy(const std::string& dataFile, const char* qor, const char* text, const char* object = "Q.NUV1.DISK",
                     long type = 2, const char* keys = "VOL=C", const char* by = "QORB.ALERTER") {
  TALERTPROXY* p = TALERTPROXY_create(qor, dataFile.c_str());
  if (p == nullptr) return -2;
  TALERTMESSAGE* m = TALERTMESSAGE_create(text, object, "DISK_FULL", type, 1700000027, keys, by);
  const int rc = TALERTPROXY_send(p, m);
  TALERTMESSAGE_destroy(m);
  TALERTPROXY_destroy(p);
  return rc;
}

TEST(AlertToServer, TheAlerterGetsTheEventWithEveryField) {
  Server server;
  ASSERT_NO_FATAL_FAILURE(server.Start());
  // The server's own line in its QOR data file names its client port; the proxy adds 1.
  ASSERT_EQ(SendThroughProxy(server.dataFile(), "QORA27", "Disk C is full"), 0) << testkit::StatusDump();
  Event e;
  ASSERT_TRUE(server.alerter().Next(&e, 20000)) << server.tree().log();
  EXPECT_EQ(e.type, 2);
  EXPECT_EQ(e.time, 1700000027);
  EXPECT_EQ(e.object, "Q.NUV1.DISK");
  EXPECT_EQ(e.id, "DISK_FULL");
  EXPECT_EQ(e.keys, "VOL=C");
  EXPECT_EQ(e.text, "Disk C is full");
  EXPECT_EQ(e.forwardedBy, "QORB.ALERTER");
  // Notify type 0 reaches the alerter as the default type 1.
  ASSERT_EQ(SendThroughProxy(server.dataFile(), "QORA27", "second", "q.x", 0, "", "by"), 0);
  ASSERT_TRUE(server.alerter().Next(&e, 20000));
  EXPECT_EQ(e.type, 1);
  EXPECT_EQ(e.object, "Q.X");
  EXPECT_EQ(e.text, "second");
}

TEST(AlertToServer, DisableUdpAlertsKeepsThemFromTheAlerter) {
  Server server;
  server.tree().Long("QOR_INFO", "DisableUDPAlerts", 1);
  ASSERT_NO_FATAL_FAILURE(server.Start());
  // The transfer itself is acknowledged; the server drops what it carries.
  ASSERT_EQ(SendThroughProxy(server.dataFile(), "QORA27", "not for the alerter"), 0);
  ASSERT_TRUE(server.alerter().Barrier());
  Event e;
  EXPECT_FALSE(server.alerter().Next(&e, 0));
}

// A network namespace joined to this host by a veth pair: the host side has .1, the
// namespace side .2, .3 and .4 of a /24; sends from the namespace leave from one chosen
// address.
class Namespace {
 public:
  Namespace() {
    std::mt19937 rng(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
    const std::string tag = std::to_string(getpid() % 100000) + std::to_string(rng() % 10);
    name_ = "vzk27ns" + tag;
    host_ = "vzk27h" + tag;
    peer_ = "vzk27p" + tag;
    net_ = "10." + std::to_string(200 + rng() % 50) + "." + std::to_string(rng() % 250) + ".";
  }
  ~Namespace() {
    Ip({"netns", "del", name_});
    Ip({"link", "del", host_});
  }
  bool Create() {
    return Ip({"netns", "add", name_}) && Ip({"link", "add", host_, "type", "veth", "peer", "name", peer_}) &&
           Ip({"link", "set", peer_, "netns", name_}) && Ip({"addr", "add", net_ + "1/24", "dev", host_}) &&
           Ip({"link", "set", host_, "up"}) && Ip({"-n", name_, "addr", "add", net_ + "2/24", "dev", peer_}) &&
           Ip({"-n", name_, "addr", "add", net_ + "3/24", "dev", peer_}) &&
           Ip({"-n", name_, "addr", "add", net_ + "4/24", "dev", peer_}) && Ip({"-n", name_, "link", "set", peer_, "up"}) &&
           Ip({"-n", name_, "link", "set", "lo", "up"});
  }
  std::string address(int last) const { return net_ + std::to_string(last); }
  // Sends from the namespace leave from this address.
  bool SendFrom(int last) {
    return Ip({"-n", name_, "route", "replace", net_ + "0/24", "dev", peer_, "src", address(last)});
  }
  // Runs a program inside the namespace.
  testkit::ProgramResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"ip", "netns", "exec", name_});
    return testkit::RunProgram(args, 60000);
  }

 private:
  static bool Ip(std::vector<std::string> args) {
    args.insert(args.begin(), "ip");
    return testkit::RunProgram(args).status == 0;
  }
  std::string name_, host_, peer_, net_;
};

TEST(AlertToServer, OnlyThisHostKnownQorsAndListedAddressesMaySendAlerts) {
  ASSERT_EQ(geteuid(), 0u) << "network namespaces need root";
  Namespace ns;
  ASSERT_TRUE(ns.Create());
  Server server("0");  // the alert port on every address of the host
  server.tree().String("QOR_INFO", "UDPAlertSenders", "192.0.2.1, " + ns.address(3));
  // A QOR of the data file lives at .4.
  ASSERT_TRUE(PutQor(server.dataFile(), "PEERQ", 28, "SOCKET,STREAM,CLIENT," + ns.address(4) + ",12203"));
  ASSERT_NO_FATAL_FAILURE(server.Start());
  // The namespace's own data file names the server by its address on the veth pair.
  const std::string nsData = server.tree().root() + "/ns-qordata.txt";
  ASSERT_TRUE(PutQor(nsData, "QORA27", 27, "SOCKET,STREAM,CLIENT," + ns.address(1) + "," + std::to_string(server.port())));
  const std::string sender = std::string(VZK_TEST_BIN_DIR) + "/talert_send";
  auto sendFrom = [&](int last, const std::string& id) {
    if (!ns.SendFrom(last)) return std::string("no route");
    const auto r = ns.Run({sender, nsData, "QORA27", id, "from ." + std::to_string(last)});
    return r.status == 0 ? std::string() : r.err;
  };

  // An unknown sender: acknowledged on the wire, dropped with a log line.
  ASSERT_EQ(sendFrom(2, "FROM_UNKNOWN"), "");
  ASSERT_TRUE(server.tree().WaitForLog("UDP alert from " + ns.address(2) + " dropped")) << server.tree().log();
  ASSERT_EQ(sendFrom(2, "FROM_UNKNOWN_AGAIN"), "");
  // This host, the listed address and the QOR's host are let in, in the order they came.
  ASSERT_EQ(SendThroughProxy(server.dataFile(), "QORA27", "from this host"), 0);
  ASSERT_EQ(sendFrom(3, "FROM_LISTED"), "");
  ASSERT_EQ(sendFrom(4, "FROM_QOR"), "");
  std::vector<std::string> got;
  Event e;
  while (got.size() < 3 && server.alerter().Next(&e, 20000)) got.push_back(e.id == "DISK_FULL" ? e.text : e.id);
  EXPECT_EQ(got, (std::vector<std::string>{"from this host", "FROM_LISTED", "FROM_QOR"}));
  // The second drop came within the minute: it is counted, not written.
  const std::string log = server.tree().log();
  EXPECT_EQ(log.find("UDP alert from", log.find("UDP alert from") + 1), std::string::npos) << log;
}

}  // namespace
