/*
 * Maps object names to small numbers and back through one table shared by the whole process. A
 * number is an index into that table; it stays valid until deleted, after which the next new name
 * may receive it.
 */
#include "tsl/objnames.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kGrowth = 50;

// Each name is its own allocation, so its text does not move when the table grows.
std::vector<std::unique_ptr<std::string>>& Table() {
  static std::vector<std::unique_ptr<std::string>> table;
  return table;
}

bool Inside(long number) { return number >= 0 && static_cast<size_t>(number) < Table().size(); }

}  // namespace

long TSL_hObjArrayResolve(const char* name) {
  if (name == nullptr) return -1;
  auto& table = Table();
  long firstFree = -1;
  // The whole table is searched before a free slot is used, since the name may stand behind a gap.
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i]) {
      if (firstFree < 0) firstFree = static_cast<long>(i);
    } else if (*table[i] == name) {
      return static_cast<long>(i);
    }
  }
  try {
    if (firstFree < 0) {
      firstFree = static_cast<long>(table.size());
      // New slots are null, which marks them as free.
      table.resize(table.size() + kGrowth);
    }
    table[static_cast<size_t>(firstFree)] = std::make_unique<std::string>(name);
  } catch (...) {
    return -1;
  }
  return firstFree;
}

const char* TSL_hObjArrayGetObjName(long number) {
  if (!Inside(number)) return TSL_OBJNAME_OUTSIDE;
  const auto& slot = Table()[static_cast<size_t>(number)];
  // Null means a free slot, as opposed to the text for a number outside the table.
  return slot ? slot->c_str() : nullptr;
}

long TSL_hObjArrayDelete(long number) {
  if (!Inside(number)) return -1;
  Table()[static_cast<size_t>(number)].reset();
  return 0;
}
