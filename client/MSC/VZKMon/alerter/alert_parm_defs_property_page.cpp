/*
 * Lists an agent's parameters on a property page with a tree, three buttons and a read-only value
 * field. The page hands its base a dialog table and a kind record that share the same control ids.
 * Its overrides supply the shape of a reply row, the item made from one, an empty item and the
 * text for the value field.
 */
#include "vzkmon/alert_parm_defs_property_page.h"

#include "vzkmon/action_data_mask.h"
#include "vzkmon/alert_parameter_def.h"

VZK_IMPLEMENT_DYNCREATE(CTarnAlertParmDefsPropertyPage, CTarnAlertListPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

enum : int { kTree = 9129, kInsert = 9130, kEdit = 9131, kDelete = 9132, kValueLabel = 9135, kValue = 9136 };

const CTarnAlertListKind kKind = {915, "Parameter Defs", kTree, kInsert, kEdit, kDelete, kTarnParameterTreeKind,
                                  "Error initializing parameters", "list parameters", "Error listing parameters!",
                                  false};

vzk::ui::DialogDef Table() {
  // The table below names the tree control by its window class, so the class is registered before
  // a dialog can be built from the table.
  vzk::tctree::TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.id = kKind.templateId;
  d.caption = kKind.caption;
  d.cx = 280;
  d.cy = 186;
  d.controls = {
      ControlDef::Custom(kTree, "TCTREE", 7, 7, 266, 132, 0x2400),
      {kInsert, ControlKind::kPushButton, "Insert Parm", 7, 145, 60, 14},
      {kEdit, ControlKind::kPushButton, "Edit Parm", 72, 145, 60, 14},
      {kDelete, ControlKind::kPushButton, "Delete Parm", 137, 145, 60, 14},
      {kValueLabel, ControlKind::kStatic, "Value:", 7, 169, 30, 8},
      {kValue, ControlKind::kEdit, "", 40, 167, 233, 12, vzk::ui::kStyleReadOnly | vzk::ui::kStyleAutoHScroll},
  };
  return d;
}

// Positions in a reply row, in the order Columns lists them; change both together, or MakeItem
// would take the value for the name.
enum { kName, kVal };

}  // namespace

CTarnAlertParmDefsPropertyPage::CTarnAlertParmDefsPropertyPage() : CTarnAlertListPropertyPage(Table(), kKind) {}

const std::vector<CTarnColumnSpec>& CTarnAlertParmDefsPropertyPage::Columns() const {
  static const std::vector<CTarnColumnSpec> columns = {{"Parameter", kTarnColumnText}, {"Value", kTarnColumnText}};
  return columns;
}

std::unique_ptr<CTarnCTreeItem> CTarnAlertParmDefsPropertyPage::MakeItem(const CTarnRowView& row) {
  return std::make_unique<CTarnAlertParameterDef>(row.Text(kName), kTarnParameterBitmapA, kTarnParameterBitmapB,
                                                  kTarnParameterMenu, Session(), SessionWord(), Timeout(),
                                                  GetTCTree(), nullptr, AgentQorName(), AgentName(), row.Text(kVal),
                                                  BitmapIndex(0));
}

// An item with neither name nor value; its Send refuses an empty name, so it cannot reach the
// server as it stands.
std::unique_ptr<CTarnCTreeItem> CTarnAlertParmDefsPropertyPage::MakeBlank() {
  return std::make_unique<CTarnAlertParameterDef>("", kTarnParameterBitmapA, kTarnParameterBitmapB,
                                                  kTarnParameterMenu, Session(), SessionWord(), Timeout(),
                                                  GetTCTree(), nullptr, AgentQorName(), AgentName(), "",
                                                  BitmapIndex(0));
}

void CTarnAlertParmDefsPropertyPage::ShowSettings(CTarnCTreeItem* item) {
  auto* p = dynamic_cast<CTarnAlertParameterDef*>(item);
  // Every console that opens the page sees it: a password's value stays hidden.
  std::string value;
  // A secret shows as one star whatever its length, while an empty secret shows as empty, so the
  // operator can still see that nothing is set. A null or foreign item clears the field.
  if (p != nullptr) value = TarnIsSecretActionKey(p->GetName()) && !p->GetValue().empty() ? "*" : p->GetValue();
  SetItemText(kValue, value);
}
