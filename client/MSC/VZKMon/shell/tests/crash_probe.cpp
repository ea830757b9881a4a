// A small program with the console's crash handler: "fault N" faults N calls deep, "wait"
// prints "ready" and waits for a signal. Started with the report option it is the reporter.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vzkmon/crash_dialogs.h"
#include "vzkmon/crash_handler.h"

volatile int g_sink = 0;
// Not address 0, which the sanitizers would catch first: a plain segmentation fault.
volatile uintptr_t g_bad = 16;

// Not a loop, not a tail call: each level keeps a frame of its own.
__attribute__((noinline)) int CrashProbeDescendsThroughManyFramesBeforeFaulting(int depth) {
  if (depth <= 0) {
    *reinterpret_cast<volatile int*>(g_bad) = 1;  // the faulting line
    return 0;
  }
  const int r = CrashProbeDescendsThroughManyFramesBeforeFaulting(depth - 1);
  g_sink = g_sink + r;
  asm volatile("" ::: "memory");
  return r + 1;
}

int main(int argc, char** argv) {
  const int reported = RunCrashReporter(argc, argv);
  if (reported >= 0) return reported;
  if (!InstallCrashFilter()) return 2;
  if (argc >= 3 && std::strcmp(argv[1], "fault") == 0)
    return CrashProbeDescendsThroughManyFramesBeforeFaulting(std::atoi(argv[2]));
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}
