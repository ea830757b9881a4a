// Starting a script's command: the program looked up as the child will, the working folder
// checked, the terminal's vector run through vzkhold, and vzkhold itself.
#include "command_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testkit/argv_record.h"
#include "testkit/eventually.h"
#include "testkit/thread_state.h"
#include "vzk/os/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = std::string(VZK_ROOT_DIR) + "/bin";
const std::string kHold = kBin + "/vzkhold";
const std::string kRecorder = std::string(VZK_TEST_BIN_DIR) + "/record_argv";
const std::string kTerminal = std::string(VZK_TEST_BIN_DIR) + "/terminal_standin";

class CommandStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vzk_clisc_start_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("VZK_RECORD_FILE", (dir_ / "command.rec").c_str(), 1);
    setenv("VZK_TERMINAL_RECORD", (dir_ / "terminal.rec").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZK_RECORD_FILE");
    unsetenv("VZK_TERMINAL_RECORD");
    unsetenv("VZK_RECORD_WAIT");
    fs::remove_all(dir_);
  }
  testkit::ArgvRecord Record(const std::string& name) {
    testkit::ArgvRecord r;
    EXPECT_TRUE(testkit::Eventually([&] { return testkit::ReadArgvRecord((dir_ / name).string(), &r); }))
        << name << " did not appear";
    return r;
  }
  fs::path dir_;
};

TEST_F(CommandStart, ProgramsAreFoundAsTheChildWillFindThem) {
  fs::create_directories(dir_ / "work" / "sub");
  std::ofstream(dir_ / "work" / "tool") << "#!/bin/sh\n";
  fs::permissions(dir_ / "work" / "tool", fs::perms::owner_all);
  std::ofstream(dir_ / "work" / "data") << "not a program";
  const std::string work = (dir_ / "work").string();
  struct {
    std::string name, folder;
    int error;
  } cases[] = {
      {"sh", "", 0},
      {"no_such_program_vzk", "", ENOENT},
      {"./tool", work, 0},           // from the child's working folder
      {"./tool", "", ENOENT},        // not from ours
      {work + "/tool", "/", 0},      // a full path from anywhere
      {"./data", work, EACCES},      // not executable
      {"./sub", work, EACCES},       // a folder
      {"./missing", work, ENOENT},
      {"", work, ENOENT},
  };
  for (const auto& c : cases) EXPECT_EQ(clisc::FindProgram(c.name, c.folder), c.error) << c.name << " in " << c.folder;

  EXPECT_EQ(clisc::CheckFolder(work), 0);
  EXPECT_EQ(clisc::CheckFolder(work + "/missing"), ENOENT);
  EXPECT_EQ(clisc::CheckFolder(work + "/data"), ENOTDIR);
}

TEST_F(CommandStart, TheTerminalRunsTheVectorThroughVzkholdInTheWorkingFolder) {
  fs::create_directories(dir_ / "work dir");
  const std::string before = fs::current_path().string();
  const std::vector<std::string> args = {"db1", "; touch x", "$(touch x)", "", "a \"b\""};
  const auto argv = clisc::TerminalVector(kTerminal, "My script", kHold, true, kRecorder, args);
  ASSERT_EQ(clisc::StartDetached(argv, (dir_ / "work dir").string()), 0);

  const testkit::ArgvRecord terminal = Record("terminal.rec");
  EXPECT_EQ(terminal.argv, argv);
  EXPECT_EQ(terminal.cwd, (dir_ / "work dir").string());
  const testkit::ArgvRecord command = Record("command.rec");
  std::vector<std::string> expected = {kRecorder};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(command.argv, expected);
  EXPECT_EQ(command.cwd, (dir_ / "work dir").string());
  EXPECT_EQ(command.parent, terminal.pid) << "vzkhold runs in the terminal's place and starts the command";
  EXPECT_EQ(fs::current_path().string(), before);
  EXPECT_FALSE(fs::exists(dir_ / "work dir" / "x"));
  // Nobody waited for it, yet it leaves no zombie: the library reaps it when it ends.
  EXPECT_TRUE(testkit::Eventually([&] { return !fs::exists("/proc/" + std::to_string(terminal.pid)); }))
      << "the terminal's process was not reaped";

  EXPECT_EQ(clisc::StartDetached({"no_such_terminal_vzk", "-e", "x"}, ""), ENOENT);
  EXPECT_EQ(clisc::ShownCommandLine(true, "cmd", "a b"), "vzkhold /C \"cmd a b\"");
  EXPECT_EQ(clisc::ShownCommandLine(false, "cmd", ""), "vzkhold /K \"cmd \"");
}

struct HoldRun {
  int status = -1;
  std::string out;
};

// Runs vzkhold with input on its standard input; its output read to the end.
HoldRun Hold(const std::vector<std::string>& args, const std::string& input = "") {
  int in[2], out[2];
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  vzk::os::SpawnSpec spec;
  spec.argv = {kHold};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.stdinFd = in[0];
  spec.stdoutFd = out[1];
  spec.stderrFd = out[1];
  vzk::os::Process p;
  HoldRun r;
  EXPECT_EQ(vzk::os::Spawn(spec, p), 0);
  close(in[0]);
  close(out[1]);
  if (!input.empty()) {
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  }
  close(in[1]);
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int st = 0;
  EXPECT_EQ(p.Wait(30000, &st), 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST_F(CommandStart, VzkholdPassesTheExitStatusAndReportsWhatCannotStart) {
  struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"/C", "--", "true"}, 0, ""},
      {{"/c", "--", "false"}, 1, ""},
      {{"/C", "--", "sh", "-c", "kill -TERM $$"}, 128 + SIGTERM, ""},
      {{"/C", "--", "no_such_program_vzk"}, 127, "vzkhold: cannot start no_such_program_vzk: No such file or directory\n"},
      {{"/K", "--", "sh", "-c", "echo done; exit 3"}, 3, "done\n\nPress Enter to close this window.\n"},
      {{"/X", "--", "true"}, 2, "usage: vzkhold /C|/K -- <command> [argument ...]\n"},
      {{"/C", "true"}, 2, "usage: vzkhold /C|/K -- <command> [argument ...]\n"},
  };
  for (const auto& c : cases) {
    const HoldRun r = Hold(c.args, "\n");
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args.back();
  }
}

TEST_F(CommandStart, VzkholdKWaitsForEnterAfterTheCommand) {
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  vzk::os::SpawnSpec spec;
  spec.argv = {kHold, "/K", "--", kRecorder, "arg"};
  spec.stdinFd = in[0];
  spec.stdoutPath = (dir_ / "hold.out").string();
  vzk::os::Process p;
  ASSERT_EQ(vzk::os::Spawn(spec, p), 0);
  close(in[0]);
  const testkit::ArgvRecord command = Record("command.rec");
  EXPECT_EQ(command.argv, (std::vector<std::string>{kRecorder, "arg"}));
  // The command has ended; vzkhold waits on its input.
  ASSERT_TRUE(testkit::Eventually([&] { return testkit::InReadCall(p.pid(), 0); })) << "vzkhold does not wait for Enter";
  EXPECT_EQ(p.Wait(0), ETIMEDOUT);
  ASSERT_EQ(write(in[1], "\n", 1), 1);
  int st = 0;
  EXPECT_EQ(p.Wait(30000, &st), 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  close(in[1]);
}

}  // namespace
