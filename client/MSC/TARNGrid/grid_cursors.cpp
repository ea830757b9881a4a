#include "grid_cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

// Black with a white rim, so that it shows on the grey headings and the white cells.
void Ink(QPainter* p, const QPainterPath& path) {
  p->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p->setBrush(Qt::NoBrush);
  p->drawPath(path);
  p->setPen(Qt::NoPen);
  p->setBrush(Qt::black);
  p->drawPath(path);
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points)));
  path.closeSubpath();
  return path;
}

// A double arrow from (15, 2) to (15, 28) through the hot spot (15, 15), the bar across it,
// turned for the horizontal shapes.
QPixmap DoubleArrow(bool horizontal, bool split) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (horizontal) {
    // Turned about the hot spot: (x, y) -> (y, x).
    p.setTransform(QTransform(0, 1, 1, 0, 0, 0));
  }
  QPainterPath path = Polygon({{15.5, 2}, {21, 8}, {17, 8}, {17, 22}, {21, 22}, {15.5, 29}, {10, 22}, {14, 22}, {14, 8}, {10, 8}});
  if (split) {
    path.addRect(6, 12, 20, 1.5);
    path.addRect(6, 17, 20, 1.5);
  } else {
    path.addRect(6, 13, 20, 4);
  }
  Ink(&p, path.simplified());
  return pm;
}

QPixmap Arrow(int id) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (id == kCursorAll)  // pointing down and right, its point at (23, 22)
    Ink(&p, Polygon({{24, 23}, {24, 11}, {20, 15}, {9, 4}, {5, 8}, {16, 19}, {12, 23}}));
  else if (id == kCursorColumn)  // thick, down, its point at (15, 22)
    Ink(&p, Polygon({{15.5, 23}, {24, 14}, {19, 14}, {19, 4}, {12, 4}, {12, 14}, {7, 14}}));
  else  // thick, right, its point at (24, 15)
    Ink(&p, Polygon({{25, 15.5}, {16, 7}, {16, 12}, {6, 12}, {6, 19}, {16, 19}, {16, 24}}));
  return pm;
}

}  // namespace

QCursor GridCursor(int id) {
  switch (id) {
    case kCursorSplitH: return QCursor(DoubleArrow(true, true), 15, 15);
    case kCursorSplitV: return QCursor(DoubleArrow(false, true), 15, 15);
    case kCursorSolidH: return QCursor(DoubleArrow(true, false), 15, 15);
    case kCursorAll: return QCursor(Arrow(id), 23, 22);
    case kCursorColumn: return QCursor(Arrow(id), 15, 22);
    case kCursorRow: return QCursor(Arrow(id), 24, 15);
    default: return QCursor(Qt::ArrowCursor);
  }
}
