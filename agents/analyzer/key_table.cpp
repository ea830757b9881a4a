// Key tables of rule slots: entries found by a hash of their key, and sample rings.
#include <algorithm>
#include <functional>
#include <cmath>
#include <new>

#include "analyzer_internal.h"

// Keeps the sample history of each row key of a rule slot and tells whether a test holds on it.
// NewKey takes a place from the free list and enters the folded key in the hash index; AddSample
// then fills the entry's ring, which TestHolds and KeepsHits read from the newest sample back.
// StartSingle and DropSingle work on entry 0 alone, without index or free list. Lookups hash the
// key as given, so callers fold it with FoldKey first.
size_t TANALYZE_KEYHASH::operator()(std::string_view folded) const noexcept {
  return std::hash<std::string_view>{}(folded);
}

namespace tanalyze {

namespace {

// Places are handed out from the back of the free list, lowest place first.
void AddPlaces(TANALYZE_KEYTABLE& t, size_t from, size_t to) {
  for (size_t i = to; i > from; --i) t.free.push_back(static_cast<int32_t>(i - 1));
}

const TANALYZE_SAMPLE& Sample(const TANALYZE_KEYENTRY& e, int32_t i) {
  // i counts back from the newest sample, which is 0: with window 3 and head 2, i = 1 reads place
  // 0.
  return e.samples[static_cast<size_t>((e.head + i) % e.window)];
}

void Fill(TANALYZE_KEYENTRY& e, int32_t window) {
  e.inUse = 1;
  e.raised = 0;
  e.cmdId = TMSG_CMDID{};
  e.sentKeys.reset();
  // At least one place, since the ring arithmetic divides by the window.
  e.window = std::max(window, 1);
  e.count = 0;
  e.head = 0;
  e.samples.assign(static_cast<size_t>(e.window), TANALYZE_SAMPLE{});
}

}  // namespace

void InitKeyTable(TANALYZE_KEYTABLE& t) {
  t = TANALYZE_KEYTABLE{};
  t.entries.resize(TANALYZE_KEY_STEP);
  AddPlaces(t, 0, t.entries.size());
}

void FoldKey(std::string_view key, std::string& out) {
  out.assign(key);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

int32_t FindKey(const TANALYZE_KEYTABLE& t, std::string_view folded) {
  const auto it = t.index.find(folded);
  return it == t.index.end() ? -1 : it->second;
}

// The folded key must not be in the table yet: emplace would keep the old index entry while a
// second place is used up. Growth can move the entries, so references to them do not outlast this
// call.
int32_t NewKey(TANALYZE_KEYTABLE& t, std::string_view key, std::string_view folded, int32_t window) {
  try {
    if (t.free.empty()) {
      const size_t old = t.entries.size();
      // The table grows by a step; its storage by more, so that growth copies little.
      if (t.entries.capacity() < old + TANALYZE_KEY_STEP) t.entries.reserve(std::max(old * 2, old + TANALYZE_KEY_STEP));
      t.entries.resize(old + TANALYZE_KEY_STEP);
      AddPlaces(t, old, t.entries.size());
    }
    const int32_t i = t.free.back();
    TANALYZE_KEYENTRY& e = t.entries[static_cast<size_t>(i)];
    Fill(e, window);
    e.key.assign(key);
    e.folded.assign(folded);
    t.index.emplace(e.folded, i);
    // Taken off the list only after the copies and the index entry are made, so a bad_alloc there
    // leaves the place free.
    t.free.pop_back();
    ++t.count;
    return i;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

void DropKey(TANALYZE_KEYTABLE& t, int32_t i) {
  if (i < 0 || static_cast<size_t>(i) >= t.entries.size()) return;
  TANALYZE_KEYENTRY& e = t.entries[static_cast<size_t>(i)];
  // A second drop ends here; otherwise the place would stand twice in the free list.
  if (e.inUse == 0) return;
  t.index.erase(e.folded);
  e = TANALYZE_KEYENTRY{};
  t.free.push_back(i);
  --t.count;
}

void StartSingle(TANALYZE_KEYTABLE& t, int32_t window) {
  // Place 0 is not taken off the free list, so a table used this way must not get keys from NewKey
  // as well.
  if (t.entries.empty()) t.entries.resize(TANALYZE_KEY_STEP);
  Fill(t.entries[0], window);
  t.count = 1;
}

void DropSingle(TANALYZE_KEYTABLE& t) {
  if (t.entries.empty()) return;
  t.entries[0] = TANALYZE_KEYENTRY{};
  t.count = 0;
}

void AddSample(TANALYZE_KEYENTRY& e, int32_t time, int32_t value) {
  if (e.window <= 0) return;
  // The head steps backwards: a new ring of 3 fills places 2, 1 and 0, and the fourth sample
  // overwrites the oldest at 2.
  e.head = (e.head + e.window - 1) % e.window;
  e.samples[static_cast<size_t>(e.head)] = TANALYZE_SAMPLE{time, value};
  if (e.count < e.window) ++e.count;
}

bool TestHolds(const TANALYZE_KEYENTRY& e, int32_t mode, int32_t value, double threshold, double window) {
  if (e.count <= 0) return false;
  if (mode == TRULECOND_COUNT) {
    // 3 OF 5 with only four samples 1, 1, 0, 1 looks at those four and holds with three hits.
    const int32_t places = static_cast<int32_t>(std::min<double>(e.count, std::max(window, 0.0)));
    const double need = std::floor(threshold);
    int32_t hits = 0;
    for (int32_t i = 0; i < places; ++i) hits += Sample(e, i).value == value;
    return hits >= need;
  }
  const TANALYZE_SAMPLE& newest = Sample(e, 0);
  if (newest.value != value) return false;
  // Hits at 130, 100 and 70 after a miss at 40 span 60 seconds: FOR 60 holds, FOR 61 does not. A
  // single hit spans 0.
  int64_t oldest = newest.time;
  for (int32_t i = 1; i < e.count; ++i) {
    const TANALYZE_SAMPLE& s = Sample(e, i);
    if (s.value != value) break;
    oldest = s.time;
  }
  return static_cast<double>(static_cast<int64_t>(newest.time) - oldest) >= threshold;
}

bool KeepsHits(const TANALYZE_KEYENTRY& e, int32_t mode, int32_t value, double window) {
  if (e.count <= 0) return false;
  // In time mode a miss as the newest sample breaks the run, so older hits no longer count.
  if (mode != TRULECOND_COUNT) return Sample(e, 0).value == value;
  const int32_t places = static_cast<int32_t>(std::min<double>(e.count, std::max(window, 0.0)));
  for (int32_t i = 0; i < places; ++i)
    if (Sample(e, i).value == value) return true;
  return false;
}

}  // namespace tanalyze
