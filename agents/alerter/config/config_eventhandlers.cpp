// Event handlers: ALERTER/EVENTACTIONS/<mask>.<event id>, and the sequence names of their
// event actions.
#include <cstring>

#include "config_internal.h"
#include "tsl/status.h"

using namespace talerter;

namespace {

// The mask and event id of a handler, from both arguments or from "<mask>.<event id>".
bool HandlerNames(const char* mask, const char* eventId, std::string* m, std::string* e, long function) {
  // With one argument the last dot divides the names: "a.b.7" is mask "a.b" and event id "7". A
  // text without a dot leaves the event id empty, which CheckName refuses.
  if (mask == nullptr) {
    TSL_PushStatus(Loc(function, 4), -1, 0, "No event handler named");
    return false;
  }
  if (eventId == nullptr) {
    SplitLast(mask, m, e);
  } else {
    *m = mask;
    *e = eventId;
  }
  return CheckName(m->c_str(), TALERTER_MASK_WIDTH, "event handler mask", Loc(function, 5)) &&
         CheckName(e->c_str(), TALERTER_EVENTID_WIDTH, "event id", Loc(function, 6));
}

}  // namespace

// Returns 0, -3 for an unknown handler, or -1. Once the names pass their checks they are in the
// record, even if the handler is then not found.
int TALERTER_GetEventHandler(ALERTSTRUCT* alert, const char* mask, const char* eventId, TALERTER_EVENTHANDLER* out) {
  if (out == nullptr) {
    TSL_PushStatus(Loc(125, 1), -1, 0, "No record to read an event handler into");
    return -1;
  }
  std::memset(out, 0, sizeof *out);
  std::string m, e;
  if (!CheckAlert(alert, Loc(125, 2)) || !HandlerNames(mask, eventId, &m, &e, 125)) return -1;
  CopyField(out->mask, m.c_str());
  CopyField(out->eventId, e.c_str());
  const std::string name = m + "." + e;
  // The reads below replace missing entries with defaults such as priority 5, so only this check
  // can show that a handler is absent.
  const int exists = KeyExists(alert->cfg, kEventActionsKey, name);
  if (exists == 0) {
    TSL_PushStatus(Loc(125, 10), -3, 0, "Event Handler %s not found", name);
    return -3;
  }
  if (exists < 0) {
    TSL_PushStatus(Loc(125, 20), -1, 0, "Could not read event handler %s", name);
    return -1;
  }
  const std::string key = std::string(kEventActionsKey) + "/" + name;
  out->priority = ReadLong(alert->cfg, key, "PRIORITY", 5);
  out->createEventLog = ReadLong(alert->cfg, key, "CREATEEVENTLOG", 1);
  out->createIncident = ReadLong(alert->cfg, key, "CREATEINCIDENT", 1);
  out->newIncOnDups = ReadLong(alert->cfg, key, "NEWINCONDUPS", 0);
  out->closeAfterLastAction = ReadLong(alert->cfg, key, "CLOSEAFTERLASSTACTION", 1);
  ReadString(alert->cfg, key, "REMOVETIME", out->removeTime, "5 minutes");
  std::vector<std::string> sequences;
  // A handler without an ACTIONS key makes the list call return -3, and the count keeps the 0 from
  // memset. The handler is returned whatever the list call gives.
  if (TALERTER_ListEventActionSequences(alert, m.c_str(), e.c_str(), &sequences) == 0)
    out->actionCount = static_cast<int32_t>(sequences.size());
  return 0;
}

