#pragma once
// The console's main window: its menus, the Standard, Activities and Windows toolbars, the
// animated status bar, the Servers / Entities bar, the MDI background, the communication and
// log options and the message timer that drives the session pump. Its creation posts the
// start-up message, whose handler reads the options, writes the log header and posts the
// Connect command, so that the window is on the screen before the first logon.
#include <QDockWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tmsg/session.h"
#include "vzk/ui/frame.h"
#include "vzkmon/animated_status_bar.h"
#include "vzkmon/entity.h"
#include "vzkmon/hierarchy_bar.h"
#include "vzkmon/icon_array.h"
#include "vzkmon/imagewell_toolbar.h"
#include "vzkmon/mdi_client_wnd.h"
#include "vzkmon/qor.h"
#include "vzkmon/toolbar_cmd.h"

class QToolBar;

class CMainFrame : public vzk::ui::MainFrame {
  VZK_DECLARE_DYNAMIC(CMainFrame)

 public:
  // The four bars, in the order of the visibility flags.
  enum Bar { kStandard = 0, kActivities = 1, kWindows = 2, kServers = 3 };

  static constexpr const char* kDefaultConfigFile = "..\\cfg\\vzkccom.cfg";

  // configFile: the console's configuration database (a path of the program's folder when
  // relative).
  explicit CMainFrame(std::string configFile = kDefaultConfigFile);
  ~CMainFrame() override;

  // Creates the frame's bars and options and starts its message timer; false when the
  // creation failed (the frame is not to be shown). The caption is title.
  bool LoadFrame(const std::string& title);

  std::string GetConfigFile() const { return configFile_; }
  CTarnCIconArray* GetIconArray() const { return icons_.get(); }
  const CTarnCEntity& GetSelectedEntity() const { return selected_; }
  // The entity of the window to open next, when a monitor window asks for one of its own
  // entity (the Windows toolbar stays as it is).
  void SetSelectedEntity(const CTarnCEntity& entity) { selected_ = entity; }
  CTarnAnimatedStatusBar* GetStatusBar() const { return statusBar_; }
  // The Servers / Entities bar.
  CTarnHierarchyBar* GetHierarchyBar() const { return serversBar_; }
  QToolBar* GetToolBar(Bar which) const;
  CTarnImageWellToolBar* WindowsToolBar() const { return windowsBar_; }
  const CTarnCCmdArray& WindowsCommands() const { return *commands_; }
  CTarnMDIClientWnd& Background() { return background_; }

  // Communication options (milliseconds where they are times).
  const std::string& GetIPAddress() const { return ipAddress_; }
  int32_t GetPort() const { return port_; }
  int32_t GetEnumTimeout() const { return enumTimeout_; }
  int32_t GetMsgTimeout() const { return msgTimeout_; }
  int32_t GetNumberMsgs() const { return numberMsgs_; }
  int32_t GetElapseTimeMsgs() const { return elapseTimeMsgs_; }
  // The clock (milliseconds) by which a tick's ElapseTimeMsgs is judged; a steady clock
  // unless a test gives one it moves.
  void SetPumpClock(std::function<long long()> clock) { pumpClock_ = std::move(clock); }
  int32_t GetTimerPeriod() const { return timerPeriod_; }
  // The id of the message timer, 0 while none runs.
  uint32_t GetTimerId() const { return timerId_; }
  // Log options.
  const std::string& GetLogFile() const { return logFile_; }
  int GetLogEnabled() const { return logEnabled_; }
  int GetLogAppend() const { return logAppend_; }

  // The window to open next, read by a new monitor document.
  const std::string& GetNextWindowName() const { return nextWindow_; }
  const std::string& GetNextWindowParms() const { return nextWindowParms_; }
  void SetNextWindow(const std::string& name, const std::string& parms) {
    nextWindow_ = name;
    nextWindowParms_ = parms;
  }

  // The visibility flags: wanted is the user's choice, available what the console offers.
  // A bar shows exactly when both are set.
  int Wanted(Bar bar) const { return wanted_[bar]; }
  int Available(Bar bar) const { return available_[bar]; }
  void SetWanted(Bar bar, int on) { wanted_[bar] = on; }
  // The message time-out a running session is given (Configuration sheet, tests).
  void SetMsgTimeout(int32_t ms) { msgTimeout_ = ms; }
  void SetPort(int32_t port) { port_ = port; }
  void SetAvailable(Bar bar, int on) { available_[bar] = on; }
  // Shows or hides the bar by its two flags.
  void ShowBar(Bar bar);

  // The configuration file of an entity type's module: Modules/<type> ConfigurationFile, or
  // the console's own database when it cannot be read.
  std::string GetModuleConfigFile(const std::string& type) const;

  // How the message timer is started (tests make ids fail): SetTimer of the layer.
  using TimerStarter = std::function<uint32_t(QObject* window, uint32_t id, int periodMs)>;
  void SetTimerStarter(TimerStarter starter) { setTimer_ = std::move(starter); }

