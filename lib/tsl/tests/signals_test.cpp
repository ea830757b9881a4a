#include "tsl/signals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tsl/locks.h"
#include "tsl/status.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct ChildResult {
  std::string out;
  int status = -1;
};

// Runs a helper program with stdout captured.
ChildResult RunChild(const std::vector<std::string>& args) {
  ChildResult r;
  int p[2];
  if (pipe(p) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[1], 1);
  posix_spawn_file_actions_addclose(&fa, p[0]);
  posix_spawn_file_actions_addclose(&fa, p[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(p[1]);
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    waitpid(pid, &r.status, 0);
  }
  close(p[0]);
  return r;
}

const std::string kChild = std::string(VZK_TEST_BIN_DIR) + "/trap_signals_child";

// The seconds of the clock the report reads. time() reads a coarser copy that lags it by up
// to a tick, so across a second's boundary it would put the report after "after".
long RealtimeSeconds() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long>(now.tv_sec);
}

// The time of day as the report writes it, computed with the C library.
std::string GmtTimeOfDay(long seconds) {
  time_t t = seconds;
  struct tm tm {};
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %s GMT", tm.tm_hour % 12, tm.tm_min, tm.tm_sec,
                tm.tm_hour >= 12 ? "P.M." : "A.M.");
  return buf;
}

std::string SignalReport(const std::string& sig, const std::string& program, long seconds,
                         const std::string& description) {
  return "*********** Zelko Varnosk ERROR ***************\n\nError Text:  Signal " + sig +
         " caught in " + program + ".\n\n* Time: " + std::to_string(seconds) + " (" +
         GmtTimeOfDay(seconds) + ")\n* Description: " + description +
         "\n\n******************  END OF ERROR  ******************\n";
}

// The seconds of a report's time line, or -1.
long ReportSeconds(const std::string& out) {
  const std::string tag = "* Time: ";
  size_t at = out.find(tag);
  if (at == std::string::npos) return -1;
  size_t end = out.find(" (", at);
  if (end == std::string::npos) return -1;
  std::string digits = out.substr(at + tag.size(), end - at - tag.size());
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(digits);
}

// Checks a fatal report whole: the seconds vary, so they are read back and must lie
// within the child's run.
void ExpectFatalReport(const ChildResult& r, const std::string& sig, const std::string& program,
                       const std::string& description, long before, long after) {
  ASSERT_TRUE(WIFEXITED(r.status)) << "status " << r.status << "\n" << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 1);
  long seconds = ReportSeconds(r.out);
  ASSERT_GE(seconds, 0) << r.out;
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  EXPECT_EQ(r.out, SignalReport(sig, program, seconds, description) + program + " exiting.\n");
}

