// Column expressions against SQLite over this host's processes: the @PROCESSES rows of a
// probe snapshot, loaded into an SQLite table cell by cell, and generated conditions over
// Pid, PPid, MemSizeK, CPUSecs, User and Command evaluated by both; the selected rows must
// be the same.
//
// How each piece is written for SQLite (the table p(idx, Pid, PPid, MemSizeK, CPUSecs,
// User, Command), the numbers stored as REAL so that both compute in doubles):
//
//   ours                          SQLite
//   number literal 3, 2.5         3.0, 2.5
//   a + b, a - b, a * b, -a       the same
//   a / b                         (CASE WHEN (b) = 0 THEN 0.0 ELSE (a) / (b) END)
//   SUM(c), AVG(c)                (SELECT sum(c) FROM p), (SELECT avg(c) FROM p); LONG
//                                 columns only, whose sums are exact in both
//   a = b ... (numbers)           the same operator
//   s = 'x', s != 'x'             (s = 'x' COLLATE NOCASE), (s != 'x' COLLATE NOCASE)
//   s CONTAINS 'x', NOT CONTAINS  instr(s, 'x') > 0, instr(s, 'x') = 0
//   s LIKE p, s NOT LIKE p        s LIKE p, NOT (s LIKE p); p is one piece, or pieces each
//                                 ended by "%" after an optional leading "%"; pieces of
//                                 letters, digits, "/", "-" and "."; no "_" (one byte here,
//                                 one character there)
//   c IN (1, 2), NOT IN           c IN (1.0, 2.0), c NOT IN (1.0, 2.0)
//   AND, OR, !(cond)              AND, OR, NOT (cond)
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "nuv/os_probes.h"
#include "nuv/os_tables.h"
#include "nuvlang/col_expr.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

namespace {

struct Table {
  std::vector<unsigned char> rows;
  long rowCount = 0;
  TDICT* dict = nullptr;
  ~Table() { std::free(dict); }
  const TDICTCOL* columns() const { return tsl::DictColumn(dict, 0); }
  long columnCount() const { return tsl::DictColumnCount(dict); }
};

int32_t LongCell(const Table& t, long column, long row) {
  return tsl::Load32(TCOLEXPR_cellAddress(t.rows.data(), t.columns(), t.columnCount(), column, row));
}
double DoubleCell(const Table& t, long column, long row) {
  double x;
  std::memcpy(&x, TCOLEXPR_cellAddress(t.rows.data(), t.columns(), t.columnCount(), column, row), 8);
  return x;
}
std::string TextCell(const Table& t, long column, long row) {
  const auto* p =
      reinterpret_cast<const char*>(TCOLEXPR_cellAddress(t.rows.data(), t.columns(), t.columnCount(), column, row));
  return std::string(p, strnlen(p, 64));
}

struct Expr {
  std::string ours;
  std::string sql;
};

class Generator {
 public:
  Generator(uint32_t seed, const Table& t) : rng_(seed), t_(t) {
    pid_ = Col("Pid");
    ppid_ = Col("PPid");
    mem_ = Col("MemSizeK");
    cpu_ = Col("CPUSecs");
    user_ = Col("User");
    command_ = Col("Command");
  }

  Expr Condition(int depth) {
    switch (depth > 0 ? Pick(6) : 3 + Pick(3)) {
      case 0: return Join(Condition(depth - 1), Pick(2) ? " AND " : " OR ", Condition(depth - 1));
      case 1: {
        const Expr c = Condition(depth - 1);
        return {"!(" + c.ours + ")", "(NOT (" + c.sql + "))"};
      }
      case 2: {
        const Expr c = Condition(depth - 1);
        return {"(" + c.ours + ")", "(" + c.sql + ")"};
      }
      case 3: return NumberComparison(depth);
      case 4: return TextTest();
      default: return ListTest();
    }
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  long Col(const char* name) { return TCOLEXPR_findColumn(t_.columns(), t_.columnCount(), name); }
  long Row() { return Pick(static_cast<int>(t_.rowCount)); }

  static Expr Join(const Expr& a, const char* op, const Expr& b) {
    return {"(" + a.ours + op + b.ours + ")", "(" + a.sql + op + b.sql + ")"};
  }

  static std::string Real(double x) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", x);
    std::string s = b;
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
  }

  Expr Literal() {
    // Values near the table's own, so comparisons both hold and fail.
    double x;
    switch (Pick(4)) {
      case 0: x = LongCell(t_, pid_, Row()); break;
      case 1: x = LongCell(t_, mem_, Row()) + Pick(3); break;
      case 2: x = Pick(3) == 0 ? 0 : DoubleCell(t_, cpu_, Row()); break;
      default: x = Pick(2000) / 4.0;
    }
    if (x < 0) x = -x;
    const std::string text = Real(x);
    return {text, text};
  }

