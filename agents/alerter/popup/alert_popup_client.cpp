// The alerter's side of its local alert popup: the program vzkalertdg started, fed and
// watched over its pipes, never waited on for more than 5 seconds a call.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "alerter/alert_popup.h"
#include "alerter_internal.h"
#include "alertpopup/popup_wire.h"
#include "tmsg/session.h"
#include "tsl/status.h"
#include "vzk/os/process.h"

using talerter::Loc;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(5);
constexpr auto kStartLimit = std::chrono::seconds(30);  // to show the window after the start
constexpr const char* kProgramName = "vzkalertdg";

struct PopupChild {
  vzk::os::Process process;
  int toChild = -1;    // its standard input
  int fromChild = -1;  // its standard output: the ready byte, then one answer per alert
  bool ready = false;
  Clock::time_point started;
  bool lastShown = false;
  TSL_LOG* log = nullptr;
  std::string program;
};

PopupChild& Popup() {
  static PopupChild p;
  return p;
}

bool Running() { return Popup().process.started() && Popup().toChild >= 0; }

bool HasDesktop() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return true;
  }
  return false;
}

std::string ProgramPath() {
  if (!Popup().program.empty()) return Popup().program;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};  // never a program looked up in PATH: nothing is started
  return (self.parent_path() / kProgramName).string();
}

std::string HowItEnded(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Forgets the child once it has been reaped.
void Forget() {
  PopupChild& p = Popup();
  CloseFd(&p.toChild);
  CloseFd(&p.fromChild);
  p.process = vzk::os::Process();
  p.ready = false;
}

// Ends the child: its input closed, up to waitMs for it to go, then killed; reaped.
// The wait(2) status, or -1 when it had to be killed.
int EndChild(long waitMs) {
  PopupChild& p = Popup();
  CloseFd(&p.toChild);
  int status = 0;
  int rc = p.process.started() ? p.process.Wait(waitMs, &status) : 0;
  if (rc == ETIMEDOUT) {
    p.process.Signal(SIGKILL);
    p.process.Wait(-1);
    status = -1;
  }
  Forget();
  return status;
}

// Ends a child that stopped answering and says so.
void Abandon(const char* what) {
  const long pid = Popup().process.pid();
  EndChild(0);
  TSL_LogWrite(Popup().log, 1, "The alert popup program (process %ld) %s; it was ended and starts again with the next local alert",
               pid, std::string(what));
}

// How a child that went by itself ended (status -1: it had to be killed).
void LogEnd(long pid, int status) {
  if (status == -1) {
    TSL_LogWrite(Popup().log, 1, "The alert popup program (process %ld) did not end in time; it was killed", pid);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    TSL_LogWrite(Popup().log, 2, "The alert popup (process %ld) was closed; the next local alert opens it again", pid);
  } else {
    TSL_LogWrite(Popup().log, 1,
                 "The alert popup program (process %ld) ended with %s; it starts again with the next local alert", pid,
                 HowItEnded(status));
  }
}

long MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : left;
}

enum class Io { kOk, kTimeout, kClosed };

// One byte from the child by the deadline.
Io ReadByte(Clock::time_point deadline, uint8_t* out) {
  for (;;) {
    const ssize_t n = read(Popup().fromChild, out, 1);
    if (n == 1) return Io::kOk;
    if (n == 0) return Io::kClosed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Io::kClosed;
    const long left = MsLeft(deadline);
    if (left == 0) return Io::kTimeout;
    struct pollfd pf {Popup().fromChild, POLLIN, 0};
    poll(&pf, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
  }
}

// A write that fails on a closed pipe instead of raising SIGPIPE in the alerter.
ssize_t WriteNoSignal(int fd, const unsigned char* bytes, size_t count) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  const ssize_t n = write(fd, bytes, count);
  const int saved = errno;
  if (n < 0 && saved == EPIPE && !wasPending) {
    const struct timespec zero {0, 0};
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return n;
}

// The whole record to the child by the deadline.
Io WriteAll(const std::vector<unsigned char>& bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = WriteNoSignal(Popup().toChild, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Io::kClosed;
    const long left = MsLeft(deadline);
    if (left == 0) return Io::kTimeout;
    struct pollfd pf {Popup().toChild, POLLOUT, 0};
    poll(&pf, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
  }
  return Io::kOk;
}

}  // namespace

void TALERTDG_SetLog(TSL_LOG* log) { Popup().log = log; }

void TALERTDG_SetProgram(const char* path) { Popup().program = path != nullptr ? path : ""; }

int TALERTDG_Exists() {
  if (!Running()) return 0;
  PopupChild& p = Popup();
  int status = 0;
  if (p.process.Wait(0, &status) != 0) return 1;  // still there
  const long pid = p.process.pid();
  Forget();
  LogEnd(pid, status);
  return 0;
}

int TALERTDG_StartThread() {
  if (TALERTDG_Exists() != 0) return 0;
  // Without a desktop no window can exist: the alerts go to the logs instead.
  if (!HasDesktop()) return 0;
  PopupChild& p = Popup();
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    TSL_PushStatus(Loc(391, 10), -1, errno, "Could not make the pipes of the alert popup program: %s",
                   std::string(std::strerror(errno)));
    return -1;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    const int e = errno;
    close(in[0]);
    close(in[1]);
    TSL_PushStatus(Loc(391, 10), -1, e, "Could not make the pipes of the alert popup program: %s",
                   std::string(std::strerror(e)));
    return -1;
  }
  vzk::os::SpawnSpec spec;
  spec.argv = {ProgramPath()};
  spec.stdinFd = in[0];
  spec.stdoutFd = out[1];
  const int rc = vzk::os::Spawn(spec, p.process);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    p.process = vzk::os::Process();
    TSL_PushStatus(Loc(391, 20), -1, rc, "Could not start the alert popup program %s: %s", spec.argv[0],
                   std::string(std::strerror(rc)));
    return -1;
  }
  p.toChild = in[1];
  p.fromChild = out[0];
  fcntl(p.toChild, F_SETFL, fcntl(p.toChild, F_GETFL) | O_NONBLOCK);
  fcntl(p.fromChild, F_SETFL, fcntl(p.fromChild, F_GETFL) | O_NONBLOCK);
  p.ready = false;
  p.started = Clock::now();
  TSL_LogWrite(p.log, 2, "Alert popup program %s started (process %ld)", spec.argv[0],
               static_cast<long>(p.process.pid()));
  return 0;
}

