// SQLConnect (a data source's entries) and SQLDriverConnect (a connection string, the
// data source it names, and the connect dialog when a window is given).
#include <cstring>
#include <string>

#include "dialogs.h"
#include "driver_handles.h"
#include "profile.h"
#include "qor_list.h"

namespace tarnodbc {
namespace {

// Opens a connection from a data source name with credentials or from a connection string; either
// way ConnectToAgent gets the connect value with a fixed prefix in front. SQLConnect takes that
// value from the data source and fails without one. SQLDriverConnect gathers its values in one
// DriverConnectValues, from the string, the data source and possibly the dialog, then connects and
// composes the completed string from that same object. The caller therefore gets back the values
// that were actually used.
constexpr const char* kConnectPrefix = "socket,stream,client,";

// Any length below 1, including 0, means the text runs to its terminator. A positive length takes
// that many bytes, but a zero byte among them ends the text early: "ab\0cd" with length 5 gives
// "ab".
std::string Taken(const SQLCHAR* text, long length, size_t max) {
  if (text == nullptr) return std::string();
  std::string s = length < 1 ? std::string(reinterpret_cast<const char*>(text))
                             : std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
  const size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  if (s.size() > max) s.resize(max);
  return s;
}

// For UID, PWD and CONNECT a value from the connection string wins, and the data source is read
// only where it is empty.
void FillFromDataSource(DriverConnectValues& v) {
  if (v.uid.empty()) v.uid = Trim(ReadProfile(v.dsn, "UID", "", 32));
  if (v.pwd.empty()) {
    // "=~-" tells a missing key from an empty one; either leaves the password empty.
    const std::string pwd = Trim(ReadProfile(v.dsn, "PWD", "=~-", 32));
    v.pwd = pwd == "=~-" ? std::string() : pwd;
  }
  if (v.connect.empty()) v.connect = Trim(ReadProfile(v.dsn, "CONNECT", "", 128));
  v.loginTimeout = Trim(ReadProfile(v.dsn, "LOGINTIMEOUT", "", 32));
}

int ConnectNow(DriverConnectValues& v) {
  // Empty, unreadable or out-of-range text becomes 0 in ToNumber, and then the timeout already on
  // the handle stays in force.
  const long t = ToNumber(v.loginTimeout);
  if (t > 0) v.dbc->loginTimeout = t;
  return ConnectToAgent(v.dbc, kConnectPrefix + v.connect, v.uid, v.pwd, v.dsn);
}

// Serves both to decide whether to prompt and to word the errors. With only CONNECT set it returns
// "UID, PWD"; an empty result means all three are present.
std::string Missing(const DriverConnectValues& v) {
  std::string m;
  for (const auto& [name, value] : {std::pair{"CONNECT", &v.connect}, std::pair{"UID", &v.uid}, std::pair{"PWD", &v.pwd}})
    if (value->empty()) m += (m.empty() ? "" : ", ") + std::string(name);
  return m;
}

// The connect dialog over window: 1 connected, 0 cancelled, -1 posted as IM008.
int RunDialog(void* window, DriverConnectValues& v) {
  const std::string missing = Missing(v);
  // SQL_DRIVER_PROMPT opens the dialog even when nothing is missing, so the messages need a
  // general wording for that case.
  const std::string need = missing.empty() ? "the connect values" : missing;
  if (window == nullptr) {
    PostDriverError(v.dbc, "IM008", "No window to prompt for " + need);
    return -1;
  }
  std::string why;
  const TARNODBCUI_ENTRY* ui = DialogModule(&why);
  if (ui == nullptr) {
    PostDriverError(v.dbc, "IM008", "Cannot prompt for " + need + ": " + why);
    return -1;
  }
  TARNODBCUI_CONNECT c{};
  std::snprintf(c.connect, sizeof c.connect, "%s", v.connect.c_str());
  std::snprintf(c.uid, sizeof c.uid, "%s", v.uid.c_str());
  std::snprintf(c.pwd, sizeof c.pwd, "%s", v.pwd.c_str());
  std::snprintf(c.loginTimeout, sizeof c.loginTimeout, "%s", v.loginTimeout.c_str());
  // The dialog edits the values in c; the callback reads them through v.
  struct Bridge {
    // Runs when the dialog asks for a connection. The edited values are stored in v before the
    // attempt, so after a success ComposeConnectString sees what the user entered.
    static int Connect(void* context, char* error, int size) {
      auto* pair = static_cast<std::pair<TARNODBCUI_CONNECT*, DriverConnectValues*>*>(context);
      DriverConnectValues& values = *pair->second;
      values.connect = pair->first->connect;
      values.uid = pair->first->uid;
      values.pwd = pair->first->pwd;
      values.loginTimeout = pair->first->loginTimeout;
      const long t = ToNumber(values.loginTimeout);
      if (t > 0) values.dbc->loginTimeout = t;
      const int rc = ConnectToAgent(values.dbc, kConnectPrefix + values.connect, values.uid, values.pwd, values.dsn);
      // The reason for a failure goes back to the dialog as text, cut to the size of its buffer.
      if (rc != 0 && error != nullptr && size > 0)
        std::snprintf(error, static_cast<size_t>(size), "%s", values.dbc->error.message.c_str());
      return rc;
    }
  };
  // Both pointers refer to objects of this call, so the callback is valid only until driverConnect
  // returns.
  std::pair<TARNODBCUI_CONNECT*, DriverConnectValues*> bridge{&c, &v};
  c.context = &bridge;
  c.connectFn = &Bridge::Connect;
  const int rc = ui->driverConnect(window, &c, &LoadQorListForDialog, &FreeQorListForDialog);
  // Wipes the dialog's copy of the password on every outcome; the one in v is still needed for the
  // completed string.
  std::memset(c.pwd, 0, sizeof c.pwd);
  if (rc == -2 || rc == -1) {
    PostDriverError(v.dbc, "IM008", rc == -2 ? "Cannot prompt for " + need + ": no Qt application runs in this process"
                                             : "The connect dialog could not be shown");
    return -1;
  }
  // Any code left other than 1 is treated as cancelled, which SQLDriverConnect reports as
  // SQL_NO_DATA_FOUND.
  return rc == 1 ? 1 : 0;
}

}  // namespace
}  // namespace tarnodbc

