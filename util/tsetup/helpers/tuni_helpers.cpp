// Texts between the locale's multibyte form and wide characters, and values between byte
// orders, as the result layouts of other hosts need them.
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "setup_helpers.h"

namespace {

constexpr long kShort = 1;
constexpr long kLong = 3;
constexpr long kULong = 4;
constexpr long kFloat = 5;
constexpr long kDouble = 6;
constexpr long kTimeT = 10;
constexpr long kString = 11;

uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

bool Differ(int a, int b) { return (a != 0) != (b != 0); }

// The multibyte functions below use the calling thread's locale (uselocale).
bool ToWide(const char* text, wchar_t* out, long room) {
  if (text == nullptr || out == nullptr || room <= 0) return false;
  std::mbstate_t st{};
  const char* p = text;
  const size_t need = std::mbsrtowcs(nullptr, &p, 0, &st);
  if (need == static_cast<size_t>(-1) || need + 1 > static_cast<size_t>(room)) return false;
  st = std::mbstate_t{};
  p = text;
  return std::mbsrtowcs(out, &p, static_cast<size_t>(room), &st) == need;
}

bool ToMultibyte(const wchar_t* text, char* out, long room) {
  if (text == nullptr || out == nullptr || room <= 0) return false;
  std::mbstate_t st{};
  const wchar_t* p = text;
  const size_t need = std::wcsrtombs(nullptr, &p, 0, &st);
  if (need == static_cast<size_t>(-1) || need + 1 > static_cast<size_t>(room)) return false;
  st = std::mbstate_t{};
  p = text;
  return std::wcsrtombs(out, &p, static_cast<size_t>(room), &st) == need;
}

}  // namespace

void TUNI_release(void* text) { std::free(text); }

int TUNI_ArrayOfMultibyteToWideChar(const TUNI_TEXT* source, TUNI_TEXT* target, long count) {
  if (count > 0 && (source == nullptr || target == nullptr)) return -1;
  int rc = 0;
  for (long i = 0; i < count; ++i)
    if (!ToWide(static_cast<const char*>(source[i].text), static_cast<wchar_t*>(target[i].text), target[i].size))
      rc = -1;
  return rc;
}

int TUNI_ArrayOfWideCharToMultibyte(const TUNI_TEXT* source, TUNI_TEXT* target, long count) {
  if (count > 0 && (source == nullptr || target == nullptr)) return -1;
  int rc = 0;
  for (long i = 0; i < count; ++i)
    if (!ToMultibyte(static_cast<const wchar_t*>(source[i].text), static_cast<char*>(target[i].text), target[i].size))
      rc = -1;
  return rc;
}

int TUNI_ConvertEncodings(const char* locale, long sourceEncoding, const TUNI_TEXT* source, long targetEncoding,
                          TUNI_TEXT* target, long count) {
  if (sourceEncoding == targetEncoding) return 0;
  if (locale == nullptr) return -1;
  // The thread's own locale: the process's, which other threads convert and format with,
  // stays as it is.
  const locale_t wanted = newlocale(LC_CTYPE_MASK, locale, static_cast<locale_t>(0));
  if (wanted == static_cast<locale_t>(0)) return -1;
  const locale_t kept = uselocale(wanted);
  const int rc = targetEncoding == TUNI_ENCODING_WIDE ? TUNI_ArrayOfMultibyteToWideChar(source, target, count)
                                                      : TUNI_ArrayOfWideCharToMultibyte(source, target, count);
  uselocale(kept);
  freelocale(wanted);
  return rc;
}

int TUNI_ConvertEndians(int sourceSwapped, const uint32_t* source, int targetSwapped, uint32_t* target, long count) {
  if (!Differ(sourceSwapped, targetSwapped) || source == nullptr || target == nullptr) return 0;
  for (long i = 0; i < count; ++i) target[i] = Swap32(source[i]);
  return 0;
}

int TUNI_ConvertTarnType(const char* locale, void* value, long type, long size, int sourceOrder, long sourceEncoding,
                         int targetOrder, long targetEncoding) {
  if (value == nullptr) return -1;
  switch (type) {
    case kLong:
    case kULong:
    case kFloat:
    case kTimeT:
      if (Differ(sourceOrder, targetOrder)) {
        uint32_t v;
        std::memcpy(&v, value, 4);
        v = Swap32(v);
        std::memcpy(value, &v, 4);
      }
      return 0;
    case kDouble:
      if (Differ(sourceOrder, targetOrder)) {
        uint64_t v;
        std::memcpy(&v, value, 8);
        v = __builtin_bswap64(v);
        std::memcpy(value, &v, 8);
      }
      return 0;
    case kString: {
      if (sourceEncoding == targetEncoding) return 0;
      if (size <= 0) return -1;
      std::vector<unsigned char> buffer;
      try {
        buffer.assign(static_cast<size_t>(size) + sizeof(wchar_t), 0);
      } catch (...) {
        return -1;
      }
      // The source must end inside its size.
      std::vector<unsigned char> source(static_cast<unsigned char*>(value), static_cast<unsigned char*>(value) + size);
      source.resize(source.size() + sizeof(wchar_t), 0);
      const bool wide = targetEncoding == TUNI_ENCODING_WIDE;
      TUNI_TEXT from{source.data(), size};
      TUNI_TEXT to{buffer.data(), wide ? size / static_cast<long>(sizeof(wchar_t)) : size};
      if (TUNI_ConvertEncodings(locale, sourceEncoding, &from, targetEncoding, &to, 1) != 0) return -1;
      std::memcpy(value, buffer.data(), static_cast<size_t>(size));
      return 0;
    }
    case kShort:
    default:
      return 0;
  }
}
