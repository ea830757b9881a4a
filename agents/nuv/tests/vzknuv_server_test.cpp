// vzknuv under the real server: started by it from its definition, its start-up lines, pings,
// its stop by the server and by its server's own 401 and 999, restarts after it hangs and after
// it is killed with the server's events at an ALERTER session, its end when the server dies,
// and the default installation that starts it with the server.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "testkit/alerter_session.h"
#include "testkit/install_tree.h"
#include "testkit/scripted_qor.h"
#include "tsl/cfg.h"
#include "tsl/entity.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;
using testkit::InstallTree;
using testkit::QorServer;
using testkit::Reply;
using testkit::Session;

std::string AgentStatus(Session& admin, const std::string& agent) {
  for (const auto& row : testkit::Rows(admin.Command("list agents")))
    if (row.size() > 7 && row[0] == agent) return row[7];
  return "";
}

// The NUV agent defined as the default configuration defines it, with its generated database.
void DefineNuv(InstallTree& tree) {
  tree.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree.root() + "/cfg/vzknuv.cfg",
                fs::copy_options::overwrite_existing);
  tree.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
  tree.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
}

using testkit::AlerterSession;

class NuvWithServer : public ::testing::Test {
 protected:
  void SetUp() override {
    DefineNuv(tree_);
    // Short supervision: pings every few seconds, an answer overdue after 2 s.
    tree_.Long("QOR_INFO", "MaxWaitForLogin", 2);
    tree_.Long("AGENTS/NUV", "TerminateIntervalSEC", 1);
  }
  void StartAll() {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    pid_ = server_.AgentPid("NUV");
    ASSERT_GT(pid_, 0) << tree_.Log("QOR");
    ASSERT_TRUE(tree_.WaitForLog("NUV", "MaxLogfileReadSize=4000000")) << tree_.Log("NUV");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] { return AgentStatus(admin_, "NUV") == "Running"; })) << tree_.Log("QOR");
    agent_ = admin_.Resolve("QORT.NUV");
    ASSERT_NE(agent_.w[1], 0) << tree_.Log("QOR");
  }
  void ExpectPingAnswered() {
    const TMSG_CMDID id = admin_.Send(TMSG_TYPE_PING, agent_);
    const Reply r = admin_.Wait(id);
    EXPECT_EQ(r.type, TMSG_TYPE_PING_RTN);
    EXPECT_TRUE(testkit::SameId(r.cmdId, id));
  }

  InstallTree tree_;
  QorServer server_{tree_};
  Session admin_;
  pid_t pid_ = 0;
  TMSG_TRIPLE agent_{};
};

TEST_F(NuvWithServer, StartedByTheServerAnswersPingsAndStopsWhenTold) {
  StartAll();
  const auto args = testkit::ProcessArgs(pid_);
  ASSERT_EQ(args.size(), 9u);
  EXPECT_EQ(args[2], "NUV");
  EXPECT_EQ(args[8], "../cfg/vzkscom.cfg");
  const std::string log = tree_.Log("NUV");
  EXPECT_NE(log.find(",NUV,2,NUV (Version 02.00.08:24) started\n"), std::string::npos) << log;
  EXPECT_NE(log.find(",NUV,2,MaxLogfileReadSize=4000000\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TDBC Tracing NOT Enabled!"), std::string::npos) << log;
  ExpectPingAnswered();
  ExpectPingAnswered();
  // A status that reaches the common answer is no message of the agent's.
  admin_.Send(TMSG_TYPE_STATUS, agent_, std::string(TMSG_STATUS_BYTES, '\0'));
  EXPECT_TRUE(tree_.WaitForLog("NUV", "Loc=10004116,Rc=-1,No=0,Invalid message type 120")) << tree_.Log("NUV");
  ExpectPingAnswered();

  // The server's stop sends 999, which the agent acknowledges before it ends.
  const size_t from = tree_.Log("QOR").size();
  EXPECT_EQ(admin_.Command("stop agent NUV").rc, 0);
  EXPECT_TRUE(tree_.WaitForLog("NUV", "NUV shut down")) << tree_.Log("NUV");
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(pid_); }));
  EXPECT_TRUE(tree_.WaitForLog("QOR", "Disconnect Sent to Agent nuv!", 30000, from)) << tree_.Log("QOR");
  EXPECT_EQ(tree_.Log("QOR").find("Got no ack from disconnect!", from), std::string::npos);
  EXPECT_TRUE(testkit::Eventually([&] { return AgentStatus(admin_, "NUV") == "Stopped"; })) << tree_.Log("QOR");

  // The host entity in the server's database.
  EXPECT_EQ(server_.Stop(), 0);
  HCFG h = TSL_CfgOpen(tree_.cfgPath().c_str(), 0);
  TSL_ENTITY e{};
  EXPECT_EQ(TSL_GetEntityInfo(h, "QORT.LINUX", &e), 0);
  TSL_CfgClose(h);
  TSL_ResetStatus(0);
  EXPECT_EQ(e.type, TSL_ENT_NUV);
}

