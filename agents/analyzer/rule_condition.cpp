// The CONDITION compiler: a scanner and a recursive-descent parser whose diagnoses name what
// the grammar expected at the offending token.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tanalyze/rule_clauses.h"
#include "tsl/status.h"

namespace {

// Compiles a CONDITION text into a TRULECOND in one left-to-right pass. TRULECOND_Compile builds a
// Parser, whose constructor already pulls the first token from the Scanner; from there the parser
// decides by that single token of lookahead and fetches the next one as it consumes. A SET
// condition carries a match test and a reset test, written or derived, while a plain event has
// just a match test. A wrong token or value throws a CompileError that TRULECOND_Compile turns
// into a pushed status, so the caller's struct is written after a complete parse or not at all.
constexpr long kRuleError = 8100010;
constexpr long kSyntaxError = 8100020;

enum class Tok { Set, Reset, Skip, First, True, False, If, Of, For, Times, Number, Word, End, Bad };

struct KeywordName {
  const char* word;
  Tok tok;
};
// Serves both directions: the scanner matches words against it without regard to case, and TokName
// takes the spelling for diagnoses from it.
constexpr KeywordName kKeywords[] = {{"SET", Tok::Set},     {"RESET", Tok::Reset}, {"SKIP", Tok::Skip},
                                     {"FIRST", Tok::First}, {"TRUE", Tok::True},   {"FALSE", Tok::False},
                                     {"IF", Tok::If},       {"OF", Tok::Of},       {"FOR", Tok::For},
                                     {"TIMES", Tok::Times}};

std::string TokName(Tok t) {
  for (const KeywordName& k : kKeywords)
    if (k.tok == t) return k.word;
  switch (t) {
    case Tok::Number: return "number";
    case Tok::Word: return "word";
    default: return "eof";
  }
}

struct Token {
  Tok tok = Tok::End;
  std::string text;
  double number = 0;
  int line = 1, column = 1;
};

// The location is kSyntaxError for a token the grammar does not allow, and kRuleError for a
// well-formed test whose unit or window breaks a limit.
struct CompileError {
  long location;
  std::string text;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Scanner {
 public:
  explicit Scanner(const char* text) : text_(text != nullptr ? text : "") {}

  // Line and column are taken after the separators, so a diagnosis points at the token itself. At
  // the end of the text the default token, End, comes back however often this is called.
  Token Next() {
    SkipSeparators();
    Token t;
    t.line = line_;
    t.column = column_;
    if (pos_ >= text_.size()) return t;
    const char c = text_[pos_];
    const size_t start = pos_;
    if (IsLetter(c)) {
      while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]))) Advance();
      t.text = text_.substr(start, pos_ - start);
      t.tok = Tok::Word;
      for (const KeywordName& k : kKeywords)
        if (strcasecmp(t.text.c_str(), k.word) == 0) t.tok = k.tok;
      return t;
    }
    // A number is an optional sign, digits and an optional fraction, with no exponent: "1e5" scans
    // as the number 1 and the word "e5", and "5min" as 5 and "min". A sign without a digit or
    // ".digit" after it becomes a Bad token.
    if (StartsNumber(pos_)) {
      if (c == '+' || c == '-') Advance();
      while (pos_ < text_.size() && IsDigit(text_[pos_])) Advance();
      if (pos_ < text_.size() && text_[pos_] == '.') {
        Advance();
        while (pos_ < text_.size() && IsDigit(text_[pos_])) Advance();
      }
      t.text = text_.substr(start, pos_ - start);
      t.number = std::strtod(t.text.c_str(), nullptr);
      t.tok = Tok::Number;
      return t;
    }
    t.tok = Tok::Bad;
    t.text = std::string(1, c);
    return t;
  }

 private:
  bool StartsNumber(size_t at) const {
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
    if (at >= text_.size()) return false;
    if (IsDigit(text_[at])) return true;
    return text_[at] == '.' && at + 1 < text_.size() && IsDigit(text_[at + 1]);
  }

  // Each consumed character must pass through here to keep positions right. A tab moves to the
  // next stop of eight columns: from column 4, (3 / 8 + 1) * 8 + 1 gives 9.
  void Advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      column_ = 1;
    } else if (text_[pos_] == '\t') {
      column_ = ((column_ - 1) / 8 + 1) * 8 + 1;
    } else {
      ++column_;
    }
    ++pos_;
  }

  // Loops because blanks and comments may alternate. Comments do not nest, and an unclosed one
  // swallows the rest of the text, which the parser then sees as End.
  void SkipSeparators() {
    for (;;) {
      while (pos_ < text_.size() && std::strchr(" \t\r\n\v\f", text_[pos_]) != nullptr) Advance();
      if (text_.compare(pos_, 2, "/*") != 0) return;
      Advance();
      Advance();
      while (pos_ < text_.size() && text_.compare(pos_, 2, "*/") != 0) Advance();
      if (pos_ < text_.size()) {
        Advance();
        Advance();
      }
    }
  }

  std::string text_;
  size_t pos_ = 0;
  int line_ = 1, column_ = 1;
};

