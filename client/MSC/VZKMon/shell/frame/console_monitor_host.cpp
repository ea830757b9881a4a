/*
 * Answers a monitor window's questions about its surroundings by passing them on to the console
 * application and its main frame. Session, fonts, printer and the restore values come from the
 * application; icons, log settings and the pending window come from the frame. The frame can be
 * absent, so calls that need it test for it first and then fall back to the application, the base
 * class or an empty value. Nothing is cached here, so each answer reflects the current state.
 */
#include "vzkmon/console_monitor_host.h"

#include "vzkmon/console_app.h"
#include "vzkmon/main_frame.h"

// Asked afresh on each call and null while the application has no frame. The methods below that
// use the frame's members check for that.
CMainFrame* ConsoleMonitorHost::Frame() const { return app_.GetFrame(); }

HTSESS ConsoleMonitorHost::GetSession() const { return app_.GetSession(); }

// Returns a copy, so the caller's value does not change with the application's. Without a QOR it
// is a default one, not an error.
CTarnCQOR ConsoleMonitorHost::GetConnectedQOR() const {
  return app_.GetQor() != nullptr ? *app_.GetQor() : CTarnCQOR();
}

const CTarnCDefaultFont& ConsoleMonitorHost::GetDefaultFont() const { return app_.GetDefaultFont(); }

bool ConsoleMonitorHost::GetRefreshInterval(int32_t* value, std::string* unit) const {
  return app_.GetRefreshSetting(value, unit);
}

// From here to SetRestoreBusy the calls go straight to the application and need no frame.
bool ConsoleMonitorHost::IsRestoringWorkspace() const { return app_.IsRestoringWorkspace(); }
std::string ConsoleMonitorHost::GetRestoreConfigFile() const { return app_.GetRestoreConfigFile(); }
std::string ConsoleMonitorHost::GetRestoreWindowName() const { return app_.GetRestoreWindowName(); }
int32_t ConsoleMonitorHost::GetRestoreHeight() const { return app_.GetRestoreHeight(); }
int32_t ConsoleMonitorHost::GetRestoreWidth() const { return app_.GetRestoreWidth(); }
int32_t ConsoleMonitorHost::GetRestoreInterval() const { return app_.GetRestoreInterval(); }
std::string ConsoleMonitorHost::GetRestoreToolbarType() const { return app_.GetRestoreToolbarType(); }
int32_t ConsoleMonitorHost::GetRestoreToolbarVisible() const { return app_.GetRestoreToolbarVisible(); }
int32_t ConsoleMonitorHost::GetRestoreStatusBarVisible() const { return app_.GetRestoreStatusBarVisible(); }
std::string ConsoleMonitorHost::GetRestoreWindowParms() const { return app_.GetRestoreWindowParms(); }
std::string ConsoleMonitorHost::GetRestoreRowKey() const { return app_.GetRestoreRowKey(); }
QRect ConsoleMonitorHost::GetRestoreNormalRect() const { return app_.GetRestoreNormalRect(); }
int32_t ConsoleMonitorHost::GetRestoreWindowState() const { return app_.GetRestoreWindowState(); }
QRect ConsoleMonitorHost::GetRestoreSmallRect() const { return app_.GetRestoreSmallRect(); }
int32_t ConsoleMonitorHost::GetRestoreSmallMode() const { return app_.GetRestoreSmallMode(); }
std::string ConsoleMonitorHost::GetRestoreControlSettings() const { return app_.GetRestoreControlSettings(); }
CTarnCQOR ConsoleMonitorHost::GetRestoreQor() const { return app_.GetRestoreQor(); }
CTarnCEntity ConsoleMonitorHost::GetRestoreEntity() const { return app_.GetRestoreEntity(); }
void ConsoleMonitorHost::SetRestoreActiveWindow(vzk::ui::ChildFrame* frame) { app_.SetRestoreActiveWindow(frame); }
void ConsoleMonitorHost::SetRestoreMaximizeWindow(vzk::ui::ChildFrame* frame) { app_.SetRestoreMaximizeWindow(frame); }
void ConsoleMonitorHost::SetRestoreBusy(int busy) { app_.SetRestoreBusy(busy); }

vzk::ui::MainFrame* ConsoleMonitorHost::GetMainFrame() const { return Frame(); }

// The frame's file takes precedence; the application's own is used until there is a frame.
std::string ConsoleMonitorHost::GetConfigFile() const {
  return Frame() != nullptr ? Frame()->GetConfigFile() : app_.GetConfigFile();
}

// Without a frame the base class picks the file, unlike GetConfigFile, which asks the application.
std::string ConsoleMonitorHost::GetModuleConfigFile(const std::string& type) const {
  if (Frame() != nullptr) return Frame()->GetModuleConfigFile(type);
  return CTarnBasicMonitorHost::GetModuleConfigFile(type);
}

// The frame makes its cache in its start-up handler; none before.
QPrinter* ConsoleMonitorHost::GetPrinter() { return &app_.Printer(); }

// Null without a frame, so callers must check before using it.
CTarnCIconArray* ConsoleMonitorHost::GetIconArray() const {
  return Frame() != nullptr ? Frame()->GetIconArray() : nullptr;
}

// 0 means logging is off, so without a frame nothing is logged and the empty file name below goes
// with it.
int ConsoleMonitorHost::GetLogEnabled() const { return Frame() != nullptr ? Frame()->GetLogEnabled() : 0; }
int ConsoleMonitorHost::GetLogAppend() const { return Frame() != nullptr ? Frame()->GetLogAppend() : 0; }
std::string ConsoleMonitorHost::GetLogFile() const { return Frame() != nullptr ? Frame()->GetLogFile() : std::string(); }

// The frame takes name and parameters together, so the current parameters are read back and handed
// in again; otherwise setting the name would lose them. Without a frame the call does nothing.
void ConsoleMonitorHost::SetPendingWindowName(const std::string& name) {
  if (Frame() != nullptr) Frame()->SetNextWindow(name, Frame()->GetNextWindowParms());
}

void ConsoleMonitorHost::SetPendingEntity(const CTarnCEntity& entity) {
  if (Frame() != nullptr) Frame()->SetSelectedEntity(entity);
}

// The mirror of SetPendingWindowName: here the name is kept and the parameters are replaced, so
// the two can be called in either order.
void ConsoleMonitorHost::SetPendingParameters(const std::string& parms) {
  if (Frame() != nullptr) Frame()->SetNextWindow(Frame()->GetNextWindowName(), parms);
}

// A default entity comes back both without a frame and when the frame holds a default one; the
// caller cannot tell these apart.
CTarnCEntity ConsoleMonitorHost::GetPendingEntity() const {
  return Frame() != nullptr ? Frame()->GetSelectedEntity() : CTarnCEntity();
}

std::string ConsoleMonitorHost::GetPendingWindowName() const {
  return Frame() != nullptr ? Frame()->GetNextWindowName() : std::string();
}

std::string ConsoleMonitorHost::GetPendingWindowParms() const {
  return Frame() != nullptr ? Frame()->GetNextWindowParms() : std::string();
}
