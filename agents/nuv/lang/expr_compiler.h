#pragma once
// What the line and column expression compilers share: recursive descent over the engine's
// scanner into a program of the parser's reductions in the order they happen, ending where
// the parse would stop in a failure instruction. The levels from OR down to the unary
// operators, numbers, names and the table of names and strings are one grammar; each
// language adds its operands (functions or folds, variables or columns), its string
// literals and its list tests.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nuvlang/engine.h"

namespace nuvlang::expr {

inline constexpr size_t kNameMax = 2047;  // characters of a name or string literal

inline bool IsNameStart(char c) { return Scanner::IsLetter(c) || c == '_' || c == '#' || c == '$'; }
inline bool IsNameChar(char c) { return IsNameStart(c) || Scanner::IsDigit(c); }

// The name of the token at pos for a diagnosis: the longest of the keywords that matches
// there, else "name", "number", "string", the quoted operator, or "".
std::string TokenName(std::string_view text, size_t pos, std::span<const std::string_view> keywords,
                      std::span<const std::string_view> operators);

[[noreturn]] void NameTooLong();

// Whether a number begins here (after white space); else "number" is expected here.
bool StartsNumber(Scanner& s);
// digits, digits ".", digits "." digits, or "." digits; no sign, no exponent.
double ReadNumber(Scanner& s);

// Derived provides Text() (the whole text), RelationOperand(), AfterUnaryOperand() (a list
// test where the language has one), Call() (true when a function or fold was read),
// NameOperand(name), Literal() and kNamesMax.
template <class Derived, class Program>
class Compiler {
 protected:
  using Instr = typename decltype(Program::code)::value_type;
  using Op = decltype(Instr::op);
  using Depth = Scanner::Depth;

  Compiler(std::string_view text, const Language& language, Program& out) : s_(text, language), p_(out) {}

 public:
  void Run() {
    try {
      self().Text();
    } catch (const ParseError& e) {
      Instr i{e.kind == ParseError::kOverflow ? Op::kOverflow : Op::kFail, String(e.message), e.line, e.column};
      p_.code.push_back(i);
    }
  }

 protected:
  Derived& self() { return static_cast<Derived&>(*this); }

  void Emit(Op op, int32_t arg = 0, double number = 0) { p_.code.push_back(Instr{op, arg, 0, 0, number}); }

  int32_t String(std::string s) {
    p_.strings.push_back(std::move(s));
    return static_cast<int32_t>(p_.strings.size() - 1);
  }

  // A condition: empty, or one expression that ends the text.
  void Condition() {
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
    self().RelationOperand();
    for (;;) {
      Op op;
      if (s_.Punct("<=")) op = Op::kLe;
      else if (s_.Punct("<")) op = Op::kLt;
      else if (s_.Punct(">=")) op = Op::kGe;
      else if (s_.Punct(">")) op = Op::kGt;
      else if (const int w = s_.Keywords(kWords); w >= 0) op = kWordOps[w];
      else return;
      Depth d(s_, 2);
      self().RelationOperand();
      Emit(op);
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
    Unary();
    self().AfterUnaryOperand();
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
    if (self().Call()) return;
    if (s_.Punct("(")) {
      Depth d(s_, 1);
      Or();
      if (!s_.Punct(")")) s_.SyntaxError();
      return;
    }
    if (StartsNumber(s_)) return Emit(Op::kNumber, 0, ReadNumber(s_));
    const char c = s_.peek();
    if (c == '\'' || c == '"') return Emit(Op::kLiteral, String(self().Literal()));
    if (IsNameStart(c)) return self().NameOperand(Name());
    s_.Expect("name");
    s_.Expect("string");
    s_.SyntaxError();
  }

  // The numbers of a list test up to its ")": numbers past max are read and ignored. The
  // index of the list in the program.
  int32_t NumberList(size_t max) {
    std::vector<double> list;
    do {
      if (!StartsNumber(s_)) s_.SyntaxError();
      const double x = ReadNumber(s_);
      if (list.size() < max) list.push_back(x);
    } while (s_.Punct(","));
    if (!s_.Punct(")")) s_.SyntaxError();
    p_.numberLists.push_back(std::move(list));
    return static_cast<int32_t>(p_.numberLists.size() - 1);
  }

  // Every name and string literal takes an entry of the text's table.
  void Count() {
    if (++names_ > Derived::kNamesMax)
      Scanner::Raise("Error: More than " + std::to_string(Derived::kNamesMax) + " names and strings in one text!");
  }

  std::string Name() {
    const size_t start = s_.pos();
    size_t end = start;
    while (end < s_.text().size() && IsNameChar(s_.text()[end])) ++end;
    if (end - start > kNameMax) NameTooLong();
    s_.set_pos(end);
    Count();
    return std::string(s_.text().substr(start, end - start));
  }

  Scanner s_;
  Program& p_;

 private:
  int names_ = 0;
};

}  // namespace nuvlang::expr
