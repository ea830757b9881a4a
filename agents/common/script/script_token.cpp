// Tokens and statement ends, read from the script text where they stand.
#include <cstdio>

#include "script_internal.h"

namespace tscript {

// Cuts script text into tokens and finds where statements end, working on views into the script
// rather than copies. ReadToken skips blanks and comments, tries quotes, brackets, braces and
// operators in turn and takes the rest as a word; MatchOperator and WordLength settle where words
// and operators meet. FindStatementEnd scans raw characters for a semicolon or closing brace
// instead of tokens. Failures are reported through Fail before false is returned, so callers only
// pass them on.
const Operator kOperators[] = {
    {"<<", 100}, {">>", 100}, {"<=", 90}, {">=", 90}, {"==", 80}, {"!=", 80}, {"&&", 40}, {"||", 30},
    {"*", 120},  {"/", 120},  {"%", 120}, {"+", 110}, {"-", 110}, {"<", 90},  {">", 90},  {"&", 70},
    {"|", 50},   {"AND", 40}, {"OR", 30},
};
// The table's order matters: the first 17 entries are symbols, two-character ones first so that <=
// is not read as <, and AND and OR sit at 17 and 18.
constexpr int kSymbolOperators = 17;
constexpr int kAnd = 17;
constexpr int kOr = 18;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

namespace {

char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool QuoteMark(char c) { return c == '"' || c == '\''; }

}  // namespace

void SkipBlanks(std::string_view text, size_t* pos) {
  size_t p = *pos;
  while (p < text.size()) {
    if (IsBlank(text[p])) {
      ++p;
    } else if (text[p] == '/' && p + 1 < text.size() && text[p + 1] == '/') {
      const size_t nl = text.find('\n', p);
      p = nl == std::string_view::npos ? text.size() : nl + 1;
    } else {
      break;
    }
  }
  *pos = p;
}

namespace {

// Skips a comment at p, if one starts there; true when it did.
bool SkipComment(std::string_view text, size_t* p) {
  if (text[*p] != '/' || *p + 1 >= text.size() || text[*p + 1] != '/') return false;
  const size_t nl = text.find('\n', *p);
  *p = nl == std::string_view::npos ? text.size() : nl + 1;
  return true;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

// Stops at the first non-digit and wraps modulo 2^32, which unsigned arithmetic allows: 12abc
// gives 12, 4294967297 gives 1, and no digits give 0.
int32_t WordToNumber(std::string_view word) {
  uint32_t v = 0;
  for (char c : word) {
    if (!IsDigit(c)) break;
    v = v * 10u + static_cast<uint32_t>(c - '0');
  }
  return static_cast<int32_t>(v);
}

int32_t TextToNumber(std::string_view text) {
  size_t p = 0;
  while (p < text.size() && IsBlank(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  const uint32_t v = static_cast<uint32_t>(WordToNumber(text.substr(p)));
  // Negating as unsigned keeps -2147483648 in range, where a signed negation would overflow.
  return static_cast<int32_t>(negative ? 0u - v : v);
}

// Returns an index into kOperators, or -1; pos must lie inside the text. WordLength passes false
// for wordStart so that the OR at the end of FOR does not split the word.
int MatchOperator(std::string_view text, size_t pos, bool wordStart) {
  for (int i = 0; i < kSymbolOperators; ++i) {
    const std::string_view op = kOperators[i].text;
    if (text.substr(pos, op.size()) == op) return i;
  }
  if (!wordStart || (text[pos] != 'A' && text[pos] != 'O')) return -1;
  const int i = text[pos] == 'A' ? kAnd : kOr;
  const std::string_view op = kOperators[i].text;
  // A blank must follow, so ORDER is a word, and so is the OR in OR(1).
  if (pos + op.size() >= text.size() || !IsBlank(text[pos + op.size()])) return -1;
  return EqualNoCase(text.substr(pos, op.size()), op) ? i : -1;
}

size_t WordLength(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size()) {
    const char d = text[end];
    if (IsBlank(d) || QuoteMark(d) || d == '(' || d == '[' || d == '{' || MatchOperator(text, end, false) >= 0) break;
    ++end;
  }
  return end - pos;
}

Variable VariableOf(std::string_view word) {
  struct Name {
    const char* text;
    Variable v;
  };
  static const Name kNames[] = {{"ErrorText", Variable::ErrorText},
                                {"ActionID", Variable::ActionID},
                                {"Status", Variable::Status},
                                {"ScratchString", Variable::ScratchString},
                                {"ScratchLong", Variable::ScratchLong}};
  for (const auto& n : kNames)
    if (EqualNoCase(word, n.text)) return n.v;
  return Variable::None;
}

// The scan starts on the open mark itself, which brings depth to 1; (a(b)c) goes 1, 2, 1, 0 and
// sets end to 7. The expression flag changes only the error text.
bool Interp::SkipToMatch(std::string_view text, size_t pos, char open, char close, bool expression, size_t* end) {
  int depth = 0;
  char quote = 0;
  for (size_t p = pos; p < text.size(); ++p) {
    const char c = text[p];
    if (quote != 0) {
      if (c == quote && !(quote == '"' && text[p - 1] == '\\')) quote = 0;
    } else if (SkipComment(text, &p)) {
      // SkipComment leaves p on the first unread character, so step back once for the loop's own
      // increment.
      --p;
      continue;
    } else if (QuoteMark(c)) {
      quote = c;
    }
    // Marks of the token's own kind count inside quotes too.
    if (c == open) {
      ++depth;
    } else if (c == close) {
      if (--depth < 0) {
        Fail(10, open == '(' ? "Close parenthesis ()) before open one." : "Close bracket (]) before open one.");
        return false;
      }
      if (depth == 0) {
        *end = p + 1;
        return true;
      }
    }
  }
  if (!expression) {
    Fail(10, "Not enough close marks.");
  } else {
    Fail(10, open == '(' ? "Missing close parenthesis ()) in expression." : "Missing close bracket (]) in expression.");
  }
  return false;
}

// Returns true with kind None at the end of the text, and false only after reporting an error. A
// token's text keeps its quotes or brackets, and escapes stay untouched until LiteralText.
bool Interp::ReadToken(std::string_view text, size_t* pos, Token* token, bool expression) {
  *token = Token();
  size_t p = *pos;
  SkipBlanks(text, &p);
  *pos = p;
  if (p >= text.size()) return true;
  const char c = text[p];
  size_t end = p;
  TokenKind kind = TokenKind::Word;
  char marks[2] = {0, 0};
  if (c == '"' || c == '\'') {
    // A backslash keeps a double quote from closing the text; a single quote closes it regardless.
    size_t q = p + 1;
    while (q < text.size() && !(text[q] == c && (c == '\'' || text[q - 1] != '\\'))) ++q;
    if (q >= text.size()) {
      Fail(10, "Not enough close marks.");
      return false;
    }
    end = q + 1;
    kind = TokenKind::Quoted;
    marks[0] = marks[1] = c;
  } else if (c == '(' || c == '[') {
    const char close = c == '(' ? ')' : ']';
    if (!SkipToMatch(text, p, c, close, expression, &end)) return false;
    kind = c == '(' ? TokenKind::Paren : TokenKind::Bracket;
    marks[0] = c;
    marks[1] = close;
  } else if (c == '{') {
    // Only the open brace is taken; RunStatement looks up the matching one with FindStatementEnd.
    end = p + 1;
    kind = TokenKind::Brace;
  } else if (const int op = MatchOperator(text, p, true); op >= 0) {
    token->op = op;
    end = p + std::string_view(kOperators[op].text).size();
    kind = TokenKind::Operator;
  } else {
    // The first character is taken whatever it is, so a word is never empty and reading moves
    // forward.
    end = p + 1 + WordLength(text, p + 1);
  }
  if (end - p > kMaxToken) {
    if (marks[0] != 0) {
      char detail[96];
      std::snprintf(detail, sizeof detail, "Expression between %c and %c is too I32  for internal buffer.\n", marks[0],
                    marks[1]);
      Fail(1, detail);
    } else {
      Fail(1, "Word of more than 2048 characters.");
    }
    return false;
  }
  token->kind = kind;
  token->begin = p;
  token->text = text.substr(p, end - p);
  *pos = end;
  return true;
}

// Gives the index of a semicolon, or one past the closing brace of a block. From 0, "PRINT 'a'; X"
// gives 9 with semicolon set, and "{ PRINT 'a'; } X" gives 14 without it.
bool Interp::FindStatementEnd(std::string_view text, size_t from, StatementEnd* out) {
  *out = StatementEnd();
  int depth = 0;
  bool quoted = false;
  for (size_t p = from; p < text.size(); ++p) {
    const char c = text[p];
    if (quoted) {
      if (QuoteMark(c) && text[p - 1] != '\\') quoted = false;
      continue;
    }
    if (SkipComment(text, &p)) {
      --p;
      continue;
    }
    if (QuoteMark(c)) {
      quoted = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) {
        Fail(10, "Closing curly brace (}) before open one.");
        return false;
      }
      if (--depth == 0) {
        out->end = p + 1;
        out->found = true;
        return true;
      }
    } else if (c == ';' && depth == 0) {
      out->end = p;
      out->semicolon = true;
      out->found = true;
      return true;
    }
  }
  if (depth > 0) {
    Fail(10, "Not enough close marks.");
    return false;
  }
  // Nothing marks this end as found: RunBlock reports a missing semicolon, while RunStatement
  // accepts it because its text has lost the last one.
  out->end = text.size();
  return true;
}

}  // namespace tscript
