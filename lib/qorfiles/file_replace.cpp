// Whole-file writes that a crash cannot leave half done: the text goes to a temporary
// file in the same folder, is synced, and only then takes the file's name. And the locks
// of such files, which follow the name to the file that took it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "qorfiles/file_replace.h"

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncFolder(const std::string& path) {
  int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// A synced temporary file beside path holding content; its name, or "" on failure.
std::string WriteTemporary(const std::string& path, const std::string& content) {
  std::string name;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    unsigned long long salt = 0;
    if (getrandom(&salt, sizeof salt, 0) != static_cast<ssize_t>(sizeof salt)) return "";
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%llx", salt);
    name = FolderOf(path) + "/." + BaseOf(path) + suffix;
    // Created as any other file of the process would be, so the umask applies.
    fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return "";
  }
  if (fd < 0) return "";
  size_t done = 0;
  bool ok = true;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (!ok) {
    const int e = errno;
    unlink(name.c_str());
    errno = e;
    return "";
  }
  return name;
}

}  // namespace

namespace tqor {

int CreateFileWithContent(const std::string& path, const std::string& content) {
  std::string temp = WriteTemporary(path, content);
  if (temp.empty()) return -1;
  // link() never replaces: when another process created the file first, its file stays.
  int rc = link(temp.c_str(), path.c_str());
  int e = errno;
  unlink(temp.c_str());
  if (rc != 0 && e != EEXIST) return -1;
  SyncFolder(path);
  return 0;
}

int ReplaceFileWithContent(const std::string& path, const std::string& content) {
  std::string temp = WriteTemporary(path, content);
  if (temp.empty()) return -1;
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    unlink(temp.c_str());
    errno = e;
    return -1;
  }
  SyncFolder(path);
  return 0;
}

LockedFile::Result LockedFile::Open(const std::string& path, vzk::os::LockKind kind, long timeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  Close();
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds < 0 ? 0 : timeoutSeconds);
  for (;;) {
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return kNoFile;
    int e;
    while ((e = vzk::os::TryLockRange(fd_, kind, 0, 0)) == EAGAIN) {
      if (Clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (e != 0) {
      Close();
      return e == EAGAIN ? kTimedOut : kFailed;
    }
    struct stat held {}, named {};
    if (fstat(fd_, &held) != 0) {
      Close();
      return kFailed;
    }
    if (stat(path.c_str(), &named) != 0) {
      // Removed while we waited: there is no file to work on.
      Close();
      return kNoFile;
    }
    if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) return kOk;
    // Replaced while we waited: what we hold is no longer the file.
    Close();
    if (Clock::now() >= deadline) return kTimedOut;
  }
}

bool LockedFile::ReadAll(std::string* text) const {
  text->clear();
  char buffer[8192];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd_, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text->append(buffer, static_cast<size_t>(n));
    at += n;
  }
}

bool LockedFile::Append(const std::string& line) const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return false;
  std::string out;
  if (st.st_size > 0) {
    char last = 0;
    if (pread(fd_, &last, 1, st.st_size - 1) != 1) return false;
    if (last != '\n') out += '\n';
  }
  out += line;
  off_t at = st.st_size;
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = pwrite(fd_, out.data() + done, out.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return fdatasync(fd_) == 0;
}

bool LockedFile::Unlock() { return fd_ >= 0 && vzk::os::UnlockRange(fd_, 0, 0) == 0; }

void LockedFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace tqor
