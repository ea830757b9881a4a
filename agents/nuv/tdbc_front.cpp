// The connectivity front API: argument checks, trace lines and the command lists of the
// connections; the work itself is the driver's.
#include <algorithm>
#include <cstring>
#include <new>

#include "nuv/tdbc.h"
#include "tsl/status.h"

namespace {

const TDBC_DRIVER* g_driver = nullptr;
TSL_LOG* g_log = nullptr;

const TDBC_DRIVER& Driver() { return g_driver != nullptr ? *g_driver : *TDBC_NuvDriver(); }

long Num(const void* p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); }

template <class... A>
void Trace(const char* format, const A&... a) {
  TSL_LogWrite(g_log, TSL_LOG_TRACE, format, a...);
}

// The usual failure: one status entry, the Out line with -1.
template <class... A>
long Fail(const char* fn, long location, const char* text, const A&... a) {
  TSL_PushStatus(location, -1, 0, text, a...);
  Trace("Out %s(), Status = -1", std::string(fn));
  return -1;
}

long Done(const char* fn, long result) {
  Trace("Out %s(), Status = %ld", std::string(fn), result);
  return result;
}

const char* Text(const char* s) { return s != nullptr ? s : "(null)"; }

}  // namespace

const TDBC_DRIVER* TDBC_SetDriver(const TDBC_DRIVER* driver) {
  const TDBC_DRIVER* old = &Driver();
  g_driver = driver;
  return old;
}

void TDBC_SetLog(TSL_LOG* log) { g_log = log; }
TSL_LOG* TDBC_GetLog() { return g_log; }

long TDBC_Init() {
  Trace("In TDBC_Init()");
  return Done("TDBC_Init", Driver().InitEx());
}

HCONN TDBC_AllocConnectHandle(long callerValue) {
  Trace("In TDBC_AllocConnectHandle(), Value=%ld", callerValue);
  HCONN conn = new (std::nothrow) TDBC_CONN;
  if (conn == nullptr) {
    TSL_PushStatus(9020010, -1, 0, "Unable to Allocate Connect handle Memory!");
    Trace("Out TDBC_AllocConnectHandle(), return HCONN 0");
    return nullptr;
  }
  conn->callerValue = callerValue;
  if (Driver().AllocConnectHandleEx(conn) != 0) {
    delete conn;
    TSL_PushStatus(9020020, -1, 0, "Error in TDBC_AllocConnectHandleEx!");
    Trace("Out TDBC_AllocConnectHandle(), return HCONN 0");
    return nullptr;
  }
  Trace("Out TDBC_AllocConnectHandle(), return HCONN %ld", Num(conn));
  return conn;
}

long TDBC_Connect(HCONN conn, const char* connect, const char* user, const char* password) {
  static const char* fn = "TDBC_Connect";
  // The password is never traced.
  Trace("In TDBC_Connect(), HCONN=%ld,Connect=%s,User=%s", Num(conn), std::string(Text(connect)),
        std::string(Text(user)));
  if (conn == nullptr) return Fail(fn, 9030010, "Null connect handle passed");
  if (connect == nullptr) return Fail(fn, 9030020, "Null entity connect string passed");
  if (conn->connected != 0 && TDBC_Disconnect(conn) != 0)
    return Fail(fn, 9030030, "Error disconnecting hConn prior to new connection");
  if (Driver().ConnectEx(conn, connect, user, password) != 0) {
    conn->state = 2;
    return Fail(fn, 9030040, "Error occured in TDBC_ConnectEx");
  }
  conn->connected = 1;
  conn->state = 1;
  return Done(fn, 0);
}

long TDBC_Disconnect(HCONN conn) {
  static const char* fn = "TDBC_Disconnect";
  Trace("In TDBC_Disconnect(), HCONN=%ld", Num(conn));
  if (conn == nullptr) return Fail(fn, 9040010, "Null connect handle passed in");
  if (Driver().DisconnectEx(conn) != 0) return Fail(fn, 9040020, "Error disconnecting from entity");
  conn->connected = 0;
  return Done(fn, 0);
}

