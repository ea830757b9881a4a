/*
 * Walks the text once, with two flags deciding whether a blank ends a word or belongs to it.
 */
#include "command_line.h"

namespace tsetup {

std::vector<std::string> SplitCommandLine(const char* text) {
  std::vector<std::string> words;
  if (text == nullptr) return words;
  std::string word;
  // inWord is kept apart from word being empty, so that a run of blanks adds nothing while a pair
  // of quotes still adds an empty word.
  bool inWord = false, quoted = false;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    if (c == '"') {
      quoted = !quoted;
      inWord = true;  // "" is an empty word
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace tsetup
