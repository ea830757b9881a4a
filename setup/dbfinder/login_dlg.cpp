#include "dbfinder/login_dlg.h"

#include <string.h>

#include "dbfinder/messages.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// The login record holds 31 bytes and its end: longer texts are not taken.
constexpr int kMaxField = 31;

vzk::ui::DialogDef Table() {
  vzk::ui::DialogDef d;
  d.id = kIddLogin;
  d.caption = "Login";
  d.cx = 186;
  d.cy = 117;
  d.controls = {
      {1101, ControlKind::kStatic, "User ID", 14, 16, 60, 8},
      {kIdcLoginUser, ControlKind::kEdit, "", 78, 14, 94, 12, vzk::ui::kStyleAutoHScroll},
      {1102, ControlKind::kStatic, "Password", 14, 36, 60, 8},
      {kIdcLoginPassword, ControlKind::kEdit, "", 78, 34, 94, 12, vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll},
      {1152, ControlKind::kStatic, "Confirm Password", 14, 56, 62, 8},
      {kIdcLoginConfirm, ControlKind::kEdit, "", 78, 54, 94, 12, vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 36, 88, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 100, 88, 50, 14},
  };
  return d;
}

}  // namespace

CLoginDlg::CLoginDlg(QWidget* parent) : Dialog(Table(), parent) {}

CLoginDlg::~CLoginDlg() {
  explicit_bzero(password.data(), password.size());
  explicit_bzero(confirm.data(), confirm.size());
}

void CLoginDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcLoginUser, user);
  dx.MaxChars(kIdcLoginUser, user, kMaxField);
  dx.Text(kIdcLoginPassword, password);
  dx.MaxChars(kIdcLoginPassword, password, kMaxField);
  dx.Text(kIdcLoginConfirm, confirm);
  dx.MaxChars(kIdcLoginConfirm, confirm, kMaxField);
}

void CLoginDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (user.empty() || password.empty() || confirm.empty()) {
    Box(this, "Please enter your Identification and Password!", vzk::ui::kMbIconStop);
    return;
  }
  if (password != confirm) {
    Box(this, "Your passwords do not match!", vzk::ui::kMbIconStop);
    return;
  }
  EndDialog(vzk::ui::kIdOk);
}

}  // namespace dbfinder
