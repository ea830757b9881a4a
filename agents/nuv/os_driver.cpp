// The NUV OS data driver's entry points: connections that open nothing, commands whose
// text names a pseudo table or holds statements, and their rows.
#include "nuv/os_driver.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "nuv/os_tables.h"
#include "tmsg/message.h"
#include "tsl/clock.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/sysinfo.h"

namespace {

// Shares the table field with the numbers of TNUV_OSTableByName. ExecuteEx tests for it first,
// because TableRows would use it as an index into kSnapshotTexts.
constexpr int kSysmon = 100;

const TNUV_OSPROBES kLiveProbes = {TNUV_OSOpen, TNUV_OSSnapshot, TNUV_OSFreeSnapshot, TNUV_OSClose};
const TNUV_OSPROBES* g_probes = &kLiveProbes;
// The probes that opened g_context. TDBCNUV_SetProbes may switch g_probes later, but the context
// has to be closed by the set that made it.
const TNUV_OSPROBES* g_openedWith = nullptr;
// One context serves all connections: InitEx opens it and TDBCNUV_Close ends it, while connecting
// and disconnecting leave it alone.
TNUV_OSCONTEXT* g_context = nullptr;
TDBCNUV_SETTINGS g_settings;

// The snapshot a pass shares.
bool g_inPass = false;
// Filled by the first TakeSnapshot of a pass, not by TDBCNUV_BeginPass, and owned here until
// TDBCNUV_EndPass frees it.
TNUV_OSSNAPSHOT* g_passSnapshot = nullptr;

// Called at the start of an entry point, so that what the stack holds afterwards comes from that
// step and not from an earlier one.
void ClearError() { TSL_ResetStatus(0); }

// Null for a null command as well as for one without an area, so callers can test both cases at
// once.
TDBCNUV_OSCOMMAND* Area(HCMD cmd) { return cmd != nullptr ? static_cast<TDBCNUV_OSCOMMAND*>(cmd->driverArea) : nullptr; }

// The stack after a driver step: written and cleared after a success that left entries,
// written and kept after a failure.
void DumpStatus(bool ok) {
  if (TSL_GetStatusCount() == 0) return;
  TSL_PrintStatusToLog(TDBC_GetLog(), ok ? 2 : 1, ok ? 1 : 0);
}

struct ColSpec {
  const char* name;
  long type, size, width, format, decimals;
};

constexpr long L = TSL_TYPE_LONG, D = TSL_TYPE_DOUBLE, S = TSL_TYPE_STRING;

// Offsets aren't listed, since SetColumns adds up the sizes: Seq# starts at 32, AppName at 36, and
// a row takes 612 bytes. Code that fills rows must keep this order and these sizes.
constexpr ColSpec kLogFileCols[] = {{"Timestamp", S, 32, 32, 0, 0},    {"Seq#", L, 4, 10, 0, 0},
                                    {"AppName", S, 64, 20, 0, 0},      {"FilePath", S, 128, 32, 0, 0},
                                    {"ErrorCode", S, 128, 20, 0, 0},   {"ErrorLevel", S, 128, 20, 0, 0},
                                    {"ErrorText", S, 128, 64, 0, 0}};
// Packed without padding, 404 bytes a row. ResultNum1 starts at 64 + 64 + 4 + 128 = 260, which is
// no multiple of 8, so copy the doubles bytewise instead of pointing at them.
constexpr ColSpec kScriptCols[] = {{"AppName", S, 64, 20, 0, 0},    {"ScriptName", S, 64, 20, 0, 0},
                                   {"ExitStatus", L, 4, 10, 0, 0},  {"ResultStr1", S, 128, 30, 0, 0},
                                   {"ResultNum1", D, 8, 15, 8, 2},  {"ResultStr2", S, 128, 30, 0, 0},
                                   {"ResultNum2", D, 8, 15, 8, 2}};
constexpr ColSpec kProcMonCols[] = {{"AppName", S, 64, 20, 0, 0},
                                    {"ProcGroup", S, 64, 20, 0, 0},
                                    {"Count", L, 4, 10, 0, 0},
                                    {"MemSizeK", L, 4, 10, 0, 0},
                                    {"CPUSecs", D, 8, 10, 0, 0}};

// Descriptors lie in one byte buffer, 128 bytes each, so column 2 starts at byte 256. The pointer
// is void once the columns are assigned again or cleared.
TDICTCOL* Column(HCMD cmd, long i) { return reinterpret_cast<TDICTCOL*>(cmd->columns.data() + 128 * static_cast<size_t>(i)); }

void SetColumns(HCMD cmd, const ColSpec* cols, size_t n) {
  cmd->columns.assign(n * 128, 0);
  long offset = 0;
  for (size_t i = 0; i < n; ++i) {
    TSL_SetDictCol(Column(cmd, static_cast<long>(i)), cols[i].type, cols[i].format, cols[i].decimals, cols[i].size,
                   cols[i].width, 0, 0, offset, cols[i].name, nullptr, 0);
    offset += cols[i].size;
  }
  cmd->columnCount = static_cast<long>(n);
  Area(cmd)->rowLength = offset;
}

// Unlike SetColumns, this takes offsets and row length from the table's definition, so they may
// include gaps. They have to agree with the rows that TNUV_OSTableRows writes.
void SetTableColumns(HCMD cmd, int table) {
  const auto cols = TNUV_OSTableColumns(table);
  cmd->columns.assign(cols.size() * 128, 0);
  for (size_t i = 0; i < cols.size(); ++i)
    TSL_SetDictCol(Column(cmd, static_cast<long>(i)), cols[i].type, 0, 0, cols[i].size, cols[i].width, 0, 0,
                   cols[i].offset, cols[i].name, nullptr, 0);
  cmd->columnCount = static_cast<long>(cols.size());
  Area(cmd)->rowLength = TNUV_OSTableRowLength(table);
}

// The row length goes with the columns: GetResultRowsEx steps through the rows by it and
// SysmonRows compares it with what the server sends.
void ClearColumns(HCMD cmd) {
  cmd->columns.clear();
  cmd->columnCount = 0;
  Area(cmd)->rowLength = 0;
}

// logStates runs parallel to the entries of logDef, so neither may outlive the other. Rows and
// columns are left to the caller.
void FreeDefinitions(TDBCNUV_OSCOMMAND& a) {
  TNUV_FreeLogFileDef(&a.logDef);
  TNUV_FreeScriptDef(&a.scriptDef);
  TNUV_FreeProcMonDef(&a.procDef);
  a.logStates.clear();
  a.scriptArgs.clear();
}

// length is an upper limit; a NUL ends the text earlier. Eleven characters of blank, blank,
// "@SYSMON", CR, LF become "@SYSMON", which matters because PrepareEx compares the whole text with
// the table names.
std::string Trimmed(const char* text, long length) {
  std::string s(text, strnlen(text, static_cast<size_t>(length)));
  const char* blanks = " \t\r\n\v";
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// ----- @SYSMON -----

// The server's beat list: its dictionary and its result, or false when the server sent
// none in time (not a failure of the command).
bool AskBeatList(std::vector<unsigned char>& dict, std::vector<unsigned char>& result) {
  HTSESS s = g_settings.session;
  // A handle of -1 counts as no session, just like null.
  if (s == nullptr || s == reinterpret_cast<HTSESS>(-1)) return false;
  const TMSG_TRIPLE qor{{0, 0, 0}};
  unsigned char* d = nullptr;
  unsigned char* r = nullptr;
  long dl = 0, rl = 0;
  const int rc = TSESS_ExecuteCommand(s, &qor, "LISTBEATQORS", g_settings.sysmonTimeoutMs, &d, &dl, &r, &rl);
  // A dictionary header is the least a usable answer has. The result may be absent: SysmonColumns
  // doesn't need it, and SysmonRows checks its size itself.
  const bool ok = rc == 0 && d != nullptr && dl >= static_cast<long>(tsl::kDictHeaderSize);
  if (ok) {
    dict.assign(d, d + dl);
    if (r != nullptr) result.assign(r, r + rl);
  } else {
    TSL_LogWrite(TDBC_GetLog(), 2, "No beat list from the server (%d)", rc);
    TSL_ResetStatus(0);
  }
  // Both buffers are copied by now and belong to this function, so they are freed on success and
  // failure alike; free accepts null.
  std::free(d);
  std::free(r);
  return ok;
}

// When the server is silent the prepare still succeeds, but without columns. If a later execution
// does get rows, SysmonRows refuses them until the command is prepared again.
void SysmonColumns(HCMD cmd) {
  ClearColumns(cmd);
  std::vector<unsigned char> dict, result;
  if (!AskBeatList(dict, result)) return;
  const auto* td = reinterpret_cast<const TDICT*>(dict.data());
  const long n = tsl::DictColumnCount(td);
  // The column count comes out of the received bytes, so it is checked against their number before
  // that many descriptors are copied.
  if (n <= 0 || dict.size() < tsl::DictSize(n)) return;
  cmd->columns.assign(dict.begin() + tsl::kDictHeaderSize, dict.begin() + static_cast<long>(tsl::DictSize(n)));
  cmd->columnCount = n;
  const TDICTCOL* last = tsl::DictColumn(td, n - 1);
  // The last column marks the end of the row: at offset 60 with size 4 it gives 64.
  Area(cmd)->rowLength = tsl::ColOffset(last) + tsl::ColSize(last);
}

// Asks the server again instead of keeping the answer from the prepare, so the rows are current.
// No answer, no block and no rows all give 0; only a changed layout gives -1. Rows are taken from
// the first block alone.
long SysmonRows(HCMD cmd, TDBCNUV_OSCOMMAND& a) {
  std::vector<unsigned char> dict, result;
  if (!AskBeatList(dict, result) || result.size() < tsl::kResultHeaderSize) return 0;
  const auto* tr = reinterpret_cast<const TRESULT*>(result.data());
  if (tsl::ResultBlockCount(tr) < 1) return 0;
  const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(tr, 0);
  if (b == nullptr) return 0;
  const long rows = tsl::BlockRowCount(b), len = tsl::BlockRowLength(b);
  if (rows <= 0) return 0;
  // The caller works with the columns from the prepare. If the server's row layout has changed
  // since, those offsets would point at the wrong bytes.
  if (len != a.rowLength || cmd->columnCount == 0) {
    TSL_PushStatus(35609030, -1, 0, "Beat list rows of %ld bytes, prepared for %ld", len, a.rowLength);
    return -1;
  }
  const auto* from = tsl::BlockRows(b);
  const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(len);
  if (from + bytes > result.data() + result.size()) return 0;
  a.rows.assign(from, from + bytes);
  return rows;
}

// ----- pseudo tables -----

const char* const kSnapshotTexts[] = {"Error getting OS stats.", "Error getting OS stats for GLOBALSTATS.",
                                      "Error getting OS stats for DEVIO.", "Error getting OS stats for PROCESSORS.",
                                      "Error getting OS stats for FILESYSTEM."};

// A snapshot for one execution, or the pass's; the caller gives it back with Release.
TNUV_OSSNAPSHOT* TakeSnapshot() {
  // Within a pass, tables read from the same snapshot and so show the same moment. A failed
  // attempt isn't remembered, so the next table tries again.
  if (g_inPass && g_passSnapshot != nullptr) return g_passSnapshot;
  TNUV_OSSNAPSHOT* s = nullptr;
  if (g_context == nullptr || g_probes->snapshot(g_context, &s) != 0 || s == nullptr) return nullptr;
  if (g_inPass) g_passSnapshot = s;
  return s;
}

void Release(TNUV_OSSNAPSHOT* s) {
  // The pass's snapshot stays, since later tables of the pass still use it. Outside a pass
  // g_passSnapshot is null and the snapshot is freed at once.
  if (s != nullptr && s != g_passSnapshot) g_probes->freeSnapshot(s);
}

long TableRows(int table, TDBCNUV_OSCOMMAND& a) {
  TNUV_OSSNAPSHOT* s = TakeSnapshot();
  if (s == nullptr) {
    // The table number picks both code and text: table 2 gives 35626300 and the third text. A new
    // table needs its own entry in kSnapshotTexts.
    TSL_PushStatus(35624300 + 1000 * table, -1, 0, kSnapshotTexts[table]);
    // The status pushed above stays even when 0 is returned; DumpStatus then writes it as after a
    // success and clears it.
    if (table != TNUV_OS_PROCESSES) return -1;
    a.rows.clear();
    return 0;  // no processes, but no failure
  }
  const long n = TNUV_OSTableRows(table, s, a.rows);
  Release(s);
  return n;
}

// ----- the entry points -----

long InitEx() {
  ClearError();
  // Further calls keep the open context, so initialising twice opens nothing twice.
  if (g_context != nullptr) return 0;
  if (g_probes->open(&g_context) != 0) {
    g_context = nullptr;
    return -1;
  }
  g_openedWith = g_probes;
  return 0;
}

long AllocConnectHandleEx(HCONN conn) {
  ClearError();
  TSL_LogWrite(TDBC_GetLog(), TSL_LOG_TRACE, "%s: Allocate TDBCNUV_CONNAREA", std::string("TDBC_AllocConnectHandleEx"));
  // Comes from calloc because FreeConnectHandleEx gives it back with free; the two must change
  // together.
  void* area = std::calloc(1, 16);
  if (area == nullptr) {
    TSL_PushStatus(35603010, -1, 0, "Error allocating TDBCNUV_CONNAREA");
    return -1;
  }
  conn->driverArea = area;
  conn->driverWord1 = -1;
  conn->driverWord2 = 0;
  return 0;
}

long FreeConnectHandleEx(HCONN conn) {
  ClearError();
  TSL_LogWrite(TDBC_GetLog(), TSL_LOG_TRACE, "%s: Free TDBCNUV_CONNAREA", std::string("TDBC_FreeConnectHandleEx"));
  std::free(conn->driverArea);
  conn->driverArea = nullptr;
  return 0;
}

// There is nothing to log on to, so the three strings are ignored and the call can't fail. The
// version reported is that of the operating system.
long ConnectEx(HCONN conn, const char*, const char*, const char*) {
  ClearError();
  conn->connected = 1;
  conn->state = 1;
  std::memset(conn->version, 0, sizeof conn->version);
  TSL_GetSystemOSVer(conn->version, sizeof conn->version);
  conn->version[sizeof conn->version - 1] = '\0';
  return 0;
}

long DisconnectEx(HCONN conn) {
  ClearError();
  conn->connected = 0;
  conn->state = 2;
  std::memset(conn->version, 0, sizeof conn->version);
  return 0;
}

long PingEx(HCONN, TSL_TIME* time) {
  ClearError();
  if (time != nullptr) *time = TSL_TIME{};
  return 0;
}

// "VUV" in either case gives 7, any other agent name gives 6. The name comes from
// TDBCNUV_Configure, which therefore has to run first.
long GetAgentEntityTypeEx() {
  ClearError();
  return strcasecmp(g_settings.agentName.c_str(), "VUV") == 0 ? 7 : 6;
}

// The driver keeps no error number or text per connection. The status stack isn't cleared here, so
// the reason of a failed call can still be read from it.
long GetLastErrorEx(HCONN, long* errorNo, char* text, long length) {
  if (errorNo != nullptr) *errorNo = 0;
  if (text != nullptr && length > 0) text[0] = '\0';
  return 0;
}

long AllocCmdHandleEx(HCMD cmd) {
  ClearError();
  if (cmd == nullptr) {
    TSL_PushStatus(35605010, -1, 0, "NULL TDBC command handle passed.");
    return -1;
  }
  // The caller has to link the command to its connection before asking for the area.
  if (cmd->conn == nullptr) {
    TSL_PushStatus(35605020, -1, 0, "NULL TDBC connection handle in TDBC command structure.");
    return -1;
  }
  auto* area = new (std::nothrow) TDBCNUV_OSCOMMAND;
  if (area == nullptr) {
    TSL_PushStatus(35605030, -1, 0, "Unable to allocate OS Command Area");
    return -1;
  }
  cmd->driverArea = area;
  cmd->rowLimit = 100000;
  return 0;
}

long RebindCmdHandleEx(HCONN, HCMD) { return 0; }

long SetCmdOptionEx(HCMD cmd, long option, const void* value) {
  ClearError();
  // PrepareEx puts these values into the parsed statement, so set them before it. A null value
  // drops the earlier ones.
  if (option == TDBC_OPT_BINDVALUES) {
    TDBCNUV_OSCOMMAND* a = Area(cmd);
    if (a == nullptr) return -1;
    return tsl::NoThrow<long>(35614010, "TDBC_SetCmdOptionEx", -1, [&]() -> long {
      a->binds = value != nullptr ? *static_cast<const TDBC_BINDVALUES*>(value) : TDBC_BINDVALUES{};
      return 0;
    });
  }
  if (option != TDBC_OPT_CMDTYPE || value == nullptr) return -1;
  long type = 0;
  // value must point to a long; copying the bytes makes its alignment irrelevant.
  std::memcpy(&type, value, sizeof type);
  // Set the type before PrepareEx, which chooses the parser by it; ExecuteEx switches on the same
  // field.
  cmd->cmdType = type;
  return 0;
}

// The log files' starting positions: the end, the beginning, or (missing file) the
// beginning once it exists.
void StartLogFiles(TDBCNUV_OSCOMMAND& a) {
  // One zeroed state for each entry; a file that can't be found keeps zeros for device and inode.
  a.logStates.assign(a.logDef->entries.size(), {});
  for (size_t i = 0; i < a.logDef->entries.size(); ++i) {
    TNUV_LOGFILEENTRY& e = a.logDef->entries[i];
    struct stat st {};
    if (::stat(e.path.c_str(), &st) != 0) {
      e.position = 0;
      continue;
    }
    a.logStates[i].device = static_cast<uint64_t>(st.st_dev);
    a.logStates[i].inode = static_cast<uint64_t>(st.st_ino);
    // Until here position holds the statement's choice, afterwards a byte offset. For a file of
    // 500 bytes, 1 becomes 500 and anything else 0. Run this once per parse: a second run would
    // take the 500 for a choice and set it to 0.
    e.position = e.position == 1 ? static_cast<int64_t>(st.st_size) : 0;
  }
}

long PrepareEx(HCMD cmd, const char* text, long length) {
  ClearError();
  TDBCNUV_OSCOMMAND* a = Area(cmd);
  if (a == nullptr) {
    TSL_PushStatus(35615005, -1, 0, "NULL command area structure found in TDBC command structure.");
    DumpStatus(false);
    return -1;
  }
  return tsl::NoThrow<long>(35615040, "TDBC_PrepareEx", -1, [&]() -> long {
    // Everything from the previous statement goes before the new text is looked at, so a refused
    // prepare can't leave old rows, columns or definitions to be executed.
    cmd->resultState = 0;
    cmd->hasResults = 0;
    cmd->rowCount = 0;
    a->rows.clear();
    FreeDefinitions(*a);
    ClearColumns(cmd);
    // Means no table; ExecuteEx reports an error for a pseudo command in this state.
    a->table = -1;
    cmd->text = Trimmed(text, length);
    const char* t = cmd->text.c_str();
    int rc = 0;
    switch (cmd->cmdType) {
      case 0:
      case TDBCNUV_PSEUDO: {
        const int table = TNUV_OSTableByName(t);
        if (table >= 0) {
          SetTableColumns(cmd, table);
          a->table = table;
        } else if (strcasecmp(t, "@SYSMON") == 0) {
          a->table = kSysmon;
          SysmonColumns(cmd);
        } else {
          TSL_PushStatus(35615010, -1, 0, "Don't know how to collect '%s'", cmd->text);
          rc = -1;
        }
        // An unset type of 0 becomes pseudo only once the name is known, because ExecuteEx has no
        // case for 0 and would return no rows.
        if (rc == 0) cmd->cmdType = TDBCNUV_PSEUDO;
        break;
      }
      case TDBCNUV_LOGFILE:
        rc = TNUV_ParseLogFileStatement(t, &a->logDef);
        // Bind values need the parsed definition to go into, and StartLogFiles needs them in place
        // before it looks up the paths. Each step runs only if the one before it succeeded.
        if (rc == 0) rc = TDBCNUV_PlaceBindValues(*a);
        if (rc == 0) {
          SetColumns(cmd, kLogFileCols, std::size(kLogFileCols));
          StartLogFiles(*a);
        }
        break;
      case TDBCNUV_PROCMON:
        rc = TNUV_ParseProcMonStatement(t, &a->procDef);
        if (rc == 0) SetColumns(cmd, kProcMonCols, std::size(kProcMonCols));
        break;
      case TDBCNUV_EXECSCRIPT:
        rc = TNUV_ParseScriptStatement(t, &a->scriptDef);
        if (rc == 0) rc = TDBCNUV_PlaceBindValues(*a);
        if (rc == 0) SetColumns(cmd, kScriptCols, std::size(kScriptCols));
        break;
      default:
        break;
    }
    if (rc != 0) FreeDefinitions(*a);  // a refused statement runs nothing
    DumpStatus(rc == 0);
    return rc == 0 ? 0 : -1;
  });
}

// Returns 1 or -1, not the number of rows; that is in cmd->rowCount. The prepared definition
// stays, so a command can be executed again without a new prepare.
long ExecuteEx(HCMD cmd) {
  ClearError();
  TDBCNUV_OSCOMMAND* a = Area(cmd);
  if (a == nullptr) {
    TSL_PushStatus(35609005, -1, 0, "NULL command area structure found in TDBC command structure.");
    DumpStatus(false);
    return -1;
  }
  const long n = tsl::NoThrow<long>(35609040, "TDBC_ExecuteEx", -1, [&]() -> long {
    a->rows.clear();
    cmd->rowCount = 0;
    switch (cmd->cmdType) {
      case TDBCNUV_PSEUDO:
        if (a->table == kSysmon) return SysmonRows(cmd, *a);
        if (a->table < 0) {
          TSL_PushStatus(35609010, -1, 0, "Don't know how to collect '%s'", cmd->text);
          return -1;
        }
        return TableRows(a->table, *a);
      case TDBCNUV_LOGFILE:
        // Without a definition, as after a refused prepare, the command runs nothing and succeeds
        // with no rows. The two cases below do the same.
        return a->logDef != nullptr ? TDBCNUV_RunLogFiles(*a) : 0;
      case TDBCNUV_PROCMON:
        return a->procDef != nullptr ? TDBCNUV_RunProcMon(*a) : 0;
      case TDBCNUV_EXECSCRIPT:
        return a->scriptDef != nullptr ? TDBCNUV_RunScripts(*a) : 0;
      default:
        return 0;
    }
  });
  if (n < 0) {
    // A run may fail after adding some rows; dropping them keeps a partial result from being
    // fetched.
    a->rows.clear();
    DumpStatus(false);
    return -1;
  }
  cmd->rowCount = n;
  cmd->spare = 0;
  cmd->hasResults = 1;
  TSL_TIME now{};
  TSL_ClockNowTime(&now);
  cmd->resultSeconds = now.seconds;
  cmd->resultMilliseconds = now.milliseconds;
  // From now on SetColumnTypeEx refuses changes, until FreeResultsEx or a new prepare sets this
  // back to 0.
  cmd->resultState = 1;
  DumpStatus(true);
  return 1;
}

long GetResultRowsEx(HCMD cmd, void* buffer, long startRow, long maxRows) {
  ClearError();
  if (cmd == nullptr) {
    TSL_PushStatus(35610010, -1, 0, "NULL command handle passed.");
    return -1;
  }
  TDBCNUV_OSCOMMAND* a = Area(cmd);
  if (a == nullptr) {
    TSL_PushStatus(35610020, -1, 0, "NULL command area structure found in TDBC command structure.");
    return -1;
  }
  // An execution that found nothing ends up here too, so callers look at rowCount before they
  // fetch.
  if (a->rows.empty()) {
    TSL_PushStatus(35610030, -1, 0, "NULL results data buffer in TDBC command structure.");
    return -1;
  }
  // startRow counts from 1 and must not be lower. With 10 rows, a start at 8 and maxRows 5 give 3
  // rows; a start at 12 gives none.
  const long n = std::max(0L, std::min(cmd->rowCount - startRow + 1, maxRows));
  // Callers size the buffer by the columns' sizes (TDBC_GetResultRowLen), which an
  // override may have made smaller than the rows' own layout: never more per row than that.
  long callerLength = 0;
  for (long i = 0; i < cmd->columnCount; ++i) callerLength += std::max<int32_t>(0, tsl::ColSize(Column(cmd, i)));
  const size_t len = static_cast<size_t>(a->rowLength), step = static_cast<size_t>(callerLength);
  auto* out = static_cast<unsigned char*>(buffer);
  const unsigned char* in = a->rows.data() + static_cast<size_t>(startRow - 1) * len;
  // For log file rows of 612 bytes, an ErrorText cut from 128 to 64 makes the step 548, and each
  // row loses its last 64 bytes. Enlarged to 132 the step is 616, and the 4 extra bytes stay zero
  // from the memset.
  if (step == len) {
    std::memcpy(out, in, static_cast<size_t>(n) * len);
  } else {
    std::memset(out, 0, static_cast<size_t>(n) * step);
    for (long r = 0; r < n; ++r) std::memcpy(out + r * step, in + r * len, std::min(len, step));
  }
  // Bytes, not rows: 3 rows of 612 give 1836.
  return static_cast<long>(static_cast<size_t>(n) * step);
}

// Call it between PrepareEx, which rebuilds the columns, and ExecuteEx. Negative numbers and a
// null or TDBC_NOLABEL label leave that part unchanged. The first column whose name matches in
// either case is changed; -2 means that none did.
long SetColumnTypeEx(HCMD cmd, const char* name, const char* label, long type, long precision, long decimals,
                     long size) {
  ClearError();
  if (cmd->resultState != 0 || cmd->rowCount != 0) {
    TSL_PushStatus(35617010, -1, 0, "Can't change columns with internal data. TDBC_FreeResults must be called first!");
    return -1;
  }
  for (long i = 0; i < cmd->columnCount; ++i) {
    auto* c = reinterpret_cast<unsigned char*>(Column(cmd, i));
    if (strcasecmp(tsl::ColName(Column(cmd, i)).c_str(), name) != 0) continue;
    // Only the descriptor changes. The rows and rowLength keep the driver's own layout, and
    // GetResultRowsEx deals with the difference.
    if (type >= 0) tsl::Store32(c, 0, static_cast<int32_t>(type));
    if (precision >= 0) tsl::Store32(c, 4, static_cast<int32_t>(precision));
    if (decimals >= 0) tsl::Store32(c, 8, static_cast<int32_t>(decimals));
    if (size >= 0) tsl::Store32(c, 12, static_cast<int32_t>(size));
    if (label != nullptr && label != TDBC_NOLABEL) {
      // Without the clearing, "Total" written over "ErrorLevel" would read "TotalLevel".
      std::memset(c + tsl::kColLabelOffset, 0, tsl::kColLabelSize);
      std::memcpy(c + tsl::kColLabelOffset, label, strnlen(label, 31));
    }
    return 0;
  }
  return -2;
}

// Drops the rows but keeps columns and definitions, so the command can be executed again at once.
long FreeResultsEx(HCMD cmd) {
  ClearError();
  if (TDBCNUV_OSCOMMAND* a = Area(cmd)) {
    a->rows.clear();
    // clear alone keeps the memory allocated; this asks for it to be given back.
    a->rows.shrink_to_fit();
  }
  cmd->rowCount = 0;
  cmd->resultState = 0;
  cmd->hasResults = 0;
  cmd->spare = 0;
  return 0;
}

long FreeCmdHandleEx(HCMD cmd) {
  ClearError();
  TDBCNUV_OSCOMMAND* a = Area(cmd);
  // The definitions are reached through the area, so they go first. With driverArea set to null
  // below, a second call finds nothing left to free.
  if (a != nullptr) FreeDefinitions(*a);
  delete a;
  cmd->driverArea = nullptr;
  return 0;
}

// These two refuse without pushing a status, so a caller gets the -1 and no reason.
long PrepareExecCmdEx(HCMD, const char*, long) { return -1; }
long ExecuteExecCmdEx(HCMD, void**) { return -1; }

// Filled by position: a new or moved member of TDBC_DRIVER needs the same change here.
const TDBC_DRIVER kNuvDriver = {InitEx,          AllocConnectHandleEx, FreeConnectHandleEx, ConnectEx,
                                DisconnectEx,    PingEx,               GetAgentEntityTypeEx, GetLastErrorEx,
                                AllocCmdHandleEx, RebindCmdHandleEx,   SetCmdOptionEx,       PrepareEx,
                                SetColumnTypeEx, ExecuteEx,            GetResultRowsEx,      FreeResultsEx,
                                FreeCmdHandleEx, PrepareExecCmdEx,     ExecuteExecCmdEx};

}  // namespace

const TDBC_DRIVER* TDBC_NuvDriver() { return &kNuvDriver; }

// Only the pointer is kept, so the probes must outlive their use. Set them before InitEx, since
// snapshots go to the new set at once, even with a context opened by the old one.
void TDBCNUV_SetProbes(const TNUV_OSPROBES* probes) { g_probes = probes != nullptr ? probes : &kLiveProbes; }
TNUV_OSCONTEXT* TDBCNUV_Context() { return g_context; }

void TDBCNUV_Close() {
  // The pass's snapshot is released while its context is still open. After the close InitEx can
  // open a new context, and a second close does nothing.
  TDBCNUV_EndPass();
  if (g_context != nullptr && g_openedWith != nullptr) g_openedWith->close(g_context);
  g_context = nullptr;
  g_openedWith = nullptr;
}

void TDBCNUV_BeginPass() {
  // Ends a pass that was left open, so its snapshot is freed and the new pass can't show old
  // figures.
  TDBCNUV_EndPass();
  g_inPass = true;
}

void TDBCNUV_EndPass() {
  g_inPass = false;
  // Commands executed in the pass have their rows in buffers of their own, so those stay readable
  // after this.
  if (g_passSnapshot != nullptr) g_probes->freeSnapshot(g_passSnapshot);
  g_passSnapshot = nullptr;
}

// The settings are copied and read at each use, so a change counts from the next call on. The
// reference returned by TDBCNUV_Settings shows later changes too.
void TDBCNUV_Configure(const TDBCNUV_SETTINGS& settings) { g_settings = settings; }
const TDBCNUV_SETTINGS& TDBCNUV_Settings() { return g_settings; }

// The process table for PROCMON (shares the pass's snapshot).
long TDBCNUV_ProcessTable(std::vector<unsigned char>& rows) {
  // A temporary area, needed only because TableRows writes into one; its rows are moved out before
  // it goes. Without a snapshot the caller gets 0 and an empty table.
  TDBCNUV_OSCOMMAND a;
  const long n = TableRows(TNUV_OS_PROCESSES, a);
  rows = std::move(a.rows);
  return n;
}
