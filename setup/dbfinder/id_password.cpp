/*
 * Asks for a database login, tests it through the library and keeps it in the wizard state.
 * OnSetActive shows the server and connection name, and OnWizardNext later reads the connect
 * string back from that control, so the page must have been activated first. A login that fails
 * keeps the user on the page, while one that merely lacks the wanted role gets a message and goes
 * on. For types other than SYBASE and MSSQL, that message offers GrantRole, which repeats a DBA
 * login until the role is granted or the dialog is cancelled.
 */
#include "dbfinder/id_password.h"

#include <string.h>

#include "dbfinder/login_dlg.h"
#include "dbfinder/messages.h"
#include "dbfinder/wizard_dlg.h"
#include "qelif.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

// Labels with id -1 are never addressed by code; the empty statics have ids because their text is
// set while the page runs.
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

CIDPassword::~CIDPassword() {
  // explicit_bzero, since a plain memset of memory about to be freed may be optimised away.
  explicit_bzero(password_.data(), password_.size());
  explicit_bzero(confirm_.data(), confirm_.size());
}

void CIDPassword::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcDbLoginId, loginId_);
  dx.MaxChars(kIdcDbLoginId, loginId_, 32);
  dx.Text(kIdcDbPassword, password_);
  dx.MaxChars(kIdcDbPassword, password_, 32);
  dx.Text(kIdcDbConfirm, confirm_);
  dx.MaxChars(kIdcDbConfirm, confirm_, 32);
}

bool CIDPassword::OnSetActive() {
  CWizardData& d = Data();
  PostButtons(vzk::ui::kWizBack | vzk::ui::kWizNext);
  SetItemText(kIdcServerText, Field(d.qorName));
  SetItemText(kIdcConnectText, Field(d.connectionName));
  // Coming forward may mean another connection, so the old login and version are cleared;
  // otherwise the typed values stay.
  if (ReachedForward())
    for (int id : {kIdcVersionText, kIdcDbLoginId, kIdcDbPassword, kIdcDbConfirm}) SetItemText(id, "");
  SetItemText(kIdcRoleText, "");
  // Copies the controls into the members, so that after a clearing loginId_ and both passwords are
  // empty too.
  UpdateData(true);
  // Without a QOR name the login cannot be tested: neither way is open.
  if (d.qorName[0] == '\0') {
    PostButtons(0);
    Box(this, "Varnosk server name is missing!.", vzk::ui::kMbIconStop);
  }
  return true;
}

int CIDPassword::OnWizardNext() {
  SetForward(1);
  UpdateData(true);
  if (loginId_.empty()) {
    Box(this, "Please enter your Identification!", vzk::ui::kMbIconStop);
    return -1;
  }
  if (password_ != confirm_) {
    Box(this, "Your passwords do not match!", vzk::ui::kMbIconStop);
    return -1;
  }
  CWizardData& d = Data();
  // Stored before the test because the connect call takes the login from the wizard state.
  SetField(d.dbLoginId, loginId_);
  SetField(d.dbPassword, password_);
  char version[32] = {};
  char errorText[400] = {};
  int32_t rc = 0;
  if (d.type >= kTypeSybase && d.type <= kTypeMssql) {
    vzk::ui::WaitCursor wait;
    rc = TQEL_ConnectDBByType(ItemText(kIdcConnectText).c_str(), d.dbLoginId, d.dbPassword, version, TypeName(d.type),
                              d.connection, errorText);
  }
  // Negative means the login itself failed, 1 means it has the wanted role, and other values mean
  // it connected without that being confirmed.
  if (rc < 0) {
    // strnlen keeps the read inside the array even when the text fills it without a terminator.
    Box(this, std::string(errorText, strnlen(errorText, sizeof errorText)), vzk::ui::kMbIconStop);
    return -1;
  }
  SetField(d.version, std::string(version, strnlen(version, sizeof version)));
  SetItemText(kIdcVersionText, Field(d.version));
  Log("Database login " + loginId_ + " tested: version \"" + Field(d.version) + "\", result " + std::to_string(rc));
  if (rc != 1) {
    // None of these cases returns -1: a missing role is reported, but the wizard still moves on.
    if (d.type == kTypeSybase) {
      // The version decides the wording: one starting with a digit from 1 to 9, such as "12.5",
      // speaks of the sa_role, anything else, including an empty version, of the sa login.
      Box(this, d.version[0] >= '1' && d.version[0] <= '9' ? "Public User ID does not have the sa_role."
                                                           : "Public User ID must be sa.",
          vzk::ui::kMbIconExclamation);
    } else if (d.type == kTypeMssql) {
      Box(this, rc == 0 ? "Public User ID does not have the serveradmin role." : "Error testing for serveradmin role.",
          vzk::ui::kMbIconExclamation);
    } else if (Box(this,
                   "Public User ID does not have the Zelko role which could course insufficient privileges.\nDo you "
                   "want to login as DBA to create/grant the role to this user?",
                   vzk::ui::kMbIconQuestion | vzk::ui::kMbYesNo) == vzk::ui::kIdYes) {
      GrantRole();
    }
  }
  UpdateData(true);
  return 0;
}

// Leaves by two ways only, a cancelled dialog or a positive result. It returns nothing, so
// OnWizardNext goes on to the next page in both cases.
void CIDPassword::GrantRole() {
  CWizardData& d = Data();
  for (;;) {
    // A new dialog each round, so a retry starts without the previous DBA entries.
    CLoginDlg dba(this);
    if (dba.DoModal() != vzk::ui::kIdOk) {
      Box(this, "Create/Grant the ZELKO_QEL role did not perform!", vzk::ui::kMbIconExclamation);
      return;
    }
    // The user and its password in braces of the command only; wiped after it.
    std::string user = loginId_ + "/" + password_;
    char errorText[400] = {};
    int32_t rc;
    {
      // The inner block ends the wait cursor before a message box opens.
      vzk::ui::WaitCursor wait;
      rc = TQEL_GrantRole(ItemText(kIdcConnectText).c_str(), dba.user.c_str(), dba.password.c_str(), d.version, "ORACLE",
                          user.c_str(), d.connection, errorText);
    }
    // Wiped before the result is looked at, so the success return and the retry both leave no copy
    // in these strings.
    explicit_bzero(user.data(), user.size());
    explicit_bzero(dba.password.data(), dba.password.size());
    explicit_bzero(dba.confirm.data(), dba.confirm.size());
    if (rc > 0) {
      Box(this, "Successfully granted the role.", vzk::ui::kMbIconInformation);
      return;
    }
    // Below 0 the library supplied a text; exactly 0 has none, hence the fixed one. Both lead to
    // another DBA login.
    Box(this, rc < 0 ? std::string(errorText, strnlen(errorText, sizeof errorText))
                     : std::string("Insufficient privileges to create/grant the role."),
        vzk::ui::kMbIconExclamation);
  }
}

}  // namespace dbfinder