  // WM_CREATE: 0, or -1 when the creation failed.
  virtual int OnCreate();
  // WM_TARN_STARTUP.
  virtual void OnStartup(intptr_t banner);
  // WM_TARN_SELECTENTITY: entity is a new object owned from here on, or null.
  void OnSelectEntity(CTarnCEntity* entity);
  // WM_TIMER: one tick of the session pump. Every message of the application's session
  // that arrived is taken: results and synchronisation marks to the session's data
  // objects, alerts to the alert popup, dialog requests to the dynamic dialogs, logon
  // prompts answered at once; NumberMsgs and ElapseTimeMsgs bound the data messages of one
  // tick. A tick never runs inside another, also not from a modal window opened by one.
  virtual void PollSessionMessages(uint32_t timerId);
  // Shows text in pane 1 of the status bar as animated text of the colour (0x00BBGGRR).
  void ShowSessionStatus(const std::string& text, uint32_t color);
  // What pane 1 was last given to show.
  const std::string& SessionStatusText() const { return statusText_; }

  // What Connect hands the Servers / Entities bar (a null session empties its tree).
  struct HierarchyContext {
    HTSESS session = nullptr;
    long enumTimeout = 0;
    long msgTimeout = 0;
    CTarnCQOR* qor = nullptr;
    CTarnAnimatedStatusBar* statusBar = nullptr;
    CTarnCLists* lists = nullptr;
  };
  // The hooks through which Connect and Disconnect reach the Servers / Entities bar and the
  // cached name lists. Without a context hook the context goes to the frame's own bar; the
  // lists hook does nothing until its owner sets it.
  void SetHierarchyContextHook(std::function<void(const HierarchyContext&)> hook) { contextHook_ = std::move(hook); }
  void SetFreeCachedListsHook(std::function<void()> hook) { freeListsHook_ = std::move(hook); }
  void SetHierarchyContext(const HierarchyContext& context);
  void FreeCachedLists();

  // Window arrangement: kind 0 arrange icons, 1 tile horizontally, 2 tile vertically, 3
  // cascade. The small tiles go into rows along the bottom (above the minimized windows' icons)
  // and the other windows are tiled or cascaded in the area above them. False for another kind.
  bool ArrangeWindows(int kind);
  bool HasSmallWindows() const;
  // The four Window menu commands: ArrangeWindows when there are tiles, else the area's own.
  void OnArrange(int kind);

  // Brings the open window of the next window's name, parameters and the selected entity
  // forward, or opens it.
  void OpenOrActivateWindow();
  // The window list of the selected entity's GRAPH windows; each chosen one opened with
  // "CFGWND_ID_WINDOW=<name>;".
  void ChooseGraphWindows();
  // A Windows toolbar button (56200 + the command's index).
  void OnWindowsButton(uint32_t id);

  // WM_TARN_DBFOUND: a find-databases helper (or the Entity Wizard) registered databases of
  // a kind (1 SYBASE, 2 ORACLE, 3 MSSQL): the running agent of that name of the QOR logged
  // in to gets its entities anew. Nothing for another kind, an agent that does not run, or
  // one not in the tree. The message's lParam is never read.
  void OnDatabasesFound(intptr_t kind);

  void OnServerHierarchy();
  void OnUpdateServerHierarchy(vzk::ui::CmdUI& ui);
  void OnToolbars();
  // "Configuration...": the Options sheet (Startup, Communications and Log pages); on OK the
  // frame works with the new options, its message timer ticks at the new period.
  void OnConfiguration();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void SetUpMenus();
  void UpdateMenus();
  void SetPrompts();
  bool StartMessageTimer();
  void WriteLogHeader();
  void StopMessageTimer();
  // The log header's lines of the console's and its modules' versions.
  std::vector<std::string> VersionLines() const;

  friend class FrameOptionsHost;

  std::string configFile_;
  QString title_;
  std::unique_ptr<CTarnCIconArray> icons_;
  std::unique_ptr<CTarnCCmdArray> commands_;
  CTarnCEntity toolbarEntity_;
  CTarnCEntity selected_;
  std::string nextWindow_;
  std::string nextWindowParms_;

  std::string ipAddress_ = "0";
  int32_t port_ = 12203;
  int32_t enumTimeout_ = 0;
  int32_t msgTimeout_ = 0;
  int32_t numberMsgs_ = 0;
  int32_t elapseTimeMsgs_ = 0;
  std::function<long long()> pumpClock_;
  int32_t timerPeriod_ = 0;
  uint32_t timerId_ = 0;

  std::string logFile_ = "..\\log\\vzkmon.log";
  int logEnabled_ = 0;
  int logAppend_ = 0;

  CTarnAnimatedStatusBar* statusBar_ = nullptr;
  QToolBar* standardBar_ = nullptr;
  QToolBar* activitiesBar_ = nullptr;
  CTarnImageWellToolBar* windowsBar_ = nullptr;
  CTarnHierarchyBar* serversBar_ = nullptr;
  std::array<int, 4> wanted_{};
  std::array<int, 4> available_{};
  CTarnMDIClientWnd background_;

  TimerStarter setTimer_;
  std::function<void(const HierarchyContext&)> contextHook_;
  std::function<void()> freeListsHook_;
  std::string statusText_;
  bool pumping_ = false;  // a pump tick is running
  bool documentMenu_ = false;
  bool menusSet_ = false;
};
