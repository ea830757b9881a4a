// The graph's drawing from grabs of its window, fed by the test agent through the real
// server: each series' line at the y the layout gives for the agent's values in the series'
// colour, stacked bands in their brushes, pattern 7 in BackColor, the zero line, the frame of
// DisplayBorder, the scale labels and time stamps as QPainter writes them, and "None" for a
// scale that cannot be divided.
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>

#include "graph_fixture.h"
#include "graph_layout.h"
#include "graph_paint.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"

namespace {

using graph_test::GraphDefs;
using graph_test::GraphTree;

const std::string kRed = "#ff0000", kDkBlue = "#000080", kLight = "#c0c0c0", kDark = "#808080", kWhite = "#ffffff",
                  kBlack = "#000000";

// Round k (stamp 1000 + 10k): row a VALUE 80 - 5k, row b VALUE 10 + 2k.
std::string Rounds(int n) {
  std::string s = "columns NAME:STRING:8 VALUE:LONG\n";
  for (int k = 1; k <= n; ++k) {
    s += "round " + std::to_string(1000 + 10 * k) + "\n";
    s += "a " + std::to_string(80 - 5 * k) + "\n";
    s += "b " + std::to_string(10 + 2 * k) + "\n";
  }
  return s;
}

const std::vector<std::string> kSeries = {"PS.a.VALUE,LONG", "PS.b.VALUE,LONG"};

std::vector<std::string> Scale(long low, long high, long style, std::vector<std::string> more = {}) {
  more.push_back(",Style,LONG," + std::to_string(style));
  more.push_back("/Scale,Low,DOUBLE," + std::to_string(low));
  more.push_back("/Scale,High,DOUBLE," + std::to_string(high));
  more.push_back("/Scale,AutoScale,LONG,0");
  return more;
}

class GraphPaint : public GraphTree {
 protected:
  // A graph of n results, shown in a host of 480 x 300.
  graph_test::Graph Fed(const std::vector<std::string>& defs, int n, const std::string& cfgName = "defs.cfg") {
    auto g = Make(Definitions(GraphDefs("PS", kSeries, defs), cfgName));
    QWidget* w = g.host->Show();
    EXPECT_NE(w, nullptr);
    EXPECT_TRUE(g.WaitIntervals(1));
    for (long k = 2; k <= n; ++k) {
      EXPECT_TRUE(g.host->Instruction("TDATA_NOW;"));
      EXPECT_TRUE(g.WaitIntervals(k)) << k;
    }
    return g;
  }
  static QImage Grab(const graph_test::Graph& g) {
    QImage img = g.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    img.save(QString::fromStdString(std::string(VZK_TEST_BIN_DIR) + "/tarngrph_paint_" + info->name() + ".png"));
    return img;
  }
  static graph_layout::Layout LayoutOf(const graph_test::Graph& g, int inset = 0) {
    return graph_paint::LayOut(g.ctrl->Scene(), g.window()->width() - 2 * inset, g.window()->height() - 2 * inset);
  }
  // Colours as "#rrggbb", which a failure shows.
  static std::string At(const QImage& i, int x, int y) { return QColor(i.pixel(x, y)).name().toStdString(); }
};

TEST_F(GraphPaint, LinesGoThroughTheValuesInTheirColours) {
  t.Script("PS", Rounds(6));
  Start();
  auto g = Fed(Scale(0, 100, 0), 6);
  const QImage img = Grab(g);
  const graph_layout::Layout l = LayoutOf(g);
  ASSERT_TRUE(l.drawable && l.big);
  EXPECT_EQ(l.divisions, 5);
  // Column c is round 6 - c.
  for (int c = 0; c < 6; ++c) {
    SCOPED_TRACE(c);
    const int k = 6 - c;
    const int x = graph_layout::ColumnX(l, c);
    EXPECT_EQ(At(img, x, graph_layout::ValueY(l, 80 - 5 * k)), kRed);
    EXPECT_EQ(At(img, x, graph_layout::ValueY(l, 10 + 2 * k)), kDkBlue);
  }
  // Left of the oldest interval, and between the lines, the plot is white.
  EXPECT_EQ(At(img, graph_layout::ColumnX(l, 8), graph_layout::ValueY(l, 65)), kWhite);
  EXPECT_EQ(At(img, graph_layout::ColumnX(l, 0), graph_layout::ValueY(l, 45)), kWhite);
  // The frame of the plot in black; no zero line for a scale from 0.
  EXPECT_EQ(At(img, l.x0 - 1, (l.y0 + l.y1) / 2), kBlack);
  EXPECT_EQ(At(img, l.x1, (l.y0 + l.y1) / 2), kBlack);
  EXPECT_EQ(At(img, (l.x0 + l.x1) / 2, l.y0 - 1), kBlack);
  // Grid lines at the divisions.
  EXPECT_EQ(At(img, l.x0 + 2, graph_layout::DivisionY(l, 1)), kBlack);
  // Ticks up from the bottom: 11 pixels where n is a multiple of 10 (n = 0 at column 5).
  const int tx = graph_layout::ColumnX(l, 5);
  EXPECT_EQ(At(img, tx, l.y1 - 10), kBlack);
  EXPECT_EQ(At(img, tx, l.y1 - 11), kWhite);
  EXPECT_EQ(At(img, graph_layout::ColumnX(l, 4), l.y1 - 5), kBlack);
  EXPECT_EQ(At(img, graph_layout::ColumnX(l, 4), l.y1 - 6), kWhite);
  // No border asked for: the drawing reaches the window's edge in white.
  EXPECT_EQ(At(img, 0, 0), kWhite);
}

// One interval: the frame, scale and legend, but no line.
TEST_F(GraphPaint, OneIntervalDrawsNoLine) {
  t.Script("PS", Rounds(1));
  Start();
  auto g = Fed(Scale(0, 100, 0), 1);
  const QImage img = Grab(g);
  const graph_layout::Layout l = LayoutOf(g);
  const QRect plot(QPoint(l.x0, l.y0), QPoint(l.x1 - 1, l.y1 - 1));
  EXPECT_EQ(testkit::PixelsNear(img, plot, QColor(0xFF, 0, 0), 0), 0);
  EXPECT_EQ(testkit::PixelsNear(img, plot, QColor(0, 0, 0x80), 0), 0);
  EXPECT_EQ(At(img, l.x0 + 4 + 2, l.m.legendHeight / 2 + 3), kRed);
  EXPECT_EQ(At(img, l.x0 - 1, (l.y0 + l.y1) / 2), kBlack);
  EXPECT_GT(testkit::DarkPixels(img, QRect(0, 0, l.x0 - 2, img.height())), 30);  // the labels
}

// The labels and stamps where the layout puts them, as QPainter writes the same texts in the
// same fonts.
TEST_F(GraphPaint, ScaleLabelsAndStampsAreTheTextsInTheirFonts) {
  t.Script("PS", Rounds(3));
  Start();
  auto g = Fed(Scale(0, 100, 0), 3);
  const QImage img = Grab(g);
  const graph_paint::Scene s = g.ctrl->Scene();
  const graph_layout::Layout l = LayoutOf(g);
  QImage ref(img.size(), QImage::Format_RGB32);
  ref.fill(Qt::white);
  QPainter p(&ref);
  p.setPen(Qt::black);
  p.setFont(s.labelFont);
  const std::vector<graph_layout::ScaleLabel> labels = graph_layout::ScaleLabels(l);
  ASSERT_EQ(labels.size(), 6u);
  for (const auto& label : labels) {
    const QRect box(label.box.left, label.box.top, label.box.right - label.box.left, label.box.bottom - label.box.top);
    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(label.text));
  }
  // Round 3 is n = 2, no stamp; round 1 (n = 0, column 2) has the stamp at 00:16:50.
  p.setFont(s.stampFont);
  const QFontMetrics fm(s.stampFont);
  const QString stamp = QString::fromStdString(graph_layout::StampText(1010));
  EXPECT_EQ(stamp, QStringLiteral("00:16:50"));  // TZ=UTC
  const int sx = graph_layout::ColumnX(l, 2) - fm.horizontalAdvance(stamp) / 2;
  p.drawText(QPoint(sx, l.y1 + 3 + fm.ascent()), stamp);
  p.end();
  const auto same = [&](const QRect& r) {
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        if (img.pixel(x, y) != ref.pixel(x, y)) return -1;
        ink += QColor(ref.pixel(x, y)).lightness() < 128;
      }
    return ink;
  };
  // Left of the plot: the labels, nothing else.
  EXPECT_GT(same(QRect(QPoint(0, 0), QPoint(l.x0 - 2, img.height() - 1))), 30);
  // Below the plot: the stamp of round 1 only.
  const QRect below(QPoint(l.x0, l.y1 + 1), QPoint(img.width() - 1, img.height() - 1));
  EXPECT_GT(same(below), 10);
}

