// The process-group language on any text: the name buffer is written only within its 64
// bytes, NUL-terminated, and left alone by a failure.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "nuvlang/stmt_sets.h"
#include "tsl/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  char buffer[96];
  std::memset(buffer, 'z', sizeof buffer);
  std::memcpy(buffer, "before", 7);
  const int rc = TNUV_ProcessGroupName(text.c_str(), buffer);
  for (size_t i = 64; i < sizeof buffer; ++i)
    if (buffer[i] != 'z') __builtin_trap();
  if (strnlen(buffer, 64) == 64) __builtin_trap();
  if (rc != 0 && std::strcmp(buffer, "before") != 0) __builtin_trap();
  TSL_ResetStatus(0);
  return 0;
}
