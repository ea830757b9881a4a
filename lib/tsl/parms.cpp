/*
 * Parses text such as "A=1,2;B={x;y}" into a fixed table of named parameters and answers queries
 * on it by name or index. TSL_ParmAlloc splits the text at semicolons and each value list at
 * commas, leaving separators inside braces alone; the queries then read only the finished table.
 * The same lookup also serves the replacement functions, which put values in place of "@name@" in
 * a text. Those accept a lookup function of the caller's too, and the list is then just one
 * possible source.
 */
#include "tsl/parms.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tsl/status.h"
#include "tsl/strings.h"

// Entries hold copies of their values, so the queries do not depend on the text. Slots from count
// upwards are unused.
struct TPARMLIST {
  struct Entry {
    char name[TSL_PARM_NAME_MAX + 1];
    // Can be 0 although hasWhole is true: "A=" has an empty whole value and no single values.
    long valueCount;
    std::array<std::string, TSL_PARM_MAX_VALUES> values;
    bool hasWhole;      // an "=" follows the name
    std::string whole;  // all after the "=", commas included
  };
  // Kept in the list because the pieces are views into it while it is parsed.
  std::string text;
  long count = 0;
  std::array<Entry, TSL_PARM_MAX_PARMS> entries{};
};

namespace {

constexpr size_t kLookupBufferSize = 1025;
constexpr size_t kMaxPlaceholderName = 255;

std::string_view NameOf(const TPARMLIST::Entry& e) {
  return std::string_view(e.name, strnlen(e.name, sizeof e.name));
}

bool IsBlank(char c) { return c == ' '; }
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

template <class Pred>
std::string_view Trim(std::string_view s, Pred pred) {
  while (!s.empty() && pred(s.front())) s.remove_prefix(1);
  while (!s.empty() && pred(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at sep where the brace depth is 0. Braces between double quotes do not count;
// quotes do not protect separators. The text after the last separator is the last piece.
std::vector<std::string_view> SplitTop(std::string_view s, char sep) {
  // At ";" the text "a={1;2};b=3" gives "a={1;2}" and "b=3". Empty text gives one empty piece, so
  // the result always has a last element.
  std::vector<std::string_view> pieces;
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '{') {
      ++depth;
    } else if (!quoted && c == '}') {
      // A surplus "}" is ignored, so that the separators after it still count.
      if (depth > 0) --depth;
    } else if (c == sep && depth == 0) {
      pieces.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(s.substr(start));
  return pieces;
}

// True when the braces of s never take the depth below 0 (quotes suspend counting).
bool StaysBalanced(std::string_view s) {
  // Used on the text between an outer pair of braces to see whether they belong together. For
  // "{a},{b}" the inside is "a},{b", which drops below 0 at once, so the outer braces stay.
  int depth = 0;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '{') {
      ++depth;
    } else if (!quoted && c == '}') {
      if (--depth < 0) return false;
    }
  }
  return true;
}

std::string CleanValue(std::string_view v) {
  // Trailing blanks are set aside before the brace test, so that "{x} " loses its braces
  // as "{x}" does.
  v = Trim(v, IsBlank);
  // Only one pair is taken off: "{{x}}" becomes "{x}".
  if (v.size() >= 2 && v.front() == '{' && v.back() == '}' &&
      StaysBalanced(v.substr(1, v.size() - 2))) {
    v = v.substr(1, v.size() - 2);
  }
  // Blanks just inside the braces go as well, so "{ x }" gives "x"; the whole value keeps them.
  return std::string(Trim(v, IsBlank));
}

void ParseParameter(std::string_view piece, TPARMLIST::Entry& e) {
  while (!piece.empty() && piece.front() == '=') piece.remove_prefix(1);
  // Without an "=" the find gives npos and the entire piece is the name.
  const size_t eq = piece.find('=');
  // Names are cut to what the table holds; lookups cut theirs the same way.
  const std::string_view name = Trim(piece.substr(0, eq), IsBlankOrTab);
  const size_t n = std::min(name.size(), static_cast<size_t>(TSL_PARM_NAME_MAX));
  std::memcpy(e.name, name.data(), n);
  e.name[n] = '\0';
  e.valueCount = 0;
  e.hasWhole = false;
  e.whole.clear();
  // A bare name has neither values nor a whole value, so TSL_ParmGetWholeVal returns -1 for it,
  // whereas "A=" yields an empty string.
  if (eq == std::string_view::npos) return;
  const std::string_view rest = piece.substr(eq + 1);
  // The whole value keeps what its braces hold as it stands, blanks at its ends too.
  std::string_view whole = Trim(rest, IsBlank);
  if (whole.size() >= 2 && whole.front() == '{' && whole.back() == '}' &&
      StaysBalanced(whole.substr(1, whole.size() - 2)))
    whole = whole.substr(1, whole.size() - 2);
  e.hasWhole = true;
  e.whole = std::string(whole);
  if (Trim(rest, IsBlank).empty()) return;
  // The text "x, {a,b}" gives the two values "x" and "a,b". Empty places count: "a,,b" has three
  // values.
  for (std::string_view v : SplitTop(rest, ',')) {
    if (e.valueCount == TSL_PARM_MAX_VALUES) break;  // values past the table are ignored
    e.values[static_cast<size_t>(e.valueCount++)] = CleanValue(v);
  }
}

// Ignores letter case and returns the first match, so of two parameters with the same name only
// the earlier can be reached by name.
const TPARMLIST::Entry* Find(const TPARMLIST* list, std::string_view name) {
  if (name.size() > static_cast<size_t>(TSL_PARM_NAME_MAX)) name = name.substr(0, TSL_PARM_NAME_MAX);
  for (long i = 0; i < list->count; ++i) {
    const auto& e = list->entries[static_cast<size_t>(i)];
    const std::string_view have = NameOf(e);
    // Lengths are compared first; otherwise a name that is merely the beginning of another would
    // match.
    if (have.size() == name.size() &&
        TSL_strncmpi(have.data(), name.data(), static_cast<long>(name.size())) == 0) {
      return &e;
    }
  }
  return nullptr;
}

// An index of -1 from a failed name search gives null, which lets the by-name functions pass it
// straight on.
const TPARMLIST::Entry* At(const TPARMLIST* list, long index) {
  if (list == nullptr || index < 0 || index >= list->count) return nullptr;
  return &list->entries[static_cast<size_t>(index)];
}

// Copies s into buffer, cut to size-1 characters.
void CopyOut(std::string_view s, char* buffer, long size) {
  // Needs a size of at least 1; the callers test for that.
  const size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
}

bool IsNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Fills the placeholders of in; a look-up result is read within its 1,025-byte buffer.
std::string Fill(std::string_view in, void* context, TSL_ParmLookupFn lookup) {
  // Goes over the input once. Values are appended to the output and not scanned again, so an "@"
  // inside a value starts no further placeholder.
  std::string out;
  out.reserve(in.size() + 1024);
  char value[kLookupBufferSize];
  size_t i = 0;
  while (i < in.size()) {
    // In "a@@b@" the first "@" is copied as it stands and the second one opens the placeholder
    // "b".
    if (in[i] != '@' || i + 1 == in.size() || in[i + 1] == '@') {
      out += in[i++];
      continue;
    }
    size_t j = i + 1;
    while (j < in.size() && in[j] != '@' && !IsNameEnd(in[j]) && j - i - 1 < kMaxPlaceholderName) ++j;
    // The scan stopped at white space, at the end or after 255 characters.
    if (j == in.size() || in[j] != '@') {
      out.append(in.substr(i, j - i));  // no placeholder: the characters stay
      i = j;
      continue;
    }
    const std::string name(in.substr(i + 1, j - i - 1));
    value[0] = '\0';
    if (lookup(name.c_str(), value, context, static_cast<long>(sizeof value)) >= 0) {
      // Ends the text even when the lookup filled the buffer completely.
      value[sizeof value - 1] = '\0';
      out += value;
      i = j + 1;
    } else {
      // With x unknown and y standing for 7, "@x@y@" becomes "@x7".
      out.append(in.substr(i, j - i));  // the closing "@" may open the next one
      i = j;
    }
  }
  return out;
}

}  // namespace

// Null text gives an empty list, not a failure. The caller owns the result and releases it with
// TSL_ParmFree; null comes back only when memory runs out.
TPARMLIST* TSL_ParmAlloc(const char* text) {
  try {
    auto list = std::make_unique<TPARMLIST>();
    if (text != nullptr) list->text = text;
    std::vector<std::string_view> pieces = SplitTop(list->text, ';');
    // The piece after the last ";" is a parameter unless it is blank: a final ";" may be
    // left out.
    if (Trim(pieces.back(), IsBlank).empty()) pieces.pop_back();
    for (std::string_view piece : pieces) {
      if (list->count == TSL_PARM_MAX_PARMS) break;  // parameters past the table are ignored
      ParseParameter(piece, list->entries[static_cast<size_t>(list->count++)]);
    }
    return list.release();
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(1040500, -1, 0, "Unable to allocate memory for a parameter list!");
    return nullptr;
  }
}

int TSL_ParmFree(TPARMLIST* list) {
  delete list;
  return 0;
}

long TSL_ParmGetParmCount(const TPARMLIST* list) { return list == nullptr ? -1 : list->count; }

// For the name "abc" the result is 3 without a buffer but 4 with one, which counts the closing
// zero. The result does not show whether the copy was cut.
long TSL_ParmGetParmName(const TPARMLIST* list, long index, char* buffer, long size) {
  const auto* e = At(list, index);
  if (e == nullptr) return -1;
  const std::string_view name = NameOf(*e);
  if (buffer == nullptr || size <= 0) return static_cast<long>(name.size());
  CopyOut(name, buffer, size);
  return static_cast<long>(name.size()) + 1;
}

long TSL_ParmFindParmIdx(const TPARMLIST* list, const char* name) {
  if (list == nullptr || name == nullptr || *name == '\0') return -1;
  const auto* e = Find(list, name);
  // Find returns a pointer into the entries array, so the difference is the index.
  return e == nullptr ? -1 : static_cast<long>(e - list->entries.data());
}

long TSL_ParmGetValCount(const TPARMLIST* list, const char* name) {
  return TSL_ParmGetValCountByIdx(list, TSL_ParmFindParmIdx(list, name));
}

long TSL_ParmGetValCountByIdx(const TPARMLIST* list, long index) {
  const auto* e = At(list, index);
  return e == nullptr ? -1 : e->valueCount;
}

long TSL_ParmGetVal(const TPARMLIST* list, const char* name, long valueIndex, char* buffer,
                    long size) {
  return TSL_ParmGetValByIdx(list, TSL_ParmFindParmIdx(list, name), valueIndex, buffer, size);
}

// The result is the full length plus the closing zero even when the copy is cut: "abcd" with size
// 3 stores "ab" and returns 5. A null buffer can therefore be used to ask for the size.
long TSL_ParmGetValByIdx(const TPARMLIST* list, long index, long valueIndex, char* buffer,
                         long size) {
  const auto* e = At(list, index);
  if (e == nullptr || valueIndex < 0 || valueIndex >= e->valueCount) return -1;
  const std::string& v = e->values[static_cast<size_t>(valueIndex)];
  if (buffer != nullptr && size > 0) CopyOut(v, buffer, size);
  return static_cast<long>(v.size()) + 1;
}

// Returns all after the "=" as one string, with commas and inner braces as written; the separate
// values have each been trimmed and stripped of their own braces.
long TSL_ParmGetWholeVal(const TPARMLIST* list, const char* name, char* buffer, long size) {
  const long index = TSL_ParmFindParmIdx(list, name);
  const auto* e = At(list, index);
  if (e == nullptr || !e->hasWhole) return -1;
  if (buffer != nullptr && size > 0) CopyOut(e->whole, buffer, size);
  return static_cast<long>(e->whole.size()) + 1;
}

// Tells whether a value can be put in braces and read back whole. "a}b{" fails because its first
// brace would close the outer pair early, and an open quote fails because it would hide the
// closing brace.
long TSL_ParmValueFitsBraces(const char* value) {
  if (value == nullptr) return 0;
  int depth = 0;
  bool quoted = false;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c == '"') {
      quoted = !quoted;
    } else if (!quoted && *c == '{') {
      ++depth;
    } else if (!quoted && *c == '}') {
      if (--depth < 0) return 0;
    }
  }
  return depth == 0 && !quoted ? 1 : 0;
}