long TDBC_Ping(HCONN conn, TSL_TIME* time) {
  static const char* fn = "TDBC_Ping";
  Trace("In TDBC_Ping(), HCONN=%ld", Num(conn));
  if (conn == nullptr) return Fail(fn, 9160010, "Null connect handle passed in");
  if (conn->connected == 0) return Fail(fn, 9160020, "Connect handle passed is not connected");
  if (Driver().PingEx(conn, time) != 0) return Fail(fn, 9160030, "TDBC_PingEx Failed");
  return Done(fn, 0);
}

long TDBC_GetConnectionState(HCONN conn, HCMD cmd) {
  Trace("In TDBC_GetConnectionState(), HCONN=%ld,HCMD=%ld", Num(conn), Num(cmd));
  if (conn == nullptr && cmd != nullptr) conn = cmd->conn;
  if (conn == nullptr) return Done("TDBC_GetConnectionState", 0);
  if (conn->state != 2) {
    TSL_TIME t{};
    conn->state = TDBC_Ping(conn, &t) == 0 ? 1 : 2;
  }
  return Done("TDBC_GetConnectionState", conn->state);
}

long TDBC_GetDBVersion(HCONN conn, char* buffer, long maxLength) {
  static const char* fn = "TDBC_GetDBVersion";
  Trace("In TDBC_GetDBVersion(), HCONN=%ld,MaxLen=%ld", Num(conn), maxLength);
  if (conn == nullptr) return Fail(fn, 9100010, "NULL connect handle passed in");
  if (buffer == nullptr || maxLength <= 0) return Fail(fn, 9100020, "Null return buffer pointer passed in");
  const long n = static_cast<long>(strnlen(conn->version, sizeof conn->version));
  long result = n + 1;
  if (n + 1 > maxLength) {
    std::memcpy(buffer, conn->version, static_cast<size_t>(maxLength - 1));
    buffer[maxLength - 1] = '\0';
    result = maxLength;
  } else {
    std::memcpy(buffer, conn->version, static_cast<size_t>(n));
    buffer[n] = '\0';
  }
  Trace("Out TDBC_GetDBVersion(), Version = %s, Return = %ld", std::string(buffer), result);
  return result;
}

long TDBC_GetAgentEntityType() {
  Trace("In TDBC_GetAgentEntityType()");
  return Done("TDBC_GetAgentEntityType", Driver().GetAgentEntityTypeEx());
}

long TDBC_GetLastError(HCONN conn, long* errorNo, char* buffer, long length) {
  Trace("In TDBC_GetLastError(), HCONN=%ld", Num(conn));
  return Done("TDBC_GetLastError", Driver().GetLastErrorEx(conn, errorNo, buffer, length));
}

HCMD TDBC_AllocCmdHandle(HCONN conn) {
  Trace("In TDBC_AllocCmdHandle(), HCONN=%ld", Num(conn));
  auto fail = [](long location, long rc, const char* text, long arg) -> HCMD {
    TSL_PushStatus(location, rc, 0, text, arg);
    Trace("Out TDBC_AllocCmdHandle(), return HCMD 0");
    return nullptr;
  };
  if (conn == nullptr) return fail(9010010, 0, "Null Connection handle passed in", 0);
  HCMD cmd = new (std::nothrow) TDBC_CMD;
  if (cmd == nullptr) return fail(9010020, -1, "Unable to Allocate Command handle Memory!", 0);
  cmd->conn = conn;
  const long rc = Driver().AllocCmdHandleEx(cmd);
  if (rc != 0) {
    delete cmd;
    return fail(9010030, -1, "Error %ld returned from TDBC_AllocCmdHandleEx!", rc);
  }
  try {
    TDBC_AddCmdHandle(conn, cmd);
  } catch (...) {
    Driver().FreeCmdHandleEx(cmd);
    delete cmd;
    return fail(9010020, -1, "Unable to Allocate Command handle Memory!", 0);
  }
  Trace("Out TDBC_AllocCmdHandle(), return HCMD %ld", Num(cmd));
  return cmd;
}

