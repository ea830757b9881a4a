// A grid window in the real console, logged in to a real QOR whose test agent serves the
// host's ps rows: every cell the grid draws is the field ps printed. Its cells are read the
// two ways the console itself gets at them: the window's pixels (each cell's text drawn as
// QPainter writes the ps field in the grid's data font, read through the control's DataFont
// property), and the window printed through the console's printing to a PDF, whose words
// pdftotext places in the cells of their columns.
#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arrange_fixture.h"
#include "testkit/host_tables.h"
#include "testkit/register_control_modules.h"
#include "vzk/ole/font_object.h"
#include "vzk/ole/property_frame.h"
#include "vzk/ole/variant.h"

namespace {

using arrange_test::ConsoleArrange;
using arrange_test::kWaitMs;

constexpr int kPsRows = 10;
constexpr int kHdgHeight = 22, kDataHeight = 20, kRowHdgWidth = 6;
constexpr int32_t kDispidDataFont = 8;

struct Column {
  const char* id;
  const char* type;
  const char* format;
  int width;
  Qt::Alignment align;  // a column without an alignment of its own: numbers right, texts left
};
// ps -eo pid,ppid,user,comm,rss, each field in a column of its own.
const Column kColumns[] = {{"PID", "LONG", "%d", 60, Qt::AlignRight},
                           {"PPID", "LONG", "%d", 60, Qt::AlignRight},
                           {"USER", "STRING", "%s", 90, Qt::AlignLeft},
                           {"COMM", "STRING", "%s", 140, Qt::AlignLeft},
                           {"RSS", "ULONG", "%lu", 80, Qt::AlignRight}};

class ConsoleGrid : public ConsoleArrange {
 protected:
  void SetUp() override {
    const std::string w = "Windows/ORACLE/W8/Versions/1.0";
    const std::string g = w + "/Controls/G1";
    extra_ = w + ",Name,STRING,Processes of @ROW@\n" + g + ",Type,STRING,GRID\n" + g +
             "/DataObjects/PSROWS,Type,STRING,TABLE\n" + g + ",HdgHeight,LONG," + std::to_string(kHdgHeight) + "\n" + g +
             ",DataHeight,LONG," + std::to_string(kDataHeight) + "\n";
    for (const Column& c : kColumns) {
      const std::string col = g + "/Columns/" + c.id;
      extra_ += col + ",FormatType,STRING,CSTYLE\n" + col + ",Width,LONG," + std::to_string(c.width) + "\n" + col +
                "/Hdg,Text,STRING," + c.id + "\n" + col + "/Data/Metrics/M1,Metric,STRING," + c.id + "\n" + col +
                "/Data/Metrics/M1,Type,STRING," + c.type + "\n" + col + "/Data/Metrics/M1,Format,STRING," + c.format +
                "\n";
    }
    ConsoleArrange::SetUp();
    ASSERT_TRUE(testkit::RegisterControlModules({TARNGRID_MODULE}));
  }

  // Window W8 of the ORACLE entity, started, with the grid's window shown.
  QAbstractScrollArea* OpenGrid(CTarnQXMonDoc** doc) {
    frame_->SetSelectedEntity(CTarnCEntity("QORM", "TA1", "SRV1", "DB1", "ORACLE", "1.0", "", "", ""));
    frame_->SetNextWindow("W8", "ROW=1;");
    ::MonitorHost()->OpenPendingWindow();
    auto* d = dynamic_cast<CTarnQXMonDoc*>(app_->Documents().back());
    if (d == nullptr || d->FirstFrame() == nullptr) return nullptr;
    *doc = d;
    QWidget* w = nullptr;
    if (!QTest::qWaitFor([&] {
          if (!d->FirstFrame()->IsStarted() || d->Items().empty()) return false;
          w = d->Items()[0]->GetInPlaceWindow();
          return w != nullptr && w->isVisible();
        }, kWaitMs))
      return nullptr;
    d->FirstFrame()->SubWindow()->setGeometry(0, 0, 560, kHdgHeight + kDataHeight * kPsRows + 120);
    return qobject_cast<QAbstractScrollArea*>(w);
  }


