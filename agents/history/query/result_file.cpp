// Result files: private to the agent, never left behind with a name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "query_internal.h"

namespace tquery {

// Keeps rows in a temporary file reachable only through its descriptor, so the system reclaims it
// on close or when the process dies. Open comes first, then the writes, Rewind and the reads,
// which share one file position. Opening again discards the earlier file.
bool ResultFile::Open(const std::string& folder) {
  Close();
#ifdef O_TMPFILE
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return true;
  if (errno != EOPNOTSUPP && errno != EISDIR) return false;
#endif
  // File systems without unnamed files: a private name that is gone at once.
  std::string name = folder + "/result.XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd_ < 0) return false;
  ::unlink(buf.data());
  return true;
}

void ResultFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// A write may take only part of the data, so it goes on until all is written. A failure can leave
// part of it in the file.
bool ResultFile::Write(const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ResultFile::Rewind() { return ::lseek(fd_, 0, SEEK_SET) == 0; }

// A count below n means the end was reached.
long ResultFile::Read(void* data, size_t n) {
  auto* p = static_cast<unsigned char*>(data);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

}  // namespace tquery
