#include "tmsg/filter_expr.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <strings.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tsl/status.h"

namespace {

// A plain table: column 0 is the row key.
struct Table : tmsg::FilterSource {
  std::vector<std::string> names;
  std::vector<long> types;
  std::vector<std::vector<std::string>> cells;  // text of each cell

  long RowCount() const override { return static_cast<long>(cells.size()); }
  long ColumnIndex(const std::string& name) const override {
    for (size_t i = 0; i < names.size(); ++i)
      if (strcasecmp(names[i].c_str(), name.c_str()) == 0) return static_cast<long>(i);
    return -3;
  }
  long ColumnType(long c) const override { return types[static_cast<size_t>(c)]; }
  double CellNumber(long r, long c) const override { return std::atof(cells[r][c].c_str()); }
  std::string CellText(long r, long c) const override { return cells[r][c]; }
  long FindRow(const std::string& key) const {
    for (size_t r = 0; r < cells.size(); ++r)
      if (strcasecmp(cells[r][0].c_str(), key.c_str()) == 0) return static_cast<long>(r);
    return -1;
  }
  int KeyedCellNumber(const std::string& key, long c, double* out) const override {
    long r = FindRow(key);
    if (r < 0) return -3;
    char* end = nullptr;
    *out = std::strtod(cells[r][c].c_str(), &end);
    return end == cells[r][c].c_str() ? -6 : 0;
  }
  int KeyedCellText(const std::string& key, long c, std::string* out) const override {
    long r = FindRow(key);
    if (r < 0) return -3;
    *out = cells[r][c];
    return 0;
  }
};

Table Disks() {
  Table t;
  t.names = {"Name", "Used", "Total", "Ratio", "Status"};
  t.types = {11, 3, 3, 6, 11};
  t.cells = {{"abc", "5", "10", "0.5", "OPEN"},
             {"ABD", "9", "10", "0.9", "closed"},
             {"xbz", "0", "0", "2.5", "open"},
             {"q", "1", "4", "3", "Full"}};
  return t;
}

std::string LastText() {
  TSL_STATUS s;
  TSL_GetLastStatus(&s);
  return s.text;
}

struct Case {
  const char* expr;
  std::vector<int32_t> rows;  // empty with ok false: an error
  bool ok;
  const char* error;
};

// Over Disks().
const Case kCases[] = {
    {"Used = 5", {0}, true, ""},
    {"Used IN (1, 2.5, 9)", {1, 3}, true, ""},
    {"Ratio IN (2.5)", {2}, true, ""},
    {"Used NOT IN (5)", {1, 2, 3}, true, ""},
    {"Name LIKE 'ab%'", {0, 1}, true, ""},
    {"Name NOT LIKE 'ab%'", {2, 3}, true, ""},
    {"Name CONTAINS 'b'", {0, 1, 2}, true, ""},
    {"Name NOT CONTAINS 'b'", {3}, true, ""},
    {"Status = 'open'", {0, 2}, true, ""},
    {"Status = 'OPEN' AND (Used / Total) * 100 > 80", {}, true, ""},
    {"Status != 'open' OR Used >= 9", {1, 3}, true, ""},
    {"Used / 0 = 0", {0, 1, 2, 3}, true, ""},
    {"SUM(Used) > 10", {0, 1, 2, 3}, true, ""},
    {"AVG(Used) > 10", {}, true, ""},
    {"-Used < -4", {0, 1}, true, ""},
    {"!Used", {2}, true, ""},
    {"Used", {0, 1, 3}, true, ""},
    {"'abc'.Used > 4", {0, 1, 2, 3}, true, ""},
    {"q.Total = Total", {3}, true, ""},
    {"Used /* a comment */ >\n // a line comment\n 4", {0, 1}, true, ""},
    {".5 < Ratio", {1, 2, 3}, true, ""},
    {"Used = 'x'", {}, false, "Error: Type Incompatibility!"},
    {"'ORDERS' > 5", {}, false, "Error: Type Incompatibility!"},
    {"Nope > 1", {}, false, "Could not find Column 'Nope'"},
    {"'zz'.Used > 1", {}, false, "Could not find Row.Column 'zz.Used'"},
    {"Name + 1 > 0", {}, false, "Error: Non-Numeric type with operator '+' !"},
    {"Name AND Used", {}, false, "Error: Invalid type passed to AND!"},
    {"Used AND Name", {}, false, "Error: Type Incompatibility in AND!"},
    {"SUM(Name) > 1", {}, false, "Invalid: Summing non-numeric data!"},
    {"-Name", {}, false, "Invalid: Changing sign on non-numeric data!"},
    {"!Name", {}, false, "Invalid: Changing TRUE/FALSE on non-numeric data!"},
    {"Used > 1 stray", {}, false, "Syntax Error(Unexpected letter): Near 'stray'."},
    {"Name NOT  LIKE 'a%'", {}, false, "Syntax Error(Unexpected letter): Near 'NOT  LIKE 'a%''."},
    {"Used >", {}, false, "Syntax Error(Unexpected eof): Incomplete request!"},
    {"Used IN (x)", {}, false, "Syntax Error(Missing digit): Near 'x)'."},
    {"'abc'. > 1", {}, false, "Syntax Error(Missing letter): Near '> 1'."},
    {"'abc'.5 > 1", {}, false, "Syntax Error(Unexpected digit): Near '.5 > 1'."},
    {"Used > {1}", {}, false, "Syntax Error(Unexpected '{'): Near '{1}'."},
    {"SUMMARY > 1", {}, false, "Syntax Error(Unexpected letter): Near 'MARY > 1'."},
    {"Used * Used IN (1)", {}, false, "Syntax Error(Unexpected letter): Near 'IN (1)'."},
};

TEST(FilterExpr, RowsSelectedAndErrors) {
  Table t = Disks();
  for (const Case& c : kCases) {
    TSL_ResetStatus(1);
    std::vector<int32_t> rows;
    long n = tmsg::SelectFilterRowsFrom(t, c.expr, rows);
    if (c.ok) {
      EXPECT_EQ(n, static_cast<long>(c.rows.size())) << c.expr << ": " << LastText();
      EXPECT_EQ(rows, c.rows) << c.expr;
    } else {
      EXPECT_EQ(n, -1) << c.expr;
      EXPECT_EQ(LastText(), c.error) << c.expr;
      TSL_STATUS s;
      TSL_GetLastStatus(&s);
      EXPECT_EQ(s.location, 8075020) << c.expr;
    }
  }
}

TEST(FilterExpr, EmptyInstanceAndEvaluateValues) {
  Table empty = Disks();
  empty.cells.clear();
  std::vector<int32_t> rows;
  EXPECT_EQ(tmsg::SelectFilterRowsFrom(empty, "this is not even parsed", rows), -1);

  Table t = Disks();
  std::vector<int32_t> values;
  EXPECT_EQ(tmsg::EvaluateFilterFrom(t, "Used * 2", values, 1), 4);
  EXPECT_EQ(values, (std::vector<int32_t>{10, 18, 0, 2}));
  EXPECT_EQ(tmsg::EvaluateFilterFrom(t, "Used * 2", values, 0), 1);
  EXPECT_EQ(values, (std::vector<int32_t>{10}));
}

// Recognising reads nothing: only the syntax errors of the evaluation remain, with the same
// texts, and nothing is pushed.
TEST(FilterExpr, RecogniseKeepsTheSyntaxErrorsAndNothingElse) {
  for (const Case& c : kCases) {
    TSL_ResetStatus(1);
    int marks = -1;
    std::string error;
    const bool syntax = !c.ok && std::string(c.error).rfind("Syntax Error(", 0) == 0;
    EXPECT_EQ(tmsg::RecogniseFilter(c.expr, &marks, &error), syntax ? -1 : 0) << c.expr << ": " << error;
    if (syntax) {
      EXPECT_EQ(error, c.error) << c.expr;
    }
    EXPECT_EQ(TSL_GetStatusCount(), 0) << c.expr;
  }
}

TEST(FilterExpr, RecogniseMarksColumnsAndRowColumns) {
  constexpr int kCol = tmsg::kFilterMarkColumn, kRow = tmsg::kFilterMarkRowColumn;
  const struct {
    const char* expr;
    int marks;
  } cases[] = {
      {"Busy > 90", kCol},
      {"Unknown = 'text' AND 5", kCol},
      {"SUM(Busy) > 100", kCol},
      {"'disk C'.Free < 10", kRow},
      {"host1.Load > 2 OR host2.Load > 2", kRow},
      {"1 = 1", 0},
      {"'a' > 5", 0},
      {"host1.Load > Load", kCol | kRow},
      {"-(x) IN (1, 2) AND \"k\".y", kCol | kRow},
  };
  for (const auto& c : cases) {
    int marks = -1;
    std::string error;
    ASSERT_EQ(tmsg::RecogniseFilter(c.expr, &marks, &error), 0) << c.expr << ": " << error;
    EXPECT_EQ(marks, c.marks) << c.expr;
  }
}

TEST(FilterExpr, DeepNestingEndsTheParse) {
  Table t = Disks();
  std::string deep(200, '(');
  deep += "1";
  deep += std::string(200, ')');
  std::vector<int32_t> rows;
  testing::internal::CaptureStderr();
  EXPECT_EQ(tmsg::SelectFilterRowsFrom(t, deep.c_str(), rows), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Parser stack overflow"), std::string::npos);
}

// Random expressions over random tables, evaluated by our filter and by SQLite. The
// languages agree on: + - * over numbers, the six comparisons on numbers, = and != on
// strings (SQLite with COLLATE NOCASE), LIKE with a literal prefix and one trailing %
// (our matcher never backtracks; a single trailing % needs no backtracking), IN lists,
// AND, OR and unary minus. Division is left out: ours gives 0 for x / 0, SQLite NULL.
class Differential {
 public:
  explicit Differential(uint32_t seed) : rng_(seed) {}

  std::string Numeric(int depth) {
    int pick = depth <= 0 ? static_cast<int>(rng_() % 3) : static_cast<int>(rng_() % 6);
    switch (pick) {
      case 0: return "A";
      case 1: return "B";
      case 2: return std::to_string(rng_() % 20);
      case 3: return "(" + Numeric(depth - 1) + " + " + Numeric(depth - 1) + ")";
      case 4: return "(" + Numeric(depth - 1) + " - " + Numeric(depth - 1) + ")";
      default: return "-(" + Numeric(depth - 1) + ")";
    }
  }

  std::string Condition(int depth) {
    static const char* ops[] = {"=", "!=", "<", "<=", ">", ">="};
    int pick = depth <= 0 ? static_cast<int>(rng_() % 4) : static_cast<int>(rng_() % 6);
    switch (pick) {
      case 0: return Numeric(1) + " " + ops[rng_() % 6] + " " + Numeric(1);
      case 1: return std::string("S ") + (rng_() % 2 ? "=" : "!=") + " '" + Word() + "'";
      case 2: return "S LIKE '" + Word().substr(0, 1 + rng_() % 2) + "%'";
      case 3: {
        std::string list = std::to_string(rng_() % 10);
        for (int i = 0; i < 3; ++i) list += ", " + std::to_string(rng_() % 10);
        return std::string(rng_() % 2 ? "A IN (" : "B IN (") + list + ")";
      }
      case 4: return "(" + Condition(depth - 1) + ") AND (" + Condition(depth - 1) + ")";
      default: return "(" + Condition(depth - 1) + ") OR (" + Condition(depth - 1) + ")";
    }
  }

  std::string Word() {
    static const char* words[] = {"ab", "AB", "abc", "b", "Bc", "ca"};
    return words[rng_() % 6];
  }

  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
};

std::string ToSql(std::string expr) {
  // Our != and IN read the same in SQLite; string comparison needs NOCASE.
  size_t p = 0;
  while ((p = expr.find("S =", p)) != std::string::npos) { expr.replace(p, 3, "S COLLATE NOCASE ="); p += 18; }
  p = 0;
  while ((p = expr.find("S !=", p)) != std::string::npos) { expr.replace(p, 4, "S COLLATE NOCASE !="); p += 19; }
  return expr;
}

TEST(FilterExpr, AgreesWithSqliteOnRandomExpressions) {
  uint32_t seed = std::random_device{}();
  if (const char* s = std::getenv("VZK_TEST_SEED")) seed = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
  SCOPED_TRACE("seed " + std::to_string(seed));
  Differential gen(seed);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  Table t;
  t.names = {"S", "A", "B"};
  t.types = {11, 3, 6};
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(rowno INTEGER, S TEXT, A INTEGER, B REAL)", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int r = 0; r < 40; ++r) {
    std::string s = gen.Word();
    int a = static_cast<int>(gen.rng()() % 12);
    double b = static_cast<double>(gen.rng()() % 24) / 2;
    t.cells.push_back({s, std::to_string(a), std::to_string(b)});
    std::string sql = "INSERT INTO t VALUES(" + std::to_string(r) + ",'" + s + "'," + std::to_string(a) + "," +
                      std::to_string(b) + ")";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  int compared = 0, nonEmpty = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string expr = gen.Condition(3);
    std::vector<int32_t> ours;
    ASSERT_GE(tmsg::SelectFilterRowsFrom(t, expr.c_str(), ours), 0) << expr << ": " << LastText();
    std::string sql = "SELECT rowno FROM t WHERE " + ToSql(expr) + " ORDER BY rowno";
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    std::vector<int32_t> theirs;
    while (sqlite3_step(st) == SQLITE_ROW) theirs.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    EXPECT_EQ(ours, theirs) << expr;
    ++compared;
    if (!ours.empty() && ours.size() < t.cells.size()) ++nonEmpty;
  }
  sqlite3_close(db);
  EXPECT_EQ(compared, 2000);
  EXPECT_GT(nonEmpty, 200);  // the cases discriminate, not only all-or-nothing
}

}  // namespace
