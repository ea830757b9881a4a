// TQEL_Connect and TQEL_ConnectByIP: a logged-in session wrapped in a connection record.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "bad_pointer.h"
#include "connections.h"
#include "export_frame.h"
#include "handle_table.h"
#include "qelif.h"
#include "tsl/status.h"

namespace {

constexpr int32_t kMinRequestTimeoutSec = 20;
constexpr int32_t kRejected = -10;
constexpr size_t kLoginField = 32;  // each field of the login record, with its NUL

enum class Kind { Local, ByIP };

const char* ExportName(Kind kind) { return kind == Kind::Local ? "TQEL_Connect" : "TQEL_ConnectByIP"; }

bool Contains(const std::string& text, const char* part) { return strcasestr(text.c_str(), part) != nullptr; }

// Judges a failed login by its result and the status stack; the export's result.
int32_t LoginAnalysis(Kind kind, int32_t loginResult) {
  const TSL_STATUS newest = qelif::NewestStatusEntry();
  if (loginResult == -2) {
    TQEL_SetError(newest.rc, "Login attempt timed out!");
    return -2;
  }
  for (const TSL_STATUS& e : tsl::StatusEntries()) {
    const std::string text = qelif::StatusEntryText(e);
    // The session layer reports an expired login wait as "Timeout occurred ...".
    if (Contains(text, "timed out") || Contains(text, "timeout occurred")) {
      TQEL_SetError(-2, "Login attempt timed out!");
      return -2;
    }
    if (kind == Kind::ByIP && Contains(text, "was rejected")) {
      TQEL_SetError(kRejected, "Login was rejected!");
      return kRejected;
    }
  }
  if (kind == Kind::Local || loginResult != kRejected) {
    TQEL_SetError(newest.rc, "Login attempt failed(%ld): %s", static_cast<long>(newest.rc),
                  qelif::StatusEntryText(newest).c_str());
  }
  return loginResult;
}

// Fills the login record; false when a field does not fit (a cut id names another user).
bool FillLogin(const char* user, const char* password, TSESS_LOGIN* login) {
  const char* u = qelif::IsBadPointer(user) ? "" : user;
  const char* p = qelif::IsBadPointer(password) ? "" : password;
  if (strnlen(u, kLoginField) >= kLoginField) {
    TQEL_SetError(-1, "User id longer than %zu characters refused", kLoginField - 1);
    return false;
  }
  if (strnlen(p, kLoginField) >= kLoginField) {
    TQEL_SetError(-1, "Password longer than %zu characters refused", kLoginField - 1);
    return false;
  }
  std::memcpy(login->loginId, u, std::strlen(u));
  std::memcpy(login->password, p, std::strlen(p));
  return true;
}

// Logs in to connectString and hands out a connection handle; the export's result.
int32_t Login(Kind kind, const std::string& connectString, const char* user, const char* password, int32_t timeoutSec,
              TQEL_CALLBACK callback, int32_t* connection) {
  const char* name = ExportName(kind);
  TSESS_LOGIN login{};
  const bool filled = FillLogin(user, password, &login);
  if (!filled) return -1;
  HTSESS session = TSESS_Allocate();
  if (qelif::IsBadPointer(session)) {
    explicit_bzero(&login, sizeof login);
    const TSL_STATUS e = qelif::NewestStatusEntry();
    TQEL_SetError(e.rc, "Session allocation failed: %s", qelif::StatusEntryText(e).c_str());
    return -1;
  }
  const long waitMs = static_cast<long>(timeoutSec) * 1000;
  qelif::Trace("%s - Login to %s, wait %ld ms", name, connectString.c_str(), waitMs);
  const int rc = TSESS_Login(session, connectString.c_str(), &login, TSESS_LOGIN_CLIENT, waitMs);
  explicit_bzero(&login, sizeof login);
  if (rc < 0) {
    const int32_t result = LoginAnalysis(kind, rc);
    TSESS_Free(session);
    return result;
  }

  std::unique_ptr<QEL_CONNSTRUCT> record;
  try {
    record = std::make_unique<QEL_CONNSTRUCT>();
  } catch (const std::bad_alloc&) {
    TSESS_Logoff(session, waitMs);
    TSESS_Free(session);
    TQEL_SetError(-1, "QEL Struct allocation failed");
    return -1;
  }
  record->session = session;
  record->timeoutSec = std::max(timeoutSec, kMinRequestTimeoutSec);
  record->status = 0;
  record->callback = callback;
  const int32_t handle = qelif::AddHandle(record.get(), QEL_HANDLE_CONNECTION);
  if (handle < 0) {
    const int32_t savedNo = qelif::LastStatusNo();
    const std::string savedText = qelif::LastStatusText();
    TQEL_CloseSession(record.get());
    TQEL_SetError(savedNo, "%s", savedText.c_str());
    return -1;
  }
  *connection = handle;
  qelif::Trace("%s - Request time-out %ld sec", name, static_cast<long>(record->timeoutSec));
  record.release();  // the handle table holds it until the disconnect
  qelif::Trace("%s - Connected!", name);
  return 0;
}

}  // namespace

int32_t TQEL_Connect(const char* user, const char* password, int32_t timeoutSec, TQEL_CALLBACK callback,
                     int32_t* connection) {
  qelif::ExportFrame frame("TQEL_Connect");
  qelif::Trace("TQEL_Connect In - User=%s, TimeoutSec=%ld", qelif::IsBadPointer(user) ? "" : user,
               static_cast<long>(timeoutSec));
  if (qelif::IsBadPointer(connection)) {
    TQEL_SetError(-1, "Invalid connect handle pointer");
    return frame.Out(-1);
  }
  const int32_t wait = std::max<int32_t>(timeoutSec, 1);
  const int32_t rc = qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    char local[512] = {};
    if (TQEL_BuildLocalConnectString(local, sizeof local) < 0) return -1;
    const char* eq = std::strchr(local, '=');
    if (eq == nullptr) {
      TQEL_SetError(-1, "Connect string '%s' Invalid!", local);
      return -1;
    }
    return Login(Kind::Local, eq + 1, user, password, wait, callback, connection);
  });
  if (rc != 0) qelif::Trace("TQEL_Connect - Connect failed (%s)!", qelif::LastStatusText().c_str());
  return frame.Out(rc);
}

int32_t TQEL_ConnectByIP(const char* connectString, const char* user, const char* password, int32_t timeoutSec,
                         TQEL_CALLBACK callback, int32_t* connection, char* errorText) {
  qelif::ExportFrame frame("TQEL_ConnectByIP");
  qelif::Trace("TQEL_ConnectByIP In - User=%s, TimeoutSec=%ld", qelif::IsBadPointer(user) ? "" : user,
               static_cast<long>(timeoutSec));
  if (qelif::IsBadPointer(connection)) {
    TQEL_SetError(-1, "Invalid connect handle pointer");
    qelif::CopyLastStatusText(errorText);
    return frame.Out(-1);
  }
  const int32_t wait = std::max<int32_t>(timeoutSec, 1);
  const int32_t rc = qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    const std::string cs = qelif::IsBadPointer(connectString) ? "" : connectString;
    return Login(Kind::ByIP, cs, user, password, wait, callback, connection);
  });
  if (rc != 0) {
    qelif::CopyLastStatusText(errorText);
    qelif::Trace("TQEL_ConnectByIP - Connect failed (%s)!", qelif::LastStatusText().c_str());
  }
  return frame.Out(rc);
}
