#include "tsl/scrambler.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The key text of an index as it repeats over 19 bytes, read back by scrambling zero
// bytes (x ^ 0 is the key byte).
std::string KeyText(long index) {
  std::array<char, TSL_SCRAMBLER_KEY_MAX> zeros{};
  if (TSL_CryptString(zeros.data(), TSL_SCRAMBLER_KEY_MAX, index) != 0) return "<error>";
  return std::string(zeros.data(), zeros.size());
}

std::string Repeated(const std::string& key) {
  std::string out;
  while (out.size() < static_cast<size_t>(TSL_SCRAMBLER_KEY_MAX)) out += key;
  return out.substr(0, TSL_SCRAMBLER_KEY_MAX);
}

std::string Hex(const std::string& s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

TEST(Scrambler, CryptCombinesWithRepeatedKey) {
  unsigned char buf[5] = {0x00, 0x01, 0xFF, 0x00, 0x10};
  TSL_Crypt(buf, 5, "ab");
  const unsigned char want[5] = {'a', 'b' ^ 0x01, 'a' ^ 0xFF, 'b', 'a' ^ 0x10};
  EXPECT_EQ(std::memcmp(buf, want, 5), 0);
  unsigned char same[2] = {7, 8};
  TSL_Crypt(same, 2, "");
  TSL_Crypt(same, 2, nullptr);
  EXPECT_EQ(same[0], 7);
  EXPECT_EQ(same[1], 8);
}

TEST(Scrambler, KeyIndexAndRoundTrips) {
  char buf[] = "secret";
  EXPECT_EQ(TSL_CryptString(buf, 6, 4), -1);
  EXPECT_EQ(TSL_CryptString(buf, 6, -1), -1);
  EXPECT_STREQ(buf, "secret");

  // Keys commute: any order on the way in, any order on the way out.
  const char* orders[][2] = {{"0", "0"}, {"01", "10"}, {"01", "01"}, {"0123", "3210"}, {"312", "123"},
                             {"", ""}};
  const std::string value("pass\0word\xff", 10);
  for (const auto& o : orders) {
    std::vector<char> text(2 * value.size() + 1);
    ASSERT_EQ(TSL_CryptStringAscizEx(value.data(), static_cast<long>(value.size()), text.data(), o[0]),
              static_cast<long>(2 * value.size()));
    std::vector<char> back(value.size());
    ASSERT_EQ(TSL_DecryptStringAscizEx(text.data(), back.data(), o[1]), static_cast<long>(value.size()));
    EXPECT_EQ(std::string(back.data(), back.size()), value) << o[0] << " / " << o[1];
  }

  std::vector<char> text(2 * value.size() + 1);
  EXPECT_EQ(TSL_CryptStringAsciz(value.data(), static_cast<long>(value.size()), text.data()), 20);
  std::vector<char> back(value.size());
  EXPECT_EQ(TSL_DecryptStringAsciz(text.data(), back.data()), 10);
  EXPECT_EQ(std::string(back.data(), back.size()), value);
  // Keys 0 and 1 are what the plain form uses.
  std::vector<char> viaEx(2 * value.size() + 1);
  TSL_CryptStringAscizEx(value.data(), static_cast<long>(value.size()), viaEx.data(), "10");
  EXPECT_STREQ(text.data(), viaEx.data());

  char empty[4] = "xyz";
  EXPECT_EQ(TSL_CryptStringAsciz("abc", 0, empty), 0);
  EXPECT_STREQ(empty, "");
  // A digit that names no key is refused before anything is written, rather than leaving
  // the value in clear.
  char out[16] = "untouched";
  EXPECT_EQ(TSL_CryptStringAscizEx("abc", 3, out, "0x"), -1);
  EXPECT_EQ(TSL_CryptStringAscizEx("abc", 3, out, "05"), -1);
  EXPECT_EQ(TSL_DecryptStringAscizEx("AAAA", out, "9"), -1);
  EXPECT_STREQ(out, "untouched");
}

TEST(Scrambler, TextFormOfEveryByte) {
  unsigned char bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(i);
  char text[513];
  ASSERT_EQ(TSL_ByteBufferToAsciz(bytes, 256, text), 512);
  EXPECT_EQ(std::string(text, 2), "AA");
  EXPECT_EQ(std::string(text + 510, 2), "A@");
  for (int i = 0; i < 512; i += 2) {
    EXPECT_GE(text[i], '?');
    EXPECT_LE(text[i], 'C');
    EXPECT_GE(text[i + 1], 8);
    EXPECT_LE(text[i + 1], 122);
  }
  unsigned char back[256];
  ASSERT_EQ(TSL_AscizToByteBuffer(text, back), 256);
  EXPECT_EQ(std::memcmp(bytes, back, 256), 0);

  char five[11];
  EXPECT_EQ(TSL_ByteBufferToAsciz("abcde", 5, five), 10);
  EXPECT_EQ(std::strlen(five), 10u);
  // A lone last character decodes with a second character of 0.
  unsigned char lone[2] = {};
  EXPECT_EQ(TSL_AscizToByteBuffer("AAA", lone), 2);
  EXPECT_EQ(lone[1], static_cast<unsigned char>((58 * 'A' + 5) & 0xFF));
}

TEST(Scrambler, DataStrings) {
  char out[256];
  ASSERT_EQ(TSL_EncryptDataString("A=1;B={x};C", out), 0);
  EXPECT_STREQ(out, "A=1;B={x};C");

  ASSERT_EQ(TSL_EncryptDataString("A=1;!PWD={x};B=2", out), 0);
  std::string hidden(out);
  ASSERT_EQ(hidden.size(), std::strlen("A=1;~PWD={..};B=2"));
  EXPECT_EQ(hidden.substr(0, 10), "A=1;~PWD={");
  EXPECT_EQ(hidden.substr(12), "};B=2");
  char clear[256];
  ASSERT_EQ(TSL_DecryptDataString(hidden.c_str(), clear), 0);
  EXPECT_STREQ(clear, "A=1;PWD={x};B=2");

  struct Case {
    const char* in;
    const char* revealed;
  } cases[] = {
      {"{A=1; !P={se;cret}; B=2}", "{A=1;P={se;cret};B=2}"},
      {"!P={abc}", "P={abc}"},
      {"!P=  {abc} ;Q={1}", "P={abc} ;Q={1}"},
      // An unbraced value is hidden too and comes back braced, which parses the same.
      {"!P=abc;Q=1", "P={abc};Q=1"},
      {"!P=;Q=1", "P=;Q=1"},
      {"!P", "P="},
  };
  for (const auto& c : cases) {
    char enc[256], dec[256];
    ASSERT_EQ(TSL_EncryptDataString(c.in, enc), 0);
    EXPECT_EQ(std::strchr(enc, '!'), nullptr) << enc;
    EXPECT_EQ(std::strstr(enc, "abc"), nullptr) << enc;
    ASSERT_EQ(TSL_DecryptDataString(enc, dec), 0);
    EXPECT_STREQ(dec, c.revealed) << c.in;
  }
  // A "~" parameter without braces has nothing encoded and is kept.
  ASSERT_EQ(TSL_DecryptDataString("~P=abc;Q", clear), 0);
  EXPECT_STREQ(clear, "P=abc;Q");

  char one[8];
  char enc[8];
  TSL_CryptStringAsciz("xy", 2, enc);
  EXPECT_EQ(TSL__DecryptDataStringValue(enc, 4, one), 2);
  EXPECT_STREQ(one, "xy");
}

TEST(Scrambler, DataStringOutputWithinTwiceTheInput) {
  // The documented worst case: out holds 2 * strlen(text) + 1 bytes.
  const char* texts[] = {"!=a", "!=a;!=b", "{!=a}", "!", "!P={}", "!P={x};!Q=y"};
  for (const char* t : texts) {
    const size_t n = 2 * std::strlen(t) + 1;
    auto out = std::make_unique<char[]>(n);
    ASSERT_EQ(TSL_EncryptDataString(t, out.get()), 0);
    EXPECT_LT(std::strlen(out.get()), n) << t;
  }
}

// The key setting is read once per process, so each case runs in a fresh one: the
// threadsafe death-test style runs the test again in a new process up to the statement.
// That run writes the key files again, so their names are fixed, not random.
class ScramblerKeys : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override {
    for (const auto& p : paths_) std::remove(p.c_str());
  }
  std::string WriteKeys(const std::string& contents) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string(VZK_TEST_BIN_DIR) + "/scrambler_keys_" + info->name() + "_" +
                       std::to_string(paths_.size());
    std::ofstream(path) << contents;
    paths_.push_back(path);
    return path;
  }
  std::vector<std::string> paths_;
};

