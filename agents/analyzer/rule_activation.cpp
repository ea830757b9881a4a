// Rule activation and deactivation: the entity, its expert module, the applied entry and the
// definition, the interval, and the compiled rule slot in its collection entry.
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "analyzer_internal.h"
#include "tsl/entity.h"
#include "tsl/tstring.h"

namespace tanalyze {
namespace {

// Lets ParmList free the C list on every way out. It is not called for a null list, which here
// means that there are no parameters.
struct ParmDeleter {
  void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
};
using ParmList = std::unique_ptr<TPARMLIST, ParmDeleter>;

// Sole owner of a database handle, closed on destruction. It can be moved but not copied, so two
// objects cannot close the same handle.
struct Db {
  HCFG h = nullptr;
  Db() = default;
  explicit Db(HCFG handle) : h(handle) {}
  Db(Db&& o) noexcept : h(o.h) { o.h = nullptr; }
  Db& operator=(Db&& o) noexcept {
    // Swapping hands the old handle to the source object, whose destructor closes it. Assigning a
    // fresh Db therefore closes what was held before.
    std::swap(h, o.h);
    return *this;
  }
  ~Db() { CloseDb(h); }
};

// A failure of an activation or deactivation: kept for the caller's answer and logged.
template <class... A>
void Fail(TANALYZE* a, long level, long location, const char* format, const A&... args) {
  TSL_PushStatus(location, -1, 0, format, args...);
  // The status is copied before it is printed, so that TANALYZE_LastFailure can still give it once
  // the log call is done.
  TSL_GetLastStatus(&a->lastFailure);
  a->lastCallFailed = 1;
  TSL_PrintStatusToLog(a->log, level, 1);
}

// The same, left on the stack for the caller (the calls that give -1).
template <class... A>
void FailToCaller(TANALYZE* a, long location, const char* format, const A&... args) {
  // Nothing is printed here. The caller that gets -1 prints the status, as StartOn does, and a
  // second print would log it twice.
  TSL_PushStatus(location, -1, 0, format, args...);
  TSL_GetLastStatus(&a->lastFailure);
  a->lastCallFailed = 1;
}

// An empty text counts as blank too, as the search then also finds nothing.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

ParmList Parms(HCFG h, const std::string& parent) {
  std::string text;
  // No DECLARE gives a null list, which the functions below take as "no parameters".
  if (!ReadText(h, parent, "DECLARE", text)) return nullptr;
  return ParmList(TSL_ParmAlloc(text.c_str()));
}

// Placeholders filled from the applied list, then from the definition's.
std::string Fill(std::string text, const TPARMLIST* applied, const TPARMLIST* definition) {
  for (const TPARMLIST* list : {applied, definition}) {
    // The second look for '@' skips the definition's list when the first pass has filled
    // everything.
    if (list == nullptr || text.find('@') == std::string::npos) continue;
    tsl::TStringPtr t(TString_newWithInitSubstr(text.c_str(), static_cast<long>(text.size()), 0));
    if (t == nullptr) throw std::bad_alloc();
    // A failed replacement is treated as lack of memory. The entry points catch it and turn it
    // into a status.
    if (TSL_ParmReplaceParmsTString(list, t.get()) < 0) throw std::bad_alloc();
    text.assign(t->data != nullptr ? t->data : "", static_cast<size_t>(t->data != nullptr ? t->length : 0));
  }
  return text;
}

// Splits at spaces and tabs; runs of them count as one and yield no empty words. "every  5
// minutes" gives three words.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// Seconds per unit word, by its first three letters.
long UnitFactor(const std::string& unit) {
  // Letter case and the rest of the word do not matter, so "Minutes" and "min" both give 60.
  // Anything else, an empty unit included, counts as seconds.
  if (strncasecmp(unit.c_str(), "min", 3) == 0) return 60;
  if (strncasecmp(unit.c_str(), "hou", 3) == 0) return 3600;
  if (strncasecmp(unit.c_str(), "day", 3) == 0) return 86400;
  return 1;
}

struct Interval {
  int32_t seconds = 0;
  int32_t performFlag = 0;
};

// Reads how often the rule's collection is to run. The interval is one of the three values that
// identify a collection entry, so activation and deactivation have to get the same number from the
// same parameters. Text without a usable interval gives the default.
Interval PerformInterval(TANALYZE* a, HCFG db, const std::string& defPath, const char* rule, const TPARMLIST* applied,
                         const TPARMLIST* definition, bool logOdd) {
  const int32_t def = a->collections.defaultInterval;
  std::string perform;
  ReadText(db, defPath, "PERFORM", perform);
  if (Blank(perform)) return {def, 0};
  const std::string text = Fill(perform, applied, definition);
  const std::vector<std::string> words = Words(text);
  if (words.empty() || !EqualNoCase(words[0], "every")) {
    // Only the activation logs this, so stopping the rule does not repeat the line.
    if (logOdd) {
      Note(a, 2, 11090068, 0, "PERFORM text '%s' of rule %s does not begin with every: the default interval of %ld secs is used",
           text, std::string(rule), static_cast<long>(def));
    }
    // Flag 1 marks a PERFORM text that does not begin with "every". Missing text and a bad number
    // give the default too, but with flag 0.
    return {def, 1};
  }
  // "every 5 minutes" gives n = 5 and, below, 5 * 60 = 300 seconds. "every" alone or followed by a
  // word that is no number gives 0 and thus the default.
  const long long n = words.size() > 1 ? std::strtoll(words[1].c_str(), nullptr, 10) : 0;
  if (n < 1) return {def, 0};
  const long factor = UnitFactor(words.size() > 2 ? words[2] : "");
  const long long most = std::numeric_limits<int32_t>::max();
  // Dividing the limit avoids overflow in the product. For days the bound is 2147483647 / 86400 =
  // 24855, so "every 40000 days" is held at 2147483647 seconds.
  return {static_cast<int32_t>(n > most / factor ? most : n * factor), 0};
}

// The entity, its type and the expert module that holds the rule.
struct Located {
  std::string name;  // key under ENTITIES
  int32_t entityStd = 0;
  Db db;
  std::string defPath;  // ANALYZER/RULES/<rule>
};

// The log locations for the three ways Locate can fail, so that activation and deactivation report
// under their own numbers.
struct LocateCodes {
  long entity, type, rule;
};

// Goes from the entity to its type and on to the first module of that type that holds the rule.
// False means that the failure is already logged and kept, so callers just return.
bool Locate(TANALYZE* a, const std::string& path, const char* rule, const LocateCodes& codes, Located& out) {
  out.name = EntityName(path);
  if (!KeyExists(a->cfg, "ENTITIES", out.name)) {
    Fail(a, 2, codes.entity, "Entity %s not found in Common Cfg file!", out.name);
    return false;
  }
  const std::string key = "ENTITIES/" + out.name;
  out.entityStd = ReadLong(a->cfg, key, "STDRULE", 0);
  // A missing TYPE reads as 0, and it is then up to the type table whether a name exists for it.
  const int32_t type = ReadLong(a->cfg, key, "TYPE", 0);
  const char* typeName = TANALYZE_TypeName(type);
  if (typeName == nullptr) {
    Fail(a, 2, codes.type, "Unknown Entity type (%ld) for Entity %s!", static_cast<long>(type), out.name);
    return false;
  }
  for (const TANALYZE_EXPERTMODULE& m : a->experts) {
    // Several modules may serve one type, so a module without the rule does not end the search.
    // Its handle closes at the end of the round.
    if (!EqualNoCase(m.subtype, typeName)) continue;
    // A missing module is passed over quietly: its start-up line said why.
    Db db(OpenExisting(m.cfgFile, true));
    if (db.h != nullptr && KeyExists(db.h, "ANALYZER/RULES", rule)) {
      out.db = std::move(db);
      out.defPath = std::string("ANALYZER/RULES/") + rule;
      return true;
    }
  }
  Fail(a, 2, codes.rule, "Rule %s not found in Expert modules!", std::string(rule));
  return false;
}

// What the definition gives an activation and a deactivation alike: its collection, its
// parameters and the interval of its entry. False (logged) when it is off or has no
// collection.
struct Definition {
  std::string collection;
  ParmList parms;
  Interval interval;
};

bool ReadDefinition(TANALYZE* a, const Located& at, const char* rule, const TPARMLIST* applied, bool activating,
                    Definition& out) {
  // A definition without ACTIVE counts as on. An applied entry without it counts as off.
  if (ReadLong(at.db.h, at.defPath, "ACTIVE", 1) == 0) {
    if (activating) Fail(a, 2, 11090060, "Rule Def %s status set as inactive in expert module!", std::string(rule));
    else Fail(a, 2, 11095050, "Deactivate:Rule Def %s status set as inactive in expert module!", std::string(rule));
    return false;
  }
  if (!ReadText(at.db.h, at.defPath, "COLLECTION", out.collection) || Blank(out.collection)) {
    Fail(a, 2, activating ? 11090070 : 11095060, "No Collection found for Rule Def %s!\n", std::string(rule));
    return false;
  }
  // The list has to be read before the interval, since the PERFORM text can hold placeholders that
  // it fills.
  out.parms = Parms(at.db.h, at.defPath);
  out.interval = PerformInterval(a, at.db.h, at.defPath, rule, applied, out.parms.get(), activating);
  return true;
}

// Reuses the first cleared slot and grows the table only when none is left. Growing can move the
// slots, so a slot pointer taken earlier must not be used after this call.
TANALYZE_RULESLOT* FreeSlot(TANALYZE_COLLENTRY& e) {
  for (TANALYZE_RULESLOT& s : e.slots)
    if (s.inUse == 0) return &s;
  try {
    e.slots.resize(e.slots.size() + TANALYZE_SLOT_BLOCK);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The table was full, so the first slot of the new block is the first free one.
  return &e.slots[e.slots.size() - TANALYZE_SLOT_BLOCK];
}

// Duration to seconds and the window of samples that covers it; false when it would need
// more samples than a test may hold.
bool TimeWindow(int32_t mode, double& threshold, double& window, const char* unit, int32_t interval) {
  if (mode != TRULECOND_TIME) return true;
  threshold *= static_cast<double>(UnitFactor(unit));
  // Without a refresh option samples come at most once a second.
  const double every = interval > 0 ? interval : 1;
  // Two samples more than the whole intervals make the window span more than the duration. 5
  // minutes at 60 seconds gives 300 / 60 + 2 = 7 samples, which cover six intervals or 360
  // seconds. A negative threshold counts as 0 and gives 2.
  const double samples = std::floor(std::max(threshold, 0.0) / every) + 2;
  // Written as a negated comparison so that a result that is not a number is refused as well.
  if (!(samples <= TRULECOND_WINDOW_MAX)) return false;
  window = samples;
  return true;
}

bool TestWindows(TRULECOND& c, int32_t interval) {
  if (!TimeWindow(c.matchMode, c.matchThreshold, c.matchWindow, c.matchUnit, interval)) return false;
  // A plain event has no reset test to size.
  return c.eventKind != TRULECOND_SET ||
         TimeWindow(c.resetMode, c.resetThreshold, c.resetWindow, c.resetUnit, interval);
}

std::optional<std::string> OptionalText(HCFG db, const std::string& defPath, const char* name, const TPARMLIST* applied,
                                        const TPARMLIST* definition) {
  std::string text;
  // A value that is absent stays apart from one that is present but empty: the first gives no
  // text, the second an empty one.
  if (!ReadText(db, defPath, name, text)) return std::nullopt;
  return Fill(text, applied, definition);
}

}  // namespace
}  // namespace tanalyze

using namespace tanalyze;

// Compiles the definition into a slot. The work is done in a local slot that is moved in at the
// end, so the table never holds a half-compiled rule. On failure the slot is cleared and the
// reason is left on the status stack for the caller to print. The caller also keeps slotCount,
// which is not touched here.
int TANALYZE_AddRule(TANALYZE_RULESLOT* slot, const char* name, const char* defPath, HCFG db,
                     const TPARMLIST* applied, const TPARMLIST* definition, int32_t interval) {
  if (slot == nullptr || name == nullptr || defPath == nullptr) return -1;
  // Claims the slot while the rule is compiled. Every failure after this has to clear it, or it
  // would stay taken.
  slot->inUse = 1;
  const std::string rule = name;
  try {
    TANALYZE_RULESLOT s;
    s.inUse = 1;
    s.name = rule;
    std::string where;
    if (!ReadText(db, defPath, "WHERE", where) || Blank(where)) {
      TSL_PushStatus(11040010, -1, 0, "No Where clause for rule name %s!", rule);
      ClearSlot(*slot);
      return -1;
    }
    // Placeholders are filled before the clause is classified, so the row mode is decided on the
    // text that will really be used.
    s.where = Fill(where, applied, definition);
    const int mode = TRULESPEC_Classify(s.where.c_str());
    if (mode < 0) {
      TSL_PushStatus(11040010, -1, 0, "Where clause has mixture of single-row and multi-row clauses for rule %s!", rule);
      ClearSlot(*slot);
      return -1;
    }
    s.rowMode = mode;
    std::string condition;
    if (!ReadText(db, defPath, "CONDITION", condition)) {
      TSL_PushStatus(11040010, -1, 0, "No Condition clause for rule %s!", rule);
      ClearSlot(*slot);
      return -1;
    }
    condition = Fill(condition, applied, definition);
    if (TRULECOND_Compile(condition.c_str(), &s.condition) != 0) {
      TSL_PushStatus(11040020, -1, 0, "Error parsing Condition clause for rule name %s!", rule);
      ClearSlot(*slot);
      return -1;
    }
    // Comes after the compilation, because it reads the compiled durations and fills in their
    // windows. The interval must be that of the entry the rule goes into.
    if (!TestWindows(s.condition, interval)) {
      TSL_PushStatus(11040030, -1, 0, "The durations of rule %s need more than %ld samples at %ld secs", rule,
                     static_cast<long>(TRULECOND_WINDOW_MAX), static_cast<long>(interval));
      ClearSlot(*slot);
      return -1;
    }
    s.message = OptionalText(db, defPath, "MESSAGE", applied, definition);
    s.eventId = OptionalText(db, defPath, "EVENTID", applied, definition);
    s.data = OptionalText(db, defPath, "DATA", applied, definition);
    InitKeyTable(s.keys);
    *slot = std::move(s);
    return 0;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(11040040, -1, 0, "Out of memory compiling rule %s", rule);
    ClearSlot(*slot);
    return -1;
  }
}

// Starts one rule on one entity. The result is -1 for a null argument, a bad entity path or no
// memory for an entry; otherwise it is 0, even if the rule did not start, and TANALYZE_LastFailure
// tells the difference. It does not look for a slot already running the rule, so the RULE
// statements stop it first.
int TANALYZE_ActivateRule(TANALYZE* a, const char* entity, const char* rule, int verbose) {
  if (a == nullptr || entity == nullptr || rule == nullptr) return -1;
  a->lastCallFailed = 0;
  try {
    char buffer[128] = {};
    // At most 127 bytes are copied into a zeroed buffer, so the text is always terminated.
    std::strncpy(buffer, entity, sizeof buffer - 1);
    if (TSL_CheckEntityFormat(a->cfg, buffer, sizeof buffer) < 1) {
      FailToCaller(a, 11090005, "Error on CheckEntityFormat for entity %s!", std::string(entity));
      return -1;
    }
    const std::string path = buffer;
    if (verbose != 0) Note(a, 2, 11090010, 0, "Activating applied rule %s for entity %s!", std::string(rule), path);
    Located at;
    if (!Locate(a, path, rule, {11090015, 11090020, 11090030}, at)) return 0;

    const std::string appliedKey = "ENTITIES/" + at.name + "/RULES/" + rule;
    // Both sides have to agree: the definition must be a standard rule and the entity must accept
    // standard rules.
    const bool standard = ReadLong(at.db.h, at.defPath, "STDRULE", 0) != 0 && at.entityStd != 0;
    // Stays null when there is no active applied entry. A standard rule then runs on the
    // definition's own parameters.
    ParmList applied;
    // An active entry starts the rule in both modes. Without one, a verbose call fails, since the
    // user named that entry. A non-verbose call starts a standard rule and passes over any other
    // quietly.
    if (!KeyExists(a->cfg, "ENTITIES/" + at.name + "/RULES", rule)) {
      if (verbose != 0) {
        Fail(a, 2, 11090040, "Applied rule %s entry not found for %s!", std::string(rule), path);
        return 0;
      }
      if (!standard) return 0;
    } else if (ReadLong(a->cfg, appliedKey, "ACTIVE", 0) != 0) {
      applied = Parms(a->cfg, appliedKey);
    } else {
      if (verbose != 0) {
        Fail(a, 2, 11090050, "Applied rule %s status set as inactive for %s!", std::string(rule), path);
        return 0;
      }
      if (!standard) return 0;
    }

    Definition def;
    if (!ReadDefinition(a, at, rule, applied.get(), true, def)) return 0;
    const std::string& collection = def.collection;
    const TPARMLIST* definition = def.parms.get();
    const Interval iv = def.interval;

    // Rules with the same entity, collection and interval share one entry and its data. The same
    // collection at 60 and at 300 seconds makes two entries.
    TANALYZE_COLLENTRY* e = TANALYZE_FindCollEntry(a, path.c_str(), collection.c_str(), iv.seconds);
    if (e != nullptr) {
      TANALYZE_RULESLOT* slot = FreeSlot(*e);
      if (slot == nullptr || TANALYZE_AddRule(slot, rule, at.defPath.c_str(), at.db.h, applied.get(),
                                               definition, iv.seconds) != 0) {
        TSL_PrintStatusToLog(a->log, 1, 1);
        Fail(a, 2, 11090066, "TANALYZE_AddRule failed for entity %s, rule %s!", path, std::string(rule));
      } else {
        // Counted only after the rule has compiled, so slotCount matches the slots really in use.
        ++e->slotCount;
      }
    } else {
      e = FreeEntry(a);
      if (e == nullptr) {
        FailToCaller(a, 11090064, "Realloc error on COLLENTRY array");
        return -1;
      }
      e->inUse = 1;
      e->entityPath = path;
      e->collection = collection;
      e->performFlag = iv.performFlag;
      e->interval = iv.seconds;
      // The entry needs its first block of slots before the rule can be compiled into slot 0.
      e->slots.resize(TANALYZE_SLOT_BLOCK);
      ++a->collections.inUse;
      if (TANALYZE_AddRule(&e->slots[0], rule, at.defPath.c_str(), at.db.h, applied.get(), definition, iv.seconds) !=
        0) {
        TSL_PrintStatusToLog(a->log, 1, 1);
        Fail(a, 2, 11090065, "TANALYZE_AddRule failed for entity %s, rule %s!", path, std::string(rule));
      } else {
        e->slotCount = 1;
      }
    }
    // An entry that already has data is being collected and is not started again; the new rule
    // joins it. Without a callback the entry is just left in the table.
    if (e->data == nullptr && a->startCollection != nullptr) a->startCollection(a, e);
    return 0;
  } catch (const std::bad_alloc&) {
    FailToCaller(a, 11090064, "Realloc error on COLLENTRY array");
    return -1;
  }
}

// Repeats the lookup of the activation to find the collection entry, clears the rule's slot and
// releases the entry when no rule is left in it. The result is 0 on every path, so a failure shows
// only through TANALYZE_LastFailure.
int TANALYZE_DeactivateRule(TANALYZE* a, const char* entity, const char* rule, int verbose) {
  if (a == nullptr || entity == nullptr || rule == nullptr) return 0;
  a->lastCallFailed = 0;
  try {
    char buffer[128] = {};
    std::strncpy(buffer, entity, sizeof buffer - 1);
    TSL_CheckEntityFormat(a->cfg, buffer, sizeof buffer);
    const std::string path = buffer;
    Located at;
    if (!Locate(a, path, rule, {11095010, 11095020, 11095020}, at)) return 0;

    const std::string appliedKey = "ENTITIES/" + at.name + "/RULES/" + rule;
    const bool exists = KeyExists(a->cfg, "ENTITIES/" + at.name + "/RULES", rule);
    const bool active = exists && ReadLong(a->cfg, appliedKey, "ACTIVE", 0) != 0;
    // A verbose call acts on an applied entry, so it ends quietly without one and with a failure
    // if it is inactive. A non-verbose call goes on in both cases, as a standard rule may be
    // running without an active entry.
    if (verbose != 0) {
      if (!exists) return 0;
      Note(a, 2, 11095030, 0, "Deactivating applied rule %s for entity %s!", std::string(rule), path);
      if (!active) {
        Fail(a, 2, 11095040, "Deactivate: Applied rule %s status set as inactive for %s!", std::string(rule), path);
        return 0;
      }
    }
    // The parameters the activation used: an inactive entry gave none.
    const ParmList applied = active ? Parms(a->cfg, appliedKey) : nullptr;
    Definition def;
    if (!ReadDefinition(a, at, rule, applied.get(), false, def)) return 0;
    const std::string& collection = def.collection;
    const Interval iv = def.interval;

    // Finds the slot by name without regard to case, and skips free slots.
    auto slotOf = [&](TANALYZE_COLLENTRY& e) -> TANALYZE_RULESLOT* {
      for (TANALYZE_RULESLOT& s : e.slots)
        if (s.inUse != 0 && EqualNoCase(s.name, rule)) return &s;
      return nullptr;
    };
    TANALYZE_COLLENTRY* e = TANALYZE_FindCollEntry(a, path.c_str(), collection.c_str(), iv.seconds);
    TANALYZE_RULESLOT* slot = e != nullptr ? slotOf(*e) : nullptr;
    if (slot == nullptr) {
      // The definition changed its collection or interval since the rule started: the rule
      // still runs on the entity under its old ones.
      for (TANALYZE_COLLENTRY& other : a->collections.entries) {
        if (other.inUse == 0 || !EqualNoCase(other.entityPath, path)) continue;
        // Takes the first entry of this entity that runs the rule. Both e and slot are set, so the
        // steps below clear the slot and count down in the same entry.
        if ((slot = slotOf(other)) != nullptr) {
          e = &other;
          break;
        }
      }
    }
    // Reached only when neither the expected entry nor another one with this rule exists.
    if (e == nullptr) {
      Fail(a, 2, 11095070, "Applied rule %s not found in collection table for %s!", std::string(rule), path);
      return 0;
    }
    if (slot != nullptr) {
      ClearSlot(*slot);
      --e->slotCount;
    }
    if (e->slotCount <= 0) {
      Note(a, 2, 11095080, 0, "No active rules. Stopping collection for %s - %ld", e->collection,
           static_cast<long>(e->interval));
      ReleaseEntry(a, *e);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    FailToCaller(a, 11095090, "Out of memory stopping rule %s", std::string(rule));
    return 0;
  }
}

// Speaks of the latest activation or deactivation only, since each one resets the flag at its
// start; ask before making another such call. A null out is allowed when just the yes or no is
// wanted.
int TANALYZE_LastFailure(const TANALYZE* a, TSL_STATUS* out) {
  if (a == nullptr || a->lastCallFailed == 0) return 0;
  if (out != nullptr) *out = a->lastFailure;
  return 1;
}
