// Reliable UDP over real datagram handles on loopback. A relay of the test's own sits
// between sender and receiver to lose, repeat and reorder datagrams, and to record them.
#include "qorfiles/rudp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/eventually.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;

// Failed receives write the status stack to RELIABLEUDP.log in the working folder.
class WorkFolder : public ::testing::Environment {
 public:
  // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
  // not a pointer to a literal.
  void SetUp() override {
    char tmpl[] = "/tmp/rudp_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
  }
  // The process steps out of the folder before removing it. The error_code overloads keep a failed
  // clean-up from throwing out of the tear-down.
  void TearDown() override {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(dir_, ec);
  }

 private:
  fs::path dir_;
};
// Registered during static initialisation, so the folder is in place before the first test runs.
// googletest takes ownership of the object, which is why nothing here deletes it.
const auto* const kWorkFolder = ::testing::AddGlobalTestEnvironment(new WorkFolder);

// The path is relative and so depends on the working folder set by WorkFolder. A log that does not
// exist gives an empty string, which lets a test search the result without checking for the file
// first.
std::string LogText() {
  std::ifstream in("RELIABLEUDP.log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Looks for a fragment in each entry of the status stack, so a test can name the fixed part of a
// message and leave out values appended to it.
bool StackHas(const std::string& text) {
  for (const TSL_STATUS& e : tsl::StatusEntries())
    if (std::string(e.text).find(text) != std::string::npos) return true;
  return false;
}

// Sockets here are bound to port 0, so the port the system picked has to be asked for afterwards.
int PortOfSocket(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

int PortOf(HTIPC h) {
  char buf[256] = {};
  TIPC_GetAddress(h, TIPC_HOST, buf, sizeof buf);
  const std::string s = buf;
  return std::stoi(s.substr(s.rfind(',') + 1));
}

std::string Dest(int port) { return "SOCKET,DGRAM,PEER,127.0.0.1," + std::to_string(port); }

// Builds by hand the 8-byte prefix that a raw socket does not add: four fixed bytes, then the
// payload length with the highest byte first. A payload of 300 bytes gets the length bytes 00 00
// 01 2C.
std::string Framed(const std::string& payload) {
  std::string f = {'\x20', '\x71', '\xD9', '\xB3'};
  const uint32_t n = static_cast<uint32_t>(payload.size());
  for (int shift = 24; shift >= 0; shift -= 8) f.push_back(static_cast<char>((n >> shift) & 0xFF));
  return f + payload;
}

// compare() clamps the range to the end of s, so an s shorter than p simply counts as unequal.
bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// A raw UDP socket on loopback.
struct RawSocket {
  int fd = -1;
  // sin_port stays 0, which lets the system choose a free port; PortOfSocket reads it back.
  RawSocket() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me);
  }
  ~RawSocket() { close(fd); }
  // Sends the bytes exactly as given. A caller that wants the library to see a well-formed packet
  // passes them through Framed first.
  void SendTo(int port, const std::string& bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
};

enum class Dir { ToReceiver, ToSender };
// Hold keeps a datagram back until another of the same direction has been forwarded, which swaps
// the two. Duplicate sends the same bytes twice in a row.
enum class Act { Pass, Drop, Duplicate, Hold };

// One datagram as it reached the relay. It is recorded before the policy decides, so dropped and
// held ones are listed too, and a duplicated one is listed once.
struct Seen {
  Dir dir;
  std::string payload;  // without the frame prefix
};

// Forwards datagrams between the sender (whoever writes to it) and the receiver's port.
class Relay {
 public:
  using Policy = std::function<Act(Dir, const std::string& payload)>;

  // An empty policy passes everything. The thread starts in the constructor's body, when all the
  // members it uses have been initialised.
  Relay(int receiverPort, Policy policy) : receiverPort_(receiverPort), policy_(std::move(policy)) {
    port_ = PortOfSocket(sock_.fd);
    thread_ = std::thread([this] { Run(); });
  }
  // The thread notices stop_ after its current poll, at most about 20 ms later when nothing
  // arrives. Joining here ends it before the socket and the list it uses are destroyed.
  ~Relay() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return port_; }
  // Returns a copy taken under the lock, because the relay thread may still be appending.
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> g(mutex_);
    return seen_;
  }
  // Packets of one direction whose payload begins with prefix.
  int Count(Dir dir, const std::string& prefix) {
    // Counts arrivals at the relay, not deliveries: a packet that the policy dropped is included.
    int n = 0;
    for (const Seen& s : seen())
      if (s.dir == dir && StartsWith(s.payload, prefix)) ++n;
    return n;
  }

 private:
  // One thread handles both directions and calls the policy for one datagram at a time, so a
  // policy can count packets in plain captured variables. Those variables must outlive the relay,
  // so tests declare them before it.
  void Run() {
    // One slot per direction: 0 for datagrams to the receiver, 1 for those to the sender. A second
    // Hold in the same direction replaces the first, and a held datagram that nothing follows is
    // never sent.
    std::optional<std::string> held[2];
    while (!stop_) {
      pollfd p{sock_.fd, POLLIN, 0};
      // The short time-out brings the loop back to stop_ when there is no traffic.
      if (poll(&p, 1, 20) <= 0) continue;
      // Larger than any UDP datagram over IPv4 can be, so recvfrom never cuts one short.
      char buf[70000];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = recvfrom(sock_.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) continue;
      const std::string bytes(buf, static_cast<size_t>(n));
      const int fromPort = ntohs(from.sin_port);
      // The source port alone decides the direction. Whatever does not come from the receiver's
      // port counts as the sender's, and the latest such port is where the replies go.
      const Dir dir = fromPort == receiverPort_ ? Dir::ToSender : Dir::ToReceiver;
      if (dir == Dir::ToReceiver) senderPort_ = fromPort;
      // Only the copy for the record and the policy loses its 8-byte prefix; the full bytes are
      // what gets forwarded. A datagram shorter than the prefix is recorded with an empty payload.
      const std::string payload = bytes.size() >= 8 ? bytes.substr(8) : std::string();
      {
        // Recording comes before forwarding, so a packet that an end has received through the
        // relay is already in the list. The lock is released before the policy runs, so that user
        // code is never called while it is held.
        std::lock_guard<std::mutex> g(mutex_);
        seen_.push_back({dir, payload});
      }
      const int to = dir == Dir::ToSender ? senderPort_ : receiverPort_;
      auto& hold = held[dir == Dir::ToSender ? 1 : 0];
      switch (policy_ ? policy_(dir, payload) : Act::Pass) {
        case Act::Drop:
          // Going straight to the next datagram also skips the release below, so a dropped
          // datagram does not set a held one free.
          continue;
        case Act::Hold:
          hold = bytes;
          continue;
        case Act::Duplicate:
          sock_.SendTo(to, bytes);
          [[fallthrough]];
        case Act::Pass:
          sock_.SendTo(to, bytes);
          break;
      }
      if (hold) {  // a held datagram goes out after the one that overtook it
        sock_.SendTo(to, *hold);
        hold.reset();
      }
    }
  }

  // This one socket faces both sides, so each end sees the relay's port as its peer.
  RawSocket sock_;
  int port_ = 0;
  int receiverPort_;
  // Learned from the first datagram that does not come from the receiver, which works because the
  // sender speaks first.
  int senderPort_ = 0;
  Policy policy_;
  std::atomic<bool> stop_{false};
  // Guards seen_, which the relay thread fills while the test thread reads it.
  std::mutex mutex_;
  std::vector<Seen> seen_;
  std::thread thread_;
};

// Port 0 asks for any free port, which PortOf then reports. Failure to allocate or to open is
// folded into nullptr for the callers to assert on.
HTIPC OpenPeer() {
  HTIPC h = TIPC_Allocate("SOCKET,DGRAM,PEER,127.0.0.1,0");
  if (TIPC_IsBadPointer(h) || TIPC_Open(h) != 0) return nullptr;
  return h;
}

