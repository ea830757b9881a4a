// The console's workspace commands: Save Workspace, Open Workspace and the loader that
// reopens the recorded windows one at a time.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "tmsg/data_object.h"
#include "tsl/times.h"
#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_log.h"
#include "vzkmon/program_path.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/workspace_timer.h"
#include "vzkmon/workspace_window_record.h"

// Each tick runs one loader step; the timer id is ignored.
void WorkspaceTimer::OnTimer(uint32_t) { app_.WorkspaceLoader(); }

namespace {

// Both the pause before each window and the interval at which the loader checks whether the last
// one has started.
constexpr uint32_t kWorkspaceTickMs = 300;
constexpr const char* kStrWorkspaceFiles = "Workspace Files";  // 148
constexpr const char* kStrOpenWorkspace = "Open Workspace";    // 149
constexpr const char* kStrAskCloseWindows =
    "Opening a workspace will close all currently open windows.\nDo you wish to continue?";  // 150
constexpr const char* kStrNoWorkspaceInfo = "File selected does not contain Workspace Information!";       // 151
constexpr const char* kStrBadWorkspaceVersion = "File selected does not contain valid Workspace Version!";  // 152
constexpr const char* kStrEmptyWorkspace = "The workspace selected for opening\ndoes not contain any windows";  // 153
constexpr const char* kStrSaveWorkspaceAs = "Save Workspace As";                                                // 154
constexpr const char* kStrTransientLeftOut =
    "Windows with transient keys (for example, Session Detail)\nwill not be saved with workspace!";  // 155
constexpr const char* kStrWorkspaceCut = "File selected ends inside the Workspace Information of window %d of %d!";
constexpr const char* kStrWorkspaceCount = "File selected cannot hold the %d windows its Workspace Information names!";
constexpr const char* kStrWorkspaceUnreadable = "Workspace file %s could not be read: %s";
constexpr const char* kStrWorkspaceNotSaved = "Workspace file %s could not be written: %s";

// The fewest bytes a window record of a version takes: every string empty.
size_t SmallestRecord(int32_t version) {
  // Adds up to 63 bytes for version 1, 67 for version 2 and 87 for version 3. The sum must follow
  // the record's layout and never exceed a real record, or WorkspaceLoader would refuse good
  // files.
  constexpr size_t kString = 1, kInt = 4, kRect = 16;
  size_t n = 2 * kString + 3 * kInt + kString + kInt + 2 * kString + kRect + kInt + kString;
  n += 4 * kString + kInt;      // the QOR
  n += 9 * kString + kInt;      // the entity
  if (version >= 2) n += kInt;  // status bar
  if (version >= 3) n += kRect + kInt;
  return n;
}

std::string Format(const char* format, const std::string& a, const std::string& b) {
  // The format's own "%s" marks are counted too, so the buffer is a little larger than needed and
  // the text is never cut.
  std::vector<char> out(std::strlen(format) + a.size() + b.size() + 1);
  std::snprintf(out.data(), out.size(), format, a.c_str(), b.c_str());
  return out.data();
}

// For the short number messages; longer text would be cut at 255 characters. A format with one
// "%d" ignores the second argument.
std::string Format(const char* format, int32_t a, int32_t b = 0) {
  char out[256];
  std::snprintf(out, sizeof out, format, a, b);
  return out;
}

std::string FileFilter() { return std::string(kStrWorkspaceFiles) + " (*.qxw)|*.qxw||"; }

}  // namespace

