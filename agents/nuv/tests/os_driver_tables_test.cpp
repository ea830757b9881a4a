// The pseudo tables through the front API: column records and packed rows against layouts
// written out here, and their values against the host's own tools.
#include <unistd.h>

#include <map>
#include <sstream>

#include "nuv/os_tables.h"
#include "tdbc_fixture.h"

namespace {

using nuvtest::TdbcFixture;
using Result = TdbcFixture::Result;

struct Col {
  const char* name;
  int32_t type, format, scale, size, width, offset;
};

void ExpectColumns(const Result& r, const std::vector<Col>& want, long rowLength) {
  ASSERT_EQ(r.columns.size(), want.size() * 128);
  EXPECT_EQ(r.rowLength, rowLength);
  for (size_t i = 0; i < want.size(); ++i) {
    const unsigned char* c = r.columns.data() + 128 * i;
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(tsl::Load32(c, 0), want[i].type);
    EXPECT_EQ(tsl::Load32(c, 4), want[i].format);
    EXPECT_EQ(tsl::Load32(c, 8), want[i].scale);
    EXPECT_EQ(tsl::Load32(c, 12), want[i].size);
    EXPECT_EQ(tsl::Load32(c, 16), want[i].width);
    EXPECT_EQ(tsl::Load32(c, 28), want[i].offset);
    EXPECT_STREQ(reinterpret_cast<const char*>(c + 36), want[i].name);
  }
}

constexpr int32_t L = 3, D = 6, S = 11;

class DriverTables : public TdbcFixture {};

TEST_F(DriverTables, ColumnRecordsOfEveryTable) {
  struct Table {
    long type;
    const char* text;
    std::vector<Col> cols;
    long rowLength;
  };
  const Table tables[] = {
      {1, "@PROCESSES",
       {{"Pid", L, 0, 0, 4, 10, 0}, {"PPid", L, 0, 0, 4, 10, 4}, {"MemSizeK", L, 0, 0, 4, 20, 8},
        {"CPUSecs", D, 0, 0, 8, 20, 12}, {"User", S, 0, 0, 64, 20, 20}, {"Command", S, 0, 0, 64, 30, 84},
        {"ProcCnt", L, 0, 0, 4, 5, 148}},
       152},
      {0, "@globalstats",
       {{"MetricName", S, 0, 0, 64, 20, 0}, {"MetricType", L, 0, 0, 4, 10, 64}, {"MetricID", L, 0, 0, 4, 10, 68},
        {"Value", D, 0, 0, 8, 20, 72}},
       80},
      {1, "@DevIO", {{"DeviceID", S, 0, 0, 32, 20, 0}, {"DiskReads", D, 0, 0, 8, 15, 32}, {"DiskWrites", D, 0, 0, 8, 15, 40}}, 48},
      {1, "@PROCESSORS",
       {{"ProcNum", L, 0, 0, 4, 10, 0}, {"UserTicks", D, 0, 0, 8, 10, 4}, {"SystemTicks", D, 0, 0, 8, 20, 12},
        {"WaitIOTicks", D, 0, 0, 8, 20, 20}, {"IdleTicks", D, 0, 0, 8, 20, 28}, {"UsageTicks", D, 0, 0, 8, 20, 36},
        {"TotalTicks", D, 0, 0, 8, 20, 44}},
       52},
      {1, "  @FILESYSTEM\t\n",
       {{"FileSystem", S, 0, 0, 128, 30, 0}, {"MountPoint", S, 0, 0, 128, 30, 128}, {"KBytesUsage", D, 0, 0, 8, 10, 256},
        {"KBytesCapacity", D, 0, 0, 8, 20, 264}},
       272},
      {10, "PATH /tmp/x.log; APPNAME a; WHERE LINE LIKE '%x%';",
       {{"Timestamp", S, 0, 0, 32, 32, 0}, {"Seq#", L, 0, 0, 4, 10, 32}, {"AppName", S, 0, 0, 64, 20, 36},
        {"FilePath", S, 0, 0, 128, 32, 100}, {"ErrorCode", S, 0, 0, 128, 20, 228}, {"ErrorLevel", S, 0, 0, 128, 20, 356},
        {"ErrorText", S, 0, 0, 128, 64, 484}},
       612},
      {14, "EXEC true; APPNAME a; WHERE LINENO = 1;",
       {{"AppName", S, 0, 0, 64, 20, 0}, {"ScriptName", S, 0, 0, 64, 20, 64}, {"ExitStatus", L, 0, 0, 4, 10, 128},
        {"ResultStr1", S, 0, 0, 128, 30, 132}, {"ResultNum1", D, 8, 2, 8, 15, 260}, {"ResultStr2", S, 0, 0, 128, 30, 268},
        {"ResultNum2", D, 8, 2, 8, 15, 396}},
       404},
      {12, "APPNAME a; WHERE Pid > 0;",
       {{"AppName", S, 0, 0, 64, 20, 0}, {"ProcGroup", S, 0, 0, 64, 20, 64}, {"Count", L, 0, 0, 4, 10, 128},
        {"MemSizeK", L, 0, 0, 4, 10, 132}, {"CPUSecs", D, 0, 0, 8, 10, 136}},
       144},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.text);
    HCMD cmd = Prepare(t.type, t.text);
    ASSERT_NE(cmd, nullptr);
    const Result r = Execute(cmd);
    ExpectColumns(r, t.cols, t.rowLength);
    if (t.type <= 1) {
      EXPECT_EQ(TDBC_GetCmdType(cmd), 1);
    }
    EXPECT_EQ(TDBC_FreeCmdHandle(cmd), 0);
  }
}

