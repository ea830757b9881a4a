/*
 * Keeps a line style and a color for each side of a border. The functions here that take a side
 * test it first and answer 0 for a bad one. A color is held as code and as RGB, set together so
 * that the two agree.
 */
#include "vzkmon/border.h"

#include <iterator>

VZK_IMPLEMENT_SERIAL(CTarnBorder, Object, 0)

namespace {
// The position is the style code: "DOUBLE" is 3.
constexpr const char* kStyles[] = {"SOLID_1", "SOLID_2", "SOLID_3", "DOUBLE", "DOT", "DASHDOT", "DASHDOTDOT", "NULL"};
}

CTarnBorder::CTarnBorder() = default;

const char* CTarnBorder::StyleName(long code) {
  return code >= 0 && code < static_cast<long>(std::size(kStyles)) ? kStyles[code] : nullptr;
}

int CTarnBorder::SetStyle(int side, int16_t style) {
  if (!Valid(side)) return 0;
  sides_[static_cast<size_t>(side)].style = style;
  return 1;
}

int CTarnBorder::SetStyleName(int side, const std::string& name) {
  if (!Valid(side)) return 0;
  for (size_t i = 0; i < std::size(kStyles); ++i) {
    if (name == kStyles[i]) {
      sides_[static_cast<size_t>(side)].style = static_cast<int16_t>(i);
      return 1;
    }
  }
  return 0;
}

int16_t CTarnBorder::GetStyle(int side) const { return Valid(side) ? sides_[static_cast<size_t>(side)].style : 0; }

int CTarnBorder::SetColor(int side, long code) {
  if (!Valid(side)) return 0;
  Side& s = sides_[static_cast<size_t>(side)];
  s.code = static_cast<int32_t>(code);
  s.rgb = CTarnCColor::CodeToRGB(code);
  return 1;
}

// An unknown name becomes BLACK and still returns 1 for a valid side.
int CTarnBorder::SetColorName(int side, const std::string& name) { return SetColor(side, CTarnCColor::NameToCode(name)); }

COLORREF CTarnBorder::GetColor(int side) const { return Valid(side) ? sides_[static_cast<size_t>(side)].rgb : 0; }

long CTarnBorder::GetColorCode(int side) const { return Valid(side) ? sides_[static_cast<size_t>(side)].code : 0; }

int CTarnBorder::HasMixedSides() const {
  // Comparing with side 0 is enough, since sides equal to it equal one another. RGB counts here,
  // not the code, so an out-of-range code matches BLACK.
  for (size_t i = 1; i < sides_.size(); ++i)
    if (sides_[i].style != sides_[0].style || sides_[i].rgb != sides_[0].rgb) return 1;
  return 0;
}
