// What a person sees, on a real X server: the splash halfway through its cross-fade, and the
// Change Default Server dialog after a Find against a real vzkqornt. The pictures stay in
// the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "default_server_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/message.h"
#include "vzk/ui/timer.h"
#include "vzkmon/bitmap_resource.h"
#include "vzkmon/default_server_dlg.h"
#include "vzkmon/dib.h"
#include "vzkmon/splash_dlg.h"

namespace {

// A picture of 400 × 302: a horizontal band of colour a over a background b, with a frame.
CTarnBitmap Picture(uint32_t a, uint32_t b, int bandTop) {
  CTarnBitmap bm;
  bm.width = 400;
  bm.height = 302;
  for (int y = 0; y < 302; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool frame = x < 4 || y < 4 || x >= 396 || y >= 298;
      bm.pixels.push_back(frame ? 0x202020 : (y >= bandTop && y < bandTop + 80) ? a : b);
    }
  return bm;
}

bool Near(QRgb p, uint32_t rgb, int tol) {
  return std::abs(qRed(p) - static_cast<int>((rgb >> 16) & 0xFF)) <= tol &&
         std::abs(qGreen(p) - static_cast<int>((rgb >> 8) & 0xFF)) <= tol &&
         std::abs(qBlue(p) - static_cast<int>(rgb & 0xFF)) <= tol;
}

TEST(AdminScreenshot, SplashHalfwayThroughItsCrossFade) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  SetBitmapResource(135, BitmapToDib(Picture(0xD02020, 0xF0F0F0, 40), 24));   // red band on white
  SetBitmapResource(235, BitmapToDib(Picture(0x2040D0, 0x103010, 180), 24));  // blue band on dark green
  CTarnSplashDlg d;
  d.SetBitmapIds(135, 235);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_splash_halfway.png";
  QRect where;
  bool drawn = false;
  driver.Dialog(kSplashDialogId).Do([&](vzk::ui::Dialog&) {
    // Stop at the middle of the fade: 20 of the 61 blends (accumulating, the picture is then
    // well on its way to the second).
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.Ticks() >= 20; }, 20000));
    vzk::ui::KillTimer(&d, kSplashTimerId);
    d.repaint();
    where = testkit::OnScreen(&d);
    QImage img;
    drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
      // The first band's place and the second's both show a mix of the two pictures.
      const QRgb firstBand = i.pixel(where.x() + 200, where.y() + 80);
      const QRgb secondBand = i.pixel(where.x() + 200, where.y() + 220);
      return !Near(firstBand, 0xD02020, 20) && !Near(firstBand, 0xF0F0F0, 20) && !Near(secondBand, 0xF0F0F0, 20) &&
             !Near(secondBand, 0x103010, 20) && Near(i.pixel(where.x(), where.y()), 0x000000, 10);
    });
    d.EndDialog(vzk::ui::kIdOk);
  });
  EXPECT_EQ(d.DoModal(), vzk::ui::kIdOk);
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(where.size(), QSize(400, 302));
  ClearBitmapResources();
}

TEST(AdminScreenshot, ChangeDefaultServerAfterAFind) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const int base = admin_test::FreeBase();
  ASSERT_NE(base, 0);
  admin_test::OneQor qor;
  qor.Start(base);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  CTarnDefaultServerDlg d;
  d.SetIPAddress("127.0.0.1");
  d.SetPort(base + 10);
  d.findTimeoutMs = 3000;
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_default_server.png";
  bool drawn = false;
  std::string why;
  driver.Dialog(kDefaultServerDialogId).Press(kIdcFind).Do([&](vzk::ui::Dialog& w) {
    ASSERT_EQ(w.ItemText(kIdcServerName), "QORFIND");
    const QRect name = testkit::OnScreen(w.Item(kIdcServerName));
    const QRect domain = testkit::OnScreen(w.Item(kIdcDomain));
    const QRect ip = testkit::OnScreen(w.Item(kIdcIPAddress));
    QImage img;
    drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
      return !testkit::InkBounds(i, name.adjusted(2, 2, -2, -2)).isNull() &&
             !testkit::InkBounds(i, domain.adjusted(2, 2, -2, -2)).isNull() &&
             !testkit::InkBounds(i, ip.adjusted(3, 3, -3, -3)).isNull();
    });
    // Each text's ink lies inside its field.
    for (const QRect& r : {name, domain, ip}) {
      const QRect ink = testkit::InkBounds(img, r.adjusted(2, 2, -2, -2));
      if (ink.isNull() || !r.adjusted(1, 1, -1, -1).contains(ink)) why += "ink " + testkit::RectText(ink) + " outside " + testkit::RectText(r) + "; ";
    }
  }).Press(vzk::ui::kIdCancel);
  EXPECT_EQ(d.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
}

}  // namespace
