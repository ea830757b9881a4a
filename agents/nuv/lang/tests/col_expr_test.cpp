// Column expressions over a small fixed process table: the selections, the type rules and
// their messages, SUM and AVG, which final values select, the limits, and the lookups.
#include "nuvlang/col_expr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/column_table.h"
#include "tsl/status.h"

namespace {

using testkit::ColumnTable;

ColumnTable Processes() {
  ColumnTable t({{"Pid", TSL_TYPE_LONG, 4},
                 {"PPid", TSL_TYPE_LONG, 4},
                 {"MemSizeK", TSL_TYPE_LONG, 4},
                 {"CPUSecs", TSL_TYPE_DOUBLE, 8},
                 {"User", TSL_TYPE_STRING, 32},
                 {"Command", TSL_TYPE_STRING, 64},
                 {"Flag", TSL_TYPE_CHAR, 4}});
  t.AddRow({0, 0, 0, 0.0, std::string("SYSTEM"), std::string("idle"), std::string("a")});
  t.AddRow({4, 0, 120, 15.5, std::string("system"), std::string("appsqlsrv.exe"), std::string("b")});
  t.AddRow({310, 4, 2048, 2.25, std::string("root"), std::string("/usr/sbin/mysqld --user=mysql"), std::string("a")});
  t.AddRow({977, 1, 64, 0.5, std::string("alice"), std::string("bash"), std::string("c")});
  return t;
}

struct Result {
  long rc;
  std::vector<int32_t> rows;  // the selected indices
  std::string message;
};

Result Select(const ColumnTable& t, const std::string& text) {
  TSL_ResetStatus(0);
  int32_t* list = nullptr;
  Result r{TCOLEXPR_SelectRows(t.rows(), t.rowCount(), t.columns(), t.columnCount(), text.c_str(), &list), {}, {}};
  if (r.rc >= 0) {
    EXPECT_NE(list, nullptr) << text;
    EXPECT_EQ(TSL_GetStatusCount(), 0) << text;
    if (list != nullptr) {
      r.rows.assign(list, list + r.rc);
      // The rest of the rowCount + 16 entries stays zero.
      for (long i = r.rc; i < t.rowCount() + 16; ++i) EXPECT_EQ(list[i], 0) << text;
    }
  } else {
    EXPECT_EQ(list, nullptr) << text;
    EXPECT_EQ(TSL_GetStatusCount(), 1) << text;
    TSL_STATUS s{};
    TSL_GetLastStatus(&s);
    EXPECT_EQ(s.location, 35250010);
    EXPECT_EQ(s.rc, -1);
    r.message = s.text;
  }
  std::free(list);
  TSL_ResetStatus(0);
  return r;
}

using Rows = std::vector<int32_t>;

TEST(ColumnExpression, Selections) {
  const ColumnTable t = Processes();
  struct Case {
    const char* text;
    Rows rows;
  };
  const Case cases[] = {
      {"", {}},
      {"  /* nothing */ ", {}},
      {"Pid IN (0, 4)", {0, 1}},
      {"Pid NOT IN (0)", {1, 2, 3}},
      {"pid not in (0, 4)", {2, 3}},
      {"User = 'SYSTEM'", {0, 1}},
      {"User != 'system'", {2, 3}},
      {"Command CONTAINS 'Sql'", {}},
      {"Command CONTAINS 'sql'", {1, 2}},
      {"Command NOT CONTAINS 'sql'", {0, 3}},
      {"Command LIKE '%sql%'", {1, 2}},
      {"Command LIKE '%SQL%'", {1, 2}},
      {"Command NOT LIKE '%sql%'", {0, 3}},
      {"Command LIKE '%sql%' AND MemSizeK > 1000", {2}},
      {"Command LIKE 'b_sh' OR Pid = 0", {0, 3}},
      {"CPUSecs / 0 = 0", {0, 1, 2, 3}},
      {"CPUSecs * 2 > 4", {1, 2}},
      {"MemSizeK >= 64 AND MemSizeK <= 120", {1, 3}},
      {"Pid < PPid + 10", {0, 1}},
      {"User < 'b'", {3}},
      {"User > \"ROOT\"", {0, 1}},
      {"User = Command", {}},
      {"Flag = 'A'", {0, 2}},  // a CHAR column compares as text
      {"SUM(MemSizeK) > 100", {0, 1, 2, 3}},
      {"SUM(MemSizeK) = 2232 AND Pid > 0", {1, 2, 3}},
      {"SUM(MemSizeK) > 100000", {}},
      {"AVG(MemSizeK) = 558", {0, 1, 2, 3}},
      {"SUM(5) = 5 AND AVG(5) = 5", {0, 1, 2, 3}},
      {"SUM(Pid > 0) = 3", {0, 1, 2, 3}},
      {"AVG(CPUSecs) < CPUSecs", {1}},
      {"MemSizeK > AVG(MemSizeK) - 500", {1, 2, 3}},
      {"!(Pid = 0)", {1, 2, 3}},
      {"!!(Pid = 0)", {0}},
      {"-Pid < -300", {2, 3}},
      {"-(Pid = 4) = -1", {1}},
      {"+Pid = 4", {1}},
      {"(Pid + 0) IN (4, 977)", {1, 3}},
      {"Pid IN (4) * 2 = 2", {1}},
      {"Pid IN (4) * 2 = 0", {0, 2, 3}},
      {"Pid = 4 = 1", {1}},  // (Pid = 4) = 1
      {"1 = 1", {0, 1, 2, 3}},
      {"1 = 2", {}},
      {"Pid = 4 ORPid = 0", {0, 1}},  // keywords are taken as far as they match
      {"Pid=4//x\nOR Pid=0", {0, 1}},
      {"Command = 'a\"b' OR Command = 'ba\nsh' OR Command = 'bash'", {3}},
      {"Pid = 4.0 AND CPUSecs = 15.5 AND CPUSecs > .5", {1}},
      // A final value that is not a computed LONG selects no row.
      {"Pid", {}},
      {"CPUSecs * 2", {}},
      {"!CPUSecs", {}},
      {"-Pid", {}},
      {"1", {}},
      {"'a'", {}},
      {"Command", {}},
      {"SUM(MemSizeK)", {}},
  };
  for (const Case& c : cases) {
    const Result r = Select(t, c.text);
    EXPECT_EQ(r.rc, static_cast<long>(c.rows.size())) << c.text << ": " << r.message;
    EXPECT_EQ(r.rows, c.rows) << c.text;
  }
}

TEST(ColumnExpression, Errors) {
  const ColumnTable t = Processes();
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"Nonexistent > 1", "Could not find Column 'Nonexistent'"},
      {"Pid = 1 OR nonexistent = 2", "Could not find Column 'nonexistent'"},
      {"Command + 1 > 0", "Error: Non-Numeric type with operator '+' !"},
      {"1 + Command > 0", "Error: Non-Numeric type with operator '+' !"},
      {"Pid / User", "Error: Non-Numeric type with operator '/' !"},
      {"Flag * 2", "Error: Non-Numeric type with operator '*' !"},
      {"Command AND Pid = 1", "Error: Invalid type passed to AND!"},
      {"Pid = 1 OR 'x'", "Error: Type Incompatibility in AND!"},
      {"Pid = 'x'", "Error: Type Incompatibility!"},
      {"User LIKE 5", "Error: Type Incompatibility!"},
      {"User IN (1)", "Invalid: Must compare a numeric to a number list"},
      {"SUM(User) > 1", "Invalid: Summing non-numeric data!"},
      {"AVG('x') > 1", "Invalid: Summing non-numeric data!"},
      {"-User = 1", "Invalid: Changing sign on non-numeric data!"},
      {"!Command", "Invalid: Changing TRUE/FALSE on non-numeric data!"},
      // A semantic error stops the parse before a later syntax error.
      {"Nonexistent > 1 )", "Could not find Column 'Nonexistent'"},
      {"Command IN ('a')", "Syntax Error(Missing number): Near ''a')'."},
      {"'a' || 'b'", "Syntax Error(Unexpected '|'): Near '|| 'b''."},
      {"Pid.User = 1", "Syntax Error(Unexpected '.'): Near '.User = 1'."},
      {"a.b = 1", "Could not find Column 'a'"},  // a column is looked up as soon as it is read
      {"Pid NOT  IN (1)", nullptr},
      {"Pid IN ()", nullptr},
      {"Pid IN (-1)", nullptr},
      {"Pid IN (1", nullptr},
      {"Pid * Pid IN (1)", nullptr},
      {"SUM Pid", "Syntax Error(Missing '('): Near 'Pid'."},
      {"SUMX > 1", nullptr},
      {"Pid = 1;", "Syntax Error(Unexpected ';'): Incomplete request!"},
      {"Pid = 1; ", "Syntax Error(Unexpected ';'): Near '; '."},
      {"Pid = 'a\\b'", nullptr},
      {"Pid = 'a{'", nullptr},
      {"Pid = 'a}'", nullptr},
      {"Pid = 'a", "Syntax Error(Missing closing quote): Incomplete request!"},
      {"Pid = ", "Syntax Error(Unexpected eof): Incomplete request!"},
      {"(Pid = 1", "Syntax Error(Unexpected eof): Incomplete request!"},
      {"Pid IN (1 2)", "Syntax Error(Unexpected number): Near '2)'."},
      {"Pid = 1 /* open", "Syntax Error(Missing '*/'): Incomplete request!"},
  };
  for (const Case& c : cases) {
    const Result r = Select(t, c.text);
    EXPECT_EQ(r.rc, -1) << c.text;
    if (c.message != nullptr) {
      EXPECT_EQ(r.message, c.message) << c.text;
    } else {
      EXPECT_EQ(r.message.rfind("Syntax Error(", 0), 0u) << c.text << ": " << r.message;
    }
  }
}

