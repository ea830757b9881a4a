// The NUV agent's line expressions over log lines, against SQLite doing the same work in
// the same run: for each of the generated lines the condition
//   LINE LIKE '%ERROR%' AND LINENO > 1
// and, where it holds, the result statement
//   SET ERRORTEXT = SUBSTR(LINE, 1, 40)
// into a cleared result record; SQLite runs one prepared statement over the same lines in
// an in-memory table,
//   SELECT substr(t, 1, 40) FROM lines WHERE t LIKE '%ERROR%' AND n > 1
// and copies each text into a record of the same size. The sides take turns in blocks
// (bench_util.h), A B B A in each round.
//
// Then the column expressions: 20 process groups (conditions such as
//   Command LIKE '%sql%' AND MemSizeK > 1000)
// selected by TCOLEXPR_SelectRows over a generated 10,000-row process table, against SQLite
// running the 20 equivalent queries, prepared once, over the same rows in an in-memory
// table and collecting the selected row numbers the same way.
//   nuv_lang_bench [--quick] [--lines N] [--processes N]
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "nuvlang/col_expr.h"
#include "nuvlang/line_expr.h"
#include "testkit/column_table.h"

namespace {

constexpr const char* kCondition = "LINE LIKE '%ERROR%' AND LINENO > 1";
constexpr const char* kResult = "SET ERRORTEXT = SUBSTR(LINE, 1, 40)";
// Has to ask what kCondition and kResult ask together, n standing for LINENO and t for LINE; main
// stops when the two counts of matches differ.
constexpr const char* kQuery = "SELECT substr(t, 1, 40) FROM lines WHERE t LIKE '%ERROR%' AND n > 1";

// Lines of a service log; about one in ten reports an error.
std::vector<std::string> MakeLines(long n) {
  static const char* kLevels[] = {"INFO", "DEBUG", "WARN", "INFO", "NOTICE"};
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(n));
  // The fixed seed gives every run the same lines, so a count of matches can be compared between
  // runs of the same size.
  uint32_t x = 12345;
  char buf[200];
  for (long i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short cycles, so they are shifted away before
    // the remainder is taken.
    const unsigned r = (x >> 8) % 1000;
    const char* level = r < 100 ? "ERROR" : kLevels[r % 5];
    // All fields come from r, the request number excepted. With r = 50 the line is of day 23 at
    // 02:50:50, from monitor[1050], with level ERROR and 150 ms. The remainder by 28 keeps the day
    // valid in any month.
    std::snprintf(buf, sizeof buf, "2024-06-%02u %02u:%02u:%02u dbhost01 monitor[%u]: %s request %u took %u ms",
                  1 + r % 28, r % 24, r % 60, (r * 7) % 60, 1000 + r, level, static_cast<unsigned>(i), r * 3);
    lines.emplace_back(buf);
  }
  return lines;
}

// Takes a value from each result so that the work has a visible use; main prints the sum after the
// line passes.
long g_sink = 0;

// Returns the number of matching lines. The evaluator is given the whole array and a line number
// counted from 1, hence the loop from 1 up to and including count.
long OurPass(const std::vector<const char*>& lines) {
  const long count = static_cast<long>(lines.size());
  long matched = 0;
  TLINEEXPR_LOGRESULT record;
  for (long n = 1; n <= count; ++n) {
    if (TLINEEXPR_EvalLogCondition(lines.data(), count, n, kCondition) != 1) continue;
    // Cleared for each match, so no text is left from the line before; SqlitePass does the same
    // and both sides bear the cost.
    std::memset(&record, 0, sizeof record);
    if (TLINEEXPR_EvalLogResult(lines.data(), count, n, &record, kResult) != 0) std::abort();
    g_sink += record.ERRORTEXT[0];
    ++matched;
  }
  return matched;
}

long SqlitePass(sqlite3_stmt* st) {
  long matched = 0;
  TLINEEXPR_LOGRESULT record;
  // Rewinds the prepared statement so that each pass reads the table from its start without
  // preparing again.
  sqlite3_reset(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::memset(&record, 0, sizeof record);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // SQLite's text is valid only until the next step or reset, so it is copied out here, cut to
    // the record's field if need be.
    std::snprintf(record.ERRORTEXT, sizeof record.ERRORTEXT, "%s", text != nullptr ? text : "");
    g_sink += record.ERRORTEXT[0];
    ++matched;
  }
  return matched;
}

