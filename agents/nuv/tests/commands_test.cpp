// The NUV agent's command words through the real server: a table of words and their replies,
// the sender checks of CREATE ENTITY and SHUTDOWN for an administrator, a config user and a
// plain user of the server's security store, and (with a QOR played by the test) the delivery
// check that drops a message addressed to another QOR or agent.
#include <gtest/gtest.h>

#include <cstring>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/data_words.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "testkit/scripted_qor.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;
using testkit::InstallTree;
using testkit::QorServer;
using testkit::Reply;
using testkit::Session;

using testkit::Word;

// The location of a status (120) or of the entry of a status array (122) with the text.
long Location(const Reply& r, const std::string& text) {
  // In a status array the location stands 12 bytes before the entry's text, so a text found at
  // offset 16 has its location at 4. A text that is absent, or has fewer than 12 bytes before it,
  // gives -1; without that check the unsigned subtraction would wrap around.
  if (r.type == TMSG_TYPE_STATUS) return Word(r.data, 0);
  const size_t at = r.data.find(text);
  return at == std::string::npos || at < 12 ? -1 : Word(r.data, at - 12);
}

void DefineNuv(InstallTree& tree) {
  // The agent has to be defined before the server starts, since it is the server that launches it.
  tree.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
  // Each install tree gets its own copy of the agent database, and CFGFILE below names it by a
  // relative path.
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree.root() + "/cfg/vzknuv.cfg",
                fs::copy_options::overwrite_existing);
  tree.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
  tree.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
}

// Starts a real server with the NUV agent and logs in three users with different capabilities:
// admin_ as administrator, carol_ with "config" and bob_ with "user". Tests send commands to
// agent_, the address resolved for QORT.NUV, and check the reply's type, text and location.
class NuvCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    DefineNuv(tree_);
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_GT(server_.AgentPid("NUV"), 0) << tree_.Log("QOR");
    // This line is logged while the collector reads its settings, so it tells that the agent
    // process has come that far; a process id alone would not.
    ASSERT_TRUE(tree_.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree_.Log("NUV");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    // The name may not resolve at once after the start, so the lookup is repeated until the second
    // address word is set.
    ASSERT_TRUE(testkit::Eventually([&] {
      agent_ = admin_.Resolve("QORT.NUV", 2000);
      return agent_.w[1] != 0;
    })) << tree_.Log("QOR");
    // The accounts are created through the administrator's session, so it must be logged in before
    // them, and they must exist before their own logins.
    ASSERT_TRUE(testkit::CreateUser(admin_, "carol", "Carol-Pw12", "config"));
    ASSERT_TRUE(testkit::CreateUser(admin_, "bob", "Bob-Pw1234", "user"));
    ASSERT_TRUE(carol_.Login(server_, "carol", "Carol-Pw12"));
    ASSERT_TRUE(bob_.Login(server_, "bob", "Bob-Pw1234"));
  }

  InstallTree tree_;
  // The server refers to tree_, so tree_ must be declared before it: members are built in this
  // order and destroyed in reverse, which ends the sessions first, then the server, then the tree.
  QorServer server_{tree_};
  Session admin_, carol_, bob_;
  TMSG_TRIPLE agent_{};
};

