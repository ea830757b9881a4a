// LIST: the alerter's configuration and run-time tables as result sets.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "admin_internal.h"
#include "alerter/admin.h"
#include "alerter/events.h"
#include "alerter/external_actions.h"
#include "alerter/tmapi.h"
#include "config_internal.h"
#include "list_rows.h"
#include "tsl/cfgschema.h"
#include "tsl/clock.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "twin/twin.h"

using namespace talerter;

namespace {

constexpr long L = TSL_TYPE_LONG, S = TSL_TYPE_STRING, T = TSL_TYPE_TIME_T;

enum What { kUsers = 1, kAttachments, kActionDefs, kEventActions, kActionTypes, kParameters, kHandlers, kInput, kOutput,
            kEntities, kEventIds };
struct ObjectWord {
  const char* word;
  size_t min;
  What what;
};
constexpr ObjectWord kObjects[] = {
    {"USERS", 4, kUsers},          {"ATTACHMENTS", 6, kAttachments},   {"ACTIONDEFS", 7, kActionDefs},
    {"EVENTACTIONS", 3, kEventActions}, {"ACTIONTYPES", 7, kActionTypes}, {"PARAMETERS", 3, kParameters},
    {"PARMS", 4, kParameters},     {"EVENTHANDLERS", 6, kHandlers},    {"INPUTTEMPLATES", 13, kInput},
    {"OUTPUTTEMPLATES", 14, kOutput}, {"ENTITIES", 0, kEntities},      {"EVENTIDS", 0, kEventIds},
};

constexpr ListColumn kUserColumns[] = {
    {"ObjectID", nullptr, S, 20, 20},          {"Name", nullptr, S, 64, 32}, {"SynchInterval", "Synch", L, 4, 5},
    {"LastRefresh", "Last Refresh", T, 4, 24}, {"Stopped", nullptr, S, 4, 8}, {"AttachCount", "Attach", L, 4, 6},
};
constexpr ListColumn kAttachmentColumns[] = {
    {"hObj", nullptr, L, 4, 4},         {"UserObject", nullptr, S, 32, 20},        {"CmdNo", "Cmd #", L, 4, 5},
    {"ObjectName", nullptr, S, 32, 16}, {"Filter", nullptr, S, 128, 16},           {"LastRefresh", "Last Refresh", T, 4, 24},
    {"SynchInterval", "Interval", L, 4, 8}, {"Attached", nullptr, S, 4, 8},        {"Now", nullptr, S, 4, 3},
    {"Stopped", nullptr, S, 4, 7},
};
#define VZK_ACTION_COLUMNS                                                                            \
  {"Type", nullptr, S, 32, 16}, {"Data", nullptr, S, 1024, 64}, {"Format", nullptr, S, 1024, 64},     \
      {"TimeDelay", "Time Delay", S, 16, 16}, {"RepeatInt", "Repeat Interval", S, 16, 16},            \
      {"RepeatCount", "Rep Count", L, 4, 6}, {"RetryInt", "Retry Interval", S, 16, 16},               \
      {"RetryCount", "Retry Count", L, 4, 6}, {"RepeatFlag", "Repeat", L, 4, 6},                      \
      {"RunWhen", "Run When", L, 4, 6}, {"Include", nullptr, S, 1024, 64}, {"Exclude", nullptr, S, 1024, 64}
constexpr ListColumn kActionDefColumns[] = {{"Action", nullptr, S, 32, 32}, VZK_ACTION_COLUMNS};
constexpr ListColumn kEventActionColumns[] = {
    {"ObjMask", "Object Mask", S, 128, 32}, {"EventID", nullptr, S, 32, 16}, {"Seq", nullptr, S, 4, 4},
    {"UseTemplate", "Tmp Flg", L, 4, 7},    {"Action", nullptr, S, 32, 16},  VZK_ACTION_COLUMNS};
#undef VZK_ACTION_COLUMNS
constexpr ListColumn kActionTypeColumns[] = {
    {"ActionType", nullptr, S, 32, 16}, {"Interface", nullptr, L, 4, 9}, {"CmdLine", nullptr, S, 1025, 32},
    {"InPath", nullptr, S, 256, 32},    {"OutPath", nullptr, S, 256, 32}, {"InTempl", nullptr, S, 256, 16},
    {"OutTempl", nullptr, S, 256, 16},  {"IPC", nullptr, L, 4, 3},        {"PipeName", nullptr, S, 256, 16},
    {"Timeout", nullptr, L, 4, 7},      {"Multiple", nullptr, L, 4, 8},   {"Minimized", nullptr, L, 4, 9},
};
constexpr ListColumn kParameterColumns[] = {{"Parameter", nullptr, S, 32, 32}, {"Value", nullptr, S, 128, 128}};
constexpr ListColumn kHandlerColumns[] = {
    {"ObjectMask", nullptr, S, 128, 32},      {"EventID", nullptr, S, 32, 16},
    {"Priority", "Pri", L, 4, 3},              {"CreateEventLog", "LogFlg", L, 4, 6},
    {"CreateIncident", "IncFlg", L, 4, 6},     {"CreateNewIncOnDups", "NewDupsFlg", L, 4, 10},
    {"CloseAfterLastAction", "ClsFlg", L, 4, 6}, {"RemoveTime", nullptr, S, 16, 16},
    {"ActionCount", "ACount", L, 4, 6},
};
constexpr ListColumn kTemplateColumns[] = {
    {"Name", nullptr, S, 32, 32}, {"SourceType", nullptr, L, 4, 10}, {"Delimiter", nullptr, S, 256, 10},
    {"SourceData", nullptr, S, 16385, 64}};
constexpr ListColumn kEntityColumns[] = {
    {"Type", nullptr, L, 4, 4},         {"QOR", nullptr, S, 32, 24},         {"EntityID", "Entity ID", S, 64, 24},
    {"Remote", nullptr, L, 4, 6},       {"Version", nullptr, S, 32, 16},     {"ConnectString", "Connect String", S, 32, 24},
    {"PublicUser", "Pub User", S, 32, 16}, {"Attributes", nullptr, S, 32, 16}, {"StdRule", nullptr, L, 4, 7},
    {"StdStore", nullptr, L, 4, 8},
};
constexpr ListColumn kEventIdColumns[] = {
    {"EventID", "Event ID", S, 32, 32}, {"RuleName", "Rule Name", S, 32, 32}, {"RuleType", "Rule Type", S, 32, 10},
    {"Editable", nullptr, L, 4, 8},     {"StdRule", nullptr, L, 4, 7}};

// One row of a list under construction.
using Row = std::vector<unsigned char>;

// The key names below parent, in the database's order; with names (blank-separated), only
// those of them that exist there.
bool Names(HCFG cfg, const std::string& parent, const std::string& names, std::vector<std::string>* out) {
  out->clear();
  if (!Trimmed(names).empty()) {
    const char* p = names.c_str();
    for (std::string n = NextWord(&p); !n.empty(); n = NextWord(&p))
      if (KeyExists(cfg, parent, n) == 1) out->push_back(n);
    return true;
  }
  for (long room = 30000;; room *= 2) {
    std::vector<char> buf(static_cast<size_t>(room) + 2, '\0');
    const long got = TSL_CfgBldNameList(cfg, parent.c_str(), T_ANY, room, buf.data());
    if (got < 0) return true;  // no such key: nothing to list
    if (got > room && room < (64L << 20)) continue;
    for (const char* n = buf.data(); *n != '\0' && n < buf.data() + room; n += std::strlen(n) + 1) out->emplace_back(n);
    return true;
  }
}

const char* YesNo(int32_t flag) { return flag != 0 ? "Yes" : "No"; }
std::string Triple(const int32_t* w) {
  char text[40];
  std::snprintf(text, sizeof text, "%d.%d.%d", w[0], w[1], w[2]);
  return text;
}

void ActionColumns(unsigned char* row, const TALERTER_ACTIONDEF& d) {
  size_t at = 0;
  PutText(row, at, 32, d.type), at += 32;
  PutText(row, at, 1024, d.data), at += 1024;
  PutText(row, at, 1024, d.format), at += 1024;
  PutText(row, at, 16, d.timeDelay), at += 16;
  PutText(row, at, 16, d.repeatInterval), at += 16;
  tsl::Store32(row, at, d.repeatCount), at += 4;
  PutText(row, at, 16, d.retryInterval), at += 16;
  tsl::Store32(row, at, d.retryCount), at += 4;
  tsl::Store32(row, at, d.repeatOnDups), at += 4;
  tsl::Store32(row, at, d.runWhen), at += 4;
  PutText(row, at, 1024, d.include), at += 1024;
  PutText(row, at, 1024, d.exclude);
}

void ActionTypeRow(unsigned char* row, const TALERTER_ACTIONTYPE& t) {
  PutText(row, 0, 32, t.name);
  tsl::Store32(row, 32, t.interface);
  PutText(row, 36, 1025, t.cmdLine);
  PutText(row, 1061, 256, t.inPath);
  PutText(row, 1317, 256, t.outPath);
  PutText(row, 1573, 256, t.inTempl);
  PutText(row, 1829, 256, t.outTempl);
  tsl::Store32(row, 2085, t.ipc);
  PutText(row, 2089, 256, t.pipeName);
  tsl::Store32(row, 2345, t.timeout);
  tsl::Store32(row, 2349, t.multiple);
  tsl::Store32(row, 2353, t.minimized);
}

void EventActionRow(unsigned char* row, const TALERTER_EVENTACTION& a) {
  PutText(row, 0, 128, a.mask);
  PutText(row, 128, 32, a.eventId);
  PutTextFull(row, 160, 4, a.sequence);
  tsl::Store32(row, 164, a.useTemplate);
  PutText(row, 168, 32, a.def.name);
  ActionColumns(row + 200, a.def);
}

std::string ReadText(HCFG cfg, const std::string& key, const char* name, const char* def) {
  char buf[64] = {};
  ReadString(cfg, key, name, buf, def);
  return buf;
}

struct EventIdRow {
  std::string eventId, ruleName, ruleType;
  int32_t editable = 0, stdRule = 0;
};

// Fills rows for the object; false with the reason on the status stack.
bool Build(ALERTSTRUCT* alert, What what, const std::string& arg, long rowSize, std::vector<Row>* rows) {
  auto add = [&] {
    rows->emplace_back(static_cast<size_t>(rowSize), 0);
    return rows->back().data();
  };
  HCFG cfg = alert->cfg;
  std::vector<std::string> names;
  switch (what) {
    case kUsers:
      for (const TALERTER_USER& u : alert->users) {
        if (u.address[0] == 0 && u.address[1] == 0 && u.address[2] == 0) continue;
        unsigned char* r = add();
        PutText(r, 0, 20, Triple(u.address).c_str());
        PutText(r, 20, 64, u.name);
        tsl::Store32(r, 84, u.synchInterval);
        tsl::Store32(r, 88, u.lastSynch);
        PutText(r, 92, 4, YesNo(u.suspended));
        tsl::Store32(r, 96, u.attachCount);
      }
      return true;
    case kAttachments:
      for (const TALERTER_ATTACHMENT& a : alert->attachments) {
        if (a.handle == 0) continue;
        unsigned char* r = add();
        tsl::Store32(r, 0, a.handle);
        PutText(r, 4, 32, Triple(a.owner).c_str());
        tsl::Store32(r, 36, a.cmdId.sequence);
        PutText(r, 40, 32, a.objectName);
        tsl::Store32(r, 200, a.lastRefresh);
        tsl::Store32(r, 204, a.refreshInterval > 0 ? a.refreshInterval : -1);
        PutText(r, 208, 4, YesNo(a.attached));
        PutText(r, 212, 4, YesNo(a.now));
        PutText(r, 216, 4, YesNo(a.suspended));
      }
      return true;
    case kActionDefs: {
      const char* p = arg.c_str();
      Names(cfg, kActionsKey, NextWord(&p), &names);
      for (const std::string& n : names) {
        TALERTER_ACTIONDEF d{};
        if (TALERTER_GetActionDef(alert, n.c_str(), &d) != 0) {
          TSL_ResetStatus(0);
          continue;
        }
        unsigned char* r = add();
        PutText(r, 0, 32, d.name);
        ActionColumns(r + 32, d);
      }
      return true;
    }
    case kEventActions: {
      const char* p = arg.c_str();
      const std::string first = NextWord(&p);
      if (first.empty()) return true;
      if (TSL_strcmpi(first.c_str(), "FOR") == 0) {
        std::string mask, id;
        SplitLast(NextWord(&p), &mask, &id);
        std::vector<TALERTER_EVENTACTION> actions;
        if (TALERTER_GetEventActions(alert, mask.c_str(), id.c_str(), &actions) != 0) TSL_ResetStatus(0);
        for (const TALERTER_EVENTACTION& a : actions) EventActionRow(add(), a);
        return true;
      }
      // One word is the key itself; with more, the first is skipped and the next is the key.
      const std::string second = NextWord(&p);
      const std::string key = second.empty() ? first : second;
      TALERTER_EVENTACTION a{};
      if (std::count(key.begin(), key.end(), '.') >= 2 &&
          TALERTER_GetEventAction(alert, key.c_str(), nullptr, nullptr, &a) == 0)
        EventActionRow(add(), a);
      else
        TSL_ResetStatus(0);
      return true;
    }
    case kActionTypes: {
      std::vector<const char*> builtIn = {"STANDARD", "FORWARD", "SNMPTRAP", "EMAIL_USING_SMTP"};
      if (TWIN_isPlatformWindowsNT()) builtIn.push_back("SYSTEMLOG");
      for (const char* b : builtIn) {
        TALERTER_ACTIONTYPE t{};
        CopyField(t.name, b);
        t.interface = TALERTER_INTERFACE_INTERNAL;
        ActionTypeRow(add(), t);
      }
      const bool mail = TMAPI_isMapiEnabled(cfg) == 1;
      Names(cfg, kActionTypesKey, arg, &names);
      for (const std::string& n : names) {
        if (!mail && TSL_strcmpi(n.c_str(), "EMAIL") == 0) continue;
        TALERTER_ACTIONTYPE t{};
        if (TALERTER_GetActionType(alert, n.c_str(), &t) != 0) {
          TSL_ResetStatus(0);
          continue;
        }
        ActionTypeRow(add(), t);
      }
      return true;
    }
    case kParameters: {
      const char* p = arg.c_str();
      Names(cfg, kUserParmsKey, NextWord(&p), &names);
      for (const std::string& n : names) {
        TALERTER_PARAMETER v{};
        if (TALERTER_GetParameter(alert, n.c_str(), &v) != 0) TSL_ResetStatus(0);
        unsigned char* r = add();
        PutText(r, 0, 32, n.c_str());
        PutText(r, 32, 128, v.value);
      }
      return true;
    }
    case kHandlers: {
      const char* p = arg.c_str();
      Names(cfg, kEventActionsKey, NextWord(&p), &names);
      for (const std::string& n : names) {
        TALERTER_EVENTHANDLER h{};
        if (TALERTER_GetEventHandler(alert, n.c_str(), nullptr, &h) != 0) {
          TSL_PushStatus(Loc(80, 63), -1, 0, "EventHandler %s/NULL not found!", n);
          return false;
        }
        unsigned char* r = add();
        PutText(r, 0, 128, h.mask);
        PutText(r, 128, 32, h.eventId);
        tsl::Store32(r, 160, h.priority);
        tsl::Store32(r, 164, h.createEventLog);
        tsl::Store32(r, 168, h.createIncident);
        tsl::Store32(r, 172, h.newIncOnDups);
        tsl::Store32(r, 176, h.closeAfterLastAction);
        PutText(r, 180, 16, h.removeTime);
        tsl::Store32(r, 196, h.actionCount);
      }
      return true;
    }
    case kInput:
    case kOutput: {
      const char* kind = what == kInput ? "input" : "output";
      Names(cfg, std::string("Alerter/Templates/") + kind, arg, &names);
      for (const std::string& n : names) {
        unsigned char* r = add();
        TALERTER_TEMPLATE t{};
        if (TALERTER_GetTemplateConfig(alert, n.c_str(), kind, &t) != 0) {
          TSL_ResetStatus(0);
          std::free(t.data);
          continue;
        }
        PutText(r, 0, 32, n.c_str());
        tsl::Store32(r, 32, t.sourceType);
        PutText(r, 36, 256, t.delimiter);
        if (t.data != nullptr && t.length > 0) std::memcpy(r + 292, t.data, std::min<size_t>(strnlen(t.data, static_cast<size_t>(t.length)), 16384));
        std::free(t.data);
      }
      return true;
    }
    case kEntities: {
      Names(cfg, "Entities", "", &names);
      for (const std::string& n : names) {
        const std::string key = "ENTITIES/" + n;
        unsigned char* r = add();
        const size_t dot = n.find('.');
        tsl::Store32(r, 0, ReadLong(cfg, key, "TYPE", 0));
        PutText(r, 4, 32, dot == std::string::npos ? alert->qorName : n.substr(0, dot).c_str());
        PutText(r, 36, 64, dot == std::string::npos ? n.c_str() : n.substr(dot + 1).c_str());
        tsl::Store32(r, 100, ReadLong(cfg, key, "REMOTE", 0));
        PutText(r, 104, 32, ReadText(cfg, key, "VERSION", "None Specified").c_str());
        PutText(r, 136, 32, ReadText(cfg, key, "CONNECTSTRING", "None Specified").c_str());
        PutText(r, 168, 32, ReadText(cfg, key, "PUBLICUSERID", "None Specified").c_str());
        PutText(r, 200, 32, ReadText(cfg, key, "ATTRIBUTES", "None Specified").c_str());
        tsl::Store32(r, 232, ReadLong(cfg, key, "STDRULE", 0));
        tsl::Store32(r, 236, ReadLong(cfg, key, "STDSTORE", 0));
      }
      return true;
    }
    case kEventIds: {
      static const char* const kTypes[] = {"ORACLE", "SYBASE", "MSSQLSERVER", "NUV", "VUV"};
      static const char* const kFailures[] = {"Error retrieving EventIDs for ORACLE!", "Error retrieving EventIDs for SYBASE!",
                                              "Error retrieving EventIDs for MSSQLSERVER!",
                                              "Error retrieving EventIDs for NUV !", "Error retrieving EventIDs for VUV !"};
      std::vector<EventIdRow> ids;
      long nuv = 0, vuv = 0;
      for (size_t i = 0; i < std::size(kTypes); ++i) {
        TSL_RULE_SUMMARY* rules = nullptr;
        const long n = TSL_GetAgentRules(cfg, kTypes[i], 0, 0, &rules);
        if (n < 0) {
          TSL_PushStatus(i == 0 ? Loc(80, 80) : Loc(80, 81), -1, 0, "%s", std::string(kFailures[i]));
          return false;
        }
        TSL_ResetStatus(0);
        for (long k = 0; k < n; ++k)
          ids.push_back({rules[k].eventId, rules[k].name, rules[k].entityType, rules[k].editable, rules[k].stdRule});
        if (i == 3) nuv = n;
        if (i == 4) vuv = n;
        std::free(rules);
      }
      const char* own = vuv > 0 && nuv == 0 ? "VUV" : "NUV";
      for (const char* e : {"ZELKO_DOWN", "SERVER_DOWN"}) ids.push_back({e, e, own, 0, 1});
      std::stable_sort(ids.begin(), ids.end(), [](const EventIdRow& a, const EventIdRow& b) {
        if (int c = TSL_strcmpi(a.eventId.c_str(), b.eventId.c_str())) return c < 0;
        if (int c = TSL_strcmpi(a.ruleType.c_str(), b.ruleType.c_str())) return c < 0;
        return TSL_strcmpi(a.ruleName.c_str(), b.ruleName.c_str()) < 0;
      });
      for (const EventIdRow& e : ids) {
        unsigned char* r = add();
        PutText(r, 0, 32, e.eventId.c_str());
        PutText(r, 32, 32, e.ruleName.c_str());
        PutText(r, 64, 32, e.ruleType.c_str());
        tsl::Store32(r, 96, e.editable);
        tsl::Store32(r, 100, e.stdRule);
      }
      return true;
    }
  }
  return true;
}

}  // namespace

