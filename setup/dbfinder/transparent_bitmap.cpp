#include "dbfinder/transparent_bitmap.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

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
  // The surface of the client rectangle with the bitmap, and the mask of its pixels of the
  // transparent colour; the source is copied where the mask is clear, the window behind
  // stays where it is set.
  QPixmap surface(size());
  surface.fill(Qt::black);
  {
    QPainter s(&surface);
    s.drawImage(0, 0, bitmap_);
  }
  const QBitmap mask = surface.createMaskFromColor(transparent_, Qt::MaskOutColor);
  surface.setMask(mask);
  QPainter p(this);
  p.drawPixmap(0, 0, surface);
}

vzk::ui::ControlDef TransparentBitmap(int id, int x, int y, int cx, int cy) {
  return vzk::ui::ControlDef::Custom(id, kTransparentBitmapClass, x, y, cx, cy, 0);
}

}  // namespace dbfinder
