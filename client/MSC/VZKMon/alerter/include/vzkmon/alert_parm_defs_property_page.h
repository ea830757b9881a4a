#pragma once
// The "Parameter Defs" page of an alerter's sheet: its parameters and the selected one's
// value, masked for a parameter whose name marks a password.
#include "vzkmon/alert_list_property_page.h"

class CTarnAlertParmDefsPropertyPage : public CTarnAlertListPropertyPage {
  VZK_DECLARE_DYNCREATE(CTarnAlertParmDefsPropertyPage)

 public:
  CTarnAlertParmDefsPropertyPage();

 protected:
  const std::vector<CTarnColumnSpec>& Columns() const override;
  std::unique_ptr<CTarnCTreeItem> MakeItem(const CTarnRowView& row) override;
  std::unique_ptr<CTarnCTreeItem> MakeBlank() override;
  void ShowSettings(CTarnCTreeItem* item) override;
};