TEST_F(GraphPaint, StackedBandsInTheirBrushesFromTheLastSeriesToTheFirst) {
  t.Script("PS", Rounds(4));
  Start();
  // Series 1 solid red, series 2 cross-hatched dark blue on top of it.
  auto g = Fed(Scale(0, 100, 1), 4);
  const QImage img = Grab(g);
  const graph_layout::Layout l = LayoutOf(g);
  const auto onGrid = [&](int y) {
    for (int i = 1; i < l.divisions; ++i)
      if (y == graph_layout::DivisionY(l, i)) return true;
    return false;
  };
  for (int c = 1; c < 3; ++c) {
    SCOPED_TRACE(c);
    const int k = 4 - c;
    const int x = graph_layout::ColumnX(l, c);
    const int ya = graph_layout::ValueY(l, 80 - 5 * k), yb = graph_layout::ValueY(l, 80 - 5 * k + 10 + 2 * k);
    // Series 1's band, from the bottom (above the ticks) to its value, solid.
    for (int y = ya + 6; y < l.y1 - 12; ++y)
      if (!onGrid(y)) {
        EXPECT_EQ(At(img, x, y), kRed) << y;
      }
    // Series 2's band above it: the hatch in dark blue on white, never red.
    int blue = 0, white = 0;
    for (int y = yb + 6; y < ya - 5; ++y)
      for (int dx = -1; dx <= 1; ++dx) {
        if (onGrid(y)) continue;
        const std::string px = At(img, x + dx, y);
        blue += px == kDkBlue;
        white += px == kWhite;
        EXPECT_TRUE(px == kDkBlue || px == kWhite) << x + dx << "," << y;
      }
    EXPECT_GT(blue, 5);
    EXPECT_GT(white, 5);
    // Above both, white.
    EXPECT_EQ(At(img, x, yb - 4), kWhite);
  }
  // The black outline of the bands and the legend's squares in the brushes.
  EXPECT_EQ(At(img, l.x0 + 4 + 3, 3 + l.m.legendHeight / 2), kRed);
}

