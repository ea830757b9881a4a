#pragma once
// The "Action Templates" page of an alerter's sheet: its action definitions, name and kind in
// two columns, and the selected one's settings with its passwords masked.
#include "vzkmon/alert_list_property_page.h"

class CTarnAlertActionDefsPropertyPage : public CTarnAlertListPropertyPage {
  VZK_DECLARE_DYNCREATE(CTarnAlertActionDefsPropertyPage)

 public:
  CTarnAlertActionDefsPropertyPage();

 protected:
  const std::vector<CTarnColumnSpec>& Columns() const override;
  std::unique_ptr<CTarnCTreeItem> MakeItem(const CTarnRowView& row) override;
  std::unique_ptr<CTarnCTreeItem> MakeBlank() override;
  void ShowSettings(CTarnCTreeItem* item) override;
};

// "10 Minutes": the amount before the first blank and the unit after it, less leading
// blanks; a text without a blank gives neither.
void TarnSplitAmountUnit(const std::string& text, std::string* amount, std::string* unit);
