#pragma once
// The graph's painting: a QPainter pass over what graph_layout works out. On the screen the
// graph is composed in an image (with its frame when the definition asks for a border) and
// copied to the window in one step; a printer is drawn on directly.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "graph_layout.h"
#include "intervals.h"

namespace graph_paint {

struct SeriesStyle {
  QColor color;
  int32_t pattern = 0;
  std::string label;
};

// Everything one drawing reads.
struct Scene {
  QFont keyFont, labelFont, stampFont;
  std::vector<SeriesStyle> series;
  int32_t lineWidth = 1;
  bool stacked = false;
  QColor backColor = Qt::white;
  long low = 0, high = 5;
  int32_t pixelsPerInterval = 3;
  bool legend = true, scale = true, stamps = true;
  int32_t maxIntervals = 200;
  long received = 0;
  const CIntervals* intervals = nullptr;
};

// The colour of a COLORREF (0x00BBGGRR).
QColor FromColorRef(uint32_t rgb);
// The brush of a pattern code: 0 solid, 1-6 hatches in the colour, 7 solid back colour;
// any other code the current brush.
QBrush PatternBrush(int32_t pattern, const QColor& color, const QColor& back, const QBrush& current);

// The texts' sizes in the scene's fonts.
graph_layout::Measures Measure(const Scene& s);
// The layout the scene gets in a rectangle of that size.
graph_layout::Layout LayOut(const Scene& s, int width, int height);

// The graph in rect (its top-left the drawing's origin), with the painter's pen and brush for
// the frame and grid lines. The point arrays are sized for the scene before use.
void DrawGraph(QPainter& p, const QRect& rect, const Scene& s, graph_layout::PointArrays& arrays);
// The four rings of the frame over the edge of rect.
void DrawBorder(QPainter& p, const QRect& rect);
// The graph composed in an image of the bounds' size (white, with its frame when border),
// of which the invalid part is copied onto the painter in one step.
void DrawOffscreen(QPainter& target, const QRect& bounds, const QRect& invalid, bool border, const Scene& s,
                   graph_layout::PointArrays& arrays);
// The text of a graph with nothing to plot, in the key font at (10, 10).
void DrawPlaceholder(QPainter& p, const QRect& bounds, const QFont& font, const std::string& text);

}  // namespace graph_paint
