// Running a line expression program over one line: the values (TVAL), the operators and
// functions with their type rules and messages, assignments and CASE.
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "line_expr_internal.h"
#include "nuvlang/engine.h"
#include "text_match.h"
#include "tsl/strings.h"

namespace nuvlang::lineexpr {

// Executes a compiled program on a small value stack. Run resets the Evaluator and feeds each
// instruction to Step, whose handlers take their operands from the top of slots_ and leave the
// result in the lowest operand's slot; the first handler to return false ends the run with its
// message in error_. Assignments write straight into the caller's record, so those made before a
// failure remain. Conversions to whole numbers go through ToInt32, which cuts toward zero, turns
// NaN into 0 and clamps what does not fit, because a plain cast of such a value is undefined.
int32_t ToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

namespace {

constexpr int kSlots = 64;  // values alive at once in one evaluation

// One value (of one element in this language). A STRING's text is either its own or a
// NUL-terminated text that outlives the run (a literal of the program, a line); a line
// reference keeps its line number in d.
struct TVAL {
  int32_t type = kNone;
  int32_t form = kPlain;
  int32_t l = 0;
  double d = 0;
  const char* text = nullptr;
  bool owned = false;
  std::string own;
};

// A view of a value's text. p is NUL-terminated as well as counted, which the strstr, strtod and
// TSL_strcmpi calls rely on.
struct Text {
  const char* p;
  size_t n;
};

class Evaluator {
 public:
  // The evaluator is reused, so the counters are reset first; the slots keep old contents,
  // including pointers into earlier programs, which are out of reach once sp_ is 0.
  bool Run(const Program& prog, const Context& ctx, long* value, std::string* error) {
    prog_ = &prog;
    ctx_ = &ctx;
    sp_ = 0;
    retained_ = 0;
    error_ = error;
    for (const Instr& in : prog.code)
      if (!Step(in)) return false;
    *value = sp_ > 0 && slots_[sp_ - 1].type == kLong ? slots_[sp_ - 1].l : 0;
    return true;
  }

 private:
  // Returns false so that a handler can report and leave in one statement.
  bool Fail(std::string message) {
    *error_ = CutMessage(std::move(message));
    return false;
  }

  static bool IsNumber(const TVAL& v) { return v.type == kLong || v.type == kDouble; }
  static double Num(const TVAL& v) { return v.type == kLong ? v.l : v.d; }

  const char* LineText(double lineNo) const {
    const int32_t n = ToInt32(lineNo);
    if (n < 1 || n > ctx_->lineCount || ctx_->lines == nullptr) return "";
    const char* line = ctx_->lines[n - 1];
    return line != nullptr ? line : "";
  }

  // Expects a STRING. The line reference is tested first because such a value has neither text nor
  // own set. The result points into the value or the lines, so it must be used before the value is
  // overwritten.
  Text TextOf(const TVAL& v) const {
    if (v.form == kLineRef) {
      const char* p = LineText(v.d);
      return {p, std::strlen(p)};
    }
    if (v.owned) return {v.own.c_str(), v.own.size()};
    return {v.text, std::strlen(v.text)};
  }

  // A new value on top; false (with the message) when the table is full.
  TVAL* Push() {
    // Values already assigned or used by a CASE branch count against the limit too. With 64 of
    // them retained, even an empty stack has no room.
    if (sp_ + retained_ >= kSlots) {
      Fail("Error: More than 64 values in one evaluation!");
      return nullptr;
    }
    TVAL& v = slots_[sp_++];
    // The slot still carries its last value. form and owned are reset here; the caller sets type
    // and the matching data.
    v.form = kPlain;
    v.owned = false;
    return &v;
  }

  static void SetLong(TVAL& v, int32_t x) {
    v.type = kLong;
    v.form = kComputed;
    v.owned = false;
    v.l = x;
  }
  static void SetDouble(TVAL& v, double x) {
    v.type = kDouble;
    v.form = kComputed;
    v.owned = false;
    v.d = x;
  }
  // The text is built in scratch_ and then becomes the value's own.
  void SetOwnedFromScratch(TVAL& v) {
    v.type = kString;
    v.form = kComputed;
    v.owned = true;
    // Swapping hands the slot's former buffer to scratch_ for reuse. Handlers build in scratch_
    // first because their source text may lie in this very slot's own.
    v.own.swap(scratch_);
  }

