// The tree control hosted as a monitor window hosts it, over the real server and the test
// agent: the forest of ps's processes, the cases of cycles, orphans and growth, "None" for no
// rows, a double click after scrolling, the right button's menu and the colour page.
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include "color_list_box.h"
#include "tarntree_ppg.h"
#include "testkit/host_tables.h"
#include "testkit/screenshot.h"
#include "tree_fixture.h"
#include "tree_paint.h"
#include "vzkmon/color.h"

namespace {

using tree_test::TreeDefs;
using tree_test::TreeTree;
using vzk::ole::Variant;

// X and Y only fill columns 1 and 3, so that the parent lands in column 2 and the label in column
// 4, where the control reads them.
const char* kColumns = "columns ID:LONG X:STRING:8 PARENT:LONG Y:STRING:8 LABEL:STRING:120\nkeys ID\n";

// One round of data, a line for each pair in the given order: {2, 1} becomes "2 x 1 y n2", so a
// node's label is its id after an n.
std::string Rows(const std::vector<std::pair<long, long>>& idAndParent) {
  std::string s = std::string(kColumns) + "round\n";
  for (const auto& [id, parent] : idAndParent)
    s += std::to_string(id) + " x " + std::to_string(parent) + " y n" + std::to_string(id) + "\n";
  return s;
}

// A COLORREF keeps red in its lowest byte and blue in its third, so 0x0000FF comes out as pure
// red.
QColor Colour(long code) {
  const COLORREF c = CTarnCColor::CodeToRGB(code);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Whether the pixels around (x, y) hold ink of a line.
bool Ink(const QImage& img, int x, int y) { return testkit::DarkPixels(img, QRect(x - 1, y - 1, 3, 3), 80) > 0; }

TEST_F(TreeTree, PsProcessesMakeAForestWhoseParentsArePssParents) {
  const testkit::HostTable ps = testkit::PsTreeTable(1);
  std::map<long, long> parentOf;
  // Columns 0 and 2 are the id and the parent's id, the same ones the control takes.
  for (const auto& row : ps.rounds[0]) parentOf[std::stol(row[0])] = std::stol(row[2]);
  ASSERT_GT(parentOf.size(), 3u);
  t.Script("PS", ps.Script());
  Start();
  auto host = Host(Definitions(TreeDefs("PS", {}, "PID")));
  host->window().resize(900, 700);
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  // A cycle's mark takes a table entry of its own, so a count equal to the number of processes
  // already leaves no room for one.
  ASSERT_TRUE(HasNodes(*host, static_cast<long>(parentOf.size())));
  CTARNTreeCtrl* tree = Tree(*host);
  const CTarnTreeNodeTable& nodes = tree->Nodes();
  // Every process's box names ps's parent; the cycles ps cannot have leave no mark.
  for (long i = 0; i < nodes.Count(); ++i) {
    const CTarnTreeNode& n = nodes.At(i);
    ASSERT_FALSE(n.IsDeadlock()) << i;
    EXPECT_EQ(n.parentId, parentOf.at(n.nodeId)) << n.nodeId;
  }
  // Drawn below its parent: the line from the parent's right edge reaches the child's left.
  const QImage img = Grab(*host);
  int lines = 0;
  for (const auto& s : nodes.DrawOrder()) {
    const CTarnTreeNode& n = nodes.At(s.entry);
    // The parent here is an index into the node table, not an id; a negative one means a root,
    // which has no line to check.
    if (s.parent < 0) {
      EXPECT_EQ(n.parentId, 0) << n.nodeId;
      continue;
    }
    const CTarnTreeNode& p = nodes.At(s.parent);
    EXPECT_EQ(p.nodeId, n.parentId) << n.nodeId;
    const int y1 = (p.top + p.bottom) / 2, y2 = (n.top + n.bottom) / 2;
    // Boxes past the right edge or too near the bottom of the grabbed image have no pixels to
    // test.
    if (n.right > img.width() || std::max(y1, y2) > img.height() - 2) continue;
    // The line is probed halfway between the boxes, its height interpolated. With the parent's
    // right edge at 100, the child's left at 140 and their middles at 20 and 60, x is 120 and y is
    // 20 + 40 * 20 / 40 = 40. The max keeps the divisor from being zero.
    const int x = (p.right + n.left) / 2;
    EXPECT_TRUE(Ink(img, x, y1 + (y2 - y1) * (x - p.right) / std::max(1, n.left - p.right))) << n.nodeId;
    // The box's outline and its ground (above the id, where no text goes).
    EXPECT_TRUE(Ink(img, n.left + 1, n.top + 1)) << n.nodeId;
    EXPECT_EQ(img.pixelColor(n.right - 3, n.top + 2), Colour(kTarnColorLtYellow)) << n.nodeId;
    ++lines;
  }
  // Guards against a pass in which nearly all the boxes were skipped as out of view; at least
  // three lines must have been checked.
  EXPECT_GT(lines, 2);
  EXPECT_EQ(img.pixelColor(img.width() - 2, 2), Colour(kTarnColorWhite));
}

TEST_F(TreeTree, CyclesOrphansGrowthAndNoRows) {
  std::vector<std::pair<long, long>> many;
  // A single chain of 150 nodes, node 1 being the root because its parent is 0. It outgrows the
  // first 100 table entries, so the capacity expected below is 200.
  for (long i = 1; i <= 150; ++i) many.emplace_back(i, i - 1);
  t.Script("FOREST", Rows({{1, 0}, {2, 1}, {3, 1}}));
  // Each node names the other as its parent, so neither is a root. The control starts at 5, goes
  // on to 6 and adds a third entry at depth 2, the mark for cycle id 5, written as -5 in the table
  // below.
  t.Script("CYCLE", Rows({{5, 6}, {6, 5}}));
  // Parent 9 does not exist. Node 4 keeps its place in the table, index 1, but is laid out in row
  // 2, after both roots.
  t.Script("ORPHAN", Rows({{1, 0}, {4, 9}, {2, 0}}));
  t.Script("MANY", Rows(many));
  t.Script("NONE", std::string(kColumns) + "round\n");
  Start();
  const struct Case {
    const char* collection;
    long count, capacity;
    // node id (or minus the cycle id), depth, row
    std::vector<std::array<long, 3>> boxes;
  } cases[] = {
      {"FOREST", 3, 100, {{1, 0, 0}, {2, 1, 0}, {3, 1, 1}}},
      {"CYCLE", 3, 100, {{5, 0, 0}, {6, 1, 0}, {-5, 2, 0}}},
      {"ORPHAN", 3, 100, {{1, 0, 0}, {4, 0, 2}, {2, 0, 1}}},
      {"MANY", 150, 200, {}},
      {"NONE", 0, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collection);
    auto host = Host(Definitions(TreeDefs(c.collection), std::string(c.collection) + ".cfg"));
    host->Start(t.client.get());
    ASSERT_NE(host->Show(), nullptr);
    ASSERT_TRUE(HasNodes(*host, c.count));
    CTARNTreeCtrl* tree = Tree(*host);
    const CTarnTreeNodeTable& nodes = tree->Nodes();
    const CTarnTreeMetrics& m = tree->Metrics();
    EXPECT_EQ(nodes.Count(), c.count);
    EXPECT_EQ(nodes.Capacity(), c.capacity);
    // Boxes are listed in table order, which follows the data rows, with a cycle's mark after
    // them. Cases with an empty list check only the count and the capacity.
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      const CTarnTreeNode& n = nodes.At(static_cast<long>(i));
      // Turns pixel positions back into depth and row by undoing the layout: the margin comes off
      // the left edge and a quarter of h off the top, then each is divided by its pitch.
      EXPECT_EQ((std::array<long, 3>{n.IsDeadlock() ? -n.cycleId : n.nodeId, (n.left - m.leftMargin) / m.depthPitch,
                                     (n.top - m.h / 4) / m.rowPitch}),
                c.boxes[i]) << i;
    }
    const QImage img = Grab(*host);
    if (std::string(c.collection) == "CYCLE") {
      // The mark is inverted: light yellow turned to its opposite, and white ink on it.
      const CTarnTreeNode& d = nodes.At(2);
      const QColor y = Colour(kTarnColorLtYellow);
      EXPECT_EQ(img.pixelColor(d.right - 3, d.bottom - 3), QColor(255 - y.red(), 255 - y.green(), 255 - y.blue()));
      EXPECT_GT(testkit::PixelsNear(img, QRect(QPoint(d.left + 2, d.top + 2), QPoint(d.right - 3, d.bottom - 3)),
                                    Qt::white, 60),
                5);
    }
    if (std::string(c.collection) == "ORPHAN") {
      // Its row stays empty: nothing but the window colour there.
      const CTarnTreeNode& o = nodes.At(1);
      // With a tolerance of 0 the count must equal the whole strip. A QRect built from two corners
      // includes both, hence the + 1 in the height.
      EXPECT_EQ(testkit::PixelsNear(img, QRect(QPoint(0, o.top), QPoint(img.width() - 1, o.bottom)),
                                    Colour(kTarnColorWhite), 0),
                img.width() * (o.bottom - o.top + 1));
    }
    if (std::string(c.collection) == "NONE") {
      // The expected picture is painted with the control's own label font and compared whole, so
      // any stray pixel fails. Both images need the same format, as QImage's comparison takes it
      // into account.
      QImage want(img.size(), QImage::Format_RGB32);
      want.fill(Colour(kTarnColorWhite));
      QPainter p(&want);
      p.setFont(tree->LabelQFont());
      p.setPen(Qt::black);
      p.drawText(QRect(10, 10, 4000, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("None"));
      p.end();
      EXPECT_EQ(img.convertToFormat(QImage::Format_RGB32), want);
    }
  }
}

class TreeActions : public TreeTree {
 protected:
  // N1 is the default node action, so a double click runs it. It calls both procedures, but only
  // P_OPEN, of type CREATEWINDOW, is expected to raise an event; its parameters carry the row
  // placeholders. A1 belongs to the control itself and uses a placeholder too, which shows what
  // happens to it with and without a node under the cursor.
  std::vector<std::string> Defs() {
    const std::string c = "Controls/T1";
    return TreeDefs("R", {c + "/Procedures/P_OPEN,Type,STRING,CREATEWINDOW",
                          c + "/Procedures/P_OPEN,Parms,STRING,CFGWND_ID_WINDOW=PROC;ROW=@ROW@;LABEL=@LABEL@;",
                          c + "/Procedures/P_RUN,Type,STRING,TDATA_NOW",
                          c + "/Node/Actions/N1,MenuText,STRING,Open @LABEL@ (@ROW@)",
                          c + "/Node/Actions/N1,Default,LONG,1",
                          c + "/Node/Actions/N1/Procedures,P_OPEN,KEY,",
                          c + "/Node/Actions/N1/Procedures,P_RUN,KEY,",
                          c + "/Actions/A1,MenuText,STRING,Refresh @LABEL@",
                          c + "/Actions/A1/Procedures,P_RUN,KEY,"});
  }
  // The texts of the menu shown last, with "-" for a separator; empty when no menu has opened.
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    if (!ui.menus.empty())
      for (const auto& i : ui.menus.back().items) out.push_back(i.separator ? "-" : i.text);
    return out;
  }
};

TEST_F(TreeActions, ADoubleClickAfterScrollingOpensTheWindowOfTheNodeUnderTheCursor) {
  std::vector<std::pair<long, long>> roots;
  for (long i = 1; i <= 40; ++i) roots.emplace_back(i, 0);
  t.Script("R", Rows(roots));
  Start();
  auto host = Host(Definitions(Defs()));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasNodes(*host, 40));
  CTARNTreeCtrl* tree = Tree(*host);
  QAbstractScrollArea* area = Area(*host);
  const CTarnTreeMetrics& m = tree->Metrics();
  // A scroll bar clamps its value to its maximum, so with a shorter range the next line would not
  // move the forest by a full row.
  ASSERT_GE(area->verticalScrollBar()->maximum(), m.rowPitch);
  area->verticalScrollBar()->setValue(m.rowPitch);
  // Where the first box was drawn, the second is now.
  const QPoint at(m.leftMargin + m.boxWidth / 2, m.h / 4 + m.boxHeight / 2);
  QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, at);
  // Rows count from 0, so 1 is the node with id 2 and label n2. A hit test that ignored the
  // scrolling would give 0 here and n1 in the event.
  EXPECT_EQ(tree->ClickedRow(), 1);
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].dispid, tarnctl::kEventCreateWnd);
  EXPECT_EQ(host->events[0].args, std::vector<Variant>{Variant::String("CFGWND_ID_WINDOW=PROC;ROW=2;LABEL=n2;")});

  // The right button on a node: its actions, a separator, the control's; off the nodes the
  // control's alone, their row placeholders left.
  ui.menuAnswers.push_back(0);
  QTest::mouseClick(area->viewport(), Qt::RightButton, {}, at);
  EXPECT_EQ(Items(), (std::vector<std::string>{"Open n2 (2)", "-", "Refresh n2", "Save Settings", "Properties..."}));
  ui.menuAnswers.push_back(0);
  // The same height as the node but ten pixels past its right edge. The nodes are all roots, so no
  // child's box lies there.
  QTest::mouseClick(area->viewport(), Qt::RightButton, {}, QPoint(m.leftMargin + m.boxWidth + 10, at.y()));
  EXPECT_EQ(Items(), (std::vector<std::string>{"Refresh @LABEL@", "Save Settings", "Properties..."}));
  EXPECT_EQ(tree->ClickedRow(), -1);
}

