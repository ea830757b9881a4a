// Takes a region lock on a file through TFILE and holds it until its standard input ends.
// Usage: tfile_locker PATH read|write|shared OFFSET LENGTH TIMEOUT
// Prints "locked" or "failed LOCATION" on a line of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tsl/status.h"
#include "tsl/tfile.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s PATH read|write|shared OFFSET LENGTH TIMEOUT\n", argv[0]);
    return 2;
  }
  const bool write = strcmp(argv[2], "write") == 0;
  const bool shared = strcmp(argv[2], "shared") == 0;
  const long offset = strtol(argv[3], nullptr, 10);
  const long length = strtol(argv[4], nullptr, 10);
  TFILE* f = TFILE_open_for_locking(argv[1], 0, strtol(argv[5], nullptr, 10));
  int rc = f == nullptr ? -1
           : write      ? TFILE_write_lock(f, offset, length)
           : shared     ? TFILE_shared_lock(f, offset, length)
                        : TFILE_read_lock(f, offset, length);
  if (rc == 0) {
    printf("locked\n");
  } else {
    TSL_STATUS last{};
    TSL_GetLastStatus(&last);
    printf("failed %ld\n", static_cast<long>(last.location));
  }
  fflush(stdout);
  char buf[64];
  while (read(0, buf, sizeof buf) > 0) {
  }
  if (f != nullptr) TFILE_close(f);
  TSL_ResetStatus(1);
  return rc == 0 ? 0 : 1;
}