TEST(SignalReportTest, FatalSignalsPrintTheFrameAndExitWithOne) {
  struct Case {
    const char* mode;
    const char* sig;
    const char* description;
  } cases[] = {
      {"segv", "SIGSEGV", "Invalid memory reference"},
      {"fault", "SIGSEGV", "Invalid memory reference"},
      {"abort", "SIGABRT", "Process abort signal"},
      {"fpe", "SIGFPE", "Erroneous arithmetic operation"},
      {"ill", "SIGILL", "Illegal instruction"},
      {"int", "SIGINT", "Terminal interrupt signal"},
      {"term", "SIGTERM", "Termination signal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    long before = RealtimeSeconds();
    ChildResult r = RunChild({kChild, "QOR", c.mode});
    long after = RealtimeSeconds();
    ExpectFatalReport(r, c.sig, "QOR", c.description, before, after);
  }
}

TEST(SignalReportTest, ProgramNameIsKeptUpTo31Characters) {
  const std::string name31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
  ASSERT_EQ(name31.size(), 31u);
  struct Case {
    std::string given, reported;
  } cases[] = {
      {name31, name31},
      {name31 + "56789", name31},
      {"-", "Undefined Application"},  // no name given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    long before = RealtimeSeconds();
    ChildResult r = RunChild({kChild, c.given, "segv"});
    long after = RealtimeSeconds();
    ExpectFatalReport(r, "SIGSEGV", c.reported, "Invalid memory reference", before, after);
  }
}

TEST(SignalReportTest, WritesToClosedPipesAndSocketsFailWithEpipe) {
  ChildResult r = RunChild({kChild, "QOR", "pipe"});
  ASSERT_TRUE(WIFEXITED(r.status)) << "status " << r.status;
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(r.out, "pipe: EPIPE\nsocket: EPIPE\n");
}

TEST(SignalTableTest, NamesAndDescriptions) {
  struct Case {
    int sig;
    const char* name;
    const char* description;
  } cases[] = {
      {SIGSEGV, "SIGSEGV", "Invalid memory reference"},
      {SIGABRT, "SIGABRT", "Process abort signal"},
      {SIGPIPE, "SIGPIPE", "Write on a pipe with no one to read it"},
      {SIGKILL, "SIGKILL", "Kill (cannot be caught or ignored)"},
      {SIGCHLD, "SIGCHLD", "Child process terminated or stopped"},
      {SIGXFSZ, "SIGXFSZ", "File size limit exceeded"},
      {0, "<unknown>", "<unknown>"},
      {SIGRTMIN, "<unknown>", "<unknown>"},
      {-4, "<unknown>", "<unknown>"},
  };
  for (const Case& c : cases) {
    const char* name = nullptr;
    const char* description = nullptr;
    TSL_getSignalDescription(c.sig, &name, &description);
    EXPECT_STREQ(name, c.name) << c.sig;
    EXPECT_STREQ(description, c.description) << c.sig;
  }
}

// Captures what is written to a file descriptor while it lives.
class FdCapture {
 public:
  explicit FdCapture(int fd) : fd_(fd) {
    std::fflush(nullptr);
    file_ = std::tmpfile();
    saved_ = dup(fd_);
    dup2(fileno(file_), fd_);
  }
  std::string Text() {
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
    std::string s;
    std::rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) s.append(buf, n);
    return s;
  }
  ~FdCapture() {
    if (saved_ >= 0) Text();
    std::fclose(file_);
  }

 private:
  int fd_;
  int saved_ = -1;
  FILE* file_ = nullptr;
};

TEST(SignalReportTest, NonFatalSignalReportsAndReturns) {
  FdCapture cap(1);
  long before = RealtimeSeconds();
  TSL_signal_handler(SIGUSR1);
  long after = RealtimeSeconds();
  std::string out = cap.Text();
  long seconds = ReportSeconds(out);
  ASSERT_GE(seconds, 0) << out;
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  // The test program never trapped, so the default name is reported.
  EXPECT_EQ(out, SignalReport("SIGUSR1", "Undefined Application", seconds,
                              "User-defined signal 1"));
}

TEST(SignalReportTest, SignalErrorFramesAtMostSizeCharacters) {
  FdCapture cap(1);
  TSL_signal_error("abcdef", 3);
  EXPECT_EQ(cap.Text(),
            "*********** Zelko Varnosk ERROR ***************\n\nError Text:  abc"
            "\n\n******************  END OF ERROR  ******************\n");
}