struct Test {
  int32_t value = 0;
  int32_t mode = TRULECOND_COUNT;
  double threshold = 0;
  double window = 0;
  std::string unit;
};

class Parser {
 public:
  explicit Parser(const char* text) : scanner_(text) { tok_ = scanner_.Next(); }

  TRULECOND Run() {
    TRULECOND r{};
    if (tok_.tok == Tok::Set) {
      Take();
      r.eventKind = TRULECOND_SET;
      Store(ParseTest(), r.matchValue, r.matchMode, r.matchThreshold, r.matchWindow,
            r.matchUnit);
      if (tok_.tok == Tok::Reset) {
        Take();
        r.resetPresent = 1;
        Store(ParseTest(), r.resetValue, r.resetMode, r.resetThreshold, r.resetWindow, r.resetUnit);
      } else {
        DefaultReset(r);
      }
    } else {
      if (tok_.tok != Tok::True && tok_.tok != Tok::False && tok_.tok != Tok::If) Expected({Tok::Set, Tok::True});
      r.eventKind = TRULECOND_EVENT;
      Store(ParseTest(), r.matchValue, r.matchMode, r.matchThreshold, r.matchWindow, r.matchUnit);
    }
    if (tok_.tok == Tok::Skip) {
      Take();
      if (tok_.tok == Tok::First) {
        r.skipCount = 1;
        Take();
      } else if (tok_.tok == Tok::Number) {
        r.skipCount = Saturate(Take().number);
      } else {
        Expected({Tok::Number, Tok::First});
      }
    }
    if (tok_.tok != Tok::End) Expected({Tok::End});
    return r;
  }

 private:
  // The returned reference is to last_, which the next Take overwrites; copy the token if it must
  // outlive that.
  const Token& Take() {
    last_ = tok_;
    tok_ = scanner_.Next();
    return last_;
  }

  // The current token is not one of `expected`: the diagnosis, at the token.
  [[noreturn]] void Expected(const std::vector<Tok>& expected) {
    std::string what;
    if (tok_.tok == Tok::Bad) {
      // The unsigned value is needed because isalnum and ispunct are undefined for negative
      // arguments.
      const unsigned char c = static_cast<unsigned char>(tok_.text[0]);
      what = c < 0x80 && c != '\\' && (std::isalnum(c) || std::ispunct(c) || c == ' ')
                 ? "Unexpected '" + tok_.text + "'"
                 : "Unexpected input";
    } else if (expected.size() == 1 && expected[0] != Tok::End) {
      // Naming a single expected token makes it "Missing"; with several choices, or at the end,
      // the found token is named instead. "SET TRUE 3 5" gives "Syntax Error(1,12):Missing OF".
      what = "Missing " + TokName(expected[0]);
    } else {
      what = "Unexpected " + TokName(tok_.tok);
    }
    throw CompileError{kSyntaxError, "Syntax Error(" + std::to_string(tok_.line) + "," +
                                         std::to_string(tok_.column) + "):" + what};
  }

  [[noreturn]] static void RuleError(const std::string& text) { throw CompileError{kRuleError, "Rule Error:" + text}; }

