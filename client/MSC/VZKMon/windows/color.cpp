/*
 * Maps color and fill pattern names to codes and back, and colors to RGB. A code is a position in
 * one of the two tables, and lookups by name ignore case. A color object keeps its code and the
 * RGB derived from it, and archives both.
 */
#include "vzkmon/color.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>

VZK_IMPLEMENT_SERIAL(CTarnCColor, Object, 0)

namespace {

struct NamedColor {
  const char* name;
  COLORREF rgb;
};

// COLORREF holds blue in the high byte and red in the low one, so LTBLUE is 0xFF0000. Codes are
// archived by position; reordering the table would change what stored codes mean.
constexpr NamedColor kColors[] = {
    {"BLACK", 0x000000},     {"LTBLUE", 0xFF0000},  {"LTCYAN", 0xFFFF00},    {"LTGREEN", 0x00FF00},
    {"LTMAGENTA", 0xFF00FF}, {"LTRED", 0x0000FF},   {"LTYELLOW", 0x00FFFF},  {"WHITE", 0xFFFFFF},
    {"DKBLUE", 0x800000},    {"DKCYAN", 0x808000},  {"DKGREEN", 0x008000},   {"DKMAGENTA", 0x800080},
    {"DKRED", 0x000080},     {"DKYELLOW", 0x008080}, {"DKGRAY", 0x808080},   {"LTGRAY", 0xC0C0C0},
};
constexpr long kColorCount = static_cast<long>(std::size(kColors));

constexpr const char* kPatterns[] = {"SOLID",         "HS_BDIAGONAL", "HS_CROSS",    "HS_DIAGCROSS",
                                     "HS_FDIAGONAL",  "HS_HORIZONTAL", "HS_VERTICAL", "SOLID_BKGD"};
constexpr long kPatternCount = static_cast<long>(std::size(kPatterns));

// The buffer rule of both tables: too small a buffer is left alone; an unknown code empties it.
int CopyName(const char* name, char* buffer, size_t size, size_t minSize) {
  // The callers' minimum leaves room for the longest name: LTMAGENTA needs 10 bytes with its zero
  // and size must be at least 11, so table names are not cut.
  if (buffer == nullptr || size <= minSize) return 0;
  if (name == nullptr) {
    buffer[0] = 0;
    return 0;
  }
  const size_t n = std::min(std::strlen(name), size - 1);
  std::memcpy(buffer, name, n);
  buffer[n] = 0;
  return 1;
}

}  // namespace

void CTarnCColor::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteUInt32(rgb_);
    ar.WriteInt32(code_);
    return;
  }
  uint32_t rgb = 0;
  int32_t code = 0;
  ar.ReadUInt32(rgb);
  ar.ReadInt32(code);
  // Both fields are set or neither, which keeps code and RGB a pair.
  if (!ar.ok()) return;
  rgb_ = rgb;
  code_ = code;
}

void CTarnCColor::SetColor(long code) {
  // An out-of-range code is kept as given, with RGB 0.
  code_ = static_cast<int32_t>(code);
  rgb_ = CodeToRGB(code);
}

COLORREF CTarnCColor::CodeToRGB(long code) { return code >= 0 && code < kColorCount ? kColors[code].rgb : 0; }

long CTarnCColor::NameToCode(const std::string& name) {
  for (long i = 0; i < kColorCount; ++i)
    if (strcasecmp(kColors[i].name, name.c_str()) == 0) return i;
  // An unknown name cannot be told from BLACK, which is also 0; pattern names fall back to SOLID
  // in the same way.
  return 0;
}

int CTarnCColor::CodeToName(long code, char* buffer, size_t size) {
  return CopyName(code >= 0 && code < kColorCount ? kColors[code].name : nullptr, buffer, size, 10);
}

long CTarnCColor::PatternNameToCode(const std::string& name) {
  for (long i = 0; i < kPatternCount; ++i)
    if (strcasecmp(kPatterns[i], name.c_str()) == 0) return i;
  return 0;
}

int CTarnCColor::PatternCodeToName(long code, char* buffer, size_t size) {
  return CopyName(code >= 0 && code < kPatternCount ? kPatterns[code] : nullptr, buffer, size, 14);
}
