#pragma once
// What the RULE statements and the entity commands share.
#include <string>
#include <utility>
#include <vector>

#include "analyzer_internal.h"
#include "tanalyze/rule_command.h"

namespace tanalyze {

inline constexpr const char* kRules = "ANALYZER/RULES";
// Key paths and completed entity paths fit 128 bytes with their terminating zero.
inline constexpr size_t kKeyPathBytes = 128;

// A database handle closed with its owner.
struct RuleDb {
  HCFG h = nullptr;
  RuleDb() = default;
  explicit RuleDb(HCFG handle) : h(handle) {}
  RuleDb(RuleDb&& o) noexcept : h(o.h) { o.h = nullptr; }
  RuleDb& operator=(RuleDb&& o) noexcept {
    std::swap(h, o.h);
    return *this;
  }
  ~RuleDb() { CloseDb(h); }
};
using Db = RuleDb;

// format with its first "%s" by a, its second by b and "%ld" by n.
std::string Format(const char* format, const std::string& a, const std::string& b, long n);
// Fills reply with a status of rc and text; -1 when rc is below 0, else 0.
int Reply(TANALYZE_REPLY* reply, long rc, const std::string& text);
// Opens an existing database for writing; NULL when it is missing or does not open.
HCFG OpenWritable(const std::string& file);
bool FitsKeyPath(const std::string& path);
// The first expert module (table order) that holds the rule, opened read-only or for
// writing: 0 with out (and the module's subtype), -1 when none holds it or it does not open.
long FindDefinition(TANALYZE* a, const std::string& rule, bool writable, Db& out, std::string* subtype);
// The type name of the entity of a path, or "".
std::string EntityTypeName(TANALYZE* a, const std::string& path);
// Stops the rule (found by its name in the collection table) on the entity of entityPath, or
// on every entity when it is empty, of the entity type subtype (any when empty); the
// entity paths where it ran.
std::vector<std::string> StopRunningRule(TANALYZE* a, const std::string& rule, const std::string& entityPath,
                                         const std::string& subtype);
// Checks and completes an entity path: 0 with path, or -1 with the reply filled.
int CheckPath(TANALYZE* a, const std::string& given, std::string& path, TANALYZE_REPLY* reply);

}  // namespace tanalyze
