#pragma once
// The host's fixed file systems: its mounts less pseudo, RAM, network and removable ones,
// with their sizes from statvfs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vzk::sysinfo {

struct MountEntry {
  std::string mountPoint;  // unescaped ("\040" is a blank)
  std::string mountRoot;   // the folder of the file system mounted there ("/" for all of it)
  std::string fsType;
  std::string source;
  uint32_t major = 0;
  uint32_t minor = 0;
};

// Parses the text of /proc/self/mountinfo; malformed lines are skipped.
void ParseMountInfo(std::string_view text, std::vector<MountEntry>& out);

// A file-system type that keeps no data of its own on a disk of this host (proc, sysfs,
// tmpfs, nfs, cifs …).
bool IsPseudoRamOrNetworkType(std::string_view fsType);

// The fixed file systems in the order of the mount table: none of the types above, none
// on a removable block device, none reporting a size of 0, no mount hidden under a later
// one on the same folder, and one mount per device: of several, the one df shows (one on
// a named device node, else the shorter mount point unless it shows a folder further
// down the device). 0, or the errno of the mount table.
int ListFixedFileSystems(std::string_view root, std::vector<MountEntry>& out);

struct FsUsage {
  uint64_t totalBytes = 0;  // f_blocks × f_frsize
  uint64_t freeBytes = 0;   // f_bfree × f_frsize: free blocks, the reserved ones included
};

// statvfs of the mount point below root; 0 or the errno.
int ReadFsUsage(std::string_view root, const std::string& mountPoint, FsUsage& out);

}  // namespace vzk::sysinfo
