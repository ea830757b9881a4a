/*
 * One column table drives the reply: EntitiesReply writes it out as the dictionary and lays the
 * rows to the same offsets, and Hex turns either buffer into text. The row code repeats the
 * table's offsets as plain numbers, so a column that moves or changes size has to change in both
 * places and in kEntityRowLength.
 */
#pragma once
// The "List Entities" reply that the test agent answers in the console's benchmarks: its
// dictionary (300) and a result (320) of n rows, each row's QOR and entity name given by the
// caller; hex text as the test agent's scripted answers take it.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tsl/bytes.h"

namespace bench {

struct EntityCol {
  const char* name;
  int32_t type, size, offset;
};
inline constexpr EntityCol kEntityCols[] = {
    {"QOR", 11, 32, 0},          {"EntityID", 11, 32, 32},      {"Type", 3, 4, 64},     {"Version", 11, 16, 68},
    {"ConnectString", 11, 32, 84}, {"PublicUser", 11, 16, 116}, {"Attributes", 11, 32, 132}, {"KeepAlive", 3, 4, 164},
    {"StdRule", 3, 4, 168},      {"StdStore", 3, 4, 172}};
inline constexpr int32_t kEntityRowLength = 176;

// Two digits per byte, high half first: 0x4F becomes "4F".
inline std::string Hex(const std::vector<unsigned char>& d) {
  static const char k[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(d.size() * 2);
  for (const unsigned char c : d) {
    s += k[c >> 4];
    s += k[c & 15];
  }
  return s;
}

inline void EntitiesReply(long n, const std::function<std::string(long)>& qorOf,
                          const std::function<std::string(long)>& idOf, std::vector<unsigned char>* dict,
                          std::vector<unsigned char>* result) {
  const size_t cols = sizeof kEntityCols / sizeof kEntityCols[0];
  // A 36-byte head and 128 bytes per column, 1316 for the ten here; zero filling also terminates
  // the names copied in below.
  dict->assign(36 + 128 * cols, 0);
  tsl::Store32(dict->data(), 0, static_cast<int32_t>(cols));
  for (size_t i = 0; i < cols; ++i) {
    unsigned char* rec = dict->data() + 36 + 128 * i;
    tsl::Store32(rec, 0, kEntityCols[i].type);
    tsl::Store32(rec, 12, kEntityCols[i].size);
    tsl::Store32(rec, 28, kEntityCols[i].offset);
    tsl::Store32(rec, 32, 1);
    std::memcpy(rec + 36, kEntityCols[i].name, std::strlen(kEntityCols[i].name));
  }
  // Two rows take 8 + 20 + 2 * 176 = 380 bytes.
  result->assign(8 + 20 + static_cast<size_t>(n) * kEntityRowLength, 0);
  tsl::Store32(result->data(), 0, 1);
  unsigned char* b = result->data() + 8;
  tsl::Store32(b, 0, 1);
  tsl::Store32(b, 4, static_cast<int32_t>(n));
  tsl::Store32(b, 8, kEntityRowLength);
  for (long r = 0; r < n; ++r) {
    unsigned char* row = b + 20 + static_cast<size_t>(r) * kEntityRowLength;
    const std::string qor = qorOf(r), id = idOf(r);
    // At most 31 of the 32 bytes are copied, so a longer name is cut and the zero from assign
    // still ends it.
    std::memcpy(row, qor.data(), std::min<size_t>(qor.size(), 31));
    std::memcpy(row + 32, id.data(), std::min<size_t>(id.size(), 31));
    // Types run 1 to 7 and start again: row 6 has 7, row 7 has 1.
    tsl::Store32(row, 64, 1 + static_cast<int32_t>(r % 7));
    std::memcpy(row + 68, "8.1.7", 5);
    std::memcpy(row + 84, "host:1521", 9);
    std::memcpy(row + 116, "public", 6);
    std::memcpy(row + 132, "SITE=EAST", 9);
    tsl::Store32(row, 164, 30);
    tsl::Store32(row, 168, static_cast<int32_t>(r & 1));
    tsl::Store32(row, 172, 0);
  }
}

}  // namespace bench
