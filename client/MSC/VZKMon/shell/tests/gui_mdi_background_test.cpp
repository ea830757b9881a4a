// The MDI area's background as the frame paints it, read back from grabs of the area: the
// area's own background until the painting is switched on, then the gradient (light at the
// top, the band's grey next to the band), the band along the bottom and the logo in the
// corner, in their new places after a resize, and the logo at the top left of an area lower
// or narrower than it.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QPainter>
#include <QTest>
#include <functional>

#include "console_frame_fixture.h"
#include "testkit/dialog_driver.h"
#include "vzkmon/splash_dlg.h"
#include "vzkmon/bitmap_resource.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/dib.h"

namespace {

using vzkmon_test::ConsoleFrameTest;

const QColor kBand(130, 129, 131);
const QColor kLogo(20, 160, 220), kLogoCorner(240, 40, 40);
constexpr int kLogoW = 250, kLogoH = 172;

std::string Hex(const QColor& c) { return c.name().toStdString(); }

// The grey of a gradient row: every channel within one step of level.
bool GreyNear(const QColor& c, int level) {
  return std::abs(c.red() - level) <= 1 && std::abs(c.green() - level) <= 1 && std::abs(c.blue() - level) <= 1;
}

class ConsoleMdiBackground : public ConsoleFrameTest {
 protected:
  void SetUp() override {
    // A logo of one colour with its bottom-right pixel marked: which corner lands where shows.
    CTarnBitmap logo{kLogoW, kLogoH, std::vector<uint32_t>(kLogoW * kLogoH, 0x14A0DC)};
    logo.pixels.back() = 0xF02828;
    SetBitmapResource(vzkmon::kBitmapLogo, BitmapToDib(logo, 24));
    ConsoleFrameTest::SetUp();  // the console's other pictures
  }
  // The frame shown; with the banner, its splash is ended by the driver after own() ran.
  void Start(bool banner, const std::function<void()>& own = nullptr) {
    Db(std::string("Options/Startup,Banner,LONG,") + (banner ? "1" : "0") + "\n");
    testkit::DialogDriver driver(ui_);
    if (banner) driver.Dialog(kSplashDialogId).Do([&](vzk::ui::Dialog&) { own(); }).End(vzk::ui::kIdOk);
    ASSERT_TRUE(Load());
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ASSERT_TRUE(driver.WaitFinished());
    ASSERT_TRUE(StartedUp());
  }
  void TearDown() override {
    ConsoleFrameTest::TearDown();
    ClearBitmapResources();
  }
  QImage Grab() const { return frame_->MdiArea()->viewport()->grab().toImage(); }

  // The whole picture of an area at least as large as the logo.
  void ExpectBackground(const QImage& img) {
    const int w = img.width(), h = img.height();
    ASSERT_GT(w, kLogoW + 10);
    ASSERT_GT(h, kLogoH + 10);
    const int bandTop = h - kLogoH;
    EXPECT_TRUE(GreyNear(img.pixelColor(5, 0), 208)) << img.pixelColor(5, 0).name().toStdString();
    EXPECT_EQ(Hex(img.pixelColor(5, bandTop - 1)), Hex(kBand));  // the gradient's dark end, next to the band
    // Lighter upwards, row by row.
    for (int y = 1; y < bandTop; ++y)
      ASSERT_GE(img.pixelColor(w / 3, y - 1).red(), img.pixelColor(w / 3, y).red()) << y;
    for (int x : {0, w / 2, w - kLogoW - 1})
      for (int y : {bandTop, h - 1}) EXPECT_EQ(Hex(img.pixelColor(x, y)), Hex(kBand)) << x << "," << y;
    EXPECT_EQ(Hex(img.pixelColor(w - kLogoW, bandTop)), Hex(kLogo));
    EXPECT_EQ(Hex(img.pixelColor(w - 2, h - 2)), Hex(kLogo));
    EXPECT_EQ(Hex(img.pixelColor(w - 1, h - 1)), Hex(kLogoCorner));
    EXPECT_TRUE(GreyNear(img.pixelColor(w - 1, bandTop - 1), 130));  // the gradient above the logo
  }
};

TEST_F(ConsoleMdiBackground, TheGradientBandAndLogoFillTheAreaAndFollowAResize) {
  // While the splash shows, the area has its own background.
  QImage img;
  QColor own;
  Start(true, [&] {
    own = frame_->MdiArea()->background().color();
    img = Grab();
  });
  EXPECT_EQ(Hex(img.pixelColor(5, 5)), Hex(own));
  EXPECT_EQ(Hex(img.pixelColor(img.width() - 1, img.height() - 1)), Hex(own));
  ASSERT_TRUE(frame_->Background().IsEnabled());
  img = Grab();
  ExpectBackground(img);

  const QSize before = img.size();
  frame_->resize(frame_->width() + 120, frame_->height() + 90);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->MdiArea()->viewport()->size() != before; }, 5000));
  img = Grab();
  EXPECT_NE(img.size(), before);
  ExpectBackground(img);
  EXPECT_EQ(frame_->Background().LastSize(), frame_->MdiArea()->viewport()->size());
}

TEST_F(ConsoleMdiBackground, AnAreaSmallerThanTheLogoShowsItAtTheTopLeft) {
  Start(false);
  ASSERT_TRUE(frame_->Background().IsEnabled());
  // Lower than the logo: no gradient; the band fills the height left of where the logo would
  // stand, the logo covers its start, and the rest is the area's own.
  frame_->resize(frame_->width(), frame_->height() - frame_->MdiArea()->viewport()->height() + 120);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->MdiArea()->viewport()->height() == 120; }, 5000));
  QImage img = Grab();
  const int w = img.width();
  ASSERT_GT(w, 2 * kLogoW);
  EXPECT_EQ(Hex(img.pixelColor(0, 0)), Hex(kLogo));
  EXPECT_EQ(Hex(img.pixelColor(kLogoW - 1, 119)), Hex(kLogo));
  EXPECT_EQ(Hex(img.pixelColor(kLogoW + 5, 0)), Hex(kBand));
  EXPECT_EQ(Hex(img.pixelColor(w - kLogoW - 1, 119)), Hex(kBand));
  EXPECT_EQ(Hex(img.pixelColor(w - 1, 60)), Hex(frame_->MdiArea()->background().color()));

  // Narrower than the logo (an area the frame cannot be made so small for): the logo at the
  // top left over the gradient, and below the gradient no band.
  CTarnMDIClientWnd& bg = frame_->Background();
  QImage narrow(200, 400, QImage::Format_RGB32);
  narrow.fill(Qt::black);
  {
    QPainter p(&narrow);
    ASSERT_TRUE(bg.EraseBackground(p, narrow.rect()));
  }
  EXPECT_EQ(Hex(narrow.pixelColor(0, 0)), Hex(kLogo));
  EXPECT_EQ(Hex(narrow.pixelColor(199, 171)), Hex(kLogo));
  EXPECT_EQ(Hex(narrow.pixelColor(199, 400 - kLogoH - 1)), Hex(kBand));
  EXPECT_GT(narrow.pixelColor(100, 180).red(), 130);  // the gradient below the logo
  EXPECT_EQ(Hex(narrow.pixelColor(100, 399)), Hex(QColor(Qt::black)));

  // Switched off, it draws nothing.
  bg.Enable(false);
  QImage off(50, 50, QImage::Format_RGB32);
  off.fill(Qt::black);
  QPainter p(&off);
  EXPECT_FALSE(bg.EraseBackground(p, off.rect()));
  EXPECT_EQ(Hex(off.pixelColor(10, 10)), Hex(QColor(Qt::black)));
}

}  // namespace
