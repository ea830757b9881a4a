#pragma once
// The diagnostics that the expression compilers share with the statement parser: the kind
// of what was missing or met, and an excerpt of the text from the column reached.
#include <cstdio>
#include <string>

namespace tquery {

inline bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#' || c == '$';
}
inline bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// "Syntax Error(Missing x): Near '...'." or "Syntax Error(Unexpected y): ...", or
// "... Incomplete request!" at the end of the text.
inline std::string SyntaxError(const std::string& text, size_t pos, const char* missing) {
  std::string diag;
  if (missing != nullptr) {
    diag = std::string("Missing ") + missing;
  } else if (pos >= text.size()) {
    diag = "Unexpected eof";
  } else {
    const char c = text[pos];
    if (IsDigitChar(c)) {
      diag = "Unexpected digit";
    } else if (IsNameStart(c)) {
      diag = "Unexpected letter";
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
      diag = "Unexpected op3";
    } else if (c >= 0x20 && c < 0x7f && c != '\\') {
      diag = std::string("Unexpected '") + c + "'";
    } else {
      diag = "Unexpected input";
    }
  }
  // The excerpt starts at the column, counted as the statement parser counts it.
  size_t col = 1;
  for (size_t i = 0; i < pos && i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      col = 1;
    } else if (c == '\t') {
      col += 8 - ((col - 1) % 8);
    } else if (c != '\r' && c != '\f') {
      ++col;
    }
  }
  const size_t offset = col - 1;
  char out[200];
  if (offset >= text.size()) {
    std::snprintf(out, sizeof out, "Syntax Error(%s): Incomplete request!", diag.c_str());
  } else {
    std::snprintf(out, sizeof out, "Syntax Error(%s): Near '%s'.", diag.c_str(), text.substr(offset, 31).c_str());
  }
  return out;
}

}  // namespace tquery
