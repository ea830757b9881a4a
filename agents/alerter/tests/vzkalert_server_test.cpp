// The alerter started by the real server in an installation tree: its start-up with the
// registration of its system log source, its two log stores and its settings; the loop's
// answers (version, stop requests, status messages, misdelivered messages, unknown command
// words); the clean-up file at start and end; by hand; and the default installation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "alerter/alerter.h"
#include "status_texts.h"
#include "testkit/install_tree.h"
#include "testkit/scripted_qor.h"
#include "twin/twin.h"

namespace fs = std::filesystem;

namespace {

using testkit::InstallTree;
using testkit::QorServer;
using testkit::Reply;
using testkit::Session;

// Looks for the "list agents" row whose first column is exactly agent and gives its eighth column.
// Shorter rows are passed over, and no match gives an empty string, so a poll for "Running" or
// "Stopped" just compares unequal and tries again.
std::string AgentStatus(Session& admin, const std::string& agent) {
  for (const auto& row : testkit::Rows(admin.Command("list agents")))
    if (row.size() > 7 && row[0] == agent) return row[7];
  return "";
}

// A clean-up file of 256-byte records, one of them free.
void WriteCleanupFile(const std::string& path, const std::vector<std::string>& files) {
  std::string bytes;
  for (const std::string& f : files) {
    // The name overwrites the front of a zero-filled record, which stays 256 bytes long for a path
    // of up to 256 bytes. A longer path would stretch the record and shift those behind it.
    std::string record(256, '\0');
    record.replace(0, f.size(), f);
    bytes += record;
    // A zero record follows each name, so two files make four records (1024 bytes) with the names
    // at offsets 0 and 512. A reader that stopped at the first free record would miss the second
    // name.
    bytes += std::string(256, '\0');
  }
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // a test starts or stops the alerter that reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// SetUp only writes settings. Each test starts the server itself, mostly through StartAll, so it
// can first put files or further settings into the tree.
class AlerterWithServer : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), 1, "ALERTER");
    // This value and the port below come back in the alerter's log, where the start test looks for
    // them as "= 1" and "= 14000". Change both places together.
    tree_.Long("QOR_INFO", "DebugReliableUDP", 1);
    tree_.Long("QOR_INFO", "AlertRelUDPPort", 14000);
    tree_.Long("Agents/ALERTER", "SleepIntervalMS", 50);
  }
  // Brings up the server, the admin session and the alerter's address in that order, as each step
  // uses the one before. It returns void because the ASSERT macros leave with a plain return.
  void StartAll() {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(tree_.WaitForLog("ALERTER", "ALERTER (Version 02.00.08:27) started")) << tree_.Log("QOR");
    // The started line in the log does not prove that the name can be resolved yet, so this asks
    // again until the address has a nonzero second word.
    ASSERT_TRUE(testkit::Eventually([&] {
      alerter_ = admin_.Resolve("QORT.ALERTER", 2000);
      return alerter_.w[1] != 0;
    })) << tree_.Log("QOR");
    // Kept while the agent runs, so a test can still ask for this very process after the stop.
    pid_ = server_.AgentPid("ALERTER");
    ASSERT_GT(pid_, 0);
    // The first answer comes from the loop, after every step of the start.
    const TMSG_CMDID ping = admin_.Send(TMSG_TYPE_PING, alerter_);
    ASSERT_EQ(admin_.Wait(ping).type, TMSG_TYPE_PING_RTN);
  }
  // Any answer but a 16-byte version gives an empty vector, which fails the caller's comparison
  // and keeps the memcpy within the data. The four numbers match the logged text: 2, 0, 8, 27 is
  // 02.00.08:27.
  std::vector<int32_t> Version(Session& s, const TMSG_TRIPLE& to) {
    const TMSG_CMDID id = s.SendCommand("GETVERSION", &to);
    const Reply r = s.Wait(id);
    EXPECT_TRUE(testkit::SameId(r.cmdId, id));
    if (r.type != TMSG_TYPE_VERSION || r.data.size() != 16) return {};
    std::vector<int32_t> v(4);
    std::memcpy(v.data(), r.data.data(), 16);
    return v;
  }

  // Declared before server_, which is built from it. Members are destroyed in reverse order, so
  // the tree outlives the server and the session.
  InstallTree tree_;
  QorServer server_{tree_};
  Session admin_;
  TMSG_TRIPLE alerter_{};
  pid_t pid_ = 0;
};

