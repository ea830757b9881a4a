// The select list: each item checked against the FROM tables' columns and typed, turned
// into its internal expression text and an output column, and evaluated on the rows with
// the arithmetic precedence and running aggregates.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "expression_text.h"
#include "query_internal.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace tquery {

namespace {

constexpr long kLocCompile = 22120010, kLocAppend = 22120020, kLocEval = 22180010;

enum class Type { kNumeric, kString, kUnknown };

struct CompileStop {
  std::string text;
};

// The column-expression compiler over one item's text (white space already removed).
class ItemCompiler {
 public:
  ItemCompiler(QueryObject* o, const std::string& text) : o_(o), in_(text) {}

  void Run() {
    if (in_ == "*") {
      if (TQRY_CreateOutputDictionary(o_) != 0) Stop("Could not enumerate '*' list");
      out = "*";
      return;
    }
    Expression();
    if (pos_ < in_.size()) Syntax(nullptr);
  }

  std::string out;
  bool aggregate = false;
  bool computed = false;
  int32_t lastReference = -1;

 private:
  QueryObject* o_;
  const std::string& in_;
  size_t pos_ = 0;
  std::string lastName_;

  [[noreturn]] void Stop(const std::string& text) { throw CompileStop{text}; }
  [[noreturn]] void Syntax(const char* missing) { Stop("VZKCOL1 " + SyntaxError(in_, pos_, missing)); }
  char Cur() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }

  static bool NameChar(char c) { return IsNameStart(c) || c == '"' || c == '\'' || IsDigitChar(c) || c == '.'; }

  Type Expression() {
    Type t = Operand();
    for (;;) {
      const char c = Cur();
      if (c != '+' && c != '-' && c != '*' && c != '/' && c != '^') return t;
      ++pos_;
      out += c;
      computed = true;
      const Type r = Operand();
      if (t == Type::kUnknown || r == Type::kUnknown) {
        t = Type::kUnknown;
      } else if (t != r) {
        Stop("Type mismatch near '" + lastName_ + "'");
      }
    }
  }

  // An aggregate function's code when one starts here (its "(" included), else 0.
  int Function(size_t* length) const {
    static const struct {
      const char* word;
      int code;
    } kFunctions[] = {{"COUNT(", 1}, {"MAX(", 2}, {"MIN(", 3}, {"AVG(", 4}, {"SUM(", 5}};
    for (const auto& f : kFunctions) {
      const size_t n = std::strlen(f.word);
      if (in_.size() - pos_ >= n && strncasecmp(in_.c_str() + pos_, f.word, n) == 0) {
        *length = n;
        return f.code;
      }
    }
    return 0;
  }

  Type Operand() {
    const char c = Cur();
    size_t n = 0;
    if (const int code = Function(&n); code != 0) {
      pos_ += n;
      out += '`' + std::to_string(code) + "(";
      computed = true;
      if (code == 1 && Cur() == '*') {
        ++pos_;
        out += "*";
      } else {
        const Type t = Expression();
        if (t != Type::kNumeric) Stop("Type mismatch near '" + lastName_ + "'");
      }
      if (Cur() != ')') Syntax("')'");
      ++pos_;
      out += ")";
      aggregate = true;
      return Type::kNumeric;
    }
    if (c == '(') {
      ++pos_;
      out += "(";
      computed = true;
      const Type t = Expression();
      if (Cur() != ')') Syntax("')'");
      ++pos_;
      out += ")";
      return t;
    }
    if (IsDigitChar(c) || c == '.') return Number();
    if (IsNameStart(c) || c == '"' || c == '\'') return Column();
    Syntax(nullptr);
  }

  Type Number() {
    const size_t start = pos_;
    while (IsDigitChar(Cur())) ++pos_;
    if (Cur() == '.') {
      ++pos_;
      while (IsDigitChar(Cur())) ++pos_;
    }
    if (pos_ - start == 1 && in_[start] == '.') {
      pos_ = start + 1;
      Syntax("digit");
    }
    const double v = std::strtod(in_.substr(start, pos_ - start).c_str(), nullptr);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%0f", v);
    out += buf;
    computed = true;
    return Type::kNumeric;
  }

