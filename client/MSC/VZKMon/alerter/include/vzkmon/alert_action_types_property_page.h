#pragma once
// The "Action Types" page of an alerter's sheet: its action types and how the selected one
// runs.
#include "vzkmon/alert_list_property_page.h"

class CTarnAlertActionTypesPropertyPage : public CTarnAlertListPropertyPage {
  VZK_DECLARE_DYNCREATE(CTarnAlertActionTypesPropertyPage)

 public:
  CTarnAlertActionTypesPropertyPage();

 protected:
  const std::vector<CTarnColumnSpec>& Columns() const override;
  std::unique_ptr<CTarnCTreeItem> MakeItem(const CTarnRowView& row) override;
  std::unique_ptr<CTarnCTreeItem> MakeBlank() override;
  void ShowSettings(CTarnCTreeItem* item) override;
};
