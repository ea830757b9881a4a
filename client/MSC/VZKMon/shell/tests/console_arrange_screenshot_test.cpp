// What a person sees of arranged windows on a real display: the console with two cascaded
// monitor windows and three small tiles in a row along the bottom of the MDI area, each tile
// under its caption bar. The picture stays in the test folder to be looked at.
#include <QGuiApplication>

#include "arrange_fixture.h"
#include "testkit/screenshot.h"
#include <QStyle>
#include <cstdio>

#include "vzkmon/caption_bar.h"

namespace {

using arrange_test::ConsoleArrange;

TEST_F(ConsoleArrange, TwoCascadedWindowsAndThreeTilesAlongTheBottom) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  frame_->show();
  const auto frames = OpenWindows(5, 3);
  ASSERT_EQ(frames.size(), 5u);
  ASSERT_TRUE(frame_->RouteCommand(vzk::ui::kCmdWindowCascade));
  const int rowY = Viewport().height() - 64;
  // Each tile's caption bar carries ink of its title; each window's title bar its title.
  std::vector<QRect> bars, titles;
  for (CChildFrame* f : frames) {
    if (f->IsSmallWindow()) {
      ASSERT_EQ(f->SubWindow()->y(), rowY);
      bars.push_back(testkit::OnScreen(f->CaptionBar()).adjusted(2, 1, -2, -1));
    } else {
      const QRect sub = testkit::OnScreen(f->SubWindow());
      ASSERT_LE(f->SubWindow()->geometry().bottom(), rowY);
      const int h = f->SubWindow()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, f->SubWindow());
      // The title is centred in the bar, between the icon and the three buttons.
      titles.push_back(QRect(sub.left() + h + 4, sub.top() + 2, sub.width() - 5 * h, h - 4));
    }
  }
  ASSERT_EQ(bars.size(), 3u);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_console_arranged.png";
  QImage img;
  const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (const QRect& r : bars)
      if (testkit::ContrastPixels(i, r, 60) < 8) return false;
    for (const QRect& r : titles)
      if (testkit::ContrastPixels(i, r, 60) < 8) return false;
    return true;
  });
  ASSERT_TRUE(drawn) << shot;
  // The tiles stand side by side, 64 pixels apart, along the bottom of the area.
  std::set<int> xs;
  for (const QRect& r : bars) xs.insert(r.left());
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_EQ(*std::next(xs.begin()) - *xs.begin(), 64);
  std::printf("screenshot: %s\n", shot.c_str());
}

}  // namespace
