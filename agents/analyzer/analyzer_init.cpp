// The analyzer's state: settings, the expert-module table, the empty collection table and
// the start of every rule of every entity.
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "analyzer_internal.h"
#include "tanalyze/collections.h"
#include "tsl/cfgschema.h"
#include "tsl/entity.h"
#include "tsl/times.h"

namespace tanalyze {

// On failure out keeps what it held, which callers use: SettingText puts its default there, and an
// expert module keeps an empty subtype or file name. The buffer is zeroed and one byte longer than
// the largest value, so the text always ends inside it.
bool ReadText(HCFG h, const std::string& parent, const char* name, std::string& out) {
  std::vector<char> buffer(static_cast<size_t>(TSL_CFG_MAXVALUE) + 1, '\0');
  const long n = TSL_CfgRead(h, parent.c_str(), name, T_STRING, TSL_CFG_MAXVALUE, nullptr, buffer.data(), nullptr);
  if (n < 0) return false;
  out.assign(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(TSL_CFG_MAXVALUE)));
  return true;
}

int32_t ReadLong(HCFG h, const std::string& parent, const char* name, int32_t def) {
  int32_t v = def;
  // Returns def rather than v, so it does not matter what a failed read left in v.
  if (TSL_CfgRead(h, parent.c_str(), name, T_LONG, 4, &def, &v, nullptr) < 0) return def;
  return v;
}

bool KeyExists(HCFG h, const std::string& parent, const std::string& name) {
  // Asks for no value at all; only the sign of the result tells whether the key is there.
  return TSL_CfgRead(h, parent.c_str(), name.c_str(), T_KEY, 0, nullptr, nullptr, nullptr) >= 0;
}

HCFG OpenExisting(const std::string& file, bool quiet) {
  struct stat st {};
  // Turns away an empty name, a missing file and anything that is not a regular file, such as a
  // folder, before the library is asked to open it. quiet silences only this reason.
  if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (!quiet) TSL_PushStatus(1020050, -1, 0, "No database file %s", file);
    return nullptr;
  }
  HCFG h = TSL_CfgOpen(file.c_str(), 0);
  // A bad handle becomes nullptr, so callers need to test for null only. A handle that is returned
  // is the caller's to close.
  return TSL_CfgBadHandle(h) ? nullptr : h;
}

void CloseDb(HCFG h) {
  if (!TSL_CfgBadHandle(h)) TSL_CfgClose(h);
}

bool EqualNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Gives what follows the second dot, further dots included: in "A.B.C.D" the dots stand at 1 and
// 3, so the result is "C.D". With fewer than two dots, as in "A.B", the path comes back whole.
std::string EntityName(const std::string& path) {
  const size_t first = path.find('.');
  const size_t second = first == std::string::npos ? first : path.find('.', first + 1);
  return second == std::string::npos ? path : path.substr(second + 1);
}

namespace {

std::string Trim(const std::string& s, const char* chars) {
  const size_t a = s.find_first_not_of(chars);
  // Text made up of nothing but chars has to leave here, as substr would throw on npos.
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(chars) - a + 1);
}

// The KEY names under parent, the whole list however long.
std::vector<std::string> KeyNames(HCFG h, const char* parent) {
  std::vector<std::string> names;
  // The first call, without a buffer, yields the size and the second fills the list. The two spare
  // zero bytes make sure that it ends.
  const long size = TSL_CfgBldNameList(h, parent, T_KEY, 0, nullptr);
  if (size <= 0) return names;
  std::vector<char> list(static_cast<size_t>(size) + 2, '\0');
  if (TSL_CfgBldNameList(h, parent, T_KEY, size + 1, list.data()) <= 0) return names;
  // The names stand one after another, each closed by a zero byte, and an empty name ends the
  // list. For "A1", "B22" p goes 0, 3, 7 and stops there.
  for (size_t p = 0; p < list.size() && list[p] != '\0';) {
    const size_t n = strnlen(list.data() + p, list.size() - p);
    names.emplace_back(list.data() + p, n);
    p += n + 1;
  }
  return names;
}

