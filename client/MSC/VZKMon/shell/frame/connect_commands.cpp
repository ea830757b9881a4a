// Connect, Disconnect, Interval and the collection commands of the console.
#include <string.h>

#include <algorithm>
#include <cctype>

#include "tmsg/data_object.h"
#include "tsl/times.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/data_ready.h"
#include "vzkmon/interval_dlg.h"
#include "vzkmon/program_path.h"
#include "vzkmon/server_logon_dlg.h"

using namespace vzkmon;

namespace {

constexpr int kLogonIconId = 128;

void StopBox(QWidget* owner, const std::string& text) {
  vzk::ui::MessageBeep();
  vzk::ui::MessageBox(owner, text, "", vzk::ui::kMbOk | vzk::ui::kMbIconStop);
}

long Seconds(int32_t interval, const std::string& unit) {
  return TSL_ConvertTimeToSeconds((std::to_string(interval) + " " + unit).c_str(), nullptr);
}

}  // namespace

void ConsoleApp::DisconnectSequence() {
  LoggedInQorName().clear();
  CloseAllDocuments();
  if (frame_ != nullptr) {
    frame_->SetAvailable(CMainFrame::kWindows, 0);
    frame_->SetAvailable(CMainFrame::kServers, 0);
    frame_->ShowBar(CMainFrame::kWindows);
    frame_->ShowBar(CMainFrame::kServers);
    frame_->SetHierarchyContext(CMainFrame::HierarchyContext{});
    frame_->FreeCachedLists();
  }
  if (session_ != nullptr) {
    TDATA_CloseAll(session_);
    TSESS_Logoff(session_, frame_ != nullptr ? frame_->GetMsgTimeout() : TSESS_DEFAULT_WAIT);
    TSESS_Free(session_);
    session_ = nullptr;
  }
  qor_.reset();
  state_.documents = state_.connected = state_.interval = state_.collectNow = state_.resume = state_.pause = 0;
}

void ConsoleApp::OnDisconnect() {
  if (state_.connected == 0) return;
  if (vzk::ui::MessageBox(frame_, kStrAskDisconnect, "", vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) != vzk::ui::kIdYes)
    return;
  DisconnectSequence();
}

void ConsoleApp::OnConnect() {
  // However the first Connect ends, the file of the command line opens after it.
  struct OpenFileAfter {
    ConsoleApp& app;
    ~OpenFileAfter() { app.OpenCommandLineFile(); }
  } openAfter{*this};
  if (state_.connected != 0) {
    if (vzk::ui::MessageBox(frame_, kStrAskDisconnect, "", vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) !=
        vzk::ui::kIdYes)
      return;
    DisconnectSequence();
  }
  const std::string cfg = frame_ != nullptr ? frame_->GetConfigFile() : configFile_;
  if (cfg.empty()) {
    StopBox(frame_, kStrConfigFileEmpty);
    return;
  }
  auto qor = std::make_unique<CTarnCQOR>();
  CTarnServerLogonDlg dlg(frame_);
  dlg.SetIconId(kLogonIconId);
  dlg.SetConfigFile(cfg);
  dlg.SetQor(qor.get());
  dlg.SetTitle(std::string(kStrDescription) + " (" + kStrVersion + ")");
  if (frame_ != nullptr) {
    dlg.SetPort(frame_->GetPort());
    dlg.SetEnumTimeout(frame_->GetEnumTimeout());
    dlg.SetMsgTimeout(frame_->GetMsgTimeout());
    dlg.SetPortChanged([f = frame_](long port) { f->SetPort(static_cast<int32_t>(port)); });
  }
  if (commandLineLogon_) {
    dlg.SetServer(line_.server);
    dlg.SetPort(line_.port);
    dlg.SetUser(line_.user);
    dlg.SetPassword(line_.password);
    dlg.SetAutomatic(true);
  }
  const int result = dlg.DoModal();
  dlg.SetAutomatic(false);
  // Later Connects ignore the command line; its password is not kept.
  commandLineLogon_ = false;
  explicit_bzero(line_.password.data(), line_.password.size());
  line_.password.clear();
  if (result == -1) {
    StopBox(frame_, kStrLogonDialogFailed);
    return;
  }
  if (result != vzk::ui::kIdOk) return;

  SetUpSession(dlg.GetSession(), std::move(qor));
}

