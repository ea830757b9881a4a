#pragma once
// The console's application object: the state the whole console shares (the session and the
// QOR logged in to, the default refresh setting, the command-line logon, the default font,
// the enabled state of the session and collection commands), its start-up (crash handler,
// one console per server and port, the main frame) and the application commands' enabling.
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/document.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/client_scripts_library.h"
#include "vzkmon/command_line.h"
#include "vzkmon/db_found_listener.h"
#include "vzkmon/console_monitor_host.h"
#include "vzkmon/default_font.h"
#include "vzkmon/logged_in_qor.h"
#include "vzkmon/main_frame.h"
#include "vzkmon/qor.h"
#include "vzkmon/single_instance.h"
#include "vzkmon/tarn_lists.h"
#include "vzkmon/workspace_window_record.h"

class QPrinter;
class WorkspaceTimer;

// The plain function registered as the session's status callback, with the application as
// its data; nothing without data.
void SessionStatusThunk(void* callbackData, long kind, const void* data, long length);

class ConsoleApp : public vzk::ui::App {
  VZK_DECLARE_DYNAMIC(ConsoleApp)

 public:
  static constexpr const char* kDefaultConfigFile = "..\\cfg\\vzkccom.cfg";

  // The enabled state of the session and collection commands, in this order.
  struct CommandState {
    int documents = 0;
    int connect = 1;  // for the whole run
    int connected = 0;
    int interval = 0;
    int collectNow = 0;
    int resume = 0;
    int pause = 0;
  };

  // Reads the default refresh setting from configFile (a path of the program's folder when
  // relative).
  explicit ConsoleApp(std::string configFile = kDefaultConfigFile);
  // Closes a session still open (its data objects, then a logoff that waits up to a second).
  ~ConsoleApp() override;

  // Start-up, with the command line already read and its password blanked. False ends the
  // program before any window shows; ExitCode() then tells how (0: a running console of the
  // same server and port was brought forward). instanceFolder overrides the folder of the
  // one-console-per-title files (tests).
  bool InitInstance(const ConsoleCommandLine& line, const std::string& instanceFolder = "");
  // Gives the title up and removes the crash handler; the exit code.
  int ExitInstance();
  int ExitCode() const { return exitCode_; }

  HTSESS GetSession() const { return session_; }
  CTarnCQOR* GetQor() const { return qor_.get(); }
  // The cached name lists of the dialogs, emptied by Connect and Disconnect.
  CTarnCLists& GetLists() { return lists_; }
  CMainFrame* GetFrame() const { return frame_; }
  // Both outputs must be given; false otherwise.
  bool GetRefreshSetting(int32_t* interval, std::string* unit) const;
  const CTarnCDefaultFont& GetDefaultFont() const { return font_; }
  const ConsoleCommandLine& GetCommandLine() const { return line_; }
  const std::string& GetConfigFile() const { return configFile_; }
  CommandState& State() { return state_; }
  const CommandState& State() const { return state_; }
  // The frame's title: "Zelko Varnosk", or the instance title of a -A server.
  std::string FrameTitle() const;

  // Connect: the Server Logon dialog, then the session set up for the monitor windows
  // (configuration file, status callback, data-ready message 1324, synchronisation interval).
  virtual void OnConnect();
  // What Connect does with the session of a login and the QOR logged in to (both the
  // application's from here on): the command states, the Servers / Entities bar, the
  // session's configuration file, status callback, data-ready message and synchronisation.
  void SetUpSession(HTSESS session, std::unique_ptr<CTarnCQOR> qor);
  // Disconnect, after the operator agreed.
  void OnDisconnect();
  // Interval: the Refresh Interval dialog; the new default goes to every collection of the
  // session and, when asked, to the configuration.
  void OnInterval();
  // All collections of the session at once.
  void OnCollectNow();
  void OnResumeCollection();
  void OnPauseCollection();
  void OnCloseAll();
  // Windows closed, bars hidden, the tree and the cached lists emptied, the data objects
  // closed, the session logged off and freed, the QOR object gone, the flags cleared.
  void DisconnectSequence();

  // The session's status callback: kind 1 one status record, kind 2 a status array.
  void OnSessionStatus(long kind, const void* data, long length);

