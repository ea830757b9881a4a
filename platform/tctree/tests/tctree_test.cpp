// The tree and list control: trees built from definition arrays, the notifications to the
// parent with node and text, columns at tab stops, marks and picture sets.
#include "vzk/tctree/tctree.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <map>
#include <random>
#include <vector>

#include "vzk/ui/dialog.h"
#include "vzk/ui/message.h"

namespace {

using namespace vzk::tctree;

struct Row {
  int parent;  // -1: a root
  std::string text;
};

// A few hundred nodes, each under an earlier one (or a root), with two columns of text.
std::vector<Row> ParentTable(int n) {
  std::mt19937 rng(7);
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) {
    const int parent = i < 5 ? -1 : static_cast<int>(rng() % static_cast<unsigned>(i));
    rows.push_back({parent, "node " + std::to_string(i) + "\tcol " + std::to_string(i * 7)});
  }
  return rows;
}

// Builds the table through the layer: children of each parent inserted in one array, in order.
std::vector<TcNode*> Build(TcTree& tree, const std::vector<Row>& rows) {
  std::vector<TcNode*> nodes(rows.size(), nullptr);
  std::map<int, std::vector<int>> children;
  for (size_t i = 0; i < rows.size(); ++i) children[rows[i].parent].push_back(static_cast<int>(i));
  std::vector<int> pending = {-1};
  while (!pending.empty()) {
    const int p = pending.back();
    pending.pop_back();
    auto it = children.find(p);
    if (it == children.end()) continue;
    TcDefs defs(static_cast<int>(it->second.size()));
    for (int k = 0; k < defs.size(); ++k) {
      const int row = it->second[static_cast<size_t>(k)];
      EXPECT_EQ(defs.SetText(k, rows[static_cast<size_t>(row)].text), kTcOk);
      EXPECT_EQ(defs.SetUserPointer(k, const_cast<Row*>(&rows[static_cast<size_t>(row)])), kTcOk);
      if (children.count(row) != 0) {
        EXPECT_EQ(defs.SetParent(k), kTcOk);
      }
    }
    EXPECT_EQ(tree.InsertChildren(p < 0 ? nullptr : nodes[static_cast<size_t>(p)], defs.size(), defs), kTcOk);
    for (int k = 0; k < defs.size(); ++k) {
      const int row = it->second[static_cast<size_t>(k)];
      nodes[static_cast<size_t>(row)] = defs.NodeOf(k);
      pending.push_back(row);
    }
  }
  return nodes;
}

TEST(TcTree, ATreeBuiltFromAParentTableEqualsTheTable) {
  const std::vector<Row> rows = ParentTable(400);
  TcTree tree;
  Build(tree, rows);
  EXPECT_EQ(tree.NodeCount(), 400);

  // Walk the tree by the layer's own navigation and rebuild the table from it.
  std::vector<Row> seen(rows.size(), Row{-2, ""});
  std::vector<TcNode*> stack;
  for (TcNode* n = tree.FirstNode(); n != nullptr; n = tree.NextSibling(n)) stack.push_back(n);
  int visited = 0;
  while (!stack.empty()) {
    TcNode* n = stack.back();
    stack.pop_back();
    ++visited;
    const auto* row = static_cast<const Row*>(tree.UserPointer(n));
    ASSERT_NE(row, nullptr);
    const size_t index = static_cast<size_t>(row - rows.data());
    TcNode* parent = TcTree::ParentOf(n);
    seen[index].parent = parent == nullptr ? -1 : static_cast<int>(static_cast<const Row*>(tree.UserPointer(parent)) - rows.data());
    seen[index].text = TcTree::NodeText(n);
    // Children keep the order of the table.
    int last = -1;
    for (TcNode* c = TcTree::FirstChildOf(n); c != nullptr; c = tree.NextSibling(c)) {
      const int ci = static_cast<int>(static_cast<const Row*>(tree.UserPointer(c)) - rows.data());
      EXPECT_GT(ci, last);
      last = ci;
      stack.push_back(c);
    }
  }
  EXPECT_EQ(visited, 400);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(seen[i].parent, rows[i].parent) << i;
    EXPECT_EQ(seen[i].text, rows[i].text) << i;
  }
}

// A parent window that records the control's notifications; on an open request it inserts
// two children, on a close request it deletes them, as the administration tree does.
struct Recorder {
  struct Note {
    uint32_t msg;
    TcNode* node;
    std::string text;
    bool wasOpen;
  };
  QWidget parent;
  TcTree* tree = new TcTree(&parent);
  std::vector<Note> notes;

