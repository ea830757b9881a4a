#include "tsl/clock.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

struct ClockState {
  std::mutex mutex;
  bool fromFile = false;     // VZK_CLOCK_OFFSET_FILE was set at first use
  bool fixed = false;        // TSL_ClockSetOffset was called: the file no longer counts
  const char* path = nullptr;
  struct timespec seen {};   // the file's change time when last read
  off_t seenSize = -1;
  ino_t seenInode = 0;
  std::atomic<int64_t> offset{0};
};

ClockState& State() {
  static ClockState state;
  static std::once_flag once;
  std::call_once(once, [] {
    state.path = std::getenv("VZK_CLOCK_OFFSET_FILE");
    state.fromFile = state.path != nullptr && state.path[0] != '\0';
  });
  return state;
}

// Re-reads the offset file when it changed since the last read (writers replace it by a
// rename, which gives it a new inode, so that two writes within one time-stamp tick count). A file that is missing
// or unreadable keeps the last offset: a test rewriting it must never send time back to 0.
void RefreshFromFile(ClockState& s) {
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.fixed) return;
  struct stat st {};
  if (stat(s.path, &st) != 0) return;
  if (st.st_ctim.tv_sec == s.seen.tv_sec && st.st_ctim.tv_nsec == s.seen.tv_nsec &&
      st.st_size == s.seenSize && st.st_ino == s.seenInode)
    return;
  FILE* f = std::fopen(s.path, "r");
  if (f == nullptr) return;
  char buf[64] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(buf, &end, 10);
  if (end == buf || errno != 0) return;  // half-written: try again on the next call
  s.offset.store(v);
  s.seen = st.st_ctim;
  s.seenSize = st.st_size;
  s.seenInode = st.st_ino;
}

int64_t Offset() {
  ClockState& s = State();
  if (s.fromFile) RefreshFromFile(s);
  return s.offset.load();
}

}  // namespace

int64_t TSL_ClockNow() {
  return static_cast<int64_t>(std::time(nullptr)) + Offset();
}

TSL_TIME* TSL_ClockNowTime(TSL_TIME* out) {
  if (out == nullptr) return nullptr;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  out->seconds = static_cast<long>(ts.tv_sec + Offset());
  out->milliseconds = ts.tv_nsec / 1000000;
  return out;
}

void TSL_ClockSetOffset(int64_t seconds) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.fixed = true;
  s.offset.store(seconds);
}

int64_t TSL_ClockOffset() { return Offset(); }
