#include "vzk/sysinfo/disks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text_scan.h"
#include "vzk/sysinfo/root.h"

namespace vzk::sysinfo {
namespace {

using detail::Lines;
using detail::NextWord;
using detail::ToU64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool PrefixThenDigit(std::string_view name, std::string_view prefix) {
  return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix && IsDigit(name[prefix.size()]);
}

// Block devices that stand on memory, files or other block devices, not on a disk.
bool IsVirtualDevice(std::string_view name) {
  return PrefixThenDigit(name, "loop") || PrefixThenDigit(name, "ram") || PrefixThenDigit(name, "zram") ||
         name.substr(0, 3) == "dm-" || PrefixThenDigit(name, "md") || name.substr(0, 3) == "md_";
}

}  // namespace

int ListPhysicalDisks(std::string_view root, std::vector<std::string>& names) {
  names.clear();
  const std::string path = UnderRoot(root, "/sys/block");
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.empty() || name[0] == '.' || IsVirtualDevice(name)) continue;
    // Only devices backed by hardware (or a hypervisor's disk) have a device link.
    const std::string link = std::string(name) + "/device";
    struct stat st {};
    if (::fstatat(fd, link.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return 0;
}

int ParseDiskCounters(std::string_view text, const std::vector<std::string>& names,
                      std::vector<DiskCounters>& out) {
  out.clear();
  std::vector<DiskCounters> found(names.size());
  std::vector<bool> seen(names.size(), false);
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    size_t i = 0;
    NextWord(line, i);  // major
    NextWord(line, i);  // minor
    const std::string_view name = NextWord(line, i);
    const auto it = std::find(names.begin(), names.end(), name);
    if (name.empty() || it == names.end()) continue;
    // reads completed, reads merged, sectors read, ms reading, writes completed
    uint64_t f[5] = {};
    bool ok = true;
    for (auto& v : f) ok = ok && ToU64(NextWord(line, i), v);
    if (!ok) continue;
    const size_t k = static_cast<size_t>(it - names.begin());
    found[k] = DiskCounters{std::string(name), f[0], f[4]};
    seen[k] = true;
  }
  for (size_t k = 0; k < names.size(); ++k)
    if (seen[k]) out.push_back(std::move(found[k]));
  return 0;
}

int ReadDiskCounters(std::string_view root, const std::vector<std::string>& names,
                     std::vector<DiskCounters>& out) {
  out.clear();
  std::string text;
  if (const int err = ReadTextFile(UnderRoot(root, "/proc/diskstats"), text); err != 0) return err;
  return ParseDiskCounters(text, names, out);
}

}  // namespace vzk::sysinfo
