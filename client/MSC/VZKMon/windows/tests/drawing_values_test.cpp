// Colours, patterns, border sides and alignment words as window definitions name them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vzkmon/align.h"
#include "vzkmon/border.h"
#include "vzkmon/color.h"

namespace {

// Pins the value tables that window definitions rely on, checking lookups in both directions,
// defaults and rejected input for colours, patterns, border sides and alignment words. The colour
// tests run from one table, so a name, its code and its RGB are compared against a single row. The
// border and alignment tests work on objects and set values in sequence, so a rejected call must
// leave the earlier value visible. Colour and pattern names match in either case, while border and
// alignment words match only in upper case.
struct ColorRow {
  long code;
  const char* name;
  COLORREF rgb;
  int r, g, b;
};

// The colour table: name, code and COLORREF, and the red, green and blue each COLORREF holds.
constexpr ColorRow kColors[] = {
    {0, "BLACK", 0x000000, 0, 0, 0},           {1, "LTBLUE", 0xFF0000, 0, 0, 255},
    {2, "LTCYAN", 0xFFFF00, 0, 255, 255},      {3, "LTGREEN", 0x00FF00, 0, 255, 0},
    {4, "LTMAGENTA", 0xFF00FF, 255, 0, 255},   {5, "LTRED", 0x0000FF, 255, 0, 0},
    {6, "LTYELLOW", 0x00FFFF, 255, 255, 0},    {7, "WHITE", 0xFFFFFF, 255, 255, 255},
    {8, "DKBLUE", 0x800000, 0, 0, 128},        {9, "DKCYAN", 0x808000, 0, 128, 128},
    {10, "DKGREEN", 0x008000, 0, 128, 0},      {11, "DKMAGENTA", 0x800080, 128, 0, 128},
    {12, "DKRED", 0x000080, 128, 0, 0},        {13, "DKYELLOW", 0x008080, 128, 128, 0},
    {14, "DKGRAY", 0x808080, 128, 128, 128},   {15, "LTGRAY", 0xC0C0C0, 192, 192, 192},
};

// Works on its own copy of the string. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(Colors, NamesCodesAndRgbAgreeForEveryColor) {
  for (const ColorRow& c : kColors) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CTarnCColor::NameToCode(c.name), c.code);
    EXPECT_EQ(CTarnCColor::NameToCode(Lower(c.name)), c.code);
    EXPECT_EQ(CTarnCColor::CodeToRGB(c.code), c.rgb);
    // Red sits in the lowest byte and blue in the third. LTCYAN, 0xFFFF00, therefore splits into
    // red 0, green 255 and blue 255.
    EXPECT_EQ(static_cast<int>(c.rgb & 0xFF), c.r);
    EXPECT_EQ(static_cast<int>((c.rgb >> 8) & 0xFF), c.g);
    EXPECT_EQ(static_cast<int>((c.rgb >> 16) & 0xFF), c.b);
    char buf[16] = {};
    EXPECT_EQ(CTarnCColor::CodeToName(c.code, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, c.name);
    CTarnCColor color;
    color.SetColor(c.code);
    EXPECT_EQ(color.GetCode(), c.code);
    EXPECT_EQ(color.GetRGB(), c.rgb);
  }
  EXPECT_EQ(CTarnCColor::NameToCode("ltgray"), 15);
  // An unknown name gives 0, which is also the code of BLACK, so the result alone cannot tell the
  // two apart. The trailing space in "LTGRAY " is not trimmed.
  for (const char* other : {"", "GREY", "LTGRAY ", "16"}) EXPECT_EQ(CTarnCColor::NameToCode(other), 0) << other;
  for (long other : {-1L, 16L, 1000L}) EXPECT_EQ(CTarnCColor::CodeToRGB(other), 0u) << other;
}

TEST(Colors, OutsideTheTableTheCodeStaysWithRgbZero) {
  CTarnCColor c;
  EXPECT_EQ(c.GetCode(), 0);
  EXPECT_EQ(c.GetRGB(), 0u);
  // White comes first so that the RGB is 0xFFFFFF before the unknown code arrives. The zero read
  // afterwards must then come from the second call.
  c.SetColor(7);
  c.SetColor(16);
  EXPECT_EQ(c.GetCode(), 16);
  EXPECT_EQ(c.GetRGB(), 0u);
}

