// The grammar of the line expression language, read by recursive descent into a program
// of the reductions in the order a parser makes them.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "line_expr_internal.h"
#include "nuvlang/engine.h"
#include "tsl/strings.h"

namespace nuvlang::lineexpr {
namespace {

constexpr size_t kNameMax = 2047;   // characters of a name or string literal
constexpr int kNamesMax = 64;       // names and string literals of one text
constexpr size_t kNumberListMax = 64;

constexpr std::string_view kFunctions[] = {"LTRIM",   "RTRIM",   "UPPER", "LOWER",    "STRLEN", "NUMERIC",
                                           "INTEGER", "ASCII",   "GETTOKEN", "LOCATE", "SUBSTR"};
constexpr Op kFunctionOps[] = {Op::kLtrim,   Op::kRtrim, Op::kUpper,    Op::kLower,  Op::kStrlen, Op::kNumeric,
                               Op::kInteger, Op::kAscii, Op::kGetToken, Op::kLocate, Op::kSubstr};
constexpr int kFunctionArgs[] = {1, 1, 1, 1, 1, 1, 1, 1, 3, 2, 3};

constexpr std::string_view kKeywords[] = {
    "SET", "CASE", "WHEN", "THEN", "ELSE", "OR", "AND", "IN", "NOT", "LIKE", "NOT LIKE", "CONTAINS", "NOT CONTAINS",
    "LTRIM", "RTRIM", "UPPER", "LOWER", "STRLEN", "NUMERIC", "INTEGER", "ASCII", "GETTOKEN", "LOCATE", "SUBSTR"};
constexpr std::string_view kOperators[] = {"!=", "<=", ">=", "||", "=", "<", ">", "(", ")", ",", ";", "+", "-",
                                           "*",  "/",  "!"};

struct VarName {
  std::string_view name;
  Var var;
};
constexpr VarName kVariables[] = {
    {"EXITSTATUS", Var::kExitStatus}, {"LINE", Var::kLine},           {"LASTLINE", Var::kLastLine},
    {"FIRSTLINE", Var::kFirstLine},   {"LINENO", Var::kLineNo},       {"LASTLINENO", Var::kLastLineNo},
    {"FIRSTLINENO", Var::kFirstLineNo}, {"RESULTSTR1", Var::kResultStr1}, {"RESULTSTR2", Var::kResultStr2},
    {"RESULTNUM1", Var::kResultNum1}, {"RESULTNUM2", Var::kResultNum2}, {"ERRORCODE", Var::kErrorCode},
    {"ERRORLEVEL", Var::kErrorLevel}, {"ERRORTEXT", Var::kErrorText}};

bool Knows(Variant variant, Var var) {
  switch (var) {
    case Var::kExitStatus: return variant == Variant::kScriptResult || variant == Variant::kScriptCondition;
    case Var::kResultStr1: case Var::kResultStr2: case Var::kResultNum1: case Var::kResultNum2:
      return variant == Variant::kScriptResult;
    case Var::kErrorCode: case Var::kErrorLevel: case Var::kErrorText: return variant == Variant::kLogResult;
    default: return true;
  }
}

bool Assignable(Variant variant, Var var) {
  if (variant == Variant::kScriptResult)
    return var == Var::kResultStr1 || var == Var::kResultStr2 || var == Var::kResultNum1 || var == Var::kResultNum2;
  return variant == Variant::kLogResult &&
         (var == Var::kErrorCode || var == Var::kErrorLevel || var == Var::kErrorText);
}

bool IsNameStart(char c) { return Scanner::IsLetter(c) || c == '_' || c == '#' || c == '$'; }
bool IsNameChar(char c) { return IsNameStart(c) || Scanner::IsDigit(c); }

std::string TokenName(std::string_view text, size_t pos) {
  std::string_view best;
  for (std::string_view k : kKeywords) {
    if (k.size() <= best.size() || pos + k.size() > text.size()) continue;
    bool match = true;
    for (size_t i = 0; i < k.size() && match; ++i) match = Scanner::Upper(text[pos + i]) == k[i];
    if (match) best = k;
  }
  if (!best.empty()) return std::string(best);
  const char c = text[pos];
  if (IsNameStart(c)) return "name";
  if (Scanner::IsDigit(c) || (c == '.' && pos + 1 < text.size() && Scanner::IsDigit(text[pos + 1]))) return "number";
  if (c == '\'' || c == '"') return "string";
  for (std::string_view op : kOperators)
    if (text.compare(pos, op.size(), op) == 0) return "'" + std::string(op) + "'";
  return "";
}

constexpr const char* kWhite = " \t\v\f\r\n";
const Language kResultLanguage{48, kWhite, false, nullptr, TokenName};
const Language kConditionLanguage{41, kWhite, false, nullptr, TokenName};

class Compiler {
 public:
  Compiler(Variant variant, std::string_view text, Program& out)
      : variant_(variant), s_(text, IsResultVariant(variant) ? kResultLanguage : kConditionLanguage), p_(out) {}

