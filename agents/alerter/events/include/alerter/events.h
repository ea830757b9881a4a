#pragma once
// The alert path: an event (message 340) chooses its handler, is logged, opens an incident or
// is counted into the open one, and queues the handler's event actions; every pass of the
// loop runs the due actions (STANDARD, FORWARD, SYSTEMLOG; the other internal kinds fail
// and are retried), closes incidents after their last action and drops closed incidents
// after their remove time.
//
// Binding never lets event texts rewrite an action: the action data is parsed as a
// parameter list, placeholders are filled inside each value in one pass (a filled-in value
// is not scanned again) and the list is written back with every value between braces; a
// filled-in text whose braces or quotes would not stay inside its value has them turned
// into "(", ")" and "'". The message text is filled in one pass too.
//
// Forwarded events carry the chain of the alerters that forwarded them in their
// forwarded-by text ("QOR.AGENT,QOR.AGENT", at most 63 characters): an alerter drops an
// event whose chain names its own server, and does not forward one whose chain would no
// longer fit.
//
// Status locations (module 12): event message 030, processing 170, incidents 180, queueing
// 200, commands 600-630, run-when 660/670, handler choice 680, execution 320, standard
// alert 390, forwarding 380, system log 640, action states 590/610/620/681, closing 350,
// event log 370, dispatcher 040.
#include <cstdint>
#include <string>
#include <vector>

#include "alerter/alerter.h"
#include "alerter/config_store.h"
#include "tsl/cond/condlist.h"

// Incident and action states.
inline constexpr int32_t TALERTER_OPEN = 4;
inline constexpr int32_t TALERTER_CLOSED = 5;
inline constexpr int32_t TALERTER_HOLD = 6;
inline constexpr int32_t TALERTER_PENDING = 7;
inline constexpr int32_t TALERTER_DISPATCHED = 8;
inline constexpr int32_t TALERTER_COMPLETE = 9;
inline constexpr int32_t TALERTER_PENDINGRETRY = 10;
inline constexpr int32_t TALERTER_CANCELLED = 11;

// Notify types.
inline constexpr int32_t TALERTER_NOTIFY_NEW = 1;
inline constexpr int32_t TALERTER_NOTIFY_CONTINUING = 2;
inline constexpr int32_t TALERTER_NOTIFY_RESET = 3;

// What RUNWHEN conditions test: the notify type of the event, its weekday (0 Sunday) and
// minute of the day in local time.
struct TALERTER_CONDSTATE {
  int32_t notifyType;
  int32_t weekday;
  int32_t minute;
  ALERTSTRUCT* alert;  // for user parameters as range bounds (may be NULL)
};

// The record of a 340 message (its data in host order), or NULL with 12190010 or 12190020.
TALERTER_EVENT* TALERTER_MakeEvent(TIPC_MSG* msg);
void TALERTER_FreeEvent(TALERTER_EVENT* event);
// Whether the chain of forwarders names the QOR qorName (case ignored), or has an empty
// QOR part.
bool TALERTER_ChainNamesQor(const char* forwardedBy, const char* qorName);

int TALERTER_ProcessEvent(ALERTSTRUCT* alert, TALERTER_EVENT* event);
// 1 when each "."-separated part of name matches the part of pattern at the same place
// (case ignored, "*" any run) and both have as many parts.
int TALERTER_MatchObjectMask(const char* name, const char* pattern);
int TALERTER_FindEventHandler(ALERTSTRUCT* alert, const TALERTER_EVENT* event, TALERTER_EVENTHANDLER* handler,
                              std::vector<TALERTER_EVENTACTION>* actions);
int TALERTER_GetEventActions(ALERTSTRUCT* alert, const char* mask, const char* eventId,
                             std::vector<TALERTER_EVENTACTION>* actions);
int TALERTER_AddIncident(ALERTSTRUCT* alert, const TALERTER_EVENT* event, const TALERTER_EVENTHANDLER* handler,
                         TALERTER_INCIDENT** incident);
int TALERTER_QueueAction(ALERTSTRUCT* alert, int32_t incidentId, const TALERTER_EVENTACTION* action,
                         const TALERTER_CONDSTATE* state);
int TALERTER_RunWhen(int32_t runWhen, const char* include, const char* exclude, const TALERTER_CONDSTATE* state);
int TALERTER_EvaluateCondition(const char* name, long op, TCONDVALUEREC value, long type, intptr_t state, intptr_t);
// The value of one variable (INC_ID, EVENT_TEXT ..., or a user parameter): 0, or -1 when the
// name is none of them.
long TALERTER_BindVariable(ALERTSTRUCT* alert, const TALERTER_INCIDENT* incident, const TALERTER_ACTIONQ_ENTRY* entry,
                           const char* name, std::string* value);
