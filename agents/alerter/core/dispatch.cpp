// The work of each pass of the loop over the action queue and the incidents.
#include "alerter/action_workers.h"
#include "alerter/admin.h"
#include "alerter/events.h"
#include "alerter/external_actions.h"
#include "alerter/main_loop.h"
#include "alerter_internal.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"

using talerter::Loc;

int TALERTER_DispatchActions(ALERTSTRUCT* alert, long) {
  if (alert == nullptr) {
    TSL_PushStatus(Loc(40, 1), -1, 0, "Null ALERTSTRUCT passed");
    return -1;
  }
  // No action runs before its event is stored (a failure is logged and answered there).
  TALERTER_FlushEventLog(alert);
  const int32_t now = static_cast<int32_t>(TSL_ClockNow());
  // The outcomes of the waits on peers that ended since the last pass.
  if (alert->actionQueue != nullptr) TALERTER_CollectJobs(alert);
  if (alert->actionQueue != nullptr) {
    TSL_LLNODE* cursor = nullptr;
    TALERTER_ACTIONQ_ENTRY e{};
    // Entries are walked in queue order, lowest priority number first; an entry that a run
    // reschedules into this same second waits for the next pass.
    for (TSL_LLNODE* node = TSL_GetLLEntryEx(TSL_LL_FIRST, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor);
         node != nullptr; node = TSL_GetLLEntryEx(TSL_LL_NEXT, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor)) {
      if (e.timeNextRun == 0 || e.timeNextRun > now || e.status == TALERTER_HOLD || e.status == TALERTER_DISPATCHED ||
          e.status == TALERTER_COMPLETE || e.status == TALERTER_CANCELLED)
        continue;
      if (e.status == TALERTER_PENDINGRETRY) ++e.retries;
      if (TALERTER_ExecuteAction(alert, &e) < 0) {
        TSL_PushStatus(Loc(40, 20), -1, 0, "Error dispatching ActionQ entry");
        TSL_PrintStatusToLog(alert->log, 2, 1);
        TALERTER_CloseAction(alert, &e, TALERTER_CANCELLED, nullptr);
      }
      TSL_UpdateLLEntry(alert->actionQueue, node, &e);
    }
  }
  if (TALERTER_PollExternalActions(alert) < 0) {
    TSL_PushStatus(Loc(40, 20), -1, 0, "Error dispatching ActionQ entry");
    TSL_PrintStatusToLog(alert->log, 2, 1);
  }
  int result = 0;
  for (TALERTER_INCIDENT& i : alert->incidents) {
    if (i.incidentId == 0 || i.status != TALERTER_CLOSED || now - i.closeTime <= i.removeTime) continue;
    const long id = i.incidentId;
    result = CloseIncident(alert, &i, nullptr, 1, 1);
    if (result == 0) TSL_LogWrite(alert->log, 2, "Incident %ld removed after its remove time", id);
    if (result != 0) {
      TSL_PushStatus(Loc(40, 30), -1, 0, "Error deleting Incident %ld", id);
      TSL_PrintStatusToLog(alert->log, 2, 1);
    }
  }
  if (TALERTER_Synchronize(alert, now) != 0) {
    TSL_PushStatus(Loc(40, 40), -1, 0, "Error synchronizing attached users");
    TSL_PrintStatusToLog(alert->log, 2, 1);
  }
  alert->lastSynchSecond = now;
  return result < 0 ? -1 : 0;
}
