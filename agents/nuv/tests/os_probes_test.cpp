// The host probes' snapshots: figures of a captured tree worked out by hand, and a live
// snapshot against the host's tools.
#include "nuv/os_probes.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "testkit/host_tools.h"
#include "testkit/proc_tree.h"
#include "tsl/status.h"
#include "vzk/os/host.h"
#include "vzk/sysinfo/cpu.h"
#include "vzk/sysinfo/memory.h"

namespace {

struct Snap {
  TNUV_OSSNAPSHOT* s = nullptr;
  ~Snap() { TNUV_OSFreeSnapshot(s); }
  TNUV_OSSNAPSHOT* operator->() const { return s; }
};
struct Ctx {
  TNUV_OSCONTEXT* c = nullptr;
  ~Ctx() { TNUV_OSClose(c); }
};

std::string HostName() {
  std::string h;
  vzk::os::HostName(h);
  return h;
}

// USER_HZ ticks as ticks of 100 ns.
double T(double userHz) { return userHz * 1e7 / static_cast<double>(vzk::sysinfo::ClockTicksPerSecond()); }

class CapturedHost : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    tree.WriteCpuStat({{0, 100, 10, 20, 500, 7, 1, 2, 3}, {2, 50, 0, 10, 600, 1, 0, 0, 0}});
    tree.Write("proc/meminfo",
               "MemTotal:       8000000 kB\nMemFree:        1000000 kB\nMemAvailable:   6000000 kB\n"
               "SwapTotal:            0 kB\nSwapFree:             0 kB\n");
    tree.AddProcess(1, "init", 0, 300, 200, 2500, std::string("/sbin/init\0", 11));
    tree.AddProcess(2, "kthreadd", 0, 0, 5, 0, "");
    tree.AddProcess(300, "odd ) name (x", 1, 1000, 500, 10, std::string("odd\0--flag\0", 11));
    tree.MakeDir("sys/devices/sda");
    tree.Symlink("../../devices/sda", "sys/block/sda/device");
    tree.MakeDir("sys/block/loop0");
    tree.Write("proc/diskstats", "   8 0 sda 1000 0 0 0 2000 0 0 0 0 0 0\n   7 0 loop0 5 0 0 0 5 0 0 0 0 0 0\n");
    tree.Write("proc/self/mountinfo", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:4 / /proc rw - proc proc rw\n");
  }
  testkit::ProcTree tree;
};

TEST_F(CapturedHost, FiguresOfOneSnapshot) {
  Ctx ctx;
  ASSERT_EQ(TNUV_OSOpenAt(tree.root().c_str(), &ctx.c), 0);
  // Processor 0 moves on; the kernel lets its iowait step back. Processor 2 stays.
  tree.WriteCpuStat({{0, 150, 20, 30, 600, 5, 2, 4, 4}, {2, 50, 0, 10, 600, 1, 0, 0, 0}});
  tree.Remove("proc/2");  // a process that ended since the last look
  // A process of a user id that the name service does not know.
  ASSERT_EQ(chown((tree.root() + "/proc/300/stat").c_str(), 54321, 54321), 0);
  Snap s;
  ASSERT_EQ(TNUV_OSSnapshot(ctx.c, &s.s), 0);

  EXPECT_EQ(s->ticksPerSecond, 1e7);
  EXPECT_EQ(s->pageSize, static_cast<double>(sysconf(_SC_PAGESIZE)));
  const double pages = std::floor(8000000.0 * 1024 / s->pageSize);
  EXPECT_EQ(s->memoryCapacity, pages * s->pageSize);
  EXPECT_EQ(s->memoryUsage, pages * s->pageSize - 6000000.0 * 1024);
  EXPECT_EQ(s->swapCapacity, 0);
  EXPECT_EQ(s->swapUsage, 0);

  ASSERT_EQ(s->processorCount, 2);
  ASSERT_EQ(s->processors.size(), 2u);
  EXPECT_EQ(s->processors[0].number, 0);
  EXPECT_DOUBLE_EQ(s->processors[0].userTicks, T(60));      // user + nice
  EXPECT_DOUBLE_EQ(s->processors[0].systemTicks, T(14));    // system + irq + softirq + steal
  EXPECT_DOUBLE_EQ(s->processors[0].idleTicks, T(100));
  EXPECT_DOUBLE_EQ(s->processors[0].waitIOTicks, 0);        // stepped back
  EXPECT_EQ(s->processors[1].number, 2);
  EXPECT_EQ(s->processors[1].userTicks, 0);
  EXPECT_DOUBLE_EQ(s->userTicks, T(60));
  EXPECT_DOUBLE_EQ(s->systemTicks, T(14));
  EXPECT_DOUBLE_EQ(s->idleTicks, T(100));

  ASSERT_EQ(s->processCount, 2);
  std::map<int, TNUV_OSPROCESSNODE> byPid;
  for (const auto& p : s->processes) byPid[p.pid] = p;
  const std::string user = (HostName().substr(0, 63) + "\\\\root").substr(0, 63);
  EXPECT_EQ(std::string(byPid[1].user), user);
  EXPECT_EQ(std::string(byPid[1].command), "/sbin/init");
  EXPECT_DOUBLE_EQ(byPid[1].cpuTicks, T(500));
  EXPECT_EQ(byPid[1].workingSetPages, 2500);
  EXPECT_EQ(byPid[300].ppid, 1);
  EXPECT_EQ(std::string(byPid[300].user), (HostName().substr(0, 63) + "\\\\54321").substr(0, 63));
  EXPECT_EQ(std::string(byPid[300].command), "odd --flag");
  EXPECT_DOUBLE_EQ(byPid[300].cpuTicks, T(1500));

  ASSERT_EQ(s->diskCount, 1);
  EXPECT_STREQ(s->disks[0].name, "sda");
  EXPECT_EQ(s->disks[0].reads, 1000);
  EXPECT_EQ(s->disks[0].writes, 2000);
  EXPECT_EQ(s->diskReads, 1000);
  EXPECT_EQ(s->diskWrites, 2000);

  ASSERT_EQ(s->fileSystemCount, 1);
  EXPECT_STREQ(s->fileSystems[0].mountPoint, "/");
  EXPECT_STREQ(s->fileSystems[0].fileSystem, "ext4");
  struct statvfs v {};
  ASSERT_EQ(statvfs(tree.root().c_str(), &v), 0);
  EXPECT_EQ(s->fileSystems[0].capacityK, static_cast<double>(v.f_blocks * v.f_frsize / 1024));
}

