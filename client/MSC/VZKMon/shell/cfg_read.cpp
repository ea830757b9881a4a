/*
 * Reads single values and name lists from an open configuration handle through TSL_CfgRead. The
 * readers of one value return its result code, so the caller judges success, while ReadNames
 * reduces it to a bool.
 */
#include "vzkmon/cfg_read.h"

#include <algorithm>
#include <cstring>

namespace vzkmon_cfg {

long ReadText(HCFG h, const std::string& parent, const char* name, long maxChars, std::string* out) {
  out->clear();
  std::vector<char> buf(static_cast<size_t>(maxChars) + 1, 0);
  const long rc = TSL_CfgRead(h, parent.c_str(), name, T_STRING, maxChars + 1, nullptr, buf.data(), nullptr);
  // strnlen stops at the reported byte count, so text stored without a terminator still ends
  // inside the buffer.
  if (rc > 0) out->assign(buf.data(), strnlen(buf.data(), static_cast<size_t>(std::min(rc, maxChars + 1))));
  return rc;
}

long ReadLong(HCFG h, const std::string& parent, const char* name, int32_t* out) {
  int32_t v = 0;
  const long rc = TSL_CfgRead(h, parent.c_str(), name, T_LONG, 4, nullptr, &v, nullptr);
  // Any other length leaves the caller's default in place.
  if (rc == 4) *out = v;
  return rc;
}

long ReadDouble(HCFG h, const std::string& parent, const char* name, double* out) {
  double v = 0;
  const long rc = TSL_CfgRead(h, parent.c_str(), name, T_DOUBLE, 8, nullptr, &v, nullptr);
  if (rc == 8) *out = v;
  return rc;
}

bool ReadNames(HCFG h, const std::string& parent, long type, std::vector<std::string>* out) {
  out->clear();
  // A call without a buffer gives the size; a second result above it is refused.
  const long length = TSL_CfgRead(h, parent.c_str(), "", type, 0, nullptr, nullptr, nullptr);
  if (length < 0) return false;
  if (length == 0) return true;
  std::vector<char> buf(static_cast<size_t>(length), 0);
  const long rc = TSL_CfgRead(h, parent.c_str(), "", type, length, nullptr, buf.data(), nullptr);
  if (rc < 0 || rc > length) return false;
  // Names lie end to end, each closed by a zero byte, and an empty name ends the list.
  for (size_t i = 0; i < static_cast<size_t>(rc);) {
    const size_t n = strnlen(buf.data() + i, static_cast<size_t>(rc) - i);
    if (n == 0) break;
    out->emplace_back(buf.data() + i, n);
    i += n + 1;
  }
  return true;
}

}  // namespace vzkmon_cfg
