// The data store against SQLite in WAL mode with synchronous=OFF, on the same records in
// the same run. Both sides hand every record to the operating system before the append
// returns and neither syncs: it survives a killed process, not a power cut. Every figure
// comes from rounds of A B B A blocks, each ratio the median of the rounds' ratios.
//
// A record is a disk-like collection: a descriptive block of 20 rows (stored once per
// partition) and a changing block of 20 rows x 48 bytes, keyed by its time and by a disk
// number in its first row (1,000 values). SQLite keeps the changing block as a blob in one
// table indexed on time and key, the descriptive block once in a second table, and takes
// one transaction per record.
//
//   appends              100,000 records
//   range reads          1,000 random ranges of 100 consecutive records, each read whole
//   key look-ups         1,000 key values with all their records
//   appends with reader  100,000 more records while a second process reads ranges
//   size                 SQLite's bytes on disk over ours
//
// Usage: store_bench [--quick] [--records N]
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "bench_util.h"
#include "store/tcatalog.h"
#include "store/tstore.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kRows = 20;
constexpr int32_t kRowLength = 48;
constexpr int32_t kStaticRowLength = 64;
constexpr int32_t kKeys = 1000;
constexpr int32_t kBaseTime = 1600000000;
constexpr long kRange = 100;

[[noreturn]] void Fail(const std::string& what) {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  std::fprintf(stderr, "store_bench: %s (%s)\n", what.c_str(), s.text);
  std::exit(1);
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// ---- The records ----

std::vector<unsigned char> Block(int32_t id, int32_t rows, int32_t length) {
  std::vector<unsigned char> b(tsl::kBlockHeaderSize + size_t(rows) * size_t(length), 0);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), id, rows, length, 0, 0);
  return b;
}

std::vector<unsigned char> StaticBlock() {
  auto b = Block(0, kRows, kStaticRowLength);
  for (int32_t j = 0; j < kRows; ++j) {
    unsigned char* row = b.data() + 20 + size_t(j) * kStaticRowLength;
    std::snprintf(reinterpret_cast<char*>(row), 32, "/dev/disk%02d", j);
    std::snprintf(reinterpret_cast<char*>(row) + 32, 32, "/data/volume%02d", j);
  }
  return b;
}

// The changing block of record r, written into b.
void FillChanging(std::vector<unsigned char>& b, long r) {
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), 1, kRows, kRowLength, int32_t(r), 0);
  for (int32_t j = 0; j < kRows; ++j) {
    unsigned char* row = b.data() + 20 + size_t(j) * kRowLength;
    tsl::Store32(row, 0, int32_t((r + j) % kKeys));
    for (int k = 0; k < 5; ++k) {
      const double v = double(r) * 0.5 + j + k;
      std::memcpy(row + 4 + 8 * k, &v, 8);
    }
    tsl::Store32(row, 44, int32_t(r));
  }
}

int32_t TimeOf(long r) { return kBaseTime + int32_t(r); }
int32_t KeyOf(long r) { return int32_t(r % kKeys); }

std::vector<unsigned char> Dictionary() {
  TDICT* d = nullptr;
  TSL_CreateDict(&d, nullptr, 5, 1, 1);
  tsl::Store32(d, 12, 2);
  TSL_SetDictCol(tsl::DictColumn(d, 0), TSL_TYPE_STRING, 0, 0, 32, 32, 0, 0, 0, "Device", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 1), TSL_TYPE_STRING, 0, 0, 32, 32, 0, 0, 32, "Mount", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 2), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 0, "Disk", nullptr, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 3), TSL_TYPE_DOUBLE, 10, 2, 8, 12, 0, 0, 4, "ReadsPerSec", nullptr, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 4), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 44, "Sample", nullptr, 1);
  std::vector<unsigned char> out(reinterpret_cast<unsigned char*>(d), reinterpret_cast<unsigned char*>(d) + tsl::DictSize(5));
  std::free(d);
  return out;
}

long DirBytes(const std::string& dir) {
  long total = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) total += long(e.file_size());
  return total;
}

// ---- Ours ----