TEST_F(NuvWithServer, AHungAgentAndAKilledOneAreRestartedWithTheirEvents) {
  StartAll();
  AlerterSession alerter;
  ASSERT_TRUE(alerter.Start(server_, admin_)) << tree_.Log("QOR");
  // Stopped: its pings go unanswered, the server ends it and starts it again.
  ASSERT_EQ(kill(pid_, SIGSTOP), 0);
  EXPECT_TRUE(tree_.WaitForLog("QOR", "No Ping response from NUV. Stopping Agent!", 60000)) << tree_.Log("QOR");
  EXPECT_TRUE(alerter.WaitFor("Agent QORT.NUV not responding!")) << alerter.events();
  const pid_t second = server_.AgentPid("NUV", 60000, pid_);
  ASSERT_GT(second, 0) << tree_.Log("QOR");
  EXPECT_TRUE(alerter.WaitFor("Agent QORT.NUV restarted!")) << alerter.events();
  EXPECT_FALSE(testkit::ProcessRunning(pid_));

  // Killed: the server sees the connection go and starts it again.
  const size_t mark = alerter.events().size();
  ASSERT_EQ(kill(second, SIGKILL), 0);
  EXPECT_TRUE(testkit::Eventually([&] {
    return alerter.events().find("Agent QORT.NUV Lost Connection!", mark) != std::string::npos;
  }, 60000)) << alerter.events();
  const pid_t third = server_.AgentPid("NUV", 60000, second);
  EXPECT_GT(third, 0) << tree_.Log("QOR");
  EXPECT_NE(alerter.events().find("AGENT_NOT_RESPONDING"), std::string::npos);
  EXPECT_TRUE(testkit::Eventually([&] { return AgentStatus(admin_, "NUV") == "Running"; }, 60000))
      << tree_.Log("QOR");
}

TEST_F(NuvWithServer, ADeadServerEndsTheAgent) {
  StartAll();
  ASSERT_EQ(kill(server_.pid(), SIGKILL), 0);
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(pid_); }, 20000));
  const std::string log = tree_.Log("NUV");
  EXPECT_NE(log.find("Loc=10000020,Rc=-1,No=0,Error getting TMSG in collector"), std::string::npos) << log;
  EXPECT_NE(log.find("NUV shut down"), std::string::npos) << log;
  server_.Stop();
}

