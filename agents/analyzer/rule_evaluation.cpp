// Rule evaluation on a result: samples per row key, the CONDITION's tests, and the events
// they raise and reset.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "analyzer_internal.h"
#include "tanalyze/evaluation.h"
#include "tsl/clock.h"

namespace tanalyze {

namespace {

// Feeds the results of a rule into per-key sample histories and sends alert events when the tests
// on those histories hold. EvaluateSlot hands a slot to UniRow, which keeps a single entry, or to
// MultiRow, which keeps one entry per row key. Both add a sample first and then test: an unraised
// entry against the match test, a raised one against the reset test. PassRows holds the stamp and
// row keys so they are read once per result, while the entries in the slot's key table carry state
// from one pass to the next.
constexpr long kEventWaitMs = 5000;  // the alerter's answer to an event
constexpr long kRowKeyMax = 1024;    // 1,023 characters and the terminator

constexpr long kNotifyEvent = 1, kNotifySet = 2, kNotifyReset = 3;

// Read once and remembered, so samples added with the same PassRows share one stamp; the clock
// stands in when the data gives no instance ID.
int32_t Stamp(PassRows& rows) {
  if (!rows.stampRead) {
    int32_t id[2] = {0, 0};
    rows.stamp = TDATA_GetInstanceID(rows.data, 0, id) == 0 ? id[0] : static_cast<int32_t>(TSL_ClockNow());
    rows.stampRead = true;
  }
  return rows.stamp;
}

// The first call fixes the size of the arrays, so later calls with the same rows must not count on
// more rows than that. A row whose key cannot be read keeps keyOk 0 and is passed over by
// MultiRow.
void ReadKeys(PassRows& rows, long count) {
  if (rows.keysRead) return;
  rows.keysRead = true;
  rows.keys.assign(static_cast<size_t>(count), std::string());
  rows.folded.assign(static_cast<size_t>(count), std::string());
  rows.keyOk.assign(static_cast<size_t>(count), 0);
  char buffer[kRowKeyMax];
  for (long r = 0; r < count; ++r) {
    if (TDATA_GetRowKey(rows.data, 0, r, buffer, kRowKeyMax) <= 0) continue;
    rows.keys[static_cast<size_t>(r)].assign(buffer, strnlen(buffer, kRowKeyMax - 1));
    FoldKey(rows.keys[static_cast<size_t>(r)], rows.folded[static_cast<size_t>(r)]);
    rows.keyOk[static_cast<size_t>(r)] = 1;
  }
}

std::string ObjectName(const TANALYZE_RULESLOT& slot, const std::string& entity, const std::string& key) {
  if (slot.rowMode != TRULESPEC_MULTIROW) return entity;
  return entity + "." + TANALYZE_KeyToObjectName(key);
}

// The pointer borrows from the optional, which must outlive the call that uses it.
const char* Text(const std::optional<std::string>& t) { return t ? t->c_str() : nullptr; }

// 0 when the alerter took the event; the messaging layer's reasons stay on the stack else.
int Send(TANALYZE* a, long type, const TANALYZE_RULESLOT& slot, const std::string& object,
         const std::optional<std::string>& keys, const std::optional<std::string>& text, TMSG_CMDID* id) {
  return TSESS_SendAlertEvent(a->session, object.c_str(), type, static_cast<long>(TSL_ClockNow()), Text(slot.eventId),
                              Text(keys), Text(text), kEventWaitMs, id) >= 0
             ? 0
             : -1;
}

// An absent text stays absent instead of becoming an empty one, so Send passes a null pointer for
// it.
std::optional<std::string> Expand(const std::optional<std::string>& text, HTDATA data, const std::string& key,
                                  int parmList) {
  if (!text) return std::nullopt;
  std::string out;
  TANALYZE_ExpandText(text->c_str(), data, key.c_str(), &out, parmList);
  return out;
}

// Raises the event of the slot for the entry (a plain event frees the entry): true when sent.
bool Raise(TANALYZE* a, PassRows& rows, TANALYZE_RULESLOT& slot, TANALYZE_KEYENTRY& e, const std::string& entity) {
  const std::optional<std::string> text = Expand(slot.message, rows.data, e.key, 0);
  const std::optional<std::string> keys = Expand(slot.data, rows.data, e.key, 1);
  const std::string object = ObjectName(slot, entity, e.key);
  if (slot.condition.eventKind == TRULECOND_SET) {
    TMSG_CMDID id{0, 0};
    if (Send(a, kNotifySet, slot, object, keys, text, &id) != 0) return false;
    // What the reset will need: the command ID and the keys as sent, since the row may be gone by
    // then. After a failed send none of this is set, and the entry stays unraised.
    e.cmdId = id;
    e.sentKeys = keys;
    e.raised = 1;
    return true;
  }
  TMSG_CMDID id{0, 0};
  return Send(a, kNotifyEvent, slot, object, keys, text, &id) == 0;
}

bool Reset(TANALYZE* a, PassRows&, TANALYZE_RULESLOT& slot, TANALYZE_KEYENTRY& e, const std::string& entity) {
  const std::optional<std::string> text = slot.eventId.value_or("") + ":  Condition Reset";
  // A copy goes to Send, so a failed reset leaves the entry raised with its ID and keys intact,
  // ready for another attempt on a later pass.
  TMSG_CMDID id = e.cmdId;
  if (Send(a, kNotifyReset, slot, ObjectName(slot, entity, e.key), e.sentKeys, text, &id) != 0) return false;
  e.raised = 0;
  e.cmdId = TMSG_CMDID{};
  e.sentKeys.reset();
  return true;
}

bool MatchHolds(const TRULECOND& c, const TANALYZE_KEYENTRY& e) {
  return TestHolds(e, c.matchMode, c.matchValue, c.matchThreshold, c.matchWindow);
}
bool ResetHolds(const TRULECOND& c, const TANALYZE_KEYENTRY& e) {
  return TestHolds(e, c.resetMode, c.resetValue, c.resetThreshold, c.resetWindow);
}

// A SET entry serves both tests, so it needs the wider window: 3 OF 5 with a reset of 4 OF 10
// gives 10. A plain timed test has window 0 and gets 1.
int32_t WindowOf(const TRULECOND& c) {
  const double w = c.eventKind == TRULECOND_SET ? std::max(c.matchWindow, c.resetWindow) : c.matchWindow;
  return static_cast<int32_t>(std::max(w, 1.0));
}

// An entry that is not raised: raised when its match test holds, dropped when it holds no
// hit any more. True when the entry is gone (a plain event was sent, or it was dropped).
bool TestUnraised(TANALYZE* a, PassRows& rows, TANALYZE_RULESLOT& slot, TANALYZE_KEYENTRY& e,
                  const std::string& entity) {
  const TRULECOND& c = slot.condition;
  if (MatchHolds(c, e)) {
    const bool sent = Raise(a, rows, slot, e, entity);
    // A SET entry must survive its event to be reset later. A plain event whose send failed also
    // keeps its entry, so a later sample can try again.
    return sent && c.eventKind != TRULECOND_SET;
  }
  return !KeepsHits(e, c.matchMode, c.matchValue, c.matchWindow);
}

int UniRow(TANALYZE* a, PassRows& rows, TANALYZE_RULESLOT& slot, int32_t r, const std::string& entity) {
  TANALYZE_KEYTABLE& t = slot.keys;
  const TRULECOND& c = slot.condition;
  if (t.entries.empty() || t.entries[0].inUse == 0) {
    // No history starts until a sample equals the match value; earlier results leave no trace.
    if (r != c.matchValue) return 0;
    StartSingle(t, WindowOf(c));
  }
  TANALYZE_KEYENTRY& e = t.entries[0];
  AddSample(e, Stamp(rows), r);
  if (e.raised == 0) {
    if (TestUnraised(a, rows, slot, e, entity)) DropSingle(t);
  } else if (ResetHolds(c, e)) {
    Reset(a, rows, slot, e, entity);
  }
  return 0;
}

int MultiRow(TANALYZE* a, PassRows& rows, TANALYZE_RULESLOT& slot, const int32_t* results, long count,
             const std::string& entity) {
  TANALYZE_KEYTABLE& t = slot.keys;
  const TRULECOND& c = slot.condition;
  std::vector<char> seen;
  try {
    seen.assign(t.entries.size(), 0);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(11101550, -1, 0, "Could not allocate 'was_matched' array");
    return -1;
  }
  ReadKeys(rows, count);
  const int32_t stamp = Stamp(rows);
  // Remembers the entry index of each row between passes; places for additional rows start at -1.
  t.rowPlaces.resize(static_cast<size_t>(count), -1);
  for (long r = 0; r < count; ++r) {
    int32_t& place = t.rowPlaces[static_cast<size_t>(r)];
    if (rows.keyOk[static_cast<size_t>(r)] == 0) {
      place = -1;
      continue;
    }
    const std::string& key = rows.keys[static_cast<size_t>(r)];
    const std::string& folded = rows.folded[static_cast<size_t>(r)];
    int32_t i = place;
    // The remembered index is a shortcut that must be checked, as rows may have moved and entries
    // may have been dropped or reused. The folded key decides, and a mismatch falls back to the
    // lookup.
    if (i < 0 || static_cast<size_t>(i) >= t.entries.size() || t.entries[static_cast<size_t>(i)].inUse == 0 ||
        t.entries[static_cast<size_t>(i)].folded != folded) {
      i = FindKey(t, folded);
    }
    if (i < 0) {
      place = -1;
      if (results[r] != c.matchValue) continue;
      if ((i = NewKey(t, key, folded, WindowOf(c))) < 0) continue;
      // A new key can enlarge the table, and seen must keep one flag for each entry.
      if (seen.size() < t.entries.size()) seen.resize(t.entries.size(), 0);
    }
    place = i;
    // Bound after NewKey, because growth of the table could move the entries.
    TANALYZE_KEYENTRY& e = t.entries[static_cast<size_t>(i)];
    seen[static_cast<size_t>(i)] = 1;
    AddSample(e, stamp, results[r]);
    if (e.raised != 0) {
      if (ResetHolds(c, e)) Reset(a, rows, slot, e, entity);
    } else if (TestUnraised(a, rows, slot, e, entity)) {
      DropKey(t, i);
    }
  }
  // Raised keys whose rows are gone count toward their reset.
  int32_t visited = 0;
  for (size_t i = 0; i < t.entries.size(); ++i) {
    TANALYZE_KEYENTRY& e = t.entries[i];
    if (e.inUse == 0) continue;
    ++visited;
    // Entries that are not raised get no sample for a missing row; their history simply waits for
    // the key to return.
    if (seen[i] != 0 || e.raised == 0) continue;
    AddSample(e, stamp, c.resetValue);
    if (ResetHolds(c, e)) Reset(a, rows, slot, e, entity);
  }
  // The entries found in use must agree with the table's own count. A difference is reported but
  // does not fail the evaluation.
  if (visited != t.count) TSL_PushStatus(11101900, -1, 0, "The restab is out-of-sync");
  return 0;
}

}  // namespace

// Treats the absent row of a single-row rule as one sample of the reset value, so a raised event
// can still clear. An entry that is not raised is left alone.
int EvaluateMissingRow(TANALYZE* a, PassRows& rows, TANALYZE_RULESLOT& slot, const std::string& entity) {
  if (a == nullptr || slot.inUse == 0 || slot.rowMode == TRULESPEC_MULTIROW || slot.keys.entries.empty()) return 0;
  TANALYZE_KEYENTRY& e = slot.keys.entries[0];
  if (e.inUse == 0 || e.raised == 0) return 0;
  AddSample(e, Stamp(rows), slot.condition.resetValue);
  if (ResetHolds(slot.condition, e)) Reset(a, rows, slot, e, entity);
  return 0;
}

// The key table is set up on first use. Without results or rows the slot's state is not touched,
// and a rule that is not multi-row looks at the first result alone.
int EvaluateSlot(TANALYZE* a, PassRows& rows, TANALYZE_RULESLOT& slot, const int32_t* results, long count,
                 const std::string& entity) {
  if (a == nullptr || results == nullptr || count <= 0 || slot.inUse == 0) return 0;
  if (slot.keys.entries.empty()) InitKeyTable(slot.keys);
  if (slot.rowMode == TRULESPEC_MULTIROW) return MultiRow(a, rows, slot, results, count, entity);
  return UniRow(a, rows, slot, results[0], entity);
}

}  // namespace tanalyze

// Builds its own PassRows for the one slot, so the stamp and keys read here are not shared with
// other calls.
int TANALYZE_EvaluateRules(TANALYZE* a, HTDATA data, TANALYZE_RULESLOT* slot, const int32_t* results, long count,
                           const char* entityName) {
  if (slot == nullptr) return 0;
  tanalyze::PassRows rows;
  rows.data = data;
  return tanalyze::EvaluateSlot(a, rows, *slot, results, count, entityName != nullptr ? entityName : "");
}
