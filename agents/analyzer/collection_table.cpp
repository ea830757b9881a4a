// The collection table: its entries and slots, look-up, and the text form of the table.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "analyzer_internal.h"

namespace tanalyze {

// Hands out, finds, frees and prints the entries of the collection table. FreeEntry returns a
// place that stays free until its caller sets inUse, and ReleaseEntry blanks it again, so places
// are reused before the table grows. Look-up and dump pass over entries not in use. Clearing a
// slot assigns a fresh one, which frees the old texts and keys but leaves the entry's slotCount to
// the caller.
void ClearSlot(TANALYZE_RULESLOT& slot) { slot = TANALYZE_RULESLOT{}; }

TANALYZE_COLLENTRY* FreeEntry(TANALYZE* a) {
  for (TANALYZE_COLLENTRY& e : a->collections.entries)
    if (e.inUse == 0) return &e;
  try {
    // Growing a deque at its end keeps references to its elements valid, so entry pointers held
    // elsewhere survive this. With 256 entries all in use, the second search returns the one at
    // index 256.
    a->collections.entries.resize(a->collections.entries.size() + TANALYZE_TABLE_STEP);
  } catch (const std::bad_alloc&) {
    std::printf("Realloc error on COLLENTRY array\n");
    return nullptr;
  }
  for (TANALYZE_COLLENTRY& e : a->collections.entries)
    if (e.inUse == 0) return &e;
  return nullptr;
}

// The data object is closed first, because blanking the entry drops the only handle kept here. The
// table's count falls only for an entry in use, so an entry that was never taken does not upset
// it.
void ReleaseEntry(TANALYZE* a, TANALYZE_COLLENTRY& e) {
  if (e.data != nullptr) TDATA_Close(e.data);
  if (e.inUse != 0) --a->collections.inUse;
  e = TANALYZE_COLLENTRY{};
}

namespace {

std::string Number(double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", x);
  return buffer;
}

// Value 1 in time mode with threshold 90, window 4 and no unit gives "TRUE FOR 90 s window 4";
// count mode leaves out the unit.
std::string TestText(int32_t value, int32_t mode, double threshold, double window, const char* unit) {
  std::string s = value != 0 ? "TRUE" : "FALSE";
  if (mode == TRULECOND_COUNT) return s + " " + Number(threshold) + " OF " + Number(window);
  s += " FOR " + Number(threshold) + " s";
  if (unit[0] != '\0') s += std::string(" unit ") + unit;
  return s + " window " + Number(window);
}

std::string ConditionText(const TRULECOND& c) {
  std::string s = c.eventKind == TRULECOND_SET ? "set" : "event";
  s += "; match " + TestText(c.matchValue, c.matchMode, c.matchThreshold, c.matchWindow, c.matchUnit);
  if (c.eventKind == TRULECOND_SET) {
    s += "; reset " + TestText(c.resetValue, c.resetMode, c.resetThreshold, c.resetWindow, c.resetUnit);
    if (c.resetPresent == 0) s += " (default)";
  }
  return s + "; skip " + std::to_string(c.skipCount);
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace
}  // namespace tanalyze

using namespace tanalyze;

// The interval is part of an entry's identity: the same collection at 30 and at 60 seconds has two
// entries.
TANALYZE_COLLENTRY* TANALYZE_FindCollEntry(TANALYZE* a, const char* entityPath, const char* collection,
                                           int32_t interval) {
  if (a == nullptr || entityPath == nullptr || collection == nullptr) return nullptr;
  for (TANALYZE_COLLENTRY& e : a->collections.entries) {
    if (e.inUse != 0 && e.interval == interval && strcasecmp(e.collection.c_str(), collection) == 0 &&
        strcasecmp(e.entityPath.c_str(), entityPath) == 0) {
      return &e;
    }
  }
  return nullptr;
}

std::string TANALYZE_DumpCollectionTable(const TANALYZE* a) {
  if (a == nullptr) return "";
  std::vector<const TANALYZE_COLLENTRY*> entries;
  for (const TANALYZE_COLLENTRY& e : a->collections.entries)
    if (e.inUse != 0) entries.push_back(&e);
  // Sorts pointers, so the table itself keeps its order. Names are folded to upper case to agree
  // with the look-up, which ignores case.
  std::stable_sort(entries.begin(), entries.end(), [](const TANALYZE_COLLENTRY* x, const TANALYZE_COLLENTRY* y) {
    const std::string px = Upper(x->entityPath), py = Upper(y->entityPath);
    if (px != py) return px < py;
    const std::string cx = Upper(x->collection), cy = Upper(y->collection);
    if (cx != cy) return cx < cy;
    return x->interval < y->interval;
  });
  std::ostringstream out;
  for (const TANALYZE_COLLENTRY* e : entries) {
    out << "entry " << e->entityPath << " collection " << e->collection << " interval " << e->interval
        << " perform " << e->performFlag << " data " << (e->data != nullptr ? "open" : "none") << " slots "
        << e->slotCount << "\n";
    for (size_t i = 0; i < e->slots.size(); ++i) {
      // The index printed is the slot's place, so with slot 1 free the dump shows slots 0 and 2.
      const TANALYZE_RULESLOT& s = e->slots[i];
      if (s.inUse == 0) continue;
      out << "  slot " << i << " " << s.name << " " << (s.rowMode == TRULESPEC_MULTIROW ? "multi-row" : "uni-row")
          << "\n";
      out << "    where " << s.where << "\n";
      out << "    message " << s.message.value_or("none") << "\n";
      out << "    eventid " << s.eventId.value_or("none") << "\n";
      out << "    data " << s.data.value_or("none") << "\n";
      out << "    condition " << ConditionText(s.condition) << "\n";
    }
  }
  return out.str();
}

void TANALYZE_LogCollectionTable(const TANALYZE* a, const char* heading) {
  if (a == nullptr) return;
  TSL_LogWrite(a->log, 3, "Collection table %s:", std::string(heading != nullptr ? heading : ""));
  std::istringstream in(TANALYZE_DumpCollectionTable(a));
  // Each line is passed as an argument to "%s", so a percent sign in a rule's text is not taken as
  // a format.
  for (std::string line; std::getline(in, line);) TSL_LogWrite(a->log, 3, "%s", line);
  TSL_LogWrite(a->log, 3, "End of collection table");
}
