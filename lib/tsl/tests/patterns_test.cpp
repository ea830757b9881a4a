#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "tsl/strings.h"

namespace {

struct MatchCase {
  const char* text;
  const char* pattern;
  int caseSensitive;
  int like;      // TSL_StringMatchesPattern
  int filename;  // TSL_FilenameMatchesPattern
};

TEST(Patterns, Cases) {
  const MatchCase cases[] = {
      // Only the first occurrence after a "many" wildcard is tried.
      {"aba", "%a", 1, 0, 0},
      {"ba", "%a", 1, 1, 0},
      {"aba", "*a", 1, 0, 0},
      {"ba", "*a", 1, 0, 1},
      {"abc", "a_c", 1, 1, 0},
      {"ac", "a_c", 1, 0, 0},
      {"abc", "a?c", 1, 0, 1},
      {"a_c", "a_c", 1, 1, 1},
      {"100%", "100\\%", 1, 1, 0},
      {"100x", "100\\%", 1, 0, 0},
      {"x.log", "*.log", 1, 0, 1},
      {"x.log", "%.log", 1, 1, 0},
      {"x.LOG", "*.log", 1, 0, 0},
      {"x.LOG", "*.log", 0, 0, 1},
      {"ABC", "abc", 0, 1, 1},
      {"", "", 1, 1, 1},
      {"", "%", 1, 1, 0},
      {"", "*", 1, 0, 1},
      {"a", "", 1, 0, 0},
      {"anything", "%", 1, 1, 0},
      // A "_" right after "%" demands no character while text remains ...
      {"x", "%_x", 1, 1, 0},
      {"x", "*?x", 1, 0, 1},
      // ... but does once the text is used up.
      {"a", "a%_", 1, 0, 0},
      {"ab", "a%_", 1, 1, 0},
      {"a", "a%%", 1, 1, 0},
      {"a\\b", "a\\\\b", 1, 1, 1},
      {"ab", "a\\b", 1, 0, 0},  // an escape before an ordinary character matches nothing
      {"a", "a\\", 1, 0, 0},
      {"a*b", "a\\*b", 1, 0, 1},
      {"a%b", "a%b", 1, 1, 1},
      {"xaybz", "%a%b%", 1, 1, 0},
      {"xaybz", "*a*b*", 1, 0, 1},
      {"xbyaz", "%a%b%", 1, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TSL_StringMatchesPattern(c.text, c.pattern, c.caseSensitive), c.like)
        << "LIKE " << c.text << " / " << c.pattern;
    EXPECT_EQ(TSL_FilenameMatchesPattern(c.text, c.pattern, c.caseSensitive), c.filename)
        << "file " << c.text << " / " << c.pattern;
  }
  EXPECT_EQ(TSL_StringMatchesPattern(nullptr, "%", 1), 0);
  EXPECT_EQ(TSL_FilenameMatchesPattern("a", nullptr, 1), 0);
}

// Generates patterns of the class on which a matcher without backtracking agrees with a
// backtracking one: a head of single-character items, then any number of segments, each
// a "many" wildcard, a non-empty literal run and some "one" wildcards, and a final "many"
// wildcard. A literal run found first is then always the best choice: whatever follows it
// can match from an earlier place whenever it can from a later one, because it starts
// with a "many" wildcard. A "one" wildcard never follows a "many" one directly, since this
// matcher lets that one match no character.
class PatternGen {
 public:
  PatternGen(char many, char one, unsigned seed) : many_(many), one_(one), rng_(seed) {}

  std::string Pattern() {
    std::string p;
    for (int i = Pick(4); i > 0; --i) p += Pick(3) == 0 ? std::string(1, one_) : Literal();
    if (Pick(4) == 0) return p;  // no "many" wildcard at all
    for (int s = Pick(3); s > 0; --s) {
      p += std::string(1 + Pick(2), many_);
      for (int i = 1 + Pick(3); i > 0; --i) p += Literal();
      for (int i = Pick(2); i > 0; --i) p += one_;
    }
    p += std::string(1 + Pick(2), many_);
    return p;
  }

