// The table of active incidents: opening, folding duplicates in, closing, suspending and
// resuming, and the walk over the queue entries of one incident.
#include <cstring>
#include <string>

#include "alerter/events.h"
#include "alerter_internal.h"
#include "config_internal.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"
#include "tsl/times.h"

using talerter::Loc;

namespace {

// Keeps the incident table, a vector whose slots are reused and in which id 0 marks a free one.
// TALERTER_AddIncident folds an event into an active incident or fills a free slot; closing,
// suspending and resuming then move the incident between OPEN, HOLD and CLOSED. These three use
// ForEachEntry to bring the incident's queue entries along, matched by incident id. A closed
// incident keeps its slot until it is wiped.
int32_t Now() { return static_cast<int32_t>(TSL_ClockNow()); }

// NULL and empty names are recorded as SYSTEM.
void SetName(char (&field)[64], const char* name) {
  talerter::CopyField(field, name != nullptr && *name != '\0' ? name : "SYSTEM");
}

// Calls fn(entry) for every queue entry of the incident; fn returns 1 to write the entry
// back, 2 to delete it, 0 to leave it.
template <class Fn>
void ForEachEntry(ALERTSTRUCT* alert, int32_t incidentId, Fn fn) {
  if (alert->actionQueue == nullptr) return;
  TSL_LLNODE* cursor = nullptr;
  // A copy of the queue entry: what fn changes in it is lost unless fn returns 1.
  TALERTER_ACTIONQ_ENTRY e{};
  for (TSL_LLNODE* node = TSL_GetLLEntryEx(TSL_LL_FIRST, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor);
       node != nullptr; node = TSL_GetLLEntryEx(TSL_LL_NEXT, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor)) {
    if (e.incidentId != incidentId) continue;
    const int what = fn(e);
    if (what == 1) TSL_UpdateLLEntry(alert->actionQueue, node, &e);
    if (what == 2) TSL_DeleteLLEntry(alert->actionQueue, node);
  }
}

}  // namespace

TALERTER_INCIDENT* TALERTER_FindIncident(ALERTSTRUCT* alert, int32_t id) {
  // Free slots have id 0, so without this test 0 would find one of them.
  if (alert == nullptr || id == 0) return nullptr;
  for (TALERTER_INCIDENT& i : alert->incidents)
    if (i.incidentId == id) return &i;
  return nullptr;
}

// Gives 1 for a new incident, 2 for a counted repeat, 3 for one closed by a reset and -1 for
// failure. Opening one can grow the vector, which makes incident pointers fetched earlier invalid.
int TALERTER_AddIncident(ALERTSTRUCT* alert, const TALERTER_EVENT* event, const TALERTER_EVENTHANDLER* handler,
                         TALERTER_INCIDENT** incident) {
  if (alert == nullptr || event == nullptr || handler == nullptr) return -1;
  for (TALERTER_INCIDENT& i : alert->incidents) {
    // A closed incident takes no more repeats, but one on hold does.
    if (i.incidentId == 0 || i.status == TALERTER_CLOSED) continue;
    // Events are the same when object, id and keys are equal, case included; the event text may
    // differ.
    if (std::strcmp(i.event.objectName, event->objectName) != 0 || std::strcmp(i.event.eventId, event->eventId) != 0 ||
        std::strcmp(i.event.eventKeys, event->eventKeys) != 0)
      continue;
    if (event->notifyType == TALERTER_NOTIFY_RESET) {
      CloseIncident(alert, &i, "SYSTEM", 0, 1);
      // The reset replaces the stored event, so the incident carries the reset's type and text
      // from here on.
      i.event = *event;
      if (incident != nullptr) *incident = &i;
      return 3;
    }
    // With newIncOnDups set the search runs on and, unless the event is a reset, ends in a new
    // incident.
    if (handler->newIncOnDups == 0) {
      ++i.repeatCount;
      i.lastTime = event->notifyTime;
      if (incident != nullptr) *incident = &i;
      return 2;
    }
  }
  TALERTER_INCIDENT* slot = nullptr;
  for (TALERTER_INCIDENT& i : alert->incidents)
    if (i.incidentId == 0) {
      slot = &i;
      break;
    }
  if (slot == nullptr) {
    try {
      alert->incidents.resize(alert->incidents.size() + 10);
    } catch (...) {
      TSL_PushStatus(Loc(180, 20), -1, 0, "Error resizing active incident queue");
      return -1;
    }
    // The first of the ten new slots: growing from 20 to 30 gives index 20.
    slot = &alert->incidents[alert->incidents.size() - 10];
  }
  *slot = TALERTER_INCIDENT{};
  slot->incidentId = TALERTER_NextIncidentId(alert);
  slot->event = *event;
  slot->priority = handler->priority;
  slot->closeAfterLastAction = handler->closeAfterLastAction;
  const long removeTime = TSL_ConvertTimeToSeconds(handler->removeTime, nullptr);
  slot->removeTime = static_cast<int32_t>(removeTime < 0 ? 0 : removeTime);
  slot->status = TALERTER_OPEN;
  slot->firstTime = slot->lastTime = event->notifyTime;
  TSL_LogWrite(alert->log, 2, "Incident %ld opened for %s, event %s", static_cast<long>(slot->incidentId),
               std::string(event->objectName), std::string(event->eventId));
  if (incident != nullptr) *incident = slot;
  return 1;
}

