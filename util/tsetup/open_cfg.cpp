#include "open_cfg.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tsetup {

int ListNames(HCFG h, const std::string& key, std::vector<std::string>* names) {
  names->clear();
  // Asked for its size first, so that no list is ever cut; a list that grew in between is
  // asked for again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const long need = TSL_CfgBldNameList(h, key.c_str(), T_ANY, 0, nullptr);
    if (need < 0) return -1;
    if (need == 0) return 0;
    std::vector<char> buffer(static_cast<size_t>(need) + 1, '\0');
    const long got = TSL_CfgBldNameList(h, key.c_str(), T_ANY, static_cast<long>(buffer.size()), buffer.data());
    if (got < 0) return -1;
    if (got > static_cast<long>(buffer.size())) continue;
    const size_t end = std::min(static_cast<size_t>(got), buffer.size());
    for (size_t i = 0; i < end && buffer[i] != '\0';) {
      const size_t len = strnlen(buffer.data() + i, end - i);
      std::string n(buffer.data() + i, len);
      for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      names->push_back(std::move(n));
      i += len + 1;
    }
    return 0;
  }
  return -1;
}

int ReadString(HCFG h, const std::string& key, const char* name, std::string* out) {
  std::vector<char> buffer(static_cast<size_t>(TSL_CFG_MAXVALUE) + 1, '\0');
  const long n = TSL_CfgRead(h, key.c_str(), name, T_STRING, static_cast<long>(buffer.size()), nullptr,
                             buffer.data(), nullptr);
  if (n == -3) return 0;
  if (n < 0) return -1;
  const size_t size = std::min(static_cast<size_t>(n), buffer.size());
  out->assign(buffer.data(), strnlen(buffer.data(), size));
  return 1;
}

int ReadLong(HCFG h, const std::string& key, const char* name, int32_t def, int32_t* out) {
  int32_t value = def;
  const long n = TSL_CfgRead(h, key.c_str(), name, T_LONG, 4, &def, &value, nullptr);
  if (n < 0) return -1;
  *out = value;
  return 1;
}

bool WriteString(HCFG h, const std::string& key, const char* name, const std::string& value) {
  return TSL_CfgWrite(h, key.c_str(), name, T_STRING, static_cast<long>(value.size()), value.data()) >= 0;
}

bool WriteLong(HCFG h, const std::string& key, const char* name, int32_t value) {
  return TSL_CfgWrite(h, key.c_str(), name, T_LONG, 4, &value) >= 0;
}

}  // namespace tsetup
