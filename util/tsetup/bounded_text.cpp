/*
 * Cuts texts to fixed buffers and reads decimals within 32 bits. CopyBounded relies on CutToBuffer
 * for the length, so both share one rule for where a text may end.
 */
#include "bounded_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tsetup {

std::string CutToBuffer(const std::string& text, size_t size) {
  if (size == 0) return {};
  // One byte stays free for the zero. When the text is longer, text[n] is the first byte dropped,
  // and a continuation byte there means the cut falls inside a character.
  size_t n = std::min(text.size(), size - 1);
  // Back over continuation bytes, so that a character is never split.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

void CopyBounded(char* dst, size_t size, const char* text) {
  if (dst == nullptr || size == 0) return;
  // Up to size bytes are looked at, one more than fits, so CutToBuffer can tell a text that is too
  // long. With size 4, "ab" followed by a two-byte character is cut to "ab".
  const std::string cut = CutToBuffer(text != nullptr ? std::string(text, strnlen(text, size)) : std::string(), size);
  std::memcpy(dst, cut.data(), cut.size());
  dst[cut.size()] = '\0';
}

int32_t DecimalValue(const char* text) {
  if (text == nullptr) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  for (; std::isdigit(*p); ++p) {
    v = v * 10 + (*p - '0');
    // Holding v at 2147483648 on each digit keeps the 64-bit product from overflowing, yet leaves
    // room for -2147483648; the positive side is lowered to 2147483647 at the end.
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
  }
  if (negative) return static_cast<int32_t>(-v);
  return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}

}  // namespace tsetup