// The outcome of one receive. The -1 values remain when nothing arrived within the wait.
struct Received {
  int rc = -1;
  int reliable = -1;
  std::string bytes;
};

// As the server's loop does: wait until a datagram is readable, then receive it; with
// untilReliable, failed receives and plain datagrams (a stranger's rubbish) are passed over.
Received ReceiveOne(TRELIABLEUDP* r, HTIPC h, bool untilReliable = false, int waitMs = 8000) {
  Received out;
  // This limits the wait for datagrams, not a receive already under way: once TRELIABLEUDP_receive
  // has begun, its own retries and deadline decide when it ends.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < end) {
    if (TIPC_Accept(h, nullptr, 100) <= 0) continue;
    TIPC_MSG* m = nullptr;
    out.rc = TRELIABLEUDP_receive(r, &m, &out.reliable);
    if (out.rc == 0) {
      out.bytes.assign(reinterpret_cast<const char*>(m->data), static_cast<size_t>(m->size));
      // The bytes have been copied into the result, so the message can be released here and
      // callers have nothing to free.
      TIPC_FreeMsg(m);
    }
    // Without untilReliable the first receive ends the wait, failed or not, so a test can look at
    // the failure itself.
    if (!untilReliable || (out.rc == 0 && out.reliable == 1)) return out;
  }
  // Time is up. The result is that of the last receive, or the -1 defaults if there was none.
  return out;
}

// The same size and seed give the same bytes, so a failing transfer can be repeated exactly.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  // Separators and zeros inside parts must survive.
  const char alphabet[] = {',', ' ', '\t', '\0', ':', 'P', 'x', '\n'};
  // Positions 0, 3, 6 and so on take a character from the alphabet, the others any byte value.
  // This makes separators frequent at places where a careless parser would stop.
  for (size_t i = 0; i < n; ++i)
    s[i] = (i % 3 == 0) ? alphabet[gen() % sizeof alphabet] : static_cast<char>(gen() & 0xFF);
  return s;
}

class ReliableUdp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Status entries and log outlive a test, so both are cleared first; otherwise a text left by
    // an earlier test could satisfy a later search.
    TSL_ResetStatus(1);
    std::remove("RELIABLEUDP.log");
    receiver_ = OpenPeer();
    sender_ = OpenPeer();
    ASSERT_NE(receiver_, nullptr);
    ASSERT_NE(sender_, nullptr);
    // Five tries, 1000 ms to write and 200 ms to read. The short read time-out keeps tests that
    // lose packets quick.
    rx_ = TRELIABLEUDP_create(receiver_, 5, 1000, 200);
    tx_ = TRELIABLEUDP_create(sender_, 5, 1000, 200);
    ASSERT_NE(rx_, nullptr);
    ASSERT_NE(tx_, nullptr);
  }
  // The protocol objects go before the handles they were created on.
  void TearDown() override {
    TRELIABLEUDP_destroy(rx_);
    TRELIABLEUDP_destroy(tx_);
    TIPC_Free(receiver_);
    TIPC_Free(sender_);
  }

  // Sends msg through a relay with the policy; the receiver's result and the sender's code.
  Received Transfer(const std::string& msg, Relay& relay, int* sendRc, TRELIABLEUDP* rx = nullptr) {
    // The sender is connected to the relay, not to the receiver, so both directions of the
    // transfer pass under the policy.
    EXPECT_EQ(TIPC_Connect(sender_, Dest(relay.port()).c_str(), 0), 0);
    // Sending waits for acknowledgements, which arise only while the receiver is being served. It
    // therefore needs a thread of its own next to the receive below.
    std::jthread tx([&] { *sendRc = TRELIABLEUDP_send(tx_, msg.data(), msg.size()); });
    Received got = ReceiveOne(rx != nullptr ? rx : rx_, receiver_, true);
    // sendRc is written by the other thread and may be read only after this join.
    tx.join();
    return got;
  }

  HTIPC receiver_ = nullptr;
  HTIPC sender_ = nullptr;
  TRELIABLEUDP* rx_ = nullptr;
  TRELIABLEUDP* tx_ = nullptr;
};

