// Running a column-expression program over a table: values as row vectors, the operators
// with their type rules and messages, SUM and AVG, and the selection of rows.
#include "nuvlang/col_expr.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "col_expr_internal.h"
#include "nuvlang/engine.h"
#include "text_match.h"
#include "tmsg/filter_ops.h"
#include "tsl/bytes.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace nuvlang::colexpr {
namespace {

namespace ops = tmsg::filterops;
using ops::Rel;

constexpr long kLocation = 35250010;
constexpr size_t kSlots = 512;  // values alive at once in one evaluation
constexpr int32_t kLong = 3, kDouble = 6, kString = 11;
constexpr int32_t kPlain = 1, kColumnRef = 2, kComputed = 3;

const TDICTCOL* ColumnAt(const TDICTCOL* columns, long i) {
  return reinterpret_cast<const TDICTCOL*>(reinterpret_cast<const unsigned char*>(columns) +
                                           tsl::kDictColumnSize * static_cast<size_t>(i));
}

size_t RowLength(const TDICTCOL* columns, long count) {
  if (columns == nullptr || count <= 0) return 0;
  const TDICTCOL* last = ColumnAt(columns, count - 1);
  const int64_t n = static_cast<int64_t>(tsl::ColOffset(last)) + tsl::ColSize(last);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// One value: a plain number or text, a column of the table, or a computed vector of count
// elements (LONG in l, DOUBLE in d).
struct TVAL {
  int32_t type = kDouble;
  int32_t form = kPlain;
  int32_t column = 0;
  size_t count = 1;
  double number = 0;
  const char* text = nullptr;  // a literal of the program
  std::vector<int32_t> l;
  std::vector<double> d;
};

bool IsNumber(const TVAL& v) { return v.type == kLong || v.type == kDouble; }

struct Table {
  const unsigned char* rows;
  size_t rowCount;
  size_t rowLength;
  const TDICTCOL* columns;
  long columnCount;
};

// Element i of a numeric value as a double.
class Numbers {
 public:
  Numbers(const TVAL& v, const Table& t) {
    if (v.form == kColumnRef) {
      const TDICTCOL* c = ColumnAt(t.columns, v.column);
      base_ = t.rows + tsl::ColOffset(c);
      stride_ = t.rowLength;
      kind_ = v.type == kLong ? kCellLong : kCellDouble;
    } else if (v.form == kComputed && v.count > 1) {
      kind_ = v.type == kLong ? kLongs : kDoubles;
      longs_ = v.l.data();
      doubles_ = v.d.data();
    } else {
      kind_ = kConst;
      constant_ = v.form == kPlain ? v.number : v.type == kLong ? v.l[0] : v.d[0];
    }
  }

  double operator()(size_t i) const {
    switch (kind_) {
      case kCellLong:
        return tsl::Load32(base_ + i * stride_);
      case kCellDouble: {
        double x;
        std::memcpy(&x, base_ + i * stride_, 8);
        return x;
      }
      case kLongs: return longs_[i];
      case kDoubles: return doubles_[i];
      default: return constant_;
    }
  }

 private:
  enum Kind { kConst, kCellLong, kCellDouble, kLongs, kDoubles } kind_;
  double constant_ = 0;
  const unsigned char* base_ = nullptr;
  size_t stride_ = 0;
  const int32_t* longs_ = nullptr;
  const double* doubles_ = nullptr;
};

// Element i of a text value: a literal, or the cell's text up to its NUL within its size.
class Texts {
 public:
  Texts(const TVAL& v, const Table& t) {
    if (v.form == kColumnRef) {
      const TDICTCOL* c = ColumnAt(t.columns, v.column);
      base_ = t.rows + tsl::ColOffset(c);
      stride_ = t.rowLength;
      size_ = static_cast<size_t>(tsl::ColSize(c));
    } else {
      text_ = v.text;
      n_ = std::strlen(v.text);
    }
  }

  bool constant() const { return base_ == nullptr; }

  // A NUL-terminated text; a cell filled to its end is copied into scratch.
  const char* At(size_t i, std::string& scratch, size_t* n) const {
    if (base_ == nullptr) {
      *n = n_;
      return text_;
    }
    const char* p = reinterpret_cast<const char*>(base_ + i * stride_);
    *n = strnlen(p, size_);
    if (*n < size_) return p;
    scratch.assign(p, *n);
    return scratch.c_str();
  }

 private:
  const char* text_ = nullptr;
  size_t n_ = 0;
  const unsigned char* base_ = nullptr;
  size_t stride_ = 0;
  size_t size_ = 0;
};

class Evaluator {
 public:
  // True with the final value's selection in list, or false with the error text.
  bool Run(const Program& prog, const Table& table, int32_t* list, long* selected, std::string* error) {
    prog_ = &prog;
    t_ = &table;
    sp_ = 0;
    error_ = error;
    for (const Instr& in : prog.code)
      if (!Step(in)) return false;
    *selected = 0;
    if (sp_ == 0) return true;
    const TVAL& v = slots_[sp_ - 1];
    // Only a computed LONG selects (the same rule as a condition's bare number).
    if (v.type != kLong || v.form != kComputed) return true;
    long n = 0;
    for (size_t i = 0; i < t_->rowCount; ++i)
      if ((v.count == 1 ? v.l[0] : v.l[i]) != 0) list[n++] = static_cast<int32_t>(i);
    *selected = n;
    return true;
  }

 private:
  bool Fail(std::string message) {
    *error_ = CutMessage(std::move(message));
    return false;
  }

  TVAL* Push() {
    if (sp_ >= kSlots) {
      Fail("Error: More than 512 values in one evaluation!");
      return nullptr;
    }
    TVAL& v = slots_[sp_++];
    v.form = kPlain;
    v.count = 1;
    return &v;
  }

  TVAL& A() { return slots_[sp_ - 2]; }
  TVAL& B() { return slots_[sp_ - 1]; }

  // Elements of a result: one per row when an operand is a column, else the larger count.
  size_t Count(const TVAL& a) const { return a.form == kColumnRef ? t_->rowCount : a.count; }
  size_t Count(const TVAL& a, const TVAL& b) const {
    const size_t x = Count(a), y = Count(b);
    return x > y ? x : y;
  }

  // The result vector is built aside and then becomes the value's.
  void TakeLongs(TVAL& v, size_t n) {
    v.type = kLong;
    v.form = kComputed;
    v.count = n;
    v.l.swap(outL_);
  }
  void TakeDoubles(TVAL& v, size_t n) {
    v.type = kDouble;
    v.form = kComputed;
    v.count = n;
    v.d.swap(outD_);
  }

  bool Step(const Instr& in) {
    switch (in.op) {
      case Op::kNumber: {
        TVAL* v = Push();
        if (v == nullptr) return false;
        v->type = kDouble;
        v->number = in.number;
        return true;
      }
      case Op::kLiteral: {
        TVAL* v = Push();
        if (v == nullptr) return false;
        v->type = kString;
        v->text = prog_->strings[static_cast<size_t>(in.arg)].c_str();
        return true;
      }
      case Op::kColumn: return Column(prog_->strings[static_cast<size_t>(in.arg)]);
      case Op::kOr: case Op::kAnd: return AndOr(in.op == Op::kAnd);
      case Op::kEq: case Op::kNe: case Op::kLt: case Op::kLe: case Op::kGt: case Op::kGe:
      case Op::kLike: case Op::kNotLike: case Op::kContains: case Op::kNotContains:
        return Compare(in.op);
      case Op::kAdd: return Compute('+');
      case Op::kSub: return Compute('-');
      case Op::kMul: return Compute('*');
      case Op::kDiv: return Compute('/');
      case Op::kIn: case Op::kNotIn: return InList(in);
      case Op::kNegate: return Negate();
      case Op::kNot: return Not();
      case Op::kPlus: return true;
      case Op::kSum: case Op::kAvg: return Fold(in.op == Op::kAvg);
      case Op::kFail: return Fail(prog_->strings[static_cast<size_t>(in.arg)]);
      case Op::kOverflow:
        ReportOverflow(in.line, in.column);
        return Fail(prog_->strings[static_cast<size_t>(in.arg)]);
    }
    return Fail("Error: Unknown operation!");
  }

  bool Column(const std::string& name) {
    const long c = TCOLEXPR_findColumn(t_->columns, t_->columnCount, name.c_str());
    if (c < 0) return Fail(ops::MissingColumn(name));
    const TDICTCOL* col = ColumnAt(t_->columns, c);
    const int32_t type = tsl::ColType(col), offset = tsl::ColOffset(col), size = tsl::ColSize(col);
    // A cell must lie inside its row, and a number fill its width.
    const int32_t need = type == kLong ? 4 : type == kDouble ? 8 : 1;
    if (offset < 0 || size < need || static_cast<size_t>(offset) + static_cast<size_t>(size) > t_->rowLength)
      return Fail("Invalid: Column '" + name + "' lies outside its row");
    TVAL* v = Push();
    if (v == nullptr) return false;
    v->type = type;
    v->form = kColumnRef;
    v->column = static_cast<int32_t>(c);
    return true;
  }

  bool AndOr(bool isAnd) {
    TVAL &a = A(), &b = B();
    if (!IsNumber(a)) return Fail(ops::kAndLeftType);
    if (!IsNumber(b)) return Fail(ops::kAndRightType);
    const size_t n = Count(a, b);
    const Numbers x(a, *t_), y(b, *t_);
    outL_.resize(n);
    if (isAnd) {
      for (size_t i = 0; i < n; ++i) outL_[i] = x(i) != 0 && y(i) != 0;
    } else {
      for (size_t i = 0; i < n; ++i) outL_[i] = x(i) != 0 || y(i) != 0;
    }
    TakeLongs(a, n);
    --sp_;
    return true;
  }

  static Rel RelOf(Op op) {
    switch (op) {
      case Op::kEq: return Rel::Eq;
      case Op::kNe: return Rel::Ne;
      case Op::kLt: return Rel::Lt;
      case Op::kLe: return Rel::Le;
      case Op::kGt: return Rel::Gt;
      case Op::kGe: return Rel::Ge;
      case Op::kLike: return Rel::Like;
      case Op::kNotLike: return Rel::NotLike;
      case Op::kContains: return Rel::Contains;
      default: return Rel::NotContains;
    }
  }

  // One loop per relation, so that the relation is fixed inside it.
  template <Rel R>
  void CompareNumbers(const TVAL& a, const TVAL& b, size_t n) {
    const Numbers x(a, *t_), y(b, *t_);
    for (size_t i = 0; i < n; ++i) outL_[i] = ops::CompareNumbers(R, x(i), y(i));
  }

  bool Compare(Op op) {
    TVAL &a = A(), &b = B();
    const size_t n = Count(a, b);
    outL_.resize(n);
    if (IsNumber(a) && IsNumber(b)) {
      switch (RelOf(op)) {
        case Rel::Eq: case Rel::Like: CompareNumbers<Rel::Eq>(a, b, n); break;
        case Rel::Ne: case Rel::NotLike: CompareNumbers<Rel::Ne>(a, b, n); break;
        case Rel::Lt: CompareNumbers<Rel::Lt>(a, b, n); break;
        case Rel::Le: CompareNumbers<Rel::Le>(a, b, n); break;
        case Rel::Gt: CompareNumbers<Rel::Gt>(a, b, n); break;
        case Rel::Ge: CompareNumbers<Rel::Ge>(a, b, n); break;
        default: CompareNumbers<Rel::Contains>(a, b, n); break;
      }
    } else if (!IsNumber(a) && !IsNumber(b)) {
      CompareTexts(op, a, b, n);
    } else {
      return Fail(ops::kCompareTypes);
    }
    TakeLongs(a, n);
    --sp_;
    return true;
  }

  void CompareTexts(Op op, const TVAL& a, const TVAL& b, size_t n) {
    const Texts x(a, *t_), y(b, *t_);
    size_t xn = 0, yn = 0;
    if ((op == Op::kLike || op == Op::kNotLike) && y.constant()) {
      const char* pattern = y.At(0, scratchB_, &yn);
      like_.SetPattern(pattern, yn);
      const bool want = op == Op::kLike;
      for (size_t i = 0; i < n; ++i) {
        const char* s = x.At(i, scratchA_, &xn);
        outL_[i] = like_.Matches(s, xn) == want;
      }
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      const char* s = x.At(i, scratchA_, &xn);
      const char* p = y.At(i, scratchB_, &yn);
      bool r;
      switch (op) {
        case Op::kLike: case Op::kNotLike:
          like_.SetPattern(p, yn);
          r = like_.Matches(s, xn) == (op == Op::kLike);
          break;
        case Op::kContains: r = std::strstr(s, p) != nullptr; break;
        case Op::kNotContains: r = std::strstr(s, p) == nullptr; break;
        default: r = ops::Ordered(RelOf(op), TSL_strcmpi(s, p)); break;
      }
      outL_[i] = r;
    }
  }

  template <char Operator>
  void ComputeAll(const Numbers& x, const Numbers& y, size_t n) {
    for (size_t i = 0; i < n; ++i) outD_[i] = ops::Compute(Operator, x(i), y(i));
  }

  bool Compute(char op) {
    TVAL &a = A(), &b = B();
    if (!IsNumber(a) || !IsNumber(b)) return Fail(ops::NonNumericOperator(op));
    const size_t n = Count(a, b);
    const Numbers x(a, *t_), y(b, *t_);
    outD_.resize(n);
    switch (op) {
      case '+': ComputeAll<'+'>(x, y, n); break;
      case '-': ComputeAll<'-'>(x, y, n); break;
      case '*': ComputeAll<'*'>(x, y, n); break;
      default: ComputeAll<'/'>(x, y, n); break;
    }
    TakeDoubles(a, n);
    --sp_;
    return true;
  }

  bool InList(const Instr& in) {
    TVAL& v = B();
    if (!IsNumber(v)) return Fail("Invalid: Must compare a numeric to a number list");
    const std::vector<double>& list = prog_->numberLists[static_cast<size_t>(in.arg)];
    const bool negate = in.op == Op::kNotIn;
    const size_t n = Count(v);
    const Numbers x(v, *t_);
    outL_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const double e = x(i);
      bool found = false;
      for (double y : list) found = found || e == y;
      outL_[i] = found != negate;
    }
    TakeLongs(v, n);
    return true;
  }

  bool Negate() {
    TVAL& v = B();
    if (!IsNumber(v)) return Fail(ops::kSignType);
    if (v.form == kPlain) {
      v.number = -v.number;
    } else if (v.form == kComputed && v.type == kLong) {
      for (int32_t& x : v.l) x = x == INT32_MIN ? INT32_MAX : -x;
    } else {
      // A column becomes a DOUBLE per row.
      const size_t n = Count(v);
      const Numbers x(v, *t_);
      outD_.resize(n);
      for (size_t i = 0; i < n; ++i) outD_[i] = -x(i);
      TakeDoubles(v, n);
    }
    return true;
  }

  bool Not() {
    TVAL& v = B();
    if (!IsNumber(v)) return Fail(ops::kNotType);
    if (v.form == kPlain) {
      v.number = v.number == 0 ? 1.0 : 0.0;
    } else if (v.form == kComputed && v.type == kLong) {
      for (int32_t& x : v.l) x = x == 0;
    } else {
      const size_t n = Count(v);
      const Numbers x(v, *t_);
      outD_.resize(n);
      for (size_t i = 0; i < n; ++i) outD_[i] = x(i) == 0 ? 1.0 : 0.0;
      TakeDoubles(v, n);
    }
    return true;
  }

  bool Fold(bool average) {
    TVAL& v = B();
    if (!IsNumber(v)) return Fail(ops::kSumType);
    const size_t n = Count(v);
    const Numbers x(v, *t_);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += x(i);
    v.type = kDouble;
    v.form = kPlain;
    v.count = 1;
    v.number = average && n > 0 ? sum / static_cast<double>(n) : sum;
    return true;
  }

  const Program* prog_ = nullptr;
  const Table* t_ = nullptr;
  std::string* error_ = nullptr;
  TVAL slots_[kSlots];
  size_t sp_ = 0;
  std::vector<int32_t> outL_;
  std::vector<double> outD_;
  std::string scratchA_, scratchB_;
  CaseBlindLike like_;
};

}  // namespace
}  // namespace nuvlang::colexpr

