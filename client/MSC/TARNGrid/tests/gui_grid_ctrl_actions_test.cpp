// The grid's selection and actions with the mouse, over scripted rows of the test agent
// through the real server: rows selected by their key across refreshes, columns, the
// right-button menu of the row's and the control's actions with the row's values in its texts,
// the procedures run for the clicked row, and the double clicks.
#include <signal.h>

#include "grid_fixture.h"
#include "testkit/argv_record.h"

namespace {

using grid_test::GridDefs;
using grid_test::GridTree;
using vzk::ole::Variant;

const std::vector<std::string> kColumns = {"DB:DB:STRING:%s:50", "SRV:SRV:STRING:%s:50", "HOST:HOST:STRING:%s:90",
                                           "N:N:LONG:%d:40"};

std::vector<std::string> ActionDefs() {
  const std::string c = "Controls/G1";
  // The version's built-in actions come after the control's own. A grid has no small mode
  // (its version offers none), so TOGGLESMALLMODE is no procedure of its definition.
  return {
      "SavedSettings,SaveSettings,LONG,1",
      c + "/Title,DisplayTitle,LONG,1",
      c + "/Title,Text,STRING,Sessions",
      c + "/Rows/Actions/OPEN,MenuText,STRING,Open @ROW@ on @HOST@",
      c + "/Rows/Actions/OPEN,Default,LONG,1",
      c + "/Rows/Actions/OPEN/Procedures,P_OPEN,KEY,",
      c + "/Rows/Actions/OPEN/Procedures,SAVEWINDOWSETTINGS,KEY,",
      c + "/Rows/Actions/RUN,MenuText,STRING,Run for @ROW@",
      c + "/Rows/Actions/RUN/Procedures,P_RUN,KEY,",
      c + "/Rows/Actions/SMALL,MenuText,STRING,Small",
      c + "/Rows/Actions/SMALL/Procedures,TOGGLESMALLMODE,KEY,",
      c + "/Rows/Actions/SMALL/Procedures,P_MISSING,KEY,",
      c + "/Rows/Actions/SMALL/Procedures,P_OPEN,KEY,",
      c + "/Rows/Actions/HIDDEN,MenuText,STRING,Hidden",
      c + "/Rows/Actions/HIDDEN,ShowInMenu,LONG,0",
      c + "/Rows/Actions/HIDDEN/Procedures,P_OPEN,KEY,",
      c + "/Actions/NOW,MenuText,STRING,Refresh @ROW@ @HOST@",
      c + "/Actions/NOW/Procedures,P_NOW,KEY,",
      c + "/Procedures/P_OPEN,Type,STRING,CREATEWINDOW",
      c + "/Procedures/P_OPEN,Parms,STRING,CFGWND_ID_WINDOW=SESSIONS;ROW=@ROW@;HOST=@HOST@;",
      c + "/Procedures/P_OPEN/MapToParms/DB1:SRV,Parms,STRING,CFGWND_ID_WINDOW=SESSION_DETAIL;SESSION=@ROW@;",
      c + "/Procedures/P_RUN,Type,STRING,EXTERNAL",
      c + "/Procedures/P_RUN,Parms,STRING," + std::string(ARGV_RECORDER) + " @HOST@ @ROW@ plain",
      c + "/Procedures/P_NOW,Type,STRING,TDATA_NOW",
  };
}

class GridActions : public GridTree {
 protected:
  void SetUp() override {
    GridTree::SetUp();
    record_ = t.tree.root() + "/argv.txt";
    setenv("VZK_RECORD_FILE", record_.c_str(), 1);
  }
  void TearDown() override { unsetenv("VZK_RECORD_FILE"); }

  void Open(const std::string& script, bool actions = true) {
    t.Script("PS", script);
    Start();
    std::vector<std::string> defs = GridDefs(kColumns);
    if (actions) {
      const std::vector<std::string> more = ActionDefs();
      defs.insert(defs.end(), more.begin(), more.end());
    }
    host = Host(Definitions(defs));
    host->window().resize(360, 260);
    host->Start(t.client.get());
    QWidget* w = host->Show();
    for (const auto& b : ui.boxes) ADD_FAILURE() << b.text;
    ASSERT_NE(w, nullptr);
    g = Grid(*host);
    vp = qobject_cast<QAbstractScrollArea*>(w)->viewport();
  }
  // Points of the window: row i's heading and its cell in column c; column c's heading.
  QPoint RowHdg(long i) const {
    const QRect r = g->View()->RowHdgTemplate().Rect();
    return {r.left() + 2, r.top() + static_cast<int>(i * g->View()->RowPitch()) + r.height() / 2};
  }
  QPoint Cell(long i, int c) const {
    const QRect r = g->View()->DataCell(c).Rect();
    return {r.center().x(), r.top() + static_cast<int>(i * g->View()->RowPitch()) + r.height() / 2};
  }
  QPoint ColumnHdg(int c) const { return g->View()->HdgCell(c).Rect().center(); }
  // The menu answered with id (0: dismissed) after a right click at p; the items shown.
  std::vector<std::pair<uint32_t, std::string>> Menu(QPoint p, uint32_t id = 0) {
    ui.menus.clear();
    ui.menuAnswers.push_back(id);
    QTest::mouseClick(vp, Qt::RightButton, {}, p);
    std::vector<std::pair<uint32_t, std::string>> items;
    if (ui.menus.empty()) return items;
    for (const auto& i : ui.menus[0].items) items.emplace_back(i.id, i.separator ? "-" : i.text);
    ui.menuAnswers.clear();
    return items;
  }
  std::vector<std::string> WindowTexts() {
    std::vector<std::string> out;
    for (const auto& e : host->events)
      if (e.dispid == tarnctl::kEventCreateWnd && !e.args.empty() && e.args[0].AsString() != nullptr)
        out.push_back(*e.args[0].AsString());
    return out;
  }