  // Random text, or (half of the time) the pattern's own characters with its wildcards
  // filled, so that matches are frequent.
  std::string Text(const std::string& pattern) {
    static const char kChars[] = "abAB%_*?\\";
    std::string t;
    if (Pick(2) == 0) {
      for (int i = Pick(9); i > 0; --i) t += kChars[Pick(sizeof kChars - 1)];
      return t;
    }
    for (size_t i = 0; i < pattern.size(); ++i) {
      const char c = pattern[i];
      if (c == '\\' && i + 1 < pattern.size()) {
        t += pattern[++i];
      } else if (c == one_) {
        t += kChars[Pick(4)];
      } else if (c == many_) {
        for (int n = Pick(3); n > 0; --n) t += kChars[Pick(sizeof kChars - 1)];
      } else {
        t += Pick(5) == 0 ? static_cast<char>(c ^ 0x20) : c;  // flip the case now and then
      }
    }
    return t;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string Literal() {
    switch (Pick(7)) {
      case 0: return std::string("\\") + many_;
      case 1: return std::string("\\") + one_;
      case 2: return "\\\\";
      case 3: return "A";
      case 4: return "b";
      case 5: return "B";
      default: return "a";
    }
  }

  char many_, one_;
  std::mt19937 rng_;
};

unsigned Seed() {
  const char* env = std::getenv("VZK_TEST_SEED");
  const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : std::random_device{}();
  std::cout << "seed " << seed << " (set VZK_TEST_SEED to repeat)\n";
  return seed;
}

constexpr int kRounds = 20000;

class PatternsSqliteLike : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT ?1 LIKE ?2 ESCAPE '\\'", -1, &stmt_, nullptr), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }
  void CaseSensitive(bool on) {
    // The pragma replaces the LIKE function, which SQLite refuses (silently) while a
    // statement is active; compile the statement again afterwards to pick it up.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    const char* sql = on ? "PRAGMA case_sensitive_like = ON" : "PRAGMA case_sensitive_like = OFF";
    ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT ?1 LIKE ?2 ESCAPE '\\'", -1, &stmt_, nullptr), SQLITE_OK);
  }
  int Like(const std::string& text, const std::string& pattern) {
    sqlite3_reset(stmt_);
    sqlite3_bind_text(stmt_, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt_, 2, pattern.c_str(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt_), SQLITE_ROW);
    return sqlite3_column_int(stmt_, 0);
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

TEST_F(PatternsSqliteLike, AgreesOnPatternsWithoutBacktracking) {
  PatternGen gen('%', '_', Seed());
  for (int cs = 0; cs <= 1; ++cs) {
    CaseSensitive(cs == 1);
    int matches = 0;
    for (int i = 0; i < kRounds; ++i) {
      const std::string p = gen.Pattern();
      const std::string t = gen.Text(p);
      const int ours = TSL_StringMatchesPattern(t.c_str(), p.c_str(), cs);
      ASSERT_EQ(ours, Like(t, p)) << "text [" << t << "] pattern [" << p << "] case " << cs;
      matches += ours;
    }
    // Both outcomes must be well represented, or the comparison proves little.
    EXPECT_GT(matches, kRounds / 10);
    EXPECT_LT(matches, kRounds * 9 / 10);
  }
}

TEST(PatternsFnmatch, AgreesOnPatternsWithoutBacktracking) {
  PatternGen gen('*', '?', Seed());
  for (int cs = 0; cs <= 1; ++cs) {
    int matches = 0;
    for (int i = 0; i < kRounds; ++i) {
      const std::string p = gen.Pattern();
      const std::string t = gen.Text(p);
      const int ours = TSL_FilenameMatchesPattern(t.c_str(), p.c_str(), cs);
      const int theirs = fnmatch(p.c_str(), t.c_str(), cs ? 0 : FNM_CASEFOLD) == 0 ? 1 : 0;
      ASSERT_EQ(ours, theirs) << "text [" << t << "] pattern [" << p << "] case " << cs;
      matches += ours;
    }
    EXPECT_GT(matches, kRounds / 10);
    EXPECT_LT(matches, kRounds * 9 / 10);
  }
}

}  // namespace
