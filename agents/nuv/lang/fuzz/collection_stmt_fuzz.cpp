// The collection statement on any text, checked against an entity of version 5.0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "nuvlang/collection_stmt.h"
#include "tsl/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TSL_ENTITY entity{};
  std::snprintf(entity.version, sizeof entity.version, "5.0");
  entity.type = TSL_ENT_NUV;
  TNUV_COLLDEF def;
  // A failed parse may leave def partly filled, so its fields are checked only after success.
  if (TNUV_ParseCollectionStatement(&def, &entity, text.c_str()) == 0) {
    // The length counts one more than the characters: a command "abc" must give 4.
    if (def.commandLength != static_cast<int32_t>(def.command.size() + 1)) __builtin_trap();
    // Merging goes by the row-id columns, so both texts must agree.
    if (def.merge && def.merge->keys != def.rowId) __builtin_trap();
  }
  TSL_ResetStatus(0);
  return 0;
}
