// The analyzer's commands through the real server: GETVERSION, who may change rules, the
// RULE language reaching the running analyzer, and APPLY and REMOVE starting and stopping a
// rule over the test agent's scripted collection.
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

TEST(AnalyzerCommands, VersionRightsAndRulesThroughTheServer) {
  AnalyzerTree t;
  t.Rule("R1", {{"COLLECTION", "C1"}, {"WHERE", "'A'.VALUE > 10"}, {"CONDITION", "TRUE 1 OF 1"}, {"MESSAGE", "@A.VALUE@"},
                {"EDITABLE", "1"}});
  t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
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

  r = cfg1.Command("remove rule R1 from E1;", &analyzer);
  EXPECT_EQ(r.text, "Rule R1 removed from Entity QORT.NUV.QORT.E1.");
  ASSERT_TRUE(t.tree.WaitForLog("ANALYZER", "No active rules. Stopping collection for C1")) << t.tree.Log("ANALYZER");
  ASSERT_TRUE(t.Settle());
  const size_t after = t.Events("QORT.E1").size();
  ASSERT_TRUE(t.WaitRounds("C1", 1));
  ASSERT_TRUE(t.Settle());
  EXPECT_EQ(t.Events("QORT.E1").size(), after);
}

}  // namespace
