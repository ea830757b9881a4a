// The grammar of the line expression language, read by recursive descent into a program
// of the reductions in the order a parser makes them.
#include <string>
#include <utility>
#include <vector>

#include "expr_compiler.h"
#include "line_expr_internal.h"
#include "nuvlang/engine.h"
#include "tsl/strings.h"

namespace nuvlang::lineexpr {
namespace {

// Turns a text into a linear program in postfix order: operands are emitted first, then the
// operation that consumes them. LineCompiler supplies the parts peculiar to this language
// (statements, CASE, ||, IN lists, functions, names and string literals) and leaves the rest to
// the expr::Compiler base, which reaches its private members as a friend. The parsing methods
// share one Scanner and append to one Program, so the order of calls is the order of execution.
// The variant decides whether the text is read as statements or as one condition, and which
// variables it may read or assign.
constexpr size_t kNumberListMax = 64;

constexpr std::string_view kFunctions[] = {"LTRIM",   "RTRIM",   "UPPER", "LOWER",    "STRLEN", "NUMERIC",
                                           "INTEGER", "ASCII",   "GETTOKEN", "LOCATE", "SUBSTR"};
constexpr Op kFunctionOps[] = {Op::kLtrim,   Op::kRtrim, Op::kUpper,    Op::kLower,  Op::kStrlen, Op::kNumeric,
                               Op::kInteger, Op::kAscii, Op::kGetToken, Op::kLocate, Op::kSubstr};
// Runs parallel to kFunctions and kFunctionOps: Call uses one index for all three, so a new
// function needs an entry at the same place in each. GETTOKEN at index 8, for example, takes 3
// arguments.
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

// Whether a variable may be read in this variant. It also guards the evaluator, which follows the
// record pointers without a check. The line variables fall to the default and are readable
// everywhere, though Assignable refuses them as targets.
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

std::string TokenName(std::string_view text, size_t pos) { return expr::TokenName(text, pos, kKeywords, kOperators); }

constexpr const char* kWhite = " \t\v\f\r\n";
const Language kResultLanguage{48, kWhite, false, nullptr, TokenName};
const Language kConditionLanguage{41, kWhite, false, nullptr, TokenName};

class LineCompiler : public expr::Compiler<LineCompiler, Program> {
 public:
  static constexpr int kNamesMax = 64;  // names and string literals of one text

  LineCompiler(Variant variant, std::string_view text, Program& out)
      : expr::Compiler<LineCompiler, Program>(text, IsResultVariant(variant) ? kResultLanguage : kConditionLanguage,
                                              out),
        variant_(variant) {}

 private:
  friend class expr::Compiler<LineCompiler, Program>;

  void Text() {
    if (IsResultVariant(variant_)) Statements();
    else Condition();
  }

  // A run of semicolons counts as one separator and may also end the text, so "SET ...;;SET ...;"
  // holds two statements. A leading semicolon is an error, since Statement wants SET first.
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
    if (!expr::IsNameStart(s_.peek())) {
      s_.Expect("name");
      s_.SyntaxError();
    }
    const std::string name = Name();
    Depth target(s_, 1);
    if (!s_.Punct("=")) s_.SyntaxError();
    Depth equals(s_, 1);
    // The right side is a CASE or a concatenation, not a bare comparison: in "SET RESULTNUM1 =
    // LINENO > 3" Concat stops before ">", and the check below rejects it.
    if (s_.Keyword("CASE")) Case();
    else Concat();
    // A statement runs only when it ends where a statement may end.
    if (!s_.AtEnd()) {
      // The semicolon is looked at but not taken, because Statements consumes it. AtEnd has
      // already noted "eof" as expected, so a diagnosis can draw on both.
      s_.Expect(";", true);
      if (s_.peek() != ';') s_.SyntaxError();
    }
    // The target is checked after the whole statement has been read, so a syntax error in the
    // expression is reported ahead of an unknown name.
    const Var* var = Lookup(name);
    if (var == nullptr || !Assignable(variant_, *var)) Scanner::Raise("Invalid: Unknown variable name " + name);
    Emit(Op::kAssign, static_cast<int32_t>(*var));
  }

