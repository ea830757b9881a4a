// The Servers / Entities bar sized as the user sizes it: through the main window's own dock
// separator, dragged with the mouse, within the bar's rules (never below 32); the width it
// starts at from TreeDockedWidth and the width the Configuration sheet writes back; a
// floating bar without a close box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTest>

#include "console_frame_fixture.h"
#include "testkit/dialog_driver.h"
#include "tsl/cfg.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/hierarchy_bar.h"
#include "vzkmon/options_sheet.h"

namespace {

using namespace vzkmon;
using vzkmon_test::ConsoleFrameTest;

const std::string kQuiet = "Options/Startup,Banner,LONG,0\n";

class SizingBar : public ConsoleFrameTest {
 protected:
  // The frame on a database with these extra lines, shown with its bar.
  void Start(const std::string& extra = "") {
    Db(kQuiet + extra);
    ASSERT_TRUE(Load());
    ASSERT_TRUE(StartedUp());
    frame_->resize(900, 600);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    frame_->SetAvailable(CMainFrame::kServers, 1);
    frame_->ShowBar(CMainFrame::kServers);
    bar_ = frame_->GetHierarchyBar();
    ASSERT_NE(bar_, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return bar_->isVisible() && bar_->width() == bar_->RememberedWidth(); }, 10000))
        << bar_->width();
  }
  // Drags the separator beside the bar by dx with the mouse, as the user does: pressed in
  // the gap between the bar and the MDI area, moved, released.
  void Drag(int dx) {
    const QRect g = bar_->geometry();
    const bool left = frame_->dockWidgetArea(bar_) == Qt::LeftDockWidgetArea;
    const QRect area = frame_->centralWidget()->geometry();
    const int x = left ? (g.right() + area.left()) / 2 + 1 : (area.right() + g.left()) / 2;
    const QPoint at(x, g.center().y());
    QWidget* w = frame_.get();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    // The frame moves its separator on a timer after each move.
    for (int step = 1; step <= 5; ++step) {
      QTest::mouseMove(w, at + QPoint(dx * step / 5, 0));
      QTest::qWait(20);
    }
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at + QPoint(dx, 0));
    Settle();
  }
  // The width the database holds for the bar.
  int32_t StoredWidth() {
    HCFG h = TSL_CfgOpen(db_.c_str(), 0);
    int32_t w = -1;
    long type = 0;
    TSL_CfgRead(h, "Options/Startup", "TreeDockedWidth", T_LONG, 4, nullptr, &w, &type);
    TSL_CfgClose(h);
    return w;
  }

  CTarnHierarchyBar* bar_ = nullptr;
};

TEST_F(SizingBar, TheBarStartsAtTheRememberedWidthOr200) {
  const struct {
    const char* entry;
    int width;
  } cases[] = {{"", 200}, {"Options/Startup,TreeDockedWidth,LONG,0\n", 200},
               {"Options/Startup,TreeDockedWidth,LONG,-5\n", 200}, {"Options/Startup,TreeDockedWidth,LONG,260\n", 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Start(c.entry);
    EXPECT_EQ(bar_->RememberedWidth(), c.width);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar_->width() == c.width; }, 5000)) << bar_->width();
    EXPECT_EQ(bar_->DockBarId(), CTarnSizingControlBar::kDockBarLeft);
  }
}

TEST_F(SizingBar, TheSeparatorSizesTheBarOnEitherSideNeverBelowTheMinimum) {
  Start();
  const int start = bar_->width();
  // Left: 50 to the right makes it 50 wider.
  Drag(50);
  EXPECT_EQ(bar_->width(), start + 50);
  EXPECT_EQ(bar_->VerticalSize().width(), start + 50);
  Drag(-1000);
  EXPECT_EQ(bar_->width(), CTarnSizingControlBar::kMinimumExtent);
  EXPECT_EQ(bar_->VerticalSize().width(), CTarnSizingControlBar::kMinimumExtent);
  // A set width is held within old width plus the frame's client width.
  const int old = bar_->VerticalSize().width();
  EXPECT_EQ(bar_->SetDockedExtent(100000), old + frame_->width());
  EXPECT_LT(bar_->width(), frame_->width());
  EXPECT_EQ(bar_->SetDockedExtent(150), 150);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar_->width() == 150; }, 5000)) << bar_->width();

  // Right: the same drag makes it 50 narrower.
  frame_->addDockWidget(Qt::RightDockWidgetArea, bar_);
  Settle();
  ASSERT_EQ(bar_->DockBarId(), CTarnSizingControlBar::kDockBarRight);
  bar_->SetDockedExtent(200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar_->width() == 200; }, 5000)) << bar_->width();
  const int right = bar_->width();
  Drag(50);
  EXPECT_EQ(bar_->width(), right - 50);
  Drag(-30);
  EXPECT_EQ(bar_->width(), right - 20);
  EXPECT_EQ(bar_->VerticalSize().width(), right - 20);
  // The tree sits within the bar on its outer side, the inner edge kept free.
  const QRect tree = bar_->Tree()->geometry();
  EXPECT_EQ(tree.left(), 0);
  EXPECT_EQ(tree.top(), 10);
}

TEST_F(SizingBar, TheConfigurationSheetWritesTheWidthTheUserGaveTheBar) {
  Start("Options/Startup,TreeDockedWidth,LONG,240\n");
  Drag(60);
  ASSERT_EQ(bar_->width(), 300);
  testkit::DialogDriver driver(ui_);
  driver.Sheet("Options").PressSheet(vzk::ui::kIdOk);
  driver.Box(kTextOptionsUpdated, vzk::ui::kIdOk);
  frame_->RouteCommand(kIdConfiguration);
  ASSERT_TRUE(driver.Finished());
  EXPECT_EQ(StoredWidth(), 300);
}

TEST_F(SizingBar, AFloatingBarHasNoCloseBoxAndKeepsItsTree) {
  Start();
  const QSize docked = bar_->size();
  bar_->setFloating(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar_->isFloating() && bar_->isVisible(); }, 5000));
  EXPECT_FALSE(bar_->features() & QDockWidget::DockWidgetClosable);
  EXPECT_TRUE(bar_->features() & QDockWidget::DockWidgetFloatable);
  for (QAbstractButton* b : bar_->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
    EXPECT_FALSE(b->objectName() == "qt_dockwidget_closebutton" && b->isVisible());
  EXPECT_EQ(bar_->DockBarId(), 0u);
  // Floated the first time, it keeps the size it had docked.
  EXPECT_EQ(bar_->size(), docked);
  // Floating, the tree keeps a margin of 10 all round.
  const QRect content = bar_->Content()->rect();
  EXPECT_EQ(bar_->Tree()->geometry(), QRect(10, 10, content.width() - 20, content.height() - 20));
}

}  // namespace
