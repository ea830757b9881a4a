// Post filters and sort keys of a data object, checked against SQLite on random tables.
//
// A random table arrives as a real result on a loopback session; a random required filter,
// optional filter and sort key are set on the handle; the rows that the view hands out are
// compared with SELECT ... WHERE (R) AND (O) ORDER BY ... over the same rows. The two
// languages agree, and are used, on:
//   + - * on numbers, unary minus    -> the same in SQL
//   = != < <= > >= on numbers        -> the same in SQL
//   = != on strings (case ignored)   -> COLLATE NOCASE
//   LIKE 'x%' (literal prefix)       -> LIKE (SQLite's LIKE ignores ASCII case, as ours)
//   IN (n, ...), NOT IN (n, ...)     -> the same in SQL
//   AND, OR, brackets                -> the same in SQL
//   "(R) and (O)" of the two filters -> (R) AND (O)
//   sort: LONG signed, DOUBLE, STRING byte by byte with case, descending -> ORDER BY x [DESC]
//         with COLLATE BINARY for text.
// Left out: "/" (ours gives 0 for x / 0, SQLite NULL) and CONTAINS (no SQL operator).
// Rows that sort equal may come in any order, so the sort is checked by the sequence of key
// values and the kept rows as a set.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data_object_peer.h"
#include "tmsg/data_object.h"
#include "tmsg/session.h"
#include "tsl/status.h"

namespace {

class Gen {
 public:
  explicit Gen(uint32_t seed) : rng_(seed) {}
  uint32_t Next() { return rng_(); }

  std::string Numeric(int depth) {
    switch (depth <= 0 ? Next() % 3 : Next() % 6) {
      case 0: return "A";
      case 1: return "B";
      case 2: return std::to_string(Next() % 20);
      case 3: return "(" + Numeric(depth - 1) + " + " + Numeric(depth - 1) + ")";
      case 4: return "(" + Numeric(depth - 1) + " * " + Numeric(depth - 1) + ")";
      default: return "-(" + Numeric(depth - 1) + ")";
    }
  }
  // Our text and the SQL text of one condition.
  std::pair<std::string, std::string> Condition(int depth) {
    static const char* ops[] = {"=", "!=", "<", "<=", ">", ">="};
    switch (depth <= 0 ? Next() % 4 : Next() % 6) {
      case 0: {
        const std::string e = Numeric(1) + " " + ops[Next() % 6] + " " + Numeric(1);
        return {e, e};
      }
      case 1: {
        const std::string op = Next() % 2 ? "=" : "!=";
        const std::string w = Word();
        return {"S " + op + " '" + w + "'", "S COLLATE NOCASE " + op + " '" + w + "'"};
      }
      case 2: {
        const std::string e = "S LIKE '" + Word().substr(0, 1 + Next() % 2) + "%'";
        return {e, e};
      }
      case 3: {
        std::string list = std::to_string(Next() % 10);
        for (int i = 0; i < 3; ++i) list += ", " + std::to_string(Next() % 10);
        const std::string e = std::string(Next() % 2 ? "A" : "B") + (Next() % 2 ? " IN (" : " NOT IN (") + list + ")";
        return {e, e};
      }
      default: {
        const auto l = Condition(depth - 1), r = Condition(depth - 1);
        const char* op = Next() % 2 ? " AND " : " OR ";
        return {"(" + l.first + ")" + op + "(" + r.first + ")", "(" + l.second + ")" + op + "(" + r.second + ")"};
      }
    }
  }
  std::string Word() {
    static const char* words[] = {"ab", "AB", "abc", "b", "Bc", "ca", "Ab", "c"};
    return words[Next() % 8];
  }

