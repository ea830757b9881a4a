// The analyzer agent: the shared agent frame with the analyzer's words, its start-up steps
// (settings, expert modules, the start of every rule), the messages of its collections, and
// the standard-rule reset and the retry of collections in its idle passes.
#include "tagent/frame.h"
#include "tanalyze/analyzer.h"
#include "tanalyze/collections.h"
#include "tsl/progparms.h"

namespace {

// The collection agents an analyzer depends on are given a moment to start with the server.
constexpr long kStartPauseMs = 3000;

int Start(void** agent) {
  TSL_SleepMS(kStartPauseMs);
  TANALYZE* a = nullptr;
  if (TANALYZE_PrepareMainLoop(TAGENT_GetName(), TAGENT_GetConfig(), TAGENT_GetLog(), TAGENT_GetSession(),
                               TAGENT_GetSleepInterval(), &a) != 0) {
    return -1;
  }
  TANALYZE_LogCollectionTable(a, "after start-up");
  *agent = a;
  return 0;
}

int Handle(void* agent, TIPC_MSG* msg) { return TANALYZE_HandleMessage(static_cast<TANALYZE*>(agent), msg); }

int Idle(void* agent) {
  TANALYZE* a = static_cast<TANALYZE*>(agent);
  TANALYZE_CheckStdRuleReset(a);
  return TANALYZE_ProcessDispatchQueue(a, 10);
}

void Stop(void* agent) { TANALYZE_Free(static_cast<TANALYZE*>(agent)); }

const TAGENT_PROGRAM kAnalyzer = {
    "Analyzer",
    "\nThe version of Analyzer Agent: %s%s\n",
    "02.00.08",
    ":21",
    11,
    Start,
    Handle,
    Idle,
    "Error processing dispatch queue",
    Stop,
};

}  // namespace

int main(int argc, char** argv) { return TAGENT_Main(&kAnalyzer, argc, argv); }
