/*
 * Parses a filter text and computes its value in the same pass, building no tree. Parser has one
 * method per precedence level; it reads operands through the next tighter level and combines them
 * at once, a whole column at a time. Two entry points run it over a FilterSource and turn the
 * result into row numbers or integers. The recognising one runs the same grammar without a source,
 * so operands become dummy constants and column names are only marked and checked. Errors leave
 * the parser as a thrown EvalError, so a Parser serves one Run and is then dropped.
 */
#include "tmsg/filter_expr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <strings.h>

#include "tmsg/filter_ops.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace tmsg {
namespace {

// Source columns use these same type numbers, which MapColumnType passes through unchanged.
constexpr long kLong = 3, kDouble = 6, kString = 11;
constexpr size_t kMaxText = 2047;    // characters of one name or string
constexpr size_t kMaxRealList = 256;  // numbers of an IN list; further ones are ignored
// Expression and Factor each take one level, so a lone constant uses 2 and each pair of brackets
// around it adds 2: fifteen pairs reach 32, a sixteenth fails.
constexpr int kMaxDepth = 32;         // nested factors
constexpr size_t kMessageMax = 127;

// A value of the evaluation: a constant (one element for every row), a column of the
// instance, or a computed vector.
struct Val {
  // Tells which vector holds the data: str for kString, num otherwise. Results of comparisons are
  // kLong, yet their 0 and 1 are still stored as doubles.
  long type = kDouble;
  bool column = false;
  std::vector<double> num;
  std::vector<std::string> str;

  bool numeric() const { return type != kString; }
  size_t count() const { return numeric() ? num.size() : str.size(); }
  // A single element stands for every row, so a constant or a SUM can meet a column without being
  // repeated. With more elements, i must be below count().
  double n(size_t i) const { return num.size() == 1 ? num[0] : num[i]; }
  const std::string& s(size_t i) const { return str.size() == 1 ? str[0] : str[i]; }
};

struct EvalError {
  std::string message;
};

// A type number that is not listed counts as text, and Column then fetches it with CellText.
long MapColumnType(long t) {
  switch (t) {
    case kLong: case 1: case 2: case 4: case 10: return kLong;
    case kDouble: case 5: return kDouble;
    default: return kString;
  }
}

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '$'; }
bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

using filterops::Rel;

class Parser {
 public:
  // Keeps only the address of the source, which must outlive the parser, but copies the text.
  Parser(const FilterSource& src, const char* text) : src_(&src), text_(text), rows_(src.RowCount()) {}
  // Recognise-only: the grammar alone, reading and evaluating nothing; the factors that name
  // columns leave their marks.
  Parser(const char* text, int* marks, const FilterColumnCheck* check = nullptr)
      : text_(text), rows_(1), marks_(marks), check_(check) {}

  std::optional<Val> Run() {
    Val v = Expression();
    SkipBlank();
    // Text the grammar did not consume is an error: "1 2" fails at the 2 instead of yielding 1.
    if (pos_ < text_.size()) Syntax(ReadTokenName());
    return v;
  }

 private:
  [[noreturn]] void Fail(std::string message) {
    if (message.size() > kMessageMax) message.resize(kMessageMax);
    throw EvalError{std::move(message)};
  }

  // The description of a syntax error at the current position; `only` names the single
  // token that could follow, when there is just one.
  [[noreturn]] void Syntax(const std::string& description) {
    size_t column = 1;
    for (size_t i = 0; i < tokenStart_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') column = 1;
      else if (text_[i] == '\t') column = ((column - 1) / 8 + 1) * 8 + 1;
      else ++column;
    }
    if (column - 1 < text_.size()) {
      Fail("Syntax Error(" + description + "): Near '" + text_.substr(column - 1, 31) + "'.");
    }
    Fail("Syntax Error(" + description + "): Incomplete request!");
  }

  [[noreturn]] void Missing(const char* name) {
    // Moves to the next token first, so the error position is the place where the item was
    // expected.
    SkipBlank();
    tokenStart_ = pos_;
    Syntax(std::string("Missing ") + name);
  }

