#pragma once
// The monitor document template as the console registers it.
#include <memory>

#include "vzk/ui/document.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"

namespace monitor_test {

inline void AddMonitorTemplate(vzk::ui::App& app) {
  app.AddDocTemplate(std::make_unique<vzk::ui::DocTemplate>(
      2, "\nMonitor\nMonitor\nMonitor Files (*.qxm)\n.qxm\nVzkMon.Document\nMonitor Document",
      CTarnQXMonDoc::ThisClass(), CChildFrame::ThisClass(), CTarnQXMonView::ThisClass()));
}

}  // namespace monitor_test
