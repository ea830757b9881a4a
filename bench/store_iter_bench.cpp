// Reading a data store back through the store iterators against SQLite, on the same rows
// in the same run.
//
// The store holds results of 10 rows (disk LONG, reads DOUBLE, writes DOUBLE, sample
// LONG), one per second, keyed by time, in 10 partitions rolled over by the clock. The
// reference is an SQLite table of the same rows, one row per row, with an index on the
// time (WAL, synchronous=OFF), in its own file. Both sides read every value of every row
// they meet and add them up; the sums must agree.
//
//   scan   a full ordered walk reading every result, against SELECT ... ORDER BY time
//   range  a time range of 1% of the store, found and walked, against the same range
//          query (WHERE time BETWEEN ? AND ? ORDER BY time), at random places
//
// The store iterators keep their partitions and key indexes open for their life and take
// the files' locks for each operation; SQLite takes its read transaction per statement.
// The sides take turns (A B B A in each round) in blocks of at least half a second; each
// ratio is the median of the rounds' paired ratios, printed with the size in its name and,
// for 10^6 rows (the store the goals are set for), under its plain name as well.
//
// Usage: store_iter_bench [--quick] [--rows N]   (default: 10^4, 10^5 and 10^6 rows)
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "disk_store.h"
#include "history/tstore_iter.h"
#include "store/tstore.h"
#include "tsl/clock.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRows = bench::kDiskRows;
constexpr int32_t kRowLength = bench::kDiskRowLength;
constexpr int32_t kPartitions = bench::kDiskPartitions;

[[noreturn]] void Fail(const std::string& what) {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  std::fprintf(stderr, "store_iter_bench: %s (%s)\n", what.c_str(), s.text);
  std::exit(1);
}

int32_t TimeOf(long i) { return bench::DiskTimeOf(i); }
double ReadsOf(long i, int j) { return double(i) * 0.5 + j; }
double WritesOf(long i, int j) { return double(i) * 0.25 + j; }

// ---- Ours ----

class Ours {
 public:
  Ours(const std::string& dir, long results) : path_(dir + "/DISK") {
    if (const char* failed = bench::WriteDiskStore(path_, results, ReadsOf, WritesOf)) Fail(failed);
    store_ = TSTORE_Open(path_.c_str(), 0, nullptr);
    if (store_ == nullptr) Fail("open store");
  }
  ~Ours() { TSTORE_Close(store_); }

  // Rows read; adds every value to sum.
  long Scan(double* sum) {
    TSTORE_ITERATOR* it = TSTORE_getBeginIterator(store_, 0);
    TSTORE_ITERATOR* end = TSTORE_getEndIterator(store_, 0);
    if (it == nullptr || end == nullptr) Fail("iterators");
    const long rows = Walk(it, end, sum);
    it->free(it);
    end->free(end);
    return rows;
  }
  long Range(int32_t from, int32_t to, double* sum) {
    TSTORE_ITERATOR *it = nullptr, *end = nullptr;
    if (TSTORE_findRange(store_, 0, &from, 1, &to, 1, &it, &end) != 0) Fail("range");
    const long rows = Walk(it, end, sum);
    it->free(it);
    end->free(end);
    return rows;
  }
  long Files() const {
    long n = 0;
    for (const auto& e : fs::directory_iterator(fs::path(path_).parent_path()))
      if (e.path().filename().string().rfind("DISK_", 0) == 0 && e.path().extension() == ".dat") ++n;
    return n;
  }

 private:
  static long Walk(TSTORE_ITERATOR* it, TSTORE_ITERATOR* end, double* sum) {
    long rows = 0;
    for (; !it->equals(it, end); it->next(it)) {
      const TRESULT* r = it->current(it);
      if (r == nullptr) Fail("current");
      const double time = double(TRESULT_getTimeStamp(r));
      const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(r, 0);
      const unsigned char* row = tsl::BlockRows(b);
      for (int32_t j = 0; j < tsl::BlockRowCount(b); ++j, row += kRowLength) {
        double reads, writes;
        std::memcpy(&reads, row + 4, 8);
        std::memcpy(&writes, row + 12, 8);
        *sum += time + tsl::Load32(row, 0) + reads + writes + tsl::Load32(row, 20);
        ++rows;
      }
    }
    if (it->failed || end->failed) Fail("walk failed");
    return rows;
  }

  std::string path_;
  TSTORE* store_ = nullptr;
};

// ---- SQLite ----