  // What the monitor windows ask of the console (the process's monitor host from
  // InitInstance on).
  ConsoleMonitorHost& GetMonitorHost() { return host_; }
  // Workspaces. Save writes a record per open window whose definition allows it; Open closes
  // every window and has the loader reopen the recorded ones, one per tick of a 300 ms timer,
  // each after the one before has finished its start-up.
  void OnSaveWorkspace();
  void OnOpenWorkspace();
  // One step of the reopening (the workspace timer's tick).
  void WorkspaceLoader();
  bool IsRestoringWorkspace() const { return wsLoading_; }
  // The record a window being reopened takes its values from.
  std::string GetRestoreConfigFile() const { return wsRecord_.configFile; }
  std::string GetRestoreWindowName() const { return wsRecord_.windowName; }
  int32_t GetRestoreHeight() const { return wsRecord_.height; }
  int32_t GetRestoreWidth() const { return wsRecord_.width; }
  int32_t GetRestoreInterval() const { return wsRecord_.interval; }
  std::string GetRestoreToolbarType() const { return wsRecord_.toolbarType; }
  int32_t GetRestoreToolbarVisible() const { return wsRecord_.toolbarVisible; }
  int32_t GetRestoreStatusBarVisible() const { return wsRecord_.statusBarVisible; }
  std::string GetRestoreWindowParms() const { return wsRecord_.windowParms; }
  std::string GetRestoreRowKey() const { return wsRecord_.rowKey; }
  QRect GetRestoreNormalRect() const { return wsRecord_.normalRect; }
  int32_t GetRestoreWindowState() const { return wsRecord_.windowState; }
  QRect GetRestoreSmallRect() const { return wsRecord_.smallRect; }
  int32_t GetRestoreSmallMode() const { return wsRecord_.smallMode; }
  std::string GetRestoreControlSettings() const { return wsRecord_.controlSettings; }
  CTarnCQOR GetRestoreQor() const { return wsRecord_.qor; }
  CTarnCEntity GetRestoreEntity() const { return wsRecord_.entity; }
  // What a reopened window tells the loader: it is the one to activate (or to maximize), and
  // its start-up has run (busy 0).
  void SetRestoreActiveWindow(vzk::ui::ChildFrame* frame) { wsActivate_ = frame; }
  void SetRestoreMaximizeWindow(vzk::ui::ChildFrame* frame) { wsMaximize_ = frame; }
  void SetRestoreBusy(int busy) { wsBusy_ = busy != 0; }

  // The file named on the command line, while it waits for the first Connect to end.
  const std::string& CommandLineFile() const { return commandLineFile_; }

  // The other application commands: Default Font (the font dialog of the console's default
  // font), Reset Font (after a question), Client Scripts (the library's dialog with the
  // selected entity's variables and the remembered script directory), Find Databases (the
  // helper started on a local QOR), the help index, Print Setup (of the console's printer)
  // and About.
  void OnDefaultFont();
  void OnResetFont();
  void OnClientScripts();
  void OnFindDatabasesOracle();
  void OnFindDatabasesSybase();
  void OnHelpIndex();
  void OnPrintSetup();
  void OnAbout();
  // A help request; without a help viewer, a message that says what was asked for.
  void ShowConsoleHelp(const vzk::ui::HelpRequest& request);
  // "SERVER=..;ENTITY=..;ENTTYPE=..;ENTVERSION=..;ENTUSER=..;" of the entity, each entry only
  // with a value; a value with the list's own characters in braces, one that braces cannot
  // keep whole left out; at most 512 characters of whole entries.
  static std::string ClientScriptVariables(const CTarnCEntity& entity);
  // The printer that Print Setup sets up (the console's default printer).
  QPrinter& Printer();
  // What InitInstance binds and where it looks (tests): the client scripts library (the
  // program's folder's libvzkclisc.so unless set), the folder of the find-databases helpers
  // (the program's folder unless set), the runtime folder of the notices' socket
  // (XDG_RUNTIME_DIR unless set).
  void SetClientScriptsLibrary(const std::string& path) { clientScriptsPath_ = path; }
  void SetHelperFolder(const std::string& folder) { helperFolder_ = folder; }
  void SetRuntimeFolder(const std::string& folder) { runtimeFolder_ = folder; }
  std::string HelperFolder() const;
  CTarnClientScriptsLibrary& ClientScripts() { return clientScripts_; }
  // The socket of the databases-found notices (null before InitInstance).
  CTarnDbFoundListener* DbFoundListener() const { return dbFound_.get(); }

 private:
  void ReadRefreshSetting();
  void SetUpCommands();
  // Opens the command-line file once, as a monitor document.
  void OpenCommandLineFile();

  std::string configFile_;
  ConsoleCommandLine line_;
  bool commandLineLogon_ = false;  // the first Connect logs in with -A, -U and -P
  std::unique_ptr<CTarnCQOR> qor_;
  CTarnCLists lists_;
  HTSESS session_ = nullptr;
  int32_t refreshInterval_ = 30;
  std::string refreshUnit_ = "Seconds";
  CTarnCDefaultFont font_;
  CommandState state_;
  SingleInstance instance_;
  CMainFrame* frame_ = nullptr;
  int exitCode_ = 0;
  ConsoleMonitorHost host_{*this};
  std::string commandLineFile_;

  // The other application commands' set-up and state.
  void SetUpOtherCommands();
  void StartOtherServices();
  void FindDatabases(const char* program, const char* kind);
  // The main frame: the one InitInstance made, else the one set (tests).
  CMainFrame* Frame() const;
  // To standard error and, when the console logs, to its log.
  void LogLine(const std::string& line);
  CTarnClientScriptsLibrary clientScripts_;
  std::string clientScriptsPath_, helperFolder_, runtimeFolder_;
  std::unique_ptr<CTarnDbFoundListener> dbFound_;
  std::unique_ptr<QPrinter> printer_;

  // The workspace loader's state.
  void FinishWorkspaceLoading();
  void StopWorkspaceLoading(const std::string& message);
  void ClearWorkspaceState();
  // To standard error and, when the console logs, to its log.
  void WorkspaceLog(const std::string& line);
  std::unique_ptr<WorkspaceTimer> wsTimer_;
  bool wsLoading_ = false;
  bool wsBusy_ = false;
  int32_t wsNext_ = 0;
  QPointer<vzk::ui::ChildFrame> wsMaximize_, wsActivate_;
  std::string wsPath_;
  WorkspaceWindowRecord wsRecord_;
  std::chrono::steady_clock::time_point wsBusySince_;
  std::chrono::seconds wsWindowTimeout_{30};
};