TEST(ColumnExpression, RowCountZeroAndBadArguments) {
  const ColumnTable t = Processes();
  int32_t sentinel = 7;
  int32_t* list = &sentinel;
  TSL_ResetStatus(0);
  // No rows: nothing is parsed, not even a wrong text.
  EXPECT_EQ(TCOLEXPR_SelectRows(t.rows(), 0, t.columns(), t.columnCount(), "Nonexistent >", &list), 0);
  EXPECT_EQ(list, &sentinel);
  EXPECT_EQ(TCOLEXPR_SelectRows(t.rows(), -3, t.columns(), t.columnCount(), "Pid = 0", &list), 0);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
  EXPECT_EQ(TCOLEXPR_SelectRows(t.rows(), t.rowCount(), t.columns(), t.columnCount(), "Pid = 0", nullptr), -1);
  // A table without columns: a constant condition still answers, a column is not found.
  list = nullptr;
  EXPECT_EQ(TCOLEXPR_SelectRows(nullptr, 3, nullptr, 0, "1 = 1", &list), 3);
  std::free(list);
  list = nullptr;
  EXPECT_EQ(TCOLEXPR_SelectRows(nullptr, 3, nullptr, 0, "Pid = 1", &list), -1);
  EXPECT_EQ(list, nullptr);
  TSL_ResetStatus(0);
}