TEST_F(ReliableUdp, MessagesArriveWholeInPartsOf450) {
  struct Case {
    size_t size;
    std::vector<size_t> parts;
  };
  const Case cases[] = {
      {1, {1}}, {100, {100}}, {450, {450}}, {451, {450, 1}}, {900, {450, 450}}, {5000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Relay relay(PortOf(receiver_), nullptr);
    const std::string msg = RandomBytes(c.size, static_cast<unsigned>(c.size));
    // Neither the 0 nor the -1 that these tests expect from a send, so a code that was never
    // written shows up.
    int sendRc = -9;
    const Received got = Transfer(msg, relay, &sendRc);
    EXPECT_EQ(sendRc, 0);
    ASSERT_EQ(got.rc, 0);
    EXPECT_EQ(got.reliable, 1);
    EXPECT_EQ(got.bytes, msg);
    // Rounds up: 450 gives 899 / 450 = 1, 451 gives 900 / 450 = 2, and 5000 gives 5449 / 450 = 12.
    // Nothing is lost on the way, so the count below has to match exactly, without a repeat.
    const size_t expectedParts = (c.size + 449) / 450;
    EXPECT_EQ(relay.Count(Dir::ToReceiver, "P_SEND_PART,"), static_cast<int>(expectedParts));
    std::vector<size_t> sizes;
    for (const Seen& s : relay.seen()) {
      if (s.dir != Dir::ToReceiver || !StartsWith(s.payload, "P_SEND_PART,")) continue;
      // Header "P_SEND_PART,ID,N:0," then the part's bytes.
      size_t p = 0;
      // Skips three commas and no more, because the part's own bytes may contain commas as well.
      for (int commas = 0; commas < 3; ++commas) p = s.payload.find(',', p) + 1;
      sizes.push_back(s.payload.size() - p);
    }
    // The 5000-byte case lists no sizes and is checked by its number of parts alone.
    if (!c.parts.empty()) {
      EXPECT_EQ(sizes, c.parts);
    }
  }
}

TEST_F(ReliableUdp, PacketsOfAOnePartTransfer) {
  Relay relay(PortOf(receiver_), nullptr);
  const std::string msg(100, 'm');
  int sendRc = -9;
  ASSERT_EQ(Transfer(msg, relay, &sendRc).bytes, msg);
  EXPECT_EQ(sendRc, 0);
  // Both ends have returned, so all they sent is queued at the relay: a datagram sent now
  // comes after it, the second final ack included.
  RawSocket barrier;
  // Eight zero bytes take the place of the prefix that the relay strips, leaving "barrier" as the
  // payload. The relay reads its socket in order, so once the barrier is listed, so is everything
  // queued before it.
  barrier.SendTo(relay.port(), std::string(8, '\0') + "barrier");
  std::vector<Seen> seen;
  auto isBarrier = [](const Seen& s) { return s.payload == "barrier"; };
  ASSERT_TRUE(testkit::Eventually(
      [&] {
        seen = relay.seen();
        return std::any_of(seen.begin(), seen.end(), isBarrier);
      },
      30000, 1))
      << "the relay never saw the barrier";
  // Removes the barrier and whatever may follow it, leaving the conversation alone.
  seen.erase(std::find_if(seen.begin(), seen.end(), isBarrier), seen.end());
  // Request, its acknowledgement, the single part, and the final acknowledgement twice.
  ASSERT_EQ(seen.size(), 5u);
  // P_SEND_REQ,314:0,<transfer id>,2,1,100 and its zero.
  const std::string& req = seen[0].payload;
  EXPECT_EQ(seen[0].dir, Dir::ToReceiver);
  ASSERT_TRUE(StartsWith(req, "P_SEND_REQ,314:0,"));
  // "P_SEND_REQ,314:0," is 17 characters long, so the transfer id starts at index 17 and runs to
  // the next comma.
  const size_t idEnd = req.find(',', 17);
  const std::string transferId = req.substr(17, idEnd - 17);
  EXPECT_EQ(req.substr(idEnd), std::string(",2,1,100") + '\0');
  // P_ACK_REQ,<transfer id>,<receiver id>,2 and its zero.
  const std::string& ack = seen[1].payload;
  EXPECT_EQ(seen[1].dir, Dir::ToSender);
  ASSERT_TRUE(StartsWith(ack, "P_ACK_REQ," + transferId + ","));
  // "P_ACK_REQ," has 10 characters and the comma after the transfer id is one more, hence 11 plus
  // the id's length.
  const size_t ridStart = 11 + transferId.size();
  const std::string receiverId = ack.substr(ridStart, ack.find(',', ridStart) - ridStart);
  EXPECT_EQ(ack.substr(ridStart + receiverId.size()), std::string(",2") + '\0');
  EXPECT_NE(receiverId.find(':'), std::string::npos);
  EXPECT_EQ(seen[2].payload, "P_SEND_PART," + receiverId + ",1:0," + msg);
  // The last acknowledgement goes out twice since nobody confirms it: if one copy is lost, the
  // other can still release the sender.
  for (int i : {3, 4}) {
    EXPECT_EQ(seen[i].dir, Dir::ToSender);
    EXPECT_EQ(seen[i].payload, "P_ACK_PART," + transferId + ",1:0,");
  }
}

TEST_F(ReliableUdp, PlainDatagramsComeBackUnchanged) {
  HTIPC other = OpenPeer();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(TIPC_Connect(other, Dest(PortOf(receiver_)).c_str(), 0), 0);
  // The second text has the form of a protocol packet but does not open a transfer, so it too must
  // come back as plain data. Its length of 21 is given because the string would otherwise end at
  // the embedded zero.
  const std::string texts[] = {"TSESS_QOR_REQUEST", std::string("P_ACK_PART,1:2,1:0,\0x", 21), "x"};
  for (const std::string& t : texts) {
    ASSERT_EQ(TIPC_Writemsg(other, t.data(), static_cast<long>(t.size()), 1000), static_cast<long>(t.size()));
    const Received got = ReceiveOne(rx_, receiver_);
    EXPECT_EQ(got.rc, 0);
    EXPECT_EQ(got.reliable, 0);
    EXPECT_EQ(got.bytes, t);
  }
  TIPC_Free(other);
}

// Each fault hits a 1000-byte transfer (three parts) once; the transfer must still complete.
TEST_F(ReliableUdp, LostRepeatedAndReorderedDatagramsAreMadeGood) {
  // With 1000 bytes the parts are 450, 450 and 100. The third P_ACK_PART is thus the first of the
  // two final ones. For the held part, the next packet in its direction is the sender's repeat,
  // after which the relay releases the held copy.
  struct Case {
    const char* what;
    Dir dir;
    const char* prefix;
    int nth;  // the nth packet of that kind (1 = first) gets the action
    Act act;
  };
  const Case cases[] = {
      {"request lost", Dir::ToReceiver, "P_SEND_REQ,", 1, Act::Drop},
      {"request acknowledgement lost", Dir::ToSender, "P_ACK_REQ,", 1, Act::Drop},
      {"a middle part lost", Dir::ToReceiver, "P_SEND_PART,", 2, Act::Drop},
      {"a part's acknowledgement lost", Dir::ToSender, "P_ACK_PART,", 1, Act::Drop},
      {"first final acknowledgement lost", Dir::ToSender, "P_ACK_PART,", 3, Act::Drop},
      {"a part repeated", Dir::ToReceiver, "P_SEND_PART,", 1, Act::Duplicate},
      {"an acknowledgement repeated", Dir::ToSender, "P_ACK_PART,", 1, Act::Duplicate},
      {"the request repeated", Dir::ToReceiver, "P_SEND_REQ,", 1, Act::Duplicate},
      {"a part overtaken by its repeat", Dir::ToReceiver, "P_SEND_PART,", 2, Act::Hold},
      {"an acknowledgement overtaken", Dir::ToSender, "P_ACK_PART,", 1, Act::Hold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int seen = 0;
    Relay relay(PortOf(receiver_), [&](Dir d, const std::string& p) {
      // The counter moves only when direction and prefix match, since && stops at the first false
      // term. It equals nth just once, so repeats of the packet pass unharmed.
      if (d == c.dir && StartsWith(p, c.prefix) && ++seen == c.nth) return c.act;
      return Act::Pass;
    });
    const std::string msg = RandomBytes(1000, 7);
    int sendRc = -9;
    const Received got = Transfer(msg, relay, &sendRc);
    EXPECT_EQ(got.rc, 0);
    EXPECT_EQ(got.reliable, 1);
    EXPECT_EQ(got.bytes, msg);
    EXPECT_EQ(sendRc, 0);
    // Makes sure the fault really took place; with fewer packets of that kind the case would pass
    // without having tested anything.
    EXPECT_GE(seen, c.nth);
  }
}

TEST_F(ReliableUdp, LostAckPartMakesSenderRepeatAndReceiverReacknowledge) {
  // Only the first acknowledgement, the one for part 1, is lost; those sent later get through.
  int acks = 0;
  Relay relay(PortOf(receiver_), [&](Dir d, const std::string& p) {
    return d == Dir::ToSender && StartsWith(p, "P_ACK_PART,") && ++acks == 1 ? Act::Drop : Act::Pass;
  });
  // A receiver slower to retry than the sender, so that the sender repeats first.
  TRELIABLEUDP* slowRx = TRELIABLEUDP_create(receiver_, 5, 1000, 2000);
  const std::string msg = RandomBytes(900, 3);
  int sendRc = -9;
  EXPECT_EQ(Transfer(msg, relay, &sendRc, slowRx).bytes, msg);
  TRELIABLEUDP_destroy(slowRx);
  EXPECT_EQ(sendRc, 0);
  // Repeats are told apart by the number field: ",1:0," marks part 1 of the two parts that 900
  // bytes make.
  int part1 = 0;
  int ack1 = 0;
  for (const Seen& s : relay.seen()) {
    if (s.dir == Dir::ToReceiver && StartsWith(s.payload, "P_SEND_PART,") &&
        s.payload.find(",1:0,") != std::string::npos)
      ++part1;
    if (s.dir == Dir::ToSender && StartsWith(s.payload, "P_ACK_PART,") && s.payload.find(",1:0,") != std::string::npos)
      ++ack1;
  }
  EXPECT_GE(part1, 2);  // the sender repeated part 1
  EXPECT_GE(ack1, 2);   // the receiver repeated its acknowledgement
}

TEST_F(ReliableUdp, SenderGivesUpAfterItsRetries) {
  // Everything is dropped, yet the relay still records it, so the requests can be counted.
  Relay relay(PortOf(receiver_), [](Dir, const std::string&) { return Act::Drop; });
  ASSERT_EQ(TIPC_Connect(sender_, Dest(relay.port()).c_str(), 0), 0);
  // Three tries of 100 ms each, so exactly three requests must reach the relay.
  TRELIABLEUDP* tx = TRELIABLEUDP_create(sender_, 3, 1000, 100);
  const std::string msg(10, 'z');
  EXPECT_EQ(TRELIABLEUDP_send(tx, msg.data(), msg.size()), -1);
  EXPECT_EQ(relay.Count(Dir::ToReceiver, "P_SEND_REQ,"), 3);
  // A failed send leaves its entries on the status stack, with both the step that failed and the
  // state not reached. A failed receive moves them to the log instead.
  EXPECT_TRUE(StackHas("Transaction failed on SEND-REQ / ACK-REQ in reliable UDP conversation."));
  EXPECT_TRUE(StackHas("Could not enter state S2 in reliable UDP."));
  TRELIABLEUDP_destroy(tx);
}

TEST_F(ReliableUdp, ReceiverGivesUpWhenTheSenderFallsSilent) {
  TRELIABLEUDP* rx = TRELIABLEUDP_create(receiver_, 2, 1000, 100);
  HTIPC peer = OpenPeer();
  ASSERT_EQ(TIPC_Connect(peer, Dest(PortOf(receiver_)).c_str(), 0), 0);
  // Announces two parts, the last of 10 bytes, and ends in a zero as the sender's own requests do.
  // No part ever follows.
  const std::string req = std::string("P_SEND_REQ,314:0,5:6,2,2,10") + '\0';
  ASSERT_GT(TIPC_Writemsg(peer, req.data(), static_cast<long>(req.size()), 1000), 0);
  const Received got = ReceiveOne(rx, receiver_);
  EXPECT_EQ(got.rc, -1);
  int acks = 0;
  // Collects what the receiver sent until 50 ms pass without a packet. The receive has already
  // returned, so no further acknowledgement is on its way.
  while (TIPC_MSG* m = TIPC_Readmsg(peer, nullptr, 50)) {
    if (TIPC_IsBadPointer(m)) break;
    acks += StartsWith(std::string(reinterpret_cast<char*>(m->data), m->size), "P_ACK_REQ,5:6,");
    TIPC_FreeMsg(m);
  }
  // One acknowledgement per try, and the receiver was created with two.
  EXPECT_EQ(acks, 2);
  EXPECT_EQ(TSL_GetStatusCount(), 0);  // written to the log and cleared
  const std::string log = LogText();
  EXPECT_NE(log.find("Could not enter state R2 in reliable UDP."), std::string::npos) << log;
  EXPECT_NE(log.find("StatusCnt = "), std::string::npos);
  TRELIABLEUDP_destroy(rx);
  TIPC_Free(peer);
}

// A peer of the test's own speaks the protocol packet by packet.
class ScriptedPeer : public ReliableUdp {
 protected:
  void SetUp() override {
    // The base class comes first: it opens the receiver and sender handles that the scripts talk
    // to.
    ReliableUdp::SetUp();
    peer_ = OpenPeer();
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    TIPC_Free(peer_);
    ReliableUdp::TearDown();
  }
  // The assertion leaves only this helper when it fails; the test carries on with the failure
  // recorded.
  void Write(const std::string& packet) {
    ASSERT_EQ(TIPC_Writemsg(peer_, packet.data(), static_cast<long>(packet.size()), 1000),
              static_cast<long>(packet.size()));
  }
  std::string Read(long ms = 3000) {
    TIPC_MSG* m = TIPC_Readmsg(peer_, nullptr, ms);
    if (TIPC_IsBadPointer(m)) return "<none>";
    std::string s(reinterpret_cast<char*>(m->data), static_cast<size_t>(m->size));
    TIPC_FreeMsg(m);
    return s;
  }
  // The packets that reach the peer ahead of a marker sent now from the receiver's own socket:
  // all the receiver sent before is queued ahead of it. "<no marker>" ends the list when the
  // marker did not come.
  std::vector<std::string> ReadUpToMarker() {
    static const std::string kMarker = "vzk-test-marker";
    // The prefix is built by hand because the marker bypasses the library's write: the magic word
    // and the length, both in network byte order.
    const uint32_t words[2] = {htonl(TIPC_FRAME_MAGIC), htonl(static_cast<uint32_t>(kMarker.size()))};
    std::string frame(reinterpret_cast<const char*>(words), sizeof words);
    frame += kMarker;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(PortOf(peer_)));
    // Using the receiver's own descriptor puts the marker behind its earlier packets and gives it
    // the same source port. Call this once the receive has returned; anything sent afterwards
    // would land behind the marker.
    sendto(TIPC_GetDescriptor(receiver_), frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
    std::vector<std::string> out;
    for (;;) {
      // The long wait is used up only when the marker fails to arrive, so it costs a passing test
      // nothing.
      const std::string p = Read(30000);
      if (p == kMarker) return out;
      if (p == "<none>") {
        out.push_back("<no marker>");
        return out;
      }
      out.push_back(p);
    }
  }
  // Field 2 of "P_ACK_REQ,77:5,9:0,2" starts at index 15 and is "9:0". The last field runs to the
  // end of the packet, since substr clamps the length. The packet needs at least n commas: a
  // failed find plus 1 is 0 and would start over from the front.
  static std::string Field(const std::string& packet, int n) {  // 0-based, comma separated
    size_t p = 0;
    for (int i = 0; i < n; ++i) p = packet.find(',', p) + 1;
    return packet.substr(p, packet.find(',', p) - p);
  }
  HTIPC peer_ = nullptr;
};

TEST_F(ScriptedPeer, ReceiverSpeaksSingleMessageModeToARequestWithoutData) {
  ASSERT_EQ(TIPC_Connect(peer_, Dest(PortOf(receiver_)).c_str(), 0), 0);
  Received got;
  std::jthread rx([&] { got = ReceiveOne(rx_, receiver_); });
  // No protocol, part count or size follows the id. That absence is what makes the receiver answer
  // with the single-message commands.
  Write("P_SEND_REQ,314:0,77:5,");
  const std::string ack = Read();
  ASSERT_TRUE(StartsWith(ack, "P_ACK_REQ,77:5,")) << ack;
  const std::string receiverId = Field(ack, 2);
  EXPECT_EQ(receiverId.substr(receiverId.find(':')), ":0");  // a sender of protocol 0 gets seconds and 0
  // The message follows the id directly, without a part number. Everything after that comma is
  // data, so the comma within the text must survive.
  Write("P_SEND_MSG," + receiverId + ",hello, world");
  EXPECT_EQ(Read(), "P_ACK_MSG,77:5,");
  EXPECT_EQ(Read(), "P_ACK_MSG,77:5,");
  rx.join();
  EXPECT_EQ(got.rc, 0);
  EXPECT_EQ(got.reliable, 1);
  EXPECT_EQ(got.bytes, "hello, world");
}

TEST_F(ScriptedPeer, SenderSpeaksSingleMessageModeToAnAcknowledgementWithoutNumber) {
  ASSERT_EQ(TIPC_Connect(sender_, Dest(PortOf(peer_)).c_str(), 0), 0);
  const std::string msg = "short one";
  int sendRc = -9;
  std::jthread tx([&] { sendRc = TRELIABLEUDP_send(tx_, msg.data(), msg.size()); });
  const std::string req = Read();
  ASSERT_TRUE(StartsWith(req, "P_SEND_REQ,314:0,")) << req;
  const std::string transferId = Field(req, 2);
  // The last field is the receiver's number. With 0 there, the sender has to turn to P_SEND_MSG
  // and address the id 9:9 given here.
  Write("P_ACK_REQ," + transferId + ",9:9,0");
  const std::string part = Read();
  EXPECT_EQ(part, "P_SEND_MSG,9:9," + msg);
  // The receiver's number below 2 cleared the second word of the transfer id.
  Write("P_ACK_MSG," + transferId.substr(0, transferId.find(':')) + ":0,");
  tx.join();
  EXPECT_EQ(sendRc, 0);
}

TEST_F(ScriptedPeer, BadRequestsAndPartsAreRefused) {
  struct Case {
    const char* what;
    std::string request;
    std::string part;  // sent after the acknowledgement ("" when none is expected); RID is replaced
    const char* logged;
  };
  // Appending to a literal "\0" would add nothing, as a C string ends there; the one-character
  // string does carry the zero.
  const std::string z(1, '\0');
  // Cases up to "no num field" fail on the request itself. From "last size zero" on, the request
  // is accepted and the part contradicts it: 11 bytes where 10 were announced, or 449 in a part
  // that is not the last and so must have 450.
  const Case cases[] = {
      {"wrong request id", "P_SEND_REQ,315:0,1:1,2,1,5" + z, "",
       "Bad initial control packet in reliable UDP conversation. [P_SEND_REQ] [315:0]"},
      {"lower-case command", "p_send_req,314:0,1:1,2,1,5" + z, "", "Bad initial control packet"},
      {"no parts", "P_SEND_REQ,314:0,1:1,2,0,5" + z, "", "One or more data items is invalid in initial packet"},
      {"negative last size", "P_SEND_REQ,314:0,1:1,2,1,-1" + z, "", "One or more data items is invalid"},
      {"not numbers", "P_SEND_REQ,314:0,1:1,2,x,5" + z, "", "Invalid initial data sent by sender"},
      {"two numbers", "P_SEND_REQ,314:0,1:1,2,1" + z, "", "Invalid initial data sent by sender"},
      {"beyond the size limit", "P_SEND_REQ,314:0,1:1,2,2000000000,450" + z, "", "is refused; the limit is"},
      {"last part over 450", "P_SEND_REQ,314:0,1:1,2,1,451" + z, "", "is refused; the limit is"},
      {"number out of range", "P_SEND_REQ,314:0,1:1,2,99999999999,1" + z, "", "Invalid initial data"},
      {"no num field", "P_SEND_REQ,314:0", "", "Could not parse initial control packet"},
      {"last size zero", "P_SEND_REQ,314:0,1:1,2,1,0" + z, "P_SEND_PART,RID,1:0,", "One or more invalid sizes"},
      {"short first of two", "P_SEND_REQ,314:0,1:1,2,2,10" + z, "P_SEND_PART,RID,1:0," + std::string(449, 'a'),
       "One or more invalid sizes"},
      {"first larger than message", "P_SEND_REQ,314:0,1:1,2,1,10" + z, "P_SEND_PART,RID,1:0," + std::string(11, 'a'),
       "First packet size larger than expected. [11] [10]"},
      {"single part shorter than announced", "P_SEND_REQ,314:0,1:1,2,1,10" + z,
       "P_SEND_PART,RID,1:0," + std::string(9, 'a'), "One or more invalid sizes"},
  };
  ASSERT_EQ(TIPC_Connect(peer_, Dest(PortOf(receiver_)).c_str(), 0), 0);
  // A single try of 100 ms keeps each refusal short.
  TRELIABLEUDP* rx = TRELIABLEUDP_create(receiver_, 1, 1000, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting each case without a log means the text found below was written by this case.
    std::remove("RELIABLEUDP.log");
    Received got;
    std::jthread t([&] { got = ReceiveOne(rx, receiver_); });
    Write(c.request);
    if (!c.part.empty()) {
      const std::string ack = Read();
      EXPECT_TRUE(StartsWith(ack, "P_ACK_REQ,1:1,")) << ack;
      std::string part = c.part;
      // The receiver makes up its id anew, so the part can be completed only after the
      // acknowledgement has been read.
      part.replace(part.find("RID"), 3, Field(ack, 2));
      Write(part);
    }
    t.join();
    EXPECT_EQ(got.rc, -1);
    // Besides showing whether a refused request was answered, this empties the peer's queue, so
    // that the next case does not read an old acknowledgement as its own.
    const std::vector<std::string> after = ReadUpToMarker();
    if (c.part.empty()) {
      EXPECT_TRUE(after.empty()) << after.front();  // refused before answering
    }
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
  }
  TRELIABLEUDP_destroy(rx);
}

TEST_F(ScriptedPeer, LaterPartOfWrongSizeIsRefused) {
  ASSERT_EQ(TIPC_Connect(peer_, Dest(PortOf(receiver_)).c_str(), 0), 0);
  Received got;
  std::jthread t([&] { got = ReceiveOne(rx_, receiver_); });
  // Three parts with 5 bytes in the last: 450 + 450 + 5 = 905 bytes.
  Write(std::string("P_SEND_REQ,314:0,1:1,2,3,5") + '\0');
  const std::string rid = Field(Read(), 2);
  Write("P_SEND_PART," + rid + ",1:0," + std::string(450, 'a'));
  EXPECT_EQ(Read(), "P_ACK_PART,1:1,1:0,");
  // Part 2 of 3 is not the last, so 449 bytes are wrong although they fit the limit. The log names
  // part number, size and number of parts.
  Write("P_SEND_PART," + rid + ",2:0," + std::string(449, 'b'));
  t.join();
  EXPECT_EQ(got.rc, -1);
  EXPECT_NE(LogText().find("Detected one or more invalid sizes inside a reliable UDP packet. [2] [449] [3]"),
            std::string::npos)
      << LogText();
}

// Strangers may write to either side at any time: nothing they send joins a transfer.
TEST_F(ReliableUdp, DatagramsFromStrangersNeverJoinATransfer) {
  // This socket has a port of its own. Some of its packets carry the right ids, so what gives them
  // away is where they come from.
  RawSocket stranger;
  const int rxPort = PortOf(receiver_);
  const int txPort = PortOf(sender_);
  std::string transferId;
  std::string receiverId;
  int parts2 = 0;
  int parts1 = 0;
  // Runs for each datagram the relay sees, so the rubbish is sent before the genuine packet is
  // forwarded or dropped.
  Relay relay(rxPort, [&](Dir d, const std::string& p) {
    // A steady stream of rubbish to both sides.
    stranger.SendTo(rxPort, "junk, " + p);
    stranger.SendTo(rxPort, Framed("P_SEND_PART,1:1,1:0,rubbish"));
    stranger.SendTo(txPort, Framed("P_ACK_PART"));
    // The ids are picked out of the passing handshake, at index 17 in the request and after
    // "P_ACK_REQ," and the transfer id in the answer, to make the forgeries below as convincing as
    // possible.
    if (d == Dir::ToReceiver && StartsWith(p, "P_SEND_REQ,")) transferId = p.substr(17, p.find(',', 17) - 17);
    if (d == Dir::ToSender && StartsWith(p, "P_ACK_REQ,")) receiverId = p.substr(11 + transferId.size(), p.find(',', 11 + transferId.size()) - 11 - transferId.size());
    // Only the first copy of part 1 is dropped; the sender's repeat raises the counter to 2 and
    // passes.
    if (d == Dir::ToReceiver && StartsWith(p, "P_SEND_PART,") && p.find(",1:0,") != std::string::npos && ++parts1 == 1) {
      // Part 1 is lost; a forged acknowledgement for it goes to the sender.
      stranger.SendTo(txPort, Framed("P_ACK_PART," + transferId + ",1:0,"));
      return Act::Drop;
    }
    if (d == Dir::ToReceiver && StartsWith(p, "P_SEND_PART,") && p.find(",2:0,") != std::string::npos && ++parts2 == 1) {
      // Part 2 is lost; a forged part with the right ids goes to the receiver.
      stranger.SendTo(rxPort, Framed("P_SEND_PART," + receiverId + ",2:0," + std::string(450, '!')));
      return Act::Drop;
    }
    return Act::Pass;
  });
  const std::string msg = RandomBytes(1200, 11);
  int sendRc = -9;
  const Received got = Transfer(msg, relay, &sendRc);
  EXPECT_EQ(got.rc, 0);
  // Had the forged part 2 been taken, 450 exclamation marks would stand in the middle of the
  // message.
  EXPECT_EQ(got.bytes, msg);
  EXPECT_EQ(sendRc, 0);
  // A sender that believed the forged acknowledgement would have gone on to part 2, and part 1
  // would have been seen only once.
  EXPECT_GE(parts1, 2);
  EXPECT_GE(parts2, 2);
}

TEST(ReliableUdpPackets, BuildAndParse) {
  TSL_ResetStatus(1);
  std::vector<unsigned char> out;
  // The fourth argument selects the short form, which leaves the number out: 1:0 is passed here
  // but does not appear in the packet.
  ASSERT_EQ(TRELIABLEUDP_constructControlPacket("P_ACK_MSG", {7, 8}, {1, 0}, 1, "ab", 2, &out), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), "P_ACK_MSG,7:8,ab");
  ASSERT_EQ(TRELIABLEUDP_constructControlPacket("P_ACK_PART", {-7, 8}, {3, 0}, 0, nullptr, 0, &out), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), "P_ACK_PART,-7:8,3:0,");
  // Header "P_SEND_PART,1:2,3:0," is 20 bytes: 491 bytes of data make 511, 492 make 512.
  const std::string data(492, 'd');
  EXPECT_EQ(TRELIABLEUDP_constructControlPacket("P_SEND_PART", {1, 2}, {3, 0}, 0, data.data(), 491, &out), 0);
  EXPECT_EQ(out.size(), 511u);
  EXPECT_EQ(TRELIABLEUDP_constructControlPacket("P_SEND_PART", {1, 2}, {3, 0}, 0, data.data(), 492, &out), -1);
  EXPECT_TRUE(StackHas("Packet too large to be reliably transmitted over UDP. 512"));
  // An empty command is refused, and so, in the next call, is a null data pointer with a length of
  // 5.
  EXPECT_EQ(TRELIABLEUDP_constructControlPacket("", {1, 2}, {3, 0}, 0, nullptr, 0, &out), -1);
  EXPECT_EQ(TRELIABLEUDP_constructControlPacket("X", {1, 2}, {3, 0}, 0, nullptr, 5, &out), -1);
  EXPECT_TRUE(StackHas("Invalid method subarguments."));

  struct Case {
    std::string packet;
    int shortForm;
    int rc;
    TRELIABLEUDP_ID id, num;
    std::string data;
  };
  // Comma, space and tab all separate, and a run of blanks counts as one gap. After the last
  // header field a single separator is consumed and the rest is data, so "3:0,,x y" leaves ",x y".
  // An id without a colon gets 0 as its second word. The long form requires a number; the short
  // form does not.
  const Case cases[] = {
      {"P_SEND_PART,1:2,3:0,,x y", 0, 0, {1, 2}, {3, 0}, ",x y"},
      {"P_ACK_PART\t5 \t  6,", 0, 0, {5, 0}, {6, 0}, ""},
      {"P_ACK_PART,5:1,6", 0, 0, {5, 1}, {6, 0}, ""},
      {"P_SEND_MSG,4:4, body", 1, 0, {4, 4}, {0, 0}, " body"},
      {"P_SEND_MSG,4:4", 1, 0, {4, 4}, {0, 0}, ""},
      {"P_ACK_PART,5:1", 0, -1, {}, {}, ""},
      {"P_ACK_PART", 1, -1, {}, {}, ""},
      {"", 0, -1, {}, {}, ""},
      {",,,", 0, -1, {}, {}, ""},
      {"P_ACK_PART,a:1,1:0,", 0, -1, {}, {}, ""},
      {"P_ACK_PART,1:99999999999,1:0,", 0, -1, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    TRELIABLEUDP_CONTROL got;
    const auto* b = reinterpret_cast<const unsigned char*>(c.packet.data());
    ASSERT_EQ(TRELIABLEUDP_parseControlPacket(b, static_cast<long>(c.packet.size()), c.shortForm, &got), c.rc);
    // After a refusal the contents of the result are not looked at.
    if (c.rc != 0) continue;
    EXPECT_EQ(got.id.first, c.id.first);
    EXPECT_EQ(got.id.second, c.id.second);
    EXPECT_EQ(got.num.first, c.num.first);
    EXPECT_EQ(got.num.second, c.num.second);
    EXPECT_EQ(std::string(got.data.begin(), got.data.end()), c.data);
  }
}

TEST(ReliableUdpObjects, ArgumentsAreChecked) {
  TSL_ResetStatus(1);
  HTIPC h = OpenPeer();
  ASSERT_NE(h, nullptr);
  struct Case {
    HTIPC h;
    long retries, writeMs, readMs;
  };
  // Each row breaks one argument: no handle, no retries, a write time-out of 0, a negative read
  // time-out.
  const Case bad[] = {{nullptr, 5, 1000, 1000}, {h, 0, 1000, 1000}, {h, 5, 0, 1000}, {h, 5, 1000, -1}};
  for (const Case& c : bad) EXPECT_EQ(TRELIABLEUDP_create(c.h, c.retries, c.writeMs, c.readMs), nullptr);
  EXPECT_TRUE(StackHas("Invalid method arguments."));
  EXPECT_EQ(TRELIABLEUDP_destroy(nullptr), -1);
  TRELIABLEUDP* r = TRELIABLEUDP_create(h, 5, 1000, 1000);
  ASSERT_NE(r, nullptr);
  // Null data with a length, a length of 0, and missing result pointers must each be turned down
  // before any traffic starts; the handle has not even been connected.
  EXPECT_EQ(TRELIABLEUDP_send(r, nullptr, 5), -1);
  EXPECT_EQ(TRELIABLEUDP_send(r, "x", 0), -1);
  EXPECT_EQ(TRELIABLEUDP_receive(r, nullptr, nullptr), -1);
  EXPECT_EQ(TRELIABLEUDP_destroy(r), 0);
  TIPC_Free(h);
}

TEST_F(ReliableUdp, VerboseTraceGoesToStandardOutput) {
  Relay relay(PortOf(receiver_), nullptr);
  TRELIABLEUDP_setVerbose(1);
  testing::internal::CaptureStdout();
  int sendRc = -9;
  const Received got = Transfer("traced", relay, &sendRc);
  // The capture ends before the checks, because googletest prints its failures to standard output
  // too.
  const std::string out = testing::internal::GetCapturedStdout();
  // The switch takes no object and so holds for the whole process; it is turned off again for the
  // tests that follow.
  TRELIABLEUDP_setVerbose(0);
  EXPECT_EQ(got.bytes, "traced");
  EXPECT_TRUE(StartsWith(out, "RELIABLEUDP, ")) << out;
  for (const char* t : {"Entering state S1", "Sending reliable UDP message of size 6", "Successfully completed transaction",
                        "Successfully sent reliable UDP message of size 6"})
    EXPECT_NE(out.find(t), std::string::npos) << t;
}

TEST(ReliableUdpBounds, SettingsAndTheirDefaults) {
  HTIPC h = OpenPeer();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TRELIABLEUDP_maxMessageSize(), TRELIABLEUDP_DEFAULT_MAX_RECEIVE);
  // A negative cap is refused, while 0 is valid and brings the default back.
  EXPECT_EQ(TRELIABLEUDP_setMaxReceiveSize(-1), -1);
  EXPECT_EQ(TRELIABLEUDP_setMaxReceiveSize(1000), 0);
  EXPECT_EQ(TRELIABLEUDP_maxMessageSize(), 1000);
  EXPECT_EQ(TRELIABLEUDP_setMaxReceiveSize(0), 0);
  EXPECT_EQ(TRELIABLEUDP_maxMessageSize(), 65536);
  // (retries + 1) tries of read time-out + the whole seconds a try may run on.
  struct Case {
    long retries, readMs, deadline;
  };
  // The allowance on top of the read time-out is its whole seconds plus one: 1000 ms gives 2 s,
  // 200 ms gives 1 s and 2500 ms gives 3 s. For one retry and 2500 ms that makes 2 x (2500 + 3000)
  // = 11000 ms.
  const Case cases[] = {{5, 1000, 6 * 3000}, {5, 200, 6 * 1200}, {1, 2500, 2 * 5500}};
  for (const Case& c : cases) {
    TRELIABLEUDP* r = TRELIABLEUDP_create(h, c.retries, 1000, c.readMs);
    EXPECT_EQ(TRELIABLEUDP_receiveDeadline(r), c.deadline) << c.retries << " " << c.readMs;
    // The setting applies at once to an object created earlier, and 0 returns to the value
    // computed from its own retries and time-out.
    EXPECT_EQ(TRELIABLEUDP_setReceiveDeadline(700), 0);
    EXPECT_EQ(TRELIABLEUDP_receiveDeadline(r), 700);
    EXPECT_EQ(TRELIABLEUDP_setReceiveDeadline(0), 0);
    EXPECT_EQ(TRELIABLEUDP_receiveDeadline(r), c.deadline);
    TRELIABLEUDP_destroy(r);
  }
  EXPECT_EQ(TRELIABLEUDP_setReceiveDeadline(-5), -1);
  TIPC_Free(h);
}