  Recorder() {
    parent.resize(400, 300);
    tree->setGeometry(0, 0, 400, 300);
    for (uint32_t msg : {kTcNotifySelect, kTcNotifyOpen, kTcNotifyRightButton}) {
      vzk::ui::SetMessageHandler(&parent, msg, [this, msg](intptr_t w, intptr_t l) -> intptr_t {
        EXPECT_EQ(w, reinterpret_cast<intptr_t>(tree));
        const auto* rec = reinterpret_cast<const TcNotification*>(l);
        EXPECT_EQ(TcTree::NodeOf(rec), tree->NotifiedNode());
        notes.push_back({msg, TcTree::NodeOf(rec), rec->text, tree->IsNotifiedNodeOpen()});
        if (msg == kTcNotifyOpen) {
          if (tree->IsNotifiedNodeOpen()) {
            tree->DeleteChildren(rec->node);
          } else {
            TcDefs kids(2);
            kids.SetText(0, "child A");
            kids.SetText(1, "child B");
            tree->InsertChildren(rec->node, 2, kids);
          }
        }
        return 0;
      });
    }
    parent.show();
  }

  QPoint CentreOf(TcNode* n) { return tree->visualItemRect(TcTree::ItemOf(n)).center(); }
};

TEST(TcTree, NotificationsCarryTheNodeAndItsTextToTheParent) {
  Recorder r;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.parent));
  TcDefs defs(3);
  defs.SetText(0, "DOMAIN1");
  defs.SetText(1, "DOMAIN2");
  defs.SetText(2, "DOMAIN3");
  for (int i = 0; i < 3; ++i) defs.SetParent(i);
  ASSERT_EQ(r.tree->InsertChildren(nullptr, 3, defs), kTcOk);
  TcNode* second = defs.NodeOf(1);

  // Programmatic changes stay quiet.
  r.tree->MakeCurrent(defs.NodeOf(0));
  r.tree->Mark(defs.NodeOf(2), true);
  EXPECT_TRUE(r.notes.empty());
  EXPECT_EQ(r.tree->CurrentNode(), defs.NodeOf(0));
  EXPECT_EQ(r.tree->MarkedNode(), defs.NodeOf(2));
  r.tree->Mark(defs.NodeOf(2), false);

  QWidget* vp = r.tree->viewport();
  QTest::mouseClick(vp, Qt::LeftButton, {}, r.CentreOf(second));
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].msg, kTcNotifySelect);
  EXPECT_EQ(r.notes[0].node, second);
  EXPECT_EQ(r.notes[0].text, "DOMAIN2");
  EXPECT_EQ(r.tree->CurrentNode(), second);

  // A double click asks to open; the parent's children make it open; the next asks to close.
  QTest::mouseDClick(vp, Qt::LeftButton, {}, r.CentreOf(second));
  ASSERT_FALSE(r.notes.empty());
  EXPECT_EQ(r.notes.back().msg, kTcNotifyOpen);
  EXPECT_EQ(r.notes.back().node, second);
  EXPECT_FALSE(r.notes.back().wasOpen);
  EXPECT_TRUE(r.tree->IsOpen(second));
  EXPECT_EQ(TcTree::ChildCount(second), 2);
  QTest::mouseDClick(vp, Qt::LeftButton, {}, r.CentreOf(second));
  EXPECT_EQ(r.notes.back().msg, kTcNotifyOpen);
  EXPECT_TRUE(r.notes.back().wasOpen);
  EXPECT_FALSE(r.tree->IsOpen(second));
  EXPECT_EQ(TcTree::ChildCount(second), 0);

  // The open button asks the parent too instead of opening by itself.
  r.notes.clear();
  r.tree->expandItem(TcTree::ItemOf(defs.NodeOf(2)));
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].msg, kTcNotifyOpen);
  EXPECT_EQ(r.notes[0].text, "DOMAIN3");
  EXPECT_FALSE(r.notes[0].wasOpen);
  EXPECT_EQ(TcTree::ChildCount(defs.NodeOf(2)), 2);

  // The right button names its node and leaves the selection alone.
  r.notes.clear();
  QTest::mouseClick(vp, Qt::RightButton, {}, r.CentreOf(defs.NodeOf(0)));
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].msg, kTcNotifyRightButton);
  EXPECT_EQ(r.notes[0].node, defs.NodeOf(0));
  EXPECT_EQ(r.notes[0].text, "DOMAIN1");
  EXPECT_EQ(r.tree->CurrentNode(), second);

  // Selecting by position notifies like a click.
  r.notes.clear();
  r.tree->SelectIndex(0);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].msg, kTcNotifySelect);
  EXPECT_EQ(r.notes[0].node, defs.NodeOf(0));

  // A deleted node is no longer the notified one.
  r.tree->DeleteNode(defs.NodeOf(0));
  EXPECT_EQ(r.tree->NotifiedNode(), nullptr);
  EXPECT_EQ(r.tree->FirstNode(), second);
}

