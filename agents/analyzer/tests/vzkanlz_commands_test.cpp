// The analyzer's commands through the real server: GETVERSION, who may change rules, the
// RULE language reaching the running analyzer, APPLY, ALTER, ALTER ENTITY, REMOVE and DELETE
// starting, restarting and stopping a rule over the test agent's scripted collection, the
// user of each change in the log, and a message that is not addressed to the analyzer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testkit/analyzer_tree.h"

namespace {

using testkit::AnalyzerTree;

std::string Words(const testkit::Reply& r) {
  std::string s;
  for (size_t i = 0; i + 4 <= r.data.size(); i += 4) {
    int32_t v = 0;
    std::memcpy(&v, r.data.data() + i, 4);
    s += std::to_string(v) + " ";
  }
  return s;
}

// The rows of LIST RULES, or -1 when the answer is not a listing.
size_t ListedRules(testkit::Session& s, const TMSG_TRIPLE& analyzer) {
  const testkit::Reply r = s.Command("LIST RULES;", &analyzer);
  return r.type == TMSG_TYPE_RESULTDICT ? testkit::Rows(r).size() : static_cast<size_t>(-1);
}

TEST(AnalyzerCommands, VersionRightsAndRulesThroughTheServer) {
  AnalyzerTree t;
  t.Rule("R1", {{"COLLECTION", "C1"}, {"WHERE", "'A'.VALUE > 10"}, {"CONDITION", "TRUE 1 OF 1"}, {"MESSAGE", "@A.VALUE@"}});
  t.tree.Long("ANALYZER/RULES/R1", "EDITABLE", 1, t.NuvDb());
  t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
  t.tree.String("ENTITIES/QORT.E1", "CONNECTSTRING", "e1:7");
  std::string script = "columns NAME:STRING:16 VALUE:LONG\npace 200\n";
  for (int i = 0; i < 400; ++i) script += "round\nA 20\n";
  t.Script("C1", script);
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  const TMSG_TRIPLE analyzer = t.admin.Resolve("QORT.ANALYZER");
  ASSERT_NE(analyzer.w[0], 0);

  // The version record, for any abbreviation of three letters or more.
  const testkit::Reply v = t.admin.Command("get", &analyzer);
  EXPECT_EQ(v.type, TMSG_TYPE_VERSION);
  EXPECT_EQ(Words(v), "2 0 8 21 ");

  ASSERT_TRUE(testkit::CreateUser(t.admin, "cfg1", "pw1", "config"));
  ASSERT_TRUE(testkit::CreateUser(t.admin, "usr1", "pw2", "user"));
  testkit::Session cfg1, usr1;
  ASSERT_TRUE(cfg1.Login(t.server, "cfg1", "pw1"));
  ASSERT_TRUE(usr1.Login(t.server, "usr1", "pw2"));

  // A user without the config capability may list but not change.
  const char* changes[] = {"apply rule R1 to E1;", "copy rule R1 to R2;", "delete rule R1;",
                           "create rule X;enttype=NUV;", "ALTER ENTITY QORT.E1 STDRULE 1", "delete entity QORT.E1"};
  for (const char* c : changes) {
    const testkit::Reply r = usr1.Command(c, &analyzer);
    EXPECT_EQ(r.type, TMSG_TYPE_STATUS) << c;
    EXPECT_LT(r.rc, 0) << c << " " << r.text;
    EXPECT_NE(r.text.find("config"), std::string::npos) << c << " " << r.text;
  }
  EXPECT_EQ(testkit::Rows(usr1.Command("LIST RULES;", &analyzer)).size(), 1u);
  EXPECT_EQ(usr1.Command("list rule R1;", &analyzer).type, TMSG_TYPE_RESULTDICT);
  EXPECT_EQ(usr1.Command("GETVERSION", &analyzer).type, TMSG_TYPE_VERSION);
  const testkit::Reply entities = usr1.Command("list entities", &analyzer);
  EXPECT_EQ(entities.type, TMSG_TYPE_DICT);
  EXPECT_EQ(usr1.Next().type, TMSG_TYPE_RESULT);
  // Nothing changed, and the rule is not running.
  EXPECT_EQ(t.Events("QORT.E1").size(), 0u);

  // APPLY starts it: its collection is attached and its events arrive.
  testkit::Reply r = cfg1.Command("apply rule R1 to E1;", &analyzer);
  EXPECT_EQ(r.rc, 0) << r.text;
  EXPECT_EQ(r.text, "Rule R1 Applied to QORT.NUV.QORT.E1!");
  ASSERT_TRUE(testkit::Eventually([&] { return t.Events("QORT.E1").size() >= 2; }, 60000)) << t.tree.Log("ANALYZER");
  EXPECT_EQ(t.Events("QORT.E1")[0].text, "20");

  // ALTER restarts it with its new message; REMOVE stops it.
  r = cfg1.Command("alter rule R1;message='new @A.VALUE@';", &analyzer);
  EXPECT_EQ(r.text, "Rule R1 Altered!");
  ASSERT_TRUE(testkit::Eventually([&] {
    const auto e = t.Events("QORT.E1");
    return !e.empty() && e.back().text == "new 20";
  }, 60000)) << t.tree.Log("ANALYZER");

  // ALTER ENTITY stops the entity's rules and starts them again.
  size_t mark = t.tree.Log("ANALYZER").size();
  r = cfg1.Command("ALTER ENTITY QORT.E1 STDRULE 1", &analyzer);
  EXPECT_EQ(r.text, "ALTER QORT.E1 successfull!");
  ASSERT_TRUE(t.tree.WaitForLog("ANALYZER", "No active rules. Stopping collection for C1", 60000, mark))
      << t.tree.Log("ANALYZER");
  ASSERT_TRUE(t.tree.WaitForLog("ANALYZER", "Starting collection for QORT.NUV.QORT.E1.C1", 60000, mark))
      << t.tree.Log("ANALYZER");
  size_t seen = t.Events("QORT.E1").size();
  ASSERT_TRUE(testkit::Eventually([&] { return t.Events("QORT.E1").size() > seen; }, 60000)) << t.tree.Log("ANALYZER");
  EXPECT_EQ(t.Events("QORT.E1").back().text, "new 20");

  // LIST RULES and LIST RULES ENTITY are RULE statements whatever words follow: their rows
  // are the rule listings, not the entity list.
  const auto all = testkit::Rows(usr1.Command("LIST RULES;", &analyzer));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0][0], "R1");
  const auto applied = testkit::Rows(usr1.Command("LIST RULES ENTITY = E1;", &analyzer));
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0][0], "R1");
  // A text the language does not know gets the language's own answer.
  const testkit::Reply bad = usr1.Command("LIST  RULES;", &analyzer);
  EXPECT_EQ(bad.type, TMSG_TYPE_STATUS);
  EXPECT_EQ(bad.text.rfind("Unknown cmd 'LIST  RULES;'! Valid cmds are:(command RULE)", 0), 0u) << bad.text;

  // REMOVE stops it.
  mark = t.tree.Log("ANALYZER").size();
  r = cfg1.Command("remove rule R1 from E1;", &analyzer);
  EXPECT_EQ(r.text, "Rule R1 removed from Entity QORT.NUV.QORT.E1.");
  ASSERT_TRUE(t.tree.WaitForLog("ANALYZER", "No active rules. Stopping collection for C1", 60000, mark))
      << t.tree.Log("ANALYZER");
  ASSERT_TRUE(t.Settle());
  size_t after = t.Events("QORT.E1").size();
  ASSERT_TRUE(t.WaitRounds("C1", 1));
  ASSERT_TRUE(t.Settle());
  EXPECT_EQ(t.Events("QORT.E1").size(), after);

  // DELETE stops it on the entities that run it before the definition goes.
  r = cfg1.Command("apply rule R1 to E1;", &analyzer);
  EXPECT_EQ(r.rc, 0) << r.text;
  seen = t.Events("QORT.E1").size();
  ASSERT_TRUE(testkit::Eventually([&] { return t.Events("QORT.E1").size() > seen; }, 60000)) << t.tree.Log("ANALYZER");
  mark = t.tree.Log("ANALYZER").size();
  r = cfg1.Command("delete rule R1;", &analyzer);
  EXPECT_EQ(r.text, "Rule R1 Deleted!");
  ASSERT_TRUE(t.tree.WaitForLog("ANALYZER", "No active rules. Stopping collection for C1", 60000, mark))
      << t.tree.Log("ANALYZER");
  ASSERT_TRUE(t.Settle());
  after = t.Events("QORT.E1").size();
  ASSERT_TRUE(t.WaitRounds("C1", 1));
  ASSERT_TRUE(t.Settle());
  EXPECT_EQ(t.Events("QORT.E1").size(), after);
  EXPECT_EQ(ListedRules(usr1, analyzer), 0u);

  // A message whose first destination is not the analyzer's own address (the server passes
  // on one to "this server" by its session alone) is answered with the status stack and
  // runs nothing.
  const TMSG_TRIPLE elsewhere{{0, analyzer.w[1], analyzer.w[2]}};
  const testkit::Reply refused = cfg1.Command("create rule X;enttype=NUV;collection=C1;", &elsewhere);
  ASSERT_EQ(refused.type, TMSG_TYPE_STATUSARRAY);
  int32_t count = 0;
  if (refused.data.size() >= 4) std::memcpy(&count, refused.data.data(), 4);
  ASSERT_GE(count, 1);
  ASSERT_GE(refused.data.size(), 8u + TMSG_STATUS_BYTES * static_cast<size_t>(count));
  bool found = false;
  for (int32_t i = 0; i < count; ++i) {
    const char* e = refused.data.data() + 8 + TMSG_STATUS_BYTES * static_cast<size_t>(i);
    int32_t location = 0;
    std::memcpy(&location, e, 4);
    found = found || (location == 11020010 && std::string(e + 12) == "Invalid message delivery, bad objpathTo");
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(ListedRules(usr1, analyzer), 0u);
  EXPECT_EQ(cfg1.Command("GETVERSION", &analyzer).type, TMSG_TYPE_VERSION);

  r = cfg1.Command("create rule R3;enttype=NUV;collection C1;where ALL;perform every 5 min;condition TRUE 1 OF 1;"
                   "eventid E3;",
                   &analyzer);
  EXPECT_EQ(r.text, "Rule R3 Created!");

  // Every change made is logged with the user who asked for it; refused ones are not.
  const std::string log = t.tree.Log("ANALYZER");
  for (const char* line : {"create rule R3 by QORT.cfg1: Rule R3 Created!","apply rule R1 by QORT.cfg1: Rule R1 Applied to QORT.NUV.QORT.E1!",
                           "alter rule R1 by QORT.cfg1: Rule R1 Altered!",
                           "ALTER ENTITY QORT.E1 by QORT.cfg1: ALTER QORT.E1 successfull!",
                           "remove rule R1 by QORT.cfg1: Rule R1 removed from Entity QORT.NUV.QORT.E1.",
                           "delete rule R1 by QORT.cfg1: Rule R1 Deleted!"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("by QORT.usr1"), std::string::npos) << log;
}

// A rule typed as a command may hold "," inside a double-quoted string and inside an IN
// list: both reach the running analyzer whole and select the rows they name.
TEST(AnalyzerCommands, CommasInQuotedStringsAndInListsReachTheRule) {
  AnalyzerTree t;
  // The NUV expert module that CREATE RULE writes into, with a rule that is never applied.
  t.Rule("IDLE", {{"COLLECTION", "C1"}, {"WHERE", "VALUE > 0"}, {"CONDITION", "TRUE 1 OF 1"}});
  t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
  t.tree.String("ENTITIES/QORT.E1", "CONNECTSTRING", "e1:7");
  t.tree.Long("ENTITIES/QORT.E2", "TYPE", 6);
  t.tree.String("ENTITIES/QORT.E2", "CONNECTSTRING", "e2:7");
  std::string script = "columns NAME:STRING:16 VALUE:LONG\nkeys NAME\npace 200\n";
  for (int i = 0; i < 400; ++i) script += "round\nA 20\nB 30\nC 40\na,b 50\n";
  t.Script("C1", script);
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  const TMSG_TRIPLE analyzer = t.admin.Resolve("QORT.ANALYZER");
  ASSERT_NE(analyzer.w[0], 0);
  struct Typed {
    const char* command;
    const char* entity;
  };
  const Typed rules[] = {
      {"create rule RIN;enttype=NUV;collection C1;where VALUE IN (20, 40) OR NAME = \"a,b\";perform every 1 sec;condition TRUE 1 OF 1;"
       "eventid RIN;message='@NAME@';",
       "E1"},
      {"create rule RQ;enttype=NUV;collection C1;where \"a,b\".VALUE = 50;perform every 1 sec;"
       "condition TRUE 1 OF 1;eventid RQ;message='@\"a,b\".VALUE@';",
       "E2"},
  };
  for (const Typed& r : rules) {
    testkit::Reply reply = t.admin.Command(r.command, &analyzer);
    EXPECT_EQ(reply.rc, 0) << r.command << " " << reply.text;
    const std::string name = std::string(r.command).substr(12, std::string(r.command).find(';') - 12);
    reply = t.admin.Command("apply rule " + name + " to " + r.entity + ";", &analyzer);
    EXPECT_EQ(reply.rc, 0) << reply.text;
  }
  ASSERT_TRUE(testkit::Eventually([&] { return t.Events("QORT.E1").size() >= 6 && t.Events("QORT.E2").size() >= 2; },
                                  60000))
      << t.tree.Log("ANALYZER");
  for (const testkit::ReceivedEvent& e : t.Events("QORT.E1")) {
    // The object names the row by its key, in capitals.
    EXPECT_TRUE(e.object == "QORT.E1.A" || e.object == "QORT.E1.C" || e.object == "QORT.E1.A,B") << e.Line();
    EXPECT_EQ(e.text, e.object == "QORT.E1.A,B" ? "a,b" : e.object.substr(8)) << e.Line();
  }
  for (const testkit::ReceivedEvent& e : t.Events("QORT.E2")) EXPECT_EQ(e.text, "50") << e.Line();
}

}  // namespace
