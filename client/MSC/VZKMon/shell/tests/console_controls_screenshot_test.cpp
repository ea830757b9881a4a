// What a person sees of the grid and the graph in windows of the real console on a real
// display, logged in to a real QOR whose test agent serves the collections: the host's ps
// rows in a grid with a bar-graph column and a selected row, and a graph of a collection's
// values over its intervals. The pictures stay in the test folder to be looked at.
#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <cstdio>

#include "arrange_fixture.h"
#include "testkit/host_tables.h"
#include "testkit/register_control_modules.h"
#include "testkit/screenshot.h"

namespace {

using arrange_test::ConsoleArrange;
using arrange_test::kWaitMs;

constexpr int kPsRows = 10;

class ConsoleControls : public ConsoleArrange {
 protected:
  void SetUp() override {
    const std::string w4 = "Windows/ORACLE/W4/Versions/1.0";
    const std::string g = w4 + "/Controls/G1";
    extra_ = w4 + ",Name,STRING,Processes of @ROW@\n" + g + ",Type,STRING,GRID\n" + g +
             "/DataObjects/PSROWS,Type,STRING,TABLE\n" + g + ",HdgHeight,LONG,22\n" + g + ",DataHeight,LONG,20\n";
    for (const char* c : {"PID:LONG:%d:50", "USER:STRING:%s:70", "COMM:STRING:%s:130", "RSS:ULONG:%lu KB:90"}) {
      const std::string f = c;
      const size_t a = f.find(':'), b = f.find(':', a + 1), e = f.rfind(':');
      const std::string col = g + "/Columns/" + f.substr(0, a);
      extra_ += col + ",FormatType,STRING,CSTYLE\n" + col + ",Width,LONG," + f.substr(e + 1) + "\n" + col +
                "/Data/Metrics/M1,Metric,STRING," + f.substr(0, a) + "\n" + col + "/Data/Metrics/M1,Type,STRING," +
                f.substr(a + 1, b - a - 1) + "\n" + col + "/Data/Metrics/M1,Format,STRING," + f.substr(b + 1, e - b - 1) + "\n";
    }
    const std::string bar = g + "/Columns/RSSBAR";
    for (const char* l : {",FormatType,STRING,BARGRAPH", ",Width,LONG,200", "/Hdg,Text,STRING,Size",
                          "/Data,DisplayScale,LONG,1", "/Data,DisplayTotal,LONG,0", "/Data,ReserveDigits,LONG,0",
                          "/Data,AutoScaleColumn,LONG,1", "/Data/Scale,Low,DOUBLE,0", "/Data/Scale,High,DOUBLE,5",
                          "/Data/Points/P1,Metric,STRING,RSS", "/Data/Points/P1,Type,STRING,ULONG",
                          "/Data/Points/P1,Color,STRING,LTBLUE"})
      extra_ += bar + l + "\n";
    const std::string w5 = "Windows/ORACLE/W5/Versions/1.0";
    const std::string s = w5 + "/Controls/C1/Series/S1";
    extra_ += w5 + ",Name,STRING,Load of @ROW@\n" + w5 + "/Controls/C1,Type,STRING,GRAPH\n" + w5 +
              "/Controls/C1/DataObjects/LOAD,Type,STRING,TABLE\n" + s + ",Metric,STRING,LOAD.a.V\n" + s +
              ",Type,STRING,LONG\n" + s + ",Color,STRING,LTRED\n" + s + ",Pattern,STRING,SOLID\n";
    // W6 and W7: graphs of collections whose rounds never come, W7's dictionary at once.
    for (const char* w : {"W6:EMPTY", "W7:BOUND"}) {
      const std::string f = w;
      const std::string v = "Windows/ORACLE/" + f.substr(0, 2) + "/Versions/1.0";
      const std::string object = f.substr(3);
      extra_ += v + ",Name,STRING," + object + " of @ROW@\n" + v + "/Controls/C1,Type,STRING,GRAPH\n" + v +
                "/Controls/C1/DataObjects/" + object + ",Type,STRING,TABLE\n" + v + "/Controls/C1/Series/S1,Metric,STRING," +
                object + ".a.V\n" + v + "/Controls/C1/Series/S1,Type,STRING,LONG\n" + v +
                "/Controls/C1/Series/S1,Color,STRING,LTRED\n" + v + "/Controls/C1/Series/S1,Pattern,STRING,SOLID\n";
    }
    ConsoleArrange::SetUp();
    ASSERT_TRUE(testkit::RegisterControlModules({TARNGRID_MODULE, TARNGRPH_MODULE}));
  }