  bool Step(const Instr& in) {
    switch (in.op) {
      case Op::kNumber: {
        TVAL* v = Push();
        if (v == nullptr) return false;
        v->type = kDouble;
        v->d = in.number;
        return true;
      }
      case Op::kLiteral: {
        TVAL* v = Push();
        if (v == nullptr) return false;
        v->type = kString;
        // Borrowed, not copied: the program outlives the run.
        v->text = prog_->strings[static_cast<size_t>(in.arg)].c_str();
        return true;
      }
      case Op::kVariable: return Variable(static_cast<Var>(in.arg));
      case Op::kOr: case Op::kAnd: return AndOr(in.op == Op::kAnd);
      case Op::kEq: case Op::kNe: case Op::kLt: case Op::kLe: case Op::kGt: case Op::kGe:
      case Op::kLike: case Op::kNotLike: case Op::kContains: case Op::kNotContains:
        return Compare(in.op);
      case Op::kConcat: return Concat();
      case Op::kAdd: return Compute('+');
      case Op::kSub: return Compute('-');
      case Op::kMul: return Compute('*');
      case Op::kDiv: return Compute('/');
      case Op::kInNumbers: case Op::kNotInNumbers: return InNumbers(in);
      case Op::kInStrings: case Op::kNotInStrings: return InStrings(in);
      case Op::kNegate: return Negate();
      case Op::kNot: return Not();
      // A unary plus leaves its operand as it is, whatever its type.
      case Op::kPlus: return true;
      case Op::kLtrim: case Op::kRtrim: case Op::kUpper: case Op::kLower: return StringFunction(in.op);
      case Op::kStrlen: return Strlen();
      case Op::kNumeric: return Numeric();
      case Op::kInteger: return Integer();
      case Op::kAscii: return Ascii();
      case Op::kGetToken: return GetToken();
      case Op::kLocate: return Locate();
      case Op::kSubstr: return Substr();
      case Op::kAssign: return Assign(static_cast<Var>(in.arg));
      case Op::kCaseBegin:
        // selected_ starts without a type, so a CASE in which nothing is chosen ends with a kNone
        // value.
        noneHeld_ = true;
        holds_ = false;
        selected_.type = kNone;
        return true;
      case Op::kWhen: return When();
      case Op::kThen: case Op::kElse: return Branch(in.op == Op::kThen);
      case Op::kCaseEnd: return CaseEnd();
      // The message is part of the program, so a kept program gives the same error on each run
      // that gets this far. Instructions before this one have already taken effect.
      case Op::kFail: return Fail(prog_->strings[static_cast<size_t>(in.arg)]);
      case Op::kOverflow:
        ReportOverflow(in.line, in.column);
        return Fail(prog_->strings[static_cast<size_t>(in.arg)]);
    }
    return Fail("Error: Unknown operation!");
  }

  // Bounded by the field's size, so a field that fills all 128 bytes without a terminator is still
  // read correctly.
  static std::string_view Field(const char (&f)[128]) { return {f, strnlen(f, sizeof f)}; }

  bool Variable(Var var) {
    TVAL* v = Push();
    if (v == nullptr) return false;
    switch (var) {
      case Var::kExitStatus: v->type = kDouble; v->d = static_cast<double>(ctx_->exitStatus); break;
      case Var::kLine: case Var::kLastLine: case Var::kFirstLine:
        v->type = kString;
        // Holds the line number and not the text, so that arithmetic can still move it to another
        // line before the text is fetched.
        v->form = kLineRef;
        v->d = var == Var::kLine ? static_cast<double>(ctx_->lineNo)
                                 : var == Var::kLastLine ? static_cast<double>(ctx_->lineCount) : 1.0;
        break;
      case Var::kLineNo: v->type = kLong; v->l = Saturate(ctx_->lineNo); break;
      case Var::kLastLineNo: v->type = kLong; v->l = Saturate(ctx_->lineCount); break;
      case Var::kFirstLineNo: v->type = kLong; v->l = 1; break;
      case Var::kResultNum1: v->type = kDouble; v->d = ctx_->script->RESULTNUM1; break;
      case Var::kResultNum2: v->type = kDouble; v->d = ctx_->script->RESULTNUM2; break;
      default: {
        const std::string_view f = var == Var::kResultStr1   ? Field(ctx_->script->RESULTSTR1)
                                   : var == Var::kResultStr2 ? Field(ctx_->script->RESULTSTR2)
                                   : var == Var::kErrorCode  ? Field(ctx_->log->ERRORCODE)
                                   : var == Var::kErrorLevel ? Field(ctx_->log->ERRORLEVEL)
                                                             : Field(ctx_->log->ERRORTEXT);
        v->type = kString;
        // Copied out of the record: the copy is terminated even if the field is not, and assigning
        // a field to itself does not copy between overlapping bytes.
        v->owned = true;
        v->own.assign(f);
      }
    }
    return true;
  }

