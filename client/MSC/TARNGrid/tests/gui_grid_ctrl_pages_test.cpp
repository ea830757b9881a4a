// The grid's sort and post-filter pages over a grid of the real server: the field lists, the
// texts they read and write, the filter editor's menu and syntax test, and the rows the data
// object then orders and filters.
#include <QComboBox>
#include <QPushButton>
#include <fstream>
#include <iterator>

#include "grid_fixture.h"
#include <QPlainTextEdit>

#include "tarngrid_filter_ppg.h"
#include "tarngrid_sort_ppg.h"
#include "vzk/ole/control.h"

namespace {

using grid_test::GridDefs;
using grid_test::GridTree;
using vzk::ole::Variant;

// Holds a shown grid with the columns K and N for the page tests. The pages work on the control
// itself through g, which is borrowed from host and becomes valid only once Open has got through
// all its checks.
class GridPages : public GridTree {
 protected:
  // The script must deliver three rows, since HasRows is asked for three. The log lies in the
  // test's own tree, so that a test can read back what the grid wrote about a property value.
  void Open(const std::string& script) {
    t.Script("PS", script);
    Start();
    host = Host(Definitions(GridDefs({"K:K:STRING:%s:60", "N:N:LONG:%d:60"})));
    log = t.tree.root() + "/grid.log";
    host->context.logEnabled = 1;
    host->context.logFile = log;
    host->Start(t.client.get());
    ASSERT_NE(host->Show(), nullptr);
    ASSERT_TRUE(HasRows(*host, 3));
    g = Grid(*host);
  }
  // Goes by the property's name through the control's own lookup, so a misspelt name fails here
  // and not as a silently unset property.
  void Set(const char* property, const std::string& value) {
    const int32_t id = g->IdOfName(property);
    ASSERT_NE(id, vzk::ole::kDispidUnknown) << property;
    ASSERT_EQ(vzk::ole::SetProperty(*g, id, Variant::String(value)), vzk::ole::kOleOk);
  }
  // A page shows the grid's properties as they stand when it is created, so call Set first and
  // Page afterwards. The grid is given to the page before Create for the same reason.
  std::unique_ptr<CSortPropPage> Page() {
    auto p = std::make_unique<CSortPropPage>();
    p->SetControls({g});
    EXPECT_TRUE(p->Create());
    return p;
  }
  // The lists of the six keys have consecutive ids, so key runs from 0 to 5; the Asc and Desc
  // buttons are numbered the same way.
  static QComboBox* List(CSortPropPage& p, int key) { return p.ItemAs<QComboBox>(CSortPropPage::kIdFirstList + key); }
  static std::vector<std::string> Items(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
  }
  // For each key: the entry chosen (-1 none) and whether Desc is checked.
  static std::vector<std::pair<int, bool>> Shown(CSortPropPage& p) {
    // Entry 0 is the blank one, so a chosen field shows as its number plus one; -1 means that the
    // list has no choice at all.
    std::vector<std::pair<int, bool>> out;
    for (int i = 0; i < 6; ++i)
      out.emplace_back(List(p, i)->currentIndex(), p.IsButtonChecked(CSortPropPage::kIdFirstDesc + i) == 1);
    return out;
  }

