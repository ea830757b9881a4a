// Inserts, point look-ups and an ordered scan of random keys: the keyed file against
// SQLite (one WITHOUT ROWID table) and LMDB, same keys, same run, same memory for nodes
// and pages. Then the same keys added and looked up by four processes sharing one file,
// one operation per phase, against four processes sharing one SQLite database in WAL mode.
//
// Fair terms: the keyed file is opened exclusive and takes no locks, so SQLite runs with
// locking_mode=EXCLUSIVE (no file lock per statement) and LMDB reads in one read
// transaction. A build of the file reaches the disk once at its end on every side: the
// keyed file's flush, SQLite's one transaction with synchronous=FULL (journal off, as the
// keyed file keeps no log here), LMDB's one synced commit. The sides take turns in blocks
// of at least half a second; each ratio is the median of the rounds' paired ratios.
//   keyfile_bench [--quick] [--entries N] [--shared]
#include <lmdb.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "tsl/keyfile/keyfile.h"

namespace {

using bench::Clock;

constexpr int kValueLen = 8;
constexpr int kPoolBuffers = 8192;  // 128 MiB of nodes: the whole tree stays in memory
constexpr int kRounds = 6;  // each of the three orders of the sides twice

void Fail(const char* what) {
  std::fprintf(stderr, "keyfile_bench: %s\n", what);
  std::exit(1);
}

// One side of the comparison: builds its file from the keys, then looks up and scans it.
class Side {
 public:
  virtual ~Side() = default;
  virtual void Build(const std::vector<int32_t>& keys) = 0;  // a fresh file, durable at its end
  virtual void Lookup(const int32_t* probes, size_t n) = 0;
  virtual size_t Scan() = 0;
};

class KeyfileSide : public Side {
 public:
  explicit KeyfileSide(std::string path) : path_(std::move(path)) {}
  ~KeyfileSide() override { Close(); }
  void Build(const std::vector<int32_t>& keys) override {
    Close();
    const KINDEXDEF defs[] = {{1, 3, nullptr}, {0, 0, nullptr}};
    if (bcreate(&fcb_, path_.c_str(), 'E', 1, defs) != 0) Fail("bcreate");
    open_ = true;
    csetfile(&fcb_, 0);
    const char value[kValueLen] = "value01";
    for (int32_t k : keys)
      if (cdupadd(&fcb_, 1, &k, 0, value, kValueLen) != 0) Fail("cdupadd");
    if (cflush(&fcb_) != 0) Fail("cflush");
  }
  void Lookup(const int32_t* probes, size_t n) override {
    char out[64];
    for (size_t i = 0; i < n; ++i)
      if (cfind(&fcb_, 1, &probes[i], 0, out, sizeof out) != 0) Fail("cfind");
  }
  size_t Scan() override {
    char out[64];
    size_t n = 0;
    for (int rc = cfirst(&fcb_, 1, out, sizeof out); rc == 0; rc = cnext(&fcb_, 1, out, sizeof out)) ++n;
    return n;
  }

 private:
  void Close() {
    if (open_) mclose(&fcb_);
    open_ = false;
    unlink(path_.c_str());
    unlink((path_ + ".img").c_str());  // its log
  }
  std::string path_;
  KFCB fcb_;
  bool open_ = false;
};

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) Fail(err ? err : sql);
}

