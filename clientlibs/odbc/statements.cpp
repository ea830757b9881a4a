// Statements as query objects on the agent: allocation, PREPARE, EXECUTE, CLOSE and the
// statement options.
#include <cstdio>
#include <cstring>
#include <memory>

#include "sql_text.h"
#include "statement_internal.h"
#include "tmsg/queue.h"
#include "tsl/status.h"

namespace tarnodbc {

// The data must be converted before the header and fields are read. A STATUS needs at least 8 data
// bytes (code at 4) and a STATUSARRAY at least 16 (code at 12); with fewer, ok stays false and
// callers report the message as invalid. Code and text are copied out, so the caller still owns
// msg and may free it straight after.
StatusAnswer ReadStatus(TIPC_MSG* msg, long type) {
  StatusAnswer a;
  TSESS_ConvertMessage(msg, nullptr, 0);
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h);
  const unsigned char* d = TSESS_GetMessageData(msg);
  const size_t codeAt = type == TMSG_TYPE_STATUSARRAY ? 12 : 4;
  const size_t textAt = type == TMSG_TYPE_STATUSARRAY ? 20 : 12;
  if (d == nullptr || h.dataLength < static_cast<int32_t>(codeAt + 4)) return a;
  int32_t code = 0;
  std::memcpy(&code, d + codeAt, 4);
  a.ok = true;
  a.code = code;
  // A message that ends at or before the text offset is still valid and gives an empty text.
  // Otherwise the text stops at the first NUL, at 128 bytes or at the end of the data, whichever
  // comes first, so it needs no terminator.
  if (static_cast<size_t>(h.dataLength) > textAt) {
    const char* t = reinterpret_cast<const char*>(d + textAt);
    a.text.assign(t, strnlen(t, std::min<size_t>(128, static_cast<size_t>(h.dataLength) - textAt)));
  }
  return a;
}

// The label only appears in the error text. The length sent counts the terminating NUL, and
// commandTimeout is in seconds, so 30 becomes 30000 ms.
int SendCommand(Stmt* st, const std::string& text, const char* label) {
  Dbc* dbc = st->dbc;
  TMSG_CMDID id{0, 0};
  const long sent = TSESS_SendMessage(dbc->session, TMSG_TYPE_COMMAND, &id, &st->own, 1, &dbc->agent,
                                      static_cast<long>(text.size() + 1), text.c_str(), dbc->commandTimeout * 1000);
  if (sent <= 0) {
    PostDriverError(st, "08001", std::string("Error on SendMessage for ") + label + ": " + StatusText());
    return -1;
  }
  // Replies are awaited by this id, so it is stored only once the send has worked; each new
  // command replaces the one before.
  st->lastCmd = id;
  return 0;
}

