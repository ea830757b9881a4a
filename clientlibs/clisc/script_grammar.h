#pragma once
// The grammar of client script files, at the level of characters: where a keyword may come,
// the script tag and the section keywords are tokens of their own (matched without regard
// to case); every other character is the token of its class.
#include <cstdint>
#include <vector>

#include "lalr_tables.h"

namespace clisc::script {

enum Token : int {
  kEnd,  // the end of the text
  kTag,
  kDescription,
  kCommand,
  kArgs,
  kWorkingDir,
  kCloseWindow,
  kDoubleQuote,
  kSingleQuote,
  kNewline,
  kBlank,  // space, tab, carriage return
  kEquals,
  kSlash,
  kStar,
  kOther,
  kTokenCount
};

// What the reduction of a production does besides building its symbol.
enum class Reduce : uint8_t {
  kNone,
  kKeyword,      // Key -> DESCRIPTION | COMMAND | ARGS | WORKINGDIR: remembers which
  kQuotedValue,  // Value -> quoted text, closing quote: the text between the quotes
  kLineValue,    // Value -> line text, newline: the text before the newline
  kRest,         // Rest -> [separators] Value: the value
  kSection,      // Section -> Key ... Rest ...: stores the value under its keyword
  kCloseWindow,  // Section -> CLOSEWINDOW ...: sets the close-window flag
};

struct Keyword {
  const char* text;
  Token token;
};
inline constexpr Keyword kKeywords[] = {
    {"KESTRAVON_SCRIPT", kTag}, {"DESCRIPTION", kDescription}, {"COMMAND", kCommand},
    {"ARGS", kArgs},            {"WORKINGDIR", kWorkingDir},   {"CLOSEWINDOW", kCloseWindow},
};

struct ScriptGrammar {
  Grammar grammar;
  std::vector<Reduce> reduce;  // per production
  LrTables tables;
  std::vector<bool> keywordState;  // per state: a keyword may come, so keywords are tokens
};

// Built once, on first use.
const ScriptGrammar& TheScriptGrammar();

// The name that error texts give a token ("eof", "kestravon_script" ...), or nullptr.
const char* TokenName(int token);

}  // namespace clisc::script