// The server's own 401 and 999, which only a scripted server sends as 401.
TEST(NuvStop, ItsServersShutdownAndDisconnectAreAcknowledged) {
  for (const long type : {long{TMSG_TYPE_SHUTDOWN}, long{TMSG_TYPE_DISCONNECT}}) {
    SCOPED_TRACE(type);
    InstallTree tree;
    DefineNuv(tree);
    const std::string pgm = tree.Install(testkit::RootProgram("vzknuv"));
    testkit::ScriptedQor qor;
    auto p = tree.Start({pgm, "/CFG", "../cfg/vzkscom.cfg", "/NAME", "NUV", "/IPC", qor.connect(), "/PASSWORD", "pw"});
    ASSERT_TRUE(qor.AcceptLogin());
    ASSERT_TRUE(tree.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree.Log("NUV");
    const TMSG_CMDID ping = qor.Send(TMSG_TYPE_PING, qor.self());
    Reply r = qor.Next();
    EXPECT_EQ(r.type, TMSG_TYPE_PING_RTN);
    EXPECT_TRUE(testkit::SameId(r.cmdId, ping));
    const TMSG_CMDID id = qor.Send(type, qor.self());
    r = qor.Next();
    EXPECT_EQ(r.type, TMSG_TYPE_DISCONNECT);
    EXPECT_TRUE(testkit::SameId(r.cmdId, id));
    EXPECT_TRUE(qor.Closed());
    EXPECT_EQ(InstallTree::Finish(p), 0);
    EXPECT_TRUE(tree.WaitForLog("NUV", "NUV shut down")) << tree.Log("NUV");
  }
}

TEST(NuvDefaultInstallation, GeneratedConfigurationStartsTheNuvAgentWithTheServer) {
  {
    HCFG h = TSL_CfgOpen(testkit::RootProgram("../cfg/vzkscom.cfg").c_str(), 0);
    char type[16] = {}, pgm[128] = {}, db[128] = {};
    int32_t autoStart = 0;
    EXPECT_GT(TSL_CfgRead(h, "AGENTS/NUV", "Type", T_STRING, sizeof type, nullptr, type, nullptr), 0);
    EXPECT_GT(TSL_CfgRead(h, "AGENTS/NUV", "PGMFile", T_STRING, sizeof pgm, nullptr, pgm, nullptr), 0);
    EXPECT_GT(TSL_CfgRead(h, "AGENTS/NUV", "CFGFILE", T_STRING, sizeof db, nullptr, db, nullptr), 0);
    EXPECT_EQ(TSL_CfgRead(h, "AGENTS/NUV", "AutoStart", T_LONG, 4, nullptr, &autoStart, nullptr), 4);
    TSL_CfgClose(h);
    EXPECT_STREQ(type, "OS");
    EXPECT_STREQ(pgm, "./vzknuv");
    EXPECT_STREQ(db, "../cfg/vzknuv.cfg");
    EXPECT_EQ(autoStart, 1);
    HCFG agent = TSL_CfgOpen(testkit::RootProgram("../cfg/vzknuv.cfg").c_str(), 0);
    int32_t synch = 0;
    EXPECT_EQ(TSL_CfgRead(agent, "Agents/NUV", "DefaultSynchInterval", T_LONG, 4, nullptr, &synch, nullptr), 4);
    EXPECT_EQ(synch, 60);
    TSL_CfgClose(agent);
  }
  InstallTree tree;
  fs::copy_file(testkit::RootProgram("../cfg/vzkscom.cfg"), tree.cfgPath(), fs::copy_options::overwrite_existing);
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree.root() + "/cfg/vzknuv.cfg");
  tree.String("QOR_INFO", "QorName", "QORT");
  tree.Long("QOR_INFO", "QorID", 7);
  tree.Long("QOR_INFO", "BCastFreq", 0);
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01");
  tree.Install(testkit::RootProgram("vzkanlz"));
  tree.Install(testkit::RootProgram("vzknuv"));
  QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  EXPECT_GT(server.AgentPid("NUV"), 0) << tree.Log("QOR");
  EXPECT_TRUE(tree.WaitForLog("NUV", "MaxLogfileReadSize=4000000")) << tree.Log("NUV") << tree.Log("QOR");
  Session admin;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  EXPECT_TRUE(testkit::Eventually([&] { return AgentStatus(admin, "NUV") == "Running"; })) << tree.Log("QOR");
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(tree.WaitForLog("NUV", "NUV shut down"));
}

}  // namespace
