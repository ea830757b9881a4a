// Name lists read whole: the buffer grows until the list fits.
#include "nuv/cfg_names.h"

#include <cstring>

#include "tsl/status.h"

bool TNUV_CfgNames(HCFG cfg, const std::string& parent, long type, std::vector<std::string>& names) {
  names.clear();
  try {
    std::vector<char> buffer(1024);
    for (;;) {
      const long size = static_cast<long>(buffer.size());
      const long n = TSL_CfgBldNameList(cfg, parent.c_str(), type, size, buffer.data());
      if (n == 0 || n == -3) return true;
      if (n < 0) return false;
      if (n > size) {
        // A database value is bounded, but a name list is not: never stop at a cut.
        if (buffer.size() >= (size_t{1} << 28)) {
          TSL_PushStatus(10000090, -1, 0, "Name list under %s too long", parent);
          return false;
        }
        buffer.assign(buffer.size() * 4, '\0');
        continue;
      }
      for (long at = 0; at < n && buffer[static_cast<size_t>(at)] != '\0';) {
        const char* name = buffer.data() + at;
        const size_t len = strnlen(name, static_cast<size_t>(n - at));
        names.emplace_back(name, len);
        at += static_cast<long>(len) + 1;
      }
      return true;
    }
  } catch (...) {
    TSL_PushStatus(10000090, -1, 0, "Out of memory reading the names under %s", parent);
    return false;
  }
}