class Theirs {
 public:
  Theirs(const std::string& dir, long results) {
    if (sqlite3_open((dir + "/rows.db").c_str(), &db_) != SQLITE_OK) Fail("sqlite open");
    if (const char* failed = bench::WriteDiskTable(db_, results, ReadsOf, WritesOf)) Fail(failed);
    scan_ = Prepare("SELECT time, disk, reads, writes, sample FROM rows ORDER BY time");
    range_ = Prepare("SELECT time, disk, reads, writes, sample FROM rows WHERE time BETWEEN ?1 AND ?2 ORDER BY time");
  }
  ~Theirs() {
    sqlite3_finalize(scan_);
    sqlite3_finalize(range_);
    sqlite3_close(db_);
  }
  long Scan(double* sum) { return Run(scan_, sum); }
  long Range(int32_t from, int32_t to, double* sum) {
    sqlite3_bind_int(range_, 1, from);
    sqlite3_bind_int(range_, 2, to);
    return Run(range_, sum);
  }

 private:
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) Fail(std::string("sqlite prepare: ") + sql);
    return s;
  }
  static long Run(sqlite3_stmt* s, double* sum) {
    long rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      *sum += double(sqlite3_column_int(s, 0)) + sqlite3_column_int(s, 1) + sqlite3_column_double(s, 2) +
              sqlite3_column_double(s, 3) + sqlite3_column_int(s, 4);
      ++rows;
    }
    sqlite3_reset(s);
    return rows;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* scan_ = nullptr;
  sqlite3_stmt* range_ = nullptr;
};

// ---- Measuring ----

// The ratios' goals are set for the store of 10^6 rows: there they also carry their plain names.
constexpr long kGoalRows = 1000000;

void PrintRatio(const std::string& name, long rows, double value) {
  std::printf("ratio: %s %.3f\n", bench::Sized(name, rows).c_str(), value);
  if (rows == kGoalRows) std::printf("ratio: %s %.3f\n", name.c_str(), value);
}

void RunSize(long rows, bool quick) {
  const long results = rows / kRows;
  char tmpl[] = "/tmp/vzk_iterbench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Fail("temporary folder");
  const std::string dir = tmpl;
  {
    Ours ours(dir, results);
    Theirs theirs(dir, results);
    double oursSum = 0, theirsSum = 0;
    if (ours.Scan(&oursSum) != rows || theirs.Scan(&theirsSum) != rows || oursSum != theirsSum)
      Fail("the two sides read different rows");
    const int rounds = quick ? 1 : 3;
    double a = 0, b = 0;
    bench::Paired scan(2), range(2);
    bench::AbbaRounds(scan, 0, 1, rounds, [&] { return bench::Rate([&] { return ours.Scan(&a); }); },
                      [&] { return bench::Rate([&] { return theirs.Scan(&b); }); });
    // Ranges of 1% at random places, the same sequence of places on both sides.
    const int32_t span = int32_t(std::max<long>(1, results / 100));
    std::mt19937 ra{1}, rb{1};
    auto from = [&](std::mt19937& rng) { return TimeOf(long(rng() % uint32_t(results - span + 1))); };
    bench::AbbaRounds(
        range, 0, 1, rounds,
        [&] {
          return bench::Rate([&] {
            const int32_t f = from(ra);
            return ours.Range(f, f + span - 1, &a);
          });
        },
        [&] {
          return bench::Rate([&] {
            const int32_t f = from(rb);
            return theirs.Range(f, f + span - 1, &b);
          });
        });
    const std::string size = bench::SizeName(rows);
    std::printf("# %ld rows in %ld results over %ld partitions\n", rows, results, ours.Files());
    std::printf("figure: store_scan_%s %.0f rows/s\n", size.c_str(), scan.Rate(0));
    std::printf("figure: sqlite_scan_%s %.0f rows/s\n", size.c_str(), scan.Rate(1));
    std::printf("figure: store_range_%s %.0f rows/s\n", size.c_str(), range.Rate(0));
    std::printf("figure: sqlite_range_%s %.0f rows/s\n", size.c_str(), range.Rate(1));
    PrintRatio("store_scan_vs_sqlite", rows, scan.Ratio(0, 1));
    PrintRatio("store_range_vs_sqlite", rows, range.Ratio(0, 1));
    std::fflush(stdout);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.Parse(argc, argv);
  for (long rows : args.Sizes("--rows")) {
    if (rows < 100 * kRows) args.Usage(argv[0]);
    RunSize(rows, args.quick);
  }
  TSL_ResetStatus(1);
  return 0;
}
