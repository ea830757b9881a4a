#pragma once
// The parser of the condition-list text form (see condlist.h).
#include "tsl/cond/condlist.h"

// The list, or nullptr after pushing the syntax or semantic error. An empty text gives an
// empty list; the parse stops at the first character after a complete list that is not
// ";" (or "&" after a condition), and ignores the rest. Each call keeps its state to
// itself, so failed parses leave nothing behind for the next one.
TCONDLIST* TCONDLIST_parse(const char* text);