TEST_F(GraphPaint, PatternSevenFillsWithBackColor) {
  t.Script("PS", Rounds(3));
  Start();
  auto g = Fed(Scale(0, 100, 1, {"/Series/S1,Pattern,STRING,SOLID_BKGD"}), 3);
  ASSERT_EQ(g.Set(tarnctl::CtlMember::BackColor, vzk::ole::Variant::Int32(0x00FF00)), 0);  // green
  const QImage img = Grab(g);
  const graph_layout::Layout l = LayoutOf(g);
  const int x = graph_layout::ColumnX(l, 1);
  const int ya = graph_layout::ValueY(l, 80 - 5 * 2);
  int green = 0;
  for (int y = ya + 6; y < l.y1 - 12; ++y) {
    bool grid = false;
    for (int i = 1; i < l.divisions; ++i) grid = grid || y == graph_layout::DivisionY(l, i);
    if (grid) continue;
    EXPECT_EQ(At(img, x, y), std::string("#00ff00")) << y;
    ++green;
  }
  EXPECT_GT(green, 50);
}

TEST_F(GraphPaint, ZeroLineAndBorderRings) {
  t.Script("PS", Rounds(3));
  Start();
  auto g = Fed(Scale(-50, 50, 0, {",DisplayBorder,LONG,1"}), 3);
  const QImage img = Grab(g);
  // The graph is drawn 2 pixels in: its layout is that of the window less 4.
  const graph_layout::Layout l = LayoutOf(g, 2);
  const int y0 = graph_layout::ValueY(l, 0) + 2;
  // A 2-pixel light grey line at 0, across the plot where no series runs.
  for (int x : {l.x0 + 2 + 3, (l.x0 + l.x1) / 2 + 2}) {
    EXPECT_EQ(At(img, x, y0 - 1), kLight) << x;
    EXPECT_EQ(At(img, x, y0), kLight) << x;
    EXPECT_EQ(At(img, x, y0 + 1), kWhite) << x;
    EXPECT_EQ(At(img, x, y0 - 2), kWhite) << x;
  }
  // The four rings, from the outside in: light grey; white left and top with dark grey
  // right and bottom; the reverse; light grey.
  const int w = img.width(), h = img.height(), mx = w / 2, my = h / 2;
  const struct {
    int k;
    std::string topLeft, bottomRight;
  } rings[] = {{0, kLight, kLight}, {1, kWhite, kDark}, {2, kDark, kWhite}, {3, kLight, kLight}};
  for (const auto& r : rings) {
    SCOPED_TRACE(r.k);
    EXPECT_EQ(At(img, r.k, my), r.topLeft);
    EXPECT_EQ(At(img, mx, r.k), r.topLeft);
    EXPECT_EQ(At(img, w - 1 - r.k, my), r.bottomRight);
    EXPECT_EQ(At(img, mx, h - 1 - r.k), r.bottomRight);
  }
  // Ring 2's corners: the bottom-left belongs to its left edge, the top-right to its right.
  EXPECT_EQ(At(img, 1, h - 2), kWhite);
  EXPECT_EQ(At(img, w - 2, 1), kDark);
  // Series lines in the middle of the scale still in their colours.
  EXPECT_EQ(At(img, graph_layout::ColumnX(l, 0) + 2, graph_layout::ValueY(l, 16) + 2), kDkBlue);
}

