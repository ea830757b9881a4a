#pragma once
// The console as its monitor windows see it: the application's session, connected QOR,
// default font and refresh setting; the main frame's configuration databases, icon cache,
// log settings and window to open next (the selected entity, the next window's name and
// parameters), and the record of the workspace window being reopened.
#include "vzkmon/monitor_host.h"

class ConsoleApp;
class CMainFrame;

class ConsoleMonitorHost : public CTarnBasicMonitorHost {
 public:
  explicit ConsoleMonitorHost(ConsoleApp& app) : app_(app) {}

  HTSESS GetSession() const override;
  CTarnCQOR GetConnectedQOR() const override;
  const CTarnCDefaultFont& GetDefaultFont() const override;
  bool GetRefreshInterval(int32_t* value, std::string* unit) const override;

  bool IsRestoringWorkspace() const override;
  std::string GetRestoreConfigFile() const override;
  std::string GetRestoreWindowName() const override;
  int32_t GetRestoreHeight() const override;
  int32_t GetRestoreWidth() const override;
  int32_t GetRestoreInterval() const override;
  std::string GetRestoreToolbarType() const override;
  int32_t GetRestoreToolbarVisible() const override;
  int32_t GetRestoreStatusBarVisible() const override;
  std::string GetRestoreWindowParms() const override;
  std::string GetRestoreRowKey() const override;
  QRect GetRestoreNormalRect() const override;
  int32_t GetRestoreWindowState() const override;
  QRect GetRestoreSmallRect() const override;
  int32_t GetRestoreSmallMode() const override;
  std::string GetRestoreControlSettings() const override;
  CTarnCQOR GetRestoreQor() const override;
  CTarnCEntity GetRestoreEntity() const override;
  void SetRestoreActiveWindow(vzk::ui::ChildFrame* frame) override;
  void SetRestoreMaximizeWindow(vzk::ui::ChildFrame* frame) override;
  void SetRestoreBusy(int busy) override;

  vzk::ui::MainFrame* GetMainFrame() const override;
  std::string GetConfigFile() const override;
  std::string GetModuleConfigFile(const std::string& type) const override;
  CTarnCIconArray* GetIconArray() const override;
  int GetLogEnabled() const override;
  int GetLogAppend() const override;
  std::string GetLogFile() const override;
  void SetPendingWindowName(const std::string& name) override;
  void SetPendingEntity(const CTarnCEntity& entity) override;
  void SetPendingParameters(const std::string& parms) override;
  CTarnCEntity GetPendingEntity() const override;
  std::string GetPendingWindowName() const override;
  std::string GetPendingWindowParms() const override;
  QPrinter* GetPrinter() override;

 private:
  CMainFrame* Frame() const;
  ConsoleApp& app_;
};
