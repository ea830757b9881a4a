#include "grid_sort_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// A number as atol reads it, which must have a digit; the position after its comma.
bool Number(const std::string& t, size_t* at, long* value) {
  size_t i = *at;
  const size_t end = t.find(',', i);
  const std::string piece = t.substr(i, end == std::string::npos ? std::string::npos : end - i);
  size_t j = 0;
  while (j < piece.size() && std::isspace(static_cast<unsigned char>(piece[j]))) ++j;
  if (j < piece.size() && (piece[j] == '-' || piece[j] == '+')) ++j;
  if (j >= piece.size() || !std::isdigit(static_cast<unsigned char>(piece[j]))) return false;
  *value = std::atol(piece.c_str());
  *at = end == std::string::npos ? t.size() : end + 1;
  return true;
}

}  // namespace

std::vector<GridSortKey> ReadGridSort(const std::string& full, bool* faulty) {
  std::vector<GridSortKey> keys;
  if (faulty != nullptr) *faulty = false;
  if (full.empty()) return keys;
  const std::string text = full.substr(0, kGridSortTextMax);
  size_t at = 0;
  long count = 0;
  bool whole = false;  // every key the count promises was read
  if (Number(text, &at, &count)) {
    const long n = std::min<long>(std::max(count, 0L), static_cast<long>(kGridSortKeys));
    for (long i = 0; i < n; ++i) {
      GridSortKey k;
      size_t next = at;
      if (!Number(text, &next, &k.column) || !Number(text, &next, &k.direction)) break;
      keys.push_back(k);
      at = next;
    }
    whole = static_cast<long>(keys.size()) == n;
    // Pairs beyond the sixth key are dropped by the cap, not by a fault.
    if (whole && count > n) at = text.size();
  }
  if (faulty != nullptr) *faulty = !whole || at < full.size();
  return keys;
}

std::string WriteGridSort(const std::vector<GridSortKey>& keys) {
  if (keys.empty()) return {};
  std::string s = std::to_string(keys.size());
  for (const GridSortKey& k : keys) s += "," + std::to_string(k.column) + "," + std::to_string(k.direction);
  return s;
}
