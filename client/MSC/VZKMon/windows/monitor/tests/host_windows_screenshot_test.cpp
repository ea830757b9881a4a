// What a person sees of two host windows of the default configuration on a real display: the
// file systems with their bars and the processor graph, each with the icon of its definition
// in its title bar. The picture stays in the test folder to be looked at.
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QStyle>

#include "host_windows_fixture.h"
#include "testkit/screenshot.h"
#include "vzkmon/child_frame.h"

namespace {

using host_windows::HostWindows;

class HostWindowsScreenshot : public HostWindows {};

// Where the title bar of a subwindow draws its icon.
QRect TitleIcon(CChildFrame* f) {
  const QRect sub = testkit::OnScreen(f->SubWindow());
  const int bar = f->SubWindow()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, f->SubWindow());
  return QRect(sub.left() + 2, sub.top() + 2, bar, bar - 4);
}

TEST_F(HostWindowsScreenshot, FileSystemsAndTheProcessorGraphWithTheirIcons) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  main.move(0, 0);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
  CTarnQXMonDoc* fsDoc = Open("FILESYSTEMS");
  ASSERT_NE(fsDoc, nullptr);
  auto* grid = Control<CTarngridCtrl>(fsDoc);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(HasRows(grid)) << tree_.Log("NUV");
  CTarnQXMonDoc* cpuDoc = Open("CPU");
  ASSERT_NE(cpuDoc, nullptr);
  auto* graph = Control<CTARNGrphCtrl>(cpuDoc);
  ASSERT_NE(graph, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return graph->Intervals().GetNumTimes() >= 1; }, 60000)) << tree_.Log("NUV");
  CChildFrame* fsFrame = fsDoc->FirstFrame();
  CChildFrame* cpuFrame = cpuDoc->FirstFrame();
  fsFrame->SubWindow()->move(0, 0);
  cpuFrame->SubWindow()->move(0, fsFrame->SubWindow()->height() + 4);

  // The first file system's row: its size's digits, and the bar in the last column.
  auto* area = qobject_cast<QAbstractScrollArea*>(fsDoc->Items()[0]->GetInPlaceWindow());
  ASSERT_NE(area, nullptr);
  const QRect view = testkit::OnScreen(area->viewport());
  const QRect size = grid->View()->DataCell(2).Rect().translated(view.topLeft());
  const QRect bar = grid->View()->DataCell(4).Rect().translated(view.topLeft()).adjusted(2, 2, -2, -2);
  const QColor red(255, 0, 0);  // LTRED, the used part
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_host_windows.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::DarkPixels(i, size) > 20 && testkit::PixelsNear(i, bar, red, 40) > 10 &&
           testkit::PixelsNear(i, TitleIcon(fsFrame), QColor(240, 200, 32), 30) > 20 &&
           testkit::PixelsNear(i, TitleIcon(cpuFrame), QColor(Qt::white), 30) > 20;
  })) << "the windows did not show within the deadline";
  EXPECT_GT(testkit::DarkPixels(img, size), 20);
  EXPECT_GT(testkit::PixelsNear(img, bar, red, 40), 10);
  // The folder's yellow in the file systems' icon, the white face of the processor's chip.
  EXPECT_GT(testkit::PixelsNear(img, TitleIcon(fsFrame), QColor(240, 200, 32), 30), 20);
  EXPECT_GT(testkit::PixelsNear(img, TitleIcon(cpuFrame), QColor(Qt::white), 30), 20);
  EXPECT_EQ(fsFrame->SubWindow()->windowTitle().toStdString(), "File Systems <QORT.LINUX>");
  EXPECT_EQ(cpuFrame->SubWindow()->windowTitle().toStdString(), "Processor and Memory Use <QORT.LINUX>");
  NoErrors();
}

}  // namespace
