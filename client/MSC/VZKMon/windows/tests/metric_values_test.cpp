// Values of bound metrics read from real results, and the highest values that automatic
// scaling finds in them: the test agent's collections through the real server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "defs_fixture.h"
#include "testkit/collection_tree.h"
#include "testkit/host_tables.h"
#include "vzkmon/col_def_array.h"
#include "vzkmon/scale_step.h"

namespace {

using defs_test::Entity;
using defs_test::Lines;

// Reads numbers out of live collection data and derives the highest value used for scaling graphs.
// Each test scripts a collection, starts the tree, attaches a data source and binds metrics before
// it reads anything; values cannot be read from an unbound metric. Scaling looks at the rows of
// the current round, taking either the largest single value or the largest sum within a row.
// Bar-graph columns build on this with points and markers and keep their highest value between
// rounds. Expected numbers follow from the scripted rows or, for memory, from the host's own
// table.
CTarnCMetricDef* Metric(CTarnCMetricDefArray& a, const std::string& metric, const std::string& type) {
  auto d = std::make_unique<CTarnCMetricDef>();
  d->SetMetric(metric);
  d->SetType(type);
  d->SetFormat(type == "STRING" ? "%s" : type == "FLOAT" || type == "DOUBLE" ? "%f" : "%d");
  CTarnCMetricDef* p = d.get();
  a.Add(std::move(d));
  return p;
}

class MetricValues : public defs_test::CfgFolder {
 protected:
  // The data source of a collection, built and loaded with its first round.
  bool Attach(const std::string& collection) {
    // The handle is kept because later rounds are read through it.
    h_ = t.Open(collection);
    if (h_ == nullptr) return false;
    // The name is what qualified metrics such as "pq.q" are matched against. Columns must be built
    // from the dictionary before rows are loaded into them.
    src.SetName(collection);
    return src.BuildColumns(TDATA_GetDictionary(h_), TDATA_GetDictionaryLength(h_)) && src.LoadRows(h_);
  }
  // Moves the collection on and reloads the rows; the definitions stay bound, so no new bind is
  // needed.
  bool Next() { return t.NextRound(h_) && src.LoadRows(h_); }

