// The statement command types of the OS data driver: LOGFILE, EXECSCRIPT and PROCMON rows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "nuv/os_driver.h"

#include "nuv/bindvars.h"
#include "nuv/os_tables.h"
#include "nuvlang/col_expr.h"
#include "nuvlang/line_expr.h"
#include "tsl/bytes.h"
#include "tsl/status.h"
#include "tsl/times.h"

namespace {

// Appends zeroed rows and writes their fields. The buffer grows geometrically: a fixed step
// would copy a large scan's rows over and over.
class Rows {
 public:
  // Keeps a reference to the caller's buffer and empties it, so rows of an earlier execution do
  // not stay in front of the new ones.
  Rows(std::vector<unsigned char>& rows, size_t length) : rows_(rows), length_(length) { rows_.clear(); }
  // The pointer holds only until the next Add, which may move the buffer. With rows of 612 bytes
  // the third call resizes to 1,836 bytes and returns the row at 1,224.
  unsigned char* Add() {
    rows_.resize((count_ + 1) * length_, 0);
    return rows_.data() + count_++ * length_;
  }
  long Count() const { return static_cast<long>(count_); }

  // Writes no terminator: the last byte stays the zero that Add put there. A field should be
  // written once, since a shorter second text would leave the end of the first behind it.
  static void Str(unsigned char* row, size_t offset, size_t size, std::string_view v) {
    std::memcpy(row + offset, v.data(), std::min(v.size(), size - 1));
  }
  // Values outside 32 bits are capped: 3,000,000,000 is stored as 2,147,483,647 and does not wrap
  // to a negative number.
  static void Long(unsigned char* row, size_t offset, int64_t v) {
    const auto x = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    tsl::Store32(row, offset, x);
  }
  static void Double(unsigned char* row, size_t offset, double v) { std::memcpy(row + offset, &v, 8); }

 private:
  std::vector<unsigned char>& rows_;
  size_t length_;
  size_t count_ = 0;
};

std::string_view Field(const char (&f)[128]) { return {f, strnlen(f, sizeof f)}; }

constexpr int64_t kTailBytes = 64;

// Reads up to 64 bytes that end at the position: bytes 36 to 99 for 100, bytes 0 to 9 for 10. A
// failed or short read gives an empty string, which SameBytesBefore takes as no sign of a change.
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

// The values of the variable joined by ",", as a field's text.
bool PlainText(const TDBC_BINDVALUES& b, size_t n, std::string& out) {
  for (size_t k = 0; k < b.values[n].size(); ++k) {
    if (k > 0) out += ',';
    out += b.values[n][k];
  }
  return true;
}

// Builds the text apart and replaces the field only on success, so a failed placement leaves the
// field as it was.
int PlaceText(const TDBC_BINDVALUES& b, std::string& field) {
  std::string out;
  if (TNUV_PlaceBindRefs(field, b.names, [&](size_t n, std::string& to) { return PlainText(b, n, to); }, out) != 0)
    return -1;
  field = std::move(out);
  return 0;
}

int PlaceBlocks(const TDBC_BINDVALUES& b, std::vector<TNUV_CONDBLOCK>& blocks) {
  for (TNUV_CONDBLOCK& block : blocks) {
    if (PlaceText(b, block.condition) != 0) return -1;
    for (std::string& set : block.assignments)
      if (PlaceText(b, set) != 0) return -1;
  }
  return 0;
}

// A value that would lead the path out of its folder, or name the folder itself, is refused.
bool PlainFileWord(const std::string& v) {
  return !v.empty() && v.find('/') == std::string::npos && v.find("..") == std::string::npos;
}

}  // namespace

// Rewrites the area's definitions in place, so a second call would work on text in which the
// values already stand. When an entry fails, those before it have already been rewritten.
int TDBCNUV_PlaceBindValues(TDBCNUV_OSCOMMAND& area) {
  const TDBC_BINDVALUES& b = area.binds;
  // Names and values are paired by index, and the functions below read values[n] without a test of
  // their own.
  if (b.values.size() < b.names.size()) return -1;
  if (area.scriptDef != nullptr) {
    area.scriptArgs.assign(area.scriptDef->entries.size(), {});
    for (size_t i = 0; i < area.scriptDef->entries.size(); ++i) {
      TNUV_SCRIPTENTRY& e = area.scriptDef->entries[i];
      std::vector<std::string>& args = area.scriptArgs[i];
      std::string line;
      // Puts a quoted placeholder into the command text and the value itself into args, so blanks
      // or quotes in a value do not become command text. A first variable with two values gives
      // "$1" "$2", and the next reference goes on with "$3".
      const auto asArgs = [&](size_t n, std::string& to) {
        for (size_t k = 0; k < b.values[n].size(); ++k) {
          args.push_back(b.values[n][k]);
          if (k > 0) to += ' ';
          to += "\"$" + std::to_string(args.size()) + "\"";
        }
        return true;
      };
      if (TNUV_PlaceBindRefs(e.commandLine, b.names, asArgs, line) != 0) return -1;
      e.commandLine = std::move(line);
      if (PlaceText(b, e.appName) != 0 || PlaceText(b, e.scriptName) != 0 || PlaceBlocks(b, e.blocks) != 0) return -1;
    }
  }
  if (area.logDef != nullptr) {
    for (TNUV_LOGFILEENTRY& e : area.logDef->entries) {
      std::string path;
      // Here the value becomes part of the path itself, so each one is checked and a refusal ends
      // the placement. Several values are joined by commas; a variable without values is refused
      // and not placed as an empty word.
      const auto fileWords = [&](size_t n, std::string& to) {
        for (size_t k = 0; k < b.values[n].size(); ++k) {
          if (!PlainFileWord(b.values[n][k])) {
            TSL_PushStatus(35615050, -1, 0,
                           "Value '%s' of bind variable %s is no plain file name and cannot be part of the path %s",
                           b.values[n][k], b.names[n], e.path);
            return false;
          }
          if (k > 0) to += ',';
          to += b.values[n][k];
        }
        if (b.values[n].empty()) {
          TSL_PushStatus(35615060, -1, 0, "Bind variable %s has no value for the path %s", b.names[n], e.path);
          return false;
        }
        return true;
      };
      if (TNUV_PlaceBindRefs(e.path, b.names, fileWords, path) != 0) return -1;
      // Measured after the placement, because the values decide the final length.
      if (path.size() > TNUV_LOGPATH_MAX) {
        TSL_PushStatus(35615070, -1, 0, "The path %s is longer than %ld characters", path,
                       static_cast<long>(TNUV_LOGPATH_MAX));
        return -1;
      }
      e.path = std::move(path);
      if (PlaceText(b, e.appName) != 0 || PlaceBlocks(b, e.blocks) != 0) return -1;
    }
  }
  return 0;
}

