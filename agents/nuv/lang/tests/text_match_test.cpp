// The case-blind LIKE of the languages against the base library's matcher in its case-blind
// mode, which it must answer as: the patterns that are a search for a run ('%ERROR%') and
// the others, texts around the 16-byte blocks of the search, and more patterns in turn
// than it keeps.
#include "../text_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tsl/strings.h"

namespace {

bool Reference(const std::string& text, const std::string& pattern) {
  return TSL_StringMatchesPattern(text.c_str(), pattern.c_str(), 0) != 0;
}

TEST(CaseBlindLikeTest, AnswersAsTheCaseBlindMatcher) {
  const std::vector<std::string> patterns = {
      "%error%", "%ERROR%", "%e%", "%Ab%", "%ab", "ab%", "%a_b%", "%a\\%b%", "%%", "%", "%%%",
      "%_%", "%abba%", "%bab%", "%aaab%", "%timeout%", "%\\%%", "", "a", "%a%b%"};
  // Texts of a few letters in both cases, of every length to 40, so that a run falls at the
  // start, at the end and across the search's blocks.
  const std::string alphabet = "aAbB%_\\x";
  uint32_t x = 12345;
  std::vector<std::string> texts = {"", "an ERROR here", "Error", "no e-r-r-o-r", "TIMEOUT waiting",
                                    std::string(40, 'a') + "b"};
  for (size_t length = 0; length <= 40; ++length) {
    for (int k = 0; k < 20; ++k) {
      std::string t;
      for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        t += alphabet[(x >> 16) % alphabet.size()];
      }
      texts.push_back(t);
    }
  }
  nuvlang::CaseBlindLike like;
  for (const std::string& text : texts) {
    // Every pattern in turn, more than are kept, then again from the kept ones.
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& pattern : patterns) {
        like.SetPattern(pattern.data(), pattern.size());
        EXPECT_EQ(like.Matches(text.data(), text.size()), Reference(text, pattern))
            << "text '" << text << "' pattern '" << pattern << "'";
      }
    }
  }
}

TEST(CaseBlindLikeTest, StopsAtANulAsTheMatcherDoes) {
  nuvlang::CaseBlindLike like;
  const std::string text("ab\0error", 8);
  const std::string run = "%error%", withNul("%er\0r%", 6);
  like.SetPattern(run.data(), run.size());
  EXPECT_FALSE(like.Matches(text.data(), text.size()));
  EXPECT_TRUE(like.Matches(text.data() + 3, 5));
  like.SetPattern(withNul.data(), withNul.size());  // "%er" to the matcher
  EXPECT_FALSE(like.Matches("xxerx", 5));
  EXPECT_TRUE(like.Matches("er", 2));
}

}  // namespace