class Ours {
 public:
  explicit Ours(const std::string& dir) : dir_(dir), path_(dir + "/DISK") {}
  ~Ours() { Close(); }

  void Create() {
    fs::create_directories(dir_);
    TSTOREDEF def{};
    std::snprintf(def.sourceName, sizeof def.sourceName, "QOR1.HOST1");
    std::snprintf(def.storeName, sizeof def.storeName, "DiskStats");
    std::snprintf(def.collectionName, sizeof def.collectionName, "DISK");
    def.storeType = TSTORE_TYPE_STANDARD;
    std::snprintf(def.path, sizeof def.path, "%s", path_.c_str());
    std::snprintf(def.partitionInterval, sizeof def.partitionInterval, "4 weeks");
    def.partitionsToRetain = 3;
    TKEYFIELD fields[] = {{TKEYFIELD_TIME, 0, 1, 1}, {TKEYFIELD_COLUMN, 2, 1, 1}};
    def.keyFields = fields;
    def.keyFieldCount = 2;
    auto dict = Dictionary();
    store_ = TSTORE_Create(&def, reinterpret_cast<TDICT*>(dict.data()));
    if (store_ == nullptr) Fail("create");
  }

  void Append(long r, bool withStatic) {
    FillChanging(changing_, r);
    TRESULT* res = TRESULT_create(TimeOf(r));
    if (withStatic) TRESULT_addBlock(&res, reinterpret_cast<const TDATABLOCK*>(static_.data()));
    TRESULT_addBlock(&res, reinterpret_cast<const TDATABLOCK*>(changing_.data()));
    if (TSTORE_WriteResult(store_, res) != 0) Fail("append");
    TRESULT_destroy(res);
  }

  // Opens the partition and both key indexes for reading, as a store reader keeps them.
  void OpenForReading() {
    if (store_ == nullptr) store_ = TSTORE_Open(path_.c_str(), 0, nullptr);
    if (store_ == nullptr) Fail("open");
    partition_ = TCATALOG_CheckOut(TSTORE_GetCatalog(store_), 0, 0);
    if (partition_ == nullptr) Fail("check-out");
    time_ = TPARTITION_OpenKeyIndex(partition_, 0);
    key_ = TPARTITION_OpenKeyIndex(partition_, 1);
    if (time_ == nullptr || key_ == nullptr) Fail("key index");
  }

  // Records from the first with a time at or above start; each read whole.
  long ReadRange(int32_t start, long n) {
    if (TPARTITION_Lock(partition_, 0) != 0 || TKEYINDEX_Lock(time_, 0) != 0) Fail("lock");
    TKEYINDEX_PutProbeKey(time_, &start);
    TRBTRUNK_ITER* it = TRBTRUNK_iterAtOrAbove(TKEYINDEX_GetTrunk(time_), TCACHE_PROBE_KEY);
    long got = 0;
    while (it != nullptr && it->position != 0 && got < n) {
      it->get(it);
      got += ReadChain(time_, it->data, n - got);
      it->next(it);
    }
    if (it != nullptr) it->destroy(it);
    TKEYINDEX_Unlock(time_, 0, 0);
    TPARTITION_Unlock(partition_, 0);
    return got;
  }

  long Lookup(int32_t key) {
    if (TPARTITION_Lock(partition_, 0) != 0 || TKEYINDEX_Lock(key_, 0) != 0) Fail("lock");
    TKEYINDEX_PutProbeKey(key_, &key);
    TRBTRUNK* trunk = TKEYINDEX_GetTrunk(key_);
    const long node = TRBTRUNK_findEqual(trunk, TCACHE_PROBE_KEY);
    const long got = node != 0 ? ReadChain(key_, TRBTRUNK_getNodeData(trunk, node), 1L << 30) : 0;
    TKEYINDEX_Unlock(key_, 0, 0);
    TPARTITION_Unlock(partition_, 0);
    return got;
  }

  void CloseReading() {
    if (time_ != nullptr) TKEYINDEX_Close(time_);
    if (key_ != nullptr) TKEYINDEX_Close(key_);
    if (partition_ != nullptr) TCATALOG_CheckIn(TSTORE_GetCatalog(store_), partition_);
    time_ = key_ = nullptr;
    partition_ = nullptr;
  }

