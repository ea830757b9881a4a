#pragma once
// Translation between an action's run state with its Include and Exclude condition texts
// and the flat record that the console's condition controls show: a Disable box, the event
// states set, reset and std, and time windows marked include or exclude.
#include <cstdint>

#include "tsl/cond/condlist.h"

inline constexpr long TCOND_RUN_ALWAYS = 0;
inline constexpr long TCOND_RUN_NEVER = 1;
inline constexpr long TCOND_RUN_CONDITIONAL = 2;

inline constexpr int TCOND_MAX_WINDOWS = 30;

// Start and end of a window: time marks (kind 3) of a weekday and a minute each.
struct TCONDWINDOW {
  TCONDVALUE start;
  TCONDVALUE end;
};

struct TCONDSCHEDULE {
  int32_t enabled;  // 1 for ALWAYS or CONDITIONAL, 0 for NEVER
  int32_t set;
  int32_t reset;
  int32_t std;
  TCONDWINDOW include[TCOND_MAX_WINDOWS];
  TCONDWINDOW exclude[TCOND_MAX_WINDOWS];
  int32_t includeCount;
  int32_t excludeCount;
  int32_t includeMarks[TCOND_MAX_WINDOWS];  // 1 marks a window that encoding refuses
  int32_t excludeMarks[TCOND_MAX_WINDOWS];
};

// 0 when everything was understood, else -1 (what was understood is in the record). Texts
// that do not parse leave the record untouched; windows beyond the record's 30 are refused.
int TCONDLIST_decodeIncludeExclude(long runState, const char* include, const char* exclude,
                                   TCONDSCHEDULE* record);

// 0, or -1 when a window, a state or a text could not be written (what fitted is written).
int TCONDLIST_encodeIncludeExclude(const TCONDSCHEDULE* record, long* runState, char* include,
                                   long includeLength, char* exclude, long excludeLength);
