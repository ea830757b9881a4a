#include "tsl/locks.h"

#include <atomic>
#include <mutex>

namespace {
// Statically constructed, so a lock taken before TSL_InitLocks (or after TSL_DeleteLocks)
// still works instead of touching a dead object.
std::recursive_mutex g_locks[4];
std::atomic<bool> g_initialised{false};
}  // namespace

void TSL_InitLocks() { g_initialised = true; }
void TSL_DeleteLocks() { g_initialised = false; }

void TSL_Lock(int index) {
  if (index >= 0 && index < 4) g_locks[index].lock();
}

void TSL_Unlock(int index) {
  if (index >= 0 && index < 4) g_locks[index].unlock();
}
