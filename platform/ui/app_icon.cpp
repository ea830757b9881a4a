#include "vzk/ui/app_icon.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vzk::ui {

namespace {

// A monitor's face: a dark blue screen with a rising green trace over a grid line.
QPixmap Draw(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setPen(QPen(QColor(12, 28, 60), s / 16.0));
  p.setBrush(QColor(24, 56, 112));
  p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.14, s * 0.14);
  p.setPen(QPen(QColor(120, 150, 200), s / 24.0));
  p.drawLine(QPointF(s * 0.18, s * 0.76), QPointF(s * 0.82, s * 0.76));
  QPainterPath trace;
  trace.moveTo(s * 0.18, s * 0.66);
  trace.lineTo(s * 0.36, s * 0.50);
  trace.lineTo(s * 0.50, s * 0.60);
  trace.lineTo(s * 0.66, s * 0.30);
  trace.lineTo(s * 0.82, s * 0.22);
  p.setPen(QPen(QColor(80, 230, 110), s / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(trace);
  return pm;
}

}  // namespace

QIcon ApplicationIcon() {
  static const QIcon icon = [] {
    QIcon i;
    for (int size : {16, 24, 32, 48, 64}) i.addPixmap(Draw(size));
    return i;
  }();
  return icon;
}

void UseApplicationIcon() {
  if (QApplication::instance() == nullptr || !QApplication::windowIcon().isNull()) return;
  QApplication::setWindowIcon(ApplicationIcon());
}

}  // namespace vzk::ui
