#pragma once
// Helpers that the analyzer's files share: status lines, configuration reads, the entity
// types.
#include <string>

#include "tanalyze/analyzer.h"
#include "tsl/status.h"

namespace tanalyze {

// Pushes one entry and writes the stack to the analyzer's log at the level (then clears it).
template <class... A>
void Note(const TANALYZE* a, long level, long location, long rc, const char* format, const A&... args) {
  TSL_PushStatus(location, rc, 0, format, args...);
  TSL_PrintStatusToLog(a->log, level, 1);
}

// A STRING entry whole (no length limit of the caller's); false when it is missing, of
// another type or unreadable.
bool ReadText(HCFG h, const std::string& parent, const char* name, std::string& out);
// A LONG entry, or the default when it is missing.
int32_t ReadLong(HCFG h, const std::string& parent, const char* name, int32_t def);
// Whether the KEY parent/name exists.
bool KeyExists(HCFG h, const std::string& parent, const std::string& name);
// Opens an existing database read-only; NULL (with the open's status pushed, for a missing
// file only when not quiet) when the file is missing or does not open. A missing file is
// not created.
HCFG OpenExisting(const std::string& file, bool quiet = false);
void CloseDb(HCFG h);

bool EqualNoCase(const std::string& a, const std::string& b);
// The part of an entity path after its second point (the entity's key under ENTITIES), or
// the whole path when it has fewer points.
std::string EntityName(const std::string& path);

// Entity types in the order their rule lists are read.
struct EntityType {
  long code;
  const char* name;
};
inline constexpr EntityType kTypeOrder[] = {{2, "ORACLE"}, {1, "SYBASE"}, {3, "MSSQLSERVER"},
                                            {4, "MPEIX"},  {6, "NUV"},    {7, "VUV"}};

// Frees a slot's texts and key table and marks it free.
void ClearSlot(TANALYZE_RULESLOT& slot);
// The first entry not in use (the table grown by 256 when there is none), or NULL when the
// table cannot grow.
TANALYZE_COLLENTRY* FreeEntry(TANALYZE* a);
// Closes the entry's data object and gives the entry back to the table.
void ReleaseEntry(TANALYZE* a, TANALYZE_COLLENTRY& e);

// Deactivate and activate every rule of each entity's type: at start (deactivate false) or
// for a standard-rule reset (true).
void StartEntityRules(TANALYZE* a, bool reset);

}  // namespace tanalyze
