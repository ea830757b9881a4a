#pragma once
// The console program in a tree of its own, as it is installed: <root>/bin/vzkmon (a hard
// link to the built program, so that the program's folder is the tree's), <root>/cfg, and
// <root>/log; it runs in a working folder of its own, with the test's environment (offscreen
// or the X server of xvfb-run). Waits take deadlines.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/eventually.h"
#include "testkit/run_program.h"

extern char** environ;

namespace vzkmon_test {

class ConsoleTree {
 public:
  // Lays the tree out in root (made); the programs named come from the build's bin/.
  explicit ConsoleTree(const std::string& root, const std::vector<std::string>& programs = {"vzkmon"})
      : root_(root) {
    namespace fs = std::filesystem;
    for (const char* d : {"bin", "cfg", "log", "work"}) fs::create_directories(root_ + "/" + d);
    for (const std::string& p : programs) {
      const std::string from = std::string(VZK_TEST_BIN_DIR) + "/../root/bin/" + p, to = root_ + "/bin/" + p;
      std::error_code linked;
      fs::create_hard_link(from, to, linked);
      if (linked) fs::copy_file(from, to);
    }
  }
  // Programs not reaped yet are still this process's children: ending them is safe.
  ~ConsoleTree() {
    for (pid_t p : started_) {
      if (const pid_t reporter = ChildOf(p); reporter > 0) kill(reporter, SIGKILL);
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
  }
  ConsoleTree(const ConsoleTree&) = delete;
  ConsoleTree& operator=(const ConsoleTree&) = delete;

  const std::string& root() const { return root_; }
  std::string work() const { return root_ + "/work"; }
  std::string log() const { return root_ + "/log/vzkmon.log"; }
  std::string cfg() const { return root_ + "/cfg/vzkccom.cfg"; }

  // cfg/vzkccom.cfg from a load text (built anew); false when cfgtool failed.
  bool Configure(const std::string& text) const {
    std::filesystem::remove(cfg());
    const std::string load = root_ + "/cfg/vzkccom.txt";
    std::ofstream(load) << text;
    return testkit::RunProgram({CFGTOOL_BIN, cfg(), load}).status == 0;
  }

  // Starts bin/vzkmon with the arguments in the working folder; its pid, -1 on failure.
  pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> words = {root_ + "/bin/vzkmon"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, work().c_str());
    posix_spawn_file_actions_addopen(&fa, 1, (root_ + "/out" + std::to_string(started_.size()) + ".txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    started_.push_back(pid);
    return pid;
  }
  // What the n-th program started printed.
  std::string Output(size_t n) const { return Read(root_ + "/out" + std::to_string(n) + ".txt"); }

  // The wait status of a started program once it ended, or -1 when it still ran at the
  // deadline. A program reaped here is no longer the tree's to end.
  int WaitEnd(pid_t pid, long timeoutMs) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return -1;
    pollfd ended{fd, POLLIN, 0};
    const bool gone = poll(&ended, 1, static_cast<int>(timeoutMs)) == 1;
    close(fd);
    int status = 0;
    if (!gone || waitpid(pid, &status, 0) != pid) return -1;
    std::erase(started_, pid);
    return status;
  }
  // A started program sent SIGTERM: true once it ended by the signal within the deadline.
  bool EndsOnSigterm(pid_t pid, long timeoutMs = 60000) {
    kill(pid, SIGTERM);
    const int status = WaitEnd(pid, timeoutMs);
    return status != -1 && WIFSIGNALED(status);
  }
  // The first child of a started program (the crash reporter, a child of whichever thread
  // took the signal), or 0.
  static pid_t ChildOf(pid_t pid) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      const pid_t child = static_cast<pid_t>(std::atol(Read(task.path().string() + "/children").c_str()));
      if (child > 0) return child;
    }
    return 0;
  }

  // The log holds the text `count` times (the program wrote its header).
  bool WaitForLog(const std::string& text, size_t count = 1, long timeoutMs = 60000) const {
    return testkit::Eventually([&] { return Count(Read(log()), text) >= count; }, timeoutMs, 20);
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

 private:
  std::string root_;
  std::vector<pid_t> started_;
};

// A console database that shows no banner and writes its log in the tree's log/.
inline std::string QuietLoggingConsole(const std::string& more = "") {
  return "Version_Info,Product,STRING,Test Console Settings\n\t,Version,STRING,1.5\n\t,Company,STRING,Tests\n"
         "\t,Description,STRING,For the tests\n"
         "Options/Startup,Banner,LONG,0\n"
         "Options/Log,File,STRING,../log/vzkmon.log\n\t\t,Enabled,LONG,1\n\t\t,Append,LONG,1\n" +
         more;
}

// The same, finding its QORs by their enumeration on port with a short wait for the answers.
inline std::string QuietEnumeratingConsole(int port, const std::string& more = "") {
  return QuietLoggingConsole("Options/Communications,Port,LONG," + std::to_string(port) +
                             "\n\t\t,EnumTimeout,LONG,500\n" + more);
}

}  // namespace vzkmon_test
