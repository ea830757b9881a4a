// Heartbeats on a server state in-process: the partner lists and their file, the received
// words against a partner played by a datagram socket of the test, the periodic steps,
// the ICMP echo and the monitoring commands.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server_state_tree.h"
#include "tqor/icmp_echo.h"
#include "tqor/server_qorlist.h"
#include "tqor/server_state.h"
#include "tsl/locks.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

// Whole seconds in 32 bits, the same width as the time fields of a partner record. Tests that
// compare a stored time with a later call allow one or two seconds of slack for the clock moving
// on between them.
int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

// A datagram socket on a loopback address standing in for a partner's enumeration listener.
class UdpPeer {
 public:
  // With port 0 the kernel picks a free port, which is why the address is read back after the
  // bind. A failed bind is kept in bound_ and does not throw, so a test that depends on the
  // address has to check bound() itself.
  explicit UdpPeer(const char* address = "127.0.0.1", int port = 0) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~UdpPeer() { close(fd_); }
  bool bound() const { return bound_; }
  int port() const { return port_; }

  // The payload of the next frame (8-byte prefix dropped), cut at its first NUL.
  std::optional<std::string> Receive(int timeoutMs = 2000, int* payloadSize = nullptr) {
    // The wait is bounded, so a test that expects a word fails with an empty result instead of
    // hanging.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    unsigned char buf[2048];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    // A datagram too short to hold the prefix gives the same empty result as a time-out.
    if (n < 8) return std::nullopt;
    // This counts every byte after the prefix, padding included. READY arrives with a 256-byte
    // payload although its text is 24 characters, so the fixed frame sizes can be checked apart
    // from the words.
    if (payloadSize) *payloadSize = static_cast<int>(n - 8);
    const char* text = reinterpret_cast<const char*>(buf + 8);
    // strnlen stops at the end of the datagram, so a payload without a NUL is still read within
    // bounds.
    return std::string(text, strnlen(text, static_cast<size_t>(n - 8)));
  }
  // The datagrams that arrive before a marker sent to this peer now, or -1 when the marker
  // does not come. The calls under test send before they return, so what they sent is
  // queued ahead of the marker: no time window is needed to see that nothing came.
  int CountBeforeMarker() {
    static const std::string kMarker = "vzk-test-marker";
    UdpPeer marker;
    marker.SendFrame(port_, kMarker);
    for (int n = 0;; ++n) {
      // The long limit matters only when the marker is lost; normally it is already queued. Each
      // datagram ahead of it is taken off the queue here, which is why Drain() is just a count
      // whose result is dropped.
      const auto got = Receive(30000);
      if (!got) return -1;
      if (*got == kMarker) return n;
    }
  }
  bool NothingCame() { return CountBeforeMarker() == 0; }
  void Drain() { CountBeforeMarker(); }
  // One framed datagram to a port on 127.0.0.1.
  void SendFrame(int port, const std::string& text) {
    // The vector is zero-filled and one byte longer than the text, so the text ends in a NUL that
    // the length field counts too. The 15-character marker gives a length of 16 and a datagram of
    // 24 bytes.
    std::vector<unsigned char> f(8 + text.size() + 1, 0);
    // Both prefix words go out in network byte order: the magic first, then the payload length
    // without the prefix itself.
    const uint32_t magic = htonl(TIPC_FRAME_MAGIC), len = htonl(static_cast<uint32_t>(text.size() + 1));
    std::memcpy(f.data(), &magic, 4);
    std::memcpy(f.data() + 4, &len, 4);
    std::memcpy(f.data() + 8, text.data(), text.size());
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    sendto(fd_, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool bound_ = false;
};

// Splits on single spaces and keeps empty words in between: "a  b" gives "a", "" and "b". A
// trailing space adds no empty word, so "a " gives just "a". The word counts in the tests would
// therefore show a doubled space in a sent text.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> w;
  size_t p = 0;
  while (p < s.size()) {
    const size_t e = s.find(' ', p);
    w.push_back(s.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return w;
}

// Opens a socket just to see whether it can be had, and closes it again. Tests use the answer to
// skip the ICMP checks on machines that allow neither kind of socket.
bool IcmpAvailable() {
  tqor::icmp::Kind kind;
  const int fd = tqor::icmp::Open(&kind);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// A TEST-NET address that does not answer an echo request here (a test network may carry
// one of them).
std::string SilentAddress() {
  for (const char* a : {"203.0.113.77", "198.51.100.77", "192.0.2.77"}) {
    tqor::icmp::Kind kind;
    const int fd = tqor::icmp::Open(&kind);
    // Without a socket silence cannot be told from a missing permission, so no address is offered
    // and the caller skips.
    if (fd < 0) return "";
    tqor::icmp::SendEcho(fd, a, 77, 77);
    // A host's silence has no event to wait for: no reply within 200 ms counts as silent.
    int got = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // A readable socket does not have to mean our reply: ReadReply gives 0 when the packet does
    // not count, and the loop goes on until the 200 ms are over. Any other result ends the wait
    // and rules this address out.
    for (auto now = std::chrono::steady_clock::now(); got == 0 && now < end; now = std::chrono::steady_clock::now()) {
      pollfd p{fd, POLLIN, 0};
      // The cast drops the fraction of a millisecond, so one is added. With 0.4 ms left the poll
      // waits 1 ms instead of spinning with a time-out of 0.
      if (poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1) > 0)
        got = tqor::icmp::ReadReply(fd, a, 77, 77);
    }
    close(fd);
    if (got == 0) return a;
  }
  return "";
}

// The socket that got the port closes on return, so the number was unused a moment ago but is not
// held for the caller.
int FreeUdpPort() {
  UdpPeer p;
  return p.port();
}

// Fixture with a running heartbeat service for QOR 1 (QORA) that knows one partner, QOR 2 (QORB).
// QORB's connect string leads to peer_, so every word the state sends to QORB can be read by the
// test. Received words are not sent over the network but handed to the TQOR_HBOn... functions with
// a sender address, and times are moved by writing the record fields instead of waiting.
class Heartbeat : public ::testing::Test {
 protected:
  void SetUp() override {
    q_ = NewState(tree_);
    ASSERT_NE(q_, nullptr);
    std::strcpy(q_->domainName, "DEFAULT");
    q_->heartbeatPort = FreeUdpPort();
    monPath_ = tree_.root() + "/cfg/qormonitor.txt";
    std::strcpy(q_->qorMonitorDataPath, monPath_.c_str());
    q_->monitorData = TQORMON_create(monPath_.c_str());
    ASSERT_NE(q_->monitorData, nullptr);
    // QORB's connect string is built from the port of peer_, so the socket must be bound before
    // the partner is stored.
    ASSERT_TRUE(peer_.bound());
    // The state's own entry: this connect string is the one it puts into its subscriptions, as the
    // READY test checks.
    ASSERT_EQ(TQOR_StoreQor(q_, 1, "QORA", "DEFAULT", "SOCKET,STREAM,CLIENT,127.0.0.1,40000"), 0);
    ASSERT_EQ(TQOR_StoreQor(q_, 2, "QORB", "DEFAULT", PartnerConnect().c_str()), 0);
    TQOR_HBLoadPartners(q_);
    // Words are ignored while the service is off, so every test that feeds one relies on this
    // start.
    TQOR_HBStart(q_);
  }
  void TearDown() override { TQOR_Free(q_); }

  // The partner's client connect string: its enumeration listener is the port after it.
  std::string PartnerConnect() const { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(peer_.port() - 1); }
  // The log so far; the state writes no more log lines after this.
  std::string Log() {
    // Closing the log first makes sure all its lines are in the file when it is read. The pointer
    // is then cleared, so a second call, such as the one in a failure message, just reads the file
    // again.
    if (q_->log != nullptr) TSL_LogClose(q_->log);
    q_->log = nullptr;
    return tree_.log();
  }
  // Gives nullptr when the id is not on the list. The lists grow and are kept packed, so fetch the
  // record again after an add or a remove instead of keeping the pointer.
  TQOR_HBPARTNER* Beat(long id) { return TQOR_HBFindPartner(q_, TQOR_HB_BEATLIST, id); }
  TQOR_HBPARTNER* Monitor(long id) { return TQOR_HBFindPartner(q_, TQOR_HB_MONITORLIST, id); }

  // A beat-list record of QORB waiting for the READY of a subscription with that stamp.
  TQOR_HBPARTNER* WatchB(long state, int32_t stamp) {
    // No texts are set: name, domain and connect string come from the known list, where SetUp
    // stored QORB. An existing record with id 2 is replaced.
    TQOR_HBVALUES v;
    v.kind = TQOR_HB_BEATLIST;
    v.state = state;
    // One second for pulse and time-out makes a record fall due quickly, while the long
    // resubscribe interval keeps renewals out of the tests.
    v.pulseInterval = 1;
    v.timeOut = 1;
    v.resubscribeInterval = 3600;
    // A fatal ASSERT needs a function returning void, so this helper can only use EXPECT.
    EXPECT_GE(TQOR_HBAddPartner(q_, TQOR_HB_BEATLIST, 2, v), 0);
    TQOR_HBPARTNER* p = Beat(2);
    // Set after the add, because a fresh record starts with stamp 0.
    p->stamp = stamp;
    return p;
  }

  // Declared first and so destroyed last: the directory with the log and the monitor file outlives
  // the other members, and TearDown has freed the state before that.
  ServerTree tree_;
  UdpPeer peer_;
  HTQOR q_ = nullptr;
  std::string monPath_;
};

// ---- records ----

TEST_F(Heartbeat, InitialisingAppliesTheDefaultsAndNowForMissingTimes) {
  // Zero and negative intervals both mean "not given" and take the defaults 60, 120 and 3600;
  // positive ones are kept as they are, down to 1.
  struct Case {
    long pulse, timeOut, resub, lastPulse;
    int32_t wantPulse, wantTimeOut, wantResub;
  } cases[] = {
      {0, 0, 0, 0, 60, 120, 3600},
      {-5, -1, -9, 0, 60, 120, 3600},
      {1, 2, 3, 1234, 1, 2, 3},
  };
  for (const auto& c : cases) {
    TQOR_HBVALUES v;
    v.qorId = 9;
    v.name = "N";
    v.domain = "D";
    v.connect = "SOCKET,STREAM,CLIENT,127.0.0.1,1";
    v.pulseInterval = c.pulse;
    v.timeOut = c.timeOut;
    v.resubscribeInterval = c.resub;
    v.lastPulse = c.lastPulse;
    TQOR_HBPARTNER p;
    // Taken before the call, so it is a lower bound for any time the function sets to now.
    const int32_t before = Now();
    TQOR_HBInitPartner(&p, v);
    EXPECT_EQ(p.inUse, 1);
    EXPECT_EQ(p.pulseInterval, c.wantPulse);
    EXPECT_EQ(p.timeOut, c.wantTimeOut);
    EXPECT_EQ(p.resubscribeInterval, c.wantResub);
    if (c.lastPulse != 0) {
      EXPECT_EQ(p.lastPulse, c.lastPulse);
    } else {
      EXPECT_GE(p.lastPulse, before);
    }
    EXPECT_GE(p.renewed, before);
    // 0 is a valid descriptor, so "no ping socket" has to be -1.
    EXPECT_EQ(p.pingSocket, -1);
    EXPECT_EQ(p.stamp, 0);
    EXPECT_EQ(p.retries, 0);
  }
}

TEST_F(Heartbeat, ListsGrowPastSixtyFourStayPackedAndTakeMissingTextsFromTheKnownList) {
  TQOR_HBVALUES v;
  v.name = "P";
  v.domain = "D";
  v.connect = "SOCKET,STREAM,CLIENT,127.0.0.1,5000";
  // Ids 100 to 169 make 70 records, more than 64 slots can hold.
  for (long id = 100; id < 170; ++id) ASSERT_GE(TQOR_HBAddPartner(q_, TQOR_HB_MONITORLIST, id, v), 0);
  EXPECT_EQ(TQOR_HBCountPartners(q_, TQOR_HB_MONITORLIST), 70);
  // The vector's size is the number of slots, not of records: 70 records sit in 128 slots, and
  // inUse tells the used ones.
  EXPECT_EQ(q_->monitorList.size(), 128u);
  // The same id replaces its record.
  EXPECT_EQ(TQOR_HBAddPartner(q_, TQOR_HB_MONITORLIST, 100, v), 0);
  // A remove returns how many records are left, so 0 would mean an emptied list and -1 an id that
  // was not there.
  EXPECT_EQ(TQOR_HBRemovePartner(q_, TQOR_HB_MONITORLIST, 100), 69);
  // The records behind the removed one move up: 101 is now in slot 0 and 169 in slot 68.
  EXPECT_EQ(q_->monitorList[0].qorId, 101);
  EXPECT_EQ(TQOR_HBRemovePartner(q_, TQOR_HB_MONITORLIST, 169), 68);
  // Id 169 was in slot 68. With 68 records left in slots 0 to 67, its old slot has to be marked
  // free, or the record would still seem to be there.
  EXPECT_EQ(q_->monitorList[68].inUse, 0);
  EXPECT_EQ(TQOR_HBRemovePartner(q_, TQOR_HB_MONITORLIST, 100), -1);

  TQOR_HBVALUES empty;
  ASSERT_GE(TQOR_HBAddPartner(q_, TQOR_HB_BEATLIST, 2, empty), 0);
  EXPECT_STREQ(Beat(2)->name, "QORB");
  EXPECT_STREQ(Beat(2)->connect, PartnerConnect().c_str());
  // An unknown id without texts, a connect string without host or port, or a text that the
  // monitor file cannot hold is refused.
  EXPECT_EQ(TQOR_HBAddPartner(q_, TQOR_HB_BEATLIST, 77, empty), -1);
  // The host is there but the port is missing, so there is nothing to send heartbeats to.
  v.connect = "SOCKET,STREAM,CLIENT,127.0.0.1";
  EXPECT_EQ(TQOR_HBAddPartner(q_, TQOR_HB_BEATLIST, 78, v), -1);
  // The connect string is made valid again, so the quote in the name is the one reason left for
  // refusing id 79.
  v.connect = "SOCKET,STREAM,CLIENT,127.0.0.1,1";
  // Fields in the monitor file are enclosed in double quotes, and a quote inside a name would end
  // its field early.
  v.name = "A\"B";
  EXPECT_EQ(TQOR_HBAddPartner(q_, TQOR_HB_BEATLIST, 79, v), -1);
}

// ---- received words ----

TEST_F(Heartbeat, SubscribeFromAKnownQorAnswersReadyWithItsStampAndIsSaved) {
  // The words after the command are id, name, domain, connect string, pulse interval, time-out,
  // resubscribe interval and stamp. The three zeros ask for the defaults, and 777 must come back
  // in the READY.
  const std::string text = "TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + PartnerConnect() + " 0 0 0 777";
  ASSERT_EQ(TQOR_HBOnSubscribe(q_, text.c_str(), "127.0.0.1"), 0);
  int size = 0;
  const auto ready = peer_.Receive(2000, &size);
  ASSERT_TRUE(ready);
  EXPECT_EQ(*ready, "TQOR_HB_READY 1 QORA 777");
  // The payload has a fixed size, whatever the length of its text.
  EXPECT_EQ(size, 256);
  const TQOR_HBPARTNER* m = Monitor(2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, 2);
  // A subscriber counts as NORMAL at once, because its own word has just shown that it is up.
  EXPECT_EQ(m->state, 1);
  EXPECT_EQ(m->pulseInterval, 60);
  EXPECT_EQ(m->timeOut, 120);
  EXPECT_EQ(m->resubscribeInterval, 3600);
  EXPECT_EQ(m->downSince, 0);
  EXPECT_GE(m->upSince, Now() - 2);
  // The order in the file is name, domain, id, connect string, kind, pulse interval, time-out,
  // resubscribe interval and state. The defaults are saved as the numbers they became, not as the
  // zeros received.
  EXPECT_NE(ReadAll(monPath_).find("\"QORB\",\"DEFAULT\",\"2\",\"" + PartnerConnect() + "\",\"2\",\"60\",\"120\",\"3600\",\"1\""),
            std::string::npos)
      << ReadAll(monPath_);
}

TEST_F(Heartbeat, SubscribeIsIgnoredWhenShortUnknownSpoofedOrBeyondTheCap) {
  // QORC shares QORB's connect string, so it passes the checks of id and host and is refused below
  // for the cap alone. A READY sent to it by mistake would also arrive at peer_.
  ASSERT_EQ(TQOR_StoreQor(q_, 3, "QORC", "DEFAULT", PartnerConnect().c_str()), 0);
  const std::string cs = PartnerConnect();
  struct Case {
    std::string text;
    const char* sender;
  } cases[] = {
      {"TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + cs + " 1 1", "127.0.0.1"},         // six words
      {"TQOR_HB_SUBSCRIBE 9 QORX DEFAULT " + cs + " 1 1 1 5", "127.0.0.1"},     // not a known QOR
      {"TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + cs + " 1 1 1 5", "127.0.0.2"},     // another host
      {"TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + cs + " 1 1 1 5", nullptr},         // no sender
      {"TQOR_HB_SUBSCRIBE  QORB DEFAULT " + cs + " 1 1 1 5", "127.0.0.1"},      // empty id
      {"TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + cs + " x 1 1 5", "127.0.0.1"},     // bad number
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TQOR_HBOnSubscribe(q_, c.text.c_str(), c.sender), -1) << c.text;
    // The return code is not enough: a refused subscriber must not get a READY either.
    EXPECT_TRUE(peer_.NothingCame()) << c.text;
  }
  EXPECT_EQ(TQOR_HBCountPartners(q_, TQOR_HB_MONITORLIST), 0);

  // With a cap of one the second subscriber is refused, a renewal of the first is not.
  q_->hb.maxMonitorQors = 1;
  ASSERT_EQ(TQOR_HBOnSubscribe(q_, ("TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + cs + " 1 1 1 5").c_str(), "127.0.0.1"), 0);
  EXPECT_EQ(TQOR_HBOnSubscribe(q_, ("TQOR_HB_SUBSCRIBE 3 QORC DEFAULT " + cs + " 1 1 1 5").c_str(), "127.0.0.1"), -1);
  // The id is already on the list, so its record is replaced and the count stays at 1; the cap
  // applies to new subscribers.
  EXPECT_EQ(TQOR_HBOnSubscribe(q_, ("TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + cs + " 1 1 1 6").c_str(), "127.0.0.1"), 0);
  EXPECT_EQ(TQOR_HBCountPartners(q_, TQOR_HB_MONITORLIST), 1);
  // This closes the log, so the checks after it look at return codes and not at log lines.
  EXPECT_NE(Log().find("the monitor list is full"), std::string::npos);

  // While the service is off every word is ignored.
  TQOR_HBStop(q_);
  EXPECT_EQ(TQOR_HBOnSubscribe(q_, ("TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + cs + " 1 1 1 7").c_str(), "127.0.0.1"), -1);
  EXPECT_EQ(TQOR_HBOnPulse(q_, "TQOR_HB_PULSE 2 QORB", "127.0.0.1"), -1);
}

TEST_F(Heartbeat, ReadyConfirmsOnlyTheWaitingStampAndOnlyFromThePartnersHost) {
  TQOR_HBPARTNER* p = WatchB(TQOR_HB_UNKNOWN, 4242);
  // A non-zero pendingSince marks a subscription that is still waiting for its READY.
  p->pendingSince = Now();
  // From another host: nothing changes.
  EXPECT_EQ(TQOR_HBOnReady(q_, "TQOR_HB_READY 2 QORB 4242", "127.0.0.2"), -1);
  EXPECT_EQ(p->state, 0);
  EXPECT_NE(p->pendingSince, 0);
  // Another stamp: subscribe again instead of changing state.
  ASSERT_EQ(TQOR_HBOnReady(q_, "TQOR_HB_READY 2 QORB 4241", "127.0.0.1"), 0);
  // The word came from the right host, hence the result 0, but an old stamp proves nothing about
  // the current subscription and leaves the state at UNKNOWN.
  EXPECT_EQ(p->state, 0);
  EXPECT_EQ(p->pendingSince, 0);
  const auto again = peer_.Receive();
  ASSERT_TRUE(again);
  const auto w = Split(*again);
  // The same nine words that the state itself accepts as a subscription, with its own id, name and
  // connect string as the subscriber.
  ASSERT_EQ(w.size(), 9u) << *again;
  EXPECT_EQ(w[0], "TQOR_HB_SUBSCRIBE");
  EXPECT_EQ(w[1], "1");
  EXPECT_EQ(w[2], "QORA");
  EXPECT_EQ(w[4], "SOCKET,STREAM,CLIENT,127.0.0.1,40000");
  EXPECT_EQ(w[5] + " " + w[6] + " " + w[7], "1 1 3600");
  // The new stamp is both sent and kept in the record, so the test answers with the one it reads
  // off the wire.
  EXPECT_EQ(std::to_string(p->stamp), w[8]);
  // The echoed stamp: NORMAL, without an event.
  ASSERT_EQ(TQOR_HBOnReady(q_, ("TQOR_HB_READY 2 QORB " + w[8]).c_str(), "127.0.0.1"), 0);
  EXPECT_EQ(p->state, 1);
  EXPECT_EQ(p->stamp, 0);
  // Up since now: a later down event tells how long it was up.
  EXPECT_GE(p->upSince, Now() - 1);
  // Going from UNKNOWN to NORMAL is silent; an event belongs to a change out of a down state, as
  // the test of the transition texts shows.
  EXPECT_EQ(Log().find("Heartbeat event"), std::string::npos);
}

TEST_F(Heartbeat, PulseAndUnsubscribeCountOnlyFromThePartnersHost) {
  TQOR_HBPARTNER* p = WatchB(TQOR_HB_NORMAL, 0);
  // A time long past, so an accepted pulse shows as a jump to now and an ignored one leaves the 5.
  p->lastPulse = 5;
  EXPECT_EQ(TQOR_HBOnPulse(q_, "TQOR_HB_PULSE 2 QORB", "127.0.0.9"), -1);
  EXPECT_EQ(p->lastPulse, 5);
  EXPECT_EQ(TQOR_HBOnPulse(q_, "TQOR_HB_PULSE 7 QORX", "127.0.0.1"), -1);
  ASSERT_EQ(TQOR_HBOnPulse(q_, "TQOR_HB_PULSE 2 QORB", "127.0.0.1"), 0);
  EXPECT_GE(p->lastPulse, Now() - 1);

  // Puts QORB on the monitor list as well. Pulses are matched against the beat list and
  // unsubscriptions against the monitor list.
  ASSERT_EQ(TQOR_HBOnSubscribe(q_, ("TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + PartnerConnect() + " 1 1 1 5").c_str(),
                               "127.0.0.1"),
            0);
  const std::string text = "TQOR_HB_UNSUBSCRIBE 2 QORB";
  EXPECT_EQ(TQOR_HBOnUnsubscribe(q_, text.c_str(), static_cast<long>(text.size()), "127.0.0.3"), -1);
  EXPECT_NE(Monitor(2), nullptr);
  ASSERT_EQ(TQOR_HBOnUnsubscribe(q_, text.c_str(), static_cast<long>(text.size()), "127.0.0.1"), 0);
  EXPECT_EQ(Monitor(2), nullptr);
  // The search includes the kind "2" after the connect string, because QORB is also on the beat
  // list and may stay in the file with another kind.
  EXPECT_EQ(ReadAll(monPath_).find("\"2\",\"" + PartnerConnect() + "\",\"2\""), std::string::npos);
}

// The forms without a sender take it from the enumeration listener that received last.
TEST_F(Heartbeat, TheListenerPeerNamesTheSenderOfTheLastDatagram) {
  // Port 0 lets the system choose, so the real port is cut from the listener's address below,
  // after its last comma.
  ASSERT_EQ(TQOR_OpenListener(q_, "ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01"), 0);
  HTIPC enumIpc = q_->listeners[0].ipc;
  char addr[128] = {};
  TIPC_GetAddress(enumIpc, TIPC_HOST, addr, sizeof addr);
  const int enumPort = std::stoi(std::string(addr).substr(std::string(addr).rfind(',') + 1));
  TQOR_HBPARTNER* p = WatchB(TQOR_HB_NORMAL, 0);
  // The wrong host goes first, then the right one. The second round passes only if the listener's
  // peer follows each datagram and does not stay with the first sender.
  for (const char* from : {"127.0.0.2", "127.0.0.1"}) {
    p->lastPulse = 5;
    UdpPeer sender(from);
    ASSERT_TRUE(sender.bound());
    sender.SendFrame(enumPort, "TQOR_HB_PULSE 2 QORB");
    long raw = 0;
    // Reading through the listener is what sets its peer address, so it has to come before the
    // call without a sender.
    TIPC_MSG* m = TIPC_Readmsg(enumIpc, &raw, 2000);
    ASSERT_FALSE(TIPC_IsBadPointer(m));
    // The text is copied out because the message is freed before the word is handled.
    const std::string text(reinterpret_cast<const char*>(m->data), strnlen(reinterpret_cast<const char*>(m->data), m->size));
    TIPC_FreeMsg(m);
    const int rc = TQOR_HBOnPulse(q_, text.c_str());
    if (std::string(from) == "127.0.0.1") {
      EXPECT_EQ(rc, 0);
      EXPECT_GE(p->lastPulse, Now() - 1);
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(p->lastPulse, 5);
    }
  }
}

// ---- steps ----

TEST_F(Heartbeat, MonitorStepPulsesWhenDueAndStopsForAnExpiredSubscription) {
  ASSERT_EQ(TQOR_HBOnSubscribe(q_, ("TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + PartnerConnect() + " 1 1 30 5").c_str(),
                               "127.0.0.1"),
            0);
  // Takes the READY that answered the subscription off the queue, so that the next datagram is the
  // pulse.
  peer_.Drain();
  TQOR_HBPARTNER* m = Monitor(2);
  // With a pulse interval of 1, a last pulse one second ago is just due.
  m->lastPulse = Now() - 1;
  ASSERT_EQ(TQOR_HBMonitorStep(q_), 0);
  const auto pulse = peer_.Receive();
  int size = 0;
  ASSERT_TRUE(pulse);
  EXPECT_EQ(*pulse, "TQOR_HB_PULSE 1 QORA");
  // Not due again within the pulse interval.
  TQOR_HBMonitorStep(q_);
  EXPECT_TRUE(peer_.NothingCame());
  m->lastPulse = Now() - 1;
  TQOR_HBMonitorStep(q_);
  ASSERT_TRUE(peer_.Receive(2000, &size));
  // A pulse has a payload of 64 bytes, a READY one of 256.
  EXPECT_EQ(size, 64);
  // Not renewed for resubscribe interval + time-out: no more pulses.
  m->renewed = Now() - 32;
  // The subscription holds for 30 + 1 = 31 seconds and was last renewed 32 seconds ago. The pulse
  // itself is made overdue too, so when nothing is sent the expiry is the reason.
  m->lastPulse = Now() - 5;
  TQOR_HBMonitorStep(q_);
  EXPECT_EQ(m->state, -1);
  EXPECT_GE(m->downSince, Now() - 1);
  EXPECT_TRUE(peer_.NothingCame());
  // Saving with flag 2 leaves the expired subscriber out; flag 0 keeps it.
  ASSERT_EQ(TQOR_HBSavePartners(q_, 2), 0);
  // QORB is not on the beat list in this test, so its name must be gone from the whole file.
  EXPECT_EQ(ReadAll(monPath_).find("QORB"), std::string::npos);
  // The expired record is still in memory, just marked down, so a save without the filter writes
  // it again.
  ASSERT_EQ(TQOR_HBSavePartners(q_, 0), 0);
  EXPECT_NE(ReadAll(monPath_).find("QORB"), std::string::npos);
}

TEST_F(Heartbeat, AnUnknownPartnerThatNeverAnswersGoesDownAfterElevenSubscriptions) {
  TQOR_HBPARTNER* p = WatchB(TQOR_HB_UNKNOWN, 0);
  // 3661 seconds are 1 hour, 1 minute and 1 second. The expected log text stops before the
  // seconds, since the test itself may take some.
  p->upSince = Now() - 3661;
  q_->hb.pingTimeoutMs = 5000;  // the ping round that follows stays out of the way
  int subscriptions = 0;
  // The 40 visits are just a limit, so that a partner that does not go down fails the test instead
  // of looping for ever.
  for (int visit = 0; visit < 40 && p->state == 0; ++visit) {
    TQOR_HBBeatStep(q_);
    const int sent = peer_.CountBeforeMarker();
    // A result of -1 means that the marker was lost, and it must not be added to the sum.
    ASSERT_GE(sent, 0);
    subscriptions += sent;
    if (p->state != 0) break;
    // Too early: waits.
    TQOR_HBBeatStep(q_);
    EXPECT_TRUE(peer_.NothingCame());
    // Moves the start of the wait 16 seconds back, which ends it without sleeping. A pendingSince
    // of 0 means no wait and is left alone, as a shift would turn it into a bogus time.
    if (p->pendingSince != 0) p->pendingSince -= 16;
  }
  EXPECT_EQ(subscriptions, 11);
  EXPECT_EQ(p->state, -1);
  // The ping round of the host started with the transition.
  if (IcmpAvailable()) {
    // All 15 tries are still open, because the time-out of 5000 ms set above has not passed.
    EXPECT_EQ(p->pingTries, 15);
    EXPECT_GE(p->pingSocket, 0);
  }
  EXPECT_NE(Log().find("Heartbeat event ZELKO_DOWN (2) for QORB: Server QORB's status: ZELKO DOWN  , had been ONLINE for 0 day(s) 1 hour(s), 1 minute(s), "),
            std::string::npos)
      << Log();
}

// A READY lifts the partner by one level: from ZELKO DOWN (-1) to NORMAL (1), but from SERVER DOWN
// (-2) just to ZELKO DOWN. The 90061 seconds are 86400 + 3600 + 60 + 1, one of each unit. In the
// last two cases the newline right after the status proves that no duration follows, in the third
// although a down time is known.
TEST_F(Heartbeat, TransitionTextsCarryTheDurationSuffixOnlyWithAStartTime) {
  struct Case {
    long from;
    int32_t upAgo, downAgo;  // seconds before now; -1 for unknown (0)
    std::string want;
  } cases[] = {
      {-1, -1, 90061,
       "Heartbeat event ZELKO_DOWN (3) for QORB: Server QORB's status: NORMAL  , was DOWN for 1 day(s) 1 hour(s), "
       "1 minute(s), 1 second(s)"},
      {-1, -1, -1, "Heartbeat event ZELKO_DOWN (3) for QORB: Server QORB's status: NORMAL  \n"},
      {-2, -1, 59, "Heartbeat event SERVER_DOWN (3) for QORB: Server QORB's status: ZELKO DOWN \n"},
  };
  for (const auto& c : cases) {
    TQOR_HBPARTNER* p = WatchB(c.from, 5000);
    p->downSince = c.downAgo < 0 ? 0 : Now() - c.downAgo;
    p->upSince = c.upAgo < 0 ? 0 : Now() - c.upAgo;
    ASSERT_EQ(TQOR_HBOnReady(q_, "TQOR_HB_READY 2 QORB 5000", "127.0.0.1"), 0);
    EXPECT_EQ(p->state, c.from == -1 ? 1 : -1);
    // Each case starts from a fresh record, without times left over from the one before.
    TQOR_HBRemovePartner(q_, TQOR_HB_BEATLIST, 2);
  }
  // Read once after all cases, since Log() closes the log and later events would be missing from
  // it.
  const std::string log = Log();
  for (const auto& c : cases) EXPECT_NE(log.find(c.want), std::string::npos) << c.want << "\n" << log;
}

// ---- ping ----

TEST(IcmpEcho, RequestLayoutAndChecksum) {
  // The four bytes of identifier and sequence all differ, so a swapped byte order or swapped
  // fields would show.
  const auto req = tqor::icmp::EchoRequest(0x0102, 0x0304);
  // 8 bytes of ICMP header, 5 zero bytes and a pattern of 32 bytes with the values 32 to 63.
  ASSERT_EQ(req.size(), 45u);
  EXPECT_EQ(req[0], 8);
  EXPECT_EQ(req[1], 0);
  EXPECT_EQ(req[4], 1);
  EXPECT_EQ(req[5], 2);
  EXPECT_EQ(req[6], 3);
  EXPECT_EQ(req[7], 4);
  for (int i = 8; i < 13; ++i) EXPECT_EQ(req[i], 0) << i;
  for (int i = 0; i < 32; ++i) EXPECT_EQ(req[13 + i], 32 + i);
  // A packet with its checksum in place sums to zero.
  EXPECT_EQ(tqor::icmp::Checksum(req.data(), req.size()), 0);
  // RFC 1071's example words 0001 f203 f4f5 f6f7 sum to ddf2, so the checksum is 220d.
  const uint8_t rfc[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  EXPECT_EQ(tqor::icmp::Checksum(rfc, sizeof rfc), 0x220d);
}

bool KernelAllowsUnprivilegedPing() {
  const std::string range = ReadAll("/proc/sys/net/ipv4/ping_group_range");
  // Low above high is an empty range, which no group can fall into; this is also how the kernel
  // writes "nobody".
  long lo = 1, hi = 0;
  if (std::sscanf(range.c_str(), "%ld %ld", &lo, &hi) != 2) return false;
  return static_cast<long>(getgid()) >= lo && static_cast<long>(getgid()) <= hi;
}

TEST(IcmpEcho, TheSocketIsUnprivilegedWhereTheKernelAllowsItAndRawOtherwise) {
  // Starts as kNone, so the test sees whether Open really reports the kind.
  tqor::icmp::Kind kind = tqor::icmp::Kind::kNone;
  const int fd = tqor::icmp::Open(&kind);
  // Checked before the user id: where the kernel allows it, even root gets the unprivileged
  // socket.
  if (KernelAllowsUnprivilegedPing()) {
    ASSERT_GE(fd, 0);
    EXPECT_EQ(kind, tqor::icmp::Kind::kDatagram);
  } else if (geteuid() == 0) {
    ASSERT_GE(fd, 0);
    EXPECT_EQ(kind, tqor::icmp::Kind::kRaw);
  } else {
    GTEST_SKIP() << "neither unprivileged ICMP nor a raw socket is allowed here";
  }
  // The kind can also be found from the descriptor alone, without the value that Open reported.
  EXPECT_EQ(tqor::icmp::KindOf(fd), kind);
  close(fd);
}

TEST_F(Heartbeat, PingOfLoopbackIsAnsweredAndATestNetHostTurnsThePartnerServerDown) {
  if (!IcmpAvailable()) GTEST_SKIP() << "no ICMP socket here";
  TQOR_HBPARTNER* p = WatchB(TQOR_HB_ZELKO_DOWN, 0);
  ASSERT_GT(StartAsyncPingByAddress(q_, 0, p), 0);
  // A second start while the round runs gives the tries still pending.
  EXPECT_EQ(StartAsyncPingByAddress(q_, 0, p), 15);
  int r = TQOR_PING_WAITING;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (r == TQOR_PING_WAITING && std::chrono::steady_clock::now() < end) {
    // The poll ends after 20 ms even without a reply, because CompleteAsyncPing has to be called
    // again and again to move the round on to its next try.
    pollfd ready{p->pingSocket, POLLIN, 0};  // the reply, or the next try's time
    (void)!poll(&ready, 1, 20);
    r = CompleteAsyncPing(q_, p);
  }
  EXPECT_EQ(r, 0);
  // An answered round closes its socket and sets it back to -1, so the next completion call finds
  // no round at all.
  EXPECT_EQ(p->pingSocket, -1);
  EXPECT_EQ(CompleteAsyncPing(q_, p), TQOR_PING_NONE);

  // A documentation address (TEST-NET) never answers: after 15 requests of 20 ms the round
  // fails and the partner turns SERVER DOWN with its event.
  const std::string silent = SilentAddress();
  if (silent.empty()) GTEST_SKIP() << "every TEST-NET address answers here";
  // A record takes its connect string when it is added, so QORB is stored under the silent host
  // first and then watched anew.
  TQOR_HBRemovePartner(q_, TQOR_HB_BEATLIST, 2);
  ASSERT_EQ(TQOR_StoreQor(q_, 2, "QORB", "DEFAULT", ("SOCKET,STREAM,CLIENT," + silent + ",40000").c_str()), 0);
  p = WatchB(TQOR_HB_ZELKO_DOWN, 0);
  q_->hb.pingTimeoutMs = 20;
  // Both times are moved 200 seconds back, so that the beat step does not hold the ping round back
  // for a wait in real time.
  p->changed = Now() - 200;
  p->pendingSince = Now() - 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000 && p->state != TQOR_HB_SERVER_DOWN; ++i) {
    TQOR_HBBeatStep(q_);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(p->state, TQOR_HB_SERVER_DOWN);
  // 15 tries of 20 ms take at least 300 ms. A shorter time would mean that the partner was
  // declared down before all of them had their chance.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15 * 20));
  EXPECT_NE(Log().find("Heartbeat event SERVER_DOWN (2) for QORB: Server QORB's status: SERVER DOWN \n"),
            std::string::npos)
      << Log();
  // A host that is not a dotted address is not pinged.
  std::strcpy(p->connect, "SOCKET,STREAM,CLIENT,somehost,1");
  // With tries left the call would report a running round, as above; 0 makes it try to start one
  // and reach the check of the host.
  p->pingTries = 0;
  EXPECT_EQ(StartAsyncPingByAddress(q_, 0, p), -1);
  EXPECT_EQ(p->pingSocket, -1);
}

// ---- the file ----

TEST_F(Heartbeat, PartnersOutlastARestartAndTheFileIsReplacedNotRemoved) {
  WatchB(TQOR_HB_NORMAL, 0);
  // Three different intervals, so that columns mixed up in saving or loading would show after the
  // restart.
  ASSERT_EQ(TQOR_HBOnSubscribe(q_, ("TQOR_HB_SUBSCRIBE 2 QORB DEFAULT " + PartnerConnect() + " 5 6 7 8").c_str(),
                               "127.0.0.1"),
            0);
  ASSERT_EQ(TQOR_StoreQor(q_, 3, "QORC", "SALES", "SOCKET,STREAM,CLIENT,127.0.0.1,30000"), 0);
  TQOR_HBVALUES v;
  v.kind = TQOR_HB_BEATLIST;
  v.pulseInterval = 11;
  ASSERT_GE(TQOR_HBAddPartner(q_, TQOR_HB_BEATLIST, 3, v), 0);
  // A reader holding the old file keeps the old file whole.
  const std::string oldLink = tree_.root() + "/old.txt";
  // A hard link keeps the old inode reachable under a second name. If saving wrote into the
  // existing file, the text behind this link would change as well.
  ASSERT_EQ(link(monPath_.c_str(), oldLink.c_str()), 0);
  const std::string before = ReadAll(oldLink);
  struct stat st1 {};
  stat(monPath_.c_str(), &st1);
  ASSERT_EQ(TQOR_HBSavePartners(q_, 0), 0);
  struct stat st2 {};
  stat(monPath_.c_str(), &st2);
  // Another inode under the same name shows that a new file took the old one's place.
  EXPECT_NE(st1.st_ino, st2.st_ino);
  EXPECT_EQ(ReadAll(oldLink), before);
  // No helper file whose name starts with that of the monitor file may be left in the directory
  // after a save.
  for (const auto& e : fs::directory_iterator(tree_.root() + "/cfg"))
    EXPECT_EQ(e.path().filename().string().find("qormonitor.txt."), std::string::npos) << e.path();
  const std::string text = ReadAll(monPath_);
  // The monitor list first, then the beat list.
  EXPECT_LT(text.find("\"2\",\"" + PartnerConnect() + "\",\"2\""), text.find("\"QORC\",\"SALES\",\"3\""));

  // A new server state over the same file.
  TQOR_Free(q_);
  // No QORs are stored in this new state, so names, domains and connect strings must come from the
  // monitor file.
  q_ = TQOR_Alloc();
  ASSERT_NE(q_, nullptr);
  q_->qorId = 1;
  q_->monitorData = TQORMON_create(monPath_.c_str());
  ASSERT_EQ(TQOR_HBLoadPartners(q_), 0);
  ASSERT_NE(Monitor(2), nullptr);
  ASSERT_NE(Beat(3), nullptr);
  // Watching and watched by QORB at once: it is on both lists again.
  ASSERT_NE(Beat(2), nullptr);
  // Both records were NORMAL when saved. After a restart nothing is known about the partners, so
  // they come back as UNKNOWN and have to prove themselves again.
  EXPECT_EQ(Beat(2)->state, 0);
  EXPECT_EQ(Monitor(2)->state, 0);
  EXPECT_EQ(Monitor(2)->pulseInterval, 5);
  EXPECT_EQ(Monitor(2)->timeOut, 6);
  EXPECT_EQ(Monitor(2)->resubscribeInterval, 7);
  EXPECT_EQ(Beat(3)->pulseInterval, 11);
  EXPECT_STREQ(Beat(3)->domain, "SALES");
}

// ---- commands ----

struct Reply {
  TMSG_HEADER h{};
  std::vector<unsigned char> data;
};

// Runs the command handlers directly on the fixture's state and turns their reply message into a
// Reply that the tests can take apart.
class MonitorCommands : public Heartbeat {
 protected:
  // Runs a handler on a 501 from {9, 3, 0} with command id {5, 6}.
  template <class F>
  std::optional<Reply> Run(const std::string& text, F handler) {
    const TMSG_CMDID id{5, 6};
    const TMSG_TRIPLE from{{9, 3, 0}}, to{{1, 0, 0}};
    // The data length includes the terminating NUL, as the handlers get a C string.
    TMSG* m = TMSG_BuildMessage(TMSG_TYPE_COMMAND, &id, nullptr, &from, 1, &to, static_cast<long>(text.size() + 1),
                                text.c_str());
    TIPC_MSG* msg = TMSG_WrapMessage(m);
    TMSG* reply = nullptr;
    handler(text.c_str(), msg, &reply);
    // The request is freed before the reply is read, so a reply must not point into it.
    TMSG_FreeMessage(msg);
    // A handler that leaves the pointer null has given no answer. That is a proper result for some
    // commands and differs from a status with an error code.
    if (reply == nullptr) return std::nullopt;
    Reply r;
    TMSG_ReadHeader(reply, &r.h);
    // The data is copied out, because the reply is freed before the function returns.
    const unsigned char* d = TMSG_GetDataPtr(reply);
    r.data.assign(d, d + r.h.dataLength);
    TMSG_Free(reply);
    return r;
  }
  // The first word chooses the handler, which still gets the whole text. A word not listed here
  // runs nothing and looks like a command without an answer.
  std::optional<Reply> Cmd(const std::string& text) {
    const std::string word = text.substr(0, text.find(' '));
    return Run(text, [&](const char* c, TIPC_MSG* m, TMSG** r) {
      if (word == "SUBSCRIBE") TQOR_CmdSubscribe(q_, nullptr, c, m, r);
      if (word == "UNSUBSCRIBE") TQOR_CmdUnsubscribe(q_, nullptr, c, m, r);
      if (word == "LISTBEATQORS") TQOR_CmdListPartners(q_, nullptr, c, m, r, 1);
      if (word == "LISTMONITORQORS") TQOR_CmdListPartners(q_, nullptr, c, m, r, 2);
      if (word == "GETVERSIONS") TQOR_CmdGetVersions(q_, nullptr, c, m, r);
      if (word == "GETQORVERSION") TQOR_CmdGetQorVersion(q_, nullptr, c, m, r);
    });
  }
  // The reply repeats the command id of the request, and its sender is the address {1, 0, 0} the
  // request went to.
  static void ExpectAddressed(const Reply& r) {
    EXPECT_EQ(r.h.cmdId.session, 5);
    EXPECT_EQ(r.h.cmdId.sequence, 6);
    EXPECT_EQ(r.h.sender.w[0], 1);
    EXPECT_EQ(r.h.sender.w[1], 0);
    EXPECT_EQ(r.h.sender.w[2], 0);
    EXPECT_EQ(r.h.destCount, 1);
  }
  static std::string Status(const Reply& r, int32_t* rc) {
    EXPECT_EQ(r.h.type, TMSG_TYPE_STATUS);
    // 12 bytes in front and a text field of 128. The return code is at offset 4 and the text
    // starts at 12.
    EXPECT_EQ(r.data.size(), 140u);
    *rc = tsl::Load32(r.data.data(), 4);
    return std::string(reinterpret_cast<const char*>(r.data.data() + 12), strnlen(reinterpret_cast<const char*>(r.data.data() + 12), 128));
  }
  static std::string Text(const unsigned char* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
  }
};

// One expected column; offset is its byte position within a row. The name is also expected as the
// label.
struct Col {
  std::string name;
  int32_t type, size, width, offset;
};

// Checks a 310's dictionary against the columns and gives the rows of its one block.
std::vector<std::vector<unsigned char>> Rows310(const Reply& r, const std::vector<Col>& want, int32_t rowLength) {
  EXPECT_EQ(r.h.type, TMSG_TYPE_RESULTDICT);
  const unsigned char* d = r.data.data();
  // The data starts with the offset of the result part, counted from the start of the data. The
  // dictionary follows right behind this word, so its size plus 4 must give the same offset.
  const int32_t resultOffset = tsl::Load32(d, 0);
  const auto* dict = reinterpret_cast<const TDICT*>(d + 4);
  EXPECT_EQ(tsl::DictColumnCount(dict), static_cast<int32_t>(want.size()));
  EXPECT_EQ(resultOffset, static_cast<int32_t>(4 + tsl::DictSize(static_cast<long>(want.size()))));
  for (size_t i = 0; i < want.size(); ++i) {
    const TDICTCOL* c = tsl::DictColumn(dict, static_cast<long>(i));
    EXPECT_EQ(tsl::ColName(c), want[i].name);
    EXPECT_EQ(tsl::ColLabel(c), want[i].name);
    EXPECT_EQ(tsl::ColType(c), want[i].type) << want[i].name;
    EXPECT_EQ(tsl::ColFormat(c), 0);
    EXPECT_EQ(tsl::ColScale(c), 0);
    EXPECT_EQ(tsl::ColSize(c), want[i].size) << want[i].name;
    EXPECT_EQ(tsl::ColWidth(c), want[i].width) << want[i].name;
    EXPECT_EQ(tsl::ColOffset(c), want[i].offset) << want[i].name;
  }
  const auto* result = reinterpret_cast<const TRESULT*>(d + resultOffset);
  EXPECT_EQ(tsl::ResultBlockCount(result), 1);
  const auto* block = reinterpret_cast<const TDATABLOCK*>(d + resultOffset + 8);
  EXPECT_EQ(tsl::BlockRowLength(block), rowLength);
  std::vector<std::vector<unsigned char>> rows;
  const unsigned char* p = tsl::BlockRows(block);
  // Rows lie back to back, so row i starts at i * rowLength: with 248 bytes, row 2 starts at 496.
  for (int32_t i = 0; i < tsl::BlockRowCount(block); ++i) rows.emplace_back(p + i * rowLength, p + (i + 1) * rowLength);
  // Offset, result header (8), block header (20) and rows must add up to the whole data, so there
  // are no stray bytes at the end.
  EXPECT_EQ(static_cast<size_t>(resultOffset) + 8 + 20 + rows.size() * rowLength, r.data.size());
  return rows;
}

TEST_F(MonitorCommands, ListsAnswerTheirRowsOrNotReady) {
  // Each offset is the sum of the sizes before it: 4 + 32 = 36, 36 + 32 = 68, 68 + 128 = 196, and
  // so on up to 244 + 4 = 248, the row length.
  const std::vector<Col> cols = {
      {"Serial#", 3, 4, 8, 0},      {"QorName", 11, 32, 16, 4},   {"DomainName", 11, 32, 16, 36},
      {"Connect", 11, 128, 32, 68}, {"BeatRate", 3, 4, 8, 196},   {"Overdue", 3, 4, 8, 200},
      {"Expiration", 3, 4, 10, 204}, {"Status", 3, 4, 6, 208},    {"StatusDesc", 11, 32, 16, 212},
      {"Duration", 3, 4, 8, 244},
  };
  TQOR_HBPARTNER* p = WatchB(TQOR_HB_ZELKO_DOWN, 0);
  // Written before more partners are added, as an add may move the records.
  p->downSince = Now() - 100;
  ASSERT_EQ(TQOR_StoreQor(q_, 3, "QORC", "SALES", "SOCKET,STREAM,CLIENT,127.0.0.1,30000"), 0);
  TQOR_HBVALUES v;
  v.state = TQOR_HB_NORMAL;
  v.upSince = Now() - 50;
  ASSERT_GE(TQOR_HBAddPartner(q_, TQOR_HB_BEATLIST, 3, v), 0);
  // Set by hand, because the list command shows just the records of its own kind, and this one was
  // added without a kind.
  Beat(3)->kind = 1;
  // A record whose start time is unknown shows a duration of 0.
  v.upSince = 0;
  v.state = TQOR_HB_UNKNOWN;
  v.name = "QORE";
  v.domain = "D";
  v.connect = "SOCKET,STREAM,CLIENT,127.0.0.1,1";
  v.kind = TQOR_HB_BEATLIST;
  ASSERT_GE(TQOR_HBAddPartner(q_, TQOR_HB_BEATLIST, 5, v), 0);
  // A record of another kind on the list is not shown.
  v.name = "QORD";
  v.domain = "D";
  v.connect = "SOCKET,STREAM,CLIENT,127.0.0.1,1";
  ASSERT_GE(TQOR_HBAddPartner(q_, TQOR_HB_BEATLIST, 4, v), 0);
  Beat(4)->kind = 2;
  auto r = Cmd("LISTBEATQORS");
  ASSERT_TRUE(r);
  ExpectAddressed(*r);
  EXPECT_EQ(r->h.destCount, 1);
  const auto rows = Rows310(*r, cols, 248);
  // Four records are on the list, but QORD has kind 2 and is left out. The rows keep the order of
  // the list: 2, 3, 5.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(tsl::Load32(rows[2].data(), 0), 5);
  EXPECT_EQ(Text(rows[2].data() + 212, 32), " ? ");
  EXPECT_EQ(tsl::Load32(rows[2].data(), 244), 0);
  EXPECT_EQ(tsl::Load32(rows[0].data(), 0), 2);
  EXPECT_EQ(Text(rows[0].data() + 4, 32), "QORB");
  EXPECT_EQ(Text(rows[0].data() + 36, 32), "DEFAULT");
  EXPECT_EQ(Text(rows[0].data() + 68, 128), PartnerConnect());
  EXPECT_EQ(tsl::Load32(rows[0].data(), 196), 1);
  EXPECT_EQ(tsl::Load32(rows[0].data(), 200), 1);
  EXPECT_EQ(tsl::Load32(rows[0].data(), 204), 3600);
  EXPECT_EQ(tsl::Load32(rows[0].data(), 208), -1);
  EXPECT_EQ(Text(rows[0].data() + 212, 32), "ZELKO DOWN");
  // The duration is worked out when the command runs, hence the two seconds of tolerance.
  EXPECT_NEAR(tsl::Load32(rows[0].data(), 244), 100, 2);
  EXPECT_EQ(Text(rows[1].data() + 4, 32), "QORC");
  EXPECT_EQ(Text(rows[1].data() + 212, 32), "NORMAL");
  EXPECT_NEAR(tsl::Load32(rows[1].data(), 244), 50, 2);
  // No pulse interval was given for QORC, so the default shows up in the row.
  EXPECT_EQ(tsl::Load32(rows[1].data(), 196), 60);

  r = Cmd("LISTMONITORQORS");
  ASSERT_TRUE(r);
  // An empty list still answers with the full dictionary and a block of no rows, which a client
  // can tell from the status sent when the service is off.
  EXPECT_TRUE(Rows310(*r, cols, 248).empty());

  TQOR_HBStop(q_);
  r = Cmd("LISTBEATQORS");
  ASSERT_TRUE(r);
  ExpectAddressed(*r);
  int32_t rc = 0;
  EXPECT_EQ(Status(*r, &rc), "Qor Heartbeat Service NOT READY !");
  EXPECT_EQ(rc, -1);
}

// In the order of the GETVERSIONS columns: major, minor, revision, build. Both version commands
// must report the same four numbers.
constexpr int32_t kVersion[4] = {2, 0, 8, 29};

TEST_F(MonitorCommands, VersionsOfThisQorWithoutAgents) {
  auto r = Cmd("GETQORVERSION");
  ASSERT_TRUE(r);
  ExpectAddressed(*r);
  EXPECT_EQ(r->h.type, TMSG_TYPE_VERSION361);
  ASSERT_EQ(r->data.size(), 16u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tsl::Load32(r->data.data(), 4 * i), kVersion[i]);

  r = Cmd("GETVERSIONS");
  ASSERT_TRUE(r);
  ExpectAddressed(*r);
  const auto rows = Rows310(*r, {{"ModuleName", 11, 32, 16, 0}, {"Major", 3, 4, 8, 32}, {"Minor", 3, 4, 8, 36},
                                 {"Revision", 3, 4, 8, 40}, {"Build", 3, 4, 8, 44}},
                            48);
  // The one row is the QOR itself; the state has no agents that could add theirs.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Text(rows[0].data(), 32), "QORA");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tsl::Load32(rows[0].data(), 32 + 4 * i), kVersion[i]);
}

TEST_F(MonitorCommands, SubscribeAndUnsubscribe) {
  const std::string cs = PartnerConnect();
  // Own id, missing words or the service off: no answer, nothing changes.
  for (const std::string& text : {"SUBSCRIBE 1 QORA DEFAULT " + cs + " 1 1 1", "SUBSCRIBE 2 QORB DEFAULT " + cs + " 1 1",
                                  std::string("SUBSCRIBE")}) {
    EXPECT_FALSE(Cmd(text)) << text;
  }
  TQOR_HBStop(q_);
  EXPECT_FALSE(Cmd("SUBSCRIBE 2 QORB DEFAULT " + cs + " 1 1 1"));
  TQOR_HBStart(q_);
  // One check covers all the refused commands above, since whatever they had sent would still be
  // queued.
  EXPECT_TRUE(peer_.NothingCame());
  EXPECT_EQ(TQOR_HBCountPartners(q_, TQOR_HB_BEATLIST), 0);

  int32_t rc = 0;
  // An unknown id is refused with an answer, unlike the malformed commands above, which are passed
  // over in silence.
  auto r = Cmd("SUBSCRIBE 8 QORX DEFAULT " + cs + " 1 1 1");
  ASSERT_TRUE(r);
  EXPECT_EQ(Status(*r, &rc), "Can NOT subscribe to specified Qor");
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(TQOR_HBCountPartners(q_, TQOR_HB_BEATLIST), 0);

  r = Cmd("SUBSCRIBE 2 QORB DEFAULT " + cs + " 0 0 0");
  ASSERT_TRUE(r);
  ExpectAddressed(*r);
  EXPECT_EQ(Status(*r, &rc), "OK");
  EXPECT_EQ(rc, 0);
  const auto sub = peer_.Receive();
  ASSERT_TRUE(sub);
  const auto w = Split(*sub);
  ASSERT_EQ(w.size(), 9u);
  // The defaults go out with the subscription, and the record waits for its READY.
  EXPECT_EQ(w[5] + " " + w[6] + " " + w[7], "60 120 3600");
  const TQOR_HBPARTNER* p = Beat(2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, 1);
  EXPECT_EQ(p->state, 0);
  EXPECT_EQ(std::to_string(p->stamp), w[8]);
  EXPECT_NE(ReadAll(monPath_).find("\"QORB\",\"DEFAULT\",\"2\""), std::string::npos);

  // Unsubscribing gives no reply even when it works. Its effect shows in the word sent to the
  // partner, the missing record and the file.
  EXPECT_FALSE(Cmd("UNSUBSCRIBE 2 QORB"));
  const auto unsub = peer_.Receive();
  ASSERT_TRUE(unsub);
  EXPECT_EQ(*unsub, "TQOR_HB_UNSUBSCRIBE 1 QORA");
  EXPECT_EQ(Beat(2), nullptr);
  // QORB is on neither list any more, so its name must be gone from the file altogether.
  EXPECT_EQ(ReadAll(monPath_).find("QORB"), std::string::npos);
}

}  // namespace
