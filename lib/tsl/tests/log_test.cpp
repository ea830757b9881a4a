// Log files: settings, generations, roll-over, line format, status stack.
#include "tsl/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// 3 March 1999 14:05:09 in the zone the tests set.
time_t FixedClock() { return 920469909; }

// A path that cannot be opened reads as empty text, the same as an empty file, so tests that care
// about the difference ask fs::exists.
std::string Slurp(const fs::path& p) {
  std::stringstream ss;
  ss << std::ifstream(p).rdbuf();
  return ss.str();
}

// Gives each test a private folder, an open configuration database in it and a fixed clock, so
// whole log files can be compared as exact text. The process id and test name in the folder name
// keep parallel runs apart.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The status stack must start empty: StatusStackIntoLog expects a count of exactly 2.
    TSL_ResetStatus(1);
    // The clock value becomes text in local time, so the zone has to be pinned: 920469909 is 10653
    // days plus 50709 seconds, which is 14:05:09 in UTC only.
    setenv("TZ", "UTC", 1);
    tzset();
    tsl::SetLogClock(FixedClock);
    dir_ = fs::temp_directory_path() / ("log_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    cfg_ = TSL_CfgOpen((dir_ / "log.cfg").c_str(), 3);
    ASSERT_FALSE(TSL_CfgBadHandle(cfg_));
    // This default applies to every log name without a PATH of its own; only the tests that set
    // PATH under their own key leave this folder.
    SetString("LOGFILE/DEFAULT", "PATH", dir_.string() + "/");
  }
  void TearDown() override {
    tsl::SetLogClock(nullptr);
    TSL_CfgClose(cfg_);
    fs::remove_all(dir_);
  }
  // The value has to be an int32_t because 4 bytes are written from its address; a long may be 8
  // bytes wide.
  void SetLong(const char* key, const char* name, int32_t v) { TSL_CfgWrite(cfg_, key, name, T_LONG, 4, &v); }
  // The length passed on counts the terminating NUL, hence the + 1.
  void SetString(const char* key, const char* name, const std::string& v) {
    TSL_CfgWrite(cfg_, key, name, T_STRING, static_cast<long>(v.size()) + 1, v.c_str());
  }
  fs::path dir_;
  HCFG cfg_ = nullptr;
};

TEST_F(LogTest, LineFormatAndTrace) {
  SetLong("LOGFILE/DEFAULT", "KEEPGENERATIONS", 0);
  TSL_LOG* log = TSL_LogOpen(cfg_, "QOR");
  ASSERT_NE(log, nullptr);
  EXPECT_STREQ(TSL_GetLogName(log), "QOR");
  TSL_LogWrite(log, 2, "value %ld and %s", 42L, "text");
  // Level 100 is silent until TSL_LogSetTrace switches it on, while levels 2, 3 and 4 are written
  // without that. Level 99 cannot be switched and gives -1.
  TSL_LogWrite(log, 100, "hidden");
  EXPECT_EQ(TSL_LogSetTrace(log, 99, 1), -1);
  EXPECT_EQ(TSL_LogSetTrace(log, 100, 1), 0);
  TSL_LogWrite(log, 100, "shown");
  // A null format still writes a line head with empty text. A format whose argument is missing is
  // written as it stands.
  TSL_LogWrite(log, 3, nullptr);
  TSL_LogWrite(log, 4, "%s needs an argument");
  // The file is read while the log is still open, so lines must reach it without waiting for
  // TSL_LogClose.
  EXPECT_EQ(Slurp(dir_ / "QOR.log"),
            "1999/03/03 14:05:09,QOR,2,value 42 and text\n"
            "1999/03/03 14:05:09,QOR,100,shown\n"
            "1999/03/03 14:05:09,QOR,3,\n"
            "1999/03/03 14:05:09,QOR,4,%s needs an argument\n");
  TSL_LogClose(log);
  // Every call accepts a NULL log and a failed open's -1.
  TSL_LOG* none = reinterpret_cast<TSL_LOG*>(-1);
  EXPECT_EQ(TSL_LogWrite(none, 1, "x"), 0);
  EXPECT_EQ(TSL_LogWrite(nullptr, 1, "x"), 0);
  EXPECT_EQ(TSL_LogClose(none), 0);
  EXPECT_EQ(TSL_GetLogName(nullptr), nullptr);
}

