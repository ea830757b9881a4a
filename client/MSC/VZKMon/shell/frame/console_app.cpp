#include "vzkmon/console_app.h"

#include <sys/utsname.h>

#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>

#include "tmsg/data_object.h"
#include "tsl/threads.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/alerter_pages.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/crash_handler.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/program_path.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"
#include "vzkmon/raise_window.h"
#include "vzkmon/workspace_timer.h"

using vzk::ui::App;
VZK_IMPLEMENT_DYNAMIC(ConsoleApp, App)

using namespace vzkmon;

ConsoleApp::ConsoleApp(std::string configFile) : configFile_(std::move(configFile)), font_(configFile_) {
  // The library's locks exist before any other code of the console runs.
  TSL_InitThreads();
  // An alerter's Agent Properties sheet carries the alerter's list pages.
  TarnRegisterAlerterPages();
  font_.Load();
  ReadRefreshSetting();
  SetUpCommands();
}

ConsoleApp::~ConsoleApp() {
  // The windows' controls go while the session they read is still there.
  CloseAllDocuments();
  if (session_ != nullptr) {
    TDATA_CloseAll(session_);
    TSESS_Logoff(session_, 1000);
    TSESS_Free(session_);
    session_ = nullptr;
    LoggedInQorName().clear();  // the name goes with the session it was logged in with
  }
  qor_.reset();
  if (frame_ != nullptr && GetMainFrame() == frame_) delete frame_;
  frame_ = nullptr;
  TSL_TermThreads();
}

void ConsoleApp::ReadRefreshSetting() {
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile_), 0);
  if (!cfg.ok()) {
    refreshInterval_ = 30;
    refreshUnit_ = "SECONDS";
    return;
  }
  int32_t interval = 30;
  long rc = vzkmon_cfg::ReadLong(cfg.get(), "Options/Startup", "RefreshInterval", &interval);
  if (rc < 0 && rc != -3) {
    refreshInterval_ = 30;
    refreshUnit_ = "SECONDS";
    return;
  }
  std::string unit;
  rc = vzkmon_cfg::ReadText(cfg.get(), "Options/Startup", "RefreshUnit", 255, &unit);
  if (rc < 0 && rc != -3) {
    refreshInterval_ = 30;  // the interval just read is dropped
    refreshUnit_ = "SECONDS";
    return;
  }
  refreshInterval_ = interval;
  refreshUnit_ = rc == -3 ? "Seconds" : unit;
}

bool ConsoleApp::GetRefreshSetting(int32_t* interval, std::string* unit) const {
  if (interval == nullptr || unit == nullptr) return false;
  *interval = refreshInterval_;
  *unit = refreshUnit_;
  return true;
}

void ConsoleApp::SetUpCommands() {
  auto when = [this](int CommandState::*flag) {
    return [this, flag](vzk::ui::CmdUI& ui) { ui.Enable(state_.*flag != 0); };
  };
  auto always = [](vzk::ui::CmdUI& ui) { ui.Enable(true); };
  OnCommand(kIdConnect, [this]() { OnConnect(); });
  OnCommand(kIdDisconnect, [this]() { OnDisconnect(); });
  OnCommand(kIdInterval, [this]() { OnInterval(); });
  OnCommand(kIdCollectNow, [this]() { OnCollectNow(); });
  OnCommand(kIdResumeCollection, [this]() { OnResumeCollection(); });
  OnCommand(kIdPauseCollection, [this]() { OnPauseCollection(); });
  OnCommand(kIdCloseAll, [this]() { OnCloseAll(); });
  OnCommand(kIdOpenWorkspace, [this]() { OnOpenWorkspace(); });
  OnCommand(kIdSaveWorkspace, [this]() { OnSaveWorkspace(); });
  OnUpdateCommand(kIdConnect, when(&CommandState::connect));
  OnUpdateCommand(kIdDisconnect, when(&CommandState::connected));
  OnUpdateCommand(kIdInterval, when(&CommandState::interval));
  OnUpdateCommand(kIdCollectNow, when(&CommandState::collectNow));
  OnUpdateCommand(kIdResumeCollection, when(&CommandState::resume));
  OnUpdateCommand(kIdPauseCollection, when(&CommandState::pause));
  OnUpdateCommand(kIdOpenWorkspace, when(&CommandState::documents));
  OnUpdateCommand(kIdSaveWorkspace, when(&CommandState::documents));
  OnUpdateCommand(kIdFileOpen, when(&CommandState::documents));
  for (uint32_t id : {kIdCloseAll, kIdDefaultFont, kIdResetFont, kIdClientScripts, kIdFindOracle, kIdFindSybase,
                      kIdPrintSetup, kIdAppAbout, kIdHelpIndex})
    OnUpdateCommand(id, always);
  SetUpOtherCommands();
  OnCommand(kIdHelp, []() {});  // F1 does nothing
}

std::string ConsoleApp::FrameTitle() const {
  return line_.hasServer ? ConsoleInstanceTitle(line_.server, line_.portText) : std::string(kStrTitle);
}

bool ConsoleApp::InitInstance(const ConsoleCommandLine& line, const std::string& instanceFolder) {
  InstallCrashFilter();
  line_ = line;
  commandLineLogon_ = line_.hasServer;
  exitCode_ = 1;
  if (line_.hasServer) {
    const SingleInstance::Outcome outcome = instance_.Claim(FrameTitle(), RaiseWindowTitled, instanceFolder);
    if (outcome == SingleInstance::Outcome::kRaised) {
      exitCode_ = 0;
      return false;
    }
  }
  // The monitor window: document, child frame and view, and what they ask of the console.
  SetMonitorHost(&host_);
  if (Templates().empty())
    AddDocTemplate(std::make_unique<vzk::ui::DocTemplate>(
        kMonitorTemplateId, "\nVZKMon\nVZKMon\nVZKMon Files (*.qxm)\n.QXM\nVZKMon.Document\nZelko Varnosk Document",
        CTarnQXMonDoc::ThisClass(), CChildFrame::ThisClass(), CTarnQXMonView::ThisClass()));
  frame_ = new CMainFrame(configFile_);
  frame_->SetFreeCachedListsHook([this] { lists_.FreeAll(); });
  SetMainFrame(frame_);
  if (!frame_->LoadFrame(FrameTitle())) {
    vzk::ui::MessageBox(nullptr, kStrLoadFrameFailed, "", vzk::ui::kMbOk);
    SetMainFrame(nullptr);
    delete frame_;
    frame_ = nullptr;
    return false;
  }
  StartOtherServices();
  utsname os{};
  if (uname(&os) != 0) {
    vzk::ui::MessageBox(nullptr, kStrOsIncompatible, "", vzk::ui::kMbOk);
    return false;
  }
  // A file name given on the command line opens as a monitor document, once the first
  // Connect has ended: before it the window would have neither the frame's icon cache (made
  // by its start-up handler) nor a session for its controls.
  commandLineFile_ = line_.workspace;
  // The size a new main window takes on the desktop: three quarters of the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    frame_->setGeometry(area.x() + area.width() / 8, area.y() + area.height() / 8, area.width() * 3 / 4,
                        area.height() * 3 / 4);
  }
  frame_->show();
  exitCode_ = 0;
  return true;
}

void ConsoleApp::OpenCommandLineFile() {
  if (commandLineFile_.empty()) return;
  const std::string path = std::move(commandLineFile_);
  commandLineFile_.clear();
  OpenDocumentFile(path);
}

int ConsoleApp::ExitInstance() {
  instance_.Release();
  RemoveCrashFilter();
  return exitCode_;
}