// What a request announces is checked against the cap before the receiver answers it.
TEST_F(ScriptedPeer, AnnouncedSizeOverTheCapIsRefusedBeforeAnyAcknowledgement) {
  struct Case {
    long cap;  // 0: the default
    // Protocol number, number of parts and size of the last part. 146 parts with 286 bytes in the
    // last make 145 x 450 + 286 = 65536, exactly the default cap; one byte more is refused.
    std::string announce;
    bool acknowledged;
  };
  const Case cases[] = {
      {0, "2,146,286", true},    // 65536 bytes
      {0, "2,146,287", false},   // 65537
      {0, "2,300,450", false},
      {1000, "2,3,100", true},   // 1000
      {1000, "2,3,101", false},  // 1001
  };
  ASSERT_EQ(TIPC_Connect(peer_, Dest(PortOf(receiver_)).c_str(), 0), 0);
  TRELIABLEUDP* rx = TRELIABLEUDP_create(receiver_, 1, 1000, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announce);
    ASSERT_EQ(TRELIABLEUDP_setMaxReceiveSize(c.cap), 0);
    std::remove("RELIABLEUDP.log");
    Received got;
    std::jthread t([&] { got = ReceiveOne(rx, receiver_); });
    Write("P_SEND_REQ,314:0,4:4," + c.announce + std::string(1, '\0'));
    t.join();
    EXPECT_EQ(got.rc, -1);  // no part ever comes
    // Also clears the peer's queue for the next case.
    const std::vector<std::string> answers = ReadUpToMarker();
    if (c.acknowledged) {
      // front() needs an element, so this check has to be fatal.
      ASSERT_FALSE(answers.empty());
      EXPECT_TRUE(StartsWith(answers.front(), "P_ACK_REQ,4:4,")) << answers.front();
    } else {
      EXPECT_TRUE(answers.empty()) << answers.front();
      EXPECT_NE(LogText().find("is refused; the limit is " + std::to_string(c.cap ? c.cap : 65536) + " bytes"),
                std::string::npos)
          << LogText();
    }
  }
  // The cap holds for the whole process and would otherwise limit later tests.
  TRELIABLEUDP_setMaxReceiveSize(0);
  TRELIABLEUDP_destroy(rx);
}