// The process groups, as ours and as SQLite's WHERE clause.
struct Group {
  const char* ours;
  const char* sql;
};
constexpr Group kGroups[] = {
    {"Command LIKE '%sql%' AND MemSizeK > 1000", "Command LIKE '%sql%' AND MemSizeK > 1000"},
    {"Command LIKE '%postgres%'", "Command LIKE '%postgres%'"},
    {"Command LIKE 'ora_%' OR Command LIKE '%tnslsnr%'", "Command LIKE 'ora_%' OR Command LIKE '%tnslsnr%'"},
    {"Command CONTAINS 'java' AND CPUSecs > 10", "instr(Command, 'java') > 0 AND CPUSecs > 10"},
    {"User LIKE 'root' AND MemSizeK > 50000", "User LIKE 'root' AND MemSizeK > 50000"},
    {"User LIKE 'www-data'", "User LIKE 'www-data'"},
    {"PPid IN (1) AND MemSizeK < 2000", "PPid IN (1) AND MemSizeK < 2000"},
    {"Pid IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", "Pid IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10)"},
    {"CPUSecs > 100 OR MemSizeK > 500000", "CPUSecs > 100 OR MemSizeK > 500000"},
    {"Command LIKE '%nginx%' OR Command LIKE '%httpd%'", "Command LIKE '%nginx%' OR Command LIKE '%httpd%'"},
    {"Command LIKE '%redis%' AND User LIKE 'redis'", "Command LIKE '%redis%' AND User LIKE 'redis'"},
    {"Command LIKE '%python%' AND CPUSecs >= 1", "Command LIKE '%python%' AND CPUSecs >= 1"},
    {"MemSizeK >= 1000 AND MemSizeK <= 8000", "MemSizeK >= 1000 AND MemSizeK <= 8000"},
    {"Command NOT LIKE '%sql%' AND User LIKE 'mysql'", "NOT (Command LIKE '%sql%') AND User LIKE 'mysql'"},
    {"Command LIKE '%cron%'", "Command LIKE '%cron%'"},
    {"Command LIKE '%ssh%' AND PPid NOT IN (1)", "Command LIKE '%ssh%' AND PPid NOT IN (1)"},
    {"CPUSecs * 2 > MemSizeK / 100", "CPUSecs * 2 > MemSizeK / 100.0"},
    {"User LIKE 'postgres' OR User LIKE 'oracle'", "User LIKE 'postgres' OR User LIKE 'oracle'"},
    {"Command LIKE '%backup%' OR Command CONTAINS 'rsync'", "Command LIKE '%backup%' OR instr(Command, 'rsync') > 0"},
    {"Pid > 5000 AND MemSizeK > 100 AND CPUSecs < 0.5", "Pid > 5000 AND MemSizeK > 100 AND CPUSecs < 0.5"},
};
constexpr size_t kGroupCount = sizeof kGroups / sizeof kGroups[0];

testkit::ColumnTable MakeProcesses(long n) {
  static const char* kCommands[] = {"/usr/sbin/mysqld --user=mysql", "postgres: writer process", "ora_pmon_ORCL",
                                    "/usr/bin/java -jar app.jar", "nginx: worker process", "/usr/sbin/sshd -D",
                                    "/usr/sbin/cron -f", "python3 /opt/tool.py", "redis-server *:6379",
                                    "rsync --daemon", "/bin/bash", "/usr/lib/systemd/systemd-journald"};
  static const char* kUsers[] = {"root", "mysql", "postgres", "oracle", "www-data", "redis", "alice"};
  // ProcessGroups reads the cells by position, three 4-byte integers, a double, then two strings,
  // so this order and its loops belong together.
  testkit::ColumnTable t({{"Pid", TSL_TYPE_LONG, 4},
                          {"PPid", TSL_TYPE_LONG, 4},
                          {"MemSizeK", TSL_TYPE_LONG, 4},
                          {"CPUSecs", TSL_TYPE_DOUBLE, 8},
                          {"User", TSL_TYPE_STRING, 64},
                          {"Command", TSL_TYPE_STRING, 64}});
  uint32_t x = 4242;
  for (long i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    const unsigned r = x >> 8;
    // With r = 1000, PPid is 100, MemSizeK 1000, CPUSecs 10.0, the user alice and the command
    // ora_pmon_ORCL (1000 >> 4 is 62, and 62 % 12 is 2). Where r divides by 3 the parent is 1,
    // which gives the PPid conditions rows to find.
    t.AddRow({static_cast<int32_t>(i + 1), static_cast<int32_t>(r % 3 == 0 ? 1 : r % 900), static_cast<int32_t>(r % 600000),
              static_cast<double>(r % 20000) / 100.0, std::string(kUsers[r % 7]), std::string(kCommands[(r >> 4) % 12])});
  }
  return t;
}

