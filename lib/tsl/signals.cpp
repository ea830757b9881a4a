/*
 * Installs one handler for six signals, writes a report for a caught signal to descriptor 1, and
 * prints error messages for ordinary code. The handler puts its report together in a local buffer
 * with the TSL_signal_ string functions and sends it with write, because stdio may be halfway
 * through a change when a signal arrives. A signal marked fatal in the table then ends the process
 * with status 1; otherwise the handler returns to the interrupted code. The functions in namespace
 * tsl use std::string, so they belong outside handlers.
 */
#include "tsl/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

constexpr int kNameSize = TSL_PROGRAM_NAME_MAX + 1;
// The handler reads this without a lock. The first text stays until TSL_TrapSignals is given a
// name that is not null.
char g_programName[kNameSize] = "Undefined Application";

// The fatal flag decides only whether TSL_signal_handler exits after its report. It is not the
// system's default action: SIGUSR1 is false here, although by default it ends a process.
struct SignalInfo {
  int number;
  const char* name;
  const char* description;
  bool fatal;
};

// Linux numbers for every signal the platform has; there is no Ctrl-Break signal here.
constexpr SignalInfo kSignals[] = {
    {SIGHUP, "SIGHUP", "Hangup", true},
    {SIGINT, "SIGINT", "Terminal interrupt signal", true},
    {SIGQUIT, "SIGQUIT", "Terminal quit signal", true},
    {SIGILL, "SIGILL", "Illegal instruction", true},
    {SIGTRAP, "SIGTRAP", "Trace/breakpoint trap", true},
    {SIGFPE, "SIGFPE", "Erroneous arithmetic operation", true},
    {SIGKILL, "SIGKILL", "Kill (cannot be caught or ignored)", true},
    {SIGBUS, "SIGBUS", "Access to an undefined portion of a memory object", true},
    {SIGSEGV, "SIGSEGV", "Invalid memory reference", true},
    {SIGSYS, "SIGSYS", "Bad system call", true},
    {SIGPIPE, "SIGPIPE", "Write on a pipe with no one to read it", false},
    {SIGALRM, "SIGALRM", "Alarm clock", true},
    {SIGTERM, "SIGTERM", "Termination signal", true},
    {SIGUSR1, "SIGUSR1", "User-defined signal 1", false},
    {SIGUSR2, "SIGUSR2", "User-defined signal 2", false},
    {SIGCHLD, "SIGCHLD", "Child process terminated or stopped", false},
    {SIGVTALRM, "SIGVTALRM", "Virtual timer expired", true},
    {SIGABRT, "SIGABRT", "Process abort signal", true},
    {SIGSTOP, "SIGSTOP", "Stop executing (cannot be caught or ignored)", false},
    {SIGTSTP, "SIGTSTP", "Terminal stop signal", false},
    {SIGCONT, "SIGCONT", "Continue executing, if stopped", false},
    {SIGTTIN, "SIGTTIN", "Background process attempting read", false},
    {SIGTTOU, "SIGTTOU", "Background process attempting write", false},
    {SIGURG, "SIGURG", "High bandwidth data is available at a socket", false},
    {SIGXCPU, "SIGXCPU", "CPU time limit exceeded", true},
    {SIGXFSZ, "SIGXFSZ", "File size limit exceeded", true},
};

// A plain search of a constant table takes no lock and no memory, so the handler can use it. The
// pointer stays valid for the whole run; a number not in the table gives null.
const SignalInfo* FindSignal(int signalNo) {
  for (const SignalInfo& s : kSignals)
    if (s.number == signalNo) return &s;
  return nullptr;
}

// write(2) until everything is out; signal-safe.
void WriteAll(int fd, const char* p, long n) {
  while (n > 0) {
    // One write may take only part of the data: if 60 of 100 bytes go out, p moves on by 60 and
    // the next pass asks for 40.
    ssize_t w = ::write(fd, p, static_cast<size_t>(n));
    if (w < 0) {
      // An interrupted write is tried again. Another error drops the rest, and the caller is not
      // told.
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= w;
  }
}

void WriteText(int fd, const char* s) { WriteAll(fd, s, TSL_signal_strlen(s, 1L << 20)); }

// These are arrays, not pointers, so sizeof gives their length without a scan; it counts the
// terminator, hence the - 1 where they are written.
constexpr char kSignalOpen[] = "*********** Zelko Varnosk ERROR ***************\n\nError Text:  ";
constexpr char kSignalClose[] = "\n\n******************  END OF ERROR  ******************\n";
constexpr char kErrorOpenPlain[] = "*********** Zelko Varnosk ERROR ***************\n\nError Text:\t";
constexpr char kErrorClose[] = "\n******************  END OF ERROR  ******************\n";

}  // namespace

