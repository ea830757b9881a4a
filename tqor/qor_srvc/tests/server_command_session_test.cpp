// Command texts sent through a session to the real server: the answer of each command (a
// table of cases), listings as result sets, unknown commands, the administration commands
// for agents and QORs, and the administrator capability checked for every command of a text.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <iostream>

#include "testkit/eventually.h"
#include "testkit/server_agent_client.h"
#include "tsl/cfg.h"

namespace {

struct Case {
  const char* command;
  long type;  // 120 status, 310 listing, -1 no reply
  long rc;
  const char* text;
};

class CommandSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.String("QOR_INFO", "QorName", "QORT");
    tree_.Long("QOR_INFO", "QorID", 7);
    tree_.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    const std::string key = "AGENTS/TA1";
    tree_.Long(key.c_str(), "AutoStart", 2);
    tree_.Long(key.c_str(), "TerminateIntervalSEC", 1);
    tree_.String(key.c_str(), "PGMFile", std::string(VZK_TEST_BIN_DIR) + "/test_agent");
    tree_.String(key.c_str(), "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    const std::string inst = "AGENTS/installer";
    tree_.String(inst.c_str(), "PGMFile", std::string(VZK_TEST_BIN_DIR) + "/test_agent");
    tree_.String(inst.c_str(), "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    setenv("VZK_TEST_AGENT_DIR", tree_.root().c_str(), 1);
    ASSERT_TRUE(AddUser(tree_, "boss", "bosspw", 0x1));
    ASSERT_TRUE(AddUser(tree_, "joe", "joepw", 0x4));
    server_ = tree_.Start({"-debug"});
    ASSERT_TRUE(tree_.WaitForLog("started successfully!")) << tree_.log() << tree_.output();
    port_ = ClientPort(tree_);
    ASSERT_GT(port_, 0);
    ASSERT_TRUE(admin_.Login(port_, "boss", "bosspw", 7)) << tree_.log();
  }
  void TearDown() override {
    if (server_.started() && !server_.reaped()) {
      server_.Signal(SIGTERM);
      ServerTree::Finish(server_, 20000);
    }
    unsetenv("VZK_TEST_AGENT_DIR");
  }
  void Check(Client& c, const std::vector<Case>& cases) {
    for (const Case& k : cases) {
      if (k.type == -1) {
        EXPECT_TRUE(c.Silent(k.command)) << k.command;
        continue;
      }
      const CommandReply r = c.Command(k.command, 10000);
      EXPECT_EQ(r.type, k.type) << k.command;
      if (k.type == TMSG_TYPE_STATUS) {
        EXPECT_EQ(r.rc, k.rc) << k.command;
        EXPECT_EQ(r.text, k.text) << k.command;
      }
    }
  }

  ServerTree tree_;
  vzk::os::Process server_;
  int port_ = 0;
  Client admin_;
};

TEST_F(CommandSessionTest, CommandLanguageAnswersThroughTheServer) {
  const std::string syntax = "syntax error (See commands documentation) : last = <START>\n";
  Check(admin_, {
                    {"create user Tester password = pw", 120, 0, "User tester created\n"},
                    {"create user tester password = pw", 120, -1, "User tester already created\n"},
                    {"create cap ops bit = 5", 120, 0, "Capability ops created (bit 5)\n"},
                    {"delete cap nosuch", 120, -1, "Capability nosuch not found\n"},
                    {"START X", 120, -1, syntax.c_str()},
                    {"LOGOFF", 120, 0, "TQOR_Logoff\n"},
                    {"QUIT", 120, -1, "*** Unknown Command Entered: QUIT"},
                    {"connect qor q1", 120, -1, "*** Unknown Command Entered: connect qor q1"},
                    {"SHUTDOWN", 120, -1, "*** Unknown Command Entered: SHUTDOWN"},
                    {"RELEASE now", 120, -1, "*** Unknown Command Entered: RELEASE now"},
                    {"release", -1, 0, ""},
                    {"SHOWBEATQOR", -1, 0, ""},
                    {"describe users", 310, 0, ""},
                });
  // An unknown command is logged with its password masked.
  EXPECT_EQ(admin_.Command("connect qor q1 as bob + Hidden9").rc, -1);
  EXPECT_TRUE(tree_.WaitForLog("Unknown Command connect qor q1 as bob + ********! received!")) << tree_.log();
  EXPECT_EQ(tree_.log().find("Hidden9"), std::string::npos);
  // A listing arrives as a result set with its dictionary.
  unsigned char* dict = nullptr;
  unsigned char* result = nullptr;
  long dl = 0, rl = 0;
  const TMSG_TRIPLE qor{{7, 0, 0}};
  ASSERT_EQ(TSESS_ExecuteCommand(admin_.session(), &qor, "describe user tester", 10000, &dict, &dl, &result, &rl), 0);
  ASSERT_NE(dict, nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(dl, 36 + 3 * 128);
  // One block of one row: "tester", "user", "0x4".
  ASSERT_GE(rl, 8 + 20 + 96);
  EXPECT_STREQ(reinterpret_cast<const char*>(result + 28), "tester");
  EXPECT_STREQ(reinterpret_cast<const char*>(result + 28 + 32), "user");
  EXPECT_STREQ(reinterpret_cast<const char*>(result + 28 + 64), "0x4");
  std::free(dict);
  std::free(result);
}

TEST_F(CommandSessionTest, AdministratorCapabilityIsCheckedForEveryCommand) {
  Client joe;
  ASSERT_TRUE(joe.Login(port_, "joe", "joepw", 7)) << tree_.log();
  const char* refused = "Insufficient user capability for this command";
  Check(joe, {
                 {"describe caps", 310, 0, ""},
                 {"create user x password = y", 120, -1, refused},
                 // The second command of the text is an administrator's.
                 {"describe users; create cap sneaky bit = 6;", 120, -1, refused},
                 {"start agent TA1", 120, -1, refused},
                 {"create agent EVIL pgmfile=/bin/sh", 120, -1, refused},
                 {"delete qor QORT", 120, -1, refused},
                 {"stop qor host_type=a ip_address=b vzkbasedir=c user=d password=e", 120, -1, refused},
                 {"subscribe QORX", 120, -1, refused},
             });
  Check(admin_, {
                    {"describe cap sneaky", 120, -1, "Capability sneaky not found\n"},
                    {"create agent x", 120, 0, "Agent X added to Qor's list"},
                });
}

TEST_F(CommandSessionTest, AdministrativeCommandsLeaveOneLogLineEachWithTheirUserAndResult) {
  Client joe;
  ASSERT_TRUE(joe.Login(port_, "joe", "joepw", 7)) << tree_.log();
  struct Logged {
    Client* client;
    const char* command;
    const char* line;  // nullptr: no line
  } const cases[] = {
      {&admin_, "create user Logged password = Secret1 group = ops",
       "Administrative command from boss: create user Logged password = ******** group = ops => done: User logged created"},
      {&admin_, "alter user logged password = Secret2",
       "Administrative command from boss: alter user logged password = ******** => done: User logged updated"},
      {&joe, "create user x password = Nope3",
       "Administrative command from joe: create user x password = ******** => failed (-1): Insufficient user capability"},
      {&admin_, "create group night cap = \"user\"",
       "Administrative command from boss: create group night cap = \"user\" => done: Group night created"},
      {&admin_, "delete qor nosuch", "Administrative command from boss: delete qor nosuch => failed (-1): Qor NOSUCH not found."},
      {&admin_, "create agent a9", "Administrative command from boss: create agent a9 => done: Agent A9 added to Qor's list"},
      {&admin_, "describe users", nullptr},
      {&admin_, "list agents", nullptr},
  };
  for (const Logged& c : cases) {
    const size_t before = tree_.log().size();
    const CommandReply r = c.client->Command(c.command, 10000);
    EXPECT_NE(r.type, -1) << c.command;
    if (c.line != nullptr) {
      EXPECT_TRUE(tree_.WaitForLog(c.line)) << c.command << "\n" << tree_.log().substr(before);
    } else {
      // A later administrative command's line shows that this one wrote none.
      ASSERT_EQ(admin_.Command("delete cap marker").rc, -1);
      ASSERT_TRUE(tree_.WaitForLog("delete cap marker => failed"));
      const std::string after = tree_.log().substr(before);
      EXPECT_EQ(after.find(std::string("command from boss: ") + c.command), std::string::npos) << after;
    }
  }
  const std::string log = tree_.log();
  for (const char* secret : {"Secret1", "Secret2", "Nope3"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  // A listing keeps every cell in its column, an empty group included.
  TSEC_CONTEXT* sec = TSEC_Begin((tree_.root() + "/bin/QorSec").c_str());
  ASSERT_NE(sec, nullptr);
  TSEC_USER u{};
  std::snprintf(u.name, sizeof u.name, "%s", "aaloner");
  TSEC_ScramblePassword("x", u.password);
  u.mask = 0x7;
  ASSERT_EQ(TSEC_Add(sec, TSEC_KIND_USER, &u), 0);
  TSEC_End(sec);
  unsigned char* dict = nullptr;
  unsigned char* result = nullptr;
  long dl = 0, rl = 0;
  const TMSG_TRIPLE qor{{7, 0, 0}};
  ASSERT_EQ(TSESS_ExecuteCommand(admin_.session(), &qor, "describe users", 10000, &dict, &dl, &result, &rl), 0);
  ASSERT_GE(rl, 8 + 20 + 2 * 96);
  const unsigned char* row = result + 28;  // the users come in name order: aaloner first
  EXPECT_STREQ(reinterpret_cast<const char*>(row), "aaloner");
  EXPECT_STREQ(reinterpret_cast<const char*>(row + 32), "");
  EXPECT_STREQ(reinterpret_cast<const char*>(row + 64), "0x7");
  EXPECT_STREQ(reinterpret_cast<const char*>(row + 96), "boss");
  EXPECT_STREQ(reinterpret_cast<const char*>(row + 96 + 32), "user");
  std::free(dict);
  std::free(result);
}

TEST_F(CommandSessionTest, AgentAdministration) {
  Check(admin_, {
                    {"create agent alerter2 pgmfile=/opt/Vzk/Bin type=SECONDARY autostart=5 terminateintervalsec=-3",
                     120, 0, "Agent ALERTER2 added to Qor's list"},
                    {"create agent Alerter2", 120, -1, "***Error: Agent ALERTER2 previously created"},
                    // The status text holds 127 characters of the syntax text.
                    {"create agent", 120, -1,
                     "syntax: create agent <agent_name> type=<> autostart=<> pgmfile=<> cfgfile=<> connect=<> "
                     "multiinstance=<> TerminateIntervalSEC=<"},
                    {"start agent nosuch", 120, -1, "Agent nosuch not found"},
                    {"start agent", 120, -1, "syntax: start agent <agent_name>"},
                    {"stop agent nosuch", 120, -1, "Agent nosuch not found."},
                    {"alter agent nosuch type=x", 120, -1, "Agent NOSUCH not found!"},
                    {"delete agent alerter2", 120, 0, "Agent ALERTER2 deleted!"},
                    {"delete agent alerter2", 120, -1, "Agent ALERTER2 not found!"},
                    // The real agent: without a session it cannot be stopped; started by
                    // command, refused while running, stopped.
                    {"stop agent ta1", 120, -1, "Error in stopping agent ta1."},
                    {"start agent ta1", 120, 0, "Agent ta1 started"},
                    {"start agent TA1", 120, -1, "Agent TA1 is already running"},
                    {"delete agent ta1", 120, -1, "Agent TA1 is running -- not deleted!"},
                    {"alter agent ta1 multiinstance=1", 120, 0, "Agent TA1 altered!"},
                    {"stop agent ta1", 120, 0, "Agent ta1 notified to stop (Disconnect)!"},
                });
  // After the agent's end the definition can be deleted from the table; a stop that came
  // before the agent had logged in stays a stop.
  CommandReply r;
  testkit::Eventually(
      [&] {
        r = admin_.Command("delete agent ta1");
        return r.rc == 0;
      },
      60000, 100);
  EXPECT_EQ(r.text, "Agent TA1 deleted!") << tree_.log();
  if (HasFailure()) std::cerr << tree_.log();
  server_.Signal(SIGTERM);
  ServerTree::Finish(server_, 20000);
  // ALTER AGENT wrote its key; the definition under AGENTS stays.
  HCFG h = TSL_CfgOpen(tree_.cfgPath().c_str(), TSL_CFG_READWRITE);
  int32_t multi = 0;
  EXPECT_GT(TSL_CfgRead(h, "AGENTS/TA1", "MultiInstance", T_LONG, 4, nullptr, &multi, nullptr), 0);
  EXPECT_EQ(multi, 1);
  TSL_CfgClose(h);
}

TEST_F(CommandSessionTest, QorAdministration) {
  Check(admin_, {
                    {"create qor q9", 120, -1,
                     "syntax: create qor <qor_name> connect=<connect_string> [ qorid = <qorID> domain = <domain_name> ]"},
                    {"create qor q9 connect=SOCKET,STREAM,CLIENT,127.0.0.1,1 qorid=9", 120, 0, "OK"},
                    {"create qor Q9 connect=x", 120, -1, "Error: Qor Q9 PREVIOUSLY created!"},
                    {"alter qor q9 domain=west", 120, 0, "OK"},
                    {"alter qor nosuch domain=x", 120, -1, "Qor NOSUCH not found"},
                    {"delete qor nosuch", 120, -1, "Qor NOSUCH not found."},
                    {"delete qor q9", 120, 0, "OK"},
                    {"delete qor q9", 120, -1, "Qor Q9 not found."},
                    {"start qor host_type=nt ip_address=1.2.3.4 vzkbasedir=/x user=u", 120, -1,
                     "Use:  start qor host_type=  ip_address=  vzkbasedir=  user=  password="},
                    // Without an installer agent nothing can take the request.
                    {"delete agent installer", 120, 0, "Agent INSTALLER deleted!"},
                    {"stop qor host_type=nt ip_address=1.2.3.4 vzkbasedir=/x user=u password=p", 120, -1,
                     "Unable to submit stop qor command to agent"},
                });
  EXPECT_EQ(ReadAll(tree_.root() + "/cfg/qordata.txt").find("Q9"), std::string::npos);
}

TEST_F(CommandSessionTest, StartAndStopQorGoToTheInstallerAgent) {
  Check(admin_, {
                    {"start qor host_type=nt ip_address=10.1.2.3 vzkbasedir=/opt/Vzk user=adm password=Pw1", 120, 0,
                     "start qor command submitted to agent ... one moment ..."},
                    // The installer is running now; the request still reaches it.
                    {"STOP QOR host_type = nt  ip_address = 10.1.2.3 vzkbasedir = /opt/Vzk user = adm password = Pw1",
                     120, 0, "stop qor command submitted to agent ... one moment ..."},
                });
  // The configuration database keeps key names in capitals: the agent is INSTALLER.
  const std::string file = tree_.root() + "/INSTALLER.402";
  std::string got;
  for (int i = 0; i < 100 && std::count(got.begin(), got.end(), '\n') < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    got = ReadAll(file);
  }
  const std::string sid = got.substr(got.find('|') + 1, got.find('|', got.find('|') + 1) - got.find('|') - 1);
  EXPECT_GT(std::atol(sid.c_str()), 0) << got << tree_.log() << tree_.output();
  EXPECT_EQ(got, "start qor|" + sid + "|nt|10.1.2.3|/opt/Vzk|adm|Pw1\nstop qor|" + sid + "|nt|10.1.2.3|/opt/Vzk|adm|Pw1\n");
  // The password of the other host is not written to the server's log.
  EXPECT_EQ(tree_.log().find("Pw1"), std::string::npos);
}

}  // namespace
