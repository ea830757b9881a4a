#pragma once
// What the monitor window's classes share for run-time parameter strings: a parsed list freed
// when it goes out of scope, the first value of a key read by its size, and upper case.
#include <algorithm>
#include <cctype>
#include <string>

#include "tsl/parms.h"

namespace vzkmon_parm {

struct ParmList {
  explicit ParmList(TPARMLIST* list) : p(list) {}
  ~ParmList() {
    if (p != nullptr) TSL_ParmFree(p);
  }
  ParmList(const ParmList&) = delete;
  ParmList& operator=(const ParmList&) = delete;
  TPARMLIST* p;
};

// The first value of a key: 1 read (a key without a value reads as empty), 0 absent, -1 when
// the value cannot be read.
inline int ReadKey(const TPARMLIST* list, const char* name, std::string* out) {
  if (TSL_ParmFindParmIdx(list, name) < 0) return 0;
  const long size = TSL_ParmGetVal(list, name, 0, nullptr, 0);
  if (size <= 0) {
    out->clear();
    return 1;
  }
  std::string v(static_cast<size_t>(size), '\0');
  if (TSL_ParmGetVal(list, name, 0, v.data(), size) < 0) return -1;
  v.resize(std::min(v.find('\0'), v.size()));
  *out = v;
  return 1;
}

inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace vzkmon_parm
