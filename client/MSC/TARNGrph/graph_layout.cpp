/*
 * Turns window sizes, scale limits and text measures into pixel positions, and series values into
 * point arrays for a painter. LayOut comes first: its Layout feeds the functions that place
 * columns, values, labels, ticks and stamps, and these keep no state of their own. Columns count
 * from the newest at the right, so x falls as the column number rises and the loops can stop once
 * x is left of x0. PointArrays does keep state: buffers and point counts that its build methods
 * refill, with the count left at 0 when a build fails.
 */
#include "graph_layout.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace graph_layout {

namespace {

constexpr int kMinWidth = 150, kMinHeight = 100;
// Off-plot values are held this far outside the plot area: clipped all the same, and far
// from what a painter's coordinates can take.
constexpr double kOffPlot = 100000;

}  // namespace

std::string WiderScaleText(long low, long high) {
  const std::string lo = std::to_string(low), hi = std::to_string(high);
  return hi.size() > lo.size() ? hi : lo;
}

bool IsIcon(int width, int height) { return width == kIconSize && height == kIconSize; }

Layout LayOut(const Input& in, const Measures& m) {
  Layout l;
  l.m = m;
  l.low = in.low;
  l.high = in.high;
  l.ppi = in.pixelsPerInterval;
  l.width = in.width;
  l.height = in.height;
  l.big = in.width >= kMinWidth && in.height >= kMinHeight;
  if (IsIcon(in.width, in.height)) {
    // Forcing 1 keeps the icon's interval width valid whatever the input says; 36 x 36 is under
    // the minimum size, so big is already false.
    l.ppi = 1;
    l.width = l.height = kIconDrawn;
  }
  l.showLegend = l.big && in.legend;
  l.showScale = l.big && in.scale;
  l.showStamps = l.big && in.stamps;
  // A hidden part still takes 1 pixel, which leaves room for a frame drawn at x0 - 1 and y0 - 1.
  l.legendArea = l.showLegend ? m.legendHeight + 6 : 1;
  l.scaleArea = l.showScale ? m.scaleWidth + 12 : 1;
  l.stampArea = l.showStamps ? m.stampHeight + 6 : 1;
  l.x0 = l.scaleArea;
  l.y0 = l.legendArea;
  l.x1 = l.width - m.stampWidth / 2 - 1;
  l.y1 = l.height - l.stampArea;
  l.drawable = l.high > l.low && l.ppi >= 1;
  // Areas and corners are set by now, so the frame can still be drawn; pixelsPerUnit, divisions
  // and stampSpacing stay 0.
  if (!l.drawable) return l;
  l.pixelsPerUnit = static_cast<double>(l.y1 - l.y0) / static_cast<double>(l.high - l.low);
  l.divisions = (l.high - l.low) % 5 == 0 ? 5 : 4;
  // The first multiple of 10 intervals at least as wide as a stamp.
  const int32_t need = (std::max(m.stampWidth, 1) + l.ppi - 1) / l.ppi;
  // With 70-pixel stamps and 3 pixels per interval, need is 72 / 3 = 24, which rounds up to 30
  // intervals, or 90 pixels.
  l.stampSpacing = std::max<int32_t>(10, (need + 9) / 10 * 10);
  return l;
}

// The product is formed in 64 bits so that a large column number cannot overflow it. With x1 = 500
// and ppi = 3, columns 0 and 1 land on 499 and 496.
int ColumnX(const Layout& l, int32_t c) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{l.x1} - int64_t{c} * l.ppi - 1, -kOffPlot, kOffPlot));
}

int ValueY(const Layout& l, double v) {
  if (v == static_cast<double>(l.high)) return l.y0;
  // Returned outright because the scaled product can fall just under the full height and truncate
  // to one pixel above y1.
  if (v == static_cast<double>(l.low)) return l.y1;
  const double y = l.y0 + std::trunc((static_cast<double>(l.high) - v) * l.pixelsPerUnit);
  // Has to precede the cast, since converting NaN to int is undefined; infinities are caught by
  // the clamp.
  if (std::isnan(y)) return l.y1 + static_cast<int>(kOffPlot);
  return static_cast<int>(std::clamp(y, l.y0 - kOffPlot, l.y1 + kOffPlot));
}

int DivisionY(const Layout& l, int i) {
  if (l.divisions <= 0) return l.y0;
  // Multiplying before dividing spreads the remainder: a height of 203 in 5 divisions gives
  // offsets 0, 40, 81, 121, 162 and 203, so the last line meets y1.
  return l.y0 + static_cast<int>(static_cast<int64_t>(i) * (l.y1 - l.y0) / l.divisions);
}

std::vector<ScaleLabel> ScaleLabels(const Layout& l) {
  std::vector<ScaleLabel> out;
  if (!l.drawable || !l.showScale || l.divisions < 1) return out;
  const int scaleHeight = l.m.scaleTextHeight + 3;
  // Negative, because labels count down from high: 0 to 100 in 5 divisions reads 100, 80, 60, 40,
  // 20, 0.
  const long step = (l.low - l.high) / l.divisions;
  const auto label = [&](int i) {
    ScaleLabel s;
    s.text = std::to_string(l.high + i * step);
    const int centre = DivisionY(l, i);
    s.box.left = l.x0 - 3 - l.m.scaleWidth;
    s.box.right = l.x0 - 3;
    s.box.top = centre - scaleHeight / 2;
    s.box.bottom = s.box.top + scaleHeight;
    return s;
  };
  const int divisionHeight = (l.y1 - l.y0) / l.divisions;
  if (scaleHeight > divisionHeight) {
    out.push_back(label(0));
    ScaleLabel last = label(l.divisions);
    // Both boxes share their left and right edges, so this comes down to whether the last label's
    // top row lies inside the first label.
    if (!out.front().box.Contains({last.box.left + 1, last.box.top})) out.push_back(last);
    return out;
  }
  for (int i = 0; i <= l.divisions; ++i) out.push_back(label(i));
  return out;
}

