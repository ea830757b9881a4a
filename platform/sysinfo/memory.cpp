#include "vzk/sysinfo/memory.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "text_scan.h"
#include "vzk/sysinfo/root.h"

namespace vzk::sysinfo {

using detail::Lines;
using detail::NextWord;
using detail::ToU64;

int ParseMemory(std::string_view text, MemoryInfo& out) {
  out = MemoryInfo{};
  bool total = false, available = false;
  uint64_t memFree = 0;
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, colon);
    size_t i = colon + 1;
    uint64_t kb = 0;
    if (!ToU64(NextWord(line, i), kb)) continue;
    // Values are in kB (the unit word follows); a value past 2^54 kB cannot be real.
    if (kb > (UINT64_MAX >> 10)) continue;
    const uint64_t bytes = kb << 10;
    if (key == "MemTotal") {
      out.totalBytes = bytes;
      total = true;
    } else if (key == "MemAvailable") {
      out.availableBytes = bytes;
      available = true;
    } else if (key == "MemFree") {
      memFree = bytes;
    } else if (key == "SwapTotal") {
      out.swapTotalBytes = bytes;
    } else if (key == "SwapFree") {
      out.swapFreeBytes = bytes;
    }
  }
  if (!available) out.availableBytes = memFree;
  return total ? 0 : ENODATA;
}

int ReadMemory(std::string_view root, MemoryInfo& out) {
  std::string text;
  out = MemoryInfo{};
  if (const int err = ReadTextFile(UnderRoot(root, "/proc/meminfo"), text); err != 0) return err;
  return ParseMemory(text, out);
}

long PageSize() {
  static const long size = [] {
    const long v = sysconf(_SC_PAGESIZE);
    return v > 0 ? v : 4096;
  }();
  return size;
}

}  // namespace vzk::sysinfo
