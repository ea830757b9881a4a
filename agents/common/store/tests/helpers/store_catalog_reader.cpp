// Reads every record of every live partition of a store, over and over, checking the
// partitions out of the catalog as a store reader does, until its input ends.
// Usage: store_catalog_reader PATH
// Output: "saw N" the first time it has read the whole store with N current, "done
// PASSES" at the end, "bad TEXT" at the first partition or record that is not whole.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "store_fixture.h"

int main(int argc, char** argv) {
  using namespace storetest;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
    return 2;
  }
  TCATALOG* c = TCATALOG_Open(argv[1]);
  if (c == nullptr) {
    std::printf("bad open: %s\n", LastStatusText().c_str());
    return 1;
  }
  std::set<long> seen;
  long passes = 0;
  std::vector<int32_t> offsets;
  for (;;) {
    struct pollfd in {0, POLLIN, 0};
    if (poll(&in, 1, 0) > 0) break;  // input ended
    if (TCATALOG_Lock(c, 0) != 0) {
      std::printf("bad catalog: %s\n", LastStatusText().c_str());
      return 1;
    }
    TCATALOG_HEADER h{};
    TCATALOG_GetHeader(c, &h);
    TCATALOG_Unlock(c, 0);
    for (long i = h.lastDeleted + 1; i <= h.currentPartition; ++i) {
      TSL_ResetStatus(0);
      TPARTITION* p = TCATALOG_CheckOut(c, i, 0);
      if (p == nullptr) {
        // Retention may have deleted it since the catalog was read: anything else is bad.
        TCATALOG_HEADER now{};
        if (TCATALOG_Lock(c, 0) == 0) {
          TCATALOG_GetHeader(c, &now);
          TCATALOG_Unlock(c, 0);
        }
        if (i <= now.lastDeleted) continue;
        std::printf("bad check-out of %ld: %s\n", i, LastStatusText().c_str());
        return 1;
      }
      if (TPARTITION_Lock(p, 0) != 0 || TPARTITION_ListSnapshots(p, &offsets) != 0) {
        std::printf("bad partition %ld: %s\n", i, LastStatusText().c_str());
        return 1;
      }
      for (int32_t off : offsets) {
        ResultPtr rec(TPARTITION_GetSnapshotAt(p, off));
        const long r = rec ? RecordNumber(rec.get()) : -1;
        const std::string why = CheckRecord(rec.get(), r);
        if (!why.empty()) {
          std::printf("bad record %ld of partition %ld: %s\n", r, i, why.c_str());
          return 1;
        }
      }
      TPARTITION_Unlock(p, 0);
      TCATALOG_CheckIn(c, p);
    }
    ++passes;
    if (seen.insert(h.currentPartition).second) {
      std::printf("saw %ld\n", long(h.currentPartition));
      std::fflush(stdout);
    }
  }
  TCATALOG_Close(c);
  std::printf("done %ld\n", passes);
  TSL_ResetStatus(1);
  return 0;
}
