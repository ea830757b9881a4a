// Holds a whole-file lock on a file for a while, as another process of the installation
// would: tqor_lock_holder PATH MILLISECONDS. Prints "locked" once it has the lock.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tsl/status.h"
#include "tsl/tfile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PATH MILLISECONDS\n", argv[0]);
    return 2;
  }
  TFILE* f = TFILE_open_for_locking(argv[1], TFILE_FLAG_TEXT, 30);
  if (!f || TFILE_write_lock(f, 0, 0) != 0) {
    TSL_PrintStatus(stderr);
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
  TFILE_write_unlock(f, 0, 0);
  TFILE_close(f);
  return 0;
}
