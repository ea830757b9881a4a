#include "vzkmon/entity_action_dlg.h"

#include <QComboBox>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/convert_line_breaks.h"
#include "vzkmon/tarn_ent.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef EntityActionTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnEntityActionDlgTemplate;
  d.caption = "Entity Action ";
  d.cx = 280;
  d.cy = 214;
  const uint32_t scroll = vzk::ui::kStyleAutoHScroll;
  const uint32_t lines = vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll;
  d.controls = {
      {-1, ControlKind::kStatic, "Name:", 7, 9, 60, 8},
      {kIdcActionName, ControlKind::kEdit, "", 70, 7, 120, 12, scroll},
      {-1, ControlKind::kStatic, "Type:", 7, 25, 60, 8},
      {kIdcActionType, ControlKind::kComboBox, "", 70, 23, 80, 60},
      {-1, ControlKind::kStatic, "Starting Version:", 7, 41, 60, 8},
      {kIdcActionStartVersion, ControlKind::kEdit, "", 70, 39, 50, 12, scroll},
      {-1, ControlKind::kStatic, "Ending Version:", 130, 41, 56, 8},
      {kIdcActionEndVersion, ControlKind::kEdit, "", 190, 39, 50, 12, scroll},
      {-1, ControlKind::kStatic, "Description:", 7, 57, 60, 8},
      {kIdcActionDescription, ControlKind::kEdit, "", 70, 55, 203, 36, lines},
      {-1, ControlKind::kStatic, "Definition:", 7, 97, 60, 8},
      {kIdcActionDefinition, ControlKind::kEdit, "", 70, 95, 203, 70, lines},
      {kIdcActionAdminOnly, ControlKind::kCheckBox, "Restricted to Admin user", 70, 171, 120, 10},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 160, 191, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 223, 191, 50, 14},
  };
  return d;
}

}  // namespace

CTarnEntityActionDlg::CTarnEntityActionDlg(QWidget* parent) : vzk::ui::Dialog(EntityActionTable(), parent) {}

CTarnEntityActionDlg::CTarnEntityActionDlg(const CTarnEntityAction* action, QWidget* parent)
    : vzk::ui::Dialog(EntityActionTable(), parent), action_(action) {}

bool CTarnEntityActionDlg::OnInitDialog() {
  if (action_ != nullptr) {
    name = action_->name;
    type = action_->type;
    startVersion = action_->startVersion;
    endVersion = action_->endVersion;
    description = ConvertLineBreaks(action_->description);
    definition = ConvertLineBreaks(action_->definition);
    if (auto* types = ItemAs<QComboBox>(kIdcActionType)) {
      types->addItem(QString::fromStdString(action_->type));
      types->setCurrentIndex(0);
    }
  }
  vzk::ui::Dialog::OnInitDialog();
  if (action_ != nullptr)
    if (auto* e = ItemAs<QLineEdit>(kIdcActionName)) e->setReadOnly(true);
  return true;
}

void CTarnEntityActionDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcActionName, name);
  dx.ComboText(kIdcActionType, type);
  dx.Text(kIdcActionStartVersion, startVersion);
  dx.Text(kIdcActionEndVersion, endVersion);
  dx.Text(kIdcActionDescription, description);
  dx.Text(kIdcActionDefinition, definition);
}
