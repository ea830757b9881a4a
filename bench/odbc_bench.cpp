// A SELECT of every row of one store through unixODBC's driver manager, in one process:
// our driver, the real server and the real query agent against the same SELECT on the
// same rows in an SQLite file through Debian's SQLite ODBC driver.
//
// The store holds results of 100 rows (A and B LONG, X and Y DOUBLE, S a 32-byte STRING),
// one a second, in 10 partitions rolled over by the clock; the SQLite table holds the same
// rows with the time as the same text the query agent gives (YYYYMMDDHHMMSS, local time).
// Both sides run "SELECT time, A, B, X, Y, S" from the statement to the last row:
//   getdata  SQLFetch, each column read with SQLGetData (as isql and pyodbc read)
//   rowset   bound column arrays, SQL_ROWSET_SIZE 240, SQLExtendedFetch
// and add up what they read; the sums must agree. The sides take turns (A B B A in each
// round) in blocks of at least half a second (a block is whole statements); each ratio is
// the median of the rounds' paired ratios, one per size. The figure odbc_rss_growth_kb is
// the client's resident memory after our largest fetch less before it.
//
// Usage: odbc_bench [--quick] [--rows N]   (10^4, 10^5 and 10^6 rows by default)
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "store/tstore.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "tsl/clock.h"
#include "tsl/result.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRowsPerResult = 100;
constexpr int32_t kRowLength = 4 + 4 + 8 + 8 + 32;
constexpr int32_t kPartitions = 10;
constexpr int32_t kBaseTime = 1600000000;
constexpr SQLULEN kRowset = 240;
constexpr const char* kUser = "BENCH";
constexpr const char* kPassword = "B3nch-Pw";

SQLCHAR* Sql(const std::string& s) { return const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(s.c_str())); }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "odbc_bench: %s\n", what.c_str());
  std::exit(1);
}

int32_t AOf(long r) { return int32_t(r % 1000) - 500; }
int32_t BOf(long r) { return int32_t(r * 7); }
double XOf(long r) { return double(r % 997) * 0.5; }
double YOf(long r) { return double(r % 89) * 0.25 - 3; }
std::string SOf(long r) {
  char b[40];
  std::snprintf(b, sizeof b, "host-%08ld/disk-%04ld/ok-%06ld", r % 100000000, r % 1000, r % 1000000);
  return std::string(b).substr(0, 31);
}
std::string TimeText(int32_t t) {
  const time_t s = t;
  struct tm lt {};
  localtime_r(&s, &lt);
  char b[20];
  std::strftime(b, sizeof b, "%Y%m%d%H%M%S", &lt);
  return b;
}

