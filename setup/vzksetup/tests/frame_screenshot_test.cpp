// What a person sees of the server setup program on a real X server: its frame with the
// menu bar, tool bar and status bar, and a document window split into its four panes; the
// pictures stay in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "dynamic_splitter.h"
#include "main_frame.h"
#include "setup_ids.h"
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

TEST(VzkSetupScreenshot, ADocumentWindowSplitShowsFourPanesWithTheirBars) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::InstallTree tree;
  vzksetup::CTarnSetupApp app;
  ASSERT_TRUE(app.InitInstance(tree.root() + "/bin"));
  vzksetup::CMainFrame* frame = app.Frame();
  frame->setGeometry(40, 40, 640, 480);
  ASSERT_TRUE(frame->RouteCommand(vzksetup::kIdFileNew));
  auto* child = dynamic_cast<vzksetup::CChildFrame*>(frame->ActiveChildFrame());
  ASSERT_NE(child, nullptr);
  child->SubWindow()->setGeometry(10, 10, 420, 300);
  ASSERT_TRUE(child->RouteCommand(vzksetup::kIdWindowSplit));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 30000));
  vzksetup::DynamicSplitter* split = child->Splitter();
  ASSERT_EQ(split->Rows(), 2);
  ASSERT_EQ(split->Columns(), 2);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzksetup_split.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    QCoreApplication::processEvents();
    return frame->MenuResource() == vzksetup::kDocumentResource && split->Pane(1, 1)->width() > 50 &&
           testkit::ContrastPixels(i, testkit::OnScreen(frame->menuBar())) > 20;
  })) << "the document menu and the panes were not drawn within the deadline";
  EXPECT_EQ(frame->menuBar()->actions().size(), 5);
  // Four panes of a fair share each, none hidden behind another.
  std::vector<QRect> areas;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      const QRect a = testkit::OnScreen(split->Pane(r, c));
      EXPECT_GT(a.width(), 100) << r << c;
      EXPECT_GT(a.height(), 60) << r << c;
      for (const QRect& b : areas) EXPECT_FALSE(a.intersects(b)) << r << c;
      areas.push_back(a);
    }
  frame->close();
}

}  // namespace
