#pragma once
// The analyzer's state and its rule table.
//
// Settings (the analyzer's own database, the one named by /CFG):
//   Agents/<name>  SleepIntervalMS   LONG    250      idle sleep (read by the agent frame)
//   Agents/<name>  StdRuleResetSecs  LONG    300      seconds between checks of StdRuleReset, at least 30
//   Agents/<name>  StdRuleReset      LONG    0        non-zero: restart every rule; written back to 0
//   QOR_INFO       QorName           STRING           kept as the server name
//   ANALYZER       SYNCHINTERVAL     STRING  30 sec   default rule interval; 0 or below -1 give 15;
//                                                     -1: collections without a refresh option
//   ANALYZER       RETRYINTERVAL     STRING  120 sec  retry of collections, at least 15
//   AGENTS/<agent> TYPE, SUBTYPE, CFGFILE             agents of TYPE PRIMARY or OS are the
//                                                     expert modules: their databases hold
//                                                     the rule definitions of their SUBTYPE
//
// A rule definition lives in an expert module under ANALYZER/RULES/<rule> (ACTIVE, STDRULE,
// COLLECTION, DECLARE, PERFORM, WHERE, CONDITION, MESSAGE, EVENTID, DATA); a rule is applied
// to an entity under ENTITIES/<QOR.ENTITY>/RULES/<rule> (ACTIVE, DECLARE) of the analyzer's
// database. Activating an applied rule compiles the definition, its @NAME@ placeholders
// filled from the applied DECLARE first and the definition's second, into a rule slot of the
// collection entry of its (entity path, collection, interval). Paths and names compare
// without regard to case.
//
// Everything here runs on the agent's one thread.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tanalyze/rule_clauses.h"
#include "tmsg/data_object.h"
#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/log.h"
#include "tsl/parms.h"
#include "tsl/status.h"

inline constexpr int32_t TANALYZE_SLOT_BLOCK = 31;   // rule slots of an entry at first, and its growth
inline constexpr size_t TANALYZE_TABLE_STEP = 256;   // collection entries at first, and the growth
inline constexpr int32_t TANALYZE_KEY_STEP = 32;     // key entries of a slot at first, and the growth

// One sample of a key entry: the result's time stamp and the WHERE result of the row.
struct TANALYZE_SAMPLE {
  int32_t time = 0;
  int32_t value = 0;
};

// The evaluation state of one row key of a rule slot (a uni-row rule uses the first only).
// Its samples are a ring of `window` places: the newest at `head`, the older ones after it
// (wrapping), `count` of them held; adding one moves no other.
struct TANALYZE_KEYENTRY {
  int32_t inUse = 0;
  std::string key;     // the row key of a multi-row rule
  std::string folded;  // the key in upper case, as the index holds it
  int32_t raised = 0;
  TMSG_CMDID cmdId{};  // of the standing set event
  // The keys sent with the standing set event, sent again with its reset: the alerter
  // closes an incident only on equal keys, and by the reset the row may be gone.
  std::optional<std::string> sentKeys;
  int32_t window = 0;
  int32_t count = 0;
  int32_t head = 0;
  std::vector<TANALYZE_SAMPLE> samples;
};

