#pragma once
// The NUV collector: its data (COLLDATA), its start, the idle work of each pass without a
// message and its end. One thread uses all of it.
//
// Status locations: module 10 (the collector), function 0 for the start-up and the loop,
// 1 for TNUV_Init.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <string>

#include "nuv/tdbc.h"
#include "nuvlang/colldef.h"
#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/log.h"

struct TSORTMERGE;

inline constexpr const char* TNUV_VERSION = "02.00.08";
inline constexpr const char* TNUV_BUILD = ":24";
inline constexpr const char* TNUV_BANNER = "\nThe version of NUV Agent is %s%s\n";

// Table entries. An all-zero entry is free; the pieces that fill the tables add their
// fields here.

// One connection to an entity, public (owner all zero) or private to one session.
struct TNUV_ENTITYCONN {
  char entityName[64] = {};  // QOR.ENTITY
  int32_t entityType = 0;    // 6 NUV, 7 VUV; 0: free
  char connectString[128] = {};
  char userId[32] = {};
  char password[32] = {};
  char version[32] = {};     // as the connection reports it
  int32_t owner[3] = {};     // the session of a private connection
  HCONN connection = nullptr;
  int32_t objectCount = 0;
  int32_t keepAlive = 0;     // seconds; 0: no keep-alive
  int32_t lastContact = 0;   // seconds since 1970
  int32_t lastAttempt = 0;   // the keep-alive interval counts from it
  int32_t state = 0;         // 1 connected, 2 not connected
  int32_t downReported = 0;  // 1 after ENTITY_DOWN, until the entity is back
  char attributes[512] = {};
};
inline constexpr int32_t TNUV_ENTITY_CONNECTED = 1, TNUV_ENTITY_NOTCONNECTED = 2;

struct TNUV_USER {
  int32_t address[3] = {};  // all zero: free
  int32_t synchInterval = 60;  // seconds between synchronised batches
  int32_t lastSynch = 0;
  int32_t synchNow = 0;
  int32_t stopped = 0;         // 1: its synchronised collections are suspended
  int32_t outputMode = 0;      // 0 binary
  int32_t defaultRefresh = -1;
  int32_t attachmentCount = 0;
};

// The layout of one join, built at its first run: where its columns go in the master's send
// dictionary and blocks. Built whole or not at all (kind stays 0 after a failure).
inline constexpr int32_t TNUV_JOIN_MAXKEYS = 4, TNUV_JOIN_MAXOUTPUTS = 32, TNUV_MAXRESULTBLOCKS = 16;
inline constexpr int32_t TNUV_JOIN_NOTBUILT = 0, TNUV_JOIN_BYROWNUMBER = 1, TNUV_JOIN_BYKEYS = 2;
struct TNUV_JOINLAYOUT {
  int32_t kind = TNUV_JOIN_NOTBUILT;
  int32_t all = 0;  // 1: output ALL
  int32_t keyCount = 0;
  int32_t masterKeys[TNUV_JOIN_MAXKEYS] = {};  // column indices in the master's run dictionary
  int32_t joinKeys[TNUV_JOIN_MAXKEYS] = {};    // and in the join object's send dictionary
  int32_t outputCount = 0;
  int32_t outputs[TNUV_JOIN_MAXOUTPUTS] = {};  // in the join object's send dictionary
  int32_t outputRowLength = 0;
  int32_t blockNumbers[TNUV_MAXRESULTBLOCKS] = {};
  int32_t blockCount = 0;
};

// A collection object: one prepared command on one entity connection.
struct TNUV_OBJECT {
  int32_t objectId = 0;  // 0: free
  int32_t owner[3] = {};
  char entityName[64] = {};
  char collectionName[32] = {};
  char instance[32] = {};
  int32_t commandType = 0;
  std::string command;  // before substitution
  int32_t entityIndex = -1;
  HCMD commandHandle = nullptr;
  int32_t referenceCount = 0;
  std::vector<TNUV_BINDVAR> bindVars;
  std::vector<TNUV_COLUMNOVERRIDE> overrides;
  int32_t persistent = 0;  // 1 after an attach with PERSIST
  int32_t inverted = 0;    // 1: scalars inverted to rows
  std::vector<unsigned char> dictionary;          // a TDICT
  std::vector<unsigned char> invertedDictionary;  // a TDICT, for an inverted object
  std::string rowId;
  int32_t lastExecution = 0;
  std::optional<TNUV_MERGEDEF> merge;
  std::vector<TNUV_JOINDEF> joins;
  std::vector<unsigned char> dataBlock;      // a TDATABLOCK: the rows of the last execution
  std::vector<unsigned char> invertedBlock;  // a TDATABLOCK, for an inverted object
  std::vector<unsigned char> sendDictionary;  // a TDICT: what users receive, joins included
  std::vector<TNUV_JOINLAYOUT> joinLayouts;   // one per join, in join order
  // The merges of the present block so far: an attachment whose history is like one of
  // them takes its merged state instead of merging again.
  struct MergeDone {
    uint64_t before = 0, after = 0;  // the state's lineage before and after the merge
    bool inverted = false;           // of the inverted block
    std::weak_ptr<TSORTMERGE> state;
  };
  std::vector<MergeDone> mergesDone;
};

