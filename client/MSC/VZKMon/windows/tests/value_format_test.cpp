// Display formats from a configuration database against the types of the values they show:
// only formats that printf can apply to the value safely are taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vzkmon/scale_step.h"
#include "vzkmon/value_format.h"
#include "vzkmon/value_type.h"

namespace {

TEST(DisplayFormats, WhichFormatsFitWhichTypes) {
  // Character cells count as integers, because "%d" can print the code of the byte just as "%c"
  // prints the character.
  const long ints[] = {kTarnTypeShort, kTarnTypeUShort, kTarnTypeLong, kTarnTypeULong, kTarnTypeChar, kTarnTypeUChar};
  const long floats[] = {kTarnTypeFloat, kTarnTypeDouble};
  // Null, time and void codes sit with the strings: the value they show is a text, so "%s" is the
  // one conversion they take.
  const long texts[] = {kTarnTypeNull, kTarnTypeTime, kTarnTypeTimeT, kTarnTypeString, kTarnTypeStrFloat, kTarnTypeVoid};
  // A format fits a whole group of types or none of it, so one flag per group is enough. "" and
  // "Undefined" consume no argument and therefore fit all three groups.
  struct Case {
    const char* format;
    bool ints, floats, texts;
  } cases[] = {
      // the default formats of the types, and text without a conversion
      {"%d", true, false, false},
      {"%u", true, false, false},
      {"%c", true, false, false},
      {"%.1f", false, true, false},
      {"%.1lf", false, true, false},
      {"%s", false, false, true},
      {"Undefined", true, true, true},
      {"", true, true, true},
      {"100%% done", true, true, true},
      // flags, width, precision and lengths
      {"%-+ #08.3ld KB", true, false, false},
      {"%'12llu", true, false, false},
      {"%hhx|%hX|%o|%i", false, false, false},  // four conversions
      {"%hx", true, false, false},
      {"%10.4e", false, true, false},
      {"%G%%", false, true, false},
      {"%-20s|", false, false, true},
      // never taken
      {"%n", false, false, false},
      {"%d%n", false, false, false},
      {"%d %d", false, false, false},
      {"%*d", false, false, false},
      {"%.*f", false, false, false},
      {"%1$d", false, false, false},
      {"%Lf", false, false, false},
      {"%lc", false, false, false},
      {"%ls", false, false, false},
      {"%p", false, false, false},
      {"%zd", false, false, false},
      {"%", false, false, false},
      {"abc%", false, false, false},
      {"%5", false, false, false},
      {"%s", false, false, true},
  };
  for (const Case& c : cases) {
    for (long t : ints) EXPECT_EQ(CTarnFormatFitsType(c.format, t), c.ints) << c.format << " type " << t;
    for (long t : floats) EXPECT_EQ(CTarnFormatFitsType(c.format, t), c.floats) << c.format << " type " << t;
    for (long t : texts) EXPECT_EQ(CTarnFormatFitsType(c.format, t), c.texts) << c.format << " type " << t;
    // Even formats without a conversion are refused here, so 14 must stay outside the known type
    // codes; adding a type means moving this number.
    EXPECT_FALSE(CTarnFormatFitsType(c.format, 14)) << c.format;
  }
  // The explicit length 5 keeps the NUL and the "%n" behind it in the string. Without it the
  // constructor would stop at the NUL and the test would check a plain "%d", which fits.
  EXPECT_FALSE(CTarnFormatFitsType(std::string("%d\0%n", 5), kTarnTypeLong));
}

// Copies the bytes of the value in the machine's own byte order, which is how the code under test
// loads them back.
template <class T>
std::vector<unsigned char> Cell(T v) {
  std::vector<unsigned char> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

TEST(DisplayFormats, ValuesWrittenInTheirOwnType) {
  // The NUL at index 3 ends the text, so the 'x' behind it must not be printed.
  const std::vector<unsigned char> text = {'d', 'b', '1', 0, 'x'};
  // There is no NUL here, so the end of the text can come only from the cell size of 4.
  const std::vector<unsigned char> full = {'a', 'b', 'c', 'd'};
  // Some results need arithmetic. "%hd" narrows 70000 to 70000 - 65536 = 4464. The byte 0xE9 is
  // 233 unsigned and 233 - 256 = -23 signed. 2.25 is exact in binary, so the tie rounds to the
  // even digit and gives "2.2".
  struct Case {
    const char* format;
    long type;
    std::vector<unsigned char> cell;
    const char* out;
  } cases[] = {
      {"%d", kTarnTypeShort, Cell<int16_t>(-1), "-1"},
      {"%u", kTarnTypeUShort, Cell<uint16_t>(0xFFFF), "65535"},
      {"%ld KB", kTarnTypeLong, Cell<int32_t>(-42), "-42 KB"},
      {"%lu", kTarnTypeULong, Cell<uint32_t>(4000000000u), "4000000000"},
      {"%08llx", kTarnTypeULong, Cell<uint32_t>(0xBEEF), "0000beef"},
      {"%hd", kTarnTypeLong, Cell<int32_t>(70000), "4464"},
      {"%.1f", kTarnTypeFloat, Cell<float>(2.25f), "2.2"},
      {"%.1lf%%", kTarnTypeDouble, Cell<double>(99.95), "100.0%"},
      {"[%c]", kTarnTypeChar, std::vector<unsigned char>{'Q'}, "[Q]"},
      {"%d", kTarnTypeUChar, std::vector<unsigned char>{0xE9}, "233"},
      {"%d", kTarnTypeChar, std::vector<unsigned char>{0xE9}, "-23"},
      {"<%s>", kTarnTypeString, text, "<db1>"},
      {"%s", kTarnTypeString, full, "abcd"},
      {"%s", kTarnTypeVoid, full, "Type VOID"},
      {"Undefined", kTarnTypeVoid, full, "Undefined"},
      {"50%% full", kTarnTypeLong, Cell<int32_t>(1), "50% full"},
      // refused formats and cells too small for their type write nothing
      {"%n", kTarnTypeLong, Cell<int32_t>(1), ""},
      {"%s", kTarnTypeLong, Cell<int32_t>(1), ""},
      {"%d", kTarnTypeLong, Cell<int16_t>(1), ""},
  };
  // The size passed is that of the cell itself, so the int16_t cell shown as kTarnTypeLong offers
  // 2 bytes where 4 are needed and yields an empty string.
  for (const Case& c : cases)
    EXPECT_EQ(CTarnFormatValue(c.format, c.type, c.cell.data(), static_cast<long>(c.cell.size())), c.out) << c.format;
}

// Steps run 5, 10, 50, 100, 500 and so on. Values at or below zero start at 5, and a step that
// would pass the maximum is replaced by the maximum.
TEST(ScaleSteps, FiveTenFiftyAndOnInDoublesUpToTheMaximum) {
  struct Case {
    double value;
    // Decides what happens when the value is itself a step: 100 gives 500 when the step must lie
    // above it and 100 when it may be equal.
    bool strictlyAbove;
    // Caps the result even if the value is larger: 7e12 with a maximum of 999999999999 gives
    // 999999999999. For 5e11 strictly above, the next step of 1e12 is cut the same way.
    double maximum;
    double step;
  } cases[] = {
      {100, true, 1e12, 500},      {100, false, 1e12, 100},     {4, true, 1e12, 5},        {0, true, 1e12, 5},
      {-3, false, 1e12, 5},        {12, false, 1e12, 50},       {3, false, 1e12, 5},       {5, true, 1e12, 10},
      {4294967296.0, true, 1e12, 5e9},  // above 2^32: no wrap
      {3e9, false, 2147483647.0, 2147483647.0},
      {5e11, true, 999999999999.0, 999999999999.0},
      {7e12, false, 999999999999.0, 999999999999.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CTarnScaleStep(c.value, c.strictlyAbove, c.maximum), c.step) << c.value << " max " << c.maximum;
}

}  // namespace
