// Values by row id and column name from one attached collection result of the entity-
// management library (TQEL_GetValue), against SQLite answering the same look-ups in the
// same run. The result has two row-id columns (HOST, a STRING, and SEQ, a LONG) and eight
// value columns (LONG, DOUBLE, time and STRING); it arrives through the real server from
// the database-agent stand-in of the testkit. Every cell of every row is read, in a
// shuffled row order, by its row id in lower case. SQLite holds the same rows in memory in
// a table keyed by the row id text with a case-folding collation (COLLATE NOCASE, WITHOUT
// ROWID), and answers each look-up with the prepared statement of its column (found by
// name as ours finds the column), copying the value into the same buffer. The sides take
// turns in blocks (bench_util.h), A B B A in each round; one ratio per size.
//   qelif_bench [--quick] [--rows N]      (10^3, 10^4 and 10^5 rows by default)
#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "qelif.h"
#include "testkit/install_tree.h"

namespace {

constexpr const char* kColumns = "HOST:S:16,SEQ:L:4,A:L:4,B:L:4,C:L:4,D:L:4,E:D:8,F:D:8,G:T:4,H:S:16";
constexpr const char* kNames[] = {"HOST", "SEQ", "A", "B", "C", "D", "E", "F", "G", "H"};
constexpr int kColumnCount = 10;
constexpr int kBufferSize = 32;
constexpr long kStep = 5000;  // look-ups per call of a block's step

struct Row {
  std::string host;
  long seq, a, b, c, d;
  double e, f;
  long g;
  std::string h;
  std::string id;  // as the library forms it: HOST:SEQ
};

std::vector<Row> MakeRows(long n) {
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(n));
  uint32_t x = 2024;
  char host[32], h[32];
  for (long i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    const long r = static_cast<long>((x >> 8) % 100000);
    std::snprintf(host, sizeof host, "DbHost%06ld", i);
    std::snprintf(h, sizeof h, "Sess%ld", r);
    Row row{host, r % 977, i, -r, r * 3, i % 61, static_cast<double>(r) + 0.25, i * 0.5, 1700000000 + r, h, {}};
    row.id = row.host + ":" + std::to_string(row.seq);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string ScenarioLine(const std::vector<Row>& rows) {
  std::string out = std::string("RESULT|list|") + kColumns + "|";
  char buf[256];
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    std::snprintf(buf, sizeof buf, "%s%s,%ld,%ld,%ld,%ld,%ld,%.2f,%.1f,%ld,%s", i == 0 ? "" : "/", r.host.c_str(), r.seq,
                  r.a, r.b, r.c, r.d, r.e, r.f, r.g, r.h.c_str());
    out += buf;
  }
  return out + "|HOST,SEQ\n";
}

struct Lookup {
  std::string id;  // in lower case
  int column;
};

// Every cell, rows in a shuffled order, each row's columns in turn.
std::vector<Lookup> MakeLookups(const std::vector<Row>& rows) {
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<Lookup> out;
  out.reserve(rows.size() * kColumnCount);
  for (size_t i : order) {
    std::string id = rows[i].id;
    for (char& ch : id) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (int c = 0; c < kColumnCount; ++c) out.push_back({id, c});
  }
  return out;
}

long g_sink = 0;

// Ours: TQEL_GetValue by id and name into the caller's buffer.
struct Ours {
  int32_t collection = 0;
  int32_t Get(const Lookup& l, char* buffer) const {
    int32_t type = 0, size = 0;
    if (TQEL_GetValue(collection, l.id.c_str(), kNames[l.column], &type, buffer, kBufferSize, &size) != 0) return -1;
    return size;
  }
};

// SQLite: one prepared statement per column, the column found by name, the value copied out
// in the library's form (4-byte LONG and time, 8-byte DOUBLE, text with its NUL).
struct Reference {
  sqlite3* db = nullptr;
  sqlite3_stmt* byColumn[kColumnCount] = {};
  sqlite3_stmt* Statement(const char* name) const {
    for (int c = 0; c < kColumnCount; ++c)
      if (strcasecmp(kNames[c], name) == 0) return byColumn[c];
    return nullptr;
  }
  int32_t Get(const Lookup& l, char* buffer) const {
    sqlite3_stmt* st = Statement(kNames[l.column]);
    if (st == nullptr) return -1;
    sqlite3_bind_text(st, 1, l.id.data(), static_cast<int>(l.id.size()), SQLITE_STATIC);
    int32_t size = -1;
    if (sqlite3_step(st) == SQLITE_ROW) {
      switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER: {
          const auto v = static_cast<int32_t>(sqlite3_column_int(st, 0));
          std::memcpy(buffer, &v, 4);
          size = 4;
          break;
        }
        case SQLITE_FLOAT: {
          const double v = sqlite3_column_double(st, 0);
          std::memcpy(buffer, &v, 8);
          size = 8;
          break;
        }
        default: {
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
          const size_t n = std::min<size_t>(t != nullptr ? std::strlen(t) : 0, kBufferSize - 1);
          if (n > 0) std::memcpy(buffer, t, n);
          buffer[n] = '\0';
          size = static_cast<int32_t>(n + 1);
        }
      }
    }
    sqlite3_reset(st);
    return size;
  }
  ~Reference() {
    for (sqlite3_stmt* st : byColumn) sqlite3_finalize(st);
    sqlite3_close(db);
  }
};