  // Names the token at the current position the way syntax errors do.
  std::string ReadTokenName() {
    SkipBlank();
    // Callers rely on this side effect: in Syntax(ReadTokenName()) the argument is evaluated
    // first, so the error points at the token looked at here and not at the last one accepted.
    tokenStart_ = pos_;
    if (pos_ >= text_.size()) return "Unexpected eof";
    char c = text_[pos_];
    if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) return "Unexpected digit";
    if (IsNameStart(c)) return "Unexpected letter";
    unsigned char u = static_cast<unsigned char>(c);
    if (c != '\\' && (std::isalnum(u) || std::ispunct(u) || c == ' ')) return std::string("Unexpected '") + c + "'";
    return "Unexpected input";
  }

  void SkipBlank() {
    for (;;) {
      while (pos_ < text_.size() && std::strchr(" \t\r\v\f\n", text_[pos_]) != nullptr && text_[pos_] != '\0') ++pos_;
      if (text_.compare(pos_, 2, "/*") == 0) {
        size_t end = text_.find("*/", pos_ + 2);
        pos_ = end == std::string::npos ? text_.size() : end + 2;
        continue;
      }
      if (text_.compare(pos_, 2, "//") == 0) {
        size_t end = text_.find('\n', pos_ + 2);
        pos_ = end == std::string::npos ? text_.size() : end + 1;
        continue;
      }
      return;
    }
  }

  // Does not look at what follows the match, so callers must try a longer sign before its prefix.
  // A failed try has skipped blanks and nothing else.
  bool Punct(const char* p) {
    SkipBlank();
    size_t n = std::strlen(p);
    if (text_.compare(pos_, n, p) != 0) return false;
    tokenStart_ = pos_;
    pos_ += n;
    return true;
  }

  // A keyword, case-blind, as a whole word; "NOT LIKE" and its kin with exactly one blank.
  bool Keyword(const char* word) {
    SkipBlank();
    size_t n = std::strlen(word);
    if (pos_ + n > text_.size() || strncasecmp(text_.c_str() + pos_, word, n) != 0) return false;
    // A name character right behind means a longer word: ORDER is not taken as OR.
    if (pos_ + n < text_.size() && IsNameChar(text_[pos_ + n])) return false;
    tokenStart_ = pos_;
    pos_ += n;
    return true;
  }

  // Bounds the recursion. The destructor gives the level back on return or throw. At the limit the
  // constructor itself throws, so that level is not given back, which is of no consequence because
  // the parse is over.
  struct Depth {
    explicit Depth(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxDepth) {
        std::fprintf(stderr, "\nParser stack overflow, line %d, column %d\n", 1, static_cast<int>(parser.pos_ + 1));
        parser.Fail("Parser stack overflow");
      }
    }
    ~Depth() { --parser.depth_; }
    Parser& parser;
  };

  // Loosest level; precedence follows from the call chain. In 1 + 2 * 3 = 7, Additive holds 1,
  // Multiplicative returns 6, and the sum 7 goes back up to Equality, which compares it with 7.
  Val Expression() {
    Depth d(*this);
    Val left = And();
    while (Keyword("OR")) left = AndOr(std::move(left), And(), false);
    return left;
  }

  Val And() {
    Val left = Equality();
    while (Keyword("AND")) left = AndOr(std::move(left), Equality(), true);
    return left;
  }

  Val Equality() {
    Val left = Relation();
    for (;;) {
      if (Punct("!=")) left = Compare(std::move(left), Relation(), Rel::Ne);
      else if (Punct("=")) left = Compare(std::move(left), Relation(), Rel::Eq);
      else return left;
    }
  }

  Val Relation() {
    Val left = Additive();
    // Chains run left to right on the 0 or 1 of the step before: 3 > 2 > 1 first gives 1, then
    // compares 1 with 1.
    for (;;) {
      Rel r;
      // Must come before "<", which would otherwise match and leave the "=" for Additive to fail
      // on.
      if (Punct("<=")) r = Rel::Le;
      else if (Punct("<")) r = Rel::Lt;
      else if (Punct(">=")) r = Rel::Ge;
      else if (Punct(">")) r = Rel::Gt;
      else if (Keyword("LIKE")) r = Rel::Like;
      else if (Keyword("NOT LIKE")) r = Rel::NotLike;
      else if (Keyword("CONTAINS")) r = Rel::Contains;
      else if (Keyword("NOT CONTAINS")) r = Rel::NotContains;
      else return left;
      left = Compare(std::move(left), Additive(), r);
    }
  }

  Val Additive() {
    Val left = Multiplicative();
    for (;;) {
      if (Punct("+")) left = Compute(std::move(left), Multiplicative(), '+');
      else if (Punct("-")) left = Compute(std::move(left), Multiplicative(), '-');
      else return left;
    }
  }

  Val Multiplicative() {
    Val left = Factor();
    // IN is looked for once, directly after the first factor, and its 0 or 1 may then be
    // multiplied. In 2 * 3 IN (3) the word is never reached here, so Run reports it as a syntax
    // error.
    if (Keyword("IN")) left = InList(std::move(left), false);
    else if (Keyword("NOT IN")) left = InList(std::move(left), true);
    for (;;) {
      if (Punct("*")) left = Compute(std::move(left), Factor(), '*');
      else if (Punct("/")) left = Compute(std::move(left), Factor(), '/');
      else return left;
    }
  }

  // The list holds unsigned number literals and needs at least one: a sign or an empty pair of
  // brackets ends in the missing digit error. Values match by exact equality of doubles.
  Val InList(Val v, bool negate) {
    if (!Punct("(")) Syntax(ReadTokenName());
    std::vector<double> list;
    for (;;) {
      SkipBlank();
      if (!StartsNumber()) Missing("digit");
      double x = Number();
      // Numbers beyond the limit are still parsed, so reading goes on to the closing bracket.
      if (list.size() < kMaxRealList) list.push_back(x);
      if (Punct(")")) break;
      if (!Punct(",")) Syntax(ReadTokenName());
    }
    // Comes after the list has been read, because recognising must consume the same text as
    // evaluating.
    if (Recognising()) return Constant(0);
    if (!v.numeric()) Fail("Error: Type Incompatibility!");
    Val out = Vector(kLong, v.count());
    for (size_t i = 0; i < out.num.size(); ++i) {
      bool found = false;
      for (double x : list) found = found || v.n(i) == x;
      // With the list (1, 3) and the value 3, found is true: IN gives 1, and NOT IN, where negate
      // is also true, gives 0.
      out.num[i] = (found != negate) ? 1 : 0;
    }
    return out;
  }

  bool StartsNumber() const {
    return pos_ < text_.size() &&
           (IsDigit(text_[pos_]) || (text_[pos_] == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])));
  }

  // Expects StartsNumber() to hold. There is no sign or exponent here; signs are handled by
  // Factor.
  double Number() {
    tokenStart_ = pos_;
    double value = 0;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) value = value * 10 + (text_[pos_++] - '0');
    // The point belongs to the number only when a digit follows, so "5." reads as 5 and leaves the
    // point unread.
    if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsDigit(text_[pos_ + 1])) {
      size_t start = ++pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      double fraction = 0;
      // Works from the last digit to the first: for .25, (5 + 0) / 10 = 0.5, then (2 + 0.5) / 10 =
      // 0.25.
      for (size_t i = pos_; i > start; --i) fraction = (text_[i - 1] - '0' + fraction) / 10;
      value += fraction;
    }
    return value;
  }

  std::string Name() {
    tokenStart_ = pos_;
    size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (pos_ - start > kMaxText) Fail("Error: Name or string too long!");
    return text_.substr(start, pos_ - start);
  }

  // Expects pos_ on the opening quote. The other kind of quote may stand inside, but there are no
  // escapes: a backslash or brace is a syntax error at that character, and so is reaching the end
  // of the text.
  std::string QuotedString() {
    tokenStart_ = pos_;
    char quote = text_[pos_++];
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != quote) {
      char c = text_[pos_];
      if (c == '\\' || c == '{' || c == '}') Syntax(ReadTokenName());
      ++pos_;
    }
    if (pos_ >= text_.size()) Syntax(ReadTokenName());
    std::string s = text_.substr(start, pos_ - start);
    ++pos_;
    if (s.size() > kMaxText) Fail("Error: Name or string too long!");
    return s;
  }

  // ". name" after a row key, when there is one.
  std::optional<std::string> RowColumnSuffix() {
    SkipBlank();
    // A point that begins a number is no suffix: in a.5 the name stands alone and .5 remains to be
    // parsed.
    if (pos_ >= text_.size() || text_[pos_] != '.' || StartsNumber()) return std::nullopt;
    ++pos_;
    SkipBlank();
    if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) Missing("letter");
    return Name();
  }

  bool SumOrAvg(const char* word) {
    SkipBlank();
    if (pos_ + 3 > text_.size() || strncasecmp(text_.c_str() + pos_, word, 3) != 0) return false;
    tokenStart_ = pos_;
    pos_ += 3;
    return true;
  }

  // SUM and AVG are tried before names, since their letters would also pass as a column name. A
  // name or quoted string becomes a row key when a point and a column name follow.
  Val Factor() {
    Depth d(*this);
    SkipBlank();
    if (SumOrAvg("SUM")) return Aggregate(true);
    if (SumOrAvg("AVG")) return Aggregate(false);
    if (StartsNumber()) return Constant(Number());
    if (pos_ < text_.size() && IsNameStart(text_[pos_])) {
      std::string name = Name();
      if (auto column = RowColumnSuffix()) return RowColumn(name, *column);
      return Column(name);
    }
    if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
      std::string s = QuotedString();
      if (auto column = RowColumnSuffix()) return RowColumn(s, *column);
      Val v;
      v.type = kString;
      v.str.push_back(std::move(s));
      return v;
    }
    if (Punct("(")) {
      Val v = Expression();
      if (!Punct(")")) Syntax(ReadTokenName());
      return v;
    }
    // The sign applies to one factor, so -2 * 3 negates 2 before multiplying. Every stacked sign
    // costs a nesting level. The same holds for "!": !a = 1 means (!a) = 1.
    if (Punct("-")) return ChangeSign(Factor());
    if (Punct("+")) return Factor();
    if (Punct("!")) return Not(Factor());
    Syntax(ReadTokenName());
  }

  Val Aggregate(bool sum) {
    if (!Punct("(")) Syntax(ReadTokenName());
    // A counter and not a flag, because aggregates nest: in SUM(AVG(a) + b), b is still inside SUM
    // once AVG has ended.
    ++aggregate_;
    Val v = Expression();
    --aggregate_;
    if (!Punct(")")) Syntax(ReadTokenName());
    if (Recognising()) return Constant(0);
    if (!v.numeric()) Fail(filterops::kSumType);
    // Folds the vector into one element that then serves every row: 2, 4, 6 give SUM 12 and AVG 4.
    // A constant argument has one element, so SUM(5) is 5 whatever the row count.
    double total = 0;
    for (double x : v.num) total += x;
    if (!sum && !v.num.empty()) total /= static_cast<double>(v.num.size());
    return Constant(total);
  }

  static Val Constant(double x, long type = kDouble) {
    Val v;
    v.type = type;
    v.num.push_back(x);
    return v;
  }

  static Val Vector(long type, size_t count) {
    Val v;
    v.type = type;
    v.num.assign(count, 0);
    v.str.clear();
    return v;
  }

  bool Recognising() const { return src_ == nullptr; }

  // The columns an expression reads, outside the arguments of SUM and AVG.
  void CheckColumn(const std::string& name) {
    // Reached only while recognising. Without a check function every name passes.
    if (check_ != nullptr && aggregate_ == 0 && !(*check_)(name)) Fail("Invalid Column: " + name);
  }

  long FindColumn(const std::string& name) {
    long index = src_->ColumnIndex(name);
    if (index < 0) Fail(filterops::MissingColumn(name));
    return index;
  }

  // Loads the whole column on each mention, so a name used twice is read twice. Text and numeric
  // columns fill different vectors, which is why the type is set before the loop.
  Val Column(const std::string& name) {
    if (Recognising()) {
      *marks_ |= kFilterMarkColumn;
      CheckColumn(name);
      return Constant(0);
    }
    long index = FindColumn(name);
    Val v;
    v.column = true;
    v.type = MapColumnType(src_->ColumnType(index));
    for (long r = 0; r < rows_; ++r) {
      if (v.numeric()) v.num.push_back(src_->CellNumber(r, index));
      else v.str.push_back(src_->CellText(r, index));
    }
    return v;
  }

  // Takes one cell from the row that the key selects and returns it as a constant, to be used
  // against every row.
  Val RowColumn(const std::string& row, const std::string& name) {
    if (Recognising()) {
      *marks_ |= kFilterMarkRowColumn;
      CheckColumn(name);
      return Constant(0);
    }
    long index = FindColumn(name);
    long type = MapColumnType(src_->ColumnType(index));
    if (type != kString) {
      double x = 0;
      int rc = src_->KeyedCellNumber(row, index, &x);
      // This one code gets its own message; other nonzero codes are reported as not found.
      if (rc == -6) Fail("Could not convert Row.Column '" + row + "." + name + "' to numeric!");
      if (rc != 0) Fail("Could not find Row.Column '" + row + "." + name + "'");
      return Constant(x);
    }
    std::string s;
    if (src_->KeyedCellText(row, index, &s) != 0) Fail("Could not find Row.Column '" + row + "." + name + "'");
    Val v;
    v.type = kString;
    v.str.push_back(std::move(s));
    return v;
  }

  // Operands have either one element or one per row, so the larger count is the size of the
  // result: a 5-row column against a constant gives 5.
  static size_t Rows(const Val& a, const Val& b) { return std::max(a.count(), b.count()); }

  // Text and numbers never mix; there is no conversion between them. The result is 1 or 0 per
  // element.
  Val Compare(Val a, Val b, Rel op) {
    if (Recognising()) return Constant(0);
    if (a.numeric() != b.numeric()) Fail(filterops::kCompareTypes);
    Val out = Vector(kLong, Rows(a, b));
    for (size_t i = 0; i < out.num.size(); ++i) {
      bool r = false;
      if (a.numeric()) {
        r = filterops::CompareNumbers(op, a.n(i), b.n(i));
      } else {
        const std::string& x = a.s(i);
        const std::string& y = b.s(i);
        switch (op) {
          case Rel::Like: r = TSL_StringMatchesPattern(x.c_str(), y.c_str(), 0) != 0; break;
          case Rel::NotLike: r = TSL_StringMatchesPattern(x.c_str(), y.c_str(), 0) == 0; break;
          // CONTAINS is a pattern match with the text wrapped: ab is passed as %ab%. Pattern
          // characters already in the text go through unescaped.
          case Rel::Contains: r = TSL_StringMatchesPattern(x.c_str(), ("%" + y + "%").c_str(), 0) != 0; break;
          case Rel::NotContains: r = TSL_StringMatchesPattern(x.c_str(), ("%" + y + "%").c_str(), 0) == 0; break;
          default: r = filterops::Ordered(op, TSL_strcmpi(x.c_str(), y.c_str())); break;
        }
      }
      out.num[i] = r ? 1 : 0;
    }
    return out;
  }

  // Both operands are computed before the call, so nothing is short-circuited: an error on the
  // right is raised even if the left already decides the outcome.
  Val AndOr(Val a, Val b, bool isAnd) {
    if (Recognising()) return Constant(0);
    if (!a.numeric()) Fail(filterops::kAndLeftType);
    if (!b.numeric()) Fail(filterops::kAndRightType);
    Val out = Vector(kLong, Rows(a, b));
    for (size_t i = 0; i < out.num.size(); ++i) {
      bool x = a.n(i) != 0, y = b.n(i) != 0;
      out.num[i] = (isAnd ? (x && y) : (x || y)) ? 1 : 0;
    }
    return out;
  }

  Val Compute(Val a, Val b, char op) {
    if (Recognising()) return Constant(0);
    if (!a.numeric() || !b.numeric()) Fail(filterops::NonNumericOperator(op));
    Val out = Vector(kDouble, Rows(a, b));
    for (size_t i = 0; i < out.num.size(); ++i) out.num[i] = filterops::Compute(op, a.n(i), b.n(i));
    return out;
  }

  // Works in place on its own copy, so the element count stays and a constant remains a constant.
  Val ChangeSign(Val v) {
    if (Recognising()) return Constant(0);
    if (!v.numeric()) Fail(filterops::kSignType);
    if (v.column) {
      v.column = false;
      v.type = kDouble;
    }
    for (double& x : v.num) x = -x;
    return v;
  }

  Val Not(Val v) {
    if (Recognising()) return Constant(0);
    if (!v.numeric()) Fail(filterops::kNotType);
    if (v.column) {
      v.column = false;
      v.type = kDouble;
    }
    for (double& x : v.num) x = x == 0 ? 1 : 0;
    return v;
  }

  const FilterSource* src_ = nullptr;  // none while recognising
  std::string text_;
  // Fixed at construction, and 1 while recognising. The entry points index results by their own
  // RowCount() call, so the source must keep its row count during a call.
  long rows_;
  int* marks_ = nullptr;
  const FilterColumnCheck* check_ = nullptr;
  int aggregate_ = 0;  // SUM and AVG arguments being read
  // Next unread character, from 0 up to the text size.
  size_t pos_ = 0;
  // Start of the latest token, from which Syntax works out the position to report.
  size_t tokenStart_ = 0;
  int depth_ = 0;
};

