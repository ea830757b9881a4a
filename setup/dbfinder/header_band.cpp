/*
 * Builds each band in an image first: the pattern, the header bitmap at the right end and, for
 * wizard pages, a picture at the left. The paint functions then draw that image in one call.
 * ComposeStartBand and StartBandSource share a 5 pixel inset and must change together.
 */
#include "dbfinder/header_band.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "dbfinder/pictures.h"

namespace dbfinder {

namespace {

// A surface of width x height filled with the pattern tile, repeated from its top left.
QImage PatternSurface(int width, int height) {
  // At least 1 x 1, because a painter cannot draw on the null image that a zero size gives.
  QImage surface(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
  surface.fill(Qt::white);
  QPainter p(&surface);
  const QImage tile = LoadPicture(kBitmapPattern);
  if (!tile.isNull()) p.fillRect(surface.rect(), QBrush(QPixmap::fromImage(tile)));
  return surface;
}

}  // namespace

QImage ComposePageBand(int width, int pageBitmap) {
  const QImage header = LoadPicture(kBitmapHeader);
  const int h = header.height();
  QImage surface = PatternSurface(width, h);
  QPainter p(&surface);
  p.drawImage(width - header.width(), 0, header);
  if (pageBitmap != 0) {
    const QImage page = LoadPicture(pageBitmap);
    if (!page.isNull()) p.drawImage(5, h / 2 - page.height() / 2, page);
  }
  return surface;
}

QImage ComposeStartBand(int width) {
  const QImage header = LoadPicture(kBitmapHeader);
  QImage surface = PatternSurface(width - 5, header.height());
  QPainter p(&surface);
  p.drawImage(width - 5 - header.width(), 5, header);
  return surface;
}

// For width 500 the surface is 495 wide, and the source covers x 5 to 494, ending at the surface's
// right edge.
QRect StartBandSource(int width) { return QRect(5, 5, width - 10, LoadPicture(kBitmapHeader).height() - 5); }

void PaintPageBand(QWidget* window, QPainter& painter, int pageBitmap) {
  painter.drawImage(0, 0, ComposePageBand(window->width(), pageBitmap));
}

void PaintStartBand(QWidget* window, QPainter& painter) {
  const QRect from = StartBandSource(window->width());
  painter.drawImage(from.topLeft(), ComposeStartBand(window->width()), from);
}

}  // namespace dbfinder