// A row selected without a click, as the accessibility interface selects one (through the
// view's selection alone), becomes the current row and notifies as a click does; a row the
// program marks does neither. The columns keep their names under the hidden header.
TEST(TcTree, ARowSelectedThroughTheSelectionAloneBecomesCurrentAndNotifies) {
  Recorder r;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.parent));
  const int stops[] = {60};
  ASSERT_EQ(r.tree->SetTabStops(-1, 1, 9, stops), kTcOk);
  r.tree->SetColumnNames({"Server", "State"});
  TcDefs defs(3);
  for (int i = 0; i < 3; ++i) defs.SetText(i, "QOR" + std::to_string(i) + "\tup");
  ASSERT_EQ(r.tree->InsertChildren(nullptr, 3, defs), kTcOk);
  r.tree->MakeCurrent(defs.NodeOf(0));
  r.tree->Mark(defs.NodeOf(1), true);
  EXPECT_TRUE(r.notes.empty());
  EXPECT_EQ(r.tree->CurrentNode(), defs.NodeOf(0));
  r.tree->Mark(defs.NodeOf(1), false);

  const QModelIndex row2 = r.tree->model()->index(2, 0);
  r.tree->selectionModel()->select(row2, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].msg, kTcNotifySelect);
  EXPECT_EQ(r.notes[0].node, defs.NodeOf(2));
  EXPECT_EQ(r.tree->CurrentNode(), defs.NodeOf(2));
  // A click afterwards still notifies once.
  QTest::mouseClick(r.tree->viewport(), Qt::LeftButton, {}, r.CentreOf(defs.NodeOf(1)));
  EXPECT_EQ(r.notes.size(), 2u);
  EXPECT_EQ(r.tree->CurrentNode(), defs.NodeOf(1));

  EXPECT_TRUE(r.tree->isHeaderHidden());
  EXPECT_EQ(r.tree->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Server"));
  EXPECT_EQ(r.tree->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("State"));
}

TEST(TcTree, WithoutAnOpenHandlerTheControlOpensAndClosesByItself) {
  QWidget parent;
  auto* tree = new TcTree(&parent);
  TcDefs top(1), kids(1);
  top.SetText(0, "root");
  tree->InsertChildren(nullptr, 1, top);
  kids.SetText(0, "leaf");
  tree->InsertChildren(top.NodeOf(0), 1, kids);
  auto* item = TcTree::ItemOf(top.NodeOf(0));
  tree->collapseItem(item);
  EXPECT_FALSE(tree->IsOpen(top.NodeOf(0)));
  tree->expandItem(item);
  EXPECT_TRUE(tree->IsOpen(top.NodeOf(0)));
}