  // There are no jumps: every condition and branch value is computed, and the evaluator picks
  // among them. "CASE WHEN LINENO = 1 THEN 'a' ELSE 'b'" emits CaseBegin, the comparison, When,
  // 'a', Then, 'b', Else, CaseEnd. A type error in a branch that is not chosen therefore still
  // fails the run.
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

  void RelationOperand() { Concat(); }

  // Emitting after each right operand makes the operator left-associative: 'a' || 'b' || 'c' joins
  // 'a' and 'b' first, then adds 'c'.
  void Concat() {
    Additive();
    while (s_.Punct("||")) {
      Depth d(s_, 2);
      Additive();
      Emit(Op::kConcat);
    }
  }

  void AfterUnaryOperand() {
    static constexpr std::string_view kListWords[] = {"IN", "NOT", "NOT LIKE", "NOT CONTAINS"};
    // "NOT LIKE" and "NOT CONTAINS" are listed so that the longest match wins over a plain NOT.
    // Nothing is consumed yet, so for those two the scanner still stands before the operator when
    // this method returns.
    const int w = s_.Keywords(kListWords, false);
    if (w == 0 || w == 1) {
      s_.Keyword(kListWords[w]);
      const bool negate = w == 1;
      if (negate && !s_.Keyword("IN")) s_.SyntaxError();
      ListTest(negate);
    }
  }

  void ListTest(bool negate) {
    Depth d(s_, 2);
    if (!s_.Punct("(")) s_.SyntaxError();
    Depth open(s_, 1);
    s_.Skip();
    // The first item settles the kind of list, and kinds do not mix: after a string, each comma
    // must be followed by another quoted string.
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
      // The instruction carries the index of the list just added; the list itself stays in the
      // program.
      Emit(negate ? Op::kNotInStrings : Op::kInStrings, static_cast<int32_t>(p_.stringLists.size() - 1));
      return;
    }
    s_.Expect("string");
    const int32_t list = NumberList(kNumberListMax);
    Emit(negate ? Op::kNotInNumbers : Op::kInNumbers, list);
  }

  bool Call() {
    const int f = s_.Keywords(kFunctions);
    if (f < 0) return false;
    Depth d(s_, 1);
    if (!s_.Punct("(")) s_.SyntaxError();
    Depth open(s_, 1);
    for (int i = 0; i < kFunctionArgs[f]; ++i) {
      if (i > 0 && !s_.Punct(",")) s_.SyntaxError();
      // Stands for what a table-driven parser would still hold: for the third argument, i is 2, so
      // two arguments and two commas make 4 entries.
      Depth args(s_, 2 * i);  // the arguments before and their commas
      Or();
    }
    if (!s_.Punct(")")) s_.SyntaxError();
    Emit(kFunctionOps[f]);
    return true;
  }

  void NameOperand(const std::string& name) {
    const Var* var = Lookup(name);
    if (var == nullptr || !Knows(variant_, *var)) Scanner::Raise("Unknown item '" + name + "'");
    Emit(Op::kVariable, static_cast<int32_t>(*var));
  }

  // Compares without regard to case. The pointer leads into a constant table, so it stays valid;
  // null means that the name is unknown.
  const Var* Lookup(const std::string& name) const {
    for (const VarName& v : kVariables)
      if (TSL_strcmpi(name.c_str(), std::string(v.name).c_str()) == 0) return &v.var;
    return nullptr;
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
    // The scanner must stand on the opening quote. It stays there while i walks ahead, and moves
    // past the closing quote once the string is complete.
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
        // A backslash as the last character yields '\0' here, which falls to the default case and
        // is reported as an unexpected eof.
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
      // Tested after each character, so an overlong string stops the scan early. Decoded
      // characters count: an escape such as \t adds one.
      if (out.size() > expr::kNameMax) expr::NameTooLong();
    }
    s_.set_pos(i + 1);
    Count();
    return out;
  }

  Variant variant_;
};

}  // namespace

Program Compile(Variant variant, std::string_view text) {
  Program p;
  LineCompiler(variant, text, p).Run();
  return p;
}

}  // namespace nuvlang::lineexpr
