// The QOR node's Server Properties sheet, for a new QOR beside it and for itself.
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
