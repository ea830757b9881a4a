#pragma once
// Processor times from /proc/stat.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vzk::sysinfo {

// One "cpuN" line, in the kernel's clock ticks (USER_HZ).
struct CpuTimes {
  int32_t number = 0;  // N of "cpuN": the kernel's processor number
  uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
};

// The online processors in the order of the file. 0, or the errno (ENODATA when the file
// holds no processor line).
int ReadCpuTimes(std::string_view root, std::vector<CpuTimes>& out);

// Parses the text of /proc/stat (exposed for tests).
int ParseCpuTimes(std::string_view text, std::vector<CpuTimes>& out);

// USER_HZ, the unit of /proc/stat and of the CPU times of /proc/<pid>/stat.
long ClockTicksPerSecond();

// Ticks of USER_HZ as ticks of 100 ns.
double ToTicks100ns(uint64_t userHzTicks);

}  // namespace vzk::sysinfo
