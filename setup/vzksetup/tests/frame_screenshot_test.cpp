// What a person sees of the server setup program on a real X server: its frame with the
// menu bar, tool bar and status bar; the picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "main_frame.h"
#include "setup_ids.h"
#include "testkit/install_tree.h"
#include "testkit/screenshot.h"

namespace {

TEST(VzkSetupScreenshot, TheFrameShowsItsMenusToolBarAndStatusBar) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::InstallTree tree;
  vzksetup::CTarnSetupApp app;
  ASSERT_TRUE(app.InitInstance(tree.root() + "/bin"));
  vzksetup::CMainFrame* frame = app.Frame();
  frame->setGeometry(40, 40, 640, 400);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 30000));
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzksetup_frame.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::ContrastPixels(i, testkit::OnScreen(frame->menuBar())) > 0 &&
           testkit::ContrastPixels(i, testkit::OnScreen(frame->Pane(1))) > 0;
  })) << "the frame was not drawn within the deadline";
  EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(frame->menuBar())), 20);
  auto* bar = qobject_cast<QToolBar*>(frame->ControlBar(vzksetup::kIdViewToolbar));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  // Every button is on the bar, none pushed into its overflow.
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    QWidget* button = bar->widgetForAction(a);
    ASSERT_NE(button, nullptr) << a->text().toStdString();
    EXPECT_TRUE(button->isVisible()) << a->text().toStdString();
    EXPECT_GT(testkit::ContrastPixels(img, testkit::OnScreen(button)), 10) << a->text().toStdString();
  }
  // The indicator panes show their texts inside their frames.
  for (int i = 1; i < frame->PaneCount(); ++i) {
    const QRect inner = testkit::OnScreen(frame->Pane(i)).adjusted(2, 2, -2, -2);
    EXPECT_GT(testkit::ContrastPixels(img, inner), 10) << frame->PaneText(i);
  }
  frame->close();
}

}  // namespace