  // Clamps first because converting an out-of-range double to an integer is undefined. Fractions
  // are cut toward zero, so SKIP 2.9 stores 2.
  static int32_t Saturate(double x) {
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (x <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
  }

  double Number() {
    if (tok_.tok != Tok::Number) Expected({Tok::Number});
    return Take().number;
  }

  // Reads "[IF] TRUE|FALSE" followed by "n OF m [TIMES]" or "FOR n [unit]". "TRUE 3 OF 5" yields
  // value 1, threshold 3 and window 5; "FALSE FOR 10 min" yields value 0, threshold 10 and unit
  // "min", with the window left at 0.
  Test ParseTest() {
    Test t;
    if (tok_.tok == Tok::If) {
      Take();
      if (tok_.tok != Tok::True && tok_.tok != Tok::False) Expected({Tok::True, Tok::False});
    }
    if (tok_.tok == Tok::True) t.value = 1;
    else if (tok_.tok == Tok::False) t.value = 0;
    else Expected({Tok::True, Tok::False, Tok::If});
    Take();
    if (tok_.tok == Tok::For) {
      Take();
      t.mode = TRULECOND_TIME;
      t.threshold = Number();
      if (tok_.tok == Tok::Word) {
        t.unit = Take().text;
        if (t.unit.size() > static_cast<size_t>(TRULECOND_UNIT_MAX)) {
          RuleError("Unit " + t.unit.substr(0, 40) + (t.unit.size() > 40 ? "..." : "") + " is longer than " +
                    std::to_string(TRULECOND_UNIT_MAX) + " characters");
        }
      }
      return t;
    }
    if (tok_.tok != Tok::Number) Expected({Tok::Number, Tok::For});
    // Copied by value, since taking OF replaces the token behind the reference.
    const Token n = Take();
    if (tok_.tok != Tok::Of) Expected({Tok::Of});
    Take();
    // Kept before Number() moves on, so the messages below can quote the window as it was written.
    const Token m = tok_;
    t.threshold = n.number;
    t.window = Number();
    if (std::isnan(t.window) || t.window < 1) RuleError("The window " + m.text + " holds no sample");
    if (t.window > TRULECOND_WINDOW_MAX) {
      RuleError("The window " + m.text.substr(0, 40) + " is larger than " +
                std::to_string(static_cast<long>(TRULECOND_WINDOW_MAX)) + " samples");
    }
    if (tok_.tok == Tok::Times) Take();
    return t;
  }

  template <size_t N>
  static void Store(const Test& t, int32_t& value, int32_t& mode, double& threshold, double& window,
                    char (&unit)[N]) {
    value = t.value;
    mode = t.mode;
    threshold = t.threshold;
    window = t.window;
    // Zero filling plus a copy of at most N - 1 bytes keeps the unit terminated.
    std::memset(unit, 0, N);
    std::memcpy(unit, t.unit.data(), std::min(t.unit.size(), N - 1));
  }

  // Derives the reset test when RESET is absent, with the opposite value. "SET TRUE 3 OF 5" resets
  // on FALSE 2 OF 5; the threshold never drops below 1, so 1 OF 1 stays 1 OF 1. A timed test keeps
  // its duration and unit. resetPresent stays 0, which tells a derived reset from a written one.
  static void DefaultReset(TRULECOND& r) {
    r.resetValue = r.matchValue != 0 ? 0 : 1;
    r.resetMode = r.matchMode;
    if (r.matchMode == TRULECOND_COUNT) {
      r.resetThreshold = std::max(r.matchThreshold - 1, 1.0);
      r.resetWindow = r.matchWindow;
    } else {
      r.resetThreshold = r.matchThreshold;
      std::memcpy(r.resetUnit, r.matchUnit, sizeof r.resetUnit);
    }
  }

  Scanner scanner_;
  Token tok_;
  Token last_;
};

}  // namespace

// Returns 0, or -1 with a status pushed. A null out just checks the text, and a null text counts
// as empty, which fails with "Unexpected eof" at (1,1).
int TRULECOND_Compile(const char* text, TRULECOND* out) {
  try {
    Parser p(text);
    const TRULECOND r = p.Run();
    if (out != nullptr) *out = r;
    return 0;
  } catch (const CompileError& e) {
    TSL_PushStatus(e.location, -1, 0, "%s", e.text);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(kRuleError, -1, 0, "Rule Error:%s", "Out of memory");
  }
  return -1;
}
