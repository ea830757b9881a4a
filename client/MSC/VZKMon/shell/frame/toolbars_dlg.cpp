#include "vzkmon/toolbars_dlg.h"

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"  // the button ids

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef ToolbarsTable() {
  vzk::ui::DialogDef d;
  d.id = kToolbarsDialogId;
  d.caption = "Toolbars";
  d.cx = 186;
  d.cy = 82;
  d.controls = {
      {-1, ControlKind::kGroupBox, "Toolbars", 7, 4, 112, 71},
      {CTarnToolbarsDlg::kIdcStandard, ControlKind::kCheckBox, "Standard", 16, 17, 96, 10, vzk::ui::kStyleGroup},
      {CTarnToolbarsDlg::kIdcWindows, ControlKind::kCheckBox, "Windows", 16, 31, 96, 10},
      {CTarnToolbarsDlg::kIdcActivities, ControlKind::kCheckBox, "Activities", 16, 45, 96, 10},
      {CTarnToolbarsDlg::kIdcServers, ControlKind::kCheckBox, "Servers / Entities", 16, 59, 96, 10},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 129, 7, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 129, 24, 50, 14},
  };
  return d;
}

}  // namespace

CTarnToolbarsDlg::CTarnToolbarsDlg(QWidget* parent) : vzk::ui::Dialog(ToolbarsTable(), parent) {}

bool CTarnToolbarsDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  EnableItem(kIdcStandard, standardAvailable_ != 0);
  EnableItem(kIdcActivities, activitiesAvailable_ != 0);
  EnableItem(kIdcWindows, windowsAvailable_ != 0);
  EnableItem(kIdcServers, serversAvailable_ != 0);
  return true;
}

void CTarnToolbarsDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Check(kIdcStandard, standard);
  dx.Check(kIdcWindows, windows);
  dx.Check(kIdcActivities, activities);
  dx.Check(kIdcServers, servers);
}
