// Configuration database against SQLite: one entry's read and write as its siblings grow,
// and a load of entries from text. Both sides run in this process on the same entries.
//
// Fair terms: ours is opened exclusive (flags 3) and takes no locks, so SQLite runs with
// locking_mode=EXCLUSIVE, and its page cache may grow as far as our node pool (128 MiB).
// A configuration write is synced before it returns and a program killed in the middle of
// one leaves the last finished change (the before-images of the image file undo the rest),
// so SQLite gets the same two guarantees in their standard form: its write-ahead log with
// synchronous=FULL (one sync of the log per commit; the log is kept beside the database,
// so a killed writer loses only its unfinished transaction). Its checkpoints, which copy
// the log back into the database and sync it, are part of its steady cost and are counted
// in its writes. SQLite's writes with the same log and no syncing are printed beside them.
// The load's reference reads the same text, parses the same type words and values,
// upper-cases parents and names and adds the missing parent keys, in one synced
// transaction with SQLite's default rollback journal (a killed load leaves the file as it
// was). Reads and loads take turns in blocks of at least half a second; writes take turns
// in pairs of small blocks, the side that goes first changing from pair to pair. Each ratio
// is the median of the paired ratios.
//   cfg_bench [--quick] [--siblings N] [--entries N] [--load]
// --siblings: the children of the parent read and written; --entries: the entries of that
// file and of the load (each stands for the other when only one is given).
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bench_util.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"

namespace fs = std::filesystem;
using bench::Clock;

namespace {

constexpr int kRounds = 5;
constexpr const char* kParent = "BENCH/PARENT";
// SQLite's page cache gets the memory that our node pool and its copies may grow to (8,192
// nodes of 16 KiB, copies of 1,024 nodes and of the 6,144 that may be kept out of the file).
constexpr const char* kCachePragma = "PRAGMA cache_size=-245760";

void Fail(const std::string& what) {
  std::fprintf(stderr, "cfg_bench: %s\n", what.c_str());
  std::exit(1);
}

// The generation of our log (the image file beside the database): a new one begins at
// each checkpoint. Read between writes, untimed, to find the writes that checkpointed.
uint64_t LogGeneration(int fd) {
  uint8_t b[8] = {};
  if (fd < 0 || ::pread(fd, b, sizeof b, 8) != ssize_t(sizeof b)) return 0;
  uint64_t g = 0;
  for (int i = 7; i >= 0; --i) g = g << 8 | b[i];
  return g;
}

void SyncFile(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 || ::fdatasync(fd) != 0) Fail("sync of " + p.string());
  ::close(fd);
}

std::string Name(long i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "N%07ld", i);
  return buf;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// SQLite's own threshold of an automatic checkpoint (its default wal_autocheckpoint).
constexpr int kCheckpointFrames = 1000;
// Writes in one timed block of a pair.
constexpr int kBlockWrites = 16;
// The least checkpoints of each side that the timed writes take in.
constexpr long kLeastCheckpoints = 3;

