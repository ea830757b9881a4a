// Opens a key index file made of the input, walks its trunk and every pod chain, and
// enters one more key.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_file.h"
#include "store/tkeyindex.h"
#include "tsl/bytes.h"
#include "tsl/result.h"
#include "tsl/status.h"

// Writes the input to a file, opens it as a key index with a dictionary built from the input's own
// header, walks the trunk and pod chains under a read lock, then inserts one key. Inputs too short
// for the header are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 76) return 0;
  const std::string file = FuzzFolder() + "/F_000_0.ndx";
  if (!WriteInput(file, data, size)) return 0;
  // A one-column dictionary of the key size and type the header claims.
  auto word = [&](size_t at) { return tsl::LoadLE32(data, at); };
  TDICT* d = nullptr;
  TSL_CreateDict(&d, nullptr, 1, 1, 1);
  tsl::Store32(d, 12, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 0), word(48), 0, 0, word(44), 8, 0, 0, 0, "Key", nullptr, 0);
  const TKEYFIELD field{TKEYFIELD_COLUMN, 0, 1, 1};
  if (TKEYINDEX* ki = TKEYINDEX_Open(&field, d, file.c_str())) {
    if (TKEYINDEX_Lock(ki, 0) == 0) {
      std::vector<unsigned char> key(size_t(TKEYINDEX_GetKeyBufferSize(ki)));
      // Limits the walk by input size, so links that form a loop cannot hang it: 240 bytes allow
      // 11 passes.
      long steps = long(size) / 24 + 2;
      TRBTRUNK_ITER* it = TRBTRUNK_iterBegin(TKEYINDEX_GetTrunk(ki));
      while (it != nullptr && it->position != 0 && --steps > 0) {
        if (it->get(it) == nullptr) break;
        TKEYINDEX_GetKey(ki, it->key, key.data());
        long pods = long(size) / 12 + 2;
        for (long pod = it->data; pod != 0 && --pods > 0;) {
          TKEYINDEX_POD p{};
          // Pod links must point forward; one that points back or to itself ends the chain.
          if (TKEYINDEX_GetPod(ki, pod, &p) != 1 || p.next <= pod) break;
          pod = p.next;
        }
        it->next(it);
      }
      if (it != nullptr) it->destroy(it);
      TKEYINDEX_Unlock(ki, 0, 0);
    }
    std::vector<unsigned char> key(size_t(TKEYINDEX_GetKeyBufferSize(ki)), 'k');
    key.back() = 0;
    TKEYINDEX_Insert(ki, key.data(), 1000);
    TKEYINDEX_Close(ki);
  }
  // Freed only after the index opened with it is closed.
  std::free(d);
  // Clears the status so that errors from this input do not carry into the next.
  TSL_ResetStatus(1);
  return 0;
}
