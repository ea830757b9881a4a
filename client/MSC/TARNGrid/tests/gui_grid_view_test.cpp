// The grid's view model over a real result: its layout, the texts of its cells by type and
// format, the highlight states and the selection blend read back from a drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "grid_test_source.h"
#include "grid_view_range.h"
#include "vzkmon/col_def_cstyle.h"

namespace {

using grid_test::SourceTree;

class GridView : public SourceTree {
 protected:
  // A CSTYLE column showing one metric; heading text hdg ("" for the metric's label).
  CTarnCColDefCStyle* Text(const std::string& id, long width, const std::string& metric, const std::string& type,
                           const std::string& format, const std::string& hdg = "", long blank = 0) {
    auto c = std::make_unique<CTarnCColDefCStyle>();
    c->SetID(id);
    c->SetWidth(width);
    c->SetFormatType("CSTYLE");
    c->GetColHdgDef()->SetText(hdg);
    // The border a column's load gives when none is defined.
    c->GetBorder()->SetColorName(2, "LTGRAY");
    c->GetBorder()->SetColorName(4, "LTGRAY");
    auto m = std::make_unique<CTarnCMetricDef>();
    m->SetMetric(metric);
    m->SetType(type);
    m->SetFormat(format);
    m->SetBlankWhenZero(blank);
    c->GetMetricDefArray()->Add(std::move(m));
    CTarnCColDefCStyle* p = c.get();
    cols.Add(std::move(c));
    return p;
  }
  void Bind() { ASSERT_EQ(cols.BindColDefArray(&src, nullptr), 0); }

  static QFont Font(int weight) {
    QFont f("Liberation Sans");
    f.setPixelSize(11);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
  }
  QImage Draw(CTarnGridViewRange& view, int w = 400, int h = 200) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const QRect all(0, 0, w, h);
    EXPECT_EQ(view.Draw(&p, all, all, Font(700), Font(400), &src, src.GetRowCount(), 0, 0, false, 0), 1);
    return img;
  }

  CTarnCColDefArray cols;
};

