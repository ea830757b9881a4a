// Inserts and look-ups per second for the trunk, with std::multimap in memory and LMDB on
// disk as references on the same keys in the same run.
//
// Each side stores the same duplicate-laden keys with the insertion number as data. The
// trunk is opened as the key indexes open theirs (1,009 cache slots, write-through) on a
// store that keeps its file's image in memory and writes it out when synced; LMDB writes
// one transaction. Inserts count until the data is durable: the trunk's image is written
// to its file and synced, LMDB's transaction committed (which syncs). Look-ups ask for the
// first entry of each key. The three sides take turns batch by batch, so that a machine
// that is busy for a while slows them alike.
#include <fcntl.h>
#include <lmdb.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tsl/cond/trunk.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The image of the trunk's file in memory, in huge pages where the system gives them.
struct ImageStore {
  int fd = -1;
  unsigned char* base = nullptr;
  size_t size = 0;
};

int ImageRead(void* s, long pos, unsigned long size, void* buf) {
  auto* m = static_cast<ImageStore*>(s);
  if (pos < 0 || size_t(pos) + size > m->size) return 0;
  std::memcpy(buf, m->base + pos, size);
  return 1;
}

int ImageWrite(void* s, long pos, unsigned long size, const void* buf) {
  auto* m = static_cast<ImageStore*>(s);
  if (pos < 0 || size_t(pos) + size > m->size) return 0;
  std::memcpy(m->base + pos, buf, size);
  return 1;
}

// Key references are the keys themselves.
int CompareInts(TRBTRUNK*, long a, long b) { return (a > b) - (a < b); }

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "trunk_bench: %s failed\n", what);
    TSL_PrintStatus(stderr);
    std::exit(1);
  }
}

void CheckMdb(int rc, const char* what) {
  if (rc != MDB_SUCCESS) {
    std::fprintf(stderr, "trunk_bench: %s: %s\n", what, mdb_strerror(rc));
    std::exit(1);
  }
}

struct Totals {
  double insertSeconds = 0;
  double lookupSeconds = 0;
  long checksum = 0;  // keeps the look-ups from being optimised away, and must agree
};

template <class F>
void Timed(double& seconds, F&& f) {
  const auto start = Clock::now();
  f();
  seconds += Seconds(start);
}

class TrunkSide {
 public:
  TrunkSide(const fs::path& dir, size_t n) {
    store_.size = size_t(kPos) + (n + 1) * TRBTRUNK_NODE_SIZE;
    const fs::path path = dir / "trunk.dat";
    store_.fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    Check(store_.fd >= 0, "create trunk file");
    const size_t huge = size_t(2) << 20;
    const size_t rounded = (store_.size + huge - 1) / huge * huge;
    store_.base = static_cast<unsigned char*>(std::aligned_alloc(huge, rounded));
    Check(store_.base != nullptr, "allocate store image");
    madvise(store_.base, rounded, MADV_HUGEPAGE);
    std::memset(store_.base, 0, store_.size);
    trunk_ = TRBTRUNK_open(&store_, kPos, kPos, CompareInts, ImageRead, ImageWrite, 0, 1009);
    Check(trunk_, "TRBTRUNK_open");
  }
  ~TrunkSide() {
    TRBTRUNK_close(trunk_);
    std::free(store_.base);
    close(store_.fd);
  }
  void Insert(const std::vector<int32_t>& keys, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) Check(TRBTRUNK_insert(trunk_, keys[i], long(i)) == 1, "TRBTRUNK_insert");
  }
  void Finish() {
    Check(TRBTRUNK_saveHead(trunk_) == 1, "TRBTRUNK_saveHead");
    for (size_t done = 0; done < store_.size;) {
      const ssize_t n = pwrite(store_.fd, store_.base + done, store_.size - done, off_t(done));
      Check(n > 0, "write store image");
      done += size_t(n);
    }
    Check(fsync(store_.fd) == 0, "fsync");
  }
  long Lookup(const std::vector<int32_t>& probes, size_t from, size_t to) {
    long sum = 0;
    for (size_t i = from; i < to; ++i) {
      const long pos = TRBTRUNK_findEqual(trunk_, probes[i]);
      if (pos) sum += TRBTRUNK_getNodeData(trunk_, pos);
    }
    return sum;
  }

 private:
  static constexpr long kPos = 24;  // nothing lives at position 0
  ImageStore store_;
  TRBTRUNK* trunk_ = nullptr;
};

class MultimapSide {
 public:
  void Insert(const std::vector<int32_t>& keys, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) map_.emplace(keys[i], int32_t(i));
  }
  long Lookup(const std::vector<int32_t>& probes, size_t from, size_t to) {
    long sum = 0;
    for (size_t i = from; i < to; ++i) {
      auto found = map_.lower_bound(probes[i]);
      if (found != map_.end() && found->first == probes[i]) sum += found->second;
    }
    return sum;
  }

 private:
  std::multimap<int32_t, int32_t> map_;
};

