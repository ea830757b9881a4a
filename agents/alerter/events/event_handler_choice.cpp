// Which event handler an event goes to: the best of the handler keys whose object mask and
// event id match it, and that handler's event actions in sequence order.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "alerter/events.h"
#include "alerter_internal.h"
#include "config_internal.h"
#include "tsl/status.h"
#include "tsl/strings.h"

using talerter::Loc;

namespace {

constexpr long kNameListMax = 32000;
constexpr long kNameListLimit = 64L << 20;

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
// ignored). false on a failure of the database. A list that does not fit is read again
// into a larger buffer: a key left out would be a handler never chosen.
bool KeyNames(HCFG cfg, const std::string& parent, long order, std::vector<std::string>* out) {
  for (long room = kNameListMax;; room *= 2) {
    std::vector<char> names(static_cast<size_t>(room) + 2, '\0');
    const long got = TSL_CfgBldNameList(cfg, parent.c_str(), T_KEY, room, names.data());
    if (got < 0) return got == -3;
    if (got > room) {
      if (room >= kNameListLimit) {
        TSL_PushStatus(Loc(680, 30), -1, 0, "The key names under %s do not fit in %ld bytes", parent, room);
        return false;
      }
      continue;
    }
    TSL_SortStringList(names.data(), room, order, 0);
    for (const char* n = names.data(); *n != '\0' && n < names.data() + room; n += std::strlen(n) + 1)
      out->emplace_back(n);
    return true;
  }
}

std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

bool PartsMatch(const std::vector<std::string>& name, const std::vector<std::string>& pattern) {
  if (name.size() != pattern.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (!TSL_FilenameMatchesPattern(name[i].c_str(), pattern[i].c_str(), 0)) return false;
  return true;
}

}  // namespace

// The handler keys in the order of choice (names descending), each with its parts and
// PRIORITY, and the handlers read since. Kept while the database's change counter stays:
// reading a thousand keys, or a handler and its actions entry by entry, costs more than
// all the rest of an event. A change by a command or by another process shows at the
// next event.
struct TALERTER_HANDLERKEYS {
  struct Key {
    std::string name;
    std::vector<std::string> parts;
    size_t dot = 0;  // of the event id
    int32_t priority = 5;
  };
  // The handlers chosen since, with their event actions.
  struct Chosen {
    TALERTER_EVENTHANDLER handler{};
    std::vector<TALERTER_EVENTACTION> actions;
  };
  bool known = false;
  uint32_t counter = 0;
  std::vector<Key> keys;
  // Which keys can match an event, by the last part of its name (the event id's): those
  // whose last part is plain text under that text in upper case, the others (with "*", "?"
  // or an escape) in wild. Positions in keys, ascending, so that the keys are still tried
  // in the order of choice.
  std::unordered_map<std::string, std::vector<size_t>> byLastPart;
  std::vector<size_t> wild;
  std::unordered_map<std::string, Chosen> chosen;
};

namespace {

// The handler keys as the database holds them now; nullptr on a failure of the database.
const TALERTER_HANDLERKEYS* HandlerKeys(ALERTSTRUCT* alert) {
  if (!alert->handlerKeys) alert->handlerKeys = std::make_shared<TALERTER_HANDLERKEYS>();
  TALERTER_HANDLERKEYS& c = *alert->handlerKeys;
  // The counter is read before the keys: a change made while they are read shows at the
  // next event as a new counter.
  uint32_t counter = 0;
  const bool counted = TSL_CfgChangeCounter(alert->cfg, &counter) == 0;
  if (counted && c.known && c.counter == counter) return &c;
  c.known = false;
  c.keys.clear();
  c.chosen.clear();
  c.byLastPart.clear();
  c.wild.clear();
  std::vector<std::string> names;
  if (!KeyNames(alert->cfg, talerter::kEventActionsKey, 2, &names)) return nullptr;
  for (std::string& name : names) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    TALERTER_HANDLERKEYS::Key k;
    k.priority = talerter::ReadLong(alert->cfg, std::string(talerter::kEventActionsKey) + "/" + name, "PRIORITY", 5);
    k.parts = SplitDots(name);
    k.dot = dot;
    k.name = std::move(name);
    const std::string& last = k.parts.back();
    if (last.find_first_of("*?\\") == std::string::npos) {
      c.byLastPart[Upper(last)].push_back(c.keys.size());
    } else {
      c.wild.push_back(c.keys.size());
    }
    c.keys.push_back(std::move(k));
  }
  c.known = counted;
  c.counter = counter;
  return &c;
}

}  // namespace

int TALERTER_MatchObjectMask(const char* name, const char* pattern) {
  if (name == nullptr || pattern == nullptr) return 0;
  return PartsMatch(SplitDots(name), SplitDots(pattern)) ? 1 : 0;
}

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
  const TALERTER_HANDLERKEYS* keys = HandlerKeys(alert);
  if (keys == nullptr) return -1;
  if (keys->keys.empty()) return -3;
  // The object without its last part (the instance) when it has more than two parts.
  std::string object = event->objectName;
  const std::vector<std::string> parts = SplitDots(object);
  if (parts.size() > 2) object = object.substr(0, object.rfind('.'));
  const std::vector<std::string> matchName = SplitDots(object + "." + event->eventId);

  const std::string* best = nullptr;
  size_t bestMask = 0, bestId = 0;
  int32_t bestPriority = 0;
  // The keys whose last part can match, in their order: a plain last part matches only the
  // same text (case ignored), so the others need not be tried.
  static const std::vector<size_t> kNone;
  const auto plain = keys->byLastPart.find(Upper(matchName.back()));
  const std::vector<size_t>& same = plain != keys->byLastPart.end() ? plain->second : kNone;
  std::vector<size_t> candidates;
  candidates.reserve(same.size() + keys->wild.size());
  std::merge(same.begin(), same.end(), keys->wild.begin(), keys->wild.end(), std::back_inserter(candidates));
  for (const size_t at : candidates) {
    const TALERTER_HANDLERKEYS::Key& key = keys->keys[at];
    if (!PartsMatch(matchName, key.parts)) continue;
    const size_t dot = key.dot;
    const int32_t priority = key.priority;
    const size_t idLength = key.name.size() - dot - 1;
    if (best == nullptr || priority < bestPriority || (priority == bestPriority && idLength > bestId) ||
        (priority == bestPriority && idLength == bestId && dot > bestMask)) {
      best = &key.name;
      bestPriority = priority;
      bestId = idLength;
      bestMask = dot;
    }
  }
  if (best == nullptr) return -3;
  if (keys->known) {
    const auto known = keys->chosen.find(*best);
    if (known != keys->chosen.end()) {
      *handler = known->second.handler;
      *actions = known->second.actions;
      return 0;
    }
  }
  const std::string name = *best;
  const std::string mask = name.substr(0, bestMask), id = name.substr(bestMask + 1);
  if (TALERTER_GetEventHandler(alert, mask.c_str(), id.c_str(), handler) != 0) {
    TSL_PushStatus(Loc(680, 10), -1, 0, "Event handler %s/%s not found", mask, id);
    return -1;
  }
  const int r = TALERTER_GetEventActions(alert, mask.c_str(), id.c_str(), actions);
  if (r != 0 && r != -3) {
    TSL_PushStatus(Loc(680, 20), -1, 0, "Error retrieving Event actionlist %s/%s", mask, id);
    return -1;
  }
  if (keys->known) alert->handlerKeys->chosen[name] = TALERTER_HANDLERKEYS::Chosen{*handler, *actions};
  return 0;
}
