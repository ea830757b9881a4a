#pragma once
// The text of a grid's sort keys: empty for none, else the count and then a column number
// and a direction (1 descending, 0 ascending) for each key, all joined by ",", such as
// "2,3,1,0,0". At most six keys.
#include <string>
#include <vector>

struct GridSortKey {
  long column = 0;
  long direction = 0;
  bool operator==(const GridSortKey&) const = default;
};

inline constexpr size_t kGridSortKeys = 6;
inline constexpr size_t kGridSortTextMax = 127;

// The keys of a text, as far as it is well formed: its first 127 characters, a count capped
// at six, then as many whole pairs as follow. *faulty tells whether any of the text was left
// unread for not following the format (pairs beyond the sixth key are dropped, not faulty).
std::vector<GridSortKey> ReadGridSort(const std::string& text, bool* faulty);
std::string WriteGridSort(const std::vector<GridSortKey>& keys);