  Type Column() {
    std::string name;
    while (pos_ < in_.size() && (NameChar(in_[pos_]) || in_[pos_] == '\\')) {
      if (in_[pos_] != '\\') name += in_[pos_];
      ++pos_;
    }
    lastName_ = name;
    int32_t table = 0, column = 0;
    if (TQRY_FindColumn(o_, name, &table, &column) != 0) Stop("Column " + name + " not found");
    const int32_t ref = TQRY_AddColumnRef(o_, table, column, true);
    if (ref < 0) {
      TSL_STATUS e{};
      TSL_GetLastStatus(&e);
      Stop(e.text);
    }
    lastReference = ref;
    out += "~" + std::to_string(ref);
    aggregate = false;
    if (column >= kPseudoBase) return Type::kNumeric;
    switch (TQRY_ColumnType(o_, ref)) {
      case TSL_TYPE_SHORT:
      case TSL_TYPE_LONG:
      case TSL_TYPE_DOUBLE:
      case TSL_TYPE_TIME_T:
        return Type::kNumeric;
      case TSL_TYPE_STRING:
        return Type::kString;
      default:
        return Type::kUnknown;
    }
  }
};

// The evaluator's parser: the internal text into a postfix program, with the precedence
// of + - (weakest), * /, ^ (to the right), and the unary signs.
class InternalCompiler {
 public:
  InternalCompiler(const std::string& text, std::vector<ColumnOp>& program) : in_(text), prog_(program) {}
  void Run() {
    Additive();
    if (pos_ < in_.size()) throw CompileStop{SyntaxError(in_, pos_, nullptr)};
  }

 private:
  const std::string& in_;
  std::vector<ColumnOp>& prog_;
  size_t pos_ = 0;
  char Cur() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }
  void Emit(ColumnOp::Kind k, int32_t arg = 0, double v = 0) { prog_.push_back(ColumnOp{k, arg, v}); }
  [[noreturn]] void Fail(const char* missing) { throw CompileStop{SyntaxError(in_, pos_, missing)}; }

  void Additive() {
    Multiplicative();
    while (Cur() == '+' || Cur() == '-') {
      const char c = in_[pos_++];
      Multiplicative();
      Emit(c == '+' ? ColumnOp::kAdd : ColumnOp::kSub);
    }
  }
  void Multiplicative() {
    Factor();
    while (Cur() == '*' || Cur() == '/') {
      const char c = in_[pos_++];
      Factor();
      Emit(c == '*' ? ColumnOp::kMul : ColumnOp::kDiv);
    }
  }
  void Factor() {
    Primary();
    if (Cur() == '^') {
      ++pos_;
      Factor();
      Emit(ColumnOp::kPow);
    }
  }
  int32_t Digits() {
    if (!IsDigitChar(Cur())) Fail("digit");
    int64_t v = 0;
    while (IsDigitChar(Cur())) {
      v = v * 10 + (in_[pos_++] - '0');
      if (v > 1000000) Fail(nullptr);
    }
    return static_cast<int32_t>(v);
  }
  void Primary() {
    const char c = Cur();
    if (c == '-' || c == '+') {
      ++pos_;
      Primary();
      if (c == '-') Emit(ColumnOp::kNeg);
    } else if (c == '~') {
      ++pos_;
      Emit(ColumnOp::kColumn, Digits());
    } else if (c == '`') {
      ++pos_;
      if (in_.compare(pos_, 3, "1(*") == 0 && in_.compare(pos_, 4, "1(*)") == 0) {
        pos_ += 4;
        Emit(ColumnOp::kNumber, 0, 1);
        Emit(ColumnOp::kAggregate, 1);
        return;
      }
      const int32_t code = Digits();
      if (Cur() != '(') Fail("'('");
      ++pos_;
      Additive();
      if (Cur() != ')') Fail("')'");
      ++pos_;
      Emit(ColumnOp::kAggregate, code);
    } else if (c == '(') {
      ++pos_;
      Additive();
      if (Cur() != ')') Fail("')'");
      ++pos_;
    } else if (IsDigitChar(c) || c == '.') {
      // The digits of a fraction fold from the last one back, as the text reads.
      double v = 0;
      while (IsDigitChar(Cur())) v = v * 10 + (in_[pos_++] - '0');
      if (Cur() == '.') {
        ++pos_;
        const size_t start = pos_;
        while (IsDigitChar(Cur())) ++pos_;
        double f = 0;
        for (size_t i = pos_; i > start; --i) f = (f + (in_[i - 1] - '0')) / 10;
        v += f;
      }
      Emit(ColumnOp::kNumber, 0, v);
    } else {
      Fail(nullptr);
    }
  }
};

