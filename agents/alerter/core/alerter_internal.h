#pragma once
// What the alerter's own files share.
#include "alerter/alerter.h"

namespace talerter {

inline long Loc(long function, long site) { return TALERTER_MODULE * 1000000 + function * 1000 + site; }

// Opens or creates the incident and event log stores of a (their settings below
// "Agents/<name>/IncidentLog"); a store that can do neither is left NULL after its message
// went to the log.
void OpenLogStores(ALERTSTRUCT* a);

}  // namespace talerter
