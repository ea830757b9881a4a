#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loopback.h"
#include "tmsg/ipc.h"
#include "tsl/status.h"

namespace {

using tmsgtest::Address;
using tmsgtest::Field;

std::string Top() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s.text;
}

bool StackHas(const std::string& text) {
  for (const TSL_STATUS& s : tsl::StatusEntries()) {
    if (text == s.text) return true;
  }
  return false;
}

class ConnectString : public ::testing::Test {
 protected:
  void SetUp() override { TSL_ResetStatus(1); }
};

TEST_F(ConnectString, NameTables) {
  struct Case {
    long (*from)(const char*);
    int (*to)(long, char*, long);
    const char* word;
    long code;
  };
  const Case cases[] = {
      {TIPC_ClassFromName, TIPC_ClassToName, "SOCKET", 1},
      {TIPC_ClassFromName, TIPC_ClassToName, "PIPE", 2},
      {TIPC_ClassFromName, TIPC_ClassToName, "SHMEM", 3},
      {TIPC_SubClassFromName, TIPC_SubClassToName, "STREAM", 1},
      {TIPC_SubClassFromName, TIPC_SubClassToName, "DGRAM", 2},
      {TIPC_SubClassFromName, TIPC_SubClassToName, "INPUT", 3},
      {TIPC_SubClassFromName, TIPC_SubClassToName, "OUTPUT", 4},
      {TIPC_SubClassFromName, TIPC_SubClassToName, "DUPLEX", 5},
      {TIPC_RoleFromName, TIPC_RoleToName, "SERVER", 1},
      {TIPC_RoleFromName, TIPC_RoleToName, "CLIENT", 2},
      {TIPC_RoleFromName, TIPC_RoleToName, "PEER", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.from(c.word), c.code);
    std::string lower = c.word;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
    EXPECT_EQ(c.from(lower.c_str()), c.code);
    char buf[16];
    ASSERT_EQ(c.to(c.code, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, c.word);
  }
  EXPECT_EQ(TIPC_RoleFromName("enum"), 1);
  EXPECT_EQ(TIPC_ClassFromName("TCP"), -1);
  char buf[16];
  EXPECT_EQ(TIPC_RoleToName(4, buf, sizeof buf), -1);
  EXPECT_EQ(TIPC_ClassToName(9, buf, sizeof buf), -1);
  EXPECT_EQ(TIPC_SubClassToName(1, buf, 3), -1);  // no room for the word
}

TEST_F(ConnectString, AllocatesEverySocketKindAndRole) {
  struct Case {
    const char* cs;
    long subclass;
    long role;
    const char* host;
    const char* peer;
  };
  const Case cases[] = {
      {"SOCKET,STREAM,ENUM,0,12204", 1, 1, "SOCKET,STREAM,ENUM,0,12204", ""},
      {"SOCKET,STREAM,SERVER,127.0.0.1,12203", 1, 1, "SOCKET,STREAM,SERVER,127.0.0.1,12203", ""},
      {"SOCKET,STREAM,CLIENT,127.0.0.1,12203", 1, 2, "", "SOCKET,STREAM,CLIENT,127.0.0.1,12203"},
      {"SOCKET,STREAM,PEER,127.0.0.1,1", 1, 3, "SOCKET,STREAM,PEER,127.0.0.1,1", ""},
      {"socket, dgram ,peer", 2, 3, "socket, dgram ,peer", ""},
      {"SOCKET\tDGRAM  SERVER,,,127.0.0.1", 2, 1, "SOCKET\tDGRAM  SERVER,,,127.0.0.1", ""},
      {"SOCKET,DGRAM,CLIENT,127.0.0.1,5", 2, 2, "", "SOCKET,DGRAM,CLIENT,127.0.0.1,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cs);
    HTIPC h = TIPC_Allocate(c.cs);
    ASSERT_FALSE(TIPC_IsBadPointer(h));
    EXPECT_EQ(TIPC_GetClass(h), TIPC_CLASS_SOCKET);
    EXPECT_EQ(Address(h, TIPC_HOST), c.host);
    EXPECT_EQ(Address(h, TIPC_PEER), c.peer);
    EXPECT_EQ(TIPC_GetMethod(h), 0);
    EXPECT_EQ(TIPC_GetRecordMode(h), 0);
    EXPECT_EQ(TIPC_Free(h), 0);
  }
}

TEST_F(ConnectString, RefusesOtherClassesSubclassesAndRoles) {
  struct Case {
    const char* cs;
    const char* first;  // the older entry
    const char* last;
  };
  const Case cases[] = {
      {"PIPE,STREAM,CLIENT,h,1", "Cannot allocate TIPC, PIPE is an invalid type", nullptr},
      {"shmem,STREAM,CLIENT,h,1", "Cannot allocate TIPC, SHMEM is an invalid type", nullptr},
      {"", "Cannot allocate TIPC,  is an invalid type", nullptr},
      {"SOCKET,DUPLEX,CLIENT,h,1", "Invalid Class DUPLEX in address!", "Cannot allocate TIPC"},
      {"SOCKET,INPUT,CLIENT,h,1", "Invalid Class INPUT in address!", "Cannot allocate TIPC"},
      {"SOCKET,STREAM,BOSS,h,1", "Invalid SubClass BOSS in address!", "Cannot allocate TIPC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cs);
    TSL_ResetStatus(1);
    HTIPC h = TIPC_Allocate(c.cs);
    EXPECT_EQ(h, reinterpret_cast<HTIPC>(-1));
    auto entries = tsl::StatusEntries();
    ASSERT_EQ(entries.size(), c.last ? 2u : 1u);
    EXPECT_STREQ(entries.back().text, c.first);
    if (c.last) {
      EXPECT_STREQ(entries.front().text, c.last);
    }
  }
}

TEST_F(ConnectString, BadHandlesAreRefusedFirst) {
  HTIPC bad[] = {nullptr, reinterpret_cast<HTIPC>(-1), reinterpret_cast<HTIPC>(-99)};
  for (HTIPC h : bad) {
    TSL_ResetStatus(1);
    EXPECT_EQ(TIPC_Open(h), -1);
    EXPECT_EQ(Top(), "Null HTIPC!");
    EXPECT_EQ(TIPC_Close(h), -1);
    EXPECT_EQ(Top(), "Bad HTIPC passed!");
    EXPECT_EQ(TIPC_Writemsg(h, "x", 1, 0), -1);
    EXPECT_EQ(Top(), "Invalid HTIPC!");
    EXPECT_EQ(TIPC_Free(h), -1);
    EXPECT_EQ(TIPC_GetClass(h), -1);
    EXPECT_EQ(TIPC_IsRemote(h), -1);
  }
}

TEST_F(ConnectString, GetAddressTruncation) {
  const std::string cs = "SOCKET,STREAM,SERVER,10.1.1.5,12203";  // 35 characters
  HTIPC h = TIPC_Allocate(cs.c_str());
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  char buf[64];
  EXPECT_EQ(TIPC_GetAddress(h, TIPC_HOST, buf, static_cast<long>(cs.size())), -1);
  EXPECT_EQ(Top(), "Address Truncated. Size needed = 35");
  EXPECT_EQ(std::string(buf), cs.substr(0, cs.size() - 1));
  EXPECT_EQ(TIPC_GetAddress(h, TIPC_HOST, buf, static_cast<long>(cs.size()) + 1), 0);
  EXPECT_EQ(std::string(buf), cs);
  EXPECT_EQ(TIPC_GetAddress(h, TIPC_PEER, buf, sizeof buf), 0);  // absent: empty
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(TIPC_GetAddress(h, 7, buf, sizeof buf), -1);
  EXPECT_EQ(Top(), "TIPC_PEER or TIPC_HOST not passed!");

  const char bytes[] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(TIPC_SetAddress(h, TIPC_PEER, bytes, 3), 0);
  EXPECT_EQ(Address(h, TIPC_PEER), "abc");
  EXPECT_EQ(TIPC_SetAddress(h, 5, bytes, 3), -1);
  TIPC_Free(h);
}

TEST_F(ConnectString, ClientConnectStringOfAServer) {
  HTIPC h = TIPC_Allocate("SOCKET,STREAM,SERVER,10.1.1.5,12203");
  char buf[200];
  ASSERT_EQ(TIPC_GetClientConnectString(h, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "SOCKET,STREAM,CLIENT,10.1.1.5,12203");
  TIPC_Free(h);

  HTIPC c = TIPC_Allocate("SOCKET,STREAM,CLIENT,10.1.1.5,12203");
  EXPECT_EQ(TIPC_GetClientConnectString(c, buf, sizeof buf), -1);
  EXPECT_EQ(Top(), "HIPC passed in is not a SERVER subclass!");
  TIPC_Free(c);
}

TEST_F(ConnectString, DefaultPortFallsBackWithoutAServiceEntry) {
  // The test machine has no "vzkserver" entry in its services database.
  HTIPC h = TIPC_Allocate("SOCKET,STREAM,CLIENT,127.0.0.1,1");
  long port = -1;
  EXPECT_EQ(TIPC_GetDefaultPort(h, &port), 0);
  EXPECT_EQ(port, TIPC_DEFAULT_PORT);
  EXPECT_EQ(TIPC_GetDefaultPort(nullptr, &port), -1);
  EXPECT_EQ(Top(), "Null HTIPC!");
  TIPC_Free(h);
}

TEST_F(ConnectString, MethodAndStateChecks) {
  HTIPC h = TIPC_Allocate("SOCKET,STREAM,SERVER,127.0.0.1,0");
  EXPECT_EQ(TIPC_SetMethod(h, 1), -1);
  EXPECT_EQ(Top(), "HTIPC not open!");
  EXPECT_EQ(TIPC_Connect(h, nullptr, 0), -1);
  EXPECT_EQ(Top(), "HTIPC not open!");
  ASSERT_EQ(TIPC_Open(h), 0);
  EXPECT_EQ(TIPC_Open(h), -1);
  EXPECT_EQ(Top(), "HTIPC already open!");
  EXPECT_EQ(TIPC_SetMethod(h, 2), -1);
  EXPECT_EQ(Top(), "Error in encryption method value");
  EXPECT_EQ(TIPC_GetMethod(h), 0);
  EXPECT_EQ(TIPC_SetMethod(h, 1), 0);
  EXPECT_EQ(TIPC_GetMethod(h), 1);
  // Bound: the host text names the real address and port.
  const std::string host = Address(h, TIPC_HOST);
  EXPECT_EQ(Field(host, 1) + "," + Field(host, 2) + "," + Field(host, 3) + "," + Field(host, 4),
            "SOCKET,STREAM,SERVER,127.0.0.1");
  EXPECT_GT(std::stoi(Field(host, 5)), 0);
  EXPECT_EQ(TIPC_Readmsg(h, nullptr, 0), reinterpret_cast<TIPC_MSG*>(-1));
  EXPECT_EQ(Top(), "HTIPC not connected!");
  EXPECT_EQ(TIPC_Close(h), 0);
  EXPECT_EQ(TIPC_Close(h), -1);
  EXPECT_EQ(Top(), "Closing socket which is already closed.");
  TIPC_Free(h);
}

TEST_F(ConnectString, BadPortAndBindFailures) {
  HTIPC h = TIPC_Allocate("SOCKET,STREAM,SERVER,127.0.0.1,70000");
  EXPECT_EQ(TIPC_Open(h), -1);
  EXPECT_EQ(Top(), "Invalid port 70000 in address!");
  TIPC_Free(h);

  HTIPC a = tmsgtest::Listener();
  ASSERT_NE(a, nullptr);
  HTIPC b = TIPC_Allocate(("SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(tmsgtest::PortOf(a))).c_str());
  HTIPC a2 = TIPC_Allocate("SOCKET,STREAM,SERVER,192.0.2.1,1");  // not an address of this host
  EXPECT_EQ(TIPC_Open(a2), -1);
  EXPECT_TRUE(StackHas("Socket error (10049) binding to 192.0.2.1:1; msg=none"));
  TIPC_Free(a2);
  TIPC_Free(b);
  TIPC_Free(a);
}

TEST_F(ConnectString, APortIsNeverBoundTwice) {
  // Neither a listening stream port nor a datagram port is shared by two sockets (two
  // servers would otherwise split one port's traffic between them).
  for (const char* kind : {"STREAM", "DGRAM"}) {
    SCOPED_TRACE(kind);
    HTIPC a = tmsgtest::Listener(kind);
    ASSERT_NE(a, nullptr);
    const std::string port = std::to_string(tmsgtest::PortOf(a));
    HTIPC b = TIPC_Allocate((std::string("SOCKET,") + kind + ",SERVER,127.0.0.1," + port).c_str());
    EXPECT_EQ(TIPC_Open(b), -1);
    EXPECT_TRUE(StackHas("Socket error (10048) binding to 127.0.0.1:" + port + "; msg=none")) << Top();
    TIPC_Free(b);
    TIPC_Free(a);
  }
}

TEST_F(ConnectString, IsRemoteComparesHostFields) {
  HTIPC h = TIPC_Allocate("SOCKET,STREAM,CLIENT,127.0.0.1,1");
  struct Case {
    const char* host;
    const char* peer;
    int remote;
  };
  const Case cases[] = {
      {"SOCKET,STREAM,CLIENT,127.0.0.1,5", "SOCKET,STREAM,SERVER,127.0.0.1,6", 0},
      {"SOCKET,STREAM,CLIENT,127.0.0.1,5", "SOCKET,STREAM,SERVER,qorhost,6", 1},
      {"SOCKET,STREAM,CLIENT,0,5", "SOCKET,STREAM,SERVER,qorhost,6", 0},
      {"SOCKET,STREAM,CLIENT,127.0.0.1,5", "SOCKET,STREAM,SERVER,0.0.0.0,6", 0},
  };
  for (const Case& c : cases) {
    TIPC_SetAddress(h, TIPC_HOST, c.host, static_cast<long>(std::strlen(c.host)));
    TIPC_SetAddress(h, TIPC_PEER, c.peer, static_cast<long>(std::strlen(c.peer)));
    EXPECT_EQ(TIPC_IsRemote(h), c.remote) << c.peer;
  }
  TIPC_Free(h);
}

TEST_F(ConnectString, ConnectAndAcceptRewriteAddresses) {
  tmsgtest::Pair p;
  ASSERT_TRUE(tmsgtest::Connect(p));
  const std::string port = std::to_string(tmsgtest::PortOf(p.listener));
  // The client keeps the connect string it was given as its peer text.
  EXPECT_EQ(Address(p.client, TIPC_PEER), "SOCKET,STREAM,CLIENT,127.0.0.1," + port);
  EXPECT_EQ(Field(Address(p.client, TIPC_HOST), 3), "CLIENT");
  EXPECT_EQ(Field(Address(p.server, TIPC_PEER), 3), "CLIENT");
  EXPECT_EQ(Field(Address(p.server, TIPC_PEER), 5), Field(Address(p.client, TIPC_HOST), 5));
  EXPECT_EQ(TIPC_IsRemote(p.client), 0);
}

TEST_F(ConnectString, RefusedConnectGivesMinusFive) {
  HTIPC l = tmsgtest::Listener();
  const int port = tmsgtest::PortOf(l);
  TIPC_Free(l);  // nobody listens there now
  HTIPC c = TIPC_Allocate(("SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port)).c_str());
  ASSERT_EQ(TIPC_Open(c), 0);
  EXPECT_EQ(TIPC_Connect(c, nullptr, 2000), -5);
  EXPECT_EQ(Top(), "ConnectClientOrPeerSkt Failed!");
  TIPC_Free(c);
}

TEST_F(ConnectString, ServerHandleBecomesItsOnlyClientsConnection) {
  HTIPC s = TIPC_Allocate("SOCKET,STREAM,SERVER,127.0.0.1,0");
  ASSERT_EQ(TIPC_Open(s), 0);
  const int port = tmsgtest::PortOf(s);
  EXPECT_EQ(TIPC_Connect(s, nullptr, 50), -2);  // no client yet
  EXPECT_TRUE(StackHas("ConnectServerSkt Timed out!"));
  HTIPC c = TIPC_Allocate(("SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port)).c_str());
  ASSERT_EQ(TIPC_Open(c), 0);
  ASSERT_EQ(TIPC_Connect(c, nullptr, 2000), 0);
  ASSERT_EQ(TIPC_Connect(s, nullptr, 2000), 0);
  ASSERT_EQ(TIPC_Writemsg(c, "hello", 5, 1000), 5);
  TIPC_MSG* m = TIPC_Readmsg(s, nullptr, 2000);
  ASSERT_FALSE(TIPC_IsBadPointer(m));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(TIPC_GetMsgData(m)), TIPC_GetMsgSize(m)), "hello");
  TIPC_FreeMsg(m);
  TIPC_Free(c);
  TIPC_Free(s);
}

TEST_F(ConnectString, LocalAddressStandsInForHostNames) {
  EXPECT_EQ(TIPC_SetLocalAddress("not-dotted"), -1);
  HTIPC l = tmsgtest::Listener();
  ASSERT_EQ(TIPC_SetLocalAddress("127.0.0.1"), 0);
  // A peer named by a host name goes to the local address instead of being resolved.
  HTIPC c = TIPC_Allocate(("SOCKET,STREAM,CLIENT,no-such-host.invalid," +
                           std::to_string(tmsgtest::PortOf(l))).c_str());
  ASSERT_EQ(TIPC_Open(c), 0);
  EXPECT_EQ(TIPC_Connect(c, nullptr, 2000), 0);
  EXPECT_EQ(TIPC_IsRemote(c), 1);  // the names still differ
  EXPECT_EQ(TIPC_SetLocalAddress(nullptr), 0);
  HTIPC c2 = TIPC_Allocate(("SOCKET,STREAM,CLIENT,no-such-host.invalid," +
                            std::to_string(tmsgtest::PortOf(l))).c_str());
  ASSERT_EQ(TIPC_Open(c2), 0);
  EXPECT_EQ(TIPC_Connect(c2, nullptr, 2000), -1);
  EXPECT_TRUE(StackHas("Address no-such-host.invalid returns INADDR_NONE!"));
  TIPC_Free(c2);
  TIPC_Free(c);
  TIPC_Free(l);
}

TEST_F(ConnectString, HostAddressList) {
  unsigned char* list = nullptr;
  ASSERT_EQ(TIPC_GetHostAddressList(nullptr, &list), 0);
  ASSERT_NE(list, nullptr);
  int32_t count = 0;
  std::memcpy(&count, list, 4);
  ASSERT_GE(count, 1);
  const char* first = reinterpret_cast<const char*>(list + 4);
  EXPECT_GT(strnlen(first, 64), 6u);
  std::free(list);
}

}  // namespace
