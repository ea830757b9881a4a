// One console per title: this test holds a title with a real window, and the probe program,
// started as a second console, asks it to raise that window.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "vzkmon/raise_window.h"
#include "vzkmon/single_instance.h"

// Each test runs the probe program as a rival console against one runtime folder and checks the
// outcome it prints: owner, raised, running or none. Probe starts it with pipes, and Value picks
// one key out of the text that Report collects. Report and Finish keep this process's event loop
// running while they wait, because the title's holder and its window live here and must answer the
// probe. Finish or Kill then ends the probe and reaps it, and the destructor does so for a test
// that stops early.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The probe program, running, with its standard input and output piped.
class Probe {
 public:
  Probe(const std::vector<std::string>& args, const std::string& runtime) {
    std::vector<std::string> words = {std::string(VZK_TEST_BIN_DIR) + "/vzkmon_command_line_probe"};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers refer into words, so that vector must not change from here until the spawn; the
    // closing null ends the list.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime};
    // The inherited entry is left out, so the child sees exactly one XDG_RUNTIME_DIR, the test's
    // own; 16 is the length of the name with its equals sign.
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int in[2], out[2];
    // Close-on-exec leaves the child only the copies on 0 and 1. Were it to inherit the write end
    // of its own input, closing in_ would never give it an end of file.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // On failure the pid's value is unspecified, so it is set back to -1, which marks that there
    // is no process.
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Probe() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    // Only a child not yet reaped is signalled: Finish and Kill reset pid_, and kill with -1 would
    // reach every process this user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Reads what it prints, serving this program's event loop meanwhile, up to its
  // "instance=" line; empty on time-out.
  std::string Report() {
    QElapsedTimer t;
    t.start();
    // The final newline is required too, so a half-read line is not taken for the whole value. The
    // text is kept, so later calls return at once.
    while (text_.find("instance=") == std::string::npos || text_.back() != '\n') {
      if (t.elapsed() > 20000) return "";
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 5) > 0) {
        char buf[512];
        const ssize_t n = read(out_, buf, sizeof buf);
        // End of file or an error hands back what came so far, rather than waiting out the 20
        // seconds.
        if (n <= 0) return text_;
        text_.append(buf, static_cast<size_t>(n));
      }
    }
    return text_;
  }
  // The key must start the line and be followed by the equals sign: for "port", the line
  // "port=7000" gives "7000". A missing key gives "(none)", which differs from the outcome "none".
  std::string Value(const std::string& key) {
    std::istringstream in(Report());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "(none)";
  }
  std::string CommandLine() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/cmdline", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Kill() {
    kill(pid_, SIGKILL);
    // Once reaped, the process has let go of its locks and sockets, so a claim made afterwards
    // does not race with its end.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Closes its input and waits for its exit status (-1 on time-out).
  int Finish() {
    close(in_);
    in_ = -1;
    // The event loop runs (the first console's window answers the raise) until the
    // probe's pidfd says it ended, or the deadline.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    // On this early return pid_ stays set, so the destructor still kills and reaps the probe. A
    // pidfd is also readable when the process had ended before the loop began.
    if (pidfd < 0) return -1;
    QEventLoop loop;
    QSocketNotifier ended(pidfd, QSocketNotifier::Read);
    QObject::connect(&ended, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    close(pidfd);
    int status = 0;
    // After a time-out this returns 0 without blocking, and the probe is left to the destructor.
    if (waitpid(pid_, &status, WNOHANG) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string text_;
};

// dir_ stands for the runtime folder.
class SingleInstanceTest : public vzkmon_test::TempFolder {};

TEST_F(SingleInstanceTest, SecondConsoleOfTheTitleRaisesTheFirstAndEnds) {
  QWidget frame;
  const std::string title = ConsoleInstanceTitle("hostA", "4000");
  EXPECT_EQ(title, "Zelko Varnosk hostA,4000");
  frame.setWindowTitle(QString::fromStdString(title));
  frame.showMinimized();
  // Declared before first, because the callback that first holds refers to it.
  std::vector<std::string> asked;
  SingleInstance first;
  ASSERT_EQ(first.Claim(title, [&](const std::string& t) {
    asked.push_back(t);
    return RaiseWindowTitled(t);
  }, dir_), SingleInstance::Outcome::kOwner);
  EXPECT_TRUE(first.Owner());

  // The same title, with and without a blank after -A.
  for (const char* arg : {"-AhostA,4000", "-A hostA,4000"}) {
    SCOPED_TRACE(arg);
    // Minimized anew for each spelling, so the check below proves this probe's raise and not the
    // previous one's.
    frame.showMinimized();
    Probe second({arg}, dir_);
    EXPECT_EQ(second.Value("instance"), "raised");
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_FALSE(frame.isMinimized());
  }
  EXPECT_EQ(asked, (std::vector<std::string>{title, title}));

  // Another port, a server name that differs in case, no comma: each starts on its own.
  for (const auto& [arg, outcome] : std::vector<std::pair<std::string, std::string>>{
           {"-AhostA,4001", "owner"}, {"-Ahosta,4000", "owner"}, {"-AhostA", "none"}}) {
    SCOPED_TRACE(arg);
    Probe other({arg}, dir_);
    EXPECT_EQ(other.Value("instance"), outcome);
    EXPECT_EQ(other.Finish(), 0);
  }
  // Still two, so none of these three probes asked the first console for anything.
  EXPECT_EQ(asked.size(), 2u);

  // Given up, the title is free again.
  first.Release();
  Probe again({"-AhostA,4000"}, dir_);
  EXPECT_EQ(again.Value("instance"), "owner");
  EXPECT_EQ(again.Finish(), 0);
}

TEST_F(SingleInstanceTest, HeldTitleWithoutItsWindowLetsStartUpGoOn) {
  const std::string title = ConsoleInstanceTitle("hostB", "5000");
  SingleInstance first;
  ASSERT_EQ(first.Claim(title, RaiseWindowTitled, dir_), SingleInstance::Outcome::kOwner);
  // No window here bears the title, so the holder has nothing to raise and the probe reports
  // "running" instead of "raised".
  Probe second({"-AhostB,5000"}, dir_);
  EXPECT_EQ(second.Value("instance"), "running");
  EXPECT_EQ(second.Finish(), 0);
}

TEST_F(SingleInstanceTest, OwnerThatCrashedLeavesTheTitleFree) {
  Probe crashed({"-AhostC,6000"}, dir_);
  // Waiting for the outcome ensures that the claim is complete before the folder is listed.
  ASSERT_EQ(crashed.Value("instance"), "owner");
  const auto files = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().extension());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(files(), (std::vector<std::string>{".lock", ".sock"}));
  crashed.Kill();
  EXPECT_EQ(files(), (std::vector<std::string>{".lock", ".sock"}));
  const std::string title = ConsoleInstanceTitle("hostC", "6000");
  QWidget frame;
  frame.setWindowTitle(QString::fromStdString(title));
  frame.show();
  SingleInstance next;
  // The dead owner's files are still there, so a claim must not take their mere presence for a
  // live owner.
  ASSERT_EQ(next.Claim(title, RaiseWindowTitled, dir_), SingleInstance::Outcome::kOwner);
  Probe second({"-AhostC,6000"}, dir_);
  EXPECT_EQ(second.Value("instance"), "raised");
  EXPECT_EQ(second.Finish(), 0);
}

TEST_F(SingleInstanceTest, PasswordNotInTheRunningProcessCommandLine) {
  Probe p({"-A", "hostD,7000", "-U", "bob", "-P", "hunter2", "-W", "w.qxw"}, dir_);
  // The seven characters of "hunter2" show that the password did reach the program, although its
  // command line no longer holds it.
  EXPECT_EQ(p.Value("password-length"), "7");
  EXPECT_EQ(p.Value("user"), "bob");
  EXPECT_EQ(p.Value("port"), "7000");
  const std::string cmdline = p.CommandLine();
  EXPECT_EQ(cmdline.find("hunter2"), std::string::npos);
  // The explicit length of 10 keeps the embedded zero bytes that separate arguments; without it
  // the string would end after "-U".
  EXPECT_NE(cmdline.find(std::string("-U\0bob\0-P\0", 10)), std::string::npos);
  EXPECT_EQ(p.Finish(), 0);
}

}  // namespace
