#include "tsl/progparms.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern char** environ;

namespace {

TEST(ProgramParmsTest, ValueFollowsTheOptionWord) {
  const char* argv[] = {"/opt/vzk/bin/vzknuv", "/NAME", "X", "/CFG", "Y"};
  TSL_PGMPARMS* table = TSL_LoadProgramParms(5, argv);
  ASSERT_NE(table, nullptr);
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"/cfg", "Y"}, {"/CFG", "Y"}, {"/name", "X"},
      {"Y", nullptr},     // the last argument has nothing after it
      {"/IPC", nullptr},  // absent
      {"X", "/CFG"},      // any argument counts as a word
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const char* v = TSL_GetPgmParmValue(c.name);
    if (c.value == nullptr)
      EXPECT_EQ(v, nullptr) << c.name;
    else
      EXPECT_STREQ(v, c.value) << c.name;
  }
  TSL_FreeProgramParms(table);
  EXPECT_EQ(TSL_GetPgmParmValue("/cfg"), nullptr);  // no table now
}

TEST(ProgramParmsTest, TableIsACopyAndTheFirstMatchWins) {
  char a0[] = "prog", a1[] = "/PASSWORD", a2[] = "first", a3[] = "/password", a4[] = "second";
  const char* argv[] = {a0, a1, a2, a3, a4};
  TSL_PGMPARMS* table = TSL_LoadProgramParms(5, argv);
  a2[0] = 'X';  // the caller's texts may change afterwards
  EXPECT_STREQ(TSL_GetPgmParmValue("/Password"), "first");
  TSL_FreeProgramParms(table);

  TSL_PGMPARMS* empty = TSL_LoadProgramParms(0, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(TSL_GetPgmParmValue("prog"), nullptr);
  TSL_FreeProgramParms(empty);
}

TEST(SleepTest, SleepsAtLeastTheTimeAsked) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TSL_SleepMS(120), 0);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 120);
  EXPECT_EQ(TSL_SleepMS(0), 0);
  EXPECT_EQ(TSL_SleepMS(-5), 0);
  EXPECT_EQ(TSL_Sleep(0), 0);
}

// Points standard input at a pipe for the life of the object.
struct StdinPipe {
  int fd[2];
  int saved;
  StdinPipe() {
    EXPECT_EQ(pipe(fd), 0);
    saved = dup(0);
    dup2(fd[0], 0);
  }
  ~StdinPipe() {
    dup2(saved, 0);
    close(saved);
    close(fd[0]);
    close(fd[1]);
  }
};

TEST(KbhitTest, ReportsWaitingInputWithoutConsumingIt) {
  StdinPipe in;
  EXPECT_EQ(TSL_kbhit(), 0);
  ASSERT_EQ(write(in.fd[1], "q", 1), 1);
  EXPECT_NE(TSL_kbhit(), 0);
  EXPECT_NE(TSL_kbhit(), 0);  // still there
  char c = 0;
  ASSERT_EQ(read(0, &c, 1), 1);
  EXPECT_EQ(c, 'q');
  EXPECT_EQ(TSL_kbhit(), 0);
}

// On a terminal in its usual line mode a single key, without Enter, must count.
TEST(KbhitTest, SeesASingleKeyOnATerminal) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, master);
  posix_spawn_file_actions_addclose(&fa, slave);
  std::string prog = std::string(VZK_TEST_BIN_DIR) + "/kbhit_child";
  char* argv[] = {prog.data(), name, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(slave);

  FILE* from = fdopen(out[0], "r");
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof line, from), nullptr);
  EXPECT_STREQ(line, "ready\n");  // it has polled the empty terminal
  ASSERT_EQ(write(master, "k", 1), 1);
  ASSERT_NE(fgets(line, sizeof line, from), nullptr);
  EXPECT_STREQ(line, "hit k\n");
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  fclose(from);
  close(master);
}

}  // namespace
