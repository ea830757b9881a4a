#include "dbfinder/server_login.h"

#include <string.h>

#include "dbfinder/login_dlg.h"
#include "dbfinder/messages.h"
#include "qelif.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

// The login dialog; what it gives replaces the user and password for the rest of the run.
// kIdOk, kIdCancel or another result.
int AskLogin(CWizardData& data, QWidget* owner) {
  CLoginDlg dlg(owner);
  const int r = dlg.DoModal();
  if (r == vzk::ui::kIdOk) {
    SetField(data.qorUser, dlg.user);
    SetField(data.qorPassword, dlg.password);
  }
  return r;
}

}  // namespace

LoginResult LoginWithRetry(CWizardData& data, const std::string& connectString, const LoginSite& site,
                           QWidget* owner, const std::function<void()>& failedTry) {
  // No password is kept anywhere: the first login of a run asks for it.
  if (data.qorPassword[0] == '\0' && AskLogin(data, owner) == vzk::ui::kIdCancel) return LoginResult::kCancel;
  for (;;) {
    char errorText[400] = {};
    int32_t handle = 0;
    int32_t rc;
    {
      vzk::ui::WaitCursor wait;
      Log("Login to " + connectString + " as " + Field(data.qorUser));
      rc = TQEL_ConnectByIP(connectString.c_str(), data.qorUser, data.qorPassword, data.loginTimeout, nullptr,
                            &handle, errorText);
    }
    if (rc >= 0) {
      data.connection = handle;
      Log("Logged in to " + connectString);
      return LoginResult::kSuccess;
    }
    if (failedTry) failedTry();
    std::string text(errorText, strnlen(errorText, sizeof errorText));
    if (text.find(site.timeoutMarker) != std::string::npos) text += std::string("\n") + kServerNotRunningHint;
    Box(owner, text, vzk::ui::kMbIconStop);
    if (text.find(site.rejectionMarker) == std::string::npos) return LoginResult::kGiveUp;
    const int r = AskLogin(data, owner);
    if (r == vzk::ui::kIdCancel) return LoginResult::kCancel;
  }
}

std::string QorConnectString(const CWizardData& data) { return "SOCKET,STREAM,CLIENT," + Field(data.qorAddress); }

}  // namespace dbfinder
