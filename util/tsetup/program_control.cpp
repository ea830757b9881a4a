// Whether a program runs, and ending one, by its program name.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "process_list.h"
#include "program_runs.h"
#include "tsetup.h"

namespace {

constexpr size_t kNameMax = 63;

// The name without its last extension (".exe"); a name that is all extension is kept.
std::string Stem(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Both lower-cased: the same program, with or without an extension on either side.
bool SameProgram(const std::string& image, const std::string& wanted) {
  return !image.empty() && (image == wanted || Stem(image) == wanted || image == Stem(wanted));
}

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

int PidfdSignal(int fd, int sig) { return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0)); }

// Readable once the process has ended.
bool EndsWithin(int pidfd, long ms) {
  struct pollfd p {pidfd, POLLIN, 0};
  for (;;) {
    const int r = poll(&p, 1, static_cast<int>(ms));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

// SIGTERM lets the program end through its own exit path; SIGKILL follows when it has not
// within the grace time. The process is held by a pidfd, checked again to be the one that
// was found, so that a process id taken over meanwhile is never signalled.
void EndProcess(const tsetup::ProcessEntry& found, const std::string& wanted) {
  const int fd = PidfdOpen(found.pid);
  if (fd < 0) return;
  tsetup::ProcessEntry now;
  if (tsetup::ReadProcess(found.pid, &now) && SameProgram(tsetup::Lower(now.name), wanted) &&
      PidfdSignal(fd, SIGTERM) == 0 && !EndsWithin(fd, tsetup::KillGraceMs()))
    PidfdSignal(fd, SIGKILL);
  close(fd);
}

}  // namespace

extern "C" {

int32_t T_IsProgramRunning(void*, const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  const std::string wanted = tsetup::Lower(std::string(name, strnlen(name, kNameMax)));
  std::vector<tsetup::ProcessEntry> all;
  if (!tsetup::ListProcesses(&all)) return 0;
  for (const tsetup::ProcessEntry& p : all)
    if (tsetup::Lower(p.name).compare(0, wanted.size(), wanted) == 0 && !p.name.empty()) return 1;
  return 0;
}

int32_t T_NTProcessMustDie(void*, const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  const std::string wanted = tsetup::Lower(std::string(name, strnlen(name, kNameMax)));
  std::vector<tsetup::ProcessEntry> all;
  if (!tsetup::ListProcesses(&all)) return 0;
  const uid_t me = geteuid();
  for (const tsetup::ProcessEntry& p : all) {
    if (p.pid == getpid() || (me != 0 && p.uid != me) || !SameProgram(tsetup::Lower(p.name), wanted)) continue;
    EndProcess(p, wanted);
    break;
  }
  return 0;
}

}  // extern "C"
