// What a person sees of the MDI frame on a real X server: a child frame made without a size
// shows the console's icon in its title bar (not the toolkit's logo) over the background
// the painter draws; and a context menu, shown by the desktop's own menu, is chosen with
// keys typed through the X server (xdotool). The pictures stay in the test folder to be
// looked at.
#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <string>

#include "testkit/screenshot.h"
#include "vzk/os/process.h"
#include "vzk/ui/app_icon.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"

namespace {

using testkit::OnScreen;
using testkit::PixelsNear;

constexpr uint32_t kConnect = 32771, kDisconnect = 32772, kShowGrid = 32790;
const QColor kBackground(40, 90, 60);

TEST(UiFrameScreenshot, AChildFrameShowsTheIconAndAContextMenuIsChosenWithKeys) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  vzk::ui::App app;
  auto* main = new vzk::ui::MainFrame;
  app.SetMainFrame(main);
  int grids = 0;
  bool connected = false;
  app.OnCommand(kConnect, [&]() { connected = true; });
  app.OnUpdateCommand(kDisconnect, [&](vzk::ui::CmdUI& ui) { ui.Enable(connected); });
  app.OnCommand(kDisconnect, [&]() { connected = false; });
  app.OnCommand(kShowGrid, [&]() { ++grids; });
  app.OnUpdateCommand(kShowGrid, [&](vzk::ui::CmdUI& ui) { ui.SetCheck(1); });
  main->SetBackgroundPainter([](QPainter& p, const QRect& r) { p.fillRect(r, kBackground); });
  main->setGeometry(20, 20, 800, 600);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main, 30000));

  auto* child = new vzk::ui::ChildFrame;
  child->setWindowTitle(QStringLiteral("QOR1 - Heartbeats"));
  main->AddChildFrame(child);
  child->SubWindow()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(child->SubWindow(), 30000));

  // The icon sits at the left of the child's title bar.
  QMdiSubWindow* sub = child->SubWindow();
  const int bar = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
  const QRect iconArea(sub->mapToGlobal(QPoint(0, 0)), QSize(bar + 4, bar));
  const QColor iconBlue(24, 56, 112), iconGreen(80, 230, 110);
  const std::string frameShot = std::string(VZK_TEST_BIN_DIR) + "/ui_frame_screenshot.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(frameShot, &img, [&](const QImage& i) {
    return PixelsNear(i, iconArea, iconBlue) > 10;
  })) << "the child's title bar never showed the console's icon";
  EXPECT_GT(PixelsNear(img, iconArea, iconGreen, 40), 2);
  // The background the painter drew, beside and below the child.
  const QRect area = OnScreen(main->MdiArea()->viewport());
  EXPECT_EQ(img.pixelColor(area.right() - 4, area.bottom() - 4), kBackground);
  EXPECT_EQ(sub->size(), main->MdiArea()->viewport()->size() * 3 / 4);

  // A context menu of the desktop: Down twice passes over the disabled item to the checked
  // one, Return picks it, and it runs on the route.
  const vzk::ui::MenuDef menu = vzk::ui::MenuDef::Popup(
      "", {vzk::ui::MenuDef::Item("&Connect", kConnect), vzk::ui::MenuDef::Item("&Disconnect", kDisconnect),
           vzk::ui::MenuDef::Separator(), vzk::ui::MenuDef::Item("Show &Grid", kShowGrid)});
  const std::string menuShot = std::string(VZK_TEST_BIN_DIR) + "/ui_context_menu_screenshot.png";
  bool shot = false;
  vzk::os::Process keys;
  std::function<void()> whenShown = [&]() {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (popup == nullptr || !popup->isVisible()) {
      QTimer::singleShot(20, whenShown);
      return;
    }
    QImage m;
    shot = testkit::CaptureWhenDrawn(menuShot, &m, [&](const QImage& i) {
      return testkit::ContrastPixels(i, OnScreen(popup)) > 50;
    });
    EXPECT_TRUE(shot) << "the menu was never drawn";
    vzk::os::SpawnSpec spec;
    spec.argv = {"xdotool", "key", "--delay", "50", "Down", "Down", "Return"};
    EXPECT_EQ(vzk::os::Spawn(spec, keys), 0);
  };
  QTimer::singleShot(0, whenShown);
  const QPoint at = child->mapToGlobal(QPoint(60, 60));
  EXPECT_EQ(vzk::ui::TrackPopupMenu(child, menu, at, true), kShowGrid);
  EXPECT_TRUE(shot);
  EXPECT_EQ(grids, 1);
  int status = -1;
  EXPECT_EQ(keys.Wait(30000, &status), 0);
  delete main;
}

}  // namespace
