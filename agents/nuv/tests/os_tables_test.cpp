// The host pseudo tables: their column records and rows, read back byte by byte at the
// offsets of their layouts.
#include "nuv/os_tables.h"
#include "tsl/bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies the eight bytes out because the rows are packed: CPUSecs of the second @PROCESSES row
// starts at byte 164, no multiple of 8, so reading it through a double pointer would be undefined
// behaviour.
double D64(const std::vector<unsigned char>& rows, size_t at) {
  double v;
  std::memcpy(&v, rows.data() + at, 8);
  return v;
}
// A string field: its text, and whether the rest of its bytes are zero.
std::string Str(const std::vector<unsigned char>& rows, size_t at, size_t size) {
  // The bound matters for a text that fills its field without a zero: it comes back whole instead
  // of running on into the next field.
  const char* p = reinterpret_cast<const char*>(rows.data() + at);
  const size_t n = strnlen(p, size);
  for (size_t i = n; i < size; ++i) EXPECT_EQ(p[i], 0) << "byte " << i << " of the field at " << at;
  return std::string(p, n);
}

// The values make mix-ups visible: pid 900 stands before pid 7, so sorting shows, and the second
// processor has the number 2, not its index 1.
TNUV_OSSNAPSHOT Sample() {
  TNUV_OSSNAPSHOT s;
  s.ticksPerSecond = 1e7;
  s.pageSize = 4096;
  s.userTicks = 3e7;
  s.systemTicks = 1e7;
  s.waitIOTicks = 0.5e7;
  s.idleTicks = 5.5e7;
  s.memoryCapacity = 8e9;
  s.memoryUsage = 2e9;
  s.swapCapacity = 0;  // no swap
  s.swapUsage = 0;
  s.processorCount = 2;
  s.processors = {{0, 2e7, 0.5e7, 0.25e7, 3e7}, {2, 1e7, 0.5e7, 0.25e7, 2.5e7}};
  s.disks = {{"vda", 10, 20}, {"nvme0n1", 1, 2}};
  s.diskCount = 2;
  s.diskReads = 11;
  s.diskWrites = 22;
  // Zeroed first, because strcpy writes no further than its terminator and the command of b is not
  // set at all.
  TNUV_OSPROCESSNODE a{}, b{};
  a.pid = 900;
  a.ppid = 1;
  std::strcpy(a.user, "host\\\\nobody");
  std::strcpy(a.command, "sleep 5");
  a.cpuTicks = 2.5e7;
  a.workingSetPages = 100;
  b.pid = 7;
  b.ppid = 0;
  std::strcpy(b.user, "host\\\\root");
  b.workingSetPages = 0;
  s.processes = {a, b};
  s.processCount = 2;
  TNUV_OSFSNODE f{};
  std::strcpy(f.fileSystem, "ext4");
  std::strcpy(f.mountPoint, "/");
  f.usageK = 1000;
  f.capacityK = 4000;
  s.fileSystems = {f};
  s.fileSystemCount = 1;
  return s;
}

TEST(OsTables, NamesAndColumnRecords) {
  struct Case {
    const char* name;
    int table;
    int32_t rowLength;
    size_t columns;
  };
  // The names come in mixed case and must still be found, while a shortened name or one without
  // the @ gives -1, for which the row length is 0 and the column list empty. Row lengths are sums
  // of packed fields: @DEVIO has 32 + 8 + 8 = 48 bytes, @PROCESSORS 4 + 6 * 8 = 52.
  const Case cases[] = {{"@PROCESSES", TNUV_OS_PROCESSES, 152, 7},     {"@globalstats", TNUV_OS_GLOBALSTATS, 80, 4},
                        {"@DevIO", TNUV_OS_DEVIO, 48, 3},              {"@PROCESSORS", TNUV_OS_PROCESSORS, 52, 7},
                        {"@FILESYSTEM", TNUV_OS_FILESYSTEM, 272, 4},   {"@PROCESSE", -1, 0, 0},
                        {"@SYSMON", -1, 0, 0},                         {"PROCESSES", -1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TNUV_OSTableByName(c.name), c.table);
    EXPECT_EQ(TNUV_OSTableRowLength(c.table), c.rowLength);
    EXPECT_EQ(TNUV_OSTableColumns(c.table).size(), c.columns);
  }

  TDICT* dict = nullptr;
  unsigned size = 0;
  ASSERT_EQ(TNUV_OSTableDict(TNUV_OS_PROCESSES, &dict, &size), 0);
  EXPECT_EQ(size, tsl::DictSize(7));
  EXPECT_EQ(tsl::DictColumnCount(dict), 7);
  struct Col {
    const char* name;
    int32_t type, size, width, offset;
  };
  // Each offset is the one before plus that column's size, with no padding: CPUSecs at 12 takes 8
  // bytes, so User starts at 20. ProcCnt at 148 ends the row at 152.
  const Col want[] = {{"Pid", 3, 4, 10, 0},       {"PPid", 3, 4, 10, 4},     {"MemSizeK", 3, 4, 20, 8},
                      {"CPUSecs", 6, 8, 20, 12},  {"User", 11, 64, 20, 20},  {"Command", 11, 64, 30, 84},
                      {"ProcCnt", 3, 4, 5, 148}};
  for (int i = 0; i < 7; ++i) {
    const TDICTCOL* c = tsl::DictColumn(dict, i);
    EXPECT_EQ(tsl::ColName(c), want[i].name);
    EXPECT_EQ(tsl::ColType(c), want[i].type);
    EXPECT_EQ(tsl::ColSize(c), want[i].size);
    EXPECT_EQ(tsl::ColWidth(c), want[i].width);
    EXPECT_EQ(tsl::ColOffset(c), want[i].offset);
    EXPECT_EQ(tsl::ColFormat(c), 0);
  }
  std::free(dict);
}

