#pragma once
// The repository agent (vzkrepos): history collections attached through the QOR to the
// agents that collect them, each written into a data store of its own, and the commands
// that create, alter, delete, start, stop and list them.
//
// A collection is configured under "HISTORY/COLLECTIONS/<entity>/<name>" of the agent's
// database (COLLECTION, STORETYPE, PATH, REFRESHINT, PARTITIONINT, OVERDUETIMEOUT,
// PARTITIONSTORETAIN, ENABLED, KEEPOPEN). Store paths lie inside the data folder ("../data"
// from the program's folder); anything else is refused.
//
// Location codes: module 13 (13 * 1,000,000 + function * 1,000 + site).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "store/tstore.h"
#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/log.h"

// Collection status.
inline constexpr int32_t TREPOS_STOPPED = 0;
inline constexpr int32_t TREPOS_RUNNING = 1;   // attached, waiting for the dictionary
inline constexpr int32_t TREPOS_STORING = 2;   // store open, results written
inline constexpr int32_t TREPOS_STARTING = 3;  // attach under way or failed; retried
inline constexpr int32_t TREPOS_SUSPENDED = 4; // attached suspended during start-up
// The received dictionary differs from the existing store's: the collection stays stopped
// until its store or its collector is mended (LIST STORES shows it).
inline constexpr int32_t TREPOS_DICT_MISMATCH = 5;

struct TREPOS_COLLECTION {
  int32_t id = 0;  // 0: free slot
  TSTOREDEF def{};  // entity (sourceName), name (storeName), collection ... key fields
  int32_t status = 0;
  int32_t lastCollect = 0;
  int32_t startTime = 0;
  int32_t refreshSeconds = 0;
  int32_t partitionSeconds = 0;
  int32_t overdueSeconds = 0;
  TMSG_CMDID requestId{};  // last request sent (attach, resume, release)
  TMSG_CMDID attachId{};   // the attach whose results are written
  TMSG_TRIPLE producer{};
  TSTORE* store = nullptr;
  int32_t openTime = 0;
};

struct TREPOS_STATE {
  std::string agentName;
  std::string qorName;
  HCFG cfg = nullptr;
  TSL_LOG* log = nullptr;
  HTSESS session = nullptr;
  long sendTimeoutMs = 10000;
  long replyTimeoutMs = 30000;
  std::vector<TREPOS_COLLECTION> table;
  int32_t idsGiven = 0;
  // A long store operation is running (messages are then answered busy or kept).
  bool busy = false;
  long busyPercent = 0;
  std::deque<TIPC_MSG*> held;  // collection messages kept during a long store operation
  long heldLimit = 10000;      // BusyQueueSize
  long heldDropped = 0;
};

// Start-up: settings, the collections of the database, enabled ones started suspended and
// then resumed. NULL after pushing the reason.
TREPOS_STATE* TREPOS_Init(const char* agentName, HCFG cfg, TSL_LOG* log, HTSESS session);
// Releases every started collection without waiting, closes the stores, logs the end.
void TREPOS_Free(TREPOS_STATE* state);
// Every started collection released without waiting for the collectors' answers.
void TREPOS_ReleaseAll(TREPOS_STATE* state);

// Table operations (0 / record, or -1 / NULL after pushing the reason).
TREPOS_COLLECTION* TREPOS_LoadCollection(TREPOS_STATE* state, const char* entityDotName);
TREPOS_COLLECTION* TREPOS_FindCollection(TREPOS_STATE* state, int32_t id);
TREPOS_COLLECTION* TREPOS_FindByName(TREPOS_STATE* state, const std::string& entity, const std::string& name);
int TREPOS_StartCollection(TREPOS_STATE* state, TREPOS_COLLECTION* c, bool suspended, bool permanent);
int TREPOS_ResumeCollection(TREPOS_STATE* state, TREPOS_COLLECTION* c);
int TREPOS_StopCollection(TREPOS_STATE* state, TREPOS_COLLECTION* c, bool permanent, bool wait);
int TREPOS_SetCollectionEnabled(TREPOS_STATE* state, TREPOS_COLLECTION* c, int32_t value);
int TREPOS_WriteCollectionConfig(TREPOS_STATE* state, const TREPOS_COLLECTION* c);
int TREPOS_DeleteCollection(TREPOS_STATE* state, TREPOS_COLLECTION* c, bool write);
// Once per idle pass: restarts overdue collections and retries failed starts.
int TREPOS_CheckOverdue(TREPOS_STATE* state);

// One message: below 0 an error, 0 for the common answer, above 0 handled (freed).
int TREPOS_HandleCommand(TREPOS_STATE* state, TIPC_MSG* msg);
// The commands of 501 messages; the message stays the caller's.
int TREPOS_Command(TREPOS_STATE* state, TIPC_MSG* msg, const std::string& text);
int TREPOS_Resolve(TREPOS_STATE* state, TIPC_MSG* msg, const std::string& text);

// Path rules: a store path must lie inside the data folder; a name that becomes a folder
// must be one plain component. 1 good, 0 refused.
int TREPOS_PathInsideData(const std::string& path);
int TREPOS_PlainName(const std::string& name);

// The data folder, relative to the program's folder.
inline constexpr const char* TREPOS_DATA_FOLDER = "../data";
inline constexpr int32_t TREPOS_VERSION_WORDS[4] = {2, 0, 8, 21};

inline long TREPOS_Loc(long function, long site) { return 13 * 1000000L + function * 1000L + site; }
