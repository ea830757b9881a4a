#pragma once
// The two clauses of a rule besides its WHERE expression's evaluation:
//
// WHERE classification: the clause is read with the column-expression grammar alone (nothing
// evaluated) and is uni-row when it names no plain column (key.column references and
// constants only: one value for the whole result), multi-row when it names plain columns
// only (one value per row); both kinds together are refused.
//
// CONDITION language (keywords in any case; blanks, line ends and /* */ comments separate
// tokens; a number is an optional sign, digits and an optional decimal part, or a point and
// digits; a word is a letter followed by letters and digits):
//   condition  := test [skip] | SET test [RESET test] [skip]
//   test       := truth n OF m [TIMES] | truth FOR d [unit]
//   truth      := TRUE | IF TRUE | FALSE | IF FALSE
//   skip       := SKIP n | SKIP FIRST
// n OF m: at least n hits among the m newest samples; FOR d: hits without a break for the
// duration d (seconds, or the unit's minutes or hours: its first three letters "min", "hou").
//
// Both parsers keep their state on the caller's stack, yet the analyzer calls them from its
// one thread only.
#include <cstdint>

// Row modes of a WHERE clause.
inline constexpr int TRULESPEC_UNIROW = 0;
inline constexpr int TRULESPEC_MULTIROW = 1;

// Modes of a test.
inline constexpr int32_t TRULECOND_TIME = 0;   // FOR d
inline constexpr int32_t TRULECOND_COUNT = 1;  // n OF m
// Event kinds.
inline constexpr int32_t TRULECOND_EVENT = 0;  // a plain event (notify type 1)
inline constexpr int32_t TRULECOND_SET = 1;    // a set event (notify type 2), reset later (3)

inline constexpr int TRULECOND_UNIT_MAX = 31;         // characters of a unit word
inline constexpr double TRULECOND_WINDOW_MAX = 100000;  // samples one test may look at

// A compiled CONDITION. Thresholds and windows are as written (n and m, or d and nothing);
// the activation of a rule turns a time test's duration into seconds and sets its window.
struct TRULECOND {
  int32_t eventKind;      // TRULECOND_EVENT or TRULECOND_SET
  int32_t matchValue;     // 1 TRUE, 0 FALSE: the WHERE result that counts as a hit
  int32_t matchMode;      // TRULECOND_COUNT or TRULECOND_TIME
  double matchThreshold;  // n, or d
  double matchWindow;     // m, or (time mode) set on activation
  char matchUnit[32];     // the unit word after d, when given
  int32_t resetPresent;   // 1 when the text has a RESET part
  int32_t resetValue;
  int32_t resetMode;
  double resetThreshold;
  double resetWindow;
  char resetUnit[32];
  int32_t skipCount;  // n of SKIP n, 1 for SKIP FIRST, 0 without
};

// TRULESPEC_UNIROW, TRULESPEC_MULTIROW, or -1 after pushing 8100020 with the parser's message
// or "Multi-row and Uni-row specifications cannot coexist in the same where clause!".
int TRULESPEC_Classify(const char* where);

// 0 with the record in *out, or -1 with *out untouched after pushing 8100010 "Rule Error:%s"
// (a test that cannot hold a sample, a window beyond TRULECOND_WINDOW_MAX, a unit word
// longer than TRULECOND_UNIT_MAX) or 8100020 "Syntax Error(%d,%d):%s" (line, column of the
// token, and "Missing %s", "Unexpected %s" with a keyword or number/word/eof, "Unexpected
// '%c'" or "Unexpected input"). A set event without RESET gets the default reset: the other
// truth value, the same mode, max(n - 1, 1) of m, or the same duration and unit.
int TRULECOND_Compile(const char* text, TRULECOND* out);
