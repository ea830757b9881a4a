// The grid worked with the keyboard, the scroll bars and the mouse, over scripted rows of the
// test agent through the real server: page and line steps, the pixels a line step moves and
// the strip it draws, the thumb, the pointer shapes over the grid, and the resizes by
// dragging an edge.
#include <QPainter>
#include <QScrollBar>

#include "grid_cursors.h"
#include "grid_fixture.h"
#include "vzk/ui/message.h"

namespace {

using grid_test::GridDefs;
using grid_test::GridTree;
using vzk::ole::Variant;

// 30 rows of eight columns: ID (the key), HOST and six numbers.
std::string ThirtyRows() {
  std::string s = "columns ID:STRING:8 HOST:STRING:8 A:LONG B:LONG C:LONG D:LONG E:LONG F:LONG\nround\n";
  for (int i = 0; i < 30; ++i) {
    s += "r" + std::to_string(i) + " h" + std::to_string(i % 3);
    for (int c = 0; c < 6; ++c) s += " " + std::to_string(i * 10 + c);
    s += "\n";
  }
  return s;
}

std::vector<std::string> EightColumns() {
  std::vector<std::string> cols = {"ID:ID:STRING:%s:60", "HOST:HOST:STRING:%s:80"};
  for (const char* m : {"A", "B", "C", "D", "E", "F"}) cols.push_back(std::string(m) + ":" + m + ":LONG:%d:70");
  return cols;
}

class GridWork : public GridTree {
 protected:
  // A grid of 30 rows whose window shows exactly ten row pitches (200 pixels) in height.
  void Open(std::vector<std::string> extra = {}) {
    t.Script("PS", ThirtyRows());
    Start();
    std::vector<std::string> defs = GridDefs(EightColumns());
    defs.insert(defs.end(), extra.begin(), extra.end());
    host = Host(Definitions(defs));
    host->window().resize(330, 260);
    host->Start(t.client.get());
    w = host->Show();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(HasRows(*host, 30));
    g = Grid(*host);
    area = qobject_cast<QAbstractScrollArea*>(w);
    ASSERT_NE(area, nullptr);
    vp = area->viewport();
    // The bars take what they take: the window is made as high as ten pitches need.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      const int dh = 200 - vp->height();
      if (dh != 0) {
        host->window().resize(host->window().width(), host->window().height() + dh);
        w->setGeometry(host->window().rect());
      }
      return vp->height() == 200 && area->verticalScrollBar()->isVisible();
    }, 10000)) << vp->height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !g->OffscreenPending() && g->DataSource() != nullptr; }, 10000));
  }
  // Waits until the window has drawn something and then takes everything it drew.
  QRegion Drawn() {
    QRegion all;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      all += g->TakeDrawn();
      return !all.isEmpty();
    }, 10000));
    QCoreApplication::processEvents();
    all += g->TakeDrawn();
    return all;
  }
  // The window's pixels as they stand (a paint copies them; nothing is drawn anew).
  QImage Shown() { return vp->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The grid drawn from nothing in the window's size.
  QImage Fresh() {
    QImage img(vp->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    g->DrawControl(&p, vp->rect(), vp->rect());
    return img;
  }
  static bool Same(const QImage& a, const QRect& ra, const QImage& b, const QRect& rb) {
    return a.copy(ra) == b.copy(rb);
  }
  size_t Clicks() const {
    size_t n = 0;
    for (const auto& e : host->events) n += e.dispid == tarnctl::kEventClick;
    return n;
  }

  std::unique_ptr<testkit::ControlHost> host;
  QWidget* w = nullptr;
  CTarngridCtrl* g = nullptr;
  QAbstractScrollArea* area = nullptr;
  QWidget* vp = nullptr;
};

TEST_F(GridWork, KeysStepThroughRowsAndColumns) {
  Open();
  EXPECT_EQ(g->Scrolling().VertMax(), 29);
  EXPECT_EQ(area->verticalScrollBar()->maximum(), 29);
  EXPECT_EQ(area->horizontalScrollBar()->maximum(), 7);
  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    long row;
  } steps[] = {
      {Qt::Key_PageDown, Qt::NoModifier, 8}, {Qt::Key_PageDown, Qt::NoModifier, 16},
      {Qt::Key_Home, Qt::NoModifier, 0},     {Qt::Key_Up, Qt::ControlModifier, 29},
      {Qt::Key_Down, Qt::ControlModifier, 0}, {Qt::Key_Down, Qt::NoModifier, 1},
      {Qt::Key_PageUp, Qt::NoModifier, 0},   {Qt::Key_End, Qt::NoModifier, 29},
      {Qt::Key_Up, Qt::NoModifier, 28},      {Qt::Key_Left, Qt::ControlModifier, 0},
      {Qt::Key_Right, Qt::ControlModifier, 29},
  };
  for (const Step& s : steps) {
    const size_t before = Clicks();
    QTest::keyClick(area, static_cast<Qt::Key>(s.key), s.mods);
    EXPECT_EQ(g->FirstRow(), s.row) << "key " << s.key;
    EXPECT_EQ(area->verticalScrollBar()->value(), s.row) << "key " << s.key;
    // Every scroll message fires the stock Click first.
    EXPECT_EQ(Clicks(), before + 1) << "key " << s.key;
  }
  // Left and right page through the columns, never stopping twice on one.
  std::vector<int> firsts{g->FirstColumn()};
  for (int i = 0; i < 8 && firsts.back() < 7; ++i) {
    QTest::keyClick(area, Qt::Key_Right);
    EXPECT_GT(g->FirstColumn(), firsts.back());
    firsts.push_back(g->FirstColumn());
  }
  EXPECT_EQ(firsts.back(), 7);
  EXPECT_EQ(g->View()->DataCell(7).Rect().left(), g->View()->DataAreaRect().left());
  while (g->FirstColumn() > 0) {
    const int before = g->FirstColumn();
    QTest::keyClick(area, Qt::Key_Left);
    ASSERT_LT(g->FirstColumn(), before);
  }
  // Other keys are not the grid's.
  const size_t before = Clicks();
  QTest::keyClick(area, Qt::Key_A);
  EXPECT_EQ(Clicks(), before);
}

