#pragma once
// Helpers that the analyzer's files share: status lines, configuration reads, the entity
// types.
#include <string>
#include <string_view>
#include <vector>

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

// The analyzer states of this process, for the data-object callback, which carries none.
void RegisterState(TANALYZE* a);
void UnregisterState(TANALYZE* a);

// Key tables (key_table.cpp).
// An empty table of TANALYZE_KEY_STEP places.
void InitKeyTable(TANALYZE_KEYTABLE& t);
// The key with its ASCII letters in upper case: the form keys are found by.
void FoldKey(std::string_view key, std::string& out);
// The place of a tracked key given folded, or -1.
int32_t FindKey(const TANALYZE_KEYTABLE& t, std::string_view folded);
// A new entry for key (and its folded form) with a ring of window places (the table grown by
// TANALYZE_KEY_STEP when full): its place, or -1 when the table cannot grow.
int32_t NewKey(TANALYZE_KEYTABLE& t, std::string_view key, std::string_view folded, int32_t window);
// Frees the entry at place i: its samples, its key, its place.
void DropKey(TANALYZE_KEYTABLE& t, int32_t i);
// A uni-row rule's one entry (place 0), made anew or freed.
void StartSingle(TANALYZE_KEYTABLE& t, int32_t window);
void DropSingle(TANALYZE_KEYTABLE& t);
// Puts {time, value} in front of the ring (the oldest drops out when it is full).
void AddSample(TANALYZE_KEYENTRY& e, int32_t time, int32_t value);
// The test of one part of a condition on an entry: count mode, at least ⌊threshold⌋ of the
// first `window` samples held equal value; time mode, the newest samples equal value without
// a break over at least `threshold` seconds of their time stamps.
bool TestHolds(const TANALYZE_KEYENTRY& e, int32_t mode, int32_t value, double threshold, double window);
// Whether a not-raised entry is worth keeping: count mode, a hit among the first `window`
// samples; time mode, the newest sample is a hit.
bool KeepsHits(const TANALYZE_KEYENTRY& e, int32_t mode, int32_t value, double window);

// One pass of a result over the rules of its entry: the row keys are read once for all the
// rules that need them.
struct PassRows {
  HTDATA data = nullptr;
  bool keysRead = false;
  std::vector<std::string> keys;
  std::vector<std::string> folded;
  std::vector<char> keyOk;
  bool stampRead = false;
  int32_t stamp = 0;
};
// A uni-row rule whose named row the result lacks: a raised rule takes it as a miss toward
// its reset, as a raised row that vanished counts for a multi-row rule; else nothing.
int EvaluateMissingRow(TANALYZE* a, PassRows& rows, TANALYZE_RULESLOT& slot, const std::string& entity);
// TANALYZE_EvaluateRules with the pass's row keys.
int EvaluateSlot(TANALYZE* a, PassRows& rows, TANALYZE_RULESLOT& slot, const int32_t* results, long count,
                 const std::string& entity);

}  // namespace tanalyze
