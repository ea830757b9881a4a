// The analyzer's steps before its polling loop and the standard-rule reset of idle passes.
#include <string>

#include "analyzer_internal.h"
#include "tsl/clock.h"

namespace {

// Prepares the analyzer state ahead of its loop and, on later calls, restarts the entity rules
// when the StdRuleReset setting is nonzero. Both paths read the interval from the agent's
// settings, raise it to at least 30 seconds and clear the request. TANALYZE_PrepareMainLoop has to
// come first, because it stores the interval and check time that TANALYZE_CheckStdRuleReset
// compares with the clock.
constexpr int32_t kResetSecsDefault = 300;
constexpr int32_t kResetSecsFloor = 30;

std::string Settings(const std::string& agent) { return "Agents/" + agent; }

bool ClearReset(HCFG cfg, const std::string& agent) {
  const int32_t zero = 0;
  return TSL_CfgWrite(cfg, Settings(agent).c_str(), "StdRuleReset", T_LONG, 4, &zero) >= 0;
}

}  // namespace

using namespace tanalyze;

int TANALYZE_PrepareMainLoop(const char* agentName, HCFG cfg, TSL_LOG* log, HTSESS session, long idleSleepMs,
                             TANALYZE** out) {
  if (out == nullptr) return -1;
  *out = nullptr;
  const std::string agent = agentName != nullptr ? agentName : "";
  TANALYZE logOnly;  // the log lines before the state exists
  logOnly.log = log;
  int32_t secs = ReadLong(cfg, Settings(agent), "StdRuleResetSecs", kResetSecsDefault);
  if (secs >= kResetSecsFloor) {
    Note(&logOnly, 2, 11000010, 0, "StdRuleResetSecs set to %ld secs!", static_cast<long>(secs));
  } else {
    secs = kResetSecsFloor;
    Note(&logOnly, 2, 11000010, 0, "Using the floor value StdRuleResetSecs of 30 secs!");
  }
  // A reset asked for before the start is what the start does anyway.
  if (ReadLong(cfg, Settings(agent), "StdRuleReset", 0) != 0 && !ClearReset(cfg, agent)) {
    TSL_PushStatus(11000010, -1, 0, "Error initializing StdRuleReset");
    return -1;
  }
  // Taken before TANALYZE_Init, so the time Init takes counts towards the first interval.
  const int64_t checked = TSL_ClockNow();
  TANALYZE* a = nullptr;
  if (TANALYZE_Init(agentName, cfg, log, session, idleSleepMs, &a) != 0) {
    TSL_PushStatus(11000010, -1, 0, "Error initializing Analyzer");
    return -1;
  }
  if (a == nullptr) {
    TSL_PushStatus(11000015, -1, 0, "Invalid hAnalyze handle returned!");
    return -1;
  }
  a->stdRuleResetSecs = secs;
  a->lastResetCheck = checked;
  *out = a;
  return 0;
}

int TANALYZE_CheckStdRuleReset(TANALYZE* a) {
  // With an interval of 300, a difference of 300 still returns 0 and 301 goes on to read the
  // setting.
  if (a == nullptr || TSL_ClockNow() - a->lastResetCheck <= a->stdRuleResetSecs) return 0;
  int ran = 0;
  if (ReadLong(a->cfg, Settings(a->agentName), "StdRuleReset", 0) != 0) {
    Note(a, 2, 11000050, 0, "Processing StdRuleReset!");
    StartEntityRules(a, true);
    // A failed clear is logged and the pass still returns 1; a flag left nonzero starts the rules
    // again at the next due check.
    if (!ClearReset(a->cfg, a->agentName)) Note(a, 1, 11000090, -1, "Error reinitializing StdRuleReset");
    TANALYZE_LogCollectionTable(a, "after StdRuleReset");
    ran = 1;
  }
  // Read afresh, so the time spent restarting rules does not shorten the next interval.
  a->lastResetCheck = TSL_ClockNow();
  int32_t secs = ReadLong(a->cfg, Settings(a->agentName), "StdRuleResetSecs", kResetSecsDefault);
  if (secs < kResetSecsFloor) {
    secs = kResetSecsFloor;
    Note(a, 2, 11000100, 0, "Using the floor value StdRuleResetSecs of 30 secs!");
  }
  a->stdRuleResetSecs = secs;
  return ran;
}
