// The console's main frame on real databases: its menus and bars as a person meets them
// (items, pictures, tool tips, enabling), the options its start-up reads, the log header it
// writes, the message timer, the failures that end its creation or its start-up, the Server
// Hierarchy toggle, the Toolbars dialog and the Windows toolbar of a selected entity.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QToolBar>
#include <fstream>
#include <sstream>

#include "console_frame_fixture.h"
#include "testkit/dialog_driver.h"
#include "vzk/ui/colors.h"
#include "vzk/ui/timer.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/dib.h"
#include "vzkmon/image_well.h"
#include "vzkmon/splash_dlg.h"
#include "vzkmon/toolbars_dlg.h"
#include "vzkmon/options_comm_page.h"
#include "vzkmon/options_log_page.h"
#include "vzkmon/options_sheet.h"

namespace {

using namespace vzkmon;
using vzkmon_test::ConsoleFrameTest;
namespace fs = std::filesystem;

// Banner 0 keeps the splash away; a database without this entry shows it, as the splash test
// relies on. The text ends with a newline so that more load lines can be joined to it directly.
const std::string kQuiet = "Options/Startup,Banner,LONG,0\n";

// "text=id" items of a popup, "-" for a separator, "[popup]" for a submenu (with "grayed").
std::string Items(QMenu* menu) {
  std::string out;
  for (QAction* a : menu->actions()) {
    if (!out.empty()) out += " | ";
    // The separator test comes first, as a separator has neither a popup nor a text worth listing.
    // The popup test comes before the id is read, so a submenu is written by its content instead
    // of an id.
    if (a->isSeparator()) {
      out += "-";
    } else if (a->menu() != nullptr) {
      // The "grayed" mark follows the enabled state of the popup itself, not that of the action
      // that opens it. The recursion lists nested popups in the same form.
      out += "[" + a->text().toStdString() + (a->menu()->isEnabled() ? "" : " grayed") + ": " + Items(a->menu()) + "]";
    } else {
      // The action's data holds its command id. An action without data would read as 0, so a
      // forgotten id shows up in the compared text as "=0".
      out += a->text().toStdString() + "=" + std::to_string(a->data().toULongLong());
    }
  }
  return out;
}

std::vector<std::string> Menus(QMainWindow* w) {
  std::vector<std::string> out;
  // Each entry of the menu bar must have a popup, since Items dereferences it without a check. A
  // popup without items leaves just its title, as in "&Edit: ".
  for (QAction* a : w->menuBar()->actions()) out.push_back(a->text().toStdString() + ": " + Items(a->menu()));
  return out;
}

// The buttons of a toolbar: ids, "|" for a separator.
std::string Buttons(QToolBar* bar) {
  std::string out;
  for (QAction* a : bar->actions()) {
    if (!out.empty()) out += " ";
    out += a->isSeparator() ? "|" : std::to_string(a->data().toULongLong());
  }
  return out;
}

std::string ReadAll(const std::string& path) { return vzkmon_test::TempFolder::ReadFile(path); }

// The texts of a log file's lines, after their heads (date, time, log name, level).
std::vector<std::string> LogTexts(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(ReadAll(path));
  for (std::string line; std::getline(in, line);) {
    size_t at = 0;
    // Three commas are skipped, so commas in the message itself survive: "a,b,c,text, more" finds
    // positions 1, 3 and 5 and yields "text, more". The test for npos in the loop is needed
    // because npos + 1 wraps to 0 and the search would start over at the head.
    for (int commas = 0; commas < 3 && at != std::string::npos; ++commas) at = line.find(',', at + 1);
    // A line with fewer than three commas is kept whole. The log tests use this for "an old line",
    // which was written to the file without a head.
    out.push_back(at == std::string::npos ? line : line.substr(at + 1));
  }
  return out;
}

class ConsoleMainFrame : public ConsoleFrameTest {};

TEST_F(ConsoleMainFrame, MenusSwitchWithTheFirstMonitorWindowAndKeepTheirItems) {
  Db(kQuiet);
  ASSERT_TRUE(Load());
  // The position of each popup matters: the document menu below takes its Session, Options, View,
  // Tools and Help texts from here by index, so an entry added or moved here has to be followed
  // there.
  const std::vector<std::string> frameMenu = {
      "&File: Open Workspace...=32785 | - | P&rint Setup...=57606 | - | E&xit=57665",
      "&Edit: ",
      "&Session: &Connect=32771 | &Disconnect=32772",
      "&Options: &Interval...=32774 | &Collect Now=32775 | &Resume Collection=32776 | &Pause Collection=32777 | - | "
      "Configuration...=32770 | - | Default &Font...=32790 | Reset Font...=32791",
      "&View: &Toolbar...=59392 | &Status Bar=59393",
      "&Tools: &Client Scripts...=32792 | [&Find Databases... grayed: Oracle=32796 | Sybase=32797]",
      "&Window: ",
      "&Help: &Index=57666 | &Using Help=57667 | - | &About Product...=57664",
  };
  EXPECT_EQ(Menus(frame_.get()), frameMenu);
  EXPECT_EQ(frame_->windowTitle().toStdString(), "Zelko Varnosk");

  // A monitor window open: the document menu; closed again: the frame's.
  frame_->show();
  auto* child = new vzk::ui::ChildFrame;
  frame_->AddChildFrame(child);
  child->SubWindow()->show();
  frame_->MDIActivate(child);
  // The switch may need the event loop, hence the wait. Both menus have eight popups, so the count
  // cannot tell them apart; the Edit popup, which is empty in the frame's menu, does. The count is
  // tested first so that index 1 exists.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Menus(frame_.get()).size() == 8 && Menus(frame_.get())[1] != "&Edit: "; }, 5000));
  const std::vector<std::string> documentMenu = {
      "&File: &Open Workspace...=32785 | &Save Workspace...=32786 | - | &Print...\tCtrl+P=57607 | "
      "Print Pre&view=57608 | P&rint Setup...=57606 | - | E&xit=57665",
      "&Edit: <<OLE VERBS GO HERE>>=57872",
      frameMenu[2], frameMenu[3], frameMenu[4], frameMenu[5],
      "&Window: &Cascade=57650 | Tile &Horizontally=57651 | &Tile Vertically=57652 | &Arrange Icons=57649 | - | "
      "Small &Window=32789 | - | Cl&ose=57602 | Close Al&l=32778 | - | &Save Settings=32787 | "
      "&Default Settings=32788",
      frameMenu[7],
  };
  EXPECT_EQ(Menus(frame_.get()), documentMenu);
  // Maximized, the monitor window does not add its name to the caption, also where the
  // style puts a maximized window's buttons into the menu bar (which names it in the caption).
  frame_->setAttribute(Qt::WA_CanHostQMdiSubWindowTitleBar);
  // Both the child frame and its subwindow get the title, so the caption check below would notice
  // the name whichever of the two it came from.
  child->setWindowTitle(QStringLiteral("CPU Usage"));
  child->SubWindow()->setWindowTitle(QStringLiteral("CPU Usage"));
  frame_->MDIMaximize(child);
  // Lets the events posted by maximizing be handled before the caption is read; otherwise a later
  // change of the title would go unseen.
  QCoreApplication::processEvents();
  ASSERT_TRUE(child->SubWindow()->isMaximized());
  EXPECT_EQ(frame_->windowTitle().toStdString(), "Zelko Varnosk");
  child->CloseFrame();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Menus(frame_.get()) == frameMenu; }, 5000));
}

