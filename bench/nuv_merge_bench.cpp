// The NUV agent's sort/merge against SQLite doing the same work in the same run: one merge
// per interval of an N-row result keyed by a LONG column, with three derived columns
//   D=Reads,DELTA;R=Reads,RATE;A=Load,AVERAGEOBSERVED
// Each interval the same new rows (the counters moved on, the time 30 s later) go to both
// sides. SQLite keeps the previous interval in a keyed in-memory table: it inserts the new
// rows into a second table with a prepared statement, joins them to the previous ones on
// the key with one prepared query that computes the same three values (the delta, the rate
// over the elapsed seconds, the average of the values observed so far), reads every result
// row into a buffer as the merge's result holds it, and keeps the new rows, sums and counts
// for the next interval with prepared statements, all in one transaction. The sides take
// turns in blocks (bench_util.h), A B B A in each round. The floor beside it is the same
// keyed merge written by hand over sorted vectors (ratio sortmerge_vs_handmerge).
//   nuv_merge_bench [--quick] [--rows N]   (default: 10^4, 10^5 and 10^6)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "nuv/sortmerge.h"
#include "tsl/result.h"

namespace {

constexpr long kRowLength = 20;  // Key LONG at 0, Reads DOUBLE at 4, Load DOUBLE at 12
constexpr int32_t kInterval = 30;
constexpr const char* kDerive = "D=Reads,DELTA;R=Reads,RATE;A=Load,AVERAGEOBSERVED";

// The result of one interval; each call moves the counters and the clock on.
class Source {
 public:
  explicit Source(long rows) : rows_(rows), block_(tsl::kBlockHeaderSize + static_cast<size_t>(rows * kRowLength), 0) {
    for (long i = 0; i < rows; ++i) tsl::Store32(At(i), 0, static_cast<int32_t>(i * 3 + 1));
  }
  const TDATABLOCK* Next() {
    seconds_ += kInterval;
    ++step_;
    for (long i = 0; i < rows_; ++i) {
      const double reads = static_cast<double>(step_ * (i % 97 + 1)), load = static_cast<double>((i + step_) % 101);
      std::memcpy(At(i) + 4, &reads, 8);
      std::memcpy(At(i) + 12, &load, 8);
    }
    tsl::SetBlockHeader(Block(), 0, rows_, kRowLength, seconds_, 0);
    return Block();
  }
  long Rows() const { return rows_; }
  int32_t Seconds() const { return seconds_; }
  const unsigned char* Row(long i) const { return block_.data() + tsl::kBlockHeaderSize + static_cast<size_t>(i * kRowLength); }

 private:
  TDATABLOCK* Block() { return reinterpret_cast<TDATABLOCK*>(block_.data()); }
  unsigned char* At(long i) { return block_.data() + tsl::kBlockHeaderSize + static_cast<size_t>(i * kRowLength); }
  long rows_;
  long step_ = 0;
  int32_t seconds_ = 1000000;
  std::vector<unsigned char> block_;
};

struct DictOwner {
  TDICT* d = nullptr;
  DictOwner() {
    TSL_CreateDict(&d, nullptr, 3, 0, 2);
    TSL_SetDictCol(tsl::DictColumn(d, 0), TSL_TYPE_LONG, 0, 0, 4, 10, 0, 0, 0, "Key", nullptr, 0);
    TSL_SetDictCol(tsl::DictColumn(d, 1), TSL_TYPE_DOUBLE, 0, 0, 8, 12, 0, 0, 4, "Reads", nullptr, 0);
    TSL_SetDictCol(tsl::DictColumn(d, 2), TSL_TYPE_DOUBLE, 0, 0, 8, 12, 0, 0, 12, "Load", nullptr, 0);
    tsl::Store32(d, 12, 1);
  }
  ~DictOwner() { std::free(d); }
};

class Ours {
 public:
  explicit Ours(long rows) : source_(rows) {
    DictOwner dict;
    TNUV_MERGEDEF def;
    def.keys = "Key";
    def.derive = kDerive;
    def.keepDeleted = 0;
    state_ = TSORTMERGE_Create(dict.d, &def);
    if (state_ == nullptr) std::abort();
  }
  ~Ours() { TSORTMERGE_Destroy(&state_); }
  // One interval; the rows merged.
  long Interval() {
    if (TSORTMERGE_Merge(state_, source_.Next()) != 0) std::abort();
    TDATABLOCK* blocks[2] = {};
    TSORTMERGE_GetResult(state_, blocks);
    if (tsl::BlockRowCount(blocks[1]) != source_.Rows()) std::abort();
    return source_.Rows();
  }
  // The derived values of row i (for the check against SQLite).
  std::vector<double> Derived(long i) {
    TDATABLOCK* blocks[2] = {};
    TSORTMERGE_GetResult(state_, blocks);
    std::vector<double> v(3);
    std::memcpy(v.data(), tsl::BlockRows(blocks[1]) + static_cast<size_t>(i * tsl::BlockRowLength(blocks[1])) + 4, 24);
    return v;
  }