  std::unique_ptr<testkit::ControlHost> host;
  CTarngridCtrl* g = nullptr;
  QWidget* vp = nullptr;
  std::string record_;
};

TEST_F(GridActions, ARowStaysSelectedByItsKeyAndAColumnCanBeSelected) {
  Open("columns DB:STRING:8 SRV:STRING:8 HOST:STRING:16 N:LONG\nkeys DB SRV\n"
       "round\ndb1 srv alpha 1\ndb2 srv beta 2\n"
       "round\ndb2 srv beta 2\ndb3 srv gamma 3\ndb1 srv alpha 1\n",
       false);
  ASSERT_TRUE(HasRows(*host, 2));
  QTest::mouseClick(vp, Qt::LeftButton, {}, RowHdg(0));
  EXPECT_EQ(g->View()->SelectedRowKey(), "db1:srv");
  EXPECT_EQ(g->View()->SelectedColumn(), -1);
  ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return g->RowCount() == 3; }, 20000));
  EXPECT_EQ(g->View()->SelectedRowKey(), "db1:srv");
  EXPECT_EQ(g->View()->RowOfKey("db1:srv"), 2);
  // A press on the corner changes nothing.
  QTest::mouseClick(vp, Qt::LeftButton, {}, {0, g->View()->Corner().Rect().top() + 5});
  EXPECT_EQ(g->View()->SelectedRowKey(), "db1:srv");
  QTest::mouseClick(vp, Qt::LeftButton, {}, ColumnHdg(2));
  EXPECT_EQ(g->View()->SelectedColumn(), 2);
  EXPECT_EQ(g->View()->SelectedRowKey(), "");
  QTest::mouseClick(vp, Qt::LeftButton, {}, RowHdg(1));
  EXPECT_EQ(g->View()->SelectedRowKey(), "db3:srv");
  EXPECT_EQ(g->View()->SelectedColumn(), -1);
  QTest::mouseClick(vp, Qt::LeftButton, {}, Cell(0, 1));
  EXPECT_EQ(g->View()->SelectedRowKey(), "");
  EXPECT_EQ(g->View()->SelectedColumn(), -1);
  EXPECT_EQ(g->LastHit().kind, CTarnGridViewRange::kHitData);
  EXPECT_EQ(g->LastHit().row, 0);
  EXPECT_EQ(g->LastHit().column, 1);
}

TEST_F(GridActions, ARowWithoutKeyColumnsIsNotSelectable) {
  Open("columns DB:STRING:8 SRV:STRING:8 HOST:STRING:16 N:LONG\nkeys\nround\ndb1 srv alpha 1\n", false);
  ASSERT_TRUE(HasRows(*host, 1));
  QTest::mouseClick(vp, Qt::LeftButton, {}, RowHdg(0));
  EXPECT_EQ(g->LastHit().row, 0);
  EXPECT_EQ(g->View()->SelectedRowKey(), "");
}