TEST_F(ConsoleMainFrame, BarsButtonsTipsAndEnabling) {
  Db(kQuiet);
  ASSERT_TRUE(Load());
  QToolBar* standard = frame_->GetToolBar(CMainFrame::kStandard);
  QToolBar* activities = frame_->GetToolBar(CMainFrame::kActivities);
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(activities, nullptr);
  EXPECT_EQ(Buttons(standard), "57601 57603 | 57635 57634 57637 | 57607 57664 57668");
  EXPECT_EQ(Buttons(activities), "32771 32772 | 32773 | 32774 32775 32776 32777 | 57607");
  // With no entity selected the Windows toolbar holds just a separator; a selection replaces it
  // with the commands of the entity's type.
  EXPECT_EQ(Buttons(frame_->WindowsToolBar()), "|");
  EXPECT_EQ(activities->windowTitle(), "Activities");
  EXPECT_EQ(frame_->WindowsToolBar()->windowTitle(), "Windows");
  // The cast gives the three list entries one type, without which the range of the loop could not
  // be deduced: WindowsToolBar returns a more derived class.
  for (QToolBar* bar : {standard, activities, static_cast<QToolBar*>(frame_->WindowsToolBar())}) {
    EXPECT_EQ(frame_->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
  }
  // Only the Activities toolbar shows; the Servers / Entities bar docks left or right, with
  // its caption and id.
  EXPECT_TRUE(standard->isHidden());
  EXPECT_FALSE(activities->isHidden());
  EXPECT_TRUE(frame_->WindowsToolBar()->isHidden());
  QDockWidget* servers = frame_->GetHierarchyBar();
  ASSERT_NE(servers, nullptr);
  EXPECT_EQ(servers->windowTitle(), "Servers / Entities");
  EXPECT_EQ(servers->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  EXPECT_EQ(frame_->dockWidgetArea(servers), Qt::LeftDockWidgetArea);
  EXPECT_EQ(frame_->ControlBar(kBarServers), servers);
  EXPECT_TRUE(servers->isHidden());
  // Both arrays are indexed by the value of CMainFrame::Bar. A bar shows through these flags when
  // it is wanted and available at once. Here that holds at index 1 alone, which fits the single
  // visible toolbar; the bars at 2 and 3 are wanted and wait to become available.
  const int wanted[] = {0, 1, 1, 1}, available[] = {0, 1, 0, 0};
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(frame_->Wanted(static_cast<CMainFrame::Bar>(b)), wanted[b]) << b;
    EXPECT_EQ(frame_->Available(static_cast<CMainFrame::Bar>(b)), available[b]) << b;
  }

  // The prompt is checked against the status bar text and the tip against the tool tip. They are
  // separate columns because they differ for four commands: the two workspace ones and the two
  // that show or hide bars.
  const struct {
    uint32_t id;
    const char* prompt;
    const char* tip;
  } tips[] = {
      {kIdConfiguration, "Options configuration", "Options configuration"},
      {kIdConnect, "Connect to Server", "Connect to Server"},
      {kIdDisconnect, "Disconnect from Server", "Disconnect from Server"},
      {kIdServerHierarchy, "Server Hierarchy", "Server Hierarchy"},
      {kIdInterval, "Set collection interval", "Set collection interval"},
      {kIdCollectNow, "Collect now", "Collect now"},
      {kIdResumeCollection, "Resume collection", "Resume collection"},
      {kIdPauseCollection, "Pause collection", "Pause collection"},
      {kIdCloseAll, "Close all windows", "Close all windows"},
      {kIdOpenWorkspace, "Open an existing workspace", "Open Workspace"},
      {kIdSaveWorkspace, "Save the workspace with a new name", "Save Workspace As"},
      {kIdDefaultFont, "Options default font", "Options default font"},
      {kIdResetFont, "Resets default font", "Resets default font"},
      {kIdClientScripts, "Open Client Scripts Dialog", "Open Client Scripts Dialog"},
      {kIdViewToolbar, "Show or hide toolbars", "Toggle ToolBars"},
      {kIdViewStatusBar, "Show or hide the status bar", "Toggle StatusBar"},
  };
  for (const auto& t : tips) {
    EXPECT_EQ(frame_->Action(t.id)->statusTip().toStdString(), t.prompt) << t.id;
    EXPECT_EQ(frame_->Action(t.id)->toolTip().toStdString(), t.tip) << t.id;
  }

  // Enabling: the application's command flags, the frame's own commands and the flags of
  // the Servers / Entities bar.
  auto enabled = [&](uint32_t id) { return frame_->QueryCommand(id).enabled(); };
  // These commands need neither a connection nor a selected entity: they are enabled straight
  // after the creation, before any start-up has connected.
  for (uint32_t id : {kIdConnect, kIdCloseAll, kIdConfiguration, kIdViewToolbar, kIdViewStatusBar, kIdDefaultFont,
                      kIdResetFont, kIdClientScripts, kIdFindOracle, kIdPrintSetup, kIdAppAbout, kIdHelpIndex,
                      kIdHelpUsing, kIdAppExit})
    EXPECT_TRUE(enabled(id)) << id;
  for (uint32_t id : {kIdDisconnect, kIdInterval, kIdCollectNow, kIdResumeCollection, kIdPauseCollection,
                      kIdOpenWorkspace, kIdSaveWorkspace, kIdFileOpen, kIdServerHierarchy, kIdFilePrint, kIdFileSave})
    EXPECT_FALSE(enabled(id)) << id;
  // The flags are assigned as a whole and nothing is told to refresh. The next query already gives
  // the new answers, so enabling is worked out at the time of asking.
  app_->State() = {1, 1, 1, 1, 1, 0, 1};  // as Connect leaves them
  for (uint32_t id : {kIdDisconnect, kIdInterval, kIdCollectNow, kIdPauseCollection, kIdOpenWorkspace, kIdFileOpen})
    EXPECT_TRUE(enabled(id)) << id;
  // Resume stays off while Pause is on, so one of the pair is refused in this state.
  EXPECT_FALSE(enabled(kIdResumeCollection));
  EXPECT_EQ(frame_->QueryCommand(kIdViewStatusBar).checked(), 1);
  // Routing the command toggles the bar itself, and the check mark asked for afterwards has to
  // agree with what is on the screen.
  frame_->RouteCommand(kIdViewStatusBar);
  EXPECT_TRUE(frame_->GetStatusBar()->isHidden());
  EXPECT_EQ(frame_->QueryCommand(kIdViewStatusBar).checked(), 0);

  // A command with a picture shows it in its menu item too: one action for both.
  QAction* connect = nullptr;
  // The loop needs the Session popup to have at least one item, since at(0) does not accept an
  // empty list. Its first item is Connect, as the menu test lists it.
  for (QAction* a : frame_->menuBar()->actions())
    if (a->text() == "&Session") connect = a->menu()->actions().at(0);
  ASSERT_NE(connect, nullptr);
  // Compares the pointers, not the texts: menu and toolbar share one QAction, so that enabling,
  // picture and tips cannot drift apart between them.
  EXPECT_EQ(connect, activities->actions().at(0));
  // The conversion matters because QImage's comparison also takes the pixel format into account;
  // equal pixels in two formats would count as different.
  const QImage picture = connect->icon().pixmap(16, 15).toImage().convertToFormat(QImage::Format_ARGB32);
  // The strip holds the pictures of the toolbar side by side, each 16 by 15 pixels, so the copy
  // from 0,0 cuts out the one for the first button.
  const QImage strip = ToolbarStrip(kBitmapActivities).copy(0, 0, 16, 15);
  EXPECT_EQ(picture, strip);
  // An action can have tips without a picture, as Configuration does. File Print has a picture
  // even while it is disabled.
  EXPECT_TRUE(frame_->Action(kIdConfiguration)->icon().isNull());
  EXPECT_FALSE(frame_->Action(kIdFilePrint)->icon().isNull());
}

// The start-up reads the options with their defaults; a database without Port gives 3000.
TEST_F(ConsoleMainFrame, StartupReadsTheOptionsWithTheirDefaults) {
  struct Case {
    const char* name;
    std::string text;
    std::string ip;
    int32_t port, enumTimeout, msgTimeout, numberMsgs, elapse, period;
    std::string logFile;
  };
  // In the load text a line that starts with tabs and a comma goes on with the path of the line
  // above it, so ",Port" here belongs to Options/Communications. Append is 7 on purpose: the check
  // below expects it to come back as 1, as a flag and not as the number.
  const Case cases[] = {
      {"defaults", kQuiet, "0", 3000, 1000, 5000, 0, 0, 650, "..\\log\\vzkmon.log"},
      {"all set",
       kQuiet +
           "Options/Communications,IPAddress,STRING,10.1.2.3\n\t\t,Port,LONG,12203\n\t\t,EnumTimeout,LONG,250\n"
           "\t\t,MsgTimeout,LONG,7000\n\t\t,NumberMsgs,LONG,5\n\t\t,ElapseTimeMsgs,LONG,40\n\t\t,TimerMsgsTimeout,LONG,900\n"
           "Options/Log,File,STRING,/nowhere/x.log\n\t\t,Enabled,LONG,0\n\t\t,Append,LONG,7\n",
       "10.1.2.3", 12203, 250, 7000, 5, 40, 900, "/nowhere/x.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Db(c.text);
    ASSERT_TRUE(Load());
    EXPECT_EQ(frame_->GetTimerId(), 1u);
    // The period is known right after Load, as the creation of the frame reads TimerMsgsTimeout to
    // start its timer. The other options wait for the start-up, which is why the port just below
    // still has the frame's own value.
    EXPECT_EQ(frame_->GetTimerPeriod(), c.period);
    EXPECT_TRUE(vzk::ui::HasTimer(frame_.get(), 1));
    EXPECT_EQ(frame_->GetPort(), 12203);  // the frame's own until the start-up ran
    ASSERT_TRUE(StartedUp());
    EXPECT_EQ(app_->connects, 1);
    EXPECT_EQ(frame_->GetIPAddress(), c.ip);
    EXPECT_EQ(frame_->GetPort(), c.port);
    EXPECT_EQ(frame_->GetEnumTimeout(), c.enumTimeout);
    EXPECT_EQ(frame_->GetMsgTimeout(), c.msgTimeout);
    EXPECT_EQ(frame_->GetNumberMsgs(), c.numberMsgs);
    EXPECT_EQ(frame_->GetElapseTimeMsgs(), c.elapse);
    EXPECT_EQ(frame_->GetLogFile(), c.logFile);
    EXPECT_EQ(frame_->GetLogEnabled(), 0);
    // Covers both the default of 0 and the turning of any value into a flag: the second case
    // stored 7 and reads 1.
    EXPECT_EQ(frame_->GetLogAppend(), std::string(c.name) == "all set" ? 1 : 0);
    EXPECT_NE(frame_->GetIconArray(), nullptr);
    EXPECT_TRUE(frame_->Background().IsEnabled());
    EXPECT_TRUE(ui_.boxes.empty());
    // The frame goes before the application, the reverse of the order in which the timer test
    // makes them, so the next case begins with neither.
    frame_.reset();
    app_.reset();
  }
}

// A start-up whose options cannot be read ends silently: no log, no Connect; the user can
// still choose Connect.
TEST_F(ConsoleMainFrame, AReadErrorEndsTheStartupSilently) {
  // MsgTimeout holds a string where a number is read, and reading stops there. The Log entries are
  // valid and would open x.log if the start-up went on, so the absence of that file shows that it
  // did not.
  Db(kQuiet + "Options/Communications,EnumTimeout,LONG,333\n\t\t,MsgTimeout,STRING,soon\n\t\t,NumberMsgs,LONG,9\n"
              "Options/Log,Enabled,LONG,1\n\t\t,File,STRING," + Path("x.log") + "\n");
  ASSERT_TRUE(Load());
  Settle();
  EXPECT_EQ(app_->connects, 0);
  EXPECT_EQ(frame_->GetEnumTimeout(), 333);  // read before the failing entry
  EXPECT_EQ(frame_->GetNumberMsgs(), 0);     // never read
  EXPECT_EQ(frame_->GetLogEnabled(), 0);
  EXPECT_FALSE(fs::exists(Path("x.log")));
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_TRUE(ui_.beeps.empty());
  // The icon array is filled by a start-up that succeeds, as the test above shows, so null here is
  // a further sign that this one ended early.
  EXPECT_EQ(frame_->GetIconArray(), nullptr);
  EXPECT_TRUE(frame_->QueryCommand(kIdConnect).enabled());
  // The count was 0 until here, so the 1 that follows comes from the command alone.
  frame_->RouteCommand(kIdConnect);
  EXPECT_EQ(app_->connects, 1);

  // A database gone between the creation and the start-up: the same.
  Db(kQuiet);
  ASSERT_TRUE(Load());
  // A folder takes the place and name of the file: the path still exists but cannot be read as a
  // database. The port stays at the frame's own 12203 instead of the 3000 that a readable database
  // without Port would give.
  fs::remove(db_);
  fs::create_directory(db_);
  Settle();
  EXPECT_EQ(app_->connects, 0);
  EXPECT_EQ(frame_->GetPort(), 12203);
}

TEST_F(ConsoleMainFrame, TheBannerShowsTheSplashFirst) {
  Db("Options/Communications,Port,LONG,2500\n");  // no Banner: it shows
  testkit::DialogDriver driver(ui_);
  // Starts at a value the splash would not report, so that 0 afterwards proves both that the step
  // ran and that the splash had not ticked before it was ended.
  int ticks = -1;
  // The script is set up before Load, so the answer is ready whenever the splash appears. The cast
  // relies on the dialog id: under kSplashDialogId the driver hands over the splash dialog.
  driver.Dialog(kSplashDialogId).Do([&](vzk::ui::Dialog& d) { ticks = static_cast<CTarnSplashDlg&>(d).Ticks(); }).End(1);
  ASSERT_TRUE(Load());
  EXPECT_FALSE(frame_->Background().IsEnabled());  // not before the start-up ran
  ASSERT_TRUE(driver.WaitFinished());
  ASSERT_TRUE(StartedUp());
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(frame_->GetPort(), 2500);
  EXPECT_TRUE(frame_->Background().IsEnabled());
}

TEST_F(ConsoleMainFrame, CreationFailsOnBadOptionsAndWhenNoTimerStarts) {
  // The first two entries cannot be read in the type the frame wants. The third can, but a period
  // of 0 gives no timer, and a frame without its message timer counts as not created.
  const struct {
    const char* name;
    std::string text;
  } bad[] = {
      {"Banner of another type", "Options/Startup,Banner,STRING,yes\n"},
      {"TimerMsgsTimeout of another type", kQuiet + "Options/Communications,TimerMsgsTimeout,DOUBLE,1.5\n"},
      {"no period for the timer", kQuiet + "Options/Communications,TimerMsgsTimeout,LONG,0\n"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    Db(b.text);
    EXPECT_FALSE(Load());
    EXPECT_EQ(frame_->GetTimerId(), 0u);
    // Gives a start-up that was wrongly queued the chance to run, so that a count of 0 means it
    // was not asked for rather than not yet reached.
    Settle();
    EXPECT_EQ(app_->connects, 0);
  }
  // The same failure for a path that is a folder: here the options cannot be read at all, and the
  // creation ends in the same way as for one bad entry.
  db_ = Path("a folder");
  fs::create_directory(db_);
  EXPECT_FALSE(Load());

  // The timer takes the first id that starts, trying 1 to 9.
  Db(kQuiet);
  std::vector<uint32_t> tried;
  auto failUpTo = [&](uint32_t last) {
    // The limit is captured by value because the parameter is gone once failUpTo returns. The list
    // is captured by reference, so the frame must not use this starter after the test's local list
    // has ended.
    return [&, last](QObject* w, uint32_t id, int period) -> uint32_t {
      tried.push_back(id);
      return id <= last ? 0 : vzk::ui::SetTimer(w, id, period);
    };
  };
  // Application and frame are made by hand instead of through Load, because the starter has to be
  // in place before LoadFrame, which is where the timer is started.
  app_ = std::make_unique<vzkmon_test::CountingApp>(db_);
  frame_ = std::make_unique<CMainFrame>(db_);
  frame_->SetTimerStarter(failUpTo(3));
  ASSERT_TRUE(frame_->LoadFrame("t"));
  // Ids 1 to 3 are refused and 4 starts. The list ends there, so the frame stops trying at the
  // first success.
  EXPECT_EQ(tried, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(frame_->GetTimerId(), 4u);
  EXPECT_TRUE(vzk::ui::HasTimer(frame_.get(), 4));
  tried.clear();
  // The new frame is built before the assignment destroys the old one, so for a moment two frames
  // exist and the old one still has its timer 4. The list was cleared first to hold the tries of
  // the new frame alone.
  frame_ = std::make_unique<CMainFrame>(db_);
  frame_->SetTimerStarter(failUpTo(9));
  EXPECT_FALSE(frame_->LoadFrame("t"));
  // After nine refusals no tenth id is tried and LoadFrame fails.
  EXPECT_EQ(tried, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // The application reports the failed creation and does not run.
  frame_.reset();
  Db("Options/Startup,Banner,STRING,yes\n");
  app_ = std::make_unique<vzkmon_test::CountingApp>(db_);
  // InitInstance makes its own frame, unlike the cases above. After the failure the application
  // keeps no main frame and has a nonzero exit code for its caller.
  EXPECT_FALSE(app_->InitInstance(ConsoleCommandLine{}));
  EXPECT_EQ(app_->ExitCode(), 1);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "LoadFrame failed!");
  EXPECT_EQ(app_->GetMainFrame(), nullptr);
  app_->ExitInstance();
}

TEST_F(ConsoleMainFrame, TheLogHeaderIsWrittenToARealLogFile) {
  // The module has its own settings database. The console's database names it under Modules/NUV,
  // and the log header follows that path to read the module's version.
  const std::string module = BuildCfg("vzknuvc.cfg",
                                      "Version_Info,Product,STRING,NUV Module\n\t,Version,STRING,3.1\n"
                                      "\t,Description,STRING,Host windows\n");
  const std::string console = "Version_Info,Product,STRING,Console Settings\n\t,Version,STRING,2.0\n"
                              "\t,Company,STRING,Own\n\t,Description,STRING,Options\n"
                              "Modules/NUV,ConfigurationFile,STRING," + module + "\n";
  const std::string log = Path("console.log");
  // A version line has the form Product(Version), Company [Description]. The module sets no
  // Company, which leaves nothing between the two blanks: "NUV Module(3.1),  [Host windows]". The
  // third line is the console's own and does not come from the database.
  const std::vector<std::string> header = {"Varnosk started...", "Varnosk logging enabled...",
                                           "Zelko Varnosk Console(2.00.08), Kestravon [Zelko Varnosk]",
                                           "Console Settings(2.0), Own [Options]", "NUV Module(3.1),  [Host windows]"};
  for (int append : {0, 1}) {
    SCOPED_TRACE(append);
    // Written anew in each round, as the round before has changed the file. Without Append the old
    // line must be gone; with it, the line stays first and the header follows.
    WriteFile("console.log", "an old line\n");
    // Enabled is 5 to show that any nonzero number switches the log on and is kept as 1.
    Db(kQuiet + console + "Options/Log,Enabled,LONG,5\n\t\t,Append,LONG," + std::to_string(append) + "\n\t\t,File,STRING," +
       log + "\n");
    ASSERT_TRUE(Load());
    ASSERT_TRUE(StartedUp());
    EXPECT_EQ(frame_->GetLogEnabled(), 1);
    std::vector<std::string> expected = header;
    if (append) expected.insert(expected.begin(), "an old line");
    EXPECT_EQ(LogTexts(log), expected);
    EXPECT_TRUE(ui_.boxes.empty());
  }

  // A log that cannot be opened is reported; the start-up goes on to Connect.
  Db(kQuiet + "Options/Log,Enabled,LONG,1\n\t\t,Append,LONG,1\n\t\t,File,STRING," + Path("no/such/folder.log") + "\n");
  ASSERT_TRUE(Load());
  ASSERT_TRUE(StartedUp());
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Log file " + Path("no/such/folder.log") +
                                   " could not be opened!\nLogging will not occur!");
  EXPECT_EQ(ui_.boxes[0].icon(), vzk::ui::kMbIconExclamation);
  EXPECT_EQ(ui_.beeps.size(), 1u);
  EXPECT_EQ(frame_->GetLogEnabled(), 1);  // not switched off by it
}

TEST_F(ConsoleMainFrame, ServerHierarchyFollowsItsFlagsAndAResizeShowsTheBarAgain) {
  Db(kQuiet);
  ASSERT_TRUE(Load());
  frame_->resize(700, 500);
  frame_->show();
  // Hide, show and resize events are needed further down, and they are dependable on a window that
  // is really on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  QDockWidget* bar = frame_->GetHierarchyBar();
  // Not available: the toggle changes the wish, but nothing shows.
  vzk::ui::CmdUI ui = frame_->QueryCommand(kIdServerHierarchy);
  EXPECT_FALSE(ui.enabled());
  EXPECT_EQ(ui.checked(), 1);
  // Setting the flag does not show anything by itself; ShowBar then applies the flags to the bar.
  // The Toolbars test relies on the same split when it makes the bar available and still finds it
  // hidden.
  frame_->SetAvailable(CMainFrame::kServers, 1);
  frame_->ShowBar(CMainFrame::kServers);
  EXPECT_FALSE(bar->isHidden());
  ui = frame_->QueryCommand(kIdServerHierarchy);
  EXPECT_TRUE(ui.enabled());
  EXPECT_EQ(ui.checked(), 1);
  EXPECT_TRUE(frame_->Action(kIdServerHierarchy)->isChecked());

  frame_->RouteCommand(kIdServerHierarchy);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(frame_->Wanted(CMainFrame::kServers), 0);
  EXPECT_EQ(frame_->QueryCommand(kIdServerHierarchy).checked(), 0);
  frame_->RouteCommand(kIdServerHierarchy);
  EXPECT_FALSE(bar->isHidden());

  // The user closes the floating bar: the wish follows.
  bar->setFloating(true);
  // Closing bypasses the command, yet the wish has to follow. Otherwise the menu would keep its
  // check mark and the next resize would bring back a bar the user had closed.
  bar->close();
  EXPECT_EQ(frame_->QueryCommand(kIdServerHierarchy).checked(), 0);
  EXPECT_EQ(frame_->Wanted(CMainFrame::kServers), 0);
  // Docks the bar again for the resize steps, since a floating bar does not take its height from
  // the frame.
  bar->setFloating(false);

  // A resize hides the wanted bar and shows it again, so that it takes the new height.
  struct Watch : QObject {
    std::vector<QEvent::Type> seen;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Hide || e->type() == QEvent::Show) seen.push_back(e->type());
      // Returning false passes the event on, so the bar behaves as it would unwatched.
      return false;
    }
  } watch;
  bar->installEventFilter(&watch);
  frame_->resize(720, 520);
  QCoreApplication::processEvents();
  EXPECT_TRUE(watch.seen.empty());  // not wanted: left alone
  frame_->RouteCommand(kIdServerHierarchy);
  // Showing the bar by the command has itself recorded a Show. It is dropped here so that the
  // record starts with the resize.
  watch.seen.clear();
  frame_->resize(760, 560);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->size() == QSize(760, 560); }, 5000));
  // More than two events are allowed, as a resize can reach the frame in several steps. What
  // counts is that the sequence begins with Hide and ends with Show, leaving the bar visible.
  ASSERT_GE(watch.seen.size(), 2u);
  EXPECT_EQ(watch.seen.front(), QEvent::Hide);
  EXPECT_EQ(watch.seen.back(), QEvent::Show);
  EXPECT_FALSE(bar->isHidden());
  bar->removeEventFilter(&watch);
}

