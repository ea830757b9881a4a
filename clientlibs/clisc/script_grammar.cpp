#include "script_grammar.h"

#include <cstddef>
#include <initializer_list>

namespace clisc::script {
namespace {

enum Nonterminal : int {
  kStart = kTokenCount,
  kScript,
  kOptSeparators,
  kSeparators,
  kSeparator,
  kComment,
  kBlockText,   // "/*" and what follows, not ending in "*"
  kBlockStars,  // the same ending in one or more "*"
  kLineComment,
  kSections,
  kSection,
  kKey,
  kRest,
  kValue,
  kDoubleQuoted,
  kSingleQuoted,
  kLineText,
  kSymbolCount
};

using Set = std::initializer_list<int>;

// Characters by where they may stand.
constexpr Set kBlockChars = {kDoubleQuote, kSingleQuote, kNewline, kBlank, kEquals, kSlash, kOther};
constexpr Set kAfterStars = {kDoubleQuote, kSingleQuote, kNewline, kBlank, kEquals, kOther};
constexpr Set kLineCommentChars = {kDoubleQuote, kSingleQuote, kBlank, kEquals, kSlash, kStar, kOther};
constexpr Set kDoubleQuotedChars = {kSingleQuote, kNewline, kBlank, kEquals, kSlash, kStar, kOther};
constexpr Set kSingleQuotedFirst = {kNewline, kBlank, kEquals, kSlash, kStar, kOther};
constexpr Set kSingleQuotedChars = {kDoubleQuote, kNewline, kBlank, kEquals, kSlash, kStar, kOther};
constexpr Set kLineFirst = {kEquals, kSlash, kStar, kOther};
constexpr Set kLineChars = {kBlank, kEquals, kSlash, kStar, kOther};

ScriptGrammar Build() {
  ScriptGrammar s;
  Grammar& g = s.grammar;
  g.terminals = kTokenCount;
  g.symbols = kSymbolCount;
  auto rule = [&](int lhs, std::vector<int> rhs, Reduce r = Reduce::kNone) {
    g.productions.push_back({lhs, std::move(rhs)});
    s.reduce.push_back(r);
  };
  rule(kStart, {kScript});
  rule(kScript, {kOptSeparators, kTag, kOptSeparators, kSections});
  rule(kOptSeparators, {});
  rule(kOptSeparators, {kSeparators});
  rule(kSeparators, {kSeparator});
  rule(kSeparators, {kSeparators, kSeparator});
  rule(kSeparator, {kBlank});
  rule(kSeparator, {kNewline});
  rule(kSeparator, {kComment});
  // Left-recursive throughout, so that a long comment or value never deepens the stack.
  rule(kComment, {kBlockStars, kSlash});
  rule(kComment, {kLineComment, kNewline});
  rule(kBlockText, {kSlash, kStar});
  for (int c : kBlockChars) rule(kBlockText, {kBlockText, c});
  for (int c : kAfterStars) rule(kBlockText, {kBlockStars, c});
  rule(kBlockStars, {kBlockText, kStar});
  rule(kBlockStars, {kBlockStars, kStar});
  rule(kLineComment, {kSlash, kSlash});
  for (int c : kLineCommentChars) rule(kLineComment, {kLineComment, c});
  rule(kSections, {kSection});
  rule(kSections, {kSections, kSection});
  rule(kSection, {kKey, kOptSeparators, kEquals, kRest, kOptSeparators}, Reduce::kSection);
  rule(kSection, {kCloseWindow, kOptSeparators}, Reduce::kCloseWindow);
  for (int k : {kDescription, kCommand, kArgs, kWorkingDir}) rule(kKey, {k}, Reduce::kKeyword);
  // Separators before a value are no optional symbol of their own: a "/" after "=" may then
  // open a comment or a value, and the next character decides.
  rule(kRest, {kValue}, Reduce::kRest);
  rule(kRest, {kSeparators, kValue}, Reduce::kRest);
  rule(kValue, {kDoubleQuoted, kDoubleQuote}, Reduce::kQuotedValue);
  rule(kValue, {kSingleQuoted, kSingleQuote}, Reduce::kQuotedValue);
  rule(kValue, {kLineText, kNewline}, Reduce::kLineValue);
  for (int c : kDoubleQuotedChars) {
    rule(kDoubleQuoted, {kDoubleQuote, c});
    rule(kDoubleQuoted, {kDoubleQuoted, c});
  }
  for (int c : kSingleQuotedFirst) rule(kSingleQuoted, {kSingleQuote, c});
  for (int c : kSingleQuotedChars) rule(kSingleQuoted, {kSingleQuoted, c});
  for (int c : kLineFirst) rule(kLineText, {c});
  for (int c : kLineChars) rule(kLineText, {kLineText, c});

  s.tables = BuildLalrTables(g);
  uint32_t keywords = 0;
  for (const Keyword& k : kKeywords) keywords |= 1u << k.token;
  s.keywordState.resize(static_cast<size_t>(s.tables.states));
  for (int st = 0; st < s.tables.states; ++st)
    s.keywordState[static_cast<size_t>(st)] = (s.tables.expected[static_cast<size_t>(st)] & keywords) != 0;
  return s;
}

}  // namespace

const ScriptGrammar& TheScriptGrammar() {
  static const ScriptGrammar grammar = Build();
  return grammar;
}

const char* TokenName(int token) {
  switch (token) {
    case kEnd: return "eof";
    case kTag: return "kestravon_script";
    case kDescription: return "description";
    case kCommand: return "command";
    case kArgs: return "arguments";
    case kWorkingDir: return "workingdir";
    case kCloseWindow: return "closewindow";
    default: return nullptr;
  }
}

}  // namespace clisc::script