using namespace nuvlang::colexpr;

long TCOLEXPR_findColumn(const TDICTCOL* columns, long columnCount, const char* name) {
  if (columns == nullptr || columnCount <= 0 || name == nullptr || *name == '\0') return -1;
  for (long i = 0; i < columnCount; ++i) {
    const TDICTCOL* c = ColumnAt(columns, i);
    // The name field is NUL-terminated within its 60 bytes.
    char field[tsl::kColNameSize + 1];
    std::memcpy(field, reinterpret_cast<const unsigned char*>(c) + tsl::kColNameOffset, tsl::kColNameSize);
    field[tsl::kColNameSize] = '\0';
    if (TSL_strcmpi(field, name) == 0) return i;
  }
  return -1;
}

long TCOLEXPR_columnType(const TDICTCOL* columns, long columnCount, const char* name) {
  const long c = TCOLEXPR_findColumn(columns, columnCount, name);
  return c < 0 ? -1 : tsl::ColType(ColumnAt(columns, c));
}

const unsigned char* TCOLEXPR_cellAddress(const void* rows, const TDICTCOL* columns, long columnCount, long column,
                                          long row) {
  if (rows == nullptr || column < 0 || column >= columnCount || row < 0) return nullptr;
  return static_cast<const unsigned char*>(rows) + static_cast<size_t>(row) * RowLength(columns, columnCount) +
         tsl::ColOffset(ColumnAt(columns, column));
}

