#pragma once
// Phrases: the values of the statement languages. A phrase is one or more words and quoted
// strings up to the next ";". Its text is the words separated by one blank, each quoted
// string with its quotes and its escapes decoded (\n \r \t \v \' \" in either case).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "nuvlang/engine.h"

namespace nuvlang {

struct Phrase {
  std::string text;
  size_t items = 0;
  bool oneQuoted = false;  // the phrase is one quoted string

  // Trimmed of blanks, tabs and line ends; a phrase of one quoted string loses its quotes.
  std::string Value() const;
};

// Reads a phrase from the scanner's position, white space and comments between its items.
// It ends before a ";", at the end of the text, or where stop (asked where a new item would
// begin) answers true. A phrase without an item, or one longer than limit characters, is a
// syntax error.
Phrase ReadPhrase(Scanner& s, size_t limit, const std::function<bool(Scanner&)>& stop = {});

// Characters of set removed from both ends.
std::string_view Trim(std::string_view text, std::string_view set);

// Line ends, blanks and tabs: what statement fields are trimmed of.
inline constexpr std::string_view kFieldBlanks = " \t\r\n";

}  // namespace nuvlang