void BuildExpertModules(TANALYZE* a) {
  const std::vector<std::string> agents = KeyNames(a->cfg, "AGENTS");
  if (agents.empty()) {
    Note(a, 2, 11080010, -1, "No Agents found in Common cfg file!");
    return;
  }
  for (const std::string& agent : agents) {
    const std::string key = "AGENTS/" + agent;
    std::string type;
    if (!ReadText(a->cfg, key, "TYPE", type)) {
      Note(a, 2, 11080020, -1, "No Type found in Common cfg file for Agent %s!", agent);
      continue;
    }
    // Agents of other types have no expert module and are left out without a note.
    if (!EqualNoCase(type, "PRIMARY") && !EqualNoCase(type, "OS")) continue;
    TANALYZE_EXPERTMODULE m;
    m.agentName = agent;
    ReadText(a->cfg, key, "SUBTYPE", m.subtype);
    ReadText(a->cfg, key, "CFGFILE", m.cfgFile);
    m.cfgFile = Trim(m.cfgFile, " \t\"");
    m.handle = OpenExisting(m.cfgFile);
    // A module whose file does not open is noted but still stored with a null handle.
    // TANALYZE_FindExpertModule matches on the subtype and opens the file again by name.
    if (m.handle == nullptr) Note(a, 2, 11080040, -1, "Error opening config database %s", m.cfgFile);
    try {
      // Room is made before the push, so a lack of memory shows up here, while m still holds its
      // handle and it can be closed. The modules stored so far stay in use.
      if (a->experts.size() == a->experts.capacity()) a->experts.reserve(a->experts.size() + 10);
    } catch (const std::bad_alloc&) {
      CloseDb(m.handle);
      Note(a, 1, 11080030, -1, "Unable to allocate Agent Xref Entries > %ld!", static_cast<long>(a->experts.size()));
      return;
    }
    a->experts.push_back(std::move(m));
  }
}

// Seconds of an interval setting ("30 sec"): the number and the unit split at the first
// blank or tab. A negative number stands as it is (only -1 means anything); an unknown unit
// gives *bad (its reason pushed).
long IntervalSeconds(const std::string& text, bool* bad) {
  *bad = false;
  const std::string t = Trim(text, " \t");
  // For "30 sec" cut is 2, giving the number "30" and the unit "sec". Without a blank, cut is
  // npos: the whole text is the number and the unit is empty.
  const size_t cut = t.find_first_of(" \t");
  const std::string number = t.substr(0, cut);
  const std::string unit = cut == std::string::npos ? "" : Trim(t.substr(cut), " \t");
  // Has to come before the conversion, whose negative results mean failure. "-1" therefore returns
  // -1 with *bad still false.
  if (!number.empty() && number[0] == '-') return std::strtol(number.c_str(), nullptr, 10);
  const long s = TSL_ConvertTimeToSeconds(number.c_str(), unit.c_str());
  if (s < 0) *bad = true;
  return s;
}

std::string SettingText(HCFG h, const char* name, const char* def) {
  std::string text;
  if (!ReadText(h, "ANALYZER", name, text)) text = def;
  return text;
}

void ReadIntervals(TANALYZE* a) {
  bool bad = false;
  const std::string synch = SettingText(a->cfg, "SYNCHINTERVAL", "30 sec");
  const long s = IntervalSeconds(synch, &bad);
  // Takes any positive number of seconds or -1, so "5 sec" stays 5. Zero, other negative numbers
  // and an unknown unit end up as 15.
  if (!bad && (s > 0 || s == -1)) {
    a->collections.defaultInterval = static_cast<int32_t>(s);
    Note(a, 2, 11010015, 0, "SYNCHINTERVAL set to %s (%ld secs)!", synch, s);
  } else {
    a->collections.defaultInterval = 15;
    Note(a, 2, 11010015, 0, "Using the floor value SYNCHINTERVAL of 15 secs!");
  }
  const std::string retry = SettingText(a->cfg, "RETRYINTERVAL", "120 sec");
  const long r = IntervalSeconds(retry, &bad);
  // Unlike above, 15 is the least that is accepted and -1 has no meaning of its own: "10 sec" and
  // "-1" both become 15. bad can be used again because IntervalSeconds clears it first.
  if (!bad && r >= 15) {
    a->retryInterval = static_cast<int32_t>(r);
    Note(a, 2, 11010015, 0, "RETRYINTERVAL set to %s (%ld secs)!", retry, r);
  } else {
    a->retryInterval = 15;
    Note(a, 2, 11010015, 0, "Using the floor value RETRYINTERVAL of 15 secs!");
  }
}