TEST_F(GridWork, LineStepsMoveThePixelsAndDrawOnlyTheUncoveredStrip) {
  Open({"Controls/G1/Title,DisplayTitle,LONG,1", "Controls/G1/Title,Text,STRING,Sessions"});
  const CTarnGridViewRange* view = g->View();
  const QRect client = vp->rect();
  const int pitch = view->RowPitch();
  Drawn();
  const QImage before = Shown();
  area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(g->FirstRow(), 1);
  // Drawn: the strip the rows moved away from, one pixel more at the bottom (cut by the window).
  const QRect strip(QPoint(0, client.bottom() - pitch + 1), client.bottomRight());
  EXPECT_EQ(Drawn(), QRegion(strip));
  const QImage after = Shown();
  // The title and the heading row stay; the rows moved up one pitch.
  const QRect top(QPoint(0, 0), QPoint(client.right(), view->DataAreaRect().top() - 1));
  EXPECT_TRUE(Same(before, top, after, top));
  const QRect moved(QPoint(0, view->DataAreaRect().top() + pitch), client.bottomRight());
  EXPECT_TRUE(Same(before, moved, after, moved.translated(0, -pitch)));
  // And what shows is what a full drawing at the new place gives.
  EXPECT_EQ(after, Fresh());

  area->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(g->FirstColumn(), 1);
  const int width = view->ColumnWidth(0);
  EXPECT_EQ(Drawn(), QRegion(QRect(QPoint(client.right() - width + 1, view->HdgRowRect().top()), client.bottomRight())));
  const QImage right = Shown();
  // The title and the row headings stay; headings and data moved left by the column.
  const QRect title(QPoint(0, 0), QPoint(client.right(), view->HdgRowRect().top() - 1));
  EXPECT_TRUE(Same(after, title, right, title));
  const QRect hdgs(QPoint(0, view->HdgRowRect().top()), QPoint(view->RowHdgColRect().right(), client.bottom()));
  EXPECT_TRUE(Same(after, hdgs, right, hdgs));
  const QRect shifted(QPoint(view->HdgRowRect().left() + width, view->HdgRowRect().top()), client.bottomRight());
  EXPECT_TRUE(Same(after, shifted, right, shifted.translated(-width, 0)));
  EXPECT_EQ(right, Fresh());

  // A page step draws the data area with the row headings, not the title or the headings.
  g->TakeDrawn();
  area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_GT(g->FirstRow(), 1);
  EXPECT_EQ(Drawn(), QRegion(QRect(QPoint(0, view->DataAreaRect().top()), client.bottomRight())));
  EXPECT_EQ(Shown(), Fresh());
}

