/*
 * Builds the console's main window and turns menu, toolbar and posted messages into actions on its
 * bars and monitor windows. LoadFrame sets the menus and runs OnCreate, which creates the bars,
 * starts the message timer and posts the startup message; OnStartup then reads the options and
 * posts the connect command. A selected entity arrives as a message and fills the Windows bar, and
 * a click on one of its buttons is mapped by index back to the command array loaded with it. A bar
 * shows only when its wanted and its available flag are both set, so code that changes either flag
 * calls ShowBar afterwards. The Options sheet works on a copy of the settings through
 * FrameOptionsHost.
 */
#include "vzkmon/main_frame.h"

#include "vzkmon/child_frame.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/window_list_dlg.h"
#include "vzkmon/wnd_def_array.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdio>

#include "tsl/log.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzk/ui/timer.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/console_log.h"
#include "vzkmon/options_sheet.h"
#include "vzkmon/program_path.h"
#include "vzkmon/qxmon_view.h"
#include "vzkmon/splash_dlg.h"
#include "vzkmon/toolbars_dlg.h"
#include "vzkmon/version_info.h"

using vzk::ui::MainFrame;
VZK_IMPLEMENT_DYNAMIC(CMainFrame, MainFrame)

using namespace vzkmon;
using vzk::ui::MenuDef;

namespace {

// Length limit handed to ReadText for configuration texts.
constexpr long kTextMax = 255;
constexpr int kPaneWidth = 256;
// The red part is in the low byte (0x00BBGGRR), the reverse of the usual 0xRRGGBB notation.
constexpr uint32_t kRed = 0x0000FF;

// The popups that both menus share, in the order they stand between Edit and Tools. A change here
// shows up with and without an open monitor window.
std::vector<MenuDef> CommonPopups() {
  return {
      MenuDef::Popup("&Session", {MenuDef::Item("&Connect", kIdConnect), MenuDef::Item("&Disconnect", kIdDisconnect)}),
      MenuDef::Popup("&Options",
                     {MenuDef::Item("&Interval...", kIdInterval), MenuDef::Item("&Collect Now", kIdCollectNow),
                      MenuDef::Item("&Resume Collection", kIdResumeCollection),
                      MenuDef::Item("&Pause Collection", kIdPauseCollection), MenuDef::Separator(),
                      MenuDef::Item("Configuration...", kIdConfiguration), MenuDef::Separator(),
                      MenuDef::Item("Default &Font...", kIdDefaultFont), MenuDef::Item("Reset Font...", kIdResetFont)}),
      MenuDef::Popup("&View", {MenuDef::Item("&Toolbar...", kIdViewToolbar), MenuDef::Item("&Status Bar", kIdViewStatusBar)}),
  };
}

MenuDef ToolsPopup() {
  MenuDef find = MenuDef::Popup("&Find Databases...",
                                {MenuDef::Item("Oracle", kIdFindOracle), MenuDef::Item("Sybase", kIdFindSybase)});
  // Grays the whole submenu, not its items. SetUpMenus builds the menus anew at each switch, so
  // the flag is set again each time.
  find.grayed = true;
  return MenuDef::Popup("&Tools", {MenuDef::Item("&Client Scripts...", kIdClientScripts), find});
}

MenuDef HelpPopup() {
  return MenuDef::Popup("&Help", {MenuDef::Item("&Index", kIdHelpIndex), MenuDef::Item("&Using Help", kIdHelpUsing),
                                  MenuDef::Separator(), MenuDef::Item("&About Product...", kIdAppAbout)});
}

// Menu 128: no monitor window is open.
std::vector<MenuDef> FrameMenu() {
  std::vector<MenuDef> m = {
      MenuDef::Popup("&File", {MenuDef::Item("Open Workspace...", kIdOpenWorkspace), MenuDef::Separator(),
                               MenuDef::Item("P&rint Setup...", kIdPrintSetup), MenuDef::Separator(),
                               MenuDef::Item("E&xit", kIdAppExit)}),
      MenuDef::Popup("&Edit", {}),
  };
  // The temporary vector lives until the loop ends, so its elements can be moved out instead of
  // copied.
  for (MenuDef& p : CommonPopups()) m.push_back(std::move(p));
  m.push_back(ToolsPopup());
  m.push_back(MenuDef::Popup("&Window", {}));
  m.push_back(HelpPopup());
  return m;
}

// Menu 129: a monitor window is open.
std::vector<MenuDef> DocumentMenu() {
  std::vector<MenuDef> m = {
      MenuDef::Popup("&File", {MenuDef::Item("&Open Workspace...", kIdOpenWorkspace),
                               MenuDef::Item("&Save Workspace...", kIdSaveWorkspace), MenuDef::Separator(),
                               MenuDef::Item("&Print...\tCtrl+P", kIdFilePrint),
                               MenuDef::Item("Print Pre&view", kIdPrintPreview),
                               MenuDef::Item("P&rint Setup...", kIdPrintSetup), MenuDef::Separator(),
                               MenuDef::Item("E&xit", kIdAppExit)}),
      MenuDef::Popup("&Edit", {MenuDef::Item("<<OLE VERBS GO HERE>>", kIdOleVerbs)}),
  };
  for (MenuDef& p : CommonPopups()) m.push_back(std::move(p));
  m.push_back(ToolsPopup());
  m.push_back(MenuDef::Popup(
      "&Window", {MenuDef::Item("&Cascade", vzk::ui::kCmdWindowCascade),
                  MenuDef::Item("Tile &Horizontally", vzk::ui::kCmdWindowTileHorizontal),
                  MenuDef::Item("&Tile Vertically", vzk::ui::kCmdWindowTileVertical),
                  MenuDef::Item("&Arrange Icons", vzk::ui::kCmdWindowArrange), MenuDef::Separator(),
                  MenuDef::Item("Small &Window", kIdSmallWindow), MenuDef::Separator(),
                  MenuDef::Item("Cl&ose", kIdFileClose), MenuDef::Item("Close Al&l", kIdCloseAll), MenuDef::Separator(),
                  MenuDef::Item("&Save Settings", kIdSaveSettings),
                  MenuDef::Item("&Default Settings", kIdDefaultSettings)}));
  m.push_back(HelpPopup());
  return m;
}

struct Prompt {
  uint32_t id;
  const char* text;  // prompt "\n" tool tip
};

// The console's own commands, and the framework's on the toolbars.
constexpr Prompt kPrompts[] = {
    {kIdConfiguration, "Options configuration\nOptions configuration"},
    {kIdConnect, "Connect to Server\nConnect to Server"},
    {kIdDisconnect, "Disconnect from Server\nDisconnect from Server"},
    {kIdServerHierarchy, "Server Hierarchy\nServer Hierarchy"},
    {kIdInterval, "Set collection interval\nSet collection interval"},
    {kIdCollectNow, "Collect now\nCollect now"},
    {kIdResumeCollection, "Resume collection\nResume collection"},
    {kIdPauseCollection, "Pause collection\nPause collection"},
    {kIdCloseAll, "Close all windows\nClose all windows"},
    {kIdOpenWorkspace, "Open an existing workspace\nOpen Workspace"},
    {kIdSaveWorkspace, "Save the workspace with a new name\nSave Workspace As"},
    {kIdDefaultFont, "Options default font\nOptions default font"},
    {kIdResetFont, "Resets default font\nResets default font"},
    {kIdClientScripts, "Open Client Scripts Dialog\nOpen Client Scripts Dialog"},
    {kIdViewToolbar, "Show or hide toolbars\nToggle ToolBars"},
    {kIdViewStatusBar, "Show or hide the status bar\nToggle StatusBar"},
    {kIdFileOpen, "Open a monitor window file\nOpen"},
    {kIdFileSave, "Save the active document\nSave"},
    {kIdEditCut, "Cut the selection to the clipboard\nCut"},
    {kIdEditCopy, "Copy the selection to the clipboard\nCopy"},
    {kIdEditPaste, "Paste from the clipboard\nPaste"},
    {kIdFilePrint, "Print the active window\nPrint"},
    {kIdAppAbout, "Show the product, its version and its modules\nAbout"},
    {kIdContextHelp, "Help on the item clicked next\nHelp"},
    {kIdAppExit, "Quit the console\nExit"},
};

// Reads a text entry into *out, which keeps its value when the entry is missing. False on a
// read error.
bool ReadTextKeep(HCFG h, const std::string& parent, const char* name, std::string* out) {
  std::string v;
  const long rc = vzkmon_cfg::ReadText(h, parent, name, kTextMax, &v);
  // -3 is the code for a missing entry. It has to be tested before the general negative check, or
  // a missing entry would count as a read error and the caller's default would be of no use.
  if (rc == -3) return true;
  if (rc < 0) return false;
  *out = v;
  return true;
}

// A text of the string table with its one "%s" filled in.
std::string WithName(const char* text, const std::string& name) {
  // Replaces the first "%s" only, and returns a text without one unchanged. The inserted name is
  // not searched again, so a "%s" inside it stays as it is.
  std::string out = text;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, name);
  return out;
}

