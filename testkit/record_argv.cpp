// A stand-in for a program that another program starts (a client script's command): writes
// where it ran and what it got into the file named by $VZK_RECORD_FILE, as NUL-ended fields:
// its process id, its parent's process id, its working folder, then each argument (argv[0]
// first); testkit/argv_record.h reads it. With $VZK_RECORD_WAIT naming a FIFO it first waits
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