  Expr Numeric(int depth) {
    static const char* kNames[] = {"Pid", "PPid", "MemSizeK", "CPUSecs"};
    static const char* kLongs[] = {"Pid", "PPid", "MemSizeK"};
    switch (depth > 0 ? Pick(7) : Pick(3)) {
      case 0: case 1: {
        const char* c = kNames[Pick(4)];
        return {c, c};
      }
      case 2: return Literal();
      case 3: {
        const char* c = kLongs[Pick(3)];
        const bool sum = Pick(2) != 0;
        return {std::string(sum ? "SUM(" : "AVG(") + c + ")",
                std::string("(SELECT ") + (sum ? "sum(" : "avg(") + c + ") FROM p)"};
      }
      case 4: {
        const Expr a = Numeric(depth - 1);
        return {"-" + a.ours, "(-" + a.sql + ")"};
      }
      case 5: {
        const Expr a = Numeric(depth - 1), b = Numeric(depth - 1);
        return {"(" + a.ours + " / " + b.ours + ")",
                "(CASE WHEN (" + b.sql + ") = 0 THEN 0.0 ELSE (" + a.sql + ") / (" + b.sql + ") END)"};
      }
      default: {
        static const char* kOps[] = {" + ", " - ", " * "};
        return Join(Numeric(depth - 1), kOps[Pick(3)], Numeric(depth - 1));
      }
    }
  }

  Expr NumberComparison(int depth) {
    static const char* kOps[] = {" = ", " != ", " < ", " <= ", " > ", " >= "};
    return Join(Numeric(depth > 0 ? 1 : 0), kOps[Pick(6)], Numeric(depth > 1 ? 1 : 0));
  }

  // A piece of a real text: letters, digits, "/", "-" and "." only.
  std::string Piece(const std::string& from) {
    std::string s;
    if (from.empty()) return "sh";
    size_t at = static_cast<size_t>(Pick(static_cast<int>(from.size())));
    const size_t n = 1 + static_cast<size_t>(Pick(4));
    for (; at < from.size() && s.size() < n; ++at) {
      const char c = from[at];
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '.') s += c;
      else break;
    }
    return s.empty() ? "sh" : s;
  }

