/*
 * Starts child programs and follows them to their end, handing errors back as errno values. Spawn
 * opens the redirection files, builds the argument and environment arrays, then takes one of two
 * routes: posix_spawnp for a child under the caller's account, ForkAs for one that changes
 * account. Either way the pid, and a pidfd where the system gives one, land in the Process. Its
 * Wait loops over a non-blocking Reap until the child ends or the time is up, and Reap keeps the
 * status that later calls of Wait and Signal rely on.
 */
#include "vzk/os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

extern char** environ;

namespace vzk::os {
namespace {

// Gives -1 both when the build lacks the system call and when the kernel refuses it; Wait then
// falls back to short sleeps.
int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

// Descriptors that only live until the child has its copies.
struct ParentFds {
  int in = -1;
  int out = -1;
  ~ParentFds() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
  }
};

// The flags record which init calls succeeded, so that an early return from Spawn destroys only
// what was initialised.
struct SpawnAttrs {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  bool attrOk = false;
  bool actionsOk = false;
  ~SpawnAttrs() {
    if (attrOk) posix_spawnattr_destroy(&attr);
    if (actionsOk) posix_spawn_file_actions_destroy(&actions);
  }
};

void SetStage(SpawnStage* where, SpawnStage stage) {
  if (where != nullptr) *where = stage;
}

// fork and exec for a child that takes another account: the child reports a failed step
// through a close-on-exec pipe (the errno), which closes without a word when exec succeeds.
int ForkAs(const SpawnSpec& spec, int in, int out, char* const* argv, char* const* envp, pid_t* pid) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(report[0]);
    close(report[1]);
    return err;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on, except initgroups (the account's groups are
    // read by the C library; the parent holds no locks of it while it forks).
    sigset_t none;
    sigemptyset(&none);
    // Handlers are reset before the mask is emptied, so a signal let through by the empty mask
    // meets the default action and not a handler copied from the parent.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int err = 0;
    if (spec.detach && setsid() < 0) err = errno;
    if (err == 0 && in >= 0 && dup2(in, 0) < 0) err = errno;
    if (err == 0 && out >= 0 && dup2(out, 1) < 0) err = errno;
    if (err == 0 && spec.stderrFd >= 0 && dup2(spec.stderrFd, 2) < 0) err = errno;
    // The groups and the gid come before setuid: once the process is an ordinary account it no
    // longer has the right to change them.
    if (err == 0 && initgroups(spec.runAsUser.c_str(), spec.runAsGid) != 0) err = errno;
    if (err == 0 && setgid(spec.runAsGid) != 0) err = errno;
    if (err == 0 && setuid(spec.runAsUid) != 0) err = errno;
    // With the account's own rights: it must be able to enter the folder itself.
    if (err == 0 && !spec.workingDir.empty() && chdir(spec.workingDir.c_str()) != 0) err = errno;
    if (err == 0) {
      execvpe(argv[0], argv, envp);
      err = errno;
    }
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  // The parent's write end must be closed before the read: while it is open, a successful exec
  // would never show as end of file.
  close(report[1]);
  int err = 0;
  ssize_t got;
  do {
    got = read(report[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // got is 0 when exec closed the pipe. A whole errno means that a step failed and the child is
  // exiting, so it is reaped here to leave no zombie, and *pid stays untouched.
  if (got == static_cast<ssize_t>(sizeof err) && err != 0) {
    int st = 0;
    while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
    }
    return err;
  }
  *pid = child;
  return 0;
}

}  // namespace

Process::~Process() { Release(); }

Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Release();
    // other is left as a handle without a child, so its destructor cannot close the pidfd that
    // moved here.
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    ownGroup_ = std::exchange(other.ownGroup_, false);
    reaped_ = std::exchange(other.reaped_, false);
    status_ = std::exchange(other.status_, 0);
  }
  return *this;
}

// Lets go of the handle only: the child is neither signalled nor waited for.
void Process::Release() {
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
  ownGroup_ = false;
  reaped_ = false;
  status_ = 0;
}

// *ended tells a finished child from a running one, since both return 0; waitStatus is filled only
// for a finished one. The waitpid that succeeds uses up the kernel's record of the child, so later
// calls answer from status_.
int Process::Reap(bool block, int* waitStatus, bool* ended) {
  *ended = false;
  if (reaped_) {
    *ended = true;
  } else {
    int st = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return errno;
    if (r == 0) return 0;
    reaped_ = true;
    status_ = st;
    *ended = true;
  }
  if (waitStatus != nullptr) *waitStatus = status_;
  return 0;
}

// A negative timeoutMs waits without limit; 0 checks once and gives ETIMEDOUT if the child still
// runs.
int Process::Wait(long timeoutMs, int* waitStatus) {
  if (pid_ <= 0) return ECHILD;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    bool ended = false;
    if (int rc = Reap(false, waitStatus, &ended); rc != 0 || ended) return rc;
    long long left = -1;
    if (timeoutMs >= 0) {
      // Rounded up, so 0.3 ms left counts as 1; rounding down would report a time-out before the
      // deadline.
      left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return ETIMEDOUT;
    }
    if (pidfd_ >= 0) {
      // The pidfd becomes readable when the child ends.
      struct pollfd p {pidfd_, POLLIN, 0};
      // poll takes an int, so a longer wait is cut to INT_MAX and the loop goes round again with
      // the time that remains.
      int ms = left < 0 || left > INT_MAX ? (left < 0 ? -1 : INT_MAX) : static_cast<int>(left);
      if (poll(&p, 1, ms) < 0 && errno != EINTR) return errno;
    } else {
      long long step = left < 0 || left > 10 ? 10 : left;
      std::this_thread::sleep_for(std::chrono::milliseconds(step));
    }
  }
}