  std::unique_ptr<testkit::ControlHost> host;
  CTarngridCtrl* g = nullptr;
  std::string log;
};

TEST_F(GridPages, SortPageReadsAndWritesTheKeys) {
  Open("columns K:STRING:8 N:LONG\nround\na 3\nb 1\nc 2\n");
  // The empty name between the commas is dropped: b becomes entry 2 of the list and field 1 of the
  // sort text.
  Set("SortFields", "a,,b");
  {
    auto p = Page();
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Items(List(*p, i)), (std::vector<std::string>{"", "a", "b"}));
      EXPECT_EQ(p->IsButtonChecked(CSortPropPage::kIdFirstAsc + i), 1);
    }
    List(*p, 0)->setCurrentIndex(2);
    ASSERT_TRUE(p->OnApply());
    // The text is the count, then a field number from 0 and a descending flag for each key: one
    // key, field 1, ascending.
    EXPECT_EQ(g->CurrentSort(), "1,1,0");
  }
  Set("SortFields", "a,b,c,d");
  {
    // Keys 1 and 3 set, key 2 empty: two keys, shown again as keys 1 and 2.
    auto p = Page();
    // The sort applied by the first page is still set. Its field 1 is now the second of four
    // names, again entry 2.
    EXPECT_EQ(List(*p, 0)->currentIndex(), 2);
    List(*p, 0)->setCurrentIndex(3);
    // CheckButton is called for both buttons of the pair, so that exactly one of them ends up
    // checked.
    p->CheckButton(CSortPropPage::kIdFirstDesc, 1);
    p->CheckButton(CSortPropPage::kIdFirstAsc, 0);
    List(*p, 1)->setCurrentIndex(0);
    List(*p, 2)->setCurrentIndex(1);
    ASSERT_TRUE(p->OnApply());
    // Entry 3 descending gives 2,1 and entry 1 ascending gives 0,0; the blank second key is not
    // counted.
    EXPECT_EQ(g->CurrentSort(), "2,2,1,0,0");
    EXPECT_EQ(Shown(*p), (std::vector<std::pair<int, bool>>{{3, true}, {1, false}, {-1, false}, {-1, false},
                                                           {-1, false}, {-1, false}}));
    // Clear Sort, then the next exchange writes the empty text.
    QTest::mouseClick(p->ItemAs<QPushButton>(CSortPropPage::kIdClearSort), Qt::LeftButton);
    // Clearing chooses the blank entry 0, unlike a key that was never filled, which shows -1.
    EXPECT_EQ(List(*p, 0)->currentIndex(), 0);
    EXPECT_EQ(p->IsButtonChecked(CSortPropPage::kIdFirstAsc), 1);
    ASSERT_TRUE(p->OnApply());
    EXPECT_EQ(g->CurrentSort(), "");
  }
  // A count of 8 shows six keys; a count without its pairs shows what is there.
  Set("CurrentSort", "8,0,1,1,0,2,1,3,0,0,0,1,1,2,2,3,3");
  // The pairs 0,1 1,0 2,1 3,0 0,0 1,1 fill the six keys, and 2,2 and 3,3 fall away. Fields 0 and 1
  // appear twice and are not merged.
  EXPECT_EQ(Shown(*Page()), (std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {3, true}, {4, false},
                                                              {1, false}, {2, true}}));
  Set("CurrentSort", "3,2,1");
  // The count says three but only the pair 2,1 follows: entry 3 descending, the other keys without
  // a choice.
  EXPECT_EQ(Shown(*Page()), (std::vector<std::pair<int, bool>>{{3, true}, {-1, false}, {-1, false}, {-1, false},
                                                              {-1, false}, {-1, false}}));
  // Only the well-formed key reaches the data object; the log tells what was left out.
  EXPECT_EQ(g->SortRecord()[0], 1);
  std::ifstream in(log);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("CurrentSort \"3,2,1\" is not well formed; read as \"1,2,1\""), std::string::npos) << logged;
  // Too many keys are cut without an entry in the log; only the text with missing pairs is
  // reported.
  EXPECT_EQ(logged.find("8,0,1"), std::string::npos) << logged;
}

TEST_F(GridPages, TheDataObjectOrdersTheRowsByThePagesKeys) {
  Open("columns K:STRING:8 N:LONG\nround\na 3\nb 1\nc 2\n");
  // Nothing has set the property here, so the names come from the grid's own columns.
  EXPECT_EQ(g->SortFields(), "K,N");
  auto p = Page();
  List(*p, 0)->setCurrentIndex(2);
  p->CheckButton(CSortPropPage::kIdFirstDesc, 1);
  p->CheckButton(CSortPropPage::kIdFirstAsc, 0);
  ASSERT_TRUE(p->OnApply());
  EXPECT_EQ(g->CurrentSort(), "1,1,1");
  using Rows = std::vector<std::vector<std::string>>;
  // The new order arrives from the server some time after OnApply, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Cells(*host) == Rows{{"a", "3"}, {"c", "2"}, {"b", "1"}}; }, 20000));
  // Only the list changes. Desc stays checked from the step before, so K is sorted descending as
  // well.
  List(*p, 0)->setCurrentIndex(1);
  ASSERT_TRUE(p->OnApply());
  EXPECT_EQ(g->CurrentSort(), "1,0,1");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Cells(*host) == Rows{{"c", "2"}, {"b", "1"}, {"a", "3"}}; }, 20000));
}

