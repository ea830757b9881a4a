// Which event handler an event goes to: the best of the handler keys whose object mask and
// event id match it, and that handler's event actions in sequence order.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "alerter/events.h"
#include "alerter_internal.h"
#include "config_internal.h"
#include "tsl/status.h"
#include "tsl/strings.h"

using talerter::Loc;

namespace {

// Finds the handler for an event by reading the handler keys from the configuration database,
// matching each against the event's object and id, and ranking those that match. The winning key
// is then split into mask and event id, which are used to load the handler and its actions.
// Nothing is kept between calls, so a changed key counts from the next event on. Results are 0 for
// success, -1 for a failure and -3 when there is nothing to find.
constexpr long kNameListMax = 32000;

// Empty parts are kept, so "A..B" gives three parts and an empty string gives one. The matching
// relies on this, since it compares the number of parts.
std::vector<std::string> SplitDots(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// The names of the keys under parent, sorted by order (1 ascending, 2 descending, case
// ignored). false on a failure of the database.
bool KeyNames(HCFG cfg, const std::string& parent, long order, std::vector<std::string>* out) {
  std::vector<char> names(kNameListMax + 2, '\0');
  const long got = TSL_CfgBldNameList(cfg, parent.c_str(), T_KEY, kNameListMax, names.data());
  // The code -3 means there are no names here: the result is true with nothing added, so callers
  // can tell an empty list from a failure.
  if (got < 0) return got == -3;
  TSL_SortStringList(names.data(), kNameListMax, order, 0);
  for (const char* n = names.data(); *n != '\0' && n < names.data() + kNameListMax; n += std::strlen(n) + 1)
    out->emplace_back(n);
  return true;
}

}  // namespace

// Compares part by part, so a "*" covers one part and does not reach across a dot: "A.*" matches
// "A.B" but not "A.B.C".
int TALERTER_MatchObjectMask(const char* name, const char* pattern) {
  if (name == nullptr || pattern == nullptr) return 0;
  const std::vector<std::string> a = SplitDots(name), b = SplitDots(pattern);
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (!TSL_FilenameMatchesPattern(a[i].c_str(), b[i].c_str(), 0)) return 0;
  return 1;
}

// Without an event id the mask alone names the key. After -1 the list may hold the actions read
// before the failing one, so it should be used only after 0.
int TALERTER_GetEventActions(ALERTSTRUCT* alert, const char* mask, const char* eventId,
                             std::vector<TALERTER_EVENTACTION>* actions) {
  if (alert == nullptr || mask == nullptr || actions == nullptr) return -1;
  actions->clear();
  std::string key = std::string(talerter::kEventActionsKey) + "/" + mask;
  if (eventId != nullptr) key += std::string(".") + eventId;
  std::vector<std::string> sequences;
  if (!KeyNames(alert->cfg, key + "/ACTIONS", 1, &sequences)) return -1;
  if (sequences.empty()) return -3;
  for (const std::string& seq : sequences) {
    TALERTER_EVENTACTION a{};
    const int r = TALERTER_GetEventAction(alert, mask, eventId, seq.c_str(), &a);
    if (r != 0) return -1;
    actions->push_back(a);
  }
  return 0;
}

int TALERTER_FindEventHandler(ALERTSTRUCT* alert, const TALERTER_EVENT* event, TALERTER_EVENTHANDLER* handler,
                              std::vector<TALERTER_EVENTACTION>* actions) {
  if (alert == nullptr || event == nullptr || handler == nullptr || actions == nullptr) return -1;
  std::vector<std::string> keys;
  if (!KeyNames(alert->cfg, talerter::kEventActionsKey, 2, &keys)) return -1;
  if (keys.empty()) return -3;
  // The object without its last part (the instance) when it has more than two parts.
  std::string object = event->objectName;
  const std::vector<std::string> parts = SplitDots(object);
  if (parts.size() > 2) object = object.substr(0, object.rfind('.'));
  // Object "A.B.C" with event id "X" becomes "A.B.X", and so does the two-part object "A.B".
  const std::string matchName = object + "." + event->eventId;

  // Points into keys, which must therefore stay unchanged until the winner has been split.
  const std::string* best = nullptr;
  size_t bestMask = 0, bestId = 0;
  int32_t bestPriority = 0;
  for (const std::string& key : keys) {
    const size_t dot = key.rfind('.');
    if (dot == std::string::npos) continue;
    if (!TALERTER_MatchObjectMask(matchName.c_str(), key.c_str())) continue;
    const int32_t priority =
        talerter::ReadLong(alert->cfg, std::string(talerter::kEventActionsKey) + "/" + key, "PRIORITY", 5);
    const size_t idLength = key.size() - dot - 1;
    // The lower priority number wins, then the longer event id, then the longer mask; on a full
    // tie the key met first stays. For "A.B.X" at equal priority, "A.B*.X" beats "A.*.X" because
    // its mask has 4 characters against 3. Wildcards count as characters too.
    if (best == nullptr || priority < bestPriority || (priority == bestPriority && idLength > bestId) ||
        (priority == bestPriority && idLength == bestId && dot > bestMask)) {
      best = &key;
      bestPriority = priority;
      bestId = idLength;
      bestMask = dot;
    }
  }
  if (best == nullptr) return -3;
  const std::string mask = best->substr(0, bestMask), id = best->substr(bestMask + 1);
  if (TALERTER_GetEventHandler(alert, mask.c_str(), id.c_str(), handler) != 0) {
    TSL_PushStatus(Loc(680, 10), -1, 0, "Event handler %s/%s not found", mask, id);
    return -1;
  }
  const int r = TALERTER_GetEventActions(alert, mask.c_str(), id.c_str(), actions);
  // A handler without actions is still a valid choice, so -3 ends in success with an empty list.
  if (r != 0 && r != -3) {
    TSL_PushStatus(Loc(680, 20), -1, 0, "Error retrieving Event actionlist %s/%s", mask, id);
    return -1;
  }
  return 0;
}
