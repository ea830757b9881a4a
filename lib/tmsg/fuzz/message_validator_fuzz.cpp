// Messages from a peer: accept the frame, then convert its data as a receiver would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tmsg/message.h"
#include "tsl/status.h"

namespace {

// Columns of every convertible kind over block 0, rows of 40 bytes.
const unsigned char* Dictionary(long* length) {
  // A 36-byte header and five records of 128 bytes, 676 in all. The storage is static: it is
  // filled on the first call and must not be freed.
  static unsigned char d[36 + 128 * 5] = {};
  static bool built = [] {
    const int32_t header[9] = {5, 1, 2, 1, 0, 0, 0, 0, 0};
    std::memcpy(d, header, sizeof header);
    const int32_t cols[5][3] = {{1, 2, 0}, {3, 4, 4}, {6, 8, 8}, {9, 36, 4}, {11, 8, 32}};
    for (int c = 0; c < 5; ++c) {
      // Fills the first 36 bytes of a record; the rest stays zero.
      const int32_t rec[9] = {cols[c][0], 5, 0, cols[c][1], 8, 0, 0, cols[c][2], 0};
      std::memcpy(d + 36 + 128 * c, rec, sizeof rec);
    }
    return true;
  }();
  (void)built;
  *length = sizeof d;
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The fuzzer's input must not be changed, so work is done on a copy. Its exact size lets a
  // memory checker notice reads past the end.
  auto* copy = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(copy, data, size);
  TIPC_MSG rec{static_cast<int32_t>(size), copy};
  // The size test comes first, so a length that does not fit the 32-bit field is never used.
  if (size < 0x7FFFFFFF && TMSG_AcceptFrame(&rec) == 0) {
    TMSG* m = reinterpret_cast<TMSG*>(copy);
    TMSG_HEADER h{};
    TMSG_ReadHeader(m, &h);
    if (h.type == TMSG_TYPE_RESULT) {
      long dictLen = 0;
      const unsigned char* dict = Dictionary(&dictLen);
      TMSG_ConvertResult(m, dict, dictLen);
    } else {
      TMSG_ConvertData(m);
    }
    TMSG_ConvertData(m);
  }
  std::free(copy);
  TSL_ResetStatus(0);
  return 0;
}
