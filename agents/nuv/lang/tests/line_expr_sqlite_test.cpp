// The line expression language against SQLite: generated conditions and result
// expressions over generated lines, evaluated by both, must agree on every line.
//
// The subset where the two agree, and how each piece is written for SQLite (the lines are
// the table lines(n, t), the current line the row cur):
//
//   ours                         SQLite
//   number literal 3, 2.5        3.0, 2.5 (REAL)
//   LINENO, FIRSTLINENO          cur.n, 1
//   LASTLINENO                   (SELECT count(*) FROM lines)
//   LINE, LINE + k, LINE - k     cur.t, COALESCE((SELECT t FROM lines WHERE n = cur.n + k), '')
//   FIRSTLINE, LASTLINE          the same sub-select for line 1 and for the last line
//   a = b, a < b ... (strings)   (a = (b) COLLATE NOCASE) ...; texts of letters, digits,
//                                blank, "-" and ":" only, which both order alike
//   a = b ... (numbers)          the same operator
//   a LIKE p, a NOT LIKE p       a LIKE p, NOT (a LIKE p); p is a prefix of letters and "_",
//                                then nothing or "%" and literal pieces each ended by "%":
//                                first-occurrence matching then finds what backtracking does
//   a CONTAINS b, NOT CONTAINS   instr(a, b) > 0, instr(a, b) = 0
//   s IN ('x', 'y'), NOT IN      (instr(s, 'x') > 0 OR instr(s, 'y') > 0), NOT (...)
//   x IN (1, 2), NOT IN          x IN (1.0, 2.0), x NOT IN (1.0, 2.0)
//   AND, OR, !b                  AND, OR, NOT b
//   + - * and / by a literal     the same; no division by zero
//   prefix -                     -
//   ||, UPPER, LOWER             ||, upper, lower
//   LTRIM(s), RTRIM(s)           ltrim(s, ' '), rtrim(s, ' ')
//   SUBSTR(s, a, b), a, b >= 1   substr(s, a, b)
//   STRLEN(s), LOCATE(s, 'x')    length(s), instr(s, 'x') with x not empty
//   INTEGER(x)                   CAST(x AS INTEGER)
//   ASCII(STRLEN(s))             CAST(length(s) AS TEXT)
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "nuvlang/line_expr.h"
#include "tsl/status.h"

namespace {

struct Expr {
  std::string ours;
  std::string sql;
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string Text(int maxLength, const char* alphabet) {
    std::string s;
    const int n = Pick(maxLength + 1);
    const std::string_view a(alphabet);
    for (int i = 0; i < n; ++i) s += a[static_cast<size_t>(Pick(static_cast<int>(a.size())))];
    return s;
  }

  std::string Line() { return Text(12, "aabbcAB01 -:"); }

  Expr Number(int depth) {
    switch (depth <= 0 ? Pick(3) : Pick(9)) {
      case 0: {
        const int whole = Pick(6);
        if (Pick(3) == 0) return {std::to_string(whole) + ".5", std::to_string(whole) + ".5"};
        return {std::to_string(whole), std::to_string(whole) + ".0"};
      }
      case 1: return {"LINENO", "cur.n"};
      case 2: return Pick(2) ? Expr{"LASTLINENO", "(SELECT count(*) FROM lines)"} : Expr{"FIRSTLINENO", "1"};
      case 3: {
        static const char* kOps[] = {"+", "-", "*"};
        const char* op = kOps[Pick(3)];
        const Expr a = Number(depth - 1), b = Number(depth - 1);
        return {"(" + a.ours + " " + op + " " + b.ours + ")", "(" + a.sql + " " + op + " " + b.sql + ")"};
      }
      case 4: {
        const Expr a = Number(depth - 1);
        const std::string d = std::to_string(1 + Pick(4));
        return {"(" + a.ours + " / " + d + ")", "(" + a.sql + " / " + d + ".0)"};
      }
      case 5: {
        const Expr a = Number(depth - 1);
        return {"-" + a.ours, "(-" + a.sql + ")"};
      }
      case 6: {
        const Expr s = String(depth - 1);
        return {"STRLEN(" + s.ours + ")", "length(" + s.sql + ")"};
      }
      case 7: {
        const Expr s = String(depth - 1);
        const std::string x = "'" + Text(2, "abA").append(1, "ab0"[Pick(3)]) + "'";
        return {"LOCATE(" + s.ours + ", " + x + ")", "instr(" + s.sql + ", " + x + ")"};
      }
      default: {
        const Expr a = Number(depth - 1);
        return {"INTEGER(" + a.ours + ")", "CAST(" + a.sql + " AS INTEGER)"};
      }
    }
  }

  Expr LineRef() {
    switch (Pick(4)) {
      case 0: return {"LINE", "cur.t"};
      case 1: {
        const int k = Pick(3);
        const char* op = Pick(2) ? "+" : "-";
        return {std::string("(LINE ") + op + " " + std::to_string(k) + ")",
                std::string("COALESCE((SELECT t FROM lines WHERE n = cur.n ") + op + " " + std::to_string(k) + "), '')"};
      }
      case 2: return {"FIRSTLINE", "COALESCE((SELECT t FROM lines WHERE n = 1), '')"};
      default:
        return {"LASTLINE", "COALESCE((SELECT t FROM lines WHERE n = (SELECT max(n) FROM lines)), '')"};
    }
  }

