// Inserts, point look-ups and an ordered scan of random keys: the keyed file against
// SQLite (one WITHOUT ROWID table, no sync) and LMDB (no sync), same keys, same run.
// Then the same keys added and looked up by four processes sharing one file, one
// operation per phase, against four processes sharing one SQLite database in WAL mode.
#include <lmdb.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tsl/keyfile/keyfile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

struct Rates {
  double insert = 0, lookup = 0, scan = 0;
};

constexpr int kValueLen = 8;
constexpr int kPoolBuffers = 8192;  // 128 MiB of nodes: the whole tree stays in memory

void Fail(const char* what) {
  std::fprintf(stderr, "keyfile_bench: %s\n", what);
  std::exit(1);
}

Rates RunKeyfile(const std::string& dir, const std::vector<int32_t>& keys, const std::vector<int32_t>& probes) {
  std::string path = dir + "/bench.kf";
  unlink(path.c_str());
  if (cibufnum(kPoolBuffers) != 0) Fail("cibufnum");
  const KINDEXDEF defs[] = {{1, 3, nullptr}, {0, 0, nullptr}};
  KFCB fcb;
  if (bcreate(&fcb, path.c_str(), 'E', 1, defs) != 0) Fail("bcreate");
  csetfile(&fcb, 0);
  Rates r;
  char value[kValueLen] = "value01";
  auto t = Clock::now();
  for (int32_t k : keys)
    if (cdupadd(&fcb, 1, &k, 0, value, kValueLen) != 0) Fail("cdupadd");
  if (cflush(&fcb) != 0) Fail("cflush");
  r.insert = double(keys.size()) / Seconds(t);

  char out[64];
  t = Clock::now();
  for (int32_t k : probes)
    if (cfind(&fcb, 1, &k, 0, out, sizeof out) != 0) Fail("cfind");
  r.lookup = double(probes.size()) / Seconds(t);

  t = Clock::now();
  size_t n = 0;
  for (int rc = cfirst(&fcb, 1, out, sizeof out); rc == 0; rc = cnext(&fcb, 1, out, sizeof out)) ++n;
  r.scan = double(n) / Seconds(t);
  if (n != keys.size()) Fail("keyfile scan count");
  mclose(&fcb);
  unlink(path.c_str());
  return r;
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) Fail(err ? err : sql);
}

Rates RunSqlite(const std::string& dir, const std::vector<int32_t>& keys, const std::vector<int32_t>& probes) {
  std::string path = dir + "/bench.sqlite";
  unlink(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("sqlite3_open");
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "PRAGMA journal_mode=OFF");
  std::string cache = "PRAGMA cache_size=-" + std::to_string(kPoolBuffers * 16);  // the same memory, in KiB
  Exec(db, cache.c_str());
  Exec(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB) WITHOUT ROWID");
  Rates r;
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t(k, v) VALUES(?, ?)", -1, &ins, nullptr);
  char value[kValueLen] = "value01";
  auto t = Clock::now();
  Exec(db, "BEGIN");
  for (int32_t k : keys) {
    sqlite3_bind_int(ins, 1, k);
    sqlite3_bind_blob(ins, 2, value, kValueLen, SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) Fail("sqlite insert");
    sqlite3_reset(ins);
  }
  Exec(db, "COMMIT");
  r.insert = double(keys.size()) / Seconds(t);
  sqlite3_finalize(ins);

  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?", -1, &sel, nullptr);
  char out[64];
  t = Clock::now();
  for (int32_t k : probes) {
    sqlite3_bind_int(sel, 1, k);
    if (sqlite3_step(sel) != SQLITE_ROW) Fail("sqlite lookup");
    std::memcpy(out, sqlite3_column_blob(sel, 0), size_t(sqlite3_column_bytes(sel, 0)));
    sqlite3_reset(sel);
  }
  r.lookup = double(probes.size()) / Seconds(t);
  sqlite3_finalize(sel);

  sqlite3_stmt* scan = nullptr;
  sqlite3_prepare_v2(db, "SELECT k, v FROM t ORDER BY k", -1, &scan, nullptr);
  t = Clock::now();
  size_t n = 0;
  while (sqlite3_step(scan) == SQLITE_ROW) {
    std::memcpy(out, sqlite3_column_blob(scan, 1), size_t(sqlite3_column_bytes(scan, 1)));
    ++n;
  }
  r.scan = double(n) / Seconds(t);
  sqlite3_finalize(scan);
  if (n != keys.size()) Fail("sqlite scan count");
  sqlite3_close(db);
  unlink(path.c_str());
  return r;
}

