// Row keys of a multi-row rule across results: found again whatever their case and wherever
// their row moved, new keys only on a hit, and keys missing from a result left as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../analyzer_internal.h"
#include "tanalyze/evaluation.h"
#include "tsl/status.h"

namespace {

using tanalyze::PassRows;

struct Pass {
  std::vector<std::string> keys;
  std::vector<int32_t> results;
};

// One result's rows, their keys read already (as a pass does once for all rules).
int Evaluate(TANALYZE& a, TANALYZE_RULESLOT& slot, const Pass& p, int32_t stamp) {
  PassRows rows;
  rows.keysRead = true;
  rows.keys = p.keys;
  for (const std::string& k : p.keys) {
    rows.folded.emplace_back();
    tanalyze::FoldKey(k, rows.folded.back());
  }
  rows.keyOk.assign(p.keys.size(), 1);
  rows.stampRead = true;
  rows.stamp = stamp;
  return tanalyze::EvaluateSlot(&a, rows, slot, p.results.data(), static_cast<long>(p.results.size()), "E");
}

// The samples of a key, newest first.
std::vector<int32_t> Samples(const TANALYZE_RULESLOT& slot, const std::string& key) {
  std::string folded;
  tanalyze::FoldKey(key, folded);
  const int32_t i = tanalyze::FindKey(slot.keys, folded);
  if (i < 0) return {};
  const TANALYZE_KEYENTRY& e = slot.keys.entries[static_cast<size_t>(i)];
  std::vector<int32_t> out;
  for (int32_t k = 0; k < e.count; ++k) out.push_back(e.samples[static_cast<size_t>((e.head + k) % e.window)].value);
  return out;
}

TEST(AnalyzerKeys, KeysAreFoundAgainWhateverTheirCaseAndRow) {
  TANALYZE a;  // no session: nothing here raises
  TANALYZE_RULESLOT slot;
  slot.inUse = 1;
  slot.rowMode = TRULESPEC_MULTIROW;
  ASSERT_EQ(TRULECOND_Compile("TRUE 5 OF 5", &slot.condition), 0);
  tanalyze::InitKeyTable(slot.keys);

  ASSERT_EQ(Evaluate(a, slot, {{"a.b", "C", "d"}, {1, 1, 0}}, 100), 0);
  EXPECT_EQ(slot.keys.count, 2);
  ASSERT_EQ(Evaluate(a, slot, {{"c", "D", "A.B"}, {0, 1, 1}}, 160), 0);
  EXPECT_EQ(slot.keys.count, 3);
  ASSERT_EQ(Evaluate(a, slot, {{"x", "C"}, {0, 1}}, 220), 0);
  EXPECT_EQ(slot.keys.count, 3);
  EXPECT_EQ(Samples(slot, "A.B"), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(Samples(slot, "c"), (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(Samples(slot, "d"), (std::vector<int32_t>{1}));
  EXPECT_TRUE(Samples(slot, "x").empty());
  // The entry keeps the key as its first row gave it, for the event's object and texts.
  std::string folded;
  tanalyze::FoldKey("A.B", folded);
  EXPECT_EQ(slot.keys.entries[static_cast<size_t>(tanalyze::FindKey(slot.keys, folded))].key, "a.b");

  // Many keys: the table grows in steps and every key keeps its own samples.
  Pass many;
  for (int i = 0; i < 100; ++i) {
    many.keys.push_back("K" + std::to_string(i));
    many.results.push_back(1);
  }
  ASSERT_EQ(Evaluate(a, slot, many, 280), 0);
  std::reverse(many.keys.begin(), many.keys.end());
  for (std::string& k : many.keys) k[0] = 'k';
  ASSERT_EQ(Evaluate(a, slot, many, 340), 0);
  EXPECT_EQ(slot.keys.count, 103);
  EXPECT_EQ(slot.keys.entries.size() % TANALYZE_KEY_STEP, 0u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Samples(slot, "K" + std::to_string(i)), (std::vector<int32_t>{1, 1})) << i;
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

// n OF m holds from the n-th hit among the m newest samples: not at n - 1, at n and at n + 1;
// hits older than the m newest do not count, though the ring keeps them for a longer reset
// window.
TEST(AnalyzerKeys, CountTestHoldsFromTheNthHitAmongTheNewestM) {
  struct Case {
    const char* condition;
    std::vector<int32_t> samples;  // oldest first
    bool holds;
  };
  const Case cases[] = {
      {"TRUE 3 OF 5", {1, 0, 1, 0, 0}, false},
      {"TRUE 3 OF 5", {1, 0, 1, 0, 1}, true},
      {"TRUE 3 OF 5", {1, 1, 0, 1, 1}, true},
      {"TRUE 3 OF 5", {1, 1}, false},  // fewer samples than m: only those count
      {"TRUE 3 OF 5", {1, 1, 1}, true},
      {"TRUE 1 OF 1", {0}, false},
      {"TRUE 1 OF 1", {1}, true},
      {"FALSE 2 OF 3", {0, 1, 1}, false},
      {"FALSE 2 OF 3", {0, 1, 0}, true},
      {"FALSE 2 OF 3", {0, 0, 0}, true},
      // The ring holds six for the reset; the match looks at the newest four only.
      {"SET TRUE 3 OF 4 RESET FALSE 1 OF 6", {1, 1, 1, 0, 0, 1}, false},
      {"SET TRUE 3 OF 4 RESET FALSE 1 OF 6", {1, 1, 0, 1, 0, 1, 1}, true},
      {"SET TRUE 3 OF 4 RESET FALSE 1 OF 6", {0, 0, 1, 1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.condition) + ", " + testing::PrintToString(c.samples));
    TRULECOND cond{};
    ASSERT_EQ(TRULECOND_Compile(c.condition, &cond), 0);
    TANALYZE_KEYTABLE t;
    tanalyze::InitKeyTable(t);
    tanalyze::StartSingle(t, static_cast<int32_t>(std::max(cond.matchWindow, cond.resetWindow)));
    TANALYZE_KEYENTRY& e = t.entries[0];
    int32_t time = 100;
    for (int32_t v : c.samples) tanalyze::AddSample(e, time += 60, v);
    EXPECT_EQ(tanalyze::TestHolds(e, cond.matchMode, cond.matchValue, cond.matchThreshold, cond.matchWindow), c.holds);
  }
}

}  // namespace