  void Run() {
    try {
      if (IsResultVariant(variant_)) Statements();
      else ConditionText();
    } catch (const ParseError& e) {
      Instr i{e.kind == ParseError::kOverflow ? Op::kOverflow : Op::kFail, String(e.message), e.line, e.column};
      p_.code.push_back(i);
    }
  }

 private:
  using Depth = Scanner::Depth;

  void Emit(Op op, int32_t arg = 0, double number = 0) { p_.code.push_back(Instr{op, arg, 0, 0, number}); }

  int32_t String(std::string s) {
    p_.strings.push_back(std::move(s));
    return static_cast<int32_t>(p_.strings.size() - 1);
  }

  void Statements() {
    Depth list(s_, 1);
    Statement();
    for (;;) {
      if (s_.AtEnd()) return;
      if (!s_.Punct(";")) s_.SyntaxError();
      while (s_.Punct(";")) {
      }
      if (s_.AtEnd()) return;
      Statement();
    }
  }

  void Statement() {
    if (!s_.Keyword("SET")) s_.SyntaxError();
    Depth set(s_, 1);
    s_.Skip();
    if (!IsNameStart(s_.peek())) {
      s_.Expect("name");
      s_.SyntaxError();
    }
    const std::string name = Name();
    Depth target(s_, 1);
    if (!s_.Punct("=")) s_.SyntaxError();
    Depth equals(s_, 1);
    if (s_.Keyword("CASE")) Case();
    else Concat();
    // A statement runs only when it ends where a statement may end.
    if (!s_.AtEnd()) {
      s_.Expect(";", true);
      if (s_.peek() != ';') s_.SyntaxError();
    }
    const Var* var = Lookup(name);
    if (var == nullptr || !Assignable(variant_, *var)) Scanner::Raise("Invalid: Unknown variable name " + name);
    Emit(Op::kAssign, static_cast<int32_t>(*var));
  }

  void Case() {
    Emit(Op::kCaseBegin);
    Depth head(s_, 1);
    if (!s_.Keyword("WHEN")) s_.SyntaxError();
    do {
      Depth when(s_, 1);
      Or();
      Emit(Op::kWhen);
      Depth then(s_, 2);
      if (!s_.Keyword("THEN")) s_.SyntaxError();
      Concat();
      Emit(Op::kThen);
    } while (s_.Keyword("WHEN"));
    if (s_.Keyword("ELSE")) {
      Depth otherwise(s_, 1);
      Concat();
      Emit(Op::kElse);
    }
    Emit(Op::kCaseEnd);
  }

  void ConditionText() {
    Depth start(s_, 1);
    if (s_.AtEnd()) return;
    Or();
    if (!s_.AtEnd()) s_.SyntaxError();
  }

  // Each level: its first operand, then operator and operand pairs, left to right; while
  // the right operand is read, the left one and the operator wait on the stack.
  void Or() {
    And();
    while (s_.Keyword("OR")) {
      Depth d(s_, 2);
      And();
      Emit(Op::kOr);
    }
  }

  void And() {
    Equality();
    while (s_.Keyword("AND")) {
      Depth d(s_, 2);
      Equality();
      Emit(Op::kAnd);
    }
  }

  void Equality() {
    Relation();
    for (;;) {
      Op op;
      if (s_.Punct("!=")) op = Op::kNe;
      else if (s_.Punct("=")) op = Op::kEq;
      else return;
      Depth d(s_, 2);
      Relation();
      Emit(op);
    }
  }