TEST(OsTables, RowsOfEveryHostTable) {
  const TNUV_OSSNAPSHOT s = Sample();
  std::vector<unsigned char> r;

  ASSERT_EQ(TNUV_OSTableRows(TNUV_OS_PROCESSES, &s, r), 2);
  ASSERT_EQ(r.size(), 304u);
  EXPECT_EQ(tsl::Load32(r.data(), 0), 7) << "sorted by process id";
  EXPECT_EQ(tsl::Load32(r.data(), 152 + 0), 900);
  EXPECT_EQ(tsl::Load32(r.data(), 152 + 4), 1);
  EXPECT_EQ(tsl::Load32(r.data(), 152 + 8), 400) << "4 kB pages";
  // 2.5e7 ticks / 1e7 per second; the memory before it is 100 pages * 4096 / 1024 = 400.
  EXPECT_EQ(D64(r, 152 + 12), 2.5);
  EXPECT_EQ(Str(r, 152 + 20, 64), "host\\\\nobody");
  EXPECT_EQ(Str(r, 152 + 84, 64), "sleep 5");
  EXPECT_EQ(tsl::Load32(r.data(), 152 + 148), 2);
  EXPECT_EQ(Str(r, 84, 64), "");

  ASSERT_EQ(TNUV_OSTableRows(TNUV_OS_GLOBALSTATS, &s, r), 20);
  struct M {
    const char* name;
    int32_t type, id;
    double value;
  };
  // CPU % is (3e7 + 1e7 + 0.5e7) ticks / 1e7 per second * 100 / 2 processors = 225, so it can pass
  // 100. Disk IO/sec is the plain sum 11 + 22, and Memory Usage % is 2e9 / 8e9 * 100 = 25.
  const M metrics[] = {
      {"UserCPUTicks", 1, 110, 3e7},    {"SystemCPUTicks", 1, 120, 1e7}, {"WaitIOCPUTicks", 1, 130, 0.5e7},
      {"IdleCPUTicks", 1, 140, 5.5e7},  {"TicksPerSecond", 2, 150, 1e7}, {"DiskReads", 1, 160, 11},
      {"DiskWrites", 1, 170, 22},       {"PageSize", 2, 180, 4096},      {"MemoryUsage", 2, 190, 2e9},
      {"MemoryCapacity", 2, 200, 8e9},  {"SwapUsage", 2, 210, 0},        {"SwapCapacity", 2, 220, 0},
      {"CPUCount", 2, 230, 2},          {"DeviceCount", 2, 240, 2},      {"FSCount", 2, 250, 1},
      {"CPU %", 5, 10, 225},            {"Disk IO/sec", 4, 20, 33},      {"Memory Usage %", 2, 30, 25},
      {"Swap Usage %", 2, 40, 0},       {"Process Count", 2, 50, 2},
  };
  for (size_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(metrics[i].name);
    EXPECT_EQ(Str(r, i * 80, 64), metrics[i].name);
    EXPECT_EQ(tsl::Load32(r.data(), i * 80 + 64), metrics[i].type);
    EXPECT_EQ(tsl::Load32(r.data(), i * 80 + 68), metrics[i].id);
    EXPECT_DOUBLE_EQ(D64(r, i * 80 + 72), metrics[i].value);
  }

  ASSERT_EQ(TNUV_OSTableRows(TNUV_OS_DEVIO, &s, r), 2);
  EXPECT_EQ(Str(r, 48, 32), "nvme0n1");
  EXPECT_EQ(D64(r, 48 + 32), 1);
  EXPECT_EQ(D64(r, 48 + 40), 2);

  ASSERT_EQ(TNUV_OSTableRows(TNUV_OS_PROCESSORS, &s, r), 2);
  EXPECT_EQ(tsl::Load32(r.data(), 0), 0);
  EXPECT_EQ(tsl::Load32(r.data(), 52), 2) << "the kernel's processor number";
  EXPECT_EQ(D64(r, 52 + 4), 1e7);
  EXPECT_EQ(D64(r, 52 + 12), 0.5e7);
  EXPECT_EQ(D64(r, 52 + 20), 0.25e7);
  EXPECT_EQ(D64(r, 52 + 28), 2.5e7);
  // The last two fields are sums of those before: 1e7 + 0.5e7 + 0.25e7 = 1.75e7, and 4.25e7 once
  // the fourth figure, 2.5e7, is added.
  EXPECT_EQ(D64(r, 52 + 36), 1.75e7);
  EXPECT_EQ(D64(r, 52 + 44), 4.25e7);

  ASSERT_EQ(TNUV_OSTableRows(TNUV_OS_FILESYSTEM, &s, r), 1);
  ASSERT_EQ(r.size(), 272u);
  EXPECT_EQ(Str(r, 0, 128), "ext4");
  EXPECT_EQ(Str(r, 128, 128), "/");
  EXPECT_EQ(D64(r, 256), 1000);
  EXPECT_EQ(D64(r, 264), 4000);
}

