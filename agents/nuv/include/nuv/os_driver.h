#pragma once
// The NUV OS data driver behind the front API (nuv/tdbc.h): pseudo tables of the host,
// matching lines of log files, process groups and the output lines of scripts.
//
// Status locations: module 35 (the driver), 35,6xx,xxx for the entry points.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "nuv/os_probes.h"
#include "nuv/tdbc.h"
#include "nuvlang/stmt_sets.h"
#include "tmsg/session.h"

// Command types (the collection's TYPE).
inline constexpr long TDBCNUV_PSEUDO = 1, TDBCNUV_LOGFILE = 10, TDBCNUV_FILEGROUP = 11, TDBCNUV_PROCMON = 12,
                      TDBCNUV_EXECSCRIPT = 14;

// The probe operations the driver takes its snapshots through (tests put failing ones in).
struct TNUV_OSPROBES {
  int (*open)(TNUV_OSCONTEXT**);
  int (*snapshot)(TNUV_OSCONTEXT*, TNUV_OSSNAPSHOT**);
  int (*freeSnapshot)(TNUV_OSSNAPSHOT*);
  int (*close)(TNUV_OSCONTEXT*);
};
// NULL: the live host's probes again. Takes effect at the next TDBC_InitEx.
void TDBCNUV_SetProbes(const TNUV_OSPROBES* probes);
// The probe context opened by TDBC_InitEx (NULL before), and its close.
TNUV_OSCONTEXT* TDBCNUV_Context();
void TDBCNUV_Close();

// A collection pass: between the two calls the pseudo-table executions share one snapshot.
void TDBCNUV_BeginPass();
void TDBCNUV_EndPass();

// What the driver takes from the agent: its name (VUV or NUV), its session (for @SYSMON)
// and its limits.
struct TDBCNUV_SETTINGS {
  std::string agentName = "NUV";
  HTSESS session = nullptr;
  long maxLogfileReadSize = 4000000;  // bytes per log-file scan; 0 or less: no bound
  long scriptTimeoutMs = 10000;       // all scripts of one execution together
  long scriptOutputMax = 1048576;     // bytes of output kept per script
  long sysmonTimeoutMs = 5000;        // the wait for the server's beat list
};
void TDBCNUV_Configure(const TDBCNUV_SETTINGS& settings);
const TDBCNUV_SETTINGS& TDBCNUV_Settings();

// The driver's command area.
struct TDBCNUV_LOGSTATE {
  uint64_t device = 0, inode = 0;  // the file read last; 0: none seen yet
  std::string tail;                // the bytes just before the saved position, when read
};
struct TDBCNUV_OSCOMMAND {
  long rowLength = 0;
  std::vector<unsigned char> rows;
  long spare1 = 0, spare2 = 0;
  int table = -1;  // the pseudo table, or kSysmon
  TNUV_LOGFILEDEF* logDef = nullptr;
  std::vector<TDBCNUV_LOGSTATE> logStates;  // one per log-file entry
  TNUV_SCRIPTDEF* scriptDef = nullptr;
  TNUV_PROCMONDEF* procDef = nullptr;
  TDBC_BINDVALUES binds;                        // placed into the parsed statements
  std::vector<std::vector<std::string>> scriptArgs;  // per script entry: its "$1", "$2" …
};

// ----- log-file lines -----
// The lines of one scan: NUL-terminated pieces of one buffer.
struct TNUV_LOGLINES {
  std::unique_ptr<char[]> text;  // the bytes read (not cleared before the read)
  std::deque<std::string> pieces;  // the parts of lines longer than the limit
  std::vector<const char*> lines;
};
inline constexpr size_t TNUV_LOGLINE_MAX = 4094;
// Reads the complete lines of fd between position and size: with maxRead above 0 and
// smaller than size − position, from the first line that begins at or after size −
// maxRead. Lines end at LF (a CR before it is dropped); a longer line than 4,094
// characters becomes several. Returns the offset just after the last complete line (the
// next scan's position; position itself when none ended), or -1 when the file cannot be
// read (errno kept).
int64_t TNUV_ReadLogLines(int fd, int64_t position, int64_t size, long maxRead, TNUV_LOGLINES& out);

// ----- commands -----
struct TNUV_RUNRESULT {
  long exitStatus = 0;
  std::vector<std::string> lines;  // at least one, empty when there was no output
  bool started = false;
  bool timedOut = false;
  bool capped = false;
};
// Runs command: through /bin/sh -c unless its first word contains ".CMD", ".BAT" or
// ".EXE" (case ignored), then from its blank-separated words. args follow as $1, $2 … of
// the shell; run from its words, a word "$N" (quoted or not) is replaced by args[N-1] and
// the args no word names follow as further arguments. Standard input is /dev/null, standard output is read
// up to outputMax bytes; at deadlineMs (the monotonic clock in ms, TNUV_MonotonicMs) or at
// the cap the process group is ended and reaped. A command that cannot start gets its
// errno as exit status and one empty line. Returns 0, or -1 when no pipe could be made.
int TNUV_RunCommand(const std::string& command, const std::vector<std::string>& args, int64_t deadlineMs,
                    size_t outputMax, TNUV_RUNRESULT& result);
int64_t TNUV_MonotonicMs();

// Places the bound values into the parsed statements: in a script's command line each value
// becomes an argument of its own ("$N" in the line, the value in area.scriptArgs), never
// text that the shell reads; in a log-file path a value must be a plain file-name word (not
// empty, no "/", no ".."); elsewhere values are the fields' text. 0, or -1 with the refusal
// pushed.
int TDBCNUV_PlaceBindValues(TDBCNUV_OSCOMMAND& area);

// The statement executions (rows appended to area.rows; the row count returned).
long TDBCNUV_RunLogFiles(TDBCNUV_OSCOMMAND& area);
long TDBCNUV_RunScripts(TDBCNUV_OSCOMMAND& area);
long TDBCNUV_RunProcMon(TDBCNUV_OSCOMMAND& area);
// The sums of a LONG or DOUBLE column over the listed rows.
long TNUV_SumColumnLong(const unsigned char* rows, long rowLength, long offset, const int32_t* list, long count);
double TNUV_SumColumnDouble(const unsigned char* rows, long rowLength, long offset, const int32_t* list, long count);
// The current @PROCESSES rows (the pass's snapshot when a pass is open): the row count.
long TDBCNUV_ProcessTable(std::vector<unsigned char>& rows);
