// SELECTs of the query agent against SQLite, on the same rows in the same run.
//
// The store holds results of 10 rows (Disk LONG, Reads DOUBLE, Writes DOUBLE, Sample LONG),
// one per second, keyed by time, in 10 partitions rolled over by the clock, in the data
// folder's layout (QOR1.HOST1/DISKS.cat, the table QOR1.HOST1.DISKS). The reference is an
// SQLite table of the same rows with an index on the time stamp (WAL, synchronous=OFF), in
// its own file. Each side goes from the statement's text to its last row read: ours parses,
// prepares and executes the SELECT into its result file and reads the rows back in FETCH
// blocks (the work of the agent without the message layer); SQLite prepares the statement
// and steps through its rows. Both add up what they read, and the sums must agree.
//
//   scan      WHERE on a column over every row (about a tenth qualify)
//   timerange WHERE bounding time to 1% of the store, at random places
//   groupby   GROUP BY Disk with SUM and COUNT(*)
//   orderby   every row, ORDER BY a double DESC
//
// The sides take turns (A B B A in each round) in blocks of at least half a second; each
// ratio is the median of the rounds' paired ratios, printed with the size in its name and,
// for 10^6 rows (the store the goals are set for), under its plain name as well.
//
// Usage: query_bench [--quick] [--rows N] [--scan] [--timerange] [--groupby] [--orderby]
// (default: 10^4, 10^5 and 10^6 rows, every query; naming queries runs only those)
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "disk_store.h"
#include "query_internal.h"
#include "store/tstore.h"
#include "tsl/cfg.h"
#include "tsl/clock.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRows = bench::kDiskRows;
constexpr int32_t kPartitions = bench::kDiskPartitions;

[[noreturn]] void Fail(const std::string& what) {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  std::fprintf(stderr, "query_bench: %s (%s)\n", what.c_str(), s.text);
  std::exit(1);
}

int32_t TimeOf(long i) { return bench::DiskTimeOf(i); }
double ReadsOf(long i, int j) { return double((i * 7 + j * 13) % 1000) * 0.5; }
double WritesOf(long i, int j) { return double((i * 31 + j * 17) % 997) * 0.25; }

std::string TimeText(int32_t t) {
  const time_t s = t;
  struct tm lt {};
  localtime_r(&s, &lt);
  char b[20];
  std::strftime(b, sizeof b, "%Y%m%d%H%M%S", &lt);
  return b;
}

// The query agent's side: a state over the data folder, SELECTs run as the agent runs them.
class Ours {
 public:
  Ours(const std::string& dir, long results) {
    fs::create_directories(dir + "/data/QOR1.HOST1");
    if (const char* failed = bench::WriteDiskStore(dir + "/data/QOR1.HOST1/DISKS", results, ReadsOf, WritesOf)) Fail(failed);
    cfg_ = TSL_CfgOpen((dir + "/agent.cfg").c_str(), TSL_CFG_READWRITE);
    st_ = TQRY_Init("QUERY", cfg_, TQRY_PLACES{dir + "/data", dir + "/tmp"});
    if (st_ == nullptr) Fail("query agent state");
  }
  ~Ours() {
    TQRY_Free(st_);
    TSL_CfgClose(cfg_);
  }

  // Rows read; adds every value of every row to sum (longs and doubles by the dictionary).
  long Run(const std::string& text, double* sum) {
    tquery::StatementPtr s(TQRY_NewStatement(text.c_str()));
    if (TQRY_ParseStatement(s.get()) != 0) {
      (void)s.release();
      Fail("parse " + text);
    }
    const int32_t id = tquery::TQRY_PrepareSelect(st_, std::move(s));
    if (id < 0) Fail("prepare " + text);
    tquery::QueryObject* o = tquery::FindObject(st_, id);
    o->result = std::make_unique<tquery::ResultFile>();
    if (!o->result->Open(st_->privateFolder)) Fail("result file");
    const long n = tquery::TQRY_ExecuteSelect(st_, o, tquery::RequestContext{});
    if (n < 0 || !o->result->Rewind()) Fail("execute " + text);
    const auto* d = reinterpret_cast<const TDICT*>(o->dictionary.data());
    const int32_t cols = tsl::DictColumnCount(d);
    const size_t len = size_t(o->rowLength), perBlock = 65504 / len;
    std::vector<unsigned char> block(perBlock * len);
    long rows = 0;
    for (;;) {
      const long got = o->result->Read(block.data(), block.size());
      if (got <= 0) break;
      for (size_t r = 0; r < size_t(got) / len; ++r, ++rows) {
        const unsigned char* p = block.data() + r * len;
        for (int32_t c = 0; c < cols; ++c) {
          const TDICTCOL* col = tsl::DictColumn(d, c);
          if (tsl::ColType(col) == TSL_TYPE_DOUBLE) {
            double v;
            std::memcpy(&v, p + tsl::ColOffset(col), 8);
            *sum += v;
          } else {
            *sum += tsl::Load32(p, size_t(tsl::ColOffset(col)));
          }
        }
      }
    }
    tquery::DestroyObject(o);
    return rows;
  }

 private:
  HCFG cfg_ = nullptr;
  VZKQRYSTRUCT* st_ = nullptr;
};

class Theirs {
 public:
  Theirs(const std::string& dir, long results) {
    if (sqlite3_open((dir + "/rows.db").c_str(), &db_) != SQLITE_OK) Fail("sqlite open");
    if (const char* failed = bench::WriteDiskTable(db_, results, ReadsOf, WritesOf)) Fail(failed);
  }
  ~Theirs() { sqlite3_close(db_); }