// Stored values depend on the built-in keys: changing them makes existing data unreadable.
const char* const kDefaults[] = {"Qm7#vR2!pLx9@tZ4", "hB8$wK3^nY6&dF1", "Zt5*gJ0(cX7)sM2",
                                 "Lp4%eW9+uH3=kV8"};

void ExitWithKeys(const char* const want[4]) {
  std::string got;
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    const std::string k = KeyText(i);
    got += Hex(k) + " ";
    ok = ok && k == Repeated(want[i]);
  }
  std::fprintf(stderr, "keys %s\n", got.c_str());
  std::_Exit(ok ? 0 : 1);
}

TEST_F(ScramblerKeys, DefaultsWithoutTheSetting) {
  EXPECT_EXIT(
      {
        unsetenv("VZK_SCRAMBLER_KEYS_FILE");
        ExitWithKeys(kDefaults);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(ScramblerKeys, FromTheFileReadOnce) {
  const std::string path = WriteKeys("first\r\nsecond\n" + std::string(25, 'k') + "\nfourth\nignored\n");
  const char* const want[] = {"first", "second", "kkkkkkkkkkkkkkkkkkk", "fourth"};
  EXPECT_EXIT(
      {
        setenv("VZK_SCRAMBLER_KEYS_FILE", path.c_str(), 1);
        char probe[2] = "x";
        TSL_CryptString(probe, 1, 0);
        // Later changes to the file are not seen.
        std::ofstream(path) << "a\nb\nc\nd\n";
        ExitWithKeys(want);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(ScramblerKeys, UnusableFileFallsBackToDefaults) {
  const std::string contents[] = {"one\ntwo\nthree\n", "one\n\nthree\nfour\n"};
  for (const auto& c : contents) {
    const std::string path = WriteKeys(c);
    EXPECT_EXIT(
        {
          setenv("VZK_SCRAMBLER_KEYS_FILE", path.c_str(), 1);
          ExitWithKeys(kDefaults);
        },
        testing::ExitedWithCode(0), "");
  }
  EXPECT_EXIT(
      {
        setenv("VZK_SCRAMBLER_KEYS_FILE", "/nonexistent/vzk/keys", 1);
        ExitWithKeys(kDefaults);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
