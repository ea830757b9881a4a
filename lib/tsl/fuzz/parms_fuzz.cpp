// Parameter lists and data strings come from configuration databases and messages.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "tsl/parms.h"
#include "tsl/scrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TPARMLIST* list = TSL_ParmAlloc(text.c_str());
  if (list == nullptr) return 0;

  char small[8];
  const long count = TSL_ParmGetParmCount(list);
  for (long i = 0; i <= count; ++i) {
    TSL_ParmGetParmName(list, i, small, sizeof small);
    char name[TSL_PARM_NAME_MAX + 1];
    if (TSL_ParmGetParmName(list, i, name, sizeof name) > 0) {
      if (TSL_ParmFindParmIdx(list, name) > i) __builtin_trap();  // the first of that name
      TSL_ParmGetValue(name, small, list, sizeof small);
    }
    const long values = TSL_ParmGetValCountByIdx(list, i);
    for (long v = -1; v <= values; ++v) {
      const long need = TSL_ParmGetValByIdx(list, i, v, nullptr, 0);
      TSL_ParmGetValByIdx(list, i, v, small, sizeof small);
      if (need > 0) {
        auto exact = std::make_unique<char[]>(static_cast<size_t>(need));
        TSL_ParmGetValByIdx(list, i, v, exact.get(), need);
      }
    }
  }

  // Placeholders in the same text, from the list itself.
  tsl::TStringPtr s(TString_newWithInit(text.c_str(), 0));
  TSL_ParmReplaceParmsTString(list, s.get());
  char buf[64];
  const size_t n = std::min(text.size(), sizeof buf - 1);
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  TSL_ParmReplaceParms(list, buf, sizeof buf);
  TSL_ParmFree(list);

  // Data strings, with output buffers of exactly the documented sizes.
  const size_t len = std::strlen(text.c_str());
  auto hidden = std::make_unique<char[]>(2 * len + 1);
  TSL_EncryptDataString(text.c_str(), hidden.get());
  auto revealed = std::make_unique<char[]>(len + 1);
  TSL_DecryptDataString(text.c_str(), revealed.get());
  return 0;
}
