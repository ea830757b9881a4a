/*
 * Turns the alignment words of a column definition into small numeric codes and keeps them beside
 * the wrap and automatic flags. The by-name setters share one lookup, in which a name's place in
 * its table is its code.
 */
#include "vzkmon/align.h"

#include <iterator>

VZK_IMPLEMENT_SERIAL(CTarnAlign, Object, 0)

namespace {

constexpr const char* kHorizontal[] = {"LEFT", "CENTER", "RIGHT"};
constexpr const char* kVertical[] = {"TOP", "CENTER", "BOTTOM"};
constexpr const char* kDirection[] = {"LEFTRIGHT", "TOPBOTTOM", "LBOTTOMTOP", "RBOTTOMTOP"};

// The match is exact, so case counts and CTarnCColDef::Load passes upper-case names; "TOPBOTTOM"
// gives 1. Without a match *out keeps its old value.
template <size_t N>
int Lookup(const char* const (&names)[N], const std::string& name, int16_t* out) {
  for (size_t i = 0; i < N; ++i) {
    if (name == names[i]) {
      *out = static_cast<int16_t>(i);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int CTarnAlign::SetHorizontal(int16_t code) {
  horizontal_ = code;
  return 1;
}
int CTarnAlign::SetVertical(int16_t code) {
  vertical_ = code;
  return 1;
}
int CTarnAlign::SetDirection(int16_t code) {
  direction_ = code;
  return 1;
}
int CTarnAlign::SetWrapText(long flag) {
  wrapText_ = static_cast<int32_t>(flag);
  return 1;
}
int CTarnAlign::SetAutomatic(long flag) {
  automatic_ = static_cast<int32_t>(flag);
  return 1;
}
int CTarnAlign::SetHorizontalName(const std::string& name) { return Lookup(kHorizontal, name, &horizontal_); }
int CTarnAlign::SetVerticalName(const std::string& name) { return Lookup(kVertical, name, &vertical_); }
int CTarnAlign::SetDirectionName(const std::string& name) { return Lookup(kDirection, name, &direction_); }