// Each part comes well within the read time-out, so no step ever times out; the whole
// transfer would take longer than its deadline and is cut off there.
TEST_F(ScriptedPeer, SenderTricklingPartsIsCutOffAtTheDeadline) {
  ASSERT_EQ(TIPC_Connect(peer_, Dest(PortOf(receiver_)).c_str(), 0), 0);
  // On its own this receiver would have (3 + 1) x (600 + 1000) = 6400 ms, so it is the 1500 ms set
  // below that must end the transfer.
  TRELIABLEUDP* rx = TRELIABLEUDP_create(receiver_, 3, 1000, 600);
  ASSERT_EQ(TRELIABLEUDP_setReceiveDeadline(1500), 0);
  Received got;
  using Clock = std::chrono::steady_clock;
  Clock::time_point start;
  Clock::time_point end;
  std::jthread t([&] {
    got = ReceiveOne(rx, receiver_);
    // Taken on the receiving thread as soon as the receive returns, since the loop below may still
    // be waiting for an acknowledgement then.
    end = Clock::now();
  });
  const int parts = 10;  // 10 x 250 ms: well beyond the deadline
  start = Clock::now();
  Write("P_SEND_REQ,314:0,8:8,2," + std::to_string(parts) + ",450" + std::string(1, '\0'));
  const std::string ack = Read();
  ASSERT_TRUE(StartsWith(ack, "P_ACK_REQ,8:8,")) << ack;
  const std::string rid = Field(ack, 2);
  int acknowledged = 0;
  for (int i = 1; i <= parts; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Write("P_SEND_PART," + rid + "," + std::to_string(i) + ":0," + std::string(450, 'p'));
    // A missing acknowledgement means the receiver has stopped, so the peer stops as well. With a
    // part every 250 ms that happens at about the sixth.
    if (!StartsWith(Read(700), "P_ACK_PART,8:8," + std::to_string(i) + ":0,")) break;
    ++acknowledged;
  }
  t.join();
  TRELIABLEUDP_setReceiveDeadline(0);
  EXPECT_EQ(got.rc, -1);
  EXPECT_LT(acknowledged, parts);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
  EXPECT_GE(ms, 1400);
  // All ten parts would take 2500 ms, so the upper bound also catches a receive that simply ran to
  // completion.
  EXPECT_LT(ms, 2400) << "the receive ran on past its deadline";
  const std::string log = LogText();
  EXPECT_NE(log.find("Reliable UDP receive did not complete within its deadline of 1500 ms."), std::string::npos)
      << log;
  EXPECT_NE(log.find("Transaction failed on ACK-PART / SEND-PART in reliable UDP conversation."), std::string::npos);
  TRELIABLEUDP_destroy(rx);
}