// The number counterpart of ReadTextKeep: a missing entry (-3) is a success. It hands out straight
// to ReadLong with no local copy in between, so the caller's default survives only as long as
// ReadLong leaves the target alone on -3.
bool ReadLongKeep(HCFG h, const std::string& parent, const char* name, int32_t* out) {
  const long rc = vzkmon_cfg::ReadLong(h, parent, name, out);
  return rc >= 0 || rc == -3;
}

}  // namespace

// Only connects messages and commands to methods. The bars do not exist until OnCreate, so the
// status bar handlers below check the pointer first.
CMainFrame::CMainFrame(std::string configFile)
    : configFile_(std::move(configFile)), commands_(std::make_unique<CTarnCCmdArray>()), setTimer_(vzk::ui::SetTimer) {
  // No menu of the bars on a right click: the Toolbars dialog chooses them.
  setContextMenuPolicy(Qt::NoContextMenu);
  vzk::ui::SetMessageHandler(this, vzk::ui::kWmTimer, [this](intptr_t id, intptr_t) -> intptr_t {
    PollSessionMessages(static_cast<uint32_t>(id));
    return 0;
  });
  vzk::ui::SetMessageHandler(this, vzk::ui::kWmCommand, [this](intptr_t w, intptr_t) -> intptr_t {
    // The command id is in the low 16 bits of the first parameter. Commands posted by the frame
    // itself, such as the connect command at the end of OnStartup, pass through here as well and
    // are dropped if disabled at that moment.
    const uint32_t id = static_cast<uint32_t>(w & 0xFFFF);
    if (QueryCommand(id).enabled()) RouteCommand(id);  // a disabled command is not run
    return 0;
  });
  vzk::ui::SetMessageHandler(this, WM_TARN_STARTUP, [this](intptr_t w, intptr_t) -> intptr_t {
    OnStartup(w);
    return 0;
  });
  vzk::ui::SetMessageHandler(this, WM_TARN_SELECTENTITY, [this](intptr_t, intptr_t l) -> intptr_t {
    // The message carries a raw pointer, and OnSelectEntity becomes its owner. The sender must
    // allocate the entity with new and must not touch it after posting.
    OnSelectEntity(reinterpret_cast<CTarnCEntity*>(l));
    return 0;
  });
  vzk::ui::SetMessageHandler(this, WM_TARN_DBFOUND, [this](intptr_t w, intptr_t) -> intptr_t {
    OnDatabasesFound(w);
    return 0;
  });
  // One hundred ids are reserved for the Windows bar. A button's id is the first id plus the index
  // of its command, which OnWindowsButton subtracts again.
  OnCommandRange(kIdWindowsToolbarFirst, kIdWindowsToolbarFirst + 99, [this](uint32_t id) { OnWindowsButton(id); });
  OnUpdateCommandRange(kIdWindowsToolbarFirst, kIdWindowsToolbarFirst + 99, [](vzk::ui::CmdUI& ui) { ui.Enable(true); });
  // The numbers are the kinds that OnArrange and ArrangeWindows choose by: 0 icons, 1 horizontal
  // tiles, 2 vertical tiles, 3 cascade.
  OnCommand(vzk::ui::kCmdWindowArrange, [this]() { OnArrange(0); });
  OnCommand(vzk::ui::kCmdWindowTileHorizontal, [this]() { OnArrange(1); });
  OnCommand(vzk::ui::kCmdWindowTileVertical, [this]() { OnArrange(2); });
  OnCommand(vzk::ui::kCmdWindowCascade, [this]() { OnArrange(3); });
  OnCommand(kIdServerHierarchy, [this]() { OnServerHierarchy(); });
  OnUpdateCommand(kIdServerHierarchy, [this](vzk::ui::CmdUI& ui) { OnUpdateServerHierarchy(ui); });
  OnCommand(kIdViewToolbar, [this]() { OnToolbars(); });
  OnUpdateCommand(kIdViewToolbar, [](vzk::ui::CmdUI&) {});
  OnCommand(kIdConfiguration, [this]() { OnConfiguration(); });
  OnCommand(kIdViewStatusBar, [this]() {
    // isHidden gives the bar's own state. isVisible would also be false while the frame itself is
    // hidden, and the toggle would then go the wrong way.
    if (statusBar_ != nullptr) statusBar_->setVisible(statusBar_->isHidden());
  });
  OnUpdateCommand(kIdViewStatusBar, [this](vzk::ui::CmdUI& ui) {
    ui.SetCheck(statusBar_ != nullptr && !statusBar_->isHidden() ? 1 : 0);
  });
  OnCommand(kIdAppExit, [this]() { close(); });
  // The delayed call has this frame as its context, so Qt drops it if the frame is destroyed
  // before it runs.
  connect(MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    // After the closing window has gone.
    QTimer::singleShot(0, this, [this]() { UpdateMenus(); });
  });
}