using tarnodbc::Dbc;

extern "C" SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR* szDSN, SQLSMALLINT cbDSN, SQLCHAR* szUID,
                                        SQLSMALLINT cbUID, SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
  if (hdbc == nullptr) return SQL_INVALID_HANDLE;
  Dbc* dbc = static_cast<Dbc*>(hdbc);
  if (dbc->connected) {
    tarnodbc::PostDriverError(dbc, "80002", "HDBC already connected!");
    return SQL_ERROR;
  }
  const std::string dsn = tarnodbc::Taken(szDSN, cbDSN, tarnodbc::kDsnMax);
  const std::string uid = tarnodbc::Taken(szUID, cbUID, tarnodbc::kUidMax);
  std::string pwd = tarnodbc::Taken(szAuthStr, cbAuthStr, tarnodbc::kPwdMax);
  // Read before any attempt to connect, since without it there is no agent to address; an empty
  // entry is treated like a missing one.
  const std::string connect = tarnodbc::Trim(tarnodbc::ReadProfile(dsn, "Connect", "", 128));
  if (connect.empty()) {
    tarnodbc::PostDriverError(dbc, "S1000", "Connect parameter for '" + dsn + "' not found in ODBC.INI!");
    return SQL_ERROR;
  }
  const long t = tarnodbc::ToNumber(tarnodbc::Trim(tarnodbc::ReadProfile(dsn, "LoginTimeout", "", 16)));
  if (t > 0) dbc->loginTimeout = t;
  const int rc = tarnodbc::ConnectToAgent(dbc, tarnodbc::kConnectPrefix + connect, uid, pwd, dsn);
  std::fill(pwd.begin(), pwd.end(), '\0');
  return rc == 0 ? SQL_SUCCESS : SQL_ERROR;
}

