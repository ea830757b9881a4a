#include "tsl/strings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs an in-place function on a copy of text in a buffer with room to spare.
template <class F>
std::string InPlace(const std::string& text, F f, size_t room = 64) {
  std::vector<char> buf(text.size() + room, '#');
  std::memcpy(buf.data(), text.c_str(), text.size() + 1);
  f(buf.data());
  return buf.data();
}

TEST(StringsCompare, TypedValues) {
  const int32_t small = -5, big = 300;
  const int16_t s1 = 1, s256 = 256, sneg = -1;
  const uint16_t u1 = 1, ubig = 65535;
  const uint32_t ul1 = 1, ulbig = 0x80000000u;
  const float f1 = 1.5f, f2 = 2.5f;
  const double d1 = -1.0, nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(TSL_Compare(&small, &big, 3, 4), -1);
  EXPECT_EQ(TSL_Compare(&big, &small, 10, 4), 1);
  EXPECT_EQ(TSL_Compare(&big, &big, 3, 4), 0);
  EXPECT_EQ(TSL_Compare(&s1, &s256, 1, 2), -1);
  EXPECT_EQ(TSL_Compare(&sneg, &s1, 1, 2), -1);
  EXPECT_EQ(TSL_Compare(&ubig, &u1, 2, 2), 1);
  EXPECT_EQ(TSL_Compare(&ulbig, &ul1, 4, 4), 1);
  EXPECT_EQ(TSL_Compare(&f2, &f1, 5, 4), 1);
  EXPECT_EQ(TSL_Compare(&d1, &nan, 6, 8), 0);
  EXPECT_EQ(TSL_Compare("abcX", "abcY", 11, 3), 0);
  EXPECT_EQ(TSL_Compare("abcX", "abcY", 11, 4), -1);
  EXPECT_EQ(TSL_Compare("ab", "abc", 11, 10), -1);
  const unsigned char r1[] = {0x01, 0xFF}, r2[] = {0x01, 0x10};
  EXPECT_EQ(TSL_Compare(r1, r2, 13, 2), 1);  // unsigned bytes
  EXPECT_EQ(TSL_Compare(nullptr, r2, 13, 2), 0);
}

TEST(StringsCompare, UnalignedLong) {
  unsigned char buf[9] = {};
  const int32_t a = 7, b = -7;
  std::memcpy(buf + 1, &a, 4);
  std::memcpy(buf + 5, &b, 4);
  EXPECT_EQ(TSL_Compare(buf + 1, buf + 5, 3, 4), 1);
}

// Keys from a damaged file may claim a type wider than the bytes they have.
TEST(StringsCompare, ValuesNarrowerThanTheirTypeAreComparedAsBytes) {
  const std::vector<unsigned char> a{1, 2, 3, 4}, b{1, 2, 3, 5};
  for (long type : {3L, 5L, 6L, 10L}) {
    EXPECT_EQ(TSL_Compare(a.data(), b.data(), type, 3), 0) << type;
    EXPECT_EQ(TSL_Compare(a.data(), b.data(), type, 4), -1) << type;
  }
}

TEST(StringsCaseBlind, Comparisons) {
  EXPECT_EQ(TSL_strcmpi("abc", "ABC"), 0);
  EXPECT_EQ(TSL_strcmpi(nullptr, "x"), 0);
  EXPECT_EQ(TSL_strcmpi("x", nullptr), 0);
  EXPECT_EQ(TSL_strcmpi("abc", "abd"), -1);
  EXPECT_EQ(TSL_strcmpi("abc", "ab"), 1);
  EXPECT_EQ(TSL_strncmpi("abcX", "ABCy", 3), 0);
  EXPECT_EQ(TSL_strncmpi("abcX", "ABCy", 4), -1);

  const char* text = "Hello World";
  EXPECT_EQ(TSL_stristr(text, "WORLD"), text + 6);
  EXPECT_EQ(TSL_stristr(text, ""), text);
  EXPECT_EQ(TSL_stristr(text, "worlds"), nullptr);
  EXPECT_EQ(TSL_stristr(static_cast<const char*>(nullptr), "a"), nullptr);
}

