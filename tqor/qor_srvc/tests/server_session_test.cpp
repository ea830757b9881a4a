// Sessions against the real server: logins, resolves, commands, routing between clients,
// events and statuses, the message trace, the not-logged-in rules and the login deadline.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server_session_fixture.h"
#include "tqor/server_sessions.h"
#include "tsl/cfg.h"
#include "tsl/log.h"

namespace {

// Whether nothing came to c ahead of the answer to a round trip made now: the server takes
// messages in order, so whatever it sent c before is queued ahead of that answer.
bool NothingQueued(Client& c) {
  TMSG_TRIPLE t{};
  if (TSESS_ResolveObject(c.get(), "QORT", &t, 30000) != 0) return false;
  TIPC_MSG* m = c.Next(0);
  if (m == nullptr) return true;
  TSESS_FreeMessage(m);
  return false;
}

class ServerSession : public ::testing::Test {
 protected:
  void SetUp() override { server_.Start(); }
  QorServer server_;
};

TEST_F(ServerSession, ClientLoginResolveCommandAndLogoff) {
  Client admin;
  // Capitals in the login id: the session is named in lower case and found by any case.
  ASSERT_EQ(admin.Login(server_, "ADMIN", kAdminPassword), 0);
  const TMSG_TRIPLE own = admin.own();
  EXPECT_EQ(own.w[0], kQorId);
  EXPECT_GT(own.w[1], 0);
  char reply[64] = {};
  TSESS_GetLoginReply(admin.get(), reply, sizeof reply);
  EXPECT_STREQ(reply, "QORT");

  struct Resolve {
    const char* path;
    int rc;
    TMSG_TRIPLE want;
  };
  const Resolve cases[] = {
      {"QORT", 0, {{kQorId, 0, 0}}},
      {"qort.admin", 0, {{kQorId, own.w[1], 0}}},
      {".ADMIN", 0, {{kQorId, own.w[1], 0}}},
      {".nosuchagent", -1, {}},
      {".", -1, {}},
  };
  for (const auto& c : cases) {
    TMSG_TRIPLE got{};
    EXPECT_EQ(TSESS_ResolveObject(admin.get(), c.path, &got, 5000), c.rc) << c.path;
    if (c.rc == 0) {
      EXPECT_EQ(got.w[0], c.want.w[0]) << c.path;
      EXPECT_EQ(got.w[1], c.want.w[1]) << c.path;
    }
  }

  // A command is answered (here by a status): no time-out.
  const TMSG_TRIPLE qor{{kQorId, 0, 0}};
  const int rc = TSESS_ExecuteCommand(admin.get(), &qor, "NOSUCHCOMMAND 1 2", 5000, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(rc, -1);

  EXPECT_EQ(TSESS_Logoff(admin.get(), 5000), 0);
  EXPECT_TRUE(server_.tree().WaitForLog("Disconnect:Logoff Succeeded for Session admin!")) << server_.tree().log();
}

TEST_F(ServerSession, WrongPasswordsAndUnknownUsersAreRefused) {
  struct Case {
    const char* id;
    const char* password;
    long type;
    const char* logged;
  };
  const Case cases[] = {
      {"ADMIN", "wrong", TSESS_LOGIN_CLIENT, "Disconnect: Login Failed for admin!"},
      {"nobody", "x", TSESS_LOGIN_CLIENT, "Disconnect: Login Failed for nobody!"},
      // An agent login under a name that is no agent is refused even with a user's password.
      {"ops1", "ops-secret", TSESS_LOGIN_AGENT, "Disconnect: Login Failed for ops1!"},
  };
  for (const auto& c : cases) {
    Client cl;
    EXPECT_NE(cl.Login(server_, c.id, c.password, c.type), 0) << c.id;
    EXPECT_TRUE(server_.tree().WaitForLog(c.logged)) << c.logged;
  }
  // The refused ones do not hold the server from the next one.
  Client ok;
  EXPECT_EQ(ok.Login(server_, "ops1", "ops-secret"), 0);
}

TEST_F(ServerSession, ConnectNegotiationAndPayloadMethodOne) {
  struct Case {
    const char* offer;
    int32_t want;
  };
  // Against the defaults (MustEncryptFlag 1, empty EncryptList).
  const Case cases[] = {{"1 1 ", 1}, {"0 0", -1}, {"1 0 1", 1}, {"garbage", -1}};
  for (const auto& c : cases) {
    RawClient raw(server_);
    char text[128] = {};
    std::strncpy(text, c.offer, sizeof text - 1);
    ASSERT_GT(raw.Send(TMSG_TYPE_CONNECT, {}, {}, text, sizeof text), 0);
    TIPC_MSG* m = raw.Next();
    ASSERT_NE(m, nullptr) << c.offer;
    const TMSG_HEADER hd = HeaderOf(m);
    EXPECT_EQ(hd.type, TMSG_TYPE_ENCRYPT);
    EXPECT_EQ(hd.cmdId.session, 11);
    TMSG_ConvertData(TMSG_GetHeader(m));
    int32_t method = 0;
    std::memcpy(&method, TMSG_GetDataPtr(TMSG_GetHeader(m)), 4);
    TMSG_FreeMessage(m);
    EXPECT_EQ(method, c.want) << c.offer;
    // Both sides then use the agreed method (or keep method 0): a login goes through.
    if (method == 1) {
      ASSERT_EQ(TIPC_SetMethod(raw.ipc(), 1), 0);
    }
    ASSERT_GT(raw.Login("ops1", "ops-secret"), 0);
    m = raw.Next();
    ASSERT_NE(m, nullptr) << c.offer;
    EXPECT_EQ(HeaderOf(m).type, TMSG_TYPE_LOGIN_RTN);
    EXPECT_EQ(StatusOf(m).rc, 0);
    TMSG_FreeMessage(m);
  }
}

TEST_F(ServerSession, MessagesAreRoutedByDestinationAndTheSenderIsSetByTheServer) {
  Client a, b;
  ASSERT_EQ(a.Login(server_, "ops1", "ops-secret"), 0);
  ASSERT_EQ(b.Login(server_, "ADMIN", kAdminPassword), 0);
  const TMSG_TRIPLE ta = a.own(), tb = b.own();
  TMSG_TRIPLE found{};
  ASSERT_EQ(TSESS_ResolveObject(a.get(), "QORT.admin", &found, 5000), 0);
  EXPECT_EQ(found.w[1], tb.w[1]);

  // A claims to be someone else: B sees A's own QorID and session id, A's object word.
  const TMSG_TRIPLE forged{{99, 12345, 5}};
  const TMSG_TRIPLE toB{{kQorId, tb.w[1], 3}};
  TMSG_CMDID id{};
  ASSERT_GT(TSESS_SendMessage(a.get(), TMSG_TYPE_COMMAND, &id, &forged, 1, &toB, 6, "hello", 5000), 0);
  TIPC_MSG* m = b.Next();
  ASSERT_NE(m, nullptr);
  TMSG_HEADER hd = HeaderOf(m);
  EXPECT_EQ(hd.type, TMSG_TYPE_COMMAND);
  EXPECT_EQ(hd.sender.w[0], kQorId);
  EXPECT_EQ(hd.sender.w[1], ta.w[1]);
  EXPECT_EQ(hd.sender.w[2], 5);
  EXPECT_EQ(DataOf(m), std::string("hello", 6));
  // B answers A with a status to the sender of the request.
  TSL_STATUS st{};
  st.rc = -5;
  std::strcpy(st.text, "done by b");
  ASSERT_EQ(TSESS_SendStatus(b.get(), m, &st, nullptr), 0);
  TSESS_FreeMessage(m);
  m = a.Next();
  ASSERT_NE(m, nullptr);
  hd = HeaderOf(m);
  EXPECT_EQ(hd.type, TMSG_TYPE_STATUS);
  EXPECT_EQ(hd.cmdId.sequence, id.sequence);
  EXPECT_EQ(hd.sender.w[1], tb.w[1]);
  EXPECT_EQ(StatusOf(m).rc, -5);
  EXPECT_STREQ(StatusOf(m).text, "done by b");
  TSESS_FreeMessage(m);

  // A message to an unknown QOR comes back as a RELEASE from that address.
  const TMSG_TRIPLE far{{55, 1, 0}};
  ASSERT_GT(TSESS_SendMessage(a.get(), TMSG_TYPE_COMMAND, nullptr, nullptr, 1, &far, 4, "abc", 5000), 0);
  m = a.Next();
  ASSERT_NE(m, nullptr);
  hd = HeaderOf(m);
  EXPECT_EQ(hd.type, TMSG_TYPE_COMMAND);
  EXPECT_EQ(hd.sender.w[0], 55);
  EXPECT_EQ(DataOf(m), std::string("RELEASE", 8));
  TSESS_FreeMessage(m);

  // A status to the QOR itself is logged and not answered; a message to a session that
  // is not there is dropped.
  TSL_STATUS note{};
  note.rc = -7;
  std::strcpy(note.text, "a note for the qor");
  const TMSG_TRIPLE qor{{kQorId, 0, 0}};
  ASSERT_GT(TSESS_SendMessage(a.get(), TMSG_TYPE_STATUS, nullptr, nullptr, 1, &qor, 140, &note, 5000), 0);
  const TMSG_TRIPLE gone{{kQorId, 424242, 0}};
  ASSERT_GT(TSESS_SendMessage(a.get(), TMSG_TYPE_COMMAND, nullptr, nullptr, 1, &gone, 4, "abc", 5000), 0);
  EXPECT_TRUE(server_.tree().WaitForLog("lRc = -7: a note for the qor")) << server_.tree().log();
  EXPECT_TRUE(server_.tree().WaitForLog("Could not find session with message (501)"));
  EXPECT_TRUE(NothingQueued(a));

  // When B logs off, A is told with a RELEASE from B's address.
  ASSERT_EQ(TSESS_Logoff(b.get(), 5000), 0);
  m = a.Next();
  ASSERT_NE(m, nullptr);
  hd = HeaderOf(m);
  EXPECT_EQ(hd.sender.w[1], tb.w[1]);
  EXPECT_EQ(DataOf(m), std::string("RELEASE", 8));
  TSESS_FreeMessage(m);
}

TEST_F(ServerSession, EventsReachTheAlerterFromClientsAndAlertDatagrams) {
  Client alerter, sender;
  ASSERT_EQ(alerter.Login(server_, "alerter", "al-secret"), 0);
  ASSERT_EQ(sender.Login(server_, "ops1", "ops-secret"), 0);
  TMSG_CMDID id{};
  ASSERT_EQ(TSESS_SendAlertEvent(sender.get(), "disk.c", 2, 1000, "DISK_FULL", "k1", "Disk is full", 0, &id), 0);
  TIPC_MSG* m = alerter.Next();
  ASSERT_NE(m, nullptr);
  TMSG_HEADER hd = HeaderOf(m);
  EXPECT_EQ(hd.type, TMSG_TYPE_EVENT);
  EXPECT_EQ(hd.sender.w[1], sender.own().w[1]);
  const std::string ev = DataOf(m);
  EXPECT_NE(ev.find("DISK.C"), std::string::npos);
  EXPECT_NE(ev.find("Disk is full"), std::string::npos);
  TSESS_FreeMessage(m);

  // An alert datagram on the enumeration port becomes an event from the QOR itself.
  const std::string log = server_.tree().log();
  const size_t at = log.find("Added Listener at address SOCKET,DGRAM,SERVER,127.0.0.1,");
  ASSERT_NE(at, std::string::npos);
  const int dport = std::stoi(log.substr(at + std::strlen("Added Listener at address SOCKET,DGRAM,SERVER,127.0.0.1,")));
  HTIPC d = TIPC_Allocate("SOCKET,DGRAM,PEER,127.0.0.1,0");
  ASSERT_EQ(TIPC_Open(d), 0);
  ASSERT_EQ(TIPC_Connect(d, ("SOCKET,DGRAM,PEER,127.0.0.1," + std::to_string(dport)).c_str(), 0), 0);
  // An enumeration request is answered with this QOR's description.
  const char request[] = "TSESS_QOR_REQUEST";
  ASSERT_GT(TIPC_Writemsg(d, request, sizeof request, 1000), 0);
  TIPC_MSG* answer = nullptr;
  for (int i = 0; i < 50 && (answer == nullptr || TIPC_IsBadPointer(answer)); ++i) answer = TIPC_Readmsg(d, nullptr, 100);
  ASSERT_FALSE(TIPC_IsBadPointer(answer));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer->data)),
            "TSESS_QOR_REPLY,1,QORT,DEFAULT,        7,SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(server_.port()));
  TIPC_FreeMsg(answer);
  struct Datagram {
    std::string text;
    bool delivered;
  };
  const Datagram grams[] = {
      {"TSESS_ALERTSEND_SEND EVENT_OBJECT=net.link;EVENT_ID=LINK_DOWN;EVENT_TEXT={Link lost}", true},
      {"TSESS_ALERTSEND_SEND EVENT_OBJECT=net.link;EVENT_ID=NO_TEXT", false},
      {"TSESS_QOR_NONSENSE whatever", false},
  };
  for (const auto& g : grams) {
    ASSERT_GT(TIPC_Writemsg(d, g.text.c_str(), static_cast<long>(g.text.size() + 1), 1000), 0);
    m = alerter.Next(g.delivered ? 5000 : 500);
    EXPECT_EQ(m != nullptr, g.delivered) << g.text;
    if (m == nullptr) continue;
    hd = HeaderOf(m);
    EXPECT_EQ(hd.type, TMSG_TYPE_EVENT);
    EXPECT_EQ(hd.sender.w[1], 0);
    EXPECT_NE(DataOf(m).find("NET.LINK"), std::string::npos);
    EXPECT_NE(DataOf(m).find("Link lost"), std::string::npos);
    TSESS_FreeMessage(m);
  }
  EXPECT_TRUE(server_.tree().WaitForLog("Could not get event text from UDP alert message."));
  TIPC_Close(d);
  TIPC_Free(d);
}

