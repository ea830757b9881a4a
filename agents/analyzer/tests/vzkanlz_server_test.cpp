// vzkanlz with the real server: started by it with the agent command line, its login, pings,
// the stop requests it takes and those it refuses, a stream of pings, a start by hand, and the
// default installation's configuration that starts it with the server.
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/install_tree.h"
#include "testkit/scripted_qor.h"

namespace {

namespace fs = std::filesystem;
using testkit::InstallTree;
using testkit::QorServer;
using testkit::Reply;
using testkit::Session;


// The Status cell of an agent in LIST AGENTS.
std::string AgentStatus(Session& admin, const std::string& agent) {
  for (const auto& row : testkit::Rows(admin.Command("list agents")))
    if (row.size() > 7 && row[0] == agent) return row[7];
  return "";
}

bool HasPasswordValue(pid_t pid) {
  for (const auto& e : testkit::ProcessEnvironment(pid))
    if (e.rfind("VZK_AGENT_PASSWORD=", 0) == 0 && e.find_first_not_of('\0', 19) != std::string::npos) return true;
  return false;
}

class AnalyzerWithServer : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = tree_.DefineAgent("ANALYZER", testkit::RootProgram("vzkanlz"));
    tree_.String("/", "HostAddr", "127.0.0.1");
  }
  void StartAll() {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    pid_ = server_.AgentPid("ANALYZER");
    ASSERT_GT(pid_, 0) << tree_.Log("QOR");
    ASSERT_TRUE(tree_.WaitForLog("ANALYZER", "ANALYZER (Version 02.00.08:21) started")) << tree_.Log("ANALYZER");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] { return AgentStatus(admin_, "ANALYZER") == "Running"; }))
        << tree_.Log("QOR");
    agent_ = admin_.Resolve("QORT.ANALYZER");
    ASSERT_NE(agent_.w[1], 0) << tree_.Log("QOR");
  }
  // A ping from the admin's session, answered by the agent.
  void ExpectPingAnswered() {
    const TMSG_CMDID id = admin_.Send(TMSG_TYPE_PING, agent_);
    const Reply r = admin_.Wait(id);
    EXPECT_EQ(r.type, TMSG_TYPE_PING_RTN);
    EXPECT_TRUE(testkit::SameId(r.cmdId, id));
    EXPECT_EQ(r.from.w[1], agent_.w[1]);
  }

  InstallTree tree_;
  QorServer server_{tree_};
  Session admin_;
  std::string program_;
  pid_t pid_ = 0;
  TMSG_TRIPLE agent_{};
};

