// The RULE command language: a hand-written parser over the characters of the normalised
// text. Keywords are recognised by the parser itself and need no delimiter; where a keyword
// and a name may both stand, the keyword is taken when the next character may follow it.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tanalyze/rule_command.h"
#include "tsl/parms.h"
#include "tsl/strings.h"

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '#' || c == '$' || c == '%' || c == '@' ||
         c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '.'; }
bool IsObjectChar(char c) {
  return IsNameChar(c) || c == '"' || c == '=' || c == '!' || c == '<' || c == '>';
}
bool IsClauseChar(char c) { return IsObjectChar(c); }
bool IsWhereChar(char c) { return IsClauseChar(c) || c == '+' || c == '(' || c == ')' || c == '*' || c == '/'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct SyntaxError {
  size_t at;  // index of the offending character (the text's length at its end)
};

class Parser {
 public:
  Parser(const std::string& text, TRULECMD& cmd) : s_(text), cmd_(cmd) {}

  void Run() {
    Blanks();
    Statement();
    Blanks();
    if (pos_ != s_.size()) Fail();
  }

 private:
  [[noreturn]] void Fail() { throw SyntaxError{pos_}; }
  char Peek(size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
  bool AtEnd() const { return pos_ >= s_.size(); }
  void Blanks() {
    while (!AtEnd() && IsBlank(s_[pos_])) ++pos_;
  }

  // Whether kw (words joined by one blank in kw, standing for exactly one blank) begins at
  // pos_, and its length in the text.
  size_t Match(const char* kw) const {
    size_t i = pos_;
    for (const char* k = kw; *k != '\0'; ++k, ++i) {
      if (i >= s_.size()) return 0;
      if (*k == ' ') {
        if (!IsBlank(s_[i])) return 0;
      } else if (Upper(s_[i]) != *k) {
        return 0;
      }
    }
    return i - pos_;
  }
  // Takes kw when it begins here and the character after it passes follows (or any when
  // follows is NULL).
  bool Keyword(const char* kw, bool (*follows)(char) = nullptr) {
    const size_t n = Match(kw);
    if (n == 0) return false;
    if (follows != nullptr && !follows(pos_ + n < s_.size() ? s_[pos_ + n] : '\0')) return false;
    pos_ += n;
    Blanks();
    return true;
  }
  void Expect(char c) {
    if (Peek() != c) Fail();
    ++pos_;
    Blanks();
  }
  void Semicolon() { Expect(';'); }
  void Check(const std::string& t) {
    if (t.size() > TRULECMD_MAXTEXT) Fail();
  }

  std::string Name() {
    if (!IsLetter(Peek())) Fail();
    std::string out;
    while (!AtEnd() && IsNameChar(s_[pos_])) {
      out += s_[pos_++];
      Check(out);
    }
    Blanks();
    return out;
  }
  std::string Path(bool object) {
    const char c = Peek();
    if (!IsLetter(c) && !IsDigit(c)) Fail();
    std::string out;
    while (!AtEnd() && (object ? IsObjectChar(s_[pos_]) : IsNameChar(s_[pos_]))) {
      out += s_[pos_++];
      Check(out);
    }
    Blanks();
    return out;
  }

  // A quoted or braced string with its escapes resolved; an escape of the byte 0 ends the
  // stored text.
  std::string String(char* quote = nullptr) {
    const char open = Peek();
    char close;
    if (open == '"' || open == '\'') close = open;
    else if (open == '{') close = '}';
    else Fail();
    if (quote != nullptr) *quote = open;
    ++pos_;
    std::string out;
    bool ended = false;
    auto put = [&](char c) {
      if (c == '\0') ended = true;
      if (!ended) out += c;
      Check(out);
    };
    for (;;) {
      if (AtEnd()) Fail();
      const char c = s_[pos_];
      if (c == close) break;
      if (open == '{' && c == '{') Fail();
      if (c != '\\') {
        put(c);
        ++pos_;
        continue;
      }
      ++pos_;
      const char e = Peek();
      if (e >= '0' && e <= '7') {
        int v = 0;
        for (int n = 0; n < 3 && Peek() >= '0' && Peek() <= '7'; ++n) v = v * 8 + (s_[pos_++] - '0');
        put(static_cast<char>(v & 0xFF));
        continue;
      }
      const char u = Upper(e);
      if (u == 'X') {
        ++pos_;
        if (!std::isxdigit(static_cast<unsigned char>(Peek()))) Fail();
        unsigned v = 0;
        while (std::isxdigit(static_cast<unsigned char>(Peek()))) {
          const char h = Upper(s_[pos_++]);
          v = (v * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'A' + 10)) & 0xFFu;
        }
        put(static_cast<char>(v));
        continue;
      }
      char r;
      switch (u) {
        case 'A': r = 7; break;
        case 'B': r = 8; break;
        case 'F': r = 12; break;
        case 'N': r = 10; break;
        case 'R': r = 13; break;
        case 'T': r = 9; break;
        case 'V': r = 11; break;
        case '\\': r = '\\'; break;
        case '?': r = '?'; break;
        case '\'': r = '\''; break;
        case '"': r = '"'; break;
        default: Fail();
      }
      put(r);
      ++pos_;
    }
    ++pos_;
    Blanks();
    return out;
  }

  // A number as "%f" without trailing zeros and point.
  std::string Number() {
    const size_t start = pos_;
    if (Peek() == '+' || Peek() == '-') ++pos_;
    size_t digits = 0;
    while (IsDigit(Peek())) ++pos_, ++digits;
    if (Peek() == '.') {
      ++pos_;
      while (IsDigit(Peek())) ++pos_, ++digits;
    }
    if (digits == 0) {
      pos_ = start;
      Fail();
    }
    Check(s_.substr(start, pos_ - start));
    const double v = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
    const int n = std::snprintf(nullptr, 0, "%f", v);
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%f", v);
    TSL_StripZeroes(out.data());
    out.resize(std::strlen(out.c_str()));
    Blanks();
    return out;
  }

  // A clause text up to its ";": runs of blanks between characters become one blank, and
  // the text does not end in a blank. WHERE keeps its first character whatever it is.
  // A "," is taken inside a double-quoted string and inside the list of an IN (the only
  // places the column-expression language has one), so that neither is cut short.
  std::string ClauseText(bool where) {
    std::string out;
    bool quoted = false;
    bool inList = false;
    auto allowed = [&](char c) {
      if (c == ',' && (quoted || inList)) return true;
      return where ? IsWhereChar(c) : IsClauseChar(c);
    };
    // Whether the text so far ends in the word IN (the list's opening parenthesis follows).
    auto afterIn = [&]() {
      size_t e = out.size();
      while (e > 0 && out[e - 1] == ' ') --e;
      if (e < 2 || Upper(out[e - 1]) != 'N' || Upper(out[e - 2]) != 'I') return false;
      return e == 2 || !IsNameChar(out[e - 3]);
    };
    auto track = [&](char c) {
      if (c == '"') quoted = !quoted;
      else if (quoted) return;
      else if (c == '(' && afterIn()) inList = true;
      else if (c == ')') inList = false;
    };
    if (where) {
      const char c = Peek();
      if (!(allowed(c) || IsBlank(c) || c == ';')) Fail();
      track(c);
      out += c;
      ++pos_;
    } else {
      Blanks();
      if (!IsLetter(Peek())) Fail();
    }
    for (;;) {
      const char c = Peek();
      if (c == ';') break;
      if (IsBlank(c)) {
        while (IsBlank(Peek())) ++pos_;
        if (!allowed(Peek())) Fail();
        out += ' ';
        continue;
      }
      if (!allowed(c)) Fail();
      track(c);
      out += c;
      ++pos_;
      Check(out);
    }
    Check(out);
    Semicolon();
    return out;
  }

  // One "name = value" of a DECLARE, appended to text.
  void Parameter(std::string& text) {
    const std::string name = Name();
    Expect('=');
    std::string value;
    const char c = Peek();
    if (IsLetter(c)) {
      value = Name();
    } else if (c == '"' || c == '\'' || c == '{') {
      char quote = 0;
      value = String(&quote);
      if (quote != '{') value = "\"" + value + "\"";
    } else {
      value = Number();
    }
    // The text is read back as a parameter list: a value that holds a separator goes in
    // braces, and one that would end its braces early or leave a quote open is refused.
    if (value.find_first_of(";=") != std::string::npos) value = "{" + value + "}";
    if (TSL_ParmValueFitsBraces(value.c_str()) == 0) {
      pos_ = pos_ > 0 ? pos_ - 1 : 0;
      while (pos_ > 0 && IsBlank(s_[pos_])) --pos_;
      Fail();
    }
    text += name + " = " + value + " ; ";
    if (text.size() > TRULECMD_MAXTEXT) Fail();
  }

  void Clause(bool all) {
    TRULECMD& c = cmd_;
    if (Keyword("DECLARE")) {
      std::string text;
      Parameter(text);
      while (Peek() == ',') {
        Expect(',');
        Parameter(text);
      }
      Semicolon();
      c.declarations = text;
    } else if (Keyword("ACTIVE")) {
      Semicolon();
      c.active = 1;
    } else if (Keyword("INACTIVE")) {
      Semicolon();
      c.active = -1;
    } else if (!all) {
      Fail();
    } else if (Keyword("ENTTYPE")) {
      Expect('=');
      const std::string t = Name();
      if (t.size() > TRULECMD_MAXENTTYPE) {
        pos_ -= 1;
        while (pos_ > 0 && IsBlank(s_[pos_])) --pos_;
        Fail();
      }
      Semicolon();
      c.entType = t;
    } else if (Keyword("DESCRIPTION")) {
      Expect('=');
      c.description = String();
      Semicolon();
    } else if (Keyword("NODECLARE")) {
      Semicolon();
      c.noDeclare = 1;
    } else if (Keyword("COLLECTION")) {
      c.collection = Name();
      Semicolon();
    } else if (Match("WHERE") != 0) {
      pos_ += 5;  // the first character after the keyword is the text's, even a blank
      c.where = ClauseText(true);
    } else if (Keyword("PERFORM")) {
      c.perform = ClauseText(false);
    } else if (Keyword("CONDITION")) {
      c.condition = ClauseText(false);
    } else if (Keyword("EVENTID")) {
      c.eventId = Name();
      Semicolon();
    } else if (Keyword("MESSAGE") || Keyword("MSG")) {
      Expect('=');
      c.message = String();
      Semicolon();
    } else if (Keyword("DATA")) {
      Expect('=');
      c.data = String();
      Semicolon();
    } else if (Keyword("STDRULE")) {
      Expect('=');
      if (Keyword("TRUE") || (Peek() == '1' && (++pos_, Blanks(), true))) c.stdRule = 1;
      else if (Keyword("FALSE") || (Peek() == '0' && (++pos_, Blanks(), true))) c.stdRule = -1;
      else Fail();
      Semicolon();
    } else {
      Fail();
    }
  }

  static bool BlankOrLetter(char c) { return IsBlank(c) || IsLetter(c); }
  static bool AfterRules(char c) {
    const char u = Upper(c);
    return IsBlank(c) || c == ';' || u == 'A' || u == 'E';
  }
  static bool AfterParms(char c) {
    const char u = Upper(c);
    return IsBlank(c) || u == 'R' || u == 'E';
  }
  static bool AfterEquals(char c) { return IsBlank(c) || c == '='; }
  static bool AfterAll(char c) { return IsBlank(c) || c == ';'; }

  void Statement() {
    TRULECMD& c = cmd_;
    struct Head {
      const char* kw;
      int32_t kind;
    };
    static constexpr Head kHeads[] = {{"CREATE RULE", TRULECMD_CREATE}, {"ALTER RULE", TRULECMD_ALTER},
                                      {"DELETE RULE", TRULECMD_DELETE}, {"COPY RULE", TRULECMD_COPY},
                                      {"RENAME RULE", TRULECMD_RENAME}, {"APPLY RULE", TRULECMD_APPLY},
                                      {"REMOVE RULE", TRULECMD_REMOVE}};
    for (const Head& h : kHeads) {
      if (!Keyword(h.kw, BlankOrLetter)) continue;
      c.ruleName = Name();
      if (h.kind == TRULECMD_COPY || h.kind == TRULECMD_RENAME) {
        // TO is the keyword wherever it may stand: «COPY RULE A TOX» copies A to X.
        Keyword("TO");
        c.secondName = Name();
      } else if (h.kind == TRULECMD_APPLY || h.kind == TRULECMD_REMOVE) {
        if (!Keyword("TO") && !Keyword("FROM")) Fail();
        c.secondName = Path(true);
      }
      Semicolon();
      c.kind = h.kind;
      if (h.kind == TRULECMD_CREATE || h.kind == TRULECMD_ALTER || h.kind == TRULECMD_APPLY) {
        const bool all = h.kind != TRULECMD_APPLY;
        while (!AtEnd()) Clause(all);
      }
      return;
    }
    if (Keyword("LIST RULES", AfterRules)) {
      int32_t kind = TRULECMD_LISTALL;
      if (Keyword("ALL", AfterAll)) {
      } else if (Keyword("ENTITY", AfterEquals)) {
        Expect('=');
        c.secondName = Path(false);
        kind = TRULECMD_LISTENTITY;
      }
      Semicolon();
      c.kind = kind;
      return;
    }
    if (Keyword("LIST PARMS", AfterParms)) {
      int32_t kind;
      if (Keyword("RULE", AfterEquals)) {
        Expect('=');
        c.ruleName = Name();
        kind = TRULECMD_PARMSRULE;
        if (Keyword("ENTITY", AfterEquals)) {
          Expect('=');
          c.secondName = Path(false);
          kind = TRULECMD_PARMSRULEENTITY;
        }
      } else if (Keyword("ENTITY", AfterEquals)) {
        Expect('=');
        c.secondName = Path(false);
        kind = TRULECMD_PARMSENTITY;
      } else {
        Fail();
      }
      Semicolon();
      c.kind = kind;
      return;
    }
    if (Keyword("LIST RULE", BlankOrLetter)) {
      if (Keyword("RULE", AfterEquals)) Expect('=');
      c.ruleName = Name();
      Semicolon();
      c.kind = TRULECMD_DESCRIBE;
      return;
    }
    Fail();
  }

  const std::string& s_;
  TRULECMD& cmd_;
  size_t pos_ = 0;
};

// The column of the character at index at: tabs go to the next multiple of 8 plus 1, CR and
// FF take no column, LF starts the next line at 1.
size_t ColumnOf(const std::string& s, size_t at) {
  size_t col = 1;
  for (size_t i = 0; i < at && i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\t') col = ((col - 1) / 8 + 1) * 8 + 1;
    else if (c == '\n') col = 1;
    else if (c != '\r' && c != '\f') ++col;
  }
  return col;
}

}  // namespace