CMainFrame::~CMainFrame() {
  SetBackgroundPainter(nullptr);
  // Does nothing when closeEvent has already stopped the timer, because timerId_ is 0 by then.
  StopMessageTimer();
}

bool CMainFrame::LoadFrame(const std::string& title) {
  // Stored before the caption is set: setWindowTitle raises a title change event, and changeEvent
  // puts title_ back whenever the caption differs from it.
  title_ = QString::fromUtf8(title);
  setWindowTitle(title_);
  SetUpMenus();
  SetAccelerators({{QKeySequence(Qt::CTRL | Qt::Key_P), kIdFilePrint},
                   {QKeySequence(Qt::Key_F1), kIdHelp},
                   {QKeySequence(Qt::SHIFT | Qt::Key_F1), kIdContextHelp},
                   {QKeySequence(Qt::Key_F6), kIdNextPane},
                   {QKeySequence(Qt::SHIFT | Qt::Key_F6), kIdPrevPane}});
  SetPrompts();
  // The bars, the configuration or the timer can fail in OnCreate; the frame then counts as not
  // loaded.
  return OnCreate() == 0;
}

void CMainFrame::SetPrompts() {
  for (const Prompt& p : kPrompts) SetCommandPrompt(p.id, p.text);
}

void CMainFrame::SetUpMenus() {
  // documentMenu_ must already hold the wanted state, since it alone decides which menu is built.
  SetMenu(documentMenu_ ? DocumentMenu() : FrameMenu());
  menusSet_ = true;
}

// Counts a subwindow only if it is not hidden, so a hidden monitor window does not keep the
// document menu up.
void CMainFrame::UpdateMenus() {
  bool open = false;
  for (QMdiSubWindow* sub : MdiArea()->subWindowList())
    if (!sub->isHidden()) open = true;
  // Activation changes come often, but the menu is rebuilt only when the frame goes from no open
  // window to some or back. menusSet_ forces the first build, when documentMenu_ says nothing yet
  // about an installed menu.
  if (menusSet_ && open == documentMenu_) return;
  documentMenu_ = open;
  SetUpMenus();
}

