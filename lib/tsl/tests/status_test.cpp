#include "tsl/status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tsl/locks.h"

namespace fs = std::filesystem;

namespace {

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("tsl_status_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    errors_ = dir_ / "errors.txt";
    TSL_SetErrorsFile(errors_.c_str());
  }
  void TearDown() override {
    TSL_ResetStatus(1);
    TSL_SetErrorsFile(nullptr);
    fs::remove_all(dir_);
  }
  void WriteErrors(const std::string& text) {
    std::ofstream(errors_, std::ios::binary) << text;
  }
  static std::string Printed() {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    TSL_PrintStatus(f);
    std::fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
  }
  fs::path dir_, errors_;
};

TEST_F(StatusTest, EmptyStackStates) {
  TSL_STATUS last;
  std::memset(&last, 0x55, sizeof last);
  EXPECT_EQ(TSL_GetLastStatus(&last), 0);
  EXPECT_EQ(last.location, 0);
  EXPECT_EQ(last.rc, 0);
  EXPECT_EQ(last.errorNo, 0);
  EXPECT_EQ(last.text[0], '\0');

  EXPECT_EQ(TSL_ResetStatus(0), -1);  // no storage yet
  EXPECT_EQ(TSL_ResetStatus(1), 0);

  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  EXPECT_EQ(TSL_PrintStatus(f), -1);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, len), "StatusCnt = 0; Memory not Allocated!\n");
  free(buf);

  TSL_PushStatus(1, 2, 0, "x");
  EXPECT_EQ(TSL_ResetStatus(0), 0);
  EXPECT_EQ(Printed(), "StatusCnt = 0\n");
}

TEST_F(StatusTest, PushOrderPrintingAndTheTwentyEntryLimit) {
  for (int i = 1; i <= 21; ++i) {
    ASSERT_EQ(TSL_PushStatus(1230000 + i, -i, 0, "entry %d of %s", i, "many"), 0);
  }
  EXPECT_EQ(TSL_GetStatusCount(), 20);
  auto entries = tsl::StatusEntries();
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries.front().location, 1230021);  // newest first
  EXPECT_EQ(entries.back().location, 1230002);   // the first push was dropped
  std::string printed = Printed();
  EXPECT_EQ(printed.substr(0, printed.find('\n', printed.find('\n') + 1) + 1),
            "StatusCnt = 20\nLoc=1230021,Rc=-21,No=0,entry 21 of many\n");
  EXPECT_NE(printed.find("Loc=1230002,Rc=-2,No=0,entry 2 of many\n"), std::string::npos);
  EXPECT_EQ(printed.find("entry 1 of"), std::string::npos);
}

TEST_F(StatusTest, TextsAreCutTo127Characters) {
  std::string longText(300, 'q');
  TSL_PushStatus(5, 0, 0, "%s", longText);
  TSL_STATUS last;
  TSL_GetLastStatus(&last);
  EXPECT_EQ(std::string(last.text), std::string(127, 'q'));
}

TEST_F(StatusTest, MinusOneInPlaceOfTheFormatGivesNoText) {
  TSL_PushStatus(5, 1, 0, -1);
  TSL_STATUS last;
  TSL_GetLastStatus(&last);
  EXPECT_EQ(last.location, 5);
  EXPECT_STREQ(last.text, "");
}

struct LookupCase {
  const char* name;
  std::string file;  // contents of errors.txt; "<none>" for no file
  long errorNo;
  std::string expected;
};

class ErrorsFileTest : public StatusTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(ErrorsFileTest, Lookup) {
  const LookupCase& c = GetParam();
  if (c.file != "<none>") WriteErrors(c.file);
  TSL_PushStatus(99, -1, c.errorNo, "arg");
  TSL_STATUS last;
  TSL_GetLastStatus(&last);
  EXPECT_EQ(last.errorNo, c.errorNo);
  EXPECT_EQ(std::string(last.text), c.expected);
}