TEST_F(TreeActions, TheColourPageChangesBoxAndWindowColoursThroughTheArray) {
  t.Script("R", Rows({{1, 0}, {2, 1}}));
  Start();
  auto host = Host(Definitions(Defs()));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasNodes(*host, 2));
  CTARNTreeCtrl* tree = Tree(*host);
  // Entry 0 colours the boxes and entry 1 the window. The array is filled by now because the host
  // has shown the control's window.
  EXPECT_EQ(tree->Colors(), (std::vector<int32_t>{kTarnColorLtYellow, kTarnColorWhite}));

  CTARNTreePropPage page;
  page.SetControls({host->control()});
  ASSERT_TRUE(page.Create());
  page.show();
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  // The page works on the vector's own storage, not on a copy. The address holds only while the
  // vector is not reallocated, so its size must stay put while a page is open.
  ASSERT_EQ(page.Array(), tree->Colors().data());
  auto* entries = page.ItemAs<QListWidget>(CTARNTreePropPage::kIdEntries);
  auto* colours = dynamic_cast<CTarnColorListBox*>(page.Item(CTARNTreePropPage::kIdColors));
  ASSERT_NE(entries, nullptr);
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->count(), 16);
  EXPECT_EQ(colours->itemText(14), "Dk Gray");
  EXPECT_EQ(colours->currentIndex(), kTarnColorLtYellow);
  // "Foreground", entry 1, is the window: the user picks the colour after white.
  entries->setFocus();
  // Down moves from entry 0 to 1, which relies on the page having selected the first entry when it
  // opened.
  QTest::keyClick(entries, Qt::Key_Down);
  ASSERT_EQ(entries->currentRow(), 1);
  EXPECT_EQ(colours->currentIndex(), kTarnColorWhite);
  colours->setFocus();
  // The colour list reports a choice only while its focus flag is set, so the key must wait for
  // it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return colours->HasFocusFlag(); }));
  QTest::keyClick(colours, Qt::Key_Down);
  // One step down from white, 7, is 8. The array has changed before OnApply is called.
  EXPECT_EQ(tree->Colors(), (std::vector<int32_t>{kTarnColorLtYellow, 8}));
  ASSERT_TRUE(page.OnApply());
  const QImage img = Grab(*host);
  EXPECT_EQ(img.pixelColor(img.width() - 2, 2), Colour(8));
  const CTarnTreeNode& n = tree->Nodes().At(0);
  // The boxes keep their colour, so the choice reached only the chosen entry.
  EXPECT_EQ(img.pixelColor(n.right - 3, n.bottom - 3), Colour(kTarnColorLtYellow));
}

}  // namespace

