#pragma once
// One script file of the scripts folder, as the dialog lists and runs it.
#include <cstddef>
#include <string>

namespace clisc {

inline constexpr size_t kEntryTextMax = 255;  // characters of each text of an entry

struct ScriptEntry {
  bool valid = false;
  bool closeWindow = false;
  std::string path;      // the file's full path
  std::string fileName;
  std::string display;   // the description, else the command; for an invalid script the reason
  std::string command;
  std::string arguments;
  std::string workingDir;
};

enum class ReadOutcome {
  kRead,
  kNotOpened,  // entry left as it was; *error holds the errno
  kNoParse,    // the parser gave no result (memory ran out); the entry is invalid
};

// Reads the file as text (a carriage return before a line feed dropped) and parses it into
// entry: invalid with "Not an application script!" without the tag, with the parser's error
// text when it failed, "No Command found in script!" without a command; else valid.
ReadOutcome ParseScriptFile(const std::string& path, const std::string& fileName, ScriptEntry& entry, int* error);

// The name a script is listed under: its file name cut at the last ".".
std::string ScriptName(const std::string& fileName);

}  // namespace clisc
