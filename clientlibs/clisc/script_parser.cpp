#include "script_parser.h"

#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "script_grammar.h"

namespace clisc {
namespace {

using namespace script;

struct Lexeme {
  int token = kEnd;
  size_t begin = 0;
  size_t end = 0;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithKeyword(std::string_view text, const char* keyword) {
  const size_t n = std::strlen(keyword);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(text[i]) != Lower(keyword[i])) return false;
  return true;
}

// The token at `at`: a keyword where one may come, else the class of the character.
Lexeme Lex(std::string_view text, size_t at, bool keywords) {
  if (at >= text.size()) return {kEnd, text.size(), text.size()};
  if (keywords)
    for (const Keyword& k : kKeywords)
      if (StartsWithKeyword(text.substr(at), k.text)) return {k.token, at, at + std::strlen(k.text)};
  int token = kOther;
  switch (text[at]) {
    case '"': token = kDoubleQuote; break;
    case '\'': token = kSingleQuote; break;
    case '\n': token = kNewline; break;
    case ' ':
    case '\t':
    case '\r': token = kBlank; break;
    case '=': token = kEquals; break;
    case '/': token = kSlash; break;
    case '*': token = kStar; break;
    default: break;
  }
  return {token, at, at + 1};
}

std::string Cut(std::string_view s) { return std::string(s.substr(0, kParseTextMax)); }

// One symbol on the stack: the state it led to, the text it covers, and what it carries: the
// keyword of a Key, the text of a Value or Rest.
struct Slot {
  int state = 0;
  size_t begin = 0;
  size_t end = 0;
  int token = -1;
  size_t valueBegin = 0;
  size_t valueEnd = 0;
};

class Parser {
 public:
  Parser(std::string_view text, int stackStates, ScriptParse& out)
      : g_(TheScriptGrammar()), t_(g_.tables), text_(text), depth_(static_cast<size_t>(stackStates)), out_(out) {
    stack_.reserve(depth_);
  }

  void Run() {
    if (!Push(Slot{}, 0)) return;
    size_t pos = 0;
    std::optional<Lexeme> next;
    // The state in which the first default step since the last shift was taken: an error
    // after such steps is described as it stood then.
    int firstDefault = -1;
    for (;;) {
      const int s = stack_.back().state;
      if (!next && t_.onlyDefault[static_cast<size_t>(s)]) {
        if (firstDefault < 0) firstDefault = s;
        if (!Reduce(t_.defaultReduce[static_cast<size_t>(s)], pos)) return;
        continue;
      }
      if (!next) next = Lex(text_, pos, g_.keywordState[static_cast<size_t>(s)]);
      const ParserAction& a = t_.Action(s, next->token);
      if (a.kind == ParserAction::kShift) {
        if (!Push(Slot{a.target, next->begin, next->end, next->token, 0, 0}, next->begin)) return;
        if (next->token == kTag) out_.tag = true;
        pos = next->end;
        next.reset();
        firstDefault = -1;
      } else if (a.kind == ParserAction::kReduce) {
        if (!Reduce(a.target, pos)) return;
      } else if (a.kind == ParserAction::kAccept) {
        return;
      } else if (t_.defaultReduce[static_cast<size_t>(s)] >= 0) {
        if (firstDefault < 0) firstDefault = s;
        if (!Reduce(t_.defaultReduce[static_cast<size_t>(s)], pos)) return;
      } else {
        Fail(Detail(firstDefault >= 0 ? firstDefault : s, *next), next->begin);
        return;
      }
    }
  }

 private:
  bool Push(const Slot& slot, size_t at) {
    if (stack_.size() >= depth_) {
      Fail("Parser stack overflow", at);
      return false;
    }
    stack_.push_back(slot);
    return true;
  }

  bool Reduce(int production, size_t pos) {
    const Production& p = g_.grammar.productions[static_cast<size_t>(production)];
    const size_t n = p.rhs.size();
    Slot made{0, pos, pos, -1, 0, 0};
    if (n > 0) {
      const Slot* rhs = &stack_[stack_.size() - n];
      made.begin = rhs[0].begin;
      made.end = rhs[n - 1].end;
      Act(g_.reduce[static_cast<size_t>(production)], rhs, n, made);
    }
    stack_.resize(stack_.size() - n);
    made.state = t_.Goto(stack_.back().state, p.lhs);
    return Push(made, pos);
  }

  void Act(script::Reduce what, const Slot* rhs, size_t n, Slot& made) {
    switch (what) {
      case script::Reduce::kNone: break;
      case script::Reduce::kKeyword: made.token = rhs[0].token; break;
      case script::Reduce::kQuotedValue:
        made.valueBegin = rhs[0].begin + 1;  // after the opening quote
        made.valueEnd = rhs[0].end;
        break;
      case script::Reduce::kLineValue:
        made.valueBegin = rhs[0].begin;
        made.valueEnd = rhs[0].end;
        break;
      case script::Reduce::kRest:
        made.valueBegin = rhs[n - 1].valueBegin;
        made.valueEnd = rhs[n - 1].valueEnd;
        break;
      case script::Reduce::kSection: {
        const Slot& rest = rhs[3];
        const std::string value = Cut(text_.substr(rest.valueBegin, rest.valueEnd - rest.valueBegin));
        switch (rhs[0].token) {
          case kDescription: out_.description = value; break;
          case kCommand: out_.command = value; break;
          case kArgs: out_.arguments = value; break;
          case kWorkingDir: out_.workingDir = value; break;
          default: break;
        }
        break;
      }
      case script::Reduce::kCloseWindow: out_.closeWindow = true; break;
    }
  }

  std::string Detail(int state, const Lexeme& next) const {
    const uint32_t expected = t_.expected[static_cast<size_t>(state)];
    if (std::popcount(expected) == 1)
      if (const char* name = TokenName(std::countr_zero(expected))) return std::string("Missing ") + name;
    if (const char* name = TokenName(next.token)) return std::string("Unexpected ") + name;
    const auto c = static_cast<unsigned char>(text_[next.begin]);
    if (c >= 0x20 && c < 0x7f && c != '\\') return std::string("Unexpected '") + static_cast<char>(c) + "'";
    return "Unexpected input";
  }

  void Fail(const std::string& detail, size_t at) {
    // The column within its line, from 1; a tab goes on to the next multiple of 8, plus 1.
    size_t column = 1;
    const size_t lineStart = at == 0 ? 0 : text_.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    for (size_t i = lineStart; i < at; ++i) column = text_[i] == '\t' ? ((column - 1) / 8 + 1) * 8 + 1 : column + 1;
    out_.error = true;
    if (column >= text_.size())
      out_.errorText = Cut("Syntax Error(" + detail + "): Incomplete request!");
    else
      out_.errorText = Cut("Syntax Error(" + detail + "): Near '" + std::string(text_.substr(at, 31)) + "'.");
  }

  const ScriptGrammar& g_;
  const LrTables& t_;
  std::string_view text_;
  size_t depth_;
  ScriptParse& out_;
  std::vector<Slot> stack_;
};

}  // namespace

std::unique_ptr<ScriptParse> ParseScriptWithStack(std::string_view text, int stackStates) {
  try {
    text = text.substr(0, std::min(text.find('\0'), kScriptTextMax));
    auto out = std::make_unique<ScriptParse>();
    Parser(text, stackStates < 1 ? 1 : stackStates, *out).Run();
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<ScriptParse> ParseScript(std::string_view text) {
  return ParseScriptWithStack(text, kParserStackStates);
}

}  // namespace clisc
