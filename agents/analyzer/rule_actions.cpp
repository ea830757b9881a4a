// The RULE statements that change definitions and applied entries: CREATE, ALTER, DELETE,
// COPY, RENAME, APPLY and REMOVE. A change reaches the running rules at once: what a
// statement removes is stopped first, what it changes is started again.
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "analyzer_internal.h"
#include "rule_command_internal.h"
#include "tsl/cfgschema.h"
#include "tsl/entity.h"

namespace tanalyze {

// Builds a reply in a single pass over the format. Inserted text goes straight to the output and
// is not scanned again, so a rule name or path holding a percent sign is copied as it stands and
// cannot consume the next argument.
std::string Format(const char* format, const std::string& a, const std::string& b, long n) {
  // Every reply text names at most two texts and one number; the status field cuts it.
  std::string out;
  const char* p = format;
  int texts = 0;
  while (*p != '\0') {
    if (p[0] == '%' && p[1] == 's') {
      // The first %s takes a, and each later one takes b. A text that must come second in the
      // sentence therefore has to be passed second, wherever %ld stands.
      out += texts++ == 0 ? a : b;
      p += 2;
    } else if (p[0] == '%' && p[1] == 'l' && p[2] == 'd') {
      out += std::to_string(n);
      p += 3;
    } else {
      // A percent sign that starts neither known mark is copied like an ordinary character.
      out += *p++;
    }
  }
  return out;
}

// Keeps two results apart: the reply carries rc as given, while the return value is only -1 or 0.
// A null reply is allowed, so CheckPath can be used just for its result.
int Reply(TANALYZE_REPLY* reply, long rc, const std::string& text) {
  if (reply != nullptr) *reply = TANALYZE_StatusReply(rc, text);
  return rc < 0 ? -1 : 0;
}

HCFG OpenWritable(const std::string& file) {
  struct stat st {};
  // The file must already exist and be a regular file, so a mistyped or vanished module path ends
  // here and the open call is not reached.
  if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  HCFG h = TSL_CfgOpen(file.c_str(), TSL_CFG_READWRITE);
  if (TSL_CfgBadHandle(h)) {
    // The failed open is reported through the null result alone. Callers word their own reply, so
    // the library's status is dropped.
    TSL_ResetStatus(0);
    return nullptr;
  }
  return h;
}

// Strictly less, because the terminating zero needs one byte of the kKeyPathBytes.
bool FitsKeyPath(const std::string& path) { return path.size() < kKeyPathBytes; }

// Searches the modules in their listed order, and the first one holding the rule wins. The result
// is -1 both when no module has it and when the one that has it cannot be opened for writing, so
// callers report "not found" in either case. On success out holds the open handle, and subtype, if
// asked for, names the module's entity type.
long FindDefinition(TANALYZE* a, const std::string& rule, bool writable, Db& out, std::string* subtype) {
  for (const TANALYZE_EXPERTMODULE& m : a->experts) {
    Db ro(OpenExisting(m.cfgFile, true));
    TSL_ResetStatus(0);
    if (ro.h == nullptr || !KeyExists(ro.h, kRules, rule)) continue;
    if (subtype != nullptr) *subtype = m.subtype;
    if (!writable) {
      out = std::move(ro);
      return 0;
    }
    // The read-only handle is given up before the same file is opened for writing.
    ro = Db();
    out = Db(OpenWritable(m.cfgFile));
    return out.h != nullptr ? 0 : -1;
  }
  return -1;
}

std::string EntityTypeName(TANALYZE* a, const std::string& path) {
  const char* t = TANALYZE_TypeName(ReadLong(a->cfg, "ENTITIES/" + EntityName(path), "TYPE", 0));
  // An entity without a known type gives an empty text, which matches no subtype. A stop limited
  // to one subtype passes over such an entity.
  return t != nullptr ? t : "";
}

// Clears the slots that run the rule and returns the entities it ran on, so that the caller can
// hand them to StartOn. An empty entityPath or subtype means no limit on that side. Matching goes
// by the slot's name and not by the definition, so this works whatever collection or interval the
// rule was started with.
std::vector<std::string> StopRunningRule(TANALYZE* a, const std::string& rule, const std::string& entityPath,
                                         const std::string& subtype) {
  std::vector<std::string> paths;
  for (TANALYZE_COLLENTRY& e : a->collections.entries) {
    if (e.inUse == 0) continue;
    if (!entityPath.empty() && !EqualNoCase(e.entityPath, entityPath)) continue;
    if (!subtype.empty() && !EqualNoCase(EntityTypeName(a, e.entityPath), subtype)) continue;
    bool stopped = false;
    for (TANALYZE_RULESLOT& s : e.slots) {
      if (s.inUse == 0 || !EqualNoCase(s.name, rule)) continue;
      ClearSlot(s);
      // slotCount counts the slots in use, so it has to fall with each cleared slot. The test for
      // an idle entry below depends on it.
      --e.slotCount;
      stopped = true;
    }
    if (!stopped) continue;
    // An entity can have several entries, one per collection and interval. Its path is returned
    // once, or StartOn would activate the rule there twice.
    bool known = false;
    for (const std::string& p : paths) known = known || EqualNoCase(p, e.entityPath);
    if (!known) paths.push_back(e.entityPath);
    // Other rules may share the entry, so collection ends only when the last of them has gone.
    if (e.slotCount <= 0) {
      Note(a, 2, 11095080, 0, "No active rules. Stopping collection for %s - %ld", e.collection,
           static_cast<long>(e.interval));
      ReleaseEntry(a, e);
    }
  }
  return paths;
}

// Turns the path a user gave into its completed form. The path is set only on success; on failure
// the reply is already filled, and the caller just returns.
int CheckPath(TANALYZE* a, const std::string& given, std::string& path, TANALYZE_REPLY* reply) {
  if (given.size() >= kKeyPathBytes) {
    return Reply(reply, -1, Format("Entity path %s verification Error occurred!", given, "", 0));
  }
  // The buffer starts zeroed and the text is shorter than it, so the copied path is always
  // terminated.
  char buffer[kKeyPathBytes] = {};
  std::memcpy(buffer, given.data(), given.size());
  const long rc = TSL_CheckEntityFormat(a->cfg, buffer, sizeof buffer);
  TSL_ResetStatus(0);
  // A completed path that would not fit is not taken cut.
  if (rc < 0 || static_cast<size_t>(rc) >= sizeof buffer) {
    return Reply(reply, -1, Format("Entity path %s verification Error occurred!", given, "", 0));
  }
  path = buffer;
  return 0;
}

namespace {

bool WriteText(HCFG h, const std::string& parent, const char* name, const std::string& v, long& rc) {
  // The stored length includes the terminating zero: "abc" is written as 4 bytes.
  rc = TSL_CfgWrite(h, parent.c_str(), name, T_STRING, static_cast<long>(v.size() + 1), v.c_str());
  return rc >= 0;
}
bool WriteLong(HCFG h, const std::string& parent, const char* name, int32_t v, long& rc) {
  rc = TSL_CfgWrite(h, parent.c_str(), name, T_LONG, 4, &v);
  return rc >= 0;
}

// The values of a definition that a statement writes, in the order they are written.
struct Values {
  // The names are kept as bare pointers, so they must outlive this object. String literals do.
  std::vector<std::pair<const char*, std::string>> texts;
  std::vector<std::pair<const char*, int32_t>> longs;
};

// Writes them under key; the name of the first that failed, or NULL.
const char* WriteValues(HCFG h, const std::string& key, const Values& v, long& rc) {
  for (const auto& [name, text] : v.texts)
    if (!WriteText(h, key, name, text, rc)) return name;
  for (const auto& [name, n] : v.longs)
    if (!WriteLong(h, key, name, n, rc)) return name;
  return nullptr;
}

int WriteFailed(TANALYZE_REPLY* reply, const char* value, const std::string& rule, long rc) {
  TSL_ResetStatus(0);
  // The library's code appears only in the text. The reply's own code is -1.
  return Reply(reply, -1, Format("Error %ld writing %s of Rule %s!", value, rule, rc));
}

std::string RuleKey(const std::string& rule) { return std::string(kRules) + "/" + rule; }

int TooLong(TANALYZE_REPLY* reply, const std::string& what) {
  // The name is cut to 60 characters, since it is too long by definition and would crowd out the
  // rest of the message.
  return Reply(reply, -1, Format("Key path for %s is too long!", what.substr(0, 60), "", 0));
}

// Starts the rule again on each entity (non-verbose, so applied entries and standard rules
// decide as at start).
void StartOn(TANALYZE* a, const std::vector<std::string>& paths, const std::string& rule) {
  for (const std::string& p : paths) {
    // One entity that fails does not keep the rule from starting on the others. The activation
    // logs its own failures when it gives 0, and leaves the status unprinted when it gives -1, so
    // only that case is printed here.
    if (TANALYZE_ActivateRule(a, p.c_str(), rule.c_str(), 0) < 0) TSL_PrintStatusToLog(a->log, 2, 1);
  }
}

// What COPY and RENAME take from the source.
Values ReadSource(HCFG h, const std::string& key) {
  Values v;
  static constexpr const char* kTexts[] = {"COLLECTION", "ENTTYPE", "DESCRIPTION", "DECLARE", "WHERE",
                                           "PERFORM",    "CONDITION", "EVENTID",   "MESSAGE", "DATA"};
  for (const char* name : kTexts) {
    std::string t;
    // Absent and empty texts are both left out, so the new definition has no value of that name at
    // all.
    if (!ReadText(h, key, name, t) || t.empty()) continue;
    // Texts are held to the same limits as those of a command, and ENTTYPE has a second limit of
    // its own.
    if (t.size() > TRULECMD_MAXTEXT) t.resize(TRULECMD_MAXTEXT);
    if (std::strcmp(name, "ENTTYPE") == 0 && t.size() > TRULECMD_MAXENTTYPE) t.resize(TRULECMD_MAXENTTYPE);
    v.texts.emplace_back(name, t);
  }
  // A definition without ACTIVE counts as active, as it does in ReadDefinition, so the copy
  // behaves like its source.
  v.longs.emplace_back("ACTIVE", ReadLong(h, key, "ACTIVE", 1));
  v.longs.emplace_back("STDRULE", ReadLong(h, key, "STDRULE", 0));
  // Written as 1 whatever the source says: a copy of a rule that is not editable can be changed
  // and deleted.
  v.longs.emplace_back("EDITABLE", 1);
  return v;
}

// Both statements write the full new definition first, in the module that holds the source. RENAME
// then stops the old rule and deletes its definition. With this order a failed write costs nothing
// but the new key, and the source has not been touched.
int CopyOrRename(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply, bool rename) {
  const std::string& src = cmd->ruleName;
  const std::string& dst = cmd->secondName;
  // Both names are tested before a file is opened. The reply names the source when that is too
  // long, otherwise the target.
  if (!FitsKeyPath(RuleKey(src)) || !FitsKeyPath(RuleKey(dst))) return TooLong(reply, FitsKeyPath(RuleKey(src)) ? dst : src);
  Db db;
  std::string subtype;
  if (FindDefinition(a, src, true, db, &subtype) != 0) return Reply(reply, -1, Format("Rule %s not found!", src, "", 0));
  if (KeyExists(db.h, kRules, dst)) return Reply(reply, -1, Format("Rule %s already exists!", dst, "", 0));
  // Only RENAME asks for EDITABLE, because only it removes the source. A missing value reads as 0
  // and refuses.
  if (rename && ReadLong(db.h, RuleKey(src), "EDITABLE", 0) == 0) {
    return Reply(reply, -1, Format("Rule %s is not Editable!", src, "", 0));
  }
  const Values v = ReadSource(db.h, RuleKey(src));
  // The empty key comes first, and the values are then written under it.
  long rc = TSL_CfgWrite(db.h, kRules, dst.c_str(), T_KEY, 0, nullptr);
  if (rc < 0) {
    TSL_ResetStatus(0);
    return Reply(reply, rc, Format("Error creating Key for Rule %s!", dst, "", 0));
  }
  if (const char* failed = WriteValues(db.h, RuleKey(dst), v, rc)) {
    // Takes back the half-written definition with everything under it, so that the name is free
    // for another try.
    TSL_CfgDelete(db.h, kRules, dst.c_str(), 1);
    return WriteFailed(reply, failed, dst, rc);
  }
  if (!rename) return Reply(reply, 0, Format("Rule %s Copied to %s!", src, dst, 0));
  // The old name's definition goes: what runs under it could not be found again.
  const std::vector<std::string> running = StopRunningRule(a, src, "", subtype);
  rc = TSL_CfgDelete(db.h, kRules, src.c_str(), 1);
  if (rc < 0) {
    TSL_ResetStatus(0);
    // The old definition is still there, so the rule goes back to the entities it was stopped on.
    StartOn(a, running, src);
    return Reply(reply, rc, Format("Error %ld attempting to delete original Rule %s!", src, "", rc));
  }
  return Reply(reply, 0, Format("Rule %s Renamed to %s!", src, dst, 0));
}

}  // namespace
}  // namespace tanalyze

