// A program for tests that start other programs: it writes what it was started with to the
// file that VZK_ARGV_RECORD names (written whole, then renamed into place, so a reader never
// sees half of it):
//   pid <n>              its process id
//   arg <value>          each argument, argv[0] included, in order
//   session-leader 0|1   whether it leads a session of its own (started detached)
//   stdin-null 0|1       whether its standard input is /dev/null
// and ends with exit code 0 (2 when the file cannot be written).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* path = std::getenv("VZK_ARGV_RECORD");
  if (path == nullptr || *path == '\0') return 2;
  const std::string tmp = std::string(path) + ".tmp";
  {
    std::ofstream out(tmp);
    out << "pid " << getpid() << "\n";
    for (int i = 0; i < argc; ++i) out << "arg " << argv[i] << "\n";
    out << "session-leader " << (getsid(0) == getpid() ? 1 : 0) << "\n";
    struct stat in {}, null {};
    const bool isNull = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 && in.st_rdev == null.st_rdev &&
                        S_ISCHR(in.st_mode);
    out << "stdin-null " << (isNull ? 1 : 0) << "\n";
    if (!out) return 2;
  }
  return std::rename(tmp.c_str(), path) == 0 ? 0 : 2;
}