  void Relation() {
    static constexpr std::string_view kWords[] = {"LIKE", "NOT LIKE", "CONTAINS", "NOT CONTAINS"};
    static constexpr Op kWordOps[] = {Op::kLike, Op::kNotLike, Op::kContains, Op::kNotContains};
    Concat();
    for (;;) {
      Op op;
      if (s_.Punct("<=")) op = Op::kLe;
      else if (s_.Punct("<")) op = Op::kLt;
      else if (s_.Punct(">=")) op = Op::kGe;
      else if (s_.Punct(">")) op = Op::kGt;
      else if (const int w = s_.Keywords(kWords); w >= 0) op = kWordOps[w];
      else return;
      Depth d(s_, 2);
      Concat();
      Emit(op);
    }
  }

  void Concat() {
    Additive();
    while (s_.Punct("||")) {
      Depth d(s_, 2);
      Additive();
      Emit(Op::kConcat);
    }
  }

  void Additive() {
    Multiplicative();
    for (;;) {
      Op op;
      if (s_.Punct("+")) op = Op::kAdd;
      else if (s_.Punct("-")) op = Op::kSub;
      else return;
      Depth d(s_, 2);
      Multiplicative();
      Emit(op);
    }
  }

  // A list test may only begin the chain: its operand is one prefixed operand.
  void Multiplicative() {
    static constexpr std::string_view kListWords[] = {"IN", "NOT", "NOT LIKE", "NOT CONTAINS"};
    Unary();
    const int w = s_.Keywords(kListWords, false);
    if (w == 0 || w == 1) {
      s_.Keyword(kListWords[w]);
      const bool negate = w == 1;
      if (negate && !s_.Keyword("IN")) s_.SyntaxError();
      ListTest(negate);
    }
    for (;;) {
      Op op;
      if (s_.Punct("*")) op = Op::kMul;
      else if (s_.Punct("/")) op = Op::kDiv;
      else return;
      Depth d(s_, 2);
      Unary();
      Emit(op);
    }
  }

  void ListTest(bool negate) {
    Depth d(s_, 2);
    if (!s_.Punct("(")) s_.SyntaxError();
    Depth open(s_, 1);
    s_.Skip();
    if (s_.peek() == '\'' || s_.peek() == '"') {
      std::vector<std::string> list;
      do {
        s_.Skip();
        if (s_.peek() != '\'' && s_.peek() != '"') {
          s_.Expect("string");
          s_.SyntaxError();
        }
        list.push_back(Literal());
      } while (s_.Punct(","));
      if (!s_.Punct(")")) s_.SyntaxError();
      p_.stringLists.push_back(std::move(list));
      Emit(negate ? Op::kNotInStrings : Op::kInStrings, static_cast<int32_t>(p_.stringLists.size() - 1));
      return;
    }
    s_.Expect("string");
    std::vector<double> list;
    do {
      if (!StartsNumber()) s_.SyntaxError();
      const double x = Number();
      if (list.size() < kNumberListMax) list.push_back(x);  // later numbers are ignored
    } while (s_.Punct(","));
    if (!s_.Punct(")")) s_.SyntaxError();
    p_.numberLists.push_back(std::move(list));
    Emit(negate ? Op::kNotInNumbers : Op::kInNumbers, static_cast<int32_t>(p_.numberLists.size() - 1));
  }

  void Unary() {
    Op op;
    if (s_.Punct("-")) op = Op::kNegate;
    else if (s_.Punct("+")) op = Op::kPlus;
    else if (s_.Punct("!")) op = Op::kNot;
    else return Primary();
    Depth d(s_, 1);
    Unary();
    Emit(op);
  }

  void Primary() {
    if (const int f = s_.Keywords(kFunctions); f >= 0) {
      Depth d(s_, 1);
      if (!s_.Punct("(")) s_.SyntaxError();
      Depth open(s_, 1);
      for (int i = 0; i < kFunctionArgs[f]; ++i) {
        if (i > 0 && !s_.Punct(",")) s_.SyntaxError();
        Depth args(s_, 2 * i);  // the arguments before and their commas
        Or();
      }
      if (!s_.Punct(")")) s_.SyntaxError();
      Emit(kFunctionOps[f]);
      return;
    }
    if (s_.Punct("(")) {
      Depth d(s_, 1);
      Or();
      if (!s_.Punct(")")) s_.SyntaxError();
      return;
    }
    if (StartsNumber()) return Emit(Op::kNumber, 0, Number());
    const char c = s_.peek();
    if (c == '\'' || c == '"') return Emit(Op::kLiteral, String(Literal()));
    if (IsNameStart(c)) {
      const std::string name = Name();
      const Var* var = Lookup(name);
      if (var == nullptr || !Knows(variant_, *var)) Scanner::Raise("Unknown item '" + name + "'");
      return Emit(Op::kVariable, static_cast<int32_t>(*var));
    }
    s_.Expect("name");
    s_.Expect("string");
    s_.SyntaxError();
  }