// A second close keeps the first closer and close time, yet still handles the queue entries and
// the deletion asked for.
int CloseIncident(ALERTSTRUCT* alert, TALERTER_INCIDENT* incident, const char* name, int deleteIt, int cancelActions) {
  if (incident == nullptr || alert == nullptr) {
    TSL_PushStatus(Loc(350, 10), -1, 0, "NULL Incident pointer passed to CloseIncident");
    return -1;
  }
  long cancelled = 0;
  if (cancelActions != 0) {
    ForEachEntry(alert, incident->incidentId, [&](TALERTER_ACTIONQ_ENTRY& e) {
      if (deleteIt != 0) return 2;
      // Entries that have ended keep their state and are not counted.
      if (e.status == TALERTER_COMPLETE || e.status == TALERTER_CANCELLED) return 0;
      e.status = TALERTER_CANCELLED;
      e.timeNextRun = 0;
      ++cancelled;
      return 1;
    });
    // Cancelled entries have ended: none is left to close the incident later.
    incident->queuedActions = 0;
  }
  if (incident->status != TALERTER_CLOSED) {
    incident->status = TALERTER_CLOSED;
    SetName(incident->closedBy, name);
    incident->closeTime = Now();
    // Whoever suspended or resumed the incident stays its responder; otherwise the closer is
    // recorded.
    if (incident->respondedBy[0] == '\0') SetName(incident->respondedBy, name);
    TSL_LogWrite(alert->log, 2, "Incident %ld closed by %s; %ld queued actions cancelled",
                 static_cast<long>(incident->incidentId), std::string(incident->closedBy), cancelled);
  }
  // Comes last, because it wipes the id and names used above and frees the slot for
  // TALERTER_AddIncident.
  if (deleteIt != 0) *incident = TALERTER_INCIDENT{};
  return 0;
}

int TALERTER_SuspendIncident(ALERTSTRUCT* alert, TALERTER_INCIDENT* incident, const char* name) {
  if (alert == nullptr || incident == nullptr) return -1;
  if (incident->status == TALERTER_CLOSED) {
    TSL_PushStatus(Loc(610, 10), -1, 0, "Incident %ld cannot be suspended; it is closed.\n",
                   static_cast<long>(incident->incidentId));
    return -1;
  }
  // Already on hold: the recorded responder and time stay.
  if (incident->status == TALERTER_HOLD) return 0;
  ForEachEntry(alert, incident->incidentId, [&](TALERTER_ACTIONQ_ENTRY& e) {
    if (e.status == TALERTER_HOLD || e.status == TALERTER_COMPLETE || e.status == TALERTER_CANCELLED) return 0;
    // One failing action does not stop the others: a status is pushed, the entry is written back
    // and the incident still goes on hold.
    if (TALERTER_SuspendAction(&e) != 0)
      TSL_PushStatus(Loc(610, 50), -1, 0, "Action %ld could not be suspended when incident %ld was suspended.\n",
                     static_cast<long>(e.actionId), static_cast<long>(incident->incidentId));
    return 1;
  });
  incident->status = TALERTER_HOLD;
  SetName(incident->respondedBy, name);
  incident->respondedTime = Now();
  return 0;
}

int TALERTER_ResumeIncident(ALERTSTRUCT* alert, TALERTER_INCIDENT* incident, const char* name) {
  if (alert == nullptr || incident == nullptr) return -1;
  if (incident->status != TALERTER_HOLD) return 0;
  ForEachEntry(alert, incident->incidentId, [&](TALERTER_ACTIONQ_ENTRY& e) {
    // Any held entry of the incident is resumed, also one that was suspended on its own.
    if (e.status != TALERTER_HOLD) return 0;
    if (TALERTER_ResumeAction(&e) != 0)
      TSL_PushStatus(Loc(620, 50), -1, 0, "Action %ld could not be resumed when incident %ld was resumed.\n",
                     static_cast<long>(e.actionId), static_cast<long>(incident->incidentId));
    return 1;
  });
  incident->status = TALERTER_OPEN;
  SetName(incident->respondedBy, name);
  incident->respondedTime = Now();
  return 0;
}

// Gives copies, so changes to them do not reach the queue; without a queue the list is empty.
std::vector<TALERTER_ACTIONQ_ENTRY> TALERTER_QueuedActions(ALERTSTRUCT* alert) {
  std::vector<TALERTER_ACTIONQ_ENTRY> out;
  if (alert == nullptr || alert->actionQueue == nullptr) return out;
  TSL_LLNODE* cursor = nullptr;
  TALERTER_ACTIONQ_ENTRY e{};
  for (TSL_LLNODE* node = TSL_GetLLEntryEx(TSL_LL_FIRST, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor);
       node != nullptr; node = TSL_GetLLEntryEx(TSL_LL_NEXT, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor))
    out.push_back(e);
  return out;
}
