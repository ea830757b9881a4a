#pragma once
// The driver's handles as the driver manager sees them: environment, connection and (for
// the statement calls) statement, each beginning with the same error slot.
#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstdint>
#include <string>

#include "tmsg/message.h"
#include "tmsg/session.h"

namespace tarnodbc {

inline constexpr size_t kMessageMax = 255;  // the whole pending message, prefix included
inline constexpr const char* kPrefix = "[TARN SYSTEMS][QV ODBC DRIVER]";
inline constexpr size_t kDbcSlots = 16;
inline constexpr size_t kStmtSlots = 32;
inline constexpr size_t kDsnMax = 127;
inline constexpr size_t kUidMax = 31;
inline constexpr size_t kPwdMax = 31;

// The last posted error of a handle: its SQLSTATE and a message handed out once.
struct ErrorSlot {
  char sqlState[12] = {};
  bool pending = false;
  std::string message;
};

struct Dbc;

// A statement: the error slot and its connection; the statement calls add the rest.
struct Stmt {
  ErrorSlot error;
  Dbc* dbc = nullptr;
};

struct Env {
  ErrorSlot error;
  std::array<Dbc*, kDbcSlots> dbcs{};
};

struct Dbc {
  ErrorSlot error;
  Env* env = nullptr;
  long loginTimeout = 5;    // seconds
  long commandTimeout = 5;  // seconds, never changed
  bool connected = false;
  bool attached = false;
  HTSESS session = nullptr;
  TMSG_TRIPLE own{};
  TMSG_TRIPLE agent{};
  TMSG_CMDID lastCmd{};
  TSESS_LOGIN login{};
  std::string dsn;
  std::string uid;
  std::array<Stmt*, kStmtSlots> stmts{};
  long stmtCounter = 0;
  long asyncEnable = 0;
};

// Frees the pending message and posts a new one, "[TARN SYSTEMS][QV ODBC DRIVER]" + text
// cut to 255 characters in all, with its state. Always 0.
int PostDriverError(ErrorSlot& slot, const char* state, const std::string& text);
template <class H>
int PostDriverError(H* handle, const char* state, const std::string& text) {
  return PostDriverError(handle->error, state, text);
}

// The newest status-stack entry's text ("Unknown Cause" when the stack is empty); the stack
// is cleared after it is read.
std::string StatusText();

// The reply to a command: the message, or nullptr after posting 08001 (lost, failed) or
// S1T00 (timed out) with `label`.
TIPC_MSG* WaitAgentReply(ErrorSlot& slot, HTSESS session, const TMSG_CMDID& cmdId, long timeoutMs,
                         const char* label);

// Logs in, resolves VZKQRY and attaches; 0, or -1 with the error posted on dbc and the
// session gone.
int ConnectToAgent(Dbc* dbc, const std::string& connect, const std::string& uid, const std::string& pwd,
                   const std::string& dsn);

// Drops one statement of its connection, as SQLFreeStmt(SQL_DROP) does.
SQLRETURN DropStatement(Stmt* stmt);

}  // namespace tarnodbc
