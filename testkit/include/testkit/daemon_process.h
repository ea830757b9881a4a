#pragma once
// A daemon that a test runs in the foreground: started from an argument vector (searched in
// PATH), its output into a file, waited for until it shows it is ready, ended with SIGTERM
// and reaped.
//
//   testkit::DaemonProcess d;
//   if (!d.Spawn({"snmptrapd", "-f", ...}, out)) ...
//   if (!d.WaitReady([&] { return ReadFile(log).find("ready") != npos; }, 60000)) ...
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit/install_tree.h"

extern char** environ;

namespace testkit {

class DaemonProcess {
 public:
  DaemonProcess() = default;
  ~DaemonProcess() { Stop(); }
  DaemonProcess(const DaemonProcess&) = delete;
  DaemonProcess& operator=(const DaemonProcess&) = delete;

  // Starts args[0] with the test's environment plus extraEnv (entries "NAME=value" put
  // first, so they win); stdout and stderr go to outFile when one is given.
  bool Spawn(std::vector<std::string> args, const std::string& outFile = {},
             const std::vector<std::string>& extraEnv = {}) {
    Stop();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!outFile.empty()) {
      posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&fa, 1, 2);
    }
    const int rc = posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // Whether the process still runs (an ended one is reaped).
  bool Running() {
    if (pid_ <= 0) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

  // Waits until ready() holds. False when the process ended, gaveUp() held first, or the
  // time ran out.
  template <class Ready, class GaveUp>
  bool WaitReady(Ready ready, GaveUp gaveUp, long timeoutMs) {
    bool ok = false;
    Eventually(
        [&] {
          ok = ready();
          return ok || gaveUp() || !Running();
        },
        timeoutMs, 20);
    return ok;
  }
  template <class Ready>
  bool WaitReady(Ready ready, long timeoutMs) {
    return WaitReady(ready, [] { return false; }, timeoutMs);
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace testkit
