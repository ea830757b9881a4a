#include "vzk/sysinfo/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "text_scan.h"
#include "vzk/sysinfo/root.h"

namespace vzk::sysinfo {
namespace {

using detail::NextWord;
using detail::ToI64;
using detail::ToU64;

// The result of reading one file of a process.
enum class Got { Data, Gone, Denied };

// Opens and reads one file of a process; the descriptor goes to *keep when given, else it
// is closed. st (when given) receives the open file's status.
Got ReadSmall(int dirFd, const char* rel, char* buf, size_t cap, size_t& len, struct stat* st = nullptr,
              int* keep = nullptr) {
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
  if (n < 0 || keep == nullptr) ::close(fd);
  if (n < 0) return err == EACCES || err == EPERM ? Got::Denied : Got::Gone;
  if (keep != nullptr) *keep = fd;
  len = static_cast<size_t>(n);
  return Got::Data;
}

// A kept file read again from its start: the kernel makes its text anew. false once its
// process has ended.
bool Reread(int fd, char* buf, size_t cap, size_t& len) {
  ssize_t n;
  do {
    n = ::pread(fd, buf, cap, 0);
  } while (n < 0 && errno == EINTR);
  len = n > 0 ? static_cast<size_t>(n) : 0;
  return n >= 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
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
  if (procFd_ < 0) {
    error_ = errno;
    return;
  }
  struct statfs fs {};
  procfs_ = ::fstatfs(procFd_, &fs) == 0 && fs.f_type == kProcSuperMagic;
}

ProcessReader::~ProcessReader() {
  for (auto& [pid, k] : kept_) CloseKept(k);
  if (procFd_ >= 0) ::close(procFd_);
}

void ProcessReader::CloseKept(Kept& k) {
  CloseFd(k.folder);
  CloseFd(k.stat);
  CloseFd(k.statm);
  CloseFd(k.cmdline);
}

size_t ProcessReader::KeptLimit() const {
  // A quarter of the descriptors the process may have, four per process, and no more
  // than a few thousand processes (each kept text holds a page of the kernel's).
  rlimit rl{};
  if (!procfs_ || getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
  const uint64_t fds = rl.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<uint64_t>(rl.rlim_cur);
  return static_cast<size_t>(std::min<uint64_t>(fds / 4 / kKeptFiles, kKeptMax));
}

bool ProcessReader::ReadOne(const char* name, Kept* k, ProcessInfo& p) const {
  char path[64];
  char buf[2048];
  const size_t base = static_cast<size_t>(snprintf(path, sizeof path, "%s/", name));
  size_t len = 0;
  struct stat st {};
  // One file: read again through its kept descriptor, else opened (and kept when the
  // process has room). A kept file that fails belongs to a process that has ended.
  const auto read = [&](int Kept::*fd, const char* file, size_t cap, struct stat* fileStat = nullptr) {
    std::memcpy(path + base, file, std::strlen(file) + 1);
    if (k == nullptr) return ReadSmall(procFd_, path, buf, cap, len, fileStat);
    if (k->*fd >= 0) return Reread(k->*fd, buf, cap, len) ? Got::Data : Got::Gone;
    return ReadSmall(procFd_, path, buf, cap, len, fileStat, &(k->*fd));
  };
  // The stat file comes first: when the process it was kept for has ended, the number
  // may be another's now, whose files are opened anew.
  if (k != nullptr && k->stat >= 0 && !Reread(k->stat, buf, sizeof buf - 1, len)) CloseKept(*k);
  const Got gotStat = k != nullptr && k->stat >= 0 ? Got::Data : read(&Kept::stat, "stat", sizeof buf - 1, procfs_ ? nullptr : &st);
  if (gotStat != Got::Data || len == 0) return false;
  if (!ParseProcessStat(std::string_view(buf, len), p)) return false;
  if (procfs_) {
    // The kernel gives a process's own folder its effective user, even where the files
    // in it go to root (below): a stat instead of a read of the status text.
    if (k == nullptr) {
      if (::fstatat(procFd_, name, &st, 0) != 0) return false;
    } else {
      if (k->folder < 0) k->folder = ::openat(procFd_, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (k->folder < 0 || ::fstat(k->folder, &st) != 0) return false;
    }
  }
  p.uid = st.st_uid;

  if (read(&Kept::statm, "statm", sizeof buf - 1) != Got::Data || len == 0) return false;
  {
    size_t i = 0;
    const std::string_view s(buf, len);
    NextWord(s, i);  // size
    if (!ToU64(NextWord(s, i), p.residentPages)) return false;
  }

  // Only the head of the command line is kept.
  const Got got = read(&Kept::cmdline, "cmdline", kCommandMax + 1);
  if (got == Got::Gone) return false;
  if (got == Got::Data) CommandFromCmdline(std::string_view(buf, len), p.command);
  // In a captured tree, the files of a process that may not be dumped (a set-user-id
  // program, a daemon that asked for it) are root's, as the kernel hands them; its
  // status names the effective user. Kernel threads, without a command line, are root's
  // in any case.
  if (!procfs_ && p.uid == 0 && p.command[0] != '\0') {
    memcpy(path + base, "status", 7);
    if (ReadSmall(procFd_, path, buf, sizeof buf - 1, len) == Got::Data) EffectiveUid(std::string_view(buf, len), p.uid);
  }
  return true;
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
  ++round_;
  const size_t keepLimit = KeptLimit();
  try {
    tasks_.clear();
    while (const dirent* e = ::readdir(dir)) {
      if (!AllDigits(e->d_name) || std::strlen(e->d_name) > 20) continue;
      Task t;
      std::memcpy(t.name, e->d_name, std::strlen(e->d_name) + 1);
      if (procfs_) {
        const int32_t pid = static_cast<int32_t>(std::strtol(e->d_name, nullptr, 10));
        auto it = kept_.find(pid);
        if (it == kept_.end() && kept_.size() < keepLimit) it = kept_.emplace(pid, Kept{}).first;
        if (it != kept_.end()) {
          t.kept = &it->second;
          t.kept->round = round_;
        }
      }
      tasks_.push_back(t);
    }
  } catch (const std::bad_alloc&) {
    ::closedir(dir);
    return ENOMEM;
  }
  ::closedir(dir);
  // Most of the time goes to the kernel making the texts: a long table is read by a few
  // threads at once, each taking the next few processes (kernel threads cost far less than
  // the rest, so fixed slices leave some threads idle). Results stay in folder order.
  std::atomic<size_t> next{0};
  const auto work = [this, &next] {
    for (;;) {
      const size_t from = next.fetch_add(kPerTake, std::memory_order_relaxed);
      if (from >= tasks_.size()) return;
      const size_t to = std::min(from + kPerTake, tasks_.size());
      for (size_t i = from; i < to; ++i) {
        Task& t = tasks_[i];
        t.ok = ReadOne(t.name, t.kept, t.info);
        // A process that could not be read keeps no files: it is not in the table, and
        // most often it is ending.
        if (!t.ok && t.kept != nullptr) CloseKept(*t.kept);
      }
    }
  };
  const size_t hw = std::max<size_t>(1, std::thread::hardware_concurrency() / 2);
  const size_t workers = std::clamp<size_t>(tasks_.size() / kPerWorker, 1, std::min(hw, kMaxWorkers));
  std::vector<std::thread> threads;
  try {
    threads.reserve(workers);
  } catch (const std::bad_alloc&) {
  }
  for (size_t w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(work);
    } catch (const std::exception&) {
      break;  // no more threads to be had: those started and this one read the rest
    }
  }
  work();
  for (std::thread& t : threads) t.join();
  try {
    out.reserve(tasks_.size());
    for (const Task& t : tasks_)
      if (t.ok) out.push_back(t.info);
  } catch (const std::bad_alloc&) {
    out.clear();
    return ENOMEM;
  }
  // The files of processes that have ended.
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (it->second.round == round_) {
      ++it;
      continue;
    }
    CloseKept(it->second);
    it = kept_.erase(it);
  }
  return 0;
}

}  // namespace vzk::sysinfo
