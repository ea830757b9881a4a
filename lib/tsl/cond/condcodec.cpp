/*
 * Converts a TCONDSCHEDULE record to and from a run state plus two condition texts, one to include
 * and one to exclude. Decoding parses both texts and applies the include list before the exclude
 * list, so that an excluded state can clear a flag the include side has just set. Encoding builds
 * two condition lists from the record and writes them into the caller's buffers. Both directions
 * must agree on which list a state word goes into, or a record does not survive the round trip.
 */
#include "tsl/cond/condcodec.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tsl/strings.h"

namespace {

struct ListDeleter {
  void operator()(TCONDLIST* l) const { TCONDLIST_destroy(l); }
};
using ListPtr = std::unique_ptr<TCONDLIST, ListDeleter>;

struct ExprDeleter {
  void operator()(TCONDEXPR* e) const { TCONDEXPR_destroy(e); }
};
using ExprPtr = std::unique_ptr<TCONDEXPR, ExprDeleter>;

struct CondDeleter {
  void operator()(TCOND* c) const { TCOND_destroy(c); }
};
using CondPtr = std::unique_ptr<TCOND, CondDeleter>;

// The order must match the array in StateFlag and the flags array in the encoder, which share its
// index.
const char* const kStates[] = {"set", "reset", "std"};

int32_t* StateFlag(TCONDSCHEDULE& r, int i) {
  int32_t* flags[] = {&r.set, &r.reset, &r.std};
  return flags[i];
}

// Takes over both iterators and destroys them, even when one of them is null; the callback returns
// false to end the walk early.
template <class F>
void ForEachItem(TLISTITER* it, TLISTITER* end, F&& f) {
  if (it && end)
    for (; !it->equals(it, end); it->next(it))
      if (!f(it->get(it))) break;
  if (it) it->destroy(it);
  if (end) end->destroy(end);
}

// One end of a window's weekday or minute: a number, or a parameter text that fits.
bool TakeMarkPart(const TCONDVALUE& v, int32_t& number, char* parm, int32_t& isParm) {
  if (v.kind == TCOND_KIND_NUMBER) {
    number = v.data.number;
    isParm = 0;
    return true;
  }
  if (v.kind == TCOND_KIND_PARM) {
    const size_t len = strnlen(v.data.text, sizeof v.data.text);
    if (len > size_t(TCOND_TIME_PARM_MAX)) return false;
    // Clearing one byte more than the longest text leaves a zero at its end, since the copy below
    // brings no terminator.
    std::memset(parm, 0, TCOND_TIME_PARM_MAX + 1);
    std::memcpy(parm, v.data.text, len);
    isParm = 1;
    return true;
  }
  return false;
}

bool IsRange(const TCOND* c) {
  return TCOND_getOperator(c) == TCOND_OP_IN && c->value.form == TCOND_FORM_RANGE;
}

// Reads one expression into the record; false when a condition was not understood.
bool DecodeExpression(const TCONDEXPR* expr, bool include, TCONDSCHEDULE& r) {
  TCONDWINDOW w{};
  w.start.kind = w.end.kind = TCOND_KIND_TIME;
  bool ok = true;
  ForEachItem(TCONDEXPR_constBegin(expr), TCONDEXPR_constEnd(expr), [&](void* item) {
    const auto* c = static_cast<const TCOND*>(item);
    const char* name = TCOND_getName(c);
    TCONDTIME& s = w.start.data.time;
    TCONDTIME& e = w.end.data.time;
    if (TSL_strcmpi(name, "state") == 0) {
      ok = TCOND_getOperator(c) == TCOND_OP_EQ && c->value.start.kind == TCOND_KIND_STRING;
      int which = -1;
      for (int i = 0; ok && i < 3; ++i)
        if (TSL_strcmpi(TCOND_getValue(c), kStates[i]) == 0) which = i;
      ok = ok && which >= 0;
      // An include list switches the state on and an exclude list switches it off: "std" in the
      // exclude list gives r.std = 0.
      if (ok) *StateFlag(r, which) = include ? 1 : 0;
    } else if (TSL_strcmpi(name, "wday") == 0) {
      ok = IsRange(c) &&
           TakeMarkPart(c->value.start, s.weekday.number, s.weekday.parm, s.weekdayIsParm) &&
           TakeMarkPart(c->value.end, e.weekday.number, e.weekday.parm, e.weekdayIsParm);
    } else if (TSL_strcmpi(name, "min") == 0) {
      ok = IsRange(c) &&
           TakeMarkPart(c->value.start, s.minute.number, s.minute.parm, s.minuteIsParm) &&
           TakeMarkPart(c->value.end, e.minute.number, e.minute.parm, e.minuteIsParm);
      int32_t& count = include ? r.includeCount : r.excludeCount;
      // The record holds 30 windows: a text with more is refused, and the rest dropped.
      ok = ok && count < TCOND_MAX_WINDOWS;
      // The window is stored when its min condition is met, with the weekdays gathered so far, so
      // wday has to come before min in an expression. AddWindow writes them in that order.
      if (ok) {
        (include ? r.include : r.exclude)[count] = w;
        (include ? r.includeMarks : r.excludeMarks)[count] = 0;
        ++count;
        // An included window applies to all three states until the exclude list, decoded later,
        // clears some of them.
        if (include) r.set = r.reset = r.std = 1;
      }
    } else {
      ok = false;
    }
    return ok;
  });
  return ok;
}

bool DecodeList(const TCONDLIST* list, bool include, TCONDSCHEDULE& r) {
  bool ok = true;
  ForEachItem(TCONDLIST_constBegin(list), TCONDLIST_constEnd(list), [&](void* item) {
    // A bad expression makes the result false but does not stop the walk, so the record still
    // receives what the others hold.
    if (!DecodeExpression(static_cast<const TCONDEXPR*>(item), include, r)) ok = false;
    return true;
  });
  return ok;
}

// A number, or a parameter value holding the mark's text.
bool MarkValue(int32_t number, const char* parm, int32_t isParm, TCONDVALUE& v) {
  v = TCONDVALUE{};
  if (!isParm) {
    v.kind = TCOND_KIND_NUMBER;
    v.data.number = number;
    return true;
  }
  const size_t len = strnlen(parm, TCOND_TIME_PARM_MAX + 1);
  if (len > size_t(TCOND_TIME_PARM_MAX)) return false;
  v.kind = TCOND_KIND_PARM;
  std::memcpy(v.data.text, parm, len);
  return true;
}

// Start weekday 1, minute 480 and end weekday 5, minute 1020 become the expression
// [wday]{int}in[1..5]&[min]{int}in[480..1020]. The add calls store copies, so the smart pointers
// free the originals on success and failure alike.
bool AddWindow(TCONDLIST* list, const TCONDWINDOW& w) {
  if (w.start.kind != TCOND_KIND_TIME || w.end.kind != TCOND_KIND_TIME) return false;
  const TCONDTIME& s = w.start.data.time;
  const TCONDTIME& e = w.end.data.time;
  TCONDVALUE ds, de, ms, me;
  if (!MarkValue(s.weekday.number, s.weekday.parm, s.weekdayIsParm, ds) ||
      !MarkValue(e.weekday.number, e.weekday.parm, e.weekdayIsParm, de) ||
      !MarkValue(s.minute.number, s.minute.parm, s.minuteIsParm, ms) ||
      !MarkValue(e.minute.number, e.minute.parm, e.minuteIsParm, me))
    return false;
  CondPtr wday(TCOND_createRange("wday", TCOND_TYPE_INT, &ds, &de));
  CondPtr min(TCOND_createRange("min", TCOND_TYPE_INT, &ms, &me));
  ExprPtr expr(TCONDEXPR_create());
  return wday && min && expr && TCONDEXPR_addCondition(expr.get(), wday.get()) == 0 &&
         TCONDEXPR_addCondition(expr.get(), min.get()) == 0 &&
         TCONDLIST_addExpression(list, expr.get()) == 0;
}

bool AddWindows(TCONDLIST* list, const TCONDWINDOW* windows, const int32_t* marks, int32_t count) {
  bool ok = count <= TCOND_MAX_WINDOWS;
  for (int32_t i = 0; i < std::min<int32_t>(count, TCOND_MAX_WINDOWS); ++i) {
    // A window marked 1 ends the work at once: those before it stay in the list, while it and
    // those after it are left out.
    if (marks[i] == 1) return false;
    if (!AddWindow(list, windows[i])) ok = false;
  }
  return ok;
}

bool AddState(TCONDLIST* list, const char* word) {
  CondPtr c(TCOND_createWithText("state", TCOND_OP_EQ, word));
  return c && TCONDLIST_addCondition(list, c.get()) == 0;
}

bool WriteText(const TCONDLIST* list, char* buffer, long length) {
  tsl::TStringPtr text(TCONDLIST_toString(list));
  if (!text) return false;
  const long n = text->length;
  // The terminator needs a byte of its own: a text of 10 characters needs length 11, and even an
  // empty text fails with length 0.
  if (n + 1 > length) return false;
  if (n > 0) std::memcpy(buffer, text->data, size_t(n));
  buffer[n] = '\0';
  return true;
}

}  // namespace

