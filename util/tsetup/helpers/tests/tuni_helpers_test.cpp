// Text conversions against iconv in a UTF-8 and a Latin-1 locale, and value conversions
// between byte orders by column type.
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <thread>

#include "helpers_fixture.h"
#include "testkit/run_program.h"

namespace {

using namespace helpers_test;

const wchar_t* const kWide = L"Gr\u00fc\u00dfe aus K\u00f6ln, 25 \u00b0C";
const char* const kUtf8 = "Gr\u00fc\u00dfe aus K\u00f6ln, 25 \u00b0C";

// iconv's bytes of the UTF-8 text in the charset.
std::string Iconv(const std::string& charset) {
  const testkit::ProgramResult r = testkit::RunProgram({"iconv", "-f", "UTF-8", "-t", charset}, 60000, kUtf8);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(TsetupTuni, WideAndMultibyteTextsMatchIconvInEachLocale) {
  struct Case {
    const char* locale;
    const char* charset;
  };
  for (const Case& c : std::vector<Case>{{"de_DE.UTF-8", "UTF-8"}, {"de_DE.ISO-8859-1", "ISO-8859-1"}}) {
    const std::string want = Iconv(c.charset);
    ASSERT_FALSE(want.empty()) << c.charset;
    char mb[64] = {};
    char tooSmall[8] = {};
    TUNI_TEXT wide[2] = {{const_cast<wchar_t*>(kWide), 0}, {const_cast<wchar_t*>(kWide), 0}};
    TUNI_TEXT narrow[2] = {{tooSmall, sizeof tooSmall}, {mb, sizeof mb}};
    // The small target fails the call; the other text is still converted.
    EXPECT_EQ(TUNI_ConvertEncodings(c.locale, TUNI_ENCODING_WIDE, wide, 1, narrow, 2), -1) << c.locale;
    EXPECT_EQ(std::string(mb), want) << c.locale;

    narrow[1].size = static_cast<long>(want.size());  // no room for the ending zero
    EXPECT_EQ(TUNI_ConvertEncodings(c.locale, TUNI_ENCODING_WIDE, wide + 1, 1, narrow + 1, 1), -1);

    wchar_t back[64] = {};
    TUNI_TEXT from{const_cast<char*>(want.c_str()), 0};
    TUNI_TEXT to{back, 64};
    EXPECT_EQ(TUNI_ConvertEncodings(c.locale, 1, &from, TUNI_ENCODING_WIDE, &to, 1), 0) << c.locale;
    EXPECT_EQ(std::wstring(back), std::wstring(kWide));
    to.size = static_cast<long>(std::wcslen(kWide));  // one character short
    EXPECT_EQ(TUNI_ConvertEncodings(c.locale, 1, &from, TUNI_ENCODING_WIDE, &to, 1), -1);
  }
  // Equal encodings do nothing; an unknown locale fails.
  char untouched[8] = "same";
  TUNI_TEXT t{untouched, 8};
  EXPECT_EQ(TUNI_ConvertEncodings("no_SUCH.locale", 1, &t, 1, &t, 1), 0);
  EXPECT_EQ(TUNI_ConvertEncodings("no_SUCH.locale", TUNI_ENCODING_WIDE, &t, 1, &t, 1), -1);
  EXPECT_STREQ(untouched, "same");
}

TEST(TsetupTuni, TheLocaleIsSetForTheCallingThreadOnly) {
  ASSERT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
  // Another thread converts in the process's locale while this one converts in Latin-1:
  // the other's "C" locale refuses the non-ASCII text throughout.
  std::atomic<bool> stop{false};
  std::atomic<int> wrongly{0};
  std::thread other([&] {
    while (!stop) {
      char out[64];
      std::mbstate_t st{};
      const wchar_t* p = kWide;
      if (std::wcsrtombs(out, &p, sizeof out, &st) != static_cast<size_t>(-1)) ++wrongly;
    }
  });
  for (int i = 0; i < 200; ++i) {
    char mb[64] = {};
    TUNI_TEXT wide{const_cast<wchar_t*>(kWide), 0};
    TUNI_TEXT narrow{mb, sizeof mb};
    ASSERT_EQ(TUNI_ConvertEncodings("de_DE.ISO-8859-1", TUNI_ENCODING_WIDE, &wide, 1, &narrow, 1), 0);
  }
  stop = true;
  other.join();
  EXPECT_EQ(wrongly.load(), 0);
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
  // This thread is back in the process's locale too.
  char out[64];
  std::mbstate_t st{};
  const wchar_t* p = kWide;
  EXPECT_EQ(std::wcsrtombs(out, &p, sizeof out, &st), static_cast<size_t>(-1));
}

TEST(TsetupTuni, EndiansSwapOnlyWhenExactlyOneSideIsSwapped) {
  const uint32_t source[3] = {0x11223344u, 0x00000001u, 0xA0B0C0D0u};
  struct Case {
    int from, to;
    bool swapped;
  };
  for (const Case& c : std::vector<Case>{{1, 0, true}, {0, 1, true}, {1, 1, false}, {0, 0, false}, {2, 5, false}}) {
    uint32_t target[3] = {7, 7, 7};
    EXPECT_EQ(TUNI_ConvertEndians(c.from, source, c.to, target, 3), 0);
    if (c.swapped) {
      EXPECT_EQ(target[0], 0x44332211u);
      EXPECT_EQ(target[1], 0x01000000u);
      EXPECT_EQ(target[2], 0xD0C0B0A0u);
    } else {
      EXPECT_EQ(target[0], 7u) << c.from << c.to;
    }
  }
}

TEST(TsetupTuni, AColumnValueIsConvertedByItsType) {
  struct Case {
    long type;
    size_t bytes;
    bool swapped;  // with the byte orders differing
  };
  const std::vector<Case> cases = {{3, 4, true},  {4, 4, true},  {5, 4, true}, {10, 4, true},
                                   {6, 8, true},  {1, 2, false}, {8, 1, false}, {14, 8, false}};
  for (const Case& c : cases) {
    unsigned char value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(TUNI_ConvertTarnType("C", value, c.type, 8, 1, 1, 0, 1), 0) << c.type;
    std::string want(reinterpret_cast<char*>(value), 8);
    const std::string original("\1\2\3\4\5\6\7\10", 8);
    std::string expect = original;
    if (c.swapped) std::reverse(expect.begin(), expect.begin() + static_cast<long>(c.bytes));
    EXPECT_EQ(want, expect) << c.type;
    // The same byte order on both sides changes nothing.
    unsigned char same[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(TUNI_ConvertTarnType("C", same, c.type, 8, 1, 1, 1, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(same), 8), original) << c.type;
  }
  // A STRING between a Latin-1 text and wide characters in place, within its size.
  const std::string latin1 = Iconv("ISO-8859-1");
  std::vector<unsigned char> cell(64 * sizeof(wchar_t), 0);
  std::memcpy(cell.data(), latin1.data(), latin1.size());
  EXPECT_EQ(TUNI_ConvertTarnType("de_DE.ISO-8859-1", cell.data(), 11, static_cast<long>(cell.size()), 0, 1, 0,
                                 TUNI_ENCODING_WIDE),
            0);
  wchar_t wide[64];
  std::memcpy(wide, cell.data(), sizeof wide);
  EXPECT_EQ(std::wstring(wide), std::wstring(kWide));
  EXPECT_EQ(TUNI_ConvertTarnType("de_DE.ISO-8859-1", cell.data(), 11, static_cast<long>(cell.size()), 0,
                                 TUNI_ENCODING_WIDE, 0, 1),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cell.data())), latin1);
  // Too small a cell for the wide form.
  std::vector<unsigned char> small(latin1.size() + 1, 0);
  std::memcpy(small.data(), latin1.data(), latin1.size());
  EXPECT_EQ(TUNI_ConvertTarnType("de_DE.ISO-8859-1", small.data(), 11, static_cast<long>(small.size()), 0, 1, 0,
                                 TUNI_ENCODING_WIDE),
            -1);
  TUNI_release(nullptr);
}

}  // namespace
