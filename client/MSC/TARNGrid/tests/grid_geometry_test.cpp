// The grid's arithmetic without a window: page targets, the scroll steps, the hit tests of
// cells and resize zones, the resizes, and the keys that scroll.
#include <gtest/gtest.h>

#include <set>

#include "grid_scroll.h"
#include "grid_view_range.h"
#include "vzkmon/col_def_cstyle.h"

namespace {


// Each test starts with an empty cols, fills it through View and works on plain rectangles. The
// row headings are 6 pixels wide at first, which is why the first column starts at x 6 below.
class GridGeometry : public ::testing::Test {
 protected:
  // Columns of these widths under a heading row of 22 pixels, rows of 20, no title.
  std::unique_ptr<CTarnGridViewRange> View(const std::vector<long>& widths, long title = 0) {
    // Adds to what cols already holds: a second View call in one test builds its view over the
    // earlier columns and the new ones.
    for (size_t i = 0; i < widths.size(); ++i) {
      auto c = std::make_unique<CTarnCColDefCStyle>();
      c->SetID("C" + std::to_string(i));
      c->SetWidth(widths[i]);
      c->SetFormatType("CSTYLE");
      c->GetColHdgDef()->SetText("H" + std::to_string(i));
      cols.Add(std::move(c));
    }
    return std::make_unique<CTarnGridViewRange>(&cols, 22, 20, title, "T");
  }
  CTarnCColDefArray cols;
};

TEST_F(GridGeometry, VerticalRangeAndPageTargets) {
  auto view = View({50});
  // A client of ten row pitches.
  const QRect client(0, 0, 300, 200);
  // An empty grid and one of a single row both report 0 to 1; with 30 rows the maximum is the last
  // row's index, 29.
  for (long n : {0L, 1L}) {
    CTarnGridScroll s;
    s.Recalc(view.get(), client, n);
    EXPECT_EQ(s.VertMin(), 0) << n;
    EXPECT_EQ(s.VertMax(), 1) << n;
  }
  CTarnGridScroll s;
  s.Recalc(view.get(), client, 30);
  EXPECT_EQ(s.VertMax(), 29);
  // The 200 pixels less the heading of 22 hold eight whole rows of 20, so the page from row 0 aims
  // at row 8.
  EXPECT_EQ(s.PageDown(), 8);
  // A refresh of the data at the same place keeps the targets.
  s.Recalc(view.get(), client, 30);
  s.Recalc(view.get(), client, 30);
  EXPECT_EQ(s.PageDown(), 8);
  EXPECT_EQ(s.Scroll(view.get(), client, 30, true, GridScrollCode::kPageDown).kind, GridScrollStep::kRepaint);
  EXPECT_EQ(s.FirstRow(), 8);
  EXPECT_EQ(s.PageDown(), 16);
  s.Scroll(view.get(), client, 30, true, GridScrollCode::kPageDown);
  EXPECT_EQ(s.FirstRow(), 16);
  s.Scroll(view.get(), client, 30, true, GridScrollCode::kBottom);
  EXPECT_EQ(s.FirstRow(), 29);
  // At the last row a page down stays.
  EXPECT_EQ(s.Scroll(view.get(), client, 30, true, GridScrollCode::kPageDown).kind, GridScrollStep::kNone);

  auto fresh = View({50});
  CTarnGridScroll up;
  // Set before Recalc, so that the targets are worked out from row 1. A whole page up would pass
  // row 0, and the target stops there.
  up.SetFirstRow(1);
  up.Recalc(fresh.get(), client, 30);
  EXPECT_EQ(up.PageUp(), 0);
  up.Scroll(fresh.get(), client, 30, true, GridScrollCode::kPageUp);
  EXPECT_EQ(up.FirstRow(), 0);
  EXPECT_EQ(up.Scroll(fresh.get(), client, 30, true, GridScrollCode::kPageUp).kind, GridScrollStep::kNone);
}

TEST_F(GridGeometry, HorizontalPageStepsNeverStopTwiceOnOneColumn) {
  auto view = View({50, 70, 40, 90, 30, 60, 50, 80, 20, 45});
  const QRect client(0, 0, 160, 200);
  CTarnGridScroll s;
  s.Recalc(view.get(), client, 5);
  EXPECT_EQ(s.HorzMax(), 9);
  std::vector<int> firsts{0};
  // Ends at the first step that isn't a reposition, expected at the last column. A step that kept
  // reporting one without moving would leave this loop running instead of failing the test.
  while (s.Scroll(view.get(), client, 5, false, GridScrollCode::kPageDown).kind == GridScrollStep::kReposition)
    firsts.push_back(s.FirstColumn());
  EXPECT_EQ(firsts.back(), 9);
  for (size_t i = 1; i < firsts.size(); ++i) EXPECT_GT(firsts[i], firsts[i - 1]) << "step " << i;
  // The first column shown sits at the data area's left, the earlier ones side by side left
  // of it.
  EXPECT_EQ(view->DataCell(9).Rect().left(), 6);
  // QRect's right is the last pixel inside, so 5 means column 8 touches column 9 at 6; being 20
  // wide, it lies at -14 to 5.
  EXPECT_EQ(view->DataCell(8).Rect().right(), 5);
  std::vector<int> back{s.FirstColumn()};
  while (s.Scroll(view.get(), client, 5, false, GridScrollCode::kPageUp).kind == GridScrollStep::kReposition)
    back.push_back(s.FirstColumn());
  EXPECT_EQ(back.back(), 0);
  for (size_t i = 1; i < back.size(); ++i) EXPECT_LT(back[i], back[i - 1]) << "step " << i;
  EXPECT_EQ(view->DataCell(0).Rect().left(), 6);
}

TEST_F(GridGeometry, LineStepsMoveByTheColumnOrRow) {
  auto view = View({50, 70, 40});
  const QRect client(0, 0, 100, 200);
  CTarnGridScroll s;
  s.Recalc(view.get(), client, 12);
  // The cases run in order on one scroll state, so each starts where the one before left off. A
  // line step reports how far the picture moves: -50 and -70 are the widths of the columns that
  // leave, 20 is the row pitch. The other kinds report no distance.
  struct Case {
    bool vertical;
    GridScrollCode code;
    GridScrollStep::Kind kind;
    int dx, dy, firstRow, firstColumn;
  } cases[] = {
      {false, GridScrollCode::kLineUp, GridScrollStep::kNone, 0, 0, 0, 0},
      {false, GridScrollCode::kLineDown, GridScrollStep::kLine, -50, 0, 0, 1},
      {false, GridScrollCode::kLineDown, GridScrollStep::kLine, -70, 0, 0, 2},
      {false, GridScrollCode::kLineDown, GridScrollStep::kNone, 0, 0, 0, 2},
      {false, GridScrollCode::kLineUp, GridScrollStep::kLine, 70, 0, 0, 1},
      {true, GridScrollCode::kLineUp, GridScrollStep::kNone, 0, 0, 0, 1},
      {true, GridScrollCode::kLineDown, GridScrollStep::kLine, 0, -20, 1, 1},
      {true, GridScrollCode::kLineUp, GridScrollStep::kLine, 0, 20, 0, 1},
      {true, GridScrollCode::kBottom, GridScrollStep::kRepaint, 0, 0, 11, 1},
      {true, GridScrollCode::kLineDown, GridScrollStep::kNone, 0, 0, 11, 1},
      {false, GridScrollCode::kTop, GridScrollStep::kReposition, 0, 0, 11, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    const GridScrollStep step = s.Scroll(view.get(), client, 12, c.vertical, c.code);
    EXPECT_EQ(step.kind, c.kind) << "case " << i;
    EXPECT_EQ(step.dx, c.dx) << "case " << i;
    EXPECT_EQ(step.dy, c.dy) << "case " << i;
    EXPECT_EQ(s.FirstRow(), c.firstRow) << "case " << i;
    EXPECT_EQ(s.FirstColumn(), c.firstColumn) << "case " << i;
    // The scroll also moves the view's rectangles: after every step, vertical ones too, the first
    // column shown stands at x 6.
    EXPECT_EQ(view->HdgCell(s.FirstColumn()).Rect().left(), 6) << "case " << i;
    ++i;
  }
}

TEST_F(GridGeometry, ThumbIsFollowedOnlyWhenTheDragEnds) {
  auto view = View({50, 70, 40});
  const QRect client(0, 0, 100, 200);
  CTarnGridScroll s;
  s.Recalc(view.get(), client, 30);
  // Tracking only remembers the position: the first row stays 0 through 3, 9 and 14, and the last
  // of them counts at the end.
  for (int pos : {3, 9, 14}) {
    EXPECT_EQ(s.Scroll(view.get(), client, 30, true, GridScrollCode::kThumbTrack, pos).kind, GridScrollStep::kNone);
    EXPECT_EQ(s.FirstRow(), 0);
  }
  EXPECT_TRUE(s.ThumbTracking());
  EXPECT_EQ(s.Scroll(view.get(), client, 30, true, GridScrollCode::kEndScroll).kind, GridScrollStep::kRepaint);
  EXPECT_EQ(s.FirstRow(), 14);
  EXPECT_FALSE(s.ThumbTracking());
  // An end without a drag changes nothing.
  EXPECT_EQ(s.Scroll(view.get(), client, 30, true, GridScrollCode::kEndScroll).kind, GridScrollStep::kNone);
  s.Scroll(view.get(), client, 30, false, GridScrollCode::kThumbPosition, 2);
  EXPECT_EQ(s.FirstColumn(), 0);
  EXPECT_EQ(s.Scroll(view.get(), client, 30, false, GridScrollCode::kEndScroll).kind, GridScrollStep::kReposition);
  EXPECT_EQ(s.FirstColumn(), 2);
}

// Ctrl turns Left and Right from paging sideways into vertical jumps to the top and bottom. With
// Ctrl, Up goes to the bottom and Down to the top.
TEST_F(GridGeometry, KeyTable) {
  struct Case {
    int key;
    bool ctrl;
    bool vertical;
    GridScrollCode code;
  } cases[] = {
      {Qt::Key_PageUp, false, true, GridScrollCode::kPageUp},   {Qt::Key_PageDown, false, true, GridScrollCode::kPageDown},
      {Qt::Key_End, false, true, GridScrollCode::kBottom},      {Qt::Key_Home, false, true, GridScrollCode::kTop},
      {Qt::Key_Left, false, false, GridScrollCode::kPageUp},    {Qt::Key_Left, true, true, GridScrollCode::kTop},
      {Qt::Key_Right, false, false, GridScrollCode::kPageDown}, {Qt::Key_Right, true, true, GridScrollCode::kBottom},
      {Qt::Key_Up, false, true, GridScrollCode::kLineUp},       {Qt::Key_Up, true, true, GridScrollCode::kBottom},
      {Qt::Key_Down, false, true, GridScrollCode::kLineDown},   {Qt::Key_Down, true, true, GridScrollCode::kTop},
  };
  for (const Case& c : cases) {
    // Both outputs start with a value the case doesn't expect, kEndScroll being in no case, so one
    // left unset fails.
    bool vertical = !c.vertical;
    GridScrollCode code = GridScrollCode::kEndScroll;
    ASSERT_TRUE(GridKeyScroll(c.key, c.ctrl, &vertical, &code)) << c.key;
    EXPECT_EQ(vertical, c.vertical) << c.key << " ctrl " << c.ctrl;
    EXPECT_EQ(code, c.code) << c.key << " ctrl " << c.ctrl;
  }
  bool v = false;
  GridScrollCode code;
  EXPECT_FALSE(GridKeyScroll(Qt::Key_A, false, &v, &code));
  EXPECT_FALSE(GridKeyScroll(Qt::Key_Return, true, &v, &code));
}

// Kinds: 0 nothing, 1 the corner, 2 a column heading, 3 a row heading, 4 data. A row or column
// that doesn't apply, or isn't there, is -1.
TEST_F(GridGeometry, CellHitKinds) {
  // Corner 0..5 x 0..21; row headings from y 22, 20 a row; columns 6..55, 56..125.
  auto view = View({50, 70});
  const QRect client(0, 0, 300, 120);
  // r is the first row shown, f the first column looked at. Point (100, 45) with r 2 is (45 - 22)
  // / 20 = 1 row down, so row 3, and x 100 lies in column 1. Below the client the kind stays and
  // only the row is lost.
  struct Case {
    QPoint p;
    long r;
    int f;
    int kind;
    long row;
    int column;
  } cases[] = {
      {{2, 10}, 0, 0, 1, -1, -1},     {{5, 21}, 0, 0, 1, -1, -1},    // corner, its last pixel
      {{3, 22}, 0, 0, 3, 0, -1},      {{3, 61}, 0, 0, 3, 1, -1},     // row headings 0 and 1
      {{3, 62}, 4, 0, 3, 6, -1},      {{3, 62}, 0, 0, 3, 2, -1},     // from a first row on
      {{3, 130}, 0, 0, 3, -1, -1},    {{3, 62}, 0, 0, 3, 2, -1},     // below the client: none
      {{30, 5}, 0, 0, 2, -1, 0},      {{56, 5}, 0, 0, 2, -1, 1},     // column headings
      {{200, 5}, 0, 0, 0, -1, -1},    {{30, 30}, 0, 0, 4, 0, 0},     // right of the last; data
      {{100, 45}, 2, 0, 4, 3, 1},     {{200, 45}, 0, 0, 0, -1, -1},  // data, right of the columns
      {{30, 500}, 0, 0, 4, -1, 0},    {{30, 5}, 0, 1, 2, -1, -1},    // below the client; f skips
  };
  int i = 0;
  for (const Case& c : cases) {
    const auto hit = view->HitTestCell(client, c.p, 10, c.r, c.f);
    EXPECT_EQ(hit.kind, c.kind) << "case " << i;
    EXPECT_EQ(hit.row, c.row) << "case " << i;
    EXPECT_EQ(hit.column, c.column) << "case " << i;
    ++i;
  }
  // The title bar is outside every cell.
  auto titled = View({50}, 1);
  // Without a title a point this high is a column heading, as at (30, 5) above.
  EXPECT_EQ(titled->HitTestCell(client, {30, 2}, 10, 0, 0).kind, 0);
}

TEST_F(GridGeometry, ResizeZones) {
  // Column 2 is 2 pixels wide: its right edge is at 128, column 1's at 126.
  auto view = View({50, 70, 2, 40});
  const QRect client(0, 0, 300, 120);
  // A zone reaches five pixels from its edge: 61 still takes column 0's edge at 56, 62 doesn't.
  // Codes: 1 heading height, 2 row-heading width, 3 a column's width, 5 the row pitch. Code 4
  // names the column before a narrow one: 124 and 128 give column 1, 123 and 131 column 2. limit
  // is the left or top of the resized item, such as 56 for column 1 and 42 for row 1.
  struct Case {
    QPoint p;
    int code;
    long index;
    int limit;
  } cases[] = {
      // The heading height (edge 22) comes first, then the row-heading width (edge 6), which
      // takes the whole narrow corner.
      {{3, 22}, 1, -1, 0},    {{3, 17}, 1, -1, 0},   {{3, 16}, 2, -1, 0},
      {{3, 37}, 5, 0, 22},   {{3, 36}, 0, -1, 0},                             // row pitch: row 0's edge 42
      {{3, 42}, 5, 0, 22},   {{3, 62}, 5, 1, 42},                             // and row 1's at 62
      {{8, 10}, 2, -1, 0},   {{1, 10}, 2, -1, 0},   {{0, 10}, 0, -1, 0},      // row-heading width: edge 6
      {{52, 10}, 3, 0, 6},   {{61, 10}, 3, 0, 6},   {{62, 10}, 0, -1, 0},     // column 0's edge 56
      {{131, 10}, 3, 2, 126}, {{128, 10}, 4, 1, 56}, {{124, 10}, 4, 1, 56},   // the narrow column
      {{123, 10}, 3, 2, 126}, {{168, 10}, 3, 3, 128}, {{52, 30}, 0, -1, 0},   // data area: none
  };
  int i = 0;
  for (const Case& c : cases) {
    const auto hit = view->HitTestResize(client, c.p, 10, 0, 0);
    EXPECT_EQ(hit.code, c.code) << "case " << i << " at " << c.p.x() << "," << c.p.y();
    // A miss fixes only the code; the -1 and 0 in those cases are fillers that aren't compared.
    if (c.code != 0) {
      EXPECT_EQ(hit.index, c.index) << "case " << i;
      EXPECT_EQ(hit.limit, c.limit) << "case " << i;
    }
    ++i;
  }
}

TEST_F(GridGeometry, ApplyResizes) {
  auto view = View({50, 70});
  QRect t = view->HdgCell(0).Rect();
  // QRect's right is inclusive, so left + 79 makes 80 pixels, and column 1 follows at 6 + 80 = 86.
  t.setRight(t.left() + 79);
  view->ApplyResize(3, t, 0, 0);
  EXPECT_EQ(view->ColumnWidth(0), 80);
  EXPECT_EQ(view->HdgCell(1).Rect().left(), 86);
  EXPECT_EQ(view->DataCell(1).Rect().left(), 86);
  // A column can go down to nothing; a height keeps a pixel.
  t.setRight(t.left() - 1);
  view->ApplyResize(3, t, 0, 0);
  EXPECT_EQ(view->ColumnWidth(0), 0);
  EXPECT_EQ(view->HdgCell(1).Rect().left(), 6);
  // The corner sets both strips: its height moves the row headings down to 40, its width becomes
  // theirs and pushes the columns to 30. Index -1 goes with codes 1 and 2, as no single column or
  // row is meant.
  QRect c = view->Corner().Rect();
  c.setBottom(c.top() + 39);
  view->ApplyResize(1, c, -1, 0);
  EXPECT_EQ(view->HdgHeight(), 40);
  EXPECT_EQ(view->RowHdgTemplate().Rect().top(), 40);
  c.setRight(c.left() + 29);
  view->ApplyResize(2, c, -1, 0);
  EXPECT_EQ(view->Corner().Rect().width(), 30);
  EXPECT_EQ(view->RowHdgColRect().width(), 30);
  EXPECT_EQ(view->HdgCell(1).Rect().left(), 30);
  QRect h = view->RowHdgTemplate().Rect();
  // This makes a height of 0, which comes out as a pitch of 1.
  h.setBottom(h.top() - 1);
  view->ApplyResize(5, h, 0, 0);
  EXPECT_EQ(view->RowPitch(), 1);
  h.setBottom(h.top() + 31);
  view->ApplyResize(5, h, 0, 0);
  EXPECT_EQ(view->RowPitch(), 32);
  // Only the axis of the resize counts: codes 1 and 5 look at y, 3 at x. The far side is
  // exclusive, so of a 100-pixel width 99 is in and 100 is out.
  EXPECT_TRUE(CTarnGridViewRange::PointWithinResizeAxis(3, QRect(0, 0, 100, 50), {99, 500}));
  EXPECT_FALSE(CTarnGridViewRange::PointWithinResizeAxis(3, QRect(0, 0, 100, 50), {100, 5}));
  EXPECT_FALSE(CTarnGridViewRange::PointWithinResizeAxis(5, QRect(0, 0, 100, 50), {5, -1}));
  EXPECT_TRUE(CTarnGridViewRange::PointWithinResizeAxis(1, QRect(0, 0, 100, 50), {500, 49}));
}

}  // namespace
