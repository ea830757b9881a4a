// The child frame of a monitor window with recording controls: its toolbar types and command
// states, the status pane, the per-window interval and Pause / Resume as instructions to the
// controls, its size from the definition, its system-menu items and its icon.
#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include "monitor_fixture.h"
#include "tarnctl/ctl_ids.h"
#include "testkit/dialog_driver.h"
#include "vzkmon/interval_dlg.h"
#include "vzkmon/monitor_ids.h"

namespace {

using monitor_test::Console;
using monitor_test::MonitorWindow;
using namespace vzkmon;

// Separators come back as "-" and texts keep their "&" mnemonics, so expected strings must be
// written with them. A null menu gives an empty list, which fails a search instead of crashing the
// test.
std::vector<std::string> MenuTexts(QMenu* m) {
  std::vector<std::string> out;
  if (m != nullptr)
    for (QAction* a : m->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

// Compares whole strings: "Toolbar" does not match "&Toolbar".
bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Opens W1 with an edit (E1) and a grid (G1). They are items 0 and 1 of the document, and that is
// the index passed to Calls and Fire in the tests below.
class MonitorFrame : public MonitorWindow {
 protected:
  // Returns null when the document does not start or the frame does not show within five seconds,
  // so callers assert on the result before using it. In each extra line the text before the first
  // comma is the path; an empty path, as in ",Interval,LONG,30", sets a value of the window
  // itself.
  CChildFrame* OpenFrame(const std::vector<std::string>& extra, const std::string& parms = {}) {
    std::vector<std::string> lines = {",Name,STRING,W", "Controls/E1,Type,STRING,EDIT", "Controls/G1,Type,STRING,GRID"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    all_.clear();
    Defs(lines);
    doc_ = console().Open("W1", parms);
    if (!Console::Started(doc_)) return nullptr;
    CChildFrame* f = Console::Frame(doc_);
    // The frame's start-up is posted too.
    if (!QTest::qWaitFor([&] { return f->SubWindow()->isVisible(); }, 5000)) return nullptr;
    // One more pass over the event queue handles what the show itself has posted, before the
    // caller reads menus, bars and geometry.
    QCoreApplication::processEvents();
    return f;
  }
  // The document opened last, held without ownership. OpenFrame overwrites it, so a test that
  // opens several windows closes each one through doc_ first.
  CTarnQXMonDoc* doc_ = nullptr;
};

// Each case opens a window of its own, compares it with its row and closes it. An interval of 30
// seconds in the definition makes the window non-synched, which enables Collect Now and Pause and
// brings up both bars without any Visible line. Resume stays disabled because nothing is paused
// yet.
TEST_F(MonitorFrame, ToolbarTypesAndTheirCommands) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    bool toolbarItem, toolbarShown;
    std::array<bool, 4> enabled;  // interval, collect now, resume, pause
    const char* pane;
    bool statusShown;
  } cases[] = {
      {"none", {"Toolbars/ActivitiesToolbar,Type,STRING,NONE"}, false, false, {false, false, false, false}, "Synched", false},
      {"standard, synchronised", {"Toolbars/ActivitiesToolbar,Type,STRING,STANDARD"}, true, false, {true, false, false, false},
       "Synched", false},
      {"standard, visible by definition",
       {"Toolbars/ActivitiesToolbar,Type,STRING,STANDARD", "Toolbars/ActivitiesToolbar,Visible,LONG,1",
        "Toolbars/Statusbar,Visible,LONG,1"},
       true, true, {true, false, false, false}, "Synched", true},
      {"standard with its own interval", {"Toolbars/ActivitiesToolbar,Type,STRING,STANDARD", ",Interval,LONG,30"}, true,
       true, {true, true, false, true}, "Non-Synched (30 Seconds)", true},
      {"now", {"Toolbars/ActivitiesToolbar,Type,STRING,NOW"}, true, true, {false, true, false, false},
       "Non-Synched (On Demand)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CChildFrame* f = OpenFrame(c.extra);
    ASSERT_NE(f, nullptr);
    const auto menu = MenuTexts(f->SystemMenu());
    EXPECT_EQ(Has(menu, "&Toolbar"), c.toolbarItem);
    EXPECT_TRUE(Has(menu, "&Status Bar"));
    EXPECT_EQ(f->GetActivitiesToolbarVisible(), c.toolbarShown);
    // Checks the real widget beside the frame's flag. A Qt widget counts as visible only when its
    // ancestors are shown too, hence the wait for the subwindow in OpenFrame.
    EXPECT_EQ(f->ControlBar(kBarActivities)->isVisible(), c.toolbarShown);
    // The order here must stay that of Case::enabled, as the array carries no names: interval,
    // collect now, resume, pause.
    EXPECT_EQ((std::array<bool, 4>{f->CommandEnabled(kCmdWindowInterval), f->CommandEnabled(kCmdCollectNow),
                                   f->CommandEnabled(kCmdResume), f->CommandEnabled(kCmdPause)}),
              c.enabled);
    // The toolbar's buttons take the same states.
    EXPECT_EQ(f->QueryCommand(kCmdCollectNow).enabled(), c.enabled[1]);
    // The pane's text is kept up even while the status bar is hidden, as in the "none" case.
    EXPECT_EQ(f->StatusText(), c.pane);
    EXPECT_EQ(f->PaneText(0), c.pane);
    EXPECT_EQ(f->GetStatusbarVisible(), c.statusShown);
    doc_->OnCloseDocument();
  }
}

// Without a stand-in, the command runs the Refresh Interval dialog itself, in per-window mode.
TEST_F(MonitorFrame, TheIntervalCommandRunsTheRefreshIntervalDialogForTheWindow) {
  CChildFrame* f = OpenFrame({"Toolbars/ActivitiesToolbar,Type,STRING,STANDARD"});
  ASSERT_NE(f, nullptr);
  // A copy of what the dialog shows, taken while it is open, so the checks can run after it has
  // closed.
  struct Shown {
    std::string number, unit, text;
    bool checked = false, checkEnabled = false, numberEnabled = false;
  };
  auto read = [](vzk::ui::Dialog& d) {
    return Shown{d.ItemText(kIdcIntervalNumber), d.ItemAs<QComboBox>(kIdcIntervalUnit)->currentText().toStdString(),
                 d.ItemText(kIdcIntervalText), d.IsButtonChecked(kIdcIntervalCheck) == 1,
                 d.Item(kIdcIntervalCheck)->isEnabled(), d.Item(kIdcIntervalNumber)->isEnabled()};
  };
  Shown synched, own;
  {
    // Synchronised: the console's 30 seconds, disabled under the checked box, until unchecked.
    testkit::DialogDriver driver(ui);
    // The steps are laid down before the command is routed, because RouteCommand returns with the
    // dialog already finished. The state is read first, before unchecking the box enables the
    // number.
    driver.Dialog(kIntervalDialogId)
        .Do([&](vzk::ui::Dialog& d) { synched = read(d); })
        .Check(kIdcIntervalCheck, 0)
        .Do([](vzk::ui::Dialog& d) { d.SetItemText(kIdcIntervalNumber, ""); })  // the range edit takes digits only
        .Type(kIdcIntervalNumber, "2")
        .Choose(kIdcIntervalUnit, "Minutes")
        .Press(vzk::ui::kIdOk);
    ASSERT_TRUE(f->RouteCommand(kCmdWindowInterval));
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(synched.number, "30");
  EXPECT_EQ(synched.unit, "Seconds");
  EXPECT_EQ(synched.text, kIntervalSynchedText);
  EXPECT_TRUE(synched.checked);
  EXPECT_TRUE(synched.checkEnabled);
  EXPECT_FALSE(synched.numberEnabled);
  // 2 minutes * 60 = 120: the interval is held in seconds.
  EXPECT_EQ(f->GetInterval(), 120);
  EXPECT_EQ(Calls(doc_, 0, "ProcessInstruction"), (std::vector<std::string>{"ProcessInstruction(TDATA_SETINTERVAL=120;)"}));
  {
    // Its own interval now: the box cannot be checked again; Cancel changes nothing.
    testkit::DialogDriver driver(ui);
    driver.Dialog(kIntervalDialogId).Do([&](vzk::ui::Dialog& d) { own = read(d); }).Press(vzk::ui::kIdCancel);
    ASSERT_TRUE(f->RouteCommand(kCmdWindowInterval));
    EXPECT_TRUE(driver.Finished());
  }
  // The unit chosen earlier is not remembered. The dialog is filled from the stored seconds, so 2
  // Minutes comes back as 120 Seconds.
  EXPECT_EQ(own.number, "120");
  EXPECT_EQ(own.unit, "Seconds");
  EXPECT_EQ(own.text, kIntervalOwnText);
  EXPECT_FALSE(own.checked);
  EXPECT_FALSE(own.checkEnabled);
  EXPECT_TRUE(own.numberEnabled);
  EXPECT_EQ(f->GetInterval(), 120);
  // Still the single instruction from the first run: Cancel sends nothing to the controls.
  EXPECT_EQ(Calls(doc_, 0, "ProcessInstruction").size(), 1u);
  doc_->OnCloseDocument();
}

TEST_F(MonitorFrame, TwoMinutesBecomeTheWindowsIntervalAndItsInstruction) {
  CChildFrame* f = OpenFrame({"Toolbars/ActivitiesToolbar,Type,STRING,STANDARD"});
  ASSERT_NE(f, nullptr);
  ASSERT_FALSE(f->GetStatusbarVisible());
  int asked = 0;
  // The three pointers work both ways: they arrive holding the window's present state, and what
  // the asker leaves in them is what the command applies.
  f->SetIntervalAsker([&](int32_t* value, std::string* unit, bool* synched) {
    ++asked;
    // A synchronised window offers the console's interval.
    EXPECT_EQ(*value, 30);
    EXPECT_EQ(*unit, "Seconds");
    EXPECT_TRUE(*synched);
    *value = 2;
    *unit = "Minutes";
    *synched = false;
    return true;
  });
  ASSERT_TRUE(f->RouteCommand(kCmdWindowInterval));
  EXPECT_EQ(asked, 1);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(Calls(doc_, i, "ProcessInstruction"), (std::vector<std::string>{"ProcessInstruction(TDATA_SETINTERVAL=120;)"}));
  EXPECT_EQ(f->GetInterval(), 120);
  // Once the window has an interval of its own, both values of the argument give the same answer.
  EXPECT_EQ(doc_->GetInterval(false), 120);
  EXPECT_EQ(doc_->GetInterval(true), 120);
  EXPECT_EQ(f->PaneText(0), "Non-Synched (120 Seconds)");
  // The bar was hidden at the start; leaving the synchronised state shows it.
  EXPECT_TRUE(f->GetStatusbarVisible());
  EXPECT_TRUE(f->statusBar()->isVisible());
  EXPECT_TRUE(f->CommandEnabled(kCmdPause));
  EXPECT_FALSE(f->CommandEnabled(kCmdResume));

  // Pause, then Resume: each leaves only the other enabled.
  ASSERT_TRUE(f->RouteCommand(kCmdPause));
  EXPECT_FALSE(f->CommandEnabled(kCmdPause));
  EXPECT_TRUE(f->CommandEnabled(kCmdResume));
  ASSERT_TRUE(f->RouteCommand(kCmdResume));
  EXPECT_TRUE(f->CommandEnabled(kCmdPause));
  EXPECT_FALSE(f->CommandEnabled(kCmdResume));
  ASSERT_TRUE(f->RouteCommand(kCmdCollectNow));
  // The grid's complete log, in order. One instruction per command shows that neither Pause nor
  // Resume sends the interval again.
  EXPECT_EQ(Calls(doc_, 1, "ProcessInstruction"),
            (std::vector<std::string>{"ProcessInstruction(TDATA_SETINTERVAL=120;)", "ProcessInstruction(TDATA_SUSPEND;)",
                                      "ProcessInstruction(TDATA_RESUME;)", "ProcessInstruction(TDATA_NOW;)"}));

  // Hidden by hand, the status bar stays hidden on the next interval change.
  ASSERT_TRUE(f->RouteCommand(kCmdToggleStatusBar));
  EXPECT_FALSE(f->GetStatusbarVisible());
  // Writes just the number, so the unit and the flag stay as offered and 5 is taken as seconds.
  f->SetIntervalAsker([](int32_t* value, std::string* unit, bool* synched) {
    EXPECT_EQ(*value, 120);
    EXPECT_EQ(*unit, "Seconds");
    EXPECT_FALSE(*synched);
    *value = 5;
    return true;
  });
  ASSERT_TRUE(f->RouteCommand(kCmdWindowInterval));
  EXPECT_EQ(f->PaneText(0), "Non-Synched (5 Seconds)");
  EXPECT_FALSE(f->GetStatusbarVisible());
  // A unit the conversion refuses changes nothing.
  f->SetIntervalAsker([](int32_t* value, std::string* unit, bool*) {
    *value = 3;
    *unit = "Fortnights";
    return true;
  });
  ASSERT_TRUE(f->RouteCommand(kCmdWindowInterval));
  // The first box of the whole test: none of the commands before this one raised a message.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Error occured converting to seconds!");
  EXPECT_EQ(f->GetInterval(), 5);
  // The window's control settings, from the live controls.
  EXPECT_EQ(f->GetListCtlStruct(), "CFGCTL_EDIT_STRUCT=E1;CFGCTL_GRID_STRUCT=G1");
  EXPECT_EQ(doc_->GetListCtlStruct(true), "CFGCTL_EDIT_STRUCT=E1;CFGCTL_GRID_STRUCT=G1");
}

// One side is given and one is left at -1. With an area 600 high the frame gets 600 * 3 / 4 = 450;
// the division is in integers, so 601 gives 450 as well.
TEST_F(MonitorFrame, TheWindowsSizeFromItsDefinition) {
  CChildFrame* f = OpenFrame({",WindowWidth,LONG,400", ",WindowHeight,LONG,-1"});
  ASSERT_NE(f, nullptr);
  // The -1 side keeps the size a new child frame gets: three quarters of the MDI area.
  const QSize area = console().main.MdiArea()->viewport()->size();
  EXPECT_EQ(f->SubWindow()->width(), 400);
  EXPECT_EQ(f->SubWindow()->height(), area.height() * 3 / 4);
  EXPECT_EQ(f->GetNormalRect(), f->SubWindow()->geometry());
  EXPECT_EQ(f->GetShowState(), 0);
  f->SubWindow()->showMaximized();
  // The show states are 0 for normal, 1 for minimized and 2 for maximized.
  EXPECT_EQ(f->GetShowState(), 2);
  // The normal rectangle survives maximizing: it still has the defined width, not that of the MDI
  // area.
  EXPECT_EQ(f->GetNormalRect().width(), 400);
}

TEST_F(MonitorFrame, SmallWindowItemFollowsMaximize) {
  CChildFrame* f = OpenFrame({",SmallModeAvailable,LONG,1"});
  ASSERT_NE(f, nullptr);
  const auto menu = MenuTexts(f->SystemMenu());
  const auto max = std::find(menu.begin(), menu.end(), "Ma&ximize");
  ASSERT_NE(max, menu.end());
  // Maximize must not be the last entry, or the next line would dereference the end iterator.
  ASSERT_NE(max + 1, menu.end());
  EXPECT_EQ(*(max + 1), "Small &Window");
  doc_->OnCloseDocument();
  f = OpenFrame({});
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(Has(MenuTexts(f->SystemMenu()), "Small &Window"));
}

TEST_F(MonitorFrame, AWindowWithoutAnIconShowsItsFirstControl) {
  // Replaces the default icon with an empty one. It has to happen before the window opens, so that
  // the frame finds no icon and falls back to its control.
  console().SetIcon("DEFAULT.ICO", QIcon());
  CChildFrame* f = OpenFrame({});
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f->DrawnIcon().isNull(); }, 5000));
  const QImage first = f->DrawnIcon().pixmap(32, 32).toImage();
  EXPECT_EQ(first.size(), QSize(32, 32));
  // Equal cache keys mean the subwindow carries the very icon the frame drew, not a similar one.
  EXPECT_EQ(f->SubWindow()->windowIcon().cacheKey(), f->DrawnIcon().cacheKey());
  // The picture follows the control: IconicPaint draws it again.
  QWidget* control = doc_->Items()[0]->GetInPlaceWindow();
  QPalette p = control->palette();
  // Gives the control a new background, so that a redrawn picture can be told from the first one.
  p.setColor(QPalette::Window, Qt::red);
  control->setPalette(p);
  Fire(doc_, 0, tarnctl::kEventIconicPaint);
  const QImage again = f->DrawnIcon().pixmap(32, 32).toImage();
  EXPECT_NE(again, first);
  EXPECT_EQ(QColor(again.pixel(1, 1)), QColor(Qt::red));
  // Minimized, it stays the subwindow's icon in its title bar.
  f->SubWindow()->showMinimized();
  EXPECT_EQ(f->GetShowState(), 1);
  EXPECT_EQ(f->SubWindow()->windowIcon().cacheKey(), f->DrawnIcon().cacheKey());
  EXPECT_FALSE(f->SubWindow()->windowIcon().isNull());
}

TEST_F(MonitorFrame, AWindowWithAnIconKeepsIt) {
  CChildFrame* f = OpenFrame({});
  ASSERT_NE(f, nullptr);
  const QImage shown = f->SubWindow()->windowIcon().pixmap(32, 32).toImage();
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(Qt::darkGreen));
  // The same event that redraws the picture in the test above must leave a real icon alone.
  Fire(doc_, 0, tarnctl::kEventIconicPaint);
  EXPECT_EQ(QColor(f->SubWindow()->windowIcon().pixmap(32, 32).toImage().pixel(5, 5)), QColor(Qt::darkGreen));
}

}  // namespace

