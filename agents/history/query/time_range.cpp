// The time range of a SELECT: the bounds that the preprocessed WHERE text puts on a
// table's time column, so that only the stored results inside them are read.
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>

#include "expression_text.h"
#include "query_internal.h"
#include "tsl/status.h"

namespace tquery {

namespace {

constexpr long kLocAlloc = 22170200, kLocParse = 22170500;

struct RangeStop {
  std::string text;
};

// A range value: the range with the column or string constant it came from.
struct RangeValue {
  TQRY_OPTINFO range;
  int32_t column = -1;
  bool hasText = false;
  std::string text;
};

TQRY_OPTINFO Empty() {
  TQRY_OPTINFO r;
  r.empty = 1;
  return r;
}

// The largest change of the local zone's offset from UTC within three hours of t.
long OffsetShift(time_t t) {
  struct tm at {};
  localtime_r(&t, &at);
  long most = 0;
  for (int k = -12; k <= 12; ++k) {
    const time_t u = t + k * 900;
    struct tm lt {};
    localtime_r(&u, &lt);
    most = std::max(most, std::labs(lt.tm_gmtoff - at.tm_gmtoff));
  }
  return most;
}

class RangeParser {
 public:
  RangeParser(const QueryObject* o, const std::string& text, int32_t table) : o_(o), in_(text), table_(table) {}

  TQRY_OPTINFO Run() {
    Skip();
    RangeValue v;
    if (pos_ < in_.size()) v = Or();
    if (pos_ < in_.size()) Syntax(nullptr);
    return v.range;
  }

 private:
  const QueryObject* o_;
  const std::string& in_;
  int32_t table_;
  size_t pos_ = 0;
  size_t alive_ = 0;

  [[noreturn]] void Stop(const std::string& t) { throw RangeStop{t}; }
  [[noreturn]] void Syntax(const char* missing) { Stop(SyntaxError(in_, pos_, missing)); }
  char Cur() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }
  void Skip() {
    while (Cur() == ' ' || Cur() == '\t' || Cur() == '\n' || Cur() == '\r') ++pos_;
  }
  bool Key(const char* w) {
    const size_t n = std::strlen(w);
    if (in_.size() - pos_ < n || strncasecmp(in_.c_str() + pos_, w, n) != 0) return false;
    pos_ += n;
    Skip();
    return true;
  }
  // A new value takes a place of the table of range values; consuming one frees it.
  RangeValue New() {
    if (++alive_ > kMaxRangeValues)
      Stop("WHERE clause too complex for its time range: more than " + std::to_string(kMaxRangeValues) + " values");
    return RangeValue{};
  }
  void Consume(size_t n) { alive_ -= std::min(alive_, n); }

