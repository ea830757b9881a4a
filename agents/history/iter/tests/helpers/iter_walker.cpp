// Walks a store that store_writer (the store tests' writer) keeps appending to, over and
// over for a while, as a reader of another process would: forward from the begin, back
// from the end, or forward from a search for a random time. Every record it meets must be
// whole, the records of one walk consecutive (the writer's time keys never fall), every
// record counted before the walk began must be met, and none of a partition opened after
// the iterators were made.
// Usage: iter_walker PATH MILLISECONDS SEED [progress]
// Output: "walking" at the start of each walk (with "progress" also "walking R" every 100
// records), "ok walks=W records=R" at the end, or "error: TEXT" at the first fault.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "iter_fixture.h"

namespace {

using namespace itertest;

[[noreturn]] void Error(const std::string& what) {
  std::printf("error: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(1);
}

long CurrentPartition(TSTORE* s) {
  TCATALOG* c = TSTORE_GetCatalog(s);
  TCATALOG_HEADER h{};
  if (TCATALOG_Lock(c, 0) != 0) Error("catalog lock: " + LastStatusText());
  TCATALOG_GetHeader(c, &h);
  TCATALOG_Unlock(c, 0);
  return h.currentPartition;
}

// The record number of the first record of a partition, or -1 when it has none yet.
long FirstRecordOf(const std::string& path, long partition) {
  PartitionPtr p(TPARTITION_Open(path.c_str(), partition));
  if (!p || TPARTITION_Lock(p.get(), 0) != 0) Error("partition " + std::to_string(partition) + ": " + LastStatusText());
  std::vector<int32_t> offsets;
  long r = -1;
  if (TPARTITION_ListSnapshots(p.get(), &offsets) == 0 && !offsets.empty()) {
    ResultPtr first(TPARTITION_GetSnapshotAt(p.get(), offsets.front()));
    r = first ? RecordNumber(first.get()) : -2;
  }
  TPARTITION_Unlock(p.get(), 0);
  if (r == -2) Error("first record of partition " + std::to_string(partition));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PATH MILLISECONDS SEED [progress]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
  std::mt19937 rng(unsigned(std::strtoul(argv[3], nullptr, 10)));
  const bool progress = argc > 4 && std::string(argv[4]) == "progress";
  StorePtr s(TSTORE_Open(path.c_str(), 0, nullptr));
  if (!s) Error("open: " + LastStatusText());
  long walks = 0, records = 0;
  while (std::chrono::steady_clock::now() < until) {
    TSL_ResetStatus(0);
    const long counted = TSTORE_getCollectionCount(s.get());
    if (counted < 0) Error("count: " + LastStatusText());
    const int mode = int(rng() % 3);
    IterPtr it, stop;
    long expectFirst = 0;  // the first record forward; -1: not known (back from the end)
    if (mode == 0) {
      it.reset(TSTORE_getBeginIterator(s.get(), 0));
      stop.reset(TSTORE_getEndIterator(s.get(), 0));
    } else if (mode == 1) {
      stop.reset(TSTORE_getBeginIterator(s.get(), 0));
      it.reset(TSTORE_getEndIterator(s.get(), 0));
      expectFirst = -1;
    } else {
      const int32_t t = kBaseTime + int32_t(rng() % uint32_t(counted / 3 + 2));
      it.reset(TSTORE_findAtLeast(s.get(), 0, &t));
      stop.reset(TSTORE_getEndIterator(s.get(), 0));
      expectFirst = 3 * long(t - kBaseTime);
    }
    if (!it || !stop) Error("no iterator: " + LastStatusText());
    const long covered = CurrentPartition(s.get());
    std::printf("walking\n");
    std::fflush(stdout);
    std::vector<long> met;
    auto read = [&] {
      const TRESULT* res = it->current(it.get());
      if (res == nullptr) Error(it->failed ? "failed: " + LastStatusText() : "no current record");
      const long r = RecordNumber(res);
      const std::string bad = CheckRecord(res, r);
      if (!bad.empty()) Error("record " + std::to_string(r) + " torn: " + bad);
      if (!met.empty() && r != met.back() + (mode == 1 ? -1 : 1))
        Error("record " + std::to_string(r) + " after " + std::to_string(met.back()));
      met.push_back(r);
      if (progress && met.size() % 100 == 0) {
        std::printf("walking %ld\n", r);
        std::fflush(stdout);
      }
    };
    if (mode == 1) {
      while (!it->equals(it.get(), stop.get())) {
        it->previous(it.get());
        read();
      }
    } else {
      for (; !it->equals(it.get(), stop.get()); it->next(it.get())) read();
    }
    if (it->failed || stop->failed) Error("failed: " + LastStatusText());
    const long low = met.empty() ? -1 : std::min(met.front(), met.back());
    const long high = met.empty() ? -1 : std::max(met.front(), met.back());
    if (expectFirst >= 0 && !met.empty() && met.front() != expectFirst)
      Error("walk began at " + std::to_string(met.front()) + ", not " + std::to_string(expectFirst));
    if (mode == 1 && low != (counted > 0 ? 0 : -1)) Error("walk back ended at " + std::to_string(low));
    if (high + 1 < counted && !(mode == 2 && met.empty() && expectFirst >= counted))
      Error("walk ended at " + std::to_string(high) + " of " + std::to_string(counted) + " counted before it");
    if (CurrentPartition(s.get()) > covered) {
      const long first = FirstRecordOf(path, covered + 1);
      if (first >= 0 && high >= first)
        Error("record " + std::to_string(high) + " of partition " + std::to_string(covered + 1) +
              ", opened after the iterator was made");
    }
    ++walks;
    records += long(met.size());
  }
  std::printf("ok walks=%ld records=%ld\n", walks, records);
  return 0;
}
