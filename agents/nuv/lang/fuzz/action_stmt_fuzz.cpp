// The action statement on any text; every field of a parsed record ends within its width.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "nuvlang/action_stmt.h"
#include "tsl/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TNUV_ACTIONDEF* action = nullptr;
  if (TNUV_ParseActionStatement(text.c_str(), &action) == 0) {
    if (strnlen(action->name, sizeof action->name) == sizeof action->name ||
        strnlen(action->command, sizeof action->command) == sizeof action->command)
      __builtin_trap();
    TNUV_FreeActionDef(&action);
  } else if (action != nullptr) {
    __builtin_trap();
  }
  TSL_ResetStatus(0);
  return 0;
}