TEST_F(AnalyzerWithServer, StartedByTheServerLogsInAnswersAndStopsWhenTold) {
  StartAll();
  const auto args = testkit::ProcessArgs(pid_);
  const std::string endpoint = "SOCKET,STREAM,CLIENT,127.0.0.1,";
  ASSERT_EQ(args.size(), 9u) << ::testing::PrintToString(args);
  EXPECT_EQ(args[0], program_);
  EXPECT_EQ(args[1], "/NAME");
  EXPECT_EQ(args[2], "ANALYZER");
  EXPECT_EQ(args[3], "/IPC");
  EXPECT_EQ(args[4].rfind(endpoint, 0), 0u) << args[4];
  EXPECT_EQ(args[5], "/PASSWORD");
  EXPECT_EQ(args[6], "-");
  EXPECT_EQ(args[7], "/CFG");
  EXPECT_EQ(args[8], "../cfg/vzkscom.cfg");
  // The password came in the environment and is gone from it.
  EXPECT_FALSE(HasPasswordValue(pid_));
  // Its program's folder is its current folder.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid_) + "/cwd"), fs::canonical(tree_.bin()));
  EXPECT_NE(tree_.Log("ANALYZER").find("HostAddr parameter found as 127.0.0.1"), std::string::npos);

  ExpectPingAnswered();
  // A type that no agent takes is logged and dropped.
  admin_.Send(TMSG_TYPE_VERSION, agent_, std::string(16, '\0'));
  EXPECT_TRUE(tree_.WaitForLog("ANALYZER", "Loc=11004116,Rc=-1,No=0,Invalid message type 360"));
  EXPECT_NE(tree_.Log("ANALYZER").find("Loc=11000999,Rc=0,No=0,Agent_Main dumping Status Array prior to continuing"),
            std::string::npos);

  // The server's stop (999) is acknowledged; the agent ends and the server sees it stop.
  const size_t from = tree_.Log("QOR").size();
  const Reply stop = admin_.Command("stop agent ANALYZER");
  EXPECT_EQ(stop.rc, 0) << stop.text;
  EXPECT_TRUE(tree_.WaitForLog("ANALYZER", "ANALYZER shut down")) << tree_.Log("ANALYZER");
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(pid_); }));
  EXPECT_TRUE(tree_.WaitForLog("QOR", "Disconnect Sent to Agent analyzer!", 30000, from));
  EXPECT_TRUE(testkit::Eventually([&] { return AgentStatus(admin_, "ANALYZER") == "Stopped"; })) << tree_.Log("QOR");
  const std::string log = tree_.Log("QOR").substr(from);
  EXPECT_EQ(log.find("Got no ack from disconnect!"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lost Connection"), std::string::npos) << log;
}

TEST_F(AnalyzerWithServer, StopRequestsFromAnyoneButItsServerAreRefused) {
  StartAll();
  // An administrator's session is not the server: both requests are answered with an error
  // and change nothing. (The server reads no more from a session that sent a 999, so each
  // comes from a session of its own.)
  for (const long type : {long{TMSG_TYPE_SHUTDOWN}, long{TMSG_TYPE_DISCONNECT}}) {
    Session intruder;
    ASSERT_TRUE(intruder.Login(server_, "ADMIN", testkit::kAdminPassword));
    const TMSG_CMDID id = intruder.Send(type, agent_);
    const Reply r = intruder.Wait(id);
    EXPECT_EQ(r.type, TMSG_TYPE_STATUS) << type;
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.text, std::string(type == TMSG_TYPE_SHUTDOWN ? "Shutdown" : "Disconnect") + " (" +
                          std::to_string(type) + ") from 7." + std::to_string(intruder.own().w[1]) +
                          ".0 refused: only the agent's own server may stop it");
    ExpectPingAnswered();
  }
  EXPECT_TRUE(testkit::ProcessRunning(pid_));
  EXPECT_EQ(AgentStatus(admin_, "ANALYZER"), "Running");
  // The server's own end stops it cleanly.
  EXPECT_EQ(server_.Stop(), 0);
  EXPECT_TRUE(tree_.WaitForLog("ANALYZER", "ANALYZER shut down")) << tree_.Log("ANALYZER");
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(pid_); }));
}

TEST_F(AnalyzerWithServer, StreamOfPingsIsAnsweredWithoutIdleSleeps) {
  // Sleeping half a second after each of them would take over an hour.
  tree_.Long("Agents/ANALYZER", "SleepIntervalMS", 500);
  StartAll();
  constexpr int kPings = 10000;
  std::vector<TMSG_CMDID> sent;
  sent.reserve(kPings);
  int answered = 0, wrong = 0;
  const auto drain = [&] {
    for (;;) {
      TIPC_MSG* m = TSESS_GetMessage(admin_.get(), TMSGQ_OLDEST, nullptr, 1, 1, 0);
      if (TIPC_IsBadPointer(m)) return;
      const Reply r = testkit::Decode(m);
      if (r.type == TMSG_TYPE_PING_RTN && r.cmdId.sequence >= sent.front().sequence &&
          r.cmdId.sequence <= sent.back().sequence)
        ++answered;
      else
        ++wrong;
    }
  };
  for (int i = 0; i < kPings; ++i) {
    sent.push_back(admin_.Send(TMSG_TYPE_PING, agent_));
    drain();
  }
  EXPECT_TRUE(testkit::Eventually([&] {
    drain();
    return answered == kPings;
  }, 120000, 5)) << answered;
  EXPECT_EQ(wrong, 0);
}

