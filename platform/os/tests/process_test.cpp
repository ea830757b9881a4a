/*
 * Runs real system programs through Spawn and checks what reached them, by reading the files or
 * pipes they wrote to and the status that Wait returns. The tests cover arguments, redirections,
 * the environment, the working folder, time-outs, signals, sessions and the step named after a
 * failure. Each has a temporary folder from the fixture, and the child's output is read only once
 * the child has ended or closed its end of the pipe.
 */
#include "vzk/os/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using vzk::os::Process;
using vzk::os::Spawn;
using vzk::os::SpawnSpec;
using vzk::os::SpawnStage;

namespace {

// A file that cannot be opened reads as empty, so missing output shows up as a failed comparison.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vzk_process_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ProcessTest, ArgumentsAndRedirectionsReachTheChild) {
  std::ofstream(dir_ / "in") << "line one\nline two\n";
  SpawnSpec echo;
  echo.argv = {"echo", "a b", "$HOME", "*", ""};
  echo.stdoutPath = (dir_ / "echo.out").string();
  Process p;
  ASSERT_EQ(Spawn(echo, p), 0);
  int st = 0;
  ASSERT_EQ(p.Wait(10000, &st), 0);
  EXPECT_TRUE(WIFEXITED(st));
  // No shell is involved, so $HOME and * arrive as written. The empty last argument is still
  // passed: echo puts a space before it, which explains the one before the line end.
  EXPECT_EQ(ReadAll(dir_ / "echo.out"), "a b $HOME * \n");

  SpawnSpec cat;
  cat.argv = {"/bin/cat"};
  cat.stdinPath = (dir_ / "in").string();
  cat.stdoutPath = (dir_ / "cat.out").string();
  ASSERT_EQ(Spawn(cat, p), 0);
  // A wait without limit is enough here, because cat ends by itself at the end of the input file.
  ASSERT_EQ(p.Wait(-1, &st), 0);
  EXPECT_EQ(ReadAll(dir_ / "cat.out"), "line one\nline two\n");
}

TEST_F(ProcessTest, PipesServeAsTheChildsStandardInputAndOutput) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  SpawnSpec cat;
  cat.argv = {"/bin/cat"};
  cat.stdinFd = in[0];
  cat.stdoutFd = out[1];
  cat.stdoutPath = (dir_ / "unused").string();  // the descriptor wins
  Process p;
  ASSERT_EQ(Spawn(cat, p), 0);
  // The parent's copies go once the child has its own. Were out[1] still open here, the read loop
  // below would never see end of file.
  close(in[0]);
  close(out[1]);
  ASSERT_EQ(write(in[1], "through", 7), 7);
  // The child holds no copy of our write end (close-on-exec): closing ours ends its input.
  close(in[1]);
  std::string got;
  char buf[64];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int st = 0;
  ASSERT_EQ(p.Wait(10000, &st), 0);
  EXPECT_EQ(got, "through");
  EXPECT_FALSE(fs::exists(dir_ / "unused"));
}

