// Small-window mode of a monitor window: the 64 x 64 tile under its caption bar and back to
// the exact rectangle, the system menu while small, the tile dragged by its caption bar, a
// double-click and a control's event switching back, and the title in the bar and its tip.
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>

#include "monitor_fixture.h"
#include "tarnctl/ctl_ids.h"
#include "vzkmon/caption_bar.h"
#include "vzkmon/monitor_ids.h"

namespace {

using monitor_test::Console;
using monitor_test::MonitorWindow;
using namespace vzkmon;

// OpenFrame gives each test a shown window with a toolbar and a status bar, and MenuStates takes a
// copy of its system menu that can be compared before and after a switch.
class SmallWindow : public MonitorWindow {
 protected:
  CChildFrame* OpenFrame(bool available = true, const std::string& name = "W") {
    // The window's name becomes part of its title, which the tool tip test uses to get a long one.
    Defs({",Name,STRING," + name, std::string(",SmallModeAvailable,LONG,") + (available ? "1" : "0"), ",Interval,LONG,30",
          "Controls/E1,Type,STRING,EDIT", "Toolbars/ActivitiesToolbar,Type,STRING,STANDARD"});
    CTarnQXMonDoc* d = console().Open("W1");
    if (!Console::Started(d)) return nullptr;
    CChildFrame* f = Console::Frame(d);
    // Waits for the window to show and for the frame to report the mode as defined, since a test
    // acting earlier could see neither. A timeout gives null, which the callers' ASSERT_NE
    // catches.
    if (!QTest::qWaitFor([&] { return f->SubWindow()->isVisible() && f->SmallModeAvailable() == available; }, 5000))
      return nullptr;
    return f;
  }
  // The system menu's items by their texts without the "&", after its states are set.
  static std::map<std::string, bool> MenuStates(CChildFrame* f) {
    QMenu* m = f->SystemMenu();
    // Emits the menu's signal without popping it up, so whatever is connected to it updates the
    // items before they are read.
    QMetaObject::invokeMethod(m, "aboutToShow");
    std::map<std::string, bool> out;
    // A disabled item is in the map as false, while an item not offered has no entry. Tests tell
    // the two apart with count() and at().
    for (QAction* a : m->actions())
      if (!a->isSeparator()) out[a->text().remove('&').toStdString()] = a->isEnabled();
    return out;
  }
};

TEST_F(SmallWindow, ATileAndBackToTheExactRectangle) {
  CChildFrame* f = OpenFrame();
  ASSERT_NE(f, nullptr);
  QMdiSubWindow* sub = f->SubWindow();
  const QRect before(30, 20, 420, 310);
  sub->setGeometry(before);
  ASSERT_TRUE(f->GetActivitiesToolbarVisible() && f->GetStatusbarVisible());
  // Taken before the switch, to compare with the menu after the window is back.
  const auto normalItems = MenuStates(f);
  EXPECT_TRUE(f->QueryCommand(kCmdSmallWindow).enabled());
  EXPECT_EQ(f->QueryCommand(kCmdSmallWindow).checked(), 0);
  ASSERT_TRUE(f->RouteCommand(kCmdSmallWindow));
  ASSERT_TRUE(f->IsSmallWindow());
  EXPECT_EQ(sub->geometry(), QRect(30, 20, 64, 64)) << "a tile where the window stood";
  EXPECT_TRUE(sub->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(f->QueryCommand(kCmdSmallWindow).checked(), 1);
  CTarnCaptionBar* bar = f->CaptionBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  const int caption = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
  // Three quarters of the style's title bar height in whole pixels, at most 14: a height of 16
  // gives 12, and 24 gives 18, which is cut to 14.
  EXPECT_EQ(bar->height(), std::min(14, caption * 3 / 4));
  EXPECT_EQ(bar->GetCaption(), sub->windowTitle().toStdString());
  EXPECT_FALSE(f->ControlBar(kBarActivities)->isVisible());
  EXPECT_FALSE(f->statusBar()->isVisible());
  // The settings keep the bars as chosen; the tile's normal rectangle is the window's.
  EXPECT_TRUE(f->GetActivitiesToolbarVisible());
  EXPECT_EQ(f->GetNormalRect(), before);
  // A tile cannot be sized.
  sub->resize(200, 200);
  EXPECT_EQ(sub->size(), QSize(64, 64));
  // While small the system menu offers no sizing and no bars.
  const auto items = MenuStates(f);
  for (const char* off : {"Restore", "Size", "Minimize", "Maximize", "Toolbar", "Status Bar"}) {
    // Checked first because at() throws for a missing key, and a missing item is a different
    // failure from an enabled one.
    ASSERT_TRUE(items.count(off)) << off;
    EXPECT_FALSE(items.at(off)) << off;
  }
  EXPECT_TRUE(items.at("Small Window"));
  // Moving the tile must not disturb the normal rectangle: the next switch goes back to the
  // rectangle from before, and the one after it returns to this place.
  sub->move(200, 150);
  ASSERT_TRUE(f->RouteCommand(kCmdSmallWindow));
  EXPECT_FALSE(f->IsSmallWindow());
  EXPECT_EQ(sub->geometry(), before);
  EXPECT_FALSE(sub->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(f->ControlBar(kBarActivities)->isVisible());
  EXPECT_TRUE(f->statusBar()->isVisible());
  EXPECT_EQ(MenuStates(f), normalItems) << "the system menu as it was";
  // Small again: the tile goes back where it was moved to.
  ASSERT_TRUE(f->RouteCommand(kCmdSmallWindow));
  EXPECT_EQ(sub->geometry(), QRect(200, 150, 64, 64));
}

TEST_F(SmallWindow, NotOfferedWithoutSmallModeOrWhenMinimizedOrMaximized) {
  CChildFrame* f = OpenFrame(false);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->QueryCommand(kCmdSmallWindow).enabled());
  // Without the mode the item is absent from the menu, not just disabled.
  EXPECT_FALSE(MenuStates(f).count("Small Window"));
  // Called directly, past the command's state, to show that the switch itself refuses as well.
  f->ToggleSmallWindow();
  EXPECT_FALSE(f->IsSmallWindow());
  // The first window is closed before W1 is defined again with the mode on.
  f->GetMonitorDoc()->OnCloseDocument();

  f = OpenFrame(true);
  ASSERT_NE(f, nullptr);
  f->SubWindow()->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->SubWindow()->isMaximized(); }, 5000));
  EXPECT_FALSE(f->QueryCommand(kCmdSmallWindow).enabled());
  // Here the item exists, because the window has the mode, but it is disabled while maximized.
  EXPECT_FALSE(MenuStates(f).at("Small Window"));
  f->ToggleSmallWindow();
  EXPECT_FALSE(f->IsSmallWindow());
  f->SubWindow()->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->SubWindow()->isMinimized(); }, 5000));
  EXPECT_FALSE(f->QueryCommand(kCmdSmallWindow).enabled());
}

