// The analyzer's rules at work: vzkanlz started by the real server evaluates scripted
// collections of the test agent, and the test agent as the ALERTER records the events. One
// table of rule cases, each on an entity and a collection of its own, each checked against
// the exact sequence of events it raised.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testkit/analyzer_tree.h"

namespace {

struct RuleCase {
  const char* name;  // the entity (QORT.<name>), its collection <name>C and rule <name>R
  std::map<std::string, std::string> rule;
  const char* columns;
  std::vector<std::vector<std::string>> rounds;  // per round its rows; a first cell "@+60" is the round's stamp
  std::vector<std::string> events;                // "type|object|event id|keys|text"
};

std::string ScriptOf(const RuleCase& c) {
  std::string s = std::string("columns ") + c.columns + "\nkeys NAME\npace 150\n";
  for (const auto& round : c.rounds) {
    size_t first = 0;
    if (!round.empty() && round[0].rfind("@", 0) == 0) {
      s += "round " + round[0].substr(1) + "\n";
      first = 1;
    } else {
      s += "round\n";
    }
    for (size_t i = first; i < round.size(); ++i) s += round[i] + "\n";
  }
  return s;
}

const char* const kColumns = "NAME:STRING:32 VALUE:LONG LOAD:DOUBLE NOTE:STRING:64";

std::vector<RuleCase> Cases() {
  return {
      // At the third hit of five, one set event; nothing while it stands; the default reset
      // (two misses of five) with the set event's command id and its keys (the alerter
      // closes an incident only on equal keys), not the row's values at the reset.
      {"E1",
       {{"WHERE", "'A'.VALUE > 10"}, {"CONDITION", "SET TRUE 3 OF 5"}, {"EVENTID", "E1SET"},
        {"MESSAGE", "A is @A.VALUE@"}, {"DATA", "V=@A.VALUE@"}},
       kColumns,
       {{"A 20"}, {"A 5"}, {"A 20"}, {"A 20"}, {"A 20"}, {"A 20"}, {"A 20"}, {"A 5"}, {"A 5"}, {"A 5"}, {"A 5"}, {"A 5"}},
       {"2|QORT.E1|E1SET|V=20|A is 20", "3|QORT.E1|E1SET|V=20|E1SET:  Condition Reset"}},
      // A plain event starts afresh: two new hits for the next one.
      {"E2",
       {{"WHERE", "'A'.VALUE > 10"}, {"CONDITION", "TRUE 2 OF 3"}, {"EVENTID", "E2"}, {"MESSAGE", "@A.VALUE@"}},
       kColumns,
       {{"A 21"}, {"A 22"}, {"A 23"}, {"A 24"}, {"A 5"}, {"A 26"}, {"A 7"}, {"A 28"}},
       {"1|QORT.E2|E2||22", "1|QORT.E2|E2||24", "1|QORT.E2|E2||28"}},
      // Multi-row: one set event per row key (A.B names the object QORT.E3.A^B); a raised row
      // that vanishes is reset after two results without it, with the keys of its set event
      // although its DATA cell now reads "NULL".
      {"E3",
       {{"WHERE", "VALUE > 10"}, {"CONDITION", "SET TRUE 2 OF 3 RESET FALSE 2 OF 3"}, {"EVENTID", "E3"},
        {"MESSAGE", "@NAME@ @VALUE@"}, {"DATA", "V=@VALUE@"}},
       kColumns,
       {{"A.B 20", "C 5"}, {"A.B 20", "C 20"}, {"A.B 20", "C 20"}, {"C 5"}, {"C 5"}, {"C 5"}},
       {"2|QORT.E3.A^B|E3|V=20|A.B 20", "2|QORT.E3.C|E3|V=20|C 20", "3|QORT.E3.C|E3|V=20|E3:  Condition Reset",
        "3|QORT.E3.A^B|E3|V=20|E3:  Condition Reset"}},
      // Count mode counts the samples a key has: a new key's empty places are no misses, so
      // IF FALSE 2 OF 2 needs two real misses of each key.
      {"E4",
       {{"WHERE", "VALUE > 10"}, {"CONDITION", "IF FALSE 2 OF 2"}, {"EVENTID", "E4"}, {"MESSAGE", "@NAME@"}},
       kColumns,
       {{"X 5", "Y 20"}, {"X 5", "Y 5"}, {"X 5", "Y 5"}, {"X 5", "Y 20"}},
       {"1|QORT.E4.X|E4||X", "1|QORT.E4.Y|E4||Y", "1|QORT.E4.X|E4||X"}},
      // Time mode by the results' time stamps (a minute apart, ahead of the wall clock): five
      // minutes of hits without a break raise; a miss breaks the run; two minutes of misses
      // reset.
      {"E5",
       {{"WHERE", "'A'.LOAD > 0.5"}, {"CONDITION", "SET IF TRUE FOR 5 MIN RESET IF FALSE FOR 2 MIN"}, {"EVENTID", "E5"},
        {"MESSAGE", "@A.VALUE@"}},
       kColumns,
       {{"@+60", "A 1 1"},  {"@+60", "A 2 1"},  {"@+60", "A 3 1"},  {"@+60", "A 4 1"},  {"@+60", "A 5 0"},
        {"@+60", "A 6 1"},  {"@+60", "A 7 1"},  {"@+60", "A 8 1"},  {"@+60", "A 9 1"},  {"@+60", "A 10 1"},
        {"@+60", "A 11 1"}, {"@+60", "A 12 0"}, {"@+60", "A 13 1"}, {"@+60", "A 14 0"}, {"@+60", "A 15 0"},
        {"@+60", "A 16 0"}},
       {"2|QORT.E5|E5||11", "3|QORT.E5|E5||E5:  Condition Reset"}},
      // SKIP 2 and SKIP FIRST leave the first results alone.
      {"E6",
       {{"WHERE", "'A'.VALUE > 10"}, {"CONDITION", "TRUE 1 OF 1 SKIP 2"}, {"EVENTID", "E6"}, {"MESSAGE", "@A.VALUE@"}},
       kColumns,
       {{"A 21"}, {"A 22"}, {"A 23"}, {"A 24"}},
       {"1|QORT.E6|E6||23", "1|QORT.E6|E6||24"}},
      {"E7",
       {{"WHERE", "'A'.VALUE > 10"}, {"CONDITION", "TRUE 1 OF 1 SKIP FIRST"}, {"EVENTID", "E7"},
        {"MESSAGE", "@A.VALUE@"}},
       kColumns,
       {{"A 21"}, {"A 22"}, {"A 23"}, {"A 24"}},
       {"1|QORT.E7|E7||22", "1|QORT.E7|E7||23", "1|QORT.E7|E7||24"}},
      // A uni-row rule whose named row is gone: no event while it is not raised; once
      // raised, each result without the row is a miss toward the reset.
      {"E9",
       {{"WHERE", "'A'.VALUE > 10"}, {"CONDITION", "SET TRUE 1 OF 1 RESET FALSE 2 OF 2"}, {"EVENTID", "E9"},
        {"MESSAGE", "A is @A.VALUE@"}},
       kColumns,
       {{"B 5"}, {"A 20"}, {"B 5"}, {"B 5"}, {"B 5"}},
       {"2|QORT.E9|E9||A is 20", "3|QORT.E9|E9||E9:  Condition Reset"}},
      // Placeholders: the row's cells, "NULL" for a column the result does not have, a
      // placeholder with its own key; DATA values that cannot change the parameter list.
      {"E8",
       {{"WHERE", "VALUE > 10"}, {"CONDITION", "TRUE 1 OF 1"}, {"EVENTID", "E8"},
        {"MESSAGE", "@NAME@ v=@VALUE@ missing=@NOSUCH@ other=@\"C\".VALUE@ note=@NOTE@"},
        {"DATA", "NOTE=@NOTE@;INB={@NOTE@};OTHER=@C.NOTE@"}},
       kColumns,
       {{"A.B 20 1.5 a;b=c", "C 30 2.5 x}y"}},
       {"1|QORT.E8.A^B|E8|NOTE={a;b=c};INB={a;b=c};OTHER=x)y|A.B v=20 missing=NULL other=30 note=a;b=c",
        "1|QORT.E8.C|E8|NOTE=x)y;INB={x)y};OTHER=x)y|C v=30 missing=NULL other=30 note=x}y"}},
  };
}

TEST(AnalyzerEvents, RuleCasesRaiseAndResetExactlyTheirEvents) {
  testkit::AnalyzerTree t;
  const std::vector<RuleCase> cases = Cases();
  for (const RuleCase& c : cases) {
    const std::string name = c.name;
    std::map<std::string, std::string> rule = c.rule;
    rule["COLLECTION"] = name + "C";
    t.Rule(name + "R", rule);
    t.Apply(name, name + "R");
    t.Script(name + "C", ScriptOf(c));
  }
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR") << t.tree.Log("ANALYZER");
  for (const RuleCase& c : cases) {
    ASSERT_TRUE(t.WaitRounds(std::string(c.name) + "C", static_cast<int>(c.rounds.size())))
        << c.name << "\n" << t.tree.Log("ANALYZER");
  }
  ASSERT_TRUE(t.Settle());

  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string object = std::string("QORT.") + c.name;
    EXPECT_EQ(t.EventLines(object), c.events) << t.tree.Log("ANALYZER");
    // A reset carries the command id of the set event it ends; set events have ids of their own.
    std::map<std::string, TMSG_CMDID> set;
    for (const testkit::ReceivedEvent& e : t.Events(object)) {
      if (e.type == 2) {
        EXPECT_NE(e.cmdId.sequence, 0) << e.Line();
        for (const auto& [o, id] : set) EXPECT_FALSE(testkit::SameId(id, e.cmdId)) << e.Line();
        set[e.object] = e.cmdId;
      } else if (e.type == 3) {
        ASSERT_EQ(set.count(e.object), 1u) << e.Line();
        EXPECT_TRUE(testkit::SameId(set[e.object], e.cmdId)) << e.Line();
      }
    }
  }
}

}  // namespace
