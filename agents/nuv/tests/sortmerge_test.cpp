// The merge of successive results: merge status, key order, kept rows, variabilities and
// every derivation function, over hand-made data blocks of a small disk-figures table.
#include "nuv/sortmerge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tsl/status.h"

namespace {

using tsl::Load32;

struct Row {
  std::string device;
  int32_t reads = 0;
  double value = 0;
  int32_t perfTime = 0;
};

constexpr long kRowLength = 32;

// DeviceID STRING(16) at 0, DiskReads LONG at 16, Value DOUBLE at 20, PerfTime LONG at 28.
struct Dict {
  TDICT* d = nullptr;
  // The variability decides how a result is matched with the one before: 1 by row position, 2 by
  // key, 3 by key once the keys have moved.
  explicit Dict(long variability = 2) {
    TSL_CreateDict(&d, nullptr, 4, 0, variability);
    TSL_SetDictCol(tsl::DictColumn(d, 0), TSL_TYPE_STRING, 0, 0, 16, 16, 0, 0, 0, "DeviceID", nullptr, 0);
    TSL_SetDictCol(tsl::DictColumn(d, 1), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 16, "DiskReads", nullptr, 0);
    TSL_SetDictCol(tsl::DictColumn(d, 2), TSL_TYPE_DOUBLE, 10, 2, 8, 12, 0, 0, 20, "Value", nullptr, 0);
    TSL_SetDictCol(tsl::DictColumn(d, 3), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 28, "PerfTime", nullptr, 0);
    tsl::Store32(d, 12, 1);
  }
  ~Dict() { std::free(d); }
};

std::vector<unsigned char> MakeBlock(const std::vector<Row>& rows, long seconds, long ms = 0) {
  // The zero fill gives a key the same padding in each result, and copying at most 15 bytes of the
  // name leaves the sixteenth as its terminator.
  std::vector<unsigned char> b(tsl::kBlockHeaderSize + rows.size() * kRowLength, 0);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), 0, static_cast<long>(rows.size()), kRowLength,
                      seconds, ms);
  for (size_t i = 0; i < rows.size(); ++i) {
    unsigned char* r = b.data() + tsl::kBlockHeaderSize + i * kRowLength;
    std::memcpy(r, rows[i].device.c_str(), std::min<size_t>(rows[i].device.size(), 15));
    tsl::Store32(r, 16, rows[i].reads);
    std::memcpy(r + 20, &rows[i].value, 8);
    tsl::Store32(r, 28, rows[i].perfTime);
  }
  return b;
}

// One merged row as the test reads it back.
struct Merged {
  std::string device;
  int32_t reads;
  long status;
  std::vector<double> derived;
};

class SortMerge : public ::testing::Test {
 protected:
  void TearDown() override {
    TSORTMERGE_Destroy(&state_);
    TSL_ResetStatus(0);
  }

  void Create(const std::string& keys, const std::string& derive, long variability = 2, long keepDeleted = 0) {
    // The dictionary is freed when this method returns while the state lives on, so the merge must
    // hold its own copy of whatever it needs from it.
    Dict dict(variability);
    TNUV_MERGEDEF def;
    def.keys = keys;
    def.derive = derive;
    def.keepDeleted = keepDeleted;
    state_ = TSORTMERGE_Create(dict.d, &def);
    ASSERT_NE(state_, nullptr) << LastText();
  }