Rates RunLmdb(const std::string& dir, const std::vector<int32_t>& keys, const std::vector<int32_t>& probes) {
  std::string path = dir + "/bench.lmdb";
  unlink(path.c_str());
  std::string lock = path + "-lock";
  unlink(lock.c_str());
  MDB_env* env = nullptr;
  mdb_env_create(&env);
  mdb_env_set_mapsize(env, size_t(4) << 30);
  if (mdb_env_open(env, path.c_str(), MDB_NOSUBDIR | MDB_NOSYNC | MDB_NOMETASYNC, 0600) != 0) Fail("mdb_env_open");
  MDB_txn* txn = nullptr;
  MDB_dbi dbi;
  mdb_txn_begin(env, nullptr, 0, &txn);
  mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &dbi);
  Rates r;
  char value[kValueLen] = "value01";
  auto t = Clock::now();
  for (int32_t k0 : keys) {
    // Integer keys order as unsigned; bias so that they order as the signed values.
    uint32_t k = uint32_t(k0) ^ 0x80000000u;
    MDB_val key{sizeof k, &k}, val{kValueLen, value};
    if (mdb_put(txn, dbi, &key, &val, 0) != 0) Fail("mdb_put");
  }
  if (mdb_txn_commit(txn) != 0) Fail("mdb commit");
  r.insert = double(keys.size()) / Seconds(t);

  mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
  char out[64];
  t = Clock::now();
  for (int32_t k0 : probes) {
    uint32_t k = uint32_t(k0) ^ 0x80000000u;
    MDB_val key{sizeof k, &k}, val;
    if (mdb_get(txn, dbi, &key, &val) != 0) Fail("mdb_get");
    std::memcpy(out, val.mv_data, val.mv_size);
  }
  r.lookup = double(probes.size()) / Seconds(t);

  MDB_cursor* cur = nullptr;
  mdb_cursor_open(txn, dbi, &cur);
  t = Clock::now();
  size_t n = 0;
  MDB_val key, val;
  for (int rc = mdb_cursor_get(cur, &key, &val, MDB_FIRST); rc == 0; rc = mdb_cursor_get(cur, &key, &val, MDB_NEXT)) {
    std::memcpy(out, val.mv_data, val.mv_size);
    ++n;
  }
  r.scan = double(n) / Seconds(t);
  mdb_cursor_close(cur);
  mdb_txn_abort(txn);
  mdb_env_close(env);
  unlink(path.c_str());
  unlink(lock.c_str());
  if (n != keys.size()) Fail("lmdb scan count");
  return r;
}

constexpr int kProcs = 4;

// Runs body(p) in kProcs processes at once; answers the wall time of all of them.
template <class Fn>
double InProcesses(Fn&& body) {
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
  return Seconds(t);
}

// Each process adds its quarter of the keys, then looks up as many keys of its own.
double SharedKeyfile(const std::string& dir, const std::vector<int32_t>& keys) {
  std::string path = dir + "/shared.kf";
  unlink(path.c_str());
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

void Print(const char* who, const Rates& r) {
  std::printf("figure: %s_insert %.0f ops/s\n", who, r.insert);
  std::printf("figure: %s_lookup %.0f ops/s\n", who, r.lookup);
  std::printf("figure: %s_scan %.0f rows/s\n", who, r.scan);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false, sharedOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strcmp(argv[i], "--shared") == 0) sharedOnly = true;  // only the four-process run
  }
  const size_t n = quick ? 50000 : 1000000;

  char tmpl[] = "/tmp/keyfile_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Fail("mkdtemp");
  std::string dir = tmpl;

  std::mt19937 rng(12345);
  std::vector<int32_t> keys;
  keys.reserve(n);
  {
    std::vector<uint32_t> all(n);
    // Distinct random keys: a random permutation of a spread-out range.
    for (size_t i = 0; i < n; ++i) all[i] = uint32_t(i) * 2654435761u;
    std::shuffle(all.begin(), all.end(), rng);
    for (uint32_t v : all) keys.push_back(int32_t(v));
  }
  std::vector<int32_t> probes = keys;
  std::shuffle(probes.begin(), probes.end(), rng);

  std::printf("keys: %zu random int32, %d-byte values\n", n, kValueLen);
  if (!sharedOnly) {
    Rates kf = RunKeyfile(dir, keys, probes);
    Rates sq = RunSqlite(dir, keys, probes);
    Rates lm = RunLmdb(dir, keys, probes);
    Print("keyfile", kf);
    Print("sqlite", sq);
    Print("lmdb", lm);
    std::printf("ratio: keyfile_insert_vs_sqlite %.2f\n", kf.insert / sq.insert);
    std::printf("ratio: keyfile_lookup_vs_sqlite %.2f\n", kf.lookup / sq.lookup);
    std::printf("ratio: keyfile_scan_vs_sqlite %.2f\n", kf.scan / sq.scan);
    std::printf("ratio: keyfile_insert_vs_lmdb %.2f\n", kf.insert / lm.insert);
    std::printf("ratio: keyfile_lookup_vs_lmdb %.2f\n", kf.lookup / lm.lookup);
  }

  std::vector<int32_t> shared(keys.begin(), keys.begin() + std::ptrdiff_t(quick ? 8000 : 100000));
  double kfs = SharedKeyfile(dir, shared);
  double sqs = SharedSqlite(dir, shared);
  std::printf("figure: keyfile_shared4 %.0f ops/s\n", kfs);
  std::printf("figure: sqlite_wal_shared4 %.0f ops/s\n", sqs);
  std::printf("ratio: keyfile_shared4_vs_sqlite_wal %.2f\n", kfs / sqs);
  rmdir(tmpl);
  return 0;
}