long TDBC_RebindCmdHandle(HCONN conn, HCMD cmd) {
  static const char* fn = "TDBC_RebindCmdHandle";
  Trace("In TDBC_RebindCmdHandle(), HCONN=%ld,HCMD=%ld", Num(conn), Num(cmd));
  if (cmd == nullptr) return Fail(fn, 9195010, "Null Command handle passed in");
  // A connection frees the commands on its list: a handle unbound from a lost connection
  // must leave that list, or freeing the connection would free it under its object.
  if (cmd->conn != nullptr && cmd->conn != conn) TDBC_RemoveCmdHandle(cmd->conn, cmd);
  if (conn != nullptr && cmd->conn != conn) TDBC_AddCmdHandle(conn, cmd);
  cmd->conn = conn;
  Driver().RebindCmdHandleEx(conn, cmd);
  return Done(fn, 0);
}

long TDBC_SetCmdOption(HCMD cmd, long option, const void* value) {
  static const char* fn = "TDBC_SetCmdOption";
  Trace("In TDBC_SetCmdOption(), HCMD=%ld,Option=%ld", Num(cmd), option);
  if (cmd == nullptr) return Fail(fn, 9180010, "Null Command handle passed in");
  if (Driver().SetCmdOptionEx(cmd, option, value) != 0) return Fail(fn, 9180020, "Invalid command option %ld", option);
  return Done(fn, 0);
}

long TDBC_Prepare(HCMD cmd, const char* text, long length) {
  static const char* fn = "TDBC_Prepare";
  Trace("In TDBC_Prepare(), HCMD=%ld,CmdText=%s,CmdLen=%ld", Num(cmd), std::string(Text(text)), length);
  if (cmd == nullptr) return Fail(fn, 9170010, "Null Command handle passed in");
  if (text == nullptr || *text == '\0') return Fail(fn, 9170020, "Null command passed in");
  if (length <= 0) length = static_cast<long>(std::strlen(text)) + 1;
  cmd->prepared = 0;
  if (Driver().PrepareEx(cmd, text, length) != 0) return Fail(fn, 9170030, "Error in TDBC_PrepareEx");
  cmd->prepared = 1;
  return Done(fn, 0);
}

long TDBC_SetColumnType(HCMD cmd, const char* name, const char* label, long type, long precision, long decimals,
                        long size) {
  static const char* fn = "TDBC_SetColumnType";
  const std::string head = label == nullptr ? "(null)" : label == TDBC_NOLABEL ? "-1" : label;
  Trace("In TDBC_SetColumnType(), HCMD=%ld,Name=%s,Head=%s,Type=%ld,Prec=%ld,Dec=%ld,Len=%ld", Num(cmd),
        std::string(Text(name)), head, type, precision, decimals, size);
  if (cmd == nullptr) return Fail(fn, 9190010, "Null Command handle passed in");
  if (cmd->prepared == 0) return Fail(fn, 9190020, "Command has not been prepared");
  if (name == nullptr || *name == '\0') return Fail(fn, 9190030, "No column name specified");
  const long rc = Driver().SetColumnTypeEx(cmd, name, label, type, precision, decimals, size);
  if (rc == -1) return Fail(fn, 9190040, "Error occured in TDBC_SetColumnTypeEx");
  return Done(fn, rc == 0 ? 0 : -1);  // an unknown name: -1 without a status entry
}

long TDBC_GetResultNumCols(HCMD cmd) {
  static const char* fn = "TDBC_GetResultNumCols";
  Trace("In TDBC_GetResultNumCols(), HCMD=%ld", Num(cmd));
  if (cmd == nullptr) return Fail(fn, 9110010, "Null Command handle passed in");
  if (cmd->prepared == 0) return Fail(fn, 9110020, "Command has not been prepared");
  return Done(fn, cmd->columnCount);
}

