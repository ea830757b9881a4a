#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../ipc_internal.h"
#include "loopback.h"
#include "tmsg/ipc.h"
#include "tmsg/payload.h"
#include "tsl/status.h"
#include "wire_bytes.h"

namespace {

using tmsgtest::Bytes;

bool StackHas(const std::string& fragment) {
  for (const TSL_STATUS& s : tsl::StatusEntries()) {
    if (std::string(s.text).find(fragment) != std::string::npos) return true;
  }
  return false;
}

std::vector<unsigned char> Frame(const std::string& payload) {
  Bytes b;
  b.raw({0x20, 0x71, 0xD9, 0xB3}).be({static_cast<uint32_t>(payload.size())});
  b.v.insert(b.v.end(), payload.begin(), payload.end());
  return b.v;
}

// Reads one message, waiting up to about two seconds; "" for none, "<err>" for a failure.
std::string ReadOne(HTIPC h, long timeoutMs = 2000) {
  TIPC_MSG* m = TIPC_Readmsg(h, nullptr, timeoutMs);
  if (m == nullptr) return "";
  if (TIPC_IsBadPointer(m)) return "<err>";
  std::string s(reinterpret_cast<char*>(m->data), static_cast<size_t>(m->size));
  TIPC_FreeMsg(m);
  return s;
}

class StreamFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    listener_ = tmsgtest::Listener();
    ASSERT_NE(listener_, nullptr);
    raw_ = tmsgtest::RawClient(tmsgtest::PortOf(listener_));
    ASSERT_GE(raw_, 0);
    ASSERT_GT(TIPC_Accept(listener_, &conn_, 2000), 0);
  }
  void TearDown() override {
    if (raw_ >= 0) close(raw_);
    TIPC_Free(conn_);
    TIPC_Free(listener_);
    TIPC_SetMaxFrameLength(TIPC_DEFAULT_MAX_FRAME);
  }
  void Send(const std::vector<unsigned char>& b) { ASSERT_TRUE(tmsgtest::WriteAll(raw_, b.data(), b.size())); }
  HTIPC listener_ = nullptr;
  HTIPC conn_ = nullptr;
  int raw_ = -1;
};

TEST_F(StreamFrames, SeveralFramesInOneWrite) {
  auto all = Frame("one");
  for (const char* s : {"two", "", "three"}) {
    auto f = Frame(s);
    all.insert(all.end(), f.begin(), f.end());
  }
  Send(all);
  EXPECT_EQ(ReadOne(conn_), "one");
  EXPECT_EQ(ReadOne(conn_), "two");
  EXPECT_EQ(ReadOne(conn_), "three");  // the empty frame carries no message
  EXPECT_EQ(ReadOne(conn_, 0), "");
}

TEST_F(StreamFrames, PrefixAndPayloadSplitAcrossReads) {
  const auto f = Frame("split payload");
  const size_t cuts[] = {3, 8, 11};
  size_t at = 0;
  for (size_t cut : cuts) {
    Send({f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(cut)});
    EXPECT_EQ(ReadOne(conn_, 50), "");  // not whole yet
    at = cut;
  }
  Send({f.begin() + static_cast<long>(at), f.end()});
  EXPECT_EQ(ReadOne(conn_), "split payload");
}

TEST_F(StreamFrames, BadMagicDropsTheBufferedBytes) {
  auto junk = Frame("lost");
  junk[0] = 0x21;
  Send(junk);
  EXPECT_EQ(ReadOne(conn_), "");
  EXPECT_TRUE(StackHas("Msg contained extra data with an invalid TIPC Message ID!"));
  EXPECT_TRUE(StackHas("Peer Address: SOCKET,STREAM,CLIENT,127.0.0.1,"));
  EXPECT_TRUE(StackHas("Local Address: SOCKET,STREAM,SERVER,127.0.0.1,"));
  EXPECT_TRUE(StackHas("RcvdLen:12, RcvdOff:0, RcvBuf:262144!"));
  Send(Frame("after"));
  EXPECT_EQ(ReadOne(conn_), "after");
}

TEST_F(StreamFrames, OversizedFrameClosesTheConnectionWithoutAllocating) {
  ASSERT_EQ(TIPC_SetMaxFrameLength(4096), 0);
  Send(Bytes().raw({0x20, 0x71, 0xD9, 0xB3}).be({0x7FFFFFFF}).v);
  EXPECT_EQ(ReadOne(conn_), "<err>");
  EXPECT_TRUE(StackHas("exceeds the limit of 4096 bytes; connection closed"));
  EXPECT_EQ(ReadOne(conn_), "<err>");
  EXPECT_TRUE(StackHas("HTIPC not open!"));
  char b;
  EXPECT_EQ(read(raw_, &b, 1), 0);  // the peer sees the end of the stream
  EXPECT_EQ(TIPC_Writemsg(conn_, "x", 1, 0), -1);
}

