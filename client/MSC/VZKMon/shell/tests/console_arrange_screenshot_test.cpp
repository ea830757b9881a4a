// What a person sees of arranged windows on a real display: the console with two cascaded
// monitor windows and three small tiles in a row along the bottom of the MDI area, each tile
// under its caption bar; and the same windows reopened from a saved workspace. The pictures
// stay in the test folder to be looked at.
#include <QGuiApplication>

#include "arrange_fixture.h"
#include "testkit/screenshot.h"
#include <QStyle>
#include <cstdio>

#include "vzkmon/caption_bar.h"
#include "vzkmon/console_ids.h"

namespace {

using arrange_test::ConsoleArrange;

// The screen places that must show ink once the windows are drawn: each tile's caption bar
// (its title) and each other window's title, centred in its bar between the icon and the
// three buttons.
std::vector<QRect> InkPlaces(const std::vector<CChildFrame*>& frames) {
  std::vector<QRect> out;
  for (CChildFrame* f : frames) {
    if (f->IsSmallWindow()) {
      out.push_back(testkit::OnScreen(f->CaptionBar()).adjusted(2, 1, -2, -1));
    } else {
      const QRect sub = testkit::OnScreen(f->SubWindow());
      const int h = f->SubWindow()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, f->SubWindow());
      out.push_back(QRect(sub.left() + h + 4, sub.top() + 2, sub.width() - 5 * h, h - 4));
    }
  }
  return out;
}

bool TakeWhenInked(const std::string& shot, const std::vector<QRect>& places) {
  QImage img;
  return testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (const QRect& r : places)
      if (testkit::ContrastPixels(i, r, 60) < 8) return false;
    return true;
  });
}

TEST_F(ConsoleArrange, TwoCascadedWindowsAndThreeTilesAlongTheBottom) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  frame_->show();
  const auto frames = OpenWindows(5, 3);
  ASSERT_EQ(frames.size(), 5u);
  ASSERT_TRUE(frame_->RouteCommand(vzk::ui::kCmdWindowCascade));
  const int rowY = Viewport().height() - 64;
  std::vector<QRect> bars;
  for (CChildFrame* f : frames) {
    if (f->IsSmallWindow()) {
      ASSERT_EQ(f->SubWindow()->y(), rowY);
      bars.push_back(testkit::OnScreen(f->CaptionBar()).adjusted(2, 1, -2, -1));
    } else {
      ASSERT_LE(f->SubWindow()->geometry().bottom(), rowY);
    }
  }
  ASSERT_EQ(bars.size(), 3u);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_console_arranged.png";
  ASSERT_TRUE(TakeWhenInked(shot, InkPlaces(frames))) << shot;
  // The tiles stand side by side, 64 pixels apart, along the bottom of the area.
  std::set<int> xs;
  for (const QRect& r : bars) xs.insert(r.left());
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_EQ(*std::next(xs.begin()) - *xs.begin(), 64);
  std::printf("screenshot: %s\n", shot.c_str());
}

TEST_F(ConsoleArrange, AReopenedWorkspaceShowsTheWindowsAndTilesWhereTheyWere) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  frame_->show();
  const auto frames = OpenWindows(5, 3);
  ASSERT_EQ(frames.size(), 5u);
  ASSERT_TRUE(frame_->RouteCommand(vzk::ui::kCmdWindowCascade));
  std::vector<QRect> places;
  for (CChildFrame* f : frames) places.push_back(f->SubWindow()->geometry());
  const std::string path = Path("arranged.qxw");
  ui_.fileAnswers.push_back(path);
  ASSERT_TRUE(frame_->RouteCommand(vzkmon::kIdSaveWorkspace));
  app_->OnCloseAll();
  ASSERT_TRUE(app_->Documents().empty());

  ui_.fileAnswers.push_back(path);
  ASSERT_TRUE(frame_->RouteCommand(vzkmon::kIdOpenWorkspace));
  std::vector<CChildFrame*> reopened;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (app_->IsRestoringWorkspace() || app_->Documents().size() != 5) return false;
        reopened.clear();
        for (vzk::ui::Document* d : app_->Documents()) {
          auto* doc = dynamic_cast<CTarnQXMonDoc*>(d);
          CChildFrame* f = doc != nullptr ? doc->FirstFrame() : nullptr;
          if (f == nullptr || !f->IsStarted() || !f->SubWindow()->isVisible()) return false;
          reopened.push_back(f);
        }
        return true;
      },
      arrange_test::kWaitMs));
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(reopened[i]->SubWindow()->geometry(), places[i]) << i;
    EXPECT_EQ(reopened[i]->IsSmallWindow(), i >= 2) << i;
  }
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_console_workspace_reopened.png";
  ASSERT_TRUE(TakeWhenInked(shot, InkPlaces(reopened))) << shot;
  std::printf("screenshot: %s\n", shot.c_str());
}

}  // namespace
