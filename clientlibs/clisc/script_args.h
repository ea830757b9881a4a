#pragma once
// A script's ARGS text made into the arguments of its command. The text is split into words
// first: blanks separate them, double quotes group (and are dropped). Context values
// (@NAME@) and the values typed at prompts (?prompt?) are then put inside their words, so
// that no value ever becomes more words, a quote or another command.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TPARMLIST;

namespace clisc {

inline constexpr size_t kArgsWithContextMax = 255;  // the text with the context values in it
inline constexpr size_t kArgsResolvedMax = 1023;    // the text with everything resolved
inline constexpr size_t kTypedValueMax = 254;       // characters typed at one prompt

struct ArgPiece {
  enum Kind { kText, kBlank, kQuote, kContextValue, kPrompt };
  Kind kind = kText;
  std::string raw;      // as the script has it
  std::string text;     // what it stands for: the text ("??" as "?"), the value, the prompt shown
  bool hidden = false;  // a prompt that begins with "!": what is typed there is not shown
};

// The pieces of args with the values of context (may be null) looked up. A "?" without a
// closing one, and everything after it, is text as it stands.
std::vector<ArgPiece> SplitArguments(std::string_view args, const TPARMLIST* context);

// The prompts' pieces, in their order.
std::vector<const ArgPiece*> Prompts(const std::vector<ArgPiece>& pieces);

// The arguments as one text: with answers null, the context values filled in and the prompts
// as written; else with one answer per prompt too ("*" for each character of a hidden one's
// answer when masked).
std::string ArgumentsText(const std::vector<ArgPiece>& pieces, const std::vector<std::string>* answers,
                          bool masked = false);

// The argument vector, one answer per prompt.
std::vector<std::string> ArgumentWords(const std::vector<ArgPiece>& pieces, const std::vector<std::string>& answers);

}  // namespace clisc
