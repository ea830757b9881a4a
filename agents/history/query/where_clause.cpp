// The WHERE clause: compiled once into a postfix program, which runs on every row, and a
// preprocessed text, from which the time range is read.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "expression_text.h"
#include "query_internal.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace tquery {

namespace {

constexpr long kLocNoProgram = 22160200, kLocCompile = 22160500;

// Compile-time types.
constexpr int kString = 200, kInteger = 300, kReal = 400, kBoolean = 500, kUnknown = 0;

struct CompileStop {
  std::string text;
};

const char* OperatorText(int32_t op) {
  switch (op) {
    case kEq:
      return "=";
    case kNe:
      return "!=";
    case kLt:
      return "<";
    case kLe:
      return "<=";
    case kGt:
      return ">";
    case kGe:
      return ">=";
    case kAnd:
      return "&";
    case kOr:
      return "|";
    case kLike:
      return " LIKE ";
    case kNotLike:
      return " NOT LIKE ";
    case kContains:
      return " CONTAINS ";
    case kNotContains:
      return " NOT CONTAINS ";
    case kPlus:
      return "+";
    case kMinus:
      return "-";
    case kTimes:
      return "*";
    case kDivide:
      return "/";
    case kIn:
      return "IN";
    case kNotIn:
      return "NOT IN";
    default:
      return "";
  }
}

// The name of an operator in the type errors.
const char* OperatorName(int32_t op) {
  switch (op) {
    case kAnd:
      return "AND";
    case kOr:
      return "OR";
    case kContains:
      return "CONTAINS";
    case kNotContains:
      return "NOT CONTAINS";
    default:
      return OperatorText(op);
  }
}

class WhereCompiler {
 public:
  WhereCompiler(QueryObject* o, const std::string& text) : o_(o), in_(text), prog_(o->select->where) {}

  void Run() {
    Skip();
    Or();
    if (pos_ < in_.size()) Syntax(nullptr);
    CheckEvaluation();
  }

  std::string text;  // the preprocessed text

 private:
  QueryObject* o_;
  const std::string& in_;
  WhereProgram& prog_;
  size_t pos_ = 0;
  std::string last_;  // the text of the token read last

  [[noreturn]] void Stop(const std::string& t) { throw CompileStop{t}; }
  [[noreturn]] void Syntax(const char* missing) { Stop(SyntaxError(in_, pos_, missing)); }
  char Cur() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }
  void Skip() {
    while (Cur() == ' ' || Cur() == '\t' || Cur() == '\n' || Cur() == '\r') ++pos_;
  }
  void Put(const std::string& t) {
    text += t;
    if (text.size() > kMaxWhereText)
      Stop("WHERE clause too long: its preprocessed form exceeds " + std::to_string(kMaxWhereText) + " characters");
  }
  static bool WordChar(char c) { return IsNameStart(c) || IsDigitChar(c); }

  // A keyword (any case) with the word-character check; consumed when it matches.
  bool Word(const char* w) {
    const size_t n = std::strlen(w);
    if (in_.size() - pos_ < n || strncasecmp(in_.c_str() + pos_, w, n) != 0) return false;
    if (pos_ + n < in_.size() && WordChar(in_[pos_ + n])) return false;
    pos_ += n;
    Skip();
    return true;
  }
  // NOT followed by a second keyword.
  bool NotWord(const char* w) {
    const size_t save = pos_;
    if (!Word("NOT")) return false;
    if (Word(w)) return true;
    pos_ = save;
    return false;
  }
  bool Sym(const char* s) {
    const size_t n = std::strlen(s);
    if (in_.compare(pos_, n, s) != 0) return false;
    pos_ += n;
    Skip();
    return true;
  }

  void AddEntry(const TQRYVAR& v, std::unique_ptr<TQRYCONST> data, bool isOperator, bool binary) {
    if (prog_.entries.size() >= kMaxWhereEntries)
      Stop("WHERE clause too long: more than " + std::to_string(kMaxWhereEntries) + " program entries");
    prog_.entries.push_back(WhereEntry{v, std::move(data), isOperator, binary});
  }
  void AddOperator(int32_t op, bool binary = true) {
    TQRYVAR v;
    v.kind = TQRYVAR::kLong;
    v.l = op;
    AddEntry(v, nullptr, true, binary);
  }

