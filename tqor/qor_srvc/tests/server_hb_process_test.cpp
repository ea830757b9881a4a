// Heartbeats between real servers on loopback: subscription, READY, PULSE and UNSUBSCRIBE
// on the wire, the partners across a restart, a stopped partner's down and recovery events
// at the ALERTER, and the version commands reaching an agent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "qorfiles/qordata.h"
#include "testkit/eventually.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/server_agent_client.h"
#include "tsl/locks.h"
#include "tsl/result.h"

namespace {

constexpr const char* kAdmin = "hbadmin";
constexpr const char* kAdminPw = "hb-admin-pw";
constexpr const char* kAlerterPw = "hb-alert-pw";

using testkit::FreePortTriple;

std::string ClientCs(int port) { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port); }

// A datagram socket of the test standing in for a watcher's enumeration listener.
class Peer {
 public:
  explicit Peer(const char* address = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Peer() { close(fd_); }
  int port() const { return port_; }
  void Send(int port, const std::string& text) {
    std::vector<unsigned char> f(8 + 256, 0);
    const uint32_t magic = htonl(TIPC_FRAME_MAGIC), len = htonl(256);
    std::memcpy(f.data(), &magic, 4);
    std::memcpy(f.data() + 4, &len, 4);
    std::memcpy(f.data() + 8, text.data(), std::min<size_t>(text.size(), 255));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd_, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  std::optional<std::string> Receive(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    unsigned char buf[2048];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 8) return std::string();
    const char* t = reinterpret_cast<const char*>(buf + 8);
    return std::string(t, strnlen(t, static_cast<size_t>(n - 8)));
  }
  // Takes what has arrived.
  void Drain() {
    while (Receive(0)) {
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// One server of the test: its tree, its ports and its process.
class Qor {
 public:
  Qor(const char* name, int32_t id, const std::string& qorData) : name_(name), id_(id) {
    port_ = FreePortTriple();
    tree_.String("QOR_INFO", "QorName", name);
    tree_.Long("QOR_INFO", "QorID", id);
    tree_.String("QOR_INFO", "DomainName", "DEFAULT");
    tree_.String("QOR_INFO", "QorDataPath", qorData);
    tree_.Long("QOR_INFO", "BCastFreq", 0);
    tree_.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port_));
    tree_.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port_ + 1) + ",CONN01");
    EXPECT_TRUE(AddUser(tree_, kAdmin, kAdminPw, 1));
    EXPECT_TRUE(AddUser(tree_, "alerter", kAlerterPw, 0x4));
  }
  ~Qor() { Kill(); }
  ServerTree& tree() { return tree_; }
  int port() const { return port_; }
  int32_t id() const { return id_; }
  std::string cs() const { return ClientCs(port_); }
  std::string monitorFile() const { return ReadAll(tree_.root() + "/cfg/qormonitor.txt"); }