QRect R(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

TEST_F(GridView, LayoutOfTitleCornerHeadingsAndData) {
  Load("columns PID:LONG NAME:STRING:16\nround\n1 init\n");
  Text("C1", 50, "PID", "LONG", "%d", "NULL");
  Text("C2", 70, "NAME", "STRING", "%s");
  Text("C3", 30, "NAME", "STRING", "%s", "Name\\nhere");
  Bind();
  CTarnGridViewRange view(&cols, 26, 20, 1, "Processes");
  // The title is three quarters of a caption high.
  const int t = static_cast<int>(0.75 * CTarnGridViewRange::kCaptionHeight);
  EXPECT_EQ(view.TitleRect(), R(0, 0, 16384, t - 1));
  EXPECT_EQ(view.Corner().Rect(), R(0, t, 5, t + 25));
  EXPECT_EQ(view.RowHdgTemplate().Rect(), R(0, t + 26, 5, t + 45));
  EXPECT_EQ(view.RowHdgColRect(), R(0, t + 26, 5, 16384));
  EXPECT_EQ(view.HdgCell(0).Rect(), R(6, t, 55, t + 25));
  EXPECT_EQ(view.HdgCell(1).Rect(), R(56, t, 125, t + 25));
  EXPECT_EQ(view.HdgCell(2).Rect(), R(126, t, 155, t + 25));
  EXPECT_EQ(view.DataCell(1).Rect(), R(56, t + 26, 125, t + 45));
  EXPECT_EQ(view.HdgRowRect(), R(6, t, 155, t + 25));
  EXPECT_EQ(view.DataAreaRect(), R(6, t + 26, 155, 16384));
  EXPECT_EQ(view.ColumnWidth(1), 70);
  EXPECT_EQ(view.HdgHeight(), 26);
  EXPECT_EQ(view.RowPitch(), 20);
  // Headings: "NULL" is empty, an empty text takes the first metric's label.
  EXPECT_EQ(view.HdgCell(0).Text(), "");
  EXPECT_EQ(view.HdgCell(1).Text(), "NAME");  // the label binding copied from the dictionary
  EXPECT_EQ(view.HdgCell(2).Text(), "Name\\nhere");

  // Hiding the row headings moves everything left by their width; showing moves it back.
  view.ShowRowHeadings(false);
  EXPECT_EQ(view.Corner().Rect(), R(-6, t, -1, t + 25));
  EXPECT_EQ(view.HdgCell(0).Rect(), R(0, t, 49, t + 25));
  EXPECT_EQ(view.DataAreaRect(), R(0, t + 26, 149, 16384));
  view.ShowRowHeadings(false);
  EXPECT_EQ(view.HdgCell(0).Rect().left(), 0);
  view.ShowRowHeadings(true);
  EXPECT_EQ(view.HdgCell(0).Rect(), R(6, t, 55, t + 25));

  // Without a title the grid starts at the top; the highlight column is found without case.
  CTarnGridViewRange plain(&cols, 26, 20, 0, "");
  EXPECT_TRUE(plain.TitleRect().isNull());
  EXPECT_EQ(plain.Corner().Rect(), R(0, 0, 5, 25));
  plain.SetHighlightColumn("c2");
  EXPECT_EQ(plain.HighlightColumn(), 1);
  plain.SetHighlightColumn("C9");
  EXPECT_EQ(plain.HighlightColumn(), -1);
}

TEST_F(GridView, EachTypeIsWrittenWithItsFormat) {
  Load("columns K:STRING:8 S:SHORT US:USHORT L:LONG UL:ULONG F:FLOAT D:DOUBLE C:CHAR UC:UCHAR T:TIME_T "
       "STR:STRING:12\nround\n"
       "a -3 65535 -70000 4000000000 1.5 -2.25 A 200 86400 hello\n"
       "b 0 0 0 0 0 0 0x0 0x0 0 ''\n");
  const struct {
    const char* metric;
    const char* type;
    const char* format;
    long blank;
    const char* row0;
    const char* row1;
  } cases[] = {
      {"S", "SHORT", "%5d", 0, "   -3", "    0"},
      {"US", "USHORT", "%u", 1, "65535", " "},
      {"L", "LONG", "%d KB", 1, "-70000 KB", " "},
      {"UL", "ULONG", "%lu", 0, "4000000000", "0"},
      {"F", "FLOAT", "%.2f", 1, "1.50", " "},
      {"D", "DOUBLE", "%.1f%%", 0, "-2.2%", "0.0%"},
      {"C", "CHAR", "%d", 1, "65", "0"},  // BlankWhenZero is for the numeric types only
      {"UC", "UCHAR", "%u", 0, "200", "0"},
      {"STR", "STRING", "[%s]", 0, "[hello]", "[]"},
      {"T", "TIME_T", "%s", 0, nullptr, ""},  // 0 is no time: empty
  };
  for (const auto& c : cases) Text(c.metric, 60, c.metric, c.type, c.format, "", c.blank);
  Bind();
  CTarnGridViewRange view(&cols, 20, 20, 0, "");
  for (int i = 0; i < view.ColumnCount(); ++i) {
    const auto& c = cases[i];
    if (c.row0 != nullptr) {
      EXPECT_EQ(view.DataCell(i).Text(&src, 0), c.row0) << c.metric;
    }
    EXPECT_EQ(view.DataCell(i).Text(&src, 1), c.row1) << c.metric;
  }
  // A time is the local ctime text without its line feed.
  const time_t day = 86400;
  char buf[64];
  struct tm tm {};
  localtime_r(&day, &tm);
  std::string ctimeText = asctime_r(&tm, buf);
  ctimeText.pop_back();
  EXPECT_EQ(view.DataCell(9).Text(&src, 0), ctimeText);
  // Outside the rows nothing is read.
  EXPECT_EQ(view.DataCell(0).Text(&src, 2), "");
}

// A key finds the first row of its text among the rows last handed to the view, and none
// once the rows are gone.
TEST_F(GridView, AKeyFindsTheFirstRowOfItsTextAmongTheRowsLastGiven) {
  Load("columns K:STRING:8 N:LONG V:LONG\nkeys K N\nround\na 1 10\nb 2 20\na 1 30\nc 3 40\n");
  Text("K", 60, "K", "STRING", "%s");
  Text("V", 60, "V", "LONG", "%d");
  Bind();
  CTarnGridViewRange view(&cols, 20, 20, 0, "");
  EXPECT_EQ(view.RowOfKey("a:1"), -1);
  view.IndexKeys(&src);
  const struct {
    const char* key;
    long row;
  } cases[] = {{"a:1", 0}, {"b:2", 1}, {"c:3", 3}, {"c:4", -1}, {"a", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(view.RowOfKey(c.key), c.row) << c.key;
  view.IndexKeys(nullptr);
  EXPECT_EQ(view.RowOfKey("a:1"), -1);
}

TEST_F(GridView, HighlightStatesAndTheSelectionBlend) {
  Load("columns K:STRING:8 STATE:LONG\nkeys K\nround\na -5\nb 1\nc 2\nd 0\n");
  Text("K", 60, "K", "STRING", "%s");
  Text("STATE", 60, "STATE", "LONG", "%d");
  Bind();
  CTarnGridViewRange view(&cols, 20, 20, 0, "");
  view.SetHighlightColumn("STATE");
  view.IndexKeys(&src);
  const long expected[] = {-1, 1, 0, 0};
  for (long row = 0; row < 4; ++row) EXPECT_EQ(view.DataCell(1).GetHighlightState(&src, row), expected[row]);
  EXPECT_EQ(view.DataCell(0).GetHighlightState(&src, 0), 0);  // "a" reads as 0

  // Selecting a key that no row has leaves none selected; "c" is row 2.
  EXPECT_TRUE(view.SelectRow(0, "zz", true).isNull());
  EXPECT_EQ(view.SelectedRowKey(), "");
  EXPECT_EQ(view.SelectRow(0, "c", true), R(0, 60, 16384, 79));
  EXPECT_EQ(view.RowOfKey("c"), 2);

  const QImage img = Draw(view);
  auto at = [&](int x, int y) { return img.pixelColor(x, y); };
  // Row headings: light red for -1, light yellow for 1, grey otherwise.
  EXPECT_EQ(at(3, 30), QColor(255, 0, 0));
  EXPECT_EQ(at(3, 50), QColor(255, 255, 0));
  EXPECT_EQ(at(3, 90), QColor(192, 192, 192));
  // The selected row moves each channel a quarter toward (127, 127, 255): white becomes
  // 255 + (64 × (127 − 255)) / 256 = 223, grey 192 becomes 175 and 207.
  const auto blend = [](int c, int t) { return c + static_cast<int>(std::floor(64.0 * (t - c) / 256.0)); };
  EXPECT_EQ(at(40, 72), QColor(blend(255, 127), blend(255, 127), blend(255, 255)));
  EXPECT_EQ(at(3, 72), QColor(blend(192, 127), blend(192, 127), blend(192, 255)));
  EXPECT_EQ(at(40, 92), QColor(Qt::white));  // the row below is not selected
  // Cells keep the default border: light grey right and bottom lines on white.
  EXPECT_EQ(at(65, 30), QColor(192, 192, 192));
  EXPECT_EQ(at(40, 39), QColor(192, 192, 192));
  EXPECT_EQ(at(40, 20), QColor(Qt::white));
  // Heading cells look raised: black bottom and right edges, white top.
  EXPECT_EQ(at(40, 19), QColor(Qt::black));
  EXPECT_EQ(at(40, 0), QColor(Qt::white));
  EXPECT_EQ(at(30, 10), QColor(192, 192, 192));
  // Right of the last column and below the last row the window is white.
  EXPECT_EQ(at(300, 10), QColor(Qt::white));
  EXPECT_EQ(at(3, 150), QColor(Qt::white));
}

}  // namespace
