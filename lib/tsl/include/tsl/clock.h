#pragma once
// The wall clock of agents and the libraries they link (data stores among them).
//
// One mechanism moves it for tests: an offset in seconds added to the real time. A process
// sets it with TSL_ClockSetOffset; a program started by a test takes it from the file that
// VZK_CLOCK_OFFSET_FILE names (one decimal number of seconds, re-read whenever the file
// changes), so a test can move the clock of a running agent by writing a new file and
// renaming it over the old one.
// Without either, the clock is the system's real time.
#include <cstdint>

#include "tsl/times.h"

// Seconds since 1970 (UTC), 64-bit.
int64_t TSL_ClockNow();
// The same with milliseconds, in a TSL_TIME; returns out.
TSL_TIME* TSL_ClockNowTime(TSL_TIME* out);
// Sets the in-process offset (seconds); it replaces any offset read from the file.
void TSL_ClockSetOffset(int64_t seconds);
// The offset in use now.
int64_t TSL_ClockOffset();
