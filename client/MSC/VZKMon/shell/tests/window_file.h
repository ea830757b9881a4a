#pragma once
// A monitor window's stored form for the console's -W, written as the document writes it.
#include <string>

#include "vzkmon/entity.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_doc.h"

namespace vzkmon_test {

// The window of the console database cfg, for entity, into file; false when it was not written.
inline bool WriteWindowFile(const std::string& cfg, const std::string& window, const CTarnCEntity& entity,
                            const std::string& file) {
  CTarnBasicMonitorHost host;
  host.configFile = cfg;
  host.SetPendingWindowName(window);
  host.SetPendingEntity(entity);
  SetMonitorHost(&host);
  CTarnQXMonDoc doc;
  const bool written = doc.OnNewDocument() && doc.OnSaveDocument(file);
  SetMonitorHost(nullptr);
  return written;
}

}  // namespace vzkmon_test
