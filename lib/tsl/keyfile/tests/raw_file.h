#pragma once
// Reading and patching a keyed file's bytes behind the engine's back, for tests that
// damage files on purpose or look at what landed on the disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tsl/bytes.h"

namespace kftest {

// A counter of this process's input and output so far ("rchar": bytes read through
// read-like system calls, "wchar": written), from /proc/self/io; -1 when unknown.
inline long long ProcessIo(const std::string& field) {
  FILE* f = std::fopen("/proc/self/io", "r");
  long long v = -1;
  char line[128];
  const std::string want = field + ": %lld";
  while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, want.c_str(), &v) == 1) break;
  if (f != nullptr) std::fclose(f);
  return v;
}

constexpr int kNode = 16384;
constexpr long NodeOff(int n) { return 1024L + long(n) * kNode; }

inline std::vector<uint8_t> ReadAt(const std::string& path, long off, size_t n) {
  std::vector<uint8_t> b(n);
  int fd = open(path.c_str(), O_RDONLY);
  EXPECT_EQ(pread(fd, b.data(), n, off), ssize_t(n));
  close(fd);
  return b;
}

inline void WriteAt(const std::string& path, long off, const std::vector<uint8_t>& b) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, b.data(), b.size(), off), ssize_t(b.size()));
  close(fd);
}

// Little-endian fields of a byte image.
inline int32_t Word(const std::vector<uint8_t>& b, size_t off) { return tsl::LoadLE32(b.data(), off); }
inline void PutWord(std::vector<uint8_t>& b, size_t off, int32_t v) { tsl::StoreLE32(b.data(), off, v); }
inline int Half(const std::vector<uint8_t>& b, size_t off) { return int16_t(b[off] | b[off + 1] << 8); }

}  // namespace kftest
