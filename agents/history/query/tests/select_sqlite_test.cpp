// SELECTs compared with SQLite on the same rows in the same run: stores written here with
// several partitions, equal time stamps across partitions, strings of mixed case, longs
// and doubles; the same rows in SQLite as a table per store with the result's time stamp,
// its arrival number (partition order, then chain order) and the row's index; a few
// hundred generated SELECTs run on both and compared row by row, in UTC and in a zone
// with daylight saving over data that spans both of its changes.
//
// How the query language maps onto SQLite here:
// - time is strftime('%Y%m%d%H%M%S', ts, 'unixepoch', 'localtime'); time_yday is %j - 1,
//   time_wday %w, the other parts their fields; time_isdst is the C library's flag
//   (a function registered here); server and entity are the upper-cased parts of the
//   table name.
// - String comparisons, IN and LIKE of the WHERE clause fold as the query agent does
//   (ASCII upper case): a collation VZK registered here (SQLite's NOCASE folds to lower
//   case, which orders "_" otherwise); LIKE is SQLite's (ASCII without case).
//   CONTAINS x is LIKE '%x%'.
// - Integer division and a division by zero: SQLite's NULL leaves the row out, as the
//   failing operator does; a division is only generated as a condition of its own.
// - Without ORDER BY and GROUP BY the order is time stamp, arrival, row; ORDER BY takes
//   that tail for ties and compares strings as bytes (BINARY); GROUP BY is ORDER BY its
//   columns.
// - Computed items are CAST(... AS REAL) with their columns as reals, "^" a registered
//   power function; an aggregate mixed with plain columns without GROUP BY is a running
//   window aggregate (ROWS UNBOUNDED PRECEDING) in the output order.
// Deviations asserted on their own: an aggregate-only list over no qualifying rows gives
// no row (SQLite gives one); ORDER BY is ignored when GROUP BY is given.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <random>

#include "select_fixture.h"

