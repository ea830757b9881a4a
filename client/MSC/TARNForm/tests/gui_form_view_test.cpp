// The form's ranges over a real result: where form rows and their cells go, what a drawing
// of a range shows (the first row only, the window colour around it), and the form's band of
// bars.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "form_bar_graph.h"
#include "form_view_range.h"
#include "grid_test_source.h"
#include "testkit/screenshot.h"
#include "vzkmon/col_def_cstyle.h"

namespace {

// Right and bottom are inclusive, as QRect takes its corner points: R(0, 0, 80, 25) is 81 wide and
// 26 high.
QRect R(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

class FormView : public grid_test::SourceTree {
 protected:
  // Builds one single-metric column for each pair and binds them to src, so Load must come first.
  // The fixture keeps ownership; the returned pointer is good until the test ends.
  CTarnCColDefArray* Columns(const std::vector<std::pair<std::string, long>>& metricsAndWidths) {
    auto cols = std::make_unique<CTarnCColDefArray>();
    for (const auto& [metric, width] : metricsAndWidths) {
      auto c = std::make_unique<CTarnCColDefCStyle>();
      c->SetID(metric);
      c->SetWidth(width);
      c->SetFormatType("CSTYLE");
      auto m = std::make_unique<CTarnCMetricDef>();
      m->SetMetric(metric);
      m->SetType(metric == "PID" ? "LONG" : "STRING");
      m->SetFormat(metric == "PID" ? "%d" : "%s");
      c->GetMetricDefArray()->Add(std::move(m));
      cols->Add(std::move(c));
    }
    // Does not stop the test on failure: the columns are still stored and returned.
    EXPECT_EQ(cols->BindColDefArray(&src, nullptr), 0);
    columns_.push_back(std::move(cols));
    return columns_.back().get();
  }
  static QFont Font() {
    QFont f("Liberation Sans");
    // A size in pixels keeps the text's height independent of the display's resolution.
    f.setPixelSize(11);
    return f;
  }

  // Held by pointer, so a second call to Columns may grow the vector without moving the arrays
  // that earlier ranges use.
  std::vector<std::unique_ptr<CTarnCColDefArray>> columns_;
};

TEST_F(FormView, RowsStackAndCellsFollowTheirWidthsWithTheCornerColumnHidden) {
  Load("columns PID:LONG NAME:STRING:16\nround\n1 init\n");
  // Each cell ends its width after its left edge and the next starts one further: 0 to 80, 81 to
  // 141, 142 to 182. The second range starts at 26 + 26 = 52 and ends at 52 + 20 + 30 = 102.
  CTarnFormViewRange first(Columns({{"PID", 80}, {"NAME", 60}, {"NAME", 40}}), 26, 26, 0);
  CTarnFormViewRange second(Columns({{"PID", 50}}), 20, 30, first.NextTop());
  struct Case {
    const char* what;
    QRect got, want;
  } cases[] = {
      {"heading 0", first.HdgCell(0).Rect(), R(0, 0, 80, 25)},
      {"heading 1", first.HdgCell(1).Rect(), R(81, 0, 141, 25)},
      {"heading 2", first.HdgCell(2).Rect(), R(142, 0, 182, 25)},
      {"value 0", first.DataCell(0).Rect(), R(0, 26, 80, 51)},
      {"value 2", first.DataCell(2).Rect(), R(142, 26, 182, 51)},
      {"heading line", first.HdgLineRect(), R(0, 0, 182, 25)},
      {"value area", first.ValueAreaRect(), R(0, 26, 182, 0x4000)},
      // The corner column lies left of the window.
      {"heading corner", first.HdgCorner().Rect(), R(-18, 0, -1, 25)},
      {"value corner", first.DataCorner().Rect(), R(-18, 26, -1, 51)},
      {"corner column", first.CornerColumnRect(), R(-18, 26, -1, 0x4000)},
      {"second headings", second.HdgCell(0).Rect(), R(0, 52, 50, 71)},
      {"second values", second.DataCell(0).Rect(), R(0, 72, 50, 101)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(second.NextTop(), 102);
  EXPECT_EQ(first.HdgCorner().Background().GetCode(), kTarnColorLtGray);
  EXPECT_FALSE(first.CornerShown());
}

TEST_F(FormView, ADrawingShowsTheFirstRowAndClearsBelowAndRightOfIt) {
  Load("columns PID:LONG NAME:STRING:16\nround\n1 first\n2 second\n3 third\n");
  CTarnFormViewRange range(Columns({{"NAME", 80}}), 20, 20, 0);
  QImage img(200, 120, QImage::Format_RGB32);
  img.fill(Qt::black);  // what is not painted stays black
  {
    // The painter lives in its own block so that it has finished with the image before the pixels
    // are read.
    QPainter p(&img);
    range.Draw(&p, img.rect(), Font(), Font(), &src, 0, 1);
  }
  // Ink in the value cell; below it and right of the headings the window colour alone.
  EXPECT_GT(testkit::ContrastPixels(img, R(2, 22, 78, 38)), 10);
  // Columns 0 to 199 and rows 41 to 119 make 200 * 79 pixels. All must be exactly white: a second
  // data row or an unpainted black spot would lower the count.
  EXPECT_EQ(testkit::PixelsNear(img, R(0, 41, 199, 119), Qt::white, 0), 200 * 79);
  EXPECT_EQ(testkit::PixelsNear(img, R(81, 0, 199, 40), Qt::white, 0), 119 * 41);
}

TEST(FormBarGraph, TheBandRunsFromThreeQuartersOfTheAscentAboveTheCentreToJustBelowIt) {
  // For the first cell the centre is 10 and three quarters of 12 is 9, giving 1 and 11. In the
  // last the centre is 0 and the band starts at -3: it is not cut to a cell too low for it.
  struct Case {
    QRect cell;
    int ascent, top, bottom;
  } cases[] = {{R(0, 0, 100, 20), 12, 1, 11}, {R(0, 40, 100, 70), 8, 49, 56}, {R(5, 0, 50, 1), 4, -3, 1}};
  for (const Case& c : cases) {
    int top = 0, bottom = 0;
    CTarnFormBarGraph::Band(c.cell, c.ascent, &top, &bottom);
    EXPECT_EQ(top, c.top) << c.cell.top();
    EXPECT_EQ(bottom, c.bottom) << c.cell.top();
  }
}

}  // namespace