TEST_F(ProcessTest, ExtraEnvironmentReachesOnlyTheChild) {
  // Set in the parent first, so that the test covers a name that is replaced (A) as well as one
  // that is added (B).
  setenv("VZK_PROCESS_TEST_A", "parent", 1);
  SpawnSpec env;
  env.argv = {"/usr/bin/env"};
  env.env = {"VZK_PROCESS_TEST_A=child", "VZK_PROCESS_TEST_B=added"};
  env.stdoutPath = (dir_ / "env.out").string();
  Process p;
  ASSERT_EQ(Spawn(env, p), 0);
  int st = 0;
  ASSERT_EQ(p.Wait(10000, &st), 0);
  // The newline put in front lets a search for "\nNAME=" match on the first line too, and keeps it
  // from matching in the middle of another name.
  const std::string out = "\n" + ReadAll(dir_ / "env.out");
  EXPECT_NE(out.find("\nVZK_PROCESS_TEST_A=child\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("VZK_PROCESS_TEST_A=parent"), std::string::npos) << out;
  EXPECT_NE(out.find("\nVZK_PROCESS_TEST_B=added\n"), std::string::npos) << out;
  // The rest of the environment is inherited; ours is untouched.
  EXPECT_NE(out.find("\nPATH="), std::string::npos);
  // Spawn builds a separate array for the child, so the parent's own environment must still have
  // the old value and no B.
  EXPECT_STREQ(getenv("VZK_PROCESS_TEST_A"), "parent");
  EXPECT_EQ(getenv("VZK_PROCESS_TEST_B"), nullptr);
  unsetenv("VZK_PROCESS_TEST_A");
}

TEST_F(ProcessTest, TheChildStartsInItsOwnFolderAndOursStays) {
  // The space in the name shows that the folder is passed whole and not split into words.
  fs::create_directories(dir_ / "work dir");
  const std::string before = fs::current_path().string();
  SpawnSpec pwd;
  pwd.argv = {"/bin/pwd"};
  pwd.workingDir = (dir_ / "work dir").string();
  pwd.stdoutPath = (dir_ / "pwd.out").string();
  Process p;
  ASSERT_EQ(Spawn(pwd, p), 0);
  int st = 0;
  ASSERT_EQ(p.Wait(10000, &st), 0);
  EXPECT_EQ(ReadAll(dir_ / "pwd.out"), (dir_ / "work dir").string() + "\n");
  EXPECT_EQ(fs::current_path().string(), before);

  pwd.workingDir = (dir_ / "missing").string();
  SpawnStage stage = SpawnStage::None;
  // The folder is entered in the child, yet the failure comes back from Spawn itself and not as an
  // exit status to be found later.
  EXPECT_EQ(Spawn(pwd, p, &stage), ENOENT);
  EXPECT_EQ(stage, SpawnStage::Start);
  // p still held the earlier child when this call began; a failed Spawn must leave it empty.
  EXPECT_FALSE(p.started());
}

TEST_F(ProcessTest, ExitStatusAndTimeOut) {
  SpawnSpec exit7;
  // "sh" has no slash, so this also relies on the search through PATH.
  exit7.argv = {"sh", "-c", "exit 7"};
  Process p;
  ASSERT_EQ(Spawn(exit7, p), 0);
  int st = 0;
  ASSERT_EQ(p.Wait(10000, &st), 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 7);
  EXPECT_TRUE(p.reaped());
  EXPECT_EQ(p.Wait(0, &st), 0);  // asking again gives the same answer
  // The child was already reaped, so this status can only come from the one that the handle kept.
  EXPECT_EQ(WEXITSTATUS(st), 7);

  SpawnSpec sleeper;
  sleeper.argv = {"sleep", "30"};
  ASSERT_EQ(Spawn(sleeper, p), 0);
  // A time-out leaves the child running and the handle usable, which the signal and the last wait
  // then show.
  EXPECT_EQ(p.Wait(100), ETIMEDOUT);
  EXPECT_EQ(p.Wait(0), ETIMEDOUT);
  ASSERT_EQ(p.Signal(SIGTERM), 0);
  ASSERT_EQ(p.Wait(10000, &st), 0);
  ASSERT_TRUE(WIFSIGNALED(st));
  EXPECT_EQ(WTERMSIG(st), SIGTERM);
  EXPECT_EQ(p.Signal(SIGTERM), ESRCH);  // never a reused pid
}

TEST_F(ProcessTest, DetachedChildLeadsItsOwnSessionAndGroup) {
  // The attached case is the control: without it, a child that gets its own session either way
  // would pass.
  for (bool detach : {true, false}) {
    SCOPED_TRACE(detach ? "detached" : "attached");
    SpawnSpec spec;
    spec.argv = {"sleep", "30"};
    spec.detach = detach;
    Process p;
    ASSERT_EQ(Spawn(spec, p), 0);
    if (detach) {
      EXPECT_EQ(getsid(p.pid()), p.pid());
      EXPECT_EQ(getpgid(p.pid()), p.pid());
    } else {
      EXPECT_EQ(getsid(p.pid()), getsid(0));
      EXPECT_EQ(getpgid(p.pid()), getpgrp());
    }
    // For the detached child this goes to its whole group, for the other to the single pid; sleep
    // must die in both.
    ASSERT_EQ(p.Signal(SIGKILL), 0);
    int st = 0;
    ASSERT_EQ(p.Wait(10000, &st), 0);
    EXPECT_EQ(WTERMSIG(st), SIGKILL);
  }
}

// An ignored signal and a blocked one would both pass through exec to the child unless they are
// reset, so the test sets up one of each in the parent.
TEST_F(ProcessTest, ChildDoesNotInheritIgnoredOrBlockedSignals) {
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ign, &old);
  sigset_t block, oldMask;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigprocmask(SIG_BLOCK, &block, &oldMask);

  // Two children are needed, since the first signal that works ends the one it is sent to.
  Process term, intr;
  SpawnSpec spec;
  spec.argv = {"sleep", "30"};
  int rcTerm = Spawn(spec, term);
  int rcIntr = Spawn(spec, intr);
  // The parent's settings are put back before the assertions, because a failed ASSERT leaves the
  // test at once and would pass them on to later tests.
  sigaction(SIGTERM, &old, nullptr);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  ASSERT_EQ(rcTerm, 0);
  ASSERT_EQ(rcIntr, 0);

  int st = 0;
  ASSERT_EQ(term.Signal(SIGTERM), 0);
  ASSERT_EQ(term.Wait(10000, &st), 0);
  // Had the child kept the ignored SIGTERM, sleep would run for its 30 seconds and the wait would
  // time out after 10.
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM);
  ASSERT_EQ(intr.Signal(SIGINT), 0);
  ASSERT_EQ(intr.Wait(10000, &st), 0);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGINT);
}

TEST_F(ProcessTest, FailuresNameTheirStep) {
  // Each case goes wrong in one place only, so the expected stage is unambiguous: a program that
  // is not found, no program at all, an input file that is missing, and an output file in a folder
  // that is missing.
  struct Case {
    SpawnSpec spec;
    int error;
    SpawnStage stage;
  } cases[] = {
      {{{"no_such_program_vzk"}, false, "", "", {}}, ENOENT, SpawnStage::Start},
      {{{}, false, "", "", {}}, EINVAL, SpawnStage::Start},
      {{{"cat"}, false, (dir_ / "missing").string(), "", {}}, ENOENT, SpawnStage::Stdin},
      {{{"echo"}, false, "", (dir_ / "no" / "out").string(), {}}, ENOENT, SpawnStage::Stdout},
  };
  for (const Case& c : cases) {
    Process p;
    // Starts as None, so that a Spawn which fails without naming a step is caught.
    SpawnStage stage = SpawnStage::None;
    EXPECT_EQ(Spawn(c.spec, p, &stage), c.error);
    EXPECT_EQ(stage, c.stage);
    EXPECT_FALSE(p.started());
  }
}

}  // namespace
