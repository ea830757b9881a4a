/*
 * Draws the console's pictures in code and stores them as bitmap resources under ids that have no
 * data yet. The small pictures are painting functions held in ordered lists, and Strip paints a
 * list side by side into one image on a flat grey. The logo and the splash pictures are painted
 * whole and share the chart and title helpers. ToolbarStrip goes the other way: it loads a stored
 * strip and turns that same grey into transparency, so the grey ties both halves together.
 */
#include "vzkmon/console_bitmaps.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <vector>

#include "vzkmon/bitmap_resource.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/dib.h"
#include "vzkmon/image_well.h"

namespace {

// The cell size comes from the image well, so a strip's width is a whole number of its pictures.
// The coordinates below are fixed numbers and do not scale with it.
constexpr int kW = CTarnImageWell::kPictureWidth;
constexpr int kH = CTarnImageWell::kPictureHeight;
// This grey marks "no picture here": Strip fills with it and ToolbarStrip clears every pixel that
// has it. A picture that painted with exactly this colour would get holes.
const QColor kBackdrop(0xC0, 0xC0, 0xC0);

using Picture = std::function<void(QPainter&)>;

const QColor kInk(0, 0, 0), kDarkGrey(96, 96, 96), kWhite(255, 255, 255), kYellow(240, 208, 64),
    kBlue(32, 64, 176), kGreen(24, 144, 48), kRed(200, 32, 32), kPaper(250, 250, 240);

// Leaves the ink pen and paper brush set, so a caller that wants other colours must set them
// afterwards. With a one pixel pen drawRect covers w+1 by h+1 pixels: Page(p, 1, 1, 8, 9) reaches
// x 9 and y 10.
void Page(QPainter& p, int x, int y, int w, int h) {
  p.setPen(kInk);
  p.setBrush(kPaper);
  p.drawRect(x, y, w, h);
}

// Both strips use this picture. The paint order makes the overlap: the sheet ends at y 6, where
// the body starts and covers its lower edge, and the front sheet is then laid over the body from y
// 10 down.
void Printer(QPainter& p) {
  Page(p, 4, 1, 7, 5);
  p.setPen(kInk);
  p.setBrush(kDarkGrey);
  p.drawRect(1, 6, 13, 5);
  p.setBrush(kPaper);
  p.drawRect(3, 10, 9, 3);
  p.setPen(kGreen);
  p.drawPoint(12, 8);
}

// The position in the list is the cell number in the strip, so inserting or moving an entry shifts
// the pictures after it. The list is built on the first call and kept.
const std::vector<Picture>& StandardPictures() {
  static const std::vector<Picture> pictures = {
      [](QPainter& p) {  // open
        p.setPen(kInk);
        p.setBrush(kYellow);
        p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(5, 3), QPoint(6, 4), QPoint(12, 4), QPoint(12, 12), QPoint(1, 12)}));
        p.setBrush(QColor(200, 160, 32));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(14, 7), QPoint(12, 12), QPoint(1, 12)}));
      },
      [](QPainter& p) {  // save
        p.setPen(kInk);
        p.setBrush(kBlue);
        p.drawRect(1, 1, 13, 12);
        p.setBrush(kWhite);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(kDarkGrey);
        p.drawRect(4, 9, 7, 4);
      },
      [](QPainter& p) {  // cut
        p.setPen(kInk);
        p.drawLine(4, 1, 9, 8);
        p.drawLine(10, 1, 5, 8);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(2, 8, 4, 4);
        p.drawEllipse(8, 8, 4, 4);
      },
      [](QPainter& p) {  // copy
        Page(p, 1, 1, 8, 9);
        // Painted second, so its filled sheet hides the corner of the first one and the two look
        // stacked.
        Page(p, 6, 4, 8, 9);
      },
      [](QPainter& p) {  // paste
        p.setPen(kInk);
        p.setBrush(QColor(176, 120, 48));
        p.drawRect(1, 2, 10, 11);
        p.setBrush(kDarkGrey);
        p.drawRect(4, 1, 4, 2);
        Page(p, 6, 5, 8, 8);
      },
      Printer,
      [](QPainter& p) {  // about
        p.setPen(kInk);
        p.setBrush(kBlue);
        p.drawEllipse(1, 0, 13, 13);
        p.setPen(kWhite);
        p.drawLine(7, 6, 7, 10);
        p.drawPoint(7, 3);
      },
      [](QPainter& p) {  // context help: an arrow and a question mark
        p.setPen(kInk);
        p.setBrush(kWhite);
        p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(1, 11), QPoint(4, 8), QPoint(6, 12), QPoint(7, 11), QPoint(5, 7),
                                QPoint(9, 7)}));
        p.setPen(kBlue);
        p.drawLine(10, 3, 12, 1);
        p.drawLine(12, 1, 14, 3);
        p.drawLine(14, 3, 12, 6);
        p.drawLine(12, 6, 12, 8);
        p.drawPoint(12, 11);
      },
  };
  return pictures;
}