TEST_F(ServerSession, MessageTraceMasksPasswords) {
  const std::string cfgPath = server_.tree().root() + "/client.cfg";
  HCFG cfg = TSL_CfgOpen(cfgPath.c_str(), TSL_CFG_READWRITE);
  const int32_t on = 1, all = -1;
  TSL_CfgWrite(cfg, "LOGFILE/DEFAULT", "LOGGING", T_LONG, 4, &on);
  TSL_CfgWrite(cfg, "LOGFILE/DEFAULT", "PATH", T_STRING, static_cast<long>(server_.tree().root().size() + 1),
               server_.tree().root().c_str());
  TSL_CfgWrite(cfg, "LOGFILE/DEFAULT", "MSGTRACE", T_LONG, 4, &on);
  TSL_CfgWrite(cfg, "LOGFILE/DEFAULT", "MSGTRACEBYTES", T_LONG, 4, &all);
  TSL_LOG* log = TSL_LogOpen(cfg, "CLITRACE");
  ASSERT_FALSE(log == nullptr || reinterpret_cast<intptr_t>(log) == -1);
  {
    Client c;
    TSESS_SetConfig(c.get(), cfg);
    TSESS_SetTraceLog(c.get(), log);
    ASSERT_EQ(c.Login(server_, "ADMIN", kAdminPassword), 0);
    const TMSG_TRIPLE qor{{kQorId, 0, 0}};
    TSESS_ExecuteCommand(c.get(), &qor, "ADD USER tracy PASSWORD Tr4ceSecret", 5000, nullptr, nullptr, nullptr, nullptr);
  }
  TSL_LogClose(log);
  TSL_CfgClose(cfg);
  std::string trace;
  for (const auto& e : fs::directory_iterator(server_.tree().root()))
    if (e.path().filename().string().rfind("CLITRACE", 0) == 0) trace += ReadAll(e.path().string());
  ASSERT_FALSE(trace.empty());
  EXPECT_NE(trace.find("ADD USER tracy PASSWORD"), std::string::npos) << trace;
  EXPECT_EQ(trace.find(kAdminPassword), std::string::npos) << trace;
  // Neither the request nor the server's answer, which quotes it, shows the password.
  EXPECT_EQ(trace.find("Tr4ceSecret"), std::string::npos) << trace;
}