  const Var* Lookup(const std::string& name) const {
    for (const VarName& v : kVariables)
      if (TSL_strcmpi(name.c_str(), std::string(v.name).c_str()) == 0) return &v.var;
    return nullptr;
  }

  // Every name and string literal takes an entry of the text's table.
  void Count() {
    if (++names_ > kNamesMax) Scanner::Raise("Error: More than 64 names and strings in one text!");
  }

  std::string Name() {
    const size_t start = s_.pos();
    size_t end = start;
    while (end < s_.text().size() && IsNameChar(s_.text()[end])) ++end;
    if (end - start > kNameMax) Scanner::Raise("Error: Name or string longer than 2047 characters!");
    s_.set_pos(end);
    Count();
    return std::string(s_.text().substr(start, end - start));
  }

  [[noreturn]] void BadCharacter(size_t pos) {
    const std::string_view t = s_.text();
    if (pos >= t.size()) s_.SyntaxError(pos, "Unexpected eof");
    if (PrintableForDiagnosis(t[pos])) s_.SyntaxError(pos, std::string("Unexpected '") + t[pos] + "'");
    s_.SyntaxError(pos, "Unexpected input");
  }

  // A quoted string: the other quote, line breaks and the escapes \N \R \T \V \' \" in it;
  // any other backslash, "{" and "}" are syntax errors.
  std::string Literal() {
    const std::string_view t = s_.text();
    const char quote = t[s_.pos()];
    size_t i = s_.pos() + 1;
    std::string out;
    for (;;) {
      if (i >= t.size()) {
        s_.set_pos(t.size());
        s_.Expect("closing quote");
        s_.SyntaxError();
      }
      const char c = t[i];
      if (c == quote) break;
      if (c == '{' || c == '}') BadCharacter(i);
      if (c == '\\') {
        const char n = i + 1 < t.size() ? t[i + 1] : '\0';
        switch (Scanner::Upper(n)) {
          case 'N': out += '\n'; break;
          case 'R': out += '\r'; break;
          case 'T': out += '\t'; break;
          case 'V': out += '\v'; break;
          case '\'': case '"': out += n; break;
          default: BadCharacter(i + 1);
        }
        i += 2;
      } else {
        out += c;
        ++i;
      }
      if (out.size() > kNameMax) Scanner::Raise("Error: Name or string longer than 2047 characters!");
    }
    s_.set_pos(i + 1);
    Count();
    return out;
  }

  bool StartsNumber() {
    s_.Skip();
    if (Scanner::IsDigit(s_.peek()) || (s_.peek() == '.' && Scanner::IsDigit(s_.peek(1)))) return true;
    s_.Expect("number");
    return false;
  }

  // digits, digits ".", digits "." digits, or "." digits; no sign, no exponent.
  double Number() {
    const std::string_view t = s_.text();
    const size_t start = s_.pos();
    size_t end = start;
    while (end < t.size() && Scanner::IsDigit(t[end])) ++end;
    if (end < t.size() && t[end] == '.') {
      ++end;
      while (end < t.size() && Scanner::IsDigit(t[end])) ++end;
    }
    s_.set_pos(end);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(t.data() + start, t.data() + end, value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
      // Too large for a double, or a fraction too small for one.
      size_t lead = start;
      while (lead < end && t[lead] == '0') ++lead;
      value = lead < end && t[lead] != '.' ? HUGE_VAL : 0.0;
    }
    (void)ptr;
    return value;
  }

  Variant variant_;
  Scanner s_;
  Program& p_;
  int names_ = 0;
};

}  // namespace

Program Compile(Variant variant, std::string_view text) {
  Program p;
  Compiler(variant, text, p).Run();
  return p;
}

}  // namespace nuvlang::lineexpr