// The whole file is built in memory and written at the end, so a cancelled dialog touches nothing
// on disk.
void ConsoleApp::OnSaveWorkspace() {
  vzk::ui::FileDialogRequest request;
  request.save = true;
  request.title = kStrSaveWorkspaceAs;
  request.filter = FileFilter();
  request.defaultExtension = "qxw";
  request.overwritePrompt = true;
  const std::optional<std::string> path = vzk::ui::GetCommonDialogs().FileName(frame_, request);
  if (!path) return;
  vzk::ui::Archive ar;
  bool leftOut = false;
  {
    vzk::ui::WaitCursor wait;
    std::vector<const CTarnQXMonDoc*> docs;
    for (const auto& t : Templates())
      for (vzk::ui::Document* d : t->Documents())
        if (const auto* doc = dynamic_cast<const CTarnQXMonDoc*>(d)) docs.push_back(doc);
    // The count stands before the records in the file, so it needs a pass of its own. It must use
    // the same test as the writing loop: with three documents, one of them transient, it is 2 and
    // two records follow.
    int32_t count = 0;
    for (const CTarnQXMonDoc* doc : docs) count += doc->GetSaveWithWorkspace() ? 1 : 0;
    // WorkspaceLoader reads these values in exactly this order, and expects the interval and unit
    // only in version 3.
    ar.WriteString(kWorkspaceSignature);
    ar.WriteInt32(kWorkspaceVersion);
    ar.WriteInt32(refreshInterval_);
    ar.WriteString(refreshUnit_);
    ar.WriteInt32(count);
    // Saving has a record of its own, so that a save while a workspace reopens leaves the
    // loader's record alone.
    WorkspaceWindowRecord record;
    for (const CTarnQXMonDoc* doc : docs) {
      // One record object serves all documents; clearing it keeps values of the previous window
      // out of the next.
      record.Clear();
      if (!doc->GetSaveWithWorkspace()) {
        leftOut = true;
        continue;
      }
      record.FillFrom(*doc);
      record.Write(ar);
    }
  }
  if (leftOut) vzk::ui::MessageBox(frame_, kStrTransientLeftOut, "", vzk::ui::kMbOk);
  std::string error;
  if (!ar.SaveFile(*path, &error))
    vzk::ui::MessageBox(frame_, Format(kStrWorkspaceNotSaved, *path, error), "", vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
}

// Only prepares the loading: the windows are made later, from timer ticks. Any loading under way
// is stopped first, even if the user then cancels the dialog.
void ConsoleApp::OnOpenWorkspace() {
  ClearWorkspaceState();
  vzk::ui::FileDialogRequest request;
  request.title = kStrOpenWorkspace;
  request.filter = FileFilter();
  request.defaultExtension = "qxw";
  request.mustExist = true;
  const std::optional<std::string> path = vzk::ui::GetCommonDialogs().FileName(frame_, request);
  if (!path) return;
  if (!Documents().empty()) {
    if (vzk::ui::MessageBox(frame_, kStrAskCloseWindows, "", vzk::ui::kMbYesNo) != vzk::ui::kIdYes) return;
    OnCloseAll();
  }
  // The setting is in seconds. If the file cannot be opened, the entry cannot be read or the value
  // is not positive, 30 applies: 45 gives 45 seconds, 0 gives 30.
  int32_t timeout = 30;
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile_), 0);
  if (cfg.ok() && vzkmon_cfg::ReadLong(cfg.get(), "Options/Workspace", "WindowStartTimeout", &timeout) >= 0 &&
      timeout > 0)
    wsWindowTimeout_ = std::chrono::seconds(timeout);
  else
    wsWindowTimeout_ = std::chrono::seconds(30);
  // Paired with EndWaitCursor in ClearWorkspaceState, which runs only while wsLoading_ is set. The
  // two lines belong together, with no return between them.
  vzk::ui::BeginWaitCursor();
  wsLoading_ = true;
  wsPath_ = *path;
  if (wsTimer_ == nullptr) wsTimer_ = std::make_unique<WorkspaceTimer>(*this);
  wsTimer_->Start(kWorkspaceTickMs);
}

