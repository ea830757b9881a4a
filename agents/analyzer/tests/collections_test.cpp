// The analyzer's collection calls in this process, over the real server and the test agent's
// scripted collections: a rule added to an entry that is open, and the placeholders of
// MESSAGE and DATA texts filled from a real result.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tanalyze/analyzer.h"
#include "tanalyze/collections.h"
#include "tanalyze/evaluation.h"
#include "testkit/analyzer_tree.h"
#include "tsl/parms.h"
#include "tsl/status.h"

namespace {

using testkit::AnalyzerTree;

// The analyzer's state on a session of this process, its loop run by the test.
class InProcess : public ::testing::Test {
 protected:
  // The state was given cfg_ and the session, so it is freed before the configuration closes and
  // before session_ is destroyed with the fixture. cfg_ is still null when Begin stopped at an
  // earlier assertion.
  void TearDown() override {
    TANALYZE_Free(a_);
    if (cfg_ != nullptr) TSL_CfgClose(cfg_);
  }
  void Begin() {
    ASSERT_TRUE(t_.Start(false)) << t_.tree.Log("QOR");
    ASSERT_TRUE(session_.Login(t_.server, "ADMIN", testkit::kAdminPassword));
    cfg_ = TSL_CfgOpen(t_.tree.cfgPath().c_str(), 0);
    ASSERT_EQ(TANALYZE_Init("ANALYZER", cfg_, nullptr, session_.get(), 50, &a_), 0);
  }
  // Passes of the loop until done() holds.
  bool Run(const std::function<bool()>& done, long timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      TIPC_MSG* m = TSESS_GetMessage(session_.get(), TMSGQ_OLDEST, nullptr, 1, 1, 20);
      if (!TIPC_IsBadPointer(m)) {
        // The message is freed here only when TANALYZE_HandleMessage returns 0.
        if (TANALYZE_HandleMessage(a_, m) == 0) TSESS_FreeMessage(m);
      } else {
        // Queued work runs on passes that found no message, so waiting messages go first.
        TANALYZE_ProcessDispatchQueue(a_, 10);
      }
      TSL_ResetStatus(0);
    }
    return true;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& e : t_.Events("QORT.EA")) out.push_back(e.text);
    return out;
  }

  // Members are destroyed in reverse order, so the session goes before the tree that holds its
  // server.
  AnalyzerTree t_;
  testkit::Session session_;
  HCFG cfg_ = nullptr;
  TANALYZE* a_ = nullptr;
};

TEST_F(InProcess, RuleAddedToAnOpenEntryIsFirstEvaluatedOnItsNextResult) {
  for (const char* r : {"A1", "A2"}) {
    t_.Rule(r, {{"COLLECTION", "CA"}, {"WHERE", "'A'.VALUE > 0"}, {"CONDITION", "TRUE 1 OF 1"},
                {"MESSAGE", std::string(r) + " @A.VALUE@"}});
  }
  t_.Apply("EA", "A1");
  // Applied with 0, A2 takes no slot at the start: the entry found after Begin has a slotCount of
  // 1.
  t_.Apply("EA", "A2", 0);
  std::string script = "columns NAME:STRING:16 VALUE:LONG\npace 100\n";
  // Round i carries the value i, so the number in an event text tells which result raised it.
  for (int i = 1; i <= 200; ++i) script += "round\nA " + std::to_string(i) + "\n";
  t_.Script("CA", script);
  Begin();
  TANALYZE_COLLENTRY* e = TANALYZE_FindCollEntry(a_, "QORT.NUV.QORT.EA", "CA", 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->slotCount, 1);
  ASSERT_TRUE(Run([&] { return Texts().size() >= 3; })) << t_.tree.Log("QOR");

  // The entry has had its results up to the last event (each was answered before the next
  // message was taken); the new rule waits for the next.
  const std::vector<std::string> before = Texts();
  // Dropping the three characters of "A1 " leaves the value: "A1 7" gives 7.
  const int last = std::stoi(before.back().substr(3));
  t_.tree.Long("ENTITIES/QORT.EA/RULES/A2", "ACTIVE", 1);
  ASSERT_EQ(TANALYZE_ActivateRule(a_, "QORT.EA", "A2", 1), 0);
  // The same pointer must come back: the rule joins the open entry instead of opening a second
  // one.
  ASSERT_EQ(TANALYZE_FindCollEntry(a_, "QORT.NUV.QORT.EA", "CA", 1), e);
  EXPECT_EQ(e->slotCount, 2);
  EXPECT_EQ(Texts(), before);
  // Two rules on two further results make four events. If the last value was 3, they are A1 4, A2
  // 4, A1 5, A2 5.
  ASSERT_TRUE(Run([&] { return Texts().size() >= before.size() + 4; }));
  const std::vector<std::string> all = Texts();
  const std::vector<std::string> after(all.begin() + static_cast<long>(before.size()), all.end());
  const std::string next = std::to_string(last + 1), then = std::to_string(last + 2);
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 4),
            (std::vector<std::string>{"A1 " + next, "A2 " + next, "A1 " + then, "A2 " + then}));
}