TEST_F(AlerterWithServer, StartsWithItsSettingsStoresAndSystemLogSource) {
  const std::string leftover = tree_.root() + "/leftover.dat";
  std::ofstream(leftover) << "x";
  // The second entry names a file that was never made: a deletion that finds nothing must not keep
  // the clean-up file itself from being removed.
  WriteCleanupFile(tree_.bin() + "/VZKCLNUP.DAT", {leftover, tree_.root() + "/never-there.dat"});
  StartAll();
  // One read without waiting is enough here, because StartAll has already had a ping answered by
  // the loop.
  const std::string log = tree_.Log("ALERTER");
  EXPECT_NE(log.find("Debug reliable UDP = 1"), std::string::npos) << log;
  EXPECT_NE(log.find("Alerter reliable UDP = 14000"), std::string::npos) << log;
  // The clean-up file of a previous run is processed before anything else is set up.
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_FALSE(fs::exists(tree_.bin() + "/VZKCLNUP.DAT"));
  // Both stores at their default place below data/ beside bin/.
  for (const char* store : {"IncidentLog", "EventLog"})
    EXPECT_TRUE(fs::exists(tree_.root() + "/data/QORT.alerter/" + store + ".cat")) << store;
  // The SYSTEMLOG action type's source, with its message file in the current folder (bin/).
  EXPECT_EQ(TWIN_isRegKeyStringEqualTo(TWIN_HKEY_LOCAL_MACHINE,
                                       "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Zelko Varnosk Server",
                                       "EventMessageFile", (fs::canonical(tree_.bin()).string() + "/VZKMSG.DLL").c_str()),
            1);
  EXPECT_EQ(Version(admin_, alerter_), (std::vector<int32_t>{2, 0, 8, 27}));

  // Stopped by its server: acknowledged, and the clean-up file is processed again.
  const std::string made = tree_.root() + "/made-by-an-action.dat";
  std::ofstream(made) << "x";
  // The start has removed the first clean-up file, so this is a new one, and its disappearance
  // shows a second round of processing.
  WriteCleanupFile(tree_.bin() + "/VZKCLNUP.DAT", {made});
  EXPECT_EQ(admin_.Command("stop agent ALERTER").rc, 0);
  EXPECT_TRUE(tree_.WaitForLog("ALERTER", "ALERTER shut down")) << tree_.Log("ALERTER");
  // The two file checks below look only once, so they have to come after the process has ended.
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(pid_); }));
  EXPECT_FALSE(fs::exists(made));
  EXPECT_FALSE(fs::exists(tree_.bin() + "/VZKCLNUP.DAT"));
  EXPECT_TRUE(testkit::Eventually([&] { return AgentStatus(admin_, "ALERTER") == "Stopped"; })) << tree_.Log("QOR");
  // Looked for only once the server lists the agent as stopped. Earlier, the message could be
  // absent merely because the server was still waiting.
  EXPECT_EQ(tree_.Log("QOR").find("Got no ack"), std::string::npos);
}

