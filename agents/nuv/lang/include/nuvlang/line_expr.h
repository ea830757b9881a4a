#pragma once
// The line expression language: conditions and SET statements over lines of text, in four
// variants (script result, script condition, log-line result, log-line condition).
//
// lines holds lineCount texts; line n is lines[n - 1]. A condition answers its final value
// (the whole number of a LONG result, 0 for an empty text or any other type) or -1 after an
// error; a result answers 0 or -1 and changes only the fields its statements assign. An
// error pushes one status entry (return code -1, the error text) at the variant's location:
// 35500020 script result, 35450020 script condition, 35200020 log result, 35150020 log
// condition.
#include <cstdint>

struct TLINEEXPR_SCRIPTRESULT {
  char RESULTSTR1[128];
  char RESULTSTR2[128];
  double RESULTNUM1;
  double RESULTNUM2;
};

struct TLINEEXPR_LOGRESULT {
  char ERRORCODE[128];
  char ERRORLEVEL[128];
  char ERRORTEXT[128];
};

long TLINEEXPR_EvalScriptResult(const char* const* lines, long lineCount, long exitStatus, long lineNo,
                                TLINEEXPR_SCRIPTRESULT* result, const char* text);
long TLINEEXPR_EvalScriptCondition(const char* const* lines, long lineCount, long exitStatus, long lineNo,
                                   const char* text);
long TLINEEXPR_EvalLogResult(const char* const* lines, long lineCount, long lineNo, TLINEEXPR_LOGRESULT* result,
                             const char* text);
long TLINEEXPR_EvalLogCondition(const char* const* lines, long lineCount, long lineNo, const char* text);