// Returns 0 on success and -1 on failure. The bars come first, then their flags, then the timer,
// and the startup message is posted last, when all that OnStartup uses exists.
int CMainFrame::OnCreate() {
  background_.SubclassWindow(this);
  standardBar_ = AddToolBar(kBarStandard, "Standard",
                            {kIdFileOpen, kIdFileSave, 0, kIdEditCut, kIdEditCopy, kIdEditPaste, 0, kIdFilePrint,
                             kIdAppAbout, kIdContextHelp},
                            ToolbarStrip(kBitmapStandard));
  statusBar_ = new CTarnAnimatedStatusBar(this);
  // Pane 0 holds the idle prompt; pane 1 takes the session status, which ShowSessionStatus writes
  // there.
  statusBar_->SetIndicators({{0, kPaneWidth, false}, {0, kPaneWidth, true}});
  statusBar_->SetPaneTextColor(1, kRed);
  statusBar_->SetPaneText(0, "Ready", 0, false);  // the idle prompt
  activitiesBar_ = AddToolBar(kBarActivities, "Activities",
                              {kIdConnect, kIdDisconnect, 0, kIdServerHierarchy, 0, kIdInterval, kIdCollectNow,
                               kIdResumeCollection, kIdPauseCollection, 0, kIdFilePrint},
                              ToolbarStrip(kBitmapActivities));
  // Starts without command buttons; OnSelectEntity adds them when an entity is chosen.
  windowsBar_ = new CTarnImageWellToolBar(this);
  windowsBar_->setWindowTitle(QStringLiteral("Windows"));
  windowsBar_->setObjectName(QStringLiteral("bar%1").arg(kBarWindows));
  windowsBar_->SetResourceImage(ToolbarStrip(kBitmapWindows));
  windowsBar_->addSeparator();
  addToolBar(Qt::TopToolBarArea, windowsBar_);
  serversBar_ = new CTarnHierarchyBar(this);
  if (!serversBar_->Create(this, kBarServers, 0x4100, static_cast<int32_t>(kBarServers), configFile_)) return -1;
  AddDockBar(kBarServers, serversBar_, Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea, Qt::LeftDockWidgetArea);
  serversBar_->SetTreeBkColor(palette().color(QPalette::Base));
  if (standardBar_ == nullptr || activitiesBar_ == nullptr || serversBar_ == nullptr) return -1;
  for (QToolBar* bar : {standardBar_, activitiesBar_, static_cast<QToolBar*>(windowsBar_)}) {
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setFloatable(true);
  }

  // Both arrays are indexed by Bar: standard, activities, windows, servers. Standard is 0 and 0,
  // activities 1 and 1, windows and servers 1 and 0, so only the Activities bar shows at first.
  // The Windows bar is already wanted and appears as soon as OnSelectEntity makes it available.
  wanted_ = {0, 1, 1, 1};
  available_ = {0, 1, 0, 0};
  for (int b = kStandard; b <= kServers; ++b) ShowBar(static_cast<Bar>(b));

  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile_), 0);
  if (!cfg.ok()) return -1;
  // The defaults used when the entries are missing. Only a real read error makes the creation
  // fail.
  int32_t banner = 1;
  int32_t period = 650;
  if (!ReadLongKeep(cfg.get(), "Options/Startup", "Banner", &banner) ||
      !ReadLongKeep(cfg.get(), "Options/Communications", "TimerMsgsTimeout", &period))
    return -1;
  // Must be set before StartMessageTimer, which takes its period from this field.
  timerPeriod_ = period;
  if (!StartMessageTimer()) return -1;
  cfg.Close();

  // Posted and not called, so the splash and the option reading run from the message loop, after
  // LoadFrame has returned to its caller.
  vzk::ui::PostMessage(this, WM_TARN_STARTUP, banner != 0 ? 1 : 0);
  // Without a banner the background is painted from now on; with one, OnStartup turns it on after
  // the splash has closed.
  if (banner == 0) background_.Enable(true);
  return 0;
}

// Tries the ids 1 to 9 and keeps the first one the timer function accepts; a timerId_ of 0 means
// that no timer runs. A running timer is not stopped here and its id would be overwritten, so stop
// it before calling.
bool CMainFrame::StartMessageTimer() {
  for (uint32_t id = 1; id <= 9; ++id)
    if (setTimer_(this, id, timerPeriod_) != 0) {
      timerId_ = id;
      return true;
    }
  timerId_ = 0;
  return false;
}

void CMainFrame::StopMessageTimer() {
  // Makes a second call harmless, as when closeEvent and then the destructor both stop the timer.
  if (timerId_ == 0) return;
  if (!vzk::ui::KillTimer(this, timerId_)) vzk::ui::MessageBeep();
  // Cleared even when the timer could not be killed, so the same id is not tried again.
  timerId_ = 0;
}

void CMainFrame::ShowSessionStatus(const std::string& text, uint32_t color) {
  // Kept even when there is no status bar to show it on.
  statusText_ = text;
  if (statusBar_ != nullptr) statusBar_->StartAnimation(1, text, color, 8);
}

void CMainFrame::SetHierarchyContext(const HierarchyContext& context) {
  // A hook, when set, takes the place of the servers bar: the context then goes to the hook alone.
  if (contextHook_) contextHook_(context);
  else if (serversBar_ != nullptr)
    serversBar_->SetContext(context.session, static_cast<int32_t>(context.enumTimeout),
                            static_cast<int32_t>(context.msgTimeout), context.qor, context.statusBar, context.lists);
}

void CMainFrame::FreeCachedLists() {
  // Without a hook the call does nothing.
  if (freeListsHook_) freeListsHook_();
}