  static int32_t Saturate(long x) {
    return x > INT32_MAX ? INT32_MAX : x < INT32_MIN ? INT32_MIN : static_cast<int32_t>(x);
  }

  // The two operands of a binary operation: a below b; the result replaces a.
  TVAL& A() { return slots_[sp_ - 2]; }
  // For a unary operation this is the operand, and the result replaces it without moving sp_.
  TVAL& B() { return slots_[sp_ - 1]; }

  // Both sides have been computed by now, so there is no short circuit: an error in the right
  // operand fails the run even if the left one settles the answer.
  bool AndOr(bool isAnd) {
    TVAL &a = A(), &b = B();
    if (!IsNumber(a)) return Fail("Error: Invalid type passed to AND!");
    if (!IsNumber(b)) return Fail("Error: Type Incompatibility in AND!");
    const bool x = Num(a) != 0, y = Num(b) != 0;
    SetLong(a, (isAnd ? x && y : x || y) ? 1 : 0);
    --sp_;
    return true;
  }

  bool Compare(Op op) {
    TVAL &a = A(), &b = B();
    bool r = false;
    // LONG and DOUBLE mix freely, since both are compared as doubles. A number against a string is
    // an error, not a conversion.
    if (IsNumber(a) && IsNumber(b)) {
      const double x = Num(a), y = Num(b);
      switch (op) {
        case Op::kEq: case Op::kLike: r = x == y; break;
        case Op::kNe: case Op::kNotLike: r = x != y; break;
        case Op::kLt: r = x < y; break;
        case Op::kLe: r = x <= y; break;
        case Op::kGt: r = x > y; break;
        case Op::kGe: r = x >= y; break;
        default: r = false; break;  // CONTAINS and NOT CONTAINS
      }
    } else if (a.type == kString && b.type == kString) {
      const Text x = TextOf(a), y = TextOf(b);
      switch (op) {
        case Op::kLike: r = Like(x, y); break;
        case Op::kNotLike: r = !Like(x, y); break;
        // CONTAINS distinguishes upper and lower case, unlike LIKE, and an empty right side is
        // found in any text.
        case Op::kContains: r = std::strstr(x.p, y.p) != nullptr; break;
        case Op::kNotContains: r = std::strstr(x.p, y.p) == nullptr; break;
        default: {
          const int c = TSL_strcmpi(x.p, y.p);
          r = op == Op::kEq ? c == 0 : op == Op::kNe ? c != 0 : op == Op::kLt ? c < 0
            : op == Op::kLe ? c <= 0 : op == Op::kGt ? c > 0 : c >= 0;
        }
      }
    } else {
      return Fail("Error: Type Incompatibility!");
    }
    SetLong(a, r ? 1 : 0);
    --sp_;
    return true;
  }

  bool Like(const Text& text, const Text& pattern) {
    like_.SetPattern(pattern.p, pattern.n);
    return like_.Matches(text.p, text.n);
  }

  bool Concat() {
    TVAL &a = A(), &b = B();
    if (a.type != kString) return Fail("Error: Concat(||) first parm must be string!");
    if (b.type != kString) return Fail("Error: Concat(||) 2nd parm must be string!");
    const Text x = TextOf(a), y = TextOf(b);
    scratch_.assign(x.p, x.n);
    scratch_.append(y.p, y.n);
    SetOwnedFromScratch(a);
    --sp_;
    return true;
  }

  static double Apply(char op, double x, double y) {
    switch (op) {
      case '+': return x + y;
      case '-': return x - y;
      case '*': return x * y;
      // Division by zero yields 0 instead of an error or an infinity.
      default: return y == 0 ? 0 : x / y;
    }
  }

