// The graph's layout as numbers: areas and plot rectangle for the sizes and switches that
// change them, scale labels, ticks, stamps, and the line and stacked point arrays.
#include "graph_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

using namespace graph_layout;

// Text sizes as a small 8-point font gives them.
Measures Small() {
  Measures m;
  m.legendHeight = 13;
  m.scaleWidth = 18;
  m.scaleTextHeight = 13;
  m.stampWidth = 50;
  m.stampHeight = 13;
  return m;
}

Input In(int w, int h, long low = 0, long high = 100, int32_t ppi = 3) {
  Input in;
  in.width = w;
  in.height = h;
  in.low = low;
  in.high = high;
  in.pixelsPerInterval = ppi;
  return in;
}

TEST(GraphLayout, AreasAndPlotRectangle) {
  struct Case {
    const char* what;
    Input in;
    bool big, legend, scale, stamps;
    int x0, y0, x1, y1;
    int32_t ppi;
  };
  Input noLegend = In(200, 150);
  noLegend.legend = false;
  Input noStamps = In(200, 150);
  noStamps.stamps = false;
  const Case cases[] = {
      // Scale 18 + 12 wide, legend 13 + 6 high, stamps 13 + 6 high; x1 leaves half a stamp.
      {"200 x 150, everything shown", In(200, 150), true, true, true, true, 30, 19, 174, 131, 3},
      {"140 wide: nothing around the plot", In(140, 150), false, false, false, false, 1, 1, 114, 149, 3},
      {"99 high: nothing around the plot", In(200, 99), false, false, false, false, 1, 1, 174, 98, 3},
      {"150 x 100 is big enough", In(150, 100), true, true, true, true, 30, 19, 124, 81, 3},
      {"legend switched off", noLegend, true, false, true, true, 30, 1, 174, 131, 3},
      {"stamps switched off", noStamps, true, true, true, false, 30, 19, 174, 149, 3},
      // The icon of a minimised window: 32 x 32 at 1 pixel per interval.
      {"36 x 36 icon", In(36, 36), false, false, false, false, 1, 1, 6, 31, 1},
      {"37 x 36 is no icon", In(37, 36), false, false, false, false, 1, 1, 11, 35, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Layout l = LayOut(c.in, Small());
    EXPECT_TRUE(l.drawable);
    EXPECT_EQ(l.big, c.big);
    EXPECT_EQ(l.showLegend, c.legend);
    EXPECT_EQ(l.showScale, c.scale);
    EXPECT_EQ(l.showStamps, c.stamps);
    EXPECT_EQ((std::vector<int>{l.x0, l.y0, l.x1, l.y1}), (std::vector<int>{c.x0, c.y0, c.x1, c.y1}));
    EXPECT_EQ(l.ppi, c.ppi);
  }
  // The newest interval is drawn 1 pixel left of x1, older ones ppi further each.
  const Layout l = LayOut(In(200, 150), Small());
  EXPECT_EQ(ColumnX(l, 0), 173);
  EXPECT_EQ(ColumnX(l, 1), 170);
  EXPECT_EQ(ColumnX(LayOut(In(36, 36), Small()), 2), 3);
}

TEST(GraphLayout, ScaleDivisionsAndLabels) {
  struct Case {
    long low, high;
    int divisions;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, 100, 5, {"100", "80", "60", "40", "20", "0"}},
      {0, 7, 4, {"7", "6", "5", "4", "3"}},  // integer steps of 7 / 4
      {-50, 50, 5, {"50", "30", "10", "-10", "-30", "-50"}},
      {10, 12, 4, {"12", "12", "12", "12", "12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
    const Layout l = LayOut(In(200, 250, c.low, c.high), Small());
    EXPECT_EQ(l.divisions, c.divisions);
    EXPECT_DOUBLE_EQ(l.pixelsPerUnit, double(l.y1 - l.y0) / double(c.high - c.low));
    const std::vector<ScaleLabel> labels = ScaleLabels(l);
    std::vector<std::string> texts;
    for (const ScaleLabel& s : labels) texts.push_back(s.text);
    EXPECT_EQ(texts, c.labels);
    // Right-aligned left of the plot, 16 high, centred on the divisions.
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].box, (Rect{30 - 3 - 18, DivisionY(l, int(i)) - 8, 30 - 3, DivisionY(l, int(i)) + 8}));
    }
  }
  EXPECT_EQ(WiderScaleText(0, 100), "100");
  EXPECT_EQ(WiderScaleText(-50, 50), "-50");
  EXPECT_EQ(WiderScaleText(10, 99), "10");  // as long: the low text
}

TEST(GraphLayout, LabelsThatWouldOverlapLeaveTheMiddleOut) {
  // 62 pixels for 5 divisions of 12 with labels 16 high: the top and bottom ones only.
  Layout l = LayOut(In(200, 100), Small());
  ASSERT_EQ(l.y1 - l.y0, 62);
  std::vector<ScaleLabel> labels = ScaleLabels(l);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "100");
  EXPECT_EQ(labels[1].text, "0");
  // Labels so tall that the last one's corner is inside the first: the first alone.
  Measures tall = Small();
  tall.scaleTextHeight = 120;
  labels = ScaleLabels(LayOut(In(200, 150), tall));
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "100");
  // No scale shown: no labels.
  Input off = In(200, 150);
  off.scale = false;
  EXPECT_TRUE(ScaleLabels(LayOut(off, Small())).empty());
}