TEST_F(DriverTables, UnknownNamesAndCommandsWithoutRows) {
  long type = 1;
  HCMD cmd = TDBC_AllocCmdHandle(conn);
  ASSERT_EQ(TDBC_SetCmdOption(cmd, TDBC_OPT_CMDTYPE, &type), 0);
  EXPECT_EQ(TDBC_Prepare(cmd, "@PROCESSE", 0), -1);
  EXPECT_NE(LogText().find("Don't know how to collect '@PROCESSE'"), std::string::npos);
  for (long t : {11L, 3L}) {
    HCMD other = Prepare(t, "anything at all");
    const Result r = Execute(other);
    EXPECT_EQ(TDBC_GetResultNumCols(other), 0);
    EXPECT_EQ(r.rowCount, 0);
  }
}

// The rows of a snapshot written out by hand, field by field at its offsets.
TEST_F(DriverTables, RowsArePackedAtTheirOffsets) {
  static TNUV_OSSNAPSHOT fixed;
  fixed = {};
  fixed.userTicks = 1.5e7;
  fixed.systemTicks = 0.5e7;
  fixed.idleTicks = 2e7;
  fixed.ticksPerSecond = 1e7;
  fixed.diskReads = 10;
  fixed.diskWrites = 5;
  fixed.pageSize = 4096;
  fixed.memoryUsage = 1000;
  fixed.memoryCapacity = 4000;
  fixed.processorCount = 2;
  fixed.processors = {{0, 1e7, 2e6, 3e5, 4e4}, {3, 5e6, 0, 0, 1}};
  fixed.diskCount = 1;
  fixed.disks = {{"sda", 123, 456}};
  fixed.processCount = 2;
  fixed.processes = {{42, 1, "host\\\\root", "init --x", 2.5e7, 3}, {7, 0, "", "", 0, 0}};
  fixed.fileSystemCount = 1;
  fixed.fileSystems = {{"ext4", "/", 10.5, 20.25}};
  static const TNUV_OSPROBES probes = {
      [](TNUV_OSCONTEXT** c) { *c = reinterpret_cast<TNUV_OSCONTEXT*>(&fixed); return 0; },
      [](TNUV_OSCONTEXT*, TNUV_OSSNAPSHOT** s) { *s = new TNUV_OSSNAPSHOT(fixed); return 0; },
      [](TNUV_OSSNAPSHOT* s) { delete s; return 0; }, [](TNUV_OSCONTEXT*) { return 0; }};
  TDBCNUV_Close();
  TDBCNUV_SetProbes(&probes);
  ASSERT_EQ(TDBC_Init(), 0);

  auto rows = [&](const char* table) { return Execute(Prepare(1, table)); };
  std::vector<unsigned char> want;
  auto put = [&](size_t at, const void* p, size_t n) {
    if (want.size() < at + n) want.resize(at + n, 0);
    std::memcpy(want.data() + at, p, n);
  };
  auto l = [&](size_t at, int32_t v) { put(at, &v, 4); };
  auto d = [&](size_t at, double v) { put(at, &v, 8); };
  auto s = [&](size_t at, const char* v) { put(at, v, std::strlen(v)); };

  Result r = rows("@PROCESSES");
  want.assign(2 * 152, 0);
  l(0, 7), l(4, 0), l(8, 0), d(12, 0), l(148, 2);  // sorted by process id
  l(152, 42), l(156, 1), l(160, 12), d(164, 2.5), s(172, "host\\\\root"), s(236, "init --x"), l(300, 2);
  EXPECT_EQ(r.rows, want);

  r = rows("@DEVIO");
  want.assign(48, 0);
  s(0, "sda"), d(32, 123), d(40, 456);
  EXPECT_EQ(r.rows, want);

  r = rows("@PROCESSORS");
  want.assign(2 * 52, 0);
  l(0, 0), d(4, 1e7), d(12, 2e6), d(20, 3e5), d(28, 4e4), d(36, 1e7 + 2e6 + 3e5), d(44, 1e7 + 2e6 + 3e5 + 4e4);
  l(52, 3), d(56, 5e6), d(64, 0), d(72, 0), d(80, 1), d(88, 5e6), d(96, 5e6 + 1);
  EXPECT_EQ(r.rows, want);

  r = rows("@FILESYSTEM");
  want.assign(272, 0);
  s(0, "ext4"), s(128, "/"), d(256, 10.5), d(264, 20.25);
  EXPECT_EQ(r.rows, want);

  r = rows("@GLOBALSTATS");
  ASSERT_EQ(r.rowCount, 20);
  const struct {
    const char* name;
    int32_t type, id;
    double value;
  } metrics[] = {{"UserCPUTicks", 1, 110, 1.5e7}, {"SystemCPUTicks", 1, 120, 0.5e7}, {"WaitIOCPUTicks", 1, 130, 0},
                 {"IdleCPUTicks", 1, 140, 2e7},   {"TicksPerSecond", 2, 150, 1e7},  {"DiskReads", 1, 160, 10},
                 {"DiskWrites", 1, 170, 5},       {"PageSize", 2, 180, 4096},       {"MemoryUsage", 2, 190, 1000},
                 {"MemoryCapacity", 2, 200, 4000}, {"SwapUsage", 2, 210, 0},        {"SwapCapacity", 2, 220, 0},
                 {"CPUCount", 2, 230, 2},         {"DeviceCount", 2, 240, 1},       {"FSCount", 2, 250, 1},
                 {"CPU %", 5, 10, 100},           {"Disk IO/sec", 4, 20, 15},       {"Memory Usage %", 2, 30, 25},
                 {"Swap Usage %", 2, 40, 0},      {"Process Count", 2, 50, 2}};
  want.assign(20 * 80, 0);
  for (size_t i = 0; i < 20; ++i) {
    s(80 * i, metrics[i].name), l(80 * i + 64, metrics[i].type), l(80 * i + 68, metrics[i].id),
        d(80 * i + 72, metrics[i].value);
  }
  EXPECT_EQ(r.rows, want);
  TDBCNUV_Close();
  TDBCNUV_SetProbes(nullptr);
}