// Creates the handler or updates its six settings. Nothing is cleared, so existing actions below
// the key stay, and actionCount is not stored because reading counts the actions anew.
int TALERTER_PutEventHandler(ALERTSTRUCT* alert, const TALERTER_EVENTHANDLER* handler) {
  if (handler == nullptr) {
    TSL_PushStatus(Loc(126, 1), -1, 0, "No event handler to write");
    return -1;
  }
  // One byte longer than the fields, so that a field without a terminator still ends before it is
  // checked.
  char mask[sizeof handler->mask + 1] = {};
  char eventId[sizeof handler->eventId + 1] = {};
  std::memcpy(mask, handler->mask, sizeof handler->mask);
  std::memcpy(eventId, handler->eventId, sizeof handler->eventId);
  std::string m, e;
  if (!CheckAlert(alert, Loc(126, 2)) || !HandlerNames(mask, eventId, &m, &e, 126)) return -1;
  const std::string name = m + "." + e;
  CfgChange change(alert->cfg, std::string(kEventActionsKey) + "/" + name);
  // The first failed write ends the chain. Undo then restores the settings already written or, for
  // a new handler, removes its key.
  if (!change.Long("PRIORITY", handler->priority) || !change.Long("CREATEEVENTLOG", handler->createEventLog) ||
      !change.Long("CREATEINCIDENT", handler->createIncident) || !change.Long("NEWINCONDUPS", handler->newIncOnDups) ||
      !change.Long("CLOSEAFTERLASSTACTION", handler->closeAfterLastAction) ||
      !change.Text("REMOVETIME", handler->removeTime, sizeof handler->removeTime)) {
    change.Undo();
    TSL_PushStatus(Loc(126, 10), -1, 0, "Could not write event handler %s; it was left as it was", name);
    return -1;
  }
  return 0;
}

int TALERTER_DeleteEventHandler(ALERTSTRUCT* alert, const char* mask, const char* eventId) {
  if (!CheckAlert(alert, Loc(127, 2))) return -1;
  std::string name;
  // A single name is used whole as the key, not split, so a key without a dot can be deleted too.
  // The summed widths fit the longest pair: for widths 10 and 5 that is 9 + 1 + 4 = 14 characters,
  // one below 15. CheckName also refuses a null mask.
  if (eventId == nullptr) {
    if (!CheckName(mask, TALERTER_MASK_WIDTH + TALERTER_EVENTID_WIDTH, "event handler", Loc(127, 5))) return -1;
    name = mask;
  } else {
    std::string m, e;
    if (!HandlerNames(mask, eventId, &m, &e, 127)) return -1;
    name = m + "." + e;
  }
  // The handler's actions are stored below this key and go with it.
  const long rc = DeleteKey(alert->cfg, kEventActionsKey, name);
  if (rc == -3) {
    TSL_PushStatus(Loc(127, 10), -3, 0, "Event Handler %s not found", name);
    return -3;
  }
  if (rc < 0) {
    TSL_PushStatus(Loc(127, 20), -1, 0, "Could not delete event handler %s", name);
    return -1;
  }
  return 0;
}

// Returns 0 with the names, -3 when there is no ACTIONS key, or -1. The -3 covers both an unknown
// handler and one that has no actions yet.
int TALERTER_ListEventActionSequences(ALERTSTRUCT* alert, const char* mask, const char* eventId,
                                      std::vector<std::string>* sequences) {
  std::string m, e;
  if (sequences == nullptr || !CheckAlert(alert, Loc(125, 30)) || !HandlerNames(mask, eventId, &m, &e, 125)) return -1;
  // Cleared only after the arguments passed, so a refused call leaves the caller's list as it was.
  sequences->clear();
  const std::string key = std::string(kEventActionsKey) + "/" + m + "." + e;
  const int exists = KeyExists(alert->cfg, key, "ACTIONS");
  if (exists <= 0) return exists == 0 ? -3 : -1;
  // The handler's event actions are the keys below ACTIONS, in the database's order.
  constexpr long kListBytes = 32000;
  std::vector<char> names(kListBytes + 1, '\0');
  const std::string actions = key + "/ACTIONS";
  // T_KEY limits the list to keys, so plain entries below ACTIONS are not taken for sequences.
  // Snapshot asks for the size first; this call offers a fixed amount of room.
  const long got = TSL_CfgBldNameList(alert->cfg, actions.c_str(), T_KEY, kListBytes, names.data());
  if (got < 0) return -1;
  // The names stand one after another, each ended by a zero, and an empty name ends the list: "1",
  // "2", "" gives two sequences.
  for (const char* n = names.data(); *n != '\0' && n < names.data() + kListBytes; n += std::strlen(n) + 1)
    sequences->emplace_back(n);
  return 0;
}