 private:
  Source source_;
  TSORTMERGE* state_ = nullptr;
};

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

class Reference {
 public:
  explicit Reference(long rows) : source_(rows), out_(static_cast<size_t>(rows) * 4) {
    Check(sqlite3_open(":memory:", &db_), db_);
    Exec("CREATE TABLE prev(k INTEGER PRIMARY KEY, r REAL, s REAL, n INTEGER, t INTEGER)");
    Exec("CREATE TABLE cur(k INTEGER PRIMARY KEY, r REAL, l REAL)");
    insert_ = Prepare("INSERT INTO cur VALUES(?1, ?2, ?3)");
    query_ = Prepare(
        "SELECT c.k, c.r - ifnull(p.r, c.r), "
        "CASE WHEN p.r IS NULL OR ?1 = p.t THEN 0 ELSE (c.r - p.r) / (?1 - p.t) END, "
        "(ifnull(p.s, 0) + c.l) / (ifnull(p.n, 0) + 1), ifnull(p.s, 0) + c.l, ifnull(p.n, 0) + 1, c.r "
        "FROM cur c LEFT JOIN prev p ON p.k = c.k ORDER BY c.k");
    keep_ = Prepare("INSERT OR REPLACE INTO prev VALUES(?1, ?2, ?3, ?4, ?5)");
    clear_ = Prepare("DELETE FROM cur");
    // Rows gone from the result leave the history, as the merge drops them.
    drop_ = Prepare("DELETE FROM prev WHERE t <> ?1");
  }
  ~Reference() {
    for (sqlite3_stmt* s : {insert_, query_, keep_, clear_, drop_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  long Interval() {
    const TDATABLOCK* b = source_.Next();
    const int32_t t = tsl::BlockSeconds(b);
    Exec("BEGIN");
    for (long i = 0; i < source_.Rows(); ++i) {
      const unsigned char* row = source_.Row(i);
      double r, l;
      std::memcpy(&r, row + 4, 8);
      std::memcpy(&l, row + 12, 8);
      sqlite3_bind_int(insert_, 1, tsl::Load32(row, 0));
      sqlite3_bind_double(insert_, 2, r);
      sqlite3_bind_double(insert_, 3, l);
      Check(sqlite3_step(insert_), db_);
      sqlite3_reset(insert_);
    }
    sqlite3_bind_int(query_, 1, t);
    long n = 0;
    kept_.clear();
    while (sqlite3_step(query_) == SQLITE_ROW) {
      double* o = out_.data() + static_cast<size_t>(n) * 4;
      o[0] = sqlite3_column_double(query_, 1);
      o[1] = sqlite3_column_double(query_, 2);
      o[2] = sqlite3_column_double(query_, 3);
      kept_.push_back({sqlite3_column_int(query_, 0), sqlite3_column_double(query_, 6),
                       sqlite3_column_double(query_, 4), sqlite3_column_int(query_, 5)});
      ++n;
    }
    sqlite3_reset(query_);
    for (const auto& k : kept_) {
      sqlite3_bind_int(keep_, 1, k.k);
      sqlite3_bind_double(keep_, 2, k.r);
      sqlite3_bind_double(keep_, 3, k.s);
      sqlite3_bind_int(keep_, 4, k.count);
      sqlite3_bind_int(keep_, 5, t);
      Check(sqlite3_step(keep_), db_);
      sqlite3_reset(keep_);
    }
    sqlite3_bind_int(drop_, 1, t);
    Check(sqlite3_step(drop_), db_);
    sqlite3_reset(drop_);
    Check(sqlite3_step(clear_), db_);
    sqlite3_reset(clear_);
    Exec("COMMIT");
    if (n != source_.Rows()) std::abort();
    return n;
  }
  std::vector<double> Derived(long i) const {
    const double* o = out_.data() + static_cast<size_t>(i) * 4;
    return {o[0], o[1], o[2]};
  }

 private:
  void Exec(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_); }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), db_);
    return s;
  }
  Source source_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt *insert_ = nullptr, *query_ = nullptr, *keep_ = nullptr, *clear_ = nullptr, *drop_ = nullptr;
  std::vector<double> out_;
  struct Kept {
    int k;
    double r, s;
    int count;
  };
  std::vector<Kept> kept_;
};