TANALYZE_REPLY TANALYZE_StatusReply(long rc, const std::string& text) {
  TANALYZE_REPLY r;
  r.type = TMSG_TYPE_STATUS;
  r.data.assign(TMSG_STATUS_BYTES, 0);
  const int32_t code = static_cast<int32_t>(rc);
  std::memcpy(r.data.data() + 4, &code, 4);
  std::memcpy(r.data.data() + 12, text.data(), std::min<size_t>(text.size(), 127));
  return r;
}

int TANALYZE_ParseRuleText(const char* text, TRULECMD* out, TANALYZE_REPLY* error) {
  if (text == nullptr || *text == '\0') return -1;
  TRULECMD cmd;
  std::string t = text;
  size_t end = t.size();
  while (end > 0 && t[end - 1] == ' ') --end;
  if (end == 0 || t[end - 1] != ';') t += ';';
  cmd.text = t;
  try {
    Parser(cmd.text, cmd).Run();
  } catch (const SyntaxError& e) {
    std::string reply;
    if (cmd.kind == 0) {
      reply = "Unknown cmd '" + cmd.text.substr(0, 31) +
              "'! Valid cmds are:(command RULE)\n\tCREATE, ALTER, DELETE, COPY, RENAME,\n\t APPLY, REMOVE, LIST, DESCRIBE";
    } else {
      // The failing character's column, as an index: for one line without tabs the text
      // after that character.
      const size_t col = ColumnOf(cmd.text, e.at);
      reply = col < cmd.text.size() ? "Syntax Error: Near '" + cmd.text.substr(col, 31) + "'."
                                    : std::string("Syntax Error: Incomplete request!");
    }
    if (error != nullptr) *error = TANALYZE_StatusReply(-1, reply);
    if (out != nullptr) *out = std::move(cmd);
    return 1;
  }
  if (out != nullptr) *out = std::move(cmd);
  return 0;
}