// Row keys compare without regard to (ASCII) case: the index holds each key folded to upper
// case, so that hashing and comparing are plain.
struct TANALYZE_KEYHASH {
  using is_transparent = void;
  size_t operator()(std::string_view folded) const noexcept;
};
struct TANALYZE_KEYEQUAL {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

struct TANALYZE_KEYTABLE {
  std::vector<TANALYZE_KEYENTRY> entries;  // its size is the capacity
  int32_t count = 0;
  // Where each tracked key's entry is (by its folded key), and the places not in use (taken
  // from the back).
  std::unordered_map<std::string, int32_t, TANALYZE_KEYHASH, TANALYZE_KEYEQUAL> index;
  std::vector<int32_t> free;
  // The place each row of the last result had: results mostly come with their rows in the
  // same order, so a row's key is first compared with that place's.
  std::vector<int32_t> rowPlaces;
};

// One compiled applied rule.
struct TANALYZE_RULESLOT {
  int32_t inUse = 0;
  int32_t rowMode = TRULESPEC_UNIROW;
  std::string name;
  std::string where;  // placeholders filled, as are the three texts below
  std::optional<std::string> message;
  std::optional<std::string> eventId;
  std::optional<std::string> data;
  // Time tests carry their duration in seconds and a window of samples that holds the whole
  // duration at the entry's interval (one sample a second at most when the interval is -1).
  TRULECOND condition{};
  TANALYZE_KEYTABLE keys;
};

// One collection of one entity at one interval, with the rules evaluated on its results.
struct TANALYZE_COLLENTRY {
  int32_t inUse = 0;
  std::string entityPath;  // QOR.TYPE.QOR.ENTITY
  std::string collection;
  int32_t performFlag = 0;  // 1 when PERFORM did not begin with "every" (and was not empty)
  int32_t interval = 0;     // seconds; -1: opened without a refresh option
  int32_t retryNeeded = 0;
  int32_t resultCount = 0;
  int32_t failureCount = 0;
  int32_t agentAddress[3] = {0, 0, 0};
  HTDATA data = nullptr;  // none while the collection is not open
  std::vector<TANALYZE_RULESLOT> slots;  // TANALYZE_SLOT_BLOCK at first, grown by as many when full
  int32_t slotCount = 0;                 // slots in use
};

struct TANALYZE_COLLTABLE {
  std::deque<TANALYZE_COLLENTRY> entries;  // its size is the capacity; growth keeps references
  int32_t inUse = 0;
  int32_t defaultInterval = 30;  // SYNCHINTERVAL in seconds, or -1
};

struct TANALYZE_EXPERTMODULE {
  std::string subtype;    // an entity type name
  std::string agentName;  // the key under AGENTS
  std::string cfgFile;    // CFGFILE, blanks and double quotes trimmed
  HCFG handle = nullptr;  // open read-only for the run; nullptr when it could not be opened
};

struct TANALYZE;
// Starts the collection of an entry that has no data object (0, or -1 when it could not be
// started and waits for the retry). Without one, entries stay without data objects.
using TANALYZE_START_COLLECTION = int (*)(TANALYZE* analyzer, TANALYZE_COLLENTRY* entry);

struct TANALYZE {
  std::string agentName;
  std::string serverName;  // QOR_INFO/QorName
  HCFG cfg = nullptr;
  TSL_LOG* log = nullptr;
  HTSESS session = nullptr;
  int32_t idleSleepMs = 250;
  int32_t retryInterval = 120;  // seconds
  int64_t nextRetryTime = 0;
  std::vector<TANALYZE_EXPERTMODULE> experts;
  TANALYZE_COLLTABLE collections;
  int32_t stdRuleResetSecs = 300;
  int64_t lastResetCheck = 0;  // clock of tsl/clock.h
  TANALYZE_START_COLLECTION startCollection = nullptr;
  int32_t lastCallFailed = 0;  // of the last activation or deactivation
  TSL_STATUS lastFailure{};    // its newest failure entry
};

// Entity type codes and names.
// The type name of a code ("SYBASE" 1, "ORACLE" 2, "MSSQLSERVER" 3, "MPEIX" 4, "NUV" 6,
// "VUV" 7), or NULL for any other code.
const char* TANALYZE_TypeName(long code);

// The steps before the polling loop, without its first pause: StdRuleResetSecs (logged,
// floor 30), StdRuleReset cleared when set (a failed write ends the start: 11000010), the
// reset clock started, and TANALYZE_Init. 0 with *out, or -1 with the reason pushed.
int TANALYZE_PrepareMainLoop(const char* agentName, HCFG cfg, TSL_LOG* log, HTSESS session, long idleSleepMs,
                             TANALYZE** out);
// The state, the expert modules, the collection table and the start of every rule of every
// entity (non-verbose activations). 0 with *out, or -1.
int TANALYZE_Init(const char* agentName, HCFG cfg, TSL_LOG* log, HTSESS session, long idleSleepMs,
                  TANALYZE** out);
// Closes the expert modules and the data objects and frees the state.
void TANALYZE_Free(TANALYZE* analyzer);

// An idle pass's check of StdRuleReset: when more than StdRuleResetSecs seconds have passed
// since the last check and the key is set, every rule of every entity is stopped and started
// again and the key written back to 0; StdRuleResetSecs is read again. 1 when a reset ran,
// else 0.
int TANALYZE_CheckStdRuleReset(TANALYZE* analyzer);

// Compiles the rule for the entity (a path, or a shorter form that the entity-format check
// completes) into the collection table. -1 for a malformed path or a table that cannot grow
// (pushed, left on the stack); every other failure is logged at level 2 and gives 0. verbose
// 1 (a request) logs the activation and refuses an inactive applied entry; verbose 0 (start
// and reset) also starts, with no applied parameters, a standard rule of an entity that takes
// standard rules when its applied entry is missing or inactive.
int TANALYZE_ActivateRule(TANALYZE* analyzer, const char* entity, const char* rule, int verbose);
// Removes the rule's first slot from its entry; the entry goes with its last slot. 0.
int TANALYZE_DeactivateRule(TANALYZE* analyzer, const char* entity, const char* rule, int verbose);
// 1 with the newest failure entry in *out when the last activation or deactivation failed
// (what a command answers), else 0.
int TANALYZE_LastFailure(const TANALYZE* analyzer, TSL_STATUS* out);

// Compiles the definition under defPath of db into slot (kept in use only on success): 0, or
// -1 with the reasons left on the status stack.
int TANALYZE_AddRule(TANALYZE_RULESLOT* slot, const char* name, const char* defPath, HCFG db,
                     const TPARMLIST* applied, const TPARMLIST* definition, int32_t interval);

// A new read-only handle on the first expert module of the entity's type, which the caller
// closes; NULL when there is none.
HCFG TANALYZE_FindExpertModule(TANALYZE* analyzer, const char* entity);

// The entry in use of that entity path, collection (both without regard to case) and
// interval, or NULL.
TANALYZE_COLLENTRY* TANALYZE_FindCollEntry(TANALYZE* analyzer, const char* entityPath, const char* collection,
                                           int32_t interval);

// The collection table as text, entries ordered by entity path, collection and interval:
//   entry <entity path> collection <name> interval <seconds> perform <flag> data <none|open> slots <n>
//     slot <index> <rule> <uni-row|multi-row>
//       where <text>
//       message <text|none>  (eventid, data alike)
//       condition <event|set>; match <test>[; reset <test>[ (default)]]; skip <n>
// where a test is "TRUE 3 OF 5" or "FALSE FOR 300 s unit MIN window 12".
std::string TANALYZE_DumpCollectionTable(const TANALYZE* analyzer);
// Writes the dump to the log at level 3 between "Collection table <heading>:" and
// "End of collection table".
void TANALYZE_LogCollectionTable(const TANALYZE* analyzer, const char* heading);
