/*
 * Takes the store's whole-file locks by trying, sleeping and trying again until a deadline, and
 * gives them back. The time-out and the fault hook are atomics shared by the whole process.
 * LockFile reads the time-out once as it starts, so a change affects later waits only. A lock must
 * be released with the same write flag it was taken with.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "store/store_testing.h"
#include "store/tstore.h"
#include "store_internal.h"

namespace tstore {
namespace {

constexpr long kFn = 98;
constexpr long kDefaultTimeout = 30;

std::atomic<long>& TimeoutSetting() {
  static std::atomic<long> seconds{-1};
  static std::once_flag once;
  // Read once, at first use. The whole text must be a number of 0 or more: "15" gives 15, while
  // "15s" and "-2" give the default of 30.
  std::call_once(once, [] {
    const char* text = std::getenv("VZK_STORE_LOCK_TIMEOUT");
    char* end = nullptr;
    long v = text != nullptr ? std::strtol(text, &end, 10) : -1;
    seconds = (text != nullptr && end != text && *end == '\0' && v >= 0) ? v : kDefaultTimeout;
  });
  return seconds;
}

std::atomic<void (*)(const char*)> g_faultHook{nullptr};

using Clock = std::chrono::steady_clock;

}  // namespace

long LockTimeout() { return TimeoutSetting().load(); }

bool LockFile(TFILE* file, bool write, const std::string& name) {
  const long timeout = LockTimeout();
  const auto deadline = Clock::now() + std::chrono::seconds(timeout);
  auto pause = std::chrono::microseconds(50);
  constexpr auto kLongestPause = std::chrono::microseconds(4000);
  bool gate = false;
  auto releaseGate = [&] {
    if (gate) TFILE_write_unlock(file, kLockGate, 1);
    gate = false;
  };
  for (;;) {
    // 1 stands for busy; a reader that finds the gate held keeps this value without trying the
    // region.
    int rc = 1;
    if (write) {
      rc = TFILE_try_lock(file, TFILE_LOCK_EXCLUSIVE, 0, kLockRegionLength);
      // Once won, the gate is kept over the retries, and each way out of the loop releases it.
      if (rc == 1 && !gate) {
        const int g = TFILE_try_lock(file, TFILE_LOCK_EXCLUSIVE, kLockGate, 1);
        if (g < 0) rc = -1;
        gate = g == 0;
      }
    } else {
      const int writerWaits = TFILE_lock_conflicts(file, TFILE_LOCK_SHARED, kLockGate, 1);
      if (writerWaits < 0) rc = -1;
      if (writerWaits == 0) rc = TFILE_try_lock(file, TFILE_LOCK_SHARED, 0, kLockRegionLength);
    }
    if (rc == 0) {
      releaseGate();
      return true;
    }
    if (rc < 0) {
      releaseGate();
      Fail(kStoreModule, kFn, write ? 100 : 110, write ? "Could not write-lock file %s." : "Could not read-lock file %s.",
           name);
      return false;
    }
    const auto now = Clock::now();
    // Tested after an attempt, so a time-out of 0 still tries once.
    if (now >= deadline) {
      releaseGate();
      if (write) {
        Fail(kStoreModule, kFn, 200,
             "Grabbing write lock on region (%ld,%ld) failed in file %s due to timeout of %ld seconds.", 0L, 0L,
             name, timeout);
      } else {
        Fail(kStoreModule, kFn, 210,
             "Grabbing read lock on region (%ld,%ld) failed on file %s due to timeout of %ld seconds.", 0L, 0L,
             name, timeout);
      }
      return false;
    }
    // Pauses run 50, 100, 200 up to 3200 and then 4000 microseconds, cut to the time left so that
    // the last attempt comes at the deadline.
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

bool UnlockFile(TFILE* file, bool write, const std::string& name) {
  const int rc = write ? TFILE_write_unlock(file, 0, kLockRegionLength)
                       : TFILE_shared_unlock(file, 0, kLockRegionLength);
  if (rc != 0) {
    Fail(kStoreModule, kFn, 300, write ? "Could not write-unlock file %s." : "Could not read-unlock file %s.", name);
    return false;
  }
  return true;
}

bool UnlockCreated(TFILE* file, const std::string& name) {
  if (TFILE_write_unlock(file, 0, 0) != 0) {
    Fail(kStoreModule, kFn, 310, "Could not write-unlock file %s.", name);
    return false;
  }
  return true;
}

void FaultPoint(const char* name) {
  // Loaded once, so a hook cleared meanwhile cannot turn into a null call.
  if (auto hook = g_faultHook.load()) hook(name);
}

}  // namespace tstore

int TSTORE_SetLockTimeout(long seconds) {
  if (seconds < 0) {
    tstore::Fail(tstore::kStoreModule, 99, 50, "Invalid function arguments. %ld", seconds);
    return -1;
  }
  // TimeoutSetting reads the environment before this store, so the value set here is not
  // overwritten later.
  tstore::TimeoutSetting() = seconds;
  return 0;
}

long TSTORE_GetLockTimeout() { return tstore::LockTimeout(); }

void TSTORE_SetFaultHook(void (*hook)(const char* point)) { tstore::g_faultHook = hook; }
