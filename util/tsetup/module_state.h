#pragma once
// The library's process-wide state: the page buffers, the last page result and the last
// configuration path a page or a set-up call was given. One caller thread, no locking.
#include <cstdint>

#include "tsetup.h"

namespace tsetup {

struct ModuleState {
  // The server identity page's values, kept between calls.
  char qorName[TSETUP_QORINFO_SIZE] = {};
  char qorSerial[TSETUP_QORINFO_SIZE] = {};
  char qorDomain[TSETUP_DOMAIN_SIZE] = {};
  char qorPort[TSETUP_QORINFO_SIZE] = {};
  int32_t pageResult = 0;
  char cfgPath[256] = {};
};

ModuleState& State();

// Keeps cfg as the remembered configuration path (cut to 255 bytes).
void RememberPath(const char* cfg);

}  // namespace tsetup
