#include "tsl/threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "tsl/locks.h"

// What a handle refers to: the end of a thread, observed by whoever holds a reference.
struct ThreadState {
  std::mutex m;
  std::condition_variable cv;
  bool ended = false;
  long exitCode = 0;
};

struct TSL_THREAD {
  std::shared_ptr<ThreadState> state;
  pthread_t tid{};
};

struct TSL_THREADLIST {
  std::vector<TSL_HTHREAD> slots;
};

namespace {

std::atomic<long> g_endedCount{0};

struct StartArgs {
  std::shared_ptr<ThreadState> state;
  std::function<long()> body;
};

// Marks the thread ended when its routine returns and also when a cancellation unwinds it.
struct EndMark {
  std::shared_ptr<ThreadState> state;
  long exitCode = 0;
  ~EndMark() {
    {
      std::lock_guard<std::mutex> g(state->m);
      state->ended = true;
      state->exitCode = exitCode;
    }
    state->cv.notify_all();
  }
};

extern "C" void* ThreadStart(void* p) {
  std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(p));
  EndMark mark{args->state};
  mark.exitCode = args->body();
  return nullptr;
}

// Starts body on a new thread; nullptr when the thread cannot be created.
TSL_HTHREAD StartThread(std::function<long()> body) {
  auto handle = std::unique_ptr<TSL_THREAD>(new (std::nothrow) TSL_THREAD);
  if (!handle) return nullptr;
  try {
    handle->state = std::make_shared<ThreadState>();
    auto args = std::make_unique<StartArgs>(StartArgs{handle->state, std::move(body)});
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return nullptr;
    long minimum = std::max<long>(TSL_THREAD_MIN_STACK, PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, static_cast<size_t>(minimum));
    int rc = pthread_create(&handle->tid, &attr, ThreadStart, args.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return nullptr;
    args.release();  // the thread owns it now
  } catch (...) {
    return nullptr;
  }
  return handle.release();
}

bool WaitEnded(ThreadState& s, long milliseconds) {
  // Beyond a year is as good as no limit, and keeps the clock arithmetic in range.
  constexpr long kNoLimit = 366L * 24 * 3600 * 1000;
  std::unique_lock<std::mutex> lk(s.m);
  if (milliseconds < 0 || milliseconds > kNoLimit) {
    s.cv.wait(lk, [&] { return s.ended; });
    return true;
  }
  return s.cv.wait_for(lk, std::chrono::milliseconds(milliseconds), [&] { return s.ended; });
}

bool HasEnded(ThreadState& s) {
  std::lock_guard<std::mutex> g(s.m);
  return s.ended;
}

// The watchdog: waits for the worker, cancels it on time-out, then releases it.
long Watch(TSL_HTHREAD worker, long milliseconds) {
  if (!WaitEnded(*worker->state, milliseconds)) {
    TSL_Lock(TSL_LOCK_THREADS);
    bool endedHere = false;
    for (int tries = 0; tries < 6 && !HasEnded(*worker->state); ++tries) {
      if (pthread_cancel(worker->tid) == ESRCH) break;
      // The cancel takes effect at the worker's next cancellation point.
      if (WaitEnded(*worker->state, 100)) {
        endedHere = true;
        break;
      }
    }
    if (endedHere) ++g_endedCount;
    TSL_Unlock(TSL_LOCK_THREADS);
  }
  TSL_CloseThread(worker);
  return 0;
}

}  // namespace

long TSL_InitThreads() {
  TSL_InitLocks();
  return 0;
}

long TSL_TermThreads() {
  TSL_DeleteLocks();
  return 0;
}

long TSL_CreateThreadWithTimeout(TSL_THREAD_PROC worker, void* argument, long milliseconds,
                                 TSL_HTHREAD* handleOut) {
  if (handleOut != nullptr) *handleOut = nullptr;
  if (worker == nullptr) return -1;
  TSL_InitLocks();
  TSL_HTHREAD w = StartThread([worker, argument] { return worker(argument); });
  if (w == nullptr) return -1;
  TSL_HTHREAD dog = StartThread([w, milliseconds] { return Watch(w, milliseconds); });
  if (dog == nullptr) {
    TSL_CloseThread(w);
    return -1;
  }
  if (handleOut != nullptr)
    *handleOut = dog;
  else
    TSL_CloseThread(dog);
  return 0;
}

long TSL_WaitThread(TSL_HTHREAD handle, long milliseconds) {
  if (handle == nullptr) return -1;
  return WaitEnded(*handle->state, milliseconds) ? 0 : 1;
}

long TSL_ThreadHasEnded(TSL_HTHREAD handle) {
  if (handle == nullptr) return -1;
  return HasEnded(*handle->state) ? 1 : 0;
}

long TSL_CloseThread(TSL_HTHREAD handle) {
  if (handle == nullptr) return -1;
  // A thread that has ended is joined (it is about to return, if it has not yet);
  // one still running is detached and frees itself when it ends.
  if (HasEnded(*handle->state))
    pthread_join(handle->tid, nullptr);
  else
    pthread_detach(handle->tid);
  delete handle;
  return 0;
}

long TSL_GetEndedThreadCount() {
  TSL_Lock(TSL_LOCK_THREADS);
  long n = g_endedCount;
  TSL_Unlock(TSL_LOCK_THREADS);
  return n;
}

TSL_THREADLIST* TSL_CreateThreadList() { return new (std::nothrow) TSL_THREADLIST; }

long TSL_AddThreadToList(TSL_THREADLIST* list, TSL_HTHREAD handle) {
  if (list == nullptr || handle == nullptr) return -1;
  for (TSL_HTHREAD& slot : list->slots) {
    if (HasEnded(*slot->state)) {
      TSL_CloseThread(slot);
      slot = handle;
      return 0;
    }
  }
  try {
    list->slots.push_back(handle);
  } catch (...) {
    return -1;
  }
  return 0;
}

long TSL_GetThreadListCount(const TSL_THREADLIST* list) {
  return list != nullptr ? static_cast<long>(list->slots.size()) : 0;
}

long TSL_WaitThreadList(TSL_THREADLIST* list, long seconds) {
  if (list == nullptr) return -1;
  long ms = seconds < 0 ? -1 : (seconds > LONG_MAX / 1000 ? LONG_MAX : seconds * 1000);
  long rc = 0;
  for (TSL_HTHREAD h : list->slots)
    if (TSL_WaitThread(h, ms) != 0) rc = -2;
  return rc;
}

long TSL_FreeThreadList(TSL_THREADLIST** list) {
  if (list == nullptr || *list == nullptr) return -1;
  for (TSL_HTHREAD h : (*list)->slots) TSL_CloseThread(h);
  delete *list;
  *list = nullptr;
  return 0;
}
