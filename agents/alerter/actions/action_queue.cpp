// Queueing an incident's event actions: whether one runs now (RUNWHEN and its condition
// lists), and the binding of its data and message text to the event, the incident and the
// user parameters.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "alerter/action_authority.h"
#include "alerter/action_data.h"
#include "alerter/events.h"
#include "alerter/mail_input_lines.h"
#include "alerter_internal.h"
#include "config_internal.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/parms.h"
#include "tsl/scrambler.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/times.h"

using talerter::Loc;

namespace {

struct ParmFree {
  void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
};
using ParmPtr = std::unique_ptr<TPARMLIST, ParmFree>;
struct CondFree {
  void operator()(TCONDLIST* p) const { TCONDLIST_destroy(p); }
};
using CondPtr = std::unique_ptr<TCONDLIST, CondFree>;

constexpr size_t kDataMax = 1023;
constexpr size_t kMessageMax = 255;

// A user parameter's value as a bound of wday or min, read as the console writes windows:
// a plain number as ever, a weekday word (MONDAY ... SUNDAY, any case; Sunday 0) for wday, a
// time of day for min ("hh:mm": an hour part of digits, also none, from 0 to 23, ":" and two
// minute digits up to 59). Blanks, tabs and line breaks around it do not count. False, with
// why, for any other value: a bound that means nothing fails its condition, never reads as 0.
bool ParameterBound(bool weekday, const std::string& raw, int32_t* out, std::string* why) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0, e = raw.size();
  while (b < e && blank(raw[b])) ++b;
  while (e > b && blank(raw[e - 1])) --e;
  const std::string v = raw.substr(b, e - b);
  const auto digits = [](const std::string& t, size_t from, size_t to) {
    return std::all_of(t.begin() + static_cast<long>(from), t.begin() + static_cast<long>(to),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  const size_t sign = !v.empty() && (v[0] == '-' || v[0] == '+') ? 1 : 0;
  if (v.size() > sign && digits(v, sign, v.size())) {
    errno = 0;
    const long n = std::strtol(v.c_str(), nullptr, 10);
    if (errno == 0 && n >= INT32_MIN && n <= INT32_MAX) {
      *out = static_cast<int32_t>(n);
      return true;
    }
    *why = "out of range";
    return false;
  }
  if (weekday) {
    static const char* const kDays[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
    for (int32_t d = 0; d < 7; ++d)
      if (TSL_strcmpi(v.c_str(), kDays[d]) == 0) {
        *out = d;
        return true;
      }
    *why = "no weekday (SUNDAY to SATURDAY) or number";
    return false;
  }
  const size_t colon = v.find(':');
  if (colon != std::string::npos && v.size() - colon == 3 && digits(v, 0, colon) && digits(v, colon + 1, v.size())) {
    long hour = 0;
    for (size_t i = 0; i < colon && hour <= 23; ++i) hour = hour * 10 + (v[i] - '0');
    const int minute = (v[colon + 1] - '0') * 10 + (v[colon + 2] - '0');
    if (hour <= 23 && minute <= 59) {
      *out = static_cast<int32_t>(hour * 60 + minute);
      return true;
    }
    *why = "out of range";
    return false;
  }
  *why = "no time of day (hh:mm) or number";
  return false;
}

std::string Time24(int32_t seconds) {
  const std::time_t t = seconds;
  std::tm local{};
  char text[32] = {};
  if (localtime_r(&t, &local) == nullptr || asctime_r(&local, text) == nullptr) return {};
  return std::string(text, strnlen(text, 24));
}

bool IsPlaceholderName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_') return false;
  return true;
}

// Where the values of placeholders come from, in the order asked.
struct Sources {
  ALERTSTRUCT* alert;
  const TALERTER_INCIDENT* incident;
  const TALERTER_ACTIONQ_ENTRY* entry;
  const TPARMLIST* eventKeys;
  const TPARMLIST* actionData;  // for the message text only
};

// 1 found, 0 not a placeholder of any source.
int Lookup(const Sources& s, const std::string& name, std::string* value) {
  char buf[1025];
  for (const TPARMLIST* list : {s.eventKeys, s.actionData}) {
    if (list != nullptr && TSL_ParmGetValue(name.c_str(), buf, const_cast<TPARMLIST*>(list), sizeof buf) >= 0) {
      *value = buf;
      return 1;
    }
  }
  return TALERTER_BindVariable(s.alert, s.incident, s.entry, name.c_str(), value) == 0 ? 1 : 0;
}

// Fills the @NAME@ placeholders of in, in one pass: a filled-in value is never read for
// placeholders again. Between "@"s only names of letters, digits and "_" are placeholders
// (so that mail addresses stay text). false (with the name in *unknown) when a placeholder
// has no value. inserted marks, per output character, whether it came from a value.
bool FillOnce(const Sources& s, const std::string& in, std::string* out, std::string* unknown,
              std::vector<bool>* inserted) {
  out->clear();
  if (inserted != nullptr) inserted->clear();
  size_t i = 0;
  while (i < in.size()) {
    const size_t close = in[i] == '@' ? in.find('@', i + 1) : std::string::npos;
    if (close != std::string::npos && IsPlaceholderName(in.substr(i + 1, close - i - 1))) {
      const std::string name = in.substr(i + 1, close - i - 1);
      std::string value;
      if (Lookup(s, name, &value) == 0) {
        *unknown = name;
        return false;
      }
      *out += value;
      if (inserted != nullptr) inserted->insert(inserted->end(), value.size(), true);
      i = close + 1;
      continue;
    }
    *out += in[i++];
    if (inserted != nullptr) inserted->push_back(false);
  }
  return true;
}

// The action data with each value filled and written back between braces. A filled-in
// text that would end its braces early, or leave them or its quotes open, has its braces
// and double quotes turned into "(", ")" and "'": an event's text stays inside its value.
// The values of an EMAIL action's data (mail) reach the mail sender's input, where a line
// that a filled-in text begins must not read as a header line or the message's end.
bool BindData(const Sources& s, const char* data, bool mail, std::string* out) {
  std::string text = data;
  text.push_back('\0');
  TSL_StripCurlyBraces(text.data());
  text.resize(std::strlen(text.c_str()));
  ParmPtr list(TSL_ParmAlloc(text.c_str()));
  if (!list) {
    TSL_PushStatus(Loc(200, 30), -1, 0, "Error, binding user parms to action data");
    return false;
  }
  out->clear();
  char name[TSL_PARM_NAME_MAX + 1];
  std::vector<char> value(1025);
  for (long p = 0; p < TSL_ParmGetParmCount(list.get()); ++p) {
    TSL_ParmGetParmName(list.get(), p, name, sizeof name);
    if (!out->empty()) *out += ';';
    *out += name;
    *out += '=';
    const long values = TSL_ParmGetValCountByIdx(list.get(), p);
    // A command line is split into words before its placeholders are filled, when the
    // action runs, so that each filled-in value stays one argument.
    const bool commandLine = TSL_strcmpi(name, "CMDLINE") == 0;
    for (long v = 0; v < values; ++v) {
      TSL_ParmGetValByIdx(list.get(), p, v, value.data(), static_cast<long>(value.size()));
      std::string filled, unknown;
      std::vector<bool> inserted;
      if (commandLine) {
        filled = value.data();
        inserted.assign(filled.size(), false);
      } else if (!FillOnce(s, value.data(), &filled, &unknown, &inserted)) {
        TSL_PushStatus(Loc(200, 31), -1, 0, "Error, binding action data: no value for @%s@", unknown);
        return false;
      } else if (mail) {
        TALERTER_KeepMailLinesBody(&filled, &inserted);
      }
      if (!TSL_ParmValueFitsBraces(filled.c_str())) {
        for (size_t k = 0; k < filled.size(); ++k) {
          if (!inserted[k]) continue;
          if (filled[k] == '{') filled[k] = '(';
          if (filled[k] == '}') filled[k] = ')';
          if (filled[k] == '"') filled[k] = '\'';
        }
      }
      if (v > 0) *out += ',';
      *out += '{' + filled + '}';
    }
  }
  if (out->size() > kDataMax) out->resize(kDataMax);
  return true;
}

template <size_t N>
void Copy(char (&field)[N], const std::string& text) {
  talerter::CopyField(field, text.c_str());
}

int32_t Seconds(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  const long s = TSL_ConvertTimeToSeconds(text, nullptr);
  return static_cast<int32_t>(s < 0 ? 0 : s);
}

// Whether the action may run as its definition says: false (logged once per definition, key
// and value) when its program or path keys differ from its type's and no administrator wrote it.
bool ProgramKeysAllowed(ALERTSTRUCT* alert, const TALERTER_EVENTACTION& action) {
  std::string key, type;
  if (TALERTER_ProgramKeysDiffer(alert, &action.def, &key, &type) != 1) return true;
  const std::string which = action.useTemplate != 0
                                ? "Action definition " + std::string(action.def.name)
                                : "Event action " + std::string(action.mask) + "." + action.eventId + "." + action.sequence;
  if (alert->refusedDefinitions.insert(which + " " + key + " " + std::string(action.def.data)).second)
    TSL_LogWrite(alert->log, 1,
                 "%s is not run: its %s differs from action type %s's and no administrator saved it; an "
                 "administrator may look at it and save it again",
                 which, key, type);
  return false;
}

}  // namespace

long TALERTER_BindVariable(ALERTSTRUCT* alert, const TALERTER_INCIDENT* incident, const TALERTER_ACTIONQ_ENTRY* entry,
                           const char* name, std::string* value) {
  if (name == nullptr || value == nullptr) return -1;
  auto is = [name](const char* n) { return TSL_strcmpi(name, n) == 0; };
  const TALERTER_EVENT* e = incident != nullptr ? &incident->event : nullptr;
  if (is("INC_ID") && incident != nullptr) {
    *value = std::to_string(incident->incidentId);
  } else if (is("ACTION_ID") && entry != nullptr) {
    *value = std::to_string(entry->actionId);
  } else if ((is("EVENT_TIME") || is("INC_FIRST") || is("INC_LAST")) && e != nullptr) {
    *value = Time24(e->notifyTime);
  } else if (is("EVENT_OBJECT") && e != nullptr) {
    *value = e->objectName;
  } else if (is("EVENT_ID") && e != nullptr) {
    *value = e->eventId;
  } else if (is("EVENT_KEYS") && e != nullptr) {
    *value = e->eventKeys;
  } else if (is("EVENT_TEXT") && e != nullptr) {
    *value = e->eventText;
  } else if (is("INC_STATUS") && incident != nullptr) {
    *value = std::to_string(incident->status);
  } else if (is("INC_REPEATCOUNT") && incident != nullptr) {
    *value = std::to_string(incident->repeatCount);
  } else if (is("INC_CLOSEDBY") && incident != nullptr) {
    *value = incident->closedBy;
  } else if (is("INC_RESPONDEDBY") && incident != nullptr) {
    *value = incident->respondedBy;
  } else {
    TALERTER_PARAMETER p{};
    if (alert == nullptr || TALERTER_GetParameter(alert, name, &p) != 0) return -1;
    *value = p.value;
  }
  return 0;
}

int TALERTER_EvaluateCondition(const char* name, long op, TCONDVALUEREC value, long type, intptr_t word1, intptr_t) {
  const auto* state = reinterpret_cast<const TALERTER_CONDSTATE*>(word1);
  if (state == nullptr) {
    TSL_PushStatus(Loc(670, 50), -1, 0, "Invalid arguments. %p", static_cast<const void*>(state));
    return 0;
  }
  if (type == TCOND_TYPE_STRING) {
    if (TSL_strcmpi(name, "state") != 0) {
      TSL_PushStatus(Loc(670, 200), -1, 0, "Invalid variable name %s for condition evaluation.", std::string(name));
      return 0;
    }
    const char* word = state->notifyType == 1 ? "std" : state->notifyType == 2 ? "set"
                       : state->notifyType == 3 ? "reset" : nullptr;
    if (word == nullptr) return 0;
    const bool equal = TSL_strcmpi(value.start.data.text, word) == 0;
    return (op == TCOND_OP_NE ? !equal : equal) ? 1 : 0;
  }
  if (type != TCOND_TYPE_INT) {
    TSL_PushStatus(Loc(670, 900), -1, 0, "Invalid variable type %d for condition evaluation.", static_cast<int>(type));
    return 0;
  }
  int32_t have = 0;
  if (TSL_strcmpi(name, "wday") == 0) {
    have = state->weekday;
  } else if (TSL_strcmpi(name, "min") == 0) {
    have = state->minute;
  } else {
    TSL_PushStatus(Loc(670, 500), -1, 0, "Invalid variable name %s for condition evaluation.", std::string(name));
    return 0;
  }
  const bool weekday = TSL_strcmpi(name, "wday") == 0;
  auto bound = [&](const TCONDVALUE& v, long parmSite, long typeSite, const char* typeText, int32_t* out) {
    if (v.kind == TCOND_KIND_NUMBER) {
      *out = v.data.number;
      return true;
    }
    if (v.kind == TCOND_KIND_PARM) {
      const std::string parm(v.data.text, strnlen(v.data.text, sizeof v.data.text));
      TALERTER_PARAMETER p{};
      if (state->alert == nullptr || TALERTER_GetParameter(state->alert, parm.c_str(), &p) != 0) {
        TSL_PushStatus(Loc(670, parmSite), -1, 0, "Could not get user parm %s.", parm);
        return false;
      }
      const std::string value(p.value, strnlen(p.value, sizeof p.value));
      std::string why;
      if (!ParameterBound(weekday, value, out, &why)) {
        TSL_PushStatus(Loc(670, parmSite), -1, 0, "Could not get user parm %s.", parm);
        TSL_PushStatus(Loc(670, parmSite + 5), -1, 0, "Value %s of user parm %s for %s is %s", value, parm,
                       std::string(weekday ? "wday" : "min"), why);
        return false;
      }
      return true;
    }
    TSL_PushStatus(Loc(670, typeSite), -1, 0, typeText, static_cast<int>(v.kind));
    return false;
  };
  int32_t start = 0, end = 0;
  if (!bound(value.start, 300, 320, "'wday' or 'min' start value cannot be of type %d", &start)) return 0;
  if (value.form != TCOND_FORM_RANGE) {
    switch (op) {
      case TCOND_OP_EQ: return have == start;
      case TCOND_OP_NE: return have != start;
      case TCOND_OP_GT: return have > start;
      case TCOND_OP_GE: return have >= start;
      case TCOND_OP_LT: return have < start;
      case TCOND_OP_LE: return have <= start;
      default: return 0;
    }
  }
  if (!bound(value.end, 340, 360, "'wday' or 'min' end value cannot be of type %d", &end)) return 0;
  if (end < start) return (have >= start || have <= end) ? 1 : 0;
  return (start <= have && have <= end) ? 1 : 0;
}

int TALERTER_RunWhen(int32_t runWhen, const char* include, const char* exclude, const TALERTER_CONDSTATE* state) {
  if (runWhen == TALERTER_RUN_ALWAYS) return 1;
  if (runWhen != TALERTER_RUN_CONDITIONAL) return 0;
  const auto word = reinterpret_cast<intptr_t>(state);
  if (include != nullptr && *include != '\0') {
    CondPtr in(TCONDLIST_fromString(include));
    if (!in) {
      TSL_PushStatus(Loc(660, 300), -1, 0, "Could not create include list object (%s).", std::string(include));
      return 0;
    }
    if (!TCONDLIST_evaluate(in.get(), TALERTER_EvaluateCondition, word, 0)) return 0;
  }
  CondPtr ex(TCONDLIST_fromString(exclude != nullptr ? exclude : ""));
  if (!ex) {
    TSL_PushStatus(Loc(660, 500), -1, 0, "Could not create exclude list object (%s).",
                   std::string(exclude != nullptr ? exclude : ""));
    return 0;
  }
  return TCONDLIST_evaluate(ex.get(), TALERTER_EvaluateCondition, word, 0) ? 0 : 1;
}

int TALERTER_QueueAction(ALERTSTRUCT* alert, int32_t incidentId, const TALERTER_EVENTACTION* action,
                         const TALERTER_CONDSTATE* state) {
  TALERTER_INCIDENT* incident = TALERTER_FindIncident(alert, incidentId);
  if (incident == nullptr || action == nullptr) {
    TSL_PushStatus(Loc(200, 10), -1, 0, "Invalid Incident ID specified to add action for");
    return -1;
  }
  const TALERTER_ACTIONDEF& def = action->def;
  if (def.repeatOnDups == 0 && incident->repeatCount > 0) return 0;
  if (TALERTER_RunWhen(def.runWhen, def.include, def.exclude, state) == 0) return 1;
  const bool byAdmin = def.setByAdmin[0] != '\0';
  if (!byAdmin && !ProgramKeysAllowed(alert, *action)) return 1;

  TALERTER_ACTIONQ_ENTRY entry{};
  entry.priority = incident->priority;
  entry.incidentId = incidentId;
  talerter::CopyField(entry.actionType, def.type);
  entry.repeatInterval = Seconds(def.repeatInterval);
  entry.repeatCount = def.repeatCount;
  entry.retryInterval = Seconds(def.retryInterval);
  entry.retryCount = def.retryCount;
  entry.status = TALERTER_PENDING;
  entry.timeNextRun = static_cast<int32_t>(TSL_ClockNow()) + Seconds(def.timeDelay);
  entry.adminData = byAdmin ? 1 : 0;

  ParmPtr keys(TSL_ParmAlloc(incident->event.eventKeys));
  if (!keys) {
    TSL_PushStatus(Loc(200, 30), -1, 0, "Error, binding user parms to action data");
    return -1;
  }
  // The action's id is bound too, so it is drawn first; a failure below leaves a gap.
  entry.actionId = TALERTER_NextActionId(alert);
  Sources src{alert, incident, &entry, keys.get(), nullptr};
  std::string data;
  // Stored passwords (~NAME={scrambled}) are revealed only for the run.
  std::vector<char> clear(std::strlen(def.data) + 1, '\0');
  TSL_DecryptDataString(def.data, clear.data());
  const bool mail = TALERTER_ActionKind(def.type) == TALERTER_KIND_EMAIL;
  const bool bindOk = BindData(src, clear.data(), mail, &data);
  const bool hidden = std::strcmp(clear.data(), def.data) != 0;
  std::fill(clear.begin(), clear.end(), '\0');
  if (!bindOk) return -1;
  Copy(entry.actionData, data);
  std::string shown = data;
  if (hidden && !BindData(src, def.data, mail, &shown)) return -1;
  Copy(entry.listData, shown);

  std::string format = def.format;
  format.push_back('\0');
  TSL_StripCurlyBraces(format.data());
  format.resize(std::strlen(format.c_str()));
  ParmPtr bound(TSL_ParmAlloc(entry.actionData));
  if (!bound) {
    TSL_PushStatus(Loc(200, 41), -1, 0, "Error, binding action data parms to action message text");
    return -1;
  }
  src.actionData = bound.get();
  std::string message, unknown;
  if (!FillOnce(src, format, &message, &unknown, nullptr)) {
    TSL_PushStatus(Loc(200, 42), -1, 0, "Error, binding action message text: no value for @%s@", unknown);
    return -1;
  }
  if (message.size() > kMessageMax) {
    TSL_PushStatus(Loc(200, 43), -1, 0, "Error, bound action message text is too long for buffer");
    return -1;
  }
  for (char& c : message)
    if (c == '\r' || c == '\n') c = ' ';
  Copy(entry.messageText, message);

  if (alert->actionQueue == nullptr || TSL_AddLLEntry(alert->actionQueue, &entry, 1) == nullptr) {
    TSL_PushStatus(Loc(200, 30), -1, 0, "Error adding action to the action queue");
    return -1;
  }
  ++incident->queuedActions;
  return 0;
}