  Expr String(int depth) {
    switch (depth <= 0 ? Pick(2) : Pick(8)) {
      case 0: {
        const std::string s = "'" + Text(4, "abAB0 :") + "'";
        return {s, s};
      }
      case 1: return LineRef();
      case 2: {
        const Expr a = String(depth - 1), b = String(depth - 1);
        return {"(" + a.ours + " || " + b.ours + ")", "(" + a.sql + " || " + b.sql + ")"};
      }
      case 3: {
        const Expr a = String(depth - 1);
        return Pick(2) ? Expr{"UPPER(" + a.ours + ")", "upper(" + a.sql + ")"}
                       : Expr{"LOWER(" + a.ours + ")", "lower(" + a.sql + ")"};
      }
      case 4: {
        const Expr a = String(depth - 1);
        return Pick(2) ? Expr{"LTRIM(" + a.ours + ")", "ltrim(" + a.sql + ", ' ')"}
                       : Expr{"RTRIM(" + a.ours + ")", "rtrim(" + a.sql + ", ' ')"};
      }
      case 5: {
        const Expr a = String(depth - 1);
        const std::string from = std::to_string(1 + Pick(6)), count = std::to_string(1 + Pick(6));
        return {"SUBSTR(" + a.ours + ", " + from + ", " + count + ")",
                "substr(" + a.sql + ", " + from + ", " + count + ")"};
      }
      case 6: {
        const Expr a = String(depth - 1);
        return {"ASCII(STRLEN(" + a.ours + "))", "CAST(length(" + a.sql + ") AS TEXT)"};
      }
      default: return LineRef();
    }
  }

  std::string Pattern() {
    std::string p = Text(3, "abA_");
    if (Pick(3) > 0) {
      p += '%';
      for (int pieces = Pick(3); pieces > 0; --pieces) p += Text(2, "abB0").append(1, "ab"[Pick(2)]) + "%";
    }
    return "'" + p + "'";
  }

  Expr Condition(int depth) {
    switch (depth <= 0 ? Pick(5) : Pick(10)) {
      case 0: {
        static const char* kOps[] = {"=", "!=", "<", "<=", ">", ">="};
        const char* op = kOps[Pick(6)];
        const Expr a = Number(depth - 1), b = Number(depth - 1);
        return {a.ours + " " + op + " " + b.ours, "(" + a.sql + " " + op + " " + b.sql + ")"};
      }
      case 1: {
        static const char* kOps[] = {"=", "!=", "<", "<=", ">", ">="};
        const char* op = kOps[Pick(6)];
        const Expr a = String(depth - 1), b = String(depth - 1);
        return {a.ours + " " + op + " " + b.ours, "(" + a.sql + " " + op + " (" + b.sql + ") COLLATE NOCASE)"};
      }
      case 2: {
        const Expr a = String(depth - 1);
        const std::string p = Pattern();
        return Pick(2) ? Expr{a.ours + " LIKE " + p, "(" + a.sql + " LIKE " + p + ")"}
                       : Expr{a.ours + " NOT LIKE " + p, "(NOT (" + a.sql + " LIKE " + p + "))"};
      }
      case 3: {
        const Expr a = String(depth - 1), b = String(depth - 1);
        return Pick(2) ? Expr{a.ours + " CONTAINS " + b.ours, "(instr(" + a.sql + ", " + b.sql + ") > 0)"}
                       : Expr{a.ours + " NOT CONTAINS " + b.ours, "(instr(" + a.sql + ", " + b.sql + ") = 0)"};
      }
      case 4: {
        const bool strings = Pick(2) == 0;
        const bool negate = Pick(2) == 0;
        std::string ours, sql;
        const int n = 1 + Pick(3);
        if (strings) {
          const Expr v = LineRef();
          for (int i = 0; i < n; ++i) {
            const std::string s = "'" + Text(1, "abA").append(1, "ab0 "[Pick(4)]) + "'";
            ours += (i ? ", " : "") + s;
            sql += (i ? " OR " : "") + std::string("instr(") + v.sql + ", " + s + ") > 0";
          }
          return {v.ours + (negate ? " NOT IN (" : " IN (") + ours + ")",
                  negate ? "(NOT (" + sql + "))" : "(" + sql + ")"};
        }
        const Expr v = Number(0);
        for (int i = 0; i < n; ++i) {
          const std::string x = std::to_string(Pick(6));
          ours += (i ? ", " : "") + x;
          sql += (i ? ", " : "") + x + ".0";
        }
        return {v.ours + (negate ? " NOT IN (" : " IN (") + ours + ")",
                "(" + v.sql + (negate ? " NOT IN (" : " IN (") + sql + "))"};
      }
      case 5: case 6: {
        const char* op = Pick(2) ? "AND" : "OR";
        const Expr a = Condition(depth - 1), b = Condition(depth - 1);
        return {"(" + a.ours + ") " + op + " (" + b.ours + ")", "(" + a.sql + " " + op + " " + b.sql + ")"};
      }
      case 7: {
        const Expr a = Condition(depth - 1);
        return {"!(" + a.ours + ")", "(NOT " + a.sql + ")"};
      }
      default: return Condition(0);
    }
  }

