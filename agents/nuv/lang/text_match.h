#pragma once
// LIKE without regard to case, as the expression languages of the agent use it: capital
// copies of text and pattern (the C library's toupper), then the base library's exact
// pattern match. The same answers as its case-blind mode, without its copies per call: the
// last few patterns set are kept in capitals, and a pattern that only asks for a run of
// plain characters anywhere ('%ERROR%') is answered by a search for that run.
#include <cstddef>
#include <string>

namespace nuvlang {

class CaseBlindLike {
 public:
  void SetPattern(const char* pattern, size_t n);
  bool Matches(const char* text, size_t n);

 private:
  struct Pattern {
    std::string given;  // as set
    std::string upper;  // in capitals
    bool run = false;   // upper is '%', characters without wildcards or escapes, '%'
  };
  static constexpr size_t kKept = 4;  // a scan alternates between the patterns of its blocks
  Pattern kept_[kKept];
  size_t used_ = 0;  // patterns in kept_
  size_t current_ = 0;
  size_t next_ = 0;  // the one to replace
  std::string text_;
};

}  // namespace nuvlang