TEST_F(NuvCommands, WordsAndTheirReplies) {
  // The rows run in order against one agent and one session, so the plain DETACH and RELEASE come
  // last. The SET rows mark out the abbreviation: "syn" and "SYNCH" are taken, while "sy" is too
  // short and "synchronise" goes past the word.
  struct Case {
    const char* text;
    long type;
    long rc;
    // Tells which branch answered, as many rows share the text "OK": ATTACH gives 10020011 and NOW
    // gives 10020050.
    long location;
    // Compared whole for a single status; for a status array it need only occur somewhere in the
    // data.
    const char* reply;
  } cases[] = {
      {"ATTACH", TMSG_TYPE_STATUS, 0, 10020011, "OK"},
      {"attach SYNCH = 30 sec", TMSG_TYPE_STATUS, 0, 10020011, "OK"},
      {"SET syn 30 sec", TMSG_TYPE_STATUS, 0, 10020040, "OK"},
      {"set SYNCH INTERVAL 45 sec", TMSG_TYPE_STATUS, 0, 10020040, "OK"},
      {"SET SYNCH", TMSG_TYPE_STATUS, 0, 10020040, "OK"},
      {"SET sy 30 sec", TMSG_TYPE_STATUSARRAY, -1, 10020042, "Invalid set option sy"},
      {"SET synchronise 30 sec", TMSG_TYPE_STATUSARRAY, -1, 10020042, "Invalid set option synchronise"},
      {"SET REFRESH 30 sec", TMSG_TYPE_STATUSARRAY, -1, 10170010, "Invalid handle specified"},
      {"NOW", TMSG_TYPE_STATUS, 0, 10020050, "OK"},
      {"SUSPEND", TMSG_TYPE_STATUS, 0, 10020060, "OK"},
      {"RESUME", TMSG_TYPE_STATUS, 0, 10020060, "OK"},
      {"CREATE COLLDEFINITION anything at all", TMSG_TYPE_STATUS, 0, 10020071, "OK"},
      {"delete colldef x", TMSG_TYPE_STATUS, 0, 10020071, "OK"},
      {"DETACH QORT.LINUX.PROCESSES", TMSG_TYPE_STATUS, 0, 10020026, "OK"},
      {"ALTER COLLECTION QORT.LINUX.PROCESSES HOST=a", TMSG_TYPE_STATUSARRAY, -1, 10250020,
       "Invalid object name specified"},
      {"CREATE QORT.LINUX.PROCESSES", TMSG_TYPE_STATUSARRAY, -1, 10250010, "Invalid command for this object type"},
      {"EXECUTE FOO bar", TMSG_TYPE_STATUS, -1, 10020081, "Unknown Execute objecttype FOO. Valid obtypes are: ACTION"},
      {"EXECUTE ACTION a;ENTITY=QORT.LINUX", TMSG_TYPE_STATUS, -1, 10290050, "Action a not found for QORT.LINUX"},
      {"EXECUTECMD QORT.NOHOST USER=x;PASSWORD=y;CMD=ls", TMSG_TYPE_STATUS, -1, 10290040,
       "ExecuteCmd: Entity 'QORT.NOHOST' not found!"},
      {"LIST FROB", TMSG_TYPE_STATUSARRAY, -1, 10150099, "Invalid list object"},
      {"INSTALL objects ;QORT.LINUX", TMSG_TYPE_STATUS, 0, 10020081, "Objects successfully installed"},
      {"UNINSTALL objects ;QORT.LINUX", TMSG_TYPE_STATUS, 0, 10020081, "Objects successfully deinstalled"},
      {"CREATE ACTION x;", TMSG_TYPE_STATUS, -1, 10370002, "Entity must be provided for Action Create/Alter/Delete!"},
      {"START x", TMSG_TYPE_STATUSARRAY, -1, 10020999, "  Invalid Command: START x"},
      {"FROB the knob", TMSG_TYPE_STATUSARRAY, -1, 10020999, "  Invalid Command: FROB the knob"},
      {"DETACH", TMSG_TYPE_STATUS, 0, 10020022, "OK"},
      {"RELEASE", TMSG_TYPE_STATUS, 0, 10020022, "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TMSG_CMDID id = admin_.SendCommand(c.text, &agent_);
    const Reply r = admin_.Wait(id);
    ASSERT_EQ(r.type, c.type) << tree_.Log("NUV");
    // The reply must carry the command's id and come from the agent itself, not from the server in
    // between. The third address word is left unchecked.
    EXPECT_TRUE(testkit::SameId(r.cmdId, id));
    EXPECT_EQ(r.from.w[0], agent_.w[0]);
    EXPECT_EQ(r.from.w[1], agent_.w[1]);
    if (c.type == TMSG_TYPE_STATUS) {
      EXPECT_EQ(r.rc, c.rc);
      EXPECT_EQ(r.text, c.reply);
    } else {
      EXPECT_NE(r.data.find(c.reply), std::string::npos) << r.data;
    }
    EXPECT_EQ(Location(r, c.reply), c.location);
  }
  // The masked password of a refused command never reaches the log.
  EXPECT_EQ(tree_.Log("NUV").find("PASSWORD=y"), std::string::npos);

  // GETVERSION answers with a message type of its own, so it stands outside the table. Its 16
  // bytes are four words at offsets 0, 4, 8 and 12, and all four are fixed here, so a change of
  // the agent's version has to be repeated in this test.
  const TMSG_CMDID id = admin_.SendCommand("GETVERSION", &agent_);
  const Reply v = admin_.Wait(id);
  ASSERT_EQ(v.type, TMSG_TYPE_VERSION);
  ASSERT_EQ(v.data.size(), 16u);
  EXPECT_EQ(Word(v.data, 0), 2);
  EXPECT_EQ(Word(v.data, 4), 0);
  EXPECT_EQ(Word(v.data, 8), 8);
  EXPECT_EQ(Word(v.data, 12), 24);
}

TEST_F(NuvCommands, EntityMaintenanceNeedsTheConfigCapability) {
  const std::string create = "CREATE ENTITY NEWHOST TYPE=NUV CONNECTSTRING=host";
  // The refusal comes before any work: had this create gone through, the same command from carol_
  // would fail with "already exists".
  Reply r = bob_.Command(create, &agent_);
  ASSERT_EQ(r.type, TMSG_TYPE_STATUSARRAY) << tree_.Log("NUV");
  EXPECT_NE(r.data.find("lacks the config capability"), std::string::npos) << r.data;
  // Nothing was made: the config user's create is the first.
  r = carol_.Command(create, &agent_);
  ASSERT_EQ(r.type, TMSG_TYPE_STATUS) << r.data << tree_.Log("NUV");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(Location(r, "OK"), 10020071);
  // The administrator has the right to create, so this refusal is about the name alone and proves
  // that the entity was stored.
  r = admin_.Command(create, &agent_);
  ASSERT_EQ(r.type, TMSG_TYPE_STATUSARRAY);
  EXPECT_NE(r.data.find("already exists"), std::string::npos) << r.data;
  r = bob_.Command("DELETE ENTITY NEWHOST", &agent_);
  ASSERT_EQ(r.type, TMSG_TYPE_STATUSARRAY);
  // Succeeds because the plain user's DELETE just before was refused and left the entity in place.
  r = admin_.Command("DELETE ENTITY NEWHOST", &agent_);
  ASSERT_EQ(r.type, TMSG_TYPE_STATUS);
  EXPECT_EQ(r.rc, 0);
  // The name is free again after the delete, so the identical command works a second time.
  r = carol_.Command(create, &agent_);
  EXPECT_EQ(r.type, TMSG_TYPE_STATUS) << r.data;
  EXPECT_TRUE(tree_.WaitForLog("NUV", "Entity NEWHOST created by QORT.")) << tree_.Log("NUV");
}

TEST_F(NuvCommands, OnlyAnAdministratorStopsTheAgent) {
  // Fetched while the agent is up, because the number is needed to watch the process after it has
  // stopped.
  const pid_t pid = server_.AgentPid("NUV");
  // The config user is refused just like the plain user: the right to maintain entities does not
  // include stopping the agent.
  for (Session* s : {&bob_, &carol_}) {
    const Reply r = s->Command("SHUTDOWN", &agent_);
    ASSERT_EQ(r.type, TMSG_TYPE_STATUSARRAY) << tree_.Log("NUV");
    EXPECT_NE(r.data.find("lacks the admin capability"), std::string::npos) << r.data;
  }
  EXPECT_TRUE(testkit::ProcessRunning(pid));
  const Reply r = admin_.Command("shutdown", &agent_);
  // A shutdown is acknowledged with a disconnect message instead of a status. The lower-case
  // spelling is taken as well.
  EXPECT_EQ(r.type, TMSG_TYPE_DISCONNECT);
  EXPECT_TRUE(tree_.WaitForLog("NUV", "NUV shut down")) << tree_.Log("NUV");
  // The acknowledgement is sent before the process is gone, so its end is polled for.
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(pid); }));
  EXPECT_NE(tree_.Log("NUV").find("Shutdown requested by QORT."), std::string::npos) << tree_.Log("NUV");
}

