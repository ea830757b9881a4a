/*
 * Paints one data row as a horizontal bar of stacked segments, one after another along a scale.
 * Draw first has FitHigh settle the upper end of the scale, then lets CTarnBarGraph draw the scale
 * and uses the x position it returns as the right limit for the segments. Band gives the bar's
 * vertical extent from the font's ascent. Values are read through ReadValue, whose failure ends
 * Draw with 0 but merely leaves the value out in FitHigh.
 */
#include "form_bar_graph.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "bar_graph.h"
#include "grid_paint.h"

namespace {

std::string Printf(const char* format, double v) {
  // Room for the largest double in fixed notation, which needs 309 digits before the point.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

bool ReadValue(const CTarnCMetricDef* metric, const CTarnDataSrc* source, long row, double* v) {
  return metric != nullptr && metric->GetColumnIndex() >= 0 && metric->GetMetricDoubleValue(source, row, v, nullptr) == 0;
}

}  // namespace

// With top 0, bottom 40 and ascent 12, the middle is 20 and the band runs from 11 to 21.
void CTarnFormBarGraph::Band(const QRect& R, int ascent, int* top, int* bottom) {
  const int yMid = R.top() + (R.bottom() - R.top()) / 2;
  *top = yMid - ascent * 3 / 4;
  *bottom = yMid + 1;
}

// Keeps the configured high unless the data exceeds it, then climbs 5, 10, 50, 100, 500 and so on:
// high 20 with a total of 60 gives 100.
double CTarnFormBarGraph::FitHigh(const CTarnDataSrc* source, long row) const {
  const double high = column_->GetHigh();
  double c = 0.0;
  if (column_->GetAutoScaleColumn() != 0) {
    c = column_->GetHighest();
  } else {
    double total = 0.0;
    if (CTarnCPointDefArray* points = column_->GetPointDefArray())
      for (int i = 0; i < points->GetCount(); ++i) {
        double v = 0.0;
        if (ReadValue(points->GetAt(i), source, row, &v)) total += v;
      }
    c = total;
    if (CTarnCMarkerDefArray* markers = column_->GetMarkerDefArray())
      for (int i = 0; i < markers->GetCount(); ++i) {
        double v = 0.0;
        // Markers are compared one by one, not added, while the points stack into a total.
        if (ReadValue(markers->GetAt(i), source, row, &v)) c = std::max(c, v);
      }
  }
  if (!(high < c) || !std::isfinite(c)) return high;
  double step = 5.0;
  bool byTwo = true;
  while (step < c) {
    const double next = step * (byTwo ? 2.0 : 5.0);
    byTwo = !byTwo;
    if (!std::isfinite(next)) return c;
    step = next;
  }
  return step;
}

int CTarnFormBarGraph::Draw(QPainter* dc, const CTarnDataSrc* source, long row) {
  if (dc == nullptr || column_ == nullptr) return 0;
  const QRect& R = rect_;
  const QRect inside(QPoint(R.left(), R.top()), QPoint(R.right() - 1, R.bottom() - 1));
  dc->save();
  dc->setClipRect(inside, Qt::IntersectClip);
  struct Restore {
    QPainter* p;
    ~Restore() { p->restore(); }
  } restore{dc};
  dc->fillRect(inside, Qt::white);

  const long reserve = column_->GetReserveDigits();
  const double low = column_->GetLow();
  const double high = FitHigh(source, row);
  const QFontMetrics fm(dc->font(), dc->device());
  const int A = fm.ascent();
  const int x0 = R.left() + A / 3;
  const int yMid = R.top() + (R.bottom() - R.top()) / 2;
  int barTop = 0, barBottom = 0;
  Band(R, A, &barTop, &barBottom);

  const int t = CTarnBarGraph::DrawScale(dc, R, fm, x0, yMid, low, high, column_->GetDisplayScale() != 0, reserve);

  const bool scaled = high > low;
  CTarnCPointDefArray* points = column_->GetPointDefArray();
  if (points == nullptr) return 0;
  double S = 0.0;
  // Makes the first segment start at x0; each later one starts a pixel before the previous right
  // edge.
  int r = x0 + 1;
  for (int i = 0; i < points->GetCount(); ++i) {
    const CTarnCPointDef* p = points->GetAt(i);
    if (p == nullptr) return 0;
    const int l = r - 1;
    double V = 0.0;
    if (!ReadValue(p, source, row, &V)) return 0;
    S += V;
    // A skipped value still counts in S: with low 10, values 4 and 8 draw only the second, up to
    // 12.
    if (!(scaled && S > low && V > 0)) continue;
    const double span = std::fabs(S - low) * (t - x0) / (high - low);
    // The cap comes before the cast because a double beyond int's range has no defined conversion.
    // With x0 4, t 104, scale 0 to 100 and S 30, r is 35.
    r = x0 + static_cast<int>(std::min(span, static_cast<double>(std::numeric_limits<int>::max() / 2))) + 1;
    if (r > t) r = t;
    tarngrid::OutlinedRect(dc, l, barTop, r, barBottom, tarngrid::ColorOf(p->GetColorRGB()));
  }
  if (column_->GetDisplayTotal() != 0)
    tarngrid::DrawTextIn(dc, r + 1, R.top(), R.right(), yMid, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                         Printf("%-6.01f", S));
  return 1;
}