TEST_F(AlerterWithServer, AnswersWhatIsItsOwnAndReportsTheRest) {
  StartAll();
  const struct {
    const char* what;
    std::function<TMSG_CMDID()> send;
    long replyType;                     // -1: none
    std::vector<std::string> replyTexts;  // of a status array
    std::vector<std::string> logged;
  } cases[] = {
      {"a status message",
       [&] { return admin_.Send(TMSG_TYPE_STATUS, alerter_, std::string(TMSG_STATUS_BYTES, '\0')); },
       -1,
       {},
       {"Loc=12000040,Rc=-1,No=0,Error processing message", "Loc=12004116,Rc=-1,No=0,Invalid message type 120"}},
      {"an unknown command word",
       [&] { return admin_.SendCommand("FROBNICATE incident 4", &alerter_); },
       TMSG_TYPE_STATUSARRAY,
       {"  Invalid Command: FROBNICATE incident 4"},
       {"Loc=12030999,Rc=-1,No=0,  Invalid Command: FROBNICATE incident 4"}},
      // Addressed to the right session but not as this QOR's: no handler sees it.
      {"a misdelivered GETVERSION",
       [&] {
         // Only the session word is copied from the alerter's address. The first word stays 0, so
         // the message arrives but its target does not match.
         const TMSG_TRIPLE other{{0, alerter_.w[1], 0}};
         return admin_.SendCommand("GETVERSION", &other);
       },
       TMSG_TYPE_STATUSARRAY,
       {"Invalid message delivery, bad objpathTo"},
       {"Loc=12000030,Rc=-1,No=0,Error processing message", "Loc=12030001,Rc=-1,No=0,Invalid message delivery, bad objpathTo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The waits below search the log from this offset on, so a line left by an earlier case cannot
    // satisfy a later one.
    const size_t from = tree_.Log("ALERTER").size();
    const TMSG_CMDID id = c.send();
    // A ping behind it: its answer comes after whatever the case was answered.
    const TMSG_CMDID ping = admin_.Send(TMSG_TYPE_PING, alerter_);
    const Reply pong = admin_.Wait(ping);
    EXPECT_EQ(pong.type, TMSG_TYPE_PING_RTN);
    // Fetched by the case's own command id after the pong, so for the status message a missing
    // answer means none was sent, not that it is still on its way.
    const Reply r = testkit::Decode(TSESS_GetMessage(admin_.get(), TMSGQ_BY_CMDID, &id, 1, 1, 0));
    EXPECT_EQ(r.type, c.replyType);
    if (c.replyType == TMSG_TYPE_STATUSARRAY) {
      EXPECT_EQ(alerttest::StatusTexts(r), c.replyTexts);
    }
    for (const auto& l : c.logged) EXPECT_TRUE(tree_.WaitForLog("ALERTER", l, 10000, from)) << l << "\n" << tree_.Log("ALERTER");
  }
  // The loop has to go on serving after all three cases; an error in one message must not end it.
  EXPECT_EQ(Version(admin_, alerter_), (std::vector<int32_t>{2, 0, 8, 27}));
}

TEST_F(AlerterWithServer, OnlyAnAdministratorOrItsServerStopsIt) {
  StartAll();
  ASSERT_TRUE(testkit::CreateUser(admin_, "cfg1", "Cfg-Pw1", "config"));
  Session cfg1;
  ASSERT_TRUE(cfg1.Login(server_, "cfg1", "Cfg-Pw1"));
  // A SHUTDOWN command of a user without the admin capability, and a 401 from a session.
  const Reply refused = cfg1.Command("shutdown", &alerter_);
  EXPECT_EQ(refused.type, TMSG_TYPE_STATUS);
  EXPECT_LT(refused.rc, 0);
  EXPECT_EQ(refused.text, "Command refused: user QORT.cfg1 lacks the admin capability");
  const TMSG_CMDID stop = cfg1.Send(TMSG_TYPE_SHUTDOWN, alerter_);
  const Reply notYours = cfg1.Wait(stop);
  EXPECT_EQ(notYours.type, TMSG_TYPE_STATUS);
  EXPECT_LT(notYours.rc, 0);
  // The refused user still gets a version, which shows both that the alerter goes on running and
  // that the refusal concerns the stop, not the user's other commands.
  EXPECT_EQ(Version(cfg1, alerter_), (std::vector<int32_t>{2, 0, 8, 27}));
  EXPECT_TRUE(testkit::ProcessRunning(pid_));

  // The administrator's, from a session of its own (a 999 ends what a session reads).
  Session stopper;
  ASSERT_TRUE(stopper.Login(server_, "ADMIN", testkit::kAdminPassword));
  const TMSG_CMDID id = stopper.SendCommand("SHUTDOWN", &alerter_);
  const Reply ack = stopper.Wait(id);
  EXPECT_EQ(ack.type, TMSG_TYPE_DISCONNECT);
  // The acknowledgement is a disconnect message, yet it carries the id of the SHUTDOWN command,
  // which is how Wait finds it.
  EXPECT_TRUE(testkit::SameId(ack.cmdId, id));
  EXPECT_TRUE(tree_.WaitForLog("ALERTER", "ALERTER shut down")) << tree_.Log("ALERTER");
  EXPECT_NE(tree_.Log("ALERTER").find("Shutdown requested by QORT.admin"), std::string::npos) << tree_.Log("ALERTER");
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(pid_); }));
}

