// The process-group language: SET name = 'string', of which an assignment to PROCGROUP
// names a PROCMON group's row.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "nuvlang/engine.h"
#include "nuvlang/stmt_sets.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace {

using nuvlang::Scanner;

constexpr long kLocation = 35350010;

bool IsNameStart(char c) { return Scanner::IsLetter(c) || c == '#' || c == '$' || c == '_'; }
// So "//" against a name is part of it and starts no comment.
bool IsNameChar(char c) { return IsNameStart(c) || Scanner::IsDigit(c) || std::strchr("*+-/^", c) != nullptr; }

std::string TokenName(std::string_view text, size_t pos) {
  const char c = text[pos];
  if (Scanner::Upper(c) == 'S' && pos + 3 <= text.size() && Scanner::Upper(text[pos + 1]) == 'E' &&
      Scanner::Upper(text[pos + 2]) == 'T')
    return "SET";
  if (IsNameStart(c)) return "name";
  if (c == '\'' || c == '"') return "string";
  if (c == '=') return "'='";
  return "";
}

// Keywords are taken as far as they match: SETPROCGROUP reads as SET PROCGROUP.
const nuvlang::Language kGroupLanguage{32, " \t", true, nullptr, TokenName};

// The group name, or "" when the assignment is to another name.
std::string Parse(std::string_view text, bool* isGroup) {
  Scanner s(text, kGroupLanguage);
  Scanner::Depth statement(s, 1);
  if (!s.Keyword("SET")) s.SyntaxError();
  s.Skip();
  const size_t start = s.pos();
  if (!IsNameStart(s.peek())) {
    s.Expect("name");
    s.SyntaxError();
  }
  size_t end = start;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  const std::string name(text.substr(start, end - start));
  s.set_pos(end);
  Scanner::Depth target(s, 2);
  if (!s.Punct("=")) s.SyntaxError();
  s.Skip();
  const char quote = s.peek();
  if (quote != '\'' && quote != '"') {
    s.Expect("string");
    s.SyntaxError();
  }
  // No escapes: a backslash, "{" or "}" may not stand in the string; line feeds may.
  size_t i = s.pos() + 1;
  while (i < text.size() && text[i] != quote) {
    if (text[i] == '\\' || text[i] == '{' || text[i] == '}') s.SyntaxError(i, std::string("Unexpected '") + text[i] + "'");
    ++i;
  }
  if (i >= text.size()) {
    s.set_pos(text.size());
    s.Expect("closing quote");
    s.SyntaxError();
  }
  const std::string value(text.substr(s.pos() + 1, i - s.pos() - 1));
  s.set_pos(i + 1);
  if (!s.AtEnd()) s.SyntaxError();
  *isGroup = TSL_strcmpi(name.c_str(), "PROCGROUP") == 0;
  return value;
}

}  // namespace

int TNUV_ProcessGroupName(const char* text, char* name) {
  if (text == nullptr || *text == '\0' || name == nullptr) return 0;
  try {
    bool isGroup = false;
    const std::string value = Parse(text, &isGroup);
    if (isGroup) std::snprintf(name, 64, "%.63s", value.c_str());
    return 0;
  } catch (const nuvlang::ParseError& e) {
    if (e.kind == nuvlang::ParseError::kAction) return 0;
    if (e.kind == nuvlang::ParseError::kOverflow) nuvlang::ReportOverflow(e.line, e.column);
    TSL_PushStatus(kLocation, -1, 0, "%s", e.message);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(kLocation, -1, 0, "%s", "Out of memory reading a group name");
  }
  return -1;
}
