// TQEL_GetHomePath: the installation root from HKEY_LOCAL_MACHINE\SOFTWARE\Orvalen.
#include "home_path.h"

#include <algorithm>
#include <cstring>

#include "bad_pointer.h"
#include "export_frame.h"
#include "qelif.h"
#include "vzk/registry/registry.h"

namespace qelif {

HomeRead ReadHome() {
  HomeRead r;
  const int exists = VZKREG_KeyExists(VZKREG_HKEY_LOCAL_MACHINE, kHomeKey);
  if (exists != 1) {
    r.result = HomeRead::Result::NoKey;
    r.code = exists == 0 ? VZKREG_NO_KEY : exists;
    return r;
  }
  char value[256] = {};
  long type = 0, length = 0;
  const int rc = VZKREG_QueryValue(VZKREG_HKEY_LOCAL_MACHINE, kHomeKey, kHomeValue, &type, value, 255, &length);
  if (rc != VZKREG_OK) {
    r.result = HomeRead::Result::NoValue;
    r.code = rc;
    return r;
  }
  if (type != VZKREG_SZ) {
    r.result = HomeRead::Result::NotText;
    return r;
  }
  r.home.assign(value, strnlen(value, static_cast<size_t>(length > 0 ? length : 0)));
  return r;
}

}  // namespace qelif

int32_t TQEL_GetHomePath(char* buffer, int32_t bufferSize) {
  qelif::EnsureStarted();
  qelif::ResetStatus();
  return qelif::Guarded("TQEL_GetHomePath", int32_t{-1}, [&]() -> int32_t {
    if (qelif::IsBadPointer(buffer) || bufferSize < 1) {
      TQEL_SetError(-1, "Invalid home path buffer");
      return -1;
    }
    buffer[0] = '\0';
    const qelif::HomeRead r = qelif::ReadHome();
    switch (r.result) {
      case qelif::HomeRead::Result::NoKey:
        TQEL_SetError(r.code, "Unable to open registry key %s", qelif::kHomeKey);
        return -1;
      case qelif::HomeRead::Result::NoValue:
        TQEL_SetError(r.code, "Unable to query registry value for %s\\%s", qelif::kHomeKey, qelif::kHomeValue);
        return -1;
      case qelif::HomeRead::Result::NotText:
        return -1;
      case qelif::HomeRead::Result::Ok:
        break;
    }
    const size_t n = std::min(r.home.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, r.home.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
  });
}
