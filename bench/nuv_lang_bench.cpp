// The NUV agent's line expressions over log lines, against SQLite doing the same work in
// the same run: for each of the generated lines the condition
//   LINE LIKE '%ERROR%' AND LINENO > 1
// and, where it holds, the result statement
//   SET ERRORTEXT = SUBSTR(LINE, 1, 40)
// into a cleared result record; SQLite runs one prepared statement over the same lines in
// an in-memory table,
//   SELECT substr(t, 1, 40) FROM lines WHERE t LIKE '%ERROR%' AND n > 1
// and copies each text into a record of the same size. Both sides run in alternating
// blocks of at least 0.5 s of CPU time.
//   nuv_lang_bench [--quick] [--lines N]
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nuvlang/line_expr.h"

namespace {

constexpr const char* kCondition = "LINE LIKE '%ERROR%' AND LINENO > 1";
constexpr const char* kResult = "SET ERRORTEXT = SUBSTR(LINE, 1, 40)";
constexpr const char* kQuery = "SELECT substr(t, 1, 40) FROM lines WHERE t LIKE '%ERROR%' AND n > 1";

double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Lines of a service log; about one in ten reports an error.
std::vector<std::string> MakeLines(long n) {
  static const char* kLevels[] = {"INFO", "DEBUG", "WARN", "INFO", "NOTICE"};
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(n));
  uint32_t x = 12345;
  char buf[200];
  for (long i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    const unsigned r = (x >> 8) % 1000;
    const char* level = r < 100 ? "ERROR" : kLevels[r % 5];
    std::snprintf(buf, sizeof buf, "2024-06-%02u %02u:%02u:%02u dbhost01 monitor[%u]: %s request %u took %u ms",
                  1 + r % 28, r % 24, r % 60, (r * 7) % 60, 1000 + r, level, static_cast<unsigned>(i), r * 3);
    lines.emplace_back(buf);
  }
  return lines;
}

long g_sink = 0;

long OurPass(const std::vector<const char*>& lines) {
  const long count = static_cast<long>(lines.size());
  long matched = 0;
  TLINEEXPR_LOGRESULT record;
  for (long n = 1; n <= count; ++n) {
    if (TLINEEXPR_EvalLogCondition(lines.data(), count, n, kCondition) != 1) continue;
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
  sqlite3_reset(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::memset(&record, 0, sizeof record);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    std::snprintf(record.ERRORTEXT, sizeof record.ERRORTEXT, "%s", text != nullptr ? text : "");
    g_sink += record.ERRORTEXT[0];
    ++matched;
  }
  return matched;
}

// CPU seconds per pass over a block of at least minCpu seconds.
template <class F>
double Block(F pass, double minCpu) {
  const double t0 = CpuNow();
  long n = 0;
  double t = t0;
  while (t - t0 < minCpu || n == 0) {
    pass();
    ++n;
    t = CpuNow();
  }
  return (t - t0) / static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  long count = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
      count = 20000;
    } else if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc) {
      count = std::atol(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: nuv_lang_bench [--quick] [--lines N]\n");
      return 2;
    }
  }
  if (count < 2) count = 2;

  const std::vector<std::string> text = MakeLines(count);
  std::vector<const char*> lines;
  for (const std::string& s : text) lines.push_back(s.c_str());

  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 1;
  sqlite3_exec(db, "CREATE TABLE lines(n INTEGER PRIMARY KEY, t TEXT NOT NULL)", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO lines VALUES (?, ?)", -1, &insert, nullptr);
  for (long n = 1; n <= count; ++n) {
    sqlite3_bind_int64(insert, 1, n);
    sqlite3_bind_text(insert, 2, lines[static_cast<size_t>(n - 1)], -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db, kQuery, -1, &query, nullptr) != SQLITE_OK) return 1;

  const long ours = OurPass(lines), theirs = SqlitePass(query);
  if (ours != theirs) {
    std::fprintf(stderr, "the two sides disagree: %ld rows against %ld\n", ours, theirs);
    return 1;
  }

  const double minCpu = quick ? 0.1 : 0.5;
  const int pairs = quick ? 1 : 5;
  std::vector<double> ratios, ourRates, sqliteRates;
  for (int p = 0; p < pairs; ++p) {
    const double ourSec = Block([&] { OurPass(lines); }, minCpu);
    const double sqliteSec = Block([&] { SqlitePass(query); }, minCpu);
    ourRates.push_back(static_cast<double>(count) / ourSec);
    sqliteRates.push_back(static_cast<double>(count) / sqliteSec);
    ratios.push_back(sqliteSec / ourSec);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  sqlite3_finalize(query);
  sqlite3_close(db);

  std::printf("lines: %ld, matching: %ld\n", count, ours);
  std::printf("figure: lineexpr_lines_per_sec %.0f lines/s\n", median(ourRates));
  std::printf("figure: sqlite_lines_per_sec %.0f lines/s\n", median(sqliteRates));
  std::printf("ratio: lineexpr_vs_sqlite %.2f\n", median(ratios));
  return g_sink == 42 ? 3 : 0;
}
