// The local QOR: the server program of this installation, <home>/bin/vzkqornt. It is
// looked up among the processes by the full path of their executable, so that the server
// of another installation on the same host is not taken for it.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "connections.h"
#include "export_frame.h"
#include "qelif.h"
#include "vzk/os/process.h"

namespace {

// The start and stop programs wait for the service themselves (about two minutes at
// most); beyond this they are ended.
constexpr long kProgramWaitMs = 150000;
// A server that reported itself stopped may take a moment to leave the process table.
constexpr auto kExitGrace = std::chrono::seconds(10);

// <home>/bin/vzkqornt, or "" with the failure recorded.
std::string ServerProgram() {
  char home[256] = {};
  if (TQEL_GetHomePath(home, sizeof home) <= 0) {
    if (qelif::LastStatusText().empty()) TQEL_SetError(-1, "No installation root for the local QOR");
    return {};
  }
  std::string path = home;
  if (path.back() != '/') path.push_back('/');
  return path + "bin/vzkqornt";
}

// The executable's path as the kernel names it (links resolved).
std::string Canonical(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out = real;
  std::free(real);
  return out;
}

// 1 when a process runs the program, 0 when none does, -1 when /proc cannot be read.
int32_t ProgramRuns(const std::string& program) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) {
    TQEL_SetError(errno, "Error Enumerating Processes(%ld)", static_cast<long>(errno));
    return -1;
  }
  const std::string wanted = Canonical(program);
  int32_t found = 0;
  while (dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    const std::string link = std::string("/proc/") + e->d_name + "/exe";
    char target[4096];
    // Other users' processes cannot be read and ended ones have no executable: neither is
    // this user's running server.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    if (wanted.compare(0, std::string::npos, target, static_cast<size_t>(n)) == 0) {
      found = 1;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

// Runs "<program> <option>" from an argument vector and waits for it (ending it when it
// overruns). false with the failure recorded when it cannot be started.
bool RunServerProgram(const char* exportName, const std::string& program, const char* option) {
  vzk::os::SpawnSpec spec;
  spec.argv = {program, option};
  spec.stdinPath = "/dev/null";
  spec.stdoutPath = "/dev/null";
  vzk::os::Process p;
  const std::string commandLine = program + " " + option;
  const int err = vzk::os::Spawn(spec, p);
  if (err != 0) {
    TQEL_SetError(err, "Error(%d) on CreateProcess '%s'!", err, commandLine.c_str());
    return false;
  }
  int status = 0;
  if (p.Wait(kProgramWaitMs, &status) != 0) {
    p.Signal(SIGKILL);
    p.Wait(-1, &status);
    qelif::Trace("%s - '%s' did not end in time and was killed", exportName, commandLine.c_str());
  } else {
    qelif::Trace("%s - '%s' ended with %d", exportName, commandLine.c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return true;
}

}  // namespace

int32_t TQEL_IsLocalQorRunning() {
  const std::string program = ServerProgram();
  if (program.empty()) return -1;
  return ProgramRuns(program);
}

int32_t TQEL_StartQOR(void) {
  qelif::ExportFrame frame("TQEL_StartQOR");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, []() -> int32_t {
    if (TQEL_IsLocalQorRunning() > 0) return 1;
    const std::string program = ServerProgram();
    if (program.empty()) return -1;
    if (!RunServerProgram("TQEL_StartQOR", program, "-start")) return -1;
    if (TQEL_IsLocalQorRunning() != 0) return 0;
    TQEL_SetError(-1, "Unable to start local QOR");
    return -1;
  }));
}

int32_t TQEL_StopQOR(void) {
  qelif::ExportFrame frame("TQEL_StopQOR");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, []() -> int32_t {
    if (TQEL_IsLocalQorRunning() <= 0) return 1;
    const std::string program = ServerProgram();
    if (program.empty()) return -1;
    if (!RunServerProgram("TQEL_StopQOR", program, "-stop")) return -1;
    const auto end = std::chrono::steady_clock::now() + kExitGrace;
    int32_t running = TQEL_IsLocalQorRunning();
    while (running > 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      running = TQEL_IsLocalQorRunning();
    }
    if (running == 0) return 0;
    TQEL_SetError(-1, "Unable to stop local QOR");
    return -1;
  }));
}
