// Wide texts are the UTF-8 texts as wchar_t, whatever the locale.
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <cwchar>

#include "twin_internal.h"

namespace twin {

// Decodes and encodes UTF-8 with bit operations, one wchar_t per code point, and copies results
// into malloc'd C strings. Both converters refuse surrogates and values above 0x10FFFF, so a text
// that one accepts can be turned back by the other. After invalid input the output keeps the part
// converted so far, so the result must be tested before the output is used. The TUNI functions
// answer null for null input, invalid text and failed allocation alike.
bool ToWide(const char* text, std::wstring* out) {
  if (text == nullptr) return false;
  out->clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    uint32_t c = *p;
    int more = 0;
    // The smallest value that needs this many bytes: C0 80 decodes to 0, which is below 0x80, and
    // is refused.
    uint32_t least = 0;
    if (c < 0x80) {
      more = 0;
    } else if ((c & 0xE0) == 0xC0) {
      c &= 0x1F, more = 1, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      c &= 0x0F, more = 2, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      c &= 0x07, more = 3, least = 0x10000;
    } else {
      return false;
    }
    ++p;
    for (int i = 0; i < more; ++i, ++p) {
      // The closing NUL fails this test too, so a sequence cut short by the end of the text stops
      // here and p does not run past it.
      if ((*p & 0xC0) != 0x80) return false;
      // C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
      c = (c << 6) | (*p & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not texts.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    out->push_back(static_cast<wchar_t>(c));
  }
  return true;
}

bool ToUtf8(const wchar_t* text, std::string* out) {
  if (text == nullptr) return false;
  out->clear();
  for (const wchar_t* p = text; *p != 0; ++p) {
    // Unsigned, so a negative wchar_t turns into a huge value and fails the range test.
    const auto c = static_cast<uint32_t>(*p);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

std::string Shown(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  std::string s;
  if (ToUtf8(text, &s)) return s;
  // ToUtf8 may have left a converted start in s, which the loop would otherwise repeat.
  s.clear();
  for (const wchar_t* p = text; *p != 0; ++p) s.push_back(static_cast<uint32_t>(*p) < 0x80 ? static_cast<char>(*p) : '?');
  return s;
}

wchar_t* NewWide(const std::wstring& text) {
  auto* w = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
  if (w == nullptr) return nullptr;
  std::wmemcpy(w, text.c_str(), text.size() + 1);
  return w;
}

char* NewText(const std::string& text) {
  auto* s = static_cast<char*>(std::malloc(text.size() + 1));
  if (s == nullptr) return nullptr;
  std::memcpy(s, text.c_str(), text.size() + 1);
  return s;
}

}  // namespace twin

wchar_t* TUNI_mbstowcs(const char* text) {
  std::wstring w;
  if (text == nullptr || !twin::ToWide(text, &w)) return nullptr;
  return twin::NewWide(w);
}

char* TUNI_wcstombs(const wchar_t* text) {
  std::string s;
  if (text == nullptr || !twin::ToUtf8(text, &s)) return nullptr;
  return twin::NewText(s);
}
