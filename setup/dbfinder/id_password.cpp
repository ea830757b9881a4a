#include "dbfinder/id_password.h"

#include "dbfinder/wizard_dlg.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef Table() {
  constexpr uint32_t kPassword = vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll;
  return PageTemplate(kIddIdPassword, 312, 167,
                      {
                          {kIdcLoginHint, ControlKind::kStatic, "Enter database connection login id and password.", 20,
                           42, 270, 8},
                          {-1, ControlKind::kStatic, "Server:", 20, 56, 60, 8},
                          {kIdcServerText, ControlKind::kStatic, "", 84, 56, 200, 8},
                          {-1, ControlKind::kStatic, "Connect String:", 20, 66, 60, 8},
                          {kIdcConnectText, ControlKind::kStatic, "", 84, 66, 200, 8},
                          {-1, ControlKind::kStatic, "Version:", 20, 76, 60, 8},
                          {kIdcVersionText, ControlKind::kStatic, "", 84, 76, 200, 8},
                          {-1, ControlKind::kStatic, "Login ID:", 20, 92, 60, 8},
                          {kIdcDbLoginId, ControlKind::kEdit, "", 84, 90, 110, 12, vzk::ui::kStyleAutoHScroll},
                          {-1, ControlKind::kStatic, "Password:", 20, 108, 60, 8},
                          {kIdcDbPassword, ControlKind::kEdit, "", 84, 106, 110, 12, kPassword},
                          {-1, ControlKind::kStatic, "Confirm Password:", 20, 124, 62, 8},
                          {kIdcDbConfirm, ControlKind::kEdit, "", 84, 122, 110, 12, kPassword},
                          {kIdcRoleText, ControlKind::kStatic, "", 20, 142, 270, 16},
                      });
}

}  // namespace

CIDPassword::CIDPassword(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 175) {}

bool CIDPassword::OnSetActive() {
  // Without a QOR name the login cannot be tested: neither way is open.
  PostButtons(Data().qorName[0] == '\0' ? 0 : vzk::ui::kWizBack | vzk::ui::kWizNext);
  return true;
}

}  // namespace dbfinder