// The running aggregates of the rows of one group, shared by every query object.
struct Accumulators {
  double value[kMaxAggregates] = {};
  size_t cursor = 0;
  int64_t rows = 0;
} g_acc;

double ReadNumber(const unsigned char* p, int32_t type, bool* ok) {
  *ok = true;
  switch (type) {
    case TSL_TYPE_SHORT: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case TSL_TYPE_LONG:
      return tsl::Load32(p, 0);
    case TSL_TYPE_FLOAT: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case TSL_TYPE_DOUBLE: {
      double v;
      std::memcpy(&v, p, 8);
      return v;
    }
    default:
      *ok = false;
      return 0;
  }
}

void PutRecord(std::vector<unsigned char>& dict, const unsigned char* record) {
  dict.insert(dict.end(), record, record + tsl::kDictColumnSize);
  tsl::Store32(dict.data(), 0, tsl::Load32(dict.data(), 0) + 1);
}

}  // namespace

void EnsureOutputDictionary(QueryObject* o) {
  if (!o->dictionary.empty()) return;
  o->dictionary.assign(tsl::kDictHeaderSize, 0);
  tsl::Store32(o->dictionary.data(), 4, 1);
  tsl::Store32(o->dictionary.data(), 8, 2);
  tsl::Store32(o->dictionary.data(), 12, 1);
}

void AppendOutputRecord(QueryObject* o, const unsigned char* record) { PutRecord(o->dictionary, record); }

int TQRY_CompileSelectList(QueryObject* o) {
  Select& sel = *o->select;
  const TQRY_STATEMENT& st = *o->statement;
  for (size_t i = 0; i < st.selectExpressions.size(); ++i) {
    const std::string& text = st.selectExpressions[i];
    const std::string& alias = st.selectAliases[i];
    ItemCompiler c(o, text);
    try {
      c.Run();
    } catch (const CompileStop& e) {
      TSL_PushStatus(kLocCompile, -1, 0, "%s", e.text);
      return -1;
    }
    EnsureOutputDictionary(o);
    if (c.out == "*") continue;
    if (c.out.size() > kMaxSelectText) {
      TSL_PushStatus(kLocCompile, -1, 0, "Select item %s is too long: its internal form exceeds %ld characters",
                     text.substr(0, 60), long(kMaxSelectText));
      return -1;
    }
    if (sel.outputs.size() >= kMaxOutputColumns) {
      TSL_PushStatus(kLocAppend, -1, 0, "Too many output columns: at most %ld", long(kMaxOutputColumns));
      return -1;
    }
    OutputColumn col;
    col.expression = c.computed;
    col.aggregate = c.aggregate;
    col.text = c.out;
    unsigned char rec[tsl::kDictColumnSize] = {};
    auto* dc = reinterpret_cast<TDICTCOL*>(rec);
    if (col.expression) {
      try {
        InternalCompiler(col.text, col.program).Run();
      } catch (const CompileStop& e) {
        TSL_PushStatus(kLocEval, -1, 0, "%s", e.text);
        return -1;
      }
      for (const ColumnOp& op : col.program) {
        if (op.kind == ColumnOp::kAggregate) ++sel.aggregateCalls;
      }
      if (static_cast<size_t>(sel.aggregateCalls) > kMaxAggregates) {
        TSL_PushStatus(kLocCompile, -1, 0, "Too many aggregate calls in the select list: at most %ld",
                       long(kMaxAggregates));
        return -1;
      }
      const std::string& name = alias.empty() ? text : alias;
      const long width = std::max<long>(12, static_cast<long>(std::min(name.size(), size_t(59))));
      TSL_SetDictCol(dc, TSL_TYPE_DOUBLE, 10, 2, 8, width, 1, 0, o->rowLength, name.c_str(), alias.c_str(), 0);
      col.size = 8;
    } else {
      col.reference = c.lastReference;
      const ColumnRef& ref = sel.refs[static_cast<size_t>(col.reference)];
      std::memcpy(rec, ref.record, sizeof rec);
      std::string label = alias;
      if (label.empty()) {
        const size_t dot = text.rfind('.');
        label = dot == std::string::npos ? text : text.substr(dot + 1);
      }
      label = label.substr(0, tsl::kColLabelSize - 1);
      std::memset(rec + tsl::kColNameOffset, 0, tsl::kColNameSize);
      std::memcpy(rec + tsl::kColNameOffset, text.data(), std::min(text.size(), tsl::kColNameSize - 1));
      std::memset(rec + tsl::kColLabelOffset, 0, tsl::kColLabelSize);
      std::memcpy(rec + tsl::kColLabelOffset, label.data(), label.size());
      tsl::Store32(rec, 16, std::max<int32_t>(tsl::ColWidth(dc), static_cast<int32_t>(label.size())));
      tsl::Store32(rec, 28, o->rowLength);
      tsl::Store32(rec, 32, 0);
      col.size = ref.size;
    }
    col.offset = o->rowLength;
    AppendOutputRecord(o, rec);
    o->rowLength += col.size;
    sel.outputs.push_back(std::move(col));
  }
  return 0;
}