// Runs each group once and returns the rows selected over all of them, a row counting once for
// each group it falls in. The timed passes give a null out, which leaves the copying of the lists
// out of the measurement.
long OurGroups(const testkit::ColumnTable& t, std::vector<std::vector<int32_t>>* out) {
  long total = 0;
  for (size_t g = 0; g < kGroupCount; ++g) {
    int32_t* list = nullptr;
    const long n = TCOLEXPR_SelectRows(t.rows(), t.rowCount(), t.columns(), t.columnCount(), kGroups[g].ours, &list);
    if (n < 0) std::abort();
    if (out != nullptr) (*out)[g].assign(list, list + n);
    g_sink += n > 0 ? list[0] : 0;
    // The list is allocated by the call for each group and belongs to the caller; free accepts the
    // null it may still hold.
    std::free(list);
    total += n;
  }
  return total;
}

long SqliteGroups(const std::vector<sqlite3_stmt*>& queries, std::vector<std::vector<int32_t>>* out) {
  long total = 0;
  // Shared by all the queries: clear keeps the capacity, so later groups seldom need to allocate.
  std::vector<int32_t> rows;
  for (size_t g = 0; g < queries.size(); ++g) {
    sqlite3_reset(queries[g]);
    rows.clear();
    while (sqlite3_step(queries[g]) == SQLITE_ROW) rows.push_back(sqlite3_column_int(queries[g], 0));
    if (out != nullptr) (*out)[g] = rows;
    g_sink += rows.empty() ? 0 : rows[0];
    total += static_cast<long>(rows.size());
  }
  return total;
}

