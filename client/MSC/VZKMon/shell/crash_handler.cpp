/*
 * Catches fatal signals, writes a text dump of the crashed process and starts the same program
 * again to turn that dump into a report. InstallCrashFilter prepares paths, arguments and an
 * alternate stack in one shared state object, and CrashFilter then works from that state. The dump
 * holds the signal, the frame addresses, their symbols and the memory map, in the order
 * ReadCrashDump expects. RemoveCrashFilter puts back the earlier handlers and stack.
 */
#include "vzkmon/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vzkmon/crash_report.h"

extern char** environ;

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// Room for the handler's own frames and the signal trampoline above the 100 kept.
constexpr int kWalkFrames = kMaxCrashFrames + 8;
constexpr size_t kAltStackSize = 256 * 1024;

// Everything the handler touches is made at install: no allocation after a fault.
struct CrashState {
  bool installed = false;
  struct sigaction old[kSignalCount];
  stack_t oldStack{};
  char program[4096] = {};
  char dump[4096] = {};
  char* argv[4] = {};
  char option[32] = {};
  std::vector<char> altStack;
};

// InstallCrashFilter calls this before it registers the handler, so the object is already built
// when a signal arrives.
CrashState& State() {
  static CrashState s;
  return s;
}

void Put(int fd, const char* text) {
  size_t n = std::strlen(text);
  // write may take only part of the text or be interrupted, so it repeats until all is out;
  // another error gives up silently.
  while (n > 0) {
    const ssize_t w = write(fd, text, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += w;
    n -= static_cast<size_t>(w);
  }
}

// Fills the buffer from its end, as the digits come out lowest first: signal 11 gives "signal
// 0xb". The do loop makes zero print as "0x0".
void PutHex(int fd, const char* label, uintptr_t v) {
  char buf[40];
  char* p = buf + sizeof buf;
  *--p = '\0';
  *--p = '\n';
  do {
    *--p = "0123456789abcdef"[v & 0xF];
    v >>= 4;
  } while (v != 0);
  *--p = 'x';
  *--p = '0';
  Put(fd, label);
  Put(fd, p);
}

// Gives the program counter at the moment of the signal, or 0 where the processor is not one of
// the two handled; CrashFilter then finds no match and keeps the walk from its first frame.
uintptr_t FaultAddress(void* context) {
  if (context == nullptr) return 0;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

void CopyFile(const char* from, int to) {
  const int fd = open(from, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) {
      ssize_t off = 0;
      while (off < n) {
        const ssize_t w = write(to, buf + off, static_cast<size_t>(n - off));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        off += w;
      }
    }
  }
  close(fd);
}

}  // namespace

std::string CrashDumpPath() { return State().dump; }

void CrashFilter(int sig, siginfo_t*, void* context) {
  CrashState& s = State();
  const int savedErrno = errno;
  void* walked[kWalkFrames];
  const int n = backtrace(walked, kWalkFrames);
  // The frames from the faulting one on: the handler's own and the trampoline are dropped.
  const uintptr_t pc = FaultAddress(context);
  int first = 0;
  for (int i = 0; i < n; ++i) {
    if (reinterpret_cast<uintptr_t>(walked[i]) == pc) {
      first = i;
      break;
    }
  }
  // With 108 frames walked and the faulting one at index 3, 105 remain and 100 are kept.
  const int count = n - first > kMaxCrashFrames ? kMaxCrashFrames : n - first;
  const int fd = open(s.dump, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    Put(fd, "VZKCRASH 1\n");
    PutHex(fd, "signal ", static_cast<uintptr_t>(sig));
    for (int i = 0; i < count; ++i) PutHex(fd, "frame ", reinterpret_cast<uintptr_t>(walked[first + i]));
    Put(fd, "symbols\n");
    if (count > 0) backtrace_symbols_fd(walked + first, count, fd);
    Put(fd, "maps\n");
    // The map has to come from this process: the addresses above mean nothing in the new one,
    // which is loaded elsewhere.
    CopyFile("/proc/self/maps", fd);
    close(fd);
    // _Fork runs no fork handlers, which may not be called from a signal handler. The child
    // replaces itself at once, or leaves with 127 if that fails.
    const pid_t child = _Fork();
    if (child == 0) {
      execve(s.program, s.argv, environ);
      _exit(127);
    }
    if (child > 0) {
      int status;
      // Waiting keeps this process alive until the child has ended; an interrupted wait is taken
      // up again.
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  // The handler was reset on entry: the signal, raised again, ends the process once this
  // returns (a fault also recurs at once).
  errno = savedErrno;
  kill(getpid(), sig);
}

bool InstallCrashFilter() {
  CrashState& s = State();
  if (s.installed) return true;
  // readlink adds no terminator, hence the byte held back and the zero stored after it.
  const ssize_t len = readlink("/proc/self/exe", s.program, sizeof s.program - 1);
  if (len <= 0) return false;
  s.program[len] = '\0';
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  const std::string dump = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vzkmon-crash-" +
                           std::to_string(getpid()) + ".dump";
  if (dump.size() >= sizeof s.dump) return false;
  std::memcpy(s.dump, dump.c_str(), dump.size() + 1);
  std::strncpy(s.option, kCrashReportOption, sizeof s.option - 1);
  s.argv[0] = s.program;
  s.argv[1] = s.option;
  s.argv[2] = s.dump;
  s.argv[3] = nullptr;
  // The first backtrace loads the unwinder; after that it allocates nothing.
  void* prime[2];
  (void)backtrace(prime, 2);
  s.altStack.assign(kAltStackSize, 0);
  stack_t st{};
  // Handling a stack overflow needs a stack of its own. sigaltstack applies to the calling thread
  // only, and the memory must stay allocated while it is registered.
  st.ss_sp = s.altStack.data();
  st.ss_size = s.altStack.size();
  if (sigaltstack(&st, &s.oldStack) != 0) return false;
  struct sigaction sa {};
  sa.sa_sigaction = CrashFilter;
  // SA_RESETHAND restores the default action on entry, so a second fault inside the handler ends
  // the process instead of looping.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sa, &s.old[i]);
  s.installed = true;
  return true;
}

void RemoveCrashFilter() {
  CrashState& s = State();
  if (s.installed) {
    // Each earlier action goes back to the signal at the same index in kSignals.
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &s.old[i], nullptr);
    sigaltstack(&s.oldStack, nullptr);
    s.installed = false;
  }
  CrashFrames().clear();
}