  std::vector<Merged> Merge(const std::vector<Row>& rows, long seconds, long ms = 0) {
    auto b = MakeBlock(rows, seconds, ms);
    EXPECT_EQ(TSORTMERGE_Merge(state_, reinterpret_cast<TDATABLOCK*>(b.data())), 0) << LastText();
    TDATABLOCK* out[2] = {};
    EXPECT_EQ(TSORTMERGE_GetResult(state_, out), 2);
    std::vector<Merged> merged;
    if (out[0] == nullptr) return merged;
    EXPECT_EQ(tsl::BlockRowCount(out[0]), tsl::BlockRowCount(out[1]));
    EXPECT_EQ(tsl::BlockId(out[1]), 1);
    const long b1Len = tsl::BlockRowLength(out[1]);
    for (int32_t i = 0; i < tsl::BlockRowCount(out[0]); ++i) {
      const unsigned char* d = tsl::BlockRows(out[0]) + i * tsl::BlockRowLength(out[0]);
      const unsigned char* m = tsl::BlockRows(out[1]) + i * b1Len;
      Merged row{std::string(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 16)),
                 Load32(d, 16), Load32(m, 0), {}};
      // A row of the second block is a 4-byte status followed by one double per derived column: 4
      // + 8 * n bytes give n values, and a row of 4 bytes gives none.
      for (long off = 4; off + 8 <= b1Len; off += 8) {
        double v;
        std::memcpy(&v, m + off, 8);
        row.derived.push_back(v);
      }
      merged.push_back(row);
    }
    return merged;
  }

  static std::string LastText() {
    std::string all;
    for (const auto& e : tsl::StatusEntries()) all += std::string(e.text) + "; ";
    return all;
  }

  TSORTMERGE* state_ = nullptr;
};

// The rate is the change over the seconds between two results: (160 - 100) / (1030 - 1000) = 2.
// The first result has nothing to compare with, so its rates are 0 and its status 1, yet
// TSORTMERGE_Changed stays 0.
TEST_F(SortMerge, ReadRateOfTheDiskExample) {
  Create("DeviceID", "ReadRate=DiskReads,RATE");
  auto first = Merge({{"sda", 100}, {"sdb", 7}}, 1000);
  ASSERT_EQ(first.size(), 2u);
  for (const auto& r : first) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.derived, std::vector<double>{0.0});
  }
  EXPECT_EQ(TSORTMERGE_Changed(state_), 0);
  auto second = Merge({{"sda", 160}, {"sdb", 7}}, 1030);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].status, 2);
  EXPECT_DOUBLE_EQ(second[0].derived[0], 2.0);
  EXPECT_DOUBLE_EQ(second[1].derived[0], 0.0);  // unchanged value
  EXPECT_EQ(TSORTMERGE_Changed(state_), 0);

  TDICT* d = nullptr;
  // Six columns: the four collected, then MERGESTATUS and the derived one in block 1. The derived
  // name is stored in upper case, and its type is DOUBLE even over a LONG; it starts at offset 4,
  // after the status.
  EXPECT_EQ(TSORTMERGE_GetDict(state_, &d), static_cast<long>(tsl::DictSize(6)));
  EXPECT_EQ(tsl::DictBlockCount(d), 2);
  const TDICTCOL* ms = tsl::DictColumn(d, 4);
  EXPECT_EQ(tsl::ColName(ms), "MERGESTATUS");
  EXPECT_EQ(tsl::ColLabel(ms), "Merge Status");
  EXPECT_EQ(tsl::ColType(ms), TSL_TYPE_LONG);
  EXPECT_EQ(tsl::ColWidth(ms), 11);
  EXPECT_EQ(tsl::ColBlock(ms), 1);
  const TDICTCOL* rate = tsl::DictColumn(d, 5);
  EXPECT_EQ(tsl::ColName(rate), "READRATE");
  EXPECT_EQ(tsl::ColType(rate), TSL_TYPE_DOUBLE);
  EXPECT_EQ(tsl::ColOffset(rate), 4);
  EXPECT_EQ(tsl::ColBlock(rate), 1);
  EXPECT_EQ(tsl::DictRowIdCount(d), 1);
  EXPECT_EQ(tsl::DictRowIdColumn(d, 0), 0);
}

// Each function over one device and two results ten seconds apart.
struct FunctionCase {
  const char* name;
  const char* derive;
  Row first, second;
  double want1, want2;
};