// Both tables below are indexed by a type's position in kTypeOrder, so a type added or moved there
// needs the same change in each of them.
struct RuleListText {
  long location;
  const char* text;
};
// Per type, in kTypeOrder's order: the failure of its rule list at start and at a reset.
constexpr RuleListText kInitListFailure[] = {
    {11010016, "Error retrieving rules for ORACLE!  Rules will not be processed for ORACLE"},
    {11010016, "Error retrieving rules for SYBASE!  Rules will not be processed for SYBASE"},
    {11010016, "Error retrieving rules for MSSQLSERVER!  Rules will not be processed for SQLServer"},
    {11010016, "Error retrieving rules for MPEIX!  Rules will not be processed for MPEIX"},
    {11010016, "Error retrieving rules for NUV !  Rules will not be processed for NUV"},
    {11010016, "Error retrieving rules for VUV !  Rules will not be processed for VUV"}};
constexpr RuleListText kResetListFailure[] = {
    {11000050, "Error retrieving rules for ORACLE!  StdRuleReset will not be processed for ORACLE"},
    {11000050, "Error retrieving rules for SYBASE!  StdRuleReset will not be processed for SYBASE"},
    {11000050, "Error retrieving rules for MSSQLSERVER!  StdRuleReset will not be processed for SQLServer"},
    {11000055, "Error retrieving rules for MPEIX!  StdRuleReset will not be processed for MPEIX"},
    {11000055, "Error retrieving rules for NUV!  StdRuleReset will not be processed for NUV"},
    {11000055, "Error retrieving rules for VUV!  StdRuleReset will not be processed for VUV"}};

// The summary arrays come from the library as raw pointers and are released with free, so the
// default delete of unique_ptr would not fit.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

// Fetches each type's rule list once and applies it to every entity of that type: two entities of
// a type with five rules give one fetch and ten activations. Failures are logged and the work goes
// on with the next rule, entity or type; only a failed entity list ends it.
void StartEntityRules(TANALYZE* a, bool reset) {
  TSL_ENTITY_SUMMARY* rawEntities = nullptr;
  const long entities = TSL_GetEntities(a->cfg, 0, 0, &rawEntities);
  // Takes over the array only for a positive count; from then on every way out frees it.
  std::unique_ptr<TSL_ENTITY_SUMMARY, FreeDeleter> entityList(entities > 0 ? rawEntities : nullptr);
  if (entities < 0) {
    if (reset) Note(a, 2, 11000050, -1, "Error retrieving entities for StdRuleReset!");
    else Note(a, 2, 11010016, -1, "Error retrieving entities!");
    return;
  }
  if (entities == 0) return;

  constexpr size_t kTypes = std::size(kTypeOrder);
  std::unique_ptr<TSL_RULE_SUMMARY, FreeDeleter> lists[kTypes];
  long counts[kTypes] = {};
  bool listed[kTypes] = {};
  for (size_t t = 0; t < kTypes; ++t) {
    TSL_RULE_SUMMARY* raw = nullptr;
    const long n = TSL_GetAgentRules(a->cfg, kTypeOrder[t].name, 0, 0, &raw);
    if (n < 0) {
      const RuleListText& f = reset ? kResetListFailure[t] : kInitListFailure[t];
      Note(a, 2, f.location, -1, "%s", f.text);
      continue;
    }
    // Why a module gave no rules (one that does not open, say) goes with its type.
    if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(a->log, 2, 1);
    // Set for an empty list too, which sets a type without rules apart from one whose list failed.
    listed[t] = true;
    counts[t] = n;
    if (n > 0) lists[t].reset(raw);
  }

  for (long i = 0; i < entities; ++i) {
    const TSL_ENTITY_SUMMARY& e = entityList.get()[i];
    // A name may fill its whole field without a closing zero, so its length is bounded by the
    // field.
    const std::string name(e.name, strnlen(e.name, sizeof e.name));
    // kTypes stands for "not found", being one past the last valid index.
    size_t t = kTypes;
    for (size_t k = 0; k < kTypes; ++k)
      if (kTypeOrder[k].code == e.type) t = k;
    if (t == kTypes) {
      if (reset) Note(a, 2, 11000060, -1, "Unknown entity type %ld for entity %s during StdRuleReset!", static_cast<long>(e.type), name);
      else Note(a, 2, 11010017, -1, "Unknown entity type %ld for entity %s!", static_cast<long>(e.type), name);
      continue;
    }
    // The failed list was already logged for the type, so its entities are skipped without further
    // notes.
    if (!listed[t]) continue;
    const TSL_RULE_SUMMARY* rules = lists[t].get();
    // At a reset all rules of the entity are stopped before the first is started again. A rule
    // that fails to stop is noted and still goes through the start below.
    if (reset) {
      for (long r = 0; r < counts[t]; ++r) {
        const std::string rule(rules[r].name, strnlen(rules[r].name, sizeof rules[r].name));
        if (TANALYZE_DeactivateRule(a, name.c_str(), rule.c_str(), 0) < 0) {
          Note(a, 2, 11000070, -1, "Error stopping rule %s for entity %s during StdRuleReset!", rule, name);
        }
      }
    }
    for (long r = 0; r < counts[t]; ++r) {
      const std::string rule(rules[r].name, strnlen(rules[r].name, sizeof rules[r].name));
      if (TANALYZE_ActivateRule(a, name.c_str(), rule.c_str(), 0) < 0) {
        if (reset) Note(a, 2, 11000080, -1, "Error starting rule %s for entity %s during StdRuleReset!", rule, name);
        else Note(a, 2, 11010018, -1, "Error starting rule %s for entity %s!", rule, name);
      }
    }
  }
}

}  // namespace tanalyze

