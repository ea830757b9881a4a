/*
 * Turns a host snapshot into rows of fixed length for five tables. One array per table gives the
 * type, size, width and byte offset of its columns, and the dictionary, the row length and the row
 * writer all take their layout from it. A caller finds a table's number by its name, can ask for
 * its dictionary, and passes the number with a snapshot to get the rows. That number is the index
 * in the table list and also selects the case in the row builder, so both must keep the same
 * order.
 */
#include "nuv/os_tables.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "tsl/status.h"

namespace {

constexpr int32_t L = TSL_TYPE_LONG, D = TSL_TYPE_DOUBLE, S = TSL_TYPE_STRING;

// The values are name, type, size, width and offset. Offsets are written by hand without gaps:
// CPUSecs starts at 12 and takes 8 bytes, so User starts at 20. Doubles may therefore lie
// unaligned, which is why they are written with memcpy.
constexpr TNUV_OSCOLUMN kProcesses[] = {
    {"Pid", L, 4, 10, 0},        {"PPid", L, 4, 10, 4},       {"MemSizeK", L, 4, 20, 8},
    {"CPUSecs", D, 8, 20, 12},   {"User", S, 64, 20, 20},     {"Command", S, 64, 30, 84},
    {"ProcCnt", L, 4, 5, 148},
};
constexpr TNUV_OSCOLUMN kGlobalStats[] = {
    {"MetricName", S, 64, 20, 0}, {"MetricType", L, 4, 10, 64}, {"MetricID", L, 4, 10, 68}, {"Value", D, 8, 20, 72}};
constexpr TNUV_OSCOLUMN kDevIo[] = {{"DeviceID", S, 32, 20, 0}, {"DiskReads", D, 8, 15, 32}, {"DiskWrites", D, 8, 15, 40}};
constexpr TNUV_OSCOLUMN kProcessors[] = {
    {"ProcNum", L, 4, 10, 0},      {"UserTicks", D, 8, 10, 4},   {"SystemTicks", D, 8, 20, 12},
    {"WaitIOTicks", D, 8, 20, 20}, {"IdleTicks", D, 8, 20, 28},  {"UsageTicks", D, 8, 20, 36},
    {"TotalTicks", D, 8, 20, 44},
};
constexpr TNUV_OSCOLUMN kFileSystem[] = {{"FileSystem", S, 128, 30, 0},
                                         {"MountPoint", S, 128, 30, 128},
                                         {"KBytesUsage", D, 8, 10, 256},
                                         {"KBytesCapacity", D, 8, 20, 264}};

struct Table {
  const char* name;
  std::span<const TNUV_OSCOLUMN> columns;
};
constexpr Table kTables[] = {{"@PROCESSES", kProcesses},
                             {"@GLOBALSTATS", kGlobalStats},
                             {"@DEVIO", kDevIo},
                             {"@PROCESSORS", kProcessors},
                             {"@FILESYSTEM", kFileSystem}};

// Writes one row's fields at their columns' offsets.
class RowWriter {
 public:
  RowWriter(unsigned char* row, std::span<const TNUV_OSCOLUMN> cols) : row_(row), cols_(cols) {}
  void Long(size_t col, int64_t v) {
    const auto x = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    std::memcpy(row_ + cols_[col].offset, &x, 4);
  }
  void Double(size_t col, double v) { std::memcpy(row_ + cols_[col].offset, &v, 8); }
  // Cuts the text one byte short of the column. The terminator is the zero already in the row, so
  // the buffer must have been cleared before.
  void String(size_t col, std::string_view v) {
    const size_t n = std::min(v.size(), static_cast<size_t>(cols_[col].size - 1));
    std::memcpy(row_ + cols_[col].offset, v.data(), n);
  }

