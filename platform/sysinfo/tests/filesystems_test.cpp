// Fixed file systems: the mount table's forms, which mounts count, and the live list
// against df.
#include "vzk/sysinfo/filesystems.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testkit/host_tools.h"
#include "testkit/proc_tree.h"

namespace {

using vzk::sysinfo::MountEntry;

// Five lines give three entries: the garbage line and the one without the " - " separator are
// skipped, and the line after them still counts. The first line has two optional tags and the
// others none, so type and source must be found from the separator and not at a fixed column.
TEST(MountInfoParse, FieldsEscapesAndOptionalTags) {
  const char* text =
      "32 2 254:0 / / rw,relatime shared:1 master:2 - ext4 /dev/vda rw,discard\n"
      "40 32 8:17 /sub /media/my\\040disk ro - vfat /dev/sdb1 ro\n"
      "garbage line\n"
      "41 32 8:18 / /x rw\n"
      "42 32 0:45 / /srv/share rw - nfs4 host:/export rw\n";
  std::vector<MountEntry> got;
  vzk::sysinfo::ParseMountInfo(text, got);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].mountPoint, "/");
  EXPECT_EQ(got[0].fsType, "ext4");
  EXPECT_EQ(got[0].source, "/dev/vda");
  EXPECT_EQ(got[0].major, 254u);
  EXPECT_EQ(got[0].minor, 0u);
  // The kernel writes a blank in a path as \040, octal for 32, to keep the fields apart; the
  // parser turns it back.
  EXPECT_EQ(got[1].mountPoint, "/media/my disk");
  EXPECT_EQ(got[1].mountRoot, "/sub");
  EXPECT_EQ(got[1].minor, 17u);
  EXPECT_EQ(got[2].fsType, "nfs4");
  EXPECT_EQ(got[2].source, "host:/export");
}

// Mounts 2 to 6 are the kernel's own or in memory, 7 to 9 come from a server, 10 and 17 lie on
// removable devices, 11 shows 8:1 a second time, 12 is hidden by 13 on the same mount point, and
// 16 reports no blocks. That leaves 1, 13, 14 and 15, in table order.
TEST(FixedFileSystems, PseudoRamNetworkRemovableDuplicateHiddenAndEmptyAreLeftOut) {
  testkit::ProcTree tree;
  tree.Write("proc/self/mountinfo",
             "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
             "2 1 0:20 / /proc rw - proc proc rw\n"
             "3 1 0:21 / /sys rw - sysfs sysfs rw\n"
             "4 1 0:22 / /run rw - tmpfs tmpfs rw\n"
             "5 1 0:5 / /dev rw - devtmpfs udev rw\n"
             "6 1 0:23 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
             "7 1 0:40 / /net/home rw - nfs4 server:/home rw\n"
             "8 1 0:41 / /net/share rw - cifs //server/share rw\n"
             "9 1 0:42 / /net/odd rw - fuse.odd server:/odd rw\n"
             "10 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
             "11 1 8:1 /srv/data /data rw - ext4 /dev/sda1 rw\n"
             "12 1 8:2 / /mnt rw - ext4 /dev/sda2 rw\n"
             "13 1 8:3 / /mnt rw - xfs /dev/sda3 rw\n"
             "14 1 8:4 / /home/my\\040files rw - btrfs /dev/sda4 rw\n"
             "15 1 0:50 / /var/lib/overlay rw - overlay overlay rw\n"
             "16 1 8:5 / /empty rw - ext4 /dev/sda5 rw\n"
             "17 1 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n");
  // sda is a fixed disk, sdb a removable one; partitions take their disk's flag.
  tree.Write("sys/devices/sda/removable", "0\n");
  tree.Write("sys/devices/sdb/removable", "1\n");
  tree.Write("sys/devices/sr0/removable", "1\n");
  tree.Symlink("../../devices/sr0", "sys/dev/block/11:0");
  for (const char* part : {"sda/sda1", "sda/sda2", "sda/sda3", "sda/sda4", "sdb/sdb1"}) {
    // The partition file marks the folder as a partition. It has no removable file beside it, so
    // the flag must come from the folder above: sdb/sdb1 takes the 1 of sdb.
    tree.Write(std::string("sys/devices/") + part + "/partition", "1\n");
  }
  for (const auto& [dev, part] : std::map<std::string, std::string>{{"8:1", "sda/sda1"}, {"8:2", "sda/sda2"},
                                                                     {"8:3", "sda/sda3"}, {"8:4", "sda/sda4"},
                                                                     {"8:17", "sdb/sdb1"}}) {
    // As in sysfs, a mount's device number leads to the device's folder: 8:17 to
    // sys/devices/sdb/sdb1.
    tree.Symlink("../../devices/" + part, "sys/dev/block/" + dev);
  }
  // data, media/stick and media/cdrom exist as well, so a missing folder cannot be why their
  // mounts are left out.
  for (const char* dir : {"data", "mnt", "home/my files", "media/stick", "media/cdrom", "var/lib/overlay"}) {
    tree.MakeDir(dir);
  }
  // A mount whose file system reports no blocks at all (the live /proc stands in).
  tree.Symlink("/proc", "empty");

  std::vector<MountEntry> got;
  ASSERT_EQ(vzk::sysinfo::ListFixedFileSystems(tree.root(), got), 0);
  std::vector<std::string> points;
  for (const MountEntry& m : got) points.push_back(m.mountPoint + " " + m.fsType);
  EXPECT_EQ(points, (std::vector<std::string>{"/ ext4", "/mnt xfs", "/home/my files btrfs", "/var/lib/overlay overlay"}));

  EXPECT_EQ(vzk::sysinfo::ListFixedFileSystems("/nonexistent-root", got), ENOENT);
}