// Draws two boxes with a link between them. The joined link is one line from x 5 to 10; the broken
// one leaves a gap between x 6 and 9 and has a slash through it.
void Computers(QPainter& p, bool joined) {
  p.setPen(kInk);
  p.setBrush(kBlue);
  p.drawRect(0, 3, 4, 6);
  p.drawRect(11, 3, 4, 6);
  p.setPen(QPen(joined ? kGreen : kRed, 2));
  if (joined) {
    p.drawLine(5, 6, 10, 6);
  } else {
    p.drawLine(5, 6, 6, 6);
    p.drawLine(9, 6, 10, 6);
    // Setting a plain colour also resets the pen to one pixel, so the slash is thinner than the
    // two pixel link.
    p.setPen(kRed);
    p.drawLine(6, 10, 9, 2);
  }
}

// As in StandardPictures, the order of the entries decides which cell each picture gets.
const std::vector<Picture>& ActivityPictures() {
  static const std::vector<Picture> pictures = {
      [](QPainter& p) { Computers(p, true); },   // connect
      [](QPainter& p) { Computers(p, false); },  // disconnect
      [](QPainter& p) {                          // server hierarchy: a small tree
        p.setPen(kInk);
        p.drawLine(3, 3, 3, 12);
        p.drawLine(3, 7, 8, 7);
        p.drawLine(3, 12, 8, 12);
        p.setBrush(kYellow);
        p.drawRect(1, 0, 4, 3);
        p.setBrush(kGreen);
        p.drawRect(8, 5, 5, 4);
        p.drawRect(8, 10, 5, 4);
      },
      [](QPainter& p) {  // interval: a clock
        p.setPen(kInk);
        p.setBrush(kWhite);
        p.drawEllipse(1, 0, 13, 13);
        p.drawLine(7, 7, 7, 2);
        p.drawLine(7, 7, 11, 7);
      },
      [](QPainter& p) {  // collect now: an arrow down into a tray
        p.setPen(kInk);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygon({QPoint(5, 0), QPoint(9, 0), QPoint(9, 5), QPoint(12, 5), QPoint(7, 10), QPoint(2, 5),
                                QPoint(5, 5)}));
        p.setBrush(kDarkGrey);
        p.drawRect(1, 11, 12, 2);
      },
      [](QPainter& p) {  // resume
        p.setPen(kInk);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygon({QPoint(4, 1), QPoint(12, 7), QPoint(4, 13)}));
      },
      [](QPainter& p) {  // pause
        p.setPen(kInk);
        p.setBrush(kBlue);
        p.drawRect(3, 2, 3, 10);
        p.drawRect(9, 2, 3, 10);
      },
      Printer,
  };
  return pictures;
}

// Picture i lands at x = i * kW, so the third one (i = 2) starts at 2 * kW. An RGB32 image has no
// usable alpha, hence the grey fill for the empty parts.
QImage Strip(const std::vector<Picture>& pictures) {
  QImage img(kW * static_cast<int>(pictures.size()), kH, QImage::Format_RGB32);
  img.fill(kBackdrop);
  // Antialiasing stays off here. Softened edges would mix ink with the grey, and ToolbarStrip,
  // which matches the exact colour, would leave them as a fringe.
  QPainter p(&img);
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Save and restore undo the shift, clip, pen and brush of each picture, so that shifts do not
    // add up and no picture inherits its neighbour's colours.
    p.save();
    p.translate(static_cast<int>(i) * kW, 0);
    // The clip is set after the shift and so is in the cell's own coordinates. It keeps a picture
    // that draws too far out of the next cell.
    p.setClipRect(0, 0, kW, kH);
    pictures[i](p);
    p.restore();
  }
  return img;
}

void DrawName(QPainter& p, const QRect& r, const QColor& ink, int pixelSize) {
  QFont f(QStringLiteral("DejaVu Sans"));
  // A size in pixels keeps the title in proportion to the fixed image, whatever the screen's
  // resolution.
  f.setPixelSize(pixelSize);
  f.setBold(true);
  p.setFont(f);
  p.setPen(ink);
  p.drawText(r, Qt::AlignCenter, QString::fromUtf8(vzkmon::kStrTitle));
}

