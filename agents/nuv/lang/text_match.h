#pragma once
// LIKE without regard to case, as the expression languages of the agent use it: capital
// copies of text and pattern (the C library's toupper), then the base library's exact
// pattern match. The same answers as its case-blind mode, without its copies per call; a
// pattern set once serves many texts.
#include <cstddef>
#include <string>

namespace nuvlang {

class CaseBlindLike {
 public:
  void SetPattern(const char* pattern, size_t n);
  bool Matches(const char* text, size_t n);

 private:
  std::string pattern_;
  std::string text_;
};

}  // namespace nuvlang
