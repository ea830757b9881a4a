// Arranging the console's monitor windows when some are small tiles: the tiles in rows along
// the bottom of the MDI area, wrapping 64 pixels higher, and the other windows cascaded or
// tiled in the area above them; without tiles the area's own arrangement. The real console,
// logged in to a real QOR with the test agent, the edit control in each window.
#include "arrange_fixture.h"

namespace {

using arrange_test::ConsoleArrange;
using arrange_test::kWaitMs;

TEST_F(ConsoleArrange, CascadeAndTileKeepTheTilesInARowAlongTheBottom) {
  const auto frames = OpenWindows(5, 3);
  ASSERT_EQ(frames.size(), 5u);
  ASSERT_TRUE(frame_->HasSmallWindows());
  const int rowY = Viewport().height() - 64;
  for (uint32_t command : {vzk::ui::kCmdWindowCascade, vzk::ui::kCmdWindowTileHorizontal, vzk::ui::kCmdWindowTileVertical}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(frame_->RouteCommand(command));
    EXPECT_EQ(Places(frames), TilePlaces(3, Viewport().height()));
    EXPECT_EQ(Places(frames).begin()->second, rowY);
    // The two windows are arranged in the area above the row, and are shown again.
    for (int i = 0; i < 2; ++i) {
      const QRect r = frames[static_cast<size_t>(i)]->SubWindow()->geometry();
      EXPECT_TRUE(frames[static_cast<size_t>(i)]->SubWindow()->isVisible());
      EXPECT_LE(r.bottom(), rowY) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
      EXPECT_GT(r.height(), 64);
    }
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(frames[static_cast<size_t>(i)]->SubWindow()->isVisible());
  }
  // Cascaded: one below and right of the other.
  ASSERT_TRUE(frame_->RouteCommand(vzk::ui::kCmdWindowCascade));
  EXPECT_NE(frames[0]->SubWindow()->pos(), frames[1]->SubWindow()->pos());
  // Arrange Icons only puts the tiles in their row.
  frames[0]->SubWindow()->setGeometry(100, 50, 320, 240);
  frames[2]->SubWindow()->move(300, 10);
  ASSERT_TRUE(frame_->RouteCommand(vzk::ui::kCmdWindowArrange));
  EXPECT_EQ(Places(frames), TilePlaces(3, Viewport().height()));
  EXPECT_EQ(frames[0]->SubWindow()->geometry(), QRect(100, 50, 320, 240));
  EXPECT_FALSE(frame_->ArrangeWindows(4));
}

TEST_F(ConsoleArrange, TilesWrapToARowHigherAndStandAboveTheIcons) {
  // As narrow as the frame goes; two tiles more than fit in one row.
  frame_->resize(frame_->minimumSizeHint().width(), 600);
  QTest::qWait(0);
  const int tiles = Viewport().width() / 64 + 2;
  const auto frames = OpenWindows(tiles + 1, tiles);
  ASSERT_EQ(frames.size(), static_cast<size_t>(tiles + 1));
  ASSERT_TRUE(frame_->RouteCommand(vzk::ui::kCmdWindowCascade));
  const auto places = Places(frames);
  EXPECT_EQ(places, TilePlaces(tiles, Viewport().height()));
  std::set<int> rows;
  for (const auto& p : places) rows.insert(p.second);
  EXPECT_EQ(rows.size(), 2u) << "a second row 64 pixels higher";
  EXPECT_EQ(*rows.rbegin() - *rows.begin(), 64);
  // A minimized window: the tiles stand 64 pixels above its icon.
  frames[0]->SubWindow()->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames[0]->SubWindow()->isMinimized(); }, kWaitMs));
  ASSERT_TRUE(frame_->RouteCommand(vzk::ui::kCmdWindowArrange));
  EXPECT_EQ(Places(frames), TilePlaces(tiles, frames[0]->SubWindow()->y()));
}

TEST_F(ConsoleArrange, WithoutTilesTheAreasOwnArrangement) {
  const auto frames = OpenWindows(2, 0);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_FALSE(frame_->HasSmallWindows());
  frames[0]->SubWindow()->setGeometry(100, 50, 320, 240);
  ASSERT_TRUE(frame_->RouteCommand(vzk::ui::kCmdWindowArrange));
  EXPECT_EQ(frames[0]->SubWindow()->geometry(), QRect(100, 50, 320, 240)) << "Arrange Icons moves icons only";
  ASSERT_TRUE(frame_->RouteCommand(vzk::ui::kCmdWindowTileHorizontal));
  // One above the other, each the area's width.
  EXPECT_EQ(frames[0]->SubWindow()->width(), Viewport().width());
  EXPECT_EQ(frames[1]->SubWindow()->width(), Viewport().width());
  EXPECT_NE(frames[0]->SubWindow()->y(), frames[1]->SubWindow()->y());
}

}  // namespace
