#include "tsl/clock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ClockTest, InProcessOffsetMovesBothForms) {
  TSL_ClockSetOffset(0);
  int64_t base = TSL_ClockNow();
  EXPECT_LE(std::llabs(base - static_cast<int64_t>(std::time(nullptr))), 1);
  TSL_ClockSetOffset(10 * 86400);
  TSL_TIME t{};
  TSL_ClockNowTime(&t);
  EXPECT_GE(TSL_ClockNow() - base, 10 * 86400);
  EXPECT_LE(TSL_ClockNow() - base, 10 * 86400 + 2);
  EXPECT_GE(t.seconds - base, 10 * 86400);
  EXPECT_EQ(TSL_ClockOffset(), 10 * 86400);
  TSL_ClockSetOffset(0);
}

// A child reads its offset from the file the environment names, and follows rewrites of
// it; a half-written or vanished file keeps the offset it had.
TEST(ClockTest, ChildFollowsOffsetFile) {
  fs::path dir = fs::temp_directory_path() / ("vzk_clock_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "offset";
  auto put = [&](const std::string& text) {
    fs::path tmp = dir / "offset.tmp";
    std::ofstream(tmp) << text;
    fs::rename(tmp, file);
  };
  put("3600\n");

  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    setenv("VZK_CLOCK_OFFSET_FILE", file.c_str(), 1);
    std::string prog = std::string(VZK_TEST_BIN_DIR) + "/clock_child";
    execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  FILE* in = fdopen(fromChild[0], "r");
  FILE* out = fdopen(toChild[1], "w");
  auto ask = [&]() -> long long {
    std::fputs("now\n", out);
    std::fflush(out);
    char line[64] = {};
    if (std::fgets(line, sizeof line, in) == nullptr) return -1;
    return std::atoll(line);
  };

  auto near = [](long long got, long long want) { return got >= want - 2 && got <= want + 2; };
  EXPECT_TRUE(near(ask(), std::time(nullptr) + 3600));
  put("-86400");
  EXPECT_TRUE(near(ask(), std::time(nullptr) - 86400));
  put("not a number");
  EXPECT_TRUE(near(ask(), std::time(nullptr) - 86400));
  fs::remove(file);
  EXPECT_TRUE(near(ask(), std::time(nullptr) - 86400));
  put("172800");
  EXPECT_TRUE(near(ask(), std::time(nullptr) + 172800));

  std::fclose(out);
  std::fclose(in);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fs::remove_all(dir);
}

}  // namespace
