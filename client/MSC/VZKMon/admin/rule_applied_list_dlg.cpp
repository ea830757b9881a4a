/*
 * Builds a dialog around a sorted, scrolling list box for the entities a rule is applied to; its
 * single button reads Close but carries the Cancel id, so pressing it reports a cancel.
 */
#include "vzkmon/rule_applied_list_dlg.h"

#include "vzk/ui/notifier.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef AppliedListTable() {
  vzk::ui::DialogDef d;
  d.id = kRuleAppliedListDialogId;
  d.caption = "Analyzer Rule Applied List";
  d.cx = 170;
  d.cy = 130;
  d.controls = {
      {kIdcAppliedLabel, ControlKind::kStatic, "Applied Entities:", 7, 7, 100, 8},
      {kIdcAppliedList, ControlKind::kListBox, "", 7, 18, 156, 84, vzk::ui::kStyleSort | vzk::ui::kStyleVScroll},
      {vzk::ui::kIdCancel, ControlKind::kDefPushButton, "Close", 60, 109, 50, 14},
  };
  return d;
}

}  // namespace

CTarnRuleAppliedListDlg::CTarnRuleAppliedListDlg(QWidget* parent) : vzk::ui::Dialog(AppliedListTable(), parent) {}
