// The graph's history classes: the sliding window of a metric and of the time stamps, the
// changes of its size, the split of a metric's name, the slots of a set and the indexes that
// are refused.
#include <gtest/gtest.h>

#include <vector>

#include "intervals.h"

namespace {

// Reads by index from the oldest value to the newest. The bound is the number of values held, not
// the window size, because an index past the last value throws.
std::vector<double> Values(const CMetric& m) {
  std::vector<double> out;
  for (int32_t i = 0; i < m.GetNumValues(); ++i) out.push_back(m.GetValue(i));
  return out;
}

// The EXPECT records a refused size but does not stop the test, so callers should pass at least 2
// to get a metric that can hold values.
CMetric Metric(int32_t n) {
  CMetric m;
  EXPECT_TRUE(m.Init("PS.1.RSS", n, ""));
  return m;
}

// A window of N keeps at most N - 1 values. With N = 5, ten adds leave 7 to 10, while four adds
// still fit and drop nothing.
TEST(GraphMetric, TheWindowKeepsTheNewestValuesOldestFirst) {
  const struct {
    int32_t n;
    int adds;  // values 1, 2, ... adds
    std::vector<double> kept;
  } cases[] = {
      {5, 10, {7, 8, 9, 10}},
      {5, 4, {1, 2, 3, 4}},
      {5, 3, {1, 2, 3}},
      {2, 3, {3}},
      {10, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "N " << c.n << " adds " << c.adds);
    CMetric m = Metric(c.n);
    for (int v = 1; v <= c.adds; ++v) ASSERT_TRUE(m.AddValue(v));
    EXPECT_EQ(Values(m), c.kept);
    // The index equal to the count is the first invalid one; for an empty window that is 0.
    EXPECT_THROW(m.GetValue(static_cast<int32_t>(c.kept.size())), CGraphIndexError);
    EXPECT_THROW(m.GetValue(-1), CGraphIndexError);
  }
}

TEST(GraphMetric, ShrinkingAndGrowingTheWindow) {
  CMetric m = Metric(10);
  for (int v = 1; v <= 9; ++v) m.AddValue(v);
  // A size of 3 leaves room for two values, so 8 and 9 stay. Growing back to 10 adds room but does
  // not bring the dropped values back.
  ASSERT_TRUE(m.SetNumIntervals(3));
  EXPECT_EQ(Values(m), (std::vector<double>{8, 9}));
  ASSERT_TRUE(m.SetNumIntervals(10));
  EXPECT_EQ(Values(m), (std::vector<double>{8, 9}));
  // Seven more values bring the two kept ones to nine, the most a window of 10 holds. The next
  // add, 17, therefore pushes out the 8.
  for (int v = 10; v <= 16; ++v) m.AddValue(v);
  EXPECT_EQ(Values(m), (std::vector<double>{8, 9, 10, 11, 12, 13, 14, 15, 16}));
  m.AddValue(17);
  EXPECT_EQ(m.GetValue(0), 9);
  // The same size changes nothing; a window that could hold nothing is refused.
  EXPECT_TRUE(m.SetNumIntervals(10));
  EXPECT_EQ(m.GetNumValues(), 9);
  for (int32_t bad : {1, 0, -5}) {
    EXPECT_FALSE(m.SetNumIntervals(bad)) << bad;
    EXPECT_EQ(m.GetNumIntervals(), 10);
    EXPECT_EQ(m.GetNumValues(), 9);
  }
  // Shrinking a window that is not full keeps what it has.
  CMetric few = Metric(10);
  few.AddValue(1);
  few.AddValue(2);
  ASSERT_TRUE(few.SetNumIntervals(5));
  EXPECT_EQ(Values(few), (std::vector<double>{1, 2}));
}

// The object ends at the first dot and the column starts after the last one; what lies between is
// the key and may contain dots or be empty. CPU.PROC.3.Busy gives CPU, PROC.3 and Busy. Fewer than
// two dots is refused and leaves the parts empty. An empty label falls back to the column name.
TEST(GraphMetric, TheNameSplitsIntoObjectKeyAndColumn) {
  const struct {
    const char* name;
    const char* label;
    bool ok;
    const char *object, *key, *column, *shown;
  } cases[] = {
      {"A.B", "", false, "", "", "", ""},
      {"AB", "", false, "", "", "", ""},
      {"A.B.C", "", true, "A", "B", "C", "C"},
      {"A..C", "", true, "A", "", "C", "C"},
      {"CPU.PROC.3.Busy", "Busy time", true, "CPU", "PROC.3", "Busy", "Busy time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMetric m;
    EXPECT_EQ(m.Init(c.name, 10, c.label), c.ok);
    EXPECT_EQ(m.GetDataObjectName(), c.object);
    EXPECT_EQ(m.GetKey(), c.key);
    EXPECT_EQ(m.GetColumnName(), c.column);
    EXPECT_EQ(m.GetLabel(), c.shown);
    if (!c.ok) {
      EXPECT_FALSE(m.AddValue(1));  // no window to write into
    }
  }
  CMetric tiny;
  EXPECT_FALSE(tiny.Init("A.B.C", 1, ""));
}

TEST(GraphIntervals, SlotsValuesAndTimesStayAligned) {
  CIntervals set;
  EXPECT_FALSE(set.Init(2, 1));
  ASSERT_TRUE(set.Init(2, 4));
  for (const char* name : {"PS.a.X", "PS.b.Y"}) {
    auto m = std::make_unique<CMetric>();
    ASSERT_TRUE(m->Init(name, 4, ""));
    // AddMetric takes the pointer by reference and empties it only on success, so a refused metric
    // is still owned by the caller.
    ASSERT_TRUE(set.AddMetric(m));
    EXPECT_EQ(m, nullptr);
  }
  auto extra = std::make_unique<CMetric>();
  ASSERT_TRUE(extra->Init("PS.c.Z", 4, ""));
  EXPECT_FALSE(set.AddMetric(extra));
  EXPECT_NE(extra, nullptr);  // still the caller's
  EXPECT_EQ(set.GetNumMetrics(), 2);

  for (int t = 1; t <= 5; ++t) {
    // The interval is added first, then each metric gets its value for it. Opposite signs in the
    // two metrics make a swapped slot visible.
    ASSERT_TRUE(set.AddInterval(100 * t));
    ASSERT_TRUE(set.SetValue(0, t));
    ASSERT_TRUE(set.SetValue(1, -t));
  }
  for (int32_t bad : {-1, 2}) EXPECT_FALSE(set.SetValue(bad, 9)) << bad;
  ASSERT_EQ(set.GetNumTimes(), 3);
  // Five intervals in a window of 4 leave the last three, so index 0 is time 300 with the values 3
  // and -3.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set.GetTime(i), 100 * (i + 3));
    EXPECT_EQ(set.GetValue(0, i), i + 3);
    EXPECT_EQ(set.GetValue(1, i), -(i + 3));
  }
  EXPECT_EQ(set.GetMetricKey(1), "b");
  EXPECT_THROW(set.GetTime(3), CGraphIndexError);
  EXPECT_THROW(set.GetValue(0, 3), CGraphIndexError);
  EXPECT_THROW(set.GetValue(2, 0), CGraphIndexError);
  EXPECT_THROW(set.GetMetricLabel(-1), CGraphIndexError);

  // One call must shrink the time stamps and every metric together: 500 and its value -5 are still
  // at the same index.
  ASSERT_TRUE(set.SetNumIntervals(2));
  EXPECT_EQ(set.GetNumIntervals(), 2);
  EXPECT_EQ(set.GetNumTimes(), 1);
  EXPECT_EQ(set.GetTime(0), 500);
  EXPECT_EQ(set.GetValue(1, 0), -5);
  EXPECT_FALSE(set.SetNumIntervals(1));
  EXPECT_EQ(set.GetNumIntervals(), 2);

  // A second Init lets the metrics of the first go.
  ASSERT_TRUE(set.Init(1, 10));
  EXPECT_EQ(set.GetNumMetrics(), 0);
  EXPECT_EQ(set.GetNumTimes(), 0);
}

}  // namespace