TEST_F(StreamFrames, WritingToAClosedPeerFailsWithoutASignal) {
  close(raw_);
  raw_ = -1;
  std::string chunk(100000, 'w');
  long r = 0;
  for (int i = 0; i < 50 && r >= 0; ++i) r = TIPC_Writemsg(conn_, chunk.data(), 100000, 200);
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(StackHas("Error on writemsgskt!"));
}

TEST_F(StreamFrames, PeerGoneMidFrame) {
  const auto f = Frame("never finished");
  Send({f.begin(), f.begin() + 10});
  EXPECT_EQ(ReadOne(conn_, 50), "");
  close(raw_);
  raw_ = -1;
  EXPECT_EQ(ReadOne(conn_), "<err>");
  EXPECT_TRUE(StackHas("Lost Connection to peer!"));
}

// What a wait before a read must see: frames already taken from the socket, and not the
// start of one that the socket still owes the rest of.
TEST_F(StreamFrames, WaitReadableSeesBufferedFramesButNotPartialOnes) {
  EXPECT_EQ(TIPC_WaitReadable(conn_, 0), 0);
  auto two = Frame("one");
  const auto second = Frame("two");
  two.insert(two.end(), second.begin(), second.end());
  Send(two);
  EXPECT_EQ(TIPC_WaitReadable(conn_, 10000), 1);
  EXPECT_EQ(ReadOne(conn_), "one");
  EXPECT_EQ(TIPC_WaitReadable(conn_, 0), 1);  // "two" waits in the handle, not in the socket
  EXPECT_EQ(ReadOne(conn_, 0), "two");
  EXPECT_EQ(TIPC_WaitReadable(conn_, 0), 0);

  const auto f = Frame("split payload");
  for (const size_t cut : {size_t{5}, size_t{11}}) {
    const size_t from = cut == 5 ? 0 : 5;
    Send({f.begin() + static_cast<long>(from), f.begin() + static_cast<long>(cut)});
    EXPECT_EQ(TIPC_WaitReadable(conn_, 10000), 1);
    EXPECT_EQ(ReadOne(conn_, 0), "");
    EXPECT_EQ(TIPC_WaitReadable(conn_, 0), 0) << "a partial " << (cut < 8 ? "prefix" : "payload");
  }
  Send({f.begin() + 11, f.end()});
  EXPECT_EQ(TIPC_WaitReadable(conn_, 10000), 1);
  EXPECT_EQ(ReadOne(conn_), "split payload");

  close(raw_);
  raw_ = -1;
  EXPECT_EQ(TIPC_WaitReadable(conn_, 10000), 1);  // the end is for the read to report
  EXPECT_EQ(ReadOne(conn_, 0), "<err>");

  EXPECT_EQ(TIPC_WaitReadable(nullptr, 0), -1);
  TIPC_Close(conn_);
  EXPECT_EQ(TIPC_WaitReadable(conn_, 0), -1);
}

class StreamPair : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    ASSERT_TRUE(tmsgtest::Connect(p_));
  }
  tmsgtest::Pair p_;
};

TEST_F(StreamPair, PayloadsFromOneByteToSeveralMiB) {
  std::mt19937 gen(1234);
  for (long method : {0L, 1L}) {
    ASSERT_EQ(TIPC_SetMethod(p_.client, method), 0);
    ASSERT_EQ(TIPC_SetMethod(p_.server, method), 0);
    for (size_t n : {size_t{1}, size_t{100}, size_t{65528}, size_t{300000}, size_t{5u << 20}}) {
      SCOPED_TRACE(std::to_string(method) + "/" + std::to_string(n));
      std::string payload(n, '\0');
      for (auto& c : payload) c = static_cast<char>(gen() % 7);  // compressible, not trivial
      // The writer blocks on a full socket; a reader thread keeps it moving.
      std::string got;
      std::thread reader([&] { got = ReadOne(p_.server, 10000); });
      EXPECT_EQ(TIPC_Writemsg(p_.client, payload.data(), static_cast<long>(n), 5000), static_cast<long>(n));
      reader.join();
      EXPECT_EQ(got, payload);
    }
  }
}