TEST_F(GridWork, TheThumbIsFollowedWhenItIsLetGo) {
  Open();
  QScrollBar* bar = area->verticalScrollBar();
  bar->setSliderDown(true);
  for (int pos : {4, 9, 14}) {
    bar->setSliderPosition(pos);
    EXPECT_EQ(g->FirstRow(), 0);
  }
  const size_t before = Clicks();
  bar->setSliderDown(false);
  EXPECT_EQ(g->FirstRow(), 14);
  EXPECT_EQ(bar->value(), 14);
  EXPECT_EQ(Clicks(), before + 1);
  EXPECT_EQ(Shown(), Fresh());
}

TEST_F(GridWork, PointerShapesOverThePartsOfTheGrid) {
  Open();
  const CTarnGridViewRange* view = g->View();
  const int col0 = view->HdgCell(0).Rect().right() + 1;  // column 0's right edge
  const int row0 = view->RowHdgTemplate().Rect().bottom() + 1;
  struct Case {
    QPoint p;
    int code;
    QPoint hot;
  } cases[] = {
      {{0, 5}, 0, {23, 22}},                     // the corner outside its zones
      {{col0 - 30, 8}, 0, {15, 22}},             // a column heading
      {{2, row0 + 10}, 0, {24, 15}},             // a row heading
      {{col0 - 30, row0 + 10}, 0, {0, 0}},       // a data cell: the standard arrow
      {{col0 + 2, 8}, 3, {15, 15}},              // a column's edge
      {{2, row0 + 2}, 5, {15, 15}},              // a row's edge
      {{col0 - 30, view->HdgHeight() - 2}, 0, {15, 22}},
      {{3, view->HdgHeight() + 1}, 1, {15, 15}},  // the heading row's edge
  };
  for (const Case& c : cases) {
    QTest::mouseMove(vp, c.p);
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->ResizeCode() == c.code; }, 5000)) << c.p.x() << "," << c.p.y();
    const QCursor cur = vp->cursor();
    if (c.hot == QPoint(0, 0)) {
      EXPECT_EQ(cur.shape(), Qt::ArrowCursor) << c.p.x() << "," << c.p.y();
      continue;
    }
    EXPECT_EQ(cur.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cur.hotSpot(), c.hot) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(cur.pixmap().size(), QSize(32, 32));
    // The hot spot is on the shape's ink.
    const QImage ink = cur.pixmap().toImage();
    EXPECT_LT(qGray(ink.pixel(c.hot)), 64) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(qAlpha(ink.pixel(c.hot)), 255);
  }
}

