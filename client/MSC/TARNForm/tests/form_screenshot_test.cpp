// What a person sees of the form on a real display: a form over free's memory table, its
// first row's name and total in one form row and the used and free bytes in a second. The
// picture stays in the test folder to be looked at.
#include <QGuiApplication>

#include "form_fixture.h"
#include "testkit/host_tables.h"
#include "testkit/screenshot.h"

namespace {

using form_test::FormDefs;
using form_test::FormTree;

TEST_F(FormTree, FreeMemoryAsTwoFormRows) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  const testkit::HostTable free = testkit::FreeTable(1);
  ASSERT_FALSE(free.rounds[0].empty());
  t.Script("T", free.Script());
  Start();
  std::vector<std::string> lines = FormDefs({{"R1", 22, 22, {"C1:NAME:STRING:%s:80", "C2:TOTAL:DOUBLE:%.0lf:130"}},
                                             {"R2", 22, 22, {"C1:USED:DOUBLE:%.0lf:130", "C2:FREE:DOUBLE:%.0lf:130"}}});
  for (const char* l : {"Controls/F1/Rows/R1/Columns/C1/Hdg,Text,STRING,Memory",
                        "Controls/F1/Rows/R1/Columns/C2/Hdg,Text,STRING,Total bytes",
                        "Controls/F1/Rows/R2/Columns/C1/Hdg,Text,STRING,Used bytes",
                        "Controls/F1/Rows/R2/Columns/C2/Hdg,Text,STRING,Free bytes"})
    lines.push_back(l);
  auto host = Host(Definitions(lines));
  host->window().resize(320, 120);
  host->window().move(40, 40);
  host->Start(t.client.get());
  QWidget* w = host->Show();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->window(), 30000));
  ASSERT_TRUE(HasRows(*host, 2));
  CTARNFormCtrl* f = Form(*host);
  ASSERT_EQ(f->Ranges().size(), 2u);
  EXPECT_EQ(Values(*host, 0)[1], free.rounds[0][0][1]);

  const QRect onScreen = testkit::OnScreen(w);
  std::vector<QRect> cells;
  for (const auto& r : f->Ranges())
    for (int c = 0; c < r->ColumnCount(); ++c) {
      cells.push_back(r->HdgCell(c).Rect().adjusted(2, 2, -2, -2).translated(onScreen.topLeft()));
      cells.push_back(r->DataCell(c).Rect().adjusted(3, 3, -3, -3).translated(onScreen.topLeft()));
    }
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/tarnform_free.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (const QRect& c : cells)
      if (testkit::ContrastPixels(i, c) < 5) return false;
    return true;
  })) << "not every heading and value showed within the deadline";
  // Below the last form row the window colour alone.
  const QRect below(QPoint(onScreen.left(), onScreen.top() + f->Ranges()[1]->NextTop() + 1), onScreen.bottomRight());
  EXPECT_EQ(testkit::ContrastPixels(img, below), 0);
}

}  // namespace