// A line of readings rising over a grid: the picture of the product.
void DrawChart(QPainter& p, const QRect& r, const QColor& grid, const QColor& line) {
  p.setPen(QPen(grid, 1));
  // The steps are whole numbers, so r must be at least 6 wide and 3 high, or a step of 0 would
  // never end the loop. For the logo, 194 / 6 gives 32 and vertical lines at 28, 60 and so on to
  // 220.
  for (int x = r.left(); x <= r.right(); x += r.width() / 6) p.drawLine(x, r.top(), x, r.bottom());
  for (int y = r.top(); y <= r.bottom(); y += r.height() / 3) p.drawLine(r.left(), y, r.right(), y);
  // Fractions of the height measured from the top, so smaller values lie higher and the line
  // climbs to the right.
  const double pts[] = {0.7, 0.55, 0.65, 0.4, 0.5, 0.25, 0.3, 0.1};
  QPainterPath path;
  for (int i = 0; i < 8; ++i) {
    // Dividing by 7 spreads eight points over the full width. In the logo the first is at (28, 82)
    // and the last at (222, 34).
    const QPointF at(r.left() + r.width() * i / 7.0, r.top() + r.height() * pts[i]);
    if (i == 0) path.moveTo(at);
    else path.lineTo(at);
  }
  // Only the slanted curve is smoothed. The hint is off on return, whatever the caller had set
  // before.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(line, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.setRenderHint(QPainter::Antialiasing, false);
}

QImage Logo() {
  QImage img(250, 172, QImage::Format_RGB32);
  img.fill(QColor(130, 129, 131));  // the band's grey, so the corner blends into it
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient g(0, 0, 0, 172);
  g.setColorAt(0, QColor(52, 70, 104));
  g.setColorAt(1, QColor(24, 34, 56));
  p.setBrush(g);
  p.setPen(QPen(QColor(200, 208, 224), 2));
  // The chart and title rectangles below lie inside this panel, which spans 10 to 240 across and
  // 10 to 162 down; a change of its size means moving them too.
  p.drawRoundedRect(QRectF(10, 10, 230, 152), 14, 14);
  p.setRenderHint(QPainter::Antialiasing, false);
  DrawChart(p, QRect(28, 26, 194, 80), QColor(70, 92, 130), QColor(96, 208, 120));
  DrawName(p, QRect(10, 112, 230, 40), QColor(236, 240, 248), 22);
  return img;
}

// The flag changes colours only. Both pictures have the same size and layout, so nothing jumps
// when one replaces the other.
QImage Splash(bool dark) {
  QImage img(360, 240, QImage::Format_RGB32);
  img.fill(dark ? QColor(28, 38, 62) : QColor(244, 246, 250));
  QPainter p(&img);
  DrawChart(p, QRect(40, 30, 280, 120), dark ? QColor(60, 80, 120) : QColor(208, 214, 226),
            dark ? QColor(96, 208, 120) : QColor(40, 120, 200));
  DrawName(p, QRect(0, 160, 360, 40), dark ? QColor(236, 240, 248) : QColor(40, 48, 72), 28);
  // A fresh font, because DrawName leaves its large bold one set on the painter.
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(dark ? QColor(180, 190, 210) : QColor(96, 104, 124));
  p.drawText(QRect(0, 198, 360, 24), Qt::AlignCenter,
             QStringLiteral("Version %1").arg(QString::fromUtf8(vzkmon::kStrVersion)));
  return img;
}

// Data already stored under the id wins. The picture is passed as a function so that it is painted
// only when it is needed.
void SetIfMissing(uint32_t id, const std::function<QImage()>& draw) {
  if (!LoadBitmapResourceData(id).empty()) return;
  SetBitmapResource(id, BitmapToDib(CTarnImageWell::FromImage(draw()), 24));
}

}  // namespace

// Needs a running Qt GUI application, since the logo and splash pictures draw text with fonts.
void RegisterConsoleBitmaps() {
  SetIfMissing(vzkmon::kBitmapStandard, [] { return Strip(StandardPictures()); });
  SetIfMissing(vzkmon::kBitmapActivities, [] { return Strip(ActivityPictures()); });
  SetIfMissing(vzkmon::kBitmapLogo, Logo);
  SetIfMissing(vzkmon::kBitmapSplashFirst, [] { return Splash(false); });
  SetIfMissing(vzkmon::kBitmapSplashSecond, [] { return Splash(true); });
}

// Gives a null image when the resource yields no bitmap, so callers must be ready for one.
QImage ToolbarStrip(uint32_t resourceId) {
  const CTarnBitmap bm = DibToBitmap(LoadBitmapResourceData(resourceId));
  if (bm.IsNull()) return QImage();
  // The conversion gives each pixel a real alpha byte and a 32-bit layout, which the QRgb row
  // pointer below relies on.
  QImage img = CTarnImageWell::ToImage(bm).convertToFormat(QImage::Format_ARGB32);
  // The comparison masks out alpha, so 0xFFC0C0C0 matches on its colour alone and becomes 0, fully
  // transparent. This holds for a strip from any source, not just those painted here.
  const QRgb backdrop = kBackdrop.rgb();
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((row[x] & 0xFFFFFF) == (backdrop & 0xFFFFFF)) row[x] = 0;
  }
  return img;
}
