#pragma once
// Client script files: the text of a ".sc" file parsed into what the script asks for. The
// file format and its error texts are in docs/client-scripts.md.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace clisc {

inline constexpr size_t kScriptTextMax = 2047;  // characters of a file that are parsed
inline constexpr size_t kParseTextMax = 511;    // characters kept of each value and the error
inline constexpr int kParserStackStates = 32;

struct ScriptParse {
  bool tag = false;  // the script tag was read
  bool error = false;
  std::string errorText;
  bool closeWindow = false;
  std::string description;
  std::string command;
  std::string arguments;
  std::string workingDir;
};

// Parses the first 2047 characters of text (a NUL ends it sooner). The first error ends the
// parse. Null only when memory ran out.
std::unique_ptr<ScriptParse> ParseScript(std::string_view text);

// The same with a stack of stackStates states (at least 1): the tests' view of its limit.
std::unique_ptr<ScriptParse> ParseScriptWithStack(std::string_view text, int stackStates);

}  // namespace clisc