  RangeValue Or() {
    RangeValue a = And();
    while (Key("OR") || Key("|")) {
      RangeValue b = And();
      Consume(2);
      RangeValue r = New();
      r.range = AndOr(a.range, b.range, false);
      a = r;
    }
    return a;
  }
  RangeValue And() {
    RangeValue a = Equality();
    while (Key("AND") || Key("&")) {
      RangeValue b = Equality();
      Consume(2);
      RangeValue r = New();
      r.range = AndOr(a.range, b.range, true);
      a = r;
    }
    return a;
  }
  RangeValue Equality() {
    RangeValue a = Relational();
    for (;;) {
      int op = 0;
      if (Key("!=") || Key("<>")) {
        op = 2;
      } else if (Key("=")) {
        op = 1;
      }
      if (op == 0) return a;
      a = Compare(a, Relational(), op);
    }
  }
  RangeValue Relational() {
    RangeValue a = Additive();
    for (;;) {
      int op = 0;
      if (Key("<=")) {
        op = 4;
      } else if (Key(">=")) {
        op = 6;
      } else if (in_.compare(pos_, 2, "<>") != 0 && Key("<")) {
        op = 3;
      } else if (Key(">")) {
        op = 5;
      } else if (Key("NOT LIKE")) {
        op = 8;
      } else if (Key("NOT CONTAINS")) {
        op = 12;
      } else if (Key("LIKE")) {
        op = 7;
      } else if (Key("CONTAINS")) {
        op = 11;
      }
      if (op == 0) return a;
      a = Compare(a, Additive(), op);
    }
  }
  RangeValue Additive() {
    RangeValue a = Multiplicative();
    while (Cur() == '+' || Cur() == '-') {
      ++pos_;
      Skip();
      Multiplicative();
      Consume(2);
      a = New();
    }
    return a;
  }
  RangeValue Multiplicative() {
    RangeValue a = Factor();
    for (;;) {
      if (Key("NOT IN") || Key("IN")) {
        if (!Key("(")) Syntax("'('");
        if (Cur() == '\'' || Cur() == '"') {
          for (String(); Key(",");) String();
        } else {
          for (Real(); Key(",");) Real();
        }
        if (!Key(")")) Syntax("')'");
        Consume(1);
        a = New();
      } else if (Cur() == '*' || Cur() == '/') {
        ++pos_;
        Skip();
        Factor();
        Consume(2);
        a = New();
      } else {
        return a;
      }
    }
  }
  void Real() {
    const size_t start = pos_;
    while (IsDigitChar(Cur())) ++pos_;
    if (Cur() == '.') {
      ++pos_;
      while (IsDigitChar(Cur())) ++pos_;
    }
    if (pos_ == start || (pos_ == start + 1 && in_[start] == '.')) {
      pos_ = start;
      Syntax(nullptr);
    }
    Skip();
  }
  std::string String() {
    const char q = Cur();
    if (q != '\'' && q != '"') Syntax(nullptr);
    const size_t start = ++pos_;
    while (pos_ < in_.size() && in_[pos_] != q) ++pos_;
    if (pos_ >= in_.size()) Syntax(nullptr);
    std::string s = in_.substr(start, pos_ - start);
    ++pos_;
    Skip();
    return s;
  }
  RangeValue Factor() {
    const char c = Cur();
    if (c == '(') {
      ++pos_;
      Skip();
      RangeValue v;
      if (Cur() == ')') {
        v = New();
      } else {
        v = Or();
      }
      if (!Key(")")) Syntax("')'");
      return v;
    }
    if (c == '-' || c == '+') {
      ++pos_;
      Skip();
      return Factor();
    }
    if (c == '!') {
      ++pos_;
      Skip();
      Factor();
      Consume(1);
      return New();
    }
    if (c == '~') {
      ++pos_;
      if (!IsDigitChar(Cur())) Syntax("digit");
      long n = 0;
      while (IsDigitChar(Cur())) {
        n = n * 10 + (in_[pos_++] - '0');
        if (n > 100000) Syntax(nullptr);
      }
      Skip();
      RangeValue v = New();
      v.column = static_cast<int32_t>(n);
      return v;
    }
    if (c == '\'' || c == '"') {
      RangeValue v = New();
      v.text = String();
      v.hasText = true;
      return v;
    }
    if (IsDigitChar(c) || c == '.') {
      Real();
      return New();
    }
    Syntax(nullptr);
  }

  bool IsTableTime(int32_t ref) const {
    if (ref < 0 || static_cast<size_t>(ref) >= o_->select->refs.size()) return false;
    if (strcasecmp(TQRY_ColumnName(o_, ref).c_str(), "time") != 0) return false;
    return table_ < 0 || o_->select->refs[static_cast<size_t>(ref)].table == table_;
  }