// A result element read as a 32-bit integer.
int32_t AsInt32(const Val& v, size_t i) {
  if (!v.numeric() || v.count() == 0) return 0;
  double x = v.n(i);
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0 || x <= -2147483649.0) return 1;
  return static_cast<int32_t>(x);
}

// Turns an EvalError into a pushed status and leaves result unset. Other exceptions, such as a
// failed allocation, pass through to the caller.
bool Evaluate(const FilterSource& source, const char* text, std::optional<Val>& result) {
  try {
    Parser p(source, text != nullptr ? text : "");
    result = p.Run();
    return true;
  } catch (const EvalError& e) {
    TSL_PushStatus(8075020, -1, 0, "%s", e.message);
    return false;
  }
}

}  // namespace

// Returns the number of selected rows, listed in ascending order, or -1 on an error. A source
// without rows also gives -1, before the text is parsed, so syntax errors go unnoticed then.
long SelectFilterRowsFrom(const FilterSource& source, const char* text, std::vector<int32_t>& rows) {
  rows.clear();
  long count = source.RowCount();
  if (count <= 0) return -1;
  std::optional<Val> result;
  if (!Evaluate(source, text, result)) return -1;
  rows.reserve(static_cast<size_t>(count));
  for (long r = 0; r < count; ++r) {
    // A string result selects nothing: no row's element reads as a number.
    if (!result || AsInt32(*result, static_cast<size_t>(r)) != 0) rows.push_back(static_cast<int32_t>(r));
  }
  return static_cast<long>(rows.size());
}