TEST(SignalStringsTest, Itoa) {
  struct Case {
    long value;
    int base;
    long size;
    int rc;
    const char* text;
  } cases[] = {
      {0, 10, 16, 0, "0"},
      {255, 16, 16, 0, "FF"},
      {-255, 16, 16, 0, "-FF"},
      {5, 2, 16, 0, "101"},
      {-42, 10, 4, 0, "-42"},          // exactly fits with its terminator
      {-42, 10, 3, -1, ""},            // one byte short
      {7, 1, 16, -1, ""},              // bad bases
      {7, 17, 16, -1, ""},
      {7, 10, 1, -1, ""},              // size below 2
      {LONG_MIN, 16, 32, 0, "-8000000000000000"},
      {LONG_MAX, 10, 32, 0, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    char out[32];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(TSL_signal_itoa(c.value, out, c.base, c.size), c.rc) << c.value;
    EXPECT_STREQ(out, c.text) << c.value << " base " << c.base;
    // Nothing beyond size was touched.
    for (long i = c.size; i < static_cast<long>(sizeof out); ++i) ASSERT_EQ(out[i], 'Z');
  }
}

TEST(SignalStringsTest, CopyConcatAndLength) {
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  TSL_signal_strcpy(buf, "abcdefghij", 5);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(buf[5], 'Z');
  TSL_signal_strcpy(buf, "abc", 1);  // below 2: empty
  EXPECT_STREQ(buf, "");

  std::memset(buf, 'Z', sizeof buf);
  TSL_signal_strcpy(buf, "ab", 6);
  TSL_signal_strcat(buf, "cdefgh", 6);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(buf[6], 'Z');

  EXPECT_EQ(TSL_signal_strlen("abcdef", 4), 3);
  EXPECT_EQ(TSL_signal_strlen("ab", 10), 2);
  EXPECT_EQ(TSL_signal_strlen("ab", 0), 0);
  const char unterminated[3] = {'x', 'y', 'z'};
  EXPECT_EQ(TSL_signal_strlen(unterminated, 3), 2);
}

TEST(SignalStringsTest, HexDigits) {
  const char* digits = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(TSL_signal_fromhexdigit(digits[i]), i);
  for (char c : {'a', 'f', 'G', ' ', '\0', 'x'}) EXPECT_EQ(TSL_signal_fromhexdigit(c), -1) << c;
}

TEST(SignalStringsTest, AppendNumbersPointersAndTimes) {
  struct Case {
    const char* name;
    int (*fn)(char*, long, long);
    long value;
    const char* text;
  } cases[] = {
      {"long", TSL_signal_strcatlong, -1234567, "> -1234567"},
      {"long", TSL_signal_strcatlong, 0, "> 0"},
      {"ptr", TSL_signal_strcatptr, 255, "> 0x00000000000000FF"},
      {"ptr", TSL_signal_strcatptr, -1, "> 0xFFFFFFFFFFFFFFFF"},
      {"ptr", TSL_signal_strcatptr, 0x1234ABCD, "> 0x000000001234ABCD"},
      {"time", TSL_signal_strcattime, 43200, "> 00:00:00 P.M. GMT"},
      {"time", TSL_signal_strcattime, 3661, "> 01:01:01 A.M. GMT"},
      {"time", TSL_signal_strcattime, 0, "> 00:00:00 A.M. GMT"},
      {"time", TSL_signal_strcattime, 86399, "> 11:59:59 P.M. GMT"},
      {"time", TSL_signal_strcattime, 86400 * 19000 + 45296, "> 00:34:56 P.M. GMT"},
  };
  for (const Case& c : cases) {
    char buf[64] = "> ";
    EXPECT_EQ(c.fn(buf, c.value, sizeof buf), 0) << c.name;
    EXPECT_STREQ(buf, c.text) << c.name << " " << c.value;
  }
  char small[8] = "ab";
  EXPECT_EQ(TSL_signal_strcatptr(small, 1, sizeof small), -1);  // does not fit: unchanged
  EXPECT_STREQ(small, "ab");
}

class FramedErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("tsl_signals_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    errors_ = dir_ / "errors.txt";
    std::ofstream(errors_, std::ios::binary) << "17 %s went wrong\\n on %d\n"
                                              << "18 No arguments here\n";
    TSL_SetErrorsFile(errors_.c_str());
  }
  void TearDown() override {
    TSL_SetErrorsFile(nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_, errors_;
};

const std::string kNumberedClose = "\n******************  END OF ERROR  ******************\n";

TEST_F(FramedErrorTest, NumberedAndPlainForms) {
  {
    FdCapture cap(1);
    EXPECT_EQ(TSL_Error(17, "disk", 3), 0);
    EXPECT_EQ(cap.Text(), "*********** Zelko Varnosk ERROR #17  *******\n\nError Text:\tdisk "
                          "went wrong\n on 3" + kNumberedClose);
  }
  {
    FdCapture cap(1);
    EXPECT_EQ(TSL_Error(4711, "x"), 0);
    EXPECT_EQ(cap.Text(), "*********** Zelko Varnosk ERROR #4711  *******\n\nError Text:\t"
                          "\nError 4711:  Unknown Error Code\n" + kNumberedClose);
  }
  {
    FdCapture cap(1);
    EXPECT_EQ(TSL_Error(0, "%s has %ld rows", "table", 12L), 0);
    EXPECT_EQ(cap.Text(), "*********** Zelko Varnosk ERROR ***************\n\nError Text:\t"
                          "table has 12 rows" + kNumberedClose);
  }
  {
    FdCapture cap(1);
    EXPECT_EQ(TSL_Error(0, -1), 0);  // no text
    EXPECT_EQ(cap.Text(), "*********** Zelko Varnosk ERROR ***************\n\nError Text:\t" +
                              kNumberedClose);
  }
}

TEST_F(FramedErrorTest, MissingErrorsFileIsUnknownCode) {
  TSL_SetErrorsFile((dir_ / "absent.txt").c_str());
  FdCapture cap(1);
  TSL_Error(17, "disk", 3);
  EXPECT_EQ(cap.Text(), "*********** Zelko Varnosk ERROR #17  *******\n\nError Text:\t"
                        "\nError 17:  Unknown Error Code\n" + kNumberedClose);
}

TEST_F(FramedErrorTest, ShippedMessageForAHandlerThatCannotBeInstalled) {
  TSL_SetErrorsFile(VZK_SOURCE_DIR "/lib/tsl/errors.txt");
  FdCapture cap(1);
  TSL_Error(2000, "SIGSEGV");
  EXPECT_EQ(cap.Text(), "*********** Zelko Varnosk ERROR #2000  *******\n\nError Text:\t"
                        "Could not install the handler for signal SIGSEGV." + kNumberedClose);
}

TEST_F(FramedErrorTest, StrErrorFillsTextAndRcOnly) {
  TSL_STATUS e{};
  e.location = 5;
  e.rc = 6;
  e.errorNo = 7;
  EXPECT_EQ(TSL_StrError(&e, 17, "disk", 3), 0);
  EXPECT_STREQ(e.text, "disk went wrong\n on 3");
  EXPECT_EQ(e.location, 5);
  EXPECT_EQ(e.rc, 17);
  EXPECT_EQ(e.errorNo, 7);

  EXPECT_EQ(TSL_StrError(&e, 0, "%s", std::string(300, 'q')), 0);
  EXPECT_EQ(std::string(e.text), std::string(127, 'q'));
  EXPECT_EQ(e.rc, 0);

  EXPECT_EQ(TSL_StrError(&e, 99), 0);
  EXPECT_STREQ(e.text, "Unknown Error Code");
  EXPECT_EQ(TSL_StrError(nullptr, 17, "x", 1), -1);
  EXPECT_EQ(TSL_GetStatusCount(), 0);  // nothing pushed
}

TEST(DebugPrintTest, GoesToStandardErrorAndIsBounded) {
  {
    FdCapture cap(2);
    DebugPrint("value=%d name=%s\n", 42, "abc");
    EXPECT_EQ(cap.Text(), "value=42 name=abc\n");
  }
  {
    FdCapture cap(2);
    const std::string big(40000, 'x');
    DebugPrint("%s", big);
    std::string out = cap.Text();
    EXPECT_GT(out.size(), 0u);
    EXPECT_LE(out.size(), 32678u);
    EXPECT_EQ(out.find_first_not_of('x'), std::string::npos);
  }
}

}  // namespace