  RangeValue Compare(const RangeValue& left, const RangeValue& right, int op) {
    Consume(2);
    RangeValue out = New();
    if (left.column < 0 || !right.hasText || !IsTableTime(left.column)) return out;
    // Only a time the rows' time texts can be compared with gives a bound: digits in
    // whole parts (a year and up to five more pairs) of their normal ranges. Any other
    // text compares with the texts in ways no interval of times follows.
    const std::string& x = right.text;
    if (x.size() < 4 || x.size() > 14 || x.size() % 2 != 0) return out;
    for (const char ch : x) {
      if (!IsDigitChar(ch)) return out;
    }
    int parts[6] = {0, 1, 1, 0, 0, 0};
    const int got = std::sscanf(x.c_str(), "%4d%2d%2d%2d%2d%2d", &parts[0], &parts[1], &parts[2], &parts[3],
                                &parts[4], &parts[5]);
    if (got < 1 || parts[0] < 1900) return out;
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 || parts[3] > 23 || parts[4] > 59 ||
        parts[5] > 59)
      return out;
    struct tm tm {};
    tm.tm_year = parts[0] - 1900;
    tm.tm_mon = parts[1] - 1;
    tm.tm_mday = parts[2];
    tm.tm_hour = parts[3];
    tm.tm_min = parts[4];
    tm.tm_sec = parts[5];
    tm.tm_isdst = -1;
    errno = 0;
    const time_t t = std::mktime(&tm);
    if ((t == static_cast<time_t>(-1) && errno != 0) || t > INT32_MAX || t < INT32_MIN) Stop("Error: Invalid time.");
    const bool complete = got == 6;
    const int32_t secs = static_cast<int32_t>(t);
    // Near a change of the zone's offset a local time names two seconds (or none), and
    // the texts of the rows around it are not in the order of their times: the bound then
    // takes in the whole shift on its side.
    const long shift = OffsetShift(t);
    TQRY_OPTINFO& r = out.range;
    switch (op) {
      case 1:
        if (!complete) {
          r = Empty();
        } else {
          r.lowerUnbounded = r.upperUnbounded = 0;
          r.lowerTime = r.upperTime = secs;
          r.lowerInclusive = r.upperInclusive = 1;
        }
        break;
      case 3:
      case 4:
        r.upperUnbounded = 0;
        r.upperTime = secs;
        r.upperInclusive = (op == 4 && complete) ? 1 : 0;
        break;
      case 5:
      case 6:
        r.lowerUnbounded = 0;
        r.lowerTime = secs;
        r.lowerInclusive = (op == 6 || !complete) ? 1 : 0;
        break;
      default:
        break;
    }
    if (shift != 0 && !r.empty) {
      if (!r.lowerUnbounded) {
        r.lowerTime = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, int64_t(r.lowerTime) - shift));
        r.lowerInclusive = 1;
      }
      if (!r.upperUnbounded) {
        r.upperTime = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t(r.upperTime) + shift));
        r.upperInclusive = 1;
      }
    }
    if (!complete && op == 1 && shift != 0) r = Empty();
    return out;
  }

  static TQRY_OPTINFO AndOr(const TQRY_OPTINFO& a, const TQRY_OPTINFO& b, bool isAnd) {
    TQRY_OPTINFO r;
    if (isAnd) {
      if (a.empty || b.empty) return Empty();
      if (a.upperUnbounded && b.upperUnbounded) {
        r.upperUnbounded = 1;
      } else if (a.upperUnbounded || (!b.upperUnbounded && b.upperTime <= a.upperTime)) {
        r.upperUnbounded = 0;
        r.upperTime = b.upperTime;
        r.upperInclusive = b.upperInclusive;
      } else {
        r.upperUnbounded = 0;
        r.upperTime = a.upperTime;
        r.upperInclusive = a.upperInclusive;
      }
      if (a.lowerUnbounded && b.lowerUnbounded) {
        r.lowerUnbounded = 1;
      } else if (a.lowerUnbounded || (!b.lowerUnbounded && b.lowerTime >= a.lowerTime)) {
        r.lowerUnbounded = 0;
        r.lowerTime = b.lowerTime;
        r.lowerInclusive = b.lowerInclusive;
      } else {
        r.lowerUnbounded = 0;
        r.lowerTime = a.lowerTime;
        r.lowerInclusive = a.lowerInclusive;
      }
      if (!r.upperUnbounded && !r.lowerUnbounded && r.upperTime < r.lowerTime) return Empty();
      return r;
    }
    if (a.empty) return b;
    if (b.empty) return a;
    if (a.upperUnbounded || b.upperUnbounded) {
      r.upperUnbounded = 1;
      r.upperInclusive = 1;
      r.upperTime = 0;
    } else {
      r.upperUnbounded = 0;
      if (a.upperTime == b.upperTime) {
        r.upperTime = a.upperTime;
        r.upperInclusive = (a.upperInclusive || b.upperInclusive) ? 1 : 0;
      } else {
        const TQRY_OPTINFO& m = a.upperTime > b.upperTime ? a : b;
        r.upperTime = m.upperTime;
        r.upperInclusive = m.upperInclusive;
      }
    }
    if (a.lowerUnbounded || b.lowerUnbounded) {
      r.lowerUnbounded = 1;
      r.lowerInclusive = 1;
      r.lowerTime = 0;
    } else {
      r.lowerUnbounded = 0;
      if (a.lowerTime == b.lowerTime) {
        r.lowerTime = a.lowerTime;
        r.lowerInclusive = (a.lowerInclusive || b.lowerInclusive) ? 1 : 0;
      } else {
        const TQRY_OPTINFO& m = a.lowerTime < b.lowerTime ? a : b;
        r.lowerTime = m.lowerTime;
        r.lowerInclusive = m.lowerInclusive;
      }
    }
    return r;
  }
};

}  // namespace

std::unique_ptr<TQRY_OPTINFO> TQRY_GetOptimizeInfo(const QueryObject* o, int32_t table) {
  std::unique_ptr<TQRY_OPTINFO> out(new (std::nothrow) TQRY_OPTINFO);
  if (!out) {
    TSL_PushStatus(kLocAlloc, -1, 0, "Could not allocate optimize information object.");
    return nullptr;
  }
  if (!o->select || !o->select->hasPreprocessed || o->select->preprocessed.empty()) return out;
  try {
    *out = RangeParser(o, o->select->preprocessed, table).Run();
  } catch (const RangeStop& e) {
    TSL_PushStatus(kLocParse, -1, 0, "%s", e.text);
    return nullptr;
  }
  return out;
}

}  // namespace tquery