 private:
  std::mt19937 rng_;
};

constexpr int32_t kRowLength = 24;  // S (8 bytes), A (LONG at 8), B (DOUBLE at 16)

TEST(FilterSqlite, ViewsAgreeWithSqliteOnRandomFiltersAndSorts) {
  uint32_t seed = std::random_device{}();
  if (const char* s = std::getenv("VZK_TEST_SEED")) seed = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
  SCOPED_TRACE("seed " + std::to_string(seed));
  Gen gen(seed);
  TSL_ResetStatus(1);

  dotest::Peer peer;
  HTSESS s = TSESS_Allocate();
  struct Done {
    HTSESS s;
    ~Done() {
      TDATA_CloseAll(s);
      TSESS_Free(s);
    }
  } done{s};
  TSESS_LOGIN l{};
  std::strcpy(l.loginId, "ops1");
  std::strcpy(l.password, "secret");
  ASSERT_EQ(TSESS_Login(s, peer.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 5000), 0);
  HTDATA h = TDATA_Open(s, "Q1.AG1.T", 2, "REFRESH=1", TDATA_TARGET{}, TDATA_NOTIFY_CALLBACK);
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  ASSERT_TRUE(peer.WaitCommands(2));
  const dotest::Received attach = peer.Commands()[1];

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(rowno INTEGER, S TEXT, A INTEGER, B REAL)", nullptr, nullptr, nullptr), SQLITE_OK);
  std::vector<std::vector<unsigned char>> rows;
  for (int r = 0; r < 60; ++r) {
    const std::string w = gen.Word();
    const int32_t a = static_cast<int32_t>(gen.Next() % 12) - 3;
    const double b = static_cast<double>(gen.Next() % 24) / 2;
    std::vector<unsigned char> row(kRowLength, 0);
    std::memcpy(row.data(), w.data(), w.size());
    std::memcpy(row.data() + 8, &a, 4);
    std::memcpy(row.data() + 16, &b, 8);
    rows.push_back(row);
    const std::string sql = "INSERT INTO t VALUES(" + std::to_string(r) + ",'" + w + "'," + std::to_string(a) + "," +
                            std::to_string(b) + ")";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  const auto dict = dotest::Dict({{"S", 11, 8, 0}, {"A", 3, 4, 8}, {"B", 6, 8, 16}});
  peer.Send(TMSG_TYPE_RESULTDICT, attach.id, {{dotest::kQor, dotest::kAgentSession, 5}}, attach.from,
            dotest::ResultDict(dict, dotest::Result({dotest::Block(0, kRowLength, rows)})));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (TDATA_GetInstanceCount(h) < 1 && std::chrono::steady_clock::now() < end) {
    TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_OLDEST, nullptr, 1, 1, 0);
    if (m != nullptr && !TIPC_IsBadPointer(m)) {
      if (TDATA_ProcessMessage(s, m) == 0) TSESS_FreeMessage(m);
    } else {
      ASSERT_GE(TSESS_WaitForInput(s, 100), 0) << "the session's connection is gone";
    }
  }
  ASSERT_EQ(TDATA_GetInstanceCount(h), 1);

  static const char* columns[] = {"S", "A", "B"};
  int nonTrivial = 0;
  for (int i = 0; i < 400; ++i) {
    // The required filter of a handle comes from its definition; here it is set on the
    // optional side alone or joined by hand, which is the text the layer builds.
    const auto r = gen.Condition(2);
    const auto o = gen.Condition(2);
    const bool both = gen.Next() % 2;
    const std::string ours = both ? "(" + r.first + ") and (" + o.first + ")" : o.first;
    const std::string where = both ? "(" + r.second + ") AND (" + o.second + ")" : o.second;
    const int32_t column = static_cast<int32_t>(gen.Next() % 3);
    const int32_t desc = static_cast<int32_t>(gen.Next() % 2);
    const int32_t keys[] = {1, column, desc};
    ASSERT_EQ(TDATA_SetPostFilter(h, ours.c_str(), 0), 0);
    ASSERT_EQ(TDATA_SetSortKeys(h, keys, 0), 0);
    ASSERT_EQ(TSL_GetStatusCount(), 0) << ours;

    std::vector<const unsigned char*> cells(3 * 60);
    const long bytes = TDATA_GetRows(h, 0, 0, 0, cells.data(), static_cast<long>(cells.size() * sizeof(void*)), 0);
    const long n = bytes <= 0 ? 0 : bytes / static_cast<long>(3 * sizeof(void*));
    std::vector<std::string> ourKeys;
    for (long k = 0; k < n; ++k) {
      const unsigned char* c = cells[static_cast<size_t>(3 * k + column)];
      if (column == 0) {
        ourKeys.emplace_back(reinterpret_cast<const char*>(c), strnlen(reinterpret_cast<const char*>(c), 8));
      } else if (column == 1) {
        int32_t v;
        std::memcpy(&v, c, 4);
        ourKeys.push_back(std::to_string(v));
      } else {
        double v;
        std::memcpy(&v, c, 8);
        ourKeys.push_back(std::to_string(v));
      }
    }
    const std::string sql = std::string("SELECT rowno, ") + columns[column] + " FROM t WHERE " + where + " ORDER BY " +
                            columns[column] + (column == 0 ? " COLLATE BINARY" : "") + (desc ? " DESC" : "");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    std::vector<int> theirRows;
    std::vector<std::string> theirKeys;
    while (sqlite3_step(st) == SQLITE_ROW) {
      theirRows.push_back(sqlite3_column_int(st, 0));
      if (column == 0) theirKeys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
      else if (column == 1) theirKeys.push_back(std::to_string(sqlite3_column_int(st, 1)));
      else theirKeys.push_back(std::to_string(sqlite3_column_double(st, 1)));
    }
    sqlite3_finalize(st);
    EXPECT_EQ(ourKeys, theirKeys) << ours << " | " << sql;
    // The kept rows, as the addresses of their first cells.
    std::vector<const unsigned char*> ourCells, theirCells;
    for (long k = 0; k < n; ++k) ourCells.push_back(cells[static_cast<size_t>(3 * k)]);
    for (int row : theirRows) {
      theirCells.push_back(TDATA_GetCellPointer(TDATA_GetObject(h), 0, 0, row));
    }
    std::sort(ourCells.begin(), ourCells.end());
    std::sort(theirCells.begin(), theirCells.end());
    EXPECT_EQ(ourCells, theirCells) << ours;
    if (n > 0 && n < 60) ++nonTrivial;
  }
  EXPECT_GT(nonTrivial, 100);  // the cases discriminate
  sqlite3_close(db);
}

}  // namespace
