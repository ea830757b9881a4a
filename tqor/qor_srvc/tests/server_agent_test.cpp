// Agent supervision with the real server and the test agent: the agent's command line, pings,
// a stopped agent found not responding and restarted, a killed agent restarted, an agent
// disabled after its retries, and the events that reach the ALERTER.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>

#include "server_state_tree.h"
#include "testkit/eventually.h"
#include "testkit/server_agent_client.h"

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string TestAgent() { return std::string(VZK_TEST_BIN_DIR) + "/test_agent"; }

class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.String("QOR_INFO", "QorName", "QORT");
    tree_.Long("QOR_INFO", "QorID", 7);
    // Short supervision times: keep-alive rounds every 2 s, a ping is overdue after 2 s.
    tree_.Long("QOR_INFO", "MaxWaitForLogin", 2);
    tree_.Long("QOR_INFO", "AGENTRETRIES", 3);
    tree_.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    // The agent runs from a copy inside the tree, so that a test can take its program away.
    program_ = tree_.root() + "/bin/test_agent";
    fs::copy_file(TestAgent(), program_);
    fs::permissions(program_, fs::perms::owner_all);
    Agent("TA1", 1);
    setenv("VZK_TEST_AGENT_DIR", tree_.root().c_str(), 1);
    ASSERT_TRUE(AddUser(tree_, "alerter", "alertpw", 0x4));
  }
  void TearDown() override {
    if (server_.started() && !server_.reaped()) {
      server_.Signal(SIGTERM);
      ServerTree::Finish(server_, 20000);
    }
    // Agents left behind by a failed test.
    for (const auto& e : fs::directory_iterator(tree_.root())) {
      if (e.path().extension() == ".pid") {
        const pid_t pid = std::atoi(ReadAll(e.path()).c_str());
        if (pid > 0) kill(pid, SIGKILL);
      }
    }
    unsetenv("VZK_TEST_AGENT_DIR");
  }
  void Agent(const std::string& name, int32_t autoStart) {
    const std::string key = "AGENTS/" + name;
    tree_.Long(key.c_str(), "AutoStart", autoStart);
    tree_.Long(key.c_str(), "TerminateIntervalSEC", 1);
    tree_.String(key.c_str(), "PGMFile", program_);
    tree_.String(key.c_str(), "ConnectString", "SOCKET,STREAM,SERVER,0.0.0.0,0");
  }
  void StartServer() {
    server_ = tree_.Start({"-debug"});
    ASSERT_TRUE(tree_.WaitForLog("started successfully!")) << tree_.log() << tree_.output();
  }
  std::string PidFile(const std::string& name) const { return tree_.root() + "/" + name + ".pid"; }
  // The pings the agent answered so far.
  long Pings(const std::string& name) const {
    const std::string p = ReadAll(tree_.root() + "/" + name + ".pings");
    return static_cast<long>(std::count(p.begin(), p.end(), '\n'));
  }
  // Waits until the agent answered `count` pings.
  bool WaitForPings(const std::string& name, long count, long timeoutMs = 60000) const {
    for (long t = 0; t < timeoutMs; t += 50) {
      if (Pings(name) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The pid the agent wrote, once it differs from `old`.
  pid_t WaitForPid(const std::string& name, pid_t old = 0, long timeoutMs = 20000) {
    for (long t = 0; t < timeoutMs; t += 50) {
      const pid_t p = std::atoi(ReadAll(PidFile(name)).c_str());
      if (p > 0 && p != old) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }
  // The value of name in the environment the process was started with.
  static std::string EnvValue(pid_t pid, const std::string& name) {
    const std::string raw = ReadAll("/proc/" + std::to_string(pid) + "/environ");
    const std::string head = name + "=";
    for (size_t i = 0; i < raw.size();) {
      const size_t e = std::min(raw.find('\0', i), raw.size());
      if (raw.compare(i, head.size(), head) == 0) return raw.substr(i + head.size(), e - i - head.size());
      i = e + 1;
    }
    return {};
  }
  static std::vector<std::string> CmdLine(pid_t pid) {
    const std::string raw = ReadAll("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> out;
    size_t i = 0;
    while (i < raw.size()) {
      const size_t e = raw.find('\0', i);
      out.push_back(raw.substr(i, e - i));
      if (e == std::string::npos) break;
      i = e + 1;
    }
    return out;
  }
  // Waits until the log holds text after its first `from` bytes.
  bool LogAfter(size_t from, const std::string& text, long timeoutMs = 40000) const {
    for (long t = 0; t < timeoutMs; t += 50) {
      const std::string log = tree_.log();
      if (log.size() > from && log.find(text, from) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void StartAlerter() {
    const int port = ClientPort(tree_);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(alerter_.Start(port, "alertpw", 7)) << tree_.log();
  }

  ServerTree tree_;
  std::string program_;
  vzk::os::Process server_;
  Alerter alerter_;
};

TEST_F(AgentTest, AutoStartedAgentGetsItsCommandLineOnLoopbackAndIsPinged) {
  StartServer();
  const pid_t pid = WaitForPid("TA1");
  ASSERT_GT(pid, 0) << tree_.log();
  const auto args = CmdLine(pid);
  ASSERT_EQ(args.size(), 9u);
  EXPECT_EQ(args[0], program_);
  EXPECT_EQ(args[1], "/NAME");
  EXPECT_EQ(args[2], "TA1");
  EXPECT_EQ(args[3], "/IPC");
  // The endpoint listens on loopback even though the definition names any address.
  const std::string loopback = "SOCKET,STREAM,CLIENT,127.0.0.1,";
  EXPECT_TRUE(args[4].rfind(loopback, 0) == 0 && AllDigits(args[4].substr(loopback.size())) &&
              args[4][loopback.size()] != '0')
      << args[4];
  // The password is in the agent's environment, not on its command line.
  EXPECT_EQ(args[5], "/PASSWORD");
  EXPECT_EQ(args[6], "-");
  const std::string password = EnvValue(pid, "VZK_AGENT_PASSWORD");
  EXPECT_TRUE(password.size() >= 2 && password.size() <= 20 && AllDigits(password)) << password;
  EXPECT_EQ(args[7], "/CFG");
  EXPECT_EQ(args[8], "../cfg/vzkscom.cfg");
  EXPECT_TRUE(tree_.WaitForLog("AutoStarting agent: agent TA1!"));
  // A few keep-alive rounds pass with the agent answering: it is never stopped.
  ASSERT_TRUE(WaitForPings("TA1", 3)) << tree_.log();
  const std::string log = tree_.log();
  EXPECT_EQ(log.find("No Ping response"), std::string::npos) << log;
  EXPECT_EQ(kill(pid, 0), 0);
  // The generated password is written nowhere.
  EXPECT_EQ(log.find(password), std::string::npos);
  EXPECT_EQ(tree_.output().find(password), std::string::npos);
}

TEST_F(AgentTest, StoppedAgentIsFoundNotRespondingStoppedAndRestarted) {
  StartServer();
  StartAlerter();
  const pid_t pid = WaitForPid("TA1");
  ASSERT_GT(pid, 0) << tree_.log();
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(tree_.WaitForLog("No Ping response from TA1. Stopping Agent!", 30000)) << tree_.log();
  EXPECT_TRUE(tree_.WaitForLog("Termination time reached for agent (TA1)!", 20000)) << tree_.log();
  EXPECT_TRUE(tree_.WaitForLog("Auto Restarting Agent TA1 (retry = 2)!", 20000)) << tree_.log();
  EXPECT_TRUE(tree_.WaitForLog("Agent QORT.TA1 restarted!", 40000)) << tree_.log();
  const pid_t again = WaitForPid("TA1", pid);
  EXPECT_GT(again, 0);
  EXPECT_NE(again, pid);
  // The old process was killed and reaped, not left as a zombie of the server.
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
  EXPECT_TRUE(alerter_.WaitFor("Agent QORT.TA1 not responding!")) << alerter_.events();
  EXPECT_TRUE(alerter_.WaitFor("Agent QORT.TA1 restarted!")) << alerter_.events();
  EXPECT_NE(alerter_.events().find("AGENT_NOT_RESPONDING"), std::string::npos);
}

TEST_F(AgentTest, KilledAgentLosesItsConnectionAndIsRestarted) {
  StartServer();
  StartAlerter();
  const pid_t pid = WaitForPid("TA1");
  ASSERT_GT(pid, 0) << tree_.log();
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_TRUE(alerter_.WaitFor("Agent QORT.TA1 Lost Connection!")) << alerter_.events() << tree_.log();
  EXPECT_TRUE(tree_.WaitForLog("Auto Restarting Agent TA1 (retry = 1)!", 20000)) << tree_.log();
  const pid_t again = WaitForPid("TA1", pid, 40000);
  EXPECT_GT(again, 0) << tree_.log();
  EXPECT_TRUE(alerter_.WaitFor("Agent QORT.TA1 restarted!")) << alerter_.events();
}

TEST_F(AgentTest, AgentIsDisabledAfterItsRetries) {
  // A second agent whose pings show the keep-alive rounds going on.
  fs::copy_file(program_, tree_.root() + "/bin/test_agent2");
  Agent("TA2", 1);
  tree_.String("AGENTS/TA2", "PGMFile", tree_.root() + "/bin/test_agent2");
  StartServer();
  StartAlerter();
  const pid_t pid = WaitForPid("TA1");
  ASSERT_GT(pid, 0) << tree_.log();
  // Without its program every restart fails.
  fs::remove(program_);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  for (int retry = 1; retry <= 3; ++retry)
    EXPECT_TRUE(tree_.WaitForLog("Auto Restarting Agent TA1 (retry = " + std::to_string(retry) + ")!", 30000))
        << tree_.log();
  EXPECT_TRUE(alerter_.WaitFor("Agent QORT.TA1 restart attempted 3 times. Agent Disabled!")) << alerter_.events();
  EXPECT_NE(alerter_.events().find("AGENT_DISABLED"), std::string::npos);
  EXPECT_TRUE(tree_.WaitForLog("Agent program file (" + program_ + ") not readable"));
  // No further attempt follows while the rounds go on.
  ASSERT_TRUE(WaitForPings("TA2", Pings("TA2") + 3)) << tree_.log();
  EXPECT_EQ(tree_.log().find("(retry = 4)"), std::string::npos);
}

// The agent is told through the server to misbehave; each way ends in a restart.
TEST_F(AgentTest, AgentToldToHangExitOrCrashIsRestarted) {
  const struct {
    const char* command;
    const char* logged;
  } cases[] = {
      {"hang", "No Ping response from TA1. Stopping Agent!"},
      {"exit", "Auto Restarting Agent TA1 (retry = 1)!"},
      {"crash", "Auto Restarting Agent TA1 (retry = 1)!"},
  };
  ASSERT_TRUE(AddUser(tree_, "boss", "bosspw", 0x1));
  StartServer();
  Client c;
  ASSERT_TRUE(c.Login(ClientPort(tree_), "boss", "bosspw", 7)) << tree_.log();
  pid_t pid = WaitForPid("TA1");
  ASSERT_GT(pid, 0) << tree_.log();
  // "restarted!" is logged once the process runs; a resolve finds the agent only once it
  // has logged in again.
  const std::string login = "Login for Agent ta1!";
  ASSERT_TRUE(LogAfter(0, login)) << tree_.log();
  for (const auto& k : cases) {
    const size_t from = tree_.log().size();
    TMSG_TRIPLE agent{};
    ASSERT_EQ(TSESS_ResolveObject(c.session(), "QORT.TA1", &agent, 5000), 0) << k.command << tree_.log();
    TMSG_CMDID id{0, 0};
    ASSERT_GT(TSESS_SendMessage(c.session(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &agent,
                                static_cast<long>(std::strlen(k.command) + 1), k.command, 2000),
              0);
    EXPECT_TRUE(LogAfter(from, k.logged)) << k.command << tree_.log();
    const pid_t again = WaitForPid("TA1", pid, 40000);
    EXPECT_GT(again, 0) << k.command << tree_.log();
    EXPECT_TRUE(LogAfter(from, "Agent QORT.TA1 restarted!")) << k.command << tree_.log();
    ASSERT_TRUE(LogAfter(from, login)) << k.command << tree_.log();
    pid = again;
  }
}

TEST_F(AgentTest, MultiInstanceAgentStartsOneInstancePerRequesterAndStopsItWithItsOwner) {
  Agent("TA2", 0);
  tree_.Long("AGENTS/TA2", "MultiInstance", 1);
  ASSERT_TRUE(AddUser(tree_, "boss", "bosspw", 0x1));
  StartServer();
  const int port = ClientPort(tree_);
  auto first = std::make_unique<Client>();
  Client second;
  ASSERT_TRUE(first->Login(port, "boss", "bosspw", 7));
  ASSERT_TRUE(second.Login(port, "boss", "bosspw", 7));
  TMSG_TRIPLE a{}, b{}, again{};
  // The first resolve starts the instance; a resolve answers once it has its session.
  TSESS_ResolveObject(first->session(), "QORT.TA2", &a, 60000);
  TSESS_ResolveObject(second.session(), "QORT.TA2", &b, 60000);
  const pid_t p0 = WaitForPid("TA2_000", 0, 60000);
  const pid_t p1 = WaitForPid("TA2_001", 0, 60000);
  ASSERT_GT(p0, 0) << tree_.log();
  ASSERT_GT(p1, 0) << tree_.log();
  EXPECT_EQ(CmdLine(p0).at(2), "TA2_000");
  // An instance writes its pid file before it logs in; a resolve finds it once it has.
  for (const std::string who : {"ta2_000", "ta2_001"}) {
    ASSERT_TRUE(testkit::Eventually(
        [&] { return tree_.log().find("Login for Agent " + who + "!") != std::string::npos; }, 60000))
        << tree_.log();
  }
  // The same requester keeps its instance.
  ASSERT_EQ(TSESS_ResolveObject(second.session(), "QORT.TA2", &again, 60000), 0) << tree_.log();
  EXPECT_FALSE(fs::exists(PidFile("TA2_002")));
  // The owner's session goes: its instance is told to stop and ends.
  first.reset();
  // Gone from the process table: ended and reaped by the server (at its next keep-alive round).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  bool ended = false;
  while (!(ended = !fs::exists("/proc/" + std::to_string(p0))) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(ended) << tree_.log();
  EXPECT_EQ(kill(p1, 0), 0);
}

TEST_F(AgentTest, MissingProgramIsReportedAtAutoStart) {
  tree_.String("AGENTS/TA1", "PGMFile", tree_.root() + "/bin/no_such_agent");
  StartServer();
  EXPECT_TRUE(tree_.WaitForLog("TA1 AutoStart: Error on CreateAgent1!")) << tree_.log();
  EXPECT_TRUE(tree_.WaitForLog("not readable"));
}

TEST_F(AgentTest, EntriesOnTheStatusStackOutliveTheWaitForAnAgentsConnection) {
  // The endpoint's time-outs while the agent starts are taken back off the stack; what was
  // there before comes back whole, with its error number.
  HTQOR q = NewState(tree_);
  ASSERT_NE(q, nullptr);
  TSL_PushStatus(15000001, -1, 0, "older entry");
  TSL_PushStatus(15000002, -4, 2005, "TA0", "elsewhere");
  const auto before = tsl::StatusEntries();
  ASSERT_EQ(before.size(), 2u);
  TQOR_AGENT a;
  TQOR_CopyField(a.name, sizeof a.name, "TA1");
  TQOR_CopyField(a.connectString, sizeof a.connectString, "SOCKET,STREAM,SERVER,127.0.0.1,0");
  TQOR_CopyField(a.password, sizeof a.password, "1234");
  HTIPC conn = nullptr;
  ASSERT_GE(TQOR_StartAgentProcess(q, &a, &conn, program_.c_str(), tree_.cfgPath().c_str(), 30000), 0) << tree_.log();
  const auto after = tsl::StatusEntries();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].location, before[i].location);
    EXPECT_EQ(after[i].rc, before[i].rc);
    EXPECT_EQ(after[i].errorNo, before[i].errorNo);
    EXPECT_STREQ(after[i].text, before[i].text);
  }
  TIPC_Close(conn);
  TIPC_Free(conn);
  if (a.process) {
    a.process->Signal(SIGKILL);
    a.process->Wait(5000);
  }
  TSL_ResetStatus(0);
  TQOR_Free(q);
}

}  // namespace
