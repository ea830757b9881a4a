#pragma once
// Reading the configuration database for the client objects: texts by the size the read
// gives (never trusting a terminating zero), name lists parsed within their length, and an
// open database closed when it goes out of scope.
#include <cstdint>
#include <string>
#include <vector>

#include "tsl/cfg.h"

namespace vzkmon_cfg {

class OpenCfg {
 public:
  OpenCfg(const std::string& file, long flags) : h_(TSL_CfgOpen(file.c_str(), flags)) {}
  ~OpenCfg() { Close(); }
  OpenCfg(const OpenCfg&) = delete;
  OpenCfg& operator=(const OpenCfg&) = delete;
  bool ok() const { return !TSL_CfgBadHandle(h_); }
  HCFG get() const { return h_; }
  void Close() {
    if (ok()) TSL_CfgClose(h_);
    h_ = nullptr;
  }

 private:
  HCFG h_;
};

// Reads the STRING entry parent/name of at most maxChars characters into *out (cleared
// first). Returns what TSL_CfgRead returned: the size read, -3 when missing, -8 for
// another type, -1 on an error.
long ReadText(HCFG h, const std::string& parent, const char* name, long maxChars, std::string* out);

// Reads the LONG (4 bytes) or DOUBLE (8 bytes) entry parent/name. *out changes only when
// the entry was read. Returns what TSL_CfgRead returned (as ReadText).
long ReadLong(HCFG h, const std::string& parent, const char* name, int32_t* out);
long ReadDouble(HCFG h, const std::string& parent, const char* name, double* out);

// The names of the entries of the type below parent, in the database's order. false when
// the list cannot be read (an absent key gives an empty list).
bool ReadNames(HCFG h, const std::string& parent, long type, std::vector<std::string>* out);

}  // namespace vzkmon_cfg