// A scale that cannot be divided: the frame, the legend and "None" in the plot, no division.
TEST_F(GraphPaint, EqualLowAndHighDrawNone) {
  t.Script("PS", Rounds(3));
  Start();
  auto g = Fed(Scale(50, 50, 0, {"/Series/S1,Label,STRING,Alpha"}), 3);
  const QImage img = Grab(g);
  const graph_paint::Scene s = g.ctrl->Scene();
  const graph_layout::Layout l = LayoutOf(g);
  ASSERT_FALSE(l.drawable);
  QImage ref(img.size(), QImage::Format_RGB32);
  ref.fill(Qt::white);
  {
    QPainter p(&ref);
    p.setPen(Qt::black);
    p.setFont(s.keyFont);
    p.drawText(QPoint(l.x0 + 4, l.y0 + 4 + QFontMetrics(s.keyFont).ascent()), QStringLiteral("None"));
  }
  const QRect none(QPoint(l.x0 + 1, l.y0 + 1), QPoint(l.x0 + 80, l.y0 + 40));
  int ink = 0;
  for (int y = none.top(); y <= none.bottom(); ++y)
    for (int x = none.left(); x <= none.right(); ++x) {
      ASSERT_EQ(img.pixel(x, y), ref.pixel(x, y)) << x << "," << y;
      ink += QColor(ref.pixel(x, y)).lightness() < 128;
    }
  EXPECT_GT(ink, 10);
  // The frame, and the legend with the series' line sample and its label.
  EXPECT_EQ(At(img, l.x0 - 1, l.y1 - 5), kBlack);
  EXPECT_EQ(At(img, l.x0 + 4 + 2, l.m.legendHeight / 2 + 3), kRed);
  // Nothing is drawn below the frame.
  const QRect below(QPoint(0, l.y1 + 1), QPoint(img.width() - 1, img.height() - 1));
  EXPECT_EQ(testkit::ModeShade(img, below), 255);
  EXPECT_EQ(testkit::DarkPixels(img, below), 0);
}

