#pragma once
// The alerter's configuration: action definitions, event handlers and their event actions,
// action types and user parameters, kept as keys of the alerter's configuration database.
// Nothing is cached; every call reads or writes the database.
//
// Key layout (entry names compare without regard to case):
//   ALERTER/ACTIONS/<name>                               action definition (TYPE decides it exists)
//   ALERTER/EVENTACTIONS/<mask>.<event id>               event handler (the key is the handler)
//   ALERTER/EVENTACTIONS/<mask>.<event id>/ACTIONS/<seq> event action of that handler
//   ALERTER/ACTIONTYPES/<name>                           action type (INTERFACE decides it exists)
//   USERPARMS/<name>                                     user parameter (VALUE)
// A mask may hold "." itself: the event id is what follows the last ".".
//
// Names become parts of key paths, so every function refuses a name (definition, type,
// parameter, mask, event id, sequence) that is empty, longer than its field, or holds "/",
// "\" or a control character (-1, "Invalid <what> name ..."): one object's name cannot reach
// into another's keys.
//
// Results: reads zero the record first and return 0, -3 when the object does not exist, or
// another negative value; writes and deletes return 0 or a negative value. A write that
// fails part way puts back the entries it had already written (and removes keys it made),
// then returns below 0 with the failure on the status stack. Reads of missing optional
// entries take the defaults below and write nothing.
//
// Status locations (module 12): action definitions 090-092, event actions 110, 120, 121,
// event handlers 125-127, action types 130, 140, 150, parameters 155-157, the type's static
// values 158.
#include <cstdint>
#include <string>
#include <vector>

#include "alerter/alerter.h"
#include "tsl/scrambler.h"
#include "tsl/tstring.h"

// Field widths (bytes, terminator included).
inline constexpr long TALERTER_NAME_WIDTH = 32;
inline constexpr long TALERTER_TEXT_WIDTH = 1024;
inline constexpr long TALERTER_TIME_WIDTH = 16;
inline constexpr long TALERTER_MASK_WIDTH = 128;
inline constexpr long TALERTER_EVENTID_WIDTH = 32;
inline constexpr long TALERTER_SEQUENCE_WIDTH = 8;
inline constexpr long TALERTER_CMDLINE_WIDTH = 1025;
inline constexpr long TALERTER_PATH_WIDTH = 256;
inline constexpr long TALERTER_VALUE_WIDTH = 128;

// RUNWHEN values.
inline constexpr int32_t TALERTER_RUN_ALWAYS = 0;
inline constexpr int32_t TALERTER_RUN_NEVER = 1;
inline constexpr int32_t TALERTER_RUN_CONDITIONAL = 2;

// Action type interfaces and IPC kinds.
inline constexpr int32_t TALERTER_INTERFACE_INTERNAL = 1;
inline constexpr int32_t TALERTER_INTERFACE_EXTERNAL_STANDARD = 2;
inline constexpr int32_t TALERTER_INTERFACE_EXTERNAL_COMMAND = 3;
inline constexpr int32_t TALERTER_IPC_FILE = 1;
inline constexpr int32_t TALERTER_IPC_ANONYMOUS_PIPE = 2;
inline constexpr int32_t TALERTER_IPC_NAMED_PIPE = 3;

// An action definition (the template of actions), under ALERTER/ACTIONS/<name>.
// Entry (default when missing): TYPE (required), DATA (""), FORMAT (""), TIMEDELAY (""),
// REPEATINTERVAL (""), REPEATCOUNT (0), RETRYINTERVAL ("1 minute"), RETRYCOUNT (9),
// REPEATONDUPS (0), RUNWHEN (0), INCLUDE (""), EXCLUDE (""), SETBYADMIN ("").
// Times are texts with a unit ("30 sec"); include and exclude are condition lists.
// SETBYADMIN names the administrator who last wrote the definition (empty: someone else, or
// nobody known): only then may the keys of DATA that choose a program or a path differ from
// the action type's (alerter/action_authority.h). The entry is written only when not empty.
inline constexpr long TALERTER_SETBY_WIDTH = 66;
struct TALERTER_ACTIONDEF {
  char name[TALERTER_NAME_WIDTH];
  char type[TALERTER_NAME_WIDTH];
  char data[TALERTER_TEXT_WIDTH];    // the action data of its kind (alerter/action_data.h)
  char format[TALERTER_TEXT_WIDTH];  // the message format
  char timeDelay[TALERTER_TIME_WIDTH];
  char repeatInterval[TALERTER_TIME_WIDTH];
  int32_t repeatCount;
  char retryInterval[TALERTER_TIME_WIDTH];
  int32_t retryCount;
  int32_t repeatOnDups;  // 0 or 1
  int32_t runWhen;       // TALERTER_RUN_*
  char include[TALERTER_TEXT_WIDTH];
  char exclude[TALERTER_TEXT_WIDTH];
  char setByAdmin[TALERTER_SETBY_WIDTH];
};

// An event handler, under ALERTER/EVENTACTIONS/<mask>.<event id>. Entry (default):
// PRIORITY (5; lower wins), CREATEEVENTLOG (1), CREATEINCIDENT (1), NEWINCONDUPS (0),
// CLOSEAFTERLASSTACTION (1; stored with "LASS"), REMOVETIME ("5 minutes").
struct TALERTER_EVENTHANDLER {
  char mask[TALERTER_MASK_WIDTH];
  char eventId[TALERTER_EVENTID_WIDTH];
  int32_t priority;
  int32_t createEventLog;
  int32_t createIncident;
  int32_t newIncOnDups;
  int32_t closeAfterLastAction;
  char removeTime[TALERTER_TIME_WIDTH];
  int32_t actionCount;  // event actions under the handler's ACTIONS key (read only)
};