  // The type of a binary operator's result, or a type error.
  int Combine(int32_t op, int a, int b) {
    if (op == kAnd || op == kOr) {
      if (a != b) Stop(std::string("One or both operands of operator ") + OperatorName(op) + " are not of boolean type.");
      return kBoolean;
    }
    if (op == kContains || op == kNotContains) {
      if (a != kString || b != kString)
        Stop(std::string("Both operands on operator ") + OperatorName(op) + " must be strings.");
      return kBoolean;
    }
    if (op < 1 || op > 16) Stop("Could not determine result type of operator " + std::to_string(op) + ".");
    if (a != b && (a == kInteger || a == kReal) && (b == kInteger || b == kReal)) a = b = kReal;
    int common = a;
    if (a == kUnknown || b == kUnknown) {
      common = kUnknown;
    } else if (a != b) {
      Stop("Type mismatch near '" + last_ + "'");
    }
    if (op <= kGe || op == kLike || op == kNotLike) return common == kUnknown ? kUnknown : kBoolean;
    return common;
  }

  int Or() {
    int t = And();
    for (;;) {
      int32_t op = 0;
      if (Word("OR") || Sym("|")) op = kOr;
      if (op == 0) return t;
      Put(OperatorText(op));
      last_ = "OR";
      const int r = And();
      t = Combine(op, t, r);
      AddOperator(op);
    }
  }
  int And() {
    int t = Equality();
    for (;;) {
      int32_t op = 0;
      if (Word("AND") || Sym("&")) op = kAnd;
      if (op == 0) return t;
      Put(OperatorText(op));
      last_ = "AND";
      const int r = Equality();
      t = Combine(op, t, r);
      AddOperator(op);
    }
  }
  int Equality() {
    int t = Relational();
    for (;;) {
      int32_t op = 0;
      if (Sym("!=") || Sym("<>")) {
        op = kNe;
      } else if (Sym("=")) {
        op = kEq;
      } else if (NotWord("LIKE")) {
        op = kNotLike;
      } else if (NotWord("CONTAINS")) {
        op = kNotContains;
      } else if (NotWord("IN")) {
        op = kNotIn;
      } else if (Word("LIKE")) {
        op = kLike;
      } else if (Word("CONTAINS")) {
        op = kContains;
      } else if (Word("IN")) {
        op = kIn;
      }
      if (op == 0) return t;
      Put(OperatorText(op));
      if (op == kIn || op == kNotIn) {
        t = List(op, t);
        continue;
      }
      last_ = OperatorName(op);
      const int r = Relational();
      t = Combine(op, t, r);
      AddOperator(op);
    }
  }
  int List(int32_t op, int left) {
    if (!Sym("(")) Syntax("'('");
    Put("(");
    TQRYVAR v;
    v.kind = TQRYVAR::kList;
    auto data = std::make_unique<TQRYCONST>();
    v.list = data.get();
    const char c = Cur();
    if (c == '\'' || c == '"') {
      v.elementKind = 1;
      for (;;) {
        const std::string s = StringToken();
        data->strings.push_back(s);
        Put("'" + s + "'");
        if (!Sym(",")) break;
        Put(",");
      }
      if (left != kString) Stop("Type mismatch near '" + last_ + "'");
    } else {
      v.elementKind = 3;
      for (;;) {
        const std::string n = NumberToken();
        if (data->numbers.size() >= kMaxListNumbers)
          Stop("Too many numbers in a list: at most " + std::to_string(kMaxListNumbers));
        data->numbers.push_back(std::strtod(n.c_str(), nullptr));
        Put(n);
        if (!Sym(",")) break;
        Put(",");
      }
      if (left != kInteger && left != kReal) Stop("Type mismatch near '" + last_ + "'");
    }
    if (!Sym(")")) Syntax("')'");
    Put(")");
    AddEntry(v, std::move(data), false, false);
    AddOperator(op);
    return kBoolean;
  }
  int Relational() {
    int t = Additive();
    for (;;) {
      int32_t op = 0;
      if (Sym("<=")) {
        op = kLe;
      } else if (Sym(">=")) {
        op = kGe;
      } else if (in_.compare(pos_, 2, "<>") != 0 && Sym("<")) {
        op = kLt;
      } else if (Sym(">")) {
        op = kGt;
      }
      if (op == 0) return t;
      Put(OperatorText(op));
      last_ = OperatorText(op);
      const int r = Additive();
      t = Combine(op, t, r);
      AddOperator(op);
    }
  }
  int Additive() {
    int t = Multiplicative();
    for (;;) {
      int32_t op = 0;
      if (Sym("+")) {
        op = kPlus;
      } else if (Sym("-")) {
        op = kMinus;
      }
      if (op == 0) return t;
      Put(OperatorText(op));
      last_ = OperatorText(op);
      const int r = Multiplicative();
      t = Combine(op, t, r);
      AddOperator(op);
    }
  }
  int Multiplicative() {
    int t = Factor();
    for (;;) {
      int32_t op = 0;
      if (Sym("*")) {
        op = kTimes;
      } else if (Sym("/")) {
        op = kDivide;
      }
      if (op == 0) return t;
      Put(OperatorText(op));
      last_ = OperatorText(op);
      const int r = Factor();
      t = Combine(op, t, r);
      AddOperator(op);
    }
  }