 public:
  // The left edge of a column and its cell in a data row (-1: the heading row), as the grid
  // lays them out: from the row-heading column on, each its width, without gaps.
  static int Left(int column) {
    int left = kRowHdgWidth;
    for (int c = 0; c < column; ++c) left += kColumns[c].width;
    return left;
  }
  static QRect Cell(int column, int row) {
    const int top = row < 0 ? 0 : kHdgHeight + row * kDataHeight;
    return QRect(Left(column), top, kColumns[column].width, row < 0 ? kHdgHeight : kDataHeight);
  }

 protected:

  // The first cell whose text pixels differ from the ps field written by QPainter in the
  // same font, alignment and rectangle, or "" when every cell shows its field.
  static std::string FirstCellNotDrawnAsItsField(const QImage& grab, const QFont& font,
                                                 const std::vector<std::vector<std::string>>& rows) {
    for (size_t row = 0; row < rows.size(); ++row)
      for (size_t c = 0; c < std::size(kColumns); ++c) {
        const QRect text = Cell(static_cast<int>(c), static_cast<int>(row)).adjusted(3, 3, -3, -3);
        QImage expected(grab.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(text, kColumns[c].align | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(rows[row][c]));
        p.end();
        for (int y = text.top(); y <= text.bottom(); ++y)
          for (int x = text.left(); x <= text.right(); ++x)
            if (grab.pixel(x, y) != expected.pixel(x, y))
              return "row " + std::to_string(row) + " " + kColumns[c].id + " (" + rows[row][c] + ") at " +
                     std::to_string(x) + "," + std::to_string(y);
      }
    return "";
  }
};

struct Word {
  double left = 0, top = 0, right = 0;
  std::string text;
};

std::string Unescaped(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, strlen(from), to);
  return s;
}

// The words of page 1 with their left, top and right edges, as pdftotext places them.
std::vector<Word> PageWords(const std::string& pdf) {
  const testkit::ProgramResult r = testkit::RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"}, 20000);
  EXPECT_EQ(r.status, 0) << r.err;
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
  std::vector<Word> out;
  for (auto it = word.globalMatch(QString::fromStdString(r.out)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                   Unescaped(m.captured(4).toStdString())});
  }
  return out;
}

