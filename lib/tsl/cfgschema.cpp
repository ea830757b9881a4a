#include "tsl/cfgschema.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tsl/status.h"

namespace {

// The NUL-separated KEY names under parent; its length as the name list gives it.
long KeyNames(HCFG h, const char* parent, std::vector<std::string>& names) {
  long size = TSL_CfgBldNameList(h, parent, T_KEY, 0, nullptr);
  if (size <= 0) return size;
  std::vector<char> list(static_cast<size_t>(size) + 1, '\0');
  long got = TSL_CfgBldNameList(h, parent, T_KEY, size, list.data());
  if (got <= 0) return got;
  for (size_t p = 0; p < list.size() && list[p] != '\0';) {
    size_t n = strnlen(list.data() + p, list.size() - p);
    names.emplace_back(list.data() + p, n);
    p += n + 1;
  }
  return size;
}

int32_t LongOr0(HCFG h, const std::string& parent, const char* name) {
  int32_t v = 0, zero = 0;
  TSL_CfgRead(h, parent.c_str(), name, T_LONG, 4, &zero, &v, nullptr);
  return v;
}

template <size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
  size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

template <class T>
T* ToArray(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  auto* a = static_cast<T*>(std::calloc(v.size(), sizeof(T)));
  if (a != nullptr) std::memcpy(a, v.data(), v.size() * sizeof(T));
  return a;
}

}  // namespace

long TSL_GetAgentHCfg(HCFG h, const char* agentName, long flags, HCFG* out) {
  if (TSL_CfgBadHandle(h) || agentName == nullptr || out == nullptr) return -1;
  char file[256] = "";
  std::string parent = std::string("AGENTS/") + agentName;
  long n = TSL_CfgRead(h, parent.c_str(), "CFGFILE", T_STRING, 255, nullptr, file, nullptr);
  if (n < 0) return -1;
  file[255] = '\0';
  HCFG agent = TSL_CfgOpen(file, flags);
  if (TSL_CfgBadHandle(agent)) return -1;
  *out = agent;
  return 0;
}

static long GetEntitiesBody(HCFG h, long needRule, long needStore, TSL_ENTITY_SUMMARY** out) {
  if (TSL_CfgBadHandle(h) || out == nullptr) return -1;
  std::vector<std::string> names;
  long size = KeyNames(h, "ENTITIES", names);
  if (size <= 0) return size;
  std::vector<TSL_ENTITY_SUMMARY> found;
  for (const std::string& name : names) {
    std::string key = "ENTITIES/" + name;
    TSL_ENTITY_SUMMARY s{};
    s.stdRule = LongOr0(h, key, "STDRULE");
    s.stdStore = LongOr0(h, key, "STDSTORE");
    if ((needRule != 0 && s.stdRule == 0) || (needStore != 0 && s.stdStore == 0)) continue;
    s.type = LongOr0(h, key, "TYPE");
    TSL_CfgRead(h, key.c_str(), "ATTRIBUTES", T_STRING, sizeof s.attributes, "", s.attributes, nullptr);
    s.attributes[sizeof s.attributes - 1] = '\0';
    CopyCut(s.name, name);
    found.push_back(s);
  }
  TSL_ENTITY_SUMMARY* array = ToArray(found);
  if (!found.empty() && array == nullptr) return -1;
  *out = array;
  return static_cast<long>(found.size());
}

static long GetAgentRulesBody(HCFG h, const char* agentName, long notEditable, long needRule, TSL_RULE_SUMMARY** out) {
  if (out == nullptr) return -1;
  HCFG agent = nullptr;
  if (TSL_GetAgentHCfg(h, agentName, 0, &agent) != 0) {
    // An agent without a database has no rules; memory that ran out is a failure.
    TSL_STATUS last{};
    const bool noMemory = TSL_GetLastStatus(&last) == 0 && (last.location == 1020020 || last.location == 1020030);
    return noMemory ? -1 : 0;
  }
  struct Closer {
    HCFG h;
    ~Closer() { TSL_CfgClose(h); }
  } closer{agent};
  std::vector<std::string> names;
  long size = KeyNames(agent, "ANALYZER/RULES", names);
  if (size <= 0) return size;
  std::vector<TSL_RULE_SUMMARY> found;
  for (const std::string& name : names) {
    std::string key = "ANALYZER/RULES/" + name;
    TSL_RULE_SUMMARY r{};
    r.editable = LongOr0(agent, key, "EDITABLE");
    r.stdRule = LongOr0(agent, key, "STDRULE");
    if ((notEditable != 0 && r.editable != 0) || (needRule != 0 && r.stdRule == 0)) continue;
    if (TSL_CfgRead(agent, key.c_str(), "EVENTID", T_STRING, sizeof r.eventId, nullptr, r.eventId, nullptr) < 0 ||
        TSL_CfgRead(agent, key.c_str(), "ENTTYPE", T_STRING, sizeof r.entityType, nullptr, r.entityType, nullptr) < 0) {
      return -1;
    }
    r.eventId[sizeof r.eventId - 1] = '\0';
    r.entityType[sizeof r.entityType - 1] = '\0';
    CopyCut(r.name, name);
    found.push_back(r);
  }
  TSL_RULE_SUMMARY* array = ToArray(found);
  if (!found.empty() && array == nullptr) return -1;
  *out = array;
  return static_cast<long>(found.size());
}

// The interface: an allocation failure inside gives -1 with its status entry.
long TSL_GetEntities(HCFG h, long needRule, long needStore, TSL_ENTITY_SUMMARY** out) {
  return tsl::NoThrow(1270010, "TSL_GetEntities", long{-1}, [&] { return GetEntitiesBody(h, needRule, needStore, out); });
}

long TSL_GetAgentRules(HCFG h, const char* agentName, long notEditable, long needRule, TSL_RULE_SUMMARY** out) {
  return tsl::NoThrow(1270020, "TSL_GetAgentRules", long{-1}, [&] { return GetAgentRulesBody(h, agentName, notEditable, needRule, out); });
}