using namespace tanalyze;

int TANALYZE_RuleCreate(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  const std::string& rule = cmd->ruleName;
  // The type comes first because it decides which module file receives the definition.
  if (!cmd->entType || cmd->entType->empty()) return Reply(reply, -1, "Entity Type Required!");
  if (!FitsKeyPath(RuleKey(rule))) return TooLong(reply, rule);
  Db db;
  bool known = false;
  for (const TANALYZE_EXPERTMODULE& m : a->experts) {
    if (!EqualNoCase(m.subtype, *cmd->entType)) continue;
    known = true;
    // The subtype decides the file. A matching module that cannot be opened ends the statement at
    // once, with its file name in the reply.
    db = Db(OpenWritable(m.cfgFile));
    if (db.h == nullptr) return Reply(reply, -1, Format("Unable to open Cfg File %s!", m.cfgFile, "", 0));
  }
  if (!known) return Reply(reply, -1, Format("Entity type '%s' unknown to this analyzer!", *cmd->entType, "", 0));
  if (KeyExists(db.h, kRules, rule)) return Reply(reply, -1, Format("Rule %s already exists!", rule, "", 0));

  static constexpr const char* kMissing[] = {" No Collection.", " No Where.", " No Perform.", " No Condition.",
                                             " No EventID."};
  // Runs parallel to kMissing: entry i here is named by text i there, so both lists must change
  // together.
  const std::optional<std::string>* required[] = {&cmd->collection, &cmd->where, &cmd->perform, &cmd->condition,
                                                  &cmd->eventId};
  std::string missing;
  // All gaps are gathered before the reply. Without a collection and an event id the text is
  // "Invalid Create Request: No Collection. No EventID.". The test stands before the key is
  // created, so an incomplete request leaves nothing in the file.
  for (size_t i = 0; i < 5; ++i)
    if (!*required[i] || (*required[i])->empty()) missing += kMissing[i];
  if (!missing.empty()) return Reply(reply, -1, "Invalid Create Request:" + missing);

  long rc = TSL_CfgWrite(db.h, kRules, rule.c_str(), T_KEY, 0, nullptr);
  if (rc < 0) {
    TSL_ResetStatus(0);
    return Reply(reply, rc, Format("Error creating Key for Rule %s!", rule, "", 0));
  }
  Values v;
  v.texts.emplace_back("COLLECTION", *cmd->collection);
  v.texts.emplace_back("ENTTYPE", *cmd->entType);
  if (cmd->description) v.texts.emplace_back("DESCRIPTION", *cmd->description);
  // A command that asks for no declarations wins over any it also lists.
  if (cmd->noDeclare == 0 && !cmd->declarations.empty()) v.texts.emplace_back("DECLARE", cmd->declarations);
  v.texts.emplace_back("WHERE", *cmd->where);
  v.texts.emplace_back("PERFORM", *cmd->perform);
  v.texts.emplace_back("CONDITION", *cmd->condition);
  v.texts.emplace_back("EVENTID", *cmd->eventId);
  if (cmd->message) v.texts.emplace_back("MESSAGE", *cmd->message);
  if (cmd->data) v.texts.emplace_back("DATA", *cmd->data);
  // A new rule is active unless the command says otherwise: 0, meaning not named, and 1 both store
  // 1. STDRULE is the reverse and needs an explicit 1.
  v.longs.emplace_back("ACTIVE", cmd->active == -1 ? 0 : 1);
  v.longs.emplace_back("STDRULE", cmd->stdRule == 1 ? 1 : 0);
  v.longs.emplace_back("EDITABLE", 1);
  if (const char* failed = WriteValues(db.h, RuleKey(rule), v, rc)) {
    TSL_CfgDelete(db.h, kRules, rule.c_str(), 1);
    return WriteFailed(reply, failed, rule, rc);
  }
  return Reply(reply, 0, Format("Rule %s Created!", rule, "", 0));
}

