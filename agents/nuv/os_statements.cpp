// The statement command types of the OS data driver: LOGFILE, EXECSCRIPT and PROCMON rows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "nuv/os_driver.h"
#include "nuv/os_tables.h"
#include "nuvlang/col_expr.h"
#include "nuvlang/line_expr.h"
#include "tsl/status.h"
#include "tsl/times.h"

namespace {

// Appends zeroed rows and writes their fields. The buffer grows geometrically: a fixed step
// would copy a large scan's rows over and over.
class Rows {
 public:
  Rows(std::vector<unsigned char>& rows, size_t length) : rows_(rows), length_(length) { rows_.clear(); }
  unsigned char* Add() {
    rows_.resize((count_ + 1) * length_, 0);
    return rows_.data() + count_++ * length_;
  }
  long Count() const { return static_cast<long>(count_); }

  static void Str(unsigned char* row, size_t offset, size_t size, std::string_view v) {
    std::memcpy(row + offset, v.data(), std::min(v.size(), size - 1));
  }
  static void Long(unsigned char* row, size_t offset, int64_t v) {
    const auto x = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    std::memcpy(row + offset, &x, 4);
  }
  static void Double(unsigned char* row, size_t offset, double v) { std::memcpy(row + offset, &v, 8); }

 private:
  std::vector<unsigned char>& rows_;
  size_t length_;
  size_t count_ = 0;
};

std::string_view Field(const char (&f)[128]) { return {f, strnlen(f, sizeof f)}; }

constexpr int64_t kTailBytes = 64;

std::string BytesBefore(int fd, int64_t position) {
  const int64_t n = std::min(position, kTailBytes);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n <= 0 || ::pread(fd, s.data(), s.size(), position - n) != static_cast<ssize_t>(n)) return {};
  return s;
}

// A file cut to nothing and written again past the old position (copytruncate) keeps its
// inode and may outgrow the position before the next scan: the bytes before it tell.
bool SameBytesBefore(int fd, int64_t position, const std::string& tail) {
  if (tail.empty()) return true;
  return BytesBefore(fd, position) == tail;
}

}  // namespace

long TDBCNUV_RunLogFiles(TDBCNUV_OSCOMMAND& area) {
  Rows rows(area.rows, 612);
  const std::string stamp = TSL_strtime();
  const long maxRead = TDBCNUV_Settings().maxLogfileReadSize;
  TNUV_LOGLINES lines;
  for (size_t i = 0; i < area.logDef->entries.size(); ++i) {
    TNUV_LOGFILEENTRY& e = area.logDef->entries[i];
    TDBCNUV_LOGSTATE& state = area.logStates[i];
    const int fd = ::open(e.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      continue;
    }
    const auto dev = static_cast<uint64_t>(st.st_dev), ino = static_cast<uint64_t>(st.st_ino);
    // Another file in the path's place is read from its beginning, whatever its size.
    if ((state.device != 0 || state.inode != 0) && (state.device != dev || state.inode != ino)) {
      e.position = 0;
      state.tail.clear();
    }
    state.device = dev;
    state.inode = ino;
    const int64_t size = st.st_size;
    if (size < e.position || !SameBytesBefore(fd, e.position, state.tail)) e.position = 0;  // truncated
    if (size == e.position) {
      ::close(fd);
      continue;
    }
    const int64_t next = TNUV_ReadLogLines(fd, e.position, size, maxRead, lines);
    if (next >= 0) state.tail = BytesBefore(fd, next);
    ::close(fd);
    if (next < 0) continue;
    e.position = next;
    const long count = static_cast<long>(lines.lines.size());
    const char* const* all = lines.lines.data();
    for (long n = 1; n <= count; ++n) {
      for (const TNUV_CONDBLOCK& b : e.blocks) {
        if (TLINEEXPR_EvalLogCondition(all, count, n, b.condition.c_str()) != 1) continue;
        TLINEEXPR_LOGRESULT r{};
        for (const std::string& set : b.assignments) TLINEEXPR_EvalLogResult(all, count, n, &r, set.c_str());
        unsigned char* row = rows.Add();
        Rows::Str(row, 0, 32, stamp);
        Rows::Long(row, 32, rows.Count());
        Rows::Str(row, 36, 64, e.appName);
        Rows::Str(row, 100, 128, e.path);
        Rows::Str(row, 228, 128, Field(r.ERRORCODE));
        Rows::Str(row, 356, 128, Field(r.ERRORLEVEL));
        Rows::Str(row, 484, 128, Field(r.ERRORTEXT));
      }
    }
  }
  // The conditions' failures are on the stack; they do not fail the scan.
  return rows.Count();
}

