// What a person sees of the tree on a real display: ps's processes as a forest of boxes with
// the lines to their parents, and two rows that name each other cut and marked with an
// inverted "Deadlock!" box. The picture stays in the test folder to be looked at.
#include <QGuiApplication>
#include <QScrollBar>

#include "testkit/host_tables.h"
#include "testkit/screenshot.h"
#include "tree_fixture.h"
#include "vzkmon/color.h"

namespace {

using tree_test::TreeDefs;
using tree_test::TreeTree;

TEST_F(TreeTree, PsForestWithADeadlock) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::HostTable ps = testkit::PsTreeTable(1);
  ASSERT_FALSE(ps.rounds[0].empty());
  // Two rows of ids no process has, which wait on each other.
  ps.rounds[0].insert(ps.rounds[0].begin(), {{"999999", "test", "999998", "S", "waiter"}, {"999998", "test", "999999", "S", "holder"}});
  t.Script("PS", ps.Script());
  Start();
  auto host = Host(Definitions(TreeDefs("PS", {}, "PID")));
  host->window().resize(700, 500);
  host->window().move(40, 40);
  host->Start(t.client.get());
  QWidget* w = host->Show();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->window(), 30000));
  ASSERT_TRUE(HasNodes(*host, static_cast<long>(ps.rounds[0].size()) + 1));
  const CTarnTreeNodeTable& nodes = Tree(*host)->Nodes();
  long mark = -1;
  for (long i = 0; i < nodes.Count(); ++i)
    if (nodes.At(i).IsDeadlock()) mark = i;
  ASSERT_GE(mark, 0);
  EXPECT_EQ(nodes.At(mark).cycleId, 999999);

  // The pair names no root: its tree comes after the others. Scroll down to it.
  QAbstractScrollArea* area = Area(*host);
  area->verticalScrollBar()->setValue(nodes.At(mark).top - 3 * Tree(*host)->Metrics().rowPitch);
  const QPoint scroll = Tree(*host)->ScrollPos();
  ASSERT_GT(scroll.y(), 0);
  const QPoint origin = area->viewport()->mapToGlobal(QPoint(0, 0)) - scroll;
  const QRect viewport(origin + scroll, area->viewport()->size());
  auto onScreen = [&](const CTarnTreeNode& n) {
    return QRect(QPoint(n.left, n.top), QPoint(n.right - 1, n.bottom - 1)).translated(origin);
  };
  const QRect markBox = onScreen(nodes.At(mark));
  // The last row too can be scrolled into view, below the horizontal bar's room.
  ASSERT_TRUE(viewport.contains(markBox)) << testkit::RectText(markBox) << " in " << testkit::RectText(viewport);
  const COLORREF y = CTarnCColor::CodeToRGB(kTarnColorLtYellow);
  const QColor inverted(255 - (y & 0xFF), 255 - ((y >> 8) & 0xFF), 255 - ((y >> 16) & 0xFF));
  std::vector<QRect> boxes;
  for (const auto& s : nodes.DrawOrder())
    if (viewport.contains(onScreen(nodes.At(s.entry)))) boxes.push_back(onScreen(nodes.At(s.entry)).adjusted(2, 2, -2, -2));
  ASSERT_GT(boxes.size(), 3u);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/tarntree_ps.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    if (testkit::PixelsNear(i, markBox.adjusted(2, 2, -2, -2), inverted, 0) < 50) return false;
    // "Deadlock!" in white on the inverted ground, on its second line.
    const int h = Tree(*host)->Metrics().h;
    if (testkit::PixelsNear(i, QRect(markBox.left() + 2, markBox.top() + h / 4 + h + 2, markBox.width() - 4, h - 2), Qt::white, 60) < 10)
      return false;
    for (const QRect& b : boxes)
      if (testkit::ContrastPixels(i, b) < 5) return false;
    return true;
  })) << "the boxes and the inverted mark did not all show within the deadline";
}

}  // namespace