// The buffer rules of both name look-ups: too small a buffer is left as it was, an unknown
// code empties a big enough one.
TEST(Colors, NameBuffersOfTheColorAndPatternTables) {
  // The size is what the look-up is told, not the real size of the buffer. LTMAGENTA needs 10
  // bytes with its terminator, yet 10 is refused and 11 accepted; HS_HORIZONTAL needs 14, yet 14
  // is refused and 15 accepted.
  struct Case {
    bool pattern;
    long code;
    size_t size;
    int result;
    const char* text;  // nullptr: the buffer is untouched
  } cases[] = {
      {false, 4, 10, 0, nullptr},        {false, 4, 11, 1, "LTMAGENTA"}, {false, 16, 11, 0, ""},
      {false, -1, 11, 0, ""},            {false, 4, 0, 0, nullptr},      {true, 5, 14, 0, nullptr},
      {true, 5, 15, 1, "HS_HORIZONTAL"}, {true, 7, 15, 1, "SOLID_BKGD"}, {true, 8, 15, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " in " + std::to_string(c.size));
    char buf[32];
    // The fill tells an untouched buffer, which still starts with 'x', from an emptied one, which
    // starts with a terminator.
    std::memset(buf, 'x', sizeof buf);
    const int rc = c.pattern ? CTarnCColor::PatternCodeToName(c.code, buf, c.size)
                             : CTarnCColor::CodeToName(c.code, buf, c.size);
    EXPECT_EQ(rc, c.result);
    if (c.text == nullptr) EXPECT_EQ(buf[0], 'x');
    else EXPECT_STREQ(buf, c.text);
  }
  // A null buffer is refused even when the size claims 20 bytes.
  EXPECT_EQ(CTarnCColor::CodeToName(1, nullptr, 20), 0);
}

TEST(Colors, PatternNamesInAnyCaseAndTheirCodes) {
  // The position in this list is the pattern's code, so the order matters.
  const char* names[] = {"SOLID",        "HS_BDIAGONAL",  "HS_CROSS",    "HS_DIAGCROSS",
                         "HS_FDIAGONAL", "HS_HORIZONTAL", "HS_VERTICAL", "SOLID_BKGD"};
  for (long code = 0; code < 8; ++code) {
    EXPECT_EQ(CTarnCColor::PatternNameToCode(names[code]), code);
    EXPECT_EQ(CTarnCColor::PatternNameToCode(Lower(names[code])), code);
  }
  // An unknown pattern falls back to 0, the code of SOLID.
  EXPECT_EQ(CTarnCColor::PatternNameToCode("HATCH"), 0);
}

TEST(Colors, ArchiveHoldsRgbThenCode) {
  CTarnCColor c;
  c.SetColor(9);
  vzk::ui::Archive out;
  c.Serialize(out);
  // Both values are four bytes, lowest byte first: 0x808000 becomes 00 80 80 00, and code 9
  // becomes 09 00 00 00.
  ASSERT_EQ(out.bytes(), (std::vector<uint8_t>{0x00, 0x80, 0x80, 0x00, 9, 0, 0, 0}));
  // An archive made from bytes is read by the same Serialize call that fills a default-made one.
  vzk::ui::Archive in(out.bytes());
  CTarnCColor back;
  back.Serialize(in);
  EXPECT_EQ(back.GetCode(), 9);
  EXPECT_EQ(back.GetRGB(), 0x808000u);
}

TEST(Borders, NewSidesAndStyleNamesMatchedExactly) {
  CTarnBorder b;
  for (int side = 0; side < CTarnBorder::kSides; ++side) {
    EXPECT_EQ(b.GetStyle(side), kTarnBorderSolid1);
    EXPECT_EQ(b.GetColorCode(side), kTarnColorWhite);
    EXPECT_EQ(b.GetColor(side), 0xFFFFFFu);
  }
  // Positions are the style codes, so "NULL" is an ordinary style name with code 7.
  const char* styles[] = {"SOLID_1", "SOLID_2", "SOLID_3", "DOUBLE", "DOT", "DASHDOT", "DASHDOTDOT", "NULL"};
  for (int16_t code = 0; code < 8; ++code) {
    EXPECT_EQ(b.SetStyleName(2, styles[code]), 1);
    EXPECT_EQ(b.GetStyle(2), code);
  }
  // A known style is set first, so that the two refused names can be seen to leave it in place.
  b.SetStyleName(1, "SOLID_3");
  EXPECT_EQ(b.SetStyleName(1, "solid_2"), 0);
  EXPECT_EQ(b.SetStyleName(1, "SOLID_4"), 0);
  EXPECT_EQ(b.GetStyle(1), kTarnBorderSolid3);
  // Sides outside 0-4 change nothing.
  EXPECT_EQ(b.SetStyle(5, 1), 0);
  EXPECT_EQ(b.SetColor(-1, 1), 0);
  // Only the side is checked, not the style code: 99 is stored as given.
  EXPECT_EQ(b.SetStyle(4, 99), 1);
  EXPECT_EQ(b.GetStyle(4), 99);
}

