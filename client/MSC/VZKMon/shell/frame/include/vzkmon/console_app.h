#pragma once
// The console's application object: the state the whole console shares (the session and the
// QOR logged in to, the default refresh setting, the command-line logon, the default font,
// the enabled state of the session and collection commands), its start-up (crash handler,
// one console per server and port, the main frame) and the application commands' enabling.
#include <cstdint>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/document.h"
#include "vzkmon/command_line.h"
#include "vzkmon/console_monitor_host.h"
#include "vzkmon/default_font.h"
#include "vzkmon/main_frame.h"
#include "vzkmon/qor.h"
#include "vzkmon/single_instance.h"
#include "vzkmon/tarn_lists.h"

// The name of the QOR the console is logged in to; empty while not connected.
std::string& LoggedInQorName();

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
  // The file named on the command line, while it waits for the first Connect to end.
  const std::string& CommandLineFile() const { return commandLineFile_; }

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
};
