// Reads the records of partition 0 of a store path under read locks for a while and
// checks that each one it meets is whole.
// Usage: store_part_reader PATH MILLISECONDS
// Output: "ok READS RECORDS" at the end, or "bad TEXT" at the first torn record.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "store_fixture.h"

int main(int argc, char** argv) {
  using namespace storetest;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PATH MILLISECONDS\n", argv[0]);
    return 2;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
  TPARTITION* p = TPARTITION_Open(argv[1], 0);
  if (p == nullptr) {
    std::printf("bad open: %s\n", LastStatusText().c_str());
    return 1;
  }
  std::mt19937 rng(static_cast<unsigned>(getpid()));
  long reads = 0, seen = 0;
  std::vector<int32_t> offsets;
  while (std::chrono::steady_clock::now() < until) {
    if (TPARTITION_Lock(p, 0) != 0) {
      std::printf("bad lock: %s\n", LastStatusText().c_str());
      return 1;
    }
    if (TPARTITION_ListSnapshots(p, &offsets) != 0) {
      std::printf("bad chain: %s\n", LastStatusText().c_str());
      return 1;
    }
    seen = std::max<long>(seen, long(offsets.size()));
    // The newest records, and one at random.
    std::vector<int32_t> pick(offsets.end() - std::min<long>(3, long(offsets.size())), offsets.end());
    if (!offsets.empty()) pick.push_back(offsets[rng() % offsets.size()]);
    for (int32_t off : pick) {
      ResultPtr rec(TPARTITION_GetSnapshotAt(p, off));
      const long r = rec ? RecordNumber(rec.get()) : -1;
      const std::string why = CheckRecord(rec.get(), r);
      if (!why.empty()) {
        std::printf("bad record at %ld (r=%ld): %s %s\n", long(off), r, why.c_str(), LastStatusText().c_str());
        return 1;
      }
      ++reads;
    }
    TPARTITION_Unlock(p, 0);
  }
  TPARTITION_Close(p);
  std::printf("ok %ld %ld\n", reads, seen);
  TSL_ResetStatus(1);
  return 0;
}