TEST(StringsCaseBlind, PointerComparisonsSortWithQsort) {
  std::vector<const char*> v = {"b", "A", "c", "a"};
  std::qsort(v.data(), v.size(), sizeof(char*), TSL_ptrstrcmp);
  EXPECT_THAT(v, testing::ElementsAre(testing::StrEq("A"), testing::StrEq("a"), testing::StrEq("b"),
                                      testing::StrEq("c")));
  std::qsort(v.data(), v.size(), sizeof(char*), TSL_ptrstrcmpd);
  EXPECT_STREQ(v.front(), "c");
  EXPECT_STREQ(v.back(), "A");
  std::vector<const char*> w = {"b", "C", "a"};
  std::qsort(w.data(), w.size(), sizeof(char*), TSL_ptrstrcmpi);
  EXPECT_THAT(w, testing::ElementsAre(testing::StrEq("a"), testing::StrEq("b"), testing::StrEq("C")));
  std::qsort(w.data(), w.size(), sizeof(char*), TSL_ptrstrcmpdi);
  EXPECT_THAT(w, testing::ElementsAre(testing::StrEq("C"), testing::StrEq("b"), testing::StrEq("a")));
}

struct EditCase {
  const char* name;
  std::string (*run)(const std::string&);
  const char* in;
  const char* out;
};

std::string Up(const std::string& s) { return InPlace(s, TSL_StrUp); }
std::string Down(const std::string& s) { return InPlace(s, TSL_StrDown); }
std::string Trim(const std::string& s) { return InPlace(s, TSL_TrimSpaces); }
std::string TrimSet(const std::string& s) { return InPlace(s, [](char* p) { TSL_TrimWS(p, " \t*"); }); }
std::string Zeroes(const std::string& s) { return InPlace(s, TSL_StripZeroes); }
std::string R4(const std::string& s) { return InPlace(s, [](char* p) { TSL_RJust(p, 4); }); }
std::string L3(const std::string& s) { return InPlace(s, [](char* p) { TSL_LJust(p, 3); }); }
std::string CrLf(const std::string& s) { return InPlace(s, TSL_StripCRLFFromString); }
std::string Braces(const std::string& s) { return InPlace(s, TSL_StripCurlyBraces); }
std::string Slashes(const std::string& s) { return InPlace(s, [](char* p) { TSL_ConvertPathSlashes(p, 64); }); }
std::string Escapes(const std::string& s) { return InPlace(s, TSL_StrFormatChars); }