bool Fill(Reference& ref, const std::vector<Row>& rows) {
  if (sqlite3_open(":memory:", &ref.db) != SQLITE_OK) return false;
  const char* create =
      "CREATE TABLE t(id TEXT PRIMARY KEY COLLATE NOCASE, HOST TEXT, SEQ INTEGER, A INTEGER, B INTEGER, C INTEGER,"
      " D INTEGER, E REAL, F REAL, G INTEGER, H TEXT) WITHOUT ROWID";
  if (sqlite3_exec(ref.db, create, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  sqlite3_exec(ref.db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(ref.db, "INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  for (const Row& r : rows) {
    sqlite3_bind_text(ins, 1, r.id.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 2, r.host.c_str(), -1, SQLITE_STATIC);
    const long ints[] = {r.seq, r.a, r.b, r.c, r.d};
    for (int i = 0; i < 5; ++i) sqlite3_bind_int64(ins, 3 + i, ints[i]);
    sqlite3_bind_double(ins, 8, r.e);
    sqlite3_bind_double(ins, 9, r.f);
    sqlite3_bind_int64(ins, 10, r.g);
    sqlite3_bind_text(ins, 11, r.h.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) return false;
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(ref.db, "COMMIT", nullptr, nullptr, nullptr);
  for (int c = 0; c < kColumnCount; ++c) {
    const std::string q = std::string("SELECT ") + kNames[c] + " FROM t WHERE id = ?";
    if (sqlite3_prepare_v2(ref.db, q.c_str(), -1, &ref.byColumn[c], nullptr) != SQLITE_OK) return false;
  }
  return true;
}

int g_dataEvents = 0;
void Callback(int32_t, int32_t type, int32_t event) {
  if (type == 2 && event == 2) ++g_dataEvents;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "qelif_bench: %s\n", why.c_str());
  std::exit(1);
}

// A block's step: the next kStep look-ups of the list, round and round.
template <class Side>
double BlockRate(const Side& side, const std::vector<Lookup>& lookups, size_t& cursor) {
  return bench::Rate([&] {
    char buffer[kBufferSize];
    for (long i = 0; i < kStep; ++i) {
      if (side.Get(lookups[cursor], buffer) < 0) Fail("a look-up failed: " + lookups[cursor].id);
      g_sink += buffer[0];
      if (++cursor == lookups.size()) cursor = 0;
    }
    return kStep;
  });
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.Parse(argc, argv);
  std::vector<long> sizes = {1000, 10000, 100000};
  if (args.Number("--rows") > 0) sizes = {args.Number("--rows")};
  else if (args.quick) sizes = {1000};

  // The server and its agent ORACLE, the stand-in, in an installation tree of their own.
  testkit::InstallTree tree("QORB", 9);
  const std::string dir = tree.root() + "/standin";
  std::filesystem::create_directories(dir);
  setenv("VZK_STANDIN_DIR", dir.c_str(), 1);
  tree.DefineAgent("ORACLE", testkit::TestProgram("db_agent_standin"), 1, "PRIMARY");
  tree.Long("Agents/ORACLE", "SleepIntervalMS", 5);
  testkit::QorServer server(tree);
  if (!server.Start()) Fail("the server did not start: " + tree.Log("QOR"));
  if (!testkit::Eventually([&] {
        testkit::Session s;
        return s.Login(server, "ADMIN", testkit::kAdminPassword) && s.Resolve("QORB.ORACLE", 2000).w[1] != 0;
      }, 60000)) {
    Fail("the agent ORACLE did not come up");
  }
  int32_t connection = 0;
  char errorText[400] = {};
  if (TQEL_ConnectByIP(server.connect().c_str(), "ADMIN", testkit::kAdminPassword, 20, Callback, &connection,
                       errorText) != 0) {
    Fail(std::string("connect: ") + errorText);
  }

  for (long n : sizes) {
    const std::vector<Row> rows = MakeRows(n);
    {
      std::ofstream(dir + "/ORACLE.scenario.tmp") << ScenarioLine(rows);
      std::filesystem::rename(dir + "/ORACLE.scenario.tmp", dir + "/ORACLE.scenario");
    }
    Ours ours;
    TDICT* dictionary = nullptr;
    if (TQEL_AttachCollection(connection, "ORACLE", "DB1", "SESSIONS", nullptr, 0, Callback, &ours.collection,
                              &dictionary) != 0) {
      Fail(std::string("attach: ") + TQEL_GetLastStatusMsg());
    }
    g_dataEvents = 0;
    if (TQEL_Execute(ours.collection) != 0) Fail(std::string("execute: ") + TQEL_GetLastStatusMsg());
    if (!testkit::Eventually([&] {
          TQEL_ProcessServerMessages(connection);
          return g_dataEvents > 0;
        }, 120000, 5) ||
        TQEL_GetRowCount(ours.collection) != n) {
      Fail("the result of " + std::to_string(n) + " rows did not arrive: " + TQEL_GetLastStatusMsg());
    }

    Reference ref;
    if (!Fill(ref, rows)) Fail(std::string("sqlite: ") + sqlite3_errmsg(ref.db));
    const std::vector<Lookup> lookups = MakeLookups(rows);
    // Both sides give the same bytes for every cell (this pass also builds our index).
    for (const Lookup& l : lookups) {
      char a[kBufferSize] = {}, b[kBufferSize] = {};
      const int32_t sa = ours.Get(l, a), sb = ref.Get(l, b);
      if (sa < 0 || sa != sb || std::memcmp(a, b, static_cast<size_t>(sa)) != 0) {
        Fail("the sides disagree on " + l.id + " column " + kNames[l.column] + ": " + TQEL_GetLastStatusMsg());
      }
    }

    size_t cursorOurs = 0, cursorRef = 0;
    bench::Paired p(2);
    bench::AbbaRounds(p, 0, 1, args.quick ? 1 : 5, [&] { return BlockRate(ours, lookups, cursorOurs); },
                      [&] { return BlockRate(ref, lookups, cursorRef); });
    std::printf("rows: %ld, look-ups per pass: %zu, spread of the rounds' ratios %.2f\n", n, lookups.size(),
                p.Spread(0, 1));
    std::printf("figure: %s %.0f look-ups/s\n", bench::Sized("qelif_getvalue", n).c_str(), p.Rate(0));
    std::printf("figure: %s %.0f look-ups/s\n", bench::Sized("sqlite_getvalue", n).c_str(), p.Rate(1));
    bench::PrintRatio("qelif_getvalue_vs_sqlite", n, p.Ratio(0, 1));
    std::fflush(stdout);
    TQEL_DetachCollection(ours.collection);
  }
  std::printf("(checksum %ld)\n", g_sink);
  TQEL_Disconnect(connection);
  return 0;
}