// Runs once the posted startup message arrives; a banner value other than 0 shows the splash
// first. A configuration that cannot be opened or read ends the method early: the options not yet
// reached keep their earlier values, and neither the log header nor the connect command follows.
void CMainFrame::OnStartup(intptr_t banner) {
  if (banner != 0) {
    CTarnSplashDlg splash(this);
    splash.SetBitmapIds(kBitmapSplashFirst, kBitmapSplashSecond);
    if (splash.DoModal() == -1) {
      vzk::ui::MessageBeep();
      vzk::ui::MessageBox(this, kStrStartupFailed, "", vzk::ui::kMbOk | vzk::ui::kMbIconStop);
    }
  }
  {
    // The inner block ends the wait cursor and closes the configuration before the connect command
    // is posted.
    vzk::ui::WaitCursor wait;
    windowsBar_->SetResourceImage(ToolbarStrip(kBitmapStandard));
    windowsBar_->Compile(configFile_, "toolbars/bitmaps");

    vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile_), 0);
    if (!cfg.ok()) return;
    HCFG h = cfg.get();
    const std::string comm = "Options/Communications", log = "Options/Log";
    // Each default is assigned just before its read, because the Keep readers leave the value
    // alone when the entry is missing. Without a Port entry, for example, port_ stays 3000.
    ipAddress_ = "0";
    if (!ReadTextKeep(h, comm, "IPAddress", &ipAddress_)) return;
    port_ = 3000;
    if (!ReadLongKeep(h, comm, "Port", &port_)) return;
    enumTimeout_ = 1000;
    if (!ReadLongKeep(h, comm, "EnumTimeout", &enumTimeout_)) return;
    msgTimeout_ = 5000;
    if (!ReadLongKeep(h, comm, "MsgTimeout", &msgTimeout_)) return;
    numberMsgs_ = 0;
    if (!ReadLongKeep(h, comm, "NumberMsgs", &numberMsgs_)) return;
    elapseTimeMsgs_ = 0;
    if (!ReadLongKeep(h, comm, "ElapseTimeMsgs", &elapseTimeMsgs_)) return;
    logFile_ = "..\\log\\vzkmon.log";
    if (!ReadTextKeep(h, log, "File", &logFile_)) return;
    int32_t enabled = 0, append = 0;
    if (!ReadLongKeep(h, log, "Enabled", &enabled)) return;
    // Reduced to 0 or 1, so an entry of 5 is stored as 1.
    logEnabled_ = enabled != 0 ? 1 : 0;
    if (!ReadLongKeep(h, log, "Append", &append)) return;
    logAppend_ = append != 0 ? 1 : 0;
    // Closed before WriteLogHeader, because VersionLines loads from the same configuration file
    // again.
    cfg.Close();

    if (logEnabled_ != 0) WriteLogHeader();
    icons_ = std::make_unique<CTarnCIconArray>();
  }
  // Goes through the frame's command handler like a menu choice, so connecting starts only if the
  // command is enabled when the message is handled.
  vzk::ui::PostMessage(this, vzk::ui::kWmCommand, kIdConnect);
  background_.Enable(true);
}

void CMainFrame::WriteLogHeader() {
  // Without the append option the file is emptied first; with it the header follows what the log
  // already holds.
  if (logAppend_ == 0) ConsoleLogCreateEmpty(logFile_);
  std::vector<std::string> lines = {kStrStarted, kStrLoggingEnabled};
  for (std::string& l : VersionLines()) lines.push_back(std::move(l));
  if (!ConsoleLogWrite(logFile_, lines)) {
    vzk::ui::MessageBeep();
    vzk::ui::MessageBox(this, WithName(kStrLogNotOpened, logFile_), "", vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
  }
}

// One line for each version entry, skipping null ones. Product P, version 2.0, company C and
// description D give "P(2.0), C [D]". The log header and the Options sheet share this text.
std::vector<std::string> CMainFrame::VersionLines() const {
  std::vector<std::string> lines;
  CTarnCVersionInfoArray versions;
  versions.Load(configFile_, kStrProduct, kStrVersion, kStrCompany, kStrDescription);
  for (int i = 0; i < versions.GetCount(); ++i) {
    const CTarnCVersionInfo* v = versions.GetAt(i);
    if (v == nullptr) continue;
    lines.push_back(v->GetProduct() + "(" + v->GetVersion() + "), " + v->GetCompany() + " [" + v->GetDescription() + "]");
  }
  return lines;
}

QToolBar* CMainFrame::GetToolBar(Bar which) const {
  switch (which) {
    case kStandard: return standardBar_;
    case kActivities: return activitiesBar_;
    case kWindows: return windowsBar_;
    // The servers bar is docked through AddDockBar and is not returned as a QToolBar. ShowBar
    // therefore fetches it separately.
    case kServers: return nullptr;
  }
  return nullptr;
}

// The one place where the two flags become visibility. A bar not created yet is skipped.
void CMainFrame::ShowBar(Bar bar) {
  QWidget* w = bar == kServers ? static_cast<QWidget*>(serversBar_) : GetToolBar(bar);
  if (w != nullptr) w->setVisible(wanted_[bar] != 0 && available_[bar] != 0);
}

// Type X is looked up under "Modules/X". If the configuration cannot be opened, or the entry is
// missing or unreadable, the console's own configuration file serves for the module too.
std::string CMainFrame::GetModuleConfigFile(const std::string& type) const {
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile_), 0);
  if (!cfg.ok()) return configFile_;
  std::string file;
  if (vzkmon_cfg::ReadText(cfg.get(), "Modules/" + type, "ConfigurationFile", kTextMax, &file) < 0) return configFile_;
  return file;
}