long TDBC_GetColDesc(HCMD cmd, void* buffer, long startColumn, long lastColumn) {
  static const char* fn = "TDBC_GetColDesc";
  Trace("In TDBC_GetColDesc(), HCMD=%ld,PCOL=%ld,Startcol=%ld,MaxCols=%ld", Num(cmd), Num(buffer), startColumn,
        lastColumn);
  if (cmd == nullptr) return Fail(fn, 9090010, "Null Command handle passed in");
  if (buffer == nullptr) return Fail(fn, 9090020, "Null return buffer pointer passed in");
  if (cmd->columns.empty()) return Fail(fn, 9090030, "Columndesc does not exist for command handle");
  if (cmd->columnCount <= 0) return Fail(fn, 9090040, "Column count of 0 for command handle");
  if (startColumn < 1) return Fail(fn, 9090050, "Invalid start column %ld passed in", startColumn);
  if (startColumn > cmd->columnCount)
    return Fail(fn, 9090060, "Start column %ld greater than available columns %ld", startColumn, cmd->columnCount);
  const long last = std::min(lastColumn, cmd->columnCount);
  const long n = std::max(0L, last - startColumn + 1);
  const size_t bytes = static_cast<size_t>(n) * 128;
  std::memcpy(buffer, cmd->columns.data() + static_cast<size_t>(startColumn - 1) * 128, bytes);
  return Done(fn, static_cast<long>(bytes));
}

long TDBC_GetResultRowLen(HCMD cmd) {
  static const char* fn = "TDBC_GetResultRowLen";
  Trace("In TDBC_GetResultRowLen(), HCMD=%ld", Num(cmd));
  if (cmd == nullptr) return Fail(fn, 9130010, "Null Command handle passed in");
  if (cmd->prepared == 0) return Fail(fn, 9130020, "Command has not been prepared");
  if (cmd->columns.empty() || cmd->columnCount <= 0)
    return Fail(fn, 9130030, "Columndesc does not exist for command handle");
  long sum = 0;
  for (long i = 0; i < cmd->columnCount; ++i) {
    int32_t size = 0;
    std::memcpy(&size, cmd->columns.data() + static_cast<size_t>(i) * 128 + 12, 4);
    sum += size;
  }
  return Done(fn, sum);
}

long TDBC_Execute(HCMD cmd) {
  static const char* fn = "TDBC_Execute";
  Trace("In TDBC_Execute(), HCMD=%ld", Num(cmd));
  if (cmd == nullptr) return Fail(fn, 9050010, "Null Command handle passed in");
  if (cmd->prepared == 0) return Fail(fn, 9050020, "Command has not been prepared");
  const long rc = Driver().ExecuteEx(cmd);
  if (rc < 0) return Fail(fn, 9050030, "TDBC_ExecuteEx failed!");
  return Done(fn, rc);
}

long TDBC_GetResultNumRows(HCMD cmd) {
  static const char* fn = "TDBC_GetResultNumRows";
  Trace("In TDBC_GetResultNumRows(), HCMD=%ld", Num(cmd));
  if (cmd == nullptr) return Fail(fn, 9120010, "Null Command handle passed in");
  if (cmd->resultState != 1 && cmd->resultState != 2)
    return Fail(fn, 9120020, "Command has not been successfully executed");
  return Done(fn, cmd->rowCount);
}

long TDBC_GetResultRows(HCMD cmd, void* buffer, long startRow, long maxRows) {
  static const char* fn = "TDBC_GetResultRows";
  Trace("In TDBC_GetResultRows(), HCMD=%ld,Buffer=%ld,StartRow=%ld,MaxRows=%ld", Num(cmd), Num(buffer), startRow,
        maxRows);
  if (cmd == nullptr) return Fail(fn, 9140010, "Null Command handle passed in");
  if (cmd->rowCount <= 0) {
    Trace("Out TDBC_GetResultRows(), Return = 0");
    return 0;
  }
  if (buffer == nullptr) return Fail(fn, 9140020, "Null return buffer pointer passed in");
  if (startRow < 1) return Fail(fn, 9140030, "Invalid start row %ld passed in", startRow);
  if (startRow > cmd->rowCount)
    return Fail(fn, 9140040, "Start Row %ld greater than available rows %ld", startRow, cmd->rowCount);
  const long bytes = Driver().GetResultRowsEx(cmd, buffer, startRow, maxRows);
  if (bytes < 0) return Fail(fn, 9140050, "TDBC_GetResultRowsEx failed!");
  Trace("Out TDBC_GetResultRows(), Return = %ld", bytes);
  return bytes;
}