TEST(GraphLayout, ValuesToY) {
  const Layout l = LayOut(In(200, 150, -50, 50), Small());  // y0 19, y1 131: 1.12 a unit
  EXPECT_EQ(ValueY(l, 50), 19);
  EXPECT_EQ(ValueY(l, -50), 131);
  EXPECT_EQ(ValueY(l, 0), 19 + 56);
  EXPECT_EQ(ValueY(l, 25.5), 19 + int(24.5 * 1.12));
  EXPECT_LT(ValueY(l, 51), 19);
  EXPECT_GT(ValueY(l, -51), 131);
  // Far outside stays a number a painter takes.
  EXPECT_GT(ValueY(l, -1e300), 131);
  EXPECT_LT(ValueY(l, 1e300), 19);
  EXPECT_LT(ValueY(l, 1e300), 0);
  EXPECT_GT(ValueY(l, 1e300), -200000);
  EXPECT_LT(DivisionY(l, 5), 132);
  EXPECT_EQ(DivisionY(l, 1), 19 + 112 / 5);
}

TEST(GraphLayout, StampSpacingIsTheFirstTenfoldAsWideAsAStamp) {
  const struct {
    int32_t ppi;
    int stampWidth;
    int32_t spacing;
  } cases[] = {{3, 50, 20}, {1, 50, 50}, {5, 50, 10}, {10, 50, 10}, {1, 51, 60}, {100, 50, 10}, {2, 60, 30}};
  for (const auto& c : cases) {
    Measures m = Small();
    m.stampWidth = c.stampWidth;
    EXPECT_EQ(LayOut(In(200, 150, 0, 100, c.ppi), m).stampSpacing, c.spacing) << c.ppi << " " << c.stampWidth;
  }
}

TEST(GraphLayout, WhatCannotBeDividedIsNotDrawable) {
  const struct {
    long low, high;
    int32_t ppi;
  } cases[] = {{50, 50, 3}, {60, 50, 3}, {0, 100, 0}, {0, 100, -4}};
  for (const auto& c : cases) {
    const Layout l = LayOut(In(200, 150, c.low, c.high, c.ppi), Small());
    EXPECT_FALSE(l.drawable) << c.low << " " << c.high << " " << c.ppi;
    // The frame and the legend still have their places.
    EXPECT_EQ(l.x0, 30);
    EXPECT_EQ(l.y0, 19);
    EXPECT_TRUE(ScaleLabels(l).empty());
    EXPECT_TRUE(Ticks(l, 200, 10, 10).empty());
    EXPECT_TRUE(Stamps(l, 200, 10, 10, 50).empty());
  }
}

TEST(GraphLayout, TicksAndStamps) {
  const Layout l = LayOut(In(200, 150), Small());  // ppi 3, x1 174
  // 25 intervals: long ticks where n is 20, 10 and 0, short ones at every other column.
  const std::vector<Tick> ticks = Ticks(l, 200, 25, 25);
  ASSERT_EQ(ticks.size(), 25u);
  for (int32_t c = 0; c < 25; ++c) {
    EXPECT_EQ(ticks[size_t(c)].x, 173 - 3 * c);
    EXPECT_EQ(ticks[size_t(c)].length, (c == 4 || c == 14 || c == 24) ? 11 : 6) << c;
  }
  // At 1 pixel per interval the short ticks are where n is a multiple of 5.
  const Layout one = LayOut(In(200, 150, 0, 100, 1), Small());
  std::vector<Tick> expect;
  for (int32_t c = 0; c < 25; ++c) {
    const long n = 24 - c;
    if (n % 5 == 0) expect.push_back({ColumnX(one, c), n % 10 == 0 ? 11 : 6});
  }
  EXPECT_EQ(Ticks(one, 200, 25, 25), expect);
  // Columns stop at the plot's left edge, at MaxNumIntervals and with the intervals held.
  EXPECT_EQ(Ticks(l, 200, 100, 100).size(), 48u);  // x from 173 down to 32
  EXPECT_EQ(Ticks(l, 10, 25, 25).size(), 10u);
  EXPECT_EQ(Ticks(l, 200, 3, 25).size(), 3u);
  // Too small a window: no ticks.
  EXPECT_TRUE(Ticks(LayOut(In(140, 150), Small()), 200, 25, 25).empty());

  // Stamps every 20 intervals, where n is a multiple of it; none starts left of x0.
  const std::vector<Stamp> stamps = Stamps(l, 200, 45, 45, 44);
  EXPECT_EQ(stamps, (std::vector<Stamp>{{4, 173 - 12}, {24, 173 - 72}}));
  // Column 44 (x 41) would start at 19, left of x0 30.
  EXPECT_TRUE(Stamps(LayOut(In(140, 150), Small()), 200, 45, 45, 44).empty());
}

