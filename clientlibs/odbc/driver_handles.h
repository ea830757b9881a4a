#pragma once
// The driver's handles as the driver manager sees them: environment, connection and (for
// the statement calls) statement, each beginning with the same error slot.
#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "connect_string.h"
#include "tmsg/message.h"
#include "tmsg/session.h"

namespace tarnodbc {

inline constexpr size_t kMessageMax = 255;  // the whole pending message, prefix included
inline constexpr const char* kPrefix = "[TARN SYSTEMS][QV ODBC DRIVER]";
inline constexpr size_t kDbcSlots = 16;
inline constexpr size_t kStmtSlots = 32;

// The last posted error of a handle: its SQLSTATE and a message handed out once.
struct ErrorSlot {
  char sqlState[12] = {};
  bool pending = false;
  std::string message;
};

struct Dbc;

// One bound column: its application type, buffer and length address.
struct Binding {
  bool bound = false;
  SQLSMALLINT cType = 0;
  SQLLEN max = 0;
  SQLPOINTER value = nullptr;
  SQLLEN* length = nullptr;
};

// Where one data block of the held result lies, checked against the data's length.
struct BlockRef {
  int32_t id = 0;
  size_t offset = 0;  // of its first row
  int32_t rows = 0;
  int32_t rowLength = 0;
};

// A statement: a query object on the agent, or a result the driver builds itself.
struct Stmt {
  ErrorSlot error;
  Dbc* dbc = nullptr;
  SQLULEN rowsetSize = 1;
  SQLULEN bindType = 0;
  int kind = 0;   // 0 query, 101 tables, 102 columns, 103 types, 104 special columns, 105 statistics
  int state = 1;  // 1 allocated, 3 prepared, 5 executed, 11 still executing
  TMSG_TRIPLE own{};
  TMSG_CMDID lastCmd{};
  long objectId = 0;
  long rowCount = 0;
  long currentRow = -1;
  long rowsetStart = 0;  // the first row of the last rowset
  std::vector<unsigned char> dict;         // the result's dictionary (the agent's, or our own)
  std::vector<unsigned char> catalogDict;  // the columns a catalog result shows
  TIPC_MSG* result = nullptr;              // the held RESULT message
  const unsigned char* data = nullptr;     // its data, or ownData
  size_t dataLength = 0;
  std::vector<BlockRef> blocks;
  std::vector<unsigned char> ownData;
  std::vector<Binding> bindings;
  bool async = false;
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
