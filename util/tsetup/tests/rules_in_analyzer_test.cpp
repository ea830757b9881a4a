// The rules carried over in use: an older database made by the configuration tool, its
// applied rule moved into the new server database and its rule library copied into the
// database of the entity type, then the real analyzer started on them lists the rules with
// the values copied and runs the applied one with its own parameter.
#include <string>
#include <vector>

#include "testkit/analyzer_tree.h"
#include "tsetup_fixture.h"

namespace {

using namespace tsetup_test;

std::string Rule(const std::string& name, const std::string& type, const std::string& description,
                 const std::string& editable, const std::string& message) {
  const std::string p = "ANALYZER/RULES/" + name;
  return p + ",ENTTYPE,STRING," + type + "\n" + p + ",DECLARE,STRING,LIMIT=10;\n" + p + ",DESCRIPTION,STRING," +
         description + "\n" + p + ",COLLECTION,STRING,C1\n" + p + ",WHERE,STRING,'A'.VALUE > @LIMIT@\n" + p +
         ",PERFORM,STRING,every 1 sec\n" + p + ",CONDITION,STRING,TRUE 1 OF 1\n" + p + ",EVENTID,STRING," + name +
         "\n" + p + ",MESSAGE,STRING," + message + "\n" + p + ",EDITABLE,LONG," + editable + "\n" + p +
         ",STDRULE,LONG,0\n";
}

TEST(TsetupRulesInUse, TheAnalyzerListsAndRunsTheRulesCarriedOver) {
  testkit::AnalyzerTree t;
  TempDir dir;
  // The older installation: the entity applied under its old server's name, a rule of the
  // user's and a factory rule of the type, and a rule of another type.
  const std::string old = MakeDb(
      dir, "old.cfg",
      "ENTITIES/QORT.E1,TYPE,LONG,6\n"
      "ANALYZER/ENTITIES/ENTITY01,NAME,STRING,OLDQOR.QORT.E1\n"
      "ANALYZER/ENTITIES/ENTITY01/RULES/R1,ACTIVE,LONG,1\n"
      "ANALYZER/ENTITIES/ENTITY01/RULES/R1,DECLARE,STRING,LIMIT=25;\n" +
          Rule("R1", "NUV", "Value above its limit", "1", "limit @LIMIT@ value @A.VALUE@") +
          Rule("F1", "NUV", "Shipped rule", "0", "f1") + Rule("S1", "SYBASE", "Other type", "0", "s1"));
  t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
  ASSERT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, "rules", old.c_str(), t.tree.cfgPath().c_str()), 0);
  ASSERT_EQ(T_CopyFactoryAnalyzerRules(nullptr, "rules", old.c_str(), t.NuvDb().c_str(), "NUV"), 0);
  ASSERT_EQ(T_CopyUserDefinedAnalyzerRules(nullptr, "rules", old.c_str(), t.NuvDb().c_str(), "NUV"), 0);
  std::string script = "columns NAME:STRING:16 VALUE:LONG\npace 200\n";
  for (int i = 0; i < 400; ++i) script += "round\nA 30\n";
  t.Script("C1", script);
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  const TMSG_TRIPLE analyzer = t.admin.Resolve("QORT.ANALYZER");
  ASSERT_NE(analyzer.w[0], 0);

  // The library of the type: name, description, type, parameters?, applied, status,
  // editable, standard rule.
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(testkit::Rows(t.admin.Command("LIST RULES;", &analyzer)),
            (Rows{{"F1", "Shipped rule", "NUV", "Y", "0", "1", "0", "0"},
                  {"R1", "Value above its limit", "NUV", "Y", "0", "1", "1", "0"}}));
  // Applied to the entity: R1, active.
  EXPECT_EQ(testkit::Rows(t.admin.Command("LIST RULES ENTITY = E1;", &analyzer)),
            (Rows{{"F1", "Shipped rule", "Y", "0", "0", "0"}, {"R1", "Value above its limit", "Y", "1", "1", "0"}}));
  // Its parameter as applied, beside the library's default.
  EXPECT_EQ(testkit::Rows(t.admin.Command("list parms rule = R1 entity = E1;", &analyzer)),
            (Rows{{"LIMIT", "R1", "25", "10"}}));
  // And it runs with it.
  ASSERT_TRUE(testkit::Eventually([&] { return !t.Events("QORT.E1").empty(); }, 60000)) << t.tree.Log("ANALYZER");
  EXPECT_EQ(t.Events("QORT.E1")[0].text, "limit 25 value 30");
  EXPECT_EQ(t.Events("QORT.E1")[0].eventId, "R1");
}

}  // namespace
