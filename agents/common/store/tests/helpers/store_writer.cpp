// Appends the test's records to a store through the store API, creating it when missing.
// Record r is written at the clock moved by r x STEP seconds, so that partitions roll over
// as they would over that much time.
// Usage: store_writer PATH FROM COUNT INTERVAL RETAIN STEP [pause]
// Output: "ack R PARTITION" per record (PARTITION: the current one after the append);
// with "pause", after a record that went into a new partition also "rolled PARTITION",
// and it waits for a line on its input before it goes on. "fail TEXT" when a call fails.
// STORE_KILL_AT=POINT:N ends the process with SIGKILL the Nth time the store passes POINT.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store_fixture.h"
#include "tsl/clock.h"


int main(int argc, char** argv) {
  using namespace storetest;
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s PATH FROM COUNT INTERVAL RETAIN STEP [pause]\n", argv[0]);
    return 2;
  }
  InstallKillHook();
  const std::string path = argv[1];
  const long from = std::strtol(argv[2], nullptr, 10), count = std::strtol(argv[3], nullptr, 10);
  const long step = std::strtol(argv[6], nullptr, 10);
  const bool pause = argc > 7 && std::string(argv[7]) == "pause";
  TSL_ClockSetOffset(int64_t(from) * step);
  std::vector<TKEYFIELD> fields;
  TSTORE* s = nullptr;
  if (TSTORE_Exists(path.c_str())) {
    s = TSTORE_Open(path.c_str(), 2, nullptr);
  } else {
    TSTOREDEF def = StoreDefinition(path, argv[4], int32_t(std::strtol(argv[5], nullptr, 10)), &fields);
    DictPtr dict = MakeDict();
    s = TSTORE_Create(&def, dict.get());
  }
  if (s == nullptr) {
    std::printf("fail %s\n", LastStatusText().c_str());
    return 1;
  }
  TCATALOG_HEADER h{};
  TCATALOG_GetHeader(TSTORE_GetCatalog(s), &h);
  long partition = h.currentPartition;
  for (long r = from; count < 0 || r < from + count; ++r) {
    TSL_ClockSetOffset(int64_t(r) * step);
    ResultPtr rec = Record(r);
    TSL_ResetStatus(0);
    if (TSTORE_WriteResult(s, rec.get()) != 0) {
      std::printf("fail %s\n", LastStatusText().c_str());
      std::fflush(stdout);
      return 1;
    }
    TCATALOG_GetHeader(TSTORE_GetCatalog(s), &h);
    std::printf("ack %ld %ld\n", r, long(h.currentPartition));
    std::fflush(stdout);
    if (pause && h.currentPartition != partition) {
      std::printf("rolled %ld\n", long(h.currentPartition));
      std::fflush(stdout);
      char line[64];
      if (read(0, line, sizeof line) <= 0) break;
    }
    partition = h.currentPartition;
  }
  TSTORE_Close(s);
  TSL_ResetStatus(1);
  return 0;
}
