#include "tsl/profile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tsl_profile_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    file_ = (dir_ / "VZKMAIN.INI").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }

  // The value and result of one look-up into a buffer of size bytes.
  std::pair<std::string, long> Get(const char* section, const char* key, const char* def,
                                   long size = 256) {
    std::string buf(static_cast<size_t>(size > 0 ? size : 1), '\x7f');
    long n = TSL_GetProfileString(section, key, def, buf.data(), size, file_.c_str());
    if (size > 0) {
      EXPECT_LT(std::strlen(buf.c_str()), static_cast<size_t>(size));
    }
    return {std::string(buf.c_str()), n};
  }

  // The names of a NUL-separated list, joined with "|", and the result.
  std::pair<std::string, long> List(const char* section, long size) {
    std::string buf(static_cast<size_t>(size) + 8, '\x7f');
    long n = TSL_GetProfileString(section, nullptr, nullptr, buf.data(), size, file_.c_str());
    std::string joined;
    for (size_t at = 0; at < static_cast<size_t>(size) && buf[at] != '\0';) {
      std::string name(buf.c_str() + at);
      joined += (joined.empty() ? "" : "|") + name;
      at += name.size() + 1;
    }
    for (size_t i = static_cast<size_t>(size); i < buf.size(); ++i)
      EXPECT_EQ(buf[i], '\x7f') << "written beyond size at " << i;
    return {joined, n};
  }

  fs::path dir_;
  std::string file_;
};

TEST_F(ProfileTest, ValuesKeysAndSections) {
  Write("; leading line outside any section\n"
        "orphan=1\n"
        "[A]\n"
        "key = a=b\n"
        "  Empty=\n"
        "spaced   =   some value  \n"
        "no equals sign here\n"
        "  [ VZK_ADDRESSES ]  \r\n"
        "QOR1=SOCKET,STREAM,CLIENT,127.0.0.1,12203\r\n"
        "Port=12203\r\n"
        "[A]\n"
        "later=not searched\n");
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    std::string value;
    long result;
  } cases[] = {
      {"a", "KEY", nullptr, "a=b", 4},
      {"A", "empty", "dflt", "", 1},  // present but empty: not the default
      {"A", "spaced", nullptr, "some value", 11},
      {"vzk_addresses", "qor1", nullptr, "SOCKET,STREAM,CLIENT,127.0.0.1,12203", 37},
      {"A", "later", "d", "d", 2},       // only the first [A] is searched
      {"A", "orphan", nullptr, "", 0},   // lines before any section belong to none
      {"A", "missing", nullptr, "", 0},
      {"Nope", "key", "fallback", "fallback", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    auto [value, n] = Get(c.section, c.key, c.def);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(n, c.result);
  }
  EXPECT_EQ(TSL_GetProfileLong("VZK_ADDRESSES", "port", 7, file_.c_str()), 12203);
  EXPECT_EQ(TSL_GetProfileLong("A", "empty", 7, file_.c_str()), 7);
  EXPECT_EQ(TSL_GetProfileLong("A", "missing", -3, file_.c_str()), -3);
  EXPECT_EQ(TSL_GetProfileLong(nullptr, "port", 7, file_.c_str()), 0);
  EXPECT_EQ(TSL_GetProfileLong("A", nullptr, 7, file_.c_str()), 0);
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
  Write("[S]\nk=abcdefgh\n");
  auto [value, n] = Get("S", "k", nullptr, 4);
  EXPECT_EQ(value, "abc");
  EXPECT_EQ(n, 4);
  auto [def, m] = Get("S", "none", "0123456789", 5);
  EXPECT_EQ(def, "0123");
  EXPECT_EQ(m, 5);
  // With no buffer only the size is reported.
  EXPECT_EQ(TSL_GetProfileString("S", "k", nullptr, nullptr, 0, file_.c_str()), 9);
}

TEST_F(ProfileTest, ListsSectionsAndKeys) {
  Write("[One]\nalpha=1\nbeta=2\n[Two]\ngamma=3\n");
  auto [sections, n] = List(nullptr, 100);
  EXPECT_EQ(sections, "One|Two");
  EXPECT_EQ(n, 9);  // "One\0Two\0\0"
  auto [keys, k] = List("one", 100);
  EXPECT_EQ(keys, "alpha|beta");
  EXPECT_EQ(k, 12);
  // Names that do not fit are left out; the list stays terminated inside size.
  auto [partial, p] = List(nullptr, 6);
  EXPECT_EQ(partial, "One");
  EXPECT_EQ(p, 5);
  EXPECT_EQ(TSL_GetProfileString(nullptr, nullptr, nullptr, nullptr, 0, file_.c_str()), 9);
  auto [none, z] = List("Absent", 100);
  EXPECT_EQ(none, "");
  EXPECT_EQ(z, 0);
}

TEST_F(ProfileTest, LongLinesAreReadWhole) {
  // A value past 255 characters must not spill into a line of its own.
  const std::string longValue(300, 'v');
  Write("[S]\nk=" + longValue + "[Other]x=1\nafter=2\n");
  auto [value, n] = Get("S", "k", nullptr, 512);
  EXPECT_EQ(value, longValue + "[Other]x=1");
  EXPECT_EQ(n, 311);
  EXPECT_EQ(TSL_GetProfileLong("S", "after", 0, file_.c_str()), 2);
  auto [sections, s] = List(nullptr, 100);
  EXPECT_EQ(sections, "S");
}

TEST_F(ProfileTest, MissingFile) {
  const std::string absent = (dir_ / "absent.ini").string();
  char buf[16] = "junk";
  EXPECT_EQ(TSL_GetProfileString("S", "k", "dflt", buf, sizeof buf, absent.c_str()), 5);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(TSL_GetProfileString("S", "k", nullptr, buf, sizeof buf, absent.c_str()), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(TSL_GetProfileString(nullptr, nullptr, nullptr, buf, sizeof buf, absent.c_str()), 0);
  EXPECT_EQ(TSL_GetProfileString("S", "k", "d", buf, sizeof buf, nullptr), 2);
  EXPECT_EQ(TSL_GetProfileLong("S", "k", 42, absent.c_str()), 42);
}

}  // namespace
