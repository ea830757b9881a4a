// A stand-in for the console's find-databases helpers (dbfinderGUI_ora, dbfinderGUI_syb),
// started as "<program> oracle|sybase <console's process id>": writes its record into the
// file named by $VZK_RECORD_FILE (as record_argv does, testkit/argv_record.h), then, with
// $VZK_RECORD_WAIT naming a FIFO, waits until the test has opened that FIFO for writing and
// closed it, and then reports the databases it found: one datagram with the kind of its
// argument (2 for oracle, 1 for sybase; $VZK_DBFOUND_KIND overrides it) to the console's
// socket $XDG_RUNTIME_DIR/vzkmon-<id>.sock. Exits with 0 when the report was sent, 1 when not.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testkit/argv_record.h"

int main(int argc, char** argv) {
  if (const char* file = std::getenv("VZK_RECORD_FILE"); file != nullptr && *file != '\0')
    testkit::WriteArgvRecord(file, argc, argv);
  if (const char* wait = std::getenv("VZK_RECORD_WAIT"); wait != nullptr && *wait != '\0') {
    const int fd = open(wait, O_RDONLY | O_CLOEXEC);
    char buf[64];
    if (fd >= 0) {
      while (read(fd, buf, sizeof buf) > 0) {
      }
      close(fd);
    }
  }
  if (argc < 3) return 1;
  std::string kind = std::strcmp(argv[1], "oracle") == 0 ? "2" : std::strcmp(argv[1], "sybase") == 0 ? "1" : "0";
  if (const char* k = std::getenv("VZK_DBFOUND_KIND"); k != nullptr && *k != '\0') kind = k;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir == nullptr) return 1;
  const std::string path = std::string(dir) + "/vzkmon-" + argv[2] + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return 1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 1;
  const ssize_t sent =
      sendto(fd, kind.data(), kind.size(), 0, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (sent != static_cast<ssize_t>(kind.size())) std::perror(path.c_str());
  close(fd);
  return sent == static_cast<ssize_t>(kind.size()) ? 0 : 1;
}