// True when each parameter of p is found in q. Only the first values are compared, ignoring case,
// and a parameter of p without values just has to exist in q. An empty p is a subset of any list.
long TSL_ParmIsSubsetOfParm(const TPARMLIST* p, const TPARMLIST* q) {
  if (p == nullptr || q == nullptr) return 0;
  for (long i = 0; i < p->count; ++i) {
    const auto& e = p->entries[static_cast<size_t>(i)];
    const auto* other = Find(q, NameOf(e));
    if (other == nullptr) return 0;
    if (e.valueCount == 0) continue;
    if (other->valueCount == 0 || TSL_strcmpi(other->values[0].c_str(), e.values[0].c_str()) != 0) {
      return 0;
    }
  }
  return 1;
}

long TSL_ReplaceParmsTString(TString* text, void* context, TSL_ParmLookupFn lookup) {
  if (text == nullptr || lookup == nullptr) return -1;
  try {
    const std::string in = text->data == nullptr ? std::string()
                                                 : std::string(text->data, static_cast<size_t>(text->length));
    // Works on a copy of the text, which is assigned only after all placeholders have been
    // handled.
    const std::string out = Fill(in, context, lookup);
    tsl::TStringPtr result(TString_newWithInitSubstr(out.c_str(), static_cast<long>(out.size()), 1024));
    if (result == nullptr) return -1;
    TString* target = text;
    return TString_assign(&target, result.get()) == 0 ? 0 : -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

long TSL_ReplaceParms(char* buffer, long size, void* context, TSL_ParmLookupFn lookup) {
  if (buffer == nullptr || size <= 0 || lookup == nullptr) return -1;
  try {
    // Reads no further than size, so a buffer without a closing zero is accepted.
    const std::string in(buffer, strnlen(buffer, static_cast<size_t>(size)));
    const std::string out = Fill(in, context, lookup);
    CopyOut(out, buffer, size);
    // The length actually stored, so a cut result cannot be told from one that just fits.
    return static_cast<long>(std::min(out.size(), static_cast<size_t>(size - 1)));
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

long TSL_ParmReplaceParms(const TPARMLIST* list, char* buffer, long size) {
  // The const is dropped only to fit the context type; TSL_ParmGetValue makes it const again and
  // only reads the list.
  return TSL_ReplaceParms(buffer, size, const_cast<TPARMLIST*>(list), TSL_ParmGetValue);
}

long TSL_ParmReplaceParmsTString(const TPARMLIST* list, TString* text) {
  if (TSL_ReplaceParmsTString(text, const_cast<TPARMLIST*>(list), TSL_ParmGetValue) != 0) return -1;
  return text->length;
}

// Has the shape of a lookup function, with the list as context. It returns 0 or -1 rather than a
// length; on -1 Fill leaves the placeholder in the text, which also happens for a parameter
// without values.
long TSL_ParmGetValue(const char* name, char* buffer, void* list, long size) {
  const auto* l = static_cast<const TPARMLIST*>(list);
  if (l == nullptr || name == nullptr || buffer == nullptr || size <= 0) return -1;
  const auto* e = Find(l, name);
  if (e == nullptr || e->valueCount == 0) return -1;
  // Joined in place: no allocation, and nothing written past size-1 characters.
  size_t room = static_cast<size_t>(size - 1);
  char* out = buffer;
  // With size 5 the values "ab" and "cd" give "ab,c": four characters and the closing zero. Braces
  // are not put back, so "{a,b},c" comes out as "a,b,c".
  for (long i = 0; i < e->valueCount && room > 0; ++i) {
    if (i > 0) {
      *out++ = ',';
      --room;
    }
    const std::string& v = e->values[static_cast<size_t>(i)];
    const size_t n = std::min(v.size(), room);
    std::memcpy(out, v.data(), n);
    out += n;
    room -= n;
  }
  *out = '\0';
  return 0;
}
