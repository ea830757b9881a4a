#pragma once
// The query agent's state and its message handler.
//
// TQRY_Init reads the agent's settings ("Agents/<name>": ObjectArraySize, default 5;
// QOR_INFO/QorName) from the system database, makes the agent's private folder for result
// files (<temp folder>/<name>, mode 0700; whatever a killed run left there is removed) and
// gives the state, or NULL after pushing the failure. The data folder holds one folder per
// entity with a store per collection (<folder>/<collection>.cat), listed as the tables
// "<folder>.<collection>".
//
// TQRY_HandleMessage answers one message: 1 handled, 0 not the query agent's (the common
// answer takes it), -1 error (status pushed). It does not free the message. A RELEASE, as
// the server sends one for every session that ends, releases that session's attachment
// and closes its query objects.
#include <cstdint>
#include <string>

#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/log.h"

struct VZKQRYSTRUCT;

struct TQRY_PLACES {
  std::string dataFolder;  // where the stores are ("../data" by default)
  std::string tempFolder;  // under which the agent's private folder is made ("../tmp")
  // What a long SELECT needs of the agent frame while it answers messages meanwhile: the
  // common answer to what the agent leaves (it frees the message), and whether the agent
  // has been asked to stop. NULL: messages left are freed unanswered; no stop.
  int (*commonAnswer)(TIPC_MSG* message) = nullptr;
  int (*stopRequested)() = nullptr;
  // Where the agent says what a session's end released (NULL: nowhere).
  TSL_LOG* log = nullptr;
};

VZKQRYSTRUCT* TQRY_Init(const char* agentName, HCFG config, const TQRY_PLACES& places);
int TQRY_HandleMessage(VZKQRYSTRUCT* state, HTSESS session, TIPC_MSG* message);
void TQRY_Free(VZKQRYSTRUCT* state);

// Read by tests: the progress-report interval in seconds and the attached user's triple.
int32_t TQRY_GetReportInterval(const VZKQRYSTRUCT* state);
// The stored results that SELECTs of this state have read so far.
long TQRY_GetStoreReads(const VZKQRYSTRUCT* state);
