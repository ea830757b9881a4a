// The store exporter against SQLite on the same rows in the same run. Ours exports a store
// (two blocks of mixed types, ten records of rows per record, ten partitions) for its
// whole time range through the export run itself; the reference reads the same records
// from an SQLite table indexed on time (WAL mode, one blob per record) in time order and
// writes them through the same line writer into a file of its own. Neither side syncs.
//
//   storedump_vs_sqlite_csv   rows exported per second, ours over the reference's, per size
//   storedump_mb_per_s        megabytes of export file written per second by ours
//
// Usage: storedump_bench [--quick] [--rows N]
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "export_fixture.h"
#include "storedump/storedump.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;
using namespace dumptest;

constexpr int kRowsPerRecord = 10;
constexpr int kPartitions = 10;
constexpr int32_t kBase = 1609761600;  // 2021-01-04 12:00 UTC

[[noreturn]] void Fail(const std::string& what) {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  std::fprintf(stderr, "storedump_bench: %s (%s)\n", what.c_str(), s.text);
  std::exit(1);
}

// rows / 10 records spread over ten days, so that the store rolls over into ten partitions.
std::vector<Record> Records(long rows) {
  const long n = rows / kRowsPerRecord;
  std::vector<Record> out;
  out.reserve(static_cast<size_t>(n));
  const long perDay = std::max(1L, n / kPartitions);
  for (long i = 0; i < n; ++i) {
    Record r;
    r.time = kBase + static_cast<int32_t>((i / perDay) * 86400 + (i % perDay) * 86400 / perDay);
    for (int j = 0; j < kRowsPerRecord; ++j) r.rows.push_back(MakeRow(i, j));
    out.push_back(std::move(r));
  }
  return out;
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "storedump_bench: %s: %s\n", sql, err != nullptr ? err : "?");
    std::exit(1);
  }
}

sqlite3* LoadSqlite(const std::string& path, const std::vector<Record>& records) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("sqlite3_open");
  Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;");
  Exec(db, "CREATE TABLE records(seq INTEGER PRIMARY KEY, time INTEGER, result BLOB);");
  Exec(db, "CREATE INDEX records_time ON records(time, seq);");
  Exec(db, "BEGIN");
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO records(time, result) VALUES(?, ?)", -1, &put, nullptr);
  for (const Record& rec : records) {
    ResultPtr r = MakeResult(rec);
    sqlite3_bind_int(put, 1, rec.time);
    sqlite3_bind_blob(put, 2, r.get(), static_cast<int>(TRESULT_getSize(r.get())), SQLITE_TRANSIENT);
    if (sqlite3_step(put) != SQLITE_DONE) Fail("insert");
    sqlite3_reset(put);
  }
  sqlite3_finalize(put);
  Exec(db, "COMMIT");
  return db;
}

// The reference's export: the header, then every record of the range in time order.
long SqliteExport(sqlite3* db, const TDICT* dict, const std::string& out) {
  FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) Fail("fopen " + out);
  if (storedump::WriteOutputHeader(f, dict, "\n") != 0) Fail("header");
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT result FROM records WHERE time BETWEEN ? AND ? ORDER BY time, seq", -1, &q, nullptr);
  sqlite3_bind_int(q, 1, 0);
  sqlite3_bind_int(q, 2, INT32_MAX);
  std::string line;
  std::vector<int32_t> buffer;  // aligned room for one result
  long rows = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    const int size = sqlite3_column_bytes(q, 0);
    buffer.resize(static_cast<size_t>(size) / 4 + 1);
    std::memcpy(buffer.data(), sqlite3_column_blob(q, 0), static_cast<size_t>(size));
    const auto* r = reinterpret_cast<const TRESULT*>(buffer.data());
    if (storedump::WriteOutputDetail(f, r, dict, "\n", &line) != 0) Fail("detail");
    rows += kRowsPerRecord;
  }
  sqlite3_finalize(q);
  if (std::fclose(f) != 0) Fail("fclose");
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.Parse(argc, argv);
  TSL_InitLocks();
  setenv("TZ", "UTC", 1);
  tzset();
  char templ[] = "/tmp/storedump_bench_XXXXXX";
  const std::string dir = mkdtemp(templ);
  const int rounds = args.quick ? 1 : 3;
  for (long size : args.Sizes("--rows")) {
    const std::string store = dir + "/store_" + std::to_string(size);
    const std::vector<Record> records = Records(size);
    if (const std::string e = WriteStore(store, records); !e.empty()) Fail("store: " + e);
    sqlite3* db = LoadSqlite(dir + "/ref_" + std::to_string(size) + ".db", records);
    DictPtr dict = MakeDict();

    storedump::Parameters p;
    p.storePath = store;
    p.startDate = "1970/01/01";
    p.startTime = "00:00:00";
    p.endDate = "2033/12/31";
    p.endTime = "23:59:59";
    p.logFile = dir + "/log";
    p.outputFile = dir + "/ours.csv";
    p.separator = "LF";
    const long rows = static_cast<long>(records.size()) * kRowsPerRecord;
    double bytes = 0;
    auto ours = [&] {
      return bench::Rate([&] {
        if (storedump::Run(p) != 0) Fail("export");
        bytes = static_cast<double>(fs::file_size(p.outputFile));
        return rows;
      });
    };
    auto theirs = [&] { return bench::Rate([&] { return SqliteExport(db, dict.get(), dir + "/theirs.csv"); }); };
    bench::Paired paired(2);
    bench::AbbaRounds(paired, 0, 1, rounds, ours, theirs);
    if (fs::file_size(dir + "/theirs.csv") != fs::file_size(p.outputFile)) Fail("the two exports differ in size");
    const double oursRate = paired.Rate(0), theirRate = paired.Rate(1);
    std::printf("size %ld rows: ours %.0f rows/s, sqlite %.0f rows/s (round spread %.2f)\n", size, oursRate, theirRate,
                paired.Spread(0, 1));
    bench::PrintRatio("storedump_vs_sqlite_csv", size, paired.Ratio(0, 1));
    std::printf("figure: %s %.1f MB/s\n", bench::Sized("storedump_mb_per_s", size).c_str(),
                bytes * oursRate / static_cast<double>(rows) / 1e6);
    if (size == bench::kGoalSize)
      std::printf("figure: storedump_mb_per_s %.1f MB/s\n", bytes * oursRate / static_cast<double>(rows) / 1e6);
    sqlite3_close(db);
  }
  fs::remove_all(dir);
  return 0;
}
