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

struct UpperTable {
  std::array<char, 256> upper;
  bool asciiOnly;  // only a to z change, as in the C locale
};

const UpperTable& Table() {
  static const UpperTable kTable = [] {
    UpperTable t{};
    t.asciiOnly = true;
    for (int c = 0; c < 256; ++c) {
      t.upper[static_cast<size_t>(c)] = static_cast<char>(std::toupper(c));
      if (t.upper[static_cast<size_t>(c)] != static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c)) t.asciiOnly = false;
    }
    return t;
  }();
  return kTable;
}

void Upper(const char* from, size_t n, std::string& to) {
  const UpperTable& table = Table();
  to.resize(n);
  char* out = to.data();
  // With only a to z changing, a loop the compiler vectorises does it.
  if (table.asciiOnly) {
    AsciiUpper(reinterpret_cast<const unsigned char*>(from), reinterpret_cast<unsigned char*>(out), n);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = table.upper[static_cast<unsigned char>(from[i])];
  }
}

inline char AsciiUpperChar(char c) {
  return static_cast<char>(c - ((static_cast<unsigned char>(c - 'a') < 26) << 5));
}

#if defined(__SSE2__)
// a to z in capitals, the other bytes as they are.
inline __m128i AsciiUpper16(__m128i v) {
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
  return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}
#endif

// The first place in t where the run p (m >= 1 characters, in capitals) stands in any case,
// with only a to z changing case; or none. Candidates are the places where the run's first
// and last characters both fit, 16 at a time.
const char* FindRun(const char* t, size_t n, const char* p, size_t m) {
  if (m > n) return nullptr;
  auto rest = [&](size_t at) {
    for (size_t j = 1; j + 1 < m; ++j)
      if (AsciiUpperChar(t[at + j]) != p[j]) return false;
    return true;
  };
  const size_t last = n - m;  // the last place a run can start
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(p[0]), end = _mm_set1_epi8(p[m - 1]);
  for (; i + 15 <= last; i += 16) {
    const __m128i a = AsciiUpper16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i)));
    const __m128i b = AsciiUpper16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + m - 1)));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, end))));
    for (; mask != 0; mask &= mask - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (rest(at)) return t + at;
    }
  }
#endif
  for (; i <= last; ++i)
    if (AsciiUpperChar(t[i]) == p[0] && AsciiUpperChar(t[i + m - 1]) == p[m - 1] && rest(i)) return t + i;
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
  const Pattern& k = kept_[current_];
  // After a '%' the matcher takes the first place of the run that follows; with a '%'
  // behind it, any place will do. Where only a to z change case, the text is searched as
  // it is.
  if (k.run && Table().asciiOnly) return FindRun(text, n, k.upper.data() + 1, k.upper.size() - 2) != nullptr;
  Upper(text, n, text_);
  return TSL_StringMatchesPattern(text_.c_str(), k.upper.c_str(), 1) != 0;
}

}  // namespace nuvlang