TEST_F(AnalyzerWithServer, StartedByHandWithThePasswordInItsEnvironment) {
  // As docs/agents.md shows: the agent defined without AutoStart, a user of its name.
  tree_.Long("AGENTS/ANALYZER", "AutoStart", 0);
  ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
  ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword));
  ASSERT_TRUE(testkit::CreateUser(admin_, "analyzer", "Hand-Pw9", ""));
  // Started from the tree's root with the tree's relative paths: /CFG counts from there, the
  // log lands in log/ as its program's folder becomes its current one.
  auto p = tree_.Start({"bin/vzkanlz", "/CFG", "cfg/vzkscom.cfg", "/NAME", "ANALYZER", "/IPC", server_.connect(),
                        "/PASSWORD", "-"},
                       {"VZK_AGENT_PASSWORD=Hand-Pw9"}, "out.txt", tree_.root());
  ASSERT_TRUE(tree_.WaitForLog("ANALYZER", "ANALYZER (Version 02.00.08:21) started")) << tree_.Log("ANALYZER");
  ASSERT_TRUE(testkit::Eventually([&] { return AgentStatus(admin_, "ANALYZER") == "Running"; })) << tree_.Log("QOR");
  EXPECT_FALSE(HasPasswordValue(p.pid()));
  for (const auto& e : testkit::ProcessEnvironment(p.pid())) EXPECT_EQ(e.find("Hand-Pw9"), std::string::npos);
  EXPECT_EQ(admin_.Command("stop agent ANALYZER").rc, 0);
  EXPECT_EQ(InstallTree::Finish(p), 0);
  EXPECT_NE(tree_.Log("ANALYZER").find("ANALYZER shut down"), std::string::npos);
  // -v, as the page shows too.
  auto v = tree_.Start({"bin/vzkanlz", "-v"}, {}, "v.out", tree_.root());
  EXPECT_EQ(InstallTree::Finish(v), 0);
  EXPECT_EQ(tree_.Output("v.out"), "\nThe version of Analyzer Agent: 02.00.08:21\n");
}

// The stop requests from the agent's own server, which the real server never sends as 401.
TEST(AnalyzerStop, OwnServersShutdownAndDisconnectAreAcknowledgedAndEndTheRun) {
  for (const long type : {long{TMSG_TYPE_SHUTDOWN}, long{TMSG_TYPE_DISCONNECT}}) {
    SCOPED_TRACE(type);
    InstallTree tree;
    const std::string pgm = tree.Install(testkit::RootProgram("vzkanlz"));
    testkit::ScriptedQor qor;
    auto p = tree.Start({pgm, "/CFG", "../cfg/vzkscom.cfg", "/NAME", "A1", "/IPC", qor.connect(), "/PASSWORD", "pw"});
    std::string record;
    ASSERT_TRUE(qor.AcceptLogin(30000, true, &record));
    ASSERT_EQ(record.size(), 96u);
    EXPECT_EQ(record.substr(0, 32), "A1" + std::string(30, '\0'));
    EXPECT_EQ(record.substr(32, 32), "pw" + std::string(30, '\0'));
    EXPECT_EQ(record.substr(64), std::string(32, '\0'));
    // From another session of that QOR it is refused; from the QOR itself it is taken.
    const TMSG_TRIPLE other{{7, 12, 0}};
    const TMSG_CMDID refused = qor.Send(type, other);
    Reply r = qor.Next();
    EXPECT_EQ(r.type, TMSG_TYPE_STATUS);
    EXPECT_TRUE(testkit::SameId(r.cmdId, refused));
    EXPECT_EQ(r.rc, -1);
    const TMSG_CMDID id = qor.Send(type, qor.self());
    r = qor.Next();
    EXPECT_EQ(r.type, TMSG_TYPE_DISCONNECT);
    EXPECT_TRUE(testkit::SameId(r.cmdId, id));
    EXPECT_TRUE(qor.Closed());
    EXPECT_EQ(InstallTree::Finish(p), 0);
    EXPECT_TRUE(tree.WaitForLog("A1", "A1 shut down")) << tree.Log("A1");
  }
}