// Stops the rule, writes only the values the command names, and starts it again on the entities it
// ran on. The stop goes by the old state and the start reads the new one, so the rule moves to
// another collection entry when its collection or interval has changed.
int TANALYZE_RuleAlter(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  const std::string& rule = cmd->ruleName;
  if (!FitsKeyPath(RuleKey(rule))) return TooLong(reply, rule);
  Db db;
  std::string subtype;
  if (FindDefinition(a, rule, true, db, &subtype) != 0) return Reply(reply, -1, Format("Rule %s not found!", rule, "", 0));

  // Where it runs now (found by its name, so also under an old collection or interval), and
  // the entities of the type the command names.
  std::vector<std::string> paths = StopRunningRule(a, rule, "", subtype);
  if (cmd->entType) {
    long code = 0;
    // The name is turned into a type code. An unknown name leaves 0, and then no entities are
    // fetched.
    for (const EntityType& t : kTypeOrder)
      if (EqualNoCase(t.name, *cmd->entType)) code = t.code;
    TSL_ENTITY_SUMMARY* list = nullptr;
    const long n = code != 0 ? TSL_GetEntities(a->cfg, 0, 0, &list) : 0;
    for (long i = 0; i < n; ++i) {
      if (list[i].type != code) continue;
      std::string p;
      // The null reply makes an unusable entity path pass silently. That entity is left out and
      // the rest go on.
      if (CheckPath(a, list[i].name, p, nullptr) != 0) continue;
      bool known = false;
      // Skips entities that are already listed because the rule ran there, so each is started
      // once.
      for (const std::string& q : paths) known = known || EqualNoCase(q, p);
      if (!known) paths.push_back(p);
    }
    std::free(list);
    TSL_ResetStatus(0);
  }

  const std::string key = RuleKey(rule);
  Values v;
  if (cmd->collection) v.texts.emplace_back("COLLECTION", *cmd->collection);
  if (cmd->entType) v.texts.emplace_back("ENTTYPE", *cmd->entType);
  if (cmd->description) v.texts.emplace_back("DESCRIPTION", *cmd->description);
  if (cmd->noDeclare == 0 && !cmd->declarations.empty()) v.texts.emplace_back("DECLARE", cmd->declarations);
  if (cmd->where) v.texts.emplace_back("WHERE", *cmd->where);
  if (cmd->perform) v.texts.emplace_back("PERFORM", *cmd->perform);
  if (cmd->condition) v.texts.emplace_back("CONDITION", *cmd->condition);
  if (cmd->eventId) v.texts.emplace_back("EVENTID", *cmd->eventId);
  if (cmd->message) v.texts.emplace_back("MESSAGE", *cmd->message);
  if (cmd->data) v.texts.emplace_back("DATA", *cmd->data);
  // Here 0 means the command did not name the setting, so the stored value stays. CREATE has no
  // stored value and takes 0 as its default instead.
  if (cmd->active != 0) v.longs.emplace_back("ACTIVE", cmd->active == 1 ? 1 : 0);
  if (cmd->stdRule != 0) v.longs.emplace_back("STDRULE", cmd->stdRule == 1 ? 1 : 0);
  long rc = 0;
  const char* failed = WriteValues(db.h, key, v, rc);
  // Removing the declarations is a separate step, because Values can only write. It is skipped
  // after a failed write, so failed and rc still describe that first failure.
  if (failed == nullptr && cmd->noDeclare != 0) {
    rc = TSL_CfgDelete(db.h, key.c_str(), "DECLARE", 0);
    // A result of -3 is let through and does not count as a failure of the statement.
    if (rc < 0 && rc != -3) failed = "DECLARE";
    TSL_ResetStatus(0);
  }
  // Gives up the write handle before the activation opens the module file again to read the new
  // values.
  db = Db();
  // Runs even when a write failed. The rule was stopped above and would otherwise stay stopped on
  // every entity; it starts with whatever the definition now holds.
  StartOn(a, paths, rule);
  if (failed != nullptr) return WriteFailed(reply, failed, rule, rc);
  return Reply(reply, 0, Format("Rule %s Altered!", rule, "", 0));
}