TEST(GraphLayout, StampTextIsTheLocalTimeOfDay) {
  const char* tz = std::getenv("TZ");
  const std::string saved = tz != nullptr ? tz : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(StampText(3661), "01:01:01");
  EXPECT_EQ(StampText(86399), "23:59:59");
  EXPECT_EQ(StampText(0).size(), 8u);
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(StampText(3661), "20:01:01");
  if (tz != nullptr) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// Values given per series, newest first.
class Values : public ValueSource {
 public:
  explicit Values(std::vector<std::vector<double>> v) : v_(std::move(v)) {}
  int32_t Series() const override { return int32_t(v_.size()); }
  int32_t Columns() const override { return v_.empty() ? 0 : int32_t(v_[0].size()); }
  double Value(int32_t s, int32_t c) const override { return v_[size_t(s)][size_t(c)]; }

 private:
  std::vector<std::vector<double>> v_;
};

TEST(GraphLayout, LinePoints) {
  const Layout l = LayOut(In(200, 150), Small());  // 0 to 100, y0 19, y1 131: 1.12 a unit
  PointArrays a;
  a.Rebuild(2, 200);
  const double gap = std::nan("");
  ASSERT_TRUE(a.BuildLines(l, Values({{100, 50, 0}, {25, gap, 75}}), 200));
  ASSERT_EQ(a.LineCount(), 3);
  const std::vector<Point> s0(a.Line(0).begin(), a.Line(0).begin() + 3);
  EXPECT_EQ(s0, (std::vector<Point>{{173, 19}, {170, 75}, {167, 131}}));
  EXPECT_EQ(a.Line(1)[0], (Point{173, 19 + 84}));
  EXPECT_EQ(a.Line(1)[1].y, PointArrays::kGapY);
  EXPECT_EQ(a.Line(1)[2], (Point{167, 19 + 28}));

  // Columns stop after the first one left of x0 (48 columns from 173 to 32, then 29).
  std::vector<double> many(100, 10.0);
  ASSERT_TRUE(a.BuildLines(l, Values({many}), 200));
  EXPECT_EQ(a.LineCount(), 49);
  EXPECT_LT(a.Line(0)[48].x, l.x0);

  // One interval: one point (the painting then draws no line).
  ASSERT_TRUE(a.BuildLines(l, Values(std::vector<std::vector<double>>{{5.0}}), 200));
  EXPECT_EQ(a.LineCount(), 1);
  EXPECT_FALSE(a.BuildLines(l, Values({}), 200));
}

TEST(GraphLayout, StackedPointsAreClosedPolygonsOfTheSums) {
  const Layout l = LayOut(In(200, 150), Small());
  PointArrays a;
  a.Rebuild(2, 200);
  ASSERT_TRUE(a.BuildStacked(l, Values({{50, 25, 0}, {50, 25, std::nan("")}}), 200));
  ASSERT_EQ(a.StackedCount(), 5);
  const auto poly = [&](int s) { return std::vector<Point>(a.Stacked(s).begin(), a.Stacked(s).begin() + 5); };
  EXPECT_EQ(poly(0), (std::vector<Point>{{174, 131}, {174, 75}, {170, 103}, {167, 131}, {167, 131}}));
  // Series 1 is the sum of both: 100, 50 and 0 (its gap counts nothing).
  EXPECT_EQ(poly(1), (std::vector<Point>{{174, 131}, {174, 19}, {170, 75}, {167, 131}, {167, 131}}));
  // One column: a polygon of three points.
  ASSERT_TRUE(a.BuildStacked(l, Values(std::vector<std::vector<double>>{{50.0}}), 200));
  EXPECT_EQ(a.StackedCount(), 3);
  EXPECT_EQ(a.Stacked(0)[2], (Point{173, 131}));
}

TEST(GraphLayout, PointArraysGrowBeforeABuildThatNeedsMore) {
  const Layout l = LayOut(In(2000, 150, 0, 100, 1), Small());
  PointArrays a;
  a.Rebuild(1, 5);
  std::vector<double> row(300, 40.0);
  // Three series and 300 columns into arrays made for one series and 5: they grow first.
  ASSERT_TRUE(a.BuildLines(l, Values({row, row, row}), 400));
  EXPECT_EQ(a.SeriesCount(), 3);
  EXPECT_EQ(a.LineCount(), 300);
  EXPECT_GE(a.Line(2).size(), 300u);
  ASSERT_TRUE(a.BuildStacked(l, Values({row, row, row}), 400));
  EXPECT_EQ(a.StackedCount(), 302);
  EXPECT_GE(a.Stacked(2).size(), 302u);
  // Fewer columns allowed than held: only as many are built.
  ASSERT_TRUE(a.BuildLines(l, Values({row}), 100));
  EXPECT_EQ(a.LineCount(), 100);
  // Not drawable: nothing built.
  EXPECT_FALSE(a.BuildLines(LayOut(In(200, 150, 5, 5), Small()), Values({row}), 100));
  EXPECT_EQ(a.LineCount(), 0);
}

}  // namespace
