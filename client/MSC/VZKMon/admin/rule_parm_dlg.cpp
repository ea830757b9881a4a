/*
 * Lets the user add a parameter, a name with a default value, to an analyzer rule. The edits set
 * modified_, and OnOK uses it to tell an untouched dialog from one whose values must be read,
 * checked and compared with list_. A caller gets kIdOk in both cases, so added_ is what says that
 * parmName and defVal hold a new parameter.
 */
#include "vzkmon/rule_parm_dlg.h"

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/analyzer_rule_parm_list.h"
#include "vzkmon/entity.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef RuleParmTable() {
  vzk::ui::DialogDef d;
  d.id = kRuleParmDialogId;
  d.caption = "Parameter";
  d.cx = 216;
  d.cy = 62;
  d.controls = {
      {kIdcParmNameLabel, ControlKind::kStatic, "Parameter:", 7, 10, 52, 8},
      {kIdcParmName, ControlKind::kEdit, "", 62, 8, 90, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcParmDefaultLabel, ControlKind::kStatic, "Default Value:", 7, 30, 52, 8},
      {kIdcParmDefault, ControlKind::kEdit, "", 62, 28, 90, 12, vzk::ui::kStyleAutoHScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 159, 7, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 159, 24, 50, 14},
  };
  return d;
}

}  // namespace

CTarnRuleParmDlg::CTarnRuleParmDlg(QWidget* parent) : vzk::ui::Dialog(RuleParmTable(), parent) {
  for (int id : {kIdcParmName, kIdcParmDefault})
    OnNotify(id, vzk::ui::ControlNotify::kChanged, [this]() { modified_ = 1; });
}

bool CTarnRuleParmDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  nameEdit_.SubclassDlgItem(kIdcParmName, this);
  defaultEdit_.SubclassDlgItem(kIdcParmDefault, this);
  // A single quote is refused while typing; OnOK repeats the test on the whole value.
  defaultEdit_.SetExcludedChars("'");
  // The fields start empty: their first fill told no change.
  modified_ = 0;
  return true;
}

void CTarnRuleParmDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcParmName, parmName);
  dx.MaxChars(kIdcParmName, parmName, 31);
  dx.Text(kIdcParmDefault, defVal);
}

void CTarnRuleParmDlg::OnOK() {
  // With nothing typed, OK just closes the dialog: no value is checked and added_ keeps its
  // earlier state.
  if (modified_ == 0) {
    EndDialog(vzk::ui::kIdOk);
    return;
  }
  if (!UpdateData(true)) return;
  if (parmName.empty()) {
    vzk::ui::MessageBox(this, "A parameter must be specified");
    return;
  }
  if (defVal.empty()) {
    vzk::ui::MessageBox(this, "A default value must be specified");
    return;
  }
  // Pasted text passes the edits' key filters: the whole values are held to the same rules,
  // as the name is sent bare and the default inside braces.
  const std::string refusal = TarnCheckValues({{"The parameter name", parmName, CTarnValueKind::kName},
                                               {"The default value", defVal, CTarnValueKind::kBraced}});
  if (!refusal.empty() || defVal.find('\'') != std::string::npos) {
    vzk::ui::MessageBox(this, !refusal.empty() ? refusal : "The default value is not valid: it holds a single quote.");
    return;
  }
  // Both names are put in upper case before the duplicate test, so "limit" is looked up as
  // "LIMIT", and the caller receives the upper-case form.
  ruleName_ = CTarnUpper(ruleName_);
  parmName = CTarnUpper(parmName);
  // Without a list there is nothing to compare with, and the name is accepted as it is.
  if (list_ != nullptr && list_->CountMatching(ruleName_, parmName) != 0) {
    vzk::ui::MessageBox(this, "A parameter with this name already exists");
    return;
  }
  added_ = 1;
  EndDialog(vzk::ui::kIdOk);
}