TEST_F(AlerterWithServer, StartedByHandAsTheDocsShow) {
  // With automatic start off, the server does not launch the alerter and the one started below is
  // the only one. StartAll is not used, since it expects a process of the server's own.
  tree_.Long("AGENTS/ALERTER", "AutoStart", 0);
  ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
  ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword));
  ASSERT_TRUE(testkit::CreateUser(admin_, "alerter", "Hand-Pw9", ""));
  const std::string program = tree_.Install(testkit::RootProgram("vzkalert"));
  // The dash takes the place of the password on the command line, and the environment variable
  // carries the one set for the user above. The relative paths count from the tree's root, passed
  // last.
  auto p = tree_.Start({"bin/vzkalert", "/CFG", "cfg/vzkscom.cfg", "/NAME", "ALERTER", "/IPC", server_.connect(),
                        "/PASSWORD", "-"},
                       {"VZK_AGENT_PASSWORD=Hand-Pw9"}, "out.txt", tree_.root());
  ASSERT_TRUE(tree_.WaitForLog("ALERTER", "ALERTER (Version 02.00.08:27) started")) << tree_.Log("ALERTER");
  ASSERT_TRUE(testkit::Eventually([&] { return AgentStatus(admin_, "ALERTER") == "Running"; })) << tree_.Log("QOR");
  EXPECT_EQ(admin_.Command("stop agent ALERTER").rc, 0);
  // A requested stop ends with exit code 0, where a failed start ends with 1, as the next test
  // checks.
  EXPECT_EQ(InstallTree::Finish(p), 0);
  auto v = tree_.Start({"bin/vzkalert", "-v"}, {}, "v.out", tree_.root());
  EXPECT_EQ(InstallTree::Finish(v), 0);
  EXPECT_EQ(tree_.Output("v.out"), "\nThe version of Alert Agent: 02.00.08:27\n");
}

// Start-up failures before the loop end the alerter with their messages in its log.
TEST(AlerterStart, FailuresBeforeTheLoopEndTheRun) {
  const struct {
    const char* what;
    std::function<void(InstallTree&)> prepare;
    std::vector<std::string> env;
    std::vector<std::string> logged;
  } cases[] = {
      {"a registry that cannot be written",
       [](InstallTree& t) { std::ofstream(t.root() + "/plainfile") << "x"; },
       {"VZK_REGISTRY_SYSTEM=PLAIN/plainfile/reg/system.cfg"},
       {"Loc=12000008,Rc=-1,No=0,Error preparing System Log.",
        "Error verifying eventlog source Zelko Varnosk Server in the registry;  may not have access to modify registry."}},
      {"a setting that cannot be read",
       [](InstallTree& t) { t.String("Agents/A1", "ActiveArraySize", "ten"); },
       {},
       {"Loc=12000010,Rc=-1,No=0,Error initializing Alerter", "Loc=12010030,Rc=-1,No=0,Error retreiving ActiveArraySize"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each case keeps the damage one case prepares away from the next.
    InstallTree tree;
    c.prepare(tree);
    std::vector<std::string> env;
    for (std::string e : c.env) {
      // The root is known only once the case's tree exists, so the table holds PLAIN in its place.
      // The path then leads through plainfile, a regular file, below which no folder can be made,
      // and so the registry write fails.
      const size_t at = e.find("PLAIN");
      if (at != std::string::npos) e.replace(at, 5, tree.root());
      env.push_back(e);
    }
    const std::string pgm = tree.Install(testkit::RootProgram("vzkalert"));
    testkit::ScriptedQor qor;
    auto p = tree.Start({pgm, "/CFG", "../cfg/vzkscom.cfg", "/NAME", "A1", "/IPC", qor.connect(), "/PASSWORD", "pw"}, env);
    ASSERT_TRUE(qor.AcceptLogin());
    // Only the login is played by the scripted server. The alerter must end by itself with 1, and
    // still write its shut down line.
    EXPECT_EQ(InstallTree::Finish(p), 1);
    const std::string log = tree.Log("A1");
    for (const auto& l : c.logged) EXPECT_NE(log.find(l), std::string::npos) << l << "\n" << log;
    EXPECT_NE(log.find("A1 shut down"), std::string::npos) << log;
  }
}

// None of the fixture's settings are used here: the generated configuration alone has to make the
// server start the alerter.
TEST(AlerterDefaultInstallation, GeneratedConfigurationStartsTheAlerterWithTheServer) {
  InstallTree tree;
  tree.UseGeneratedConfiguration();
  tree.Install(testkit::RootProgram("vzkalert"));
  QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  EXPECT_GT(server.AgentPid("ALERTER"), 0) << tree.Log("QOR");
  EXPECT_TRUE(tree.WaitForLog("ALERTER", "ALERTER (Version 02.00.08:27) started")) << tree.Log("QOR");
  Session admin;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  EXPECT_TRUE(testkit::Eventually([&] { return AgentStatus(admin, "ALERTER") == "Running"; })) << tree.Log("QOR");
  // No stop command goes to the agent. Stopping the server must be enough to bring the alerter to
  // its own shut down line.
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(tree.WaitForLog("ALERTER", "ALERTER shut down"));
}

}  // namespace