void ConsoleApp::SetUpSession(HTSESS session, std::unique_ptr<CTarnCQOR> qor) {
  qor_ = std::move(qor);
  session_ = session;
  LoggedInQorName() = qor_->GetName();
  state_.documents = state_.connected = state_.interval = state_.collectNow = state_.pause = 1;
  state_.resume = 0;
  if (frame_ != nullptr) {
    frame_->SetAvailable(CMainFrame::kServers, 1);
    frame_->ShowBar(CMainFrame::kServers);
    CMainFrame::HierarchyContext context;
    context.session = session_;
    context.enumTimeout = frame_->GetEnumTimeout();
    context.msgTimeout = frame_->GetMsgTimeout();
    context.qor = qor_.get();
    context.statusBar = frame_->GetStatusBar();
    context.lists = &lists_;
    frame_->SetHierarchyContext(context);
    frame_->FreeCachedLists();
  }
  // The data objects and the controls open the configuration through the session.
  const std::string cfg = frame_ != nullptr ? frame_->GetConfigFile() : configFile_;
  if (TSESS_SetName(session_, CTarnResolvePath(cfg).c_str()) != 0) StopBox(frame_, kStrSetConfigFailed);
  TSESS_RegisterCallback(session_, SessionStatusThunk, this);
  if (TDATA_SetNotifyMessage(session_, vzkmon::kDataReadyMessage) != 0) StopBox(frame_, kStrSetNotifyFailed);
  const long seconds = Seconds(refreshInterval_, refreshUnit_);
  if (seconds > 0) TDATA_SetSynchInterval(session_, nullptr, seconds);
}

void ConsoleApp::OnInterval() {
  CTarnIntervalDlg dlg(frame_);
  dlg.number = refreshInterval_;
  dlg.unit = refreshUnit_;
  if (dlg.DoModal() != vzk::ui::kIdOk) return;
  std::string unit = dlg.unit;
  std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::toupper(c); });
  if (dlg.number == refreshInterval_ && unit == refreshUnit_) return;
  const long seconds = Seconds(dlg.number, unit);
  if (seconds <= 0) return;
  if (TDATA_SetSynchInterval(session_, nullptr, seconds) != 0) {
    vzk::ui::MessageBox(frame_, kStrSynchFailed, "", vzk::ui::kMbOk);
    return;
  }
  refreshInterval_ = dlg.number;
  refreshUnit_ = unit;
  if (dlg.check == 0) return;
  const std::string path = CTarnResolvePath(frame_ != nullptr ? frame_->GetConfigFile() : configFile_);
  vzkmon_cfg::OpenCfg cfg(path, TSL_CFG_READWRITE);
  if (!cfg.ok()) {
    vzk::ui::MessageBox(frame_, "Open configuration file " + path +
                                    " failed!\nDefault / startup refresh interval not saved.", "", vzk::ui::kMbOk);
    return;
  }
  const int32_t interval = refreshInterval_;
  if (TSL_CfgWrite(cfg.get(), "Options/Startup", "RefreshInterval", T_LONG, 4, &interval) < 0) {
    vzk::ui::MessageBox(frame_, "Write default / startup refresh interval (" + std::to_string(interval) +
                                    ") failed!\nDefault / startup refresh interval not saved.", "", vzk::ui::kMbOk);
    return;
  }
  if (TSL_CfgWrite(cfg.get(), "Options/Startup", "RefreshUnit", T_STRING, static_cast<long>(unit.size() + 1),
                   unit.c_str()) < 0) {
    vzk::ui::MessageBox(frame_, "Write default / startup refresh unit (" + unit +
                                    ") failed!\nDefault / startup refresh unit not saved.", "", vzk::ui::kMbOk);
    return;
  }
}

void ConsoleApp::OnCollectNow() { TDATA_Now(session_, nullptr); }

void ConsoleApp::OnResumeCollection() {
  if (TDATA_Resume(session_, nullptr) != 0) return;
  state_.resume = 0;
  state_.pause = 1;
}

void ConsoleApp::OnPauseCollection() {
  if (TDATA_Suspend(session_, nullptr) != 0) return;
  state_.resume = 1;
  state_.pause = 0;
}

void ConsoleApp::OnCloseAll() {
  CloseAllDocuments();
  if (session_ != nullptr) TDATA_CloseAll(session_);
}