  bool Compute(char op) {
    TVAL &a = A(), &b = B();
    if (a.form == kLineRef && IsNumber(b)) {
      // LINE + 1 is the next line.
      a.d = Apply(op, a.d, Num(b));
    } else if (IsNumber(a) && IsNumber(b)) {
      // The result is a DOUBLE even for two LONGs, so a condition text of just LINENO + 1 answers
      // 0, while LINENO + 1 > 3 ends in a LONG 0 or 1.
      SetDouble(a, Apply(op, Num(a), Num(b)));
    } else {
      return Fail(std::string("Error: Non-Numeric type with operator '") + op + "' !");
    }
    --sp_;
    return true;
  }

  bool InNumbers(const Instr& in) {
    TVAL& v = B();
    if (!IsNumber(v)) return Fail("Invalid: Must compare a numeric to a number list");
    const double x = Num(v);
    bool found = false;
    for (double y : prog_->numberLists[static_cast<size_t>(in.arg)]) found = found || x == y;
    // The inequality flips the answer for the NOT form: found gives 1 for IN and 0 for NOT IN.
    SetLong(v, found != (in.op == Op::kNotInNumbers) ? 1 : 0);
    return true;
  }

  bool InStrings(const Instr& in) {
    TVAL& v = B();
    if (v.type != kString) return Fail("Invalid: Must compare a string to a string list");
    const Text x = TextOf(v);
    bool found = false;
    // The test is containment, not equality: LINE IN ('err', 'warn') holds for the line "no
    // errors". Case matters.
    for (const std::string& s : prog_->stringLists[static_cast<size_t>(in.arg)])
      found = found || std::strstr(x.p, s.c_str()) != nullptr;
    SetLong(v, found != (in.op == Op::kNotInStrings) ? 1 : 0);
    return true;
  }

  bool Negate() {
    TVAL& v = B();
    if (!IsNumber(v)) return Fail("Invalid: Changing sign on non-numeric data!");
    // The negative of INT32_MIN does not fit in 32 bits, so it becomes INT32_MAX.
    if (v.type == kLong) SetLong(v, v.l == INT32_MIN ? INT32_MAX : -v.l);
    else SetDouble(v, -v.d);
    return true;
  }

  bool Not() {
    TVAL& v = B();
    if (!IsNumber(v)) return Fail("Invalid: Changing TRUE/FALSE on non-numeric data!");
    if (v.type == kLong) SetLong(v, v.l == 0 ? 1 : 0);
    else SetDouble(v, v.d == 0.0 ? 1.0 : 0.0);
    return true;
  }

  bool StringFunction(Op op) {
    TVAL& v = B();
    if (v.type != kString) {
      return Fail(op == Op::kLtrim   ? "Error: LTrim parm must be string!"
                  : op == Op::kRtrim ? "Error: RTrim parm must be string!"
                  : op == Op::kUpper ? "Error: Upper parm must be string!"
                                     : "Error: Lower parm must be string!");
    }
    const Text t = TextOf(v);
    size_t first = 0, last = t.n;
    // Blanks alone are trimmed; tabs and line ends stay.
    if (op == Op::kLtrim) while (first < last && t.p[first] == ' ') ++first;
    if (op == Op::kRtrim) while (last > first && t.p[last - 1] == ' ') --last;
    scratch_.assign(t.p + first, last - first);
    if (op == Op::kUpper) TSL_StrUp(scratch_.data());
    if (op == Op::kLower) TSL_StrDown(scratch_.data());
    SetOwnedFromScratch(v);
    return true;
  }

  bool Strlen() {
    TVAL& v = B();
    if (v.type != kString) return Fail("Error: Strlen parm must be string!");
    SetLong(v, Saturate(static_cast<long>(TextOf(v).n)));
    return true;
  }

  bool Numeric() {
    TVAL& v = B();
    if (v.type != kString) return Fail("Error: Numeric parm must be string!");
    // Reads as much of a number as the text begins with: "12abc" gives 12, and a text without one
    // gives 0.
    SetDouble(v, std::strtod(TextOf(v).p, nullptr));
    return true;
  }

  bool Integer() {
    TVAL& v = B();
    if (!IsNumber(v)) return Fail("Error: Integer parm must be numeric!");
    SetLong(v, v.type == kLong ? v.l : ToInt32(v.d));
    return true;
  }

