/*
 * Implements a growable C string whose record keeps the buffer, the text length, the buffer size
 * and a growth step. Appending goes through TString_appendSubstr, which enlarges the buffer when
 * needed, while assignment goes through Replace, which installs a new one of exact size. An empty
 * string may have no buffer at all, so code that reads the text must expect a null pointer with
 * length 0. The capacity counts the terminator, the length does not.
 */
#include "tsl/tstring.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

// The buffer is malloc'd so that it can grow with realloc; only this file touches it.

namespace {

bool IsWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A buffer of exactly n + 1 bytes holding text[0..n); NULL when memory runs out.
char* CopyOf(const char* text, size_t n) {
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p == nullptr) return nullptr;
  std::memcpy(p, text, n);
  p[n] = '\0';
  return p;
}

// Replaces the text of s by text[0..n) in a buffer of exactly the size needed, as an erase
// followed by an append does; s is untouched when memory runs out.
int Replace(TString* s, const char* text, size_t n) {
  // The copy is made before the old buffer is freed, so a failure loses nothing and text may point
  // into s itself. Assigning "abc" leaves length 3 and capacity 4; an empty text leaves no buffer.
  char* fresh = nullptr;
  if (n > 0) {
    fresh = CopyOf(text, n);
    if (fresh == nullptr) return -1;
  }
  std::free(s->data);
  s->data = fresh;
  s->length = static_cast<long>(n);
  s->capacity = n > 0 ? static_cast<long>(n + 1) : 0;
  // The growth step is dropped too, so the next append that needs room allocates just what it
  // needs.
  s->growBy = 0;
  return 0;
}

}  // namespace

TString* TString_create() { return TString_new(0); }

TString* TString_new(long initialSize) {
  TString* s = new (std::nothrow) TString{nullptr, 0, 0, 0};
  if (s == nullptr) return nullptr;
  if (initialSize > 0) {
    // Zeroed memory already reads as an empty string. The size includes the terminator: 10 leaves
    // room for 9 characters.
    s->data = static_cast<char*>(std::calloc(static_cast<size_t>(initialSize), 1));
    if (s->data == nullptr) {
      delete s;
      return nullptr;
    }
    s->capacity = initialSize;
    s->growBy = initialSize;
  }
  return s;
}

// A null text gives an empty string, not a failure; a negative growBy counts as 0.
TString* TString_newWithInit(const char* text, long growBy) {
  TString* s = TString_new(0);
  if (s == nullptr) return nullptr;
  s->growBy = growBy > 0 ? growBy : 0;
  if (TString_append(s, text) != 0) {
    TString_destroy(s);
    return nullptr;
  }
  return s;
}

// Unlike TString_newWithInit, this fails on a null text unless count is 0, and on a negative
// count.
TString* TString_newWithInitSubstr(const char* text, long count, long growBy) {
  TString* s = TString_new(0);
  if (s == nullptr) return nullptr;
  s->growBy = growBy > 0 ? growBy : 0;
  if (TString_appendSubstr(s, text, count) != 0) {
    TString_destroy(s);
    return nullptr;
  }
  return s;
}

int TString_destroy(TString* s) {
  if (s == nullptr) return 0;
  std::free(s->data);
  delete s;
  return 0;
}

// Keeps the record itself usable, but forgets its growth step.
int TString_erase(TString* s) {
  if (s == nullptr) return 0;
  std::free(s->data);
  *s = TString{nullptr, 0, 0, 0};
  return 0;
}

int TString_append(TString* s, const char* text) {
  if (s == nullptr) return -1;
  if (text == nullptr || *text == '\0') return 0;
  return TString_appendSubstr(s, text, static_cast<long>(std::strlen(text)));
}

int TString_appendSubstr(TString* s, const char* text, long count) {
  if (s == nullptr || count < 0) return -1;
  if (count == 0) return 0;
  if (text == nullptr) return -1;
  // Never read past the source's end, and count only what was copied, so that length
  // always matches the text.
  const long n = static_cast<long>(strnlen(text, static_cast<size_t>(count)));
  const long needed = s->length + n + 1;
  if (s->data == nullptr || s->capacity < needed) {
    // One growth step is tried first, then the step on top of the need. With capacity 4 and 9
    // bytes needed, a step of 16 gives 20, a step of 2 gives 2 + 9 = 11, and a step of 0 gives
    // exactly 9.
    long capacity = s->capacity + s->growBy;
    if (capacity < needed) capacity = s->growBy + needed;
    char* grown = static_cast<char*>(std::realloc(s->data, static_cast<size_t>(capacity)));
    // A failed realloc leaves the old buffer in place, so s still holds its former text.
    if (grown == nullptr) return -1;
    if (s->data == nullptr) grown[0] = '\0';
    s->data = grown;
    s->capacity = capacity;
  }
  std::memcpy(s->data + s->length, text, static_cast<size_t>(n));
  s->length += n;
  s->data[s->length] = '\0';
  return 0;
}

int TString_appendTString(TString* s, const TString* other) {
  if (s == nullptr) return -1;
  if (other == nullptr || other->data == nullptr) return 0;
  return TString_appendSubstr(s, other->data, other->length);
}

int TString_assign(TString** target, const TString* source) {
  if (target == nullptr || *target == nullptr) return -1;
  // Assigning a string to itself keeps its buffer and growth step as they are.
  if (*target == source) return 0;
  if (source == nullptr || source->data == nullptr) return Replace(*target, "", 0);
  return Replace(*target, source->data, static_cast<size_t>(source->length));
}

// A null text is refused and leaves s alone, whereas TString_assign empties its target for a null
// source.
int TSTRING_assign_cstr(TString* s, const char* text) {
  if (s == nullptr || text == nullptr) return -1;
  return Replace(s, text, std::strlen(text));
}

TString* TString_substr(const TString* s, long position, long count) {
  // A position equal to the length gives NULL, not an empty string. A count past the end is cut:
  // position 4, count 10 of "abcdef" gives "ef".
  if (s == nullptr || position < 0 || position >= s->length || count < 0) return nullptr;
  long n = s->length - position;
  if (count < n) n = count;
  TString* out = TString_new(0);
  if (out == nullptr) return nullptr;
  out->growBy = s->growBy;
  if (TString_appendSubstr(out, s->data + position, n) != 0) {
    TString_destroy(out);
    return nullptr;
  }
  return out;
}

TString* TSTRING_stripWhitespace(TString* s) {
  if (s == nullptr) return nullptr;
  if (s->data == nullptr) return s;
  TSTRING_cstr_stripWhitespace(s->data);
  // The text was shortened in place, so only the length needs correcting; the capacity still
  // describes the same buffer.
  s->length = static_cast<long>(std::strlen(s->data));
  return s;
}

char* TSTRING_cstr_stripWhitespace(char* text) {
  if (text == nullptr) return nullptr;
  size_t len = std::strlen(text);
  while (len > 0 && IsWhite(text[len - 1])) --len;
  size_t start = 0;
  while (start < len && IsWhite(text[start])) ++start;
  // The ranges can overlap, hence memmove. For "  ab " len is 4 and start is 2, so two characters
  // move to the front.
  std::memmove(text, text + start, len - start);
  text[len - start] = '\0';
  return text;
}

int TSTRING_cstr_startsWith(const char* text, const char* prefix) {
  if (text == nullptr || prefix == nullptr) return 0;
  // An empty prefix matches any text.
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}
