#pragma once
// What the library counts as a bad pointer from a caller or in its own tables.
#include <cstdint>

namespace qelif {

// NULL, or a small negative value (-100..-1) that callers pass for "none" or that a failed
// call left behind.
inline bool IsBadPointer(const void* p) {
  const auto v = reinterpret_cast<intptr_t>(p);
  return p == nullptr || (v >= -100 && v <= -1);
}

}  // namespace qelif