  void Close() {
    CloseReading();
    if (store_ != nullptr) TSTORE_Close(store_);
    store_ = nullptr;
  }

  long Bytes() const { return DirBytes(dir_); }
  uint64_t checksum = 0;

 private:
  long ReadChain(TKEYINDEX* ki, long pod, long most) {
    long got = 0;
    while (pod != 0 && got < most) {
      TKEYINDEX_POD p{};
      if (TKEYINDEX_GetPod(ki, pod, &p) != 1) Fail("pod");
      TRESULT* r = TPARTITION_GetSnapshotAt(partition_, p.snapshot);
      if (r == nullptr) Fail("read");
      checksum += TRESULT_getSize(r) + uint64_t(TRESULT_getTimeStamp(r));
      TRESULT_destroy(r);
      ++got;
      pod = p.next;
    }
    return got;
  }

  std::string dir_, path_;
  TSTORE* store_ = nullptr;
  TPARTITION* partition_ = nullptr;
  TKEYINDEX* time_ = nullptr;
  TKEYINDEX* key_ = nullptr;
  std::vector<unsigned char> static_ = StaticBlock();
  std::vector<unsigned char> changing_ = Block(1, kRows, kRowLength);
};

// ---- SQLite ----

class Sqlite {
 public:
  explicit Sqlite(const std::string& dir) : dir_(dir), file_(dir + "/disk.sqlite") {}
  ~Sqlite() { Close(); }

  void Open(bool create) {
    fs::create_directories(dir_);
    if (sqlite3_open(file_.c_str(), &db_) != SQLITE_OK) Fail("sqlite open");
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=OFF");  // the store does not sync either
    if (create) {
      Exec("CREATE TABLE statics(part INTEGER PRIMARY KEY, data BLOB)");
      Exec("CREATE TABLE records(time INTEGER, key INTEGER, part INTEGER, data BLOB)");
      Exec("CREATE INDEX records_time ON records(time)");
      Exec("CREATE INDEX records_key ON records(key)");
    }
    Prepare(&begin_, "BEGIN");
    Prepare(&commit_, "COMMIT");
    Prepare(&static_, "INSERT INTO statics(part, data) VALUES(0, ?)");
    Prepare(&insert_, "INSERT INTO records(time, key, part, data) VALUES(?, ?, 0, ?)");
    Prepare(&range_,
            "SELECT r.time, r.data, s.data FROM records r JOIN statics s ON s.part = r.part "
            "WHERE r.time >= ? ORDER BY r.time LIMIT ?");
    Prepare(&lookup_,
            "SELECT r.time, r.data, s.data FROM records r JOIN statics s ON s.part = r.part WHERE r.key = ?");
  }

  void Append(long r, bool withStatic) {
    FillChanging(changing_, r);
    Step(begin_);
    if (withStatic) {
      sqlite3_bind_blob(static_, 1, staticBlock_.data(), int(staticBlock_.size()), SQLITE_STATIC);
      Step(static_);
    }
    sqlite3_bind_int(insert_, 1, TimeOf(r));
    sqlite3_bind_int(insert_, 2, KeyOf(r));
    sqlite3_bind_blob(insert_, 3, changing_.data(), int(changing_.size()), SQLITE_STATIC);
    Step(insert_);
    Step(commit_);
  }

  long ReadRange(int32_t start, long n) {
    sqlite3_bind_int(range_, 1, start);
    sqlite3_bind_int64(range_, 2, n);
    return Rows(range_);
  }

  long Lookup(int32_t key) {
    sqlite3_bind_int(lookup_, 1, key);
    return Rows(lookup_);
  }

  void Close() {
    for (sqlite3_stmt* s : {begin_, commit_, static_, insert_, range_, lookup_})
      if (s != nullptr) sqlite3_finalize(s);
    begin_ = commit_ = static_ = insert_ = range_ = lookup_ = nullptr;
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
  }