long TALERTER_List(ALERTSTRUCT* alert, const char* objectWord, const char* argument, TDICT** dict, unsigned* dictSize,
                   TRESULT** result, unsigned* resultSize) {
  if (dict == nullptr || result == nullptr) return -1;
  *dict = nullptr;
  *result = nullptr;
  if (!CheckAlert(alert, Loc(80, 1))) return -1;
  const std::string word = objectWord != nullptr ? objectWord : "";
  What what{};
  for (const ObjectWord& o : kObjects)
    if (KeywordFits(word, o.word, o.min)) {
      what = o.what;
      break;
    }
  if (what == What{}) {
    TSL_PushStatus(Loc(80, 99), -1, 0, "Invalid list object");
    return -1;
  }
  const ListColumn* cols = nullptr;
  size_t n = 0;
  auto use = [&](const auto& table) {
    cols = table;
    n = std::size(table);
  };
  switch (what) {
    case kUsers: use(kUserColumns); break;
    case kAttachments: use(kAttachmentColumns); break;
    case kActionDefs: use(kActionDefColumns); break;
    case kEventActions: use(kEventActionColumns); break;
    case kActionTypes: use(kActionTypeColumns); break;
    case kParameters: use(kParameterColumns); break;
    case kHandlers: use(kHandlerColumns); break;
    case kInput:
    case kOutput: use(kTemplateColumns); break;
    case kEntities: use(kEntityColumns); break;
    case kEventIds: use(kEventIdColumns); break;
  }
  int32_t rowSize = 0;
  if (MakeListDict(cols, n, dict, dictSize, &rowSize, Loc(80, 10)) != 0) return -1;
  std::vector<Row> rows;
  try {
    if (!Build(alert, what, Trimmed(argument != nullptr ? argument : ""), rowSize, &rows)) {
      std::free(*dict);
      *dict = nullptr;
      return -1;
    }
  } catch (...) {
    std::free(*dict);
    *dict = nullptr;
    TSL_PushStatus(Loc(80, 12), -1, 0, "Cannot allocate memory for list result set");
    return -1;
  }
  unsigned char* r = MakeListResult(static_cast<int32_t>(TSL_ClockNow()), static_cast<long>(rows.size()), rowSize, resultSize, Loc(80, 12));
  if (r == nullptr) {
    std::free(*dict);
    *dict = nullptr;
    return -1;
  }
  for (size_t i = 0; i < rows.size(); ++i) std::memcpy(ListRow(r, static_cast<long>(i), rowSize), rows[i].data(), static_cast<size_t>(rowSize));
  *result = reinterpret_cast<TRESULT*>(r);
  return static_cast<long>(rows.size());
}
