#include "vzk/sysinfo/filesystems.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "text_scan.h"
#include "vzk/sysinfo/root.h"

namespace vzk::sysinfo {
namespace {

using detail::Lines;
using detail::NextWord;
using detail::ToU64;

// mountinfo escapes blank, tab, line end and backslash as "\ooo".
std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool TrimmedEquals(const std::string& text, std::string_view word) {
  std::string_view t(text);
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.remove_suffix(1);
  return t == word;
}

// A mount whose block device the kernel marks removable (the disk's flag for a partition).
bool OnRemovableDevice(std::string_view root, const MountEntry& m) {
  if (m.major == 0) return false;  // no block device behind it
  const std::string dev = UnderRoot(root, "/sys/dev/block/" + std::to_string(m.major) + ":" + std::to_string(m.minor));
  std::string text;
  const bool partition = ReadTextFile(dev + "/partition", text) == 0;
  if (ReadTextFile(dev + (partition ? "/../removable" : "/removable"), text) != 0) return false;
  return TrimmedEquals(text, "1");
}

// Which of two mounts of one device to keep: the one on a named device node, then the one
// nearer the root of the mount tree unless it shows a folder further down the device.
bool Replaces(const MountEntry& seen, const MountEntry& next) {
  const bool nextNamed = next.source.find('/') != std::string::npos;
  const bool seenNamed = seen.source.find('/') != std::string::npos;
  if (nextNamed && !seenNamed) return true;
  if (seenNamed && !nextNamed) return false;
  const bool nearer = seen.mountPoint.size() > next.mountPoint.size();
  const bool deeperSource = seen.mountRoot.size() < next.mountRoot.size();
  return nearer && !deeperSource;
}

}  // namespace

void ParseMountInfo(std::string_view text, std::vector<MountEntry>& out) {
  out.clear();
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    size_t i = 0;
    NextWord(line, i);  // mount id
    NextWord(line, i);  // parent id
    const std::string_view dev = NextWord(line, i);
    const std::string_view root = NextWord(line, i);
    const std::string_view point = NextWord(line, i);
    NextWord(line, i);  // mount options
    // Optional fields run up to a lone "-".
    std::string_view w;
    do {
      w = NextWord(line, i);
    } while (!w.empty() && w != "-");
    if (w.empty()) continue;
    const std::string_view type = NextWord(line, i);
    const std::string_view source = NextWord(line, i);
    const size_t colon = dev.find(':');
    uint64_t major = 0, minor = 0;
    if (type.empty() || point.empty() || colon == std::string_view::npos || !ToU64(dev.substr(0, colon), major) ||
        !ToU64(dev.substr(colon + 1), minor) || major > UINT32_MAX || minor > UINT32_MAX)
      continue;
    MountEntry m;
    m.mountPoint = Unescape(point);
    m.mountRoot = Unescape(root);
    m.fsType = Unescape(type);
    m.source = Unescape(source);
    m.major = static_cast<uint32_t>(major);
    m.minor = static_cast<uint32_t>(minor);
    out.push_back(std::move(m));
  }
}

bool IsPseudoRamOrNetworkType(std::string_view t) {
  static constexpr std::array<std::string_view, 52> kTypes = {
      // kernel views and interfaces
      "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs", "securityfs", "pstore",
      "bpf", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nfsd",
      "nsfs", "selinuxfs", "smackfs", "devfs", "usbfs", "kernfs", "fuse.portal", "fuse.lxcfs",
      "fuse.gvfsd-fuse", "ignore",
      // memory
      "tmpfs", "devtmpfs", "ramfs", "rootfs",
      // other hosts
      "nfs", "nfs4", "cifs", "smbfs", "smb3", "ncpfs", "afs", "ceph", "glusterfs", "fuse.glusterfs", "fuse.sshfs",
      "sshfs", "9p", "lustre", "davfs", "fuse.davfs2", "fuse.s3fs", "fuse.rclone", "coda"};
  return std::find(kTypes.begin(), kTypes.end(), t) != kTypes.end();
}

int ListFixedFileSystems(std::string_view root, std::vector<MountEntry>& out) {
  out.clear();
  std::string text;
  if (const int err = ReadTextFile(UnderRoot(root, "/proc/self/mountinfo"), text); err != 0) return err;
  std::vector<MountEntry> all;
  ParseMountInfo(text, all);

  std::vector<MountEntry> kept;
  for (size_t k = 0; k < all.size(); ++k) {
    const MountEntry& m = all[k];
    // A later mount on the same folder hides this one.
    const bool hidden = std::any_of(all.begin() + static_cast<long>(k) + 1, all.end(),
                                    [&](const MountEntry& later) { return later.mountPoint == m.mountPoint; });
    if (hidden || IsPseudoRamOrNetworkType(m.fsType)) continue;
    // host:/path and //host/share name file systems of other hosts, whatever their type.
    if ((m.source.find(':') != std::string::npos && m.source[0] != '/') || m.source.rfind("//", 0) == 0) continue;
    if (OnRemovableDevice(root, m)) continue;
    FsUsage u;
    if (ReadFsUsage(root, m.mountPoint, u) == 0 && u.totalBytes == 0) continue;
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const MountEntry& s) {
      return s.major == m.major && s.minor == m.minor;
    });
    if (same == kept.end()) {
      kept.push_back(m);
    } else if (Replaces(*same, m)) {
      *same = m;
    }
  }
  out = std::move(kept);
  return 0;
}

int ReadFsUsage(std::string_view root, const std::string& mountPoint, FsUsage& out) {
  out = FsUsage{};
  struct statvfs v {};
  const std::string path = UnderRoot(root, mountPoint);
  if (::statvfs(path.empty() ? "/" : path.c_str(), &v) != 0) return errno;
  const uint64_t unit = v.f_frsize != 0 ? v.f_frsize : v.f_bsize;
  out.totalBytes = static_cast<uint64_t>(v.f_blocks) * unit;
  out.freeBytes = static_cast<uint64_t>(v.f_bfree) * unit;
  return 0;
}

}  // namespace vzk::sysinfo
