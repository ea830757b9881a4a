#pragma once
// The border of a cell: five sides (0 outline, 1 left, 2 right, 3 top, 4 bottom), each a line
// style and a colour.
#include <array>
#include <cstdint>
#include <string>

#include "vzkmon/color.h"

// Line styles of a border side.
enum : int16_t {
  kTarnBorderSolid1 = 0,
  kTarnBorderSolid2 = 1,
  kTarnBorderSolid3 = 2,
  kTarnBorderDouble = 3,
  kTarnBorderDot = 4,
  kTarnBorderDashDot = 5,
  kTarnBorderDashDotDot = 6,
  kTarnBorderNull = 7,
};

class CTarnBorder : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnBorder)

 public:
  static constexpr int kSides = 5;

  CTarnBorder();
  CTarnBorder(const CTarnBorder&) = default;
  CTarnBorder& operator=(const CTarnBorder&) = default;

  // Writes and reads nothing.
  void Serialize(vzk::ui::Archive&) override {}

  // Every operation takes a side from 0 to 4; another side changes nothing and reads 0.
  int SetStyle(int side, int16_t style);
  // 1 after storing the code of an exactly matching style name ("SOLID_2"); 0 otherwise.
  int SetStyleName(int side, const std::string& name);
  int16_t GetStyle(int side) const;
  int SetColor(int side, long code);
  // The code of the name (any case; an unknown name gives black) and its RGB value.
  int SetColorName(int side, const std::string& name);
  COLORREF GetColor(int side) const;
  long GetColorCode(int side) const;
  // 0 when the left, right, top and bottom sides have the outline's style and RGB value.
  int HasMixedSides() const;

  // The name of a style code, or nullptr.
  static const char* StyleName(long code);

 private:
  struct Side {
    int16_t style = kTarnBorderSolid1;
    COLORREF rgb = 0xFFFFFF;
    int32_t code = kTarnColorWhite;
  };
  static bool Valid(int side) { return side >= 0 && side < kSides; }
  std::array<Side, kSides> sides_{};
};
