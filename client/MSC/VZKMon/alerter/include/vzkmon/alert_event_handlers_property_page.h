#pragma once
// The "Event Handlers" page of an alerter's sheet: its event handlers and what the selected
// one does with its events.
#include "vzkmon/alert_list_property_page.h"

class CTarnAlertEventHandlersPropertyPage : public CTarnAlertListPropertyPage {
  VZK_DECLARE_DYNCREATE(CTarnAlertEventHandlersPropertyPage)

 public:
  CTarnAlertEventHandlersPropertyPage();

 protected:
  const std::vector<CTarnColumnSpec>& Columns() const override;
  std::unique_ptr<CTarnCTreeItem> MakeItem(const CTarnRowView& row) override;
  std::unique_ptr<CTarnCTreeItem> MakeBlank() override;
  void ShowSettings(CTarnCTreeItem* item) override;
};