std::string Straddling() {
  // Line 42 starts a few bytes before the end of the first 4,095-byte chunk.
  std::string s;
  int n = 0;
  while (s.size() < 4080) s += std::to_string(100 + n++) + " filler line\n";
  s += "42 straddles the %s boundary of the first chunk\n";
  s += "43 after\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorsFileTest,
    ::testing::Values(
        LookupCase{"escapes", "17 %s word\\n\n", 17, "arg word\n"},
        LookupCase{"first_line_wins", "5 first %s\n5 second %s\n", 5, "first arg"},
        LookupCase{"sign_and_blanks", "  -7\t\t  minus %s\n", -7, "minus arg"},
        LookupCase{"unknown_number", "1 one\n", 2, "Unknown Error Code"},
        LookupCase{"missing_file", "<none>", 3, "Unknown Error Code"},
        LookupCase{"straddles_chunk", Straddling(), 42, "straddles the arg boundary of the first chunk"},
        LookupCase{"last_line_without_newline", "8 a\n9 last %s", 9, "last arg"},
        // The caller passes a string; a file line asking for a number is shown literally.
        LookupCase{"mismatched_conversion", "11 count %d of %s\n", 11, "count %d of %s"},
        LookupCase{"percent_n_never_formats", "12 x%n\n", 12, "x%n"},
        LookupCase{"missing_argument", "13 %s and %s\n", 13, "%s and %s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusTest, FillStatusLeavesTheStackAlone) {
  WriteErrors("21 filled %ld\n");
  TSL_STATUS e{};
  EXPECT_EQ(TSL_FillStatus(&e, 7001, -3, 21, 44L), 0);
  EXPECT_EQ(e.location, 7001);
  EXPECT_EQ(e.rc, -3);
  EXPECT_EQ(e.errorNo, 21);
  EXPECT_STREQ(e.text, "filled 44");
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

TEST(StatusDefaults, ErrorsFileSitsBesideTheProgram) {
  TSL_SetErrorsFile(nullptr);
  std::string path = TSL_GetErrorsFile();
  EXPECT_EQ(path, fs::path(VZK_TEST_BIN_DIR).string() + "/errors.txt") << path;
}

}  // namespace

namespace {

TEST_F(StatusTest, ConcurrentPushesNeverInterleave) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) TSL_PushStatus(t * 1000 + i % 1000, t, 0, "thread %d push %d", t, i % 1000);
    });
  }
  for (auto& th : threads) th.join();
  auto entries = tsl::StatusEntries();
  ASSERT_EQ(entries.size(), 20u);
  for (const TSL_STATUS& e : entries) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "thread %d push %d", e.rc, e.location % 1000);
    EXPECT_STREQ(e.text, expected);
    EXPECT_EQ(e.location / 1000, e.rc);
  }
}

TEST_F(StatusTest, StackWrittenToALogFile) {
  TSL_PushStatus(30005500, -1, 0, "Could not open file %s in mode %s; msg=%s", "/x/y", "r+b", "No such file");
  TSL_PushStatus(1230010, -1, 0, "caller");
  fs::path log = dir_ / "status.log";
  FILE* f = std::fopen(log.c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(TSL_PrintStatus(f), 0);
  std::fclose(f);
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all,
            "StatusCnt = 2\n"
            "Loc=1230010,Rc=-1,No=0,caller\n"
            "Loc=30005500,Rc=-1,No=0,Could not open file /x/y in mode r+b; msg=No such file\n");
}

struct FormatCase {
  const char* fmt;
  std::vector<tsl::FmtArg> args;
  bool ok;
  std::string out;
};

TEST(FormatArgs, ConversionsAreCheckedAgainstTheArguments) {
  using tsl::MakeFmtArg;
  const char* nullText = nullptr;
  const FormatCase cases[] = {
      {"%ld|%5d|%-3d|%x|%05u", {MakeFmtArg(-7L), MakeFmtArg(42), MakeFmtArg(1), MakeFmtArg(255u), MakeFmtArg(9u)}, true, "-7|   42|1  |ff|00009"},
      {"%s=%.2f", {MakeFmtArg("pi"), MakeFmtArg(3.14159)}, true, "pi=3.14"},
      {"%*d", {MakeFmtArg(4), MakeFmtArg(7)}, true, "   7"},
      {"%.3s", {MakeFmtArg("abcdef")}, true, "abc"},
      {"100%%", {}, true, "100%"},
      {"%c%c", {MakeFmtArg('o'), MakeFmtArg('k')}, true, "ok"},
      {"%s", {MakeFmtArg(nullText)}, true, "(null)"},
      {"%d", {MakeFmtArg("text")}, false, ""},
      {"%s", {MakeFmtArg(5)}, false, ""},
      {"%f", {MakeFmtArg(5)}, false, ""},
      {"%s %s", {MakeFmtArg("one")}, false, ""},
      {"%n", {MakeFmtArg(1)}, false, ""},
      {"%99999d", {MakeFmtArg(1)}, false, ""},
      {"trailing %", {}, false, ""},
      {"extra", {MakeFmtArg(1)}, true, "extra"},
  };
  for (const FormatCase& c : cases) {
    std::string out;
    EXPECT_EQ(tsl::FormatArgs(out, c.fmt, c.args), c.ok) << c.fmt;
    EXPECT_EQ(out, c.out) << c.fmt;
  }
}

}  // namespace