// Each frame leaves in one call, so neither end may hold a small one back for the peer's
// delayed acknowledgement (a request forwarded through another server waited 40 ms).
TEST_F(StreamPair, BothEndsSendSmallFramesWithoutDelay) {
  for (HTIPC h : {p_.client, p_.server}) {
    int on = 0;
    socklen_t len = sizeof on;
    ASSERT_EQ(getsockopt(TIPC_GetDescriptor(h), IPPROTO_TCP, TCP_NODELAY, &on, &len), 0);
    EXPECT_NE(on, 0) << (h == p_.client ? "connecting end" : "accepted end");
  }
}

TEST_F(StreamPair, MethodMismatchFailsTheRead) {
  ASSERT_EQ(TIPC_SetMethod(p_.client, 1), 0);
  ASSERT_EQ(TIPC_Writemsg(p_.client, "plain?", 6, 1000), 6);
  ASSERT_EQ(TIPC_Writemsg(p_.client, "again", 5, 1000), 5);
  EXPECT_EQ(TIPC_SetPayloadPassword("another secret"), 0);
  ASSERT_EQ(TIPC_SetMethod(p_.server, 1), 0);
  EXPECT_EQ(ReadOne(p_.server), "<err>");
  EXPECT_TRUE(StackHas("Cannot unpack a frame"));
  TIPC_SetPayloadPassword(nullptr);
  EXPECT_EQ(ReadOne(p_.server), "again");
}

TEST_F(StreamPair, OversizedWriteIsRefused) {
  ASSERT_EQ(TIPC_SetMaxFrameLength(2048), 0);
  std::string big(4096, 'x');
  EXPECT_EQ(TIPC_Writemsg(p_.client, big.data(), 4096, 100), -1);
  EXPECT_TRUE(StackHas("exceeds the limit of 2048 bytes"));
  TIPC_SetMaxFrameLength(TIPC_DEFAULT_MAX_FRAME);
  EXPECT_EQ(TIPC_Writemsg(p_.client, big.data(), 4096, 100), 4096);  // the stream is intact
  EXPECT_EQ(ReadOne(p_.server), big);
}

// A connect in steps never waits: it starts, reports "under way" or its end, and the
// connection then carries frames like any other.
TEST(StreamConnect, InStepsEndsConnectedOrRefusedWithoutWaiting) {
  TSL_ResetStatus(1);
  HTIPC listener = tmsgtest::Listener();
  ASSERT_NE(listener, nullptr);
  const std::string open = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(tmsgtest::PortOf(listener));
  // A port nobody listens on: a socket bound and closed again.
  HTIPC gone = tmsgtest::Listener();
  const std::string closed = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(tmsgtest::PortOf(gone));
  TIPC_Free(gone);
  struct Case {
    std::string allocate, peer;
    int end;
  } const cases[] = {
      {open, open, 0},
      {open, "", 0},  // the handle's own peer
      {closed, closed, -5},
      {"SOCKET,DGRAM,PEER,127.0.0.1,0", open, -1},
      {"SOCKET,STREAM,SERVER,127.0.0.1,0", open, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allocate + " -> " + c.peer);
    HTIPC h = TIPC_Allocate(c.allocate.c_str());
    ASSERT_EQ(TIPC_Open(h), 0);
    const auto t0 = std::chrono::steady_clock::now();
    int r = TIPC_ConnectStep(h, c.peer.empty() ? nullptr : c.peer.c_str());
    const auto first = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(first, std::chrono::milliseconds(500));
    // A connect under way ends when its socket turns writable (or fails).
    const auto deadline = t0 + std::chrono::seconds(2);
    while (r == 1 && std::chrono::steady_clock::now() < deadline) {
      pollfd w{TIPC_GetDescriptor(h), POLLOUT, 0};
      ASSERT_GE(w.fd, 0);
      poll(&w, 1, 100);
      r = TIPC_ConnectStep(h, nullptr);
    }
    EXPECT_EQ(r, c.end);
    if (c.end == 0) {
      EXPECT_EQ(TIPC_ConnectStep(h, nullptr), 0);  // a connected handle stays so
      HTIPC served = nullptr;
      ASSERT_GT(TIPC_Accept(listener, &served, 2000), 0);
      ASSERT_EQ(TIPC_Writemsg(h, "stepped", 7, 1000), 7);
      EXPECT_EQ(ReadOne(served), "stepped");
      TIPC_Free(served);
    }
    TIPC_Free(h);
  }
  TIPC_Free(listener);
}