TEST_F(ScriptedPeer, SenderStoppingMidTransferEndsTheReceive) {
  ASSERT_EQ(TIPC_Connect(peer_, Dest(PortOf(receiver_)).c_str(), 0), 0);
  TRELIABLEUDP* rx = TRELIABLEUDP_create(receiver_, 2, 1000, 100);
  Received got;
  std::jthread t([&] { got = ReceiveOne(rx, receiver_); });
  // Three parts are announced but only the first is sent, so the receiver is left waiting for part
  // 2.
  Write(std::string("P_SEND_REQ,314:0,6:6,2,3,10") + '\0');
  const std::string rid = Field(Read(), 2);
  Write("P_SEND_PART," + rid + ",1:0," + std::string(450, 'a'));
  t.join();
  int acks = 0;
  // Only acknowledgements of part 1 are counted; the list may hold other packets.
  for (const std::string& p : ReadUpToMarker()) acks += p == "P_ACK_PART,6:6,1:0,";
  EXPECT_EQ(got.rc, -1);
  EXPECT_EQ(acks, 2);  // one per try, then the receiver gave up
  const std::string log = LogText();
  EXPECT_NE(log.find("Transaction failed on ACK-PART / SEND-PART in reliable UDP conversation."), std::string::npos)
      << log;
  // The number in brackets is the part that was being waited for.
  EXPECT_NE(log.find("Could not enter state R3 in reliable UDP. [2]"), std::string::npos) << log;
  EXPECT_EQ(log.find("deadline"), std::string::npos) << "its retries ended it, not the deadline";
  TRELIABLEUDP_destroy(rx);
}

}  // namespace