class SqliteSide : public Side {
 public:
  explicit SqliteSide(std::string path) : path_(std::move(path)) {}
  ~SqliteSide() override { Close(); }
  void Build(const std::vector<int32_t>& keys) override {
    Close();
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) Fail("sqlite3_open");
    Exec(db_, "PRAGMA locking_mode=EXCLUSIVE");
    Exec(db_, "PRAGMA journal_mode=OFF");
    Exec(db_, "PRAGMA synchronous=FULL");
    const std::string cache = "PRAGMA cache_size=-" + std::to_string(kPoolBuffers * 16);  // the same memory, in KiB
    Exec(db_, cache.c_str());
    Exec(db_, "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB) WITHOUT ROWID");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO t(k, v) VALUES(?, ?)", -1, &ins, nullptr);
    const char value[kValueLen] = "value01";
    Exec(db_, "BEGIN");
    for (int32_t k : keys) {
      sqlite3_bind_int(ins, 1, k);
      sqlite3_bind_blob(ins, 2, value, kValueLen, SQLITE_STATIC);
      if (sqlite3_step(ins) != SQLITE_DONE) Fail("sqlite insert");
      sqlite3_reset(ins);
    }
    Exec(db_, "COMMIT");
    sqlite3_finalize(ins);
    sqlite3_prepare_v2(db_, "SELECT v FROM t WHERE k = ?", -1, &sel_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT k, v FROM t ORDER BY k", -1, &scan_, nullptr);
  }
  void Lookup(const int32_t* probes, size_t n) override {
    char out[64];
    for (size_t i = 0; i < n; ++i) {
      sqlite3_bind_int(sel_, 1, probes[i]);
      if (sqlite3_step(sel_) != SQLITE_ROW) Fail("sqlite lookup");
      std::memcpy(out, sqlite3_column_blob(sel_, 0), size_t(sqlite3_column_bytes(sel_, 0)));
      sqlite3_reset(sel_);
    }
  }
  size_t Scan() override {
    char out[64];
    size_t n = 0;
    while (sqlite3_step(scan_) == SQLITE_ROW) {
      std::memcpy(out, sqlite3_column_blob(scan_, 1), size_t(sqlite3_column_bytes(scan_, 1)));
      ++n;
    }
    sqlite3_reset(scan_);
    return n;
  }

 private:
  void Close() {
    if (db_ != nullptr) {
      sqlite3_finalize(sel_);
      sqlite3_finalize(scan_);
      sqlite3_close(db_);
    }
    db_ = nullptr;
    sel_ = scan_ = nullptr;
    unlink(path_.c_str());
  }
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* sel_ = nullptr;
  sqlite3_stmt* scan_ = nullptr;
};

class LmdbSide : public Side {
 public:
  explicit LmdbSide(std::string path) : path_(std::move(path)) {}
  ~LmdbSide() override { Close(); }
  void Build(const std::vector<int32_t>& keys) override {
    Close();
    mdb_env_create(&env_);
    mdb_env_set_mapsize(env_, size_t(4) << 30);
    if (mdb_env_open(env_, path_.c_str(), MDB_NOSUBDIR, 0600) != 0) Fail("mdb_env_open");
    MDB_txn* txn = nullptr;
    mdb_txn_begin(env_, nullptr, 0, &txn);
    mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &dbi_);
    char value[kValueLen] = "value01";
    for (int32_t k0 : keys) {
      uint32_t k = Biased(k0);
      MDB_val key{sizeof k, &k}, val{kValueLen, value};
      if (mdb_put(txn, dbi_, &key, &val, 0) != 0) Fail("mdb_put");
    }
    if (mdb_txn_commit(txn) != 0) Fail("mdb commit");
    mdb_txn_begin(env_, nullptr, MDB_RDONLY, &read_);
  }
  void Lookup(const int32_t* probes, size_t n) override {
    char out[64];
    for (size_t i = 0; i < n; ++i) {
      uint32_t k = Biased(probes[i]);
      MDB_val key{sizeof k, &k}, val;
      if (mdb_get(read_, dbi_, &key, &val) != 0) Fail("mdb_get");
      std::memcpy(out, val.mv_data, val.mv_size);
    }
  }
  size_t Scan() override {
    MDB_cursor* cur = nullptr;
    mdb_cursor_open(read_, dbi_, &cur);
    char out[64];
    size_t n = 0;
    MDB_val key, val;
    for (int rc = mdb_cursor_get(cur, &key, &val, MDB_FIRST); rc == 0; rc = mdb_cursor_get(cur, &key, &val, MDB_NEXT)) {
      std::memcpy(out, val.mv_data, val.mv_size);
      ++n;
    }
    mdb_cursor_close(cur);
    return n;
  }

 private:
  // Integer keys order as unsigned; bias so that they order as the signed values.
  static uint32_t Biased(int32_t k) { return uint32_t(k) ^ 0x80000000u; }
  void Close() {
    if (read_ != nullptr) mdb_txn_abort(read_);
    read_ = nullptr;
    if (env_ != nullptr) mdb_env_close(env_);
    env_ = nullptr;
    unlink(path_.c_str());
    unlink((path_ + "-lock").c_str());
  }
  std::string path_;
  MDB_env* env_ = nullptr;
  MDB_dbi dbi_ = 0;
  MDB_txn* read_ = nullptr;
};

// Distinct random keys: a random permutation of a spread-out range.
std::vector<int32_t> Keys(size_t n, std::mt19937& rng) {
  std::vector<uint32_t> all(n);
  for (size_t i = 0; i < n; ++i) all[i] = uint32_t(i) * 2654435761u;
  std::shuffle(all.begin(), all.end(), rng);
  return std::vector<int32_t>(all.begin(), all.end());
}

