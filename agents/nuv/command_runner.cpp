// Running a script's command line as a child process and taking its output lines.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "nuv/os_driver.h"
#include "nuv/tdbc.h"

extern char** environ;

namespace {

// How long the group gets between SIGTERM and SIGKILL.
constexpr int64_t kTermGraceMs = 300;

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

bool RunsDirectly(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  std::string first = words[0];
  for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return first.find(".CMD") != std::string::npos || first.find(".BAT") != std::string::npos ||
         first.find(".EXE") != std::string::npos;
}

// N of a word "$N" or "\"$N\"", else 0.
size_t PositionalIndex(const std::string& w) {
  std::string_view v(w);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (v.size() < 2 || v[0] != '$' || v.size() > 8) return 0;
  size_t n = 0;
  for (char c : v.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n;
}

void SplitLines(const std::string& out, std::vector<std::string>& lines) {
  size_t b = 0;
  while (b < out.size()) {
    size_t lf = out.find('\n', b);
    const bool last = lf == std::string::npos;
    if (last) lf = out.size();
    size_t e = lf;
    if (!last && e > b && out[e - 1] == '\r') --e;
    lines.emplace_back(out, b, e - b);
    b = lf + 1;
  }
  if (lines.empty()) lines.emplace_back();
}

long ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Ends the child's process group and reaps the child.
int EndGroup(pid_t pid, bool reaped, int status) {
  ::kill(-pid, SIGTERM);
  const int64_t until = TNUV_MonotonicMs() + kTermGraceMs;
  while (!reaped) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      reaped = true;
      break;
    }
    if (TNUV_MonotonicMs() >= until) break;
    ::usleep(10000);
  }
  ::kill(-pid, SIGKILL);  // whatever the group still holds, the leader included
  if (!reaped) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return status;
}

}  // namespace

int64_t TNUV_MonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int TNUV_RunCommand(const std::string& command, const std::vector<std::string>& args, int64_t deadlineMs,
                    size_t outputMax, TNUV_RUNRESULT& result) {
  result = TNUV_RUNRESULT{};
  std::vector<std::string> argv = Words(command);
  if (RunsDirectly(argv)) {
    // No shell expands "$N" here: the word takes its argument whole.
    std::vector<bool> named(args.size(), false);
    for (std::string& w : argv) {
      const size_t n = PositionalIndex(w);
      if (n >= 1 && n <= args.size()) {
        w = args[n - 1];
        named[n - 1] = true;
      }
    }
    for (size_t i = 0; i < args.size(); ++i)
      if (!named[i]) argv.push_back(args[i]);
  } else {
    argv = {"/bin/sh", "-c", command, "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    TSL_LogWrite(TDBC_GetLog(), 1, "Stdout pipe creation failed");
    return -1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawnattr_init(&attr);
  // A group of its own, so a time-out ends the script's children too.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t deflt;
  sigemptyset(&deflt);
  sigaddset(&deflt, SIGPIPE);
  sigaddset(&deflt, SIGTERM);
  sigaddset(&deflt, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &deflt);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = -1;
  const int err = ::posix_spawnp(&pid, cargv[0], &fa, &attr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (err != 0) {
    ::close(fds[0]);
    result.exitStatus = err;
    result.lines.emplace_back();
    TSL_LogWrite(TDBC_GetLog(), 2, "Create process failed (%ld) for %s", static_cast<long>(err), command);
    return 0;
  }
  result.started = true;

  std::string out;
  char buf[65536];
  bool reaped = false;
  int status = 0;
  for (;;) {
    const int64_t left = deadlineMs - TNUV_MonotonicMs();
    if (left <= 0) {
      result.timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    const ssize_t got = ::read(fds[0], buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;  // end of output
    const size_t room = outputMax > out.size() ? outputMax - out.size() : 0;
    out.append(buf, std::min(room, static_cast<size_t>(got)));
    if (static_cast<size_t>(got) > room) {
      result.capped = true;
      break;
    }
  }
  ::close(fds[0]);
  if (!result.timedOut && !result.capped) {
    // The output ended; the child gets what is left of the time to exit.
    while (!reaped) {
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        reaped = true;
      } else if (r < 0 && errno != EINTR) {
        reaped = true;
        status = 0;
      } else if (TNUV_MonotonicMs() >= deadlineMs) {
        result.timedOut = true;
        break;
      } else {
        ::usleep(2000);
      }
    }
  }
  if (result.timedOut || result.capped) {
    status = EndGroup(pid, reaped, status);
    TSL_LogWrite(TDBC_GetLog(), 1, "%s: %s; the process group was ended and %ld bytes of output kept", command,
                 std::string(result.timedOut ? "time-out" : "output limit reached"), static_cast<long>(out.size()));
  } else {
    // The group may hold background children that closed their output: they stay.
  }
  result.exitStatus = ExitStatusOf(status);
  SplitLines(out, result.lines);
  return 0;
}
