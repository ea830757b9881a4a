/*
 * Reads free text made of words and quoted strings into a Phrase, and turns a Phrase into the
 * value of a field. ReadPhrase joins the items with single blanks until a ";", the end of the text
 * or the caller's stop. ReadQuoted resolves the escapes but keeps the quotes, and Value drops the
 * outer pair later, when the phrase was one quoted string alone.
 */
#include "nuvlang/phrase.h"

namespace nuvlang {
namespace {

bool IsWordChar(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r': case '\'': case '"': case ';': case '\0':
      return false;
    default:
      return true;
  }
}

// The result '\0' means that the letter is no escape, which is unambiguous because no escape here
// yields that character.
char Escaped(char c) {
  switch (c) {
    case 'n': case 'N': return '\n';
    case 'r': case 'R': return '\r';
    case 't': case 'T': return '\t';
    case 'v': case 'V': return '\v';
    case '\'': return '\'';
    case '"': return '"';
    default: return '\0';
  }
}

// A quoted string from its opening quote, with the quotes.
void ReadQuoted(Scanner& s, std::string& out) {
  const char quote = s.peek();
  out += quote;
  s.advance();
  for (;;) {
    if (!s.more()) {
      s.Expect("closing quote");
      s.SyntaxError();
    }
    const char c = s.peek();
    if (c == quote) break;
    if (c == '\\' && s.pos() + 1 < s.text().size()) {
      // No escape for the backslash itself: one before the closing quote escapes it.
      const char next = s.peek(1);
      if (const char e = Escaped(next); e != '\0') {
        out += e;
      } else {
        // Both characters stay, so \q remains \q and a doubled backslash remains doubled.
        out += c;
        out += next;
      }
      s.advance(2);
      continue;
    }
    out += c;
    s.advance();
  }
  out += quote;
  s.advance();
}

}  // namespace

std::string_view Trim(std::string_view text, std::string_view set) {
  const size_t first = text.find_first_not_of(set);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(set) - first + 1);
}

std::string Phrase::Value() const {
  std::string_view v = Trim(text, kFieldBlanks);
  // The trimming came first, so blanks inside the quotes survive: " ab " in quotes keeps its two
  // blanks.
  if (oneQuoted && v.size() >= 2) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

Phrase ReadPhrase(Scanner& s, size_t limit, const std::function<bool(Scanner&)>& stop) {
  Phrase p;
  bool quotedOnly = true;
  for (;;) {
    s.Skip();
    if (!s.more() || s.peek() == ';' || (stop && stop(s))) break;
    const size_t start = s.pos();
    if (p.items > 0) p.text += ' ';
    if (s.peek() == '\'' || s.peek() == '"') {
      ReadQuoted(s, p.text);
    } else {
      quotedOnly = false;
      size_t end = start;
      while (end < s.text().size() && IsWordChar(s.text()[end])) ++end;
      p.text.append(s.text().substr(start, end - start));
      s.set_pos(end);
    }
    ++p.items;
    // The size counts the quotes and the joining blanks too.
    if (p.text.size() > limit) s.SyntaxError(start, "Phrase longer than " + std::to_string(limit) + " characters");
  }
  if (p.items == 0) {
    s.Expect("phrase");
    s.SyntaxError();
  }
  p.oneQuoted = p.items == 1 && quotedOnly;
  return p;
}

}  // namespace nuvlang