  static std::string Mixed(std::string s, int flips) {
    for (char& c : s)
      if ((flips++ & 1) != 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  Expr TextTest() {
    const bool onCommand = Pick(2) != 0;
    const std::string col = onCommand ? "Command" : "User";
    const std::string sample = TextCell(t_, onCommand ? command_ : user_, Row());
    switch (Pick(4)) {
      case 0: {
        // A whole text where a literal can hold it (no quote, backslash or brace).
        const bool whole = sample.find_first_of("'\"\\{}") == std::string::npos && Pick(2) != 0;
        const std::string v = whole ? Mixed(sample, Pick(2)) : Piece(sample);
        const bool eq = Pick(2) != 0;
        return {"(" + col + (eq ? " = '" : " != '") + v + "')",
                "(" + col + (eq ? " = '" : " != '") + v + "' COLLATE NOCASE)"};
      }
      case 1: {
        const std::string v = Piece(sample);
        const bool in = Pick(2) != 0;
        return {"(" + col + (in ? " CONTAINS '" : " NOT CONTAINS '") + v + "')",
                "(instr(" + col + ", '" + v + "')" + (in ? " > 0)" : " = 0)")};
      }
      default: {
        // Every piece after a "%" is ended by one: the base library's match takes the
        // first place a piece fits, which then finds what a backtracking match does.
        std::string pattern;
        if (Pick(4) == 0) {
          pattern = Mixed(Piece(sample), 1);
        } else {
          pattern = Pick(2) ? "%" : "";
          const int pieces = 1 + Pick(2);
          for (int i = 0; i < pieces; ++i) pattern += Mixed(Piece(sample), i) + "%";
        }
        const bool like = Pick(3) != 0;
        return {"(" + col + (like ? " LIKE '" : " NOT LIKE '") + pattern + "')",
                like ? "(" + col + " LIKE '" + pattern + "')" : "(NOT (" + col + " LIKE '" + pattern + "'))"};
      }
    }
  }

  Expr ListTest() {
    static const char* kLongs[] = {"Pid", "PPid", "MemSizeK"};
    const int c = Pick(3);
    const long column = c == 0 ? pid_ : c == 1 ? ppid_ : mem_;
    std::string ours, sql;
    const int n = 1 + Pick(5);
    for (int i = 0; i < n; ++i) {
      const int32_t v = LongCell(t_, column, Row());
      const std::string x = std::to_string(v < 0 ? -v : v);
      ours += (i ? ", " : "") + x;
      sql += (i ? ", " : "") + x + ".0";
    }
    const bool in = Pick(2) != 0;
    return {std::string("(") + kLongs[c] + (in ? " IN (" : " NOT IN (") + ours + "))",
            std::string("(") + kLongs[c] + (in ? " IN (" : " NOT IN (") + sql + "))"};
  }

  std::mt19937 rng_;
  const Table& t_;
  long pid_, ppid_, mem_, cpu_, user_, command_;
};

class ProcessTable : public testing::Test {
 protected:
  void SetUp() override {
    TNUV_OSCONTEXT* context = nullptr;
    ASSERT_EQ(TNUV_OSOpen(&context), 0);
    TNUV_OSSNAPSHOT* snapshot = nullptr;
    ASSERT_EQ(TNUV_OSSnapshot(context, &snapshot), 0);
    t_.rowCount = TNUV_OSTableRows(TNUV_OS_PROCESSES, snapshot, t_.rows);
    TNUV_OSFreeSnapshot(snapshot);
    TNUV_OSClose(context);
    ASSERT_GT(t_.rowCount, 10) << "a host runs more processes than that";
    unsigned size = 0;
    ASSERT_EQ(TNUV_OSTableDict(TNUV_OS_PROCESSES, &t_.dict, &size), 0);

    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    Exec("CREATE TABLE p(idx INTEGER PRIMARY KEY, Pid REAL, PPid REAL, MemSizeK REAL, CPUSecs REAL, User TEXT, "
         "Command TEXT)");
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO p VALUES(?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr), SQLITE_OK);
    const auto col = [&](const char* n) { return TCOLEXPR_findColumn(t_.columns(), t_.columnCount(), n); };
    for (long r = 0; r < t_.rowCount; ++r) {
      sqlite3_bind_int64(insert, 1, r);
      sqlite3_bind_double(insert, 2, LongCell(t_, col("Pid"), r));
      sqlite3_bind_double(insert, 3, LongCell(t_, col("PPid"), r));
      sqlite3_bind_double(insert, 4, LongCell(t_, col("MemSizeK"), r));
      sqlite3_bind_double(insert, 5, DoubleCell(t_, col("CPUSecs"), r));
      const std::string user = TextCell(t_, col("User"), r), command = TextCell(t_, col("Command"), r);
      sqlite3_bind_text(insert, 6, user.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 7, command.c_str(), -1, SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }

  void TearDown() override { sqlite3_close(db_); }

  void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

  std::vector<int32_t> Sql(const std::string& where) {
    std::vector<int32_t> rows;
    sqlite3_stmt* st = nullptr;
    const std::string q = "SELECT idx FROM p WHERE " + where + " ORDER BY idx";
    EXPECT_EQ(sqlite3_prepare_v2(db_, q.c_str(), -1, &st, nullptr), SQLITE_OK) << q << ": " << sqlite3_errmsg(db_);
    while (sqlite3_step(st) == SQLITE_ROW) rows.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return rows;
  }

  std::vector<int32_t> Ours(const std::string& text) {
    TSL_ResetStatus(0);
    int32_t* list = nullptr;
    const long n = TCOLEXPR_SelectRows(t_.rows.data(), t_.rowCount, t_.columns(), t_.columnCount(), text.c_str(), &list);
    TSL_STATUS s{};
    if (n < 0) TSL_GetLastStatus(&s);
    EXPECT_GE(n, 0) << text << ": " << s.text;
    std::vector<int32_t> rows;
    if (list != nullptr) rows.assign(list, list + n);
    std::free(list);
    return rows;
  }

  Table t_;
  sqlite3* db_ = nullptr;
};

TEST_F(ProcessTable, GeneratedConditionsSelectWhatSqliteSelects) {
  const uint32_t seed = std::random_device{}();
  Generator g(seed, t_);
  size_t some = 0, none = 0;
  for (int i = 0; i < 400; ++i) {
    const Expr e = g.Condition(3);
    const std::vector<int32_t> ours = Ours(e.ours), sql = Sql(e.sql);
    ASSERT_EQ(ours, sql) << "seed " << seed << "\nours: " << e.ours << "\nSQL:  " << e.sql;
    (ours.empty() ? none : some) += 1;
  }
  // The conditions are not all trivially empty.
  EXPECT_GT(some, 40u) << "seed " << seed;
  EXPECT_GT(none, 5u) << "seed " << seed;
}

TEST_F(ProcessTable, TheGroupsOfACollection) {
  // Conditions as a PROCMON collection writes them, over the real table.
  struct Case {
    const char* ours;
    const char* sql;
  };
  const Case cases[] = {
      {"Command LIKE '%sh%' AND MemSizeK > 1000", "Command LIKE '%sh%' AND MemSizeK > 1000"},
      {"User = 'ROOT'", "User = 'root' COLLATE NOCASE"},
      {"Pid IN (1) OR PPid IN (1, 2)", "Pid IN (1.0) OR PPid IN (1.0, 2.0)"},
      {"CPUSecs / 0 = 0", "1"},
      {"MemSizeK > AVG(MemSizeK)", "MemSizeK > (SELECT avg(MemSizeK) FROM p)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ours(c.ours), Sql(c.sql)) << c.ours;
}

}  // namespace
