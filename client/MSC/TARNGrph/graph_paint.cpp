/*
 * Paints a Scene with Qt, using graph_layout for the positions. DrawOffscreen renders the whole
 * graph into an image, adds the border and copies the invalid part to the target; DrawGraph does
 * the work in between. It measures the fonts, computes the Layout, fills the caller's PointArrays
 * through SceneValues and then draws in a fixed order, in which later parts cover earlier ones.
 * Helpers that change the pen or brush restore it, while fonts are set just before the text that
 * needs them.
 */
#include "graph_paint.h"

#include <QFontMetrics>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace graph_paint {

namespace {

using graph_layout::Layout;
using graph_layout::PointArrays;

// The values of the scene's intervals, column 0 the newest.
class SceneValues : public graph_layout::ValueSource {
 public:
  // Keeps a reference, so the scene must outlive this object.
  explicit SceneValues(const Scene& s) : s_(s) {}
  int32_t Series() const override {
    if (s_.intervals == nullptr) return 0;
    // The smaller count wins, so a series index is good for both the values and the styles.
    return std::min<int32_t>(s_.intervals->GetNumMetrics(), static_cast<int32_t>(s_.series.size()));
  }
  int32_t Columns() const override { return s_.intervals != nullptr ? s_.intervals->GetNumTimes() : 0; }
  double Value(int32_t series, int32_t column) const override {
    // Storage runs from oldest to newest, so the column is mirrored: with 5 times, column 0 reads
    // index 4 and column 4 reads index 0.
    const int32_t at = Columns() - 1 - column;
    try {
      return s_.intervals->GetValue(series, at);
    } catch (const std::exception&) {
      // NaN breaks a line at this column and adds nothing to a stacked sum.
      return std::nan("");  // a metric with fewer values than time stamps
    }
  }