// The store QOR1.BENCH.R<rows> in the tree's data folder, and the same rows in SQLite.
void WriteRows(const std::string& root, long rows, sqlite3* db) {
  const std::string name = "R" + std::to_string(rows);
  fs::create_directories(root + "/data/QOR1.BENCH");
  TDICT* d = nullptr;
  TSL_CreateDict(&d, nullptr, 5, 1, 1);
  tsl::Store32(d, 12, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 0), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 0, "A", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 1), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 4, "B", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 2), TSL_TYPE_DOUBLE, 10, 2, 8, 12, 0, 0, 8, "X", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 3), TSL_TYPE_DOUBLE, 10, 2, 8, 12, 0, 0, 16, "Y", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 4), TSL_TYPE_STRING, 0, 0, 32, 32, 0, 0, 24, "S", nullptr, 0);
  TKEYFIELD time{TKEYFIELD_TIME, 0, 1, 1};
  TSTOREDEF def{};
  std::snprintf(def.sourceName, sizeof def.sourceName, "QOR1.BENCH");
  std::snprintf(def.storeName, sizeof def.storeName, "%s", name.c_str());
  std::snprintf(def.collectionName, sizeof def.collectionName, "%s", name.c_str());
  def.storeType = 4;
  std::snprintf(def.path, sizeof def.path, "%s", (root + "/data/QOR1.BENCH/" + name).c_str());
  std::snprintf(def.refreshInterval, sizeof def.refreshInterval, "1 second");
  std::snprintf(def.partitionInterval, sizeof def.partitionInterval, "1 hour");
  std::snprintf(def.overdueTimeout, sizeof def.overdueTimeout, "1 minute");
  def.partitionsToRetain = kPartitions + 2;
  def.keyFields = &time;
  def.keyFieldCount = 1;
  TSTORE* w = TSTORE_Create(&def, d);
  std::free(d);
  if (w == nullptr) Fail("create store " + name);

  const std::string create =
      "CREATE TABLE " + name + " (time TEXT, A INTEGER, B INTEGER, X DOUBLE, Y DOUBLE, S VARCHAR(32))";
  if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO " + name + " VALUES (?,?,?,?,?,?)").c_str(), -1, &ins, nullptr);

  const long results = (rows + kRowsPerResult - 1) / kRowsPerResult;
  const long perPartition = (results + kPartitions - 1) / kPartitions;
  std::vector<unsigned char> block;
  long r = 0;
  for (long i = 0; i < results; ++i) {
    if (i > 0 && i % perPartition == 0) TSL_ClockSetOffset(3600 * (i / perPartition));
    const int32_t n = int32_t(std::min<long>(kRowsPerResult, rows - r));
    const int32_t t = kBaseTime + int32_t(i);
    const std::string text = TimeText(t);
    block.assign(tsl::kBlockHeaderSize + size_t(n) * kRowLength, 0);
    tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(block.data()), 0, n, kRowLength, t, 0);
    for (int32_t j = 0; j < n; ++j, ++r) {
      unsigned char* row = block.data() + tsl::kBlockHeaderSize + size_t(j) * kRowLength;
      const double x = XOf(r), y = YOf(r);
      const std::string s = SOf(r);
      tsl::Store32(row, 0, AOf(r));
      tsl::Store32(row, 4, BOf(r));
      std::memcpy(row + 8, &x, 8);
      std::memcpy(row + 16, &y, 8);
      std::memcpy(row + 24, s.data(), s.size());
      sqlite3_bind_text(ins, 1, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 2, AOf(r));
      sqlite3_bind_int(ins, 3, BOf(r));
      sqlite3_bind_double(ins, 4, x);
      sqlite3_bind_double(ins, 5, y);
      sqlite3_bind_text(ins, 6, s.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(ins) != SQLITE_DONE) Fail(sqlite3_errmsg(db));
      sqlite3_reset(ins);
    }
    TRESULT* res = TRESULT_create(t);
    TRESULT_addBlock(&res, reinterpret_cast<const TDATABLOCK*>(block.data()));
    if (TSTORE_WriteResult(w, res) != 0) Fail("write result");
    TRESULT_destroy(res);
  }
  TSL_ClockSetOffset(0);
  TSTORE_Close(w);
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

std::string Diagnostics(SQLHENV env, SQLHDBC dbc, SQLHSTMT st) {
  std::string out;
  SQLCHAR state[6] = {}, text[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  while (SQLError(env, dbc, st, state, &native, text, sizeof text, &len) == SQL_SUCCESS)
    out += std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text) + "; ";
  return out;
}

// One connection of the driver manager and what a statement read.
struct Client {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::string name;
  explicit Client(const std::string& connect, const std::string& label) : name(label) {
    SQLAllocEnv(&env);
    SQLAllocConnect(env, &dbc);
    SQLCHAR out[512];
    SQLSMALLINT outLength = 0;
    const SQLRETURN r = SQLDriverConnect(dbc, nullptr, Sql(connect), SQL_NTS, out, sizeof out, &outLength,
                                         SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) Fail(name + ": connect: " + Diagnostics(env, dbc, SQL_NULL_HSTMT));
  }
  ~Client() {
    SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    SQLFreeEnv(env);
  }
  SQLHSTMT Execute(const std::string& sql, SQLULEN rowset) {
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (SQLAllocStmt(dbc, &st) != SQL_SUCCESS) Fail(name + ": statement: " + Diagnostics(env, dbc, SQL_NULL_HSTMT));
    if (rowset > 1 && !SQL_SUCCEEDED(SQLSetStmtOption(st, SQL_ROWSET_SIZE, rowset)))
      Fail(name + ": rowset size: " + Diagnostics(env, dbc, st));
    if (!SQL_SUCCEEDED(SQLExecDirect(st, Sql(sql), SQL_NTS))) Fail(name + ": " + Diagnostics(env, dbc, st));
    return st;
  }
  void Close(SQLHSTMT st) { SQLFreeStmt(st, SQL_DROP); }
};

struct Sum {
  long rows = 0;
  double total = 0;
  bool operator==(const Sum& o) const { return rows == o.rows && std::fabs(total - o.total) < 1e-6 * std::fabs(total); }
};

