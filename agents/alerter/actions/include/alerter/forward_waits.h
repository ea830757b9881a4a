#pragma once
// The answers to events forwarded through the session, waited for by the alerter's loop:
// the action stays DISPATCHED until the other alerter's status comes in (taken by the
// message handler) or the reply time-out runs out, so that a stopped or slow alerter on the
// other server never holds up the events and actions of this one.
#include <vector>

#include "alerter/action_workers.h"
#include "alerter/alerter.h"

// Records that the event sent with id for the queued action actionId awaits its answer.
void TALERTER_AwaitForward(ALERTSTRUCT* alert, int32_t actionId, const TMSG_CMDID& id, const char* objectName);

// A message that may answer a forward: 1 it was the answer of one (taken; the caller frees
// it), 0 it answers no forward of this alerter.
int TALERTER_TakeForwardAnswer(ALERTSTRUCT* alert, TIPC_MSG* msg);

// The forwards answered or overdue since the last call, as outcomes for the action queue
// (0 the other alerter took the event, -1 refused or unanswered, with the reasons on the
// status stack when the outcome runs).
std::vector<TALERTER_FINISHED> TALERTER_TakeEndedForwards(ALERTSTRUCT* alert);

// The status of an answer to a forwarded event: 0 for "OK" from the other alerter, else -1
// with "Forwarded event refused on its way to <object>: <text>" on the status stack.
int TALERTER_ForwardAnswerStatus(TIPC_MSG* answer, const char* objectName);