namespace {

// As the server's loop does with the stepping receiver: each datagram that is there is one
// step, the timers run between; the messages handed on until `want` reliable ones came.
std::vector<Received> Step(TRELIABLEUDP_RECEIVER* r, HTIPC h, size_t want, int waitMs = 10000,
                           std::vector<std::string>* why = nullptr) {
  std::vector<Received> out;
  size_t reliable = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // Plain messages are returned as well but do not count towards `want`. If no reliable message
  // arrives, the loop serves the receiver for the whole of waitMs.
  while (reliable < want && std::chrono::steady_clock::now() < end) {
    // Runs on each round, with or without a datagram. The wait below is at most 20 ms, so a timer
    // that has fallen due is served soon after.
    TRELIABLEUDP_receiverTick(r);
    if (TIPC_Accept(h, nullptr, 20) <= 0) continue;
    TIPC_MSG* m = TIPC_Readmsg(h, nullptr, 0);
    if (TIPC_IsBadPointer(m)) continue;
    char from[256] = {};
    // Asked for right after the read, while the handle's peer is still the sender of this
    // datagram. The receiver uses it to tell the transfers apart.
    TIPC_GetAddress(h, TIPC_PEER, from, sizeof from);
    TIPC_MSG* msg = nullptr;
    Received got;
    std::string reason;
    // m is not freed here once it has been handed over; only a message that comes back in msg is.
    // A result of 1 means there is such a message, and other results that the datagram was just a
    // step or was refused, perhaps with a reason.
    got.rc = TRELIABLEUDP_receiverTake(r, m, from, &msg, &got.reliable, &reason);
    if (!reason.empty() && why != nullptr) why->push_back(reason);
    if (got.rc != 1) continue;
    got.bytes.assign(reinterpret_cast<const char*>(msg->data), static_cast<size_t>(msg->size));
    TIPC_FreeMsg(msg);
    reliable += got.reliable == 1 ? 1 : 0;
    out.push_back(std::move(got));
  }
  return out;
}

}  // namespace