TEST_F(ConsoleMainFrame, TheToolbarsDialogShowsTheBarsAndChangesWhatIsWanted) {
  Db(kQuiet);
  ASSERT_TRUE(Load());
  frame_->show();
  testkit::DialogDriver driver(ui_);
  // Writes each box as its check state and "e" or "d" for enabled or disabled, in the order
  // Standard, Windows, Activities, Servers: "0d 0d 1e 0d " means that Activities alone is checked
  // and can be changed.
  auto states = [](vzk::ui::Dialog& d) {
    std::string out;
    for (int id : {CTarnToolbarsDlg::kIdcStandard, CTarnToolbarsDlg::kIdcWindows, CTarnToolbarsDlg::kIdcActivities,
                   CTarnToolbarsDlg::kIdcServers})
      out += std::to_string(d.IsButtonChecked(id)) + (d.Item(id)->isEnabled() ? "e " : "d ");
    return out;
  };
  std::string first, second;
  driver.Dialog(kToolbarsDialogId)
      .Do([&](vzk::ui::Dialog& d) {
        first = states(d);
        EXPECT_EQ(d.windowTitle(), "Toolbars");
      })
      .Check(CTarnToolbarsDlg::kIdcActivities, 0)
      .Press(vzk::ui::kIdOk);
  frame_->RouteCommand(kIdViewToolbar);
  ASSERT_TRUE(driver.Finished());
  // The boxes show what is visible, not what is wanted: the Servers bar is wanted from the
  // beginning, yet its box is clear because the bar is not available and so does not show.
  EXPECT_EQ(first, "0d 0d 1e 0d ");
  EXPECT_TRUE(frame_->GetToolBar(CMainFrame::kActivities)->isHidden());
  EXPECT_EQ(frame_->Wanted(CMainFrame::kActivities), 0);

  // A bar shown but not available keeps its box disabled; Cancel changes nothing.
  frame_->GetToolBar(CMainFrame::kStandard)->show();
  frame_->SetAvailable(CMainFrame::kServers, 1);
  frame_->SetAvailable(CMainFrame::kActivities, 0);
  driver.Dialog(kToolbarsDialogId).Do([&](vzk::ui::Dialog& d) { second = states(d); }).Check(CTarnToolbarsDlg::kIdcServers, 1).Press(vzk::ui::kIdCancel);
  frame_->RouteCommand(kIdViewToolbar);
  ASSERT_TRUE(driver.Finished());
  // Standard is checked but disabled, Activities is hidden since the first OK and now unavailable
  // too, and Servers has become available without being shown, hence "0e".
  EXPECT_EQ(second, "1d 0d 0d 0e ");
  EXPECT_TRUE(frame_->GetHierarchyBar()->isHidden());

  // Checked on OK: the bar is wanted again and, being available, shows.
  frame_->SetWanted(CMainFrame::kServers, 0);
  driver.Dialog(kToolbarsDialogId).Check(CTarnToolbarsDlg::kIdcServers, 1).Press(vzk::ui::kIdOk);
  frame_->RouteCommand(kIdViewToolbar);
  ASSERT_TRUE(driver.Finished());
  EXPECT_EQ(frame_->Wanted(CMainFrame::kServers), 1);
  EXPECT_FALSE(frame_->GetHierarchyBar()->isHidden());
  EXPECT_FALSE(frame_->GetToolBar(CMainFrame::kStandard)->isHidden());  // its box did not change
}