  std::string NumberToken() {
    const size_t start = pos_;
    if (!IsDigitChar(Cur()) && Cur() != '.') Syntax(nullptr);
    while (IsDigitChar(Cur()) || Cur() == '.') ++pos_;
    std::string n = in_.substr(start, pos_ - start);
    last_ = n;
    Skip();
    return n;
  }
  std::string StringToken() {
    const char q = Cur();
    if (q != '\'' && q != '"') Syntax(nullptr);
    const size_t start = ++pos_;
    while (pos_ < in_.size() && in_[pos_] != q) {
      const char c = in_[pos_];
      if (c == '\\' || c == '{' || c == '}') Syntax(nullptr);
      ++pos_;
    }
    if (pos_ >= in_.size()) Syntax(nullptr);
    std::string s = in_.substr(start, pos_ - start);
    ++pos_;
    last_ = s;
    Skip();
    return s;
  }

  int Factor() {
    const char c = Cur();
    if (c == '+' || c == '-') {
      ++pos_;
      Skip();
      Put(std::string(1, c));
      const size_t before = prog_.entries.size();
      const int t = Factor();
      if (c == '-') {
        // A constant takes its sign; anything else is negated when it runs.
        WhereEntry* e = prog_.entries.size() == before + 1 ? &prog_.entries.back() : nullptr;
        if (e != nullptr && !e->isOperator && e->value.kind == TQRYVAR::kDouble) {
          e->value.d = -e->value.d;
        } else {
          AddOperator(kNegate, false);
        }
      }
      return t;
    }
    if (c == '(') {
      ++pos_;
      Skip();
      Put("(");
      const int t = Or();
      if (!Sym(")")) Syntax("')'");
      Put(")");
      return t;
    }
    if (IsDigitChar(c) || c == '.') {
      const std::string n = NumberToken();
      TQRYVAR v;
      v.kind = TQRYVAR::kDouble;
      v.d = std::strtod(n.c_str(), nullptr);
      AddEntry(v, nullptr, false, false);
      Put(n);
      return kReal;
    }
    if (c == '\'' || c == '"') {
      const std::string s = StringToken();
      TQRYVAR v;
      v.kind = TQRYVAR::kString;
      auto data = std::make_unique<TQRYCONST>();
      data->text = s;
      v.s = data->text;
      AddEntry(v, std::move(data), false, false);
      Put("'" + s + "'");
      return kString;
    }
    if (IsNameStart(c)) {
      std::string name;
      while (pos_ < in_.size() && (IsNameStart(in_[pos_]) || IsDigitChar(in_[pos_]) || in_[pos_] == '.' ||
                                   in_[pos_] == '\\')) {
        if (in_[pos_] != '\\') name += in_[pos_];
        ++pos_;
      }
      last_ = name;
      Skip();
      if (Cur() == '(') Stop("Function " + name + " not supported");
      int32_t table = 0, column = 0;
      if (TQRY_FindColumn(o_, name, &table, &column) != 0) Stop("Column " + name + " not found");
      const int32_t ref = TQRY_AddColumnRef(o_, table, column, false);
      if (ref < 0) {
        TSL_STATUS e{};
        TSL_GetLastStatus(&e);
        Stop(e.text);
      }
      TQRYVAR v;
      v.kind = TQRYVAR::kColumn;
      v.l = ref;
      AddEntry(v, nullptr, false, false);
      Put("~" + std::to_string(ref));
      switch (TQRY_ColumnType(o_, ref)) {
        case TSL_TYPE_SHORT:
        case TSL_TYPE_LONG:
        case TSL_TYPE_TIME_T:
          return kInteger;
        case TSL_TYPE_DOUBLE:
          return kReal;
        case TSL_TYPE_STRING:
          return kString;
        default:
          return kUnknown;
      }
    }
    Syntax(nullptr);
  }

