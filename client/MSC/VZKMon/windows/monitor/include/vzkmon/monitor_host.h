#pragma once
// What a monitor window asks of the console it lives in: the session and the QOR logged in
// to, the default font and refresh setting, the record of a workspace window being reopened,
// the console's configuration databases, icon cache and log settings, and the window to open
// next. The console's application object answers through this interface (one process-wide
// instance); the names are those the console's own getters carry.
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzkmon/default_font.h"
#include "vzkmon/entity.h"
#include "vzkmon/icon_array.h"
#include "vzkmon/qor.h"

class QPrinter;

namespace vzk::ui {
class ChildFrame;
class MainFrame;
}  // namespace vzk::ui

class CTarnMonitorHost {
 public:
  virtual ~CTarnMonitorHost() = default;

  // The application.
  virtual HTSESS GetSession() const = 0;
  virtual CTarnCQOR GetConnectedQOR() const = 0;
  virtual const CTarnCDefaultFont& GetDefaultFont() const = 0;
  // The synchronised interval and its unit; false when either output is missing.
  virtual bool GetRefreshInterval(int32_t* value, std::string* unit) const = 0;

  // The workspace window being reopened.
  virtual bool IsRestoringWorkspace() const = 0;
  virtual std::string GetRestoreConfigFile() const = 0;
  virtual std::string GetRestoreWindowName() const = 0;
  virtual int32_t GetRestoreHeight() const = 0;
  virtual int32_t GetRestoreWidth() const = 0;
  virtual int32_t GetRestoreInterval() const = 0;
  virtual std::string GetRestoreToolbarType() const = 0;
  virtual int32_t GetRestoreToolbarVisible() const = 0;
  virtual int32_t GetRestoreStatusBarVisible() const = 0;
  virtual std::string GetRestoreWindowParms() const = 0;
  virtual std::string GetRestoreRowKey() const = 0;
  virtual QRect GetRestoreNormalRect() const = 0;
  virtual int32_t GetRestoreWindowState() const = 0;
  virtual QRect GetRestoreSmallRect() const = 0;
  virtual int32_t GetRestoreSmallMode() const = 0;
  virtual std::string GetRestoreControlSettings() const = 0;
  virtual CTarnCQOR GetRestoreQor() const = 0;
  virtual CTarnCEntity GetRestoreEntity() const = 0;
  virtual void SetRestoreActiveWindow(vzk::ui::ChildFrame* frame) = 0;
  virtual void SetRestoreMaximizeWindow(vzk::ui::ChildFrame* frame) = 0;
  virtual void SetRestoreBusy(int busy) = 0;

  // The main frame.
  virtual vzk::ui::MainFrame* GetMainFrame() const = 0;
  virtual std::string GetConfigFile() const = 0;
  virtual std::string GetModuleConfigFile(const std::string& type) const = 0;
  virtual CTarnCIconArray* GetIconArray() const = 0;
  virtual int GetLogEnabled() const = 0;
  virtual int GetLogAppend() const = 0;
  virtual std::string GetLogFile() const = 0;
  virtual void SetPendingWindowName(const std::string& name) = 0;
  virtual void SetPendingEntity(const CTarnCEntity& entity) = 0;
  virtual void SetPendingParameters(const std::string& parms) = 0;
  virtual CTarnCEntity GetPendingEntity() const = 0;
  virtual std::string GetPendingWindowName() const = 0;
  virtual std::string GetPendingWindowParms() const = 0;
  // Brings an open window of the same name, parameters (case-blind) and entity forward, or
  // opens a new one for the pending values.
  virtual void OpenPendingWindow() = 0;
  // The application's printer, which Print Setup chooses and the windows print on.
  virtual QPrinter* GetPrinter() = 0;
};

// The process's host (not owned); nullptr while none is set.
CTarnMonitorHost* MonitorHost();
void SetMonitorHost(CTarnMonitorHost* host);

// A host that holds its values, for a console shell that fills them and for tests: no
// workspace is being reopened, the icon cache is its own, windows open through the first
// document template of the application.
class CTarnBasicMonitorHost : public CTarnMonitorHost {
 public:
  CTarnBasicMonitorHost();
  ~CTarnBasicMonitorHost() override;

  HTSESS GetSession() const override { return session; }
  CTarnCQOR GetConnectedQOR() const override { return qor; }
  const CTarnCDefaultFont& GetDefaultFont() const override { return font; }
  bool GetRefreshInterval(int32_t* value, std::string* unit) const override;

  bool IsRestoringWorkspace() const override { return false; }
  std::string GetRestoreConfigFile() const override { return {}; }
  std::string GetRestoreWindowName() const override { return {}; }
  int32_t GetRestoreHeight() const override { return -1; }
  int32_t GetRestoreWidth() const override { return -1; }
  int32_t GetRestoreInterval() const override { return -1; }
  std::string GetRestoreToolbarType() const override { return "NONE"; }
  int32_t GetRestoreToolbarVisible() const override { return 0; }
  int32_t GetRestoreStatusBarVisible() const override { return 0; }
  std::string GetRestoreWindowParms() const override { return {}; }
  std::string GetRestoreRowKey() const override { return {}; }
  QRect GetRestoreNormalRect() const override { return {}; }
  int32_t GetRestoreWindowState() const override { return 0; }
  QRect GetRestoreSmallRect() const override { return {}; }
  int32_t GetRestoreSmallMode() const override { return 0; }
  std::string GetRestoreControlSettings() const override { return {}; }
  CTarnCQOR GetRestoreQor() const override { return {}; }
  CTarnCEntity GetRestoreEntity() const override { return {}; }
  void SetRestoreActiveWindow(vzk::ui::ChildFrame*) override {}
  void SetRestoreMaximizeWindow(vzk::ui::ChildFrame*) override {}
  void SetRestoreBusy(int busy) override { restoreBusy = busy; }

  vzk::ui::MainFrame* GetMainFrame() const override { return mainFrame; }
  std::string GetConfigFile() const override { return configFile; }
  // Modules/<type> ConfigurationFile of the console's database, else that database.
  std::string GetModuleConfigFile(const std::string& type) const override;
  CTarnCIconArray* GetIconArray() const override { return icons.get(); }
  int GetLogEnabled() const override { return logEnabled; }
  int GetLogAppend() const override { return logAppend; }
  std::string GetLogFile() const override { return logFile; }
  void SetPendingWindowName(const std::string& name) override { pendingWindow = name; }
  void SetPendingEntity(const CTarnCEntity& entity) override { pendingEntity = entity; }
  void SetPendingParameters(const std::string& parms) override { pendingParms = parms; }
  CTarnCEntity GetPendingEntity() const override { return pendingEntity; }
  std::string GetPendingWindowName() const override { return pendingWindow; }
  std::string GetPendingWindowParms() const override { return pendingParms; }
  void OpenPendingWindow() override;
  QPrinter* GetPrinter() override;

  HTSESS session = nullptr;
  CTarnCQOR qor;
  CTarnCDefaultFont font;
  int32_t refreshInterval = 30;
  std::string refreshUnit = "Seconds";
  vzk::ui::MainFrame* mainFrame = nullptr;
  std::string configFile;
  std::unique_ptr<CTarnCIconArray> icons;
  int logEnabled = 0, logAppend = 0;
  std::string logFile;
  std::string pendingWindow, pendingParms;
  CTarnCEntity pendingEntity;
  int restoreBusy = 0;
  int opened = 0;  // windows OpenPendingWindow made
  std::unique_ptr<QPrinter> printer;  // made at its first use
};