namespace {

TEST_F(TreeTree, TheSettingsStringCarriesTheLabelFont) {
  t.Script("R", Rows({{1, 0}, {2, 1}}));
  Start();
  auto host = Host(Definitions(TreeDefs("R")));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasNodes(*host, 2));
  CTARNTreeCtrl* tree = Tree(*host);
  Variant r;
  ASSERT_EQ(host->Call(tarnctl::CtlMember::GetCtlStruct, {}, &r), vzk::ole::kOleOk);
  EXPECT_EQ(*r.AsString(), "CFGCTL_TREE_STRUCT={CFGCTL_ID_CONTROL=T1;CFGCTL_ID_CTLTYPE=TREE;CFGCTL_TREE_FONTLABEL={NAME=Arial;"
                           "SIZELO=80000;SIZEHI=0;WEIGHT=400;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0};}");
  // The box width under the default font, the baseline for the larger font below.
  const int width = tree->Nodes().At(0).right - tree->Nodes().At(0).left;
  // Three refused texts, each with its own message: a wrong control id, a font key without a value
  // and a font with nothing but a name. The accepted one comes last, because its font must stay in
  // force for the checks after the loop. Its lower-case t1 and tree also show that these values
  // match regardless of case.
  const struct {
    std::string text;
    bool ok;
    const char* message;
  } cases[] = {
      {"CFGCTL_ID_CONTROL=T2;CFGCTL_ID_CTLTYPE=TREE", false, "Failed to parse CFGCTL_TREE_STRUCT,\ninvalid CFGCTL_ID_CONTROL value!"},
      {"CFGCTL_ID_CONTROL=T1;CFGCTL_ID_CTLTYPE=TREE;CFGCTL_TREE_FONTLABEL", false,
       "Failed to parse CFGCTL_TREE_STRUCT,\nCFGCTL_TREE_FONTLABEL value not found!"},
      {"CFGCTL_ID_CONTROL=T1;CFGCTL_ID_CTLTYPE=TREE;CFGCTL_TREE_FONTLABEL={NAME=Arial}", false,
       "Failed to parse CFGCTL_TREE_STRUCT,\nCFGCTL_TREE_FONTLABEL error!"},
      {"CFGCTL_ID_CONTROL=t1;CFGCTL_ID_CTLTYPE=tree;CFGCTL_TREE_FONTLABEL={NAME=Arial;SIZELO=160000;SIZEHI=0;WEIGHT=700;"
       "ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0}",
       true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared for each case, so the last box read below cannot be left over from an earlier one.
    ui.boxes.clear();
    // The call itself succeeds even for a refused text; the refusal shows in the boolean result
    // and the message box.
    ASSERT_EQ(host->Call(tarnctl::CtlMember::SetCtlStruct, {Variant::String(c.text)}, &r), vzk::ole::kOleOk);
    bool ok = false;
    r.ToBool(&ok);
    EXPECT_EQ(ok, c.ok);
    if (c.message != nullptr) {
      ASSERT_FALSE(ui.boxes.empty());
      EXPECT_EQ(ui.boxes.back().text, c.message);
    }
  }
  // A larger label font lays the boxes out again, wider, at the next paint.
  Area(*host)->viewport()->repaint();
  // repaint() paints before it returns, so the table already holds the new layout. The accepted
  // text doubled SIZELO from 80000 to 160000 and raised the weight from 400 to 700.
  const int wider = tree->Nodes().At(0).right - tree->Nodes().At(0).left;
  EXPECT_GT(wider, width);
  // So does a change of the font object itself, as the font page makes it.
  ASSERT_EQ(vzk::ole::GetProperty(*host->control(), tarnctl::CtlDispid(tarnctl::CtlKind::kTree, tarnctl::CtlMember::LabelFont), &r),
            vzk::ole::kOleOk);
  ASSERT_NE(r.AsFont(), nullptr);
  // Only the font object is changed and no property is set on the control, so the narrower box
  // shows that the control follows the object it handed out.
  ASSERT_TRUE(r.AsFont()->SetSize(int64_t{6} * vzk::ole::kFontSizeUnit));
  Area(*host)->viewport()->repaint();
  EXPECT_LT(tree->Nodes().At(0).right - tree->Nodes().At(0).left, wider);
}

}  // namespace
