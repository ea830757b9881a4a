// The grammar of column expressions, read by recursive descent into a program of the
// reductions in the order a parser makes them.
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "col_expr_internal.h"
#include "nuvlang/engine.h"

namespace nuvlang::colexpr {
namespace {

constexpr size_t kNameMax = 2047;  // characters of a name or string literal
constexpr int kNamesMax = 512;     // names and string literals of one text
constexpr size_t kNumberListMax = 256;

constexpr std::string_view kKeywords[] = {"OR",     "AND",          "LIKE", "NOT LIKE", "CONTAINS",
                                          "NOT CONTAINS", "IN", "NOT IN",   "SUM",      "AVG"};
constexpr std::string_view kOperators[] = {"!=", "<=", ">=", "=", "<", ">", "(", ")", ",", "+", "-", "*", "/", "!"};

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

// Keywords are taken as far as they match, whatever follows.
const Language kColumnLanguage{35, " \t\v\f\r\n", false, nullptr, TokenName};

class Compiler {
 public:
  Compiler(std::string_view text, Program& out) : s_(text, kColumnLanguage), p_(out) {}

  void Run() {
    try {
      Depth start(s_, 1);
      if (s_.AtEnd()) return;
      Or();
      if (!s_.AtEnd()) s_.SyntaxError();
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
    Additive();
    for (;;) {
      Op op;
      if (s_.Punct("<=")) op = Op::kLe;
      else if (s_.Punct("<")) op = Op::kLt;
      else if (s_.Punct(">=")) op = Op::kGe;
      else if (s_.Punct(">")) op = Op::kGt;
      else if (const int w = s_.Keywords(kWords); w >= 0) op = kWordOps[w];
      else return;
      Depth d(s_, 2);
      Additive();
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
    static constexpr std::string_view kListWords[] = {"IN", "NOT IN"};
    Unary();
    if (const int w = s_.Keywords(kListWords); w >= 0) ListTest(w == 1);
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

  // "(" unsigned numbers ")"; numbers past the list's room are read and ignored.
  void ListTest(bool negate) {
    Depth d(s_, 2);
    if (!s_.Punct("(")) s_.SyntaxError();
    Depth open(s_, 1);
    std::vector<double> list;
    do {
      if (!StartsNumber()) s_.SyntaxError();
      const double x = Number();
      if (list.size() < kNumberListMax) list.push_back(x);
    } while (s_.Punct(","));
    if (!s_.Punct(")")) s_.SyntaxError();
    p_.numberLists.push_back(std::move(list));
    Emit(negate ? Op::kNotIn : Op::kIn, static_cast<int32_t>(p_.numberLists.size() - 1));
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
    static constexpr std::string_view kFolds[] = {"SUM", "AVG"};
    if (const int f = s_.Keywords(kFolds); f >= 0) {
      Depth d(s_, 1);
      if (!s_.Punct("(")) s_.SyntaxError();
      Depth open(s_, 1);
      Or();
      if (!s_.Punct(")")) s_.SyntaxError();
      Emit(f == 0 ? Op::kSum : Op::kAvg);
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
    if (IsNameStart(c)) return Emit(Op::kColumn, String(Name()));
    s_.Expect("name");
    s_.Expect("string");
    s_.SyntaxError();
  }

  // Every name and string literal takes an entry of the text's table.
  void Count() {
    if (++names_ > kNamesMax) Scanner::Raise("Error: More than 512 names and strings in one text!");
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

  // A quoted string without escapes: the other quote and line breaks may stand in it, a
  // backslash, "{" and "}" may not.
  std::string Literal() {
    const std::string_view t = s_.text();
    const char quote = t[s_.pos()];
    size_t i = s_.pos() + 1;
    for (; i < t.size() && t[i] != quote; ++i) {
      const char c = t[i];
      if (c == '\\' || c == '{' || c == '}') s_.SyntaxError(i, std::string("Unexpected '") + c + "'");
    }
    if (i >= t.size()) {
      s_.set_pos(t.size());
      s_.Expect("closing quote");
      s_.SyntaxError();
    }
    if (i - s_.pos() - 1 > kNameMax) Scanner::Raise("Error: Name or string longer than 2047 characters!");
    std::string out(t.substr(s_.pos() + 1, i - s_.pos() - 1));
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

  Scanner s_;
  Program& p_;
  int names_ = 0;
};

constexpr size_t kCacheEntries = 256;   // per thread; then it starts afresh
constexpr size_t kCacheTextMax = 8192;  // longer texts are compiled on every call

bool g_caching = true;

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

Program Compile(std::string_view text) {
  Program p;
  Compiler(text, p).Run();
  return p;
}

const Program& ProgramFor(std::string_view text, Program& scratch) {
  if (!g_caching || text.size() > kCacheTextMax) {
    scratch = Compile(text);
    return scratch;
  }
  using Cache = std::unordered_map<std::string, std::unique_ptr<const Program>, TextHash, std::equal_to<>>;
  thread_local Cache cache;
  if (auto it = cache.find(text); it != cache.end()) return *it->second;
  if (cache.size() >= kCacheEntries) cache.clear();
  auto program = std::make_unique<const Program>(Compile(text));
  return *cache.emplace(std::string(text), std::move(program)).first->second;
}

void SetCaching(bool on) { g_caching = on; }

}  // namespace nuvlang::colexpr