TEST(StringsInPlace, Edits) {
  const EditCase cases[] = {
      {"up", Up, "aBc1", "ABC1"},
      {"down", Down, "aBc1", "abc1"},
      {"trim both ends", Trim, "  a b  ", "a b"},
      {"trim all blank", Trim, "   ", ""},
      {"trim keeps tabs", Trim, "\ta \t", "\ta \t"},
      {"trim set", TrimSet, "*\t a*b *", "a*b"},
      {"zeroes no point", Zeroes, "100", "100"},
      {"zeroes half", Zeroes, "0.50", "0.5"},
      {"zeroes drop point", Zeroes, "12.000", "12"},
      {"zeroes trailing blanks", Zeroes, "12.500  ", "12.5"},
      {"zeroes all zero", Zeroes, "0.000", "0"},
      {"zeroes first kept", Zeroes, ".000", "."},
      {"zeroes exponent kept", Zeroes, "1.50e10", "1.50e10"},
      {"rjust pads left", R4, "ab", "  ab"},
      {"rjust drops trailing blanks", R4, "ab  ", "  ab"},
      {"rjust keeps rightmost", R4, "abcdef", "cdef"},
      {"ljust", L3, "  ab", "ab "},
      {"ljust cuts", L3, "abcdef", "abc"},
      {"crlf", CrLf, "a\r\nb\n", "a  b "},
      {"braces nested", Braces, "{{x}}", "x"},
      {"braces unbalanced ends", Braces, "{x", "{x"},
      {"braces one char", Braces, "{", "{"},
      {"braces empty pair", Braces, "{}", ""},
      {"slashes to native", Slashes, "..\\cfg\\a.txt", "../cfg/a.txt"},
      {"escape newline", Escapes, "a\\nb", "a\nb"},
      {"escape unknown kept", Escapes, "a\\xb", "a\\xb"},
      {"escape backslash pair", Escapes, "a\\\\b", "a\\\\b"},
      {"escape quotes", Escapes, "\\\"\\'\\?", "\"'?"},
      {"escape trailing backslash dropped", Escapes, "ab\\", "ab"},
      {"escape nul ends text", Escapes, "ab\\0cd", "ab"},
      {"escape controls", Escapes, "\\a\\b\\f\\t\\v", "\a\b\f\t\v"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(c.in), c.out) << c.name;
}

TEST(StringsInPlace, ResultsAndNulls) {
  char a[] = "  abc ";
  EXPECT_EQ(TSL_TrimSpaces(a), 3);
  char b[] = "{{ab}}";
  EXPECT_EQ(TSL_StripCurlyBraces(b), 2);
  char n[] = "a\\nb", r[] = "a\\rb", t[] = "a\\tb";
  EXPECT_EQ(TSL_StrFormatChars(n), 1);
  EXPECT_EQ(TSL_StrFormatChars(r), 1);
  EXPECT_EQ(TSL_StrFormatChars(t), 0);
  EXPECT_EQ(TSL_RJust(nullptr, 3), -1);
  EXPECT_EQ(TSL_LJust(nullptr, 3), -1);
  EXPECT_EQ(TSL_StripCRLFFromString(nullptr), -1);
  EXPECT_EQ(TSL_TrimWS(nullptr, " "), 0);
  EXPECT_EQ(TSL_StrUp(nullptr), nullptr);
  EXPECT_EQ(TSL_WordAlignSize(0), 0);
  EXPECT_EQ(TSL_WordAlignSize(1), 4);
  EXPECT_EQ(TSL_WordAlignSize(8), 8);
  EXPECT_EQ(TSL_WordAlignSize(9), 12);
}

TEST(StringsJustify, WritesExactlyWidthPlusOne) {
  // A buffer of exactly width + 1 bytes: the sanitizer catches a write past it.
  auto buf = std::make_unique<char[]>(5);
  std::strcpy(buf.get(), "a");
  EXPECT_EQ(TSL_RJust(buf.get(), 4), 0);
  EXPECT_STREQ(buf.get(), "   a");
  std::strcpy(buf.get(), " b");
  EXPECT_EQ(TSL_LJust(buf.get(), 4), 0);
  EXPECT_STREQ(buf.get(), "b   ");
}

TEST(StringsTokens, GetTok) {
  const char* text = "a,,b";
  char tok[16];
  const char* p = TSL_StrGetTok(text, tok, ",", sizeof tok);
  EXPECT_STREQ(tok, "a");
  EXPECT_EQ(p, text + 3);
  p = TSL_StrGetTok(p, tok, ",", sizeof tok);
  EXPECT_STREQ(tok, "b");
  EXPECT_EQ(*p, '\0');
  const char* end = p;
  p = TSL_StrGetTok(p, tok, ",", sizeof tok);
  EXPECT_STREQ(tok, "");
  EXPECT_EQ(p, end);

  const char* minus = reinterpret_cast<const char*>(-1);
  std::strcpy(tok, "old");
  EXPECT_EQ(TSL_StrGetTok(minus, tok, ",", sizeof tok), minus);
  EXPECT_STREQ(tok, "");
  std::strcpy(tok, "old");
  EXPECT_EQ(TSL_StrGetTok(nullptr, tok, ",", sizeof tok), nullptr);
  EXPECT_STREQ(tok, "");
}

TEST(StringsTokens, OverlongTokenSkippedOrReturned) {
  const char* text = ";abcdef;x";
  char tok[4];
  const char* p = TSL_StrGetTok(text, tok, ";", sizeof tok);
  EXPECT_STREQ(tok, "abc");
  EXPECT_EQ(p, text + 8);  // x

  const char* start = nullptr;
  p = TSL_StrGetTokEx(text, tok, ";", sizeof tok, &start);
  EXPECT_STREQ(tok, "abc");
  EXPECT_EQ(start, text + 1);
  EXPECT_EQ(p, text + 4);  // d
  p = TSL_StrGetTokEx(p, tok, ";", sizeof tok, &start);
  EXPECT_STREQ(tok, "def");
  EXPECT_EQ(p, text + 8);

  // With no room for a character the remainder is skipped, so loops still advance.
  char one[1];
  p = TSL_StrGetTokEx(text, one, ";", 1, &start);
  EXPECT_EQ(p, text + 8);
}

TEST(StringsTokens, IndexLengthAndLookBack) {
  const char* text = "  one two  three";
  char tok[16];
  const char* p = TSL_StrGetTokIdx(1, text, tok, " ", sizeof tok);
  EXPECT_STREQ(tok, "two");
  EXPECT_EQ(p, text + 11);
  TSL_StrGetTokIdx(5, text, tok, " ", sizeof tok);
  EXPECT_STREQ(tok, "");

  EXPECT_EQ(TSL_StrGetTokLength(text, " ", 100), 3);
  EXPECT_EQ(TSL_StrGetTokLength(text, " ", 2), 2);
  EXPECT_EQ(TSL_StrGetTokLength("", " ", 10), 0);

  const char* s = "ab, ;";
  EXPECT_EQ(TSL_FindPreviousNonTokenChar(s + 5, " ,;", 6), s + 1);
  EXPECT_EQ(TSL_FindPreviousNonTokenChar(s + 5, " ,;", 4), nullptr);  // looks at s[4..2]
  EXPECT_EQ(TSL_FindPreviousNonTokenChar(s + 5, " ,;", 1), nullptr);
}

// Builds a NUL-separated list (ended by an empty string) from strings.
std::vector<char> MakeList(const std::vector<std::string>& items, size_t extra = 1) {
  std::vector<char> list;
  for (const auto& s : items) list.insert(list.end(), s.c_str(), s.c_str() + s.size() + 1);
  list.insert(list.end(), extra, '\0');
  return list;
}

std::vector<std::string> ReadList(const std::vector<char>& list, size_t limit) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < limit && list[pos] != '\0') {
    out.emplace_back(list.data() + pos);
    pos += out.back().size() + 1;
  }
  return out;
}

