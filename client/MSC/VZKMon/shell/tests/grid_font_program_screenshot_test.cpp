// The console's default font on a new grid, in the real console on a real X server: the
// program from a test tree whose console database beside it sets Options/Font, logged in from
// its command line to a real QOR whose test agent serves the host's ps rows, opens a grid
// window from the window file named with -W. Every cell of the grid on the screen is its ps
// field as QPainter writes it in that font (the headings in its bold), and not as the grid's
// own default font would write it. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "testkit/host_tables.h"
#include "testkit/screenshot.h"
#include "vzk/ole/font_object.h"
#include "vzk/ole/property_frame.h"
#include "window_program.h"

namespace {

constexpr int kPsRows = 8;
constexpr int kHdgHeight = 22, kDataHeight = 20, kRowHdgWidth = 6;
// Far from the grid's own Arial of 8 points: a fixed-pitch face, larger.
constexpr const char* kFace = "Liberation Mono";
constexpr int kPoints = 9;

struct Column {
  const char* id;
  const char* type;
  int width;
  Qt::Alignment align;  // numbers right, texts left
};
const Column kColumns[] = {{"PID", "LONG", 60, Qt::AlignRight},
                           {"USER", "STRING", 90, Qt::AlignLeft},
                           {"COMM", "STRING", 160, Qt::AlignLeft}};
constexpr size_t kFields[] = {0, 2, 3};  // of pid, ppid, user, comm, rss

class GridFontProgram : public vzkmon_test::WindowProgram {};

QFont FontOf(const std::string& face, int points, int16_t weight) {
  vzk::ole::FontDesc d;
  d.face = face;
  d.size = int64_t{points} * vzk::ole::kFontSizeUnit;
  d.weight = weight;
  return vzk::ole::ToQFont(vzk::ole::FontObject(d));
}

// A cell of a column in a data row (-1: the heading row), from the grid's top-left corner.
QRect Cell(size_t column, int row) {
  int left = kRowHdgWidth;
  for (size_t c = 0; c < column; ++c) left += kColumns[c].width;
  return QRect(left, row < 0 ? 0 : kHdgHeight + row * kDataHeight, kColumns[column].width,
               row < 0 ? kHdgHeight : kDataHeight);
}

// The rectangle a cell's text is written in, and that text as QPainter writes it there, black
// on white in the font: a heading one pixel inside its cell, a data text three.
struct CellText {
  QRect rect;
  QImage pixels;
};
CellText Written(size_t column, int row, const std::string& text, const QFont& font) {
  CellText out;
  out.rect = Cell(column, row).adjusted(row < 0 ? 1 : 3, row < 0 ? 1 : 3, row < 0 ? -1 : -3, row < 0 ? -1 : -3);
  out.pixels = QImage(out.rect.size(), QImage::Format_RGB32);
  out.pixels.fill(row < 0 ? QColor(192, 192, 192) : QColor(Qt::white));
  QPainter p(&out.pixels);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(QPoint(0, 0), out.rect.size()), kColumns[column].align | Qt::AlignVCenter | Qt::TextSingleLine,
             QString::fromStdString(text));
  return out;
}

