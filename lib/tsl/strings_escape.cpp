/*
 * Turns backslash escapes in a string into the characters they stand for, in place, and returns 1
 * when a \n or \r escape was among them, otherwise 0, also for null.
 */
#include <cstring>

#include "tsl/strings.h"

int TSL_StrFormatChars(char* s) {
  if (s == nullptr) return 0;
  int lineEnd = 0;
  // Writing never overtakes reading: an escape takes two characters and yields one or two, so out
  // stays at or behind in.
  char* out = s;
  for (char* in = s; *in != '\0'; ++in) {
    if (*in != '\\') {
      *out++ = *in;
      continue;
    }
    char next = in[1];
    if (next == '\0') break;  // a trailing backslash is dropped
    ++in;
    switch (next) {
      case '0': *out++ = '\0'; break;
      case '"': case '\'': case '?': *out++ = next; break;
      case '\\': *out++ = '\\'; *out++ = '\\'; break;
      case 'a': *out++ = '\a'; break;
      case 'b': *out++ = '\b'; break;
      case 'f': *out++ = '\f'; break;
      case 'n': *out++ = '\n'; lineEnd = 1; break;
      case 'r': *out++ = '\r'; lineEnd = 1; break;
      case 't': *out++ = '\t'; break;
      case 'v': *out++ = '\v'; break;
      default: *out++ = '\\'; *out++ = next; break;
    }
  }
  *out = '\0';
  return lineEnd;
}
