// The CONDITION compiler (and the WHERE classification) on arbitrary texts: no crash, and a
// record that holds what it says.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tanalyze/rule_clauses.h"
#include "tsl/status.h"

// Compiles the input as a condition twice and aborts when a record breaks its limits, when the two
// records differ, or when a refusal leaves other than one status entry. The same text then goes
// through the WHERE classification, whose answer must lie between -1 and 1. The status stack is
// cleared after each half, so that what one run leaves cannot upset the count in the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TRULECOND r;
  std::memset(&r, 0, sizeof r);
  if (TRULECOND_Compile(text.c_str(), &r) == 0) {
    if (r.eventKind != TRULECOND_EVENT && r.eventKind != TRULECOND_SET) std::abort();
    // A zero last byte keeps the strcmp calls below inside the unit arrays.
    if (r.matchUnit[sizeof r.matchUnit - 1] != '\0' || r.resetUnit[sizeof r.resetUnit - 1] != '\0') std::abort();
    // Written as a negated range so that a NaN window, which fails both comparisons, aborts too.
    if (r.matchMode == TRULECOND_COUNT && !(r.matchWindow >= 1 && r.matchWindow <= TRULECOND_WINDOW_MAX)) std::abort();
    if (r.eventKind == TRULECOND_SET && r.resetMode == TRULECOND_COUNT &&
        !(r.resetWindow >= 1 && r.resetWindow <= TRULECOND_WINDOW_MAX)) {
      std::abort();
    }
    TRULECOND again;
    std::memset(&again, 0, sizeof again);
    if (TRULECOND_Compile(text.c_str(), &again) != 0) std::abort();
    // Doubles are compared by their bytes: equal NaNs pass, while 0 and -0 count as different.
    const bool same = r.eventKind == again.eventKind && r.matchValue == again.matchValue &&
                      r.matchMode == again.matchMode && r.resetPresent == again.resetPresent &&
                      r.resetValue == again.resetValue && r.resetMode == again.resetMode &&
                      r.skipCount == again.skipCount && std::strcmp(r.matchUnit, again.matchUnit) == 0 &&
                      std::strcmp(r.resetUnit, again.resetUnit) == 0 &&
                      std::memcmp(&r.matchThreshold, &again.matchThreshold, sizeof(double)) == 0 &&
                      std::memcmp(&r.matchWindow, &again.matchWindow, sizeof(double)) == 0 &&
                      std::memcmp(&r.resetThreshold, &again.resetThreshold, sizeof(double)) == 0 &&
                      std::memcmp(&r.resetWindow, &again.resetWindow, sizeof(double)) == 0;
    if (!same) std::abort();
  } else if (TSL_GetStatusCount() != 1) {
    std::abort();
  }
  TSL_ResetStatus(0);
  const int mode = TRULESPEC_Classify(text.c_str());
  if (mode < -1 || mode > 1) std::abort();
  TSL_ResetStatus(0);
  return 0;
}
