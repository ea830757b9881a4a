// Memory and swap: the text of /proc/meminfo, and the live figures against free -b.
#include "vzk/sysinfo/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testkit/host_tools.h"

namespace {

using vzk::sysinfo::MemoryInfo;

// The file's kB are units of 1024 bytes, so 1000 kB must come out as 1000 << 10 = 1,024,000. Where
// both are given, MemAvailable is taken over MemFree: 600 kB in the first case, not 100.
TEST(MemoryParse, FiguresInBytes) {
  struct Case {
    const char* name;
    const char* text;
    int err;
    // In the order total, available, swap total, swap free.
    MemoryInfo want;
  };
  const Case cases[] = {
      {"a current kernel", "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 600 kB\nSwapTotal: 50 kB\nSwapFree: 20 kB\n",
       0, {1000 << 10, 600 << 10, 50 << 10, 20 << 10}},
      {"no swap", "MemTotal: 2048 kB\nMemAvailable: 1024 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n", 0,
       {2048 << 10, 1024 << 10, 0, 0}},
      {"a kernel without MemAvailable counts MemFree", "MemTotal: 1000 kB\nMemFree: 300 kB\n", 0, {1000 << 10, 300 << 10, 0, 0}},
      {"MemTotal missing", "MemFree: 300 kB\n", ENODATA, {0, 300 << 10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryInfo m;
    // The figures are checked after an error too: without MemTotal the result is ENODATA, yet the
    // 300 kB of MemFree still arrive as available.
    EXPECT_EQ(vzk::sysinfo::ParseMemory(c.text, m), c.err);
    EXPECT_EQ(m.totalBytes, c.want.totalBytes);
    EXPECT_EQ(m.availableBytes, c.want.availableBytes);
    EXPECT_EQ(m.swapTotalBytes, c.want.swapTotalBytes);
    EXPECT_EQ(m.swapFreeBytes, c.want.swapFreeBytes);
  }
}

// free -b: "Mem:" total used free shared buff/cache available; "Swap:" total used free.
TEST(MemoryLive, AgreesWithFree) {
  const testkit::ToolRun before = testkit::RunTool({"free", "-b"});
  MemoryInfo m;
  ASSERT_EQ(vzk::sysinfo::ReadMemory("", m), 0);
  const testkit::ToolRun after = testkit::RunTool({"free", "-b"});
  ASSERT_EQ(before.exitCode, 0);
  ASSERT_EQ(after.exitCode, 0);
  auto row = [](const std::string& out, const std::string& head) {
    for (const std::string& line : testkit::SplitLines(out)) {
      const auto w = testkit::SplitWords(line);
      if (!w.empty() && w[0] == head) return w;
    }
    // An empty row fails the size checks below, before any word is indexed.
    return std::vector<std::string>{};
  };
  const auto mem0 = row(before.out, "Mem:"), mem1 = row(after.out, "Mem:");
  const auto swap0 = row(before.out, "Swap:"), swap1 = row(after.out, "Swap:");
  ASSERT_EQ(mem0.size(), 7u) << before.out;
  ASSERT_EQ(swap0.size(), 4u) << before.out;
  ASSERT_EQ(mem1.size(), 7u);
  ASSERT_EQ(swap1.size(), 4u);
  auto num = [](const std::string& s) { return std::strtod(s.c_str(), nullptr); };

  // No slack here: unlike the use, the total does not move with the load.
  EXPECT_EQ(m.totalBytes, std::strtoull(mem0[1].c_str(), nullptr, 10));
  const double used = static_cast<double>(m.totalBytes - m.availableBytes);
  // Total less available, words 1 and 6 of the row, as on our side; free's own used figure in word
  // 2 is not compared.
  const double used0 = num(mem0[1]) - num(mem0[6]), used1 = num(mem1[1]) - num(mem1[6]);
  // A shared machine's memory moves between the three readings.
  const double slack = 0.03 * num(mem0[1]);
  // Use may go either way between the two free runs, so the bounds are the smaller and the larger
  // of them. With 16 GiB the slack is about 0.48 GiB.
  EXPECT_GE(used, std::min(used0, used1) - slack);
  EXPECT_LE(used, std::max(used0, used1) + slack);

  EXPECT_EQ(m.swapTotalBytes, std::strtoull(swap0[1].c_str(), nullptr, 10));
  const double swapUsed = static_cast<double>(m.swapTotalBytes - m.swapFreeBytes);
  const double swapSlack = 0.03 * num(swap0[1]) + 1;
  // Word 2 is the swap in use. On a host without swap the figures are 0 and the slack is 1 byte.
  EXPECT_GE(swapUsed, std::min(num(swap0[2]), num(swap1[2])) - swapSlack);
  EXPECT_LE(swapUsed, std::max(num(swap0[2]), num(swap1[2])) + swapSlack);
}

}  // namespace