 private:
  const Scene& s_;
};

QPen SeriesPen(const Scene& s, size_t i) {
  QPen pen(s.series[i].color);
  // A negative width becomes 0, which Qt draws as a 1-pixel line.
  pen.setWidth(std::max(s.lineWidth, 0));
  // Round ends and joins, as a wide solid pen of the platform has; they also keep both end
  // points of a 1-pixel line.
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Lays the entries out from left to right, moving x past the sample and then past the label, with
// the key font's widest character as spacing. The samples start at y = 3, which matches the 6
// extra pixels LayOut adds to the legend's height.
void DrawLegend(QPainter& p, const Layout& l, const Scene& s) {
  if (!l.showLegend) return;
  p.setFont(s.keyFont);
  const QFontMetrics fm(s.keyFont);
  const int h = l.m.legendHeight;
  int x = l.x0 + 4;
  for (size_t i = 0; i < s.series.size(); ++i) {
    if (s.stacked) {
      p.save();
      p.setBrush(PatternBrush(s.series[i].pattern, s.series[i].color, s.backColor, p.brush()));
      p.drawRect(QRect(x, 3, h, h));
      p.restore();
    } else {
      p.save();
      p.setPen(SeriesPen(s, i));
      p.drawLine(QPoint(x, h / 2 + 3), QPoint(x + h, h / 2 + 3));
      p.restore();
    }
    x += fm.maxWidth();
    const QString label = QString::fromStdString(s.series[i].label);
    // drawText takes the baseline at this point, so the ascent is added to put the text's top at
    // 3.
    p.drawText(QPoint(x, 3 + fm.ascent()), label);
    x += fm.maxWidth() + fm.horizontalAdvance(label);
  }
}

void DrawScale(QPainter& p, const Layout& l, const Scene& s) {
  const std::vector<graph_layout::ScaleLabel> labels = graph_layout::ScaleLabels(l);
  if (labels.empty()) return;
  p.setFont(s.labelFont);
  for (const auto& label : labels) {
    // Right and bottom are exclusive in the layout's Rect, so the differences are the width and
    // height QRect expects.
    const QRect box(label.box.left, label.box.top, label.box.right - label.box.left, label.box.bottom - label.box.top);
    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromStdString(label.text));
  }
}

void DrawGridLines(QPainter& p, const Layout& l) {
  for (int i = 1; i < l.divisions; ++i) {
    const int y = graph_layout::DivisionY(l, i);
    p.drawLine(QPoint(l.x0, y), QPoint(l.x1, y));
  }
  // Zero gets a grey band 2 pixels high, but only when it lies strictly inside the scale; at
  // either end it would coincide with an edge.
  if (l.low < 0 && 0 < l.high) {
    const int y = graph_layout::ValueY(l, 0);
    p.fillRect(QRect(QPoint(l.x0, y - 1), QPoint(l.x1, y)), QColor(0xC0, 0xC0, 0xC0));
  }
}

void DrawLines(QPainter& p, const Scene& s, const PointArrays& a, int32_t series) {
  const int32_t n = a.LineCount();
  // Going down to 0 leaves the first series on top where lines cross.
  for (int32_t i = series - 1; i >= 0; --i) {
    p.save();
    p.setPen(SeriesPen(s, static_cast<size_t>(i)));
    const std::vector<graph_layout::Point>& pts = a.Line(i);
    QPolygon run;
    const auto flush = [&] {
      // A lone point between two gaps draws nothing: with values 5, gap, 7, 8 only the stretch
      // from 7 to 8 appears.
      if (run.size() >= 2) p.drawPolyline(run);
      run.clear();
    };
    for (int32_t k = 0; k < n; ++k) {
      const auto& pt = pts[static_cast<size_t>(k)];
      if (pt.y == PointArrays::kGapY) {
        flush();
        continue;
      }
      run << QPoint(pt.x, pt.y);
    }
    // The last run has no gap after it to trigger the flush.
    flush();
    p.restore();
  }
}

void DrawAreas(QPainter& p, const Scene& s, const PointArrays& a, int32_t series) {
  const int32_t n = a.StackedCount();
  // Order matters: each polygon reaches from its cumulative sum down to the base line, so going
  // from the last series to the first lets each one cover the lower part of those before it and
  // leave their own bands visible. The reverse order would hide the lower series.
  for (int32_t i = series - 1; i >= 0; --i) {
    const std::vector<graph_layout::Point>& pts = a.Stacked(i);
    QPolygon poly;
    for (int32_t k = 0; k < n; ++k) poly << QPoint(pts[static_cast<size_t>(k)].x, pts[static_cast<size_t>(k)].y);
    p.save();
    const SeriesStyle& st = s.series[static_cast<size_t>(i)];
    p.setBrush(PatternBrush(st.pattern, st.color, s.backColor, p.brush()));
    p.drawPolygon(poly);
    p.restore();
  }
}

// Called twice per drawing: for ticks while the plot clip is set, and for stamps after it is
// lifted, since they lie below y1. The intervals must not be null, which DrawGraph has checked.
void DrawTicksAndStamps(QPainter& p, const Layout& l, const Scene& s, bool stamps) {
  const int32_t held = s.intervals->GetNumTimes();
  if (!stamps) {
    p.save();
    p.setPen(QPen(Qt::black, 1));
    // The + 1 counts both end pixels, so a tick of length 11 spans y1 to y1 - 10.
    for (const auto& t : graph_layout::Ticks(l, s.maxIntervals, held, s.received))
      p.drawLine(QPoint(t.x, l.y1), QPoint(t.x, l.y1 - t.length + 1));
    p.restore();
    return;
  }
  p.setFont(s.stampFont);
  const QFontMetrics fm(s.stampFont);
  const int width = fm.horizontalAdvance(QStringLiteral("99:99:99"));
  for (const auto& st : graph_layout::Stamps(l, s.maxIntervals, held, s.received, width)) {
    // Turns the column back into a storage index, as SceneValues::Value does.
    const int32_t interval = held - 1 - st.column;
    const QString text = QString::fromStdString(graph_layout::StampText(s.intervals->GetTime(interval)));
    const int w = fm.horizontalAdvance(text);
    // Stamps was given the width of a sample text; the real text may be wider, so the left edge is
    // tested again.
    if (st.x - w / 2 < l.x0) break;
    p.drawText(QPoint(st.x - w / 2, l.y1 + 3 + fm.ascent()), text);
  }
}

}  // namespace

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is
// ignored.
QColor FromColorRef(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

QBrush PatternBrush(int32_t pattern, const QColor& color, const QColor& back, const QBrush& current) {
  switch (pattern) {
    case 0: return QBrush(color, Qt::SolidPattern);
    case 1: return QBrush(color, Qt::BDiagPattern);
    case 2: return QBrush(color, Qt::CrossPattern);
    case 3: return QBrush(color, Qt::DiagCrossPattern);
    case 4: return QBrush(color, Qt::FDiagPattern);
    case 5: return QBrush(color, Qt::HorPattern);
    case 6: return QBrush(color, Qt::VerPattern);
    case 7: return QBrush(back, Qt::SolidPattern);
    // An unknown code keeps the brush the painter already has.
    default: return current;
  }
}

graph_layout::Measures Measure(const Scene& s) {
  graph_layout::Measures m;
  const QFontMetrics key(s.keyFont), label(s.labelFont), stamp(s.stampFont);
  m.legendHeight = key.boundingRect(QStringLiteral("Legend")).height();
  const QString wider = QString::fromStdString(graph_layout::WiderScaleText(s.low, s.high));
  m.scaleWidth = label.horizontalAdvance(wider);
  m.scaleTextHeight = label.height();
  // The widest character is added as space between neighbouring stamps; LayOut also takes half of
  // this width as the right margin.
  m.stampWidth = stamp.horizontalAdvance(QStringLiteral("99:99:99")) + stamp.maxWidth();
  m.stampHeight = stamp.height();
  return m;
}

graph_layout::Layout LayOut(const Scene& s, int width, int height) {
  graph_layout::Input in;
  in.width = width;
  in.height = height;
  in.pixelsPerInterval = s.pixelsPerInterval;
  in.low = s.low;
  in.high = s.high;
  in.legend = s.legend;
  in.scale = s.scale;
  in.stamps = s.stamps;
  return graph_layout::LayOut(in, Measure(s));
}

void DrawGraph(QPainter& p, const QRect& rect, const Scene& s, PointArrays& arrays) {
  // Without intervals nothing is painted, not even the frame.
  if (s.intervals == nullptr || s.intervals->GetNumTimes() == 0) return;
  const Layout l = LayOut(s, rect.width(), rect.height());
  p.save();
  // The layout starts at 0, 0, so the painter is moved to the rectangle's corner. A QRect outline
  // reaches one pixel past its width, which is why the frame below ends on x1 and y1.
  p.translate(rect.topLeft());
  // The frame from (x0 - 1, y0 - 1) to (x1, y1).
  p.drawRect(QRect(l.x0 - 1, l.y0 - 1, l.x1 - l.x0 + 1, l.y1 - l.y0 + 1));
  DrawLegend(p, l, s);
  if (!l.drawable) {
    // Nothing divides a scale without height or intervals without width.
    p.setFont(s.keyFont);
    p.drawText(QPoint(l.x0 + 4, l.y0 + 4 + QFontMetrics(s.keyFont).ascent()), QStringLiteral("None"));
    p.restore();
    return;
  }
  DrawScale(p, l, s);
  p.save();
  // Keeps lines and areas off the frame, including points outside the plot; intersecting respects
  // a clip the caller has set.
  p.setClipRect(QRect(QPoint(l.x0, l.y0), QPoint(l.x1 - 1, l.y1 - 1)), Qt::IntersectClip);
  const SceneValues values(s);
  const int32_t series = values.Series();
  // Sized for this drawing before anything is written.
  if (arrays.SeriesCount() < series || arrays.MaxIntervals() < s.maxIntervals) arrays.Rebuild(series, s.maxIntervals);
  if (s.stacked) {
    // Areas go first and the grid on top, as filled areas would hide it; for lines the grid goes
    // underneath. A single received interval gives no shape to draw, so just the grid appears.
    if (arrays.BuildStacked(l, values, s.maxIntervals) && s.received >= 2) DrawAreas(p, s, arrays, series);
    DrawGridLines(p, l);
  } else if (arrays.BuildLines(l, values, s.maxIntervals)) {
    DrawGridLines(p, l);
    if (s.received >= 2) DrawLines(p, s, arrays, series);
  }
  DrawTicksAndStamps(p, l, s, false);
  // Lifts the clip but keeps the translation, which the stamps below the plot still need.
  p.restore();
  if (l.showStamps) DrawTicksAndStamps(p, l, s, true);
  p.restore();
}

void DrawBorder(QPainter& p, const QRect& rect) {
  const QColor light(0xC0, 0xC0, 0xC0), dark(0x80, 0x80, 0x80), white(Qt::white);
  const struct {
    QColor topLeft, bottomRight;
  } rings[] = {{light, light}, {white, dark}, {dark, white}, {light, light}};
  // The rings move inwards one pixel at a time and stop when no two distinct edges remain: a 5 x 5
  // rectangle gets two.
  for (int k = 0; k < 4; ++k) {
    const int l = rect.left() + k, t = rect.top() + k, r = rect.right() - k, b = rect.bottom() - k;
    if (r <= l || b <= t) break;
    // Left and top edges up from the bottom-left corner, then right and bottom edges down
    // from the top-right corner, each leaving its last point to the other.
    p.fillRect(QRect(QPoint(l, t), QPoint(l, b)), rings[k].topLeft);
    p.fillRect(QRect(QPoint(l, t), QPoint(r - 1, t)), rings[k].topLeft);
    p.fillRect(QRect(QPoint(r, t), QPoint(r, b - 1)), rings[k].bottomRight);
    p.fillRect(QRect(QPoint(l + 1, b), QPoint(r, b)), rings[k].bottomRight);
  }
}

void DrawOffscreen(QPainter& target, const QRect& bounds, const QRect& invalid, bool border, const Scene& s,
                   PointArrays& arrays) {
  if (bounds.isEmpty()) return;
  // The picture is completed off screen, so the target receives it in one copy without flicker.
  QImage image(bounds.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // Leaves the gaps of hatched brushes unpainted, so what lies beneath shows through.
    p.setBackgroundMode(Qt::TransparentMode);
    const QRect whole(QPoint(0, 0), bounds.size());
    // The border comes second because its rings are 4 pixels deep while the graph is inset by 2.
    DrawGraph(p, border ? whole.adjusted(2, 2, -2, -2) : whole, s, arrays);
    if (border) DrawBorder(p, whole);
  }
  const QRect part = invalid.intersected(bounds);
  // The source is the same area in image coordinates: with bounds at 10, 20, a part at 30, 40 is
  // read from 20, 20.
  target.drawImage(part.topLeft(), image, part.translated(-bounds.topLeft()));
}

void DrawPlaceholder(QPainter& p, const QRect& bounds, const QFont& font, const std::string& text) {
  p.fillRect(bounds, Qt::white);
  p.save();
  p.setFont(font);
  p.setPen(Qt::black);
  // The ascent puts the text's top, not its baseline, 10 pixels below the upper edge.
  p.drawText(QPoint(bounds.left() + 10, bounds.top() + 10 + QFontMetrics(font).ascent()), QString::fromStdString(text));
  p.restore();
}

}  // namespace graph_paint