namespace {

// Builds its window without OpenFrame, whose second control would keep the edit from filling the
// view.
TEST_F(MonitorFrame, AWholeWindowControlIsToldOfSizeChangesOnlyAfterARestoreOrMove) {
  all_.clear();
  Defs({",Name,STRING,W", "Controls/E1,Type,STRING,EDIT"});
  doc_ = console().Open("W1");
  ASSERT_TRUE(Console::Started(doc_));
  CChildFrame* f = Console::Frame(doc_);
  QCoreApplication::processEvents();
  // Counts anew at each call, so it can serve inside the waits below.
  auto told = [&] { return Calls(doc_, 0, "MinimizeMaximize").size(); };
  // A baseline rather than zero, since start-up may already have told the control.
  const size_t start = told();
  // Clears what opening the window may have left pending; otherwise the plain resize below could
  // count as a restore.
  f->SetRestorePending(false);
  // A plain resize: the control follows the view, untold.
  f->SubWindow()->resize(f->SubWindow()->width() + 40, f->SubWindow()->height() + 30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return doc_->Items()[0]->GetItemPosition() == Console::View(doc_)->rect(); }, 5000));
  EXPECT_EQ(told(), start);
  // Maximized: told, and the flag is spent.
  f->SubWindow()->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return told() > start; }, 5000));
  EXPECT_EQ(doc_->Items()[0]->GetItemPosition(), Console::View(doc_)->rect());
  EXPECT_FALSE(f->IsRestorePending());
  // A MinMax event always tells.
  const size_t now = told();
  // The flag was just seen to be spent, so this call comes from the event alone.
  Fire(doc_, 0, tarnctl::kEventMinMax);
  EXPECT_EQ(told(), now + 1);
}

}  // namespace

