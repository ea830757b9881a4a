#pragma once
// Where the graph's pieces go, in plain numbers and without widgets: the legend, scale and
// time-stamp areas, the plot rectangle, pixels per unit, divisions and stamp spacing, the x of
// an interval column and the y of a value, the scale labels, the ticks and stamps, and the
// point arrays of lines and stacked areas. The painting reads these and only draws.
#include <cstdint>
#include <string>
#include <vector>

namespace graph_layout {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// The texts' sizes in their fonts, measured by whoever draws.
struct Measures {
  int legendHeight = 0;     // "Legend" in the key font
  int scaleWidth = 0;       // the longer of the low and high texts in the label font
  int scaleTextHeight = 0;  // its height
  int stampWidth = 0;       // "99:99:99" plus the maximum character width, time-stamp font
  int stampHeight = 0;
};

struct Input {
  int width = 0, height = 0;  // of the drawing rectangle
  int32_t pixelsPerInterval = 3;
  long low = 0, high = 5;
  bool legend = true, scale = true, stamps = true;
};

struct Layout {
  // false: high not above low, or fewer than 1 pixel per interval; only the frame, the
  // legend and "None" are drawn then.
  bool drawable = false;
  bool big = false;  // big enough for legend, scale, stamps and ticks
  bool showLegend = false, showScale = false, showStamps = false;
  int width = 0, height = 0;
  int32_t ppi = 0;
  long low = 0, high = 0;
  int legendArea = 1, scaleArea = 1, stampArea = 1;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double pixelsPerUnit = 0;
  int divisions = 0;
  int32_t stampSpacing = 0;
  Measures m;
};

// The rectangle is the icon of a minimised window: 1 pixel per interval, drawn in 32 x 32.
inline constexpr int kIconSize = 36;
inline constexpr int kIconDrawn = 32;

// The text of the low or high scale whose width the scale area takes ("%d"; low when both
// are as long).
std::string WiderScaleText(long low, long high);
// The rectangle's size as drawn (the icon's 36 x 36 becomes 32 x 32) and whether it is the
// icon.
bool IsIcon(int width, int height);

Layout LayOut(const Input& in, const Measures& m);

// x of interval column c (0 the newest, at the right).
int ColumnX(const Layout& l, int32_t c);
// y of a value; values above high or below low fall outside the plot area (held within a
// range a painter can take).
int ValueY(const Layout& l, double v);
// y of grid line i of the divisions.
int DivisionY(const Layout& l, int i);

struct ScaleLabel {
  std::string text;
  Rect box;  // right-aligned, vertically centred
};
// The labels written, top to bottom (when the labels would overlap, the first and maybe the
// last only).
std::vector<ScaleLabel> ScaleLabels(const Layout& l);

// A tick at a column: length 11 or 6 up from y1.
struct Tick {
  int x = 0;
  int length = 0;
  bool operator==(const Tick&) const = default;
};
// The columns that have an interval: c from 0 while c < maxIntervals, c < held, x >= x0 and
// received - c > 0.
std::vector<Tick> Ticks(const Layout& l, int32_t maxIntervals, int32_t held, long received);

// A time stamp: the column and its x; its text is that interval's time.
struct Stamp {
  int32_t column = 0;
  int x = 0;
  bool operator==(const Stamp&) const = default;
};
// The columns whose stamps are written, right to left; stops at the first text that would
// start left of x0 (textWidth is the width of one stamp's text).
std::vector<Stamp> Stamps(const Layout& l, int32_t maxIntervals, int32_t held, long received, int textWidth);

// The local time of an interval as hours:minutes:seconds, 8 characters.
std::string StampText(int32_t time);

// The values of one interval column: values(series, column) with column 0 the newest; NaN
// is a gap.
class ValueSource {
 public:
  virtual ~ValueSource() = default;
  virtual int32_t Series() const = 0;
  virtual int32_t Columns() const = 0;
  virtual double Value(int32_t series, int32_t column) const = 0;
};

// The point arrays, one of each kind per series. They are sized for a series count and an
// interval count before each build that could need more; a build writes no more than that.
class PointArrays {
 public:
  // Sizes the arrays for that many series and at most maxIntervals columns.
  void Rebuild(int32_t series, int32_t maxIntervals);
  int32_t SeriesCount() const { return static_cast<int32_t>(lines_.size()); }
  int32_t MaxIntervals() const { return maxIntervals_; }

  // Per series the point of each column from the newest, stopping after the first column
  // left of x0. A gap is marked by a point with gapY. Returns false when no series or
  // column could be built.
  bool BuildLines(const Layout& l, const ValueSource& v, int32_t maxIntervals);
  // Per series a closed polygon of the cumulative sum of series 0 to i (a gap counts 0).
  bool BuildStacked(const Layout& l, const ValueSource& v, int32_t maxIntervals);

  const std::vector<Point>& Line(int32_t s) const { return lines_[static_cast<size_t>(s)]; }
  int32_t LineCount() const { return lineCount_; }
  const std::vector<Point>& Stacked(int32_t s) const { return stacked_[static_cast<size_t>(s)]; }
  int32_t StackedCount() const { return stackedCount_; }
  // Points of a line where the series has no value (they break the line).
  static constexpr int kGapY = -2147483647;

 private:
  int32_t Columns(const Layout& l, const ValueSource& v, int32_t maxIntervals) const;

  int32_t maxIntervals_ = 0;
  std::vector<std::vector<Point>> lines_, stacked_;
  int32_t lineCount_ = 0, stackedCount_ = 0;
};

}  // namespace graph_layout
