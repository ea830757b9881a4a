#pragma once
// What the administration files share: keyword matching and word reading.
#include <cstring>
#include <string>

#include "tsl/strings.h"

namespace talerter {

// Whether word stands for keyword: a beginning of it, case ignored, at least min long.
inline bool KeywordFits(const std::string& word, const char* keyword, size_t min) {
  const size_t n = std::strlen(keyword);
  if (word.size() < min || word.size() > n) return false;
  return word.empty() || TSL_strncmpi(word.c_str(), keyword, static_cast<long>(word.size())) == 0;
}

// The next word of *p after blanks, ended by a blank or one of ends; *p moves to its end.
inline std::string NextWord(const char** p, const char* ends = "") {
  const char* s = *p != nullptr ? *p : "";
  while (*s == ' ' || *s == '\t') ++s;
  const char* e = s;
  while (*e != '\0' && *e != ' ' && *e != '\t' && std::strchr(ends, *e) == nullptr) ++e;
  *p = e;
  return std::string(s, static_cast<size_t>(e - s));
}

inline std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace talerter
