#pragma once
// Small scanners over the texts of proc files: no locale, no allocation.
#include <cstdint>
#include <string_view>

namespace vzk::sysinfo::detail {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

inline void SkipSpaces(std::string_view s, size_t& i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
}

// The next blank-separated word from i.
inline std::string_view NextWord(std::string_view s, size_t& i) {
  SkipSpaces(s, i);
  const size_t b = i;
  while (i < s.size() && !IsSpace(s[i])) ++i;
  return s.substr(b, i - b);
}

// A decimal number without sign; false for a word that is not one (or overflows).
inline bool ToU64(std::string_view w, uint64_t& v) {
  if (w.empty()) return false;
  uint64_t r = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (r > (UINT64_MAX - d) / 10) return false;
    r = r * 10 + d;
  }
  v = r;
  return true;
}

inline bool ToI64(std::string_view w, int64_t& v) {
  bool neg = false;
  if (!w.empty() && w[0] == '-') {
    neg = true;
    w.remove_prefix(1);
  }
  uint64_t u = 0;
  if (!ToU64(w, u) || u > static_cast<uint64_t>(INT64_MAX)) return false;
  v = neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  return true;
}

// The lines of a text, one at a time.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const size_t e = text_.find('\n', pos_);
    const size_t end = e == std::string_view::npos ? text_.size() : e;
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace vzk::sysinfo::detail