void CMainFrame::OnSelectEntity(CTarnCEntity* entity) {
  // Nothing is selected: the bar is hidden, but its buttons, commands_ and toolbarEntity_ stay.
  // Selecting an entity of the same kind later shows them again without a reload.
  if (entity == nullptr) {
    available_[kWindows] = 0;
    ShowBar(kWindows);
    return;
  }
  // Takes ownership at once, so the entity is freed on each path out, including the early return
  // below.
  std::unique_ptr<CTarnCEntity> fresh(entity);
  // The buttons depend on type, version and attributes only. Another entity that agrees in all
  // three keeps the bar and just replaces selected_.
  if (fresh->GetType() != toolbarEntity_.GetType() || fresh->GetVersion() != toolbarEntity_.GetVersion() ||
      fresh->GetAttributes() != toolbarEntity_.GetAttributes()) {
    auto commands = std::make_unique<CTarnCCmdArray>();
    const int count = commands->Load(GetModuleConfigFile(fresh->GetType()), *fresh);
    // Leaves toolbarEntity_, selected_ and commands_ untouched. They still match the hidden
    // buttons, so going back to the former kind of entity can show the bar as it was.
    if (count == 0) {
      available_[kWindows] = 0;
      ShowBar(kWindows);
      return;
    }
    // The commands kept fill the array from index 0 on.
    windowsBar_->clear();
    // The index ties three things together: command 3 gets the id kIdWindowsToolbarFirst + 3, and
    // OnWindowsButton turns that back into GetAt(3). Skipping a null entry must not shift the
    // numbers after it.
    for (int i = 0; i < count; ++i) {
      CTarnCCmd* cmd = commands->GetAt(i);
      if (cmd == nullptr) continue;
      // A command without a bitmap of its own gets the default picture.
      const std::string bitmap = cmd->GetBitmap().empty() ? "DEFAULT.BMP" : cmd->GetBitmap();
      cmd->SetImageIndex(windowsBar_->FindBitmap(bitmap));
      QAction* a = Action(kIdWindowsToolbarFirst + static_cast<uint32_t>(i));
      // The tip and the status-bar message of the button, at most 80 characters.
      const QString tip = QString::fromStdString(cmd->GetTooltip().substr(0, 80));
      a->setToolTip(tip);
      a->setStatusTip(tip);
      windowsBar_->addAction(a);
      windowsBar_->SetButtonImage(a, cmd->GetImageIndex());
    }
    // Replaced in the same handler that rebuilt the buttons, so a click cannot meet new buttons
    // with the old commands.
    commands_ = std::move(commands);
  }
  // toolbarEntity_ records what the buttons were built for, selected_ what they act on;
  // ChooseGraphWindows loads its definitions for selected_.
  toolbarEntity_ = *fresh;
  selected_ = *fresh;
  nextWindowParms_.clear();
  available_[kWindows] = 1;
  ShowBar(kWindows);
  windowsBar_->update();
}

void CMainFrame::OnDatabasesFound(intptr_t kind) {
  // 1 is Sybase, 2 Oracle and 3 SQL Server. Another value gives an empty name and ends in the
  // return below, as does a console without a QOR.
  const char* agent = kind == 1 ? "sybase" : kind == 2 ? "oracle" : kind == 3 ? "mssql" : "";
  auto* app = dynamic_cast<ConsoleApp*>(vzk::ui::App::Current());
  const CTarnCQOR* qor = app != nullptr ? app->GetQor() : nullptr;
  if (serversBar_ == nullptr || qor == nullptr || *agent == '\0') return;
  serversBar_->RefreshRunningAgent(qor->GetDomainName(), qor->GetName(), agent);
}

void CMainFrame::OnServerHierarchy() {
  // Flips the wish only. While the bar is unavailable it stays hidden, whatever is wanted.
  wanted_[kServers] = wanted_[kServers] != 0 ? 0 : 1;
  ShowBar(kServers);
}

void CMainFrame::OnUpdateServerHierarchy(vzk::ui::CmdUI& ui) {
  // The user may have closed or opened the floating bar itself.
  const int visible = serversBar_ != nullptr && !serversBar_->isHidden() ? 1 : 0;
  // Takes over what the user did to the bar, but only while it is available. An unavailable bar is
  // hidden for that reason alone: with wanted 1, available 0 and visible 0 the wish stays 1, and
  // the bar can return later.
  if (wanted_[kServers] != visible && available_[kServers] != 0) wanted_[kServers] = visible;
  ui.SetCheck(wanted_[kServers]);
  ui.Enable(available_[kServers] != 0);
}

void CMainFrame::OnToolbars() {
  auto shown = [](QWidget* w) { return w != nullptr && !w->isHidden() ? 1 : 0; };
  CTarnToolbarsDlg dlg(this);
  dlg.standard = shown(standardBar_);
  dlg.windows = shown(windowsBar_);
  dlg.activities = shown(activitiesBar_);
  dlg.servers = shown(serversBar_);
  dlg.SetStandardAvailable(available_[kStandard]);
  dlg.SetActivitiesAvailable(available_[kActivities]);
  dlg.SetWindowsAvailable(available_[kWindows]);
  dlg.SetServersAvailable(available_[kServers]);
  // Listed in the order of Bar, so that the loop below can use the same index for the boxes and
  // for wanted_. A new bar must be added at the same position in both arrays.
  const int before[4] = {dlg.standard, dlg.activities, dlg.windows, dlg.servers};
  if (dlg.DoModal() != vzk::ui::kIdOk) return;
  const int after[4] = {dlg.standard, dlg.activities, dlg.windows, dlg.servers};
  for (int b = kStandard; b <= kServers; ++b) {
    // A box the user left alone must not touch wanted_. The Windows bar may be wanted but
    // unavailable: its box is 0 before and after, and copying that 0 would keep the bar hidden
    // once an entity is selected.
    if (after[b] == before[b]) continue;
    wanted_[b] = after[b] != 0 ? 1 : 0;
    ShowBar(static_cast<Bar>(b));
  }
}