// 0, or 1 when the two sides disagree or SQLite fails.
int ProcessGroups(bool quick, long count) {
  const testkit::ColumnTable t = MakeProcesses(count);
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 1;
  sqlite3_exec(db, "CREATE TABLE p(idx INTEGER PRIMARY KEY, Pid INTEGER, PPid INTEGER, MemSizeK INTEGER, CPUSecs REAL, "
                   "User TEXT, Command TEXT)", nullptr, nullptr, nullptr);
  // One transaction around all the inserts spares a commit for each row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO p VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
  for (long r = 0; r < t.rowCount(); ++r) {
    int32_t l[3];
    double d;
    // The cells are raw bytes in the table; memcpy reads them whatever their alignment.
    for (int c = 0; c < 3; ++c) std::memcpy(&l[c], TCOLEXPR_cellAddress(t.rows(), t.columns(), t.columnCount(), c, r), 4);
    std::memcpy(&d, TCOLEXPR_cellAddress(t.rows(), t.columns(), t.columnCount(), 3, r), 8);
    // Parameters count from 1: idx is 1, the integer columns 0 to 2 go to 2 to 4, the double to 5
    // and the strings to 6 and 7. idx starts at 0 because it is compared with the row numbers
    // TCOLEXPR_SelectRows returns.
    sqlite3_bind_int64(insert, 1, r);
    for (int c = 0; c < 3; ++c) sqlite3_bind_int(insert, 2 + c, l[c]);
    sqlite3_bind_double(insert, 5, d);
    for (int c = 4; c < 6; ++c)
      sqlite3_bind_text(insert, 2 + c,
                        reinterpret_cast<const char*>(TCOLEXPR_cellAddress(t.rows(), t.columns(), t.columnCount(), c, r)),
                        -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  std::vector<sqlite3_stmt*> queries;
  for (const Group& g : kGroups) {
    sqlite3_stmt* q = nullptr;
    // The row lists are compared element by element, so the order has to be fixed.
    const std::string sql = std::string("SELECT idx FROM p WHERE ") + g.sql + " ORDER BY idx";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return 1;
    queries.push_back(q);
  }

  std::vector<std::vector<int32_t>> ours(kGroupCount), theirs(kGroupCount);
  // An untimed pass of each side comes first, so that rates are reported only for equal
  // selections.
  const long selected = OurGroups(t, &ours);
  SqliteGroups(queries, &theirs);
  for (size_t g = 0; g < kGroupCount; ++g) {
    if (ours[g] != theirs[g]) {
      std::fprintf(stderr, "group %zu (%s): %zu rows against %zu\n", g, kGroups[g].ours, ours[g].size(), theirs[g].size());
      return 1;
    }
  }

  bench::Paired p(2);
  // Each call counts as 1, which makes the rate one of passes over all the groups, not of rows.
  bench::AbbaRounds(p, 0, 1, quick ? 1 : 5, [&] { return bench::Rate([&] { OurGroups(t, nullptr); return 1L; }); },
                    [&] { return bench::Rate([&] { SqliteGroups(queries, nullptr); return 1L; }); });
  // The statements go before the connection: sqlite3_close refuses to close while any is left.
  for (sqlite3_stmt* q : queries) sqlite3_finalize(q);
  sqlite3_close(db);

  std::printf("processes: %ld, groups: %zu, rows selected: %ld, spread of the rounds' ratios %.2f\n", count,
              kGroupCount, selected, p.Spread(0, 1));
  std::printf("figure: colexpr_passes_per_sec %.1f passes/s\n", p.Rate(0));
  std::printf("figure: sqlite_passes_per_sec %.1f passes/s\n", p.Rate(1));
  std::printf("ratio: colexpr_vs_sqlite %.3f\n", p.Ratio(0, 1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  // -1 marks an option as not given; zero and negative values fall back to the defaults too.
  args.numbers = {{"--lines", -1}, {"--processes", -1}};
  args.Parse(argc, argv);
  const long count = args.Number("--lines") > 0 ? std::max(2L, args.Number("--lines")) : args.quick ? 20000 : 1000000;

  const std::vector<std::string> text = MakeLines(count);
  std::vector<const char*> lines;
  // These pointers lead into text, which must stay unchanged for as long as lines is used.
  for (const std::string& s : text) lines.push_back(s.c_str());

  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 1;
  sqlite3_exec(db, "CREATE TABLE lines(n INTEGER PRIMARY KEY, t TEXT NOT NULL)", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO lines VALUES (?, ?)", -1, &insert, nullptr);
  // Numbered from 1 as LINENO is, so line n is at index n - 1.
  for (long n = 1; n <= count; ++n) {
    sqlite3_bind_int64(insert, 1, n);
    // SQLITE_STATIC lets SQLite read the string in place, which is allowed because text outlives
    // the insert.
    sqlite3_bind_text(insert, 2, lines[static_cast<size_t>(n - 1)], -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db, kQuery, -1, &query, nullptr) != SQLITE_OK) return 1;

  // Only the numbers of matches are compared here, not the extracted texts.
  const long ours = OurPass(lines), theirs = SqlitePass(query);
  if (ours != theirs) {
    std::fprintf(stderr, "the two sides disagree: %ld rows against %ld\n", ours, theirs);
    return 1;
  }

  bench::Paired p(2);
  // Returning count makes this a rate of lines examined, whether they match or not.
  bench::AbbaRounds(p, 0, 1, args.quick ? 1 : 5, [&] { return bench::Rate([&] { OurPass(lines); return count; }); },
                    [&] { return bench::Rate([&] { SqlitePass(query); return count; }); });
  sqlite3_finalize(query);
  sqlite3_close(db);

  // g_sink has grown with every timed pass by now, so the sum depends on how many passes fitted
  // in, unlike the number of matches.
  std::printf("lines: %ld, matching: %ld (first letters summed: %ld), spread of the rounds' ratios %.2f\n", count,
              ours, g_sink, p.Spread(0, 1));
  std::printf("figure: lineexpr_lines_per_sec %.0f lines/s\n", p.Rate(0));
  std::printf("figure: sqlite_lines_per_sec %.0f lines/s\n", p.Rate(1));
  std::printf("ratio: lineexpr_vs_sqlite %.3f\n", p.Ratio(0, 1));
  return ProcessGroups(args.quick, args.Number("--processes") > 0 ? args.Number("--processes") : 10000);
}
