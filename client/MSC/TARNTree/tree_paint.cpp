#include "tree_paint.h"

#include <QPainter>
#include <cstdio>

void CTarnTreePaint(QPainter* dc, const CTarnTreeNodeTable& table, const CTarnTreeMetrics& m, QPoint scroll,
                    const QColor& boxColour) {
  dc->save();
  dc->translate(-scroll.x(), -scroll.y());
  dc->setBackgroundMode(Qt::TransparentMode);
  const QPen black(Qt::black, 0);
  const QBrush box(boxColour);
  char id[24];
  for (const CTarnTreeNodeTable::DrawStep& s : table.DrawOrder()) {
    const CTarnTreeNode& n = table.At(s.entry);
    dc->setPen(black);
    if (s.parent >= 0) {
      const CTarnTreeNode& p = table.At(s.parent);
      dc->drawLine(p.right, (p.top + p.bottom) / 2, n.left, (n.top + n.bottom) / 2);
    }
    const QRect r(QPoint(n.left, n.top), QPoint(n.right - 1, n.bottom - 1));
    dc->setBrush(box);
    dc->drawRect(r.adjusted(0, 0, -1, -1));
    std::snprintf(id, sizeof id, "%ld", n.IsDeadlock() ? n.cycleId : n.nodeId);
    const QRect first(n.left, n.top + m.h / 4, n.right - n.left, m.h);
    dc->drawText(first, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QString::fromLatin1(id));
    const QRect label(QPoint(n.left, first.bottom() + 2), QPoint(n.right - 1, n.bottom - 1));
    dc->drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QString::fromUtf8(n.label));
    if (n.IsDeadlock()) {
      dc->save();
      dc->setCompositionMode(QPainter::RasterOp_NotDestination);
      dc->fillRect(r, Qt::black);
      dc->restore();
    }
  }
  dc->restore();
}
