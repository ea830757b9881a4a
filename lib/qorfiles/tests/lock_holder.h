#pragma once
// Runs the lock-holder helper as a second process and waits until it holds its lock.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

class LockHolder {
 public:
  // True once the child reported that it holds the lock of path for milliseconds.
  bool Start(const std::string& path, long milliseconds) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string program = std::string(VZK_TEST_BIN_DIR) + "/tqor_lock_holder";
    const std::string ms = std::to_string(milliseconds);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()),
                    const_cast<char*>(ms.c_str()), nullptr};
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid_ = -1;
      return false;
    }
    char buf[16] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    return n > 0 && std::string(buf).rfind("locked", 0) == 0;
  }

  // The child's exit status.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Ends the child early; it is ours, known by its id.
  void Stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    Wait();
  }

  ~LockHolder() { Stop(); }

 private:
  pid_t pid_ = -1;
};
