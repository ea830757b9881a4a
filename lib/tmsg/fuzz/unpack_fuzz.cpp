// Unpacking blocks from a peer, and packing then unpacking the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tmsg/ipc.h"
#include "tmsg/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    TIPC_SetMaxFrameLength(1 << 20);
    return true;
  }();
  (void)once;
  // Exactly the input, so that any read past the block is caught.
  auto* copy = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(copy, data, size);
  unsigned char* out = nullptr;
  long n = 0;
  if (TIPC_UnpackPayload(1, copy, static_cast<long>(size), &out, &n) == 0) std::free(out);
  unsigned char* block = nullptr;
  long blockLen = 0;
  if (TIPC_PackPayload(1, copy, static_cast<long>(size), &block, &blockLen) != 0) std::abort();
  if (TIPC_UnpackPayload(1, block, blockLen, &out, &n) != 0 || n != static_cast<long>(size) ||
      (size > 0 && std::memcmp(out, copy, size) != 0)) {
    std::abort();
  }
  std::free(out);
  std::free(block);
  std::free(copy);
  return 0;
}
