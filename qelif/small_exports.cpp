// The exports that need none of the frame: a sleep and the key test.
#include "qelif.h"
#include "tsl/progparms.h"

int32_t TQEL_SleepMS(int32_t milliseconds) { return TSL_SleepMS(milliseconds); }

int32_t TQEL_kbhit(void) { return TSL_kbhit(); }