TEST_F(ReliableUdp, TheSteppingReceiverTakesTransfersOfSeveralSendersThroughLosses) {
  // The 2 allows two open transfers from one host, which this test needs because both senders are
  // on 127.0.0.1.
  TRELIABLEUDP_RECEIVER* r = TRELIABLEUDP_receiverCreate(receiver_, 2, 8, 5, 200);
  ASSERT_NE(r, nullptr);
  // One sender behind a relay that loses every third part and repeats the others; a
  // second sends straight; a stranger's plain datagram comes between.
  int n = 0;
  Relay relay(PortOf(receiver_), [&](Dir d, const std::string& p) {
    // Repeats by the sender are counted too: arrivals 3, 6, 9 and so on are lost and the others
    // delivered twice.
    if (d == Dir::ToReceiver && StartsWith(p, "P_SEND_PART,")) return ++n % 3 == 0 ? Act::Drop : Act::Duplicate;
    return Act::Pass;
  });
  ASSERT_EQ(TIPC_Connect(sender_, Dest(relay.port()).c_str(), 0), 0);
  HTIPC second = OpenPeer();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(TIPC_Connect(second, Dest(PortOf(receiver_)).c_str(), 0), 0);
  TRELIABLEUDP* tx2 = TRELIABLEUDP_create(second, 5, 1000, 200);
  // 4000 bytes make nine parts, eight of 450 and one of 400; 1000 bytes make three.
  const std::string a = RandomBytes(4000, 1), b = RandomBytes(1000, 2);
  int rcA = -9, rcB = -9;
  std::jthread ta([&] { rcA = TRELIABLEUDP_send(tx_, a.data(), a.size()); });
  std::jthread tb([&] { rcB = TRELIABLEUDP_send(tx2, b.data(), b.size()); });
  RawSocket stranger;
  stranger.SendTo(PortOf(receiver_), Framed(std::string("HELLO") + '\0'));
  const std::vector<Received> got = Step(r, receiver_, 2);
  ta.join();
  tb.join();
  EXPECT_EQ(rcA, 0);
  EXPECT_EQ(rcB, 0);
  std::vector<std::string> messages;
  bool plain = false;
  for (const Received& g : got) {
    if (g.reliable == 1) messages.push_back(g.bytes);
    plain = plain || (g.reliable == 0 && g.bytes == std::string("HELLO") + '\0');
  }
  EXPECT_TRUE(plain);
  ASSERT_EQ(messages.size(), 2u);
  // The transfers run side by side, so either may finish first.
  EXPECT_TRUE((messages[0] == a && messages[1] == b) || (messages[0] == b && messages[1] == a));
  // Nine parts would be enough without loss; more than nine shows that lost ones were sent again.
  EXPECT_GT(relay.Count(Dir::ToReceiver, "P_SEND_PART,"), 9);
  TRELIABLEUDP_destroy(tx2);
  TIPC_Free(second);
  TRELIABLEUDP_receiverDestroy(r);
}

TEST_F(ReliableUdp, TheSteppingReceiverBoundsItsTransfersAndGivesUpSilentOnes) {
  // Set only around the creation. The receiver must keep the 600 ms it was created with, since the
  // default for these settings would outlast the 5 seconds allowed below.
  ASSERT_EQ(TRELIABLEUDP_setReceiveDeadline(600), 0);
  TRELIABLEUDP_RECEIVER* r = TRELIABLEUDP_receiverCreate(receiver_, 1, 2, 5, 200);
  TRELIABLEUDP_setReceiveDeadline(0);
  ASSERT_NE(r, nullptr);
  RawSocket one, two;
  const int port = PortOf(receiver_);
  // From one host one transfer at a time (both sockets are on 127.0.0.1), the request is
  // answered at once, and a repeated request gets the same answer.
  one.SendTo(port, Framed(std::string("P_SEND_REQ,314:0,77:1,2,2,10") + '\0'));
  two.SendTo(port, Framed(std::string("P_SEND_REQ,314:0,78:1,2,2,10") + '\0'));
  one.SendTo(port, Framed(std::string("P_SEND_REQ,314:0,77:1,2,2,10") + '\0'));
  // 99999 parts go far beyond the size cap, which gives a second refusal.
  one.SendTo(port, Framed(std::string("P_SEND_REQ,314:0,79:1,2,99999,10") + '\0'));
  std::vector<std::string> why;
  // No transfer can complete here, so this serves the receiver for 400 ms, which is less than the
  // 600 ms deadline: the first transfer is still open afterwards.
  Step(r, receiver_, 1, 400, &why);
  EXPECT_EQ(TRELIABLEUDP_receiverOpen(r), 1);
  ASSERT_GE(why.size(), 2u);
  EXPECT_EQ(why[0], "too many open transfers from 127.0.0.1");
  // Reads all that is queued on a raw socket until 50 ms pass without a packet, and strips the
  // 8-byte prefix that raw sockets still see.
  auto acks = [](int fd) {
    std::vector<std::string> out;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) return out;
      char buf[600];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n > 8) out.emplace_back(buf + 8, static_cast<size_t>(n - 8));
    }
  };
  const std::vector<std::string> toOne = acks(one.fd);
  ASSERT_GE(toOne.size(), 2u);
  EXPECT_TRUE(StartsWith(toOne[0], "P_ACK_REQ,77:1,"));
  EXPECT_EQ(toOne[1], toOne[0]);
  // The second request is turned away without an answer; its sender hears nothing.
  EXPECT_TRUE(acks(two.fd).empty());
  // The sender falls silent: the acknowledgement goes again, and at the deadline the
  // transfer is given up.
  std::vector<std::string> expired;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (expired.empty() && std::chrono::steady_clock::now() < end) {
    // Only the timers run from here on. No datagram is read, so resending and expiry come from the
    // tick alone.
    TRELIABLEUDP_receiverTick(r, &expired);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(expired.size(), 1u);
  // The report names the peer's address, recognised here by its port.
  EXPECT_NE(expired[0].find(std::to_string(PortOfSocket(one.fd))), std::string::npos) << expired[0];
  // The earlier call emptied the socket, so what is found now was sent by the timers while the
  // sender kept silent.
  EXPECT_GE(acks(one.fd).size(), 1u);
  // Giving the transfer up has freed its place.
  EXPECT_EQ(TRELIABLEUDP_receiverOpen(r), 0);
  TRELIABLEUDP_receiverDestroy(r);
}