TEST_F(ServerSession, SessionsNotLoggedInMayOnlyLogIn) {
  struct Case {
    long type;
    TMSG_TRIPLE to;
    const char* logged;
  };
  const Case cases[] = {
      {TMSG_TYPE_COMMAND, {{kQorId, 0, 0}}, "Disconnected Session: Not logged in and sent bad message type!"},
      {TMSG_TYPE_RESOLVE, {{0, 0, 0}}, "Disconnect: Not logged in, sent ResolveObject message type!"},
      {TMSG_TYPE_SHUTDOWN, {{0, 0, 0}}, "Disconnect: Not logged in and sent Shutdown message type!"},
      {TMSG_TYPE_ENUMOBJNAMES, {{0, 0, 0}}, "Disconnect: Not logged in and sent EnumObjNames message type!"},
      {TMSG_TYPE_COMMAND, {{kQorId, 99999, 0}}, "Disconnect: Not logged in and sent pass through message!"},
      {TMSG_TYPE_COMMAND, {{55, 1, 0}}, "Disconnect: Not logged in and sent pass through message!"},
  };
  Client target;
  ASSERT_EQ(target.Login(server_, "ops1", "ops-secret"), 0);
  for (const auto& c : cases) {
    RawClient raw(server_);
    TMSG_TRIPLE to = c.to;
    if (to.w[1] == 99999) to.w[1] = target.own().w[1];
    ASSERT_GT(raw.Send(c.type, {}, to, "QORT", 5), 0);
    EXPECT_TRUE(raw.ClosedWithin(5000)) << c.logged;
    EXPECT_TRUE(server_.tree().WaitForLog(c.logged)) << c.logged;
  }
  // Nothing reached the logged-in session.
  EXPECT_TRUE(NothingQueued(target));
  EXPECT_TRUE(server_.Alive());
}