long TDBCNUV_RunScripts(TDBCNUV_OSCOMMAND& area) {
  Rows rows(area.rows, 404);
  const TDBCNUV_SETTINGS& cfg = TDBCNUV_Settings();
  // One time-out for all scripts of the execution.
  const int64_t deadline = TNUV_MonotonicMs() + std::max(0L, cfg.scriptTimeoutMs);
  for (const TNUV_SCRIPTENTRY& e : area.scriptDef->entries) {
    TNUV_RUNRESULT run;
    if (TNUV_RunCommand(e.commandLine, {}, deadline, static_cast<size_t>(std::max(0L, cfg.scriptOutputMax)), run) != 0)
      continue;
    std::vector<const char*> lines;
    lines.reserve(run.lines.size());
    for (const std::string& l : run.lines) lines.push_back(l.c_str());
    const long count = static_cast<long>(lines.size());
    for (const TNUV_CONDBLOCK& b : e.blocks) {
      for (long n = 1; n <= count; ++n) {
        if (TLINEEXPR_EvalScriptCondition(lines.data(), count, run.exitStatus, n, b.condition.c_str()) != 1) continue;
        TLINEEXPR_SCRIPTRESULT r{};
        for (const std::string& set : b.assignments)
          TLINEEXPR_EvalScriptResult(lines.data(), count, run.exitStatus, n, &r, set.c_str());
        unsigned char* row = rows.Add();
        Rows::Str(row, 0, 64, e.appName);
        Rows::Str(row, 64, 64, e.scriptName);
        Rows::Long(row, 128, run.exitStatus);
        Rows::Str(row, 132, 128, Field(r.RESULTSTR1));
        Rows::Double(row, 260, r.RESULTNUM1);
        Rows::Str(row, 268, 128, Field(r.RESULTSTR2));
        Rows::Double(row, 396, r.RESULTNUM2);
      }
    }
  }
  return rows.Count();
}

long TNUV_SumColumnLong(const unsigned char* rows, long rowLength, long offset, const int32_t* list, long count) {
  int64_t sum = 0;
  for (long i = 0; i < count; ++i) {
    int32_t v = 0;
    std::memcpy(&v, rows + static_cast<size_t>(list[i]) * static_cast<size_t>(rowLength) + offset, 4);
    sum += v;
  }
  return static_cast<long>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

double TNUV_SumColumnDouble(const unsigned char* rows, long rowLength, long offset, const int32_t* list, long count) {
  double sum = 0;
  for (long i = 0; i < count; ++i) {
    double v = 0;
    std::memcpy(&v, rows + static_cast<size_t>(list[i]) * static_cast<size_t>(rowLength) + offset, 8);
    sum += v;
  }
  return sum;
}

long TDBCNUV_RunProcMon(TDBCNUV_OSCOMMAND& area) {
  std::vector<unsigned char> procs;
  const long procCount = TDBCNUV_ProcessTable(procs);
  if (procCount < 0) return -1;
  TDICT* dict = nullptr;
  unsigned dictSize = 0;
  if (TNUV_OSTableDict(TNUV_OS_PROCESSES, &dict, &dictSize) != 0) return -1;
  const long rowLength = TNUV_OSTableRowLength(TNUV_OS_PROCESSES);
  const auto cols = TNUV_OSTableColumns(TNUV_OS_PROCESSES);
  Rows rows(area.rows, 144);
  for (const TNUV_PROCMONENTRY& e : area.procDef->entries) {
    for (const TNUV_CONDBLOCK& g : e.blocks) {
      int32_t* list = nullptr;
      const long n = TCOLEXPR_SelectRows(procs.data(), procCount, tsl::DictColumn(dict, 0),
                                         static_cast<long>(cols.size()), g.condition.c_str(), &list);
      // A group that names itself otherwise (or not at all) carries its condition.
      char name[64] = {};
      std::memcpy(name, g.condition.data(), std::min<size_t>(g.condition.size(), 63));
      if (!g.assignments.empty()) TNUV_ProcessGroupName(g.assignments[0].c_str(), name);
      unsigned char* row = rows.Add();
      Rows::Str(row, 0, 64, e.appName);
      Rows::Str(row, 64, 64, name);
      Rows::Long(row, 128, n);
      if (n > 0) {
        Rows::Long(row, 132, TNUV_SumColumnLong(procs.data(), rowLength, cols[2].offset, list, n));
        Rows::Double(row, 136, TNUV_SumColumnDouble(procs.data(), rowLength, cols[3].offset, list, n));
      }
      std::free(list);
    }
  }
  std::free(dict);
  return rows.Count();
}
