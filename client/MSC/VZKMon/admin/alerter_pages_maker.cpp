/*
 * Holds the process-wide alerter pages maker, null until one is set.
 */
#include "vzkmon/alerter_pages_maker.h"

namespace {
CTarnAlerterPagesMaker g_maker = nullptr;
}

void TarnSetAlerterPagesMaker(CTarnAlerterPagesMaker maker) { g_maker = maker; }
CTarnAlerterPagesMaker TarnGetAlerterPagesMaker() { return g_maker; }