// The printed grid's rows below its heading row, each cell the words whose middle lies in
// its column, joined by one blank. The page's scale comes from the two left-aligned
// headings, USER and COMM, each written from one pixel inside its cell.
std::vector<std::vector<std::string>> PrintedCells(const std::vector<Word>& words, std::string* why) {
  const auto heading = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "PPID"; });
  if (heading == words.end()) {
    *why = "no heading PPID";
    return {};
  }
  const double hy = heading->top;
  std::vector<Word> hdgs, data;
  for (const Word& w : words) {
    if (std::abs(w.top - hy) < 2) hdgs.push_back(w);
    else if (w.top > hy) data.push_back(w);
  }
  std::sort(hdgs.begin(), hdgs.end(), [](const Word& a, const Word& b) { return a.left < b.left; });
  std::vector<std::string> names;
  for (const Word& w : hdgs) names.push_back(w.text);
  if (names != std::vector<std::string>{"PID", "PPID", "USER", "COMM", "RSS"}) {
    *why = "the heading row holds other words";
    return {};
  }
  const double perPixel = (hdgs[3].left - hdgs[2].left) / (ConsoleGrid::Left(3) - ConsoleGrid::Left(2));
  const double origin = hdgs[2].left - perPixel * (ConsoleGrid::Left(2) + 1);
  std::sort(data.begin(), data.end(),
            [](const Word& a, const Word& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
  std::vector<std::vector<std::string>> rows;
  double rowTop = -100;
  for (const Word& w : data) {
    if (w.top - rowTop >= 2) {
      rows.emplace_back(hdgs.size());
      rowTop = w.top;
    }
    const double middle = ((w.left + w.right) / 2 - origin) / perPixel;
    size_t c = 0;
    while (c + 1 < hdgs.size() && ConsoleGrid::Left(static_cast<int>(c) + 1) <= middle) ++c;
    std::string& cell = rows.back()[c];
    cell += (cell.empty() ? "" : " ") + w.text;
  }
  return rows;
}

// A command's blanks as pdftotext gives them back: runs of them as one.
std::string OneBlank(const std::string& s) {
  std::string out;
  for (char ch : s)
    if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST_F(ConsoleGrid, EveryCellOfAGridWindowOfPsRowsIsTheFieldPsPrinted) {
  testkit::HostTable ps = testkit::PsTable(1);
  ASSERT_GE(ps.rounds.size(), 1u);
  ASSERT_GE(ps.rounds[0].size(), static_cast<size_t>(kPsRows));
  ps.rounds[0].resize(kPsRows);
  const std::vector<std::vector<std::string>>& rows = ps.rounds[0];
  std::ofstream(qor_->AgentDir() + "/PSROWS.script") << "pace 600000\n" << ps.Script();
  frame_->show();
  CTarnQXMonDoc* d = nullptr;
  QAbstractScrollArea* grid = OpenGrid(&d);
  ASSERT_NE(grid, nullptr);
  vzk::ole::Control* control = d->Items()[0]->GetControl();
  ASSERT_NE(control, nullptr);
  vzk::ole::Variant v;
  ASSERT_EQ(vzk::ole::GetProperty(*control, kDispidDataFont, &v), vzk::ole::kOleOk);
  ASSERT_NE(v.AsFont(), nullptr);
  const QFont font = vzk::ole::ToQFont(*v.AsFont());

  // The window's pixels, once the rows are drawn: every cell's text is its field.
  QWidget* viewport = grid->viewport();
  QImage grab;
  std::string differs = "nothing drawn";
  ASSERT_TRUE(QTest::qWaitFor([&] {
    grab = QImage(viewport->size(), QImage::Format_RGB32);
    viewport->render(&grab);
    differs = FirstCellNotDrawnAsItsField(grab, font, rows);
    return differs.empty();
  }, kWaitMs)) << differs << ", font " << font.toString().toStdString();
  // The data cells keep the default border, light grey lines at their right and bottom on
  // white; the heading cells and row headings are raised grey cells with black lower edges.
  for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
    const QRect cell = Cell(c, 4);
    EXPECT_EQ(grab.pixelColor(cell.right(), cell.top() + 2), QColor(192, 192, 192)) << c;
    EXPECT_EQ(grab.pixelColor(cell.left() + 2, cell.bottom()), QColor(192, 192, 192)) << c;
    EXPECT_EQ(grab.pixelColor(cell.left() + 1, cell.top() + 1), QColor(Qt::white)) << c;
    EXPECT_EQ(grab.pixelColor(cell.left() + 2, Cell(c, -1).bottom()), QColor(Qt::black)) << c;
    EXPECT_EQ(grab.pixelColor(cell.left() + 2, Cell(c, -1).top() + 3), QColor(192, 192, 192)) << c;
  }
  EXPECT_EQ(grab.pixelColor(2, Cell(0, 4).top() + 5), QColor(192, 192, 192));

  // Printed by the console, the grid writes the same texts into the PDF's cells.
  const std::string pdf = Path("grid.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    d->FirstView()->PrintTo(&printer);
  }
  std::string why;
  const std::vector<std::vector<std::string>> printed = PrintedCells(PageWords(pdf), &why);
  ASSERT_EQ(printed.size(), rows.size()) << why;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> expected = rows[r];
    for (std::string& f : expected) f = OneBlank(f);
    EXPECT_EQ(printed[r], expected) << "row " << r;
  }
}

}  // namespace