  // The database with its log written back into it.
  long Bytes() {
    Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return DirBytes(dir_);
  }
  uint64_t checksum = 0;

 private:
  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) Fail(err ? err : sql);
  }
  void Prepare(sqlite3_stmt** s, const char* sql) {
    if (sqlite3_prepare_v2(db_, sql, -1, s, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db_));
  }
  void Step(sqlite3_stmt* s) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_BUSY) {
    }
    if (rc != SQLITE_DONE) Fail(sqlite3_errmsg(db_));
    sqlite3_reset(s);
  }
  long Rows(sqlite3_stmt* s) {
    long n = 0;
    std::vector<unsigned char> copy;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW || rc == SQLITE_BUSY) {
      if (rc == SQLITE_BUSY) continue;
      // Read back whole: the time and both blocks copied out.
      const auto* a = static_cast<const unsigned char*>(sqlite3_column_blob(s, 1));
      const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(s, 2));
      copy.assign(a, a + sqlite3_column_bytes(s, 1));
      copy.insert(copy.end(), b, b + sqlite3_column_bytes(s, 2));
      checksum += copy.size() + uint64_t(sqlite3_column_int(s, 0));
      ++n;
    }
    sqlite3_reset(s);
    return n;
  }

  std::string dir_, file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt *begin_ = nullptr, *commit_ = nullptr, *static_ = nullptr, *insert_ = nullptr, *range_ = nullptr,
               *lookup_ = nullptr;
  std::vector<unsigned char> staticBlock_ = StaticBlock();
  std::vector<unsigned char> changing_ = Block(1, kRows, kRowLength);
};

// ---- The measurement ----

// A process that reads random ranges of the first `records` records until it is stopped.
template <class Side>
pid_t StartReader(const std::string& dir, long records, uint32_t seed) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  Side side(dir);
  if constexpr (std::is_same_v<Side, Ours>) {
    side.OpenForReading();
  } else {
    side.Open(false);
  }
  std::mt19937 rng(seed);
  for (;;) side.ReadRange(TimeOf(long(rng() % uint32_t(records - kRange))), kRange);
}