void Add(Sum& s, const char* time, SQLINTEGER a, SQLINTEGER b, double x, double y, const char* str) {
  ++s.rows;
  s.total += double(time[13] - '0') + a + double(b % 1000) + x + y + double(std::strlen(str));
}

// Every row, each column read with SQLGetData.
Sum GetDataPass(Client& c, const std::string& sql) {
  Sum s;
  SQLHSTMT st = c.Execute(sql, 1);
  char time[16], str[40];
  SQLINTEGER a = 0, b = 0;
  double x = 0, y = 0;
  SQLLEN ind = 0;
  for (SQLRETURN r; (r = SQLFetch(st)) != SQL_NO_DATA_FOUND;) {
    if (!SQL_SUCCEEDED(r)) Fail(c.name + ": fetch: " + Diagnostics(c.env, c.dbc, st));
    SQLGetData(st, 1, SQL_C_CHAR, time, sizeof time, &ind);
    SQLGetData(st, 2, SQL_C_SLONG, &a, 0, &ind);
    SQLGetData(st, 3, SQL_C_SLONG, &b, 0, &ind);
    SQLGetData(st, 4, SQL_C_DOUBLE, &x, 0, &ind);
    SQLGetData(st, 5, SQL_C_DOUBLE, &y, 0, &ind);
    if (!SQL_SUCCEEDED(SQLGetData(st, 6, SQL_C_CHAR, str, sizeof str, &ind)))
      Fail(c.name + ": get data: " + Diagnostics(c.env, c.dbc, st));
    Add(s, time, a, b, x, y, str);
  }
  c.Close(st);
  return s;
}