TEST(StringsSortList, OrdersAndCase) {
  struct Case {
    long order, caseSensitive;
    std::vector<std::string> in, out;
  } cases[] = {
      {2, 1, {"b", "a", "c"}, {"c", "b", "a"}},
      {0, 1, {"b", "a", "c"}, {"a", "b", "c"}},
      {1, 1, {"b", "B", "a"}, {"B", "a", "b"}},
      {1, 0, {"b", "B", "a", "A"}, {"a", "A", "b", "B"}},  // case-blind and stable
      {7, 0, {"b", "C", "a"}, {"C", "b", "a"}},
  };
  for (const auto& c : cases) {
    auto list = MakeList(c.in);
    EXPECT_EQ(TSL_SortStringList(list.data(), static_cast<long>(list.size()), c.order, c.caseSensitive), 0);
    EXPECT_EQ(ReadList(list, list.size()), c.out) << "order " << c.order;
  }
}

TEST(StringsSortList, StopsAtLengthAndEmptyString) {
  // Only the first two strings lie within the given length.
  auto list = MakeList({"z", "y", "b", "a"});
  TSL_SortStringList(list.data(), 4, 1, 1);
  EXPECT_EQ(ReadList(list, list.size()), (std::vector<std::string>{"y", "z", "b", "a"}));
  // An unterminated last string within the length stays in place.
  auto cut = MakeList({"z", "y", "xx"});
  TSL_SortStringList(cut.data(), 5, 1, 1);
  EXPECT_EQ(ReadList(cut, cut.size()), (std::vector<std::string>{"y", "z", "xx"}));
  // An empty string ends the list.
  std::vector<char> early = {'b', 0, 'a', 0, 0, 'd', 0, 'c', 0, 0};
  TSL_SortStringList(early.data(), static_cast<long>(early.size()), 1, 1);
  EXPECT_EQ(std::string(early.data(), early.size()), std::string("a\0b\0\0d\0c\0\0", 10));
}

TEST(StringsSortList, BeyondWorkAreaStaysInPlace) {
  // 1,100 strings: the first 1,024 are sorted descending, the rest is untouched.
  std::vector<std::string> items;
  for (int i = 0; i < 1100; ++i) items.push_back(std::to_string(1000 + i));
  auto list = MakeList(items);
  TSL_SortStringList(list.data(), static_cast<long>(list.size()), 2, 1);
  auto out = ReadList(list, list.size());
  ASSERT_EQ(out.size(), 1100u);
  EXPECT_EQ(out.front(), "2023");
  EXPECT_EQ(out[1023], "1000");
  EXPECT_EQ(out[1024], "2024");
  EXPECT_EQ(out.back(), "2099");

  // 100 strings of 399 characters (40,000 bytes): only the 80 within 32,000 bytes sort.
  std::vector<std::string> big;
  for (int i = 0; i < 100; ++i) big.push_back(std::string(396, 'x') + std::to_string(100 + i));
  auto blist = MakeList(big);
  TSL_SortStringList(blist.data(), static_cast<long>(blist.size()), 2, 0);
  auto bout = ReadList(blist, blist.size());
  ASSERT_EQ(bout.size(), 100u);
  EXPECT_EQ(bout.front(), big[79]);
  EXPECT_EQ(bout[79], big[0]);
  for (size_t i = 80; i < 100; ++i) EXPECT_EQ(bout[i], big[i]);
}

TEST(StringsDirInPath, FoldersOfPath) {
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", "/usr/bin:\"/Opt/My Tools\":/x", 1);
  EXPECT_EQ(TSL_DirInPath("/usr/bin"), 1);
  EXPECT_EQ(TSL_DirInPath("/opt/my tools"), 1);
  EXPECT_EQ(TSL_DirInPath("/X"), 1);
  EXPECT_EQ(TSL_DirInPath("/usr"), 0);
  EXPECT_EQ(TSL_DirInPath(nullptr), 0);
  unsetenv("PATH");
  EXPECT_EQ(TSL_DirInPath("/usr/bin"), 0);
  if (old) setenv("PATH", saved.c_str(), 1);
}

}  // namespace