// Whether the screen shows the text's pixels with its rectangle's corner at `at`.
bool ShowsAt(const QImage& screen, const CellText& t, QPoint at) {
  if (!screen.rect().contains(QRect(at, t.pixels.size()))) return false;
  for (int y = 0; y < t.pixels.height(); ++y)
    for (int x = 0; x < t.pixels.width(); ++x)
      if ((screen.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (t.pixels.pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

// The grid's top-left corners in `area` at which each cell shows its text in `hdg` and `data`.
std::vector<QPoint> GridsShowing(const QImage& screen, const QRect& area, const QFont& hdg, const QFont& data,
                                 const std::vector<std::vector<std::string>>& rows) {
  std::vector<CellText> cells;
  for (size_t c = 0; c < std::size(kColumns); ++c) {
    cells.push_back(Written(c, -1, kColumns[c].id, hdg));
    for (size_t r = 0; r < rows.size(); ++r)
      cells.push_back(Written(c, static_cast<int>(r), rows[r][kFields[c]], data));
  }
  // The first ink of the first row's command (column 2, after its heading) places the grid;
  // every cell must then agree.
  const CellText& anchor = cells[2 * (rows.size() + 1) + 1];
  QPoint ink(-1, -1);
  for (int y = 0; y < anchor.pixels.height() && ink.x() < 0; ++y)
    for (int x = 0; x < anchor.pixels.width(); ++x)
      if (qGray(anchor.pixels.pixel(x, y)) < 128) {
        ink = QPoint(x, y);
        break;
      }
  std::vector<QPoint> found;
  if (ink.x() < 0) return found;
  const QRect on = area.intersected(screen.rect());
  for (int y = on.top(); y <= on.bottom(); ++y)
    for (int x = on.left(); x <= on.right(); ++x) {
      if ((screen.pixel(x, y) & 0xFFFFFF) != (anchor.pixels.pixel(ink.x(), ink.y()) & 0xFFFFFF)) continue;
      const QPoint grid = QPoint(x, y) - ink - anchor.rect.topLeft();
      if (std::all_of(cells.begin(), cells.end(),
                      [&](const CellText& t) { return ShowsAt(screen, t, grid + t.rect.topLeft()); }))
        found.push_back(grid);
    }
  return found;
}

TEST_F(GridFontProgram, ANewGridWritesItsCellsInTheConsolesDefaultFont) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::HostTable ps = testkit::PsTable(1);
  ASSERT_GE(ps.rounds.size(), 1u);
  ASSERT_GE(ps.rounds[0].size(), static_cast<size_t>(kPsRows));
  ps.rounds[0].resize(kPsRows);
  const std::vector<std::vector<std::string>>& rows = ps.rounds[0];
  // The agent's rows, which the window's grid shows.
  ASSERT_NO_FATAL_FAILURE(StartQor(57, "PSROWS", "pace 600000\n" + ps.Script(), TARNGRID_MODULE));

  const std::string w = "Windows/ORACLE/W8/Versions/1.0";
  const std::string g = w + "/Controls/G1";
  std::string defs = w + ",Name,STRING,Processes\n" + w + ",WindowWidth,LONG,420\n" + w + ",WindowHeight,LONG,320\n" +
                     g + ",Type,STRING,GRID\n" + g + "/DataObjects/PSROWS,Type,STRING,TABLE\n" + g + ",HdgHeight,LONG," +
                     std::to_string(kHdgHeight) + "\n" + g + ",DataHeight,LONG," + std::to_string(kDataHeight) + "\n";
  for (const Column& c : kColumns) {
    const std::string col = g + "/Columns/" + c.id;
    defs += col + ",FormatType,STRING,CSTYLE\n" + col + ",Width,LONG," + std::to_string(c.width) + "\n" + col +
            "/Hdg,Text,STRING," + c.id + "\n" + col + "/Data/Metrics/M1,Metric,STRING," + c.id + "\n" + col +
            "/Data/Metrics/M1,Type,STRING," + c.type + "\n" + col + "/Data/Metrics/M1,Format,STRING,%" +
            (std::string(c.type) == "LONG" ? "d" : "s") + "\n";
  }
  ASSERT_NO_FATAL_FAILURE(Configure(
      "Options/Font,FaceName,STRING," + std::string(kFace) + "\n\t\t,Height,LONG,-12\n\t\t,Weight,LONG,400\n"
      "\t\t,Italic,LONG,0\n\t\t,Strikeout,LONG,0\n\t\t,Underline,LONG,0\n\t\t,PointSize,LONG," +
      std::to_string(kPoints) + "\n" + defs));
  ASSERT_NO_FATAL_FAILURE(StartConsole("W8", "PSROWS"));
  const QRect frame = console_.window;

  const QFont data = FontOf(kFace, kPoints, 400), heading = FontOf(kFace, kPoints, 700);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_grid_default_font.png";
  QImage img;
  std::vector<QPoint> grids;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    grids = GridsShowing(i, frame, heading, data, rows);
    return grids.size() == 1;
  }, 60000)) << shot << ": no grid of " << kPsRows << " rows in " << kFace << " " << kPoints << " points in "
             << testkit::RectText(frame);
  // The same rows in the grid's own default font are not what the screen shows.
  const QFont arial8 = FontOf("Arial", 8, 400);
  EXPECT_NE(data.family(), arial8.family());
  EXPECT_TRUE(GridsShowing(img, frame, FontOf("Arial", 8, 700), arial8, rows).empty());
  std::printf("screenshot: %s\n", shot.c_str());

  EndConsole();
}

}  // namespace
