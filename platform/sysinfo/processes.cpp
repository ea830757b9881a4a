#include "vzk/sysinfo/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text_scan.h"
#include "vzk/sysinfo/root.h"

namespace vzk::sysinfo {
namespace {

using detail::NextWord;
using detail::ToI64;
using detail::ToU64;

// The result of reading one file of a process.
enum class Got { Data, Gone, Denied };

Got ReadSmall(int dirFd, const char* rel, char* buf, size_t cap, size_t& len, struct stat* st = nullptr) {
  len = 0;
  const int fd = ::openat(dirFd, rel, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EPERM ? Got::Denied : Got::Gone;
  if (st != nullptr && ::fstat(fd, st) != 0) {
    ::close(fd);
    return Got::Gone;
  }
  ssize_t n;
  do {
    n = ::read(fd, buf, cap);
  } while (n < 0 && errno == EINTR);
  const int err = errno;
  ::close(fd);
  if (n < 0) return err == EACCES || err == EPERM ? Got::Denied : Got::Gone;
  len = static_cast<size_t>(n);
  return Got::Data;
}

bool AllDigits(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

bool EffectiveUid(std::string_view status, uid_t& uid) {
  const size_t at = status.find("\nUid:");
  if (at == std::string_view::npos) return false;
  size_t i = at + 5;
  NextWord(status, i);  // the real user
  uint64_t v = 0;
  if (!ToU64(NextWord(status, i), v) || v > UINT32_MAX) return false;
  uid = static_cast<uid_t>(v);
  return true;
}

bool ParseProcessStat(std::string_view text, ProcessInfo& out) {
  const size_t open = text.find('(');
  const size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  size_t i = 0;
  int64_t pid = 0;
  if (!ToI64(NextWord(text.substr(0, open), i), pid) || pid <= 0 || pid > INT32_MAX) return false;
  // After the command name: state, ppid, pgrp, session, tty, tpgid, flags, four fault
  // counts, utime, stime.
  const std::string_view rest = text.substr(close + 1);
  i = 0;
  std::string_view words[13];
  for (auto& w : words) {
    w = NextWord(rest, i);
    if (w.empty()) return false;
  }
  int64_t ppid = 0;
  uint64_t utime = 0, stime = 0;
  if (!ToI64(words[1], ppid) || ppid < 0 || ppid > INT32_MAX) return false;
  if (!ToU64(words[11], utime) || !ToU64(words[12], stime)) return false;
  out.pid = static_cast<int32_t>(pid);
  out.ppid = static_cast<int32_t>(ppid);
  out.cpuTicks = utime + stime;
  return true;
}

void CommandFromCmdline(std::string_view bytes, char (&out)[kCommandMax + 1]) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  const size_t n = bytes.size() < kCommandMax ? bytes.size() : kCommandMax;
  for (size_t k = 0; k < n; ++k) out[k] = bytes[k] == '\0' ? ' ' : bytes[k];
  out[n] = '\0';
}

ProcessReader::ProcessReader(std::string_view root) {
  const std::string path = UnderRoot(root, "/proc");
  procFd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (procFd_ < 0) error_ = errno;
}

ProcessReader::~ProcessReader() {
  if (procFd_ >= 0) ::close(procFd_);
}

int ProcessReader::Read(std::vector<ProcessInfo>& out) {
  out.clear();
  if (procFd_ < 0) return error_;
  // A fresh descriptor per round: the directory stream starts at the beginning.
  const int listFd = ::openat(procFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return errno;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(listFd);
    return err;
  }
  char path[64];
  char buf[2048];
  while (const dirent* e = ::readdir(dir)) {
    if (!AllDigits(e->d_name) || std::strlen(e->d_name) > 20) continue;
    const size_t base = static_cast<size_t>(snprintf(path, sizeof path, "%s/", e->d_name));
    ProcessInfo p;
    size_t len = 0;
    struct stat st {};
    memcpy(path + base, "stat", 5);
    if (ReadSmall(procFd_, path, buf, sizeof buf - 1, len, &st) != Got::Data || len == 0) continue;
    if (!ParseProcessStat(std::string_view(buf, len), p)) continue;
    p.uid = st.st_uid;

    memcpy(path + base, "statm", 6);
    if (ReadSmall(procFd_, path, buf, sizeof buf - 1, len) != Got::Data || len == 0) continue;
    {
      size_t i = 0;
      const std::string_view s(buf, len);
      NextWord(s, i);  // size
      if (!ToU64(NextWord(s, i), p.residentPages)) continue;
    }

    // Only the head of the command line is kept.
    memcpy(path + base, "cmdline", 8);
    const Got got = ReadSmall(procFd_, path, buf, kCommandMax + 1, len);
    if (got == Got::Gone) continue;
    if (got == Got::Data) CommandFromCmdline(std::string_view(buf, len), p.command);
    // The kernel hands the files of a process that may not be dumped (a set-user-id
    // program, a daemon that asked for it) to root; its status names the effective user.
    // Kernel threads, without a command line, are root's in any case.
    if (p.uid == 0 && p.command[0] != '\0') {
      memcpy(path + base, "status", 7);
      if (ReadSmall(procFd_, path, buf, sizeof buf - 1, len) == Got::Data) EffectiveUid(std::string_view(buf, len), p.uid);
    }
    out.push_back(p);
  }
  ::closedir(dir);
  return 0;
}

}  // namespace vzk::sysinfo
