#include "vzk/sysinfo/cpu.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "text_scan.h"
#include "vzk/sysinfo/root.h"

namespace vzk::sysinfo {

using detail::Lines;
using detail::NextWord;
using detail::ToU64;

int ParseCpuTimes(std::string_view text, std::vector<CpuTimes>& out) {
  out.clear();
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    // "cpu" alone is the sum over all processors; "cpuN" is one of them.
    if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9') continue;
    size_t i = 3;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    uint64_t number = 0;
    if (!ToU64(line.substr(3, i - 3), number) || number > INT32_MAX) continue;
    CpuTimes t;
    t.number = static_cast<int32_t>(number);
    uint64_t* fields[] = {&t.user, &t.nice, &t.system, &t.idle, &t.iowait, &t.irq, &t.softirq, &t.steal};
    // Older kernels end the line early: the missing fields stay 0.
    for (uint64_t* f : fields) {
      const std::string_view w = NextWord(line, i);
      if (w.empty() || !ToU64(w, *f)) break;
    }
    out.push_back(t);
  }
  return out.empty() ? ENODATA : 0;
}

int ReadCpuTimes(std::string_view root, std::vector<CpuTimes>& out) {
  std::string text;
  out.clear();
  if (const int err = ReadTextFile(UnderRoot(root, "/proc/stat"), text); err != 0) return err;
  return ParseCpuTimes(text, out);
}

long ClockTicksPerSecond() {
  static const long hz = [] {
    const long v = sysconf(_SC_CLK_TCK);
    return v > 0 ? v : 100;
  }();
  return hz;
}

double ToTicks100ns(uint64_t userHzTicks) {
  return static_cast<double>(userHzTicks) * (10000000.0 / static_cast<double>(ClockTicksPerSecond()));
}

}  // namespace vzk::sysinfo
