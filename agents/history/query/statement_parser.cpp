// The statement parser: one pass over the command text, character by character, with the
// language's keywords recognised only where the grammar can take them. The first error
// stops it with the diagnostic the clients show their users.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <new>
#include <string>
#include <vector>

#include "query/tqry_statement.h"
#include "tsl/status.h"

namespace {

constexpr long kLocSyntax = 22110020, kLocOverflow = 22110021, kLocLimit = 22110030;
// The depth of the parser's stack: the entries below the first expression, and what each
// parenthesis or aggregate opened inside an expression adds.
constexpr int kStackDepth = 32, kStackBase = 4, kStackPerNesting = 3;

// An error that ends the parse; its text is the status entry's.
struct ParseStop {
  long location;
  std::string text;
};

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#' || c == '$' || c == '%' || c == '@';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOp(char c) { return c == '+' || c == '-' || c == '*' || c == '/' || c == '^'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }
bool IsWhereChar(char c) {
  return IsLetter(c) || IsDigit(c) || std::strchr(".,=+-*/^!()<>[]~\"'", c) != nullptr;
}
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

class Parser {
 public:
  Parser(const std::string& in, TQRY_STATEMENT& st) : in_(in), st_(st) {}

  void Run() {
    SkipSpace();
    const bool prepare = Keyword("PREPARE");
    Command();
    if (!AtEnd()) Fail({"eof"});
    if (prepare) st_.prepareFlag = 1;
  }

 private:
  const std::string& in_;
  TQRY_STATEMENT& st_;
  size_t pos_ = 0;
  int nesting_ = 0;

  bool AtEnd() const { return pos_ >= in_.size(); }
  char Cur() const { return AtEnd() ? '\0' : in_[pos_]; }
  char At(size_t p) const { return p < in_.size() ? in_[p] : '\0'; }

  // Line and column of a position, as the diagnostics count them.
  void Where(size_t p, int& line, int& col) const {
    line = 1;
    col = 1;
    for (size_t i = 0; i < p && i < in_.size(); ++i) {
      const char c = in_[i];
      if (c == '\n') {
        ++line;
        col = 1;
      } else if (c == '\t') {
        col += 8 - ((col - 1) % 8);
      } else if (c != '\r' && c != '\f') {
        ++col;
      }
    }
  }

  // The diagnostic at the current position; expected lists what could follow there, with
  // nullptr for the tokens that have no name.
  [[noreturn]] void Fail(std::initializer_list<const char*> expected) {
    std::string diag;
    if (expected.size() == 1 && *expected.begin() != nullptr) {
      diag = std::string("Missing ") + *expected.begin();
    } else if (AtEnd()) {
      diag = "Unexpected eof";
    } else {
      const char c = Cur();
      if (IsDigit(c)) {
        diag = "Unexpected digit";
      } else if (IsLetter(c)) {
        diag = "Unexpected letter";
      } else if (IsOp(c)) {
        diag = "Unexpected op3";
      } else if (c >= 0x20 && c < 0x7f && c != '\\') {
        diag = std::string("Unexpected '") + c + "'";
      } else {
        diag = "Unexpected input";
      }
    }
    int line = 0, col = 0;
    Where(pos_, line, col);
    const size_t offset = static_cast<size_t>(col - 1);
    char text[160];
    if (offset >= in_.size()) {
      std::snprintf(text, sizeof text, "Syntax Error(%s): Incomplete request!", diag.c_str());
    } else {
      std::snprintf(text, sizeof text, "Syntax Error(%s): Near '%s'.", diag.c_str(), in_.substr(offset, 31).c_str());
    }
    throw ParseStop{kLocSyntax, text};
  }

  [[noreturn]] void Limit(const std::string& text) { throw ParseStop{kLocLimit, text}; }