// The frame's Configuration command shows the Options sheet over the frame's own options; OK
// writes them, the frame works with them and its message timer ticks at the new period, while
// Cancel keeps everything.
TEST_F(ConsoleMainFrame, TheConfigurationCommandAppliesTheOptionsSheetToTheFrame) {
  const std::string log = Path("options.log");
  Db(kQuiet + "Options/Communications,Port,LONG,12203\n\t\t,TimerMsgsTimeout,LONG,650\n");
  ASSERT_TRUE(Load());
  ASSERT_TRUE(StartedUp());
  const uint32_t timer = frame_->GetTimerId();
  ASSERT_NE(timer, 0u);
  testkit::DialogDriver driver(ui_);
  auto type = [](int id, const std::string& digits) {
    // The step runs later, when the sheet is open, so the id and the digits are held by value.
    return [id, digits](vzk::ui::PropertySheet& s) {
      auto* e = s.ActivePage()->ItemAs<QLineEdit>(id);
      ASSERT_NE(e, nullptr);
      e->setFocus(Qt::OtherFocusReason);
      // Selecting the old number first makes the typed digits replace it; otherwise they would be
      // added to it. Real key clicks take the path of a user's typing, including whatever the
      // field does with each key.
      e->selectAll();
      QTest::keyClicks(e, QString::fromStdString(digits));
    };
  };
  // The first round types a new port and cancels. Port and period must both keep their old values,
  // which shows that the sheet works on a copy until OK.
  driver.Sheet("Options").Page(1).Do(type(kIdcPort, "2600")).PressSheet(vzk::ui::kIdCancel);
  frame_->RouteCommand(kIdConfiguration);
  ASSERT_TRUE(driver.Finished());
  EXPECT_EQ(frame_->GetPort(), 12203);
  EXPECT_EQ(frame_->GetTimerPeriod(), 650);

  driver.Sheet("Options")
      .Page(1)
      .Do(type(kIdcPort, "2600"))
      .Do(type(kIdcTimerMsgsTimeout, "400"))
      .Page(2)
      .Type(kIdcLogFile, log)
      .Check(kIdcLogEnabled, 1)
      .PressSheet(vzk::ui::kIdOk);
  // After OK the frame reports the update in a message box. Its answer has to be scripted before
  // the command is routed, because the call does not return until sheet and box are closed.
  driver.Box(kTextOptionsUpdated, vzk::ui::kIdOk);
  frame_->RouteCommand(kIdConfiguration);
  ASSERT_TRUE(driver.Finished());
  EXPECT_EQ(frame_->GetPort(), 2600);
  EXPECT_EQ(frame_->GetTimerPeriod(), 400);
  // The new period has to reach the running timer. Its id may differ from the old one, so the test
  // asks for a nonzero id with a live timer behind it and not for the same number.
  EXPECT_NE(frame_->GetTimerId(), 0u);
  EXPECT_TRUE(vzk::ui::HasTimer(frame_.get(), frame_->GetTimerId()));
  EXPECT_EQ(frame_->GetLogFile(), log);
  EXPECT_EQ(frame_->GetLogEnabled(), 1);
  // The log switched on starts with the frame's version lines.
  const std::vector<std::string> lines = LogTexts(log);
  // Guards the two index reads below. Unlike the header of a start-up, this log has no "Varnosk
  // started..." line: it begins where the logging was switched on.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Varnosk logging enabled...");
  EXPECT_EQ(lines[1], "Zelko Varnosk Console(2.00.08), Kestravon [Zelko Varnosk]");
  // A frame started again reads what the sheet wrote.
  ASSERT_TRUE(Load());
  ASSERT_TRUE(StartedUp());
  EXPECT_EQ(frame_->GetPort(), 2600);
  EXPECT_EQ(frame_->GetTimerPeriod(), 400);
}