TEST_F(SmallWindow, TheCaptionBarDragsTheTileAndADoubleClickOrTheEventSwitchesBack) {
  CChildFrame* f = OpenFrame();
  ASSERT_NE(f, nullptr);
  QMdiSubWindow* sub = f->SubWindow();
  sub->setGeometry(40, 40, 300, 200);
  // A control asks for the tile.
  Fire(f->GetMonitorDoc(), 0, tarnctl::kEventToggleSmallMode);
  ASSERT_TRUE(f->IsSmallWindow());
  CTarnCaptionBar* bar = f->CaptionBar();
  // The grip below is computed from the bar's size, so the bar must be laid out first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->width() > 0; }, 5000));
  const QPoint grip(10, bar->height() / 2);
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  // The event is built by hand so that it reports the left button as held during the move. The
  // global position is mapped before the event is sent, while the tile still stands at its old
  // place.
  QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(50, 30)), QPointF(bar->mapToGlobal(grip + QPoint(50, 30))),
                   Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(bar, &move);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(50, 30));
  // The tile started at 40, 40 and the mouse went 50 right and 30 down, which gives 90, 70.
  EXPECT_EQ(sub->pos(), QPoint(90, 70)) << "the tile follows the mouse";
  EXPECT_EQ(sub->size(), QSize(64, 64));
  QTest::mouseDClick(bar, Qt::LeftButton, {}, grip);
  EXPECT_FALSE(f->IsSmallWindow());
  // The drag changed the tile's place only; the window returns to the rectangle it had before the
  // first switch.
  EXPECT_EQ(sub->geometry(), QRect(40, 40, 300, 200));
  // The control's event switches both ways.
  Fire(f->GetMonitorDoc(), 0, tarnctl::kEventToggleSmallMode);
  EXPECT_TRUE(f->IsSmallWindow());
  // The tile comes back where it was dragged to, not at the window's corner.
  EXPECT_EQ(sub->geometry(), QRect(90, 70, 64, 64));
  Fire(f->GetMonitorDoc(), 0, tarnctl::kEventToggleSmallMode);
  EXPECT_FALSE(f->IsSmallWindow());
}

TEST_F(SmallWindow, ALongTitleIsWholeInTheToolTipUpTo79Characters) {
  const std::string name(100, 'T');
  CChildFrame* f = OpenFrame(true, name);
  ASSERT_NE(f, nullptr);
  f->ToggleSmallWindow();
  ASSERT_TRUE(f->IsSmallWindow());
  const std::string title = f->SubWindow()->windowTitle().toStdString();
  // Makes sure the title is long enough for the cut to show; with a shorter one the last check
  // would pass without any cut.
  ASSERT_GT(title.size(), 79u);
  EXPECT_EQ(f->CaptionBar()->GetCaption(), title);
  // Only the tip is cut, to the first 79 characters; the bar's caption stays whole.
  EXPECT_EQ(f->CaptionBar()->toolTip().toStdString(), title.substr(0, 79));
}

}  // namespace