void RunSize(const std::string& dir, long n, std::mt19937& rng, int rounds) {
  const std::vector<int32_t> keys = Keys(size_t(n), rng);
  std::vector<int32_t> probes = keys;
  std::shuffle(probes.begin(), probes.end(), rng);
  const char* names[] = {"keyfile", "sqlite", "lmdb"};
  std::vector<std::unique_ptr<Side>> sides;
  sides.push_back(std::make_unique<KeyfileSide>(dir + "/bench.kf"));
  sides.push_back(std::make_unique<SqliteSide>(dir + "/bench.sqlite"));
  sides.push_back(std::make_unique<LmdbSide>(dir + "/bench.lmdb"));
  bench::Paired insert(3), lookup(3), scan(3);
  std::vector<size_t> next(3, 0);  // where each side's next look-ups begin
  for (int r = 0; r < rounds; ++r) {
    // The side that goes first turns from round to round: a block pays for what the block
    // before it left (write-back of a build, caches), and no side should always follow the same one.
    const auto order = [r](size_t k) { return (k + size_t(r)) % 3; };
    for (size_t k = 0; k < 3; ++k) {
      const size_t s = order(k);
      insert.rates[s].push_back(bench::Rate([&] {
        sides[s]->Build(keys);
        return keys.size();
      }));
    }
    for (size_t k = 0; k < 3; ++k) {
      const size_t s = order(k);
      lookup.rates[s].push_back(bench::Rate([&] {
        const size_t chunk = std::min<size_t>(4096, probes.size() - next[s]);
        sides[s]->Lookup(probes.data() + next[s], chunk);
        next[s] = (next[s] + chunk) % probes.size();
        return chunk;
      }));
    }
    for (size_t k = 0; k < 3; ++k) {
      const size_t s = order(k);
      scan.rates[s].push_back(bench::Rate([&] {
        const size_t got = sides[s]->Scan();
        if (got != keys.size()) Fail("a scan missed keys");
        return got;
      }));
    }
  }
  const std::string size = bench::SizeName(n);
  for (size_t s = 0; s < 3; ++s) {
    std::printf("figure: %s_insert_%s %.0f ops/s\n", names[s], size.c_str(), insert.Rate(s));
    std::printf("figure: %s_lookup_%s %.0f ops/s\n", names[s], size.c_str(), lookup.Rate(s));
    std::printf("figure: %s_scan_%s %.0f rows/s\n", names[s], size.c_str(), scan.Rate(s));
  }
  std::printf("figure: keyfile_lookup_%s_vs_lmdb_round_spread %.2f x\n", size.c_str(), lookup.Spread(0, 2));
  bench::PrintRatio("keyfile_insert_vs_sqlite", n, insert.Ratio(0, 1));
  bench::PrintRatio("keyfile_lookup_vs_sqlite", n, lookup.Ratio(0, 1));
  bench::PrintRatio("keyfile_scan_vs_sqlite", n, scan.Ratio(0, 1));
  bench::PrintRatio("keyfile_insert_vs_lmdb", n, insert.Ratio(0, 2));
  bench::PrintRatio("keyfile_lookup_vs_lmdb", n, lookup.Ratio(0, 2));
  std::fflush(stdout);
}

constexpr int kProcs = 4;

// Runs body(p) in kProcs processes at once; answers the wall time of all of them.
template <class Fn>
double InProcesses(Fn&& body) {
  std::fflush(stdout);
  auto t = Clock::now();
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    if (pid == 0) _exit(body(p));
    if (pid < 0) Fail("fork");
    kids.push_back(pid);
  }
  for (pid_t k : kids) {
    int st = 0;
    if (waitpid(k, &st, 0) != k || !WIFEXITED(st) || WEXITSTATUS(st) != 0) Fail("a benchmark process failed");
  }
  return bench::Since(t);
}

