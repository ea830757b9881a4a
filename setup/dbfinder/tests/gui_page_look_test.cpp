// The look of the wizard on the pixels of offscreen renders: the header band composed
// off-screen and drawn in one step, its pattern repeating across a wide page, the start
// window's inset band, bold labels, and bitmaps whose transparent colour shows the window
// behind them.
#include <gtest/gtest.h>

#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

#include "dbfinder/controls.h"
#include "dbfinder/header_band.h"
#include "dbfinder/page_label.h"
#include "dbfinder/pictures.h"
#include "dbfinder/start_dlg.h"
#include "dbfinder/transparent_bitmap.h"
#include "dbfinder/wizard_dlg.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/colors.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder;

// A paint device that counts what is drawn on it, by kind.
class CountingEngine : public QPaintEngine {
 public:
  // AllFeatures tells QPainter that the engine can do everything itself, so calls arrive as they
  // were made. With fewer features QPainter may emulate some through other primitives, and the
  // counts by kind would no longer show what the page drew.
  CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  // Must be true: QPainter stays inactive when the engine refuses to begin, and both counts would
  // stay at zero.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return QPaintEngine::User; }
  // A pixmap counts as other, not as an image, so a band drawn with drawPixmap would miss the
  // expected counts of 1 and 0.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++other; }
  void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    ++images;
    lastTarget = r;
  }
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { ++other; }
  void drawRects(const QRectF*, int) override { ++other; }
  void drawLines(const QLineF*, int) override { ++other; }
  void drawEllipse(const QRectF&) override { ++other; }
  void drawPath(const QPainterPath&) override { ++other; }
  void drawPoints(const QPointF*, int) override { ++other; }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++other; }
  void drawTextItem(const QPointF&, const QTextItem&) override { ++other; }
  int images = 0, other = 0;
  QRectF lastTarget;
};

class CountingDevice : public QPaintDevice {
 public:
  // paintEngine() is const but hands out a pointer through which QPainter changes the engine,
  // hence the mutable member.
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable CountingEngine engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return 800;
      case PdmHeight: return 600;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      default: return 1;
    }
  }
};

// pixel() yields an ARGB value whatever the image's own format, so pictures and grabs can be
// compared directly. The match is exact, alpha included, and both positions must lie inside their
// images.
bool SamePixel(const QImage& a, int ax, int ay, const QImage& b, int bx, int by) {
  return a.pixel(ax, ay) == b.pixel(bx, by);
}

TEST(DbfinderPageLook, TheBandRepeatsItsPatternAcrossAWidePageWithBothPictures) {
  const QImage tile = LoadPicture(kBitmapPattern), header = LoadPicture(kBitmapHeader), page = LoadPicture(176);
  ASSERT_FALSE(tile.isNull() || header.isNull() || page.isNull());
  // Leaves room for more than four tiles between the two pictures. With a tile of 50 and a header
  // of 120 the width is 200 + 120 + 100 = 420, and the header starts at x = 300.
  const int width = 4 * tile.width() + header.width() + 100;
  const QImage band = ComposePageBand(width, 176);
  ASSERT_EQ(band.size(), QSize(width, header.height()));
  // Between the page's picture and the header picture: the tile, again and again.
  int compared = 0;
  // The pattern is counted from the band's own corner, not from the page picture's edge: with a
  // tile 50 wide, column 120 must equal tile column 20. The scan starts just past the page
  // picture, which stands at x = 5.
  for (int y = 0; y < band.height(); y += 3)
    for (int x = 5 + page.width() + 1; x < width - header.width(); ++x, ++compared)
      ASSERT_TRUE(SamePixel(band, x, y, tile, x % tile.width(), y % tile.height())) << x << "," << y;
  // Keeps the loop honest: if the page picture filled the gap, nothing would be compared and the
  // assertions would pass unseen.
  EXPECT_GT(compared, 4 * tile.width());
  for (int y = 0; y < header.height(); y += 5)
    for (int x = 0; x < header.width(); x += 7)
      ASSERT_TRUE(SamePixel(band, width - header.width() + x, y, header, x, y)) << x << "," << y;
  // Each height is halved and truncated on its own, which matters for odd sizes: 60 and 41 give 30
  // - 20 = 10, while half of the difference would be 9. The composing code has to round the same
  // way.
  const int top = header.height() / 2 - page.height() / 2;
  for (int y = 0; y < page.height(); y += 3)
    for (int x = 0; x < page.width(); x += 3) ASSERT_TRUE(SamePixel(band, 5 + x, top + y, page, x, y));
}

