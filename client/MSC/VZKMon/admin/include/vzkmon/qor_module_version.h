#pragma once
// One row of a QOR's GETVERSIONS: a module (the QOR itself or one of its agents) and its
// version.
#include <cstdint>
#include <string>

struct QorModuleVersion {
  std::string moduleName;
  int32_t major = 0;
  int32_t minor = 0;
  int32_t revision = 0;
  int32_t build = 0;
};