// The frame as its Options sheet sees it: the options it works with (taken back after OK),
// the application's session and QOR, its message timer and its log header's version lines.
class FrameOptionsHost : public OptionsHost {
 public:
  // Copies the frame's options, so the sheet can change them freely until GiveBack.
  explicit FrameOptionsHost(CMainFrame& f) : f_(f) {
    kept_.ipAddress = f.ipAddress_;
    kept_.port = f.port_;
    kept_.enumTimeout = f.enumTimeout_;
    kept_.msgTimeout = f.msgTimeout_;
    kept_.numberMsgs = f.numberMsgs_;
    kept_.elapseTimeMsgs = f.elapseTimeMsgs_;
    kept_.timerMsgsTimeout = f.timerPeriod_;
    kept_.logFile = f.logFile_;
    kept_.logEnabled = f.logEnabled_;
    kept_.logAppend = f.logAppend_;
  }
  // Called after OK only. The timer period is not among the values, because StartMessageTimer
  // below has already stored it in the frame.
  void GiveBack() {
    f_.ipAddress_ = kept_.ipAddress;
    f_.port_ = kept_.port;
    f_.enumTimeout_ = kept_.enumTimeout;
    f_.msgTimeout_ = kept_.msgTimeout;
    f_.numberMsgs_ = kept_.numberMsgs;
    f_.elapseTimeMsgs_ = kept_.elapseTimeMsgs;
    f_.logFile_ = kept_.logFile;
    f_.logEnabled_ = kept_.logEnabled;
    f_.logAppend_ = kept_.logAppend;
  }
  std::string ConfigFile() const override { return CTarnResolvePath(f_.configFile_); }
  // Null when the running application is not a ConsoleApp; Qor follows the same rule.
  HTSESS Session() const override { return App() != nullptr ? App()->GetSession() : nullptr; }
  const CTarnCQOR* Qor() const override { return App() != nullptr ? App()->GetQor() : nullptr; }
  ConsoleOptions& Kept() override { return kept_; }
  int32_t TreeDockedWidth() const override {
    return f_.serversBar_ != nullptr ? f_.serversBar_->VerticalSize().width() : 0;
  }
  // Unlike the frame's StopMessageTimer it reports a failure to the sheet instead of beeping. No
  // running timer counts as success, and the id is cleared either way.
  bool KillMessageTimer() override {
    if (f_.timerId_ == 0) return true;
    const bool killed = vzk::ui::KillTimer(&f_, f_.timerId_);
    f_.timerId_ = 0;
    return killed;
  }
  bool StartMessageTimer(int32_t periodMs) override {
    // Written straight into the frame, so a new period holds even if the sheet is then left
    // without OK. Call KillMessageTimer first, since the start below overwrites timerId_.
    f_.timerPeriod_ = periodMs;
    return f_.StartMessageTimer();
  }
  // The frame works with the new log settings at once, and every monitor window hands them
  // to its controls.
  void LogSettingsChanged() override {
    // These three also bypass GiveBack and stay in force when the sheet is cancelled afterwards.
    f_.logFile_ = kept_.logFile;
    f_.logEnabled_ = kept_.logEnabled;
    f_.logAppend_ = kept_.logAppend;
    vzk::ui::App* app = vzk::ui::App::Current();
    if (app == nullptr) return;
    for (vzk::ui::Document* d : app->Documents())
      for (vzk::ui::View* v : d->Views())
        if (auto* view = dynamic_cast<CTarnQXMonView*>(v)) view->ApplyLogSettings();
  }
  std::vector<std::string> VersionLines() const override { return f_.VersionLines(); }

 private:
  static ConsoleApp* App() { return dynamic_cast<ConsoleApp*>(vzk::ui::App::Current()); }
  CMainFrame& f_;
  ConsoleOptions kept_;
};

void CMainFrame::OnConfiguration() {
  FrameOptionsHost host(*this);
  // On any result but OK the copy is dropped with the host; only the timer period and the log
  // settings can have changed by then.
  if (RunOptionsSheet(host, this) == vzk::ui::kIdOk) host.GiveBack();
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
  vzk::ui::MainFrame::resizeEvent(e);
  // A docked bar takes the frame's new height when it is shown again.
  if (!isMinimized() && wanted_[kServers] != 0 && serversBar_ != nullptr) {
    // Hidden first because showing a bar that is already visible would not make it take the new
    // height. ShowBar brings it back only if it is also available.
    serversBar_->hide();
    ShowBar(kServers);
  }
}

// Putting the title back raises a second title change event. The caption equals title_ by then, so
// it ends there.
void CMainFrame::changeEvent(QEvent* e) {
  vzk::ui::MainFrame::changeEvent(e);
  // The system colours changed: the tree's background follows the window colour.
  if (e->type() == QEvent::PaletteChange && serversBar_ != nullptr)
    serversBar_->SetTreeBkColor(palette().color(QPalette::Base));
  // A maximized monitor window would add its name to the caption; the caption stays the
  // title, which a second console of the same server looks the window up by.
  if (e->type() == QEvent::WindowTitleChange && !title_.isEmpty() && windowTitle() != title_) setWindowTitle(title_);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  // Stops the polling before the base class handles the close.
  StopMessageTimer();
  vzk::ui::MainFrame::closeEvent(e);
}

bool CMainFrame::HasSmallWindows() const {
  for (vzk::ui::ChildFrame* f : ChildFrames())
    if (auto* c = dynamic_cast<CChildFrame*>(f); c != nullptr && c->IsSmallWindow()) return true;
  return false;
}

