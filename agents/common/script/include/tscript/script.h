#pragma once
// The script language that judges a text (usually the output of a program an action ran)
// and reports its verdict through a few variables. Scripts are interpreted straight from
// their text, statement by statement.
#include <cstdint>

#include "tsl/log.h"

// The state of one run; TSCRIPT_run clears it first.
struct TSCRIPT_STATE {
  int32_t bSuccess;            // 1 at the start; SUCCESS sets 1, ERROR 0
  char szErrorText[256];       // ErrorText
  int32_t lActionID;           // ActionID
  int32_t lStatus;             // Status
  char szScratchString[256];   // ScratchString
  int32_t lScratchLong;        // ScratchLong
  const char* input;           // the unread rest of the input; GET moves it forward
};

// Process-wide: non-zero adds the trace of IF conditions, code dumps at errors and the
// state at the end of each run. Set it before runs start.
extern long TSCRIPT_debug;

// 0 when the script ran to its end, -1 when it ended through SUCCESS or ERROR, -2 when it
// stopped on an error (already printed). NULL input or script counts as empty.
int TSCRIPT_run(TSCRIPT_STATE* state, const char* input, const char* script);

// Prints "\nTSCRIPT: " and the code's message, the detail (when there is one) and, with the
// debug switch, the statement.
void TSCRIPT_printError(long code, const char* detail, const char* statement);

// Replaces \" \' \\ \b \n \t in place; other backslash pairs stay.
void TSCRIPT_unescape(char* text);

// The program's log, which LOG writes the status stack to (NULL: none). Process-wide.
void TSCRIPT_setLog(TSL_LOG* log);