TEST_F(CapturedHost, AProcessorCountChangedSinceTheOpenGivesNoProcessorFigures) {
  Ctx ctx;
  ASSERT_EQ(TNUV_OSOpenAt(tree.root().c_str(), &ctx.c), 0);
  tree.WriteCpuStat({{0, 900, 0, 0, 900, 0, 0, 0, 0}, {1, 9, 0, 0, 9, 0, 0, 0, 0}, {2, 9, 0, 0, 9, 0, 0, 0, 0}});
  Snap s;
  ASSERT_EQ(TNUV_OSSnapshot(ctx.c, &s.s), 0);
  EXPECT_EQ(s->processorCount, 2) << "the context's count";
  EXPECT_TRUE(s->processors.empty());
  EXPECT_EQ(s->userTicks + s->systemTicks + s->idleTicks + s->waitIOTicks, 0);
  EXPECT_EQ(s->processCount, 3) << "the rest of the snapshot is there";
}

TEST_F(CapturedHost, FiguresThatCannotBeReadStayZero) {
  Ctx ctx;
  ASSERT_EQ(TNUV_OSOpenAt(tree.root().c_str(), &ctx.c), 0);
  tree.Remove("proc/meminfo");
  tree.Remove("proc/diskstats");
  tree.Remove("proc/stat");
  Snap s;
  ASSERT_EQ(TNUV_OSSnapshot(ctx.c, &s.s), 0);
  EXPECT_GT(s->memoryCapacity, 0) << "known since the open";
  EXPECT_EQ(s->memoryUsage, 0);
  EXPECT_EQ(s->diskCount, 0);
  EXPECT_TRUE(s->processors.empty());
  EXPECT_EQ(s->processorCount, 2);
}

TEST(OsProbes, OpenFailsWithoutTheBasicFigures) {
  testkit::ProcTree tree;
  TNUV_OSCONTEXT* c = nullptr;
  TSL_ResetStatus(1);
  EXPECT_EQ(TNUV_OSOpenAt(tree.root().c_str(), &c), -1);
  EXPECT_EQ(c, nullptr);
  TSL_STATUS st{};
  ASSERT_EQ(TSL_GetLastStatus(&st), 0);
  EXPECT_EQ(st.location, 35630010);
  tree.WriteCpuStat({{0, 1, 1, 1, 1, 1, 1, 1, 1}});
  TSL_ResetStatus(1);
  EXPECT_EQ(TNUV_OSOpenAt(tree.root().c_str(), &c), -1) << "no meminfo";
  ASSERT_EQ(TSL_GetLastStatus(&st), 0);
  EXPECT_EQ(st.location, 35630020);
  TSL_ResetStatus(1);

  TNUV_OSSNAPSHOT* s = nullptr;
  EXPECT_EQ(TNUV_OSSnapshot(nullptr, &s), -1);
  EXPECT_EQ(TNUV_OSOpen(nullptr), -1);
}

