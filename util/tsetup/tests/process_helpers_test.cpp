// The process exports with real programs of this host: waiting with a token count, starting
// without a wait (and the library reaping what it started), capturing output, and finding
// and ending programs by name.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testkit/argv_record.h"
#include "testkit/eventually.h"
#include "testkit/scoped_env.h"
#include "tsetup_fixture.h"
#include "vzk/os/process.h"

namespace {

using namespace tsetup_test;

const std::string kRecorder = std::string(VZK_TEST_BIN_DIR) + "/record_argv";

// "Z" for a zombie, "" when the process is gone, else its state letter.
std::string ProcState(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? "" : stat.substr(close + 2, 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

TEST(TsetupWaitOnProcess, TheCountTakesTheFirstTokensAsProgramAndArguments) {
  TempDir dir;
  const std::string record = dir / "argv";
  testkit::ScopedEnv file("VZK_RECORD_FILE", record);
  const std::string line = kRecorder + " one \"two words\"\tthree four five";
  struct Case {
    int32_t count;
    std::vector<std::string> argv;
  };
  for (const Case& c : {Case{1, {kRecorder}}, Case{2, {kRecorder, "one"}}, Case{3, {kRecorder, "one", "two words"}},
                        Case{4, {kRecorder, "one", "two words", "three"}}, Case{0, {kRecorder}}}) {
    SCOPED_TRACE(c.count);
    fs::remove(record);
    EXPECT_EQ(T_WaitOnProcess(nullptr, &c.count, line.c_str()), 1);
    testkit::ArgvRecord r;
    ASSERT_TRUE(testkit::ReadArgvRecord(record, &r));  // written before the wait returned
    EXPECT_EQ(r.argv, c.argv);
    EXPECT_EQ(r.parent, getpid());
  }
  // Above four: nothing starts.
  fs::remove(record);
  const int32_t five = 5;
  EXPECT_EQ(T_WaitOnProcess(nullptr, &five, line.c_str()), -1);
  EXPECT_FALSE(fs::exists(record));
  const int32_t one = 1;
  EXPECT_EQ(T_WaitOnProcess(nullptr, nullptr, line.c_str()), -1);
  EXPECT_EQ(T_WaitOnProcess(nullptr, &one, nullptr), -1);
  EXPECT_EQ(T_WaitOnProcess(nullptr, &one, "  \t "), -1);
}

TEST(TsetupWaitOnProcess, ExitStatusMissingProgramAndTimeOut) {
  TempDir dir;
  const int32_t three = 3;
  EXPECT_EQ(T_WaitOnProcess(nullptr, &three, "sh -c \"exit 7\""), 1);  // whatever its status
  EXPECT_EQ(T_WaitOnProcess(nullptr, &three, (dir / "no-such-program").c_str()), ENOENT);
  EXPECT_EQ(T_WaitOnProcess(nullptr, &three, "tsetup-no-such-program-anywhere"), ENOENT);

  // A program that outlasts the time-out is killed and reaped.
  testkit::ScopedEnv limit("VZK_SETUP_PROGRAM_TIMEOUT_SEC", "1");
  const int32_t two = 2;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(T_WaitOnProcess(nullptr, &two, "sleep 60"), ETIMEDOUT);
  EXPECT_LT(ElapsedMs(start), 20000);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child of ours left, not even a zombie
  EXPECT_EQ(errno, ECHILD);
}

// Started without a wait: the program still runs when the call returns (it waits for the
// test on a FIFO), and once it ends the library reaps it, so no zombie stays in /proc.
TEST(TsetupNoWait, StartedProgramsRunOnAndAreReaped) {
  TempDir dir;
  testkit::UiRecorder ui;
  const std::string fifo = dir / "gate";
  const std::string record = dir / "argv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testkit::ScopedEnv file("VZK_RECORD_FILE", record);
  testkit::ScopedEnv gate("VZK_RECORD_WAIT", fifo);
  struct Case {
    const char* name;
    bool detached;
  };
  for (const Case& c : {Case{"T_NoWaitOnProcess", false}, Case{"T_CreateProcess", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove(record);
    const std::string line = kRecorder + " \"first argument\" second";
    if (c.detached) EXPECT_EQ(T_CreateProcess(nullptr, nullptr, line.c_str()), 1);
    else EXPECT_EQ(T_NoWaitOnProcess(nullptr, nullptr, line.c_str()), 32);
    EXPECT_FALSE(fs::exists(record));  // still waiting at the gate
    const int w = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // blocks until the program opened it
    ASSERT_GE(w, 0);
    close(w);
    testkit::ArgvRecord r;
    ASSERT_TRUE(testkit::Eventually([&] { return testkit::ReadArgvRecord(record, &r); }));
    EXPECT_EQ(r.argv, (std::vector<std::string>{kRecorder, "first argument", "second"}));
    EXPECT_EQ(r.parent, getpid());
    EXPECT_EQ(r.sessionLeader, c.detached);
    if (c.detached) {
      EXPECT_TRUE(r.stdinNull);  // the other inherits the test's
    }
    EXPECT_TRUE(testkit::Eventually([&] { return ProcState(r.pid).empty(); })) << ProcState(r.pid);
  }
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupNoWait, FailuresGiveTheStartCodesAndTheBox) {
  TempDir dir;
  testkit::UiRecorder ui;
  const std::string plain = dir / "plain.txt";
  std::ofstream(plain) << "not a program\n";
  chmod(plain.c_str(), 0644);
  struct Case {
    std::string line;
    int32_t code;
  };
  for (const Case& c : {Case{dir / "missing", 2}, Case{dir / "no-folder/missing", 3}, Case{plain, 11},
                        Case{"", 2}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(T_NoWaitOnProcess(nullptr, nullptr, c.line.c_str()), c.code);
  }
  EXPECT_TRUE(ui.boxes.empty());
  const std::string missing = dir / "missing";
  EXPECT_EQ(T_CreateProcess(nullptr, nullptr, (missing + " -x").c_str()), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "CreateProcess '" + missing + " -x' Failed: 2.");
  EXPECT_EQ(ui.boxes[0].caption, "T_CreateProcess");
  EXPECT_EQ(ui.boxes[0].buttons(), vzk::ui::kMbOk);
}

TEST(TsetupCapture, KeepsTheFirstBytesOfALongOutputWithStandardErrorAndDoesNotHang) {
  // About 170 KB, far more than a pipe holds: the program must be read while it runs.
  const testkit::ProgramResult expected = testkit::RunProgram({"seq", "1", "30000"});
  ASSERT_GT(expected.out.size(), 100000u);
  std::vector<char> out(8192, 'x');
  EXPECT_EQ(T_StartProcessGetStdout("sh -c \"echo to-stderr >&2; seq 1 30000\"", nullptr, out.data(),
                                    static_cast<int32_t>(out.size())),
            1);
  const std::string got(out.data());
  EXPECT_EQ(got, ("to-stderr\n" + expected.out).substr(0, 4096));
  // A smaller buffer: what fits, zero-ended.
  char small[16];
  EXPECT_EQ(T_StartProcessGetStdout("seq 1 30000", nullptr, small, sizeof small), 1);
  EXPECT_STREQ(small, expected.out.substr(0, 15).c_str());
  // A program that reads its input finds its end at once.
  EXPECT_EQ(T_StartProcessGetStdout("cat", nullptr, small, sizeof small), 1);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(T_StartProcessGetStdout("tsetup-no-such-program-anywhere", nullptr, small, sizeof small), 0);
}

TEST(TsetupCapture, TheWorkingFolderIsTheChildsAlone) {
  TempDir dir;
  char before[4096], after[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  char out[4096];
  EXPECT_EQ(T_StartProcessGetStdout("pwd", dir.path().c_str(), out, sizeof out), 1);
  EXPECT_EQ(std::string(out), fs::canonical(dir.path()).string() + "\n");
  EXPECT_EQ(T_StartProcessGetStdout("pwd", (dir / "missing").c_str(), out, sizeof out), 1);
  EXPECT_EQ(std::string(out), std::string(before) + "\n");
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);
}

// A program that leaves one behind holding the pipe: the capture ends when the program has,
// not when the pipe does. The test reaps the orphan itself (it is the orphans' reaper).
TEST(TsetupCapture, EndsWithTheProgramNotWithWhatItLeftRunning) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  char out[256];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(T_StartProcessGetStdout("sh -c \"sleep 60 & echo $!\"", nullptr, out, sizeof out), 1);
  EXPECT_LT(ElapsedMs(start), 20000);
  const pid_t orphan = static_cast<pid_t>(std::atol(out));
  ASSERT_GT(orphan, 0) << out;
  kill(orphan, SIGKILL);
  EXPECT_EQ(waitpid(orphan, nullptr, 0), orphan);
  prctl(PR_SET_CHILD_SUBREAPER, 0);

  testkit::ScopedEnv limit("VZK_SETUP_PROGRAM_TIMEOUT_SEC", "1");
  EXPECT_EQ(T_StartProcessGetStdout("sh -c \"echo begun; exec sleep 60\"", nullptr, out, sizeof out), 0);
  EXPECT_STREQ(out, "begun\n");
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// Copies of a program under names of the test's own, started by the test.
class NamedPrograms : public ::testing::Test {
 protected:
  vzk::os::Process Start(const std::string& name, std::vector<std::string> args, const std::string& source) {
    const std::string path = dir_ / name;
    if (!fs::exists(path)) {
      fs::copy_file(source, path);
      fs::permissions(path, fs::perms::owner_all);
    }
    vzk::os::SpawnSpec spec;
    spec.argv = {path};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.stdinFd = gate_[0];
    vzk::os::Process p;
    EXPECT_EQ(vzk::os::Spawn(spec, p), 0);  // returns once the program runs
    return p;
  }
  void SetUp() override { ASSERT_EQ(pipe2(gate_, O_CLOEXEC), 0); }
  void TearDown() override {
    close(gate_[0]);
    close(gate_[1]);
  }
  // Waits for the end of p: the signal that ended it, or 0 when it runs on after 10 s.
  static int EndSignal(vzk::os::Process& p, long ms = 10000) {
    int status = 0;
    if (p.Wait(ms, &status) != 0) return 0;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }
  std::string Unique(const std::string& stem) { return stem + std::to_string(getpid()); }

  TempDir dir_;
  int gate_[2] = {-1, -1};
};

TEST_F(NamedPrograms, IsProgramRunningByAPrefixOfTheNameIgnoringCase) {
  const std::string name = Unique("TsRun");
  vzk::os::Process p = Start(name + ".bin", {"60"}, "/usr/bin/sleep");
  EXPECT_EQ(T_IsProgramRunning(nullptr, name.c_str()), 1);
  EXPECT_EQ(T_IsProgramRunning(nullptr, Lower(name + ".BIN").c_str()), 1);
  EXPECT_EQ(T_IsProgramRunning(nullptr, name.substr(0, name.size() - 2).c_str()), 1);
  EXPECT_EQ(T_IsProgramRunning(nullptr, (name + ".binx").c_str()), 0);
  EXPECT_EQ(T_IsProgramRunning(nullptr, ""), 0);
  EXPECT_EQ(T_IsProgramRunning(nullptr, nullptr), 0);
  // Ended, even before it is reaped (a zombie runs nothing).
  ASSERT_EQ(p.Signal(SIGKILL), 0);
  ASSERT_TRUE(testkit::Eventually([&] { return ProcState(p.pid()) == "Z"; }));
  EXPECT_EQ(T_IsProgramRunning(nullptr, name.c_str()), 0);
  EXPECT_EQ(EndSignal(p), SIGKILL);
}

TEST_F(NamedPrograms, MustDieEndsTheFirstOfThatNameOnly) {
  const std::string name = Unique("tsdie");
  vzk::os::Process first = Start(name, {"60"}, "/usr/bin/sleep");
  vzk::os::Process second = Start(name, {"60"}, "/usr/bin/sleep");
  vzk::os::Process longer = Start(name + "x", {"60"}, "/usr/bin/sleep");  // begins with the name
  vzk::os::Process& lower = first.pid() < second.pid() ? first : second;
  vzk::os::Process& higher = first.pid() < second.pid() ? second : first;
  // With an extension the same program: SIGTERM ends it through its own exit path.
  EXPECT_EQ(T_NTProcessMustDie(nullptr, (Lower(name) + ".EXE").c_str()), 0);
  EXPECT_EQ(EndSignal(lower), SIGTERM);
  EXPECT_EQ(EndSignal(higher, 300), 0);
  EXPECT_EQ(EndSignal(longer, 0), 0);
  // A prefix of the name ends nothing.
  EXPECT_EQ(T_NTProcessMustDie(nullptr, name.substr(0, name.size() - 1).c_str()), 0);
  EXPECT_EQ(EndSignal(higher, 300), 0);
  EXPECT_EQ(T_NTProcessMustDie(nullptr, name.c_str()), 0);
  EXPECT_EQ(EndSignal(higher), SIGTERM);
  EXPECT_EQ(EndSignal(longer, 0), 0);
  longer.Signal(SIGKILL);
  EndSignal(longer);
}

TEST_F(NamedPrograms, MustDieKillsAProgramThatIgnoresTheRequestAfterTheGraceTime) {
  testkit::ScopedEnv grace("VZK_SETUP_KILL_GRACE_MS", "300");
  const std::string name = Unique("tsstubborn");
  // A shell that ignores SIGTERM and waits on the test's pipe, starting nothing.
  const std::string ready = dir_ / "ready";
  vzk::os::Process p = Start(name, {"-c", "trap '' TERM; : > \"$0\"; read line", ready}, "/bin/sh");
  ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(ready); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(T_NTProcessMustDie(nullptr, name.c_str()), 0);
  EXPECT_GE(ElapsedMs(start), 250);
  EXPECT_EQ(EndSignal(p), SIGKILL);
}

// Processes that end while the walk of /proc reads them (their files then fail with ESRCH)
// are passed over: the look-ups answer, they do not throw through the plain functions.
TEST_F(NamedPrograms, LookUpsWhileProcessesEndAroundThemAnswer) {
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop) {
      const pid_t pid = fork();
      if (pid == 0) _exit(0);
      if (pid > 0) waitpid(pid, nullptr, 0);
    }
  });
  const std::string name = Unique("tsnone");
  bool threw = false;
  for (int i = 0; i < 200 && !threw; ++i) {
    try {
      EXPECT_EQ(T_IsProgramRunning(nullptr, name.c_str()), 0);
      EXPECT_EQ(T_NTProcessMustDie(nullptr, name.c_str()), 0);
    } catch (const std::exception& e) {
      threw = true;
      ADD_FAILURE() << "round " << i << ": " << e.what();
    }
  }
  stop = true;
  churn.join();
}

}  // namespace
