// What a person sees of the grid on a real display: the ps rows in their cells, a bar-graph
// column of the rows' sizes, one row selected, and no scroll bar while everything fits. The
// picture stays in the test folder to be looked at.
#include <QGuiApplication>
#include <QScrollBar>

#include "grid_fixture.h"
#include "testkit/host_tables.h"
#include "testkit/screenshot.h"

namespace {

using grid_test::GridDefs;
using grid_test::GridTree;

class GridScreenshot : public GridTree {};

TEST_F(GridScreenshot, PsRowsWithABarGraphAndASelectedRow) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::HostTable ps = testkit::PsTable(1);
  ASSERT_FALSE(ps.rounds.empty());
  // The first twelve processes, so that all fit the window.
  if (ps.rounds[0].size() > 12) ps.rounds[0].resize(12);
  t.Script("PS", ps.Script());
  Start();
  std::vector<std::string> lines = GridDefs({"PID:PID:LONG:%d:50", "USER:USER:STRING:%s:70", "COMM:COMM:STRING:%s:130",
                                             "RSS:RSS:ULONG:%lu KB:90"});
  const std::string bar = "Controls/G1/Columns/RSSBAR";
  for (const char* l : {",FormatType,STRING,BARGRAPH", ",Width,LONG,200", "/Hdg,Text,STRING,Size",
                               "/Data,DisplayScale,LONG,1", "/Data,DisplayTotal,LONG,0", "/Data,ReserveDigits,LONG,0",
                               "/Data,AutoScaleColumn,LONG,1", "/Data/Scale,Low,DOUBLE,0", "/Data/Scale,High,DOUBLE,5",
                               "/Data/Points/P1,Metric,STRING,RSS", "/Data/Points/P1,Type,STRING,ULONG",
                               "/Data/Points/P1,Color,STRING,LTBLUE", "/Data/Markers/M1,Metric,STRING,RSS",
                               "/Data/Markers/M1,Type,STRING,ULONG", "/Data/Markers/M1,Color,STRING,LTYELLOW"})
    lines.push_back(bar + l);
  lines.push_back("Controls/G1/Title,DisplayTitle,LONG,1");
  lines.push_back("Controls/G1/Title,Text,STRING,Processes");
  auto host = Host(Definitions(lines));
  host->window().resize(560, 22 + 14 + 20 * 12 + 40);
  host->window().move(40, 40);
  host->Start(t.client.get());
  QWidget* w = host->Show();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->window(), 30000));
  ASSERT_TRUE(HasRows(*host, static_cast<long>(ps.rounds[0].size())));
  CTarngridCtrl* g = Grid(*host);
  EXPECT_EQ(Cells(*host)[0][0], ps.rounds[0][0][0]);
  std::string key;
  ASSERT_TRUE(g->DataSource()->GetRowKey(2, key));
  ASSERT_TRUE(g->SelectRowByKey(key));

  const CTarnGridViewRange* view = g->View();
  const QRect onScreen = testkit::OnScreen(w);
  // The selected row's PID cell, on screen.
  const QRect pidCell = view->DataCell(0).Rect().translated(0, 2 * view->RowPitch()).translated(onScreen.topLeft());
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/tarngrid_rows.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    const QColor c = i.pixelColor(pidCell.left() + 2, pidCell.top() + 2);
    return testkit::DarkPixels(i, pidCell) > 5 && c == QColor(223, 223, 255);
  })) << "the selected row did not show within the deadline";

  // Ink in every text cell of every row, each inside its own cell.
  for (long row = 0; row < g->RowCount(); ++row)
    for (int c = 0; c < 4; ++c) {
      const QRect cell = view->DataCell(c).Rect().translated(0, static_cast<int>(row * view->RowPitch()));
      EXPECT_GT(testkit::DarkPixels(img, cell.adjusted(3, 3, -3, -3).translated(onScreen.topLeft())), 3)
          << "row " << row << " column " << c;
    }
  // The bar-graph column draws its bars: the gradient toward light blue in the largest row.
  long largest = 0;
  for (long r = 0; r < g->RowCount(); ++r)
    if (std::stol(ps.rounds[0][static_cast<size_t>(r)][4]) > std::stol(ps.rounds[0][static_cast<size_t>(largest)][4])) largest = r;
  const QRect barCell = view->DataCell(4).Rect().translated(0, static_cast<int>(largest * view->RowPitch())).translated(onScreen.topLeft());
  EXPECT_GT(testkit::PixelsNear(img, barCell, QColor(40, 40, 255), 40), 3) << testkit::RectText(barCell);
  // The title bar is there, and nothing needs scrolling: no scroll bar shows.
  EXPECT_GT(testkit::ContrastPixels(img, view->TitleRect().intersected(w->rect()).translated(onScreen.topLeft())), 10);
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  ASSERT_NE(area, nullptr);
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
}

}  // namespace