// Every row through bound column arrays, 240 rows a call.
Sum RowsetPass(Client& c, const std::string& sql) {
  Sum s;
  SQLHSTMT st = c.Execute(sql, kRowset);
  static char time[kRowset][16], str[kRowset][40];
  static SQLINTEGER a[kRowset], b[kRowset];
  static double x[kRowset], y[kRowset];
  static SQLLEN ind[6][kRowset];
  static SQLUSMALLINT status[kRowset];
  SQLBindCol(st, 1, SQL_C_CHAR, time, sizeof time[0], ind[0]);
  SQLBindCol(st, 2, SQL_C_SLONG, a, sizeof a[0], ind[1]);
  SQLBindCol(st, 3, SQL_C_SLONG, b, sizeof b[0], ind[2]);
  SQLBindCol(st, 4, SQL_C_DOUBLE, x, sizeof x[0], ind[3]);
  SQLBindCol(st, 5, SQL_C_DOUBLE, y, sizeof y[0], ind[4]);
  SQLBindCol(st, 6, SQL_C_CHAR, str, sizeof str[0], ind[5]);
  SQLULEN got = 0;
  for (SQLRETURN r; (r = SQLExtendedFetch(st, SQL_FETCH_NEXT, 0, &got, status)) != SQL_NO_DATA_FOUND;) {
    if (!SQL_SUCCEEDED(r)) Fail(c.name + ": extended fetch: " + Diagnostics(c.env, c.dbc, st));
    for (SQLULEN k = 0; k < got; ++k) Add(s, time[k], a[k], b[k], x[k], y[k], str[k]);
  }
  c.Close(st);
  return s;
}

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.Parse(argc, argv);
  const std::vector<long> sizes = args.Sizes("--rows");

  // The server and its query agent, in an installation tree of their own; the stores and
  // the SQLite file are written before the server starts.
  testkit::InstallTree tree("QORB", 9);
  sqlite3* db = nullptr;
  const std::string liteFile = tree.root() + "/bench.db";
  if (sqlite3_open(liteFile.c_str(), &db) != SQLITE_OK) Fail("sqlite open");
  for (long n : sizes) WriteRows(tree.root(), n, db);
  sqlite3_close(db);
  tree.DefineAgent("VZKQRY", testkit::RootProgram("vzkqry"), 1, "QUERY");
  tree.String("AGENTS/VZKQRY", "CFGFILE", "\"" + tree.root() + "/cfg/vzkqry.cfg\"");
  tree.Long("Agents/VZKQRY", "SleepIntervalMS", 5);
  tree.Long("QUERY", "Made", 1, tree.root() + "/cfg/vzkqry.cfg");
  tree.String("/", "HostAddr", "127.0.0.1");
  testkit::QorServer server(tree);
  if (!server.Start()) Fail("the server did not start: " + tree.Log("QOR"));
  testkit::Session admin;
  if (!admin.Login(server, "ADMIN", testkit::kAdminPassword)) Fail("admin login");
  if (!testkit::CreateUser(admin, kUser, kPassword, "user")) Fail("user");
  if (!testkit::Eventually([&] { return admin.Resolve("VZKQRY").w[1] != 0; }, 60000)) Fail("VZKQRY did not come up");

  // unixODBC reads a private folder: both drivers registered, no trace, no pooling.
  const std::string odbc = tree.root() + "/odbc";
  fs::create_directories(odbc);
  std::ofstream(odbc + "/odbcinst.ini") << "[ODBC]\nTrace=No\nPooling=No\n\n";
  std::ofstream(odbc + "/odbc.ini") << "[QV]\nDriver=TARNODBC\nConnect=127.0.0.1," << server.port()
                                    << "\n\n[LITE]\nDriver=SQLITE3\nDatabase=" << liteFile << "\n";
  setenv("ODBCSYSINI", odbc.c_str(), 1);
  setenv("ODBCINI", (odbc + "/odbc.ini").c_str(), 1);
  const std::string driver = fs::canonical(testkit::RootProgram("libtarnodbc.so")).string();
  std::ofstream(odbc + "/drivers.tmpl") << "[TARNODBC]\nDriver=" << driver << "\nSetup=" << driver
                                         << "\n\n[SQLITE3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
  const testkit::ProgramResult reg = testkit::RunProgram({"odbcinst", "-i", "-d", "-f", odbc + "/drivers.tmpl"}, 60000);
  if (reg.status != 0) Fail("odbcinst: " + reg.out + reg.err);

  Client ours(std::string("DSN=QV;UID=") + kUser + ";PWD=" + kPassword, "ours");
  Client lite("DSN=LITE", "sqlite");
  long rssGrowth = 0;
  for (long n : sizes) {
    const std::string name = "R" + std::to_string(n);
    const std::string oursSql = "SELECT time, A, B, X, Y, S FROM QOR1.BENCH." + name;
    const std::string liteSql = "SELECT time, A, B, X, Y, S FROM " + name;
    // Both sides read the same rows (and our resident memory is taken around the fetch).
    const long before = ResidentKb();
    const Sum check = GetDataPass(ours, oursSql);
    rssGrowth = ResidentKb() - before;
    const Sum want = GetDataPass(lite, liteSql);
    if (check.rows != n || !(check == want) || !(RowsetPass(ours, oursSql) == want) ||
        !(RowsetPass(lite, liteSql) == want)) {
      Fail("the sides disagree on " + name + ": " + std::to_string(check.rows) + " / " + std::to_string(want.rows) +
           " rows");
    }
    const int rounds = args.quick ? 1 : n >= 1000000 ? 1 : 3;
    const auto rate = [&](Sum (*pass)(Client&, const std::string&), Client& c, const std::string& sql) {
      return bench::Rate([&] { return pass(c, sql).rows; });
    };
    bench::Paired get(2), rowset(2);
    bench::AbbaRounds(get, 0, 1, rounds, [&] { return rate(GetDataPass, ours, oursSql); },
                      [&] { return rate(GetDataPass, lite, liteSql); });
    bench::AbbaRounds(rowset, 0, 1, rounds, [&] { return rate(RowsetPass, ours, oursSql); },
                      [&] { return rate(RowsetPass, lite, liteSql); });
    std::printf("rows: %ld, spread of the rounds' ratios %.2f (getdata), %.2f (rowset)\n", n, get.Spread(0, 1),
                rowset.Spread(0, 1));
    std::printf("figure: %s %.0f rows/s\n", bench::Sized("odbc_getdata", n).c_str(), get.Rate(0));
    std::printf("figure: %s %.0f rows/s\n", bench::Sized("sqliteodbc_getdata", n).c_str(), get.Rate(1));
    std::printf("figure: %s %.0f rows/s\n", bench::Sized("odbc_rowset", n).c_str(), rowset.Rate(0));
    std::printf("figure: %s %.0f rows/s\n", bench::Sized("sqliteodbc_rowset", n).c_str(), rowset.Rate(1));
    bench::PrintRatio("odbc_getdata_vs_sqliteodbc", n, get.Ratio(0, 1));
    bench::PrintRatio("odbc_rowset_vs_sqliteodbc", n, rowset.Ratio(0, 1));
    std::fflush(stdout);
  }
  std::printf("figure: odbc_rss_growth_kb %ld kB\n", rssGrowth);
  return 0;
}