TEST(OsProbes, VersionTextNamesTheFamily) {
  char buf[40];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(TNUV_OSVersionText(buf, 31), 0);
  EXPECT_EQ(buf[0], 'x') << "nothing written into a short buffer";
  EXPECT_EQ(TNUV_OSVersionText(buf, 32), 1);
  EXPECT_STREQ(buf, "LINUX");
  EXPECT_EQ(TNUV_OSVersionText(nullptr, 32), 0);
}

// A live snapshot: a process started as another user, the memory total, and a processor
// kept busy for a second, in the snapshot's units.
TEST(OsProbesLive, SnapshotAgainstTheHostsTools) {
  Ctx ctx;
  ASSERT_EQ(TNUV_OSOpen(&ctx.c), 0);
  testkit::Child sleeper({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sleep", "305.5"});
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        return testkit::ReadWholeFile("/proc/" + std::to_string(sleeper.pid()) + "/cmdline") ==
               std::string("sleep\0" "305.5\0", 12);
      },
      30000));
  // The processors' counters are read somewhere inside each snapshot: the window they
  // span lies between the inner and the outer bounds of the two snapshots.
  using Clock = std::chrono::steady_clock;
  const auto secs = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  Snap before;
  const auto beforeStart = Clock::now();
  ASSERT_EQ(TNUV_OSSnapshot(ctx.c, &before.s), 0);
  const auto beforeEnd = Clock::now();
  const int cpu = before->processors.back().number;
  ASSERT_EQ(testkit::RunTool({"stress-ng", "--cpu", "1", "--taskset", std::to_string(cpu), "--timeout", "1s",
                              "--quiet"})
                .exitCode,
            0);
  Snap after;
  const auto afterStart = Clock::now();
  ASSERT_EQ(TNUV_OSSnapshot(ctx.c, &after.s), 0);
  const auto afterEnd = Clock::now();
  const double outer = secs(beforeStart, afterEnd), inner = secs(beforeEnd, afterStart);

  const TNUV_OSPROCESSNODE* p = nullptr;
  for (const auto& n : after->processes)
    if (n.pid == sleeper.pid()) p = &n;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p->user), (HostName() + "\\\\nobody").substr(0, 63));
  EXPECT_STREQ(p->command, "sleep 305.5");
  const testkit::ToolRun ps = testkit::RunTool({"ps", "-o", "rss=", "-p", std::to_string(sleeper.pid())});
  EXPECT_NEAR(static_cast<double>(p->workingSetPages) * after->pageSize / 1024, std::stod(ps.out), 64);
  EXPECT_EQ(after->processCount, static_cast<int32_t>(after->processes.size()));

  vzk::sysinfo::MemoryInfo m;
  ASSERT_EQ(vzk::sysinfo::ReadMemory("", m), 0);
  EXPECT_EQ(after->memoryCapacity, static_cast<double>(m.totalBytes / sysconf(_SC_PAGESIZE) * sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(after->swapCapacity, static_cast<double>(m.swapTotalBytes));
  EXPECT_FALSE(after->fileSystems.empty());

  ASSERT_EQ(after->processors.size(), before->processors.size());
  const TNUV_OSPROCNODE& a = after->processors.back();
  const TNUV_OSPROCNODE& b = before->processors.back();
  const double userSecs = (a.userTicks - b.userTicks) / 1e7;
  const double busySecs = (a.userTicks + a.systemTicks - b.userTicks - b.systemTicks) / 1e7;
  EXPECT_GE(busySecs, 0.8) << "processor " << a.number;
  EXPECT_GE(userSecs, 0.5) << "processor " << a.number;
  EXPECT_LE(userSecs, outer + 0.05) << "processor " << a.number;
  const double allTicks = after->userTicks + after->systemTicks + after->idleTicks + after->waitIOTicks -
                          (before->userTicks + before->systemTicks + before->idleTicks + before->waitIOTicks);
  EXPECT_GE(allTicks, 0.9 * inner * 1e7 * after->processorCount - 1e6);
  EXPECT_LE(allTicks, 1.1 * outer * 1e7 * after->processorCount + 1e6);
}

}  // namespace