// Tests the connection first, then the attachment to the agent, so the posted text names the first
// of the two that is lacking.
SQLRETURN CheckConnection(Stmt* st) {
  if (st->dbc == nullptr || !st->dbc->connected) {
    PostDriverError(st, "S1000", "Associated HDBC not connected");
    return SQL_ERROR;
  }
  if (!st->dbc->attached) {
    PostDriverError(st, "S1000", "Associated HDBC not attached");
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

// Pointer, length and block index are cleared together with the message, so nothing refers to
// freed memory, and a second call does nothing.
void ReleaseResult(Stmt* st) {
  if (st->result != nullptr) TSESS_FreeMessage(st->result);
  st->result = nullptr;
  st->data = nullptr;
  st->dataLength = 0;
  st->blocks.clear();
}

// Returns the statement to state 1, the only state Prepare accepts. CloseObject reads the state to
// decide whether to send CLOSE, so it has to run before this. Options such as async, bindType and
// rowsetSize survive.
void ResetStatement(Stmt* st) {
  ReleaseResult(st);
  st->dict.clear();
  st->catalogDict.clear();
  st->ownData.clear();
  st->bindings.clear();
  st->state = 1;
  st->currentRow = -1;
  st->kind = 0;
}

// One PREPARE command brings two replies under the same id: a status carrying the object number,
// then the dictionary. The state moves from 1 to 3 only when both have been accepted, so after a
// failure the statement can be prepared again.
SQLRETURN Prepare(Stmt* st, const std::string& statement) {
  if (SQLRETURN r = CheckConnection(st); r != SQL_SUCCESS) return r;
  if (st->state != 1) {
    PostDriverError(st, "24000", "HSTMT already in use");
    return SQL_ERROR;
  }
  Dbc* dbc = st->dbc;
  // An earlier prepare left its object number in w[2], so the address starts afresh from the
  // connection's own.
  st->own = dbc->own;
  if (!IsQueryText(statement)) {
    PostDriverError(st, "37000", "Only a SELECT or LIST statement can be prepared");
    return SQL_ERROR;
  }
  if (SendCommand(st, PrepareText(statement), "Prepare") != 0) return SQL_ERROR;
  const long wait = dbc->commandTimeout * 1000;
  TIPC_MSG* msg = WaitAgentReply(st->error, dbc->session, st->lastCmd, wait, "Prepare");
  if (msg == nullptr) return SQL_ERROR;
  const long type = TSESS_GetMessageType(msg);
  if (type != TMSG_TYPE_STATUS && type != TMSG_TYPE_STATUSARRAY) {
    PostDriverError(st, "08001", "Prepare received invalid Message type!(" + std::to_string(type) + "). Expected Status");
    TSESS_FreeMessage(msg);
    return SQL_ERROR;
  }
  const StatusAnswer a = ReadStatus(msg, type);
  TSESS_FreeMessage(msg);
  if (!a.ok) {
    PostDriverError(st, "08001", "Invalid pointer from message! " + StatusText());
    return SQL_ERROR;
  }
  // A negative code is a refusal: -3 with "No such store" gives "Prepare Error(-3): No such
  // store". Zero and above is the object number.
  if (a.code < 0) {
    PostDriverError(st, "08001", "Prepare Error(" + std::to_string(a.code) + "): " + a.text);
    return SQL_ERROR;
  }
  st->objectId = a.code;
  // From here on the statement's commands are sent from an address that carries the object number;
  // EXECUTE and CLOSE also name it in their text.
  st->own.w[2] = static_cast<int32_t>(a.code);
  // The id is unchanged since the PREPARE was sent, so this waits for the second reply to that
  // command.
  msg = WaitAgentReply(st->error, dbc->session, st->lastCmd, wait, "Prepare");
  if (msg == nullptr) return SQL_ERROR;
  const long dtype = TSESS_GetMessageType(msg);
  if (dtype != TMSG_TYPE_DICT) {
    PostDriverError(st, "08001", "Prepare received invalid Message type!(" + std::to_string(dtype) + "). Expected DICT");
    TSESS_FreeMessage(msg);
    return SQL_ERROR;
  }
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h);
  const unsigned char* d = TSESS_GetMessageData(msg);
  std::vector<unsigned char> dict;
  // Copied because the message is freed next. A message without data leaves the dictionary empty,
  // and DictFits decides on that as well.
  if (d != nullptr && h.dataLength > 0) dict.assign(d, d + h.dataLength);
  TSESS_FreeMessage(msg);
  if (!DictFits(dict)) {
    PostDriverError(st, "08001", "The result dictionary does not fit its message");
    return SQL_ERROR;
  }
  st->dict = std::move(dict);
  st->state = 3;
  return SQL_SUCCESS;
}

// State 3 starts the execution; state 11 means an asynchronous call returned early, and this call
// only goes on waiting for the EXECUTE already sent.
SQLRETURN Execute(Stmt* st) {
  if (SQLRETURN r = CheckConnection(st); r != SQL_SUCCESS) return r;
  if (st->state != 3 && st->state != 11) {
    PostDriverError(st, "S1010", "Function Sequence Error: Not Prepared! ");
    return SQL_ERROR;
  }
  Dbc* dbc = st->dbc;
  long wait = (dbc->commandTimeout + 15) * 1000;
  if (st->state == 3) {
    if (SendCommand(st, "SET STATUSREPORT_INTERVAL=15", "SET STATUSREPORT_INTERVAL") != 0) return SQL_ERROR;
    // The reply has to be taken before EXECUTE replaces lastCmd. Only its arrival matters here;
    // its code is not looked at.
    TIPC_MSG* m = WaitAgentReply(st->error, dbc->session, st->lastCmd, dbc->commandTimeout * 1000,
                                 "Set STATUSREPORT_INTERVAL");
    if (m == nullptr) return SQL_ERROR;
    TSESS_FreeMessage(m);
    if (SendCommand(st, "EXECUTE " + std::to_string(st->objectId), "Execute") != 0) return SQL_ERROR;
    // The first wait is longer than a resumed one: with a commandTimeout of 30 it is 120000 ms
    // against 45000 ms.
    wait = (dbc->commandTimeout + 90) * 1000;
  }
  for (;;) {
    TIPC_MSG* msg = WaitAgentReply(st->error, dbc->session, st->lastCmd, wait, "Execute");
    if (msg == nullptr) return SQL_ERROR;
    const long type = TSESS_GetMessageType(msg);
    // A status report says the agent is still working. An asynchronous statement hands control
    // back in state 11 and keeps lastCmd for the next call; a synchronous one waits again with the
    // full time, so the total may exceed one wait.
    if (type == TMSG_TYPE_STATUSREPORT) {
      TSESS_FreeMessage(msg);
      if (st->async) {
        st->state = 11;
        return SQL_STILL_EXECUTING;
      }
      continue;
    }
    if (type != TMSG_TYPE_STATUS && type != TMSG_TYPE_STATUSARRAY) {
      PostDriverError(st, "08001", "Received invalid Message type!(" + std::to_string(type) + "). Expected Status");
      TSESS_FreeMessage(msg);
      return SQL_ERROR;
    }
    const StatusAnswer a = ReadStatus(msg, type);
    TSESS_FreeMessage(msg);
    if (!a.ok) {
      PostDriverError(st, "08001", "Invalid pointer from message! " + StatusText());
      return SQL_ERROR;
    }
    if (a.code < 0) {
      if (type == TMSG_TYPE_STATUS)
        PostDriverError(st, "08001", "Error: Execute Status " + std::to_string(a.code) + " (" + a.text + ")");
      else
        PostDriverError(st, "08001", "Error: Execute Status " + std::to_string(a.code));
      return SQL_ERROR;
    }
    // A code of zero or more is the row count, for example 2 for two rows. Row -1 stands before
    // the first row.
    st->rowCount = a.code;
    st->currentRow = -1;
    st->state = 5;
    return SQL_SUCCESS;
  }
}

// Closes the agent's object; false when the exchange failed (the error is posted).
bool CloseObject(Stmt* st) {
  // With nothing to close on the agent, no command is sent and the call counts as a success. That
  // covers a statement in state 1, a kind of 103 or above, and a connection that is no longer
  // attached.
  if (st->state < 2 || st->state > 11 || st->kind >= 103 || st->dbc == nullptr || !st->dbc->attached) return true;
  st->rowCount = 0;
  if (SendCommand(st, "CLOSE " + std::to_string(st->objectId), "Close") != 0) return false;
  TIPC_MSG* msg = WaitAgentReply(st->error, st->dbc->session, st->lastCmd, st->dbc->commandTimeout * 1000, "Close");
  if (msg == nullptr) return false;
  bool ok = true;
  const long type = TSESS_GetMessageType(msg);
  if (type == TMSG_TYPE_STATUS || type == TMSG_TYPE_STATUSARRAY) {
    const StatusAnswer a = ReadStatus(msg, type);
    if (!a.ok) {
      PostDriverError(st, "08001", "Invalid pointer from message! ");
      ok = false;
    } else if (a.code < 0) {
      PostDriverError(st, "08001", type == TMSG_TYPE_STATUS ? "Error: Close Status " + std::to_string(a.code) + " (" + a.text + ")"
                                                            : "Error: Close StatusArray " + std::to_string(a.code));
      ok = false;
    }
  } else {
    PostDriverError(st, "08001", "Received invalid Message type!(" + std::to_string(type) + "). Expected Status");
    ok = false;
  }
  // Every branch above comes through here, so the reply is freed exactly once.
  TSESS_FreeMessage(msg);
  return ok;
}

// The order matters: CloseObject needs the state and object number before the reset, and the
// connection's slot is emptied before the statement is deleted on return. The empty slot can then
// be reused by SQLAllocStmt.
SQLRETURN DropStatement(Stmt* stmt) {
  if (stmt == nullptr) return SQL_INVALID_HANDLE;
  std::unique_ptr<Stmt> owned(stmt);
  const bool closed = CloseObject(stmt);
  ResetStatement(stmt);
  if (stmt->dbc != nullptr)
    for (Stmt*& s : stmt->dbc->stmts)
      if (s == stmt) s = nullptr;
  return closed ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

// A negative length, as with SQL_NTS, reads up to the NUL. Otherwise the text ends at the length
// or at an earlier NUL: "SELECT 1" with length 6 gives "SELECT". A null pointer gives an empty
// string.
std::string TextArg(const SQLCHAR* text, SQLINTEGER length) {
  if (text == nullptr) return {};
  const char* t = reinterpret_cast<const char*>(text);
  if (length < 0) return t;
  return std::string(t, strnlen(t, static_cast<size_t>(length)));
}

}  // namespace tarnodbc

using tarnodbc::Stmt;

extern "C" SQLRETURN SQL_API SQLAllocStmt(SQLHDBC ConnectionHandle, SQLHSTMT* StatementHandle) {
  if (ConnectionHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* dbc = static_cast<tarnodbc::Dbc*>(ConnectionHandle);
  // Set first, so that a failed allocation leaves the caller a null handle.
  if (StatementHandle != nullptr) *StatementHandle = SQL_NULL_HSTMT;
  for (Stmt*& slot : dbc->stmts) {
    if (slot != nullptr) continue;
    // The nothrow form returns null when memory runs out, which lets the failure be posted as
    // S1001 instead of an exception leaving a C function.
    auto* st = new (std::nothrow) Stmt();
    if (st == nullptr) {
      tarnodbc::PostDriverError(dbc, "S1001", "Unable to allocate the Statement!");
      return SQL_ERROR;
    }
    st->dbc = dbc;
    st->async = dbc->asyncEnable != 0;
    // A number from the connection's counter sets the statement's address apart until Prepare puts
    // the object number there.
    st->own.w[2] = static_cast<int32_t>(++dbc->stmtCounter);
    slot = st;
    if (StatementHandle != nullptr) *StatementHandle = st;
    return SQL_SUCCESS;
  }
  // Reached only when every slot of the connection is taken; dropping a statement frees one.
  tarnodbc::PostDriverError(dbc, "S1001", "Max HSTMTs already allocated for this DBC!");
  return SQL_ERROR;
}

extern "C" SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  switch (Option) {
    case SQL_DROP:
      return tarnodbc::DropStatement(st);
    case SQL_CLOSE: {
      // A failed close still leaves the statement reusable.
      const bool closed = tarnodbc::CloseObject(st);
      tarnodbc::ResetStatement(st);
      return closed ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
    }
    case SQL_UNBIND:
      st->bindings.clear();
      return SQL_SUCCESS;
    // SQLBindParameter refuses, so there are no parameters to reset.
    case SQL_RESET_PARAMS:
      return SQL_SUCCESS;
    default:
      tarnodbc::PostDriverError(st, "S1092", "Option Type out of range!");
      return SQL_ERROR;
  }
}

extern "C" SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  return tarnodbc::Prepare(static_cast<Stmt*>(StatementHandle), tarnodbc::TextArg(StatementText, TextLength));
}

