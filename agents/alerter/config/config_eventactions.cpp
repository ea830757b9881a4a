// Event actions: ALERTER/EVENTACTIONS/<mask>.<event id>/ACTIONS/<sequence>.
#include <cstring>

#include "config_internal.h"
#include "tsl/status.h"

using namespace talerter;

namespace {

// For mask "m", event id "e" and sequence "1", Handler gives "m.e" and Parent the ACTIONS key
// below it, where "1" is the action's own key.
struct ActionNames {
  std::string mask, eventId, sequence;
  std::string Handler() const { return mask + "." + eventId; }
  std::string Parent() const { return std::string(kEventActionsKey) + "/" + Handler() + "/ACTIONS"; }
};

// Either all three names, or the first alone as "<mask>.<event id>.<sequence>".
bool Names(const char* mask, const char* eventId, const char* sequence, ActionNames* out, long function) {
  // The comparison refuses a call that gives just one of event id and sequence.
  if (mask == nullptr || (eventId == nullptr) != (sequence == nullptr)) {
    TSL_PushStatus(Loc(function, 4), -1, 0, "An event action is named by its mask, event id and sequence");
    return false;
  }
  if (eventId == nullptr) {
    // Splits from the right, so in this form only the mask can hold dots: "a.b.7.1" gives sequence
    // "1", event id "7" and mask "a.b". With "a.1" the event id comes out empty and is refused
    // below.
    std::string rest;
    SplitLast(mask, &rest, &out->sequence);
    SplitLast(rest, &out->mask, &out->eventId);
  } else {
    out->mask = mask;
    out->eventId = eventId;
    out->sequence = sequence;
  }
  return CheckName(out->mask.c_str(), TALERTER_MASK_WIDTH, "event handler mask", Loc(function, 5)) &&
         CheckName(out->eventId.c_str(), TALERTER_EVENTID_WIDTH, "event id", Loc(function, 6)) &&
         CheckName(out->sequence.c_str(), TALERTER_SEQUENCE_WIDTH, "event action sequence", Loc(function, 7));
}

}  // namespace

// Returns 0, -3 when there is no such action, or -1. The record is zeroed first, so after a
// failure it holds no leftovers from an earlier use.
int TALERTER_GetEventAction(ALERTSTRUCT* alert, const char* mask, const char* eventId, const char* sequence,
                            TALERTER_EVENTACTION* out) {
  if (out == nullptr) {
    TSL_PushStatus(Loc(110, 1), -1, 0, "No record to read an event action into");
    return -1;
  }
  std::memset(out, 0, sizeof *out);
  ActionNames n;
  if (!CheckAlert(alert, Loc(110, 2)) || !Names(mask, eventId, sequence, &n, 110)) return -1;
  CopyField(out->mask, n.mask.c_str());
  CopyField(out->eventId, n.eventId.c_str());
  CopyField(out->sequence, n.sequence.c_str());
  const std::string parent = n.Parent();
  // ReadLong and ReadString turn missing entries into defaults, so without this check an absent
  // action would read as a real one.
  const int exists = KeyExists(alert->cfg, parent, n.sequence);
  if (exists == 0) {
    TSL_PushStatus(Loc(110, 10), -3, 0, "Event Action %s, %s, %s not found", n.mask, n.eventId, n.sequence);
    return -3;
  }
  if (exists < 0) return -1;
  const std::string key = parent + "/" + n.sequence;
  out->useTemplate = ReadLong(alert->cfg, key, "USETEMPLATE", 0);
  if (out->useTemplate != 0) {
    // The definition is read now, so that its later changes reach this action. An action
    // whose template cannot be read is reported and kept: reading never deletes.
    char templ[TALERTER_NAME_WIDTH] = {};
    // A template that is unnamed, missing or unreadable gives -1 and not -3, since the action
    // itself does exist.
    if (ReadRequiredString(alert->cfg, key, "TEMPLATE", templ, sizeof templ) != 0 || templ[0] == '\0' ||
        TALERTER_GetActionDef(alert, templ, &out->def) != 0) {
      TSL_PushStatus(Loc(110, 20), -1, 0, "Event Action %s, %s, %s has corrupt config info", n.mask, n.eventId,
                     n.sequence);
      return -1;
    }
    return 0;
  }
  // Here the template name is only information and is not followed. TYPE is read separately
  // because ReadActionEntries leaves it out.
  ReadString(alert->cfg, key, "TEMPLATE", out->def.name, "");
  ReadString(alert->cfg, key, "TYPE", out->def.type, "");
  ReadActionEntries(alert->cfg, key, &out->def);
  return 0;
}