void TQRY_ResetAggregates() {
  std::memset(g_acc.value, 0, sizeof g_acc.value);
  g_acc.rows = 0;
  g_acc.cursor = 0;
}

void TQRY_NextAggregateRow() {
  ++g_acc.rows;
  g_acc.cursor = 0;
}

double TQRY_Aggregate(int32_t code, double value) {
  if (code < 1 || code > 5 || g_acc.cursor >= kMaxAggregates) return value;
  double& a = g_acc.value[g_acc.cursor++];
  switch (code) {
    case 1:
      return a += 1;
    case 2:
      a = g_acc.rows == 1 ? value : std::max(a, value);
      return a;
    case 3:
      a = g_acc.rows == 1 ? value : std::min(a, value);
      return a;
    case 4:
      a += value;
      return g_acc.rows > 0 ? a / static_cast<double>(g_acc.rows) : a;
    default:
      return a += value;
  }
}

int TQRY_EvalColumn(const QueryObject* o, size_t column, double* result, const unsigned char* record) {
  const Select& sel = *o->select;
  const OutputColumn& col = sel.outputs[column];
  double stack[64];
  size_t top = 0;
  for (const ColumnOp& op : col.program) {
    switch (op.kind) {
      case ColumnOp::kColumn: {
        if (op.arg < 0 || static_cast<size_t>(op.arg) >= sel.refs.size()) {
          TSL_PushStatus(kLocEval, -1, 0, "Data Conversion Error: column ~%ld is unknown", long(op.arg));
          return -1;
        }
        const ColumnRef& ref = sel.refs[static_cast<size_t>(op.arg)];
        bool ok = false;
        const double v = ReadNumber(record + ref.offset, ref.type, &ok);
        if (!ok) {
          TSL_PushStatus(kLocEval, -1, 0, "Data Conversion Error: %s is not numeric", TQRY_ColumnName(o, op.arg));
          return -1;
        }
        stack[top++] = v;
        break;
      }
      case ColumnOp::kNumber:
        stack[top++] = op.number;
        break;
      case ColumnOp::kNeg:
        stack[top - 1] = -stack[top - 1];
        break;
      case ColumnOp::kAggregate:
        stack[top - 1] = TQRY_Aggregate(op.arg, stack[top - 1]);
        break;
      default: {
        const double b = stack[--top];
        double& a = stack[top - 1];
        switch (op.kind) {
          case ColumnOp::kAdd:
            a += b;
            break;
          case ColumnOp::kSub:
            a -= b;
            break;
          case ColumnOp::kMul:
            a *= b;
            break;
          case ColumnOp::kDiv:
            if (b == 0) {
              TSL_PushStatus(kLocEval, -1, 0, "Data Conversion Error: divide by zero");
              return -1;
            }
            a /= b;
            break;
          default:
            a = std::pow(a, b);
            break;
        }
      }
    }
    if (top >= 63) {
      TSL_PushStatus(kLocEval, -1, 0, "Data Conversion Error: expression nested too deeply");
      return -1;
    }
  }
  *result = top > 0 ? stack[top - 1] : 0;
  return 0;
}

}  // namespace tquery