long TDBC_GetResultTime(HCMD cmd, long* time) {
  static const char* fn = "TDBC_GetResultTime";
  Trace("In TDBC_GetResultTime(), HCMD=%ld", Num(cmd));
  if (cmd == nullptr) return Fail(fn, 9150010, "Null Command handle passed in");
  if (time == nullptr) return Fail(fn, 9150020, "Null pointer passed in!");
  time[0] = cmd->resultSeconds;
  time[1] = cmd->resultMilliseconds;
  Trace("Out TDBC_GetResultTime(), Return = 0, Time = %ld.%ld", time[0], time[1]);
  return 0;
}

long TDBC_FreeResults(HCMD cmd) {
  static const char* fn = "TDBC_FreeResults";
  Trace("In TDBC_FreeResults(), HCMD=%ld", Num(cmd));
  if (cmd == nullptr) return Fail(fn, 9080010, "Null Command handle passed in");
  if (Driver().FreeResultsEx(cmd) != 0) return Fail(fn, 9080020, "TDBC_FreeResultsEx failed!");
  return Done(fn, 0);
}

long TDBC_FreeCmdHandle(HCMD cmd) {
  static const char* fn = "TDBC_FreeCmdHandle";
  Trace("In TDBC_FreeCmdHandle(), HCMD=%ld", Num(cmd));
  if (cmd == nullptr) {
    TSL_PushStatus(9070010, 0, 0, "Null pointer passed in!");
    return Done(fn, -1);
  }
  // The driver clears the stack when it starts, so the notices are pushed after it.
  const bool resultsFailed = TDBC_FreeResults(cmd) != 0;
  const bool driverFailed = Driver().FreeCmdHandleEx(cmd) != 0;
  if (resultsFailed) TSL_PushStatus(9070020, 0, 0, "TDBC_FreeResults returned error, continuing...");
  if (driverFailed) TSL_PushStatus(9070030, 0, 0, "TDBC_FreeCmdHandleEx returned error, continuing...");
  const long result = resultsFailed || driverFailed ? -1 : 0;
  if (cmd->conn != nullptr) TDBC_RemoveCmdHandle(cmd->conn, cmd);
  delete cmd;
  return Done(fn, result);
}

long TDBC_FreeConnectHandle(HCONN conn) {
  static const char* fn = "TDBC_FreeConnectHandle";
  Trace("In TDBC_FreeConnectHandle(), HCONN=%ld", Num(conn));
  if (conn == nullptr) {
    TSL_PushStatus(9060010, 0, 0, "Null pointer passed in!");
    return Done(fn, -1);
  }
  long result = 0;
  long failed = 0;
  // Each free takes its handle off the list, so the list is walked from a copy.
  const std::vector<TDBC_CMD*> commands = std::move(conn->commands);
  conn->commands.clear();
  for (TDBC_CMD* cmd : commands) {
    cmd->conn = nullptr;
    if (TDBC_FreeCmdHandle(cmd) != 0) ++failed;
  }
  const bool driverFailed = Driver().FreeConnectHandleEx(conn) != 0;
  if (failed > 0) {
    TSL_PushStatus(9060020, 0, 0, "Error freeing %ld command handles, continuing..", failed);
    result = -1;
  }
  if (driverFailed) {
    TSL_PushStatus(9060030, 0, 0, "Error on TDBC_FreeConnectHandleEx, continuing");
    result = -1;
  }
  delete conn;
  return Done(fn, result);
}