int TALERTER_PutEventAction(ALERTSTRUCT* alert, const TALERTER_EVENTACTION* action) {
  if (action == nullptr) {
    TSL_PushStatus(Loc(120, 1), -1, 0, "No event action to write");
    return -1;
  }
  // The extra zero byte ends a field that is filled to its last byte, which CheckName can then
  // measure. The arrays are never null, so Names takes the three-name form and reports an empty
  // event id or sequence.
  char mask[sizeof action->mask + 1] = {};
  char eventId[sizeof action->eventId + 1] = {};
  char sequence[sizeof action->sequence + 1] = {};
  std::memcpy(mask, action->mask, sizeof action->mask);
  std::memcpy(eventId, action->eventId, sizeof action->eventId);
  std::memcpy(sequence, action->sequence, sizeof action->sequence);
  ActionNames n;
  if (!CheckAlert(alert, Loc(120, 2)) || !Names(mask, eventId, sequence, &n, 120)) return -1;
  // Writing below an absent handler would create its key as a side effect, giving a handler with
  // none of its own settings.
  const int handler = KeyExists(alert->cfg, kEventActionsKey, n.Handler());
  if (handler == 0) {
    TSL_PushStatus(Loc(120, 10), -3, 0, "Cannot create an action for a nonexistent event handler: %s", n.Handler());
    return -3;
  }
  if (handler < 0) return -1;
  CfgChange change(alert->cfg, n.Parent() + "/" + n.sequence);
  bool written = false;
  // Clear comes first in this branch, so that entries of an earlier full definition do not stay
  // beside the template's name. The other branch overwrites entries in place. In both, the first
  // failed step skips the rest.
  if (action->useTemplate != 0) {
    // Only the template's name is kept: the definition is read whenever the action is.
    written = change.Clear() && change.Long("USETEMPLATE", action->useTemplate) &&
              change.Text("TEMPLATE", action->def.name, sizeof action->def.name);
  } else {
    written = change.Long("USETEMPLATE", 0) && change.Text("TEMPLATE", action->def.name, sizeof action->def.name) &&
              WriteActionEntries(change, &action->def);
  }
  // Undo is needed even if a late step failed, because the ones before it are already in the
  // database.
  if (!written) {
    change.Undo();
    TSL_PushStatus(Loc(120, 20), -1, 0, "Could not write event action %s, %s, %s; it was left as it was", n.mask,
                   n.eventId, n.sequence);
    return -1;
  }
  return 0;
}

// Removes the action's own key only; the handler and its other actions stay. No KeyExists call is
// needed, as DeleteKey tells a missing key from a failure.
int TALERTER_DeleteEventAction(ALERTSTRUCT* alert, const char* mask, const char* eventId, const char* sequence) {
  ActionNames n;
  if (!CheckAlert(alert, Loc(121, 2)) || !Names(mask, eventId, sequence, &n, 121)) return -1;
  const long rc = DeleteKey(alert->cfg, n.Parent(), n.sequence);
  if (rc == -3) {
    TSL_PushStatus(Loc(121, 10), -3, 0, "Event Action %s, %s, %s not found", n.mask, n.eventId, n.sequence);
    return -3;
  }
  if (rc < 0) {
    TSL_PushStatus(Loc(121, 20), -1, 0, "Could not delete event action %s, %s, %s", n.mask, n.eventId, n.sequence);
    return -1;
  }
  return 0;
}