namespace {

// A console reopening one window of a workspace.
class RestoringHost : public CTarnBasicMonitorHost {
 public:
  // The values below differ from the definition or from the usual defaults where they can, so that
  // a check shows which source won.
  bool IsRestoringWorkspace() const override { return true; }
  std::string GetRestoreConfigFile() const override { return configFile; }
  std::string GetRestoreWindowName() const override { return "W1"; }
  int32_t GetRestoreHeight() const override { return 250; }
  int32_t GetRestoreWidth() const override { return 450; }
  int32_t GetRestoreInterval() const override { return 77; }
  std::string GetRestoreToolbarType() const override { return "STANDARD"; }
  int32_t GetRestoreToolbarVisible() const override { return 1; }
  int32_t GetRestoreStatusBarVisible() const override { return 0; }
  // The key is in lower case on purpose: the test expects it back as "LATE".
  std::string GetRestoreWindowParms() const override { return "ROW=5;CFGWND_SS_KEY=late;"; }
  std::string GetRestoreRowKey() const override { return "5"; }
  QRect GetRestoreNormalRect() const override { return QRect(30, 40, 450, 250); }
  int32_t GetRestoreWindowState() const override { return 0; }
  // One string for all controls, split by control type: the edit receives "e" and the grid "g".
  std::string GetRestoreControlSettings() const override { return "CFGCTL_EDIT_STRUCT=e;CFGCTL_GRID_STRUCT=g"; }
  CTarnCEntity GetRestoreEntity() const override { return defs_test::Entity(); }
  void SetRestoreActiveWindow(vzk::ui::ChildFrame* f) override { active = f; }
  vzk::ui::ChildFrame* active = nullptr;
};

TEST_F(MonitorFrame, AWindowReopenedFromAWorkspaceTakesItsRecord) {
  all_.clear();
  // The definition's 15 seconds compete with the record's 77, while the workspace flag of 0 has no
  // counterpart in the record.
  Defs({",Name,STRING,Sessions @ROW@", ",SaveWithWorkspace,LONG,0", ",Interval,LONG,15", "Controls/E1,Type,STRING,EDIT",
        "Controls/G1,Type,STRING,GRID"});
  RestoringHost restoring;
  restoring.mainFrame = &console().main;
  // Shares the fixture's configuration file, so the definition written by Defs above is the one
  // that is read.
  restoring.configFile = console().host.configFile;
  auto icon = std::make_unique<CTarnCIcon>();
  icon->SetName("DEFAULT.ICO");
  icon->SetIconHandle(monitor_test::Solid(Qt::blue));
  restoring.icons->Add(std::move(icon));
  // Set by hand to stand for one window still being restored; the wait below ends when the
  // window's start-up has brought it to 0.
  restoring.restoreBusy = 1;
  SetMonitorHost(&restoring);
  // No name is passed: the window to open comes from the host's GetRestoreWindowName.
  CTarnQXMonDoc* d = dynamic_cast<CTarnQXMonDoc*>(console().app.OnFileNew());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Console::Started(d));
  CChildFrame* f = Console::Frame(d);
  ASSERT_TRUE(QTest::qWaitFor([&] { return restoring.restoreBusy == 0; }, 5000));
  EXPECT_TRUE(d->IsRestoring());
  EXPECT_EQ(restoring.active, f);
  // The recorded interval and settings strings, the definition's save-with-workspace flag,
  // the key of the parameters, the recorded row.
  EXPECT_EQ(d->GetInterval(false), 77);
  EXPECT_FALSE(d->GetSaveWithWorkspace());
  EXPECT_EQ(d->GetWindowDef()->GetSavedSettingsKey(), "LATE");
  EXPECT_EQ(Console::View(d)->Title(), "Sessions 5 <HOST1.HOST1>");
  EXPECT_EQ(Calls(d, 0, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(e)"}));
  EXPECT_EQ(Calls(d, 1, "SetCtlStruct"), (std::vector<std::string>{"SetCtlStruct(g)"}));
  // A single call with 77: the definition's 15 never reaches the control.
  EXPECT_EQ(Calls(d, 0, "SetInterval"), (std::vector<std::string>{"SetInterval(77)"}));
  // Placed where it was, with the bars it had.
  EXPECT_EQ(f->SubWindow()->geometry(), QRect(30, 40, 450, 250));
  EXPECT_TRUE(f->GetActivitiesToolbarVisible());
  // The recorded 0 wins over the rule that an interval of its own shows the status bar; the text
  // is set all the same.
  EXPECT_FALSE(f->GetStatusbarVisible());
  EXPECT_EQ(f->StatusText(), "Non-Synched (77 Seconds)");
  SetMonitorHost(&console().host);
}

}  // namespace