TEST_F(ServerSession, ShutdownNeedsTheAdministratorCapability) {
  const TMSG_TRIPLE qor{{kQorId, 0, 0}};
  {
    Client user;
    ASSERT_EQ(user.Login(server_, "ops1", "ops-secret"), 0);
    TMSG_CMDID id{};
    ASSERT_GT(TSESS_SendMessage(user.get(), TMSG_TYPE_SHUTDOWN, &id, nullptr, 1, &qor, 0, nullptr, 5000), 0);
    TIPC_MSG* m = user.Next();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(HeaderOf(m).type, TMSG_TYPE_STATUS);
    EXPECT_EQ(StatusOf(m).rc, -1);
    EXPECT_STREQ(StatusOf(m).text, "Shutdown Request Failed!");
    TSESS_FreeMessage(m);
  }
  EXPECT_TRUE(server_.tree().WaitForLog("administrator capability is needed"));
  EXPECT_TRUE(server_.Alive());
  Client admin;
  ASSERT_EQ(admin.Login(server_, "ADMIN", kAdminPassword), 0);
  TMSG_CMDID id{};
  ASSERT_GT(TSESS_SendMessage(admin.get(), TMSG_TYPE_SHUTDOWN, &id, nullptr, 1, &qor, 0, nullptr, 5000), 0);
  TIPC_MSG* m = admin.Next();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(StatusOf(m).rc, 0);
  EXPECT_STREQ(StatusOf(m).text, "Shutdown Accepted!");
  TSESS_FreeMessage(m);
  EXPECT_EQ(server_.Finish(20000), 0);
  EXPECT_NE(server_.tree().log().find("Zelko Varnosk Qor Service stopped."), std::string::npos);
}