TEST(TcTree, AListWithThreeTabStopsShowsItsColumns) {
  QWidget parent;
  parent.resize(600, 200);
  auto* list = new TcTree(&parent);
  list->setGeometry(0, 0, 600, 200);
  list->SetLineStyle(4);
  list->SetSelectionStyle(4);
  ASSERT_EQ(list->SetBitmapSize(0, 0), kTcOk);
  const int stops[] = {50, 225, 1500};
  ASSERT_EQ(list->SetTabStops(-1, 3, 9, stops), kTcOk);
  EXPECT_EQ(list->SetTabStops(0, 3, 9, stops), kTcBadParameter);
  const int unordered[] = {50, 40};
  EXPECT_EQ(list->SetTabStops(-1, 2, 9, unordered), kTcBadParameter);
  TcDefs defs(2);
  defs.SetText(0, "12:00:01\tQOR1.NUV.host\tDisk full\t ");
  defs.SetText(1, "12:00:02\tQOR1.NUV.other\tCPU busy\t ");
  ASSERT_EQ(list->InsertChildren(nullptr, 2, defs), kTcOk);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

  EXPECT_EQ(list->columnCount(), 4);
  EXPECT_EQ(list->header()->sectionPosition(1), 50);
  EXPECT_EQ(list->header()->sectionPosition(2), 225);
  // The stop at 1500 lies past the edge: its column runs to the edge, the one after it is
  // not shown, and nothing scrolls sideways.
  EXPECT_EQ(list->header()->sectionPosition(2) + list->header()->sectionSize(2), list->viewport()->width());
  EXPECT_TRUE(list->isColumnHidden(3));
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  auto* row = TcTree::ItemOf(defs.NodeOf(0));
  EXPECT_EQ(row->text(0), QStringLiteral("12:00:01"));
  EXPECT_EQ(row->text(1), QStringLiteral("QOR1.NUV.host"));
  EXPECT_EQ(row->text(2), QStringLiteral("Disk full"));
  EXPECT_FALSE(list->rootIsDecorated());  // a flat list has no open buttons
  EXPECT_EQ(TcTree::NodeText(defs.NodeOf(0)), "12:00:01\tQOR1.NUV.host\tDisk full\t ");
  // A new text is split over the same columns.
  ASSERT_EQ(list->SetNodeText(defs.NodeOf(0), "12:00:09\tQOR1.NUV.host\tDisk ok\t "), kTcOk);
  EXPECT_EQ(row->text(0), QStringLiteral("12:00:09"));
  EXPECT_EQ(row->text(2), QStringLiteral("Disk ok"));
  EXPECT_EQ(TcTree::NodeText(defs.NodeOf(0)), "12:00:09\tQOR1.NUV.host\tDisk ok\t ");
  EXPECT_EQ(list->SetNodeText(nullptr, "x"), kTcBadParameter);

  // Each column's text is drawn inside its own span of the row.
  const QImage shot = list->viewport()->grab().toImage();
  const QRect r = list->visualItemRect(row);
  auto darkIn = [&](int x0, int x1) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = x0; x < x1 && x < shot.width(); ++x)
        if (qGray(shot.pixel(x, y)) < 110) ++n;
    return n;
  };
  EXPECT_GT(darkIn(0, 50), 10);
  EXPECT_GT(darkIn(52, 225), 10);
  EXPECT_GT(darkIn(227, 600), 10);
}

