#include "text_match.h"

#include <array>
#include <cctype>

#include "tsl/strings.h"

namespace nuvlang {
namespace {

void AsciiUpper(const unsigned char* __restrict in, unsigned char* __restrict out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = in[i];
    out[i] = static_cast<unsigned char>(c - ((static_cast<unsigned char>(c - 'a') < 26) << 5));
  }
}

void Upper(const char* from, size_t n, std::string& to) {
  static const auto kUpper = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<char>(std::toupper(c));
    return t;
  }();
  // In the C locale only a to z change, which a loop the compiler vectorises can do.
  static const bool kAsciiOnly = [] {
    for (int c = 0; c < 256; ++c)
      if (kUpper[static_cast<size_t>(c)] != static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c)) return false;
    return true;
  }();
  to.resize(n);
  char* out = to.data();
  if (kAsciiOnly) {
    AsciiUpper(reinterpret_cast<const unsigned char*>(from), reinterpret_cast<unsigned char*>(out), n);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = kUpper[static_cast<unsigned char>(from[i])];
  }
}

}  // namespace

void CaseBlindLike::SetPattern(const char* pattern, size_t n) { Upper(pattern, n, pattern_); }

bool CaseBlindLike::Matches(const char* text, size_t n) {
  Upper(text, n, text_);
  return TSL_StringMatchesPattern(text_.c_str(), pattern_.c_str(), 1) != 0;
}

}  // namespace nuvlang