int TANALYZE_RuleDelete(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  const std::string& rule = cmd->ruleName;
  if (!FitsKeyPath(RuleKey(rule))) return TooLong(reply, rule);
  Db db;
  std::string subtype;
  if (FindDefinition(a, rule, true, db, &subtype) != 0) return Reply(reply, -1, Format("Rule %s not found!", rule, "", 0));
  // A definition without EDITABLE reads as 0 and is kept.
  if (ReadLong(db.h, RuleKey(rule), "EDITABLE", 0) == 0) {
    return Reply(reply, -1, Format("Rule %s is not Editable!", rule, "", 0));
  }
  // Once the definition is gone, what runs of it could not be found to stop.
  const std::vector<std::string> running = StopRunningRule(a, rule, "", subtype);
  const long rc = TSL_CfgDelete(db.h, kRules, rule.c_str(), 1);
  if (rc < 0) {
    TSL_ResetStatus(0);
    // The definition could not be removed, so the rule is started again where it ran.
    StartOn(a, running, rule);
    return Reply(reply, -1, Format("Error %ld deleting Rule %s!", rule, "", rc));
  }
  return Reply(reply, 0, Format("Rule %s Deleted!", rule, "", 0));
}

int TANALYZE_RuleCopy(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  return CopyOrRename(a, cmd, reply, false);
}

