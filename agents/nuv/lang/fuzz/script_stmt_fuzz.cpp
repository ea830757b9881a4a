// The script statement on any text.
#include "stmt_sets_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzStatement(data, size, TNUV_ParseScriptStatement, TNUV_FreeScriptDef, [](const TNUV_SCRIPTENTRY& e) {
    // Both limits are inclusive: a text of exactly the maximum length passes, one character more
    // traps.
    if (e.commandLine.size() > TNUV_COMMANDLINE_MAX || e.scriptName.size() > TNUV_SCRIPTNAME_MAX) __builtin_trap();
  });
}
