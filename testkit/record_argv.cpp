// A stand-in for a program that another program starts (a client script's command, a
// control's EXTERNAL procedure): writes where it ran, how it was started and what it got
// into the file named by $VZK_RECORD_FILE, as NUL-ended fields: its process id, its parent's
// process id, its working folder, whether it leads a session of its own and whether its
// standard input is /dev/null (1 or 0), then each argument (argv[0] first);
// testkit/argv_record.h reads it. With $VZK_RECORD_WAIT naming a FIFO it first waits
// until the test has opened that FIFO for writing and closed it, so that a test can look at
// it while it runs. Exits with 0.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "testkit/argv_record.h"

int main(int argc, char** argv) {
  if (const char* wait = std::getenv("VZK_RECORD_WAIT"); wait != nullptr && *wait != '\0') {
    const int fd = open(wait, O_RDONLY | O_CLOEXEC);
    char buf[64];
    if (fd >= 0) {
      while (read(fd, buf, sizeof buf) > 0) {
      }
      close(fd);
    }
  }
  if (const char* file = std::getenv("VZK_RECORD_FILE"); file != nullptr && *file != '\0')
    testkit::WriteArgvRecord(file, argc, argv);
  return 0;
}