void CMainFrame::OnArrange(int kind) {
  vzk::ui::WaitCursor wait;
  // The framework's own arranging knows nothing of small windows, so it is used only when there
  // are none; ArrangeWindows keeps them as a row of tiles.
  if (HasSmallWindows()) {
    ArrangeWindows(kind);
    return;
  }
  switch (kind) {
    case 0: MDIIconArrange(); break;
    case 1: MDITile(true); break;
    case 2: MDITile(false); break;
    default: MDICascade(); break;
  }
}

// Places the small windows as 64 by 64 tiles, then arranges the others in the space above them.
// Returns false only for a kind outside 0 to 3, before anything has moved.
bool CMainFrame::ArrangeWindows(int kind) {
  if (kind < 0 || kind > 3) return false;
  QMdiArea* area = MdiArea();
  // Comes first because the row of tiles is measured from where the icons end up.
  MDIIconArrange();
  const QRect client = area->viewport()->rect();
  // The first row of tiles stands 64 pixels above the highest icon, else above the bottom.
  int y = client.height();
  bool iconFound = false;
  for (QMdiSubWindow* s : area->subWindowList())
    if (s->isMinimized() && (!iconFound || s->y() < y)) {
      y = s->y();
      iconFound = true;
    }
  // In a client area 600 high the row starts at 536 without icons, and at 506 if the highest icon
  // is at 570. It never goes above the top edge.
  y = std::max(0, y - 64);
  int x = 0;
  std::vector<QMdiSubWindow*> aside;
  // Window order: the top of the stack first.
  QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
  // Qt lists the stacking order from bottom to top. Reversed, the topmost small window gets the
  // first tile on the left.
  std::reverse(order.begin(), order.end());
  for (QMdiSubWindow* s : order) {
    auto* c = dynamic_cast<CChildFrame*>(s->widget());
    if (c != nullptr && c->IsSmallWindow()) {
      s->setGeometry(x, y, 64, 64);
      x += 64;
      if (x > client.width()) {
        x = 0;
        y = std::max(0, y - 64);
      }
    }
    // Tiles and icons are remembered together, so the tiling or cascade below does not move them.
    if ((c != nullptr && c->IsSmallWindow()) || s->isMinimized()) aside.push_back(s);
  }
  // For kind 0 the icons and tiles are all there is to arrange; the other windows keep their
  // places.
  if (kind == 0) return true;
  // The others are arranged in the area above the current row, the tiles and icons out of it.
  QList<QMdiSubWindow*> rest;
  for (QMdiSubWindow* s : area->subWindowList(QMdiArea::StackingOrder))
    if (std::find(aside.begin(), aside.end(), s) == aside.end() && !s->isHidden()) rest.push_back(s);
  // Here y is the top of the last row started, so a row at 536 leaves the others the heights 0 to
  // 535.
  const QRect above(0, 0, client.width(), y);
  if (kind == 1) MDITile(true, above, rest);
  else if (kind == 2) MDITile(false, above, rest);
  else MDICascade(above, rest);
  // The tiles stay in front of what was arranged.
  for (QMdiSubWindow* s : aside) s->raise();
  return true;
}

void CMainFrame::OpenOrActivateWindow() {
  // Opens whatever SetNextWindow named last, so the callers here call that first. Without a
  // monitor host nothing happens.
  if (CTarnMonitorHost* host = ::MonitorHost()) host->OpenPendingWindow();
}

void CMainFrame::OnWindowsButton(uint32_t id) {
  // Undoes the id numbering of OnSelectEntity. An id with no command behind it is ignored.
  CTarnCCmd* cmd = commands_ != nullptr ? commands_->GetAt(static_cast<int>(id - kIdWindowsToolbarFirst)) : nullptr;
  if (cmd == nullptr) return;
  if (cmd->IsWindow()) {
    auto* w = dynamic_cast<CTarnCCmdWindow*>(cmd);
    if (w == nullptr) return;
    SetNextWindow(w->GetWindow(), "");
    OpenOrActivateWindow();
  } else if (cmd->IsCommand()) {
    // Each button of the command kind leads to the same list of graph windows, whatever its
    // command.
    ChooseGraphWindows();
  }
}

void CMainFrame::ChooseGraphWindows() {
  CTarnCWndDefArray defs;
  if (!defs.Load(GetModuleConfigFile(selected_.GetType()), selected_, "GRAPH") || defs.GetSize() == 0) {
    vzk::ui::MessageBeep();
    return;
  }
  // One slot for each definition, as many as can be chosen. The dialog gets a raw pointer to it,
  // so the vector must neither be resized nor go away while the dialog is open.
  std::vector<int32_t> chosen(static_cast<size_t>(defs.GetSize()), 0);
  CTarnWindowListDlg dlg(this);
  dlg.SetClass("GRAPH");
  dlg.SetWndDefArray(&defs);
  dlg.SetSelectionBuffer(chosen.data());
  if (dlg.DoModal() != vzk::ui::kIdOk) return;
  // Keeps the loop inside the buffer, whatever count the dialog reports.
  const int n = std::min(dlg.GetSelectionCount(), static_cast<int>(chosen.size()));
  for (int i = 0; i < n; ++i) {
    // The buffer holds indexes into defs: with 2 and 5 chosen, definitions 2 and 5 are opened in
    // that order. A null definition stops the loop, while the windows before it stay open.
    CTarnCWndDef* def = defs.GetAt(chosen[static_cast<size_t>(i)]);
    if (def == nullptr) {
      vzk::ui::MessageBeep();
      return;
    }
    // For a window named CPU the parameters are "CFGWND_ID_WINDOW=CPU;". Each window is opened
    // before the next round names another one.
    SetNextWindow(def->GetWindowName(), "CFGWND_ID_WINDOW=" + def->GetWindowName() + ";");
    OpenOrActivateWindow();
  }
}
