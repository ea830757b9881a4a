#include "vzkmon/console_monitor_host.h"

#include "vzkmon/console_app.h"
#include "vzkmon/main_frame.h"

CMainFrame* ConsoleMonitorHost::Frame() const { return app_.GetFrame(); }

HTSESS ConsoleMonitorHost::GetSession() const { return app_.GetSession(); }

CTarnCQOR ConsoleMonitorHost::GetConnectedQOR() const {
  return app_.GetQor() != nullptr ? *app_.GetQor() : CTarnCQOR();
}

const CTarnCDefaultFont& ConsoleMonitorHost::GetDefaultFont() const { return app_.GetDefaultFont(); }

bool ConsoleMonitorHost::GetRefreshInterval(int32_t* value, std::string* unit) const {
  return app_.GetRefreshSetting(value, unit);
}

vzk::ui::MainFrame* ConsoleMonitorHost::GetMainFrame() const { return Frame(); }

std::string ConsoleMonitorHost::GetConfigFile() const {
  return Frame() != nullptr ? Frame()->GetConfigFile() : app_.GetConfigFile();
}

std::string ConsoleMonitorHost::GetModuleConfigFile(const std::string& type) const {
  if (Frame() != nullptr) return Frame()->GetModuleConfigFile(type);
  return CTarnBasicMonitorHost::GetModuleConfigFile(type);
}

// The frame makes its cache in its start-up handler; none before.
CTarnCIconArray* ConsoleMonitorHost::GetIconArray() const {
  return Frame() != nullptr ? Frame()->GetIconArray() : nullptr;
}

int ConsoleMonitorHost::GetLogEnabled() const { return Frame() != nullptr ? Frame()->GetLogEnabled() : 0; }
int ConsoleMonitorHost::GetLogAppend() const { return Frame() != nullptr ? Frame()->GetLogAppend() : 0; }
std::string ConsoleMonitorHost::GetLogFile() const { return Frame() != nullptr ? Frame()->GetLogFile() : std::string(); }

void ConsoleMonitorHost::SetPendingWindowName(const std::string& name) {
  if (Frame() != nullptr) Frame()->SetNextWindow(name, Frame()->GetNextWindowParms());
}

void ConsoleMonitorHost::SetPendingEntity(const CTarnCEntity& entity) {
  if (Frame() != nullptr) Frame()->SetSelectedEntity(entity);
}

void ConsoleMonitorHost::SetPendingParameters(const std::string& parms) {
  if (Frame() != nullptr) Frame()->SetNextWindow(Frame()->GetNextWindowName(), parms);
}

CTarnCEntity ConsoleMonitorHost::GetPendingEntity() const {
  return Frame() != nullptr ? Frame()->GetSelectedEntity() : CTarnCEntity();
}

std::string ConsoleMonitorHost::GetPendingWindowName() const {
  return Frame() != nullptr ? Frame()->GetNextWindowName() : std::string();
}

std::string ConsoleMonitorHost::GetPendingWindowParms() const {
  return Frame() != nullptr ? Frame()->GetNextWindowParms() : std::string();
}
