#pragma once
// 32-bit words at byte offsets of a buffer, read and written byte by byte, so that they need
// no alignment: in this host's order (that of the system's own records and messages), or
// little- or big-endian whatever the host.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tsl {

inline int32_t Load32(const void* base, size_t offset = 0) {
  int32_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, 4);
  return v;
}
inline void Store32(void* base, size_t offset, int32_t v) {
  std::memcpy(static_cast<unsigned char*>(base) + offset, &v, 4);
}

inline int32_t LoadLE32(const void* base, size_t offset = 0) {
  const unsigned char* p = static_cast<const unsigned char*>(base) + offset;
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
inline void StoreLE32(void* base, size_t offset, int32_t v) {
  unsigned char* p = static_cast<unsigned char*>(base) + offset;
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
  p[3] = static_cast<unsigned char>(u >> 24);
}

inline int32_t LoadBE32(const void* base, size_t offset = 0) {
  const unsigned char* p = static_cast<const unsigned char*>(base) + offset;
  return static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]});
}
inline void StoreBE32(void* base, size_t offset, int32_t v) {
  unsigned char* p = static_cast<unsigned char*>(base) + offset;
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<unsigned char>(u >> 24);
  p[1] = static_cast<unsigned char>(u >> 16);
  p[2] = static_cast<unsigned char>(u >> 8);
  p[3] = static_cast<unsigned char>(u);
}

// A word in the order a message's header names (bigEndian true: big-endian).
inline int32_t LoadOrdered32(const void* base, size_t offset, bool bigEndian) {
  return bigEndian ? LoadBE32(base, offset) : LoadLE32(base, offset);
}

}  // namespace tsl
