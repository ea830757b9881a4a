// The system event log's source for the SYSTEMLOG action type.
#include "alerter/system_log.h"

#include <string>

#include "alerter/alerter.h"
#include "alerter_internal.h"
#include "tsl/status.h"
#include "twin/twin.h"

using talerter::Loc;

// Builds the message file's path from the current folder and registers the event source with it,
// each failing step leaving its own status location; *path is set before the registration and
// keeps the path even when that fails.
int TALERTER_PrepareSystemLog(TString* path) {
  if (!TWIN_isPlatformWindowsNT()) {
    TSL_PushStatus(Loc(650, 100), -1, 0,
                   "Tried to prepare System Event Log action type, but operating system is not Windows NT.");
    return -1;
  }
  char folder[1026] = {};
  if (TWIN_getCurrentDirectory(folder, 1025) != 0) {
    TSL_PushStatus(Loc(650, 200), -1, 0, "Could not get current directory.");
    return -1;
  }
  std::string file = folder;
  // A folder that already ends in a slash, as the root does, gets no second one: / gives
  // /VZKMSG.DLL.
  if (file.empty() || file.back() != '/') file += '/';
  file += TALERTER_MESSAGE_FILE;
  if (path == nullptr || TSTRING_assign_cstr(path, file.c_str()) != 0) {
    TSL_PushStatus(Loc(650, 400), -1, 0, "Error in making path to VZKMSG.DLL.");
    return -1;
  }
  if (TWIN_verifyEventLogSource(TALERTER_EVENT_SOURCE, file.c_str()) != 0) {
    TSL_PushStatus(Loc(650, 600), -1, 0,
                   "Error verifying eventlog source %s in the registry;  may not have access to modify registry.",
                   std::string(TALERTER_EVENT_SOURCE));
    return -1;
  }
  return 0;
}