// The load lines of a Windows toolbar command of a module.
std::string Command(const std::string& type, const std::string& version, const std::string& name,
                    const std::string& bitmap) {
  // Every load line repeats the full path. For type NUV, version 1.0 and name CPU the first line
  // becomes "Toolbars/NUV/Versions/1.0/CPU,Cmd_Type,STRING,WINDOW".
  const std::string p = "Toolbars/" + type + "/Versions/" + version + "/" + name + ",";
  return p + "Cmd_Type,STRING,WINDOW\n" + p + "Window,STRING," + name + "\n" + p + "Tooltip_Text,STRING,Tip " + name +
         "\n" + p + "Bitmap,STRING," + bitmap + "\n";
}

TEST_F(ConsoleMainFrame, TheWindowsToolbarIsBuiltForTheSelectedEntitysType) {
  // Two pictures in the console's image well: DEFAULT.BMP and CPU.BMP.
  std::string pictures;
  for (const auto& [name, colour] : std::vector<std::pair<std::string, uint32_t>>{{"CPU.BMP", 0xD02020}, {"DEFAULT.BMP", 0x20A040}}) {
    // One flat colour fills the 16 by 15 pixels, so any pixel of the finished button is enough to
    // tell which picture it shows.
    CTarnBitmap bm{16, 15, std::vector<uint32_t>(16 * 15, colour)};
    const std::vector<uint8_t> file = BmpFileFromDib(BitmapToDib(bm, 24));
    // The string is built from the byte range, so zero bytes inside the bitmap file are kept; a C
    // string would end at the first one.
    WriteFile(name, std::string(file.begin(), file.end()));
    // A BLOB line gives the path of a file, whose content is loaded under the picture's name. That
    // name is what a command's Bitmap entry refers to.
    pictures += "toolbars/bitmaps," + name + ",BLOB," + Path(name) + "\n";
  }
  const std::string nuv = BuildCfg("nuv.cfg", Command("NUV", "1.0", "CPU", "CPU.BMP") + Command("NUV", "1.0", "DISK", ""));
  // This database has an entry below Toolbars/VUV but no version with commands, which is the case
  // of a type that has nothing to offer.
  const std::string empty = BuildCfg("vuv.cfg", "Toolbars/VUV,Nothing,LONG,0\n");
  Db(kQuiet + pictures + "Modules/NUV,ConfigurationFile,STRING," + nuv + "\nModules/VUV,ConfigurationFile,STRING," +
     empty + "\n");
  ASSERT_TRUE(Load());
  ASSERT_TRUE(StartedUp());
  ASSERT_TRUE(frame_->WindowsToolBar()->ImageWell().HasWell());
  auto select = [&](const std::string& type, const std::string& name) {
    // The entity is made with new and passed as a bare pointer in the message; the test does not
    // delete it, so it belongs to the receiver from here on.
    vzk::ui::SendMessage(frame_.get(), WM_TARN_SELECTENTITY, 0,
                         reinterpret_cast<intptr_t>(new CTarnCEntity("Q", "A", "S", name, type, "1.0", "", "", "")));
  };
  // Parameters for the next window are left over from before. A new selection has to clear them,
  // or they would go to a window of another entity.
  frame_->SetNextWindow("cpu", "ROW=1;");
  select("NUV", "host1");
  QToolBar* bar = frame_->WindowsToolBar();
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(frame_->Available(CMainFrame::kWindows), 1);
  // The separator is gone and the two commands have consecutive ids in the order of the command
  // array: index 0 is 56200, index 1 is 56201.
  EXPECT_EQ(Buttons(bar), "56200 56201");
  // The name was given in lower case and comes back in capitals, so comparisons with the selected
  // entity must expect that.
  EXPECT_EQ(frame_->GetSelectedEntity().GetName(), "HOST1");
  EXPECT_EQ(frame_->GetNextWindowParms(), "");
  ASSERT_EQ(frame_->WindowsCommands().GetAt(0)->GetImageIndex(), frame_->WindowsToolBar()->FindBitmap("CPU.BMP"));
  EXPECT_EQ(frame_->WindowsCommands().GetAt(1)->GetImageIndex(), frame_->WindowsToolBar()->FindBitmap("DEFAULT.BMP"));
  const QImage red = bar->actions().at(0)->icon().pixmap(16, 15).toImage();
  const QImage green = bar->actions().at(1)->icon().pixmap(16, 15).toImage();
  // The picture's colour has red in the high byte, the reference value has it in the low byte:
  // 0xD02020 becomes 0x2020D0, and 0x20A040 becomes 0x40A020.
  EXPECT_EQ(vzk::ui::RefFromColor(red.pixelColor(8, 8)), 0x2020D0u);
  EXPECT_EQ(vzk::ui::RefFromColor(green.pixelColor(8, 8)), 0x40A020u);

  // The same type, version and attributes: the same buttons and commands.
  const CTarnCCmdArray* before = &frame_->WindowsCommands();
  QAction* first = bar->actions().at(0);
  select("NUV", "host2");
  EXPECT_EQ(&frame_->WindowsCommands(), before);
  // The same QAction object shows that the buttons were kept, not replaced by equal ones.
  EXPECT_EQ(bar->actions().at(0), first);
  // Keeping the buttons must not keep the entity as well, or the commands would open windows for
  // host1.
  EXPECT_EQ(frame_->GetSelectedEntity().GetName(), "HOST2");

  // A type without commands hides the toolbar and keeps the entities; nothing hides it too.
  select("VUV", "other");
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(frame_->GetSelectedEntity().GetName(), "HOST2");
  select("NUV", "host3");
  EXPECT_FALSE(bar->isHidden());
  // A null entity is the message for "nothing selected"; it takes away the toolbar's availability
  // as well as hiding it.
  vzk::ui::SendMessage(frame_.get(), WM_TARN_SELECTENTITY, 0, 0);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(frame_->Available(CMainFrame::kWindows), 0);
}

