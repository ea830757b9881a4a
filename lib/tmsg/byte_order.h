#pragma once
// The host's byte order and the reversal of a field's bytes. The 32-bit words at byte
// offsets, in host or a named order, are tsl/bytes.h.
#include <bit>

namespace tmsg {

inline constexpr bool kHostBigEndian = std::endian::native == std::endian::big;

inline void ReverseBytes(unsigned char* p, int width) {
  for (int i = 0, j = width - 1; i < j; ++i, --j) {
    const unsigned char t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

}  // namespace tmsg