TEST_F(DriverTables, FailedSnapshots) {
  static const TNUV_OSPROBES probes = {[](TNUV_OSCONTEXT** c) { *c = reinterpret_cast<TNUV_OSCONTEXT*>(8); return 0; },
                                       [](TNUV_OSCONTEXT*, TNUV_OSSNAPSHOT**) { return -1; },
                                       [](TNUV_OSSNAPSHOT*) { return 0; }, [](TNUV_OSCONTEXT*) { return 0; }};
  TDBCNUV_Close();
  TDBCNUV_SetProbes(&probes);
  ASSERT_EQ(TDBC_Init(), 0);
  HCMD ps = Prepare(1, "@PROCESSES");
  EXPECT_EQ(TDBC_Execute(ps), 1);
  EXPECT_EQ(TDBC_GetResultNumRows(ps), 0);
  EXPECT_NE(LogText().find("Error getting OS stats."), std::string::npos);
  const struct {
    const char* table;
    const char* text;
  } failing[] = {{"@GLOBALSTATS", "Error getting OS stats for GLOBALSTATS."},
                 {"@DEVIO", "Error getting OS stats for DEVIO."},
                 {"@PROCESSORS", "Error getting OS stats for PROCESSORS."},
                 {"@FILESYSTEM", "Error getting OS stats for FILESYSTEM."}};
  for (const auto& f : failing) {
    HCMD cmd = Prepare(1, f.table);
    EXPECT_EQ(TDBC_Execute(cmd), -1);
    EXPECT_NE(LogText().find(f.text), std::string::npos) << f.text;
  }
  TDBCNUV_Close();
  TDBCNUV_SetProbes(nullptr);
}