// Opens at most one window per call. Each step loads the file again from the start and uses
// wsNext_, the number of windows already dealt with, to find its place.
void ConsoleApp::WorkspaceLoader() {
  if (!wsLoading_) return;
  if (wsBusy_) {
    // While a window is still starting, the ticks go on and return here. The steady clock keeps
    // the limit right when the system time is changed.
    if (std::chrono::steady_clock::now() - wsBusySince_ < wsWindowTimeout_) return;
    // A window that never finishes its start-up would hold the loading for ever.
    WorkspaceLog("Workspace window " + std::to_string(wsNext_) + " did not finish opening within " +
                 std::to_string(wsWindowTimeout_.count()) + " seconds; going on with the next window");
    wsBusy_ = false;
  }
  wsBusy_ = true;
  // No ticks during the step, so events handled while a window opens cannot begin a second one.
  // The timer starts again only if windows remain.
  wsTimer_->Stop();
  vzk::ui::Archive ar = vzk::ui::Archive::LoadFile(wsPath_);
  if (!ar.ok()) return StopWorkspaceLoading(Format(kStrWorkspaceUnreadable, wsPath_, ar.error()));
  std::string signature;
  if (!ar.ReadString(signature) || signature != kWorkspaceSignature) return StopWorkspaceLoading(kStrNoWorkspaceInfo);
  int32_t version = 0;
  if (!ar.ReadInt32(version) || version < 1 || version > 3) return StopWorkspaceLoading(kStrBadWorkspaceVersion);
  if (version == 3) {
    int32_t interval = 0;
    std::string unit;
    ar.ReadInt32(interval);
    ar.ReadString(unit);
    // One check covers both reads above.
    if (!ar.ok()) return StopWorkspaceLoading(kStrNoWorkspaceInfo);
    // This part is read again at every step, but once the values are taken over they match and the
    // session is not told twice.
    if (interval != refreshInterval_ || unit != refreshUnit_) {
      const long seconds = TSL_ConvertTimeToSeconds((std::to_string(interval) + " " + unit).c_str(), nullptr);
      // An interval that does not convert to a positive number of seconds is ignored and the
      // current one stays.
      if (seconds > 0) {
        refreshInterval_ = interval;
        refreshUnit_ = unit;
        if (session_ != nullptr) TDATA_SetSynchInterval(session_, nullptr, seconds);
      }
    }
  }
  int32_t count = 0;
  if (!ar.ReadInt32(count)) return StopWorkspaceLoading(kStrNoWorkspaceInfo);
  // Checks the count against the bytes left before any window is made. In version 3, 870 bytes can
  // hold at most ten records, so a count of 11 is refused.
  if (count < 0 || static_cast<size_t>(count) > ar.remaining() / SmallestRecord(version))
    return StopWorkspaceLoading(Format(kStrWorkspaceCount, count));
  if (count == 0) {
    // Finishing first ends the wait cursor and the loading state before the message box opens.
    FinishWorkspaceLoading();
    vzk::ui::MessageBox(frame_, kStrEmptyWorkspace, "", vzk::ui::kMbOk);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    wsBusy_ = true;
    wsRecord_.Clear();
    // A record is read whole before a window is made from it.
    if (!wsRecord_.Read(ar, version)) return StopWorkspaceLoading(Format(kStrWorkspaceCut, i + 1, count));
    // Records vary in length, so the earlier ones must be read to reach the next. With wsNext_ at
    // 2, records 0 and 1 are read and dropped and the third becomes a window.
    if (i != wsNext_) continue;
    wsBusySince_ = std::chrono::steady_clock::now();
    if (OnFileNew() == nullptr) {
      WorkspaceLog("Workspace window " + std::to_string(i + 1) + " (" + wsRecord_.windowName + " of " +
                   wsRecord_.entity.GetServer() + "." + wsRecord_.entity.GetName() +
                   ") could not be opened; going on with the next window");
      // There is no window to wait for, so the next tick may go on at once.
      wsBusy_ = false;
    }
    // Counts failed windows too; otherwise the same record would be tried for ever.
    ++wsNext_;
    if (wsNext_ == count) return FinishWorkspaceLoading();
    // One window per step: the next one comes at the next tick, once this one has started.
    wsTimer_->Start(kWorkspaceTickMs);
    return;
  }
}

void ConsoleApp::FinishWorkspaceLoading() {
  // Copied before ClearWorkspaceState empties the members. As QPointers they turn null if a window
  // is closed before the queued call runs.
  const QPointer<vzk::ui::ChildFrame> maximize = wsMaximize_, activate = wsActivate_;
  ClearWorkspaceState();
  if (frame_ == nullptr) return;
  // Queued behind the last window's own start-up. A window saved maximized waits unshown for
  // this moment; of several, the last is maximized and the others are shown in their places.
  QMetaObject::invokeMethod(
      frame_,
      [this, maximize, activate] {
        for (vzk::ui::ChildFrame* f : frame_->ChildFrames())
          if (f->SubWindow() != nullptr && !f->SubWindow()->isVisible()) f->SubWindow()->show();
        // A window to maximize wins over the one to activate; the latter counts only without the
        // former.
        if (maximize != nullptr && maximize->SubWindow() != nullptr)
          maximize->SubWindow()->showMaximized();
        else if (activate != nullptr && activate->SubWindow() != nullptr)
          frame_->MdiArea()->setActiveSubWindow(activate->SubWindow());
      },
      Qt::QueuedConnection);
}

// State is cleared first, so that no tick arrives and no wait cursor shows while the message box
// is open. Windows opened by earlier steps stay.
void ConsoleApp::StopWorkspaceLoading(const std::string& message) {
  ClearWorkspaceState();
  WorkspaceLog(message);
  vzk::ui::MessageBox(frame_, message, "", vzk::ui::kMbOk);
}

void ConsoleApp::ClearWorkspaceState() {
  if (wsTimer_ != nullptr) wsTimer_->Stop();
  // Must come before wsLoading_ is reset, since the flag tells whether a wait cursor is owed an
  // end. This also makes repeated calls harmless.
  if (wsLoading_) vzk::ui::EndWaitCursor();
  wsLoading_ = false;
  wsBusy_ = false;
  wsNext_ = 0;
  wsMaximize_ = nullptr;
  wsActivate_ = nullptr;
  wsPath_.clear();
  wsRecord_.Clear();
}

void ConsoleApp::WorkspaceLog(const std::string& line) {
  std::cerr << "vzkmon: " << line << "\n";
  // The error stream gets every line; the log file only when a frame exists and has logging on.
  if (frame_ != nullptr && frame_->GetLogEnabled() != 0) ConsoleLogWrite(frame_->GetLogFile(), {line});
}