 private:
  unsigned char* row_;
  std::span<const TNUV_OSCOLUMN> cols_;
};

double Ratio(double part, double whole) { return whole > 0 ? part / whole * 100.0 : 0.0; }

struct Metric {
  const char* name;
  int32_t type;
  int32_t id;
  double value;
};

std::array<Metric, 20> GlobalStats(const TNUV_OSSNAPSHOT& s) {
  const double cpus = s.processorCount;
  // Waiting for input or output counts as busy. The CPU % below turns 100 ns ticks into seconds
  // and spreads them over the processors: 20,000,000 busy ticks on 4 processors give 50. The ticks
  // are those gathered since the context was opened.
  const double busy = s.userTicks + s.systemTicks + s.waitIOTicks;
  return {{
      {"UserCPUTicks", 1, 110, s.userTicks},
      {"SystemCPUTicks", 1, 120, s.systemTicks},
      {"WaitIOCPUTicks", 1, 130, s.waitIOTicks},
      {"IdleCPUTicks", 1, 140, s.idleTicks},
      {"TicksPerSecond", 2, 150, s.ticksPerSecond},
      {"DiskReads", 1, 160, s.diskReads},
      {"DiskWrites", 1, 170, s.diskWrites},
      {"PageSize", 2, 180, s.pageSize},
      {"MemoryUsage", 2, 190, s.memoryUsage},
      {"MemoryCapacity", 2, 200, s.memoryCapacity},
      {"SwapUsage", 2, 210, s.swapUsage},
      {"SwapCapacity", 2, 220, s.swapCapacity},
      {"CPUCount", 2, 230, cpus},
      {"DeviceCount", 2, 240, static_cast<double>(s.diskCount)},
      {"FSCount", 2, 250, static_cast<double>(s.fileSystemCount)},
      // Over a capacity of 0 (no processor, no swap) a percentage is 0.
      {"CPU %", 5, 10, cpus > 0 ? busy / 10000000.0 / cpus * 100.0 : 0.0},
      {"Disk IO/sec", 4, 20, s.diskReads + s.diskWrites},
      {"Memory Usage %", 2, 30, Ratio(s.memoryUsage, s.memoryCapacity)},
      {"Swap Usage %", 2, 40, Ratio(s.swapUsage, s.swapCapacity)},
      {"Process Count", 2, 50, static_cast<double>(s.processCount)},
  }};
}

// Each case first calls next, which sizes and clears the buffer, and then fills the rows by index.
// A writer made before next would point into the old buffer. The numbers given to the writer are
// positions in the table's column array.
void BuildRows(int table, const TNUV_OSSNAPSHOT& s, std::vector<unsigned char>& rows, long& count) {
  const auto cols = kTables[table].columns;
  const size_t len = static_cast<size_t>(TNUV_OSTableRowLength(table));
  auto next = [&](size_t n) {
    rows.assign(n * len, 0);
    count = static_cast<long>(n);
  };
  auto row = [&](size_t i) { return RowWriter(rows.data() + i * len, cols); };
  switch (table) {
    case TNUV_OS_PROCESSES: {
      // The snapshot is const, so pointers to its processes are sorted and the processes stay
      // where they are.
      std::vector<const TNUV_OSPROCESSNODE*> byPid;
      byPid.reserve(s.processes.size());
      for (const auto& p : s.processes) byPid.push_back(&p);
      std::sort(byPid.begin(), byPid.end(), [](auto* a, auto* b) { return a->pid < b->pid; });
      next(byPid.size());
      const int64_t pageK = static_cast<int64_t>(s.pageSize) / 1024;
      for (size_t i = 0; i < byPid.size(); ++i) {
        const TNUV_OSPROCESSNODE& p = *byPid[i];
        RowWriter w = row(i);
        w.Long(0, p.pid);
        w.Long(1, p.ppid);
        // The pages are capped first so that the product fits in 64 bits, and Long then caps it to
        // 32. With pages of 4,096 bytes, 300 pages give 1,200.
        w.Long(2, pageK * std::min<int64_t>(p.workingSetPages, INT32_MAX));
        // 25,000,000 ticks at 10,000,000 per second give 2.5 seconds.
        w.Double(3, s.ticksPerSecond != 0 ? p.cpuTicks / s.ticksPerSecond : 0.0);
        w.String(4, p.user);
        w.String(5, p.command);
        // The host's processor count, the same in every row.
        w.Long(6, s.processorCount);
      }
      break;
    }
    case TNUV_OS_GLOBALSTATS: {
      const auto metrics = GlobalStats(s);
      next(metrics.size());
      for (size_t i = 0; i < metrics.size(); ++i) {
        RowWriter w = row(i);
        w.String(0, metrics[i].name);
        w.Long(1, metrics[i].type);
        w.Long(2, metrics[i].id);
        w.Double(3, metrics[i].value);
      }
      break;
    }
    case TNUV_OS_DEVIO:
      next(s.disks.size());
      for (size_t i = 0; i < s.disks.size(); ++i) {
        RowWriter w = row(i);
        w.String(0, s.disks[i].name);
        w.Double(1, s.disks[i].reads);
        w.Double(2, s.disks[i].writes);
      }
      break;
    case TNUV_OS_PROCESSORS:
      next(s.processors.size());
      for (size_t i = 0; i < s.processors.size(); ++i) {
        const TNUV_OSPROCNODE& p = s.processors[i];
        // User 50, system 30, wait 20 and idle 100 give a usage of 100 and a total of 200.
        const double usage = p.userTicks + p.systemTicks + p.waitIOTicks;
        RowWriter w = row(i);
        w.Long(0, p.number);
        w.Double(1, p.userTicks);
        w.Double(2, p.systemTicks);
        w.Double(3, p.waitIOTicks);
        w.Double(4, p.idleTicks);
        w.Double(5, usage);
        w.Double(6, usage + p.idleTicks);
      }
      break;
    case TNUV_OS_FILESYSTEM:
      next(s.fileSystems.size());
      for (size_t i = 0; i < s.fileSystems.size(); ++i) {
        RowWriter w = row(i);
        w.String(0, s.fileSystems[i].fileSystem);
        w.String(1, s.fileSystems[i].mountPoint);
        w.Double(2, s.fileSystems[i].usageK);
        w.Double(3, s.fileSystems[i].capacityK);
      }
      break;
  }
}

bool InRange(int table) { return table >= 0 && table < static_cast<int>(std::size(kTables)); }

}  // namespace