// Each process adds its quarter of the keys, then looks up as many keys of its own.
double SharedKeyfile(const std::string& dir, const std::vector<int32_t>& keys) {
  std::string path = dir + "/shared.kf";
  unlink(path.c_str());
  unlink((path + ".img").c_str());
  const KINDEXDEF defs[] = {{1, 3, nullptr}, {0, 0, nullptr}};
  {
    KFCB fcb;
    if (bcreate(&fcb, path.c_str(), 'S', 1, defs) != 0) Fail("bcreate shared");
    mclose(&fcb);
  }
  double secs = InProcesses([&](int p) {
    cibufnum(256);
    KFCB fcb;
    if (bopen(&fcb, path.c_str(), 'S', 2, defs) != 0) return 1;
    csetfile(&fcb, 0);
    char value[kValueLen] = "value01";
    for (size_t i = size_t(p); i < keys.size(); i += kProcs)
      if (cdupadd(&fcb, 1, &keys[i], 0, value, kValueLen) != 0) return 2;
    char out[64];
    for (size_t i = size_t(p); i < keys.size(); i += kProcs)
      if (cfind(&fcb, 1, &keys[i], 0, out, sizeof out) != 0) return 3;
    return mclose(&fcb) == 0 ? 0 : 4;
  });
  unlink(path.c_str());
  unlink((path + ".img").c_str());
  return 2.0 * double(keys.size()) / secs;
}

double SharedSqlite(const std::string& dir, const std::vector<int32_t>& keys) {
  std::string path = dir + "/shared.db";
  unlink(path.c_str());
  {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("sqlite3_open");
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB) WITHOUT ROWID");
    sqlite3_close(db);
  }
  double secs = InProcesses([&](int p) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
    sqlite3_busy_timeout(db, 30000);
    Exec(db, "PRAGMA synchronous=OFF");
    sqlite3_stmt* ins = nullptr;
    sqlite3_stmt* sel = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr) != SQLITE_OK) return 2;
    if (sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?", -1, &sel, nullptr) != SQLITE_OK) return 2;
    const char value[kValueLen] = "value01";
    for (size_t i = size_t(p); i < keys.size(); i += kProcs) {
      sqlite3_bind_int(ins, 1, keys[i]);
      sqlite3_bind_blob(ins, 2, value, kValueLen, SQLITE_STATIC);
      if (sqlite3_step(ins) != SQLITE_DONE) return 3;
      sqlite3_reset(ins);
    }
    for (size_t i = size_t(p); i < keys.size(); i += kProcs) {
      sqlite3_bind_int(sel, 1, keys[i]);
      if (sqlite3_step(sel) != SQLITE_ROW) return 4;
      sqlite3_reset(sel);
    }
    sqlite3_finalize(ins);
    sqlite3_finalize(sel);
    sqlite3_close(db);
    return 0;
  });
  unlink(path.c_str());
  unlink((path + "-wal").c_str());
  unlink((path + "-shm").c_str());
  return 2.0 * double(keys.size()) / secs;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--entries", -1}};
  args.flags = {"--shared"};  // only the four-process run
  args.Parse(argc, argv);
  const bool sharedOnly = args.Flag("--shared");

  char tmpl[] = "/tmp/keyfile_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Fail("mkdtemp");
  const std::string dir = tmpl;
  if (cibufnum(kPoolBuffers) != 0) Fail("cibufnum");
  std::mt19937 rng(12345);
  const int rounds = args.quick ? 1 : kRounds;

  std::printf("keys: random distinct int32, %d-byte values; blocks of %.2f s, %d rounds\n", kValueLen,
              bench::BlockSeconds(), rounds);
  if (!sharedOnly)
    for (long n : args.Sizes("--entries")) RunSize(dir, n, rng, rounds);

  // Four processes: each round runs both sides once, in turn, the first changing by round.
  const long sharedN = args.Number("--entries") > 0 ? args.Number("--entries") : (args.quick ? 8000 : 100000);
  const std::vector<int32_t> shared = Keys(size_t(sharedN), rng);
  bench::Paired sh(2);
  for (int r = 0; r < (args.quick ? 1 : 3); ++r) {
    if (r % 2 == 0) {
      sh.rates[0].push_back(SharedKeyfile(dir, shared));
      sh.rates[1].push_back(SharedSqlite(dir, shared));
    } else {
      sh.rates[1].push_back(SharedSqlite(dir, shared));
      sh.rates[0].push_back(SharedKeyfile(dir, shared));
    }
  }
  std::printf("figure: keyfile_shared4 %.0f ops/s (%ld keys)\n", sh.Rate(0), sharedN);
  std::printf("figure: sqlite_wal_shared4 %.0f ops/s\n", sh.Rate(1));
  std::printf("ratio: keyfile_shared4_vs_sqlite_wal %.3f\n", sh.Ratio(0, 1));
  rmdir(tmpl);
  return 0;
}