std::vector<Tick> Ticks(const Layout& l, int32_t maxIntervals, int32_t held, long received) {
  std::vector<Tick> out;
  if (!l.drawable || !l.big) return out;
  for (int32_t c = 0; c < maxIntervals && c < held && received - c > 0; ++c) {
    const int x = ColumnX(l, c);
    if (x < l.x0) break;
    // The interval's running number, not its column, picks the tick, so a mark travels left with
    // its interval: number 20 is column 4 when received is 25 and column 5 when it is 26.
    const long n = received - 1 - c;
    if (n % 10 == 0) out.push_back({x, 11});
    else if (l.ppi >= 2 || n % 5 == 0) out.push_back({x, 6});
  }
  return out;
}

std::vector<Stamp> Stamps(const Layout& l, int32_t maxIntervals, int32_t held, long received, int textWidth) {
  std::vector<Stamp> out;
  if (!l.drawable || !l.showStamps || l.stampSpacing <= 0) return out;
  for (int32_t c = 0; c < maxIntervals && c < held && received - c > 0; ++c) {
    const int x = ColumnX(l, c);
    if (x < l.x0) break;
    const long n = received - 1 - c;
    if (n % l.stampSpacing != 0) continue;
    if (x - textWidth / 2 < l.x0) break;
    out.push_back({c, x});
  }
  return out;
}

std::string StampText(int32_t time) {
  const time_t t = time;
  struct tm local {};
  char text[16] = {};
  // The fallback has the same 8 characters as a real time.
  if (localtime_r(&t, &local) == nullptr || strftime(text, sizeof text, "%H:%M:%S", &local) == 0) return "??:??:??";
  return text;
}

void PointArrays::Rebuild(int32_t series, int32_t maxIntervals) {
  series = std::max(series, 0);
  maxIntervals_ = std::max(maxIntervals, 0);
  lines_.assign(static_cast<size_t>(series), std::vector<Point>(static_cast<size_t>(maxIntervals_)));
  // Two points more than columns: the first column takes two, and one closes the polygon on the
  // base line.
  stacked_.assign(static_cast<size_t>(series), std::vector<Point>(static_cast<size_t>(maxIntervals_) + 2));
  lineCount_ = stackedCount_ = 0;
}

int32_t PointArrays::Columns(const Layout& l, const ValueSource& v, int32_t maxIntervals) const {
  int32_t n = std::min({v.Columns(), maxIntervals, maxIntervals_});
  // The first column left of x0 is kept so that a line runs on to the plot's edge instead of
  // ending short of it.
  for (int32_t c = 0; c < n; ++c)
    if (ColumnX(l, c) < l.x0) return c + 1;
  return std::max(n, 0);
}

bool PointArrays::BuildLines(const Layout& l, const ValueSource& v, int32_t maxIntervals) {
  lineCount_ = 0;
  if (!l.drawable) return false;
  if (v.Series() > SeriesCount() || maxIntervals > maxIntervals_) Rebuild(std::max(v.Series(), SeriesCount()), maxIntervals);
  const int32_t columns = Columns(l, v, maxIntervals);
  for (int32_t s = 0; s < v.Series(); ++s) {
    std::vector<Point>& pts = lines_[static_cast<size_t>(s)];
    for (int32_t c = 0; c < columns; ++c) {
      const double value = v.Value(s, c);
      // The marker cannot be mistaken for a value, as ValueY stays within kOffPlot of the plot
      // area.
      pts[static_cast<size_t>(c)] = {ColumnX(l, c), std::isnan(value) ? kGapY : ValueY(l, value)};
    }
  }
  lineCount_ = columns;
  return v.Series() > 0 && columns > 0;
}

bool PointArrays::BuildStacked(const Layout& l, const ValueSource& v, int32_t maxIntervals) {
  stackedCount_ = 0;
  if (!l.drawable) return false;
  if (v.Series() > SeriesCount() || maxIntervals > maxIntervals_) Rebuild(std::max(v.Series(), SeriesCount()), maxIntervals);
  const int32_t columns = Columns(l, v, maxIntervals);
  if (columns == 0 || v.Series() == 0) return false;
  std::vector<double> sums(static_cast<size_t>(columns), 0.0);
  for (int32_t s = 0; s < v.Series(); ++s) {
    std::vector<Point>& pts = stacked_[static_cast<size_t>(s)];
    size_t k = 0;
    for (int32_t c = 0; c < columns; ++c) {
      const double value = v.Value(s, c);
      double& sum = sums[static_cast<size_t>(c)];
      // A gap repeats the sum below it: values 2, NaN and 3 in one column stack to 2, 2 and 5.
      if (!std::isnan(value)) sum += value;
      const int y = ValueY(l, sum);
      if (c == 0) {
        // The newest column is drawn at x1, not at its own ColumnX, so the area reaches the right
        // edge.
        pts[k++] = {l.x1, l.y1};
        pts[k++] = {l.x1, y};
      } else {
        pts[k++] = {ColumnX(l, c), y};
      }
    }
    pts[k++] = {ColumnX(l, columns - 1), l.y1};
  }
  stackedCount_ = columns + 2;
  return true;
}

}  // namespace graph_layout
