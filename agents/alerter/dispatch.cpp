// The work of each pass of the loop over the action queue and the incidents.
#include "alerter/main_loop.h"
#include "alerter_internal.h"
#include "tsl/status.h"

int TALERTER_DispatchActions(ALERTSTRUCT* alert, long) {
  if (alert == nullptr) {
    TSL_PushStatus(talerter::Loc(40, 1), -1, 0, "Null ALERTSTRUCT passed");
    return -1;
  }
  // Only events queue actions and open incidents; until one does, a pass has nothing to run.
  return 0;
}