using namespace tanalyze;

// An unknown code gives nullptr, so callers must test the result before using it as text.
const char* TANALYZE_TypeName(long code) {
  for (const EntityType& t : kTypeOrder)
    if (t.code == code) return t.name;
  return nullptr;
}

// Returns -1 only for a null out or when the structure cannot be allocated. Trouble with modules,
// intervals or rules is logged and the result is still 0. Until the end out holds null and the
// unique_ptr owns the state.
int TANALYZE_Init(const char* agentName, HCFG cfg, TSL_LOG* log, HTSESS session, long idleSleepMs,
                  TANALYZE** out) {
  if (out == nullptr) return -1;
  *out = nullptr;
  std::unique_ptr<TANALYZE> a;
  try {
    a = std::make_unique<TANALYZE>();
    a->agentName = agentName != nullptr ? agentName : "";
    a->collections.entries.resize(TANALYZE_TABLE_STEP);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(11010010, -1, 0, "Error allocating memory for Analyze Structure");
    return -1;
  }
  // cfg and log must be in place before the steps below, which read settings and write notes
  // through them.
  a->cfg = cfg;
  a->log = log;
  a->session = session;
  a->idleSleepMs = static_cast<int32_t>(idleSleepMs);
  ReadText(cfg, "QOR_INFO", "QorName", a->serverName);
  BuildExpertModules(a.get());
  ReadIntervals(a.get());
  // Without a session (tests of the table alone) entries stay without data objects.
  if (!TIPC_IsBadPointer(session)) a->startCollection = TANALYZE_StartCollection;
  RegisterState(a.get());
  // Comes last because activating rules works on the finished state; above all, startCollection
  // has to be set by then.
  StartEntityRules(a.get(), false);
  *out = a.release();
  return 0;
}

// Takes the state out of the registration first, then closes what it owns: the entries' data
// objects and the modules' handles. cfg, log and session came from the caller and are left open.
void TANALYZE_Free(TANALYZE* a) {
  if (a == nullptr) return;
  UnregisterState(a);
  for (TANALYZE_COLLENTRY& e : a->collections.entries) {
    if (e.data != nullptr) TDATA_Close(e.data);
    e.data = nullptr;
  }
  for (TANALYZE_EXPERTMODULE& m : a->experts) CloseDb(m.handle);
  delete a;
}

// Goes from the entity's path to its name, its TYPE, the type's name and the first module with
// that subtype. A missing TYPE reads as 0. The result is null when no module matches or its file
// does not open.
HCFG TANALYZE_FindExpertModule(TANALYZE* a, const char* entity) {
  if (a == nullptr || entity == nullptr) return nullptr;
  const std::string name = EntityName(entity);
  const int32_t type = ReadLong(a->cfg, "ENTITIES/" + name, "TYPE", 0);
  const char* typeName = TANALYZE_TypeName(type);
  if (typeName == nullptr) {
    std::printf("Unknown type %d for %s/TYPE\n", static_cast<int>(type), name.c_str());
    return nullptr;
  }
  for (const TANALYZE_EXPERTMODULE& m : a->experts) {
    if (!EqualNoCase(m.subtype, typeName)) continue;
    // Opens the file anew instead of handing out m.handle, which TANALYZE_Free closes, so the
    // caller must close this one. The first match decides: if its file does not open, later
    // modules of the same subtype are not tried.
    return OpenExisting(m.cfgFile);
  }
  return nullptr;
}