long TCOLEXPR_SelectRows(const void* rows, long rowCount, const TDICTCOL* columns, long columnCount, const char* text,
                         int32_t** list) {
  if (rowCount <= 0) return 0;
  if (list == nullptr || (rows == nullptr && columnCount > 0)) {
    TSL_PushStatus(kLocation, -1, 0, "%s", "Invalid: No table or result list passed!");
    return -1;
  }
  try {
    struct Free {
      void operator()(int32_t* p) const { std::free(p); }
    };
    std::unique_ptr<int32_t, Free> out(
        static_cast<int32_t*>(std::calloc(static_cast<size_t>(rowCount) + 16, sizeof(int32_t))));
    if (out == nullptr) throw std::bad_alloc();
    const Table table{static_cast<const unsigned char*>(rows), static_cast<size_t>(rowCount),
                      RowLength(columns, columnCount), columns, columns != nullptr ? columnCount : 0};
    Program scratch;
    const Program& program = ProgramFor(text != nullptr ? text : "", scratch);
    thread_local Evaluator evaluator;
    long selected = 0;
    std::string error;
    if (evaluator.Run(program, table, out.get(), &selected, &error)) {
      *list = out.release();
      return selected;
    }
    TSL_PushStatus(kLocation, -1, 0, "%s", error);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(kLocation, -1, 0, "%s", "Error: Out of memory evaluating a column expression!");
  }
  return -1;
}