extern "C" SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  return tarnodbc::Execute(static_cast<Stmt*>(StatementHandle));
}

extern "C" SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  // In state 11 the application is repeating its call to poll. The text is ignored then, since
  // preparing again would fail with 24000.
  if (st->state != 11) {
    const SQLRETURN r = tarnodbc::Prepare(st, tarnodbc::TextArg(StatementText, TextLength));
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) return r;
  }
  return tarnodbc::Execute(st);
}

extern "C" SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT Option, SQLULEN Value) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  switch (Option) {
    case SQL_ASYNC_ENABLE:
      if (Value > 1) return SQL_ERROR;
      st->async = Value == 1;
      return SQL_SUCCESS;
    case SQL_BIND_TYPE:
      st->bindType = Value;
      return SQL_SUCCESS;
    case SQL_ROWSET_SIZE:
      // A rowset holds at least one row, so 0 is stored as 1.
      st->rowsetSize = Value == 0 ? 1 : Value;
      return SQL_SUCCESS;
    default:
      tarnodbc::PostDriverError(st, "S1C00", "Unsupported Statement Option");
      return SQL_ERROR;
  }
}

extern "C" SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT Option, SQLPOINTER Value) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  if (Value != nullptr) {
    // Four bytes: what an ODBC 2 caller's buffer surely holds.
    const SQLUINTEGER v = Option == SQL_MAX_LENGTH ? 254 : 0;
    std::memcpy(Value, &v, sizeof v);
  }
  return SQL_SUCCESS;
}

// A statement has a single result, so there is never a further one, and the current result is left
// as it is.
extern "C" SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
  if (hstmt == nullptr) return SQL_INVALID_HANDLE;
  return SQL_NO_DATA_FOUND;
}
