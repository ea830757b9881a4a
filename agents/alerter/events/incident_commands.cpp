// The commands that users give incidents and actions: CLOSE, CANCEL, SUSPEND, RESUME, NOW.
#include <cstdlib>
#include <cstring>
#include <string>

#include "alerter/events.h"
#include "alerter_internal.h"
#include "tsl/status.h"
#include "tsl/strings.h"

using talerter::Loc;

namespace {

// Carries out a user's command on one incident or one queued action and replies to the sender.
// TALERTER_IncidentCommand reads the object word and the number, finds the target, then the
// sender's user entry, and hands the change to the state functions. Its paths end in Answer,
// except for the return of 1, which leaves the reply to the caller. An incident is changed in
// place, an action through a copy that is written back to the queue.
constexpr long kSuspend = 50, kResume = 60, kClose = 160, kCancel = 170;

// Takes the next blank-separated word and moves *p behind it, so repeated calls walk the text: "
// INCIDENT 12" gives "INCIDENT", then "12", then empty strings.
std::string Word(const char** p) {
  const char* s = *p != nullptr ? *p : "";
  while (*s == ' ' || *s == '\t') ++s;
  const char* e = s;
  while (*e != '\0' && *e != ' ' && *e != '\t') ++e;
  *p = e;
  return std::string(s, static_cast<size_t>(e - s));
}

// The user entry of the sender, or NULL; a user whose name did not resolve has no rights.
const TALERTER_USER* SenderUser(const ALERTSTRUCT* alert, TIPC_MSG* msg) {
  const TMSG_TRIPLE* from = TSESS_GetMessageFrom(msg);
  if (alert == nullptr || from == nullptr || from == reinterpret_cast<const TMSG_TRIPLE*>(-1)) return nullptr;
  // Only the first two address parts are compared. Entries with both at zero are passed over, and
  // the first match decides, even when its name is empty.
  for (const TALERTER_USER& u : alert->users)
    if ((u.address[0] != 0 || u.address[1] != 0) && u.address[0] == from->w[0] && u.address[1] == from->w[1])
      return u.name[0] != '\0' ? &u : nullptr;
  return nullptr;
}

// Sends the reply and turns the result into 0 or -1. On failure the status stack is the reply, so
// the cause must be pushed before the call.
int Answer(ALERTSTRUCT* alert, TIPC_MSG* msg, int result, long okLocation) {
  HTSESS session = alert != nullptr ? alert->session : nullptr;
  if (result == 0) {
    TSL_STATUS ok{};
    TSL_FillStatus(&ok, okLocation, 0, 0, "OK");
    TSESS_SendStatus(session, msg, &ok, nullptr);
    return 0;
  }
  TSESS_SendStatusStack(session, msg, nullptr, 0);
  TSL_PrintStatusToLog(alert != nullptr ? alert->log : nullptr, 7, 1);
  return -1;
}

}  // namespace

int TALERTER_IncidentCommand(ALERTSTRUCT* alert, TIPC_MSG* msg, long command, const char* rest) {
  const char* p = rest;
  const std::string object = Word(&p);
  const bool incident = TSL_strcmpi(object.c_str(), "INCIDENT") == 0;
  const bool action = TSL_strcmpi(object.c_str(), "ACTION") == 0;
  const long okLocation = command == kClose || command == kCancel ? Loc(30, 160) : Loc(30, 170);
  if (!incident && !action) {
    // Not answered, so that the caller can still try the command on other kinds of object.
    if (command != kClose && command != kCancel) return 1;
    TSL_PushStatus(Loc(30, 155), -1, 0, "  Invalid object to %s: %s",
                   std::string(command == kClose ? "close" : "cancel"), object);
    return Answer(alert, msg, -1, okLocation);
  }
  // A missing or non-numeric word gives 0, which TALERTER_FindIncident refuses.
  const long id = std::strtol(Word(&p).c_str(), nullptr, 10);
  if (alert == nullptr) return Answer(alert, msg, -1, okLocation);
  if (incident) {
    TALERTER_INCIDENT* i = TALERTER_FindIncident(alert, static_cast<int32_t>(id));
    if (i == nullptr) {
      TSL_PushStatus(Loc(600, 10), -1, 0, "Invalid Incident ID (%ld).", id);
      return Answer(alert, msg, -1, okLocation);
    }
    const TALERTER_USER* user = SenderUser(alert, msg);
    if (user == nullptr) {
      TSL_PushStatus(Loc(600, 20), -1, 0, "Unknown user trying to perform a command on incident %ld.", id);
      return Answer(alert, msg, -1, okLocation);
    }
    const char* name = user->name;
    int r = 0;
    if (command == kClose) r = CloseIncident(alert, i, name, 0, 1);
    if (command == kSuspend) r = TALERTER_SuspendIncident(alert, i, name);
    if (command == kResume) r = TALERTER_ResumeIncident(alert, i, name);
    return Answer(alert, msg, r, okLocation);
  }
  TSL_LLNODE* cursor = nullptr;
  TALERTER_ACTIONQ_ENTRY e{};
  TSL_LLNODE* node = nullptr;
  // On a match the loop leaves e and node on the same entry; the update below needs both.
  for (node = TSL_GetLLEntryEx(TSL_LL_FIRST, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor); node != nullptr;
       node = TSL_GetLLEntryEx(TSL_LL_NEXT, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor))
    if (e.actionId == id) break;
  if (node == nullptr) {
    TSL_PushStatus(Loc(630, 10), -1, 0, "Invalid Action ID (%ld)", id);
    return Answer(alert, msg, -1, okLocation);
  }
  const TALERTER_USER* user = SenderUser(alert, msg);
  if (user == nullptr) {
    TSL_PushStatus(Loc(630, 20), -1, 0, "Unknown user trying to perform a command on action %ld.", id);
    return Answer(alert, msg, -1, okLocation);
  }
  int r = 0;
  if (command == kCancel) r = TALERTER_CloseAction(alert, &e, TALERTER_CANCELLED, user->name);
  if (command == kSuspend) r = TALERTER_SuspendAction(&e);
  if (command == kResume) r = TALERTER_ResumeAction(&e);
  // The calls above changed only the copy e; without this the queue would keep the old state. It
  // is written whatever r is.
  TSL_UpdateLLEntry(alert->actionQueue, node, &e);
  return Answer(alert, msg, r, okLocation);
}
