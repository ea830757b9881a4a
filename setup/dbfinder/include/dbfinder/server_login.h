#pragma once
// The one login procedure of the wizard: try the QOR user and password of the wizard state;
// a rejection asks for others in the login dialog and tries again. Each call site says which
// words of the library's error text mark a time-out and a rejection.
#include <functional>
#include <string>

#include "dbfinder/wizard_data.h"

class QWidget;

namespace dbfinder {

enum class LoginResult { kSuccess, kGiveUp, kCancel };

struct LoginSite {
  const char* timeoutMarker;
  const char* rejectionMarker;
};
inline constexpr LoginSite kLoginServerSelection{"Login attempt timed out", "Login was rejected"};
inline constexpr LoginSite kLoginDiscovery{"timed out", "was rejected"};
inline constexpr LoginSite kLoginLocation{"Login attempt timed out", "Login was rejected"};
inline constexpr LoginSite kLoginConfirmation{"Login attempt timed out", "Login was rejected"};

inline constexpr const char* kServerNotRunningHint = "Make sure server agent is running.";

// Logs in to connectString ("SOCKET,STREAM,CLIENT,host,port"); on success the new handle is
// the wizard state's connection. Without a password the login dialog comes first.
// failedTry, when given, is told of each failed try before its message shows.
LoginResult LoginWithRetry(CWizardData& data, const std::string& connectString, const LoginSite& site,
                           QWidget* owner, const std::function<void()>& failedTry = {});

// "SOCKET,STREAM,CLIENT,%s" of the wizard state's QOR address.
std::string QorConnectString(const CWizardData& data);

}  // namespace dbfinder
