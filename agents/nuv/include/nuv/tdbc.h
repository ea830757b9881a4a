#pragma once
// The connectivity front API: connection and command handles over which the collector
// reaches its host. Every operation checks its arguments, writes its In and Out trace lines
// (level 100 of the trace log) and hands the work to a driver's Ex entry points.
//
// Status locations: 9,000,000 + function × 1,000 + site. Results: 0 or a count on
// success, -1 on failure; the allocators return the handle or NULL.
#include <cstdint>
#include <string>
#include <vector>

#include "tsl/log.h"
#include "tsl/times.h"

struct TDBC_CMD;

struct TDBC_CONN {
  char version[32] = {};
  long callerValue = 0;
  long driverWord1 = 0;
  long driverWord2 = 0;
  long connected = 0;  // 1 after a connect, 0 after a disconnect
  long state = 0;      // 1 connected, 2 failed or lost
  void* driverArea = nullptr;
  std::vector<TDBC_CMD*> commands;  // newest first
};
using HCONN = TDBC_CONN*;

struct TDBC_CMD {
  HCONN conn = nullptr;
  std::string text;  // the driver's copy of the prepared text
  long rowLimit = 0;
  long prepared = 0;
  long resultState = 0;  // 0 no result, 1 (or 2) executed
  long hasResults = 0;
  long cmdType = 0;
  long resultSeconds = 0;
  long resultMilliseconds = 0;
  long rowCount = 0;
  long columnCount = 0;
  std::vector<unsigned char> columns;  // columnCount dictionary column records of 128 bytes
  long spare = 0;
  void* driverArea = nullptr;
};
using HCMD = TDBC_CMD*;

inline constexpr long TDBC_OPT_CMDTYPE = 200;
// The bound values of the command's variables, for a driver that places them into the
// parsed statement itself rather than into its text (value: a TDBC_BINDVALUES; NULL clears).
inline constexpr long TDBC_OPT_BINDVALUES = 250;
struct TDBC_BINDVALUES {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> values;  // per name, in its order
};
inline const char* const TDBC_NOLABEL = reinterpret_cast<const char*>(intptr_t{-1});

// The driver's entry points. Each returns 0 (ExecuteEx 1, GetResultRowsEx a byte count,
// GetAgentEntityTypeEx a type code) or -1.
struct TDBC_DRIVER {
  long (*InitEx)();
  long (*AllocConnectHandleEx)(HCONN);
  long (*FreeConnectHandleEx)(HCONN);
  long (*ConnectEx)(HCONN, const char* connect, const char* user, const char* password);
  long (*DisconnectEx)(HCONN);
  long (*PingEx)(HCONN, TSL_TIME*);
  long (*GetAgentEntityTypeEx)();
  long (*GetLastErrorEx)(HCONN, long* errorNo, char* text, long length);
  long (*AllocCmdHandleEx)(HCMD);
  long (*RebindCmdHandleEx)(HCONN, HCMD);
  long (*SetCmdOptionEx)(HCMD, long option, const void* value);
  long (*PrepareEx)(HCMD, const char* text, long length);
  long (*SetColumnTypeEx)(HCMD, const char* name, const char* label, long type, long precision, long decimals,
                          long size);
  long (*ExecuteEx)(HCMD);
  long (*GetResultRowsEx)(HCMD, void* buffer, long startRow, long maxRows);
  long (*FreeResultsEx)(HCMD);
  long (*FreeCmdHandleEx)(HCMD);
  long (*PrepareExecCmdEx)(HCMD, const char* text, long length);
  long (*ExecuteExecCmdEx)(HCMD, void** data);
};

// The NUV OS data driver's table.
const TDBC_DRIVER* TDBC_NuvDriver();
// Puts another driver behind the front API (NULL: the NUV driver again); returns the one
// that was there.
const TDBC_DRIVER* TDBC_SetDriver(const TDBC_DRIVER* driver);
// The log that takes the trace lines and the driver's status dumps (NULL: none).
void TDBC_SetLog(TSL_LOG* log);
TSL_LOG* TDBC_GetLog();

long TDBC_Init();
HCONN TDBC_AllocConnectHandle(long callerValue);
long TDBC_Connect(HCONN conn, const char* connect, const char* user, const char* password);
long TDBC_Disconnect(HCONN conn);
long TDBC_Ping(HCONN conn, TSL_TIME* time);
long TDBC_GetConnectionState(HCONN conn, HCMD cmd);
long TDBC_GetDBVersion(HCONN conn, char* buffer, long maxLength);
long TDBC_GetAgentEntityType();
long TDBC_GetLastError(HCONN conn, long* errorNo, char* buffer, long length);
HCMD TDBC_AllocCmdHandle(HCONN conn);
long TDBC_RebindCmdHandle(HCONN conn, HCMD cmd);
long TDBC_SetCmdOption(HCMD cmd, long option, const void* value);
long TDBC_Prepare(HCMD cmd, const char* text, long length);
// label NULL or TDBC_NOLABEL keeps the label; a negative number keeps that value.
long TDBC_SetColumnType(HCMD cmd, const char* name, const char* label, long type, long precision, long decimals,
                        long size);
long TDBC_GetResultNumCols(HCMD cmd);
long TDBC_GetColDesc(HCMD cmd, void* buffer, long startColumn, long lastColumn);
long TDBC_GetResultRowLen(HCMD cmd);
long TDBC_Execute(HCMD cmd);
long TDBC_GetResultNumRows(HCMD cmd);
long TDBC_GetResultRows(HCMD cmd, void* buffer, long startRow, long maxRows);
long TDBC_GetResultTime(HCMD cmd, long* time);  // time[0] seconds, time[1] milliseconds
long TDBC_FreeResults(HCMD cmd);
long TDBC_FreeCmdHandle(HCMD cmd);
long TDBC_FreeConnectHandle(HCONN conn);
long TDBC_PrepareExecCmd(HCMD cmd, const char* text, long length);
long TDBC_ExecuteExecCmd(HCMD cmd, void** data);
long TDBC_ExecuteCmd(HCONN conn, const char* text, void** dict, void** data);
long TDBC_GetCmdType(HCMD cmd);

// The command list of a connection.
void TDBC_AddCmdHandle(HCONN conn, HCMD cmd);
void TDBC_RemoveCmdHandle(HCONN conn, HCMD cmd);