// The NUV agent over the test driver, with one local entity of its type.
void DefineDriverAgent(InstallTree& tree, const std::string& entity, const std::string& version) {
  // The program built with the test driver runs under the usual agent name, so commands and log
  // checks stay the same as with the real one.
  tree.DefineAgent("NUV", testkit::TestProgram("vzknuv_testdriver"), 1, "OS");
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree.root() + "/cfg/vzknuv.cfg",
                fs::copy_options::overwrite_existing);
  tree.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
  tree.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
  const std::string e = "ENTITIES/" + entity;
  tree.Long(e, "Type", 6);
  tree.Long(e, "Remote", 0);
  tree.String(e, "ConnectString", "host");
  // The version on record, which the attach compares with the one the connection reports: "0.1"
  // against a driver's 9.9.9 forces the retry, "9.9.9" avoids it.
  tree.String(e, "Version", version);
}

// An entity whose connection reports another version than its record: the attach is done
// again at once with the version written back, and succeeds.
TEST(NuvAttachRetry, AnAttachAfterAVersionChangeIsRetriedByTheAgent) {
  // Declared before the tree and the server, so the directory with the control file outlives the
  // agent that reads it.
  testkit::TempDir dir;
  const std::string control = dir.path() + "/driver.txt";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the server starts.
  std::ofstream(control) << "version 9.9.9\n";
  // The agent inherits the variable through the server, so it must be set before Start. It is
  // removed right after, so that processes of later tests do not pick up this control file.
  setenv("VZK_TDBC_FAIL_FILE", control.c_str(), 1);
  InstallTree tree;
  DefineDriverAgent(tree, "QORT.VER", "0.1");
  QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  unsetenv("VZK_TDBC_FAIL_FILE");
  ASSERT_TRUE(tree.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree.Log("NUV");
  Session user;
  ASSERT_TRUE(user.Login(server, "ADMIN", testkit::kAdminPassword));
  TMSG_TRIPLE from = user.own();
  from.w[2] = 9;
  const std::string text = "attach QORT.NUV.QORT.VER.PROCESSES";
  TMSG_CMDID id{};
  // The command goes to the server, not to the agent; the path in the text names the agent first
  // and then the entity and its object.
  const TMSG_TRIPLE qor = server.triple();
  TSESS_SendMessage(user.get(), TMSG_TYPE_COMMAND, &id, &from, 1, &qor, static_cast<long>(text.size() + 1), text.c_str(),
                    5000);
  const Reply r = user.Wait(id);
  // The user sees a single successful reply, so the failed first try stays inside the agent.
  ASSERT_EQ(r.type, TMSG_TYPE_STATUS) << r.data << tree.Log("NUV");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(Location(r, "OK"), 10020017);
  EXPECT_NE(r.from.w[2], 0);
  // Proves that the retry took place; an attach that succeeded at the first try would pass the
  // checks above as well.
  EXPECT_TRUE(tree.WaitForLog("NUV", "Version changed on entity")) << tree.Log("NUV");
}

// A persistent object of an entity that went down goes on delivering, with empty blocks;
// its rows come back with the entity.
TEST(NuvPersistent, ADownEntitysPersistentObjectDeliversEmptyBlocks) {
  testkit::TempDir dir;
  const std::string control = dir.path() + "/driver.txt";
  const auto Control = [&](const std::string& text) {
    // Written under another name and then renamed, so the agent reads either the old file or the
    // new one, never a half-written one.
    std::ofstream(control + ".new") << text;
    fs::rename(control + ".new", control);
  };
  // The file starts out empty, so nothing fails at first, and the entity's record already has the
  // driver's version.
  Control("");
  setenv("VZK_TDBC_FAIL_FILE", control.c_str(), 1);
  InstallTree tree;
  DefineDriverAgent(tree, "QORT.BOX", "9.9.9");
  tree.Long("ENTITIES/QORT.BOX", "KEEPALIVE", 1);
  QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  unsetenv("VZK_TDBC_FAIL_FILE");
  ASSERT_TRUE(tree.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree.Log("NUV");
  Session user;
  ASSERT_TRUE(user.Login(server, "ADMIN", testkit::kAdminPassword));
  TMSG_TRIPLE from = user.own();
  from.w[2] = 3;
  const TMSG_TRIPLE qor = server.triple();
  const auto command = [&](const std::string& text) {
    TMSG_CMDID id{};
    TSESS_SendMessage(user.get(), TMSG_TYPE_COMMAND, &id, &from, 1, &qor, static_cast<long>(text.size() + 1),
                      text.c_str(), 5000);
    return user.Wait(id);
  };
  // With a refresh of 1 the results keep coming without further commands, which the row counts
  // below rely on.
  Reply r = command("attach QORT.NUV.QORT.BOX.GLOBALSTATS ; PERSIST; REFRESH = 1");
  ASSERT_EQ(r.type, TMSG_TYPE_STATUS) << r.data << tree.Log("NUV");
  ASSERT_EQ(r.rc, 0) << r.text;
  // The rows of the first block of the next result (-1 when none comes).
  const auto rows = [&] {
    for (;;) {
      // Messages of other types between the results are skipped. Without a message for 30 seconds
      // the answer is -1, which differs from the 0 of an empty block.
      const Reply m = user.Next(30000);
      if (m.type < 0) return -1;
      if (m.type == TMSG_TYPE_RESULT) return Word(m.data, 12);
    }
  };
  EXPECT_EQ(rows(), 20) << tree.Log("NUV");
  // Connect fails along with ping and execute, so the agent cannot bring the entity back by
  // reconnecting until the file is emptied.
  Control("ping\nconnect\nexecute\n");
  // Blocks with 20 rows may still be on their way, so results are read until an empty one arrives.
  // Silence gives -1 and does not count, so this shows that delivery goes on.
  EXPECT_TRUE(testkit::Eventually([&] { return rows() == 0; }, 60000)) << tree.Log("NUV");
  Control("");
  EXPECT_TRUE(testkit::Eventually([&] { return rows() == 20; }, 60000)) << tree.Log("NUV");
}

TEST(NuvDelivery, MessagesForAnotherQorOrAgentAreDroppedWithoutAReply) {
  InstallTree tree;
  DefineNuv(tree);
  const std::string pgm = tree.Install(testkit::RootProgram("vzknuv"));
  testkit::ScriptedQor qor;
  // The agent is started by hand and connects to the scripted QOR, which lets the test choose the
  // destination address of each message.
  auto p = tree.Start({pgm, "/CFG", "../cfg/vzkscom.cfg", "/NAME", "NUV", "/IPC", qor.connect(), "/PASSWORD", "pw"});
  ASSERT_TRUE(qor.AcceptLogin());
  ASSERT_TRUE(tree.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree.Log("NUV");
  const TMSG_TRIPLE user{{7, 12, 0}};
  // The length 11 takes in the terminating zero after the ten letters.
  const std::string version("GETVERSION", 11);
  // One address keeps the first word 7 and names another agent, 4; the other has 8 as its first
  // word.
  const TMSG_TRIPLE otherAgent{{7, 4, 0}}, otherQor{{8, 3, 0}};
  qor.Send(TMSG_TYPE_COMMAND, user, version, {}, &otherAgent);
  qor.Send(TMSG_TYPE_COMMAND, user, version, {}, &otherQor);
  const TMSG_CMDID id = qor.Send(TMSG_TYPE_COMMAND, user, version);
  // The first message back already answers the third command, so the two sent before it got no
  // reply.
  const Reply r = qor.Next();
  EXPECT_EQ(r.type, TMSG_TYPE_VERSION);
  EXPECT_TRUE(testkit::SameId(r.cmdId, id));
  // The drops show in the log alone. It is polled until the text occurs exactly twice, once for
  // each wrong address; the search resumes one character past each hit.
  EXPECT_EQ(testkit::Eventually([&] {
    const std::string log = tree.Log("NUV");
    size_t n = 0;
    for (size_t at = log.find("Invalid message delivery, bad objpathTo"); at != std::string::npos;
         at = log.find("Invalid message delivery, bad objpathTo", at + 1))
      ++n;
    return n == 2;
  }), true) << tree.Log("NUV");
  // The server itself may stop it by command.
  const TMSG_CMDID stop = qor.SendCommand("SHUTDOWN", qor.self());
  const Reply ack = qor.Next();
  EXPECT_EQ(ack.type, TMSG_TYPE_DISCONNECT);
  EXPECT_TRUE(testkit::SameId(ack.cmdId, stop));
  // The process must also end normally, with exit code 0, after the acknowledgement.
  EXPECT_EQ(InstallTree::Finish(p), 0);
}

}  // namespace