namespace {

int AddWithin(TIPC_MSG* alert, Clock::time_point deadline, bool mayRestart) {
  PopupChild& p = Popup();
  if (!p.ready) {
    uint8_t b = 0;
    const Io r = ReadByte(deadline, &b);
    if (r == Io::kTimeout) {
      // Still starting: this alert finds no window. One that never gets there is ended.
      if (Clock::now() - p.started > kStartLimit) {
        Abandon("did not show its window");
      } else {
        TSL_LogWrite(p.log, 2, "The alert popup (process %ld) has no window yet", static_cast<long>(p.process.pid()));
      }
      return 0;
    }
    if (r == Io::kClosed || b != talertpopup::kAnswerReady) {
      // It could not make its window (no display it can reach): its end says why.
      TALERTDG_Exists();
      if (Running()) Abandon("could not show its window");
      return 0;
    }
    p.ready = true;
  }
  const std::vector<unsigned char> record = talertpopup::EncodeRecord(alert);
  if (record.empty()) {
    TSL_PushStatus(Loc(391, 40), -1, 0, "Add Alert failed!\r\nAlert of %ld bytes does not fit a record.",
                   static_cast<long>(alert->size));
    return -1;
  }
  Io r = WriteAll(record, deadline);
  uint8_t answer = talertpopup::kAnswerRefused;
  if (r == Io::kOk) r = ReadByte(deadline, &answer);
  if (r == Io::kTimeout) {
    Abandon("did not take an alert within 5 seconds");
    TSL_PushStatus(Loc(391, 50), -1, 0, "Add Alert failed!\r\nThe alert popup did not answer.");
    return -1;
  }
  if (r == Io::kClosed) {
    // Closed by the operator, or gone: it is on its way out, within what is left of the wait.
    const long pid = p.process.pid();
    LogEnd(pid, EndChild(MsLeft(deadline)));
    // It went before it took this alert (a kill is not seen until the pipe breaks): a new
    // window shows it, as it would the next alert, in what is left of the same wait.
    if (mayRestart && MsLeft(deadline) > 0 && TALERTDG_StartThread() == 0 && Running())
      return AddWithin(alert, deadline, false);
    TSL_PushStatus(Loc(391, 60), -1, 0, "Add Alert failed!\r\nThe alert popup has ended.");
    return -1;
  }
  if (answer == talertpopup::kAnswerTaken) {
    // The program holds its own copy, owned by its row.
    TSESS_FreeMessage(alert);
    p.lastShown = true;
    return 0;
  }
  if (answer != talertpopup::kAnswerRefused) {
    Abandon("answered out of turn");
    TSL_PushStatus(Loc(391, 70), -1, 0, "Add Alert failed!\r\nThe alert popup answered %ld.", static_cast<long>(answer));
    return -1;
  }
  TSL_PushStatus(Loc(391, 80), -1, 0, "Add Alert failed!.");
  return -1;
}

}  // namespace

int TALERTDG_AddAlert(TIPC_MSG* alert) {
  Popup().lastShown = false;
  if (!Running()) return 0;  // no window: nothing is shown
  if (TIPC_IsBadPointer(alert)) {
    TSL_PushStatus(Loc(391, 30), -1, 0, "Add Alert failed!\r\nInvalid alert.");
    return -1;
  }
  return AddWithin(alert, Clock::now() + kWait, true);
}

int TALERTDG_LastAddShown() { return Popup().lastShown ? 1 : 0; }

void TALERTDG_Shutdown() {
  if (!Running()) return;
  const long pid = Popup().process.pid();
  const int status = EndChild(5000);
  if (status == -1)
    TSL_LogWrite(Popup().log, 1, "The alert popup program (process %ld) did not end within 5 seconds; it was killed", pid);
  else
    TSL_LogWrite(Popup().log, 2, "The alert popup program (process %ld) ended", pid);
}
