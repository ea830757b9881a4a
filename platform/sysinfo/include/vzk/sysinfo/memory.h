#pragma once
// Memory and swap from /proc/meminfo.
#include <cstdint>
#include <string_view>

namespace vzk::sysinfo {

struct MemoryInfo {
  uint64_t totalBytes = 0;      // MemTotal
  uint64_t availableBytes = 0;  // MemAvailable (MemFree on kernels without it)
  uint64_t swapTotalBytes = 0;  // SwapTotal: all swap areas together
  uint64_t swapFreeBytes = 0;   // SwapFree
};

// 0, or the errno (ENODATA when MemTotal is missing).
int ReadMemory(std::string_view root, MemoryInfo& out);
int ParseMemory(std::string_view text, MemoryInfo& out);

// The size of a memory page in bytes.
long PageSize();

}  // namespace vzk::sysinfo