namespace {

using namespace selecttest;

constexpr int32_t kSpring = 1774746000;  // 2026-03-29 01:00:00 UTC, summer time begins in Berlin
constexpr int32_t kAutumn = 1792890000;  // 2026-10-25 01:00:00 UTC, it ends

const char* const kStrings[] = {"alpha", "Alpha", "ALPHA", "beta_1", "Beta", "gamma", "_under", "zeta", "a_b", "mid"};

int VzkCollate(void*, int an, const void* a, int bn, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (int i = 0; i < std::min(an, bn); ++i) {
    const int p = std::toupper(x[i]), q = std::toupper(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return an == bn ? 0 : (an < bn ? -1 : 1);
}

void IsDst(sqlite3_context* c, int, sqlite3_value** v) {
  const time_t t = sqlite3_value_int64(v[0]);
  struct tm lt {};
  localtime_r(&t, &lt);
  sqlite3_result_int(c, lt.tm_isdst > 0 ? 1 : 0);
}

void Power(sqlite3_context* c, int, sqlite3_value** v) {
  sqlite3_result_double(c, std::pow(sqlite3_value_double(v[0]), sqlite3_value_double(v[1])));
}

struct TableDef {
  std::string name;  // the query agent's table
  std::string sql;   // SQLite's
  std::string entity;
  std::vector<Col> cols;
};

class SelectVsSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = TempRoot("sqlite");
    agent_ = std::make_unique<Agent>(root_);
    ASSERT_NE(agent_->state(), nullptr) << LastStatus();
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    sqlite3_create_collation(db_, "VZK", SQLITE_UTF8, nullptr, VzkCollate);
    sqlite3_create_function(db_, "isdst", 1, SQLITE_UTF8, nullptr, IsDst, nullptr, nullptr);
    sqlite3_create_function(db_, "vpow", 2, SQLITE_UTF8, nullptr, Power, nullptr, nullptr);
    a_ = {"QOR1.HOSTA.STATS", "A", "HOSTA",
          {{"n", TSL_TYPE_LONG, 4}, {"x", TSL_TYPE_DOUBLE, 8}, {"s", TSL_TYPE_STRING, 12}, {"k", TSL_TYPE_LONG, 4}}};
    b_ = {"QOR1.HOSTB.LOAD", "B", "HOSTB", {{"n", TSL_TYPE_LONG, 4}, {"s", TSL_TYPE_STRING, 12}}};
    std::mt19937 rng(20260329);
    Fill(a_, 48, rng);
    Fill(b_, 14, rng);
  }
  void TearDown() override {
    sqlite3_close(db_);
    agent_.reset();
    TSL_ClockSetOffset(0);
    fs::remove_all(root_);
    TSL_ResetStatus(0);
    unsetenv("TZ");
    tzset();
  }

  // Results at times around both changes of the Berlin zone, a new partition every few,
  // the first result of a partition at the last time of the one before.
  void Fill(const TableDef& t, int results, std::mt19937& rng) {
    const std::string folder = t.name.substr(0, t.name.rfind('.'));
    TestStore store(agent_->data() + "/" + folder + "/" + t.name.substr(t.name.rfind('.') + 1), t.cols);
    ASSERT_TRUE(store.ok()) << LastStatus();
    std::string create = "CREATE TABLE " + t.sql + " (ts INTEGER, arrival INTEGER, rowi INTEGER";
    for (const Col& c : t.cols) create += ", " + c.name;
    Exec(create + ")");
    int32_t time = kSpring - 3 * 3600;
    for (int r = 0; r < results; ++r) {
      if (r == results / 2) time = kAutumn - 3 * 3600;
      if (r > 0 && r % 7 == 0) {
        TestStore::RollOver();
      } else if (r > 0) {
        time += int32_t(rng() % 1500);
      }
      std::vector<Row> rows;
      const int n = int(rng() % 5);
      for (int i = 0; i < n; ++i) {
        Row row;
        for (const Col& c : t.cols) {
          if (c.name == "n") row.push_back(int64_t(int(rng() % 21) - 10));
          if (c.name == "x") row.push_back(double(int(rng() % 41) - 20) * 0.25);
          if (c.name == "s") row.push_back(std::string(kStrings[rng() % std::size(kStrings)]));
          if (c.name == "k") row.push_back(int64_t(rng() % 4));
        }
        rows.push_back(row);
      }
      ASSERT_TRUE(store.Add(time, rows)) << LastStatus();
      for (int i = 0; i < n; ++i) {
        std::string ins = "INSERT INTO " + t.sql + " VALUES (" + std::to_string(time) + ", " + std::to_string(r) +
                          ", " + std::to_string(i);
        for (const Value& v : rows[size_t(i)]) {
          if (const auto* l = std::get_if<int64_t>(&v)) ins += ", " + std::to_string(*l);
          if (const auto* d = std::get_if<double>(&v)) ins += ", " + std::to_string(*d);
          if (const auto* s = std::get_if<std::string>(&v)) ins += ", '" + *s + "'";
        }
        Exec(ins + ")");
      }
    }
  }

  void Exec(const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": " << (err ? err : "");
  }

  // SQLite's rows, each value as the query agent's type would give it.
  std::vector<std::vector<Value>> Query(const std::string& sql, const std::vector<int32_t>& types, bool* ok) {
    std::vector<std::vector<Value>> out;
    sqlite3_stmt* st = nullptr;
    *ok = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
    if (!*ok) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<Value> row;
      for (size_t c = 0; c < types.size(); ++c) {
        if (types[c] == TSL_TYPE_STRING) {
          const unsigned char* t = sqlite3_column_text(st, int(c));
          row.push_back(std::string(t != nullptr ? reinterpret_cast<const char*>(t) : ""));
        } else if (types[c] == TSL_TYPE_DOUBLE) {
          row.push_back(sqlite3_column_double(st, int(c)));
        } else {
          row.push_back(int64_t(sqlite3_column_int64(st, int(c))));
        }
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return out;
  }

  std::string root_;
  std::unique_ptr<Agent> agent_;
  sqlite3* db_ = nullptr;
  TableDef a_, b_;
};

// One column of a generated select list: the query agent's text and SQLite's.
struct Item {
  std::string ours, sql;
  bool aggregate = false;
};

// The SQLite form of a pseudo-column or store column of table t.
std::string Column(const TableDef& t, const std::string& name) {
  const std::string ts = t.sql + ".ts";
  const auto part = [&](const char* f) {
    return "CAST(strftime('" + std::string(f) + "', " + ts + ", 'unixepoch', 'localtime') AS INTEGER)";
  };
  if (name == "time") return "strftime('%Y%m%d%H%M%S', " + ts + ", 'unixepoch', 'localtime')";
  if (name == "time_sec") return part("%S");
  if (name == "time_min") return part("%M");
  if (name == "time_hour") return part("%H");
  if (name == "time_mday") return part("%d");
  if (name == "time_mon") return part("%m");
  if (name == "time_year") return part("%Y");
  if (name == "time_wday") return part("%w");
  if (name == "time_yday") return "(" + part("%j") + " - 1)";
  if (name == "time_isdst") return "isdst(" + ts + ")";
  if (name == "server") return "'QOR1'";
  if (name == "entity") return "'" + t.entity + "'";
  return t.sql + "." + name;
}

class Generator {
 public:
  Generator(const TableDef& a, const TableDef& b, uint32_t seed) : a_(a), b_(b), rng_(seed) {}

  int Pick(int n) { return int(rng_() % uint32_t(n)); }
  template <typename T, size_t N>
  const T& Of(const T (&v)[N]) {
    return v[size_t(Pick(int(N)))];
  }

  // A condition on table t, qualified by q ("" for none): ours, SQLite's.
  std::pair<std::string, std::string> Atom(const TableDef& t, const std::string& q, bool hasX) {
    const std::string p = q.empty() ? "" : q + ".";
    const auto col = [&](const char* name) { return Column(t, name); };
    const char* ops[] = {"=", "!=", "<", "<=", ">", ">=", "<>"};
    switch (Pick(hasX ? 11 : 8)) {
      case 0: {
        const std::string op = Of(ops);
        const std::string c = std::to_string(Pick(21) - 10) + (Pick(3) == 0 ? ".5" : "");
        return {p + "n " + op + " " + c, col("n") + " " + op + " " + c};
      }
      case 1: {
        const std::string op = Of(ops);
        const std::string s = Of(kStrings);
        return {p + "s " + op + " '" + s + "'", col("s") + " " + op + " '" + s + "' COLLATE VZK"};
      }
      case 2: {
        const char* pats[] = {"a%", "%a", "%a%", "_eta%", "b%_1", "%_%", "ALPHA", "%u_d%", "%A", "_"};
        const std::string pat = Of(pats);
        const bool neg = Pick(3) == 0;
        return {p + "s " + (neg ? "NOT LIKE" : "LIKE") + " '" + pat + "'",
                col("s") + (neg ? " NOT LIKE '" : " LIKE '") + pat + "'"};
      }
      case 3: {
        const char* parts[] = {"a", "ET", "_", "mm", "zz"};
        const std::string x = Of(parts);
        const bool neg = Pick(3) == 0;
        return {p + "s " + (neg ? "NOT CONTAINS" : "CONTAINS") + " '" + x + "'",
                col("s") + (neg ? " NOT LIKE '%" : " LIKE '%") + x + "%'"};
      }
      case 4: {
        const bool neg = Pick(3) == 0;
        const std::string l = std::to_string(Pick(6)) + ", " + std::to_string(Pick(10)) + ", 7";
        return {p + "n " + (neg ? "NOT IN" : "IN") + " (" + l + ")", col("n") + (neg ? " NOT IN (" : " IN (") + l + ")"};
      }
      case 5: {
        const bool neg = Pick(3) == 0;
        const std::string l = "'" + std::string(Of(kStrings)) + "', 'BETA', 'Mid'";
        return {p + "s " + (neg ? "NOT IN" : "IN") + " (" + l + ")",
                col("s") + " COLLATE VZK" + (neg ? " NOT IN (" : " IN (") + l + ")"};
      }
      case 6: {
        // A time bound, as text: a whole time or a shorter part of one.
        const int32_t base = Pick(2) == 0 ? kSpring : kAutumn;
        const time_t at = base + (Pick(9) - 4) * 1800 + Pick(2) * 600;
        struct tm lt {};
        localtime_r(&at, &lt);
        char text[20];
        std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &lt);
        const int lengths[] = {4, 8, 10, 12, 14, 14};
        // Now and then a local time that Berlin's changes make twice or never.
        const char* edges[] = {"2026102502", "202610250230", "20261025024500", "2026032902", "202603290230"};
        const std::string s =
            Pick(3) == 0 ? std::string(Of(edges)) : std::string(text).substr(0, size_t(lengths[Pick(6)]));
        const char* tops[] = {"=", "<", "<=", ">", ">=", ">=", "<"};
        const std::string op = Of(tops);
        return {p + "time " + op + " '" + s + "'", col("time") + " " + op + " '" + s + "'"};
      }
      case 7: {
        const std::string op = Of(ops);
        const std::string h = std::to_string(Pick(5));
        return {p + "time_hour " + op + " " + h, col("time_hour") + " " + op + " " + h};
      }
      case 8: {
        const std::string op = Of(ops);
        const std::string c = std::to_string(Pick(11) - 5) + ".25";
        return {p + "x " + op + " " + c, col("x") + " " + op + " " + c};
      }
      case 9: {
        const std::string c = std::to_string(Pick(8) - 2);
        return {p + "n + k > " + c, col("n") + " + " + col("k") + " > " + c};
      }
      default: {
        const std::string c = std::to_string(Pick(5) - 2);
        return {p + "n * 2 < x + " + c, col("n") + " * 2 < " + col("x") + " + " + c};
      }
    }
  }

  // A condition of up to three atoms with AND, OR and parentheses, and sometimes a
  // division as a condition of its own.
  std::pair<std::string, std::string> Where(const TableDef& t, const std::string& q, bool hasX) {
    auto w = Atom(t, q, hasX);
    const int more = Pick(3);
    for (int i = 0; i < more; ++i) {
      auto b = Atom(t, q, hasX);
      const bool useAnd = Pick(2) == 0;
      if (Pick(3) == 0) {
        w = {"(" + w.first + ")", "(" + w.second + ")"};
      }
      w = {w.first + (useAnd ? " AND " : " OR ") + b.first, w.second + (useAnd ? " AND " : " OR ") + b.second};
    }
    if (hasX && Pick(5) == 0) {
      const std::string p = q.empty() ? "" : q + ".";
      w = {"(" + w.first + ") AND " + p + "n / k >= 1", "(" + w.second + ") AND " + Column(t, "n") + " / " +
                                                           Column(t, "k") + " >= 1"};
    }
    return w;
  }

  const TableDef& a_;
  const TableDef& b_;
  std::mt19937 rng_;
};

std::string Show(const std::vector<Value>& r) {
  std::string out;
  for (const Value& v : r) {
    if (!out.empty()) out += "|";
    if (const auto* l = std::get_if<int64_t>(&v)) out += std::to_string(*l);
    if (const auto* d = std::get_if<double>(&v)) out += std::to_string(*d);
    if (const auto* s = std::get_if<std::string>(&v)) out += *s;
  }
  return out;
}

bool Same(const Value& a, const Value& b) {
  if (const auto* x = std::get_if<double>(&a)) {
    const auto* y = std::get_if<double>(&b);
    return y != nullptr && std::fabs(*x - *y) <= 1e-9 * std::max(1.0, std::fabs(*y));
  }
  return a == b;
}

TEST_F(SelectVsSqlite, GeneratedSelectsGiveTheSameRows) {
  int compared = 0, nonEmpty = 0, noRows = 0;
  for (const char* zone : {"UTC", "Europe/Berlin"}) {
    setenv("TZ", zone, 1);
    tzset();
    Generator g(a_, b_, 77);
    for (int q = 0; q < 170; ++q) {
      const int shape = g.Pick(10);
      std::string ours, sql;
      std::vector<int32_t> types;
      bool aggregateOnly = false;
      const auto where = g.Pick(6) == 0 ? std::pair<std::string, std::string>{} : g.Where(a_, "", true);
      const std::string ow = where.first.empty() ? "" : " WHERE " + where.first;
      const std::string sw = where.second.empty() ? "" : " WHERE " + where.second;
      const std::string tail = "A.ts, A.arrival, A.rowi";
      if (shape <= 4) {
        // Plain and computed columns, some with running aggregates, in some order.
        const std::vector<Item> choice = {
            {"n", "A.n"},
            {"s", "A.s"},
            {"x", "A.x"},
            {"k", "A.k"},
            {"time", Column(a_, "time")},
            {"time_hour", Column(a_, "time_hour")},
            {"time_yday", Column(a_, "time_yday")},
            {"time_wday", Column(a_, "time_wday")},
            {"time_isdst", Column(a_, "time_isdst")},
            {"time_min", Column(a_, "time_min")},
            {"time_mday", Column(a_, "time_mday")},
            {"server", Column(a_, "server")},
            {"entity", Column(a_, "entity")},
            {"n+x*2", "CAST(1.0*A.n + A.x*2 AS REAL)"},
            {"n^2+k", "CAST(vpow(1.0*A.n, 2) + A.k AS REAL)"},
            {"(n+k)/2", "CAST((1.0*A.n + A.k)/2.0 AS REAL)"},
            {"x/4-n", "CAST(A.x/4.0 - A.n AS REAL)"},
            {"SUM(n)", "CAST(SUM(1.0*A.n) OVER w AS REAL)", true},
            {"COUNT(*)", "CAST(COUNT(*) OVER w AS REAL)", true},
            {"AVG(x)", "CAST(AVG(A.x) OVER w AS REAL)", true},
            {"MAX(n)", "CAST(MAX(A.n) OVER w AS REAL)", true},
            {"MIN(x)", "CAST(MIN(A.x) OVER w AS REAL)", true},
        };
        const int items = 1 + g.Pick(4);
        bool windowed = false;
        std::string ol, sl;
        for (int i = 0; i < items; ++i) {
          // The first is a plain or computed column: a list of aggregates only is the next shape.
          const Item& it = choice[size_t(g.Pick(i == 0 ? 17 : int(choice.size())))];
          ol += (i ? ", " : "") + it.ours;
          sl += (i ? ", " : "") + it.sql;
          windowed = windowed || it.aggregate;
          const bool computed = it.ours.find_first_of("+*/^(") != std::string::npos;
          types.push_back(computed ? TSL_TYPE_DOUBLE
                          : (it.ours == "s" || it.ours == "time" || it.ours == "server" || it.ours == "entity")
                              ? TSL_TYPE_STRING
                          : it.ours == "x" ? TSL_TYPE_DOUBLE
                                           : TSL_TYPE_LONG);
        }
        const char* orders[] = {"", "", " ORDER BY n DESC", " ORDER BY s", " ORDER BY x, n DESC",
                                " ORDER BY time_hour DESC", " ORDER BY k, s DESC"};
        const char* sqlOrders[] = {"", "", "A.n DESC, ", "A.s COLLATE BINARY, ", "A.x, A.n DESC, ",
                                   "",
                                   "A.k, A.s COLLATE BINARY DESC, "};
        const int o = g.Pick(int(std::size(orders)));
        const std::string orderSql = std::string(o == 5 ? Column(a_, "time_hour") + " DESC, " : sqlOrders[o]) + tail;
        ours = "SELECT " + ol + " FROM QOR1.HOSTA.STATS" + ow + orders[o];
        sql = "SELECT " + sl + " FROM A" + sw + (windowed ? " WINDOW w AS (ORDER BY " + orderSql + " ROWS UNBOUNDED PRECEDING)" : "") +
              " ORDER BY " + orderSql;
      } else if (shape == 5) {
        // Aggregates only: one row.
        const char* lists[] = {"SUM(n), COUNT(*)", "AVG(x), MAX(n), MIN(n)", "SUM(n)/COUNT(*), SUM(x*k)"};
        const char* sqls[] = {"CAST(SUM(1.0*A.n) AS REAL), CAST(COUNT(*) AS REAL)",
                              "CAST(AVG(A.x) AS REAL), CAST(MAX(A.n) AS REAL), CAST(MIN(A.n) AS REAL)",
                              "CAST(SUM(1.0*A.n)/COUNT(*) AS REAL), CAST(SUM(A.x*A.k) AS REAL)"};
        const int l = g.Pick(3);
        ours = std::string("SELECT ") + lists[l] + " FROM QOR1.HOSTA.STATS" + ow;
        sql = std::string("SELECT ") + sqls[l] + " FROM A" + sw;
        types.assign(l == 0 ? 2 : (l == 1 ? 3 : 2), TSL_TYPE_DOUBLE);
        aggregateOnly = true;
      } else if (shape <= 7) {
        // GROUP BY, with an ORDER BY that is not used.
        const char* groups[] = {"k", "s", "time_hour"};
        const int gi = g.Pick(3);
        const std::string gcol = gi == 2 ? Column(a_, "time_hour") : std::string("A.") + groups[gi];
        ours = std::string("SELECT ") + groups[gi] + ", SUM(n), COUNT(*), AVG(x), MAX(x) FROM QOR1.HOSTA.STATS" + ow +
               (g.Pick(2) ? " ORDER BY n DESC" : "") + " GROUP BY " + groups[gi];
        sql = "SELECT " + gcol +
              ", CAST(SUM(1.0*A.n) AS REAL), CAST(COUNT(*) AS REAL), CAST(AVG(A.x) AS REAL), CAST(MAX(A.x) AS REAL) "
              "FROM A" +
              sw + " GROUP BY " + gcol + " ORDER BY " + gcol + (gi == 1 ? " COLLATE BINARY" : "");
        types = {gi == 1 ? int32_t(TSL_TYPE_STRING) : int32_t(TSL_TYPE_LONG), TSL_TYPE_DOUBLE, TSL_TYPE_DOUBLE,
                 TSL_TYPE_DOUBLE, TSL_TYPE_DOUBLE};
      } else {
        // Two tables, row by row; each table's own time and conditions.
        const auto wb = g.Where(b_, "b", false);
        const auto wa = g.Atom(a_, "a", true);
        ours = "SELECT a.n, b.n, b.s, b.time, a.entity, b.entity FROM QOR1.HOSTA.STATS a, QOR1.HOSTB.LOAD b WHERE " +
               wa.first + " AND (" + wb.first + ")";
        sql = "SELECT A.n, B.n, B.s, " + Column(b_, "time") + ", 'HOSTA', 'HOSTB' FROM A, B WHERE " + wa.second +
              " AND (" + wb.second + ") ORDER BY A.ts, A.arrival, A.rowi, B.ts, B.arrival, B.rowi";
        types = {TSL_TYPE_LONG, TSL_TYPE_LONG, TSL_TYPE_STRING, TSL_TYPE_STRING, TSL_TYPE_STRING, TSL_TYPE_STRING};
      }
      SCOPED_TRACE(std::string(zone) + ": " + ours + "\n  SQLite: " + sql);
      bool ok = false;
      auto want = Query(sql, types, &ok);
      ASSERT_TRUE(ok);
      const Outcome got = agent_->Run(ours);
      ASSERT_GE(got.rows, 0) << got.error;
      if (aggregateOnly) {
        bool countOk = false;
        const auto count = Query("SELECT COUNT(*) FROM A" + sw, {TSL_TYPE_LONG}, &countOk);
        if (std::get<int64_t>(count[0][0]) == 0) {
          EXPECT_EQ(got.rows, 0) << "an aggregate-only list over no rows gives no row";
          ++noRows;
          continue;
        }
      }
      ASSERT_EQ(got.values.size(), want.size());
      for (size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(got.values[r].size(), want[r].size());
        bool same = true;
        for (size_t c = 0; c < want[r].size(); ++c) same = same && Same(got.values[r][c], want[r][c]);
        ASSERT_TRUE(same) << "row " << r << ": " << Show(got.values[r]) << " vs " << Show(want[r]);
      }
      ++compared;
      if (!want.empty()) ++nonEmpty;
    }
  }
  // The generator must reach rows, not only empty answers.
  EXPECT_EQ(compared + noRows, 340);
  EXPECT_GT(noRows, 0);
  EXPECT_GT(nonEmpty, 200);
}

}  // namespace