TEST(Borders, ColorNamesAndMixedSides) {
  CTarnBorder b;
  EXPECT_EQ(b.HasMixedSides(), 0);
  EXPECT_EQ(b.SetColorName(3, "dkred"), 1);
  EXPECT_EQ(b.GetColorCode(3), 12);
  EXPECT_EQ(b.GetColor(3), 0x000080u);
  EXPECT_EQ(b.HasMixedSides(), 1);
  // An unknown colour name is not ignored as an unknown style name is. It replaces DKRED with code
  // 0 and RGB 0.
  b.SetColorName(3, "no such colour");
  EXPECT_EQ(b.GetColorCode(3), 0);
  EXPECT_EQ(b.GetColor(3), 0u);
  // Giving all the sides the same colour again clears the mixed state.
  for (int side = 0; side < CTarnBorder::kSides; ++side) b.SetColor(side, 0);
  EXPECT_EQ(b.HasMixedSides(), 0);
  // Codes 16 and 0 both give RGB 0: sides differing in the code alone are not mixed.
  b.SetColor(4, 16);
  EXPECT_EQ(b.GetColorCode(4), 16);
  EXPECT_EQ(b.HasMixedSides(), 0);
  b.SetStyle(2, kTarnBorderDot);
  EXPECT_EQ(b.HasMixedSides(), 1);
  // With side 2 restored, side 0 is the only one that differs, so a difference in the first side
  // must count too.
  b.SetStyle(2, kTarnBorderSolid1);
  b.SetStyle(0, kTarnBorderDot);
  EXPECT_EQ(b.HasMixedSides(), 1);
}

TEST(Alignments, NewAndNamedValues) {
  CTarnAlign a;
  EXPECT_EQ(a.GetHorizontal(), kTarnAlignLeft);
  EXPECT_EQ(a.GetVertical(), kTarnVAlignCenter);
  EXPECT_EQ(a.GetDirection(), kTarnDirLeftRight);
  EXPECT_EQ(a.GetWrapText(), 0);
  EXPECT_EQ(a.GetAutomatic(), 1);
  // The rows run in order on one object. A refused word keeps the code left by the row before:
  // "right" returns 0 and the horizontal code stays 2 from RIGHT.
  struct Case {
    int which;  // 0 horizontal, 1 vertical, 2 direction
    const char* name;
    int result;
    int16_t code;
  } cases[] = {
      {0, "LEFT", 1, 0},      {0, "CENTER", 1, 1},     {0, "RIGHT", 1, 2},      {0, "right", 0, 2},
      {0, "TOP", 0, 2},       {1, "TOP", 1, 0},        {1, "CENTER", 1, 1},     {1, "BOTTOM", 1, 2},
      {1, "MIDDLE", 0, 2},    {2, "LEFTRIGHT", 1, 0},  {2, "TOPBOTTOM", 1, 1},  {2, "LBOTTOMTOP", 1, 2},
      {2, "RBOTTOMTOP", 1, 3}, {2, "BOTTOMTOP", 0, 3}, {2, "", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same selector picks the setter here and the getter below, so a row is read back from the
    // property it wrote.
    const int rc = c.which == 0 ? a.SetHorizontalName(c.name) : c.which == 1 ? a.SetVerticalName(c.name)
                                                                             : a.SetDirectionName(c.name);
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(c.which == 0 ? a.GetHorizontal() : c.which == 1 ? a.GetVertical() : a.GetDirection(), c.code);
  }
  // Codes are stored unchecked.
  EXPECT_EQ(a.SetVertical(9), 1);
  EXPECT_EQ(a.GetVertical(), 9);
  CTarnAlign copy(a);
  EXPECT_EQ(copy.GetVertical(), 9);
  // Direction 3 is left from RBOTTOMTOP, the last direction word accepted in the table.
  EXPECT_EQ(copy.GetDirection(), kTarnDirRBottomTop);
}

}  // namespace