// The case of the letters does not matter. A null or unknown name gives -1, which the functions
// below refuse through InRange.
int TNUV_OSTableByName(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < std::size(kTables); ++i)
    if (strcasecmp(name, kTables[i].name) == 0) return static_cast<int>(i);
  return -1;
}

std::span<const TNUV_OSCOLUMN> TNUV_OSTableColumns(int table) {
  return InRange(table) ? kTables[table].columns : std::span<const TNUV_OSCOLUMN>{};
}

// A row ends where the last listed column ends, so the column with the highest offset must stay
// last in its array. @PROCESSES gives 148 + 4 = 152.
int32_t TNUV_OSTableRowLength(int table) {
  if (!InRange(table)) return 0;
  const TNUV_OSCOLUMN& last = kTables[table].columns.back();
  return last.offset + last.size;
}

// On success the caller owns the dictionary and releases it with std::free, as TDBCNUV_RunProcMon
// does.
int TNUV_OSTableDict(int table, TDICT** dict, unsigned* size) {
  if (!InRange(table) || dict == nullptr) return -1;
  const auto cols = kTables[table].columns;
  if (TSL_CreateDict(dict, size, static_cast<long>(cols.size()), 0, 0) != 0) return -1;
  for (size_t i = 0; i < cols.size(); ++i) {
    const TNUV_OSCOLUMN& c = cols[i];
    TSL_SetDictCol(tsl::DictColumn(*dict, static_cast<long>(i)), c.type, 0, 0, c.size, c.width, 0, 0, c.offset, c.name,
                   nullptr, 0);
  }
  return 0;
}

// Returns the number of rows, where 0 is a valid result, or -1. After a failure the buffer is
// emptied, so half-written rows cannot be taken for a result.
long TNUV_OSTableRows(int table, const TNUV_OSSNAPSHOT* snapshot, std::vector<unsigned char>& rows) {
  if (!InRange(table) || snapshot == nullptr) return -1;
  long count = 0;
  try {
    BuildRows(table, *snapshot, rows, count);
  } catch (...) {
    rows.clear();
    TSL_PushStatus(35630050, -1, 0, "Could not allocate memory for the rows of %s", std::string(kTables[table].name));
    return -1;
  }
  return count;
}
