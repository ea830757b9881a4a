/*
 * Draws lines, text, boxes, gradients and markers with a QPainter, converting ends that lie
 * outside the shape to Qt's conventions. Functions that set a pen or brush save and restore the
 * painter, while LineTo and DrawTextIn use the pen and font already set.
 */
#include "grid_paint.h"

#include <QPolygon>
#include <algorithm>

namespace tarngrid {

void LineTo(QPainter* dc, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;
  // Qt's drawLine includes its end point, so the end is pulled back one pixel along the direction
  // of travel: x 2 to 10 covers 2 to 9, and 10 to 2 covers 10 to 3.
  const int dx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
  const int dy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
  dc->drawLine(x1, y1, x2 - dx, y2 - dy);
}

void DrawTextIn(QPainter* dc, int left, int top, int right, int bottom, int flags, const std::string& text) {
  if (right <= left || bottom <= top) return;
  dc->drawText(QRect(left, top, right - left, bottom - top), flags, QString::fromStdString(text));
}

void OutlinedRect(QPainter* dc, int left, int top, int right, int bottom, const QColor& colour) {
  if (right - left < 1 || bottom - top < 1) return;
  dc->save();
  dc->setPen(QPen(Qt::black, 0));
  dc->setBrush(colour);
  // drawRect with a thin pen covers one pixel more than the size given, hence the -1 below; a side
  // of 1 would become 0, so such a box is filled black instead.
  if (right - left == 1 || bottom - top == 1) dc->fillRect(QRect(left, top, right - left, bottom - top), Qt::black);
  else dc->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
  dc->restore();
}

void GradientBar(QPainter* dc, int left, int top, int right, int bottom, const QColor& colour) {
  if (left == right || bottom <= top) return;
  const double start[3] = {236, 236, 255};
  const double end[3] = {static_cast<double>(colour.red()), static_cast<double>(colour.green()),
                         static_cast<double>(colour.blue())};
  double c[3] = {start[0], start[1], start[2]};
  const double lines = bottom - top;
  dc->save();
  for (int y = top; y < bottom; ++y) {
    int v[3];
    for (int k = 0; k < 3; ++k) v[k] = static_cast<int>(std::clamp(c[k], 0.0, 255.0));
    dc->setPen(QPen(QColor(v[0], v[1], v[2]), 0));
    LineTo(dc, left, y, right, y);
    // Stepping after drawing leaves the last line one step short of the end colour: red from 236
    // to 36 over 4 lines gives 236, 186, 136, 86.
    for (int k = 0; k < 3; ++k) c[k] += (end[k] - start[k]) / lines;
  }
  dc->restore();
}

void Marker(QPainter* dc, int x, int y, int s, const QColor& colour) {
  QPolygon p;
  p << QPoint(x, y) << QPoint(x - s / 3, y + s / 2) << QPoint(x - s / 3, y + s) << QPoint(x + s / 3, y + s)
    << QPoint(x + s / 3, y + s / 2);
  dc->save();
  dc->setPen(QPen(Qt::black, 0));
  dc->setBrush(colour);
  dc->drawPolygon(p);
  dc->restore();
}

}  // namespace tarngrid
