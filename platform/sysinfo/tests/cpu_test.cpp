// Processor times: the text of /proc/stat, and the live counters against the wall clock
// and a processor kept busy by stress-ng.
#include "vzk/sysinfo/cpu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "testkit/host_tools.h"

namespace {

using vzk::sysinfo::CpuTimes;

// ParseCpuTimes takes the first eight counters of a cpuN line and drops what follows: "cpu0 1 2 3
// 4 5 6 7 8 9 10" gives number 0 and 1 to 8, without the 9 and 10.
TEST(CpuParse, ProcessorLinesOfEveryKernelForm) {
  struct Case {
    const char* name;
    std::string text;
    int err;
    // In the order number, user, nice, system, idle, iowait, irq, softirq, steal.
    std::vector<CpuTimes> want;
  };
  const Case cases[] = {
      {"the sum line is not a processor",
       "cpu  10 1 5 100 2 0 3 4 0 0\ncpu0 6 1 3 50 1 0 2 3 0 0\ncpu1 4 0 2 50 1 0 1 1 0 0\nintr 5\n",
       0,
       {{0, 6, 1, 3, 50, 1, 0, 2, 3}, {1, 4, 0, 2, 50, 1, 0, 1, 1}}},
      {"offline processors leave gaps in the numbers",
       "cpu  1 1 1 1\ncpu0 1 2 3 4 5 6 7 8 9 10\ncpu3 9 8 7 6 5 4 3 2 1 0\n",
       0,
       {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {3, 9, 8, 7, 6, 5, 4, 3, 2}}},
      {"an old kernel's short line leaves the missing fields 0", "cpu0 7 0 3 90\n", 0, {{0, 7, 0, 3, 90}}},
      {"no processor line", "intr 1\nctxt 2\n", ENODATA, {}},
      {"a line without a number after cpu is skipped", "cpux 1 2 3\ncpu12 1 1 1 1 1 1 1 1\n", 0,
       {{12, 1, 1, 1, 1, 1, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CpuTimes> got;
    EXPECT_EQ(vzk::sysinfo::ParseCpuTimes(c.text, got), c.err);
    // A wrong count ends the whole test, since the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].number, c.want[i].number);
      EXPECT_EQ(got[i].user, c.want[i].user);
      EXPECT_EQ(got[i].nice, c.want[i].nice);
      EXPECT_EQ(got[i].system, c.want[i].system);
      EXPECT_EQ(got[i].idle, c.want[i].idle);
      EXPECT_EQ(got[i].iowait, c.want[i].iowait);
      EXPECT_EQ(got[i].irq, c.want[i].irq);
      EXPECT_EQ(got[i].softirq, c.want[i].softirq);
      EXPECT_EQ(got[i].steal, c.want[i].steal);
    }
  }
}

TEST(CpuParse, MissingFileIsItsErrno) {
  std::vector<CpuTimes> got;
  EXPECT_EQ(vzk::sysinfo::ReadCpuTimes("/nonexistent-root", got), ENOENT);
  EXPECT_TRUE(got.empty());
}

TEST(CpuLive, TicksOf100nsFromUserHz) {
  // One second's worth of ticks must be 1e7 units of 100 ns whatever the host's rate: at 100 ticks
  // a second, each tick is 100,000 units.
  EXPECT_DOUBLE_EQ(vzk::sysinfo::ToTicks100ns(static_cast<uint64_t>(vzk::sysinfo::ClockTicksPerSecond())), 1e7);
}

uint64_t Busy(const CpuTimes& t) { return t.user + t.nice + t.system + t.irq + t.softirq + t.steal; }
uint64_t Total(const CpuTimes& t) { return Busy(t) + t.idle + t.iowait; }

// One processor kept busy by stress-ng: its user time grows by about the time it ran,
// and every processor's counters together grow by the wall time that passed.
TEST(CpuLive, PinnedStressGrowsItsProcessorsUserTime) {
  std::vector<CpuTimes> before, after;
  ASSERT_EQ(vzk::sysinfo::ReadCpuTimes("", before), 0);
  // The counts must match, as only online processors have a line; it also means that back() below
  // has one to return.
  ASSERT_EQ(static_cast<long>(before.size()), sysconf(_SC_NPROCESSORS_ONLN));
  // The stressor is pinned by this line's number, not its index, as the two can differ: with only
  // cpu0 and cpu3 online, the last index is 1 and the number 3.
  const CpuTimes& last = before.back();
  const auto t0 = std::chrono::steady_clock::now();
  const testkit::ToolRun run = testkit::RunTool(
      {"stress-ng", "--cpu", "1", "--taskset", std::to_string(last.number), "--timeout", "2s", "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << "stress-ng did not run";
  ASSERT_EQ(vzk::sysinfo::ReadCpuTimes("", after), 0);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(after.size(), before.size());
  const double hz = static_cast<double>(vzk::sysinfo::ClockTicksPerSecond());

  const CpuTimes& a = after.back();
  // The kernel counts the user time of a niced process under nice instead of user, so both are
  // summed.
  const double user = static_cast<double>((a.user + a.nice) - (last.user + last.nice)) / hz;
  const double busy = static_cast<double>(Busy(a) - Busy(last)) / hz;
  // The stressor asks for all of the processor for 2 s; others may share it, never exceed it.
  EXPECT_GE(busy, 1.6) << "processor " << a.number;
  // Lower than the bound on busy, as part of the stressor's time may be booked as system time.
  EXPECT_GE(user, 1.0) << "processor " << a.number;
  EXPECT_LE(user, elapsed + 0.05) << "processor " << a.number;
  for (size_t i = 0; i < after.size(); ++i) {
    // Total adds idle and iowait to the busy time, so an unused processor grows by the wall time
    // too. A run of 2 s allows 0.25 s either way.
    const double total = static_cast<double>(Total(after[i]) - Total(before[i])) / hz;
    EXPECT_NEAR(total, elapsed, 0.1 * elapsed + 0.05) << "processor " << after[i].number;
  }
}

}  // namespace
