/*
 * Run evaluates one text with caching off and then on, for several line numbers, and traps on a
 * difference. Once makes a single call through the entry point its variant selects and gathers the
 * results in an Outcome. Caching and the status stack are state shared between calls: Run sets the
 * first before each call, and Once clears the second after it.
 */
#pragma once
// One line expression entry point on any text, over a few fixed lines: compiled afresh and
// from the kept program, the outcome (value, record, message) must be the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "../line_expr_internal.h"
#include "tsl/status.h"

namespace lineexpr_fuzz {

using nuvlang::lineexpr::Variant;

// A record that the chosen variant does not pass on keeps its initial value, so Run can compare
// both records for every variant.
struct Outcome {
  long value = 0;
  TLINEEXPR_SCRIPTRESULT script{};
  TLINEEXPR_LOGRESULT log{};
  std::string message;
};

inline Outcome Once(Variant v, const std::string& text, long lineNo) {
  static const char* const kLines[] = {"first line", "an ERROR 42 here", "", "  padded  ", "last"};
  Outcome o;
  switch (v) {
    case Variant::kScriptResult: o.value = TLINEEXPR_EvalScriptResult(kLines, 5, 3, lineNo, &o.script, text.c_str()); break;
    case Variant::kScriptCondition: o.value = TLINEEXPR_EvalScriptCondition(kLines, 5, 3, lineNo, text.c_str()); break;
    case Variant::kLogResult: o.value = TLINEEXPR_EvalLogResult(kLines, 5, lineNo, &o.log, text.c_str()); break;
    case Variant::kLogCondition: o.value = TLINEEXPR_EvalLogCondition(kLines, 5, lineNo, text.c_str()); break;
  }
  TSL_STATUS s{};
  if (TSL_GetStatusCount() > 0) {
    TSL_GetLastStatus(&s);
    o.message = s.text;
  }
  // The message is copied before this reset, which keeps it out of the next call's outcome.
  TSL_ResetStatus(0);
  return o;
}

inline void Run(Variant v, const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (long lineNo : {1L, 2L, 6L}) {
    nuvlang::lineexpr::SetCaching(false);
    const Outcome fresh = Once(v, text, lineNo);
    nuvlang::lineexpr::SetCaching(true);
    const Outcome kept = Once(v, text, lineNo);
    if (fresh.value != kept.value || fresh.message != kept.message ||
        std::memcmp(&fresh.script, &kept.script, sizeof fresh.script) != 0 ||
        std::memcmp(&fresh.log, &kept.log, sizeof fresh.log) != 0)
      __builtin_trap();
  }
}

}  // namespace lineexpr_fuzz