TEST(ColumnExpression, Limits) {
  const ColumnTable t = Processes();
  // Numbers past the first 256 of a list are ignored.
  std::string list = "Pid IN (";
  for (int i = 0; i < 300; ++i) list += std::to_string(i < 256 ? 5000 + i : 310) + (i < 299 ? ", " : ")");
  EXPECT_EQ(Select(t, list).rows, Rows{});
  EXPECT_EQ(Select(t, "Pid IN (" + std::string("0, ").append(std::string()) + "310)").rows, (Rows{0, 2}));

  // 512 names and literals in one text, not one more.
  auto names = [](int n) {
    std::string s = "Pid = 0";
    int count = 1;
    for (; count + 2 <= n; count += 2) s += " OR User = 'u" + std::to_string(count) + "'";
    for (; count < n; ++count) s += " OR Pid = 9";
    return s;
  };
  EXPECT_EQ(Select(t, names(512)).rows, Rows{0});
  EXPECT_EQ(Select(t, names(513)).message, "Error: More than 512 names and strings in one text!");

  const std::string longest(2047, 'x');
  EXPECT_EQ(Select(t, "Command = '" + longest + "'").rc, 0);
  EXPECT_EQ(Select(t, "Command = '" + longest + "x'").message, "Error: Name or string longer than 2047 characters!");
  EXPECT_EQ(Select(t, longest + "x = 1").message, "Error: Name or string longer than 2047 characters!");

  // The parser stack of 35 entries: 10 nested parentheses parse, 40 overflow.
  auto nested = [](int n) { return std::string(static_cast<size_t>(n), '(') + "Pid = 4" + std::string(n, ')'); };
  EXPECT_EQ(Select(t, nested(10)).rows, Rows{1});
  testing::internal::CaptureStderr();
  const Result deep = Select(t, nested(40));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(deep.rc, -1);
  EXPECT_EQ(deep.message.rfind("Parser stack overflow, line 1, column ", 0), 0u) << deep.message;
  EXPECT_NE(err.find("\nParser stack overflow, line 1, column "), std::string::npos);
}

