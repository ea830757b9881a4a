#pragma once
// What the console's helper tests look at in /proc: whether a process is there (a zombie
// that no one reaped still is), its state letter and where its descriptors point.
#include <unistd.h>

#include <fstream>
#include <string>

namespace vzkmon_test {

// The state letter of the process (R, S, Z ...), or 0 when there is no such process.
inline char ProcState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// What descriptor fd of the process points to.
inline std::string FdTarget(pid_t pid, int fd) {
  char buf[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace vzkmon_test