TEST(OsTables, EdgesOfTheFigures) {
  TNUV_OSSNAPSHOT s;  // all zero: no processor known, no ticks per second, no capacity
  TNUV_OSPROCESSNODE p{};
  p.pid = 1;
  p.cpuTicks = 5e7;
  // 2^40 pages of 4 kB are 2^42 kB, far above INT32_MAX; merely keeping the low 32 bits would give
  // 0.
  p.workingSetPages = INT64_C(1) << 40;
  s.pageSize = 4096;
  s.processes = {p};
  std::vector<unsigned char> r;
  ASSERT_EQ(TNUV_OSTableRows(TNUV_OS_PROCESSES, &s, r), 1);
  EXPECT_EQ(D64(r, 12), 0) << "no ticks per second";
  EXPECT_EQ(tsl::Load32(r.data(), 8), INT32_MAX) << "kilobytes past a long are cut to its largest value";
  ASSERT_EQ(TNUV_OSTableRows(TNUV_OS_GLOBALSTATS, &s, r), 20);
  // Rows 15, 17 and 18 are quotients whose divisor is zero here; they must be 0 rather than
  // infinity or NaN.
  EXPECT_EQ(D64(r, 15 * 80 + 72), 0) << "CPU % without processors";
  EXPECT_EQ(D64(r, 17 * 80 + 72), 0) << "Memory Usage % without capacity";
  EXPECT_EQ(D64(r, 18 * 80 + 72), 0) << "Swap Usage % without swap";
  // No disks is a success with no rows, unlike the -1 for an unknown table or a null snapshot, and
  // the vector must lose the 20 rows of the call before.
  ASSERT_EQ(TNUV_OSTableRows(TNUV_OS_DEVIO, &s, r), 0);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(TNUV_OSTableRows(9, &s, r), -1);
  EXPECT_EQ(TNUV_OSTableRows(TNUV_OS_DEVIO, nullptr, r), -1);

  // Texts longer than their field keep its last byte for the zero.
  TNUV_OSFSNODE f{};
  // 127 letters leave only the last of the 128 bytes, still zero from f{}, as terminator; the text
  // must come back uncut.
  std::memset(f.mountPoint, 'm', sizeof f.mountPoint - 1);
  s.fileSystems = {f};
  ASSERT_EQ(TNUV_OSTableRows(TNUV_OS_FILESYSTEM, &s, r), 1);
  EXPECT_EQ(Str(r, 128, 128), std::string(127, 'm'));
}

}  // namespace