// The floor: the same keyed merge written by hand over sorted vectors. The new rows are put
// in key order, joined to the previous interval's (key, counter, sum, count) by one pass of
// two cursors, the three values computed as the merge computes them into a result buffer of
// key and doubles, and the new history kept; keys gone from the result leave it.
class HandMerge {
 public:
  explicit HandMerge(long rows) : source_(rows), order_(static_cast<size_t>(rows)), out_(static_cast<size_t>(rows) * kOut) {}
  long Interval() {
    const TDATABLOCK* b = source_.Next();
    const int32_t t = tsl::BlockSeconds(b);
    const long n = source_.Rows();
    for (long i = 0; i < n; ++i) order_[static_cast<size_t>(i)] = {tsl::Load32(source_.Row(i), 0), static_cast<int32_t>(i)};
    std::sort(order_.begin(), order_.end());
    next_.clear();
    size_t p = 0;
    unsigned char* o = out_.data();
    for (const auto& [key, i] : order_) {
      const unsigned char* row = source_.Row(i);
      double r, l;
      std::memcpy(&r, row + 4, 8);
      std::memcpy(&l, row + 12, 8);
      while (p < prev_.size() && prev_[p].k < key) ++p;
      double d = 0, rate = 0, sum = l;
      int32_t count = 1;
      if (p < prev_.size() && prev_[p].k == key) {
        d = r - prev_[p].r;
        rate = t == prevTime_ ? 0 : (r - prev_[p].r) / (t - prevTime_);
        sum = prev_[p].s + l;
        count = prev_[p].n + 1;
      }
      const double avg = sum / count;
      tsl::Store32(o, 0, key);
      std::memcpy(o + 4, &d, 8);
      std::memcpy(o + 12, &rate, 8);
      std::memcpy(o + 20, &avg, 8);
      std::memcpy(o + 28, &r, 8);
      std::memcpy(o + 36, &l, 8);
      o += kOut;
      next_.push_back({key, r, sum, count});
    }
    prev_.swap(next_);
    prevTime_ = t;
    return n;
  }
  std::vector<double> Derived(long i) const {
    std::vector<double> v(3);
    std::memcpy(v.data(), out_.data() + static_cast<size_t>(i) * kOut + 4, 24);
    return v;
  }

 private:
  static constexpr size_t kOut = 44;  // key, the three derived values, the two columns
  struct Kept {
    int32_t k;
    double r, s;
    int32_t n;
  };
  Source source_;
  std::vector<std::pair<int32_t, int32_t>> order_;  // key, row
  std::vector<Kept> prev_, next_;
  int32_t prevTime_ = 0;
  std::vector<unsigned char> out_;
};

void Run(long rows, int rounds) {
  Ours ours(rows);
  Reference ref(rows);
  HandMerge hand(rows);
  // All sides compute the same values: three intervals, then every row compared.
  for (int i = 0; i < 3; ++i) {
    ours.Interval();
    ref.Interval();
    hand.Interval();
  }
  for (long i = 0; i < rows; ++i) {
    const std::vector<double> a = ours.Derived(i), b = ref.Derived(i), c = hand.Derived(i);
    if (a != b || a != c) {
      std::fprintf(stderr, "row %ld differs: %g %g %g against %g %g %g (SQLite) and %g %g %g (by hand)\n", i, a[0], a[1],
                   a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
      std::exit(1);
    }
  }
  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, rounds, [&] { return bench::Rate([&] { return ours.Interval(); }); },
                    [&] { return bench::Rate([&] { return ref.Interval(); }); });
  const std::string size = bench::SizeName(rows);
  std::printf("figure: sortmerge_rows_per_second_%s %.0f rows/s\n", size.c_str(), p.Rate(0));
  std::printf("figure: sqlite_rows_per_second_%s %.0f rows/s\n", size.c_str(), p.Rate(1));
  std::printf("ratio: %s %.3f\n", bench::Sized("sortmerge_vs_sqlite", rows).c_str(), p.Ratio(0, 1));
  // The goal is stated for 10,000 rows.
  if (rows == 10000) std::printf("ratio: sortmerge_vs_sqlite %.3f\n", p.Ratio(0, 1));
  bench::Paired h(2);
  bench::AbbaRounds(h, 0, 1, rounds, [&] { return bench::Rate([&] { return ours.Interval(); }); },
                    [&] { return bench::Rate([&] { return hand.Interval(); }); });
  std::printf("figure: handmerge_rows_per_second_%s %.0f rows/s\n", size.c_str(), h.Rate(1));
  std::printf("ratio: %s %.3f\n", bench::Sized("sortmerge_vs_handmerge", rows).c_str(), h.Ratio(0, 1));
  if (rows == 10000) std::printf("ratio: sortmerge_vs_handmerge %.3f (goal >= 0.5)\n", h.Ratio(0, 1));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.Parse(argc, argv);
  const long rows = args.Number("--rows");
  const int rounds = args.quick ? 1 : 5;
  if (rows > 0) {
    Run(rows, rounds);
  } else if (args.quick) {
    Run(10000, rounds);
  } else {
    for (long n : {10000L, 100000L, 1000000L}) Run(n, rounds);
  }
  return 0;
}