// Columns at stops, by the width the list has: a stop inside sets its column's width, the
// first stop at or past the edge sets none (that column runs to the edge) and hides the
// columns after it; the last shown column takes what is left. Resizing refits them.
TEST(TcTree, TabStopsFitTheColumnsToTheWidthWithoutAHorizontalScrollBar) {
  QWidget parent;
  auto* list = new TcTree(&parent);
  const int stops[] = {50, 225, 1500};
  ASSERT_EQ(list->SetTabStops(-1, 3, 9, stops), kTcOk);
  TcDefs defs(1);
  defs.SetText(0, "12:00:01\tQOR1.NUV.host\tDisk full\t ");
  ASSERT_EQ(list->InsertChildren(nullptr, 1, defs), kTcOk);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  const struct {
    int width;
    std::vector<int> shownWidths;  // of the columns shown, the last to the edge
  } cases[] = {
      {2000, {50, 175, 1275, -1}},  // every stop inside: the last column takes the rest
      {600, {50, 175, -1}},
      {200, {50, -1}},
      {40, {-1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    parent.resize(c.width, 120);
    list->setGeometry(0, 0, c.width, 120);
    QCoreApplication::processEvents();
    const int edge = list->viewport()->width();
    int shown = 0, right = 0;
    for (int col = 0; col < list->columnCount(); ++col) {
      if (list->isColumnHidden(col)) continue;
      ASSERT_LT(shown, static_cast<int>(c.shownWidths.size())) << "column " << col << " is shown";
      const int want = c.shownWidths[static_cast<size_t>(shown)];
      EXPECT_EQ(list->columnWidth(col), want < 0 ? edge - right : want) << "column " << col;
      right += list->columnWidth(col);
      ++shown;
    }
    EXPECT_EQ(shown, static_cast<int>(c.shownWidths.size()));
    EXPECT_EQ(right, edge);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  }
}

TEST(TcTree, MarksPicturesStylesAndErrorsOfTheOperations) {
  TcTree tree(nullptr, 0x2C00);
  EXPECT_TRUE(tree.IsSelectToggling());
  EXPECT_FALSE(TcTree(nullptr, 0x2400).IsSelectToggling());

  QImage a(16, 16, QImage::Format_ARGB32), b(16, 16, QImage::Format_ARGB32);
  a.fill(Qt::blue);
  b.fill(Qt::green);
  EXPECT_EQ(tree.SetBitmapSize(23, 17), kTcOk);
  EXPECT_EQ(tree.SetDefaultBitmapSet(a, b, a, b), 0);
  const int set = tree.AddBitmapSet(b, a, b, a);
  EXPECT_EQ(set, 0);
  EXPECT_EQ(tree.AddBitmapSet(QImage(), QImage(), QImage(), QImage()), kTcBitmapFailed);
  tree.SetRowHeight(24);
  tree.SetBackgroundColor(QColor(255, 255, 224));
  EXPECT_EQ(tree.palette().color(QPalette::Base), QColor(255, 255, 224));

  TcDefs defs(3);
  defs.SetText(0, "ALPHA");
  defs.SetText(1, "BETA");
  defs.SetText(2, "GAMMA");
  defs.SetStyle(1, 0xC0);
  defs.SetBitmapSet(2, set);
  EXPECT_EQ(defs.SetText(3, "x"), kTcBadDefIndex);
  EXPECT_EQ(defs.SetUserPointer(-1, nullptr), kTcBadDefIndex);
  ASSERT_EQ(tree.InsertChildren(nullptr, 3, defs), kTcOk);
  EXPECT_EQ(tree.visualItemRect(TcTree::ItemOf(defs.NodeOf(0))).height(), 24);
  EXPECT_EQ(TcTree::StyleOf(defs.NodeOf(1)), 0xC0u);
  EXPECT_TRUE(TcTree::ItemOf(defs.NodeOf(1))->font(0).bold());
  EXPECT_EQ(TcTree::BitmapSetOf(defs.NodeOf(2)), set);
  EXPECT_EQ(tree.SetNodeBitmapSet(defs.NodeOf(0), set), kTcOk);
  EXPECT_EQ(tree.SetNodeBitmapSet(defs.NodeOf(0), 5), kTcBadIndex);

  // Siblings, a node inserted before another, marks.
  EXPECT_EQ(tree.NextSibling(defs.NodeOf(0)), defs.NodeOf(1));
  EXPECT_EQ(tree.PreviousSibling(defs.NodeOf(0)), nullptr);
  TcDefs one(1);
  one.SetText(0, "AARDVARK");
  ASSERT_EQ(tree.InsertBefore(defs.NodeOf(1), one), kTcOk);
  EXPECT_EQ(tree.NextSibling(defs.NodeOf(0)), one.NodeOf(0));
  EXPECT_EQ(tree.PreviousSibling(defs.NodeOf(1)), one.NodeOf(0));
  tree.SetStateMark(defs.NodeOf(2), true);
  EXPECT_TRUE(TcTree::HasStateMark(defs.NodeOf(2)));
  tree.SetStateMark(defs.NodeOf(2), false);
  EXPECT_FALSE(TcTree::HasStateMark(defs.NodeOf(2)));
  tree.Mark(defs.NodeOf(1), true);
  EXPECT_TRUE(TcTree::IsMarked(defs.NodeOf(1)));

  // Refusals leave the tree as it was.
  TcTree other;
  TcDefs stray(1);
  stray.SetText(0, "x");
  ASSERT_EQ(other.InsertChildren(nullptr, 1, stray), kTcOk);
  TcDefs more(2);
  EXPECT_EQ(tree.InsertChildren(stray.NodeOf(0), 1, more), kTcBadParent);
  EXPECT_EQ(tree.InsertChildren(nullptr, 3, more), kTcBadParameter);
  more.SetBitmapSet(0, 9);
  EXPECT_EQ(tree.InsertChildren(nullptr, 2, more), kTcBadIndex);
  EXPECT_EQ(tree.NodeCount(), 4);

  tree.DeleteNode(defs.NodeOf(2));
  EXPECT_EQ(tree.NodeCount(), 3);
  tree.DeleteAll();
  EXPECT_EQ(tree.NodeCount(), 0);
  EXPECT_EQ(tree.FirstNode(), nullptr);
  EXPECT_EQ(tree.CurrentNode(), nullptr);
}

TEST(TcTree, DialogTablesPlaceTheControlByItsWindowClassAndItNotifiesTheDialog) {
  TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.cx = 109;
  d.cy = 223;
  d.controls = {vzk::ui::ControlDef::Custom(9020, "TCTREE", 4, 3, 101, 216, 0x2C00)};
  vzk::ui::Dialog dlg(d);
  ASSERT_TRUE(dlg.IsBuilt()) << dlg.BuildError();
  auto* tree = dynamic_cast<TcTree*>(dlg.Item(9020));
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->IsSelectToggling());
  EXPECT_EQ(tree->geometry(), dlg.MapDialogRect(4, 3, 101, 216));
  std::string text;
  vzk::ui::SetMessageHandler(&dlg, kTcNotifySelect, [&](intptr_t, intptr_t l) -> intptr_t {
    text = reinterpret_cast<const TcNotification*>(l)->text;
    return 0;
  });
  TcDefs defs(1);
  defs.SetText(0, "QOR1");
  tree->InsertChildren(nullptr, 1, defs);
  tree->SelectIndex(0);
  EXPECT_EQ(text, "QOR1");
}

TEST(TcTree, PicturesReadBackAsRegisteredAndTheFaultHookFailsOperationsWithoutChange) {
  TcTree tree;
  QImage a(16, 16, QImage::Format_RGB32), b(16, 16, QImage::Format_RGB32);
  a.fill(Qt::blue);
  b.fill(Qt::green);
  ASSERT_EQ(tree.AddBitmapSet(a, QImage(), b, QImage()), 0);
  const QImage expected[] = {a, a, b, a};  // a null picture shows as the first given
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tree.BitmapOfSet(0, i), expected[i]) << i;
  EXPECT_TRUE(tree.BitmapOfSet(0, 4).isNull());
  EXPECT_TRUE(tree.BitmapOfSet(1, 0).isNull());
  EXPECT_TRUE(tree.BitmapOfSet(-1, 0).isNull());  // no default set yet
  ASSERT_EQ(tree.SetDefaultBitmapSet(b, a, b, a), 0);
  EXPECT_EQ(tree.BitmapOfSet(-1, 1), a);

  // Every hooked operation answers the hook's code and changes nothing.
  std::vector<int> asked;
  tree.SetFaultHook([&](int ordinal) {
    asked.push_back(ordinal);
    return ordinal == 33 ? kTcNodeLimit : ordinal == 31 ? kTcNoMemory : ordinal == 133 ? kTcNoMemory : kTcBitmapFailed;
  });
  TcDefs defs(1);
  defs.SetText(0, "ONE");
  EXPECT_EQ(tree.InsertChildren(nullptr, 1, defs), kTcNodeLimit);
  EXPECT_EQ(defs.NodeOf(0), nullptr);
  EXPECT_EQ(tree.AddBitmapSet(a, a, a, a), kTcBitmapFailed);
  EXPECT_EQ(tree.SetDefaultBitmapSet(a, a, a, a), kTcBitmapFailed);
  EXPECT_EQ(tree.AllocDefs(2), nullptr);
  tree.SetFaultHook({});
  EXPECT_EQ((std::vector<int>{33, 127, 129, 133}), asked);
  EXPECT_EQ(tree.NodeCount(), 0);
  EXPECT_TRUE(tree.BitmapOfSet(1, 0).isNull());
  EXPECT_EQ(tree.BitmapOfSet(-1, 1), a);
  ASSERT_EQ(tree.InsertChildren(nullptr, 1, defs), kTcOk);
  tree.SetFaultHook([](int ordinal) { return ordinal == 31 ? kTcNoMemory : kTcOk; });
  auto before = tree.AllocDefs(1);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->size(), 1);
  EXPECT_EQ(tree.InsertBefore(defs.NodeOf(0), *before), kTcNoMemory);
  EXPECT_EQ(tree.NodeCount(), 1);

  // Tab stops: the column limit holds.
  std::vector<int> stops(kTcMaxTabStops + 1);
  for (size_t i = 0; i < stops.size(); ++i) stops[i] = 10 * static_cast<int>(i + 1);
  EXPECT_EQ(tree.SetTabStops(-1, kTcMaxTabStops + 1, 0, stops.data()), kTcBadParameter);
  EXPECT_EQ(tree.SetTabStops(-1, kTcMaxTabStops, 0, stops.data()), kTcOk);
  EXPECT_EQ(tree.TabStops().size(), static_cast<size_t>(kTcMaxTabStops));
}

}  // namespace
