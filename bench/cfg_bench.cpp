// Configuration database against SQLite: one entry's read and write latency as its
// siblings grow, and a load of entries from text. Both sides run in this process on the
// same entries. A configuration write reaches the disk before it returns (the database's
// default file mode writes each change through), so the compared SQLite writes commit
// with synchronous=FULL; the figures of SQLite without syncing are printed beside them.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/cfgtext.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string Name(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "N%06d", i);
  return buf;
}

struct Sqlite {
  Sqlite(const std::string& path, bool durable) {
    sqlite3_open(path.c_str(), &db);
    Exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    Exec("PRAGMA journal_mode=MEMORY");
    Exec("CREATE TABLE cfg(parent TEXT, name TEXT, type INTEGER, value BLOB, PRIMARY KEY(parent, name)) WITHOUT ROWID");
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO cfg VALUES(?1, ?2, 11, ?3)", -1, &put, nullptr);
    sqlite3_prepare_v2(db, "SELECT value FROM cfg WHERE parent = ?1 AND name = ?2", -1, &get, nullptr);
  }
  ~Sqlite() {
    sqlite3_finalize(put);
    sqlite3_finalize(get);
    sqlite3_close(db);
  }
  void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
  void Put(const std::string& parent, const std::string& name, const std::string& value) {
    sqlite3_bind_text(put, 1, parent.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(put, 2, name.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_blob(put, 3, value.c_str(), static_cast<int>(value.size() + 1), SQLITE_STATIC);
    sqlite3_step(put);
    sqlite3_reset(put);
  }
  size_t Get(const std::string& parent, const std::string& name, char* out, size_t size) {
    sqlite3_bind_text(get, 1, parent.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(get, 2, name.c_str(), -1, SQLITE_STATIC);
    size_t n = 0;
    if (sqlite3_step(get) == SQLITE_ROW) {
      n = std::min<size_t>(static_cast<size_t>(sqlite3_column_bytes(get, 0)), size);
      std::memcpy(out, sqlite3_column_blob(get, 0), n);
    }
    sqlite3_reset(get);
    return n;
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* get = nullptr;
};

struct Latency {
  double read = 0, write = 0;  // seconds per operation
  double writeNoSync = 0;      // SQLite only
};

Latency MeasureOurs(const fs::path& dir, int siblings, int ops, std::mt19937& rng) {
  fs::path file = dir / ("ours_" + std::to_string(siblings) + ".cfg");
  HCFG h = TSL_CfgOpen(file.c_str(), 3);
  const char value[] = "some setting value";
  for (int i = 0; i < siblings; ++i) TSL_CfgWrite(h, "BENCH/PARENT", Name(i).c_str(), T_STRING, sizeof value, value);
  std::uniform_int_distribution<int> pick(0, siblings - 1);
  char buf[64];
  auto t0 = Clock::now();
  for (int i = 0; i < ops; ++i) TSL_CfgRead(h, "BENCH/PARENT", Name(pick(rng)).c_str(), T_STRING, sizeof buf, nullptr, buf, nullptr);
  auto t1 = Clock::now();
  const char other[] = "another setting value";
  for (int i = 0; i < ops; ++i) TSL_CfgWrite(h, "BENCH/PARENT", Name(pick(rng)).c_str(), T_STRING, sizeof other, other);
  auto t2 = Clock::now();
  TSL_CfgClose(h);
  return {Seconds(t0, t1) / ops, Seconds(t1, t2) / ops};
}

Latency MeasureSqlite(const fs::path& dir, int siblings, int ops, std::mt19937& rng) {
  Sqlite db((dir / ("sqlite_" + std::to_string(siblings) + ".db")).string(), true);
  db.Exec("BEGIN");
  for (int i = 0; i < siblings; ++i) db.Put("BENCH/PARENT", Name(i), "some setting value");
  db.Exec("COMMIT");
  std::uniform_int_distribution<int> pick(0, siblings - 1);
  char buf[64];
  auto t0 = Clock::now();
  for (int i = 0; i < ops; ++i) db.Get("BENCH/PARENT", Name(pick(rng)), buf, sizeof buf);
  auto t1 = Clock::now();
  // Each write is its own statement, as each configuration write is its own operation.
  for (int i = 0; i < ops; ++i) db.Put("BENCH/PARENT", Name(pick(rng)), "another setting value");
  auto t2 = Clock::now();
  db.Exec("PRAGMA synchronous=OFF");
  for (int i = 0; i < ops; ++i) db.Put("BENCH/PARENT", Name(pick(rng)), "a third setting value");
  auto t3 = Clock::now();
  return {Seconds(t0, t1) / ops, Seconds(t1, t2) / ops, Seconds(t2, t3) / ops};
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false, loadOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strcmp(argv[i], "--load") == 0) loadOnly = true;  // only the load from text
  }
  fs::path dir = fs::temp_directory_path() / ("cfg_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::mt19937 rng(12345);
  int ops = quick ? 500 : 5000;
  std::vector<int> sizes = quick ? std::vector<int>{10, 100, 1000} : std::vector<int>{10, 100, 1000, 10000};
  if (loadOnly) sizes.clear();
  double read1000 = 0, write1000 = 0, writeNoSync1000 = 0;
  for (int n : sizes) {
    Latency ours = MeasureOurs(dir, n, ops, rng);
    Latency theirs = MeasureSqlite(dir, n, ops, rng);
    std::printf("figure: cfg_read_us_%d %.2f us\n", n, ours.read * 1e6);
    std::printf("figure: cfg_write_us_%d %.2f us\n", n, ours.write * 1e6);
    std::printf("figure: sqlite_read_us_%d %.2f us\n", n, theirs.read * 1e6);
    std::printf("figure: sqlite_write_us_%d %.2f us\n", n, theirs.write * 1e6);
    std::printf("figure: sqlite_write_nosync_us_%d %.2f us\n", n, theirs.writeNoSync * 1e6);
    if (n == 1000) {
      read1000 = theirs.read / ours.read;
      write1000 = theirs.write / ours.write;
      writeNoSync1000 = theirs.writeNoSync / ours.write;
    }
  }

  // A load file of entries under 100 parents.
  int entries = quick ? 10000 : 100000;
  fs::path text = dir / "load.txt";
  {
    std::ofstream out(text);
    for (int i = 0; i < entries; ++i)
      out << "LOAD/P" << (i % 100) << "," << Name(i) << ",STRING,value number " << i << "\n";
  }
  // Best of a few rounds on each side, taken in turn, so that a passing stall of the
  // machine does not decide the figure.
  double oursBest = 1e30, theirsBest = 1e30;
  for (int round = 0; round < 3; ++round) {
    fs::remove(dir / "load.cfg");
    fs::remove(dir / "load.db");
    auto t0 = Clock::now();
    HCFG h = TSL_CfgOpen((dir / "load.cfg").c_str(), 3);
    TSL_CfgLoadNoPrintfs(h, text.c_str());
    TSL_CfgClose(h);
    auto t1 = Clock::now();
    {
      Sqlite db((dir / "load.db").string(), true);
      std::ifstream in(text);
      std::string line;
      db.Exec("BEGIN");
      while (std::getline(in, line)) {
        size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
        db.Put(line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(c + 1));
      }
      db.Exec("COMMIT");
    }
    auto t2 = Clock::now();
    oursBest = std::min(oursBest, Seconds(t0, t1));
    theirsBest = std::min(theirsBest, Seconds(t1, t2));
  }
  double oursLoad = entries / oursBest, theirsLoad = entries / theirsBest;
  std::printf("figure: cfg_load %.0f entries/s\n", oursLoad);
  std::printf("figure: sqlite_load %.0f entries/s\n", theirsLoad);
  if (!loadOnly) {
    std::printf("ratio: cfg_read_vs_sqlite %.3f\n", read1000);
    std::printf("ratio: cfg_write_vs_sqlite %.3f\n", write1000);
    std::printf("ratio: cfg_write_vs_sqlite_nosync %.3f\n", writeNoSync1000);
  }
  std::printf("ratio: cfg_load_vs_sqlite %.3f\n", oursLoad / theirsLoad);
  fs::remove_all(dir);
  return 0;
}
