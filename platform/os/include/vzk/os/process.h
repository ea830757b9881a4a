#pragma once
// Child processes started from an argument vector, never through a shell.
//
// A detached child leads a session and process group of its own, so ending the group
// also ends whatever the child started in turn (a script's background jobs).
#include <sys/types.h>

#include <string>
#include <vector>

namespace vzk::os {

struct SpawnSpec {
  std::vector<std::string> argv;  // argv[0] without a '/' is looked up in PATH
  bool detach = false;            // setsid: a new session and process group
  std::string stdinPath;          // empty: inherited; otherwise opened for reading
  std::string stdoutPath;         // empty: inherited; otherwise created anew
  // "NAME=value" entries the child gets on top of this process's environment (an entry
  // replaces one of the same name); this process's own environment is left as it is.
  std::vector<std::string> env;
  // Descriptors (a pipe's ends) the child gets as its standard input and output, in place of
  // the paths; the caller keeps its own copies and closes them.
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;  // >= 0: the child's standard error
  // Set: the folder the child starts in (the caller's own current folder, which other threads
  // share, stays as it is). A folder that cannot be entered fails the start.
  std::string workingDir{};
  // Set: the child takes this account's supplementary groups, group id and user id before
  // its program starts (only a privileged caller may). posix_spawn cannot change the user,
  // so such a child is started with fork and exec.
  std::string runAsUser{};
  uid_t runAsUid = 0;
  gid_t runAsGid = 0;
};

// Which step of a spawn failed.
enum class SpawnStage { None, Stdin, Stdout, Start };

class Process {
 public:
  Process() = default;
  ~Process();  // releases the handle; neither ends nor waits for the child
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  bool reaped() const { return reaped_; }

  // Waits up to timeoutMs (negative: without limit) and reaps the child when it ended.
  // Returns 0 (waitStatus gets the wait(2) status), ETIMEDOUT, or another errno.
  int Wait(long timeoutMs, int* waitStatus = nullptr);

  // Sends sig to the child's whole process group when it leads one, else to the child.
  // Returns 0 or the errno.
  int Signal(int sig);

 private:
  friend int Spawn(const SpawnSpec& spec, Process& out, SpawnStage* failedStage);
  void Release();
  int Reap(bool block, int* waitStatus, bool* ended);

  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool ownGroup_ = false;
  bool reaped_ = false;
  int status_ = 0;
};

// Starts the child. Returns 0, or the errno of the step named in *failedStage.
int Spawn(const SpawnSpec& spec, Process& out, SpawnStage* failedStage = nullptr);

}  // namespace vzk::os