// An empty check function tests false in the other overload, so column names are accepted unseen.
int RecogniseFilter(const char* text, int* marks, std::string* error) {
  return RecogniseFilter(text, FilterColumnCheck(), marks, error);
}

// Returns 0 or -1. marks is written only on success and error only on failure; either may be null.
// Blank text fails, because Factor needs a token.
int RecogniseFilter(const char* text, const FilterColumnCheck& check, int* marks, std::string* error) {
  int found = 0;
  try {
    Parser p(text != nullptr ? text : "", &found, check ? &check : nullptr);
    p.Run();
  } catch (const EvalError& e) {
    if (error != nullptr) *error = e.message;
    return -1;
  } catch (const std::bad_alloc&) {
    if (error != nullptr) *error = "Out of memory";
    return -1;
  }
  if (marks != nullptr) *marks = found;
  return 0;
}

long EvaluateFilterFrom(const FilterSource& source, const char* text, std::vector<int32_t>& values, int allRows) {
  values.clear();
  long count = source.RowCount();
  if (count <= 0) return -1;
  std::optional<Val> result;
  if (!Evaluate(source, text, result)) return -1;
  // With allRows 0 only the first row's value is returned, though the expression has still been
  // computed over all rows.
  long n = allRows != 0 ? count : 1;
  for (long r = 0; r < n; ++r) values.push_back(result ? AsInt32(*result, static_cast<size_t>(r)) : 0);
  return n;
}

}  // namespace tmsg