// A definition is a list of operand,function pairs, worked off from left to right as on a stack.
// "DiskReads,,10,+" puts down 100, then 10, and adds them to 110; "DiskReads,RATE,3,/" makes 60 /
// 10 s = 6 and divides it to 2.
TEST_F(SortMerge, FunctionTable) {
  // From 100 to 160, DELTA gives 60, AVERAGEOBSERVED (100 + 160) / 2 = 130 and TOTAL 260; MAX
  // keeps 100 when the next value is 50. DELTA and RATE give 0 on the first result. The lower-case
  // "rate" is accepted too, and a division by zero gives 0.
  const FunctionCase cases[] = {
      {"delta", "X=DiskReads,DELTA", {"a", 100}, {"a", 160}, 0, 60},
      {"deltastart", "X=DiskReads,DELTASTART", {"a", 100}, {"a", 160}, 0, 60},
      {"average", "X=DiskReads,AVERAGEOBSERVED", {"a", 100}, {"a", 160}, 100, 130},
      {"max", "X=DiskReads,MAX", {"a", 100}, {"a", 50}, 100, 100},
      {"total", "X=DiskReads,TOTAL", {"a", 100}, {"a", 160}, 100, 260},
      {"rate", "X=DiskReads,RATE", {"a", 100}, {"a", 160}, 0, 6},
      {"rate unchanged", "X=DiskReads,rate", {"a", 100}, {"a", 100}, 0, 0},
      {"average rate", "X=DiskReads,AVERAGERATEOBSERVED", {"a", 100}, {"a", 160}, 0, 6},
      {"add", "X=DiskReads,,10,+", {"a", 100}, {"a", 160}, 110, 170},
      {"subtract", "X=DiskReads,,10,SUBTRACT", {"a", 100}, {"a", 160}, 90, 150},
      {"multiply", "X=DiskReads,,2,*", {"a", 100}, {"a", 160}, 200, 320},
      {"divide", "X=DiskReads,,4,DIVIDE", {"a", 100}, {"a", 160}, 25, 40},
      {"divide by zero", "X=DiskReads,,0,/", {"a", 100}, {"a", 160}, 0, 0},
      {"double column", "X=Value,DELTA", {"a", 0, 1.5}, {"a", 0, 4.0}, 0, 2.5},
      {"rate then divide", "X=DiskReads,RATE,3,/", {"a", 100}, {"a", 160}, 0, 2},
      {"interval delta", "X=1,,DiskReads,INTERVALVALUE", {"a", 100}, {"a", 160}, 0, 60},
      {"interval value", "X=2,,DiskReads,INTERVALVALUE", {"a", 100}, {"a", 160}, 100, 160},
      {"interval rate", "X=4,,DiskReads,INTERVALVALUE", {"a", 100}, {"a", 160}, 0, 6},
      {"interval percent", "X=5,,DiskReads,INTERVALVALUE", {"a", 100}, {"a", 2100}, 0, 100},
      {"interval other mode", "X=7,,DiskReads,INTERVALVALUE", {"a", 100}, {"a", 160}, 7, 7},
      {"interval total", "X=1,,DiskReads,INTERVALVALUETOTAL", {"a", 100}, {"a", 160}, 100, 260},
      {"interval total reset", "X=2,,DiskReads,INTERVALVALUETOTAL", {"a", 100}, {"a", 160}, 0, 0},
      {"counter wraps", "X=272696320,,PerfTime,,10,,0,,0,,0,,Value,PERFINTERVALVALUE",
       {"a", 0, 4294967290.0, 1000}, {"a", 0, 10.0, 1010}, 0, 16},
      {"counter rate", "X=272696320,,PerfTime,,10,,0,,0,,0,,Value,PERFINTERVALVALUE",
       {"a", 0, 100, 1000}, {"a", 0, 150, 1050}, 0, 10},
      {"bulk count", "X=272696576,,PerfTime,,10,,0,,0,,0,,Value,PERFINTERVALVALUE",
       {"a", 0, 100, 1000}, {"a", 0, 150, 1050}, 0, 10},
      {"raw count", "X=65536,,0,,0,,0,,0,,0,,Value,PERFINTERVALVALUE", {"a", 0, 42}, {"a", 0, 43}, 42, 43},
      {"100ns timer", "X=542180608,,0,,0,,PerfTime,,0,,0,,Value,PERFINTERVALVALUE",
       {"a", 0, 100, 1000}, {"a", 0, 150, 1100}, 0, 50},
      {"100ns timer inverse", "X=558957824,,0,,0,,PerfTime,,0,,0,,Value,PERFINTERVALVALUE",
       {"a", 0, 100, 1000}, {"a", 0, 125, 1100}, 0, 75},
      {"elapsed time", "X=807666944,,0,,0,,0,,1000,,10,,Value,PERFINTERVALVALUE",
       {"a", 0, 100}, {"a", 0, 500}, 90, 50},
      {"unknown counter type", "X=1,,0,,0,,0,,0,,0,,Value,PERFINTERVALVALUE", {"a", 0, 100}, {"a", 0, 200}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh state, since history left by the last one would make its first
    // result look like a follow-up.
    TSORTMERGE_Destroy(&state_);
    Create("DeviceID", c.derive);
    auto r1 = Merge({c.first}, 5000);
    auto r2 = Merge({c.second}, 5010);
    ASSERT_EQ(r1.size(), 1u);
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_DOUBLE_EQ(r1[0].derived.at(0), c.want1);
    // The counter cases take their time from the row, not from the ten seconds. The wrapped
    // counter goes from 4294967290 to 10, which is 10 - 4294967290 + 2^32 = 16. The counter rate
    // is 50 / ((1050 - 1000) / 10) = 10, the inverse timer (1 - 25 / 100) * 100 = 75, and the
    // elapsed time (1000 - 500) / 10 = 50.
    EXPECT_DOUBLE_EQ(r2[0].derived.at(0), c.want2);
    EXPECT_EQ(r2[0].status, 2);
  }
}

// Each row is divided by the Value of the row after it: 25 / 200 * 100 = 12.5 and 200 / 5 * 100 =
// 4000. The figures therefore depend on the row order.
TEST_F(SortMerge, RawFractionTakesItsBaseFromTheNextRow) {
  Create("DeviceID", "X=537003008,,0,,0,,0,,0,,0,,Value,PERFINTERVALVALUE");
  auto r = Merge({{"a", 0, 25}, {"b", 0, 200}, {"c", 0, 5}}, 100);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_DOUBLE_EQ(r[0].derived[0], 12.5);
  EXPECT_DOUBLE_EQ(r[1].derived[0], 4000);
  EXPECT_DOUBLE_EQ(r[2].derived[0], 0);  // last row: no base
}

TEST_F(SortMerge, SumColumnSharesOfATotal) {
  // SUMCOLUMN turns its operand into the sum over all rows, 10 + 30 = 40. The row's own 10 waits
  // below it, and the last pair, which has no operand, only divides: 10 / 40 = 0.25.
  Create("DeviceID", "SHARE=DiskReads,,DiskReads,SUMCOLUMN,,/;TOTALREADS=DiskReads,SUMCOLUMN");
  auto r = Merge({{"a", 10}, {"b", 30}}, 100);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_DOUBLE_EQ(r[0].derived[0], 0.25);
  EXPECT_DOUBLE_EQ(r[1].derived[0], 0.75);
  EXPECT_DOUBLE_EQ(r[0].derived[1], 40);
}

TEST_F(SortMerge, LaterColumnsReadEarlierOnes) {
  // Columns are computed in the order written, so D stands before TWICE: 130 - 100 = 30, then 30 *
  // 2 = 60. MERGESTATUS can be an operand too, and is 2 on the second result.
  Create("DeviceID", "D=DiskReads,DELTA;TWICE=D,,2,*;SEEN=MERGESTATUS");
  Merge({{"a", 100}}, 100);
  auto r = Merge({{"a", 130}}, 110);
  EXPECT_EQ(r[0].derived, (std::vector<double>{30, 60, 2}));
}

TEST_F(SortMerge, RowsOutOfKeyOrderAreSortedBeforeTheMerge) {
  Create("DeviceID", "D=DiskReads,DELTA");
  auto r1 = Merge({{"sdc", 30}, {"sda", 10}, {"sdb", 20}}, 100);
  ASSERT_EQ(r1.size(), 3u);
  EXPECT_EQ(r1[0].device, "sda");
  EXPECT_EQ(r1[2].device, "sdc");
  // Matched by key the deltas are 11 - 10, 25 - 20 and 36 - 30; matched by position sdb would give
  // 25 - 10 = 15. A new order alone does not count as a change.
  auto r2 = Merge({{"sdb", 25}, {"sdc", 36}, {"sda", 11}}, 110);
  ASSERT_EQ(r2.size(), 3u);
  const std::vector<std::pair<std::string, double>> want = {{"sda", 1}, {"sdb", 5}, {"sdc", 6}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r2[i].device, want[i].first);
    EXPECT_EQ(r2[i].status, 2);
    EXPECT_DOUBLE_EQ(r2[i].derived[0], want[i].second);
  }
  EXPECT_EQ(TSORTMERGE_Changed(state_), 0);
}

