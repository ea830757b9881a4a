#pragma once
// TString: a growable text buffer that keeps its text NUL-terminated and grows by a fixed
// step chosen at creation.
#include <memory>

struct TString {
  char* data;     // the text, NUL-terminated; NULL until something is stored
  long length;    // characters in data
  long capacity;  // bytes allocated for data
  long growBy;    // step by which the buffer grows; 0 grows to exactly what is needed
};

TString* TString_create();
TString* TString_new(long initialSize);
TString* TString_newWithInit(const char* text, long growBy);
TString* TString_newWithInitSubstr(const char* text, long count, long growBy);
int TString_destroy(TString* s);
int TString_erase(TString* s);

// 0, or -1 (NULL s, bad count, or memory; s is then unchanged).
int TString_append(TString* s, const char* text);
int TString_appendSubstr(TString* s, const char* text, long count);
int TString_appendTString(TString* s, const TString* other);

// *target takes a copy of source's text (its growBy becomes 0, as after an erase).
// Nothing happens when *target is source. On failure *target is unchanged.
int TString_assign(TString** target, const TString* source);
int TSTRING_assign_cstr(TString* s, const char* text);

TString* TString_substr(const TString* s, long position, long count);
TString* TSTRING_stripWhitespace(TString* s);
char* TSTRING_cstr_stripWhitespace(char* text);
int TSTRING_cstr_startsWith(const char* text, const char* prefix);

namespace tsl {
struct TStringDeleter {
  void operator()(TString* s) const { TString_destroy(s); }
};
using TStringPtr = std::unique_ptr<TString, TStringDeleter>;
}  // namespace tsl
