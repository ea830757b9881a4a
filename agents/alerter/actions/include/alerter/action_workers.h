#pragma once
// The workers that run the part of an action that waits on a peer (a mail server's
// dialogue), so that the alerter's loop goes on with events, other actions and pings
// meanwhile.
//
// A job runs on a worker thread and must touch nothing of the alerter's (no status stack, no
// log, no queue): what it returns is a step that the loop runs in a later pass, on its own
// thread, to take the outcome back (0 the action is done, -1 it failed with the reasons on
// the status stack, -2 it failed for good and is cancelled without a retry, 1 another part
// of the alerter has taken it on and ends it itself). At most TALERTER_WORKER_THREADS jobs run at once, and at most
// TALERTER_WORKER_BOUND are accepted at a time; past the bound a job is refused and the
// action waits for a later pass. A job still running when the alerter ends is abandoned with
// its thread (its outcome is never taken back).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "alerter/alerter.h"

inline constexpr int TALERTER_WORKER_THREADS = 4;
inline constexpr int TALERTER_WORKER_BOUND = 64;

using TALERTER_OUTCOME = std::function<int()>;
using TALERTER_JOB = std::function<TALERTER_OUTCOME()>;

// The pool of one alerter; destroying it lets its threads end once their job has.
struct TALERTER_WORKERS;
std::shared_ptr<TALERTER_WORKERS> TALERTER_NewWorkers();

// Hands the job of the queued action actionId to a worker. false when the bound is reached.
bool TALERTER_SubmitJob(ALERTSTRUCT* alert, int32_t actionId, TALERTER_JOB job);

// An action whose job found every worker place taken waits for a later pass: this was no try.
void TALERTER_WaitForWorker(TALERTER_ACTIONQ_ENTRY* entry);

struct TALERTER_FINISHED {
  int32_t actionId;
  TALERTER_OUTCOME outcome;
};
// The jobs that have ended since the last call, in the order they ended.
std::vector<TALERTER_FINISHED> TALERTER_TakeFinishedJobs(ALERTSTRUCT* alert);

// Takes the finished jobs back into the queue: each one's action completes, or goes through
// its retries and is cancelled when it has none left ("Too many retries on action id n."
// in the log). An action cancelled or removed meanwhile keeps its state.
void TALERTER_CollectJobs(ALERTSTRUCT* alert);
