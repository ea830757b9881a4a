#pragma once
// The alerter's state (ALERTSTRUCT), its start and end, and the handling of its messages.
//
// One ALERTSTRUCT per process, made by TALERTER_Init and freed by TALERTER_Free; the main
// thread alone touches it. The configuration is not cached: every reader goes to the
// database (alerter/config_store.h).
//
// Status locations: module 12 (module * 1,000,000 + function * 1,000 + site): main program
// and loop 000, common answer 004, initialisation 010, message handler 030; the other
// functions name theirs in their headers.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "store/tstore.h"
#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/llist.h"
#include "tsl/log.h"
#include "tsl/result.h"

inline constexpr const char* TALERTER_VERSION = "02.00.08";
inline constexpr const char* TALERTER_BUILD = ":27";
inline constexpr const char* TALERTER_BANNER = "\nThe version of Alert Agent: %s%s\n";
inline constexpr long TALERTER_MODULE = 12;
// The numbers of the version and build that GETVERSION answers.
inline constexpr int32_t TALERTER_VERSION_WORDS[4] = {2, 0, 8, 27};

// The port from which forwarded alerts leave when nothing else is configured.
inline constexpr int32_t TALERTER_DEFAULT_ALERT_PORT = 12206;

// Rows of the two log stores.
inline constexpr long TALERTER_INCIDENTLOG_COLUMNS = 4;
inline constexpr long TALERTER_INCIDENTLOG_ROW = 268;
inline constexpr long TALERTER_EVENTLOG_COLUMNS = 10;
inline constexpr long TALERTER_EVENTLOG_ROW = 540;

// Table entries. A free entry is all zero in the field named; the pieces that fill a table
// add their fields to its entry.
struct TALERTER_USER {
  int32_t address[3] = {};  // first two words zero: free; the third is always 0
  char name[64] = {};       // "<QOR>.<session name>"; empty while it could not be resolved
  int32_t synchInterval = 0;  // seconds
  int32_t lastSynch = 0;      // when the last BEGINSYNCH went
  int32_t now = 0;            // a synch is asked for at once
  int32_t suspended = 0;      // no synch by interval
  int32_t attachCount = 0;
};
struct TALERTER_ATTACHMENT {
  int32_t handle = 0;  // 0: free
  int32_t owner[3] = {};
  TMSG_CMDID cmdId{};  // of the attach; every data message of the attachment carries it
  char objectName[32] = {};  // EVENTS, ACTIVE or ACTIONS
  int32_t lastRefresh = 0;
  int32_t refreshInterval = -1;  // seconds; -1 (or 0): follows its user's synch
  int32_t attached = 0;
  int32_t now = 0;
  int32_t suspended = 0;
  int32_t ownerIndex = 0;  // of its user entry
};
// One event as received (message 340), its texts cut to their fields.
struct TALERTER_EVENT {
  TMSG_TRIPLE sender;
  TMSG_CMDID cmdId;
  char forwardedBy[64];  // the chain of alerters that forwarded it: "QOR.AGENT,QOR.AGENT"
  int32_t notifyType;    // 1 NEW, 2 CONTINUING, 3 RESET
  int32_t notifyTime;    // seconds since 1970
  int32_t replyFlag;
  char objectName[128];
  char eventId[32];
  char eventKeys[128];   // a parameter list
  char eventText[256];
};
struct TALERTER_INCIDENT {
  int32_t incidentId = 0;  // 0: free
  TALERTER_EVENT event{};  // the event that opened it (a RESET replaces it)
  int32_t priority = 0;
  int32_t closeAfterLastAction = 0;
  int32_t removeTime = 0;  // seconds
  int32_t status = 0;      // 4 OPEN, 5 CLOSED, 6 HOLD
  int32_t responseStatus = 0;
  int32_t repeatCount = 0;  // events folded into it after the first
  int32_t firstTime = 0;
  int32_t lastTime = 0;
  char closedBy[64] = {};
  int32_t closeTime = 0;
  char respondedBy[64] = {};
  int32_t queuedActions = 0;  // queued and not yet ended
  int32_t respondedTime = 0;
};
struct TALERTER_EXTPROC_WORK;  // the running part of an entry (external_actions.cpp)
struct TALERTER_EXTPROC {
  char typeName[32] = {};  // empty: free
  std::shared_ptr<TALERTER_EXTPROC_WORK> work;
};

// One queued action; the queue (a TSL_LLIST of these records) is kept in ascending order of
// priority, equal priorities in the order queued. Times are seconds since 1970.
struct TALERTER_ACTIONQ_ENTRY {
  int32_t priority;        // the incident's priority (the list's key)
  int32_t actionId;
  int32_t incidentId;
  char actionType[32];
  char actionData[1024];   // bound
  char listData[1024];     // bound, its hidden values (~NAME={...}) still scrambled: what lists show
  char messageText[256];   // bound
  int32_t repeatInterval;  // seconds
  int32_t repeatCount;
  int32_t retryInterval;   // seconds
  int32_t retryCount;
  int32_t timeLastRun;
  int32_t timeNextRun;     // 0: not scheduled
  int32_t attempts;
  int32_t completes;
  int32_t retries;
  int32_t status;          // 7 PENDING, 8 DISPATCHED, 9 COMPLETE, 10 PENDINGRETRY, 11 CANCELLED, 6 HOLD
  int32_t savedStatus;     // the status before a suspend
  // 1 when an administrator wrote the action's definition: its data's program and path keys
  // may then stand over the action type's (alerter/action_authority.h).
  int32_t adminData;
};

// What the alerter keeps of its handler keys between events (event_handler_choice.cpp).
struct TALERTER_HANDLERKEYS;
struct TALERTER_EVENTLOGBATCH;