void TSL_TrapSignals(const char* programName) {
  // The name is stored before the handlers are installed, so that the first report can already
  // show it.
  if (programName != nullptr) TSL_signal_strcpy(g_programName, programName, kNameSize);

  static constexpr int kTrapped[] = {SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM};
  for (int sig : kTrapped) {
    struct sigaction sa {};
    sa.sa_handler = TSL_signal_handler;
    // An empty mask blocks only the signal being handled, so a different trapped signal can still
    // interrupt a report.
    sigemptyset(&sa.sa_mask);
    // This matters only when the handler returns, as it lets many interrupted system calls resume
    // instead of failing with EINTR. The six signals above are all marked fatal in the table.
    sa.sa_flags = SA_RESTART;
    if (::sigaction(sig, &sa, nullptr) != 0) {
      const char* name = "<unknown>";
      const char* description = nullptr;
      TSL_getSignalDescription(sig, &name, &description);
      TSL_Error(2000, name);
    }
  }
  struct sigaction ignore {};
  // With SIGPIPE ignored, writing to a pipe or socket whose reader has gone fails with EPIPE
  // instead of ending the process.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) TSL_Error(2000, "SIGPIPE");
}

void TSL_TrapChildSignal() {}

// Either output pointer may be null. The strings are constants that the caller must not free.
void TSL_getSignalDescription(int signalNo, const char** name, const char** description) {
  const SignalInfo* s = FindSignal(signalNo);
  if (name != nullptr) *name = s != nullptr ? s->name : "<unknown>";
  if (description != nullptr) *description = s != nullptr ? s->description : "<unknown>";
}

void TSL_signal_error(const char* text, unsigned size) {
  WriteAll(1, kSignalOpen, sizeof kSignalOpen - 1);
  if (text != nullptr) {
    // The scan ends at size or at a terminator, whichever comes first, so text needs no terminator
    // within size. A null text still prints the opening and closing lines.
    long n = 0;
    while (n < static_cast<long>(size) && text[n] != '\0') ++n;
    WriteAll(1, text, n);
  }
  WriteAll(1, kSignalClose, sizeof kSignalClose - 1);
}

void TSL_signal_handler(int signalNo) {
  // The calls below can change errno, and the interrupted code may be about to read it.
  const int savedErrno = errno;
  // Zeroed, so that a failed clock call reports time 0 and not whatever was on the stack.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long seconds = static_cast<long>(now.tv_sec);

  const char* name = nullptr;
  const char* description = nullptr;
  TSL_getSignalDescription(signalNo, &name, &description);
  // TSL_getSignalDescription gives only the two strings; the fatal flag needs the table entry
  // itself.
  const SignalInfo* info = FindSignal(signalNo);

  // The buffer is on the stack, so a handler that interrupts another one does not write over its
  // report.
  char buf[4097];
  buf[0] = '\0';
  constexpr long size = sizeof buf;
  TSL_signal_strcat(buf, "Signal ", size);
  TSL_signal_strcat(buf, name, size);
  TSL_signal_strcat(buf, " caught in ", size);
  TSL_signal_strcat(buf, g_programName, size);
  TSL_signal_strcat(buf, ".\n", size);
  TSL_signal_strcat(buf, "\n* Time: ", size);
  TSL_signal_strcatlong(buf, seconds, size);
  TSL_signal_strcat(buf, " (", size);
  TSL_signal_strcattime(buf, seconds, size);
  TSL_signal_strcat(buf, ")", size);
  TSL_signal_strcat(buf, "\n* Description: ", size);
  TSL_signal_strcat(buf, description, size);
  TSL_signal_error(buf, static_cast<unsigned>(TSL_signal_strlen(buf, size)));

  // A number not in the table is reported but does not end the process.
  if (info != nullptr && info->fatal) {
    char line[161];
    line[0] = '\0';
    TSL_signal_strcat(line, g_programName, sizeof line);
    TSL_signal_strcat(line, " exiting.\n", sizeof line);
    WriteText(1, line);
    // _exit, not exit: atexit handlers and stdio locks are not safe in a handler.
    ::_exit(1);
  }
  errno = savedErrno;
}

namespace tsl {

int ErrorArgs(long errorNo, std::span<const FmtArg> args) {
  if (errorNo != 0) {
    std::printf("*********** Zelko Varnosk ERROR #%ld  *******\n\nError Text:\t", errorNo);
    std::string text;
    if (ErrorMessageText(errorNo, args, text))
      std::fwrite(text.data(), 1, text.size(), stdout);
    else
      std::printf("\nError %ld:  Unknown Error Code\n", errorNo);
  } else {
    // Number 0 means that the arguments bring their own text: StatusText takes the first as the
    // format and the others as its values.
    std::fputs(kErrorOpenPlain, stdout);
    std::string text = StatusText(0, args);
    // Written by length and not as a format, so a percent sign in the finished text prints as it
    // is.
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::fputs(kErrorClose, stdout);
  // Null flushes every open output stream, so a failure on a stream other than stdout also gives a
  // nonzero result.
  return std::fflush(nullptr);
}

int StrErrorArgs(TSL_STATUS* entry, long errorNo, std::span<const FmtArg> args) {
  if (entry == nullptr) return -1;
  SetStatusText(*entry, StatusText(errorNo, args));
  // The number goes into rc, narrowed to 32 bits; location and errorNo of the entry keep their
  // earlier values.
  entry->rc = static_cast<int32_t>(errorNo);
  return 0;
}

void DebugPrintArgs(const char* format, std::span<const FmtArg> args) {
  if (format == nullptr) return;
  constexpr size_t kMax = 32678;
  std::string text = FormatOrLiteral(format, args, kMax);
  // This bypasses the stdio buffers, so it can appear ahead of text printed earlier that is still
  // waiting in stdout.
  WriteAll(2, text.data(), static_cast<long>(text.size()));
}

}  // namespace tsl