  void Start() {
    process_ = std::make_unique<vzk::os::Process>(tree_.Start({"-debug"}));
    ASSERT_TRUE(tree_.WaitForLog("started successfully!", 30000)) << tree_.log() << tree_.output();
    for (int i = 0; i < 100 && !admin_; ++i) {
      auto c = std::make_unique<Client>();
      if (c->Login(port_, kAdmin, kAdminPw, id_)) {
        admin_ = std::move(c);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    ASSERT_TRUE(admin_) << "no admin login at " << name_;
  }
  int Stop() {
    admin_.reset();
    if (!process_) return -1;
    process_->Signal(SIGTERM);
    const int rc = ServerTree::Finish(*process_, 20000);
    process_.reset();
    return rc;
  }
  void Kill() {
    admin_.reset();
    if (!process_) return;
    process_->Signal(SIGKILL);
    ServerTree::Finish(*process_, 20000);
    process_.reset();
  }
  void Signal(int sig) { process_->Signal(sig); }
  CommandReply Command(const std::string& text, long timeoutMs = 10000) { return admin_->Command(text, timeoutMs); }
  bool Silent(const std::string& text) { return admin_->Silent(text); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int32_t id_;
  int port_ = 0;
  ServerTree tree_;
  std::unique_ptr<vzk::os::Process> process_;
  std::unique_ptr<Client> admin_;
};

// The rows of a 310 answer (data as received), each as bytes of the row length.
struct Rows {
  int32_t rowLength = 0;
  std::vector<std::string> rows;
  std::vector<std::string> columns;
};
Rows Parse310(const CommandReply& r) {
  Rows out;
  if (r.type != TMSG_TYPE_RESULTDICT || r.data.size() < 40) return out;
  const auto* d = reinterpret_cast<const unsigned char*>(r.data.data());
  const int32_t resultOffset = tsl::Load32(d, 0);
  const auto* dict = reinterpret_cast<const TDICT*>(d + 4);
  for (int32_t i = 0; i < tsl::DictColumnCount(dict); ++i) out.columns.push_back(tsl::ColName(tsl::DictColumn(dict, i)));
  const auto* block = reinterpret_cast<const TDATABLOCK*>(d + resultOffset + 8);
  out.rowLength = tsl::BlockRowLength(block);
  const char* rows = reinterpret_cast<const char*>(tsl::BlockRows(block));
  for (int32_t i = 0; i < tsl::BlockRowCount(block); ++i) out.rows.emplace_back(rows + i * out.rowLength, out.rowLength);
  return out;
}
int32_t Long(const std::string& row, size_t off) { return tsl::Load32(row.data(), off); }
std::string Text(const std::string& row, size_t off, size_t n) {
  return std::string(row.data() + off, strnlen(row.data() + off, n));
}

// The partner row of id in a list answer, when there is one.
std::optional<std::string> PartnerRow(Qor& q, const char* list, int32_t id) {
  const Rows rows = Parse310(q.Command(list));
  for (const auto& r : rows.rows)
    if (Long(r, 0) == id) return r;
  return std::nullopt;
}

// Waits until the list of q shows id in that state.
bool WaitForState(Qor& q, const char* list, int32_t id, int32_t state, long timeoutMs) {
  for (long t = 0; t < timeoutMs; t += 200) {
    const auto r = PartnerRow(q, list, id);
    if (r && Long(*r, 208) == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

class HeartbeatProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    char templ[] = "/tmp/tqor_hb_XXXXXX";
    dir_ = mkdtemp(templ);
    qorData_ = dir_ + "/qordata.txt";
  }
  void TearDown() override {
    qors_.clear();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Qor& Add(const char* name, int32_t id) {
    qors_.push_back(std::make_unique<Qor>(name, id, qorData_));
    return *qors_.back();
  }
  // Every QOR of the test, and extra ones, written into the shared QOR data file.
  void WriteQorData(const std::vector<std::tuple<long, std::string, std::string>>& extra = {}) {
    TQORDATA* d = TQORDATA_create(qorData_.c_str());
    ASSERT_NE(d, nullptr);
    auto put = [&](long id, const std::string& name, const std::string& cs) {
      TQORINFO* i = TQORINFO_create(id, name.c_str(), "DEFAULT", cs.c_str());
      EXPECT_EQ(TQORDATA_putQorInfo(d, i), 0);
      TQORINFO_destroy(i);
    };
    for (const auto& q : qors_) put(q->id(), q->name(), q->cs());
    for (const auto& [id, name, cs] : extra) put(id, name, cs);
    TQORDATA_destroy(d);
  }

  std::string dir_, qorData_;
  std::vector<std::unique_ptr<Qor>> qors_;
};

TEST_F(HeartbeatProcess, SubscribeReadyPulseUnsubscribeAndThePartnersAcrossARestart) {
  Qor& a = Add("QORA", 11);
  Qor& b = Add("QORB", 12);
  ASSERT_TRUE(a.port() && b.port());
  // A watcher played by the test: a known QOR whose enumeration listener is the peer.
  Peer watcher;
  // A second watcher, whose pulses mark a whole round of the server's pulses.
  Peer marker;
  WriteQorData({{13, "QORW", ClientCs(watcher.port() - 1)}, {14, "QORM", ClientCs(marker.port() - 1)}});
  a.Start();
  b.Start();

  // A watches B: OK, then B's READY makes B NORMAL in A's beat list, and A shows up in
  // B's monitor list.
  const std::string sub = "SUBSCRIBE 12 QORB DEFAULT " + b.cs() + " 1 1 3600";
  CommandReply r = a.Command(sub);
  EXPECT_EQ(r.type, TMSG_TYPE_STATUS);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, "OK");
  ASSERT_TRUE(WaitForState(a, "LISTBEATQORS", 12, 1, 10000)) << a.tree().log() << b.tree().log();
  const auto mon = PartnerRow(b, "LISTMONITORQORS", 11);
  ASSERT_TRUE(mon);
  EXPECT_EQ(Text(*mon, 4, 32), "QORA");
  EXPECT_EQ(Long(*mon, 196), 1);
  EXPECT_EQ(Text(*mon, 212, 32), "NORMAL");
  // A partner that is not a known QOR is refused.
  r = a.Command("SUBSCRIBE 99 QORX DEFAULT " + b.cs() + " 1 1 3600");
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.text, "Can NOT subscribe to specified Qor");

  // A subscription from another host than the known QOR's, or from a QOR that is not
  // known, gets no READY and no place in the monitor list.
  Peer spoofer("127.0.0.2");
  const std::string text = "TQOR_HB_SUBSCRIBE 13 QORW DEFAULT " + ClientCs(watcher.port() - 1) + " 1 1 3600 1";
  spoofer.Send(b.port() + 1, text);
  watcher.Send(b.port() + 1, "TQOR_HB_SUBSCRIBE 77 QORU DEFAULT " + ClientCs(watcher.port() - 1) + " 1 1 3600 2");
  EXPECT_TRUE(b.tree().WaitForLog("TQOR_HB_SUBSCRIBE of QOR id 13 from 127.0.0.2 ignored: sent from another host"));
  EXPECT_TRUE(b.tree().WaitForLog("TQOR_HB_SUBSCRIBE of QOR id 77 from 127.0.0.1 ignored: not a known QOR"));
  EXPECT_FALSE(PartnerRow(b, "LISTMONITORQORS", 13));
  EXPECT_FALSE(PartnerRow(b, "LISTMONITORQORS", 77));

  // B answers a subscription on the wire with its READY and then pulses every second. B
  // takes the subscriptions in the order they came, so a READY to either of those above
  // would have come before this one.
  watcher.Send(b.port() + 1, "TQOR_HB_SUBSCRIBE 13 QORW DEFAULT " + ClientCs(watcher.port() - 1) + " 1 1 3600 4711");
  const auto ready = watcher.Receive(30000);
  ASSERT_TRUE(ready) << b.tree().log();
  EXPECT_EQ(*ready, "TQOR_HB_READY 12 QORB 4711");
  EXPECT_FALSE(spoofer.Receive(0));
  // The pulses of a watcher, up to count within a generous deadline.
  auto pulsesOf = [](Peer& peer, int count) {
    int pulses = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pulses < count && std::chrono::steady_clock::now() < end) {
      const auto p = peer.Receive(100);
      if (p && *p == "TQOR_HB_PULSE 12 QORB") ++pulses;
    }
    return pulses;
  };
  EXPECT_EQ(pulsesOf(watcher, 2), 2);
  // After its unsubscription no more pulses come.
  watcher.Send(b.port() + 1, "TQOR_HB_UNSUBSCRIBE 13 QORW");
  // Once the server has taken the unsubscription, nothing more comes.
  bool unsubscribed = false;
  for (int i = 0; i < 200 && !unsubscribed; ++i) {
    unsubscribed = !PartnerRow(b, "LISTMONITORQORS", 13);
    if (!unsubscribed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(unsubscribed);
  watcher.Drain();  // what was sent before: queued by the time the list answered
  // A second watcher's pulses, of the same interval, come from the same passes: between its
  // first and third pulse two intervals pass, in which the first watcher would have had one.
  marker.Send(b.port() + 1, "TQOR_HB_SUBSCRIBE 14 QORM DEFAULT " + ClientCs(marker.port() - 1) + " 1 1 3600 5");
  const auto markerReady = marker.Receive(30000);
  ASSERT_TRUE(markerReady) << b.tree().log();
  EXPECT_EQ(*markerReady, "TQOR_HB_READY 12 QORB 5");
  EXPECT_EQ(pulsesOf(marker, 3), 3);
  EXPECT_FALSE(watcher.Receive(0));
  marker.Send(b.port() + 1, "TQOR_HB_UNSUBSCRIBE 14 QORM");
  EXPECT_TRUE(testkit::Eventually([&] { return !PartnerRow(b, "LISTMONITORQORS", 14); }, 30000, 100));

  // Both files hold the partners; after a restart they are loaded and confirmed again.
  EXPECT_EQ(a.Stop(), 0);
  EXPECT_EQ(b.Stop(), 0);
  EXPECT_NE(a.monitorFile().find("\"QORB\",\"DEFAULT\",\"12\",\"" + b.cs() + "\",\"1\",\"1\",\"1\",\"3600\""),
            std::string::npos)
      << a.monitorFile();
  EXPECT_NE(b.monitorFile().find("\"QORA\",\"DEFAULT\",\"11\",\"" + a.cs() + "\",\"2\",\"1\",\"1\",\"3600\""),
            std::string::npos)
      << b.monitorFile();
  b.Start();
  a.Start();
  ASSERT_TRUE(WaitForState(a, "LISTBEATQORS", 12, 1, 15000)) << a.tree().log();
  ASSERT_TRUE(WaitForState(b, "LISTMONITORQORS", 11, 1, 15000)) << b.tree().log();

  // UNSUBSCRIBE answers nothing; both sides drop the partner.
  EXPECT_TRUE(a.Silent("UNSUBSCRIBE 12 QORB"));
  EXPECT_FALSE(PartnerRow(a, "LISTBEATQORS", 12));
  bool gone = false;
  for (int i = 0; i < 50 && !gone; ++i) {
    gone = !PartnerRow(b, "LISTMONITORQORS", 11);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(a.monitorFile().find("QORB"), std::string::npos);
  EXPECT_EQ(b.monitorFile().find("QORA"), std::string::npos);
}

// The servers' clock follows an offset file, which the test moves on while it waits for
// what eleven waits of 15 s (and the 30 s before a down partner is asked again) bring: they
// pass in moments, and the reckoning of the waits is the servers' own.
class MovedClock {
 public:
  explicit MovedClock(const std::string& path) : path_(path) {
    Write();
    setenv("VZK_CLOCK_OFFSET_FILE", path_.c_str(), 1);
  }
  ~MovedClock() { unsetenv("VZK_CLOCK_OFFSET_FILE"); }
  // Waits for done() up to the deadline, moving the clock 16 s on each time a tenth of a
  // second of waiting has not brought it (each move lets the servers take one wait's step).
  bool MoveUntil(const std::function<bool()>& done, long timeoutMs) {
    for (long t = 0; t < timeoutMs; t += 100) {
      if (testkit::Eventually(done, 100, 10)) return true;
      offset_ += 16;
      Write();
    }
    return done();
  }

 private:
  void Write() const {
    std::ofstream(path_ + ".new") << offset_ << "\n";
    std::rename((path_ + ".new").c_str(), path_.c_str());
  }
  std::string path_;
  long offset_ = 0;
};

TEST_F(HeartbeatProcess, AStoppedPartnerRaisesTheDownEventAndItsReturnTheRecovery) {
  Qor& a = Add("QORA", 21);
  Qor& b = Add("QORB", 22);
  ASSERT_TRUE(a.port() && b.port());
  WriteQorData();
  MovedClock clock(a.tree().root() + "/clock.txt");
  a.Start();
  b.Start();
  Alerter alerter;
  ASSERT_TRUE(alerter.Start(a.port(), kAlerterPw, a.id()));
  EXPECT_EQ(a.Command("SUBSCRIBE 22 QORB DEFAULT " + b.cs() + " 1 1 3600").rc, 0);
  ASSERT_TRUE(WaitForState(a, "LISTBEATQORS", 22, 1, 10000)) << a.tree().log();

  // Stopped: no pulses, no READY. After 11 waits of 15 s the partner is ZELKO DOWN; its
  // host answers the pings, so it is not SERVER DOWN.
  b.Signal(SIGSTOP);
  const std::string downText = "Server QORB's status: ZELKO DOWN  , had been ONLINE for 0 day(s) 0 hour(s), ";
  ASSERT_TRUE(clock.MoveUntil([&] { return alerter.events().find(downText) != std::string::npos; }, 60000))
      << alerter.events() << a.tree().log();
  const std::string down = alerter.events();
  EXPECT_NE(down.find("QORB.NUV\nZELKO_DOWN\n"), std::string::npos) << down;
  EXPECT_EQ(down.find("SERVER_DOWN"), std::string::npos) << down;
  EXPECT_EQ(Long(*PartnerRow(a, "LISTBEATQORS", 22), 208), -1);

  // Killed and started again: the next subscription is answered and B is NORMAL again.
  b.Signal(SIGKILL);
  b.Kill();
  b.Start();
  const std::string upText = "Server QORB's status: NORMAL  , was DOWN for 0 day(s) 0 hour(s), ";
  ASSERT_TRUE(clock.MoveUntil([&] { return alerter.events().find(upText) != std::string::npos; }, 60000))
      << alerter.events() << a.tree().log();
  EXPECT_TRUE(WaitForState(a, "LISTBEATQORS", 22, 1, 5000));
}

TEST_F(HeartbeatProcess, VersionsOfTheServerAndItsAgents) {
  Qor& a = Add("QORA", 31);
  ASSERT_TRUE(a.port());
  WriteQorData();
  const std::string program = std::string(VZK_TEST_BIN_DIR) + "/tqor_version_agent";
  struct Agent {
    const char* name;
    int32_t autoStart;
  } agents[] = {{"VERAGENT", 1}, {"vzkqry", 1}, {"IDLE", 0}};
  for (const auto& ag : agents) {
    const std::string key = std::string("AGENTS/") + ag.name;
    a.tree().Long(key.c_str(), "AutoStart", ag.autoStart);
    a.tree().String(key.c_str(), "PGMFile", program);
    a.tree().String(key.c_str(), "ConnectString", "SOCKET,STREAM,SERVER,0.0.0.0,0");
  }
  a.Start();

  CommandReply r = a.Command("GETQORVERSION");
  ASSERT_EQ(r.type, TMSG_TYPE_VERSION361);
  ASSERT_EQ(r.data.size(), 16u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Long(r.data, 4 * i), (std::array<int32_t, 4>{2, 0, 8, 29}[i]));

  Rows rows;
  for (int i = 0; i < 50; ++i) {
    rows = Parse310(a.Command("GETVERSIONS"));
    bool answered = false;
    for (const auto& row : rows.rows) answered |= Text(row, 0, 32) == "VERAGENT" && Long(row, 32) == 3;
    if (answered) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(rows.columns, (std::vector<std::string>{"ModuleName", "Major", "Minor", "Revision", "Build"}));
  EXPECT_EQ(rows.rowLength, 48);
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(Text(rows.rows[0], 0, 32), "QORA");
  std::map<std::string, std::array<int32_t, 4>> got;
  for (const auto& row : rows.rows)
    got[Text(row, 0, 32)] = {Long(row, 32), Long(row, 36), Long(row, 40), Long(row, 44)};
  EXPECT_EQ(got["QORA"], (std::array<int32_t, 4>{2, 0, 8, 29}));
  EXPECT_EQ(got["VERAGENT"], (std::array<int32_t, 4>{3, 1, 4, 15}));
  EXPECT_EQ(got["IDLE"], (std::array<int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(got.count("vzkqry"), 0u);

  // The list commands' layout as it travels.
  rows = Parse310(a.Command("LISTBEATQORS"));
  EXPECT_EQ(rows.rowLength, 248);
  EXPECT_EQ(rows.columns.size(), 10u);
  EXPECT_TRUE(rows.rows.empty());
}

}  // namespace
