#pragma once
// The alerter's own steps on the agent frame (agents/common/frame): what it does before the
// first pass, the work of a pass, and the shut-down.
//
// Start (TALERTER_Start): the mail functions, the system log's source, the clean-up file,
// TALERTER_Init, then "Agents/<name>/MaxWaitNoDispatchCheck" (default 20 s): actions are
// dispatched in every pass without a message and, while messages keep coming, at least that
// often. A failure ends the agent with its message in the log.
// End (TALERTER_Stop): the mail functions stop, the clean-up file is processed again and the
// state is freed; what the status stack still holds goes to the log.
#include "alerter/alerter.h"

// The frame's start, idle and stop steps (agent: the alerter's run state).
int TALERTER_Start(void** agent);
int TALERTER_Idle(void* agent);
void TALERTER_Stop(void* agent);
// The message handler on the frame: TALERTER_HandleMessage, freeing what it handled.
int TALERTER_FrameHandle(void* agent, TIPC_MSG* msg);

// The running alerter's state (NULL before TALERTER_Start and after TALERTER_Stop).
ALERTSTRUCT* TALERTER_GetState();

// One pass over the action queue and the incidents: the due actions, the expiry of closed
// incidents, the synchronisation of users and attachments. Below 0 on an error (the status
// stack says why), else 0, or above 0 when more work is due at once (no idle sleep then).
// maxActions is not used.
int TALERTER_DispatchActions(ALERTSTRUCT* alert, long maxActions);