// An event action, under the handler's ACTIONS/<sequence>. Entries: USETEMPLATE (0),
// TEMPLATE (""), and the entries of an action definition with its defaults. With
// USETEMPLATE non-zero only USETEMPLATE and TEMPLATE are stored, and def is the action
// definition that TEMPLATE names, read at the time of use (def.name is the template's name).
struct TALERTER_EVENTACTION {
  char mask[TALERTER_MASK_WIDTH];
  char eventId[TALERTER_EVENTID_WIDTH];
  char sequence[TALERTER_SEQUENCE_WIDTH];
  int32_t useTemplate;
  TALERTER_ACTIONDEF def;  // def.name: the TEMPLATE entry
};

// An action type, under ALERTER/ACTIONTYPES/<name>. INTERFACE is required; the other
// entries read as empty or 0 when missing.
struct TALERTER_ACTIONTYPE {
  char name[TALERTER_NAME_WIDTH];
  int32_t interface;  // TALERTER_INTERFACE_*
  char cmdLine[TALERTER_CMDLINE_WIDTH];
  char inPath[TALERTER_PATH_WIDTH];
  char outPath[TALERTER_PATH_WIDTH];
  char inTempl[TALERTER_PATH_WIDTH];
  char outTempl[TALERTER_PATH_WIDTH];
  int32_t ipc;  // TALERTER_IPC_*
  char pipeName[TALERTER_PATH_WIDTH];
  int32_t timeout;    // seconds; 0 or less: none
  int32_t multiple;   // 1: one process per action
  int32_t minimized;
};

// A user parameter, USERPARMS/<name>/VALUE.
struct TALERTER_PARAMETER {
  char name[TALERTER_NAME_WIDTH];
  char value[TALERTER_VALUE_WIDTH];
};

// The built-in action types ("LOG", "STANDARD", "FORWARD", "SNMPTRAP", "SYSTEMLOG",
// "EMAIL_USING_SMTP", names without regard to case): read without the store as interface 1
// with everything else zero; never written or deleted.
int TALERTER_IsBuiltInActionType(const char* name);

int TALERTER_GetActionDef(ALERTSTRUCT* alert, const char* name, TALERTER_ACTIONDEF* out);
int TALERTER_PutActionDef(ALERTSTRUCT* alert, const TALERTER_ACTIONDEF* def);
int TALERTER_DeleteActionDef(ALERTSTRUCT* alert, const char* name);

// eventId NULL: mask is "<mask>.<event id>", split at its last ".".
int TALERTER_GetEventHandler(ALERTSTRUCT* alert, const char* mask, const char* eventId, TALERTER_EVENTHANDLER* out);
int TALERTER_PutEventHandler(ALERTSTRUCT* alert, const TALERTER_EVENTHANDLER* handler);
// eventId NULL: mask is the whole handler name. Deletes the handler with its event actions.
int TALERTER_DeleteEventHandler(ALERTSTRUCT* alert, const char* mask, const char* eventId);
// The sequence names of a handler's event actions, as texts in the order the database keeps
// them (the order they were first written). 0, or -3 when the handler has no ACTIONS key.
int TALERTER_ListEventActionSequences(ALERTSTRUCT* alert, const char* mask, const char* eventId,
                                      std::vector<std::string>* sequences);

// eventId and sequence both NULL: mask is "<mask>.<event id>.<sequence>", split at its last
// two ".". An event action whose template cannot be read is reported ("has corrupt config
// info", -1) and left stored.
int TALERTER_GetEventAction(ALERTSTRUCT* alert, const char* mask, const char* eventId, const char* sequence,
                            TALERTER_EVENTACTION* out);
// -3 when the handler does not exist.
int TALERTER_PutEventAction(ALERTSTRUCT* alert, const TALERTER_EVENTACTION* action);
int TALERTER_DeleteEventAction(ALERTSTRUCT* alert, const char* mask, const char* eventId, const char* sequence);

int TALERTER_GetActionType(ALERTSTRUCT* alert, const char* name, TALERTER_ACTIONTYPE* out);
int TALERTER_PutActionType(ALERTSTRUCT* alert, const TALERTER_ACTIONTYPE* type);
int TALERTER_DeleteActionType(ALERTSTRUCT* alert, const char* name);

// -3 without a message when VALUE cannot be read.
int TALERTER_GetParameter(ALERTSTRUCT* alert, const char* name, TALERTER_PARAMETER* out);
int TALERTER_PutParameter(ALERTSTRUCT* alert, const TALERTER_PARAMETER* parameter);
int TALERTER_DeleteParameter(ALERTSTRUCT* alert, const char* name);

// The key digits of the scrambler under which PASSWORD1 is written: the one constant that
// the mail sender reads it back with.
inline constexpr const char* TALERTER_MAIL_PASSLIST = TSL_MAIL_PASSWORD_KEY;

// The static values of an action type, bound into its command line: empty for every type
// but "EMAIL" while mail is enabled (alerter/tmapi.h), which gets
// "{FROM={<profile>};PASSWORD1={<profile password, scrambled>}}". 0, or -1 when the mail
// settings cannot be read or the password not scrambled.
int TALERTER_GetActionTypeStatic(ALERTSTRUCT* alert, const char* typeName, TString* out);