extern "C" SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                              SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                                              SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion) {
  if (hdbc == nullptr) return SQL_INVALID_HANDLE;
  Dbc* dbc = static_cast<Dbc*>(hdbc);
  if (dbc->connected) {
    tarnodbc::PostDriverError(dbc, "80002", "HDBC already connected!");
    return SQL_ERROR;
  }
  tarnodbc::DriverConnectValues v;
  v.dbc = dbc;
  // A null pointer, a length of 0 and an empty string all count as no input, which also makes the
  // default completion mode below prompt.
  const bool input = szConnStrIn != nullptr && cbConnStrIn != 0 && szConnStrIn[0] != '\0';
  if (input) {
    // A negative length reads to the terminator. Otherwise strnlen stops at a zero byte or at the
    // given length, so text without a terminator is not read past its end.
    const std::string text = cbConnStrIn < 0 ? std::string(reinterpret_cast<const char*>(szConnStrIn))
                                             : std::string(reinterpret_cast<const char*>(szConnStrIn),
                                                           strnlen(reinterpret_cast<const char*>(szConnStrIn),
                                                                   static_cast<size_t>(cbConnStrIn)));
    if (!tarnodbc::ParseConnectString(text, v)) {
      tarnodbc::PostDriverError(dbc, "S1001", "Out of memory parsing the connection string");
      return SQL_ERROR;
    }
    if (v.dsnGiven) tarnodbc::FillFromDataSource(v);
  }
  bool prompt;
  switch (fDriverCompletion) {
    case SQL_DRIVER_PROMPT: prompt = true; break;
    case SQL_DRIVER_COMPLETE:
    // Prompts only if CONNECT, UID or PWD is still empty after the data source has been read.
    case SQL_DRIVER_COMPLETE_REQUIRED: prompt = !tarnodbc::Missing(v).empty(); break;
    // Every other mode, SQL_DRIVER_NOPROMPT included, prompts only when no connection string was
    // passed.
    default: prompt = !input; break;
  }
  if (prompt) {
    const int d = tarnodbc::RunDialog(hwnd, v);
    // RunDialog has already posted the error, so nothing is added here.
    if (d < 0) return SQL_ERROR;
    if (d == 0) return SQL_NO_DATA_FOUND;
  } else if (tarnodbc::ConnectNow(v) != 0) {
    return SQL_ERROR;
  }
  tarnodbc::PostDriverError(dbc, "10000", "Success");
  SQLRETURN rc = SQL_SUCCESS;
  if (szConnStrOut != nullptr && cbConnStrOutMax > 0) {
    std::string out = tarnodbc::ComposeConnectString(v);
    size_t n = out.size();
    // One byte is kept for the terminator. A 40 character string for a 16 byte buffer is cut to 15
    // characters, and the call returns SQL_SUCCESS_WITH_INFO; the connection stays open.
    if (n > static_cast<size_t>(cbConnStrOutMax - 1)) {
      n = static_cast<size_t>(cbConnStrOutMax - 1);
      tarnodbc::PostDriverError(dbc, "01004", "Result truncated");
      rc = SQL_SUCCESS_WITH_INFO;
    }
    std::memcpy(szConnStrOut, out.data(), n);
    szConnStrOut[n] = '\0';
    // Reports the full length and not the copied one, 40 in that example, so the caller can tell
    // how much room was needed.
    if (pcbConnStrOut != nullptr) *pcbConnStrOut = static_cast<SQLSMALLINT>(out.size());
    // The composed string contains the password, so it is overwritten before its memory is
    // released.
    std::fill(out.begin(), out.end(), '\0');
  }
  std::fill(v.pwd.begin(), v.pwd.end(), '\0');
  return rc;
}
