// The QOR node's sheets: Server Properties, for a new QOR beside it and for itself, and
// Server Monitoring.
#include <cstdio>

#include "vzkmon/qor_monitor_page.h"
#include "vzkmon/qor_svr_property_page.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tarn_property_sheet.h"

int CTarnCAQor::OnInsertServer() {
  QWidget* window = AttachTreeWnd();
  if (window == nullptr) return 0;
  {
    CTarnPropertySheet sheet(kTarnServerPropertiesCaption, window, 0);
    CTarnQorSvrPropertyPage page;
    page.SetHelpKey(kTarnServerPropertiesCaption);
    sheet.AddPage(&page);
    page.SetCommand(kTarnCmdInsert);
    page.port = kTarnDefaultQorPort;
    page.SetQor(nullptr);
    page.SetParentItem(GetParentItem());
    page.SetOwnerItem(this);
    sheet.DoModal();
  }
  DetachTreeWnd(window);
  return 1;
}

int CTarnCAQor::OnEditServer() {
  QWidget* window = AttachTreeWnd();
  if (window == nullptr) return 0;
  {
    CTarnPropertySheet sheet(kTarnServerPropertiesCaption, window, 0);
    CTarnQorSvrPropertyPage page;
    page.SetHelpKey(kTarnServerMonitoringText);
    sheet.AddPage(&page);
    page.SetCommand(kTarnCmdEditProperties);
    page.name = GetName();
    page.domain = GetDomainName();
    page.serial = GetSerial();
    page.type = GetType();
    page.address = GetConnectHost();
    page.port = GetConnectPort();
    page.SetQor(this);
    page.SetOwnerItem(this);
    // The page may move this node to another domain, or free it for the one a domain
    // listed: nothing of it is used after the sheet.
    sheet.DoModal();
  }
  DetachTreeWnd(window);
  return 1;
}

int CTarnCAQor::OnServerMonitoring() {
  QWidget* window = AttachTreeWnd();
  if (window == nullptr) return 0;
  {
    char monitored[128], monitoring[128];
    std::snprintf(monitored, sizeof monitored, kTarnMonitoredByFormat, GetName().c_str());
    std::snprintf(monitoring, sizeof monitoring, kTarnMonitoringFormat, GetName().c_str());
    // The pages outlive the sheet's run; both go with this block.
    CTarnQorMonitorPage beats(this, monitored, 1);
    CTarnQorMonitorPage monitors(this, monitoring, 0);
    CTarnPropertySheet sheet(kTarnServerMonitoringCaption, window, 0);
    sheet.AddPage(&beats);
    sheet.AddPage(&monitors);
    sheet.SetApplied(true);
    sheet.DoModal();
  }
  DetachTreeWnd(window);
  return 1;
}
