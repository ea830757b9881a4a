// Whole-file writes that a crash cannot leave half done: the text goes to a temporary
// file in the same folder, is synced, and only then takes the file's name.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tqor/qordata_internal.h"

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
    unlink(name.c_str());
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
    unlink(temp.c_str());
    return -1;
  }
  SyncFolder(path);
  return 0;
}

}  // namespace tqor
