// The two wildcard matchers. Both walk pattern and text once: after a "many" wildcard only
// the first occurrence of the literal run that follows is tried, never a later one.
#include <cctype>
#include <string>
#include <string_view>

#include "tsl/strings.h"

namespace {

struct Wildcards {
  char many;  // any run of characters, also none
  char one;   // exactly one character
};

constexpr char kEscape = '\\';

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool Matches(std::string_view text, std::string_view pat, Wildcards w) {
  size_t t = 0;
  size_t p = 0;
  // Reads one literal at pat[p] (an escape pair or a plain character) and moves past it.
  // False when the escape is one that matches nothing.
  auto literal = [&](char& out) {
    if (pat[p] != kEscape) {
      out = pat[p++];
      return true;
    }
    if (p + 1 >= pat.size()) return false;
    const char next = pat[p + 1];
    if (next != w.many && next != w.one && next != kEscape) return false;
    out = next;
    p += 2;
    return true;
  };

  while (p < pat.size()) {
    const char c = pat[p];
    if (c == w.many) {
      ++p;
      if (p == pat.size()) return true;
      if (t == text.size()) continue;
      while (p < pat.size() && (pat[p] == w.many || pat[p] == w.one)) ++p;
      if (p == pat.size()) return true;
      std::string run;
      while (p < pat.size() && pat[p] != w.many && pat[p] != w.one) {
        char lit;
        if (!literal(lit)) return false;
        run += lit;
      }
      const size_t at = text.find(run, t);
      if (at == std::string_view::npos) return false;
      t = at + run.size();
    } else if (c == w.one) {
      if (t == text.size()) return false;
      ++t;
      ++p;
    } else {
      char lit;
      if (!literal(lit)) return false;
      if (t == text.size() || text[t] != lit) return false;
      ++t;
    }
  }
  return t == text.size();
}

int Match(const char* text, const char* pattern, int caseSensitive, Wildcards w) {
  if (text == nullptr || pattern == nullptr) return 0;
  if (caseSensitive) return Matches(text, pattern, w) ? 1 : 0;
  return Matches(Upper(text), Upper(pattern), w) ? 1 : 0;
}

}  // namespace

int TSL_StringMatchesPattern(const char* text, const char* pattern, int caseSensitive) {
  return Match(text, pattern, caseSensitive, Wildcards{'%', '_'});
}

int TSL_FilenameMatchesPattern(const char* text, const char* pattern, int caseSensitive) {
  return Match(text, pattern, caseSensitive, Wildcards{'*', '?'});
}