class Datagrams : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    a_ = TIPC_Allocate("SOCKET,DGRAM,PEER,127.0.0.1,0");
    b_ = TIPC_Allocate("SOCKET,DGRAM,PEER,127.0.0.1,0");
    ASSERT_EQ(TIPC_Open(a_), 0);
    ASSERT_EQ(TIPC_Open(b_), 0);
    raw_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(raw_, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
  }
  void TearDown() override {
    close(raw_);
    TIPC_Free(a_);
    TIPC_Free(b_);
  }
  void RawSendTo(HTIPC h, const std::vector<unsigned char>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(tmsgtest::PortOf(h)));
    ASSERT_EQ(sendto(raw_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
  }
  HTIPC a_ = nullptr;
  HTIPC b_ = nullptr;
  int raw_ = -1;
};

TEST_F(Datagrams, ExchangeAndReplyToTheLastSender) {
  const std::string bPort = std::to_string(tmsgtest::PortOf(b_));
  ASSERT_EQ(TIPC_Connect(a_, ("SOCKET,DGRAM,PEER,127.0.0.1," + bPort).c_str(), 0), 0);
  EXPECT_EQ(TIPC_Writemsg(a_, "ping", 4, 1000), 4);
  EXPECT_EQ(ReadOne(b_), "ping");  // read without being connected
  // b's peer text now names a's port; a reply goes back there.
  EXPECT_EQ(tmsgtest::Field(tmsgtest::Address(b_, TIPC_PEER), 5), std::to_string(tmsgtest::PortOf(a_)));
  EXPECT_EQ(tmsgtest::Field(tmsgtest::Address(b_, TIPC_PEER), 3), "PEER");
  EXPECT_EQ(TIPC_Writemsg(b_, "pong", 4, 1000), 4);
  EXPECT_EQ(ReadOne(a_), "pong");
  ASSERT_EQ(TIPC_SetMethod(a_, 1), 0);
  ASSERT_EQ(TIPC_SetMethod(b_, 1), 0);
  EXPECT_EQ(TIPC_Writemsg(a_, "packed", 6, 1000), 6);
  EXPECT_EQ(ReadOne(b_), "packed");
}

TEST_F(Datagrams, OneDatagramIsOneFrame) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  auto longer = Frame("abc");
  longer.push_back('d');
  auto shorter = Frame("abcdef");
  shorter.pop_back();
  auto badMagic = Frame("abc");
  badMagic[3] = 0;
  const Case cases[] = {
      {"length says less than sent", longer},
      {"length says more than sent (the rest never joins)", shorter},
      {"a prefix alone", Bytes().raw({0x20, 0x71, 0xD9, 0xB3}).be({100}).v},
      {"shorter than a prefix", Bytes().raw({0x20, 0x71}).v},
      {"bad magic", badMagic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawSendTo(b_, c.bytes);
    EXPECT_EQ(ReadOne(b_), "");
  }
  EXPECT_TRUE(StackHas("is not one whole frame"));
  EXPECT_TRUE(StackHas("invalid TIPC Message ID"));
  RawSendTo(b_, Frame("whole"));
  EXPECT_EQ(ReadOne(b_), "whole");
}

TEST_F(Datagrams, TooLargeForOneDatagramIsRefused) {
  ASSERT_EQ(TIPC_Connect(a_, ("SOCKET,DGRAM,PEER,127.0.0.1," + std::to_string(tmsgtest::PortOf(b_))).c_str(), 0), 0);
  std::string big(70000, 'x');
  EXPECT_EQ(TIPC_Writemsg(a_, big.data(), 70000, 100), -1);
  EXPECT_TRUE(StackHas("Datagram payload of 70000 bytes"));
  std::string ok(65000, 'y');
  EXPECT_EQ(TIPC_Writemsg(a_, ok.data(), 65000, 1000), 65000);
  EXPECT_EQ(ReadOne(b_), ok);
}

TEST_F(Datagrams, HostZeroOrEmptyMeansBroadcast) {
  // On a host without a broadcast route nothing may be sent there, so the address choice is
  // checked where it is made.
  struct Case {
    const char* peer;
    bool broadcast;
    const char* addr;
  };
  const Case cases[] = {
      {"SOCKET,DGRAM,PEER,0,12204", true, "255.255.255.255"},
      {"SOCKET,DGRAM,PEER,0.0.0.0,12204", true, "255.255.255.255"},
      {"SOCKET,DGRAM,PEER", true, "255.255.255.255"},
      {"SOCKET,DGRAM,PEER,127.0.0.1,12204", false, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    sockaddr_in out{};
    bool broadcast = false;
    ASSERT_TRUE(tmsg::DatagramDestination(c.peer, &out, &broadcast)) << c.peer;
    char ip[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &out.sin_addr, ip, sizeof ip);
    EXPECT_EQ(broadcast, c.broadcast) << c.peer;
    EXPECT_STREQ(ip, c.addr);
  }
}

}  // namespace