TEST_F(SortMerge, RowsThatGoAndComeBack) {
  for (long keep : {0L, 1L}) {
    SCOPED_TRACE(keep ? "keep deleted" : "drop at once");
    TSORTMERGE_Destroy(&state_);
    Create("DeviceID", "D=DiskReads,DELTA", 2, keep);
    Merge({{"a", 10}, {"b", 20}}, 100);
    Merge({{"a", 11}, {"b", 25}}, 110);
    // Row b is missing here, and TSORTMERGE_Changed reports it either way. With keepDeleted the
    // row stays in the result with its last reads and its old delta, 25 - 20 = 5.
    auto gone = Merge({{"a", 12}}, 120);
    EXPECT_EQ(TSORTMERGE_Changed(state_), 1);
    if (keep) {
      ASSERT_EQ(gone.size(), 2u);
      EXPECT_EQ(gone[1].device, "b");
      EXPECT_EQ(gone[1].status, TSORTMERGE_DELETED);
      EXPECT_EQ(gone[1].reads, 25);              // its last data
      EXPECT_DOUBLE_EQ(gone[1].derived[0], 5);  // and its derived value unchanged
    } else {
      ASSERT_EQ(gone.size(), 1u);
    }
    EXPECT_EQ(gone[0].status, 3);
    // A returning key counts as new even when its row was kept: no delta of 40 - 25 is formed, and
    // only the next result gives 41 - 40 = 1.
    auto back = Merge({{"a", 13}, {"b", 40}}, 130);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].status, 1);  // starts again, its state zeroed
    EXPECT_DOUBLE_EQ(back[1].derived[0], 0);
    EXPECT_EQ(TSORTMERGE_Changed(state_), 1);
    auto next = Merge({{"a", 14}, {"b", 41}}, 140);
    EXPECT_EQ(next[1].status, 2);
    EXPECT_DOUBLE_EQ(next[1].derived[0], 1);
    EXPECT_EQ(TSORTMERGE_Changed(state_), 0);
  }
}