TEST_F(LogTest, LoggingOffAndOwnKeyFirst) {
  // Logging switched off gives a null log, unlike a failed open, which gives -1. LOGGING under
  // LOGFILE/AGENT then overrides the DEFAULT key.
  SetLong("LOGFILE/DEFAULT", "LOGGING", 0);
  EXPECT_EQ(TSL_LogOpen(cfg_, "AGENT"), nullptr);
  SetLong("LOGFILE/AGENT", "LOGGING", 1);
  SetLong("LOGFILE/AGENT", "KEEPGENERATIONS", 0);
  TSL_LOG* log = TSL_LogOpen(cfg_, "AGENT");
  ASSERT_NE(log, nullptr);
  TSL_LogClose(log);
  EXPECT_TRUE(fs::exists(dir_ / "AGENT.log"));
}

TEST_F(LogTest, GenerationsShift) {
  SetLong("LOGFILE/DEFAULT", "MAXGENERATIONS", 3);
  // Each file holds its own name, so the contents show where it moved: G.log ends up as G.001,
  // G.001 as G.002, and the old G.002 is dropped because three generations include the current
  // file.
  for (const char* n : {"G.log", "G.001", "G.002"}) std::ofstream(dir_ / n) << n;
  for (long append : {0L, 1L}) {
    TSL_LOG* log = TSL_LogOpenEx(cfg_, "G", append, 1);
    ASSERT_NE(log, nullptr);
    TSL_LogClose(log);
    EXPECT_EQ(Slurp(dir_ / "G.log"), "");
    // Contents are compared on the first pass only; by the second, the current file is already the
    // empty one that the first pass opened.
    if (append == 0) {
      EXPECT_EQ(Slurp(dir_ / "G.001"), "G.log");
      EXPECT_EQ(Slurp(dir_ / "G.002"), "G.001");
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "G.003"));
  // With one generation the current one moves to .001 only while that is free.
  SetLong("LOGFILE/ONE", "MAXGENERATIONS", 1);
  std::ofstream(dir_ / "ONE.log") << "first";
  TSL_LogClose(TSL_LogOpen(cfg_, "ONE"));
  EXPECT_EQ(Slurp(dir_ / "ONE.001"), "first");
  // ONE.001 is taken now, so the current file stays in place, and opening it with append set keeps
  // "second".
  std::ofstream(dir_ / "ONE.log") << "second";
  TSL_LogClose(TSL_LogOpenEx(cfg_, "ONE", 1, 1));
  EXPECT_EQ(Slurp(dir_ / "ONE.001"), "first");
  EXPECT_EQ(Slurp(dir_ / "ONE.log"), "second");
}

TEST_F(LogTest, RollOverAtSize) {
  SetLong("LOGFILE/ROLL", "MAXGENERATIONS", 2);
  SetLong("LOGFILE/ROLL", "GENFILESIZE", 100);
  TSL_LOG* log = TSL_LogOpen(cfg_, "ROLL");
  ASSERT_NE(log, nullptr);
  std::string chunk(60, 'x');
  // The line head takes 20 bytes for the time, 5 for "ROLL," and 2 for "1,"; with 60 characters
  // and the newline that makes 88. The second line brings the file to 176, and the size is acted
  // on after the write, so no line is split between generations.
  TSL_LogWrite(log, 1, "%s", chunk);  // 88 bytes: stays
  TSL_LogWrite(log, 1, "%s", chunk);  // past 100: completes, then rolls
  EXPECT_EQ(fs::file_size(dir_ / "ROLL.001"), 176u);
  TSL_LogWrite(log, 1, "next");
  EXPECT_EQ(Slurp(dir_ / "ROLL.log"), "1999/03/03 14:05:09,ROLL,1,next\n");
  TSL_LogClose(log);
}