// A text that does not parse leaves the record untouched, whereas an unknown run state leaves it
// cleared. On a later failure the record keeps what could be decoded, although -1 is returned.
int TCONDLIST_decodeIncludeExclude(long runState, const char* include, const char* exclude,
                                   TCONDSCHEDULE* record) {
  if (!include || !exclude || !record) return -1;
  ListPtr inc(TCONDLIST_fromString(include));
  if (!inc) return -1;
  ListPtr exc(TCONDLIST_fromString(exclude));
  if (!exc) return -1;
  TCONDSCHEDULE& r = *record;
  r = TCONDSCHEDULE{};
  if (runState == TCOND_RUN_ALWAYS || runState == TCOND_RUN_CONDITIONAL)
    r.enabled = 1;
  else if (runState == TCOND_RUN_NEVER)
    r.enabled = 0;
  else
    return -1;

  bool ok = true;
  TLISTITER* probe = TCONDLIST_constBegin(inc.get());
  TLISTITER* end = TCONDLIST_constEnd(inc.get());
  const bool includeEmpty = probe && end && probe->equals(probe, end);
  if (probe) probe->destroy(probe);
  if (end) end->destroy(end);
  if (includeEmpty) {
    TLISTITER* eb = TCONDLIST_constBegin(exc.get());
    TLISTITER* ee = TCONDLIST_constEnd(exc.get());
    const bool excludeEmpty = eb && ee && eb->equals(eb, ee);
    if (eb) eb->destroy(eb);
    if (ee) ee->destroy(ee);
    // With no include conditions, a non-empty exclude list means all states but those it names, so
    // the flags start at 1. If both lists are empty, TCOND_RUN_ALWAYS sets all three and the other
    // run states leave them 0.
    if (!excludeEmpty || runState == TCOND_RUN_ALWAYS) r.set = r.reset = r.std = 1;
  } else {
    ok = DecodeList(inc.get(), true, r);
  }
  if (!DecodeList(exc.get(), false, r)) ok = false;
  return ok ? 0 : -1;
}