TEST_F(SortMerge, NewRowsInTheMiddle) {
  Create("DeviceID", "D=DiskReads,DELTA");
  Merge({{"a", 1}, {"c", 3}}, 100);
  // b lands between two known rows and d after the last, yet a and c must still find their own
  // history: their status goes on to 2.
  auto r = Merge({{"a", 2}, {"b", 5}, {"c", 4}, {"d", 9}}, 110);
  ASSERT_EQ(r.size(), 4u);
  const long status[] = {2, 1, 2, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r[i].status, status[i]) << r[i].device;
  EXPECT_EQ(TSORTMERGE_Changed(state_), 1);
}

TEST_F(SortMerge, PositionalHistoryFollowsTheRowCount) {
  Create("DeviceID", "D=DiskReads,DELTA", 1);
  // Positional: the rows are not sorted and their keys are not compared.
  auto r1 = Merge({{"z", 10}, {"y", 20}}, 100);
  EXPECT_EQ(r1[0].device, "z");
  // Row 0 is compared with row 0 whatever the keys say: q takes over from z with 15 - 10 = 5, and
  // r from y with 22 - 20 = 2. The third position had no row before, so s is new.
  auto r2 = Merge({{"q", 15}, {"r", 22}, {"s", 7}}, 110);
  ASSERT_EQ(r2.size(), 3u);
  EXPECT_EQ(r2[0].status, 2);
  EXPECT_DOUBLE_EQ(r2[0].derived[0], 5);
  EXPECT_DOUBLE_EQ(r2[1].derived[0], 2);
  EXPECT_EQ(r2[2].status, 1);
  EXPECT_DOUBLE_EQ(r2[2].derived[0], 0);
  // Shrinking to one row ends the history of the other positions, so the second row of the next
  // result has status 1 and not 3.
  auto r3 = Merge({{"q", 16}}, 120);
  ASSERT_EQ(r3.size(), 1u);
  EXPECT_EQ(r3[0].status, 3);
  auto r4 = Merge({{"q", 18}, {"r", 30}}, 130);
  EXPECT_EQ(r4[1].status, 1);  // beyond the last result's rows: new again
}

