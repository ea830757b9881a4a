#pragma once
// Dispatch passes: which attachments are due, their runs, and the begin-synch / end-synch
// messages around the results of every synchronising user.
//
// A pass has one pass time and examines every attachment once; it may be spread over several
// calls of the step, each with its time budget (ProcessQueueTimeoutSec). Periods are aligned
// to whole multiples counted from 1970: for a period P and a last time L the next due time is
// (L / P + 1) * P, and a last time of 0 is due at once.
//
// Status locations: module 10, function 30.
#include <cstdint>

#include "nuv/collector.h"

// Runs one attachment: executes its object (once per pass), merges and delivers to its user
// through session; below 0 on a failure (the reason on the status stack).
using TNUV_RUN_ATTACHMENT = int (*)(COLLDATA* data, HTSESS session, long attachment);

// The dispatch step (TNUV_DispatchStep) with the run of its choice. 0 nothing done, 1 a
// message sent or an object run, -1 a failure (status stack kept for the loop's log).
int TNUV_DispatchPass(COLLDATA* data, HTSESS session, long budgetSec, TNUV_RUN_ATTACHMENT run);

// The next due time of a period after a last time (0 when last is 0 or period below 1).
int32_t TNUV_NextDue(int32_t last, int32_t period);

// The write time-out of the agent's messages to users: MessageTimeoutMS under
// "Agents/<name>" of the system database, 5000 when unset.
long TNUV_MessageTimeoutMs(const COLLDATA* data);
