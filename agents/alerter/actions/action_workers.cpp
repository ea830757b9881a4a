// The alerter's worker threads and the return of their outcomes to the action queue.
#include "alerter/action_workers.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "alerter/events.h"
#include "alerter/forward_waits.h"
#include "alerter_internal.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"

using talerter::Loc;

// Shared by the pool's owner and its threads, so that a thread still waiting on a peer when
// the alerter ends finds it there when its job returns.
struct TALERTER_WORKERS {
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<int32_t, TALERTER_JOB>> waiting;
    std::vector<TALERTER_FINISHED> finished;
    int threads = 0;
    int idle = 0;
    int accepted = 0;  // waiting, running and finished but not yet taken
    bool stopping = false;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  ~TALERTER_WORKERS() {
    std::lock_guard<std::mutex> g(shared->mutex);
    shared->stopping = true;
    shared->waiting.clear();
    shared->wake.notify_all();
  }
};

namespace {

void Work(std::shared_ptr<TALERTER_WORKERS::Shared> s) {
  std::unique_lock<std::mutex> lock(s->mutex);
  for (;;) {
    ++s->idle;
    s->wake.wait(lock, [&] { return s->stopping || !s->waiting.empty(); });
    --s->idle;
    if (s->stopping) break;
    auto [id, job] = std::move(s->waiting.front());
    s->waiting.pop_front();
    lock.unlock();
    TALERTER_OUTCOME outcome = job();
    lock.lock();
    if (s->stopping) break;
    s->finished.push_back({id, std::move(outcome)});
  }
  --s->threads;
}

}  // namespace

std::shared_ptr<TALERTER_WORKERS> TALERTER_NewWorkers() { return std::make_shared<TALERTER_WORKERS>(); }

bool TALERTER_SubmitJob(ALERTSTRUCT* alert, int32_t actionId, TALERTER_JOB job) {
  if (alert == nullptr || !job) return false;
  if (!alert->workers) alert->workers = TALERTER_NewWorkers();
  auto& s = alert->workers->shared;
  std::lock_guard<std::mutex> g(s->mutex);
  if (s->accepted >= TALERTER_WORKER_BOUND) return false;
  s->waiting.emplace_back(actionId, std::move(job));
  ++s->accepted;
  if (s->idle < static_cast<int>(s->waiting.size()) && s->threads < TALERTER_WORKER_THREADS) {
    try {
      std::thread(Work, s).detach();
      ++s->threads;
    } catch (const std::system_error&) {
      // Without a new thread the job waits for one of those already running.
      if (s->threads == 0) {
        s->waiting.pop_back();
        --s->accepted;
        return false;
      }
    }
  }
  s->wake.notify_one();
  return true;
}

std::vector<TALERTER_FINISHED> TALERTER_TakeFinishedJobs(ALERTSTRUCT* alert) {
  std::vector<TALERTER_FINISHED> out;
  if (alert == nullptr || !alert->workers) return out;
  auto& s = alert->workers->shared;
  std::lock_guard<std::mutex> g(s->mutex);
  out.swap(s->finished);
  s->accepted -= static_cast<int>(out.size());
  return out;
}

void TALERTER_WaitForWorker(TALERTER_ACTIONQ_ENTRY* entry) {
  --entry->attempts;
  if (entry->status == TALERTER_PENDINGRETRY) --entry->retries;
  entry->timeNextRun = static_cast<int32_t>(TSL_ClockNow()) + 1;
}

void TALERTER_CollectJobs(ALERTSTRUCT* alert) {
  std::vector<TALERTER_FINISHED> ended = TALERTER_TakeFinishedJobs(alert);
  // The forwards by session end the same way, their answers waited for by the loop itself.
  for (TALERTER_FINISHED& f : TALERTER_TakeEndedForwards(alert)) ended.push_back(std::move(f));
  for (TALERTER_FINISHED& f : ended) {
    TSL_LLNODE* cursor = nullptr;
    TALERTER_ACTIONQ_ENTRY e{};
    TSL_LLNODE* node = nullptr;
    for (node = TSL_GetLLEntryEx(TSL_LL_FIRST, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor); node != nullptr;
         node = TSL_GetLLEntryEx(TSL_LL_NEXT, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor))
      if (e.actionId == f.actionId) break;
    const int rc = f.outcome ? f.outcome() : -1;
    // Suspended while its job ran: the outcome is taken into the state it resumes to.
    const bool held = node != nullptr && e.status == TALERTER_HOLD && e.savedStatus == TALERTER_DISPATCHED;
    if (node == nullptr || (e.status != TALERTER_DISPATCHED && !held)) {
      TSL_ResetStatus(0);
      continue;
    }
    if (held) e.status = TALERTER_DISPATCHED;
    if (rc > 0) {
      // Taken on by another part of the alerter (an external entry), which ends it.
    } else if (rc == 0) {
      TALERTER_CloseAction(alert, &e, TALERTER_COMPLETE, nullptr);
    } else if (rc < -1) {
      TSL_PushStatus(Loc(40, 20), -1, 0, "Error dispatching ActionQ entry");
      TSL_PrintStatusToLog(alert->log, 2, 1);
      TALERTER_CloseAction(alert, &e, TALERTER_CANCELLED, nullptr);
    } else {
      TSL_PrintStatusToLog(alert->log, 2, 1);
      if (TALERTER_RetryAction(&e) != 0) {
        TSL_PushStatus(Loc(40, 20), -1, 0, "Error dispatching ActionQ entry");
        TSL_PrintStatusToLog(alert->log, 2, 1);
        TALERTER_CloseAction(alert, &e, TALERTER_CANCELLED, nullptr);
      }
    }
    if (held && e.status != TALERTER_COMPLETE && e.status != TALERTER_CANCELLED) {
      e.savedStatus = e.status;
      e.status = TALERTER_HOLD;
    }
    TSL_ResetStatus(0);
    TSL_UpdateLLEntry(alert->actionQueue, node, &e);
  }
}