int Process::Signal(int sig) {
  // An empty handle has pid_ -1, which kill would take as every process the caller may signal.
  if (pid_ <= 0) return ESRCH;
  // After the reap the pid may belong to someone else; a group id stays reserved while
  // any member of the group lives, so the group may still be signalled.
  if (ownGroup_) return kill(-pid_, sig) == 0 ? 0 : errno;
  if (reaped_) return ESRCH;
  return kill(pid_, sig) == 0 ? 0 : errno;
}

int Spawn(const SpawnSpec& spec, Process& out, SpawnStage* failedStage) {
  SetStage(failedStage, SpawnStage::None);
  // Emptied first, so that after a failure out holds no child, whatever it held before.
  out = Process();
  if (spec.argv.empty() || spec.argv[0].empty()) {
    SetStage(failedStage, SpawnStage::Start);
    return EINVAL;
  }

  ParentFds fds;
  // A descriptor from the caller wins over a path and stays the caller's to close. A relative path
  // is resolved against the caller's folder, because the open comes before the child's change of
  // folder.
  if (spec.stdinFd < 0 && !spec.stdinPath.empty()) {
    fds.in = open(spec.stdinPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fds.in < 0) {
      SetStage(failedStage, SpawnStage::Stdin);
      return errno;
    }
  }
  if (spec.stdoutFd < 0 && !spec.stdoutPath.empty()) {
    fds.out = open(spec.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fds.out < 0) {
      SetStage(failedStage, SpawnStage::Stdout);
      return errno;
    }
  }

  SpawnAttrs sa;
  int rc = posix_spawnattr_init(&sa.attr);
  sa.attrOk = rc == 0;
  if (rc == 0) {
    rc = posix_spawn_file_actions_init(&sa.actions);
    sa.actionsOk = rc == 0;
  }
  // The child starts with no blocked and no ignored signals, whatever the caller set up.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (spec.detach) flags |= POSIX_SPAWN_SETSID;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = posix_spawnattr_setflags(&sa.attr, flags);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&sa.attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&sa.attr, &all);
  const int childIn = spec.stdinFd >= 0 ? spec.stdinFd : fds.in;
  const int childOut = spec.stdoutFd >= 0 ? spec.stdoutFd : fds.out;
  // The copies made by dup2 do not carry close-on-exec, so 0, 1 and 2 survive the exec while the
  // descriptors opened above do not.
  if (rc == 0 && childIn >= 0) rc = posix_spawn_file_actions_adddup2(&sa.actions, childIn, 0);
  if (rc == 0 && childOut >= 0) rc = posix_spawn_file_actions_adddup2(&sa.actions, childOut, 1);
  if (rc == 0 && spec.stderrFd >= 0) rc = posix_spawn_file_actions_adddup2(&sa.actions, spec.stderrFd, 2);
  if (rc == 0 && !spec.workingDir.empty())
    rc = posix_spawn_file_actions_addchdir_np(&sa.actions, spec.workingDir.c_str());
  if (rc != 0) {
    SetStage(failedStage, SpawnStage::Start);
    return rc;
  }

  std::vector<char*> argv;
  argv.reserve(spec.argv.size() + 1);
  // The array only points into spec's strings, so they must stay as they are until the child has
  // started.
  for (const std::string& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child's environment: ours without the names that spec.env sets, then spec.env.
  const std::vector<std::string>& extra = spec.env;
  std::vector<char*> envp;
  if (!extra.empty()) {
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      const std::string_view have(*e);
      bool replaced = false;
      for (const std::string& x : extra) {
        const size_t eq = x.find('=');
        // The name is compared together with its '=': "A=2" replaces "A=1" but not "AB=1". An
        // entry without '=' replaces nothing.
        if (eq != std::string::npos && have.size() > eq && have.compare(0, eq + 1, x, 0, eq + 1) == 0) replaced = true;
      }
      if (!replaced) envp.push_back(*e);
    }
    for (const std::string& x : extra) envp.push_back(const_cast<char*>(x.c_str()));
    envp.push_back(nullptr);
  }

  pid_t pid = -1;
  // ForkAs reads the folder, session and stderr settings from spec itself; the attributes and file
  // actions in sa serve only the other route.
  if (!spec.runAsUser.empty()) {
    rc = ForkAs(spec, childIn, childOut, argv.data(), extra.empty() ? environ : envp.data(), &pid);
  } else {
    rc = posix_spawnp(&pid, argv[0], &sa.actions, &sa.attr, argv.data(), extra.empty() ? environ : envp.data());
  }
  if (rc != 0) {
    SetStage(failedStage, SpawnStage::Start);
    return rc;
  }
  out.pid_ = pid;
  // A detached child leads a group whose id is its own pid, which is what lets Signal address
  // -pid_.
  out.ownGroup_ = spec.detach;
  out.pidfd_ = OpenPidfd(pid);  // without one, Wait polls
  return 0;
}

}  // namespace vzk::os
