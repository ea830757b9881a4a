#pragma once
// The system event log of the SYSTEMLOG action type: its source "Zelko Varnosk Server"
// registered with the event-log layer (agents/common/netuser, twin.h) once at start-up.
// The message file named in the registration has no counterpart here: an event's one
// insertion string is its whole message.
// Status locations: module 12, function 650.
#include "tsl/tstring.h"

inline constexpr const char* TALERTER_EVENT_SOURCE = "Zelko Varnosk Server";
inline constexpr const char* TALERTER_MESSAGE_FILE = "VZKMSG.DLL";

// Registers the source with the message file's path in the current folder, which *path
// receives. 0, or -1 with the reason on the status stack.
int TALERTER_PrepareSystemLog(TString* path);
