// Expressions over 32-bit signed numbers, evaluated while they are read: an operator looks
// ahead and lets the operators that bind tighter combine first.
#include <climits>

#include "script_internal.h"

namespace tscript {

namespace {

// Evaluates expressions by precedence climbing straight on the text, without building a tree.
// Evaluate keeps the running value and, for each operator, has RightOperand fetch the right side,
// which first applies the operators that bind tighter. Operand turns one token into a number and
// goes back into Evaluate for parentheses and into RunStatement for brackets. They share the read
// position through pos, and a result other than kOk is handed up unchanged.
bool IsSign(const Token& t) {
  return t.kind == TokenKind::Operator && (kOperators[t.op].text[0] == '+' || kOperators[t.op].text[0] == '-') &&
         kOperators[t.op].text[1] == '\0';
}

// Arithmetic runs on unsigned values because signed overflow is undefined: 2147483647 + 1 becomes
// 0x80000000, read back as -2147483648.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

// depth_ must already include the current level, so Evaluate creates its DepthGuard first: level
// 200 passes and level 201 fails.
bool Interp::TooDeep() {
  if (depth_ <= kMaxDepth) return false;
  Fail(1, "Statements, blocks and expressions are nested more than 200 deep.");
  return true;
}

// Both sides are computed before the call, so && and || do not short-circuit: 0 && (1 / 0) still
// fails. Shift counts keep their low five bits, so 1 << 33 is 2.
int Interp::Apply(int op, int32_t a, int32_t b, int32_t* out) {
  const std::string_view name = kOperators[op].text;
  const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  if (name == "*") *out = Wrap(ua * ub);
  else if (name == "+") *out = Wrap(ua + ub);
  else if (name == "-") *out = Wrap(ua - ub);
  else if (name == "/" || name == "%") {
    if (b == 0) return Fail(12, "Division by zero");
    // The quotient 2147483648 does not fit 32 signed bits; % is undefined for the same pair.
    if (a == INT32_MIN && b == -1) return Fail(12, "Division overflow");
    *out = name == "/" ? a / b : a % b;
  } else if (name == "<<") *out = Wrap(ua << (ub & 31u));
  else if (name == ">>") *out = a >> (ub & 31u);
  else if (name == "<") *out = a < b;
  else if (name == "<=") *out = a <= b;
  else if (name == ">") *out = a > b;
  else if (name == ">=") *out = a >= b;
  else if (name == "==") *out = a == b;
  else if (name == "!=") *out = a != b;
  else if (name == "&") *out = a & b;
  else if (name == "|") *out = a | b;
  else if (name == "&&" || name == "AND") *out = a != 0 && b != 0;
  else *out = a != 0 || b != 0;
  return kOk;
}

int Interp::Operand(std::string_view text, size_t* pos, bool afterOperator, int32_t* value, bool* none) {
  Token t;
  if (!ReadToken(text, pos, &t, true)) return kError;
  bool negative = false;
  // A sign directly after an operator belongs to the operand.
  while (afterOperator && IsSign(t)) {
    // Each minus flips the sign and a plus leaves it: 5 - -3 subtracts -3 and gives 8.
    negative = negative != (kOperators[t.op].text[0] == '-');
    if (!ReadToken(text, pos, &t, true)) return kError;
  }
  if (t.kind == TokenKind::None) {
    *none = true;
    return kOk;
  }
  int32_t v = 0;
  switch (t.kind) {
    case TokenKind::Operator:
      return Fail(12, "Operator " + std::string(t.text) + " without an operand.");
    case TokenKind::Quoted:
    case TokenKind::Brace:
      return Fail(7, std::string(t.text));
    case TokenKind::Paren: {
      const int rc = Evaluate(t.text.substr(1, t.text.size() - 2), &v);
      if (rc != kOk) return rc;
      break;
    }
    case TokenKind::Bracket: {
      // kExit has to pass through as well as kError, so that a statement which ends the script
      // does so from inside an expression.
      const int rc = RunStatement(t.text.substr(1, t.text.size() - 2), &v);
      if (rc != kOk) return rc;
      break;
    }
    default: {
      const char c = t.text[0];
      // Matched pairs arrive as one token, so a closing mark seen here has no partner.
      if (c == ')' || c == ']' || c == '}') return Fail(0, std::string(1, c));
      if (IsDigit(c)) {
        v = WordToNumber(t.text);
        break;
      }
      const Variable var = VariableOf(t.text);
      if (var == Variable::None) return Fail(8, std::string(t.text));
      if (var == Variable::ErrorText || var == Variable::ScratchString) return Fail(7, std::string(t.text));
      v = var == Variable::ActionID ? st_->lActionID : var == Variable::Status ? st_->lStatus : st_->lScratchLong;
    }
  }
  *value = negative ? Wrap(0u - static_cast<uint32_t>(v)) : v;
  return kOk;
}

int Interp::RightOperand(std::string_view text, size_t* pos, int op, int32_t* value, bool* none) {
  int rc = Operand(text, pos, true, value, none);
  if (rc != kOk || *none) return rc;
  for (;;) {
    // Reads ahead on a copy, so an operator that does not bind tighter stays unread for the
    // caller.
    size_t at = *pos;
    Token t;
    if (!ReadToken(text, &at, &t, true)) return kError;
    // Equal precedence stops too, which groups from the left: 10 - 4 - 3 is 6 - 3 = 3.
    if (t.kind != TokenKind::Operator || kOperators[t.op].precedence <= kOperators[op].precedence) return kOk;
    *pos = at;
    int32_t right = 0;
    bool ended = false;
    rc = RightOperand(text, pos, t.op, &right, &ended);
    // When the text ends after the operator, that operator is dropped and *value stands: 2 + 3 *
    // gives 5.
    if (rc != kOk || ended) return rc;
    rc = Apply(t.op, *value, right, value);
    if (rc != kOk) return rc;
  }
}

int Interp::Evaluate(std::string_view text, int32_t* value) {
  DepthGuard guard(*this);
  if (TooDeep()) return kError;
  // An empty expression, such as (), keeps this 0.
  int32_t v = 0;
  size_t pos = 0;
  for (;;) {
    size_t at = pos;
    Token t;
    if (!ReadToken(text, &at, &t, true)) return kError;
    if (t.kind == TokenKind::None) break;
    if (t.kind == TokenKind::Operator) {
      // A leading operator takes 0 as its left operand.
      pos = at;
      int32_t right = 0;
      bool ended = false;
      int rc = RightOperand(text, &pos, t.op, &right, &ended);
      if (rc != kOk) return rc;
      if (ended) break;  // an operator at the very end is ignored
      rc = Apply(t.op, v, right, &v);
      if (rc != kOk) return rc;
    } else {
      // An operand without an operator before it replaces the value.
      bool ended = false;
      // The old value is simply overwritten: 3 4 gives 4.
      const int rc = Operand(text, &pos, false, &v, &ended);
      if (rc != kOk) return rc;
    }
  }
  *value = v;
  return kOk;
}

}  // namespace tscript