TALERTER_INCIDENT* TALERTER_FindIncident(ALERTSTRUCT* alert, int32_t id);

int32_t TALERTER_NextIncidentId(ALERTSTRUCT* alert);
int32_t TALERTER_NextActionId(ALERTSTRUCT* alert);

// Commands CLOSE, CANCEL, SUSPEND, RESUME and NOW on "INCIDENT n" or "ACTION n" (rest: the
// text after the command word), from a sender with a user entry. 0 answered "OK", -1
// answered with the status stack, 1 not an incident or action (NOW, SUSPEND and RESUME of
// other objects: not answered).
int TALERTER_IncidentCommand(ALERTSTRUCT* alert, TIPC_MSG* msg, long command, const char* rest);

// Execution and states.
int TALERTER_ExecuteAction(ALERTSTRUCT* alert, TALERTER_ACTIONQ_ENTRY* entry);
int TALERTER_SendStandardAlert(ALERTSTRUCT* alert, int32_t incidentId, const char* objectName,
                               const char* eventObject, const char* message, int32_t priority);
int TALERTER_ForwardEvent(ALERTSTRUCT* alert, const TALERTER_EVENT* event, const char* objectName, int useUdp);
int TALERTER_LogSystemEvent(ALERTSTRUCT* alert, int32_t type, const char* message);
int TALERTER_CloseAction(ALERTSTRUCT* alert, TALERTER_ACTIONQ_ENTRY* entry, int32_t state, const char* name);
int TALERTER_RetryAction(TALERTER_ACTIONQ_ENTRY* entry);
int TALERTER_SuspendAction(TALERTER_ACTIONQ_ENTRY* entry);
int TALERTER_ResumeAction(TALERTER_ACTIONQ_ENTRY* entry);
int TALERTER_SuspendIncident(ALERTSTRUCT* alert, TALERTER_INCIDENT* incident, const char* name);
int TALERTER_ResumeIncident(ALERTSTRUCT* alert, TALERTER_INCIDENT* incident, const char* name);
int CloseIncident(ALERTSTRUCT* alert, TALERTER_INCIDENT* incident, const char* name, int deleteIt, int cancelActions);
int TALERTER_WriteEventLog(ALERTSTRUCT* alert, const TALERTER_EVENT* event);
// Events that arrive one behind the other have their event-log rows written together:
// while TALERTER_DeferEventLog is on, TALERTER_WriteEventLog keeps the row for the next
// flush, and TALERTER_DeferAnswer keeps the event's "OK" for after it. A flush writes the
// rows kept (in one store write), hands them to the users attached to EVENTS, then sends
// the answers ("OK", or the status stack when the rows could not be written). The
// message handler flushes when no message waits behind an event, when 64 rows wait, and
// before any other message; the dispatcher flushes before it runs an action, so that no
// event's action runs, and no event is answered, before the event is stored. 0 or -1.
void TALERTER_DeferEventLog(ALERTSTRUCT* alert, bool on);
// 1 when the answer was kept (a row of the event waits), 0 when the caller answers now.
int TALERTER_DeferAnswer(ALERTSTRUCT* alert, const TALERTER_EVENT* event);
// Rows and answers waiting.
long TALERTER_EventLogRowsWaiting(const ALERTSTRUCT* alert);
int TALERTER_FlushEventLog(ALERTSTRUCT* alert);

// The ACTIVE and ACTIONS lists: their dictionaries (made once, kept in the ALERTSTRUCT) and
// one result block of rows (the caller frees it with free()). 0 or -1.
int TALERTER_MakeIncidentListDict(ALERTSTRUCT* alert, TDICT** dict, unsigned* size, int32_t* rowSize);
int TALERTER_MakeActionListDict(ALERTSTRUCT* alert, TDICT** dict, unsigned* size, int32_t* rowSize);
int TALERTER_MakeIncidentListRows(ALERTSTRUCT* alert, int32_t listTime, unsigned char** result, long* length);
int TALERTER_MakeActionListRows(ALERTSTRUCT* alert, int32_t listTime, unsigned char** result, long* length);

// The queue's entries in queue order (for tests and lists).
std::vector<TALERTER_ACTIONQ_ENTRY> TALERTER_QueuedActions(ALERTSTRUCT* alert);