  // From the statement's text to its last row: rows read, every value added to sum.
  long Run(const std::string& sql, double* sum) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) Fail("sqlite prepare " + sql);
    long rows = 0;
    const int cols = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < cols; ++c) *sum += sqlite3_column_double(s, c);
      ++rows;
    }
    sqlite3_finalize(s);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

constexpr long kGoalRows = 1000000;

void PrintRatio(const std::string& name, long rows, double value) {
  std::printf("ratio: %s %.3f\n", bench::Sized(name, rows).c_str(), value);
  if (rows == kGoalRows) std::printf("ratio: %s %.3f\n", name.c_str(), value);
}

struct Query {
  const char* name;
  std::string ours, theirs;
};

void RunSize(long rows, bool quick, const bench::Args& args) {
  const auto wanted = [&](const std::string& q) {
    const bool any = args.Flag("--scan") || args.Flag("--timerange") || args.Flag("--groupby") || args.Flag("--orderby");
    return !any || args.Flag("--" + q);
  };
  const long results = rows / kRows;
  char tmpl[] = "/tmp/vzk_querybench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Fail("temporary folder");
  const std::string dir = tmpl;
  {
    Ours ours(dir, results);
    Theirs theirs(dir, results);
    const int rounds = quick ? 1 : 3;
    const int32_t span = int32_t(std::max<long>(1, results / 100));
    std::mt19937 ra{1}, rb{1};
    const auto from = [&](std::mt19937& rng) { return TimeOf(long(rng() % uint32_t(results - span + 1))); };
    const std::vector<Query> fixed = {
        {"scan", "SELECT Disk, Reads FROM QOR1.HOST1.DISKS WHERE Reads < 50",
         "SELECT disk, reads FROM rows WHERE reads < 50 ORDER BY time"},
        {"groupby", "SELECT Disk, SUM(Writes), COUNT(*) FROM QOR1.HOST1.DISKS GROUP BY Disk",
         "SELECT disk, SUM(writes), COUNT(*) FROM rows GROUP BY disk ORDER BY disk"},
        {"orderby", "SELECT Disk, Writes FROM QOR1.HOST1.DISKS ORDER BY Writes DESC",
         "SELECT disk, writes FROM rows ORDER BY writes DESC"},
    };
    std::printf("# %ld rows in %ld results over %d partitions\n", rows, results, kPartitions);
    for (const Query& q : fixed) {
      if (!wanted(q.name)) continue;
      double a = 0, b = 0;
      if (ours.Run(q.ours, &a) != theirs.Run(q.theirs, &b) || std::fabs(a - b) > 1e-6 * std::max(1.0, std::fabs(b)))
        Fail(std::string("the two sides read different rows: ") + q.name);
      bench::Paired p(2);
      bench::AbbaRounds(
          p, 0, 1, rounds,
          [&] {
            return bench::Rate([&] {
              ours.Run(q.ours, &a);
              return 1;
            });
          },
          [&] {
            return bench::Rate([&] {
              theirs.Run(q.theirs, &b);
              return 1;
            });
          });
      const std::string size = bench::SizeName(rows);
      std::printf("figure: query_%s_%s %.1f statements/s\n", q.name, size.c_str(), p.Rate(0));
      std::printf("figure: sqlite_%s_%s %.1f statements/s\n", q.name, size.c_str(), p.Rate(1));
      PrintRatio(std::string("query_") + q.name + "_vs_sqlite", rows, p.Ratio(0, 1));
      std::fflush(stdout);
    }
    // A time range of 1% at random places, the same sequence of places on both sides.
    const auto oursRange = [&](int32_t f) {
      return "SELECT Disk, Reads FROM QOR1.HOST1.DISKS WHERE time >= '" + TimeText(f) + "' AND time <= '" +
             TimeText(f + span - 1) + "'";
    };
    const auto theirsRange = [&](int32_t f) {
      return "SELECT disk, reads FROM rows WHERE time BETWEEN " + std::to_string(f) + " AND " +
             std::to_string(f + span - 1) + " ORDER BY time";
    };
    if (wanted("timerange")) {
      double a = 0, b = 0;
      if (ours.Run(oursRange(TimeOf(0)), &a) != theirs.Run(theirsRange(TimeOf(0)), &b) || a != b)
        Fail("the two sides read different rows: timerange");
      bench::Paired p(2);
      bench::AbbaRounds(
          p, 0, 1, rounds,
          [&] {
            return bench::Rate([&] {
              ours.Run(oursRange(from(ra)), &a);
              return 1;
            });
          },
          [&] {
            return bench::Rate([&] {
              theirs.Run(theirsRange(from(rb)), &b);
              return 1;
            });
          });
      const std::string size = bench::SizeName(rows);
      std::printf("figure: query_timerange_%s %.1f statements/s\n", size.c_str(), p.Rate(0));
      std::printf("figure: sqlite_timerange_%s %.1f statements/s\n", size.c_str(), p.Rate(1));
      PrintRatio("query_timerange_vs_sqlite", rows, p.Ratio(0, 1));
      std::fflush(stdout);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  tzset();
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.flags = {"--scan", "--timerange", "--groupby", "--orderby"};
  args.Parse(argc, argv);
  for (long rows : args.Sizes("--rows")) {
    if (rows < 1000 * kRows) args.Usage(argv[0]);
    RunSize(rows, args.quick, args);
  }
  TSL_ResetStatus(1);
  return 0;
}