struct TNUV_ATTACHMENT {
  int32_t address[3] = {};  // first two words zero: free
  TMSG_CMDID commandId = {};
  int32_t objectIndex = -1;
  int32_t userIndex = -1;
  int32_t active = 0;
  int32_t lastDelivery = 0;      // pass time; 0 never
  int32_t refreshInterval = -1;  // seconds; -1 follows the user's synch
  int32_t deliveryFlags = 0;
  int32_t collectNow = 0;
  int32_t suspended = 0;
  std::shared_ptr<TSORTMERGE> sortMerge;  // with a merge definition, while active
  std::vector<int32_t> joinAttachments;
  std::vector<std::vector<unsigned char>> resultBlocks;  // TDATABLOCKs of the last run, in order
};

// Caps on the attachments of users (join attachments are the collector's own and not
// counted): per session and for the whole agent. Each attachment keeps its own history of
// its object's rows, so they bound what one session, and all of them, can make the agent hold.
inline constexpr int32_t TNUV_DEFAULT_MAXSESSIONATTACHMENTS = 256;
inline constexpr int32_t TNUV_DEFAULT_MAXATTACHMENTS = 4096;

struct COLLDATA {
  char configPath[64] = {};  // "Agents/" + agent name
  char qorName[32] = {};     // QorName under QOR_INFO
  int32_t lastObjectId = 0;
  int32_t passTime = 0;
  int32_t resumeIndex = 0;
  int32_t messageTimeoutPass = 0;  // the pass whose MessageTimeoutMS setting is below
  long messageTimeoutMs = 0;
  std::vector<TNUV_ENTITYCONN> entities;
  std::vector<TNUV_USER> users;
  std::vector<TNUV_OBJECT> objects;
  std::vector<TNUV_ATTACHMENT> attachments;
  int32_t defaultLoginTimeout = 0;  // seconds; kept only
  int32_t defaultQueryTimeout = 0;  // seconds; kept only
  int32_t processQueueTimeoutSec = 0;  // the time budget of one dispatch step
  int32_t sleepIntervalMs = 0;         // the idle sleep of the loop
  int32_t maxSessionAttachments = TNUV_DEFAULT_MAXSESSIONATTACHMENTS;  // MaxAttachmentsPerSession
  int32_t maxAttachments = TNUV_DEFAULT_MAXATTACHMENTS;                // MaxAttachments
  HTSESS session = nullptr;
  TSL_LOG* log = nullptr;
  HCFG systemConfig = nullptr;  // the server's database: entity records
};

// The index of a free entry of a table, enlarging a full table by 10 zeroed entries; -1
// when memory runs out.
template <class Entry, class IsFree>
long TNUV_FreeEntry(std::vector<Entry>& table, IsFree isFree) noexcept {
  for (size_t i = 0; i < table.size(); ++i)
    if (isFree(table[i])) return static_cast<long>(i);
  try {
    const size_t at = table.size();
    table.resize(at + 10);
    return static_cast<long>(at);
  } catch (...) {
    return -1;
  }
}

// "VUV" when the agent name is VUV in any case, else "NUV".
const char* TNUV_AgentTypeWord(const char* agentName);

// The system database and the agent's type word ("NUV" or "VUV") that
// TNUV_OpenAgentConfig was given (a bad handle and "NUV" before).
HCFG TNUV_GetSystemConfig();
const char* TNUV_GetAgentType();

// Reads CFGFILE (its double quotes stripped) and DefaultLoginTimeout under
// "AGENTS/<name>" of the system database and opens the agent database. 0 with the
// handle and the time-out (seconds), or -1 with the failure's status entry pushed.
int TNUV_OpenAgentConfig(HCFG system, const char* agentName, HCFG* agentConfig, long* loginTimeoutSec);

// Registers the host entity when the system database holds none of the agent's type,
// opens the host probes and builds the collector data. NULL on failure (status pushed).
COLLDATA* TNUV_Init(HCFG system, TSL_LOG* log, const char* agentName);

// The collector's start: its loop settings and the trace flag, then TNUV_Init. 0 with the
// data in *out, or -1 after writing the failure to the log and to standard error.
int TNUV_CollectorStart(HCFG system, TSL_LOG* log, HTSESS session, const char* agentName, COLLDATA** out);

// The work of a pass without a message: the keep-alive step, then the dispatch step.
// Failures are written to the log. 0 when nothing was due (the loop may sleep), 1 when the
// next pass is to follow at once.
int TNUV_CollectorIdle(COLLDATA* data);

// The two steps themselves: below 0 an error, 0 nothing to do, above 0 work done.
int TNUV_KeepAliveStep(COLLDATA* data, HTSESS session, long budgetSec);
int TNUV_DispatchStep(COLLDATA* data, HTSESS session, long budgetSec);

// Frees the collector's data and closes the host probes.
void TNUV_FreeCollData(COLLDATA* data);

// Process-wide values that the OS data driver reads.
long TNUV_GetMaxLogfileReadSize();
struct TNUV_OSCONTEXT;
TNUV_OSCONTEXT* TNUV_GetOSContext();
// The agent database opened by TNUV_OpenAgentConfig (a bad handle before and after).
HCFG TNUV_GetAgentConfig();
void TNUV_CloseAgentConfig();
