// The grammar of column expressions, read by recursive descent into a program of the
// reductions in the order a parser makes them.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "col_expr_internal.h"
#include "expr_compiler.h"
#include "nuvlang/engine.h"

namespace nuvlang::colexpr {
namespace {

constexpr size_t kNumberListMax = 256;

constexpr std::string_view kKeywords[] = {"OR",     "AND",          "LIKE", "NOT LIKE", "CONTAINS",
                                          "NOT CONTAINS", "IN", "NOT IN",   "SUM",      "AVG"};
constexpr std::string_view kOperators[] = {"!=", "<=", ">=", "=", "<", ">", "(", ")", ",", "+", "-", "*", "/", "!"};

std::string TokenName(std::string_view text, size_t pos) { return expr::TokenName(text, pos, kKeywords, kOperators); }

// Keywords are taken as far as they match, whatever follows.
const Language kColumnLanguage{35, " \t\v\f\r\n", false, nullptr, TokenName};

class ColumnCompiler : public expr::Compiler<ColumnCompiler, Program> {
 public:
  static constexpr int kNamesMax = 512;  // names and string literals of one text

  ColumnCompiler(std::string_view text, Program& out)
      : expr::Compiler<ColumnCompiler, Program>(text, kColumnLanguage, out) {}

 private:
  friend class expr::Compiler<ColumnCompiler, Program>;

  void Text() { Condition(); }

  void RelationOperand() { Additive(); }

  void AfterUnaryOperand() {
    static constexpr std::string_view kListWords[] = {"IN", "NOT IN"};
    if (const int w = s_.Keywords(kListWords); w >= 0) ListTest(w == 1);
  }

  // "(" unsigned numbers ")"; numbers past the list's room are read and ignored.
  void ListTest(bool negate) {
    Depth d(s_, 2);
    if (!s_.Punct("(")) s_.SyntaxError();
    Depth open(s_, 1);
    const int32_t list = NumberList(kNumberListMax);
    Emit(negate ? Op::kNotIn : Op::kIn, list);
  }

  bool Call() {
    static constexpr std::string_view kFolds[] = {"SUM", "AVG"};
    const int f = s_.Keywords(kFolds);
    if (f < 0) return false;
    Depth d(s_, 1);
    if (!s_.Punct("(")) s_.SyntaxError();
    Depth open(s_, 1);
    Or();
    if (!s_.Punct(")")) s_.SyntaxError();
    Emit(f == 0 ? Op::kSum : Op::kAvg);
    return true;
  }

  void NameOperand(std::string name) { Emit(Op::kColumn, String(std::move(name))); }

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
    if (i - s_.pos() - 1 > expr::kNameMax) expr::NameTooLong();
    std::string out(t.substr(s_.pos() + 1, i - s_.pos() - 1));
    s_.set_pos(i + 1);
    Count();
    return out;
  }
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
  ColumnCompiler(text, p).Run();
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
