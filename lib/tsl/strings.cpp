/*
 * Compares, trims, justifies and splits terminated strings, and compares typed values held in raw
 * memory. The editing functions change the caller's buffer in place, and the two that justify can
 * lengthen the text, so they need width + 1 bytes. The token functions leave their input alone,
 * copy a token out and return the place to go on from, so a caller loops by passing the result
 * back in until it points at the terminator. Case is folded one byte at a time under the current C
 * locale, so characters of several bytes are not handled as units.
 */
#include "tsl/strings.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

// Limits TSL_strcmpi: strings that agree in their first 1000000 characters count as equal.
constexpr long kMaxCompareChars = 1000000;

// toupper is defined only for EOF and unsigned char values, and a plain char above 127 may be
// negative.
int Upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

// memcmp and strcmp promise only the sign of their result; this brings it to -1, 0 or 1.
int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

template <class T>
T ReadValue(const void* p) {
  T v;
  // Copying the bytes means that p need not be aligned for T, as with a field inside a packed
  // record.
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A value narrower than its type (a damaged header can say so) is compared as bytes
// rather than read past its end; a size of 0 or less means "the type's own width".
template <class T>
int CompareNumbers(const void* a, const void* b, long size) {
  if (size > 0 && static_cast<unsigned long>(size) < sizeof(T)) {
    return Sign(std::memcmp(a, b, static_cast<size_t>(size)));
  }
  const T x = ReadValue<T>(a);
  const T y = ReadValue<T>(b);
  if (x < y) return -1;
  if (y < x) return 1;
  return 0;  // equal, or unordered floating values
}

bool IsDelimiter(char c, const char* delimiters) {
  // strchr also finds the terminator of delimiters, so '\0' is ruled out first. Otherwise the
  // loops that skip delimiters would run past the end of the text.
  return c != '\0' && delimiters != nullptr && std::strchr(delimiters, c) != nullptr;
}

bool NoText(const char* text) {
  // A pointer value of -1 also stands for no text, so it must be tested before *text is read.
  return text == nullptr || text == reinterpret_cast<const char*>(-1) || *text == '\0';
}

void ClearToken(char* token, long size) {
  if (token != nullptr && size > 0) token[0] = '\0';
}

}  // namespace

int TSL_Compare(const void* a, const void* b, long type, long size) {
  // A null on either side gives 0, which a caller cannot tell from equal values.
  if (a == nullptr || b == nullptr) return 0;
  switch (type) {
    case 3:   // LONG
    case 10:  // TIME_T
      return CompareNumbers<int32_t>(a, b, size);
    case 5:
      return CompareNumbers<float>(a, b, size);
    case 6:
      return CompareNumbers<double>(a, b, size);
    case 11: {
      if (size <= 0) return 0;
      // strncmp stops at a terminator, so bytes after it in a fixed-width field do not affect the
      // order.
      return Sign(std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b),
                               static_cast<size_t>(size)));
    }
    // Little-endian integers compared as raw bytes would sort 256 before 1.
    case 1:
      if (size == 2) return CompareNumbers<int16_t>(a, b, size);
      break;
    case 2:
      if (size == 2) return CompareNumbers<uint16_t>(a, b, size);
      break;
    case 4:
      if (size == 4) return CompareNumbers<uint32_t>(a, b, size);
      break;
    default:
      break;
  }
  if (size <= 0) return 0;
  // Other types, and integers whose size is not their usual width, are ordered by their bytes
  // taken as unsigned.
  return Sign(std::memcmp(a, b, static_cast<size_t>(size)));
}

int TSL_strncmpi(const char* a, const char* b, long n) {
  if (a == nullptr || b == nullptr) return 0;
  for (long i = 0; i < n; ++i) {
    const int x = Upper(a[i]);
    const int y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
    // Both strings end here, since x equals y; going on would read past their terminators.
    if (x == 0) break;
  }
  return 0;
}

int TSL_strcmpi(const char* a, const char* b) { return TSL_strncmpi(a, b, kMaxCompareChars); }

const char* TSL_stristr(const char* text, const char* part) {
  if (text == nullptr || part == nullptr) return nullptr;
  if (*part == '\0') return text;
  const size_t n = std::strlen(part);
  for (const char* p = text; *p != '\0'; ++p) {
    // A part longer than the rest of text differs at the terminator of text, so the comparison
    // stops there.
    if (Upper(*p) == Upper(*part) && TSL_strncmpi(p, part, static_cast<long>(n)) == 0) return p;
  }
  return nullptr;
}