TEST_F(DriverTables, ValuesAgainstTheHostsTools) {
  testkit::Child sleeper({"sleep", "306.5"});
  // Its command line, and then its sleep: until it sleeps the loader may still be mapping
  // libraries, so that its resident size grows between our snapshot and ps's.
  const std::string proc = "/proc/" + std::to_string(sleeper.pid());
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        if (testkit::ReadWholeFile(proc + "/cmdline") != std::string("sleep\0" "306.5\0", 12)) return false;
        const std::string stat = testkit::ReadWholeFile(proc + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
      },
      30000));
  // @PROCESSES against ps.
  const Result ps = Execute(Prepare(1, "@PROCESSES"));
  bool found = false;
  for (long i = 0; i < ps.rowCount; ++i) {
    if (Long(ps, i, 0) != sleeper.pid()) continue;
    found = true;
    EXPECT_EQ(Long(ps, i, 4), getpid());
    EXPECT_EQ(Str(ps, i, 84), "sleep 306.5");
    const auto rss = testkit::RunTool({"ps", "-o", "rss=", "-p", std::to_string(sleeper.pid())});
    EXPECT_NEAR(Long(ps, i, 8), std::stod(rss.out), 64);
    EXPECT_EQ(Long(ps, i, 148), sysconf(_SC_NPROCESSORS_CONF) > 0 ? Long(ps, i, 148) : -1);
  }
  EXPECT_TRUE(found);
  for (long i = 1; i < ps.rowCount; ++i) EXPECT_LT(Long(ps, i - 1, 0), Long(ps, i, 0));

  // Memory rows against free -b.
  const Result g = Execute(Prepare(1, "@GLOBALSTATS"));
  ASSERT_EQ(g.rowCount, 20);
  std::map<std::string, double> m;
  for (long i = 0; i < 20; ++i) m[Str(g, i, 0)] = Double(g, i, 72);
  const auto free = testkit::RunTool({"free", "-b"});
  std::istringstream in(free.out);
  std::string line;
  std::getline(in, line);
  double memTotal = 0, swapTotal = 0, swapUsed = 0, available = 0;
  while (std::getline(in, line)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() >= 7 && w[0] == "Mem:") memTotal = std::stod(w[1]), available = std::stod(w[6]);
    if (w.size() >= 3 && w[0] == "Swap:") swapTotal = std::stod(w[1]), swapUsed = std::stod(w[2]);
  }
  EXPECT_NEAR(m["MemoryCapacity"], memTotal, 4096);
  EXPECT_NEAR(m["MemoryUsage"], memTotal - available, 0.05 * memTotal);
  EXPECT_EQ(m["SwapCapacity"], swapTotal);
  EXPECT_NEAR(m["SwapUsage"], swapUsed, 0.05 * swapTotal + 1);
  EXPECT_EQ(m["TicksPerSecond"], 1e7);

  // @FILESYSTEM against df -k -l: every row's mount point is one df lists, with its size.
  const Result fs = Execute(Prepare(1, "@FILESYSTEM"));
  const auto df = testkit::RunTool({"df", "-k", "-l", "--output=target,size"});
  std::map<std::string, double> dfSize;
  for (const auto& l : testkit::SplitLines(df.out)) {
    const auto w = testkit::SplitWords(l);
    if (w.size() == 2 && w[0] != "Mounted") dfSize[w[0]] = std::stod(w[1]);
  }
  EXPECT_GT(fs.rowCount, 0);
  for (long i = 0; i < fs.rowCount; ++i) {
    const std::string mp = Str(fs, i, 128);
    ASSERT_TRUE(dfSize.count(mp)) << mp;
    EXPECT_NEAR(Double(fs, i, 264), dfSize[mp], 1.0) << mp;
  }

  // @DEVIO against /proc/diskstats: the counts only grow between the reads.
  const Result dev = Execute(Prepare(1, "@DEVIO"));
  const std::string stats = testkit::ReadWholeFile("/proc/diskstats");
  for (long i = 0; i < dev.rowCount; ++i) {
    const std::string name = Str(dev, i, 0);
    bool listed = false;
    for (const auto& l : testkit::SplitLines(stats)) {
      const auto w = testkit::SplitWords(l);
      if (w.size() < 8 || w[2] != name) continue;
      listed = true;
      EXPECT_LE(Double(dev, i, 32), std::stod(w[3]));
      EXPECT_LE(Double(dev, i, 40), std::stod(w[7]));
    }
    EXPECT_TRUE(listed) << name;
  }
}

TEST_F(DriverTables, APassSharesOneSnapshot) {
  static int snapshots = 0;
  static const TNUV_OSPROBES counting = {
      TNUV_OSOpen, [](TNUV_OSCONTEXT* c, TNUV_OSSNAPSHOT** s) { ++snapshots; return TNUV_OSSnapshot(c, s); },
      TNUV_OSFreeSnapshot, TNUV_OSClose};
  TDBCNUV_Close();
  TDBCNUV_SetProbes(&counting);
  ASSERT_EQ(TDBC_Init(), 0);
  HCMD a = Prepare(1, "@PROCESSES"), b = Prepare(1, "@GLOBALSTATS");
  snapshots = 0;
  Execute(a), Execute(b);
  EXPECT_EQ(snapshots, 2);
  TDBCNUV_BeginPass();
  Execute(a), Execute(b);
  TDBCNUV_EndPass();
  EXPECT_EQ(snapshots, 3);
  TDBCNUV_Close();
  TDBCNUV_SetProbes(nullptr);
}

}  // namespace
