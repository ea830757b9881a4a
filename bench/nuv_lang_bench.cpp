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
//   nuv_lang_bench [--quick] [--lines N]
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "nuvlang/line_expr.h"

namespace {

constexpr const char* kCondition = "LINE LIKE '%ERROR%' AND LINENO > 1";
constexpr const char* kResult = "SET ERRORTEXT = SUBSTR(LINE, 1, 40)";
constexpr const char* kQuery = "SELECT substr(t, 1, 40) FROM lines WHERE t LIKE '%ERROR%' AND n > 1";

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

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--lines", -1}};
  args.Parse(argc, argv);
  const long count = args.Number("--lines") > 0 ? std::max(2L, args.Number("--lines")) : args.quick ? 20000 : 1000000;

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

  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, args.quick ? 1 : 5, [&] { return bench::Rate([&] { OurPass(lines); return count; }); },
                    [&] { return bench::Rate([&] { SqlitePass(query); return count; }); });
  sqlite3_finalize(query);
  sqlite3_close(db);

  std::printf("lines: %ld, matching: %ld (first letters summed: %ld), spread of the rounds' ratios %.2f\n", count,
              ours, g_sink, p.Spread(0, 1));
  std::printf("figure: lineexpr_lines_per_sec %.0f lines/s\n", p.Rate(0));
  std::printf("figure: sqlite_lines_per_sec %.0f lines/s\n", p.Rate(1));
  std::printf("ratio: lineexpr_vs_sqlite %.3f\n", p.Ratio(0, 1));
  return 0;
}
