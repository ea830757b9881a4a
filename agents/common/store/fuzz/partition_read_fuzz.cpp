// Opens a partition file made of the input and reads every record it claims to hold.
#include <cstdint>
#include <vector>

#include "fuzz_file.h"
#include "store/tpartition.h"
#include "tsl/result.h"
#include "tsl/status.h"

// Stores the input as partition 0, opens it and, under a lock, fetches the listed snapshots and
// frees them. Input that does not open as a partition just ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder() + "/F";
  const std::string file = TSTORE_MakePartitionName(path.c_str(), 0);
  if (!WriteInput(file, data, size)) return 0;
  TPARTITION* p = TPARTITION_Open(path.c_str(), 0);
  if (p != nullptr) {
    TPARTITION_KeyIndexesComplete(p);
    if (TPARTITION_Lock(p, 0) == 0) {
      std::vector<int32_t> offsets;
      TPARTITION_ListSnapshots(p, &offsets);
      // The last snapshot is fetched even when the list lacks it; a repeated offset is simply read
      // twice.
      offsets.push_back(static_cast<int32_t>(TPARTITION_GetLastSnapshot(p)));
      for (int32_t off : offsets) {
        if (TRESULT* r = TPARTITION_GetSnapshotAt(p, off)) TRESULT_destroy(r);
      }
      TPARTITION_Unlock(p, 0);
    }
    TPARTITION_Close(p);
  }
  TSL_ResetStatus(1);
  return 0;
}