TEST_F(LogTest, StdoutPathsAndFailures) {
  // Either the PATH "stdout" or the log name STDOUT sends lines to standard output; the name wins
  // even though the DEFAULT path points at the folder.
  SetString("LOGFILE/S", "PATH", "stdout");
  testing::internal::CaptureStdout();
  TSL_LOG* log = TSL_LogOpen(cfg_, "S");
  TSL_LogWrite(log, 1, "to stdout");
  TSL_LogClose(log);
  log = TSL_LogOpen(cfg_, "STDOUT");
  TSL_LogWrite(log, 2, "again");
  TSL_LogClose(log);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "1999/03/03 14:05:09,S,1,to stdout\n1999/03/03 14:05:09,STDOUT,2,again\n");
  // Backslashes and a missing trailing separator name the same folder.
  SetString("LOGFILE/BS", "PATH", dir_.string());
  SetLong("LOGFILE/BS", "KEEPGENERATIONS", 0);
  TSL_LogClose(TSL_LogOpen(cfg_, "BS"));
  EXPECT_TRUE(fs::exists(dir_ / "BS.log"));
  // Opening does not create missing folders. The failure comes back as -1, and the details are
  // left on the status stack.
  SetString("LOGFILE/BAD", "PATH", (dir_ / "no" / "such").string());
  EXPECT_EQ(TSL_LogOpen(cfg_, "BAD"), reinterpret_cast<TSL_LOG*>(-1));
  TSL_STATUS st{};
  TSL_GetLastStatus(&st);
  EXPECT_EQ(st.location, 1230020);
  EXPECT_EQ(std::string(st.text).rfind("Error creating log file ", 0), 0u);
  // Without a database: a file of the name itself, no generations.
  fs::path cwd = fs::current_path();
  // The name is opened relative to the working directory, so the test moves there and must move
  // back before the fixture deletes the folder.
  fs::current_path(dir_);
  TSL_LOG* plain = TSL_LogOpen(nullptr, "plain");
  TSL_LogWrite(plain, 1, "x");
  // Reopening takes the address of the pointer because the log may be replaced. This log was not
  // opened for appending, so it starts afresh and only "y" remains; the one opened below with
  // append set keeps both lines.
  TSL_LogReopen(&plain);
  TSL_LogWrite(plain, 1, "y");
  TSL_LogClose(plain);
  fs::current_path(cwd);
  EXPECT_EQ(Slurp(dir_ / "plain.log"), "1999/03/03 14:05:09,plain,1,y\n");
  // A path longer than a log name opens that file, also again on a reopen; the line head
  // carries the name cut to its width.
  const fs::path deep = dir_ / "a-folder-with-a-long-name" / "console.log";
  fs::create_directories(deep.parent_path());
  TSL_LOG* byPath = TSL_LogOpenEx(nullptr, deep.c_str(), 1, 0);
  ASSERT_NE(byPath, reinterpret_cast<TSL_LOG*>(-1));
  TSL_LogWrite(byPath, 1, "first");
  TSL_LogReopen(&byPath);
  TSL_LogWrite(byPath, 1, "second");
  TSL_LogClose(byPath);
  const std::string head = deep.string().substr(0, TSL_LOG_NAME_MAX);
  EXPECT_EQ(Slurp(deep), "1999/03/03 14:05:09," + head + ",1,first\n1999/03/03 14:05:09," + head + ",1,second\n");
}

TEST_F(LogTest, StatusStackIntoLog) {
  SetLong("LOGFILE/ST", "KEEPGENERATIONS", 0);
  TSL_LOG* log = TSL_LogOpen(cfg_, "ST");
  // Entries are printed newest first under a line with their count, and the stack is empty
  // afterwards. The last lines show that it is emptied even when there is no log to write to.
  TSL_PushStatus(1000, -1, 0, "older %d", 1);
  TSL_PushStatus(2000, -2, 0, "newer");
  EXPECT_EQ(TSL_PrintStatusToLog(log, 5, 1), 0);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
  TSL_LogClose(log);
  EXPECT_EQ(Slurp(dir_ / "ST.log"),
            "1999/03/03 14:05:09,ST,5,StatusCnt = 2\n"
            "1999/03/03 14:05:09,ST,5,Loc=2000,Rc=-2,No=0,newer\n"
            "1999/03/03 14:05:09,ST,5,Loc=1000,Rc=-1,No=0,older 1\n");
  TSL_PushStatus(3000, -1, 0, "x");
  EXPECT_EQ(TSL_PrintStatusToLog(nullptr, 1, 1), 0);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

TEST_F(LogTest, OlderSchemeWrapsNumbers) {
  SetLong("LOGFILE/OLD", "MAXGENERATIONS", 3);
  // The older scheme numbers files upwards instead of shifting them. After 999 comes 001, and the
  // oldest of the three, 997, is removed; the number last used is written back to the database as
  // 1, so the next open carries on from there.
  SetLong("LOGFILE/OLD", "LASTGENFILE", 999);
  for (const char* n : {"OLD.997", "OLD.998", "OLD.999"}) std::ofstream(dir_ / n) << n;
  TSL_LOG* log = TSL_LogOpenExOld(cfg_, "OLD", 0, 0);
  ASSERT_NE(log, nullptr);
  TSL_LogClose(log);
  EXPECT_FALSE(fs::exists(dir_ / "OLD.997"));
  EXPECT_TRUE(fs::exists(dir_ / "OLD.998"));
  EXPECT_TRUE(fs::exists(dir_ / "OLD.001"));
  int32_t v = 0;
  TSL_CfgRead(cfg_, "LOGFILE/OLD", "LASTGENFILE", T_LONG, 4, nullptr, &v, nullptr);
  EXPECT_EQ(v, 1);
}

}  // namespace
