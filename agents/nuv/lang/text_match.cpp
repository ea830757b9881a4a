#include "text_match.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>

#include "tsl/strings.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first place of the run p (m >= 1 characters) in t, or none: candidates are the
// places where the run's first and last characters both fit, 16 at a time.
const char* FindRun(const char* t, size_t n, const char* p, size_t m) {
  if (m > n) return nullptr;
  if (m == 1) return static_cast<const char*>(std::memchr(t, p[0], n));
  const size_t last = n - m;  // the last place a run can start
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(p[0]), end = _mm_set1_epi8(p[m - 1]);
  for (; i + 15 <= last; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + m - 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, end))));
    for (; mask != 0; mask &= mask - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(t + at + 1, p + 1, m - 2) == 0) return t + at;
    }
  }
#endif
  for (; i <= last; ++i)
    if (t[i] == p[0] && t[i + m - 1] == p[m - 1] && std::memcmp(t + i + 1, p + 1, m - 2) == 0) return t + i;
  return nullptr;
}

}  // namespace

void CaseBlindLike::SetPattern(const char* pattern, size_t n) {
  const std::string_view given(pattern, n);
  for (size_t i = 0; i < used_; ++i) {
    if (kept_[i].given == given) {
      current_ = i;
      return;
    }
  }
  current_ = next_;
  next_ = (next_ + 1) % kKept;
  used_ = std::max(used_, current_ + 1);
  Pattern& k = kept_[current_];
  k.given.assign(given);
  Upper(pattern, n, k.upper);
  // The matcher reads the pattern as a C string; so is the run here.
  k.run = k.upper.size() >= 3 && k.upper.front() == '%' && k.upper.back() == '%' &&
          k.upper.find_first_of(std::string_view("%_\\\0", 4), 1) == k.upper.size() - 1;
}

bool CaseBlindLike::Matches(const char* text, size_t n) {
  if (const void* nul = std::memchr(text, '\0', n)) n = static_cast<size_t>(static_cast<const char*>(nul) - text);
  Upper(text, n, text_);
  const Pattern& k = kept_[current_];
  // After a '%' the matcher takes the first place of the run that follows; with a '%'
  // behind it, any place will do.
  if (k.run) return FindRun(text_.data(), text_.size(), k.upper.data() + 1, k.upper.size() - 2) != nullptr;
  return TSL_StringMatchesPattern(text_.c_str(), k.upper.c_str(), 1) != 0;
}

}  // namespace nuvlang