TEST(ColumnExpression, ColumnsAndCells) {
  ColumnTable t = Processes();
  const TDICTCOL* c = t.columns();
  EXPECT_EQ(TCOLEXPR_findColumn(c, t.columnCount(), "memsizek"), 2);
  EXPECT_EQ(TCOLEXPR_findColumn(c, t.columnCount(), "Command"), 5);
  EXPECT_EQ(TCOLEXPR_findColumn(c, t.columnCount(), "Nope"), -1);
  EXPECT_EQ(TCOLEXPR_findColumn(c, t.columnCount(), ""), -1);
  EXPECT_EQ(TCOLEXPR_findColumn(c, 0, "Pid"), -1);
  EXPECT_EQ(TCOLEXPR_columnType(c, t.columnCount(), "CPUSECS"), TSL_TYPE_DOUBLE);
  EXPECT_EQ(TCOLEXPR_columnType(c, t.columnCount(), "User"), TSL_TYPE_STRING);
  EXPECT_EQ(TCOLEXPR_columnType(c, t.columnCount(), "x"), -1);
  const auto* base = static_cast<const unsigned char*>(t.rows());
  EXPECT_EQ(TCOLEXPR_cellAddress(t.rows(), c, t.columnCount(), 0, 0), base);
  EXPECT_EQ(TCOLEXPR_cellAddress(t.rows(), c, t.columnCount(), 5, 2), base + 2 * t.rowLength() + 52);
  EXPECT_EQ(TCOLEXPR_cellAddress(t.rows(), c, t.columnCount(), 7, 0), nullptr);

  // A first column of a name wins over a later one of the same name.
  ColumnTable twice({{"A", TSL_TYPE_LONG, 4}, {"a", TSL_TYPE_DOUBLE, 8}});
  twice.AddRow({7, 1.5});
  EXPECT_EQ(Select(twice, "a = 7").rows, Rows{0});

  // A text cell that fills its column to the end is read within the column.
  ColumnTable full({{"S", TSL_TYPE_STRING, 4}, {"T", TSL_TYPE_STRING, 4}});
  full.AddRow({std::string("abcd"), std::string("xy")});
  EXPECT_EQ(Select(full, "S = 'abcd' AND S CONTAINS 'cd' AND S NOT LIKE '%x%'").rows, Rows{0});

  // A column record pointing past the row is refused, not read.
  tsl::Store32(t.mutableColumn(4), 28, 200);
  EXPECT_EQ(Select(t, "User = 'a'").message, "Invalid: Column 'User' lies outside its row");
}

}  // namespace
