#include "dbfinder/transparent_bitmap.h"

#include <QPainter>

namespace dbfinder {

CTransparentBitmap::CTransparentBitmap(QWidget* parent) : QWidget(parent) {}

void CTransparentBitmap::SetBitmap(const QImage& bitmap) {
  bitmap_ = bitmap;
  if (!bitmap_.isNull()) resize(bitmap_.size());
  update();
}

void CTransparentBitmap::SetTransparentColor(const QColor& color) {
  transparent_ = color;
  update();
}

void CTransparentBitmap::paintEvent(QPaintEvent*) {
  if (bitmap_.isNull()) return;  // a plain static: nothing of its own
  // The surface of the client rectangle with the bitmap; its pixels of the transparent
  // colour are masked out, so the window behind stays where they are.
  QImage surface(size(), QImage::Format_ARGB32);
  surface.fill(Qt::black);
  {
    QPainter s(&surface);
    s.drawImage(0, 0, bitmap_);
  }
  const QRgb key = transparent_.rgb();
  for (int y = 0; y < surface.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(surface.scanLine(y));
    for (int x = 0; x < surface.width(); ++x)
      if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
  }
  QPainter p(this);
  p.drawImage(0, 0, surface);
}

vzk::ui::ControlDef TransparentBitmap(int id, int x, int y, int cx, int cy) {
  return vzk::ui::ControlDef::Custom(id, kTransparentBitmapClass, x, y, cx, cy, 0);
}

}  // namespace dbfinder
