/*
 * Builds condition values and value records from plain arguments and turns library strings and the
 * last status into std::string, so that test tables stay short.
 */
#pragma once
// Small makers of condition values for the tests.
#include <cstring>
#include <string>

#include "tsl/cond/condlist.h"
#include "tsl/status.h"

namespace condtest {

inline TCONDVALUE Num(int32_t n) {
  TCONDVALUE v{};
  v.kind = TCOND_KIND_NUMBER;
  v.data.number = n;
  return v;
}

// Text longer than the field is cut, and text that fills it gets no terminator.
inline TCONDVALUE Text(const std::string& s, int32_t kind = TCOND_KIND_STRING) {
  TCONDVALUE v{};
  v.kind = kind;
  std::memcpy(v.data.text, s.data(), std::min(s.size(), sizeof v.data.text));
  return v;
}

inline TCONDVALUE Parm(const std::string& s) { return Text(s, TCOND_KIND_PARM); }

inline TCONDVALUE Time(int32_t weekday, int32_t minute) {
  TCONDVALUE v{};
  v.kind = TCOND_KIND_TIME;
  v.data.time.weekday.number = weekday;
  v.data.time.minute.number = minute;
  return v;
}

inline TCONDVALUEREC Single(const TCONDVALUE& v) {
  TCONDVALUEREC r{};
  r.start = v;
  r.form = TCOND_FORM_SINGLE;
  return r;
}

// The bounds are stored as given, unchecked, so tests can also build mismatched ranges.
inline TCONDVALUEREC Range(const TCONDVALUE& a, const TCONDVALUE& b) {
  TCONDVALUEREC r{};
  r.start = a;
  r.end = b;
  r.form = TCOND_FORM_RANGE;
  return r;
}

// Consumes the string: it is destroyed here, and the caller must not use it again.
inline std::string Take(TString* s) {
  if (!s) return "<none>";
  std::string out = s->data ? std::string(s->data, size_t(s->length)) : std::string();
  TString_destroy(s);
  return out;
}

inline std::string LastText() {
  TSL_STATUS s;
  TSL_GetLastStatus(&s);
  return s.text;
}

}  // namespace condtest
