// Action files over fuzzed action statements: whatever a statement parses to, the file text
// written for it is either refused or parses back to the very same fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nuv/actions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TNUV_ACTIONDEF* given = nullptr;
  if (TNUV_ParseActionStatement(text.c_str(), &given) != 0) {
    TSL_ResetStatus(0);
    return 0;
  }
  std::string file;
  if (TNUV_ActionFileText(*given, &file)) {
    TNUV_ACTIONDEF* back = nullptr;
    if (TNUV_ParseActionStatement(file.c_str(), &back) != 0) std::abort();
    auto same = [](const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) == 0; };
    if (!same(given->name, back->name, sizeof back->name) ||
        !same(given->description, back->description, sizeof back->description) ||
        !same(given->startVersion, back->startVersion, sizeof back->startVersion) ||
        !same(given->endVersion, back->endVersion, sizeof back->endVersion) ||
        !same(given->type, back->type, sizeof back->type) || !same(given->command, back->command, sizeof back->command) ||
        back->entity[0] != '\0')
      std::abort();
    TNUV_FreeActionDef(&back);
  }
  TSL_ResetStatus(0);
  TNUV_FreeActionDef(&given);
  return 0;
}
