// Makes the terminal named by argv[1] its controlling terminal and standard input, says
// "ready" once TSL_kbhit found the terminal empty, then waits up to half a minute for TSL_kbhit to
// see a key and says what it saw.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "tsl/progparms.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  setsid();
  int fd = open(argv[1], O_RDWR);  // a session leader's first terminal becomes its own
  if (fd < 0) return 2;
  dup2(fd, 0);
  for (int i = 0; i < 3000; ++i) {
    if (TSL_kbhit() != 0) {
      char c = 0;
      if (read(0, &c, 1) != 1) return 3;
      std::printf("hit %c\n", c);
      return 0;
    }
    if (i == 0) {
      std::printf("ready\n");
      std::fflush(stdout);
    }
    TSL_SleepMS(10);
  }
  std::printf("none\n");
  return 1;
}
