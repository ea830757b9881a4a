#pragma once
// What record_argv and terminal_standin write: where the program ran, how it was started
// and what it got.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testkit {

struct ArgvRecord {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string cwd;
  bool sessionLeader = false;  // it leads a session of its own (started detached)
  bool stdinNull = false;      // its standard input is /dev/null
  std::vector<std::string> argv;  // argv[0] first
};

// Writes the record of this process with its arguments: beside path first, then renamed, so
// that it appears whole.
inline void WriteArgvRecord(const std::string& path, int argc, char** argv) {
  char cwd[PATH_MAX];
  struct stat in {}, null {};
  const bool stdinNull = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(in.st_mode) &&
                         in.st_rdev == null.st_rdev;
  std::string out;
  for (const std::string& f : {std::to_string(getpid()), std::to_string(getppid()),
                               std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?"),
                               std::string(getsid(0) == getpid() ? "1" : "0"), std::string(stdinNull ? "1" : "0")})
    out += f + '\0';
  for (int i = 0; i < argc; ++i) out += std::string(argv[i]) + '\0';
  const std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  std::rename(part.c_str(), path.c_str());
}

// False while the file is missing or not whole.
inline bool ReadArgvRecord(const std::string& path, ArgvRecord* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string all = ss.str();
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t nul; (nul = all.find('\0', start)) != std::string::npos; start = nul + 1)
    fields.push_back(all.substr(start, nul - start));
  if (fields.size() < 6) return false;
  out->pid = static_cast<pid_t>(std::stol(fields[0]));
  out->parent = static_cast<pid_t>(std::stol(fields[1]));
  out->cwd = fields[2];
  out->sessionLeader = fields[3] == "1";
  out->stdinNull = fields[4] == "1";
  out->argv.assign(fields.begin() + 5, fields.end());
  return true;
}

}  // namespace testkit