struct Sqlite {
  // wal: the write-ahead log (entries read and written); else the rollback journal (loads).
  Sqlite(const std::string& path, bool wal) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("sqlite3_open " + path);
    // Exclusive before the first access: the log's index then lives in this process's heap
    // (no shared-memory file), as nothing else may open the database.
    Exec("PRAGMA locking_mode=EXCLUSIVE");
    Exec("PRAGMA synchronous=FULL");
    if (wal) {
      char* err = nullptr;
      std::string mode;
      const auto got = [](void* out, int, char** v, char**) {
        *static_cast<std::string*>(out) = v[0] ? v[0] : "";
        return 0;
      };
      if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", got, &mode, &err) != SQLITE_OK || mode != "wal")
        Fail("journal_mode=WAL refused");
      // The automatic checkpoint, done here as SQLite does it (passive, once the log holds
      // kCheckpointFrames pages) so that its time can be told apart and spread over the writes.
      sqlite3_wal_hook(db, &Sqlite::AfterCommit, this);
    }
    Exec(kCachePragma);
    Exec("CREATE TABLE IF NOT EXISTS cfg(parent TEXT, name TEXT, type INTEGER, value BLOB, PRIMARY KEY(parent, name)) WITHOUT ROWID");
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO cfg VALUES(?1, ?2, ?3, ?4)", -1, &put, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO cfg VALUES(?1, ?2, 98, NULL)", -1, &key, nullptr);
    sqlite3_prepare_v2(db, "SELECT value FROM cfg WHERE parent = ?1 AND name = ?2", -1, &get, nullptr);
  }
  ~Sqlite() {
    sqlite3_finalize(put);
    sqlite3_finalize(key);
    sqlite3_finalize(get);
    sqlite3_close(db);
  }
  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) Fail(err ? err : sql);
  }
  void Put(std::string_view parent, std::string_view name, int type, const void* value, size_t size) {
    sqlite3_bind_text(put, 1, parent.data(), static_cast<int>(parent.size()), SQLITE_STATIC);
    sqlite3_bind_text(put, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int(put, 3, type);
    sqlite3_bind_blob(put, 4, value, static_cast<int>(size), SQLITE_STATIC);
    if (sqlite3_step(put) != SQLITE_DONE) Fail("sqlite put");
    sqlite3_reset(put);
  }
  void PutKey(std::string_view parent, std::string_view name) {
    sqlite3_bind_text(key, 1, parent.data(), static_cast<int>(parent.size()), SQLITE_STATIC);
    sqlite3_bind_text(key, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    if (sqlite3_step(key) != SQLITE_DONE) Fail("sqlite key");
    sqlite3_reset(key);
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
  static int AfterCommit(void* self, sqlite3* db, const char* name, int frames) {
    auto* me = static_cast<Sqlite*>(self);
    if (frames < kCheckpointFrames) return SQLITE_OK;
    const auto t0 = Clock::now();
    const int rc = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    me->checkpointSeconds += bench::Since(t0);
    ++me->checkpoints;
    return rc == SQLITE_BUSY ? SQLITE_OK : rc;
  }
  sqlite3* db = nullptr;
  double checkpointSeconds = 0;  // spent in checkpoints so far
  long checkpoints = 0;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* key = nullptr;
  sqlite3_stmt* get = nullptr;
};

// ---- Entry read and write by sibling count -----------------------------------------------

// A file of `entries` entries, `siblings` of them under one parent whose entries are read
// and written; the others lie under parents of 1,000 children each.
void EntryLatency(const fs::path& dir, long entries, long siblings, int rounds, std::mt19937& rng) {
  const std::string size = bench::SizeName(siblings);
  const fs::path ours = dir / ("ours_" + size + ".cfg");
  const fs::path theirs = dir / ("sqlite_" + size + ".db");
  // Both files filled beforehand (not timed): ours through a load, SQLite in one transaction.
  const char value[] = "some setting value";
  {
    const fs::path text = dir / "siblings.txt";
    {
      std::ofstream out(text);
      for (long i = 0; i < siblings; ++i) out << kParent << ',' << Name(i) << ",STRING," << value << '\n';
      for (long i = siblings; i < entries; ++i) out << "BENCH/OTHER" << i / 1000 << ',' << Name(i) << ",STRING," << value << '\n';
    }
    HCFG h = TSL_CfgOpen(ours.c_str(), 3);
    if (TSL_CfgBadHandle(h) || TSL_CfgLoadNoPrintfs(h, text.c_str()) != 0) Fail("load of the siblings");
    TSL_CfgClose(h);
    fs::remove(text);
    Sqlite db(theirs.string(), true);
    db.Exec("BEGIN");
    for (long i = 0; i < siblings; ++i) db.Put(kParent, Name(i), 11, value, sizeof value);
    for (long i = siblings; i < entries; ++i) db.Put("BENCH/OTHER" + std::to_string(i / 1000), Name(i), 11, value, sizeof value);
    db.Exec("COMMIT");
  }
  // The names read and written, the same for both sides.
  std::uniform_int_distribution<long> pick(0, siblings - 1);
  std::vector<std::string> names(1 << 16);
  for (auto& n : names) n = Name(pick(rng));

  char buf[64];
  // The first read after the open, as a program that opens the file for one setting pays it.
  auto t0 = Clock::now();
  HCFG h = TSL_CfgOpen(ours.c_str(), 3);
  if (TSL_CfgBadHandle(h)) Fail("open");
  if (TSL_CfgRead(h, kParent, names[0].c_str(), T_STRING, sizeof buf, nullptr, buf, nullptr) <= 0) Fail("first read");
  const double oursFirst = bench::Since(t0);
  t0 = Clock::now();
  Sqlite db(theirs.string(), true);
  if (db.Get(kParent, names[0], buf, sizeof buf) == 0) Fail("sqlite first read");
  const double theirsFirst = bench::Since(t0);

  bench::Paired read(2);
  size_t nextOurs = 0, nextTheirs = 0;
  const auto step = [&](size_t& next, auto&& one) {
    for (int i = 0; i < 64; ++i) one(names[next++ % names.size()]);
    return 64;
  };
  const auto oursRead = [&](const std::string& n) {
    if (TSL_CfgRead(h, kParent, n.c_str(), T_STRING, sizeof buf, nullptr, buf, nullptr) <= 0) Fail("read");
  };
  const auto theirRead = [&](const std::string& n) {
    if (db.Get(kParent, n, buf, sizeof buf) == 0) Fail("sqlite read");
  };
  for (int r = 0; r < rounds; ++r) {
    const auto ours = [&] { read.rates[0].push_back(bench::Rate([&] { return step(nextOurs, oursRead); })); };
    const auto theirs = [&] { read.rates[1].push_back(bench::Rate([&] { return step(nextTheirs, theirRead); })); };
    if (r % 2 == 0) ours(), theirs();
    else theirs(), ours();
  }

  // Writes, each its own durable change, in pairs of small blocks of the same writes; the
  // side that goes first changes from pair to pair (a sync's cost follows what the disk did
  // just before). A pair's ratio is SQLite's block time over ours, where each side's block
  // counts its mean checkpoint cost per write instead of the checkpoints that fell into it:
  // a checkpoint comes once per so many commits, so it would fall into few blocks and the
  // median would leave it out. Ours are the writes after which our log began a new
  // generation, counted whole (with the write's own commit).
  // Each write stores a new value: of the length the entry holds or 3 bytes longer or
  // shorter, half and half (the first value of every entry has the short length).
  const char other[] = "another setting value";
  const auto newValue = [](size_t i, char* out) {
    const bool longer = ((i * 0x9E3779B97F4A7C15ull) >> 63) != 0;
    return size_t(std::snprintf(out, 32, longer ? "setting value %07zu" : "setting value %04zu",
                                i % (longer ? 10000000 : 10000))) + 1;
  };
  const double sideSeconds = 8 * bench::BlockSeconds();  // the least write time of each side
  struct Pair {
    double ours, theirs, theirsCheckpoint, oursCheckpoint;
  };
  std::vector<Pair> pairs;
  double oursSum = 0, theirsSum = 0;
  // Not timed: both logs brought to their steady size. A fresh log grows with its commits
  // (each sync then writes the file's new length too) until the first checkpoint, after
  // which commits overwrite it from its start: SQLite's as it appends, ours as it grows
  // ahead of its frames (the first checkpoint's frame, at 10^6 some 3,000 pages, takes it
  // furthest). Both sides write the same entries with the same value, as many as the side
  // that took longer to reach its first checkpoint needed.
  const auto oursPut = [&](long i, const char* v, size_t n) {
    if (TSL_CfgWrite(h, kParent, names[size_t(i) % names.size()].c_str(), T_STRING, long(n), v) <= 0) Fail("write");
  };
  oursPut(0, other, sizeof other);  // it makes the image file
  long warmed = 0;
  {
    const int fd = ::open((ours.string() + ".img").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("our log");
    for (const uint64_t g = LogGeneration(fd); LogGeneration(fd) == g; ++warmed) oursPut(warmed, value, sizeof value);
    ::close(fd);
  }
  db.Exec("PRAGMA synchronous=OFF");
  long theirsWarmed = 0;
  for (; db.checkpoints == 0 || theirsWarmed < warmed; ++theirsWarmed)
    db.Put(kParent, names[size_t(theirsWarmed) % names.size()], 11, value, sizeof value);
  db.Exec("PRAGMA synchronous=FULL");
  for (; warmed < theirsWarmed; ++warmed) oursPut(warmed, value, sizeof value);
  oursPut(0, other, sizeof other);
  db.Put(kParent, names[0], 11, other, sizeof other);
  SyncFile(theirs);  // what the unsynced commits and the checkpoint left, before the timing
  SyncFile(fs::path(theirs.string() + "-wal"));
  db.checkpointSeconds = 0;
  db.checkpoints = 0;
  nextOurs = nextTheirs = 1;  // both sides write the same entries with the same values
  const int logFd = ::open((ours.string() + ".img").c_str(), O_RDONLY | O_CLOEXEC);
  if (logFd < 0) Fail("our log");
  uint64_t generation = LogGeneration(logFd);
  double oursCheckpointSeconds = 0;
  long oursCheckpoints = 0;
  // Each side's checkpoints are spread over its writes, so both run until each has done a
  // few: a run shorter than one of ours would leave their cost out.
  while (oursSum < sideSeconds || theirsSum < sideSeconds || pairs.size() < 8 || oursCheckpoints < kLeastCheckpoints ||
         db.checkpoints < kLeastCheckpoints) {
    Pair p{};
    const auto ours = [&] {
      char v[32];
      for (int i = 0; i < kBlockWrites; ++i, ++nextOurs) {
        const size_t len = newValue(nextOurs, v);
        const auto t0 = Clock::now();
        if (TSL_CfgWrite(h, kParent, names[nextOurs % names.size()].c_str(), T_STRING, long(len), v) <= 0)
          Fail("write");
        const double t = bench::Since(t0);
        p.ours += t;
        if (const uint64_t g = LogGeneration(logFd); g != generation) {
          generation = g;
          p.oursCheckpoint += t;
          oursCheckpointSeconds += t;
          ++oursCheckpoints;
        }
      }
    };
    const auto theirs = [&] {
      const double c0 = db.checkpointSeconds;
      const auto t0 = Clock::now();
      char v[32];
      for (int i = 0; i < kBlockWrites; ++i, ++nextTheirs)
        db.Put(kParent, names[nextTheirs % names.size()], 11, v, newValue(nextTheirs, v));
      p.theirs = bench::Since(t0);
      p.theirsCheckpoint = db.checkpointSeconds - c0;
    };
    if (pairs.size() % 2 == 0) ours(), theirs();
    else theirs(), ours();
    oursSum += p.ours;
    theirsSum += p.theirs;
    pairs.push_back(p);
  }
  const double writes = double(pairs.size()) * kBlockWrites;
  const double checkpointPerWrite = db.checkpointSeconds / writes;
  const double oursCheckpointPerWrite = oursCheckpointSeconds / writes;
  ::close(logFd);
  std::vector<double> writeRatios;
  for (const Pair& p : pairs)
    writeRatios.push_back((p.theirs - p.theirsCheckpoint + checkpointPerWrite * kBlockWrites) /
                          (p.ours - p.oursCheckpoint + oursCheckpointPerWrite * kBlockWrites));
  std::sort(writeRatios.begin(), writeRatios.end());
  const double checkpoints = double(db.checkpoints), checkpointSeconds = db.checkpointSeconds;

  // The same log without syncing, for the figure beside.
  db.Exec("PRAGMA synchronous=OFF");
  std::vector<double> noSync;
  for (int r = 0; r < std::min(rounds, 3); ++r)
    noSync.push_back(bench::Rate([&] {
      return step(nextTheirs, [&](const std::string& n) { db.Put(kParent, n, 11, value, sizeof value); });
    }));
  db.Exec("PRAGMA synchronous=FULL");
  db.Put(kParent, names[0], 11, value, sizeof value);  // its log to the disk, not timed
  SyncFile(theirs);

  TSL_CfgClose(h);
  if (entries != siblings) std::printf("figure: cfg_file_entries_%s %ld entries\n", size.c_str(), entries);
  std::printf("figure: cfg_first_read_us_%s %.1f us (open and one read)\n", size.c_str(), oursFirst * 1e6);
  std::printf("figure: sqlite_first_read_us_%s %.1f us\n", size.c_str(), theirsFirst * 1e6);
  std::printf("figure: cfg_read_us_%s %.2f us\n", size.c_str(), 1e6 / read.Rate(0));
  std::printf("figure: sqlite_read_us_%s %.2f us\n", size.c_str(), 1e6 / read.Rate(1));
  std::printf("figure: cfg_write_us_%s %.2f us (mean of %.0f, %ld checkpoints of %.2f ms each included)\n", size.c_str(),
              oursSum / writes * 1e6, writes, oursCheckpoints,
              oursCheckpoints > 0 ? oursCheckpointSeconds / double(oursCheckpoints) * 1e3 : 0.0);
  std::printf("figure: sqlite_wal_write_us_%s %.2f us (mean, %.0f checkpoints of %.2f ms each included)\n",
              size.c_str(), theirsSum / writes * 1e6, checkpoints, checkpoints > 0 ? checkpointSeconds / checkpoints * 1e3 : 0.0);
  std::printf("figure: sqlite_wal_write_nosync_us_%s %.2f us\n", size.c_str(), 1e6 / bench::Median(noSync));
  std::printf("figure: cfg_write_%s_vs_sqlite_pairs %zu pairs of %d writes, quartiles %.3f %.3f\n", size.c_str(),
              pairs.size(), kBlockWrites, writeRatios[writeRatios.size() / 4], writeRatios[writeRatios.size() * 3 / 4]);
  bench::PrintRatio("cfg_read_vs_sqlite", siblings, read.Ratio(0, 1));
  bench::PrintRatio("cfg_write_vs_sqlite", siblings, bench::Median(writeRatios));
  std::fflush(stdout);
  fs::remove(ours);
  fs::remove(theirs);
}

// ---- Load from text ------------------------------------------------------------------------

// The type a word names, in any case, with or without "T_" (as the load reads it); -1 none.
int TypeFromWord(std::string_view w) {
  const auto same = [](std::string_view a, std::string_view upper) {
    if (a.size() != upper.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(a[i])) != upper[i]) return false;
    return true;
  };
  if (w.size() >= 2 && same(w.substr(0, 2), "T_")) w.remove_prefix(2);
  static const std::pair<const char*, int> kWords[] = {{"LONG", 3},  {"DOUBLE", 6}, {"UCHAR", 8},
                                                       {"STRING", 11}, {"BLOB", 14}, {"KEY", 98}};
  for (const auto& [word, type] : kWords)
    if (same(w, word)) return type;
  return -1;
}

// The reference load: parent, name, type word and value of each line, stored as ours
// stores them, with the parent keys that are missing.
void SqliteLoad(const fs::path& db_path, const fs::path& text) {
  Sqlite db(db_path.string(), false);
  std::ifstream in(text);
  std::string line;
  std::unordered_set<std::string> parents;
  db.Exec("BEGIN");
  while (std::getline(in, line)) {
    const size_t a = line.find(',');
    if (a == std::string::npos) continue;
    const size_t b = line.find(',', a + 1);
    const size_t c = b == std::string::npos ? b : line.find(',', b + 1);
    if (c == std::string::npos) continue;
    const std::string parent = Upper(line.substr(0, a));
    const std::string name = Upper(line.substr(a + 1, b - a - 1));
    const int type = TypeFromWord(std::string_view(line).substr(b + 1, c - b - 1));
    if (type < 0) continue;
    const std::string vtext = line.substr(c + 1);
    if (parents.insert(parent).second) {
      for (size_t slash = 0;;) {
        const size_t next = parent.find('/', slash);
        const std::string path = parent.substr(0, next);
        const size_t up = path.rfind('/');
        db.PutKey(up == std::string::npos ? std::string_view() : std::string_view(path).substr(0, up),
                  up == std::string::npos ? std::string_view(path) : std::string_view(path).substr(up + 1));
        if (next == std::string::npos) break;
        slash = next + 1;
      }
    }
    switch (type) {
      case 3: {
        const int32_t v = static_cast<int32_t>(std::strtol(vtext.c_str(), nullptr, 10));
        db.Put(parent, name, type, &v, sizeof v);
        break;
      }
      case 6: {
        const double v = std::strtod(vtext.c_str(), nullptr);
        db.Put(parent, name, type, &v, sizeof v);
        break;
      }
      case 98: db.PutKey(parent, name); break;
      default: db.Put(parent, name, type, vtext.c_str(), vtext.size() + 1); break;
    }
  }
  db.Exec("COMMIT");
}

void Load(const fs::path& dir, long entries, int rounds) {
  // Entries under 100 parents, of the types that settings have.
  const fs::path text = dir / "load.txt";
  {
    std::ofstream out(text);
    for (long i = 0; i < entries; ++i) {
      out << "LOAD/P" << (i % 100) << ',' << Name(i);
      switch (i % 4) {
        case 0: out << ",STRING,value number " << i << '\n'; break;
        case 1: out << ",LONG," << i << '\n'; break;
        case 2: out << ",DOUBLE," << i << ".25\n"; break;
        default: out << ",T_STRING,some path/to/a file " << i << '\n'; break;
      }
    }
  }
  const fs::path ours = dir / "load.cfg", theirs = dir / "load.db";
  bench::Paired load(2);
  for (int r = 0; r < rounds; ++r) {
    load.rates[0].push_back(bench::Rate([&] {
      fs::remove(ours);
      HCFG h = TSL_CfgOpen(ours.c_str(), 3);
      if (TSL_CfgBadHandle(h) || TSL_CfgLoadNoPrintfs(h, text.c_str()) != 0) Fail("load");
      TSL_CfgClose(h);
      return entries;
    }));
    load.rates[1].push_back(bench::Rate([&] {
      fs::remove(theirs);
      SqliteLoad(theirs, text);
      return entries;
    }));
  }
  const std::string size = bench::SizeName(entries);
  std::printf("figure: cfg_load_%s %.0f entries/s\n", size.c_str(), load.Rate(0));
  std::printf("figure: sqlite_load_%s %.0f entries/s\n", size.c_str(), load.Rate(1));
  bench::PrintRatio("cfg_load_vs_sqlite", entries, load.Ratio(0, 1));
  std::fflush(stdout);
  fs::remove(ours);
  fs::remove(theirs);
  fs::remove(text);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--siblings", -1}, {"--entries", -1}};
  args.flags = {"--load"};  // only the load from text
  args.Parse(argc, argv);
  const fs::path dir = fs::temp_directory_path() / ("cfg_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::mt19937 rng(12345);
  const int rounds = args.quick ? 1 : kRounds;
  std::printf("blocks of %.2f s, %d rounds\n", bench::BlockSeconds(), rounds);
  // Entries and siblings: as given, one standing for the other when only one is, else
  // 10^4, 10^5 and 10^6 of both (all entries of the file under one parent).
  const long entries = args.Number("--entries"), siblings = args.Number("--siblings");
  std::vector<long> sizes = args.Sizes(siblings > 0 ? "--siblings" : "--entries");
  if (!args.Flag("--load"))
    for (long n : sizes) EntryLatency(dir, std::max(entries, n), n, rounds, rng);
  if (entries > 0 || siblings <= 0)
    for (long n : args.Sizes("--entries")) Load(dir, n, std::min(rounds, 3));
  fs::remove_all(dir);
  return 0;
}