// An event forwarded through the session whose answer the loop waits for, its action
// DISPATCHED meanwhile (alerter/forward_waits.h).
struct TALERTER_FORWARDWAIT {
  TMSG_CMDID id{};
  int32_t actionId = 0;
  int64_t deadlineMs = 0;  // of the steady clock: the reply time-out is real time
  std::string objectName;
  bool answered = false;
  int32_t rc = -1;   // the answer's status: 0 the other alerter took the event
  std::string text;  // a refusal's text
};

struct ALERTSTRUCT {
  char agentName[32] = {};  // the /NAME value
  char qorName[32] = {};    // QOR_INFO/QorName; empty when missing
  HCFG cfg = nullptr;       // the agent's database (not owned)
  TSL_LOG* log = nullptr;   // the agent's log (not owned)
  HTSESS session = nullptr; // the agent's session (not owned; NULL once the agent stops)
  int32_t messageTimeoutMs = 0;  // time-out of every reply the alerter sends
  int32_t replyTimeoutMs = 0;    // how long it waits for an answer it asked for
  int32_t lastSynchSecond = 0;
  int32_t lastIncidentId = 0;    // from incidentid.txt
  int32_t lastActionId = 0;      // from actionid.txt
  int32_t lastAttachHandle = 0;  // handles are 1, 2, 3 ...
  int32_t defaultSynchInterval = 0;  // seconds: a new user's synch interval
  // The tables start with their configured sizes and grow by 10 entries when full.
  std::vector<TALERTER_USER> users;
  std::vector<TALERTER_ATTACHMENT> attachments;
  std::vector<TALERTER_INCIDENT> incidents;
  std::vector<TALERTER_EXTPROC> extProcs;
  TSL_LLIST* actionQueue = nullptr;  // TALERTER_ACTIONQ_ENTRY records
  // The log stores (NULL when they could not be opened or created) with their dictionaries.
  TDICT* incidentLogDict = nullptr;
  unsigned incidentLogDictSize = 0;
  TSTORE* incidentLog = nullptr;
  TDICT* eventLogDict = nullptr;
  unsigned eventLogDictSize = 0;
  TSTORE* eventLog = nullptr;
  // A one-row result of the event log dictionary, filled for each logged event.
  TRESULT* eventLogRecord = nullptr;
  unsigned eventLogRecordSize = 0;
  // Dictionaries of the ACTIVE and ACTIONS lists, made on first use and freed with the rest.
  TDICT* incidentListDict = nullptr;
  unsigned incidentListDictSize = 0;
  int32_t incidentListRowSize = 0;
  TDICT* actionListDict = nullptr;
  unsigned actionListDictSize = 0;
  int32_t actionListRowSize = 0;
  int32_t minRamForSpawn = 0;   // MinRamForSpawn
  int32_t alertRelUdpPort = 0;  // local UDP port of forwarded alerts
  // When it started, in hundredths of a second of the alerter's clock: a trap's time stamp
  // is the time since.
  int64_t startedHundredths = 0;
  // The threads that run the waits on peers (alerter/action_workers.h); made when first used.
  std::shared_ptr<struct TALERTER_WORKERS> workers;
  // The forwards by session that wait for their answer, oldest first.
  std::vector<TALERTER_FORWARDWAIT> forwardWaits;
  // Where the agent's own files are: the database's path (the id files lie beside it) and
  // the message file registered for the system log (empty when it was not prepared).
  std::string configPath;
  std::string systemLogFile;
  // The handler keys and their priorities, as of the database's change counter.
  std::shared_ptr<TALERTER_HANDLERKEYS> handlerKeys;
  // Event-log rows of events received in a run of messages, not yet written, with the
  // answers that wait for them (alerter/events.h, TALERTER_FlushEventLog).
  std::shared_ptr<TALERTER_EVENTLOGBATCH> eventLogBatch;
  // Definitions not run because their program or path keys differ from their type's and no
  // administrator wrote them ("<definition> <key> <value>"): each is logged once.
  std::set<std::string> refusedDefinitions;
};

// Reads the settings of "Agents/<agent name>", the last incident and action ids, makes the
// tables and opens or creates the incident and event log stores (a store that can do
// neither is reported in the log and left NULL). cfgPath is the database's own path.
// The record, or NULL with the reason on the status stack.
ALERTSTRUCT* TALERTER_Init(const char* agentName, HCFG cfg, const char* cfgPath, TSL_LOG* log, HTSESS session);
// Frees the tables, dictionaries, results and the queue and closes both stores. NULL is
// accepted.
void TALERTER_Free(ALERTSTRUCT* alert);

// The alert reliable-UDP port that a connect string gives: its fifth comma-separated field
// + 2 when that is a number from 0 to 100,000, else TALERTER_DEFAULT_ALERT_PORT.
int32_t TALERTER_AlertPortFromConnectString(const char* connectString);

// The dictionaries of the two log stores (4 columns, 548 bytes; 10 columns, 1,316 bytes):
// plain allocations the caller frees with free(). 0, or -1 with the Part's message.
int TALERTER_MakeIncidentLogDict(TDICT** dict, unsigned* size);
int TALERTER_MakeEventLogDict(TDICT** dict, unsigned* size);

// One received message. Below 0: an error (the status stack says why); 0: not the
// alerter's own (the agent frame's common answer takes it); above 0: handled. Never frees
// the message. Checks that the message was meant for this session, answers commands
// (GETVERSION; SHUTDOWN from a user with the admin capability or from the alerter's own
// server) and refuses command words it does not know.
int TALERTER_HandleMessage(HTSESS session, TIPC_MSG* msg, ALERTSTRUCT* alert);