TEST_F(SortMerge, VariabilityThreeMergesByKeyOnlyWhenTheKeysMove) {
  Create("DeviceID", "D=DiskReads,DELTA", 3);
  Merge({{"a", 1}, {"b", 2}}, 100);
  EXPECT_EQ(TSORTMERGE_Changed(state_), 0);
  auto same = Merge({{"a", 4}, {"b", 8}}, 110);
  EXPECT_EQ(TSORTMERGE_Changed(state_), 0);
  EXPECT_DOUBLE_EQ(same[1].derived[0], 6);
  // b moves from the second position to the first. Matched by key its delta is 9 - 8 = 1; by
  // position it would be 9 - 4 = 5.
  auto moved = Merge({{"b", 9}, {"c", 1}}, 120);
  EXPECT_EQ(TSORTMERGE_Changed(state_), 1);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].device, "b");
  EXPECT_EQ(moved[0].status, 3);
  EXPECT_DOUBLE_EQ(moved[0].derived[0], 1);
  EXPECT_EQ(moved[1].status, 1);
}

TEST_F(SortMerge, FiveKeysUseTheFirstFour) {
  // Semicolons and commas both separate keys. The fifth name is no column of the dictionary, yet
  // Create must succeed, whereas an unknown name among the keys in use is refused.
  Create("DeviceID;DiskReads,Value,PerfTime,Nonsense", "");
  TDICT* d = nullptr;
  TSORTMERGE_GetDict(state_, &d);
  EXPECT_EQ(tsl::DictRowIdCount(d), 4);
  EXPECT_EQ(TSORTMERGE_SetRowID(nullptr, "DeviceID"), 0);
}