TEST_F(GridWork, DraggingEdgesResizesAndADropOutsideChangesNothing) {
  Open();
  CTarnGridViewRange* view = g->View();
  auto drag = [&](QPoint from, QPoint to) {
    QTest::mouseMove(vp, from);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_TRUE(g->ResizeTracking());
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_FALSE(g->ResizeTracking());
  };
  const int edge0 = view->HdgCell(0).Rect().right() + 1;
  drag({edge0 + 1, 8}, {edge0 + 41, 8});
  EXPECT_EQ(view->ColumnWidth(0), 100);
  EXPECT_EQ(view->HdgCell(1).Rect().left(), 6 + 100);
  // Outside the window along the dragged axis the drop is cancelled.
  const int edge1 = view->HdgCell(1).Rect().right() + 1;
  drag({edge1, 8}, {vp->width() + 40, 8});
  EXPECT_EQ(view->ColumnWidth(1), 80);
  // Narrowed to two pixels, column 1 leaves its left neighbour's edge within 3 pixels: that
  // zone widens column 0.
  drag({edge1 - 1, 8}, {edge1 - 79, 8});
  EXPECT_EQ(view->ColumnWidth(1), 2);
  const int narrow = view->HdgCell(1).Rect().right() + 1;
  QTest::mouseMove(vp, {narrow - 1, 8});
  EXPECT_EQ(g->ResizeCode(), 4);
  EXPECT_EQ(vp->cursor().hotSpot(), QPoint(15, 15));
  drag({narrow - 1, 8}, {narrow + 9, 8});
  EXPECT_EQ(view->ColumnWidth(0), 110);
  EXPECT_EQ(view->ColumnWidth(1), 2);
  // Row pitch and heading height.
  const int rowEdge = view->RowHdgTemplate().Rect().bottom() + 1;
  drag({2, rowEdge}, {2, rowEdge + 10});
  EXPECT_EQ(view->RowPitch(), 30);
  drag({2, view->HdgHeight() + 2}, {2, view->HdgHeight() + 12});
  EXPECT_EQ(view->HdgHeight(), 32);
  // Dropped above the window: unchanged.
  drag({2, view->HdgHeight()}, {2, -30});
  EXPECT_EQ(view->HdgHeight(), 32);
  // The settings carry the new sizes.
  const std::string settings = g->GetCtlStruct();
  EXPECT_NE(settings.find("CFGCTL_GRID_HDGHEIGHT=32;"), std::string::npos) << settings;
  EXPECT_NE(settings.find("CFGCTL_GRID_DATAHEIGHT=30;"), std::string::npos) << settings;
  EXPECT_NE(settings.find("col=110;col=2;col=70"), std::string::npos) << settings;
  EXPECT_EQ(Shown(), Fresh());
}

TEST_F(GridWork, ANoticeDuringADragWaitsForItsEnd) {
  t.Script("PS", "columns K:STRING:8 N:LONG\nround\na 1\nround\na 1\nb 2\nround\na 1\nb 2\nc 3\n");
  Start();
  host = Host(Definitions(GridDefs({"K:K:STRING:%s:60"})));
  host->Start(t.client.get());
  w = host->Show();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(HasRows(*host, 1));
  g = Grid(*host);
  vp = qobject_cast<QAbstractScrollArea*>(w)->viewport();
  const int edge = g->View()->HdgCell(0).Rect().right() + 1;
  QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, {edge, 8});
  ASSERT_TRUE(g->ResizeTracking());
  ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return TDATA_GetRowCount(g->DataObject(), 0) >= 2; }, 20000));
  ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return TDATA_GetRowCount(g->DataObject(), 0) == 3; }, 20000));
  QTest::qWait(0);
  EXPECT_EQ(g->RowCount(), 1);
  QTest::mouseMove(vp, {edge + 20, 8});
  QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, {edge + 20, 8});
  EXPECT_EQ(g->View()->ColumnWidth(0), 80);
  EXPECT_TRUE(QTest::qWaitFor([&] { return g->RowCount() == 3; }, 20000)) << g->RowCount();
}

TEST_F(GridWork, FewRowsScrollOverARangeOfTwo) {
  t.Script("PS", "columns K:STRING:8 N:LONG\nround\na 1\n");
  Start();
  host = Host(Definitions(GridDefs({"K:K:STRING:%s:60"})));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasRows(*host, 1));
  g = Grid(*host);
  EXPECT_EQ(g->Scrolling().VertMin(), 0);
  EXPECT_EQ(g->Scrolling().VertMax(), 1);
}

}  // namespace