  bool Ascii() {
    TVAL& v = B();
    if (!IsNumber(v)) return Fail("Error: ASCII parm must be numeric!");
    if (v.type == kLong) {
      scratch_ = std::to_string(v.l);
    } else {
      // The text of a double is not bounded: size it first.
      const int n = std::snprintf(nullptr, 0, "%.4f", v.d);
      // One byte more than the length, for the terminator that snprintf writes. The resize below
      // then drops it together with whatever TSL_StripZeroes cut off.
      scratch_.assign(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
      std::snprintf(scratch_.data(), scratch_.size(), "%.4f", v.d);
      TSL_StripZeroes(scratch_.data());
      scratch_.resize(std::strlen(scratch_.c_str()));
    }
    SetOwnedFromScratch(v);
    return true;
  }

  // The three operands of a function: a, b and c from the bottom; the result replaces a.
  TVAL& Arg(int i, int of) { return slots_[sp_ - static_cast<size_t>(of - i)]; }

  bool GetToken() {
    TVAL &s = Arg(0, 3), &sep = Arg(1, 3), &n = Arg(2, 3);
    if (s.type != kString) return Fail("Error: GetToken first parm must be string!");
    if (sep.type != kString) return Fail("Error: GetToken 2nd parm must be string!");
    if (!IsNumber(n)) return Fail("Error: GetToken 3rd parm must be numeric!");
    // Tokens are counted from 1 in the language and from 0 here.
    const int32_t index = ToInt32(Num(n) - 1);
    const Text t = TextOf(s), d = TextOf(sep);
    // Each character of the second argument is a delimiter by itself; it is not matched as one
    // string.
    auto delimiter = [&](char c) { return std::memchr(d.p, c, d.n) != nullptr; };
    size_t at = 0, begin = 0, end = 0;
    // Runs of delimiters part the tokens; any index below 1 is the first. The walk ends
    // with the text, however large the index.
    for (int32_t k = 0; k <= (index < 0 ? 0 : index); ++k) {
      while (at < t.n && delimiter(t.p[at])) ++at;
      // For GETTOKEN('a,,b', ',', 2) the first round finds "a"; the second skips both commas and
      // finds "b". When the text runs out, begin equals end and the result is empty.
      begin = at;
      while (at < t.n && !delimiter(t.p[at])) ++at;
      end = at;
      if (begin == end) break;
    }
    scratch_.assign(t.p + begin, end - begin);
    SetOwnedFromScratch(s);
    sp_ -= 2;
    return true;
  }

  bool Locate() {
    TVAL &s = Arg(0, 2), &x = Arg(1, 2);
    if (s.type != kString) return Fail("Error: Locate first parm must be string!");
    if (x.type != kString) return Fail("Error: Locate 2nd parm must be string!");
    const Text t = TextOf(s), part = TextOf(x);
    // An empty search text answers 0; strstr alone would report it at the first position.
    // Otherwise the position counts from 1, so LOCATE('abc', 'c') is 3.
    const char* at = t.n > 0 && part.n > 0 ? std::strstr(t.p, part.p) : nullptr;
    SetLong(s, at != nullptr ? Saturate(at - t.p + 1) : 0);
    --sp_;
    return true;
  }

  bool Substr() {
    TVAL &s = Arg(0, 3), &start = Arg(1, 3), &length = Arg(2, 3);
    if (s.type != kString) return Fail("Error: Substr first parm must be string!");
    if (!IsNumber(start)) return Fail("Error: Substr 2nd parm must be numeric!");
    if (!IsNumber(length)) return Fail("Error: Substr 3rd parm must be numeric!");
    const Text t = TextOf(s);
    const int64_t from = ToInt32(Num(start)), count = ToInt32(Num(length));
    if (from < 1 || from > static_cast<int64_t>(t.n) || count < 1) {
      scratch_.clear();
    } else {
      // The characters left from the start position. SUBSTR('abcdef', 3, 10) has 6 - 2 = 4 left,
      // so the count of 10 is cut and the result is "cdef".
      const size_t rest = t.n - static_cast<size_t>(from - 1);
      scratch_.assign(t.p + (from - 1), static_cast<size_t>(count) < rest ? static_cast<size_t>(count) : rest);
    }
    SetOwnedFromScratch(s);
    sp_ -= 2;
    return true;
  }

  // A text field of a result record (128 bytes): cut to 127 characters.
  static void CopyField(char* field, const Text& t) {
    const size_t n = t.n < 127 ? t.n : 127;
    std::memcpy(field, t.p, n);
    field[n] = '\0';
  }

  bool Assign(Var var) {
    // Popping only lowers sp_. The slot's contents stay readable, as nothing is pushed before this
    // method is done with them.
    TVAL& v = slots_[--sp_];
    // The field keeps the value it had before the statement.
    if (v.type == kNone) return true;  // a CASE that selected nothing
    ++retained_;                      // the value stays until the evaluation ends
    const char* name = "";
    char* text = nullptr;
    double* number = nullptr;
    switch (var) {
      case Var::kResultStr1: name = "RESULTSTR1"; text = ctx_->script->RESULTSTR1; break;
      case Var::kResultStr2: name = "RESULTSTR2"; text = ctx_->script->RESULTSTR2; break;
      case Var::kResultNum1: name = "RESULTNUM1"; number = &ctx_->script->RESULTNUM1; break;
      case Var::kResultNum2: name = "RESULTNUM2"; number = &ctx_->script->RESULTNUM2; break;
      case Var::kErrorCode: name = "ERRORCODE"; text = ctx_->log->ERRORCODE; break;
      case Var::kErrorLevel: name = "ERRORLEVEL"; text = ctx_->log->ERRORLEVEL; break;
      default: name = "ERRORTEXT"; text = ctx_->log->ERRORTEXT; break;
    }
    if (text != nullptr) {
      if (v.type != kString) return Fail(std::string("Invalid: ") + name + " must be set to a string value");
      CopyField(text, TextOf(v));
      return true;
    }
    if (!IsNumber(v)) return Fail(std::string("Invalid: ") + name + " must be set to a numeric value");
    *number = Num(v);
    return true;
  }

  bool When() {
    TVAL& v = slots_[--sp_];
    if (!IsNumber(v)) return Fail("Invalid: When result must be numeric");
    // The value has to be 1, not merely nonzero: 2 does not hold, while a DOUBLE of 1.9 is cut to
    // 1 and does.
    holds_ = (v.type == kLong ? v.l : ToInt32(v.d)) == 1;
    if (holds_) noneHeld_ = false;
    return true;
  }

  // Copies field by field so that own is copied just when it is in use.
  void Select(const TVAL& v) {
    selected_.type = v.type;
    selected_.form = v.form;
    selected_.l = v.l;
    selected_.d = v.d;
    selected_.text = v.text;
    selected_.owned = v.owned;
    if (v.owned) selected_.own = v.own;
  }

  bool Branch(bool isThen) {
    const TVAL& v = slots_[--sp_];
    // Counted whether or not the branch is chosen: a CASE with two WHENs and an ELSE retains 3
    // values.
    ++retained_;
    // A THEN looks at its own WHEN, so a later one that holds replaces an earlier pick. ELSE
    // applies when no WHEN has held.
    if (isThen ? holds_ : noneHeld_) Select(v);
    return true;
  }

  // The selected value goes back on the stack for the assignment (it was counted already).
  bool CaseEnd() {
    // A selected value gives back the place its branch took, so the sum does not grow. A kNone
    // value has no such place and needs a free one.
    if (sp_ + retained_ >= kSlots && selected_.type == kNone) return Fail("Error: More than 64 values in one evaluation!");
    TVAL& v = slots_[sp_++];
    if (selected_.type != kNone) --retained_;
    v.type = selected_.type;
    v.form = selected_.form;
    v.l = selected_.l;
    v.d = selected_.d;
    v.text = selected_.text;
    v.owned = selected_.owned;
    if (selected_.owned) v.own = selected_.own;
    return true;
  }

  const Program* prog_ = nullptr;
  const Context* ctx_ = nullptr;
  std::string* error_ = nullptr;
  TVAL slots_[kSlots];
  size_t sp_ = 0;
  // A count only, not a range of slots: the slots themselves are used again by later pushes.
  size_t retained_ = 0;
  std::string scratch_;
  CaseBlindLike like_;
  bool noneHeld_ = true;
  bool holds_ = false;
  TVAL selected_;
};

}  // namespace

bool Run(const Program& program, const Context& context, long* value, std::string* error) {
  // One evaluator per thread, so its string buffers and slots are reused from line to line without
  // a lock.
  thread_local Evaluator evaluator;
  return evaluator.Run(program, context, value, error);
}

}  // namespace nuvlang::lineexpr