long TDBC_PrepareExecCmd(HCMD cmd, const char* text, long length) {
  static const char* fn = "TDBC_PrepareExecCmd";
  Trace("In TDBC_PrepareExecCmd(), HCMD=%ld,CmdText=%s,CmdLen=%ld", Num(cmd), std::string(Text(text)), length);
  if (cmd == nullptr) return Fail(fn, 9172010, "Null Command handle passed in");
  if (text == nullptr || *text == '\0') return Fail(fn, 9172020, "Null command passed in");
  cmd->prepared = 0;
  if (Driver().PrepareExecCmdEx(cmd, text, length) != 0) return Fail(fn, 9172030, "Error in TDBC_PrepareExecCmdEx");
  cmd->prepared = 1;
  return Done(fn, 0);
}

long TDBC_ExecuteExecCmd(HCMD cmd, void** data) {
  static const char* fn = "TDBC_ExecuteExecCmd";
  Trace("In TDBC_ExecuteExecCmd(), HCMD=%ld", Num(cmd));
  if (cmd == nullptr) return Fail(fn, 9174010, "Null Command handle passed in");
  if (cmd->prepared == 0) return Fail(fn, 9174020, "Command has not been prepared");
  if (Driver().ExecuteExecCmdEx(cmd, data) != 0) return Fail(fn, 9174030, "TDBC_ExecuteExecCmdEx failed!");
  return Done(fn, 0);
}

long TDBC_ExecuteCmd(HCONN conn, const char* text, void** dict, void** data) {
  static const char* fn = "TDBC_ExecuteCmd";
  Trace("In TDBC_ExecuteCmd(), HCONN=%ld,CmdText=%s", Num(conn), std::string(Text(text)));
  if (dict == nullptr) return Fail(fn, 9055003, "TDBC_ExecuteCmd, no Dict Pointer passed in");
  if (data == nullptr) return Fail(fn, 9055005, "TDBC_ExecuteCmd, no Data Pointer passed in");
  *dict = nullptr;
  *data = nullptr;
  if (TSL_GetStatusCount() > 0) {
    TSL_STATUS last{};
    TSL_GetLastStatus(&last);
    if (last.rc < 0) {
      TSL_PushStatus(9055010, 0, 0, "TDBC_ExecuteCmd is dumping the status stack before continuing...");
      TSL_PrintStatusToLog(g_log, 2, 1);
    }
    TSL_ResetStatus(0);
  }
  if (conn == nullptr) return Fail(fn, 9055020, "Null connect handle passed");
  if (text == nullptr) return Fail(fn, 9055030, "Null Command string passed");
  if (conn->connected == 0) return Fail(fn, 9055040, "Error, hConn not connected to an entity!");
  HCMD cmd = TDBC_AllocCmdHandle(conn);
  if (cmd == nullptr) return Fail(fn, 17055050, "Invalid HCMD returned from TDBC_AllocCmdHandle.");
  // The handle stays on the connection's list and goes with the connection.
  if (TDBC_PrepareExecCmd(cmd, text, static_cast<long>(std::strlen(text)) + 1) != 0)
    return Fail(fn, 17055060, "Prepare HCMD returned error for '%s'", std::string(text));
  void* rows = nullptr;
  if (TDBC_ExecuteExecCmd(cmd, &rows) != 0) return Fail(fn, 17055070, "Execute HCMD returned error for '%s'", std::string(text));
  *data = rows;
  return Done(fn, 0);
}

long TDBC_GetCmdType(HCMD cmd) {
  Trace("In TDBC_GetCmdType(), HCMD=%ld", Num(cmd));
  if (cmd == nullptr) return Fail("TDBC_GetCmdType", 9085010, "Null Command handle passed in");
  return Done("TDBC_GetCmdType", cmd->cmdType);
}

void TDBC_AddCmdHandle(HCONN conn, HCMD cmd) { conn->commands.insert(conn->commands.begin(), cmd); }

void TDBC_RemoveCmdHandle(HCONN conn, HCMD cmd) {
  auto& list = conn->commands;
  list.erase(std::remove(list.begin(), list.end(), cmd), list.end());
  if (list.empty()) list.shrink_to_fit();
}