char* TSL_stristr(char* text, const char* part) {
  return const_cast<char*>(TSL_stristr(static_cast<const char*>(text), part));
}

namespace {
// A qsort comparator receives the address of an array element. The element is itself a char
// pointer, hence the extra step.
const char* Deref(const void* p) { return *static_cast<const char* const*>(p); }
int ByteOrder(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  return Sign(std::strcmp(a, b));
}
}  // namespace

int TSL_ptrstrcmp(const void* a, const void* b) { return ByteOrder(Deref(a), Deref(b)); }
int TSL_ptrstrcmpi(const void* a, const void* b) { return TSL_strcmpi(Deref(a), Deref(b)); }
// Swapping the arguments gives descending order.
int TSL_ptrstrcmpd(const void* a, const void* b) { return ByteOrder(Deref(b), Deref(a)); }
int TSL_ptrstrcmpdi(const void* a, const void* b) { return TSL_strcmpi(Deref(b), Deref(a)); }

char* TSL_StrUp(char* s) {
  if (s == nullptr) return s;
  for (char* p = s; *p != '\0'; ++p) *p = static_cast<char>(Upper(*p));
  return s;
}

char* TSL_StrDown(char* s) {
  if (s == nullptr) return s;
  for (char* p = s; *p != '\0'; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return s;
}

long TSL_TrimSpaces(char* s) {
  if (s == nullptr) return -1;
  size_t len = std::strlen(s);
  while (len > 0 && s[len - 1] == ' ') --len;
  size_t start = 0;
  while (start < len && s[start] == ' ') ++start;
  // The two ranges can overlap, which memmove allows and memcpy does not. For "  ab " the end
  // moves from 5 to 4 and start to 2, so "ab" is kept and 2 is returned.
  std::memmove(s, s + start, len - start);
  s[len - start] = '\0';
  return static_cast<long>(len - start);
}

// The set is a list of single characters in no special order, not a string to match. The result is
// 0 whether or not something was trimmed.
int TSL_TrimWS(char* s, const char* set) {
  if (s == nullptr || *s == '\0' || set == nullptr) return 0;
  size_t len = std::strlen(s);
  while (len > 0 && IsDelimiter(s[len - 1], set)) --len;
  size_t start = 0;
  while (start < len && IsDelimiter(s[start], set)) ++start;
  std::memmove(s, s + start, len - start);
  s[len - start] = '\0';
  return 0;
}

int TSL_StripZeroes(char* s) {
  if (s == nullptr) return 0;
  const char* point = std::strchr(s, '.');
  if (point == nullptr) return 0;
  // 1.50e10 is not 1.5e1: only plain decimals lose their zeroes.
  if (std::strpbrk(point, "eE") != nullptr) return 0;
  size_t len = std::strlen(s);
  while (len > 1 && (s[len - 1] == '0' || s[len - 1] == ' ')) --len;
  // The scan above cannot pass the point, so zeroes before it are kept: "100.00" shrinks to "100."
  // and loses its point here. "12.500" stops at "12.5".
  if (len > 1 && s[len - 1] == '.') --len;
  s[len] = '\0';
  return 0;
}

int TSL_RJust(char* s, long width) {
  if (s == nullptr || width < 0) return -1;
  const size_t w = static_cast<size_t>(width);
  size_t len = std::strlen(s);
  while (len > 0 && s[len - 1] == ' ') --len;
  if (len >= w) {
    // Text that is too long keeps its right end: "12345" at width 3 becomes "345".
    std::memmove(s, s + (len - w), w);
  } else {
    // The text must move before the blanks are written, or they would overwrite its start. "ab" at
    // width 5 gets three blanks in front.
    std::memmove(s + (w - len), s, len);
    std::memset(s, ' ', w - len);
  }
  s[w] = '\0';
  return 0;
}

int TSL_LJust(char* s, long width) {
  if (s == nullptr || width < 1) return -1;
  const size_t w = static_cast<size_t>(width);
  size_t start = 0;
  while (s[start] == ' ') ++start;
  size_t len = std::strlen(s + start);
  // Here the left end is kept, so "12345" at width 3 becomes "123".
  if (len > w) len = w;
  std::memmove(s, s + start, len);
  std::memset(s + len, ' ', w - len);
  s[w] = '\0';
  return 0;
}

int TSL_StripCRLFFromString(char* s) {
  if (s == nullptr) return -1;
  for (char* p = s; *p != '\0'; ++p) {
    // Each character becomes a blank and none is removed, so the length stays the same and a CR LF
    // pair leaves two blanks.
    if (*p == '\r' || *p == '\n') *p = ' ';
  }
  return 0;
}

long TSL_StripCurlyBraces(char* s) {
  if (s == nullptr) return -1;
  size_t len = std::strlen(s);
  size_t start = 0;
  // Takes off one outer pair per pass: "{{a}}" becomes "a" and 1 is returned. Only the two end
  // characters are looked at, so "{a}{b}" becomes "a}{b".
  while (len - start >= 2 && s[start] == '{' && s[len - 1] == '}') {
    ++start;
    --len;
  }
  std::memmove(s, s + start, len - start);
  s[len - start] = '\0';
  return static_cast<long>(len - start);
}

int TSL_ConvertPathSlashes(char* s, long /*size*/) {
  if (s == nullptr) return 0;
  for (char* p = s; *p != '\0'; ++p) {
    if (*p == '\\') *p = '/';
  }
  return 0;
}

// Adding 3 before the division rounds up to a multiple of 4: 5 gives 8, while 8 stays 8.
long TSL_WordAlignSize(long n) { return (n + 3) / 4 * 4; }

// A run of delimiters counts as one, so "a,,b" split at commas gives "a" and a pointer to "b",
// with no empty token between them.
const char* TSL_StrGetTok(const char* text, char* token, const char* delimiters, long size) {
  ClearToken(token, size);
  if (NoText(text)) return text;
  const char* p = text;
  while (IsDelimiter(*p, delimiters)) ++p;
  long n = 0;
  for (; *p != '\0' && !IsDelimiter(*p, delimiters); ++p) {
    // Characters that do not fit are dropped, but p still runs to the end of the token. With size
    // 4, "hello" gives "hel" and the next call starts after the whole word.
    if (token != nullptr && n < size - 1) token[n++] = *p;
  }
  if (token != nullptr && size > 0) token[n] = '\0';
  while (IsDelimiter(*p, delimiters)) ++p;
  return p;
}

// Works like TSL_StrGetTok, except that a token too long for the buffer is handed out in pieces.
// start receives the place in text where the piece begins, or text itself when there is none.
const char* TSL_StrGetTokEx(const char* text, char* token, const char* delimiters, long size,
                            const char** start) {
  if (start != nullptr) *start = text;
  if (NoText(text)) {
    ClearToken(token, size);
    return text;
  }
  const char* p = text;
  while (IsDelimiter(*p, delimiters)) ++p;
  if (start != nullptr) *start = p;
  // Without room for one character the remainder could never be taken; skip it whole so
  // that a caller's loop still advances.
  if (token == nullptr || size < 2) return TSL_StrGetTok(p, token, delimiters, size);
  long n = 0;
  for (; *p != '\0' && !IsDelimiter(*p, delimiters); ++p) {
    // The buffer is full with more of the token to come, so p is returned in the middle of it.
    // With size 4, "abcdef" gives "abc" and on the next call "def".
    if (n == size - 1) {
      token[n] = '\0';
      return p;
    }
    token[n++] = *p;
  }
  token[n] = '\0';
  while (IsDelimiter(*p, delimiters)) ++p;
  return p;
}

const char* TSL_StrGetTokIdx(long index, const char* text, char* token, const char* delimiters,
                             long size) {
  ClearToken(token, size);
  const char* p = text;
  // The index counts from 0, and each pass overwrites the token before it. Past the last token the
  // text is at its end, so token is left empty; a negative index makes no pass and returns text.
  for (long i = 0; i <= index; ++i) p = TSL_StrGetTok(p, token, delimiters, size);
  return p;
}

// Measures the first token without copying it and stops at max. The terminator is not counted, so
// a buffer for the token needs one byte more.
long TSL_StrGetTokLength(const char* text, const char* delimiters, long max) {
  if (NoText(text)) return 0;
  const char* p = text;
  while (IsDelimiter(*p, delimiters)) ++p;
  long n = 0;
  while (n < max && p[n] != '\0' && !IsDelimiter(p[n], delimiters)) ++n;
  return n;
}

const char* TSL_FindPreviousNonTokenChar(const char* p, const char* delimiters, long count) {
  if (p == nullptr) return nullptr;
  // The character at p is not tested, and count is one more than the number looked at: 4 covers
  // p[-1] to p[-3]. The caller must make sure that they lie in the same buffer, since the start of
  // the text is not known here.
  for (long i = 1; i < count; ++i) {
    if (!IsDelimiter(p[-i], delimiters)) return p - i;
  }
  return nullptr;
}
