#include "vzkmon/parameter_def_dlg.h"

#include <memory>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_parameter_def.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef ParameterDefTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnParameterDefDialogId;
  d.caption = "Parameter Defs";
  d.cx = 285;
  d.cy = 80;
  d.controls = {
      {kIdcParameterLabel, ControlKind::kStatic, "Parameter:", 7, 10, 40, 8, vzk::ui::kStyleRight},
      {kIdcParameter, ControlKind::kEdit, "", 51, 8, 130, 12},
      {kIdcParameterValueLabel, ControlKind::kStatic, "Value:", 7, 30, 40, 8, vzk::ui::kStyleRight},
      {kIdcParameterValue, ControlKind::kEdit, "", 51, 28, 227, 12, vzk::ui::kStyleAutoHScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 170, 59, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 228, 59, 50, 14},
  };
  return d;
}

}  // namespace

CTarnParameterDefDlg::CTarnParameterDefDlg(QWidget* parent) : vzk::ui::Dialog(ParameterDefTable(), parent) {
  for (int id : {kIdcParameter, kIdcParameterValue})
    OnNotify(id, vzk::ui::ControlNotify::kChanged, [this]() {
      if (!loading_) modified_ = 1;
    });
}

CTarnParameterDefDlg::~CTarnParameterDefDlg() = default;

int CTarnParameterDefDlg::SetCommand(uint32_t command) {
  command_ = command;
  return 1;
}
int CTarnParameterDefDlg::SetParameterDef(CTarnAlertParameterDef* parameter) {
  parameter_ = parameter;
  return 1;
}
int CTarnParameterDefDlg::SetOwnerItem(CTarnCTreeItem* item) {
  owner_ = item;
  return 1;
}

bool CTarnParameterDefDlg::OnInitDialog() {
  nameEdit_.SubclassDlgItem(kIdcParameter, this);
  loading_ = true;
  const bool ok = vzk::ui::Dialog::OnInitDialog();
  loading_ = false;
  if (command_ == kTarnCmdInsert) modified_ = 1;
  // A parameter's name cannot change.
  if (command_ == kTarnCmdEditProperties) EnableItem(kIdcParameter, false);
  return ok;
}

void CTarnParameterDefDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcParameter, m_strParameter);
  dx.MaxChars(kIdcParameter, m_strParameter, static_cast<int>(kTarnAlerterNameMax));
  dx.Text(kIdcParameterValue, m_strValue);
  dx.MaxChars(kIdcParameterValue, m_strValue, static_cast<int>(kTarnAlerterValueMax));
}

void CTarnParameterDefDlg::OnOK() {
  if (modified_ == 0) {
    EndDialog(vzk::ui::kIdOk);
    return;
  }
  if (!UpdateData(true)) return;
  if (m_strParameter.empty()) {
    TarnShowFailure(this, kTextParameterNameMissing);
    return;
  }
  if (m_strValue.empty()) {
    TarnShowFailure(this, kTextParameterValueMissing);
    return;
  }
  if (command_ == kTarnCmdInsert) {
    CTarnTCTree* tree = owner_ != nullptr ? owner_->GetTCTree() : nullptr;
    if (tree == nullptr) return;
    auto* named = dynamic_cast<CTarnAlertParameterDef*>(owner_);
    auto parameter = std::make_unique<CTarnAlertParameterDef>(
        m_strParameter, kTarnParameterBitmapA, kTarnParameterBitmapB, kTarnParameterMenu, owner_->GetSession(),
        owner_->GetSessionTag(), owner_->GetTimeout(), tree, nullptr,
        named != nullptr ? named->GetAQorName() : std::string(), named != nullptr ? named->GetAgentName() : std::string(),
        m_strValue, tree->GetBitmapIndex(kTarnParameterTreeKind, 0));
    if (parameter->CreateOnServer() != 0) {
      parameter_ = parameter.get();
      if (CTarnCTreeItemList* list = owner_->GetOwnerList()) list->AddItem(std::move(parameter), 1, 0);
      else parameter_ = nullptr;
    }
  } else if (command_ == kTarnCmdEditProperties && parameter_ != nullptr && m_strValue != parameter_->GetValue()) {
    const std::string old = parameter_->GetValue();
    parameter_->SetValue(m_strValue);
    if (parameter_->AlterOnServer() == 0) parameter_->SetValue(old);
  }
  modified_ = 0;
  EndDialog(vzk::ui::kIdOk);
}