TEST_F(ServerSession, SigtermEndsTheLoopWithSessionsOpen) {
  Client a, b;
  ASSERT_EQ(a.Login(server_, "ops1", "ops-secret"), 0);
  ASSERT_EQ(b.Login(server_, "ADMIN", kAdminPassword), 0);
  RawClient silent(server_);
  EXPECT_EQ(server_.Stop(), 0);
  const std::string log = server_.tree().log();
  EXPECT_NE(log.find("VZK Qor Service Stop Requested!"), std::string::npos) << log;
  EXPECT_NE(log.find("Zelko Varnosk Qor Service stopped."), std::string::npos);
  EXPECT_TRUE(silent.ClosedWithin(2000));
}

TEST(ChooseMethod, AgreementRules) {
  struct Case {
    long ownHighest, peerHighest, ownMust, peerMust;
    std::vector<long> own, peer;
    long want;
  };
  const Case cases[] = {
      {1, 0, 1, 1, {}, {}, -1},        // nothing at or below the smaller highest method
      {1, 1, 1, 1, {}, {}, 1},         // both must, both lists empty
      {1, 1, 1, 1, {1}, {0}, -1},      // both must, nothing in common
      {1, 1, 1, 1, {0, 1}, {1}, 1},    // the first common one in the own order
      {1, 1, 0, 0, {1}, {0}, 1},       // neither must: 1 without a common one
      {1, 1, 1, 0, {}, {0}, 1},        // own must, own list empty, peer's first is 0
      {1, 1, 1, 0, {0}, {}, 0},        // own must, peer list empty: own first, 0 included
      {1, 1, 0, 1, {}, {0}, 0},        // peer must, own list empty: peer's first
      {1, 1, 0, 1, {2}, {}, 1},        // peer must, own first above the limit: 1
  };
  for (const auto& c : cases)
    EXPECT_EQ(TQOR_ChooseMethod(c.ownHighest, c.peerHighest, c.ownMust, c.peerMust, static_cast<long>(c.own.size()),
                                c.own.data(), static_cast<long>(c.peer.size()), c.peer.data()),
              c.want)
        << c.ownMust << c.peerMust << " " << c.own.size() << "/" << c.peer.size();
}

class ServerLoginDeadline : public ::testing::Test {};

TEST_F(ServerLoginDeadline, SilentConnectionsGoAfterMaxWaitForLogin) {
  QorServer server;
  server.tree().Long("QOR_INFO", "MaxWaitForLogin", 1);
  server.Start();
  RawClient silent(server);
  Client busy;
  ASSERT_EQ(busy.Login(server, "ops1", "ops-secret"), 0);
  EXPECT_TRUE(silent.ClosedWithin(6000));
  EXPECT_TRUE(server.tree().WaitForLog("Max time (1 secs) before login exceeded!"));
  // A logged-in session is not bound by the deadline: once a connection made after its
  // login has passed the deadline and gone, it is still served.
  RawClient later(server);
  EXPECT_TRUE(later.ClosedWithin(6000));
  TMSG_TRIPLE t{};
  EXPECT_EQ(TSESS_ResolveObject(busy.get(), "QORT", &t, 5000), 0);
}

}  // namespace
