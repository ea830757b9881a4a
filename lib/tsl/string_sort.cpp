// Sorting of NUL-separated string lists in place.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tsl/strings.h"

int TSL_SortStringList(char* list, long length, long order, long caseSensitive) {
  if (list == nullptr || length <= 0) return 0;
  // The work area is bounded: what does not fit in it is not sorted and stays in place.
  const size_t area = static_cast<size_t>(std::min(length, TSL_SORT_MAX_BYTES));
  std::vector<size_t> starts;
  size_t used = 0;
  while (used < area && starts.size() < static_cast<size_t>(TSL_SORT_MAX_STRINGS)) {
    if (list[used] == '\0') break;  // an empty string ends the list
    const size_t n = strnlen(list + used, area - used);
    if (n == area - used) break;  // not terminated within the area
    starts.push_back(used);
    used += n + 1;
  }
  if (starts.size() < 2) return 0;

  const std::string work(list, used);
  const bool ascending = order == 0 || order == 1;
  auto compare = [&](size_t a, size_t b) {
    const char* x = work.c_str() + a;
    const char* y = work.c_str() + b;
    const int c = caseSensitive ? std::strcmp(x, y) : TSL_strcmpi(x, y);
    return ascending ? c < 0 : c > 0;
  };
  std::stable_sort(starts.begin(), starts.end(), compare);

  char* out = list;
  for (size_t s : starts) {
    const size_t n = std::strlen(work.c_str() + s) + 1;
    std::memcpy(out, work.c_str() + s, n);
    out += n;
  }
  return 0;
}
