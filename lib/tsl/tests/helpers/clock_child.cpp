// Prints TSL_ClockNow() once for every line read from standard input, until end of input.
#include <cstdio>

#include "tsl/clock.h"

int main() {
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    std::printf("%lld\n", static_cast<long long>(TSL_ClockNow()));
    std::fflush(stdout);
  }
  return 0;
}