int TANALYZE_RuleRename(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  return CopyOrRename(a, cmd, reply, true);
}

// Checks the entity and the definition, stops the rule on this entity, writes the applied entry
// and then activates it. The entry must be written before the activation, which reads ACTIVE and
// DECLARE back from it.
int TANALYZE_RuleApply(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  const std::string& rule = cmd->ruleName;
  std::string path;
  if (CheckPath(a, cmd->secondName, path, reply) != 0) return -1;
  const std::string entity = EntityName(path);
  const std::string applied = "ENTITIES/" + entity + "/RULES/" + rule;
  // The applied key also holds the entity name, so it can be too long where the definition's key
  // fits. Both are tested.
  if (!FitsKeyPath(applied) || !FitsKeyPath(RuleKey(rule))) return TooLong(reply, rule);
  {
    // The inner block ends the life of the module handle, as it is needed only to see whether the
    // rule exists.
    Db expert(TANALYZE_FindExpertModule(a, path.c_str()));
    TSL_ResetStatus(0);
    if (expert.h == nullptr) return Reply(reply, -1, Format("Unable to open config file for Entity %s!", path, "", 0));
    if (!KeyExists(expert.h, kRules, rule)) return Reply(reply, -1, Format("Rule %s does not exist!", rule, "", 0));
  }
  if (!KeyExists(a->cfg, "ENTITIES", entity)) {
    return Reply(reply, -1, Format("Entity  %s does not exist!", entity, "", 0));
  }
  // The rule starts again below with what this command writes.
  StopRunningRule(a, rule, path, "");
  long rc = 0;
  if (!WriteLong(a->cfg, applied, "ACTIVE", cmd->active == -1 ? 0 : 1, rc)) {
    TSL_ResetStatus(0);
    return Reply(reply, -1, Format("Error %ld adding ACTIVE entry for %s.", applied, "", rc));
  }
  // Without declarations in the command nothing is written, so a DECLARE from an earlier APPLY
  // stays in force.
  if (!cmd->declarations.empty() && !WriteText(a->cfg, applied, "DECLARE", cmd->declarations, rc)) {
    TSL_ResetStatus(0);
    return Reply(reply, -1, Format("Error %ld adding DECLARE entry for %s.", applied, "", rc));
  }
  const bool inactive = cmd->active == -1;
  // An inactive entry is activated non-verbosely: the verbose call would report it as a failure,
  // while the other lets a standard rule start from its definition alone.
  const int r = TANALYZE_ActivateRule(a, path.c_str(), rule.c_str(), inactive ? 0 : 1);
  // The return value is not enough. Most failures give 0, for example a rule that does not
  // compile, and show only in TANALYZE_LastFailure.
  const bool failed = r < 0 || TANALYZE_LastFailure(a, nullptr) != 0;
  if (r < 0) TSL_PrintStatusToLog(a->log, 2, 1);
  if (inactive) {
    return Reply(reply, failed ? -1 : 0,
                 Format(failed ? "Error activating stdrule %s for %s." : "Stdrule %s activated for %s!", rule, path, 0));
  }
  return Reply(reply, failed ? -1 : 0,
               Format(failed ? "Error activating rule %s for %s." : "Rule %s Applied to %s!", rule, path, 0));
}