// Reads what each file gained since the last scan and makes a row for every line and condition
// block that match. Position and file identity are kept in the area, and logStates needs an
// element for each log entry because both are indexed together. A file that cannot be opened or
// read is skipped.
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
    // A device and inode of 0 stand for a file not seen before, so the first scan keeps the
    // entry's own starting position.
    const auto dev = static_cast<uint64_t>(st.st_dev), ino = static_cast<uint64_t>(st.st_ino);
    // Another file in the path's place is read from its beginning, whatever its size.
    if ((state.device != 0 || state.inode != 0) && (state.device != dev || state.inode != ino)) {
      e.position = 0;
      state.tail.clear();
    }
    state.device = dev;
    state.inode = ino;
    const int64_t size = st.st_size;
    // The size shows a cut file that is still short, the bytes one that has grown again. With a
    // position of 100, a size of 40 restarts at 0 at once, while a size of 250 does so only if
    // bytes 36 to 99 have changed.
    if (size < e.position || !SameBytesBefore(fd, e.position, state.tail)) e.position = 0;  // truncated
    if (size == e.position) {
      ::close(fd);
      continue;
    }
    const int64_t next = TNUV_ReadLogLines(fd, e.position, size, maxRead, lines);
    // Needs the open descriptor, and is taken at the new position because the next scan compares
    // there.
    if (next >= 0) state.tail = BytesBefore(fd, next);
    ::close(fd);
    if (next < 0) continue;
    e.position = next;
    const long count = static_cast<long>(lines.lines.size());
    const char* const* all = lines.lines.data();
    for (long n = 1; n <= count; ++n) {
      // Lines are the outer loop, so rows follow the order of the file, and a line that matches
      // two blocks gives two rows. A result other than 1, failures included, makes no row.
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

// Runs the commands one after another. With a time-out of 30,000 ms and a first script that takes
// 25,000, the second has 5,000 left. A command whose run fails is passed over, and one that prints
// no lines gives no rows, whatever its exit status.
long TDBCNUV_RunScripts(TDBCNUV_OSCOMMAND& area) {
  Rows rows(area.rows, 404);
  const TDBCNUV_SETTINGS& cfg = TDBCNUV_Settings();
  // One time-out for all scripts of the execution.
  const int64_t deadline = TNUV_MonotonicMs() + std::max(0L, cfg.scriptTimeoutMs);
  for (size_t i = 0; i < area.scriptDef->entries.size(); ++i) {
    const TNUV_SCRIPTENTRY& e = area.scriptDef->entries[i];
    static const std::vector<std::string> kNoArgs;
    // TDBCNUV_PlaceBindValues fills scriptArgs; where it has not run the list may be shorter than
    // the entries, hence the index test.
    const std::vector<std::string>& args = i < area.scriptArgs.size() ? area.scriptArgs[i] : kNoArgs;
    TNUV_RUNRESULT run;
    if (TNUV_RunCommand(e.commandLine, args, deadline, static_cast<size_t>(std::max(0L, cfg.scriptOutputMax)), run) != 0)
      continue;
    // These are pointers into run.lines, which must not change while they are in use.
    std::vector<const char*> lines;
    lines.reserve(run.lines.size());
    for (const std::string& l : run.lines) lines.push_back(l.c_str());
    const long count = static_cast<long>(lines.size());
    // Blocks are the outer loop, the reverse of the log scan: two lines that both match two blocks
    // give both rows of the first block, then both of the second.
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

// Adds in 64 bits and caps only the total, so no partial sum overflows. The list holds row numbers
// counted from 0, and memcpy is used because the column offsets need not be aligned.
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

// All groups select from one process table, so their figures belong to the same moment. Each
// condition block gives a row even when no process matches; its sums then stay 0. A process that
// fits two groups is counted in both.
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
        // Columns 2 and 3 are MemSizeK and CPUSecs of the process table; reordering that table
        // changes what is summed here.
        Rows::Long(row, 132, TNUV_SumColumnLong(procs.data(), rowLength, cols[2].offset, list, n));
        Rows::Double(row, 136, TNUV_SumColumnDouble(procs.data(), rowLength, cols[3].offset, list, n));
      }
      std::free(list);
    }
  }
  std::free(dict);
  return rows.Count();
}