TEST_F(GridActions, TheMenuOffersTheRowsActionsWithItsValuesThenTheControls) {
  Open("columns DB:STRING:8 SRV:STRING:8 HOST:STRING:16 N:LONG\nkeys DB SRV\n"
       "round\ndb1 srv alpha 1\ndb2 srv beta 2\n'db4' srv 'a; rm -rf ~' 4\n");
  ASSERT_TRUE(HasRows(*host, 3));
  // A right click on a data cell clears the selection and offers the row's actions.
  QTest::mouseClick(vp, Qt::LeftButton, {}, RowHdg(1));
  ASSERT_EQ(g->View()->SelectedRowKey(), "db2:srv");
  const std::vector<std::pair<uint32_t, std::string>> row0 = {
      {56300, "Open db1:srv on alpha"}, {56301, "Run for db1:srv"}, {56302, "Small"}, {0, "-"},
      {56303, "Refresh db1:srv alpha"}, {56304, "Save Settings"},   {56305, "Properties..."}};
  EXPECT_EQ(Menu(Cell(0, 3)), row0);
  EXPECT_EQ(g->View()->SelectedRowKey(), "");
  // On a row heading: the same, for that row.
  EXPECT_EQ(Menu(RowHdg(1))[0].second, "Open db2:srv on beta");
  // Outside every row: the control's actions only, no separator; @ROW@ is empty, @HOST@ stays.
  const std::vector<std::pair<uint32_t, std::string>> none = {
      {56300, "Refresh  @HOST@"}, {56301, "Save Settings"}, {56302, "Properties..."}};
  EXPECT_EQ(Menu({Cell(0, 1).x(), vp->height() - 5}), none);
  EXPECT_EQ(Menu(ColumnHdg(1)), none);
  for (const auto& i : ui.menus.at(0).items) EXPECT_TRUE(i.enabled) << i.text;
}

TEST_F(GridActions, ProceduresRunForTheClickedRow) {
  Open("columns DB:STRING:8 SRV:STRING:8 HOST:STRING:16 N:LONG\nkeys DB SRV\n"
       "round\ndb1 srv alpha 1\ndb2 srv beta 2\ndb4 srv 'a; rm -rf ~' 4\n");
  ASSERT_TRUE(HasRows(*host, 3));
  // The upper-case key chooses the map's entry; others take the Parms. A value that holds the
  // parameters' separators stays one value in braces.
  host->events.clear();
  Menu(Cell(0, 0), 56300);
  Menu(Cell(1, 0), 56300);
  Menu(Cell(2, 0), 56300);
  EXPECT_EQ(WindowTexts(), (std::vector<std::string>{"CFGWND_ID_WINDOW=SESSION_DETAIL;SESSION=DB1:SRV;",
                                                     "CFGWND_ID_WINDOW=SESSIONS;ROW=DB2:SRV;HOST=beta;",
                                                     "CFGWND_ID_WINDOW=SESSIONS;ROW=DB4:SRV;HOST={a; rm -rf ~};"}));
  // An EXTERNAL program gets the row's values as single arguments: nothing else runs.
  Menu(Cell(2, 0), 56301);
  testkit::ArgvRecord run;
  ASSERT_TRUE(QTest::qWaitFor([&] { return testkit::ReadArgvRecord(record_, &run); }, 30000));
  EXPECT_EQ(run.argv, (std::vector<std::string>{ARGV_RECORDER, "a; rm -rf ~", "DB4:SRV", "plain"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return kill(run.pid, 0) != 0; }, 30000));
  // Names without a definition are passed over; the next procedure still runs.
  host->events.clear();
  ui.boxes.clear();
  Menu(Cell(1, 2), 56302);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(WindowTexts(), std::vector<std::string>{"CFGWND_ID_WINDOW=SESSIONS;ROW=DB2:SRV;HOST=beta;"});
  host->events.clear();
  Menu(Cell(1, 2), 56304);
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].dispid, tarnctl::kEventSaveWindowSettings);
}

TEST_F(GridActions, DoubleClicksRunTheDefaultActionOrMinimize) {
  Open("columns DB:STRING:8 SRV:STRING:8 HOST:STRING:16 N:LONG\nkeys DB SRV\nround\ndb1 srv alpha 1\ndb2 srv beta 2\n");
  ASSERT_TRUE(HasRows(*host, 2));
  host->events.clear();
  // Only the CREATEWINDOW procedures of the default action run on a double click.
  QTest::mouseDClick(vp, Qt::LeftButton, {}, Cell(0, 2));
  QTest::mouseDClick(vp, Qt::LeftButton, {}, RowHdg(1));
  EXPECT_EQ(WindowTexts(), (std::vector<std::string>{"CFGWND_ID_WINDOW=SESSION_DETAIL;SESSION=DB1:SRV;",
                                                     "CFGWND_ID_WINDOW=SESSIONS;ROW=DB2:SRV;HOST=beta;"}));
  for (const auto& e : host->events) EXPECT_NE(e.dispid, tarnctl::kEventSaveWindowSettings);
  // Below the rows nothing runs; on the title the window is minimised or restored.
  host->events.clear();
  QTest::mouseDClick(vp, Qt::LeftButton, {}, {Cell(0, 2).x(), vp->height() - 5});
  EXPECT_TRUE(WindowTexts().empty());
  host->events.clear();
  QTest::mouseDClick(vp, Qt::LeftButton, {}, {60, 5});
  bool minMax = false;
  for (const auto& e : host->events) minMax = minMax || e.dispid == tarnctl::kEventMinMax;
  EXPECT_TRUE(minMax);
}

}  // namespace