class LmdbSide {
 public:
  LmdbSide(const fs::path& dir, size_t n) {
    const fs::path path = dir / "lmdb";
    fs::create_directories(path);
    CheckMdb(mdb_env_create(&env_), "mdb_env_create");
    CheckMdb(mdb_env_set_mapsize(env_, n * 256 + (64u << 20)), "mdb_env_set_mapsize");
    CheckMdb(mdb_env_open(env_, path.c_str(), 0, 0600), "mdb_env_open");
    CheckMdb(mdb_txn_begin(env_, nullptr, 0, &txn_), "mdb_txn_begin");
    CheckMdb(mdb_dbi_open(txn_, nullptr, MDB_CREATE | MDB_DUPSORT | MDB_INTEGERKEY | MDB_INTEGERDUP | MDB_DUPFIXED,
                          &dbi_),
             "mdb_dbi_open");
  }
  ~LmdbSide() {
    if (txn_) mdb_txn_abort(txn_);
    mdb_env_close(env_);
  }
  void Insert(const std::vector<int32_t>& keys, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      int32_t key = keys[i], data = int32_t(i);
      MDB_val k{sizeof key, &key}, d{sizeof data, &data};
      CheckMdb(mdb_put(txn_, dbi_, &k, &d, 0), "mdb_put");
    }
  }
  void Finish() {
    CheckMdb(mdb_txn_commit(txn_), "mdb_txn_commit");
    CheckMdb(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn_), "mdb_txn_begin read");
  }
  long Lookup(const std::vector<int32_t>& probes, size_t from, size_t to) {
    long sum = 0;
    for (size_t i = from; i < to; ++i) {
      int32_t key = probes[i];
      MDB_val kv{sizeof key, &key}, dv;
      if (mdb_get(txn_, dbi_, &kv, &dv) == MDB_SUCCESS) {
        int32_t data;
        std::memcpy(&data, dv.mv_data, sizeof data);
        sum += data;
      }
    }
    return sum;
  }

 private:
  MDB_env* env_ = nullptr;
  MDB_txn* txn_ = nullptr;
  MDB_dbi dbi_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else {
      std::fprintf(stderr, "usage: %s [--quick]\n", argv[0]);
      return 2;
    }
  }
  TSL_InitLocks();
  const size_t n = quick ? 50000 : 1000000;
  const unsigned seed = 20240601;
  std::mt19937 rng(seed);
  std::vector<int32_t> keys(n), probes(n);
  // About two entries per key, so that duplicates are common; half the probes miss.
  for (auto& k : keys) k = int32_t(rng() % (n / 2)) * 2;
  for (auto& p : probes) p = int32_t(rng() % n);

  char tmpl[] = "/tmp/trunk_bench_XXXXXX";
  Check(mkdtemp(tmpl) != nullptr, "mkdtemp");
  const fs::path dir = tmpl;

  std::printf("keys: %zu (seed %u)\n", n, seed);
  Totals mm, tr, lm;
  {
    MultimapSide multimap;
    TrunkSide trunk(dir, n);
    LmdbSide lmdb(dir, n);
    const size_t batch = 10000;
    for (size_t from = 0; from < n; from += batch) {
      const size_t to = std::min(n, from + batch);
      Timed(mm.insertSeconds, [&] { multimap.Insert(keys, from, to); });
      Timed(tr.insertSeconds, [&] { trunk.Insert(keys, from, to); });
      Timed(lm.insertSeconds, [&] { lmdb.Insert(keys, from, to); });
    }
    Timed(tr.insertSeconds, [&] { trunk.Finish(); });
    Timed(lm.insertSeconds, [&] { lmdb.Finish(); });
    for (size_t from = 0; from < n; from += batch) {
      const size_t to = std::min(n, from + batch);
      Timed(mm.lookupSeconds, [&] { mm.checksum += multimap.Lookup(probes, from, to); });
      Timed(tr.lookupSeconds, [&] { tr.checksum += trunk.Lookup(probes, from, to); });
      Timed(lm.lookupSeconds, [&] { lm.checksum += lmdb.Lookup(probes, from, to); });
    }
  }
  fs::remove_all(dir);
  if (tr.checksum != mm.checksum || lm.checksum != mm.checksum) {
    std::fprintf(stderr, "trunk_bench: look-ups disagree (%ld, %ld, %ld)\n", tr.checksum, mm.checksum,
                 lm.checksum);
    return 1;
  }
  auto rate = [n](double seconds) { return double(n) / seconds; };
  std::printf("figure: trunk_insert %.0f ops/s\n", rate(tr.insertSeconds));
  std::printf("figure: trunk_lookup %.0f ops/s\n", rate(tr.lookupSeconds));
  std::printf("figure: multimap_insert %.0f ops/s\n", rate(mm.insertSeconds));
  std::printf("figure: multimap_lookup %.0f ops/s\n", rate(mm.lookupSeconds));
  std::printf("figure: lmdb_insert %.0f ops/s\n", rate(lm.insertSeconds));
  std::printf("figure: lmdb_lookup %.0f ops/s\n", rate(lm.lookupSeconds));
  std::printf("ratio: trunk_insert_vs_multimap %.3f\n", mm.insertSeconds / tr.insertSeconds);
  std::printf("ratio: trunk_lookup_vs_multimap %.3f\n", mm.lookupSeconds / tr.lookupSeconds);
  std::printf("ratio: trunk_insert_vs_lmdb %.3f\n", lm.insertSeconds / tr.insertSeconds);
  std::printf("ratio: trunk_lookup_vs_lmdb %.3f\n", lm.lookupSeconds / tr.lookupSeconds);
  return 0;
}