// One device mounted three times is listed once, under the mount df would show: a shorter
// mount point wins unless it shows a folder further down the device.
TEST(FixedFileSystems, OneDeviceMountedThriceIsListedOnce) {
  testkit::ProcTree tree;
  // Taken in table order, /etc/hosts beats the longer /var/lib/host; then /h is shorter than
  // /etc/hosts, and its /other is not further down than /docker/etc/hosts, so /h wins. The overlay
  // is a device of its own and stays.
  tree.Write("proc/self/mountinfo",
             "1 0 0:30 / / rw - overlay overlay rw\n"
             "2 1 8:1 /docker/etc/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"
             "3 1 8:1 / /var/lib/host rw - ext4 /dev/sda1 rw\n"
             "4 1 8:1 /other /h rw - ext4 /dev/sda1 rw\n");
  for (const char* dir : {"etc", "var/lib/host", "h"}) tree.MakeDir(dir);
  tree.Write("etc/hosts", "127.0.0.1 localhost\n");
  std::vector<MountEntry> got;
  ASSERT_EQ(vzk::sysinfo::ListFixedFileSystems(tree.root(), got), 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].mountPoint, "/");
  EXPECT_EQ(got[1].mountPoint, "/h");
}

// df -k -l, less the memory file systems that the probes leave out.
TEST(FixedFileSystemsLive, AgreeWithDf) {
  // The target comes last, since it may hold blanks.
  const std::vector<std::string> df = {"df", "-k", "-l", "--output=fstype,size,used,target"};
  const testkit::ToolRun before = testkit::RunTool(df);
  std::vector<MountEntry> ours;
  ASSERT_EQ(vzk::sysinfo::ListFixedFileSystems("", ours), 0);
  std::map<std::string, vzk::sysinfo::FsUsage> usage;
  for (const MountEntry& m : ours) ASSERT_EQ(vzk::sysinfo::ReadFsUsage("", m.mountPoint, usage[m.mountPoint]), 0);
  const testkit::ToolRun after = testkit::RunTool(df);
  ASSERT_EQ(before.exitCode, 0);
  ASSERT_EQ(after.exitCode, 0);

  struct Row {
    std::string type;
    double sizeK, usedK;
  };
  auto rows = [](const std::string& out) {
    std::map<std::string, Row> r;
    const auto lines = testkit::SplitLines(out);
    for (size_t i = 1; i < lines.size(); ++i) {
      const auto w = testkit::SplitWords(lines[i]);
      if (w.size() < 4 || w[0] == "tmpfs" || w[0] == "devtmpfs" || w[0] == "ramfs") continue;
      std::string target = w[3];
      // A target such as "/home/my files" was split into two words, which are joined again here.
      for (size_t k = 4; k < w.size(); ++k) target += " " + w[k];
      r[target] = Row{w[0], std::stod(w[1]), std::stod(w[2])};
    }
    return r;
  };
  const auto r0 = rows(before.out), r1 = rows(after.out);
  std::map<std::string, std::string> dfTypes, ourTypes;
  for (const auto& [t, row] : r0) dfTypes[t] = row.type;
  for (const MountEntry& m : ours) ourTypes[m.mountPoint] = m.fsType;
  // Equal maps: neither side may have a mount point that the other lacks, nor another type for it.
  EXPECT_EQ(ourTypes, dfTypes) << before.out;

  for (const MountEntry& m : ours) {
    // A mount may come or go between the readings, and at would throw for one that df did not
    // list.
    if (r0.count(m.mountPoint) == 0 || r1.count(m.mountPoint) == 0) continue;
    SCOPED_TRACE(m.mountPoint);
    const Row& a = r0.at(m.mountPoint);
    const Row& b = r1.at(m.mountPoint);
    const double sizeK = static_cast<double>(usage[m.mountPoint].totalBytes) / 1024;
    const double usedK =
        static_cast<double>(usage[m.mountPoint].totalBytes - usage[m.mountPoint].freeBytes) / 1024;
    // The extra 1 covers df's rounding to whole KiB on a tiny file system.
    EXPECT_NEAR(sizeK, a.sizeK, 0.01 * a.sizeK + 1);
    // Other work on this machine writes and removes files between the readings.
    const double slack = 0.02 * a.sizeK + 1024;
    // Use may fall as well as rise between the two df runs, hence min and max. For a size of 10
    // GiB the slack is about 206 MiB.
    EXPECT_GE(usedK, std::min(a.usedK, b.usedK) - slack);
    EXPECT_LE(usedK, std::max(a.usedK, b.usedK) + slack);
  }
}

}  // namespace
