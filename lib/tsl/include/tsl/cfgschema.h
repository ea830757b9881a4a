#pragma once
// Readers of the settings agents need at start: another agent's configuration database,
// the monitored entities and an agent's analyzer rules.
#include <cstdint>

#include "tsl/cfg.h"

struct TSL_ENTITY_SUMMARY {
  char name[64];
  int32_t type;
  char attributes[512];
  int32_t stdRule;
  int32_t stdStore;
};

struct TSL_RULE_SUMMARY {
  char name[32];
  char eventId[32];
  char entityType[32];
  int32_t editable;
  int32_t stdRule;
};

// Opens the database named by AGENTS/<agent>/CFGFILE; 0 with the handle in out, or -1.
long TSL_GetAgentHCfg(HCFG h, const char* agentName, long flags, HCFG* out);
// The entity summaries (an array the caller frees with free()); the count, 0 or a
// negative code from the name list (out untouched), -1 on failure.
long TSL_GetEntities(HCFG h, long needRule, long needStore, TSL_ENTITY_SUMMARY** out);
// The rule summaries of an agent's database; the count, 0 when the database cannot be
// opened or has no rules, -1 on failure (a rule without EVENTID or ENTTYPE included).
long TSL_GetAgentRules(HCFG h, const char* agentName, long notEditable, long needRule, TSL_RULE_SUMMARY** out);