  // The evaluator holds 30 values and 10 results of operators at once: a program that
  // needs more is refused here rather than failing on every row.
  void CheckEvaluation() {
    size_t depth = 0, temps = 0;
    std::vector<bool> isTemp;
    for (const WhereEntry& e : prog_.entries) {
      if (!e.isOperator) {
        isTemp.push_back(false);
      } else if (e.binary) {
        if (isTemp.size() < 2) return;  // cannot happen for a parsed clause
        for (int i = 0; i < 2; ++i) {
          if (isTemp.back()) --temps;
          isTemp.pop_back();
        }
        isTemp.push_back(true);
        ++temps;
      } else if (!isTemp.empty()) {
        if (!isTemp.back()) {
          isTemp.back() = true;
          ++temps;
        }
      }
      depth = isTemp.size();
      if (depth > kMaxEvalStack || temps > kMaxTemporaries)
        Stop("WHERE clause nested too deeply: its evaluation needs more than " + std::to_string(kMaxEvalStack) +
             " values or " + std::to_string(kMaxTemporaries) + " intermediate results");
    }
  }
};

// The current value of a column reference as a WHERE value.
int Load(const QueryObject* o, int32_t ref, TQRYVAR& v) {
  const Select& sel = *o->select;
  if (ref < 0 || static_cast<size_t>(ref) >= sel.refs.size()) return -1;
  const ColumnRef& r = sel.refs[static_cast<size_t>(ref)];
  const unsigned char* p = TQRY_ColumnValuePtr(o, ref);
  if (p == nullptr) return -1;
  switch (r.type) {
    case TSL_TYPE_LONG:
    case TSL_TYPE_TIME_T:
      v.kind = TQRYVAR::kLong;
      v.l = tsl::Load32(p, 0);
      return 0;
    case TSL_TYPE_SHORT: {
      int16_t s;
      std::memcpy(&s, p, 2);
      v.kind = TQRYVAR::kLong;
      v.l = s;
      return 0;
    }
    case TSL_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, 4);
      v.kind = TQRYVAR::kDouble;
      v.d = f;
      return 0;
    }
    case TSL_TYPE_DOUBLE:
      v.kind = TQRYVAR::kDouble;
      std::memcpy(&v.d, p, 8);
      return 0;
    case TSL_TYPE_STRING:
      v.kind = TQRYVAR::kString;
      v.s = std::string_view(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p),
                                                                          static_cast<size_t>(r.size)));
      return 0;
    default:
      return -1;
  }
}

