#pragma once
// Physical disks: the whole devices of /sys/block that stand on hardware, with their
// completed reads and writes from /proc/diskstats.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vzk::sysinfo {

struct DiskCounters {
  std::string name;    // as the kernel names the device ("sda", "nvme0n1")
  uint64_t reads = 0;  // reads completed
  uint64_t writes = 0; // writes completed
};

// The names of the physical disks, sorted: entries of /sys/block with a "device" link,
// less loop, ram, zram, device-mapper and software-RAID devices. 0, or the errno of the
// folder.
int ListPhysicalDisks(std::string_view root, std::vector<std::string>& names);

// The counters of the named disks, in the order of names; a disk missing from the file
// is left out. 0, or the errno of /proc/diskstats.
int ReadDiskCounters(std::string_view root, const std::vector<std::string>& names,
                     std::vector<DiskCounters>& out);
int ParseDiskCounters(std::string_view text, const std::vector<std::string>& names,
                      std::vector<DiskCounters>& out);

}  // namespace vzk::sysinfo