// The application's default refresh setting, read when it is made.
TEST_F(ConsoleMainFrame, TheApplicationReadsTheDefaultRefreshSetting) {
  // A missing key falls back on its own: 45 is kept and the unit becomes "Seconds". An unreadable
  // key discards both values, even a good 60 or "HOURS", and gives 30 with the unit in capitals.
  // The spelling therefore tells which of the two fallbacks was taken.
  const struct {
    const char* name;
    std::string text;
    int32_t interval;
    const char* unit;
  } cases[] = {
      {"neither key", kQuiet, 30, "Seconds"},
      {"both", "Options/Startup,RefreshInterval,LONG,5\n\t\t,RefreshUnit,STRING,MINUTES\n", 5, "MINUTES"},
      {"interval only", "Options/Startup,RefreshInterval,LONG,45\n", 45, "Seconds"},
      {"unreadable interval", "Options/Startup,RefreshInterval,STRING,x\n\t\t,RefreshUnit,STRING,HOURS\n", 30, "SECONDS"},
      {"unreadable unit", "Options/Startup,RefreshInterval,LONG,60\n\t\t,RefreshUnit,LONG,2\n", 30, "SECONDS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Db(c.text);
    ConsoleApp app(db_);
    int32_t interval = 0;
    std::string unit;
    ASSERT_TRUE(app.GetRefreshSetting(&interval, &unit));
    EXPECT_EQ(interval, c.interval);
    EXPECT_EQ(unit, c.unit);
    // Without a place for the interval the call reports failure, even though the unit could be
    // delivered.
    EXPECT_FALSE(app.GetRefreshSetting(nullptr, &unit));
  }
  fs::create_directory(Path("folder.cfg"));
  // A database that cannot be opened is treated like an unreadable key: the call still succeeds
  // and gives 30 "SECONDS", so the caller has a usable setting in any case.
  ConsoleApp none(Path("folder.cfg"));
  int32_t interval = 0;
  std::string unit;
  ASSERT_TRUE(none.GetRefreshSetting(&interval, &unit));
  EXPECT_EQ(interval, 30);
  EXPECT_EQ(unit, "SECONDS");
}

}  // namespace