 private:
  std::mt19937 rng_;
};

class SqliteLines {
 public:
  explicit SqliteLines(const std::vector<std::string>& lines) {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    Exec("CREATE TABLE lines(n INTEGER PRIMARY KEY, t TEXT NOT NULL)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO lines VALUES (?, ?)", -1, &insert, nullptr);
    for (size_t i = 0; i < lines.size(); ++i) {
      sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i + 1));
      sqlite3_bind_text(insert, 2, lines[i].c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  ~SqliteLines() { sqlite3_close(db_); }

  void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

  // The value of the expression on each line, in line order.
  template <class F>
  void Each(const std::string& expression, F&& row) {
    const std::string sql = "SELECT n, (" + expression + ") FROM lines AS cur ORDER BY n";
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
    while (sqlite3_step(st) == SQLITE_ROW) row(static_cast<long>(sqlite3_column_int64(st, 0)), st);
    sqlite3_finalize(st);
  }

 private:
  sqlite3* db_ = nullptr;
};

std::vector<std::vector<std::string>> LineSets() {
  Generator g(7);
  std::vector<std::vector<std::string>> sets;
  for (int s = 0; s < 3; ++s) {
    std::vector<std::string> lines;
    for (int i = 0; i < 12 + 4 * s; ++i) lines.push_back(g.Line());
    lines.push_back("");
    lines.push_back(lines.front());
    sets.push_back(lines);
  }
  return sets;
}

std::vector<const char*> Pointers(const std::vector<std::string>& lines) {
  std::vector<const char*> p;
  for (const std::string& l : lines) p.push_back(l.c_str());
  return p;
}

TEST(LineExpressionsAgainstSqlite, Conditions) {
  Generator g(20240611);
  int held = 0, total = 0;
  for (const auto& lines : LineSets()) {
    SqliteLines db(lines);
    const std::vector<const char*> ptrs = Pointers(lines);
    const long count = static_cast<long>(lines.size());
    for (int i = 0; i < 700; ++i) {
      const Expr e = g.Condition(1 + g.Pick(3));
      db.Each(e.sql, [&](long n, sqlite3_stmt* st) {
        ASSERT_EQ(sqlite3_column_type(st, 1), SQLITE_INTEGER) << e.sql;
        const long expected = static_cast<long>(sqlite3_column_int64(st, 1));
        const long ours = TLINEEXPR_EvalLogCondition(ptrs.data(), count, n, e.ours.c_str());
        ASSERT_EQ(TSL_GetStatusCount(), 0) << e.ours;
        ASSERT_EQ(ours, expected) << "line " << n << " '" << lines[static_cast<size_t>(n - 1)] << "': " << e.ours
                                  << "\n  SQLite: " << e.sql;
        EXPECT_EQ(TLINEEXPR_EvalScriptCondition(ptrs.data(), count, 0, n, e.ours.c_str()), expected);
        held += ours == 1;
        ++total;
      });
    }
  }
  // Both answers occur often enough to mean something.
  EXPECT_GT(held, total / 5);
  EXPECT_LT(held, total * 4 / 5);
}

TEST(LineExpressionsAgainstSqlite, Results) {
  Generator g(777);
  for (const auto& lines : LineSets()) {
    SqliteLines db(lines);
    const std::vector<const char*> ptrs = Pointers(lines);
    const long count = static_cast<long>(lines.size());
    for (int i = 0; i < 300; ++i) {
      const Expr s = g.String(1 + g.Pick(3));
      db.Each(s.sql, [&](long n, sqlite3_stmt* st) {
        const std::string expected(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        TLINEEXPR_LOGRESULT r{};
        ASSERT_EQ(TLINEEXPR_EvalLogResult(ptrs.data(), count, n, &r, ("SET ERRORTEXT = " + s.ours).c_str()), 0)
            << s.ours;
        ASSERT_EQ(std::string(r.ERRORTEXT), expected.substr(0, 127)) << "line " << n << ": " << s.ours
                                                                      << "\n  SQLite: " << s.sql;
      });
      const Expr x = g.Number(1 + g.Pick(3));
      db.Each(x.sql, [&](long n, sqlite3_stmt* st) {
        const double expected = sqlite3_column_double(st, 1);
        TLINEEXPR_SCRIPTRESULT r{};
        ASSERT_EQ(TLINEEXPR_EvalScriptResult(ptrs.data(), count, 0, n, &r, ("SET RESULTNUM1 = " + x.ours).c_str()), 0)
            << x.ours;
        ASSERT_DOUBLE_EQ(r.RESULTNUM1, expected) << "line " << n << ": " << x.ours << "\n  SQLite: " << x.sql;
      });
    }
  }
}

}  // namespace
