#pragma once
// Administration of the alerter by consoles: the configuration commands (CREATE, ALTER,
// DELETE), the users and their attachments to the live objects EVENTS, ACTIVE and ACTIONS
// with their synchronisation, and LIST.
//
// Who may: CREATE, ALTER and DELETE of event handlers, event actions, action definitions and
// user parameters need the config capability of the sender's user (admin holds it too);
// those of action types and templates, which decide what programs run and what files they
// read, need admin, and so does an action definition or event action whose data names
// another program, file, pipe or template than its type. LIST, the live objects and SET, NOW, SUSPEND and RESUME of one's own
// attachments are open to every session; the incident and action commands need a user whose
// name resolved. The checks go through the agent frame's sender check (tagent/sender.h).
//
// Status locations (module 12): configuration commands 070 (and 150 for a built-in action
// type), LIST 080, users 050, attachments 210/220/230, object states 240, SET 260/270,
// synchronisation 040, message handler 030.
#include <cstdint>
#include <string>

#include "alerter/alerter.h"

inline constexpr long TALERTER_CMD_CREATE = 70;
inline constexpr long TALERTER_CMD_ALTER = 80;
inline constexpr long TALERTER_CMD_DELETE = 90;

// The capability (tagent/sender.h) a configuration command's text (after its command word)
// needs, or -1 when it names no object type (the command then fails on its own).
int TALERTER_ConfigCapability(const char* text);
// command: TALERTER_CMD_*; text: what follows the command word. 0, or -1 with the reason on
// the status stack. who (may be NULL) names the sender in the log line of a change; admin
// says that the sender holds the admin capability. An action definition or event action
// whose data's program and path keys differ from its type's (alerter/action_authority.h) is
// written only for an administrator, and marked as theirs; from anyone else it is refused
// with "<KEY> of ... may be set only by an administrator".
int TALERTER_ConfigCommand(ALERTSTRUCT* alert, long command, const char* text, const char* who = nullptr,
                           bool admin = false);

// Users and attachments.
int TALERTER_RegisterUser(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender, const char* text);  // index or -1
TALERTER_USER* TALERTER_FindUser(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender);
int TALERTER_RemoveUser(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender);
int TALERTER_CreateAttachment(ALERTSTRUCT* alert, const char* objectName, int userIndex, const TMSG_TRIPLE* sender,
                              const char* options);  // handle or -1
int TALERTER_Attach(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender, const TMSG_TRIPLE* address, const TMSG_CMDID* cmdId,
                    int userIndex, const char* options);
int TALERTER_Detach(ALERTSTRUCT* alert, const TMSG_TRIPLE* sender, const TMSG_TRIPLE* address, const char* objectName,
                    int release);

// The messages and command words of users and attachments: RESOLVE and ATTACH (messages
// 200 and 140 too), DETACH (150) and RELEASE, SET, and NOW, SUSPEND and RESUME of objects.
// 1 when handled (answered), 0 when msg is none of them.
int TALERTER_HandleUserMessage(ALERTSTRUCT* alert, TIPC_MSG* msg, long command, const char* text);

// The synchronisation of one pass (once a second): BEGINSYNCH, the due ACTIVE and ACTIONS
// rows, ENDSYNCH. 0 or -1.
int TALERTER_Synchronize(ALERTSTRUCT* alert, int32_t now);
// Sends the event log's current row to every EVENTS attachment that is not suspended (its
// dictionary first when it never had a row). 0 or -1.
int TALERTER_DeliverEventLogRow(ALERTSTRUCT* alert, int32_t now);

// LIST: the dictionary and the result (plain allocations, free() them) for the object word
// and its argument. The number of rows, or -1 with the reason on the status stack.
long TALERTER_List(ALERTSTRUCT* alert, const char* objectWord, const char* argument, TDICT** dict,
                   unsigned* dictSize, TRESULT** result, unsigned* resultSize);
