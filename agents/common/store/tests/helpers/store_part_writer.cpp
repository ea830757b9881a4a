// Appends the test's records to partition 0 of a store path, creating it when missing, and
// reports each record once its append has returned.
// Usage: store_part_writer PATH COUNT      (COUNT -1: until killed)
// Output: "ack R OFFSET STATUSCOUNT" per record, "fail TEXT" when an append fails.
// STORE_KILL_AT=POINT:N in the environment ends the process with SIGKILL the Nth time the
// store passes POINT.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store_fixture.h"


int main(int argc, char** argv) {
  using namespace storetest;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PATH COUNT\n", argv[0]);
    return 2;
  }
  InstallKillHook();
  const std::string path = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  if (!fs::exists(TSTORE_MakePartitionName(path.c_str(), 0))) {
    DictPtr dict = MakeDict();
    TSTOREREGISTRY reg = Registry(path);
    TKEYFIELDLIST kfl = KeyFieldList();
    TPARTITION* p = TPARTITION_Create(path.c_str(), 0, &reg, dict.get(), &kfl);
    if (p == nullptr) {
      std::printf("fail %s\n", LastStatusText().c_str());
      return 1;
    }
    TPARTITION_Close(p);
  }
  TPARTITION* p = TPARTITION_Open(path.c_str(), 0);
  if (p == nullptr) {
    std::printf("fail %s\n", LastStatusText().c_str());
    return 1;
  }
  long next = 0;
  if (TPARTITION_Lock(p, 0) == 0) {
    if (TPARTITION_GetCount(p) > 0) {
      ResultPtr last(TPARTITION_GetSnapshotAt(p, TPARTITION_GetLastSnapshot(p)));
      next = last ? RecordNumber(last.get()) + 1 : 0;
    }
    TPARTITION_Unlock(p, 0);
  }
  TPARTCONTEXT* ctx = TPARTITION_CreateContext(p);
  if (ctx == nullptr) {
    std::printf("fail %s\n", LastStatusText().c_str());
    return 1;
  }
  for (long i = 0; count < 0 || i < count; ++i) {
    const long r = next + i;
    ResultPtr rec = Record(r);
    TSL_ResetStatus(0);
    const long off = TPARTITION_AddResult(p, rec.get(), ctx);
    if (off < 0) {
      std::printf("fail %s\n", LastStatusText().c_str());
      std::fflush(stdout);
      return 1;
    }
    std::printf("ack %ld %ld %ld\n", r, off, TSL_GetStatusCount());
    std::fflush(stdout);
  }
  TPARTITION_DestroyContext(ctx);
  TPARTITION_Close(p);
  TSL_ResetStatus(1);
  return 0;
}