// On a printer the graph is drawn directly, in the screen's units that the host's mapping
// gives it: its scale labels and time stamp are in the page's text.
TEST_F(GraphPaint, PrintingDrawsTheGraphOnThePrinter) {
  t.Script("PS", Rounds(3));
  Start();
  auto g = Fed(Scale(0, 100, 0), 3);
  QTemporaryDir dir;
  const std::string pdf = dir.filePath(QStringLiteral("graph.pdf")).toStdString();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  vzk::ole::Variant pages;
  ASSERT_EQ(g.host->Call(tarnctl::CtlMember::PrintCtlPageCount,
                         {vzk::ole::Variant::IntPtr(0), vzk::ole::Variant::Float(0.75f), vzk::ole::Variant::Float(0)},
                         &pages),
            0);
  EXPECT_EQ(pages, vzk::ole::Variant::Int32(1));
  {
    QPainter p(&printer);
    // As a monitor window maps a graph: the screen less the heading onto the page below it.
    const QSize screen = g.window()->screen()->geometry().size();
    const int heading = int(printer.logicalDpiY() * 0.75), screenHeading = int(g.window()->logicalDpiY() * 0.75);
    const double s = std::min(double(printer.width()) / screen.width(),
                              double(printer.height() - heading) / (screen.height() - screenHeading));
    p.translate(0, heading);
    p.scale(s, s);
    g.host->Call(tarnctl::CtlMember::PrintCtl,
                 {vzk::ole::Variant::IntPtr(reinterpret_cast<intptr_t>(&p)), vzk::ole::Variant::Int32(1),
                  vzk::ole::Variant::Float(0.75f), vzk::ole::Variant::Float(0)});
  }
  const testkit::ProgramResult r = testkit::RunProgram({"pdftotext", "-layout", pdf, "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* text : {"100", "80", "60", "40", "20", "00:16:50"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << " in\n" << r.out;
  // Drawing on the printer left the window's drawing as it was.
  const QImage img = Grab(g);
  const graph_layout::Layout l = LayoutOf(g);
  EXPECT_EQ(At(img, graph_layout::ColumnX(l, 0), graph_layout::ValueY(l, 80 - 5 * 3)), kRed);
}

// Data that arrives while a print job holds the graph locked shows only after the job: the
// page has the intervals from before it.
TEST_F(GraphPaint, DataArrivingDuringAPrintJobShowsAfterIt) {
  t.Script("PS", Rounds(25));
  Start();
  auto g = Fed(Scale(0, 100, 0), 20);  // stamps at n = 0 (round 1) and n = 20 (round 21)
  HTDATA own = OpenOwn("PS", 0);
  QTemporaryDir dir;
  const std::string pdf = dir.filePath(QStringLiteral("job.pdf")).toStdString();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  g.host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(1)});
  ASSERT_TRUE(g.host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(WaitResults(1));  // round 21 is at the console
  QCoreApplication::sendPostedEvents();
  {
    QPainter p(&printer);
    g.host->Call(tarnctl::CtlMember::PrintCtl,
                 {vzk::ole::Variant::IntPtr(reinterpret_cast<intptr_t>(&p)), vzk::ole::Variant::Int32(1),
                  vzk::ole::Variant::Float(0.75f), vzk::ole::Variant::Float(0)});
  }
  EXPECT_EQ(g.ctrl->IntervalsReceived(), 20);
  g.host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(0)});
  ASSERT_TRUE(g.WaitIntervals(21));
  const testkit::ProgramResult r = testkit::RunProgram({"pdftotext", "-layout", pdf, "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string first = graph_layout::StampText(1010), newer = graph_layout::StampText(1210);
  EXPECT_NE(r.out.find(first), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(newer), std::string::npos) << r.out;
  // After the job the window shows round 21's values at the newest column.
  const QImage img = Grab(g);
  const graph_layout::Layout l = LayoutOf(g);
  EXPECT_EQ(At(img, graph_layout::ColumnX(l, 0), graph_layout::ValueY(l, 10 + 2 * 21)), kDkBlue);
  TDATA_Close(own);
}

}  // namespace