// ASCII upper case, as the comparisons without regard to case fold.
inline unsigned char Up(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = Up(a[i]), y = Up(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

char Fold(char c) { return static_cast<char>(Up(c)); }

// SQL LIKE without regard to case: "%" any run (also none), "_" one character. A "%"
// tries every place its run may end, as SQL has it.
bool Matches(std::string_view t, std::string_view p) {
  size_t i = 0, j = 0, star = std::string_view::npos, resume = 0;
  while (i < t.size()) {
    if (j < p.size() && p[j] == '%') {
      star = j++;
      resume = i;
    } else if (j < p.size() && (p[j] == '_' || Fold(p[j]) == Fold(t[i]))) {
      ++i;
      ++j;
    } else if (star != std::string_view::npos) {
      j = star + 1;
      i = ++resume;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == '%') ++j;
  return j == p.size();
}

bool Like(std::string_view text, std::string_view pattern, bool contains) {
  if (!contains) return Matches(text, pattern);
  thread_local std::string p;
  p.assign(1, '%');
  p.append(pattern);
  p += '%';
  return Matches(text, p);
}

void SetBool(TQRYVAR& r, bool b) {
  r.kind = TQRYVAR::kBool;
  r.l = b ? 1 : 0;
}

}  // namespace

int TQRY_CompileWhere(QueryObject* o) {
  Select& sel = *o->select;
  sel.hasPreprocessed = false;
  sel.preprocessed.clear();
  WhereCompiler c(o, o->statement->whereText);
  try {
    c.Run();
  } catch (const CompileStop& e) {
    TSL_PushStatus(kLocCompile, -1, 0, "%s", e.text);
    return -1;
  }
  sel.preprocessed = c.text;
  sel.hasPreprocessed = true;
  return 0;
}

int TQRY_EvalOperator(const QueryObject* o, int32_t op, const TQRYVAR& leftIn, const TQRYVAR& rightIn,
                      TQRYVAR& result) {
  TQRYVAR lv, rv;
  const TQRYVAR* l = &leftIn;
  const TQRYVAR* r = &rightIn;
  if (l->kind == TQRYVAR::kColumn) {
    if (Load(o, static_cast<int32_t>(l->l), lv) != 0) return -1;
    l = &lv;
  }
  if (r->kind == TQRYVAR::kColumn) {
    if (Load(o, static_cast<int32_t>(r->l), rv) != 0) return -1;
    r = &rv;
  }
  if (op == kNegate) {
    if (l->kind == TQRYVAR::kLong) {
      result.kind = TQRYVAR::kLong;
      result.l = -l->l;
    } else if (l->kind == TQRYVAR::kDouble) {
      result.kind = TQRYVAR::kDouble;
      result.d = -l->d;
    } else {
      return -1;
    }
    return 0;
  }
  if (op == kIn || op == kNotIn) {
    if (r->kind != TQRYVAR::kList || r->list == nullptr) return -1;
    bool found = false;
    if (l->kind == TQRYVAR::kString && r->elementKind == 1) {
      for (const std::string& s : r->list->strings) found = found || CompareText(l->s, s) == 0;
    } else if ((l->kind == TQRYVAR::kLong || l->kind == TQRYVAR::kDouble) && r->elementKind == 3) {
      const double x = l->kind == TQRYVAR::kLong ? static_cast<double>(l->l) : l->d;
      for (const double d : r->list->numbers) found = found || x == d;
    } else {
      return -1;
    }
    SetBool(result, op == kIn ? found : !found);
    return 0;
  }
  TQRYVAR lc, rc;
  if (l->kind != r->kind) {
    if (l->kind == TQRYVAR::kLong && r->kind == TQRYVAR::kDouble) {
      lc.kind = TQRYVAR::kDouble;
      lc.d = static_cast<double>(l->l);
      l = &lc;
    } else if (l->kind == TQRYVAR::kDouble && r->kind == TQRYVAR::kLong) {
      rc.kind = TQRYVAR::kDouble;
      rc.d = static_cast<double>(r->l);
      r = &rc;
    } else {
      return -1;
    }
  }
  const int kind = l->kind;
  // -1, 0, 1 of two values of one kind, for the comparisons.
  const auto compare = [&]() -> int {
    if (kind == TQRYVAR::kString) return CompareText(l->s, r->s);
    if (kind == TQRYVAR::kDouble) return l->d < r->d ? -1 : (l->d > r->d ? 1 : 0);
    return l->l < r->l ? -1 : (l->l > r->l ? 1 : 0);
  };
  const bool number = kind == TQRYVAR::kLong || kind == TQRYVAR::kDouble;
  const bool comparable = number || kind == TQRYVAR::kString || kind == TQRYVAR::kBool;
  switch (op) {
    case kEq:
    case kNe:
    case kLt:
    case kLe:
    case kGt:
    case kGe: {
      if (!comparable) return -1;
      if (kind == TQRYVAR::kDouble && (std::isnan(l->d) || std::isnan(r->d))) {
        SetBool(result, op == kNe);
        return 0;
      }
      const int c = compare();
      const bool b = op == kEq ? c == 0 : op == kNe ? c != 0 : op == kLt ? c < 0 : op == kLe ? c <= 0 : op == kGt ? c > 0 : c >= 0;
      SetBool(result, b);
      return 0;
    }
    case kAnd:
    case kOr:
      if (kind != TQRYVAR::kBool) return -1;
      SetBool(result, op == kAnd ? (l->l != 0 && r->l != 0) : (l->l != 0 || r->l != 0));
      return 0;
    case kLike:
    case kNotLike: {
      bool b = false;
      if (kind == TQRYVAR::kString) {
        b = Like(l->s, r->s, false);
      } else if (number) {
        b = compare() == 0;
      } else {
        return -1;
      }
      SetBool(result, op == kLike ? b : !b);
      return 0;
    }
    case kContains:
    case kNotContains: {
      if (kind != TQRYVAR::kString || r->s.size() > 2040) return -1;
      const bool b = Like(l->s, r->s, true);
      SetBool(result, op == kContains ? b : !b);
      return 0;
    }
    case kPlus:
    case kMinus:
    case kTimes:
    case kDivide:
      if (kind == TQRYVAR::kLong) {
        const int64_t a = l->l, b = r->l;
        result.kind = TQRYVAR::kLong;
        if (op == kDivide) {
          if (b == 0) return -1;
          result.l = a / b;
        } else {
          result.l = op == kPlus ? a + b : op == kMinus ? a - b : a * b;
        }
        return 0;
      }
      if (kind == TQRYVAR::kDouble) {
        result.kind = TQRYVAR::kDouble;
        if (op == kDivide) {
          if (r->d == 0) return -1;
          result.d = l->d / r->d;
        } else {
          result.d = op == kPlus ? l->d + r->d : op == kMinus ? l->d - r->d : l->d * r->d;
        }
        return 0;
      }
      return -1;
    default:
      return -1;
  }
}

int TQRY_EvalWhere(QueryObject* o) {
  if (o == nullptr || !o->select) return 0;
  const WhereProgram& prog = o->select->where;
  if (prog.entries.empty()) return 1;
  // An operator's result takes the place of its operands: the place of the stack it lands in.
  const TQRYVAR* stack[kMaxEvalStack];
  TQRYVAR temps[kMaxEvalStack];
  size_t top = 0;
  static const TQRYVAR kNone;
  for (const WhereEntry& e : prog.entries) {
    if (!e.isOperator) {
      if (top >= kMaxEvalStack) return 0;
      stack[top++] = &e.value;
      continue;
    }
    const int32_t op = static_cast<int32_t>(e.value.l);
    TQRYVAR out;
    if (!e.binary) {
      if (top < 1) return 0;
      if (TQRY_EvalOperator(o, op, *stack[top - 1], kNone, out) < 0) return 0;
      temps[top - 1] = out;
      stack[top - 1] = &temps[top - 1];
      continue;
    }
    if (top < 2) return 0;
    if (TQRY_EvalOperator(o, op, *stack[top - 2], *stack[top - 1], out) < 0) return 0;
    --top;
    temps[top - 1] = out;
    stack[top - 1] = &temps[top - 1];
  }
  if (top != 1 || stack[0]->kind != TQRYVAR::kBool) return 0;
  return stack[0]->l != 0 ? 1 : 0;
}

}  // namespace tquery