// A lost server ends the loop on its error: logged, shut down, exit code 1.
TEST(AnalyzerStop, LostServerEndsTheRunWithAnError) {
  InstallTree tree;
  const std::string pgm = tree.Install(testkit::RootProgram("vzkanlz"));
  auto qor = std::make_unique<testkit::ScriptedQor>();
  auto p = tree.Start({pgm, "/CFG", "../cfg/vzkscom.cfg", "/NAME", "A1", "/IPC", qor->connect(), "/PASSWORD", "pw"});
  ASSERT_TRUE(qor->AcceptLogin());
  qor.reset();
  EXPECT_EQ(InstallTree::Finish(p), 1);
  const std::string log = tree.Log("A1");
  EXPECT_NE(log.find("Loc=11000020,Rc=-1,No=0,Error getting TMSG in A1"), std::string::npos) << log;
  EXPECT_NE(log.find("A1 shut down"), std::string::npos);
}

// The agent reads the time from the clock that tests move: its log line heads show it.
// Its log is found through the database, named with backslashes.
TEST(AnalyzerClock, LogLineHeadsFollowTheInjectedClock) {
  InstallTree tree;
  const std::string pgm = tree.Install(testkit::RootProgram("vzkanlz"));
  const std::string offsetFile = tree.root() + "/clock.offset";
  const long long offset = 20LL * 366 * 86400;  // about twenty years on
  std::ofstream(offsetFile) << offset << "\n";
  const auto year = [&] {
    const time_t t = time(nullptr) + static_cast<time_t>(offset);
    struct tm lt {};
    localtime_r(&t, &lt);
    return std::to_string(lt.tm_year + 1900) + "/";
  };
  const std::string before = year();
  testkit::ScriptedQor qor;
  // The database named the way the agents' settings name paths: with backslashes.
  auto p = tree.Start({pgm, "/CFG", "..\\cfg\\vzkscom.cfg", "/NAME", "A1", "/IPC", qor.connect(), "/PASSWORD", "pw"},
                      {"VZK_CLOCK_OFFSET_FILE=" + offsetFile});
  ASSERT_TRUE(qor.AcceptLogin());
  qor.Send(TMSG_TYPE_SHUTDOWN, qor.self());
  EXPECT_EQ(qor.Next().type, TMSG_TYPE_DISCONNECT);
  EXPECT_EQ(InstallTree::Finish(p), 0);
  const std::string log = tree.Log("A1");
  EXPECT_TRUE(log.rfind(before, 0) == 0 || log.rfind(year(), 0) == 0) << log;
  EXPECT_NE(log.find("A1 shut down"), std::string::npos);
}

TEST(AnalyzerDefaultInstallation, GeneratedConfigurationStartsTheAnalyzerWithTheServer) {
  InstallTree tree;
  fs::copy_file(testkit::RootProgram("../cfg/vzkscom.cfg"), tree.cfgPath(), fs::copy_options::overwrite_existing);
  // Its own ports and names, so that it runs beside anything else.
  tree.String("QOR_INFO", "QorName", "QORT");
  tree.Long("QOR_INFO", "QorID", 7);
  tree.Long("QOR_INFO", "BCastFreq", 0);
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01");
  tree.Install(testkit::RootProgram("vzkanlz"));
  QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  EXPECT_GT(server.AgentPid("ANALYZER"), 0) << tree.Log("QOR");
  EXPECT_TRUE(tree.WaitForLog("ANALYZER", "ANALYZER (Version 02.00.08:21) started")) << tree.Log("QOR");
  Session admin;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  EXPECT_TRUE(testkit::Eventually([&] { return AgentStatus(admin, "ANALYZER") == "Running"; })) << tree.Log("QOR");
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(tree.WaitForLog("ANALYZER", "ANALYZER shut down"));
}

}  // namespace
