/*
 * Keeps the process-wide host pointer that the monitor windows reach through MonitorHost(), and a
 * basic host that answers them from its own members. OpenPendingWindow compares the open documents
 * with the pending window name, parameters and entity and brings a match forward. Without one the
 * application makes a new document, whose OnNewDocument reads the same pending values back from
 * the host, so they must be set before the call.
 */
#include "vzkmon/monitor_host.h"

#include <QMdiSubWindow>
#include <QPrinter>
#include <strings.h>

#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/program_path.h"
#include "vzkmon/qxmon_doc.h"

namespace {
CTarnMonitorHost* g_host = nullptr;

bool SameEntity(const CTarnCEntity& a, const CTarnCEntity& b) {
  // The version is left out: a window stays the entity's when its server is upgraded.
  return a.GetQor() == b.GetQor() && a.GetAgent() == b.GetAgent() && a.GetServer() == b.GetServer() &&
         a.GetName() == b.GetName() && a.GetType() == b.GetType() && a.GetConnectString() == b.GetConnectString();
}
}  // namespace

CTarnMonitorHost* MonitorHost() { return g_host; }
void SetMonitorHost(CTarnMonitorHost* host) { g_host = host; }

CTarnBasicMonitorHost::CTarnBasicMonitorHost() : icons(std::make_unique<CTarnCIconArray>()) {}

QPrinter* CTarnBasicMonitorHost::GetPrinter() {
  // Made on the first request and kept by the host; the caller borrows the pointer and must not
  // delete it.
  if (printer == nullptr) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return printer.get();
}
CTarnBasicMonitorHost::~CTarnBasicMonitorHost() {
  // Only the registered host clears the pointer, so destroying a second host leaves the registered
  // one in place.
  if (g_host == this) g_host = nullptr;
}

bool CTarnBasicMonitorHost::GetRefreshInterval(int32_t* value, std::string* unit) const {
  if (value == nullptr || unit == nullptr) return false;
  *value = refreshInterval;
  *unit = refreshUnit;
  return true;
}

std::string CTarnBasicMonitorHost::GetModuleConfigFile(const std::string& type) const {
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile), 0);
  if (!cfg.ok()) return configFile;
  std::string file;
  // A negative result falls back to the host's own configuration file, as does a file that cannot
  // be opened.
  if (vzkmon_cfg::ReadText(cfg.get(), "Modules/" + type, "ConfigurationFile", 254, &file) < 0) return configFile;
  return file;
}

void CTarnBasicMonitorHost::OpenPendingWindow() {
  vzk::ui::App* app = vzk::ui::App::Current();
  if (app == nullptr) return;
  // Through the getters: a console's host keeps the pending window with its main frame.
  const std::string window = GetPendingWindowName(), parms = GetPendingWindowParms();
  const CTarnCEntity entity = GetPendingEntity();
  for (vzk::ui::Document* d : app->Documents()) {
    auto* doc = dynamic_cast<CTarnQXMonDoc*>(d);
    // Names and parameters are compared without regard to case, so "cpu" and "CPU" are one window.
    if (doc == nullptr || strcasecmp(doc->GetWindowName().c_str(), window.c_str()) != 0 || strcasecmp(doc->GetWindowParms().c_str(), parms.c_str()) != 0 ||
        !SameEntity(doc->GetEntity(), entity))
      continue;
    for (vzk::ui::View* v : doc->Views()) {
      vzk::ui::ChildFrame* f = v->GetParentFrame();
      // A match without a frame window cannot be brought forward, so the search goes on and may
      // end in a new window.
      if (f == nullptr || f->SubWindow() == nullptr) continue;
      if (f->SubWindow()->isMinimized()) f->SubWindow()->showNormal();
      if (f->GetMainFrame() != nullptr) f->GetMainFrame()->MDIActivate(f);
      f->SubWindow()->setFocus();
      return;
    }
  }
  if (app->OnFileNew() != nullptr) ++opened;
}
