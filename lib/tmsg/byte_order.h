#pragma once
// Explicit 32-bit loads and stores at byte offsets, in a named byte order.
#include <bit>
#include <cstdint>
#include <cstring>

namespace tmsg {

inline constexpr bool kHostBigEndian = std::endian::native == std::endian::big;

inline uint32_t LoadBE32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline uint32_t LoadLE32(const unsigned char* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}
inline void StoreBE32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}
inline void StoreLE32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
// A word in the given order (bigEndian true: big-endian).
inline int32_t LoadI32(const unsigned char* p, bool bigEndian) {
  return static_cast<int32_t>(bigEndian ? LoadBE32(p) : LoadLE32(p));
}
inline int32_t LoadHost32(const unsigned char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StoreHost32(unsigned char* p, int32_t v) { std::memcpy(p, &v, 4); }

inline void ReverseBytes(unsigned char* p, int width) {
  for (int i = 0, j = width - 1; i < j; ++i, --j) {
    const unsigned char t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

}  // namespace tmsg
