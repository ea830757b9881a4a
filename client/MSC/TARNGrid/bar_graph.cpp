/*
 * Paints one bar graph cell in layers, later ones over earlier: white ground, scale, stacked
 * segments, markers, total. Draw takes its vertical measures from the font's ascent, lets FitHigh
 * settle the top of the scale for the row, and uses the axis end returned by DrawScale to turn
 * values into x positions. A point or marker that cannot be read ends the drawing with 0 and
 * leaves on the cell what was painted before it. Nothing is carried from one call to the next.
 */
#include "bar_graph.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "grid_paint.h"

namespace {

std::string Printf(const char* format, double v) {
  // Room for the longest double these formats can give, just over 300 characters; snprintf would
  // cut anything longer.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// A value of a point or marker read by its bound column's type and size.
bool ReadValue(const CTarnCMetricDef* metric, const CTarnDataSrc* source, long row, double* v) {
  return metric->GetMetricDoubleValue(source, row, v, nullptr) == 0;
}

// The next value of the scale sequence 5, 10, 50, 100, ... above v.
double NextScaleStep(double v, bool* byTwo) {
  // The factors 2 and 5 take turns, so the caller must keep the flag between calls: from 5 with
  // byTwo set come 10, 50, 100.
  const double next = v * (*byTwo ? 2.0 : 5.0);
  *byTwo = !*byTwo;
  return next;
}

}  // namespace

// With High 20 and a largest marker of 37 the steps run 5, 10, 50 and the scale ends at 50.
// Without markers High stands, even for an auto-scaled column.
double CTarnBarGraph::FitHigh(const CTarnDataSrc* source, long row) const {
  double high = column_->GetHigh();
  CTarnCMarkerDefArray* markers = column_->GetMarkerDefArray();
  if (markers == nullptr || markers->GetCount() == 0) return high;
  double c = 0.0;
  if (column_->GetAutoScaleColumn() != 0) {
    c = column_->GetHighest();
  } else {
    for (int i = 0; i < markers->GetCount(); ++i) {
      const CTarnCMarkerDef* m = markers->GetAt(i);
      double v = 0.0;
      // One marker that cannot be read gives up the fitting, not just that marker.
      if (m == nullptr || m->GetColumnIndex() < 0 || !ReadValue(m, source, row, &v)) return high;
      if (v > c) c = v;
    }
  }
  // Written as a negation so that a NaN also keeps High; an infinite value would otherwise become
  // the top of the scale.
  if (!(high < c) || !std::isfinite(c)) return high;
  double step = 5.0;
  bool byTwo = true;
  while (step < c) {
    const double next = NextScaleStep(step, &byTwo);
    if (!std::isfinite(next)) return c;  // no step of the sequence fits: the value itself
    step = next;
  }
  return step;
}

int CTarnBarGraph::DrawScale(QPainter* dc, const QRect& R, const QFontMetrics& fm, int x0, int yMid, double low,
                             double high, bool displayScale, long reserve) {
  const int A = fm.ascent();
  const int W = fm.averageCharWidth();
  int t = 0;
  // Padded to six characters, so short numbers take up similar room at the axis's end.
  const std::string highText = Printf("%-6.0lf", high);
  const int w2 = fm.horizontalAdvance(QString::fromStdString(highText));
  if (displayScale) {
    const std::string lowText = Printf("%-6.0lf", low);
    const int w1 = fm.horizontalAdvance(QString::fromStdString(lowText));
    tarngrid::DrawTextIn(dc, x0 + 3, yMid, x0 + w1 + 3, R.bottom(), Qt::AlignLeft | Qt::AlignTop, lowText);
    t = reserve != 0 ? R.right() - static_cast<int>(reserve) * W : R.right() - w2 - 3;
    tarngrid::DrawTextIn(dc, t + 3, yMid, R.right(), R.bottom(), Qt::AlignLeft | Qt::AlignTop, highText);
  } else {
    t = reserve != 0 ? R.right() - static_cast<int>(reserve) * W : R.right() - w2;
  }

  // The axis with a tick at each end, in the current (black) pen.
  tarngrid::LineTo(dc, x0, yMid, t, yMid);
  tarngrid::LineTo(dc, x0, yMid - A / 2, x0, yMid + A / 2);
  tarngrid::LineTo(dc, t, yMid - A / 2, t, yMid + A / 2);
  return t;
}

int CTarnBarGraph::Draw(QPainter* dc, const CTarnDataSrc* source, long row, int depth) {
  if (dc == nullptr || column_ == nullptr) return 0;
  const QRect& R = rect_;
  // R's right and bottom are the cell's own: drawing ends one short of them, as a device's
  // rectangles do.
  dc->save();
  // Intersecting keeps a clip the caller has set.
  dc->setClipRect(QRect(QPoint(R.left(), R.top()), QPoint(R.right() - 1, R.bottom() - 1)), Qt::IntersectClip);
  struct Restore {
    // Undoes the save on every return below, the early ones included.
    QPainter* p;
    ~Restore() { p->restore(); }
  } restore{dc};

  // Clear with the white brush of the grid's drawing.
  dc->fillRect(QRect(QPoint(R.left(), R.top()), QPoint(R.right() - 1, R.bottom() - 1)), Qt::white);

  const bool displayScale = column_->GetDisplayScale() != 0;
  const bool displayTotal = column_->GetDisplayTotal() != 0;
  const long reserve = column_->GetReserveDigits();
  const double low = column_->GetLow();
  const double high = FitHigh(source, row);

  // Measured for the painter's device, so the layout also fits a printer's resolution.
  const QFontMetrics fm(dc->font(), dc->device());
  const int A = fm.ascent();
  const int x0 = R.left() + A / 3;
  const int yMid = R.top() + (R.bottom() - R.top()) / 2;
  const int s = A * 3 / 4;
  const int barTop = yMid - s - 3;
  const int barBottom = yMid + 1;

  const int t = DrawScale(dc, R, fm, x0, yMid, low, high, displayScale, reserve);

  // A scale without width draws its axis alone: no bar has a place on it.
  const bool scaled = high > low;
  const int bits = depth != 0 ? depth : (dc->device() != nullptr ? dc->device()->depth() : 32);

  CTarnCPointDefArray* points = column_->GetPointDefArray();
  if (points == nullptr) return 0;
  double S = 0.0;
  int r = x0 + 1;
  for (int i = 0; i < points->GetCount(); ++i) {
    const CTarnCPointDef* p = points->GetAt(i);
    if (p == nullptr) return 0;
    const int l = r - 1;
    if (p->GetColumnIndex() < 0) return 0;
    double V = 0.0;
    if (!ReadValue(p, source, row, &V)) return 0;
    // Every readable value counts towards the sum, even one that draws no segment, and ends are
    // placed from the sum so that rounding does not build up. With x0 4, t 204 and a scale of 0 to
    // 100, values 30 and 20 end at 65 and 105.
    S += V;
    if (!(scaled && S > low && V > 0)) continue;
    const double span = std::fabs(S - low) * (t - x0) / (high - low);
    // Capped before the cast, since a double too large for int has no defined conversion.
    r = x0 + static_cast<int>(std::min(span, static_cast<double>(std::numeric_limits<int>::max() / 2))) + 1;
    if (r < 0) r = -r;
    if (r > t) r = t;
    const QColor colour = tarngrid::ColorOf(p->GetColorRGB());
    if (bits > 8) {
      if (l == r) continue;
      tarngrid::GradientBar(dc, l, barTop, r, barBottom, colour);
    } else {
      tarngrid::OutlinedRect(dc, l, barTop, r, barBottom, colour);
    }
  }

  CTarnCMarkerDefArray* markers = column_->GetMarkerDefArray();
  if (markers == nullptr) return 0;
  for (int i = 0; i < markers->GetCount(); ++i) {
    const CTarnCMarkerDef* m = markers->GetAt(i);
    if (m == nullptr || m->GetColumnIndex() < 0) return 0;
    double V = 0.0;
    if (!ReadValue(m, source, row, &V)) return 0;
    // A marker off the scale is left out, not moved to its end. Markers are placed by their own
    // value, not summed: 37 on a scale of 0 to 50 from x 4 to 204 lands at 152.
    if (!scaled || V < low || V > high) continue;
    const int x = x0 + static_cast<int>((V - low) * (t - x0) / (high - low));
    if (x <= t) tarngrid::Marker(dc, x, yMid + 1, s, tarngrid::ColorOf(m->GetColorRGB()));
  }

  // Starts just right of the last segment drawn and stays above the axis, clear of the scale
  // labels below it.
  if (displayTotal)
    tarngrid::DrawTextIn(dc, r + 1, R.top(), R.right(), yMid, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                         Printf("%-6.01f", S));
  return 1;
}
