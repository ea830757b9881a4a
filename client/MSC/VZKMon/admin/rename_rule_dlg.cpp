/*
 * Shows a small dialog that asks for a new name when an analyzer rule is renamed or copied. The
 * caller's command_ picks the window title and the wording of the refusal, while the texts and the
 * typed name pass through DoDataExchange. OnOK reads them back and closes with kIdOk once the name
 * differs from the old one; the renaming or copying itself is not done here.
 */
#include "vzkmon/rename_rule_dlg.h"

#include <strings.h>

#include <QLineEdit>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/analyzer_rule.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef RenameRuleTable() {
  vzk::ui::DialogDef d;
  d.id = kRenameRuleDialogId;
  d.caption = "Rename / Copy Analyzer Rule";
  d.cx = 186;
  d.cy = 92;
  d.controls = {
      {kIdcRenameTitle, ControlKind::kStatic, "Rename / Copy Analyzer Rule", 7, 7, 172, 8, vzk::ui::kStyleCenter},
      {kIdcRenameName, ControlKind::kStatic, "Name", 7, 21, 172, 8, vzk::ui::kStyleCenter},
      {kIdcRenameTo, ControlKind::kStatic, "To", 7, 35, 172, 8, vzk::ui::kStyleCenter},
      {kIdcRenameNewName, ControlKind::kEdit, "", 43, 49, 100, 12, vzk::ui::kStyleAutoHScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 36, 71, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 100, 71, 50, 14},
  };
  return d;
}

}  // namespace

CTarnRenameRuleDlg::CTarnRenameRuleDlg(QWidget* parent) : vzk::ui::Dialog(RenameRuleTable(), parent) {}

bool CTarnRenameRuleDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  nameEdit_.SubclassDlgItem(kIdcRenameNewName, this);
  // The edit stops at 31 characters, the same limit that DoDataExchange states for newName; the
  // two must change together.
  if (auto* e = ItemAs<QLineEdit>(kIdcRenameNewName)) e->setMaxLength(31);
  if (command_ == kTarnCmdRename) setWindowTitle("Rename Analyzer Rule");
  else if (command_ == kTarnCmdCopy) setWindowTitle("Copy Analyzer Rule");
  return true;
}

void CTarnRenameRuleDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcRenameTitle, titleText);
  dx.Text(kIdcRenameName, nameText);
  dx.Text(kIdcRenameTo, toText);
  dx.Text(kIdcRenameNewName, newName);
  dx.MaxChars(kIdcRenameNewName, newName, 31);
}

void CTarnRenameRuleDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (!newName.empty()) {
    // A pasted name passes the key filter: it is held to the same rule whole.
    if (const std::string why = TarnCheckValue({"The new name", newName, CTarnValueKind::kName}); !why.empty()) {
      vzk::ui::MessageBox(this, why);
      return;
    }
  }
  // Case is ignored, so "RuleA" typed over "RULEA" counts as the same name: the message appears
  // and the dialog stays open for another try.
  if (strcasecmp(newName.c_str(), nameText.c_str()) != 0) {
    EndDialog(vzk::ui::kIdOk);
    return;
  }
  vzk::ui::MessageBox(this, command_ == kTarnCmdCopy ? "Copy requires names to be different"
                                                     : "Rename requires names to be different");
}
