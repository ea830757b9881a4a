// The log-file statement on any text.
#include "stmt_sets_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzStatement(data, size, TNUV_ParseLogFileStatement, TNUV_FreeLogFileDef, [](const TNUV_LOGFILEENTRY& e) {
    // A path of exactly TNUV_LOGPATH_MAX characters still passes; a position other than 0 or 1
    // traps.
    if (e.path.size() > TNUV_LOGPATH_MAX || (e.position != 0 && e.position != 1)) __builtin_trap();
  });
}
