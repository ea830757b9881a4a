// The error slot every handle begins with, the status text appended to messages, and
// SQLError, which hands each pending message out once.
#include <cstring>
#include <vector>

#include "driver_handles.h"
#include "tsl/status.h"

namespace tarnodbc {

// Keeps one error per handle: posting replaces whatever the slot held, and SQLError hands the
// message out and empties the slot. StatusText supplies the cause from the status stack for
// callers that add it to their text. A handle therefore reports only its latest error.
int PostDriverError(ErrorSlot& slot, const char* state, const std::string& text) {
  std::string m = kPrefix;
  m += text;
  // The prefix takes 30 of the 255 characters, which leaves 225 for the text.
  if (m.size() > kMessageMax) m.resize(kMessageMax);
  slot.message = std::move(m);
  slot.pending = true;
  // Clearing first and copying at most five characters keeps sqlState terminated.
  std::memset(slot.sqlState, 0, sizeof slot.sqlState);
  std::strncpy(slot.sqlState, state, 5);
  return 0;
}

std::string StatusText() {
  const std::vector<TSL_STATUS> entries = tsl::StatusEntries();
  std::string text = "Unknown Cause";
  // strnlen stops at the end of the field if the text has no terminator.
  if (!entries.empty()) text.assign(entries[0].text, strnlen(entries[0].text, sizeof entries[0].text));
  TSL_ResetStatus(0);
  return text;
}

}  // namespace tarnodbc

using tarnodbc::ErrorSlot;

extern "C" SQLRETURN SQL_API SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                                      SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                                      SQLSMALLINT* pcbErrorMsg) {
  ErrorSlot* slot = nullptr;
  // Only the most specific handle given is read: statement, then connection, then environment.
  if (hstmt != nullptr) slot = &static_cast<tarnodbc::Stmt*>(hstmt)->error;
  else if (hdbc != nullptr) slot = &static_cast<tarnodbc::Dbc*>(hdbc)->error;
  else if (henv != nullptr) slot = &static_cast<tarnodbc::Env*>(henv)->error;
  else return SQL_INVALID_HANDLE;
  if (!slot->pending) {
    if (szSqlState != nullptr) std::memcpy(szSqlState, "00000", 6);
    if (pfNativeError != nullptr) *pfNativeError = 0;
    if (szErrorMsg != nullptr && cbErrorMsgMax > 0) szErrorMsg[0] = '\0';
    if (pcbErrorMsg != nullptr) *pcbErrorMsg = 0;
    return SQL_NO_DATA_FOUND;
  }
  if (szSqlState != nullptr) {
    std::memcpy(szSqlState, slot->sqlState, 5);
    szSqlState[5] = '\0';
  }
  if (pfNativeError != nullptr) *pfNativeError = 0;
  SQLRETURN rc = SQL_SUCCESS;
  const std::string& m = slot->message;
  if (szErrorMsg != nullptr && cbErrorMsgMax > 0) {
    size_t n = m.size();
    // A 50-character message with cbErrorMsgMax 20 gives 19 characters and a terminator,
    // SQL_SUCCESS_WITH_INFO, and 50 in *pcbErrorMsg.
    if (n > static_cast<size_t>(cbErrorMsgMax - 1)) {
      n = static_cast<size_t>(cbErrorMsgMax - 1);
      rc = SQL_SUCCESS_WITH_INFO;
    }
    std::memcpy(szErrorMsg, m.data(), n);
    szErrorMsg[n] = '\0';
  }
  if (pcbErrorMsg != nullptr) *pcbErrorMsg = static_cast<SQLSMALLINT>(m.size());
  // A cut message counts as handed out too, so the next call finds nothing pending.
  slot->pending = false;
  slot->message.clear();
  return rc;
}