int TCONDLIST_encodeIncludeExclude(const TCONDSCHEDULE* record, long* runState, char* include,
                                   long includeLength, char* exclude, long excludeLength) {
  if (!record || !runState || !include || !exclude || includeLength < 0 || excludeLength < 0)
    return -1;
  std::memset(include, 0, size_t(includeLength));
  std::memset(exclude, 0, size_t(excludeLength));
  const TCONDSCHEDULE& r = *record;
  const bool flags[3] = {r.set != 0, r.reset != 0, r.std != 0};
  const bool windows = r.includeCount > 0 || r.excludeCount > 0;
  // A disabled record still has its lists written below, so its states and windows come back when
  // it is decoded.
  if (!r.enabled) {
    *runState = TCOND_RUN_NEVER;
  } else if (!windows && flags[0] && flags[1] && flags[2]) {
    *runState = TCOND_RUN_ALWAYS;
    return 0;
  } else {
    *runState = TCOND_RUN_CONDITIONAL;
  }

  ListPtr inc(TCONDLIST_create());
  ListPtr exc(TCONDLIST_create());
  if (!inc || !exc) return -1;
  bool ok = true;
  if (windows) {
    if (!AddWindows(inc.get(), r.include, r.includeMarks, r.includeCount)) ok = false;
    if (!AddWindows(exc.get(), r.exclude, r.excludeMarks, r.excludeCount)) ok = false;
    // Decoding a list with windows starts from all three flags on, so only the states that are off
    // need writing, and they go to the exclude list.
    for (int i = 0; i < 3; ++i)
      if (!flags[i] && !AddState(exc.get(), kStates[i])) ok = false;
  } else {
    // Without windows the states that are on are listed to include: set and std give
    // [state]{string}=["set"];[state]{string}=["std"].
    for (int i = 0; i < 3; ++i)
      if (flags[i] && !AddState(inc.get(), kStates[i])) ok = false;
  }
  if (!WriteText(inc.get(), include, includeLength)) ok = false;
  if (!WriteText(exc.get(), exclude, excludeLength)) ok = false;
  return ok ? 0 : -1;
}