void StopReader(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  long records = 100000, ranges = 1000, lookups = 1000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      records = 5000;
      ranges = 100;
      lookups = 100;
    } else if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) {
      records = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--quick] [--records N]\n", argv[0]);
      return 2;
    }
  }
  char tmpl[] = "/tmp/store_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Fail("mkdtemp");
  const std::string root = tmpl;
  const std::string oursDir = root + "/ours", theirsDir = root + "/sqlite";
  Ours ours(oursDir);
  Sqlite theirs(theirsDir);
  ours.Create();
  theirs.Open(true);

  // Each measurement takes rounds of A B B A blocks (ours, SQLite, SQLite, ours); a ratio is
  // the median of the rounds' ratios. A side's blocks take the next share of the work each,
  // so that appends go on where its last block ended.
  constexpr int kRounds = 5;
  constexpr int kBlocks = 2 * kRounds;  // blocks of each side
  // side(block, from, to) does the work of items [from, to) and gives its rate.
  const auto measure = [&](bench::Paired& p, long total, auto&& oursSide, auto&& theirsSide) {
    int blocks[2] = {0, 0};
    const auto block = [&](int s, auto&& side) {
      const int b = blocks[s]++;
      return side(b, total * b / kBlocks, total * (b + 1) / kBlocks);
    };
    bench::AbbaRounds(p, 0, 1, kRounds, [&] { return block(0, oursSide); }, [&] { return block(1, theirsSide); });
  };
  bench::Paired append(2), range(2), lookup(2), withReader(2);
  measure(
      append, records,
      [&](int, long from, long to) {
        const auto t = Clock::now();
        for (long r = from; r < to; ++r) ours.Append(r, r == 0);
        return double(to - from) / Seconds(t);
      },
      [&](int, long from, long to) {
        const auto t = Clock::now();
        for (long r = from; r < to; ++r) theirs.Append(r, r == 0);
        return double(to - from) / Seconds(t);
      });

  // Range reads and key look-ups, the same random choices on both sides.
  ours.OpenForReading();
  std::mt19937 rng(12345);
  std::vector<int32_t> starts, keys;
  for (long i = 0; i < ranges; ++i) starts.push_back(TimeOf(long(rng() % uint32_t(records - kRange))));
  for (long i = 0; i < lookups; ++i) keys.push_back(int32_t(rng() % kKeys));
  long oursRows = 0, theirsRows = 0;
  const auto reads = [&](long& rows, auto&& read, const std::vector<int32_t>& at) {
    return [&rows, read, &at](int, long from, long to) {
      long got = 0;
      const auto t = Clock::now();
      for (long i = from; i < to; ++i) got += read(at[size_t(i)]);
      const double rate = double(got) / Seconds(t);
      rows += got;
      return rate;
    };
  };
  measure(range, ranges, reads(oursRows, [&](int32_t s) { return ours.ReadRange(s, kRange); }, starts),
          reads(theirsRows, [&](int32_t s) { return theirs.ReadRange(s, kRange); }, starts));
  if (oursRows != theirsRows || oursRows != ranges * kRange) Fail("range rows differ");
  oursRows = theirsRows = 0;
  measure(lookup, lookups, reads(oursRows, [&](int32_t k) { return ours.Lookup(k); }, keys),
          reads(theirsRows, [&](int32_t k) { return theirs.Lookup(k); }, keys));
  if (oursRows != theirsRows) Fail("look-up rows differ");
  ours.CloseReading();

  // The same appends again while another process reads ranges of the same store.
  const auto appendsWithReader = [&](auto& side, auto startReader) {
    return [&side, startReader, records](int b, long from, long to) {
      const pid_t reader = startReader(7u + unsigned(b));
      const auto t = Clock::now();
      for (long r = records + from; r < records + to; ++r) side.Append(r, false);
      const double rate = double(to - from) / Seconds(t);
      StopReader(reader);
      return rate;
    };
  };
  measure(withReader, records,
          appendsWithReader(ours, [&](unsigned seed) { return StartReader<Ours>(oursDir, records, seed); }),
          appendsWithReader(theirs, [&](unsigned seed) { return StartReader<Sqlite>(theirsDir, records, seed); }));

  ours.Close();
  const long oursBytes = ours.Bytes(), theirsBytes = theirs.Bytes();
  theirs.Close();

  std::printf("%d rounds of A B B A blocks; SQLite in WAL mode with synchronous=OFF (neither side syncs)\n", kRounds);
  std::printf("figure: store_append %.0f records/s\n", append.Rate(0));
  std::printf("figure: sqlite_wal_append %.0f records/s\n", append.Rate(1));
  std::printf("figure: store_range_read %.0f records/s\n", range.Rate(0));
  std::printf("figure: sqlite_wal_range_read %.0f records/s\n", range.Rate(1));
  std::printf("figure: store_key_lookup %.0f records/s\n", lookup.Rate(0));
  std::printf("figure: sqlite_wal_key_lookup %.0f records/s\n", lookup.Rate(1));
  std::printf("figure: store_append_with_reader %.0f records/s\n", withReader.Rate(0));
  std::printf("figure: sqlite_wal_append_with_reader %.0f records/s\n", withReader.Rate(1));
  std::printf("figure: store_bytes %ld bytes\n", oursBytes);
  std::printf("figure: sqlite_wal_bytes %ld bytes\n", theirsBytes);
  std::printf("ratio: store_append_vs_sqlite_wal %.3f\n", append.Ratio(0, 1));
  std::printf("ratio: store_range_read_vs_sqlite_wal %.3f\n", range.Ratio(0, 1));
  std::printf("ratio: store_key_lookup_vs_sqlite_wal %.3f (goal >= 0.5)\n", lookup.Ratio(0, 1));
  std::printf("ratio: store_append_with_reader_vs_sqlite_wal %.3f\n", withReader.Ratio(0, 1));
  std::printf("ratio: store_size_vs_sqlite_wal %.3f\n", double(theirsBytes) / double(oursBytes));
  std::error_code ec;
  fs::remove_all(root, ec);
  TSL_ResetStatus(1);
  return 0;
}
