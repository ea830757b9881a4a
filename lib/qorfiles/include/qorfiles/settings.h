#pragma once
// Reads of single settings: 0 read (or defaulted), -3 missing without a default, -1 failure.
#include <cstdint>

#include "tsl/cfg.h"

namespace tqor {

// out gets at most size - 1 characters and is always NUL-terminated.
long ReadStringSetting(HCFG cfg, const char* parent, const char* key, long size, const char* dflt, char* out);
long ReadLongSetting(HCFG cfg, const char* parent, const char* key, const int32_t* dflt, int32_t* out);

}  // namespace tqor
