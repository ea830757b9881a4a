/*
 * Shows a small modal login form and carries the user and password between its members and its two
 * edit fields. The caller sets user before DoModal, which fills both the label and the field, and
 * reads the members afterwards.
 */
#include "vzkmon/logon_prompt_dlg.h"

#include <QLabel>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace {

using vzk::ui::ControlKind;

constexpr const char* kUserLabel = "User:";

vzk::ui::DialogDef LogonPromptTable() {
  vzk::ui::DialogDef d;
  d.id = kLogonPromptDialogId;
  d.caption = "Login";
  d.cx = 140;
  d.cy = 76;
  // Labels and fields start at 7 and are 126 wide, leaving 7 of the 140 on the right; a new width
  // means new rows.
  d.controls = {
      {-1, ControlKind::kStatic, kUserLabel, 7, 6, 126, 8},
      {kIdcLogonPromptUser, ControlKind::kEdit, "", 7, 16, 126, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcLogonPromptPasswordLabel, ControlKind::kStatic, "Password:", 7, 32, 126, 8},
      {kIdcLogonPromptPassword, ControlKind::kEdit, "", 7, 42, 126, 12,
       vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 23, 58, 44, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 73, 58, 44, 14},
  };
  return d;
}

}  // namespace

CTarnLogonPromptDlg::CTarnLogonPromptDlg(QWidget* parent) : vzk::ui::Dialog(LogonPromptTable(), parent) {}

bool CTarnLogonPromptDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  // The label has no id of its own: it is the one that still reads "User:".
  for (QLabel* l : findChildren<QLabel*>())
    if (l->text() == kUserLabel) l->setText(QString::fromStdString(std::string(kUserLabel) + " " + user));
  return true;
}

// Each call ties one control to one member; dx decides which way the text moves.
void CTarnLogonPromptDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcLogonPromptUser, user);
  dx.Text(kIdcLogonPromptPassword, password);
}
