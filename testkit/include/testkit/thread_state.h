#pragma once
// What a thread or a process is doing right now, as the kernel shows it: for a test that must
// let something happen only once the code under test waits for it (a lock taken by retrying on
// a timer has made its first try and now sleeps, say).
//
//   const pid_t tid = gettid();                       // on the thread that will wait
//   ... on another thread ...
//   ASSERT_TRUE(testkit::WaitUntilInSleepCall(getpid(), tid, 30000));
#include <sys/syscall.h>
#include <sys/types.h>

#include <fstream>
#include <string>

#include "testkit/eventually.h"

namespace testkit {

// Whether thread tid of process pid (tid == pid for a process's main thread) is in the
// kernel's sleep call (nanosleep or clock_nanosleep) at this moment.
inline bool InSleepCall(pid_t pid, pid_t tid) {
  long nr = -1;
  std::ifstream("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall") >> nr;
#ifdef SYS_nanosleep
  if (nr == SYS_nanosleep) return true;
#endif
  return nr == SYS_clock_nanosleep;
}

// Whether process pid's main thread is blocked reading descriptor fd at this moment (a
// program that waits for its input).
inline bool InReadCall(pid_t pid, int fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long nr = -1;
  std::string first;
  if (!(in >> nr >> first) || nr != SYS_read) return false;
  return std::stol(first, nullptr, 16) == fd;
}

// Waits until the thread is in the sleep call; false when it was not within timeoutMs.
inline bool WaitUntilInSleepCall(pid_t pid, pid_t tid, long timeoutMs) {
  // A thread entering a call gives no event to wait on; look often, the sleep may be short.
  return Eventually([&] { return InSleepCall(pid, tid); }, timeoutMs, 1);
}

}  // namespace testkit