TEST_F(InProcess, PlaceholdersAreFilledFromTheNewestResult) {
  t_.Rule("X1", {{"COLLECTION", "CX"}, {"WHERE", "VALUE > 0"}, {"CONDITION", "TRUE 1 OF 1"}});
  t_.Apply("EX", "X1");
  // The NOTE column has room for 240 characters, so the 127 expected below come from filling the
  // text and not from the column.
  const std::string longNote(200, 'n');
  t_.Script("CX", "columns NAME:STRING:32 VALUE:LONG NOTE:STRING:240\nround\n"
                  "A.B 20 a;b=c\nC 30 x}y\nD 40 " + longNote + "\nE 50 say\"\nF 60 {ok}\nG 70 p,q\n");
  Begin();
  TANALYZE_COLLENTRY* e = TANALYZE_FindCollEntry(a_, "QORT.NUV.QORT.EX", "CX", 1);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(Run([&] { return e->resultCount >= 1; }));
  ASSERT_NE(e->data, nullptr);

  // One placeholder more than the 64 that get filled; the 65th stays in the output as it was
  // written.
  std::string many;
  for (int i = 0; i < 65; ++i) many += "@VALUE@,";
  std::string manyOut;
  for (int i = 0; i < 64; ++i) manyOut += "20,";
  manyOut += "@VALUE@,";
  // The key picks the row for a bare @VALUE@, while @C.VALUE@ names its own row and works with an
  // empty key. An unknown column or key gives NULL. A text with @@ in it is left entirely as it
  // was, its valid placeholder included.
  const struct {
    const char* text;
    const char* key;
    int parmList;
    std::string out;
  } cases[] = {
      {"@NAME@ is @VALUE@", "A.B", 0, "A.B is 20"},
      {"@NOSUCH@ and @VALUE@", "nokey", 0, "NULL and NULL"},
      {"@\"A.B\".VALUE@ and @C.VALUE@ and @\"C\".\"NOTE\"@", "", 0, "20 and 30 and x}y"},
      {"a@@b @VALUE@", "A.B", 0, "a@@b @VALUE@"},
      {"50% @ off", "A.B", 0, "50% @ off"},
      {"@NOTE@", "D", 0, std::string(127, 'n')},
      {many.c_str(), "A.B", 0, manyOut},
      // DATA: values brace-protected, or their braces and quotes replaced when unbalanced.
      {"N=@NOTE@;M=1", "A.B", 1, "N={a;b=c};M=1"},
      {"N={@NOTE@};M=1", "A.B", 1, "N={a;b=c};M=1"},
      {"N=@NOTE@;M=1", "C", 1, "N=x)y;M=1"},
      {"N={@NOTE@}", "C", 1, "N={x)y}"},
      {"N=@NOTE@", "E", 1, "N=say'"},
      {"N=@NOTE@", "F", 1, "N={{ok}}"},
      {"N=@NOTE@", "G", 1, "N={p,q}"},
      {"N=@NOTE@", "A.B", 0, "N=a;b=c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The old content shows that the output is replaced and not appended to.
    std::string out = "old";
    EXPECT_EQ(TANALYZE_ExpandText(c.text, e->data, c.key, &out, c.parmList), 0);
    EXPECT_EQ(out, c.out);
  }
  // A protected value reads back whole, and the list keeps its parameters.
  for (const char* key : {"A.B", "C", "E", "F", "G"}) {
    std::string out;
    TANALYZE_ExpandText("N=@NOTE@;M=1", e->data, key, &out, 1);
    TPARMLIST* list = TSL_ParmAlloc(out.c_str());
    // Two parameters, N and M, must come back. Unprotected, the semicolon in a;b=c would end N
    // early, and the comma in p,q would make two values of one.
    EXPECT_EQ(TSL_ParmGetParmCount(list), 2) << out;
    EXPECT_EQ(TSL_ParmGetValCount(list, "N"), 1) << out;
    char m[8] = {};
    EXPECT_GT(TSL_ParmGetVal(list, "M", 0, m, sizeof m), 0) << out;
    EXPECT_STREQ(m, "1") << out;
    TSL_ParmFree(list);
  }
  std::string big;
  // Twenty values of 127 characters would make 2540, which the expansion cuts to 1023.
  for (int i = 0; i < 20; ++i) big += "@D.NOTE@";
  std::string out;
  TANALYZE_ExpandText(big.c_str(), e->data, nullptr, &out);
  EXPECT_EQ(out.size(), 1023u);
  // A null text empties the output, which still holds the 1023 characters of the call before.
  TANALYZE_ExpandText(nullptr, e->data, "A.B", &out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(TANALYZE_KeyToObjectName("A.B.C"), "A^B^C");
}

}  // namespace