  // Blanks, tabs, line feeds, carriage returns and both kinds of comment. A "//" comment
  // must end in a line feed.
  void SkipSpace() {
    for (;;) {
      const char c = Cur();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (c == '/' && At(pos_ + 1) == '/') {
        const size_t lf = in_.find('\n', pos_ + 2);
        if (lf == std::string::npos) {
          pos_ = in_.size();
          Fail({nullptr, nullptr});
        }
        pos_ = lf + 1;
      } else if (c == '/' && At(pos_ + 1) == '*') {
        const size_t end = in_.find("*/", pos_ + 2);
        if (end == std::string::npos) {
          pos_ = in_.size();
          Fail({nullptr, nullptr});
        }
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  bool Matches(const char* word, size_t at) const {
    const size_t n = std::strlen(word);
    if (at + n > in_.size()) return false;
    for (size_t i = 0; i < n; ++i) {
      if (Upper(in_[at + i]) != word[i]) return false;
    }
    return true;
  }

  // A keyword at the current position; words made of letters alone must not run on into a
  // word character. Consumed with the white space after it when it is there.
  bool Peek(const char* word) const {
    if (!Matches(word, pos_)) return false;
    bool letters = true;
    for (const char* p = word; *p; ++p) letters = letters && ((*p >= 'A' && *p <= 'Z'));
    return !letters || !IsLetter(At(pos_ + std::strlen(word)));
  }
  bool Keyword(const char* word) {
    if (!Peek(word)) return false;
    pos_ += std::strlen(word);
    SkipSpace();
    return true;
  }

  void Symbol(char c) {
    if (Cur() != c) Fail({nullptr});
    ++pos_;
    SkipSpace();
  }

  void Token(std::string& out, char c) {
    if (out.size() >= TQRY_MAX_TOKEN) Limit("A name, string or number is longer than 2047 characters.");
    out += c;
  }

  std::string Digits() {
    if (!IsDigit(Cur())) Fail({"digit"});
    std::string s;
    while (IsDigit(Cur())) Token(s, in_[pos_++]);
    SkipSpace();
    return s;
  }

  int32_t Integer() {
    const std::string s = Digits();
    const size_t first = s.find_first_not_of('0');
    if (first != std::string::npos && (s.size() - first > 10 || (s.size() - first == 10 && s.substr(first) > "2147483647"))) {
      Limit("The number " + s + " is larger than 2147483647.");
    }
    return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10));
  }

  std::string Real() {
    if (!IsDigit(Cur()) && Cur() != '.') Fail({"digit", nullptr});
    std::string s;
    while (IsDigit(Cur()) || Cur() == '.') Token(s, in_[pos_++]);
    SkipSpace();
    return s;
  }

  // letter {letter | digit | '.'}, or with quotes for column names; backslashes inside are
  // dropped.
  std::string Name(bool quotes) {
    if (!IsLetter(Cur()) && !(quotes && IsQuote(Cur()))) {
      if (quotes) Fail({"letter", nullptr, nullptr});
      Fail({"letter"});
    }
    std::string s;
    for (;;) {
      const char c = Cur();
      if (c == '\\') {
        ++pos_;
      } else if (IsLetter(c) || IsDigit(c) || c == '.' || (quotes && IsQuote(c))) {
        Token(s, c);
        ++pos_;
      } else {
        break;
      }
    }
    SkipSpace();
    return s;
  }

  std::string String() {
    const char q = Cur();
    ++pos_;
    std::string s;
    for (;;) {
      const char c = Cur();
      if (AtEnd() || c == '\\' || c == '{' || c == '}') Fail({nullptr, nullptr});
      ++pos_;
      if (c == q) break;
      Token(s, c);
    }
    SkipSpace();
    return s;
  }

  bool StartsStringOrName() const { return IsQuote(Cur()) || IsLetter(Cur()); }
  std::string StringOrName() {
    if (IsQuote(Cur())) return String();
    if (IsLetter(Cur())) return Name(false);
    Fail({"letter", nullptr, nullptr});
  }

  void Command() {
    if (Keyword("ATTACH") || Keyword("RESOLVE")) {
      Symbol(';');
      st_.commandCode = TQRY_CMD_ATTACH;
    } else if (Keyword("CLOSE")) {
      st_.objectNumber = Integer();
      Symbol(';');
      st_.commandCode = TQRY_CMD_CLOSE;
    } else if (Keyword("DETACH")) {
      Symbol(';');
      st_.commandCode = TQRY_CMD_DETACH;
    } else if (Keyword("EXECUTE")) {
      st_.objectNumber = Integer();
      Symbol(';');
      st_.commandCode = TQRY_CMD_EXECUTE;
    } else if (Keyword("FETCH")) {
      Fetch();
    } else if (Keyword("LIST")) {
      List();
    } else if (Keyword("RELEASE")) {
      Symbol(';');
      st_.commandCode = TQRY_CMD_RELEASE;
    } else if (Keyword("SELECT")) {
      Select();
    } else if (Keyword("SET")) {
      Set();
    } else {
      Fail({nullptr, nullptr});
    }
  }

  void Fetch() {
    const int32_t object = Integer();
    int32_t rows = 0;
    if (Keyword("FOR")) {
      rows = Integer();
    } else if (IsDigit(Cur())) {
      rows = Integer();
    } else {
      Symbol(';');
      Done(TQRY_CMD_FETCH, object, rows);
      return;
    }
    if (!Keyword("ROWS")) Keyword("ROW");
    Symbol(';');
    Done(TQRY_CMD_FETCH, object, rows);
  }
  void Done(int32_t code, int32_t object, int32_t rows) {
    st_.commandCode = code;
    st_.objectNumber = object;
    st_.fetchRowCount = rows;
  }

  void List() {
    if (Keyword("TABLES") || Keyword("TABLE")) {
      std::string pattern = "%";
      if (StartsStringOrName()) pattern = StringOrName();
      Symbol(';');
      st_.tableNames = {pattern};
      st_.tableAliases = {""};
      st_.tableCount = 1;
      st_.commandCode = TQRY_CMD_LIST;
      st_.listKind = TQRY_LIST_TABLES;
    } else if (Keyword("COLUMNS") || Keyword("COLUMN")) {
      std::string columns = "%";
      if (!Peek("FROM") && StartsStringOrName()) columns = StringOrName();
      if (!Keyword("FROM")) Fail({nullptr});
      const std::string table = StringOrName();
      Symbol(';');
      st_.selectExpressions = {columns};
      st_.selectAliases = {""};
      st_.selectCount = 1;
      st_.tableNames = {table};
      st_.tableAliases = {""};
      st_.tableCount = 1;
      st_.commandCode = TQRY_CMD_LIST;
      st_.listKind = TQRY_LIST_COLUMNS;
    } else {
      Fail({nullptr, nullptr});
    }
  }

  void Set() {
    const std::string name = Name(false);
    if (name.size() > TQRY_MAX_OPTION) Limit("The option name is longer than 255 characters.");
    st_.optionName = name;
    Symbol('=');
    const std::string value = Real();
    if (value.size() > TQRY_MAX_OPTION) Limit("The option value is longer than 255 characters.");
    st_.optionValue = value;
    Symbol(';');
    st_.commandCode = TQRY_CMD_SET;
  }

  void Select() {
    do {
      ColumnIdentifier();
    } while (Cur() == ',' && (Symbol(','), true));
    st_.commandCode = TQRY_CMD_SELECT;
    if (!Keyword("FROM")) Fail({nullptr, nullptr});
    do {
      TableIdentifier();
    } while (Cur() == ',' && (Symbol(','), true));
    if (Keyword("WHERE")) WhereText();
    if (Keyword("ORDER BY")) {
      do {
        if (st_.orderByNames.size() >= TQRY_MAX_ORDERBY) Limit("More than 8 ORDER BY columns.");
        st_.orderByNames.push_back(Name(true));
        int32_t dir = TQRY_ORDER_ASC;
        if (Keyword("DESC")) {
          dir = TQRY_ORDER_DESC;
        } else {
          Keyword("ASC");
        }
        st_.orderByDirections.push_back(dir);
        st_.orderByCount = static_cast<int32_t>(st_.orderByNames.size());
      } while (Cur() == ',' && (Symbol(','), true));
    }
    if (Keyword("GROUP BY")) {
      do {
        if (st_.groupByNames.size() >= TQRY_MAX_GROUPBY) Limit("More than 8 GROUP BY columns.");
        st_.groupByNames.push_back(Name(true));
        st_.groupByCount = static_cast<int32_t>(st_.groupByNames.size());
      } while (Cur() == ',' && (Symbol(','), true));
    }
    if (Cur() == ';') {
      Symbol(';');
    } else if (!AtEnd()) {
      Fail({nullptr, nullptr});
    }
  }

  void ColumnIdentifier() {
    if (st_.selectExpressions.size() >= TQRY_MAX_SELECT) Limit("More than 128 columns in the select list.");
    std::string expression, alias;
    if (Keyword("*")) {
      expression = "*";
    } else {
      Expression(expression);
      if (!Peek("FROM") && StartsStringOrName()) alias = StringOrName().substr(0, TQRY_MAX_ALIAS);
    }
    st_.selectExpressions.push_back(expression);
    st_.selectAliases.push_back(alias);
    st_.selectCount = static_cast<int32_t>(st_.selectExpressions.size());
  }

  void Append(std::string& buffer, const std::string& part) {
    if (buffer.size() + part.size() > TQRY_MAX_EXPRESSION) {
      Limit("A select expression is longer than 511 characters.");
    }
    buffer += part;
  }

  // One flat list of terms and operators; only the first term may be parenthesized.
  void Expression(std::string& buffer) {
    Term(buffer, true);
    while (IsOp(Cur())) {
      Append(buffer, std::string(1, Cur()));
      ++pos_;
      SkipSpace();
      Term(buffer, false);
    }
  }

  void Nest(std::string& buffer, const char* opening) {
    if (kStackBase + kStackPerNesting * (nesting_ + 1) > kStackDepth) {
      int line = 0, col = 0;
      Where(pos_, line, col);
      std::fprintf(stderr, "\nParser stack overflow, line %d, column %d\n", line, col);
      char text[128];
      std::snprintf(text, sizeof text, "Statement nested too deeply: parser stack overflow at line %d, column %d.", line,
                    col);
      throw ParseStop{kLocOverflow, text};
    }
    ++nesting_;
    pos_ += std::strlen(opening);
    SkipSpace();
    Append(buffer, opening);
    Expression(buffer);
    Symbol(')');
    Append(buffer, ")");
    --nesting_;
  }

  void Term(std::string& buffer, bool first) {
    static const char* const kAggregates[] = {"AVG(", "MIN(", "MAX(", "SUM("};
    for (const char* a : kAggregates) {
      if (Peek(a)) {
        Nest(buffer, a);
        return;
      }
    }
    if (Peek("COUNT(*)")) {
      pos_ += 8;
      SkipSpace();
      Append(buffer, "COUNT(*)");
    } else if (first && Cur() == '(') {
      Nest(buffer, "(");
    } else if (IsDigit(Cur()) || Cur() == '.') {
      Append(buffer, Real());
    } else if (IsLetter(Cur()) || IsQuote(Cur())) {
      Append(buffer, Name(true));
    } else {
      Fail({"letter", "digit", nullptr});
    }
  }

  void TableIdentifier() {
    if (st_.tableNames.size() >= TQRY_MAX_TABLES) Limit("More than 8 tables in the FROM list.");
    const std::string name = StringOrName();
    std::string alias;
    if (!Peek("WHERE") && !Peek("ORDER BY") && !Peek("GROUP BY") && StartsStringOrName()) alias = StringOrName();
    // The new table must be told apart from every earlier one by the name it is known by.
    for (size_t i = 0; i < st_.tableNames.size(); ++i) {
      const std::string& earlier = st_.tableAliases[i].empty() ? st_.tableNames[i] : st_.tableAliases[i];
      for (const std::string* mine : std::initializer_list<const std::string*>{&name, &alias}) {
        if (!mine->empty() && strcasecmp(mine->c_str(), earlier.c_str()) == 0) {
          throw ParseStop{kLocSyntax, "Duplicate table or alias name " + *mine};
        }
      }
    }
    st_.tableNames.push_back(name);
    st_.tableAliases.push_back(alias);
    st_.tableCount = static_cast<int32_t>(st_.tableNames.size());
  }

  bool WhereEnds() const { return AtEnd() || Cur() == ';' || Matches("ORDER BY", pos_) || Matches("GROUP BY", pos_); }

  void WhereText() {
    std::string text;
    bool blank = false;
    for (;;) {
      if (WhereEnds()) break;
      const char c = Cur();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
          (c == '/' && (At(pos_ + 1) == '/' || At(pos_ + 1) == '*'))) {
        SkipSpace();
        blank = true;
        continue;
      }
      if (!IsWhereChar(c)) Fail({nullptr, nullptr});
      if (blank && !text.empty()) text += ' ';
      blank = false;
      text += c;
      ++pos_;
    }
    if (text.empty()) Fail({nullptr, nullptr});
    st_.hasWhere = true;
    st_.whereText = std::move(text);
  }
};

}  // namespace

TQRY_STATEMENT* TQRY_NewStatement(const char* text) {
  auto* st = new (std::nothrow) TQRY_STATEMENT;
  if (st == nullptr) {
    TSL_PushStatus(kLocSyntax, -1, 0, "Cannot allocate a statement record");
    return nullptr;
  }
  try {
    st->commandText = text != nullptr ? text : "";
  } catch (...) {
    delete st;
    TSL_PushStatus(kLocSyntax, -1, 0, "Cannot allocate a statement record");
    return nullptr;
  }
  return st;
}

void TQRY_FreeStatement(TQRY_STATEMENT* statement) { delete statement; }

int TQRY_ParseStatement(TQRY_STATEMENT* statement) {
  if (statement == nullptr) return -1;
  try {
    if (statement->commandText.empty() || statement->commandText.back() != ';') statement->commandText += ';';
    Parser parser(statement->commandText, *statement);
    parser.Run();
    return 0;
  } catch (const ParseStop& stop) {
    TSL_PushStatus(stop.location, -1, 0, "%s", stop.text);
  } catch (...) {
    TSL_PushStatus(kLocSyntax, -1, 0, "Out of memory parsing a statement");
  }
  TQRY_FreeStatement(statement);
  return -1;
}
