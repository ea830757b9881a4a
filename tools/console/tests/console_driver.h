#pragma once
// Runs the console program with its standard input and output on pipes: the test writes
// lines and waits for texts in what it printed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace consoletest {

class Console {
 public:
  // Starts the console in dir with args and extra environment entries ("NAME=value"); with
  // terminal set, its standard streams are a pseudo-terminal instead of pipes.
  bool Start(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
             bool terminal = false) {
    int in[2], out[2];
    if (terminal) {
      const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
      const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (slave < 0) return false;
      in[0] = slave;
      in[1] = master;
      out[0] = dup(master);
      out[1] = dup(slave);
    } else if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      return false;
    }
    std::vector<std::string> argv = {CONSOLE_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    std::vector<std::string> envs;
    for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
    envs.push_back("enumtimeout=200");
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> ev;
    for (auto& e : envs) ev.push_back(e.data());
    ev.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    const int rc = posix_spawn(&pid_, CONSOLE_BIN, &fa, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    return rc == 0;
  }
  ~Console() {
    CloseInput();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  void Line(const std::string& text) {
    const std::string l = text + "\n";
    if (in_ >= 0 && write(in_, l.data(), l.size()) < 0) CloseInput();
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  // Waits until text appears after the first `from` bytes of the output.
  bool WaitFor(const std::string& text, long ms = 10000, size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (output_.size() > from && output_.find(text, from) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= end || !Read(50)) {
        if (output_.size() > from && output_.find(text, from) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
      }
    }
  }
  // Waits until text appears after `from` and then the prompt after it: the console shows its
  // prompt once a pass over its messages, or a command, has printed all it prints.
  bool WaitForPassEnd(const std::string& text, const std::string& prompt, size_t from = 0, long ms = 10000) {
    if (!WaitFor(text, ms, from)) return false;
    return WaitFor(prompt, ms, output_.find(text, from) + text.size());
  }
  // Waits for the program to end; its exit code, or -1.
  int Exit(long ms = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Read(20);
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        while (Read(20)) {
        }
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
    }
    return -1;
  }
  const std::string& output() const { return output_; }
  size_t size() const { return output_.size(); }

 private:
  // False at the end of the output.
  bool Read(int ms) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return false;
    }
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string output_;
};

}  // namespace consoletest
