// One server per installation: the start takes an exclusive lock on a file beside the log
// before it opens the log, so that a second start neither rotates the running server's log
// nor opens listeners beside it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tqor/service_shell.h"
#include "tsl/cfg.h"
#include "tsl/strings.h"
#include "vzk/os/file_lock.h"

namespace {

int g_lockFd = -1;

std::string Folder(const std::string& path) {
  const size_t p = path.find_last_of('/');
  if (p == std::string::npos) return ".";
  return p == 0 ? "/" : path.substr(0, p);
}

// The folder the log QOR goes to, as the log reads its settings: its own key, else
// LOGFILE/DEFAULT; a log that is off or goes to standard output has the configuration's
// folder instead.
std::string LockFolder(const std::string& cfgPath) {
  HCFG cfg = TSL_CfgOpen(cfgPath.c_str(), 0);
  if (TSL_CfgBadHandle(cfg)) return "";
  int32_t logging = 1;
  for (const char* key : {"LOGFILE/QOR", "LOGFILE/DEFAULT"}) {
    const long rc = TSL_CfgRead(cfg, key, "LOGGING", T_LONG, 4, nullptr, &logging, nullptr);
    if (rc != -3) break;
  }
  std::string folder;
  for (const char* key : {"LOGFILE/QOR", "LOGFILE/DEFAULT"}) {
    char buf[129] = {};
    const long rc = TSL_CfgRead(cfg, key, "PATH", T_STRING, 128, nullptr, buf, nullptr);
    if (rc >= 0) folder.assign(buf, strnlen(buf, 128));
    if (rc != -3) break;
  }
  TSL_CfgClose(cfg);
  for (auto& c : folder) {
    if (c == '\\') c = '/';
  }
  if (logging == 0 || TSL_strcmpi(folder.c_str(), "stdout") == 0) return Folder(cfgPath);
  return folder.empty() ? "." : folder;
}

}  // namespace

int TQOR_TakeStartLock(const char* cfgPath, std::string* text) {
  const std::string folder = LockFolder(cfgPath != nullptr ? cfgPath : "../cfg/vzkscom.cfg");
  // Without a configuration there is no server to keep apart: the start fails on its own,
  // with the configuration's reason.
  if (folder.empty()) return 0;
  const std::string path = folder + "/QOR.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) {
    *text = "Cannot open the start lock " + path + ": " + std::strerror(errno);
    return -2;
  }
  const int rc = vzk::os::TryLockRange(fd, vzk::os::LockKind::Write, 0, 0);
  if (rc != 0) {
    char pid[32] = {};
    const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
    ::close(fd);
    std::string holder = n > 0 ? std::string(pid, static_cast<size_t>(n)) : std::string();
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    *text = rc == EAGAIN || rc == EACCES
                ? "Another server runs on this installation" + (holder.empty() ? std::string() : " (pid " + holder + ")") +
                      ": it holds " + path + ". Not started."
                : "Cannot lock " + path + ": " + std::strerror(rc);
    return -1;
  }
  const std::string mine = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, mine.data(), mine.size(), 0) != static_cast<ssize_t>(mine.size())) {
    // The pid is only shown to the next starter; the lock is what counts.
  }
  if (g_lockFd >= 0) ::close(g_lockFd);
  g_lockFd = fd;
  return 0;
}

void TQOR_ReleaseStartLock() {
  if (g_lockFd < 0) return;
  ::close(g_lockFd);
  g_lockFd = -1;
}