int TANALYZE_RuleRemove(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  const std::string& rule = cmd->ruleName;
  std::string path;
  if (CheckPath(a, cmd->secondName, path, reply) != 0) return -1;
  const std::string entity = EntityName(path);
  const std::string parent = "ENTITIES/" + entity + "/RULES";
  if (!FitsKeyPath(parent + "/" + rule)) return TooLong(reply, rule);
  if (!KeyExists(a->cfg, "ENTITIES", entity)) {
    return Reply(reply, -1, Format("Entity  %s does not exist!", entity, "", 0));
  }
  // Tells an entry that was never applied from one that could not be deleted, before anything is
  // stopped.
  if (!KeyExists(a->cfg, parent, rule)) {
    return Reply(reply, -1, Format("Rule %s not found for Entity %s.", rule, path, 0));
  }
  // Limited to this entity: the rule goes on running on others, and its definition stays.
  const std::vector<std::string> running = StopRunningRule(a, rule, path, "");
  const long rc = TSL_CfgDelete(a->cfg, parent.c_str(), rule.c_str(), 1);
  if (rc < 0) {
    TSL_ResetStatus(0);
    StartOn(a, running, rule);
    return Reply(reply, -1, Format("Error %ld removing Rule %s from Entity %s.", rule, path, rc));
  }
  return Reply(reply, 0, Format("Rule %s removed from Entity %s.", rule, path, 0));
}

// True for the kinds that change definitions or applied entries. A kind not listed counts as
// changing nothing, so a new changing statement has to be added here.
bool TANALYZE_RuleKindChanges(int32_t kind) {
  switch (kind) {
    case TRULECMD_CREATE:
    case TRULECMD_ALTER:
    case TRULECMD_DELETE:
    case TRULECMD_COPY:
    case TRULECMD_RENAME:
    case TRULECMD_APPLY:
    case TRULECMD_REMOVE:
      return true;
    default:
      return false;
  }
}
