// Reading the server's settings from its configuration database.
#include "qorfiles/settings.h"

#include <cstring>

namespace tqor {

// Needs size of at least 1, because the last byte is always set to NUL. A return of -3 passes
// through, other negatives become -1, and the rest give 0.
long ReadStringSetting(HCFG cfg, const char* parent, const char* key, long size, const char* dflt, char* out) {
  std::memset(out, 0, static_cast<size_t>(size));
  const long rc = TSL_CfgRead(cfg, parent, key, T_STRING, size, dflt, out, nullptr);
  out[size - 1] = '\0';
  if (rc == -3) return -3;
  return rc < 0 ? -1 : 0;
}

long ReadLongSetting(HCFG cfg, const char* parent, const char* key, const int32_t* dflt, int32_t* out) {
  int32_t v = 0;
  const long rc = TSL_CfgRead(cfg, parent, key, T_LONG, 4, dflt, &v, nullptr);
  if (rc == -3) return -3;
  // On failure the caller's value stays untouched.
  if (rc < 0) return -1;
  *out = v;
  return 0;
}

}  // namespace tqor
