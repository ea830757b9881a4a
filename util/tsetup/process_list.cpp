#include "process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace tsetup {
namespace {

constexpr size_t kNameMax = 63;

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the file holds, or as much as could be read: a process that ends between the open
// and the read makes the read fail (ESRCH), which must end the walk of /proc quietly.
std::string ReadSmallFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// The state letter and command name of a stat line; the name lies between the first "("
// and the last ")", and may itself hold both.
bool ParseStat(const std::string& line, char* state, std::string* comm) {
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= line.size())
    return false;
  *comm = line.substr(open + 1, close - open - 1);
  *state = line[close + 2];
  return true;
}

}  // namespace

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ReadProcess(pid_t pid, ProcessEntry* out) {
  const std::string dir = "/proc/" + std::to_string(pid);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return false;
  char state = 0;
  std::string comm;
  if (!ParseStat(ReadSmallFile(dir + "/stat"), &state, &comm) || state == 'Z' || state == 'X') return false;
  // The program's file: the executable when it may be read, else the first word the
  // program was started with, else the kernel's (15-byte) command name.
  std::string name;
  char link[PATH_MAX];
  const ssize_t n = readlink((dir + "/exe").c_str(), link, sizeof link - 1);
  if (n > 0) {
    name = BaseName(std::string(link, static_cast<size_t>(n)));
    const std::string deleted = " (deleted)";
    if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
      name.resize(name.size() - deleted.size());
  } else {
    const std::string cmdline = ReadSmallFile(dir + "/cmdline");
    name = BaseName(cmdline.substr(0, cmdline.find('\0')));
    if (name.empty()) name = comm;
  }
  out->pid = pid;
  out->uid = st.st_uid;
  out->name = name.size() > kNameMax ? std::string() : name;
  return true;
}

bool ListProcesses(std::vector<ProcessEntry>* out) {
  out->clear();
  DIR* d = opendir("/proc");
  if (d == nullptr) return false;
  std::vector<pid_t> pids;
  while (const dirent* e = readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (end != e->d_name && *end == '\0' && pid > 0) pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(d);
  std::sort(pids.begin(), pids.end());
  for (pid_t pid : pids) {
    ProcessEntry p;
    if (ReadProcess(pid, &p)) out->push_back(std::move(p));
  }
  return true;
}

}  // namespace tsetup