TEST(DbfinderPageLook, APageDrawsItsComposedBandInOneStep) {
  testkit::UiRecorder ui;
  CWizardData data;
  CWizardDlg sheet(data);
  sheet.MakePage(6);
  CWizardPage& page = sheet.monitorInterval;
  CountingDevice device;
  {
    // The inner scope destroys the painter, and so ends the painting, before the counts are read
    // and while the device still exists.
    QPainter p(&device);
    PaintPageBand(&page, p, page.PageBitmap());
  }
  EXPECT_EQ(device.engine.images, 1);
  // No fill, tile or pixmap may reach the device directly. Together with the single image this
  // shows that the pattern and pictures were put together before the page was touched.
  EXPECT_EQ(device.engine.other, 0);
  EXPECT_EQ(device.engine.lastTarget.topLeft(), QPointF(0, 0));
  // What the page shows is that band.
  const QImage shown = page.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // 176 is the bitmap of monitorInterval, so this composes the same band afresh at the page's real
  // width. The comparison covers the full width, so a control overlapping the band would fail it
  // too.
  const QImage band = ComposePageBand(page.width(), 176);
  for (int y = 0; y < band.height(); y += 2)
    for (int x = 0; x < band.width(); x += 2) ASSERT_TRUE(SamePixel(shown, x, y, band, x, y)) << x << "," << y;
}

TEST(DbfinderPageLook, TheStartWindowShowsTheBandInsetWithItsBoldTextAndTransparentPicture) {
  dbfinder_test::TempDir dir;
  testkit::UiRecorder ui;
  CStartDlg start("");
  start.Create();
  const QImage shown = start.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  start.hide();
  // Taken from the window's palette, so the expected inset does not depend on the colours of the
  // desktop running the test.
  const QRgb background = start.palette().color(QPalette::Window).rgb();
  const QImage header = LoadPicture(kBitmapHeader);
  const int w = start.width();
  // The inset: the window's own colour on the left, top and right five pixels.
  for (int y = 0; y < header.height(); ++y)
    for (int x : {0, 4, w - 5, w - 1}) ASSERT_EQ(shown.pixel(x, y), background) << x << "," << y;
  for (int x = 0; x < w; x += 9) ASSERT_EQ(shown.pixel(x, 4), background) << x;
  // The header picture ends five pixels from the right edge, drawn five pixels down.
  for (int y = 5; y < header.height(); y += 3)
    ASSERT_TRUE(SamePixel(shown, w - 6, y, header, header.width() - 1, y - 5)) << y;
  // Composed for the whole window width and compared at equal coordinates: the five pixel inset
  // belongs to the image itself and is not an offset added when it is drawn.
  const QImage band = ComposeStartBand(w);
  for (int y = 5; y < header.height(); y += 3)
    for (int x = 5; x < 60; x += 3) ASSERT_TRUE(SamePixel(shown, x, y, band, x, y));

  auto* label = dynamic_cast<CPageLabel*>(start.Item(kIdcStartText));
  // The cast gives null both for a missing control and for one of another class, so this check
  // covers the two.
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->IsBold());
  EXPECT_EQ(label->font().weight(), QFont::Bold);

  // The picture's magenta shows the window; its drawing is as it is.
  auto* picture = dynamic_cast<CTransparentBitmap*>(start.Item(kIdcStartBitmap));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->TransparentColor(), kMagenta);
  const QImage img = LoadPicture(kBitmapStart);
  // The loop below sorts pixels by exact magenta. If loading altered that colour, every pixel
  // would be taken for drawing, so the corner is checked first.
  ASSERT_EQ(img.pixelColor(0, 0), kMagenta);
  // geometry() is relative to the parent, so it serves as an offset into the grab only while the
  // picture is a direct child of the start window.
  const QPoint at = picture->geometry().topLeft();
  int magenta = 0, drawn = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb s = shown.pixel(at.x() + x, at.y() + y);
      if (img.pixelColor(x, y) == kMagenta) {
        ASSERT_EQ(s, background) << x << "," << y;
        ++magenta;
      } else {
        ASSERT_EQ(s, img.pixel(x, y)) << x << "," << y;
        ++drawn;
      }
    }
  // Both counts prove that each branch of the loop really ran; a picture of one kind of pixel
  // would leave half of the rule untested.
  EXPECT_GT(magenta, 100);
  EXPECT_GT(drawn, 100);
}

TEST(DbfinderPageLook, LabelsFillTheirBackgroundAndBoldInksMore) {
  RegisterControls();
  QWidget host;
  host.resize(300, 60);
  // The labels are children of host but live on the stack. Declared after it, they are destroyed
  // first and detach themselves; in the opposite order host would delete them.
  CPageLabel plain(QStringLiteral("Online Offline Note: text"), &host), bold(QStringLiteral("Online Offline Note: text"), &host);
  plain.setGeometry(0, 0, 300, 20);
  bold.setGeometry(0, 30, 300, 20);
  bold.SetBold(true);
  EXPECT_FALSE(plain.IsBold());
  const QImage shown = host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QColor face = vzk::ui::SystemColor(vzk::ui::SysColor::kButtonFace);
  // The last pixel of each label, right of the text, where only the fill shows: rows 0 to 19 for
  // the plain one and 30 to 49 for the bold one.
  EXPECT_EQ(shown.pixelColor(299, 19), face);
  EXPECT_EQ(shown.pixelColor(299, 49), face);
  // Counts the dark pixels in the 20 rows of one label. The threshold of 100 leaves out the
  // lighter edge pixels of smoothed glyphs.
  auto ink = [&](int top) {
    int n = 0;
    for (int y = top; y < top + 20; ++y)
      for (int x = 0; x < 300; ++x) n += qGray(shown.pixel(x, y)) < 100 ? 1 : 0;
    return n;
  };
  EXPECT_GT(ink(0), 50);
  // Bold must ink over a fifth more. The product is formed before the integer division: 100 dark
  // pixels give 600 / 5 = 120, whereas 6 / 5 by itself would be 1.
  EXPECT_GT(ink(30), ink(0) * 6 / 5) << ink(0);
  bold.SetBold(false);
  EXPECT_EQ(bold.font().weight(), QFont::Normal);
}