  // Window `name` of the ORACLE entity, started, with its control's window in place.
  QWidget* OpenControl(const std::string& name, CChildFrame** frame) {
    frame_->SetSelectedEntity(CTarnCEntity("QORM", "TA1", "SRV1", "DB1", "ORACLE", "1.0", "", "", ""));
    frame_->SetNextWindow(name, "ROW=1;");
    ::MonitorHost()->OpenPendingWindow();
    auto* d = dynamic_cast<CTarnQXMonDoc*>(app_->Documents().back());
    if (d == nullptr || d->FirstFrame() == nullptr) return nullptr;
    *frame = d->FirstFrame();
    QWidget* w = nullptr;
    const bool shown = QTest::qWaitFor([&] {
      if (!(*frame)->IsStarted() || d->Items().empty()) return false;
      w = d->Items()[0]->GetInPlaceWindow();
      return w != nullptr && w->isVisible();
    }, kWaitMs);
    return shown ? w : nullptr;
  }
};

TEST_F(ConsoleControls, AGridWindowOfPsRowsWithABarGraphAndASelectedRow) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::HostTable ps = testkit::PsTable(1);
  ASSERT_GE(ps.rounds.size(), 1u);
  ASSERT_GE(ps.rounds[0].size(), static_cast<size_t>(kPsRows));
  ps.rounds[0].resize(kPsRows);
  std::ofstream(qor_->AgentDir() + "/PSROWS.script") << "pace 600000\n" << ps.Script();
  frame_->show();
  CChildFrame* f = nullptr;
  QWidget* grid = OpenControl("W4", &f);
  ASSERT_NE(grid, nullptr);
  f->SubWindow()->setGeometry(10, 10, 620, 22 + 20 * kPsRows + 80);
  auto* area = qobject_cast<QAbstractScrollArea*>(grid);
  ASSERT_NE(area, nullptr);
  QWidget* viewport = area->viewport();
  // The bands of the rows below the heading row, on the screen, as wide as the columns.
  const auto band = [&](int row) {
    return QRect(viewport->mapToGlobal(QPoint(0, 22 + 20 * row)), QSize(5 + 50 + 70 + 130 + 90 + 200, 20)).adjusted(8, 3, -8, -3);
  };
  // Row 2 selected with a click on its heading once the rows are there (a click before selects
  // nothing): its band's background is the highlight, unlike the other rows'.
  const QPoint row2(2, 22 + 20 * 2 + 10);  // its row heading: a click on a cell selects none
  const auto highlighted = [&](const QImage& i, int row) { return testkit::ModeShade(i, band(row)) != testkit::ModeShade(i, band(5)); };
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_console_grid_window.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (int r = 0; r < kPsRows; ++r)
      if (testkit::DarkPixels(i, band(r)) < 10) return false;
    if (!highlighted(i, 2)) {
      QTest::mouseClick(viewport, Qt::LeftButton, {}, row2);
      return false;
    }
    return true;
  })) << "the rows and the selection did not show within the deadline";
  // The other rows are not highlighted; the bar-graph column draws blue bars.
  EXPECT_FALSE(highlighted(img, 7));
  int blue = 0;
  for (int r = 0; r < kPsRows; ++r) blue += testkit::PixelsNear(img, band(r), QColor(40, 40, 255), 60);
  EXPECT_GT(blue, 10);
  std::printf("screenshot: %s\n", shot.c_str());
}

TEST_F(ConsoleControls, AGraphWindowDrawsTheSeriesOverItsIntervals) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  std::string script = "pace 150\ncolumns NAME:STRING:8 V:LONG\n";
  for (int i = 0; i < 40; ++i) script += "round\na " + std::to_string(20 + (i * 37) % 60) + "\n";
  std::ofstream(qor_->AgentDir() + "/LOAD.script") << script;
  frame_->show();
  CChildFrame* f = nullptr;
  QWidget* graph = OpenControl("W5", &f);
  ASSERT_NE(graph, nullptr);
  f->SubWindow()->setGeometry(10, 10, 600, 360);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_console_graph_window.png";
  QImage img;
  // The series in its colour, over a good part of the plot's width.
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    const QRect r = testkit::OnScreen(graph);
    int columns = 0;
    for (int x = r.left(); x <= r.right(); x += 4)
      if (testkit::PixelsNear(i, QRect(x, r.top(), 4, r.height()), QColor(255, 0, 0), 60) > 0) ++columns;
    // 40 intervals at the graph's pixels per interval: well over 16 columns of 4 pixels.
    return columns >= 16;
  })) << "the series did not show within the deadline";
  std::printf("screenshot: %s\n", shot.c_str());
}

TEST_F(ConsoleControls, AGraphWindowShowsWaitingThenNoneBeforeItsFirstInterval) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  // No dictionary ever comes for EMPTY; BOUND's comes with the attach's status, and no round.
  std::ofstream(qor_->AgentDir() + "/EMPTY.script") << "pace 600000\ncolumns NAME:STRING:8 V:LONG\n";
  std::ofstream(qor_->AgentDir() + "/BOUND.script")
      << "pace 600000\nreply status\ndictionary at attach\ncolumns NAME:STRING:8 V:LONG\n";
  frame_->show();
  const struct {
    const char* window;
    const char* file;
  } cases[] = {{"W6", "vzkmon_console_graph_waiting.png"}, {"W7", "vzkmon_console_graph_none.png"}};
  std::vector<int> widths;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    app_->OnCloseAll();
    CChildFrame* f = nullptr;
    QWidget* graph = OpenControl(c.window, &f);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(graph, nullptr);
    f->SubWindow()->setGeometry(10, 10, 400, 260);
    // The text at the top left of the plot, where the graph writes it, alone in the window.
    const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/" + c.file;
    QImage img;
    int width = 0, last = -1, same = 0;
    ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
      const QRect r = testkit::OnScreen(graph);
      const QRect ink = testkit::InkBounds(i, QRect(r.left(), r.top(), r.width(), 40));
      if (ink.isNull() || ink.left() - r.left() > 20) return false;
      width = ink.width();
      // The same width twice: the text stands, not a frame caught half drawn; the second
      // window's once it is no longer the first one's "Waiting...".
      same = width == last ? same + 1 : 0;
      last = width;
      return same >= 1 && (widths.empty() || width < widths[0] * 2 / 3);
    })) << "no text showed within the deadline";
    widths.push_back(width);
    std::printf("screenshot: %s\n", shot.c_str());
  }
  // "Waiting..." is the wider text; "None" replaced it once the dictionary was bound.
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_GT(widths[1], 0);
}

}  // namespace
