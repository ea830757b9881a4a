#pragma once
// Command lines of the set-up exports as argument vectors: never handed to a shell.
#include <string>
#include <vector>

namespace tsetup {

// Splits text at blanks and tabs; a double-quoted stretch belongs to its word whole (the
// quotes are removed), so "a \"b c\" d" gives a, "b c" and d. An unclosed quote runs to the
// end of the text.
std::vector<std::string> SplitCommandLine(const char* text);

}  // namespace tsetup