TEST_F(SortMerge, RefusedDefinitions) {
  // INTERVALVALUE takes two values and finds one; RATE over DeviceID finds none because a text
  // column puts down no number. The long case has 20 operands, one more than the 19 values a
  // column may hold.
  struct Case {
    const char* keys;
    const char* derive;
    const char* text;
  } cases[] = {
      {"Device", "", "Invalid column name Device"},
      {"MERGESTATUS", "", "Merge key MERGESTATUS is no column of the collected data"},
      {"DeviceID", "X=DiskWrites,RATE", "Invalid column name specified DiskWrites"},
      {"DeviceID", "X=DiskReads,RATES", "Invalid derived column function RATES"},
      {"DeviceID", "X=DiskReads,INTERVALVALUE", "Derived column X: INTERVALVALUE needs 2 values and has 1"},
      {"DeviceID", "X=DeviceID,RATE", "Derived column X: RATE needs 1 values and has 0"},
      {"DeviceID", "X=", "Derived column X leaves no value"},
      {"DeviceID", "X=1,,2,,3,,4,,5,,6,,7,,8,,9,,10,,11,,12,,13,,14,,15,,16,,17,,18,,19,,20",
       "Derived column X needs more than 19 values"},
      {"DeviceID", "just text", "Invalid derived column just text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.derive);
    // Clears the texts of the case before, otherwise an old message could satisfy the search
    // below.
    TSL_ResetStatus(0);
    Dict dict;
    TNUV_MERGEDEF def;
    def.keys = c.keys;
    def.derive = c.derive;
    TSORTMERGE* s = TSORTMERGE_Create(dict.d, &def);
    EXPECT_EQ(s, nullptr);
    TSORTMERGE_Destroy(&s);
    EXPECT_NE(LastText().find(c.text), std::string::npos) << LastText();
  }
}

// A column of one operand and one function is computed apart from the entry list; the same
// column with a no-op entry after it goes through the list, and both must give the same bytes
// over rows that come, go, come back, arrive out of order and meet an unchanged time.
TEST_F(SortMerge, OneFunctionColumnsGiveTheBytesOfTheEntryList) {
  const char* functions[] = {"", "DELTA", "DELTASTART", "AVERAGEOBSERVED", "MAX", "TOTAL", "RATE"};
  const char* operands[] = {"DiskReads", "Value", "MERGESTATUS"};
  // Second interval: b is gone, d is new and c arrives first. Third: b is back and the time is
  // still 1030, so RATE has zero seconds to divide by. Fourth: b and c are gone and d's value
  // jumps to 1e300.
  const std::vector<Row> intervals[] = {
      {{"a", 100, 1.5}, {"b", 7, 2}, {"c", 50, -3}},
      {{"c", 60, -1}, {"a", 160, 4}, {"d", 1, 0.5}},
      {{"a", 160, 4}, {"b", 9, 9}, {"c", 60, -1}, {"d", 5, 0.25}},
      {{"a", 400, -7.5}, {"d", 2, 1e300}},
  };
  const long seconds[] = {1000, 1030, 1030, 1090};
  struct Mode {
    long variability, keepDeleted;
  };
  for (const Mode mode : {Mode{2, 0}, Mode{2, 1}, Mode{1, 0}}) {
    for (const char* fn : functions) {
      for (const char* operand : operands) {
        const std::string word = *fn != '\0' ? std::string(",") + fn : std::string();
        // For RATE over DiskReads this gives "A=DiskReads,RATE;B=DiskReads,RATE,,": the trailing
        // commas add a pair with neither operand nor function.
        const std::string derive = std::string("A=") + operand + word + ";B=" + operand + word + ",,";
        SCOPED_TRACE(derive + " variability " + std::to_string(mode.variability) + " keep " +
                     std::to_string(mode.keepDeleted));
        TSORTMERGE_Destroy(&state_);
        Create("DeviceID", derive, mode.variability, mode.keepDeleted);
        for (size_t i = 0; i < std::size(intervals); ++i) {
          for (const Merged& r : Merge(intervals[i], seconds[i])) {
            ASSERT_EQ(r.derived.size(), 2u);
            // Compares bits, not values: == would take 0.0 and -0.0 as equal and would fail on two
            // identical NaNs.
            EXPECT_EQ(std::memcmp(&r.derived[0], &r.derived[1], sizeof(double)), 0)
                << "interval " << i << " row " << r.device << ": " << r.derived[0] << " against " << r.derived[1];
          }
        }
      }
    }
  }
}

TEST_F(SortMerge, ShortRowsAreRefusedAndTheHistoryKept) {
  Create("DeviceID", "D=DiskReads,DELTA");
  Merge({{"a", 1}}, 100);
  // A row of 8 bytes is shorter than the 32 the dictionary describes. The refused block must leave
  // no trace: the next delta is 5 - 1 = 4 with status 2.
  std::vector<unsigned char> b(tsl::kBlockHeaderSize + 8, 0);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), 0, 1, 8, 110, 0);
  EXPECT_EQ(TSORTMERGE_Merge(state_, reinterpret_cast<TDATABLOCK*>(b.data())), -1);
  auto r = Merge({{"a", 5}}, 120);
  EXPECT_EQ(r[0].status, 2);
  EXPECT_DOUBLE_EQ(r[0].derived[0], 4);
}

}  // namespace
