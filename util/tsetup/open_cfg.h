#pragma once
// A configuration database opened for one export and closed when it returns, and the whole
// reads and writes that the copies between two databases make.
#include <cstdint>
#include <string>
#include <vector>

#include "tsl/cfg.h"

namespace tsetup {

inline constexpr long kReadShared = 0;
inline constexpr long kReadWriteShared = TSL_CFG_READWRITE;
inline constexpr long kReadWriteExclusive = TSL_CFG_READWRITE | TSL_CFG_EXCLUSIVE;

inline bool Given(const char* text) { return text != nullptr && *text != '\0'; }

class OpenCfg {
 public:
  OpenCfg(const char* path, long mode) : h_(TSL_CfgOpen(path, mode)) {}
  ~OpenCfg() { Close(); }
  OpenCfg(const OpenCfg&) = delete;
  OpenCfg& operator=(const OpenCfg&) = delete;
  bool ok() const { return !TSL_CfgBadHandle(h_); }
  HCFG get() const { return h_; }
  void Close() {
    if (!TSL_CfgBadHandle(h_)) TSL_CfgClose(h_);
    h_ = nullptr;
  }

 private:
  HCFG h_;
};

// The names of every entry below key, read whole however long the list, each upper-cased.
// 0 (an empty list when the key has no entries or does not exist), or -1 when the list
// cannot be read.
int ListNames(HCFG h, const std::string& key, std::vector<std::string>* names);

// A STRING read whole (up to the database's largest value). 1 when read, 0 when missing,
// -1 on a read error or an entry of another type.
int ReadString(HCFG h, const std::string& key, const char* name, std::string* out);

// A LONG, def when missing. 1 when read or defaulted, -1 on a read error or another type.
int ReadLong(HCFG h, const std::string& key, const char* name, int32_t def, int32_t* out);

// Writes a STRING without its ending zero, or a LONG; false when the write failed.
bool WriteString(HCFG h, const std::string& key, const char* name, const std::string& value);
bool WriteLong(HCFG h, const std::string& key, const char* name, int32_t value);

}  // namespace tsetup
