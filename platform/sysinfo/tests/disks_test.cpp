// Physical disks: which block devices count, and their counters against /proc/diskstats
// around a stress-ng disk run.
#include "vzk/sysinfo/disks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "testkit/host_tools.h"
#include "testkit/proc_tree.h"

namespace {

using vzk::sysinfo::DiskCounters;

// A device link alone is not enough: zram0, md0, dm-0, loop3 and ram1 have one here and are still
// left out, while mdx stays, as no number follows its md.
TEST(DiskTree, WholeHardwareDevicesOnly) {
  testkit::ProcTree tree;
  // Devices with a device link stand on hardware; the rest are the kernel's own.
  for (const char* name : {"sda", "nvme0n1", "vdb", "zram0", "md0", "dm-0", "loop3", "ram1", "mdx"}) {
    tree.MakeDir(std::string("sys/devices/") + name);
    // Relative, so that it resolves inside the tree: from sys/block/sda, ../../devices/sda is
    // sys/devices/sda.
    tree.Symlink(std::string("../../devices/") + name, std::string("sys/block/") + name + "/device");
  }
  tree.MakeDir("sys/block/loop0");
  tree.MakeDir("sys/block/nbd0");
  // sda1 has counters of its own, so a row must match the whole name: sda has 100 reads, not 90.
  // The nvme0n1 row has the shorter form of 11 counters, sda's has 17.
  tree.Write("proc/diskstats",
             "   8       0 sda 100 5 800 10 200 3 1600 20 0 30 40 0 0 0 0 0 0\n"
             "   8       1 sda1 90 5 700 10 190 3 1500 20 0 30 40 0 0 0 0 0 0\n"
             " 259       0 nvme0n1 7 0 56 1 9 0 72 1 0 2 2\n"
             "   7       0 loop0 1 0 8 0 0 0 0 0 0 0 0\n"
             " 252       0 zram0 4 0 32 0 4 0 32 0 0 0 0\n");
  std::vector<std::string> names;
  ASSERT_EQ(vzk::sysinfo::ListPhysicalDisks(tree.root(), names), 0);
  // Sorted by name, not in the order the folders were made.
  EXPECT_EQ(names, (std::vector<std::string>{"mdx", "nvme0n1", "sda", "vdb"}));

  std::vector<DiskCounters> got;
  ASSERT_EQ(vzk::sysinfo::ReadDiskCounters(tree.root(), names, got), 0);
  // vdb and mdx have no line in the file and are left out.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "nvme0n1");
  EXPECT_EQ(got[0].reads, 7u);
  EXPECT_EQ(got[0].writes, 9u);
  EXPECT_EQ(got[1].name, "sda");
  EXPECT_EQ(got[1].reads, 100u);
  EXPECT_EQ(got[1].writes, 200u);

  EXPECT_EQ(vzk::sysinfo::ListPhysicalDisks("/nonexistent-root", names), ENOENT);
  EXPECT_EQ(vzk::sysinfo::ReadDiskCounters("/nonexistent-root", names, got), ENOENT);
}

std::map<std::string, std::pair<uint64_t, uint64_t>> DiskStats() {
  std::map<std::string, std::pair<uint64_t, uint64_t>> out;
  for (const std::string& line : testkit::SplitLines(testkit::ReadWholeFile("/proc/diskstats"))) {
    const auto w = testkit::SplitWords(line);
    // Word 2 is the name, word 3 the reads completed and word 7 the writes completed, hence at
    // least 8 words.
    if (w.size() >= 8) out[w[2]] = {std::stoull(w[3]), std::stoull(w[7])};
  }
  return out;
}

TEST(DiskLive, CountersLieBetweenTheKernelsReadingsAroundADiskRun) {
  std::vector<std::string> names;
  ASSERT_EQ(vzk::sysinfo::ListPhysicalDisks("", names), 0);
  ASSERT_FALSE(names.empty()) << "this host shows no physical disk";
  for (const std::string& n : names) {
    struct stat st {};
    EXPECT_EQ(lstat(("/sys/block/" + n + "/device").c_str(), &st), 0) << n;
    EXPECT_NE(n.rfind("loop", 0), 0u) << n;
  }

  // The counters only grow, so a reading taken between two of the kernel's own must lie between
  // them, however busy the disk is with other work. No slack is needed.
  auto bracket = [&](std::vector<DiskCounters>& ours) {
    const auto a = DiskStats();
    EXPECT_EQ(vzk::sysinfo::ReadDiskCounters("", names, ours), 0);
    const auto b = DiskStats();
    EXPECT_EQ(ours.size(), names.size());
    for (const DiskCounters& d : ours) {
      SCOPED_TRACE(d.name);
      // at throws for a disk without a row in /proc/diskstats, which fails the test.
      EXPECT_LE(a.at(d.name).first, d.reads);
      EXPECT_LE(d.reads, b.at(d.name).first);
      EXPECT_LE(a.at(d.name).second, d.writes);
      EXPECT_LE(d.writes, b.at(d.name).second);
    }
  };
  std::vector<DiskCounters> before, after;
  bracket(before);
  // Synchronous writes in a folder of the build tree, which lies on a real disk.
  testkit::TempDir dir(VZK_TEST_BIN_DIR, "hdd");
  ASSERT_FALSE(dir.path().empty());
  const testkit::ToolRun run =
      testkit::RunTool({"stress-ng", "--hdd", "1", "--hdd-bytes", "4M", "--hdd-opts", "dsync", "--temp-path",
                        dir.path(), "--timeout", "2s", "--quiet"});
  ASSERT_EQ(run.exitCode, 0);
  bracket(after);
  // Summed over the disks, since the test does not know which of them holds the build tree.
  uint64_t w0 = 0, w1 = 0;
  for (const DiskCounters& d : before) w0 += d.writes;
  for (const DiskCounters& d : after) w1 += d.writes;
  EXPECT_GT(w1, w0 + 100) << "synchronous writes reach a physical disk";
}

}  // namespace