  testkit::CollectionTree t;
  CTarnDataSrc src;
  HTDATA h_ = nullptr;
};

TEST_F(MetricValues, EachNumericTypeIsReadByItsOwnSize) {
  // The SHORT cell is followed by a USHORT one: a wider read would take its bytes too.
  t.Script("NUM", "columns S:SHORT US:USHORT L:LONG UL:ULONG F:FLOAT D:DOUBLE STR:STRING:8 C:CHAR\nround\n"
                  "-1 0x1234 -2147483648 4294967295 0.5 -2.25 x A\n"
                  "7 0 1 0 1e30 1e300 y B\n");
  // The script has to be in place before the start. If the start fails, the log is printed with
  // the assertion.
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  ASSERT_TRUE(Attach("NUM"));
  CTarnCMetricDefArray a;
  for (auto [m, type] : {std::pair{"S", "SHORT"}, {"US", "USHORT"}, {"L", "LONG"}, {"UL", "ULONG"}, {"F", "FLOAT"},
                         {"D", "DOUBLE"}})
    Metric(a, m, type);
  ASSERT_EQ(a.BindMetricDefArray(&src, nullptr), 0);
  // The values follow the order in which the metrics were added. 0x1234 is 4660, and 4294967295
  // stays positive because UL is unsigned. The cast to float is needed since a FLOAT cell holds
  // the nearest float to 1e30, not the double.
  const std::vector<std::vector<double>> expected = {{-1, 4660, -2147483648.0, 4294967295.0, 0.5, -2.25},
                                                     {7, 0, 1, 0, static_cast<double>(1e30f), 1e300}};
  for (long row = 0; row < 2; ++row) {
    for (int i = 0; i < a.GetCount(); ++i) {
      // No cell holds 99, so a read that left the variable alone would show up.
      double v = 99;
      EXPECT_EQ(a.GetAt(i)->GetMetricDoubleValue(&src, row, &v, nullptr), 0);
      EXPECT_EQ(v, expected[static_cast<size_t>(row)][static_cast<size_t>(i)]) << a.GetAt(i)->GetMetric() << " row " << row;
    }
  }

  // Reads that cannot be made: each says why and gives 0.0.
  const std::string where = "CTarnCMetricDef::GetMetricDoubleValue|";
  CTarnCMetricDefArray other;
  CTarnCMetricDef* str = Metric(other, "STR", "STRING");
  CTarnCMetricDef* chr = Metric(other, "C", "CHAR");
  // Text and character metrics bind normally; only reading them as a number is refused.
  ASSERT_EQ(other.BindMetricDefArray(&src, nullptr), 0);
  CTarnCMetricDef unbound;
  unbound.SetMetric("X");
  // A copy keeps the binding of the original, so spoiling a single field isolates the check for
  // that field.
  CTarnCMetricDef narrow = *a.GetAt(0);
  narrow.SetColumnSize(1);
  CTarnCMetricDef misplaced = *a.GetAt(2);
  // The row size is the first offset past the end of a row.
  misplaced.SetColumnOffset(src.GetRowSize());
  // A source that was never built is reported just like a null pointer.
  CTarnDataSrc empty;
  const struct {
    const CTarnCMetricDef* def;
    const CTarnDataSrc* source;
    long row;
    const char* entry;
  } failing[] = {
      {str, &src, 0, "Data source column type is invalid for metric (STR)!"},
      {chr, &src, 0, "Data source column type is invalid for metric (C)!"},
      {a.GetAt(0), &src, 2, "Data source row is invalid!"},
      {a.GetAt(0), &src, -1, "Data source row is invalid!"},
      {&unbound, &src, 0, "Data source column not bound for metric (X)!"},
      {&narrow, &src, 0, "Data source column size is invalid for metric (S)!"},
      {&misplaced, &src, 0, "Data source column offset is invalid for metric (L)!"},
      {a.GetAt(0), &empty, 0, "NULL data source!"},
      {a.GetAt(0), nullptr, 0, "NULL data source!"},
  };
  for (const auto& f : failing) {
    CTarnCErrorArray errors;
    double v = 99;
    // Failure gives -1 and also overwrites the 99 with 0.0, so callers must test the result: 0.0
    // is a valid reading too.
    EXPECT_EQ(f.def->GetMetricDoubleValue(f.source, f.row, &v, &errors), -1) << f.entry;
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(Lines(errors), std::vector<std::string>{where + f.entry});
  }
}

TEST_F(MetricValues, HighestValueWithAndWithoutTheSum) {
  t.Script("PQ", "columns P:DOUBLE Q:DOUBLE N:STRING:8\nround\n3 4 a\n5 1 b\nround\n-1 -2 a\n-3 -0.5 b\nround\n");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  ASSERT_TRUE(Attach("PQ"));
  CTarnCMetricDefArray a;
  Metric(a, "P", "DOUBLE");
  Metric(a, "pq.q", "DOUBLE");
  ASSERT_EQ(a.BindMetricDefArray(&src, nullptr), 0);
  double high = -1;
  // With the sum flag set, the rows add up to 3 + 4 = 7 and 5 + 1 = 6, so 7 wins. Without it the
  // largest single cell is 5.
  EXPECT_EQ(a.AutoScaleMetricDefArray(&src, &high, 1, nullptr), 0);
  EXPECT_EQ(high, 7.0);
  EXPECT_EQ(a.AutoScaleMetricDefArray(&src, &high, 0, nullptr), 0);
  EXPECT_EQ(high, 5.0);

  // Points scale as the metrics do; with no points there is nothing to scale by, while no
  // markers scale to 0.0.
  CTarnCPointDefArray noPoints;
  CTarnCMarkerDefArray noMarkers;
  CTarnCMetricDefArray noMetrics;
  CTarnCErrorArray errors;
  // The value 3 must survive both failed calls below; the marker call afterwards succeeds and sets
  // it to 0.0.
  high = 3;
  EXPECT_EQ(noPoints.AutoScaleMetricDefArray(&src, &high, 1, &errors), -1);
  EXPECT_EQ(noMetrics.AutoScaleMetricDefArray(&src, &high, 1, &errors), -1);
  EXPECT_EQ(high, 3.0);
  EXPECT_EQ(noMarkers.AutoScaleMetricDefArray(&src, &high, 0, &errors), 0);
  EXPECT_EQ(high, 0.0);
  EXPECT_EQ(Lines(errors), (std::vector<std::string>{"CTarnCPointDefArray::AutoScaleMetricDefArray|Array is empty!",
                                                     "CTarnCMetricDefArray::AutoScaleMetricDefArray|Array is empty!"}));

  // A definition that cannot be read, and an empty slot, fail the scaling and leave the value.
  CTarnCMetricDefArray bad;
  // P can be read and comes first, but the number found for it must not reach the caller once N
  // fails. The result is written only on success.
  Metric(bad, "P", "DOUBLE");
  CTarnCMetricDef* n = Metric(bad, "N", "STRING");
  ASSERT_EQ(bad.BindMetricDefArray(&src, nullptr), 0);
  (void)n;
  CTarnCErrorArray badErrors;
  high = 42;
  EXPECT_EQ(bad.AutoScaleMetricDefArray(&src, &high, 1, &badErrors), -1);
  EXPECT_EQ(high, 42.0);
  EXPECT_EQ(Lines(badErrors),
            (std::vector<std::string>{"CTarnCMetricDef::GetMetricDoubleValue|Data source column type is invalid for metric (N)!",
                                      "CTarnCMetricDefArray::AutoScaleMetricDefArray|GetMetricDoubleValue failed!"}));
  CTarnCMetricDefArray hole;
  Metric(hole, "P", "DOUBLE");
  hole.Add(nullptr);
  // Binding passes over the empty slot without a failure; scaling is what reports it.
  ASSERT_EQ(hole.BindMetricDefArray(&src, nullptr), 0);
  CTarnCErrorArray holeErrors;
  EXPECT_EQ(hole.AutoScaleMetricDefArray(&src, &high, 0, &holeErrors), -1);
  EXPECT_EQ(Lines(holeErrors),
            (std::vector<std::string>{"CTarnCMetricDefArray::AutoScaleMetricDefArray|NULL Metric definition!"}));

  // All negative: 0.0, never below.
  ASSERT_TRUE(Next());
  // The sums are -3 and -3.5. The search starts from 0, so negative rows cannot win.
  EXPECT_EQ(a.AutoScaleMetricDefArray(&src, &high, 1, nullptr), 0);
  EXPECT_EQ(high, 0.0);
  high = 9;
  EXPECT_EQ(a.AutoScaleMetricDefArray(&src, &high, 0, nullptr), 0);
  EXPECT_EQ(high, 0.0);
  // No rows: 0.0, even for an empty array.
  ASSERT_TRUE(Next());
  ASSERT_EQ(src.GetRowCount(), 0);
  high = 9;
  // Having no rows is decided before the array is found to be empty, so the same call that failed
  // above now succeeds.
  EXPECT_EQ(noMetrics.AutoScaleMetricDefArray(&src, &high, 1, nullptr), 0);
  EXPECT_EQ(high, 0.0);
  high = 9;
  EXPECT_EQ(noPoints.AutoScaleMetricDefArray(&src, &high, 1, nullptr), 0);
  EXPECT_EQ(high, 0.0);
}

// A grid with one autoscaling bar-graph column of two points and a marker, over three rounds.
TEST_F(MetricValues, BarGraphHighestOnlyEverGrows) {
  // The best point sums per round are 5 + 7 = 12, then 2, then 50, against markers of 20, 2 and 1.
  // The marker decides the first round and the points the last.
  t.Script("BAR", "columns P:DOUBLE Q:DOUBLE M:DOUBLE\nround\n5 7 20\n1 1 1\nround\n1 1 2\nround\n30 20 1\n");
  const std::string col = "Windows/NUV/W1/Versions/1.0/Controls/G1/Columns/B1";
  const std::string cfg = Cfg(col + ",FormatType,STRING,BARGRAPH\n" + col + "/Data/Points/P1,Metric,STRING,P\n" + col +
                              "/Data/Points/P1,Type,STRING,DOUBLE\n" + col + "/Data/Points/P2,Metric,STRING,Q\n" + col +
                              "/Data/Points/P2,Type,STRING,DOUBLE\n" + col + "/Data/Markers/K1,Metric,STRING,M\n" + col +
                              "/Data/Markers/K1,Type,STRING,DOUBLE\n");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  ASSERT_TRUE(Attach("BAR"));
  CTarnCColDefArray cols;
  ASSERT_EQ(cols.Load(cfg, Entity(), "W1", "1.0", "G1", "", 0), 1);
  ASSERT_EQ(cols.BindColDefArray(&src, nullptr), 0);
  auto* bar = dynamic_cast<CTarnCColDefBarGraph*>(cols.GetAt(0));
  // The cast gives null if the load made another kind of column, so the test stops before using
  // the pointer.
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(cols.AutoScaleColDefArray(&src, nullptr), 0);
  EXPECT_EQ(bar->GetHighest(), 20.0);  // the marker is above the points' 12
  ASSERT_TRUE(Next());
  EXPECT_EQ(cols.AutoScaleColDefArray(&src, nullptr), 0);
  // This round reaches only 2, yet the 20 from the round before is kept.
  EXPECT_EQ(bar->GetHighest(), 20.0);
  ASSERT_TRUE(Next());
  EXPECT_EQ(bar->AutoScaleColDef(&src, nullptr), 0);
  EXPECT_EQ(bar->GetHighest(), 50.0);  // the points' 30 + 20

  // Without its markers the points alone scale; without its points it fails once there are rows.
  bar->GetMarkerDefArray()->RemoveAll();
  // The highest value never shrinks by itself, so without this reset the old 50 would satisfy the
  // check even if nothing were scaled.
  bar->SetHighest(0);
  EXPECT_EQ(bar->AutoScaleColDef(&src, nullptr), 0);
  EXPECT_EQ(bar->GetHighest(), 50.0);
  bar->GetPointDefArray()->RemoveAll();
  CTarnCErrorArray errors;
  // Rows are present, so the missing points are an error. The entries run from the inner call
  // outwards: point array, column, column array.
  EXPECT_EQ(cols.AutoScaleColDefArray(&src, &errors), -1);
  EXPECT_EQ(Lines(errors),
            (std::vector<std::string>{"CTarnCPointDefArray::AutoScaleMetricDefArray|Array is empty!",
                                      "CTarnCColDefBarGraph::AutoScaleColDef|Determine highest (BARGRAPH) points failed "
                                      "for column (ID: B1)!",
                                      "CTarnCColDefArray::AutoScaleColDefArray|Determine highest (BARGRAPH) points failed!"}));
}

// The host's memory in bytes, beyond 32 bits on any machine of today, scales without wrapping.
TEST_F(MetricValues, MemoryCountersFromFreeScaleBeyondThirtyTwoBits) {
  const testkit::HostTable free = testkit::FreeTable(2);
  // The checks below expect values above zero, which an empty first round could not give.
  ASSERT_FALSE(free.rounds[0].empty());
  t.Script("MEM", free.Script());
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  ASSERT_TRUE(Attach("MEM"));
  CTarnCMetricDefArray a;
  Metric(a, "TOTAL", "DOUBLE");
  Metric(a, "USED", "DOUBLE");
  ASSERT_EQ(a.BindMetricDefArray(&src, nullptr), 0);
  for (size_t r = 0; r < free.rounds.size(); ++r) {
    // Attach has already loaded the first round; moving on here as well would skip it.
    if (r > 0) {
      ASSERT_TRUE(Next());
    }
    // Starts from 0, as the scaling itself does, and works from the same text cells that the
    // script was made from.
    double expected = 0, expectedSum = 0;
    for (const auto& row : free.rounds[r]) {
      expected = std::max({expected, std::strtod(row[1].c_str(), nullptr), std::strtod(row[2].c_str(), nullptr)});
      expectedSum = std::max(expectedSum, std::strtod(row[1].c_str(), nullptr) + std::strtod(row[2].c_str(), nullptr));
    }
    double high = 0;
    ASSERT_EQ(a.AutoScaleMetricDefArray(&src, &high, 0, nullptr), 0);
    // Exact comparison works because whole byte counts of this size, and their sums, are
    // represented exactly in a double.
    EXPECT_EQ(high, expected);
    // 2147483648 is 2 to the power 31, one more than a signed 32-bit integer can hold, so the host
    // needs more than 2 GiB of memory.
    EXPECT_GT(high, 2147483648.0);
    ASSERT_EQ(a.AutoScaleMetricDefArray(&src, &high, 1, nullptr), 0);
    EXPECT_EQ(high, expectedSum);
    // The top of the scale is the next step of 5, 10, 50 ... at or above it.
    const double top = CTarnScaleStep(high, false, 1e18);
    EXPECT_GE(top, high);
    // Neighbouring steps differ by a factor of 2 or 5, so the top stays below five times the
    // value. A high of 17179869184 gives 50000000000, under the limit of 85899345920.
    EXPECT_LT(top, high * 5);
  }
}

}  // namespace
