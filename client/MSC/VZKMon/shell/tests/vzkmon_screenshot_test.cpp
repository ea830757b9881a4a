// What a person sees of the console when it starts, on a real X server: the real program
// from a test tree shows its frame with the menu bar, the Activities toolbar with its
// pictures, the status bar saying "Ready", and the grey background with its band and the
// logo in the corner. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QImage>
#include <sstream>

#include "console_tree.h"
#include "shell_fixture.h"
#include "testkit/screenshot.h"
#include "x_window.h"

namespace {

using testkit::PixelsNear;
using vzkmon_test::ConsoleTree;
using vzkmon_test::WindowGeometry;

class ConsoleScreenshot : public vzkmon_test::TempFolder {};

TEST_F(ConsoleScreenshot, TheConsoleStartsWithItsFrameActivitiesToolbarAndStatusBar) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  ConsoleTree tree(dir_ + "/tree");
  ASSERT_TRUE(tree.Configure(vzkmon_test::QuietLoggingConsole()));
  const pid_t console = tree.Start({});
  ASSERT_GT(console, 0);
  ASSERT_TRUE(tree.WaitForLog("Varnosk started...")) << tree.Output(0);

  QRect frame;
  ASSERT_TRUE(testkit::Eventually([&] { return !(frame = WindowGeometry("Zelko Varnosk")).isEmpty(); }, 60000))
      << tree.Output(0);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_screenshot.png";
  QImage img;
  const QColor band(130, 129, 131);
  // Drawn once the band runs along the bottom of the frame's window area.
  const QRect bottomStrip(frame.x(), frame.bottom() - 60, frame.width() / 2, 30);
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return PixelsNear(i, bottomStrip, band, 2) > bottomStrip.width() * 10;
  })) << shot;

  // The frame fills three quarters of the screen.
  EXPECT_GE(frame.width(), img.width() * 3 / 4 - 4);
  EXPECT_GE(frame.height(), img.height() * 3 / 4 - 40);
  // The menu bar's titles along the top: dark ink in the first rows.
  const QRect menuBar(frame.x(), frame.y(), 400, 22);
  EXPECT_GT(testkit::DarkPixels(img, menuBar), 80) << testkit::RectText(menuBar);
  // The Activities toolbar below it: the green link and blue boxes of Connect, which is
  // enabled from the start (the other buttons turn grey once their commands are found
  // disabled).
  const QRect toolbar(frame.x(), frame.y() + 20, 300, 40);
  EXPECT_GT(PixelsNear(img, toolbar, QColor(24, 144, 48), 10), 8) << testkit::RectText(toolbar);
  EXPECT_GT(PixelsNear(img, toolbar, QColor(32, 64, 176), 10), 20);
  // The status bar along the bottom: "Ready" at its left.
  const QRect status(frame.x(), frame.bottom() - 22, 120, 22);
  const QRect ready = testkit::InkBounds(img, status);
  EXPECT_FALSE(ready.isNull()) << testkit::RectText(status);
  EXPECT_GT(ready.width(), 20);
  // The gradient: light at the top of the window area, the band's grey at its bottom, and
  // the logo's dark blue in the bottom-right corner.
  const QRect top(frame.x() + frame.width() / 2, frame.y() + 70, 40, 4);
  EXPECT_GT(PixelsNear(img, top, QColor(207, 207, 207), 8), 100) << testkit::RectText(top);
  const QRect logo(frame.right() - 240, frame.bottom() - 190, 220, 150);
  EXPECT_GT(PixelsNear(img, logo, QColor(40, 54, 84), 30), 2000) << testkit::RectText(logo);

  EXPECT_TRUE(tree.EndsOnSigterm(console));
}

}  // namespace