TEST_F(GridPages, PostFilterPageEditsTestsAndHandsOverTheFilter) {
  Open("columns K:STRING:8 N:LONG\nround\na 3\nb 1\nc 2\n");
  auto p = std::make_unique<CPostFilterPropPage>();
  p->SetControls({g});
  ASSERT_TRUE(p->Create());
  auto* edit = p->ItemAs<QPlainTextEdit>(CPostFilterPropPage::kIdEditor);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(p->Editor(), nullptr);
  EXPECT_EQ(p->Editor()->Columns(), (std::vector<std::string>{"K", "N"}));
  // Captures p and edit by reference, so it also serves the page that replaces p at the end of the
  // test.
  auto test = [&](const std::string& text) {
    edit->setPlainText(QString::fromStdString(text));
    ui.boxes.clear();
    QTest::mouseClick(p->ItemAs<QPushButton>(CPostFilterPropPage::kIdTestFilter), Qt::LeftButton);
    EXPECT_EQ(ui.boxes.size(), 1u);
    if (ui.boxes.empty()) return std::string();
    EXPECT_EQ(ui.boxes[0].caption, "Filter Test");
    EXPECT_EQ(ui.boxes[0].buttons(), vzk::ui::kMbOk);
    return ui.boxes[0].text;
  };
  // Column names match without regard to case: n and k stand for N and K.
  EXPECT_EQ(test("n > 1 AND k != 'b'"), "Filter syntax test succeeded!");
  EXPECT_EQ(test("N > 1 AND RSS = 2"), "Invalid Column: RSS");
  EXPECT_EQ(test("N > "), "Syntax Error(Unexpected eof): Incomplete request!");

  // The menu: four submenus of the lists, in order; "not like" over a selection replaces it.
  edit->setPlainText("N = 2");
  QTextCursor c = edit->textCursor();
  // Positions 2 to 3 select the equals sign of "N = 2".
  c.setPosition(2);
  c.setPosition(3, QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
  ui.menus.clear();
  // The answer is queued before the click, because the menu takes it while it is being shown.
  ui.menuAnswers.push_back(CGridExprEdit::kFirstOperator + 7);
  QTest::mouseClick(edit->viewport(), Qt::RightButton, {}, {10, 10});
  ASSERT_EQ(ui.menus.size(), 1u);
  std::vector<std::string> titles;
  for (const auto& i : ui.menus[0].items) titles.push_back(i.text);
  EXPECT_EQ(titles, (std::vector<std::string>{"Columns", "Operators", "Logical Operators", "Functions"}));
  ASSERT_EQ(ui.menus[0].items.size(), 4u);
  EXPECT_EQ(ui.menus[0].items[0].items.size(), 2u);
  EXPECT_EQ(ui.menus[0].items[1].items.at(7).text, "not like");
  EXPECT_EQ(ui.menus[0].items[1].items.at(7).id, 56507u);
  EXPECT_EQ(ui.menus[0].items[3].items.at(1).text, "SUM( <column> )");
  EXPECT_EQ(edit->toPlainText().toStdString(), "N not like 2");
  // Both texts go in at the caret behind "like" with no blanks added, first the column N, then the
  // AVG function. An id past the last column is refused and leaves the text alone.
  EXPECT_TRUE(p->Editor()->OnCommand(56401));
  EXPECT_TRUE(p->Editor()->OnCommand(56700));
  EXPECT_FALSE(p->Editor()->OnCommand(56402));  // no third column
  EXPECT_EQ(edit->toPlainText().toStdString(), "N not likeNAVG( <column> ) 2");

  // Apply hands the text to the grid, which filters the rows at the data object.
  edit->setPlainText("N >= 2");
  ASSERT_TRUE(p->OnApply());
  EXPECT_EQ(g->CurrentPostFilter(), "N >= 2");
  EXPECT_EQ(g->FilterHandedOver(), "N >= 2");
  EXPECT_TRUE(QTest::qWaitFor([&] { return g->RowCount() == 2; }, 20000)) << g->RowCount();
  // The button empties the editor; the OnApply below hands the empty text to the grid, and all
  // three rows return.
  QTest::mouseClick(p->ItemAs<QPushButton>(CPostFilterPropPage::kIdClearFilter), Qt::LeftButton);
  EXPECT_EQ(edit->toPlainText().toStdString(), "");
  ASSERT_TRUE(p->OnApply());
  EXPECT_EQ(g->CurrentPostFilter(), "");
  EXPECT_TRUE(QTest::qWaitFor([&] { return g->RowCount() == 3; }, 20000)) << g->RowCount();

  // Fields with blanks around them and empty ones; with none every name is refused.
  Set("PostFilterFields", " k , ,N ");
  auto q = std::make_unique<CPostFilterPropPage>();
  q->SetControls({g});
  ASSERT_TRUE(q->Create());
  // Blanks are trimmed and empty names dropped, but the spelling is kept: k stays lower case.
  EXPECT_EQ(q->Editor()->Columns(), (std::vector<std::string>{"k", "N"}));
  Set("PostFilterFields", "");
  p = std::make_unique<CPostFilterPropPage>();
  p->SetControls({g});
  ASSERT_TRUE(p->Create());
  // The old editor belonged to the page just replaced, so it must be fetched again before test
  // uses it.
  edit = p->ItemAs<QPlainTextEdit>(CPostFilterPropPage::kIdEditor);
  // An empty field list does not fall back to the grid's columns, so even N is unknown.
  EXPECT_EQ(test("N > 1"), "Invalid Column: N");
}

}  // namespace
