/*
 * Puts an absolute path under a chosen root folder, and reads a file whole into a string, giving 0
 * or the errno of the step that failed.
 */
#include "vzk/sysinfo/root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vzk::sysinfo {

std::string UnderRoot(std::string_view root, std::string_view path) {
  // An empty root and "/" both leave "/proc" as it is.
  std::string out(root);
  while (!out.empty() && out.back() == '/') out.pop_back();
  out.append(path);
  return out;
}

int ReadTextFile(const std::string& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since close may set errno anew.
      const int err = errno;
      ::close(fd);
      return err;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

}  // namespace vzk::sysinfo