TEST(DbfinderPageLook, SilverPixelsOfTheListPictureShowTheWindowBehindAndNoBitmapPaintsNothing) {
  QWidget host;
  // Makes host paint its Window colour, so the green set below is what a transparent pixel has to
  // show.
  host.setAutoFillBackground(true);
  QPalette pal = host.palette();
  pal.setColor(QPalette::Window, QColor(0, 160, 0));
  host.setPalette(pal);
  host.resize(200, 100);
  CTransparentBitmap withPicture(&host), empty(&host);
  withPicture.SetTransparentColor(kSilver);
  const QImage img = LoadPicture(kBitmapList);
  withPicture.SetBitmap(img);
  EXPECT_EQ(withPicture.size(), img.size());  // sized to its bitmap
  // A new child widget starts at the corner of its parent, on top of the other control, so this
  // one is moved aside. Having no bitmap, it is also given its size by hand.
  empty.setGeometry(100, 0, 60, 60);
  const QImage shown = host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  int silver = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixelColor(x, y) == kSilver) {
        ASSERT_EQ(shown.pixelColor(x, y), QColor(0, 160, 0)) << x << "," << y;
        ++silver;
      } else {
        // withPicture was never moved from the corner of host, so picture and grab share their
        // coordinates.
        ASSERT_EQ(shown.pixel(x, y), img.pixel(x, y));
      }
    }
  EXPECT_GT(silver, 100);
  for (int y = 0; y < 60; y += 4)
    for (int x = 100; x < 160; x += 4) ASSERT_EQ(shown.pixelColor(x, y), QColor(0, 160, 0));
}

TEST(DbfinderPageLook, EveryPageHasItsTemplateAndPicture) {
  testkit::UiRecorder ui;
  CWizardData data;
  CWizardDlg sheet(data);
  // The sheet starts without this page; adding it puts it at index 7, which MakePage(7) below
  // relies on.
  sheet.AddPage(&sheet.backupLog);
  struct Want {
    CWizardPage* page;
    int id, cx, cy, bitmap;
  };
  const Want wants[] = {
      {&sheet.broadcast, 151, 312, 166, 169},       {&sheet.discover, 134, 311, 166, 172},
      {&sheet.selectName, 139, 309, 170, 178},      {&sheet.location, 142, 312, 162, 174},
      {&sheet.entityName, 161, 306, 165, 173},      {&sheet.idPassword, 140, 312, 167, 175},
      {&sheet.monitorInterval, 141, 310, 167, 176}, {&sheet.backupLog, 143, 311, 170, 171},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.id);
    EXPECT_TRUE(w.page->IsBuilt()) << w.page->BuildError();
    EXPECT_EQ(w.page->Template().id, w.id);
    EXPECT_EQ(w.page->Template().cx, w.cx);
    EXPECT_EQ(w.page->Template().cy, w.cy);
    EXPECT_EQ(w.page->Template().caption, kPageCaption);
    EXPECT_EQ(w.page->PageBitmap(), w.bitmap);
    EXPECT_FALSE(LoadPicture(w.bitmap).isNull());
  }
  sheet.MakePage(7);
  // The reference form of dynamic_cast throws std::bad_cast for a control of another class, which
  // gtest reports as a failure of this test.
  for (int id : {kIdcOnlineLabel, kIdcOfflineLabel})
    EXPECT_TRUE(dynamic_cast<CPageLabel&>(*sheet.backupLog.Item(id)).IsBold());
  EXPECT_FALSE(dynamic_cast<CPageLabel&>(*sheet.backupLog.Item(kIdcBackupNote)).IsBold());
  for (int id : {kIdcNoteLabel, kIdcNoteText}) EXPECT_NE(dynamic_cast<CPageLabel*>(sheet.monitorInterval.Item(id)), nullptr);
  for (int id : {kIconApp, kIconDone, kIconFailed, kIconRunning}) EXPECT_FALSE(LoadIcon(id).isNull()) << id;
  // An unknown id gives a null picture instead of a substitute, which is what makes the isNull()
  // checks on real ids meaningful.
  EXPECT_TRUE(LoadPicture(999).isNull());
}

}  // namespace
