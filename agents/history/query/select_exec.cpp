// A SELECT prepared into a query object and executed: the tables and their columns, the
// time ranges over each store's time key, the rows of all tables combined, and the three
// passes that write the result file (qualifying rows, their order, the output rows).
#include <strings.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numeric>

#include "history/tstore_iter.h"
#include "query_internal.h"
#include "store/tstore.h"
#include "tmsg/message.h"
#include "tsl/clock.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace tquery {

namespace {

// Each of these goes as the first argument to TSL_PushStatus. Several failures share a number:
// kLocWrite covers opening, writing and mapping the intermediate file as well as writing the
// result file, so there only the message text tells them apart.
constexpr long kLocOpen = 22150010, kLocGroupBy = 22150020, kLocGroupByName = 22150030, kLocOrderBy = 22150040,
               kLocLimit = 22150050, kLocOptimize = 22140100, kLocWrite = 22140600, kLocRange = 22181500,
               kLocPumpGet = 22182200, kLocPumpHandle = 22182300, kLocPumpCommon = 22182400;
// Compared with differences of TSL_ClockNow in the first pass: messages are looked at once more
// than this much time has gone by since the last look.
constexpr int kMessageCheckSeconds = 14;
// One mebibyte. It is also the line between a SELECT that stays in memory and one that needs an
// intermediate file: with records of 100 bytes, 10485 fit (1048500 bytes) and the next one opens
// the file.
constexpr size_t kWriteBuffer = 1 << 20;

// A column made from the table's name or the current result's time instead of being read from a
// block. The sizes must agree with what TQRY_ColumnValuePtr points at: four bytes for each time
// number, and the widths of the text fields in the table entry.
struct PseudoDef {
  const char* name;
  const char* heading;
  long type, size, format, width;
};
// The order matters: a position k here is the column number kPseudoBase + k, and for the first
// nine it is also the index into the table entry's tm array. Moving a line without changing
// LoadCurrent and TQRY_ColumnValuePtr would return another field under the same name.
constexpr PseudoDef kPseudo[kPseudoCount] = {
    {"time_sec", "sec", TSL_TYPE_LONG, 4, 4, 4},         {"time_min", "min", TSL_TYPE_LONG, 4, 4, 4},
    {"time_hour", "hour", TSL_TYPE_LONG, 4, 4, 4},       {"time_mday", "mday", TSL_TYPE_LONG, 4, 4, 4},
    {"time_mon", "mon", TSL_TYPE_LONG, 4, 4, 4},         {"time_year", "year", TSL_TYPE_LONG, 4, 4, 4},
    {"time_wday", "wday", TSL_TYPE_LONG, 4, 4, 4},       {"time_yday", "yday", TSL_TYPE_LONG, 4, 4, 4},
    {"time_isdst", "isdst", TSL_TYPE_LONG, 4, 4, 5},     {"time", "time", TSL_TYPE_STRING, 16, 16, 16},
    {"server", "Server", TSL_TYPE_STRING, 32, 32, 32},   {"entity", "Entity", TSL_TYPE_STRING, 64, 64, 32},
};

// Builds real dictionary records for the pseudo-columns, so that the code which reads type, size,
// name and label from a store's dictionary works on them unchanged.
struct PseudoRecords {
  unsigned char bytes[kPseudoCount][tsl::kDictColumnSize] = {};
  PseudoRecords() {
    for (int32_t k = 0; k < kPseudoCount; ++k) {
      const PseudoDef& p = kPseudo[k];
      TSL_SetDictCol(reinterpret_cast<TDICTCOL*>(bytes[k]), p.type, p.format, 0, p.size, p.width, 1, 0, 0, p.name,
                     p.heading, 0);
    }
  }
};
// Built at the first call and kept until the program ends, so the record pointers that column
// references hold stay valid.
const PseudoRecords& Pseudos() {
  static const PseudoRecords r;
  return r;
}

// Bytes a column whose block a result lacks reads as.
const unsigned char* Zeros() {
  // At least as long as the longest column, because TQRY_AddColumnRef cuts a column's size to
  // kMaxRecordBytes. A copy of r.size bytes from here therefore stays inside the vector.
  static const std::vector<unsigned char> z(kMaxRecordBytes + 8, 0);
  return z.data();
}

const unsigned char* DictBytes(const TSTORE* s) {
  return reinterpret_cast<const unsigned char*>(TSTORE_GetStoreDictionary(s));
}

// Takes the pointer by reference and clears it, so freeing twice does nothing and AnyFailed can
// tell a table without an iterator.
void FreeIterator(TSTORE_ITERATOR*& it) {
  if (it != nullptr) it->free(it);
  it = nullptr;
}

// The current result is forgotten along with the iterators it was obtained from, so no pointer to
// it outlives them.
void FreeIterators(TableEntry& t) {
  t.current = nullptr;
  FreeIterator(t.begin);
  FreeIterator(t.rangeBegin);
}

// The table's current result and its time, after the begin iterator moved.
void LoadCurrent(VZKQRYSTRUCT* st, TableEntry& t) {
  t.current = t.begin->current(t.begin);
  ++st->storeReads;
  t.rowIndex = 0;
  t.rowCount = t.current != nullptr ? static_cast<int32_t>(TRESULT_getRowCount(t.current)) : 0;
  std::fill(t.blocks.begin(), t.blocks.end(), nullptr);
  if (t.current == nullptr) return;
  const int32_t n = tsl::ResultBlockCount(t.current);
  const bool needTime = t.needTime;
  for (int32_t i = 0; i < n; ++i) {
    const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(t.current, i);
    if (b == nullptr) break;
    const int32_t id = tsl::BlockId(b);
    // The first block with an id wins, and ids beyond the highest one in the dictionary are passed
    // over, since no column refers to them.
    if (id >= 0 && static_cast<size_t>(id) < t.blocks.size() && t.blocks[static_cast<size_t>(id)] == nullptr)
      t.blocks[static_cast<size_t>(id)] = reinterpret_cast<const unsigned char*>(b);
  }
  if (!needTime) return;
  const int64_t secs = tsl::ResultTimeStamp(t.current);
  // Results come second after second: within the minute of the last one only the seconds
  // change, and the local-time conversion is not needed again.
  const int64_t later = secs - t.timeOf;
  // With the last result at second 12, one 30 seconds later becomes second 42 and the other fields
  // stand. At 50 seconds later the sum is 62, so the full conversion runs. A result earlier than
  // the last one, as after a carry, is also converted in full.
  if (t.timeKnown && later >= 0 && t.tm[0] + later <= 59) {
    // The same second again: both the fields and the text are already right.
    if (later == 0) return;
    t.tm[0] = static_cast<int32_t>(t.tm[0] + later);
  } else {
    const time_t s = static_cast<time_t>(secs);
    struct tm lt {};
    localtime_r(&s, &lt);
    // In the order of the first nine pseudo-columns. Month and year are shifted to count from 1
    // and from year 0, while weekday and day of the year keep the zero-based numbering of struct
    // tm.
    const int32_t f[9] = {lt.tm_sec, lt.tm_min,  lt.tm_hour, lt.tm_mday, lt.tm_mon + 1,
                          lt.tm_year + 1900, lt.tm_wday, lt.tm_yday, lt.tm_isdst > 0 ? 1 : 0};
    std::memcpy(t.tm, f, sizeof f);
    t.timeKnown = true;
  }
  t.timeOf = secs;
  const int32_t* f = t.tm;
  const int32_t year = f[5] % 10000;
  // The digit writer below handles only non-negative numbers of the expected number of digits;
  // anything else takes the snprintf path, which is bounded by the size of the field.
  bool plain = year >= 0;
  for (int k = 0; k < 5; ++k) plain = plain && f[k] >= 0 && f[k] <= 99;
  if (!plain) {
    std::snprintf(t.timeText, sizeof t.timeText, "%04d%02d%02d%02d%02d%02d", year, f[4], f[3], f[2], f[1], f[0]);
    return;
  }
  // The same text as the format above, without parsing a format on every result.
  const auto put = [](char* at, int32_t v, int digits) {
    // Writes from the last digit to the first, filling with zeros: 7 in two digits first puts '7'
    // at position 1, then '0' at position 0.
    for (int i = digits; i-- > 0; v /= 10) at[i] = static_cast<char>('0' + v % 10);
  };
  put(t.timeText, year, 4);
  // Runs backwards through the fields, from month (f[4]) down to seconds (f[0]), at positions 4,
  // 6, 8, 10 and 12. 5 March 2021, 14:07:09 gives 20210305140709, which sorts as text in the order
  // of time.
  for (int k = 0; k < 5; ++k) put(t.timeText + 4 + 2 * k, f[4 - k], 2);
  t.timeText[14] = '\0';
}

long RowsAt(TSTORE_ITERATOR* it) {
  const TRESULT* r = it->current(it);
  return r != nullptr ? TRESULT_getRowCount(r) : 0;
}

// Whether the table's position is past its range: at the store's end (or failed), or at a
// result whose time lies beyond the upper bound. One iterator walks the range; the time
// key orders the results by their time stamps.
bool AtEnd(TableEntry& t) {
  // A null current result stands for both the end and a failure. Callers that need the difference
  // look at the iterator's failed flag afterwards.
  const TRESULT* r = t.begin->current(t.begin);
  if (r == nullptr) return true;
  if (!t.upperBound) return false;
  const int32_t ts = tsl::ResultTimeStamp(r);
  // With an upper time of 1000, a result stamped 1000 is still inside an inclusive range and
  // already outside an exclusive one.
  return t.upperInclusive ? ts > t.upperTime : ts >= t.upperTime;
}

// Steps over results without rows: 0 at one with rows, -7 at the end.
int SkipEmpty(TableEntry& t) {
  // Results without rows must be skipped here, because NextRow and the first pass take it for
  // granted that a loaded result has at least one row to stand on.
  while (!AtEnd(t)) {
    if (RowsAt(t.begin) > 0) return 0;
    t.begin->next(t.begin);
  }
  return -7;
}

// The table's range over its time key; -7 when it holds no row.
int SetTimeRange(VZKQRYSTRUCT* st, TableEntry& t, const TQRY_OPTINFO& r, bool restartable) {
  // Frees what an earlier execution of the same object may have left, since an execution that ends
  // early does not free its iterators itself.
  FreeIterators(t);
  if (r.empty) return -7;
  TSTORE* s = t.store;
  const int32_t lower = r.lowerTime;
  t.upperBound = r.upperUnbounded == 0;
  t.upperTime = r.upperTime;
  t.upperInclusive = r.upperInclusive != 0;
  // Only the lower bound chooses where the iterator starts. The upper bound is kept in the table
  // entry and tested by AtEnd at each step, so no second iterator is needed for the end.
  t.begin = r.lowerUnbounded ? TSTORE_getBeginIterator(s, 0)
            : r.lowerInclusive ? TSTORE_findAtLeast(s, 0, &lower)
                               : TSTORE_findGreaterThan(s, 0, &lower);
  if (t.begin == nullptr || t.begin->failed) {
    TSL_PushStatus(kLocRange, -1, 0, "Could not get time range iterators.");
    return -1;
  }
  // -7 is an ordinary empty range and makes the whole SELECT empty; -1 is a failure of the store.
  // Both look alike to SkipEmpty, so the flag decides.
  if (SkipEmpty(t) != 0) return t.begin->failed ? -1 : -7;
  // A table after the first starts its range again after each carry.
  if (restartable) {
    // Copied after the empty results were skipped, so a carry lands directly on a result with rows
    // and NextRow can load it without another search.
    t.rangeBegin = t.begin->copy(t.begin);
    if (t.rangeBegin == nullptr) return -1;
  }
  LoadCurrent(st, t);
  return 0;
}

// The next combination of rows, the last table turning fastest: 0, or -7 when all have
// been visited.
int NextRow(VZKQRYSTRUCT* st, Select& sel) {
  // Works like an odometer. With two tables of 2 and 3 rows the positions are (0,0), (0,1), (0,2),
  // (1,0), (1,1), (1,2): the last table steps first, and a table before it moves only when those
  // after it have started again.
  for (size_t i = sel.tables.size(); i-- > 0;) {
    TableEntry& t = sel.tables[i];
    if (t.rowIndex < t.rowCount - 1) {
      ++t.rowIndex;
      return 0;
    }
    t.begin->next(t.begin);
    if (SkipEmpty(t) == 0) {
      LoadCurrent(st, t);
      return 0;
    }
    // The first table has nothing before it to carry into, so its end is the end of the whole
    // walk. A failed iterator ends the walk with the same -7; AnyFailed tells the two apart
    // afterwards.
    if (i == 0 || t.begin->failed) return -7;
    // The carry: this table starts again at the beginning of its range.
    TSTORE_ITERATOR* again = t.rangeBegin->copy(t.rangeBegin);
    // The saved start is copied rather than used, because walking moves an iterator and the next
    // carry needs the start again. The old position is freed only once the copy exists.
    if (again == nullptr) return -7;
    FreeIterator(t.begin);
    t.begin = again;
    LoadCurrent(st, t);
  }
  return -7;
}

// Whether the WHERE program reads only pseudo-columns: their values are those of a table's
// current result, the same for all its rows.
bool WhereReadsOnlyResults(const Select& sel) {
  // Operators and constants do not depend on the row, so only column entries count. One stored
  // column is enough for false, as is a reference outside the list, which keeps the evaluation on
  // every row.
  for (const WhereEntry& e : sel.where.entries) {
    if (e.isOperator || e.value.kind != TQRYVAR::kColumn) continue;
    const int64_t ref = e.value.l;
    if (ref < 0 || static_cast<size_t>(ref) >= sel.refs.size() || !sel.refs[size_t(ref)].generated) return false;
  }
  return true;
}

// Must be asked before the iterators are freed, as the flag lives in them.
bool AnyFailed(const Select& sel) {
  for (const TableEntry& t : sel.tables) {
    if (t.begin != nullptr && t.begin->failed) return true;
  }
  return false;
}

// A buffer that the agent's state lends to one execution and gets back after it, so that
// executions do not each take a megabyte or two from the allocator and give it back (which
// hands the pages to the system and faults them in again, statement after statement).
class Lent {
 public:
  // The swap leaves the home empty, and clear keeps the capacity. If a second Lent takes the same
  // home while this one lives, it finds an empty vector and works in memory of its own, so the two
  // never write into one buffer.
  explicit Lent(std::vector<unsigned char>& home) : home_(home) {
    v_.swap(home_);
    v_.clear();
  }
  // Whatever vector the home holds by now comes back in the swap and is released with v_, so at
  // most one buffer is kept.
  ~Lent() {
    v_.clear();
    home_.swap(v_);
  }
  Lent(const Lent&) = delete;
  Lent& operator=(const Lent&) = delete;
  std::vector<unsigned char>& get() { return v_; }

 private:
  std::vector<unsigned char>& home_;
  std::vector<unsigned char> v_;
};

// Writes through a buffer into a result or intermediate file. Given a folder, the file is
// opened there only when the buffer first overflows: records that fit stay in the buffer.
class BufferedWriter {
 public:
  // The buffer belongs to the caller and outlives the writer. That is how records that never
  // reached a file are read in later passes. There is no flush on destruction: the caller must
  // call Flush, where it can also see a failure.
  BufferedWriter(ResultFile& f, std::vector<unsigned char>& buf, const std::string* folder = nullptr)
      : f_(f), folder_(folder), buf_(buf) {
    buf_.clear();
    buf_.reserve(kWriteBuffer);
  }
  bool Put(const unsigned char* p, size_t n) {
    unsigned char* at = Next(n);
    if (at == nullptr) return false;
    std::memcpy(at, p, n);
    return true;
  }
  // The place of the next n bytes in the buffer, or NULL when a flush failed.
  unsigned char* Next(size_t n) {
    // The returned place holds only until the next call of Next or Flush. As the full size is
    // reserved up front, adding a record of ordinary length does not move the buffer.
    if (buf_.size() + n > kWriteBuffer && !Flush()) return nullptr;
    const size_t at = buf_.size();
    buf_.resize(at + n);
    return buf_.data() + at;
  }
  bool Flush() {
    // With an empty buffer nothing is opened or written. The failure to open is remembered
    // separately, so that PushWorkFailure can name the step that failed.
    if (!buf_.empty() && !f_.open() && folder_ != nullptr && !f_.Open(*folder_)) {
      openFailed_ = true;
      return false;
    }
    const bool ok = buf_.empty() || f_.Write(buf_.data(), buf_.size());
    // Cleared even after a failed write: those bytes are gone, so a caller has to give up on a
    // false result instead of trying again.
    buf_.clear();
    return ok;
  }
  // Whether the file had to be opened (always for a file opened by the caller).
  bool spilled() const { return f_.open(); }
  bool openFailed() const { return openFailed_; }

 private:
  ResultFile& f_;
  const std::string* folder_;
  bool openFailed_ = false;
  std::vector<unsigned char>& buf_;
};

void PushWorkFailure(const BufferedWriter& w) {
  // Taken before anything else is called, since later library calls may overwrite errno.
  const int err = errno;
  TSL_PushStatus(kLocWrite, -1, err,
                 w.openFailed() ? "In SELECT execution, Intermediate File Open Error %ld, %s"
                                : "In SELECT execution, Intermediate File Write Error %ld, %s",
                 long(err), std::strerror(err));
}

// The intermediate file's records, mapped for the second and third passes.
class Mapped {
 public:
  // The mapping is released with the object, so pointers into the records must not be kept beyond
  // the execution.
  ~Mapped() {
    if (p_ != nullptr) ::munmap(p_, n_);
  }
  bool Map(int fd, size_t n) {
    // mmap refuses a length of zero, so nothing to map counts as success and data() stays null.
    if (n == 0) return true;
    void* p = ::mmap(nullptr, n, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    p_ = p;
    n_ = n;
    return true;
  }
  const unsigned char* data() const { return static_cast<const unsigned char*>(p_); }

 private:
  void* p_ = nullptr;
  size_t n_ = 0;
};

// Progress is a courtesy: without a session or a request message nothing is sent, and a failed
// send has its status cleared so that it does not spoil the SELECT. The text is cut to 127 bytes
// and the zeroed report ends it.
void Report(VZKQRYSTRUCT* st, const RequestContext& rq, int32_t percent, int32_t count, const std::string& text) {
  if (rq.session == nullptr || rq.message == nullptr) return;
  unsigned char report[TSESS_STATUS_REPORT_BYTES] = {};
  tsl::Store32(report, 0, percent);
  tsl::Store32(report, 4, count);
  std::memcpy(report + 24, text.data(), std::min<size_t>(text.size(), 127));
  (void)st;
  if (TSESS_SendStatusReport(rq.session, rq.message, report, &rq.from) != 0) TSL_ResetStatus(0);
}

std::string Text(const char* fmt, long a, long b = 0, long c = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// Two values of a column type: below 0, 0, above 0. Numbers by value (a NaN above every
// number, so that a sort has one order), texts as bytes up to their end, other types as
// bytes.
int CompareValues(const unsigned char* a, const unsigned char* b, int32_t type, int32_t size) {
  switch (type) {
    case TSL_TYPE_LONG:
    case TSL_TYPE_TIME_T: {
      const int32_t x = tsl::Load32(a, 0), y = tsl::Load32(b, 0);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TSL_TYPE_SHORT: {
      int16_t x, y;
      std::memcpy(&x, a, 2);
      std::memcpy(&y, b, 2);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TSL_TYPE_FLOAT:
    case TSL_TYPE_DOUBLE: {
      double x, y;
      if (type == TSL_TYPE_FLOAT) {
        float f, g;
        std::memcpy(&f, a, 4);
        std::memcpy(&g, b, 4);
        x = f;
        y = g;
      } else {
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
      }
      const bool nx = std::isnan(x), ny = std::isnan(y);
      // Two NaNs are equal and one alone is the greater. Plain comparisons with a NaN are all
      // false, which would make it seem equal to every number and break the ordering std::sort
      // relies on.
      if (nx || ny) return nx == ny ? 0 : (nx ? 1 : -1);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TSL_TYPE_STRING:
      for (int32_t i = 0; i < size; ++i) {
        // Bytes after the ending zero are not looked at, so leftovers there do not make equal
        // texts differ. A text that fills its column has no zero, and the size bounds the loop.
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
      }
      return 0;
    default:
      return size > 0 ? std::memcmp(a, b, static_cast<size_t>(size)) : 0;
  }
}

// The value of a numeric column as a sort key.
bool NumericKey(const unsigned char* p, int32_t type, double* v) {
  switch (type) {
    case TSL_TYPE_LONG:
    case TSL_TYPE_TIME_T:
      *v = tsl::Load32(p, 0);
      return true;
    case TSL_TYPE_SHORT: {
      int16_t x;
      std::memcpy(&x, p, 2);
      *v = x;
      return true;
    }
    case TSL_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, 4);
      *v = f;
      return true;
    }
    case TSL_TYPE_DOUBLE:
      std::memcpy(v, p, 8);
      return true;
    default:
      return false;
  }
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed: toupper is undefined for a negative char other than EOF,
  // and bytes above 127 may be negative.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

const unsigned char* PseudoRecord(int32_t k) { return Pseudos().bytes[k]; }

Select::~Select() {
  // Iterators go before the hold on the store, because they walk a store that must still be open
  // while they are freed.
  for (TableEntry& t : tables) {
    FreeIterators(t);
    t.store = nullptr;
    t.held.reset();
  }
}

// ---- Columns ----

int TQRY_FindColumn(QueryObject* o, const std::string& nameIn, int32_t* table, int32_t* column) {
  const Select& sel = *o->select;
  std::string name = nameIn;
  if (!name.empty() && (name[0] == '\'' || name[0] == '"')) name.erase(0, 1);
  std::string qualifier;
  // The last dot separates the column, since table names contain dots themselves:
  // "srv.ent.tab".col gives the table srv.ent.tab and the column col, once the quotes are removed.
  const size_t dot = name.rfind('.');
  const auto unquote = [](std::string& s, bool front) {
    if (front && !s.empty() && (s.front() == '\'' || s.front() == '"')) s.erase(0, 1);
    if (!s.empty() && (s.back() == '\'' || s.back() == '"')) s.pop_back();
  };
  if (dot != std::string::npos) {
    qualifier = name.substr(0, dot);
    name = name.substr(dot + 1);
    unquote(qualifier, false);
    unquote(name, true);
  }
  size_t first = 0, last = sel.tables.size();
  if (dot != std::string::npos) {
    size_t i = 0;
    for (; i < sel.tables.size(); ++i) {
      const TableEntry& t = sel.tables[i];
      // A table with an alias answers only to that alias, not to its full name as well. Case does
      // not matter.
      if (strcasecmp((t.alias.empty() ? t.name : t.alias).c_str(), qualifier.c_str()) == 0) break;
    }
    if (i == sel.tables.size()) return -3;
    first = i;
    last = i + 1;
  }
  // Without a qualifier the first table that has the column wins, in the order of the FROM list; a
  // name found in several tables is not an error.
  for (size_t i = first; i < last; ++i) {
    const unsigned char* d = sel.tables[i].dictionary;
    const int32_t n = tsl::DictColumnCount(reinterpret_cast<const TDICT*>(d));
    for (int32_t c = 0; c < n; ++c) {
      const TDICTCOL* col = tsl::DictColumn(reinterpret_cast<const TDICT*>(d), c);
      if (strcasecmp(tsl::ColName(col).c_str(), name.c_str()) == 0) {
        *table = static_cast<int32_t>(i);
        *column = c;
        return 0;
      }
    }
  }
  // Tried only after the stored columns, so a store's own column of the same name hides the
  // pseudo-column. An unqualified pseudo-column belongs to the first table.
  for (int32_t k = 0; k < kPseudoCount; ++k) {
    if (strcasecmp(kPseudo[k].name, name.c_str()) == 0) {
      *table = static_cast<int32_t>(first);
      *column = kPseudoBase + k;
      return 0;
    }
  }
  return -3;
}

// Returns the index of the reference, which outputs, GROUP BY, ORDER BY and WHERE entries keep, so
// refs is only appended to and never reordered. A column used several times has one reference and
// one place in the record. Columns met only in WHERE are read from the current row and get no
// place. The result is -1 when a limit is reached.
int32_t TQRY_AddColumnRef(QueryObject* o, int32_t table, int32_t column, bool needed) {
  Select& sel = *o->select;
  for (size_t i = 0; i < sel.refs.size(); ++i) {
    ColumnRef& r = sel.refs[i];
    if (r.table != table || r.column != column) continue;
    // A column the WHERE clause met first, needed later in the record, gets its place now.
    if (needed && !r.needed) {
      if (sel.recordLength + r.size > static_cast<int32_t>(kMaxRecordBytes)) {
        TSL_PushStatus(kLocLimit, -1, 0, "The columns of the SELECT need more than %ld bytes per row",
                       long(kMaxRecordBytes));
        return -1;
      }
      r.needed = true;
      r.offset = sel.recordLength;
      sel.recordLength += r.size;
    }
    return static_cast<int32_t>(i);
  }
  if (sel.refs.size() >= kMaxColumnRefs) {
    TSL_PushStatus(kLocLimit, -1, 0, "The SELECT uses more than %ld columns", long(kMaxColumnRefs));
    return -1;
  }
  ColumnRef r;
  r.table = table;
  r.column = column;
  r.generated = column >= kPseudoBase;
  r.record = r.generated ? PseudoRecord(column - kPseudoBase)
                         : reinterpret_cast<const unsigned char*>(
                               tsl::DictColumn(reinterpret_cast<const TDICT*>(sel.tables[size_t(table)].dictionary), column));
  const auto* c = reinterpret_cast<const TDICTCOL*>(r.record);
  r.type = tsl::ColType(c);
  r.size = std::max<int32_t>(0, tsl::ColSize(c));
  r.block = tsl::ColBlock(c);
  r.rowOffset = tsl::ColOffset(c);
  if (r.size > static_cast<int32_t>(kMaxRecordBytes)) r.size = static_cast<int32_t>(kMaxRecordBytes);
  if (needed) {
    // Checked before the reference is added, so a refusal leaves list and length unchanged.
    // Columns are packed without padding: at a length of 42, a column of 8 bytes gets offset 42
    // and the length becomes 50.
    if (sel.recordLength + r.size > static_cast<int32_t>(kMaxRecordBytes)) {
      TSL_PushStatus(kLocLimit, -1, 0, "The columns of the SELECT need more than %ld bytes per row",
                     long(kMaxRecordBytes));
      return -1;
    }
    r.needed = true;
    r.offset = sel.recordLength;
    sel.recordLength += r.size;
  }
  sel.refs.push_back(r);
  return static_cast<int32_t>(sel.refs.size() - 1);
}

int TQRY_CreateOutputDictionary(QueryObject* o) {
  Select& sel = *o->select;
  EnsureOutputDictionary(o);
  for (size_t t = 0; t < sel.tables.size(); ++t) {
    const auto* d = reinterpret_cast<const TDICT*>(sel.tables[t].dictionary);
    const int32_t n = tsl::DictColumnCount(d);
    // Each table gives its pseudo-columns first and then its stored ones. The negative numbers
    // stand for the pseudo-columns: -kPseudoCount becomes kPseudoBase and -1 becomes the last of
    // them.
    for (int32_t i = -kPseudoCount; i < n; ++i) {
      const int32_t column = i < 0 ? kPseudoBase + kPseudoCount + i : i;
      const int32_t ref = TQRY_AddColumnRef(o, static_cast<int32_t>(t), column, true);
      if (ref < 0) return -1;
      if (sel.outputs.size() >= kMaxOutputColumns) {
        TSL_PushStatus(kLocLimit, -1, 0, "Too many output columns: at most %ld", long(kMaxOutputColumns));
        return -1;
      }
      const ColumnRef& r = sel.refs[size_t(ref)];
      unsigned char rec[tsl::kDictColumnSize];
      // A copy is changed, because the source lies in the store's dictionary or in the shared
      // pseudo records.
      std::memcpy(rec, r.record, sizeof rec);
      auto* dc = reinterpret_cast<TDICTCOL*>(rec);
      // The column's offset in the output row, the same value that col.offset gets below. The row
      // length may grow only after both have taken it.
      tsl::Store32(rec, 28, o->rowLength);
      if (!r.generated) tsl::Store32(rec, 32, 0);
      std::string heading = tsl::ColLabel(dc);
      const std::string name = tsl::ColName(dc);
      if (heading.empty() && name.size() < 32) {
        heading = name;
        std::memset(rec + tsl::kColLabelOffset, 0, tsl::kColLabelSize);
        std::memcpy(rec + tsl::kColLabelOffset, heading.data(), heading.size());
      }
      // The column is made at least as wide as its heading: a width of 4 under a heading of 9
      // characters becomes 9.
      tsl::Store32(rec, 16, std::max<int32_t>(tsl::ColWidth(dc), static_cast<int32_t>(heading.size())));
      AppendOutputRecord(o, rec);
      OutputColumn col;
      col.text = "~" + std::to_string(ref);
      col.reference = ref;
      col.offset = o->rowLength;
      col.size = r.size;
      sel.outputs.push_back(std::move(col));
      o->rowLength += r.size;
    }
  }
  return 0;
}

int32_t TQRY_ColumnType(const QueryObject* o, int32_t ref) {
  const Select& sel = *o->select;
  return ref >= 0 && static_cast<size_t>(ref) < sel.refs.size() ? sel.refs[size_t(ref)].type : -1;
}

int32_t TQRY_ColumnSize(const QueryObject* o, int32_t ref) {
  const Select& sel = *o->select;
  return ref >= 0 && static_cast<size_t>(ref) < sel.refs.size() ? sel.refs[size_t(ref)].size : -1;
}

std::string TQRY_ColumnName(const QueryObject* o, int32_t ref) {
  const Select& sel = *o->select;
  if (ref < 0 || static_cast<size_t>(ref) >= sel.refs.size()) return {};
  return tsl::ColName(reinterpret_cast<const TDICTCOL*>(sel.refs[size_t(ref)].record));
}

// Points at the value in the row the table now stands on, so the pointer is good only until that
// table moves; the first pass copies from it at once. Null is returned only for an invalid
// reference, while missing data gives zero bytes.
const unsigned char* TQRY_ColumnValuePtr(const QueryObject* o, int32_t ref) {
  const Select& sel = *o->select;
  if (ref < 0 || static_cast<size_t>(ref) >= sel.refs.size()) return nullptr;
  const ColumnRef& r = sel.refs[size_t(ref)];
  const TableEntry& t = sel.tables[size_t(r.table)];
  if (r.generated) {
    const int32_t k = r.column - kPseudoBase;
    if (k < 9) return reinterpret_cast<const unsigned char*>(&t.tm[k]);
    if (k == kTimeText) return reinterpret_cast<const unsigned char*>(t.timeText);
    if (k == kServer) return reinterpret_cast<const unsigned char*>(t.server);
    return reinterpret_cast<const unsigned char*>(t.entity);
  }
  if (r.block < 0 || static_cast<size_t>(r.block) >= t.blocks.size() || t.blocks[size_t(r.block)] == nullptr)
    return Zeros();
  const auto* b = reinterpret_cast<const TDATABLOCK*>(t.blocks[size_t(r.block)]);
  const int32_t rows = tsl::BlockRowCount(b), len = tsl::BlockRowLength(b);
  // A block of fewer rows (a block of one static row) gives its last row to every row.
  if (rows <= 0 || r.rowOffset < 0 || r.rowOffset + r.size > len) return Zeros();
  // In a result of 5 rows, a block with one row answers row 0 for all five. For a full block with
  // rows of 40 bytes, row 3 and offset 8 lead to byte 128.
  const int32_t row = std::min(t.rowIndex, rows - 1);
  return tsl::BlockRows(b) + static_cast<size_t>(row) * static_cast<size_t>(len) + static_cast<size_t>(r.rowOffset);
}

// ---- Preparation ----

int32_t TQRY_PrepareSelect(VZKQRYSTRUCT* st, StatementPtr statement) {
  QueryObject* o = NewObject(st);
  if (o == nullptr) return -1;
  const auto fail = [&]() {
    DestroyObject(o);
    return -1;
  };
  try {
    o->statement = std::move(statement);
    o->select = std::make_unique<Select>();
    Select& sel = *o->select;
    const TQRY_STATEMENT& s = *o->statement;
    // Tables are only the stores of the listing: a name never becomes a path of its own.
    const std::vector<StoreEntry> stores = ListStoreFiles(st->dataFolder, "");
    for (size_t i = 0; i < s.tableNames.size(); ++i) {
      const std::string& want = s.tableNames[i];
      const StoreEntry* found = nullptr;
      for (const StoreEntry& e : stores) {
        if (strcasecmp(e.table.c_str(), want.c_str()) == 0) {
          found = &e;
          break;
        }
      }
      TableEntry t;
      t.name = found != nullptr ? found->table : want;
      t.alias = i < s.tableAliases.size() ? s.tableAliases[i] : std::string();
      // The first two parts of the name are the server and the entity.
      std::vector<std::string> parts;
      std::string part;
      for (const char c : t.name) {
        if (c == '.' || c == ' ') {
          parts.push_back(part);
          part.clear();
        } else {
          part += c;
        }
      }
      parts.push_back(part);
      // A table SRV.ENT.tab gives the server SRV and the entity ENT. The cuts at 31 and 63 leave
      // the last byte for the ending zero in columns of 32 and 64 bytes.
      const std::string server = Upper(parts[0]).substr(0, 31);
      const std::string entity = parts.size() > 1 ? Upper(parts[1]).substr(0, 63) : std::string();
      std::memcpy(t.server, server.data(), server.size());
      std::memcpy(t.entity, entity.data(), entity.size());
      if (found != nullptr) {
        t.held = st->stores.Open(found->storePath, TSL_ClockNow());
        t.store = t.held.get();
      }
      if (t.store == nullptr) {
        // Drops whatever the attempt to open left behind, so that the caller sees the one message
        // naming the table.
        TSL_ResetStatus(0);
        TSL_PushStatus(kLocOpen, -1, 0, "Cannot open %s or table does not exist", want);
        sel.tables.push_back(std::move(t));
        return fail();
      }
      t.dictionary = DictBytes(t.store);
      int32_t maxBlock = 0;
      const auto* d = reinterpret_cast<const TDICT*>(t.dictionary);
      for (int32_t c = 0; c < tsl::DictColumnCount(d); ++c)
        maxBlock = std::max(maxBlock, tsl::ColBlock(tsl::DictColumn(d, c)));
      // One entry for each block number up to the highest in use: with 3 as the highest there are
      // 4 entries. Columns in blocks above 255 find no entry and read as zeros.
      t.blocks.assign(static_cast<size_t>(std::min<int32_t>(maxBlock, 255)) + 1, nullptr);
      sel.tables.push_back(std::move(t));
    }
    if (TQRY_CompileSelectList(o) != 0) return fail();
    if (s.hasWhere && TQRY_CompileWhere(o) != 0) return fail();
    for (const OutputColumn& c : sel.outputs) {
      if (s.groupByNames.empty() || c.aggregate) continue;
      // An output's index is also its column number in the output dictionary; the name compared
      // with GROUP BY comes from there.
      const size_t i = static_cast<size_t>(&c - sel.outputs.data());
      const std::string name =
          tsl::ColName(tsl::DictColumn(reinterpret_cast<const TDICT*>(o->dictionary.data()), static_cast<long>(i)));
      bool grouped = false;
      for (const std::string& g : s.groupByNames) grouped = grouped || strcasecmp(g.c_str(), name.c_str()) == 0;
      if (!grouped) {
        TSL_PushStatus(kLocGroupBy, -1, 0, "%s is not a GROUP BY expression", name);
        return fail();
      }
    }
    for (const std::string& g : s.groupByNames) {
      int32_t table = 0, column = 0;
      if (TQRY_FindColumn(o, g, &table, &column) != 0) {
        TSL_PushStatus(kLocGroupByName, -1, 0, "%s in GROUP BY is invalid", g);
        return fail();
      }
      // Marked as needed although the column may not be in the select list: sorting and grouping
      // read their keys from the saved records, not from the store. The same holds for ORDER BY.
      const int32_t ref = TQRY_AddColumnRef(o, table, column, true);
      if (ref < 0) return fail();
      sel.groupBy.push_back(ref);
    }
    for (size_t i = 0; i < s.orderByNames.size(); ++i) {
      int32_t table = 0, column = 0;
      if (TQRY_FindColumn(o, s.orderByNames[i], &table, &column) != 0) {
        TSL_PushStatus(kLocOrderBy, -1, 0, "%s in ORDER BY is invalid", s.orderByNames[i]);
        return fail();
      }
      const int32_t ref = TQRY_AddColumnRef(o, table, column, true);
      if (ref < 0) return fail();
      sel.orderBy.push_back(ref);
      // Pushed together with the reference, so both lists have equal length and the sort may use
      // one index for them.
      sel.orderByDirections.push_back(i < s.orderByDirections.size() ? s.orderByDirections[i] : TQRY_ORDER_ASC);
    }
    if (o->rowLength <= 0) {
      TSL_PushStatus(kLocLimit, -1, 0, "The SELECT has no output columns");
      return fail();
    }
    return o->id;
  } catch (...) {
    TSL_PushStatus(kLocLimit, -1, 0, "Out of memory preparing a SELECT");
    return fail();
  }
}

// ---- Messages answered meanwhile ----

int TQRY_PumpMessages(VZKQRYSTRUCT* st, HTSESS session) {
  if (session == nullptr) return 0;
  TIPC_MSG* m = TSESS_GetMessage(session, TMSGQ_OLDEST, nullptr, 1, 1, 0);
  // The error value is tested before the general check for an unusable pointer, so that it is
  // reported instead of passing for an empty queue.
  if (m == reinterpret_cast<TIPC_MSG*>(-1)) {
    TSL_PushStatus(kLocPumpGet, -1, 0, "Error getting TMSG in collector.");
    return -1;
  }
  if (TIPC_IsBadPointer(m)) return 0;
  const int r = TQRY_HandleMessage(st, session, m);
  if (r > 0) {
    TSESS_FreeMessage(m);
    return 1;
  }
  if (r == 0) {
    if (st->places.commonAnswer == nullptr) {
      TSESS_FreeMessage(m);
      return 1;
    }
    // The only path past the handler that does not free the message here: once commonAnswer has
    // been called, this function leaves it alone.
    if (st->places.commonAnswer(m) >= 0) return 1;
    TSL_PushStatus(kLocPumpCommon, -1, 0, "Error processing command using default agent message processing.");
    return -2;
  }
  TSL_PushStatus(kLocPumpHandle, -1, 0, "Error processing command.");
  TSESS_FreeMessage(m);
  return -2;
}

// ---- Execution ----

long TQRY_ExecuteSelect(VZKQRYSTRUCT* st, QueryObject* o, const RequestContext& rq) {
  Select& sel = *o->select;
  const long id = o->id;
  const int32_t interval = st->reportInterval;
  int64_t lastReport = TSL_ClockNow();
  // Answers true at most once per interval and starts the next interval in doing so; a caller that
  // gets true should send its report. An interval of 0 or less turns reports off without reading
  // the clock.
  const auto reportDue = [&]() {
    if (interval <= 0) return false;
    const int64_t now = TSL_ClockNow();
    if (now - lastReport < interval) return false;
    lastReport = now;
    return true;
  };

  // First pass: the qualifying rows into the intermediate file.
  for (TableEntry& t : sel.tables) t.needTime = false;
  for (const ColumnRef& r : sel.refs) {
    if (r.generated && r.column - kPseudoBase <= kTimeText) sel.tables[size_t(r.table)].needTime = true;
  }
  bool none = false;
  for (size_t i = 0; i < sel.tables.size() && !none; ++i) {
    std::unique_ptr<TQRY_OPTINFO> range = TQRY_GetOptimizeInfo(o, static_cast<int32_t>(i));
    if (!range) {
      TSL_PushStatus(kLocOptimize, -1, 0,
                     "Internal error: could not get optimize information on preprocessed WHERE clause.");
      return -1;
    }
    const int rc = SetTimeRange(st, sel.tables[i], *range, i > 0);
    if (rc == -1) return -1;
    // One table without rows empties every combination, so the remaining ranges are not opened and
    // the row loop is skipped.
    none = rc == -7;
  }
  ResultFile work;
  Lent inMemory(st->workBuffer);  // the records, when they fit the write buffer
  const size_t recLen = static_cast<size_t>(sel.recordLength);
  std::vector<int32_t> needed;
  for (size_t i = 0; i < sel.refs.size(); ++i) {
    if (sel.refs[i].needed) needed.push_back(static_cast<int32_t>(i));
  }
  long n = 0;
  // Such a WHERE is run again only after some table moved to another result (each move
  // counts a store read), not on every row.
  const bool perResult = st->whereOncePerResult && WhereReadsOnlyResults(sel);
  long evaluatedAt = -1;
  int qualifies = 0;
  {
    BufferedWriter out(work, inMemory.get(), &st->privateFolder);
    int64_t lastCheck = TSL_ClockNow();
    unsigned tick = 0;
    while (!none) {
      if (!perResult || evaluatedAt != st->storeReads) {
        qualifies = TQRY_EvalWhere(o);
        ++st->whereEvaluations;
        evaluatedAt = st->storeReads;
      }
      if (qualifies == 1) {
        // A SELECT that reads no columns has a record length of 0. Nothing is stored then, but n
        // still counts the rows and the later passes run over that count.
        unsigned char* record = recLen > 0 ? out.Next(recLen) : nullptr;
        if (record == nullptr && recLen > 0) {
          PushWorkFailure(out);
          return -1;
        }
        for (const int32_t i : needed) {
          const ColumnRef& r = sel.refs[size_t(i)];
          std::memcpy(record + r.offset, TQRY_ColumnValuePtr(o, i), static_cast<size_t>(r.size));
        }
        ++n;
      }
      // The clock is read only on every 256th combination, since rows pass far faster than either
      // interval.
      if ((++tick & 255) == 0) {
        const int64_t now = TSL_ClockNow();
        if (now - lastCheck > kMessageCheckSeconds) {
          // Both flags stand while other messages are handled in the middle of this execution. A
          // request to close this object shows up as closeRequested, which is looked at after each
          // message, and the execution ends itself.
          o->busy = true;
          st->busy = true;
          int handled = 0;
          for (int r; (r = TQRY_PumpMessages(st, rq.session)) != 0 && r != -1;) {
            // A message that failed concerns its own sender; its status is cleared and the SELECT
            // goes on.
            if (r == -2) TSL_ResetStatus(0);
            handled = 1;
            if (o->closeRequested || (st->places.stopRequested != nullptr && st->places.stopRequested() != 0)) break;
          }
          o->busy = false;
          st->busy = false;
          if (handled &&
              (o->closeRequested || (st->places.stopRequested != nullptr && st->places.stopRequested() != 0))) {
            TSL_ResetStatus(0);
            return -2;
          }
          lastCheck = TSL_ClockNow();
        }
        if (reportDue()) Report(st, rq, -1, static_cast<int32_t>(n), Text("Still executing object %ld.  row count=%ld", id, n));
      }
      if (NextRow(st, sel) != 0) break;
    }
    // The row loop ends the same way at the end and after a failed iterator. Without this check a
    // broken read would pass for a complete, shorter result.
    if (AnyFailed(sel)) return -1;
    // If nothing spilled, the records stay in the buffer and no file is made. Otherwise the tail
    // must follow the rest, because the later passes then read only the file.
    if (out.spilled() && !out.Flush()) {
      PushWorkFailure(out);
      return -1;
    }
  }
  for (TableEntry& t : sel.tables) FreeIterators(t);

  // Second pass: the record numbers in the order asked for.
  Mapped records;
  if (n > 0 && work.open() && !records.Map(work.fd(), static_cast<size_t>(n) * recLen)) {
    const int err = errno;
    TSL_PushStatus(kLocWrite, -1, err, "In SELECT execution, Intermediate File Read Error %ld, %s", long(err),
                   std::strerror(err));
    return -1;
  }
  std::vector<int32_t> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // With GROUP BY its columns alone are the sort keys, always ascending, so that the records of a
  // group lie side by side for the third pass.
  const std::vector<int32_t>& keys = sel.groupBy.empty() ? sel.orderBy : sel.groupBy;
  if (n > 1 && !keys.empty()) {
    const unsigned char* base = work.open() ? records.data() : inMemory.get().data();
    long comparisons = 0;
    const auto progress = [&]() {
      if ((++comparisons & 4095) == 0 && reportDue()) {
        // Maps the comparisons onto 34 to 67 percent, taking 32 per record as the full amount. For
        // 1000 records and 8192 comparisons: 1670400 / 64000 is 26, a third of it is 8, and 42 is
        // reported.
        const long pct = ((comparisons * 200 + n * 32) / (n * 64)) / 3 + 34;
        Report(st, rq, static_cast<int32_t>(pct), static_cast<int32_t>(n),
               Text("Still executing object %ld.  Second pass.  count=%ld (%ld%% done)", id, n, pct));
      }
    };
    // The direction is read only when GROUP BY is absent, since the list of directions belongs to
    // ORDER BY and may be empty otherwise.
    const bool descending = sel.groupBy.empty() && sel.orderByDirections[0] == TQRY_ORDER_DESC;
    const ColumnRef& first = sel.refs[size_t(keys[0])];
    double probe = 0;
    if (keys.size() == 1 && NumericKey(base + first.offset, first.type, &probe)) {
      // One number: its values beside the record numbers, sorted without reading the file.
      struct Key {
        double v;
        int32_t nan, index;
      };
      std::vector<Key> k(static_cast<size_t>(n));
      for (long i = 0; i < n; ++i) {
        double v = 0;
        NumericKey(base + size_t(i) * recLen + first.offset, first.type, &v);
        const bool nan = std::isnan(v);
        // A NaN is carried as a flag beside the value 0, so the comparison below never sees one.
        // It sorts last when ascending and first when descending, as CompareValues would have it.
        k[size_t(i)] = Key{nan ? 0 : v, nan ? 1 : 0, static_cast<int32_t>(i)};
      }
      std::sort(k.begin(), k.end(), [&](const Key& a, const Key& b) {
        progress();
        if (a.nan != b.nan) return descending ? a.nan > b.nan : a.nan < b.nan;
        if (a.v != b.v) return descending ? a.v > b.v : a.v < b.v;
        // Equal keys keep the order in which the first pass found them, in both directions;
        // std::sort alone does not promise that.
        return a.index < b.index;
      });
      for (long i = 0; i < n; ++i) order[size_t(i)] = k[size_t(i)].index;
    } else {
      std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        progress();
        const unsigned char* ra = base + size_t(a) * recLen;
        const unsigned char* rb = base + size_t(b) * recLen;
        for (size_t j = 0; j < keys.size(); ++j) {
          const ColumnRef& r = sel.refs[size_t(keys[j])];
          int c = CompareValues(ra + r.offset, rb + r.offset, r.type, r.size);
          if (c == 0) continue;
          if (sel.groupBy.empty() && sel.orderByDirections[j] == TQRY_ORDER_DESC) c = -c;
          return c < 0;
        }
        return a < b;
      });
    }
  }
  if (reportDue())
    Report(st, rq, 67, static_cast<int32_t>(n), Text("Still executing object %ld.  Third pass.  count=%ld (67%% done)", id, n));

  // Third pass: the output rows, with the aggregates of each group.
  long rows = 0;
  if (n > 0) {
    Lent buffer(st->outBuffer);
    BufferedWriter out(*o->result, buffer.get());
    const unsigned char* base = work.open() ? records.data() : inMemory.get().data();
    bool allAggregates = true;
    for (const OutputColumn& c : sel.outputs) allAggregates = allAggregates && c.aggregate;
    std::vector<unsigned char> row(static_cast<size_t>(o->rowLength), 0);
    const unsigned char* groupFirst = base + size_t(order[0]) * recLen;
    // The aggregates are state outside this function, so totals from an earlier execution must be
    // cleared before the first record.
    TQRY_ResetAggregates();
    for (long i = 0; i < n; ++i) {
      const unsigned char* cur = base + size_t(order[size_t(i)]) * recLen;
      TQRY_NextAggregateRow();
      for (size_t c = 0; c < sel.outputs.size(); ++c) {
        const OutputColumn& col = sel.outputs[c];
        if (col.expression) {
          double v = 0;
          // Expressions are evaluated for every record, not only for those that lead to an output
          // row, and give a double of 8 bytes. Plain columns are overwritten each time too, so the
          // row of a group carries the values of its last record.
          if (TQRY_EvalColumn(o, c, &v, cur) != 0) return -1;
          std::memcpy(row.data() + col.offset, &v, 8);
        } else {
          const ColumnRef& r = sel.refs[size_t(col.reference)];
          std::memcpy(row.data() + col.offset, cur + r.offset, size_t(col.size));
        }
      }
      // With group keys A, A, B the first record writes nothing, the second sees B next, writes
      // the row of A and resets the aggregates, and the third is the last and writes the row of B:
      // two rows.
      bool complete = i == n - 1;
      bool newGroup = false;
      if (!complete) {
        const unsigned char* next = base + size_t(order[size_t(i + 1)]) * recLen;
        if (!sel.groupBy.empty()) {
          for (const int32_t g : sel.groupBy) {
            const ColumnRef& r = sel.refs[size_t(g)];
            if (CompareValues(next + r.offset, groupFirst + r.offset, r.type, r.size) != 0) {
              complete = newGroup = true;
              break;
            }
          }
        } else {
          // Without GROUP BY, a select list of aggregates alone gives one row at the very end;
          // with any other column in it, each record gives a row.
          complete = !allAggregates;
        }
        if (newGroup) groupFirst = next;
      }
      if (complete) {
        if (!out.Put(row.data(), row.size())) {
          const int err = errno;
          TSL_PushStatus(kLocWrite, -1, err, "In SELECT execution, Result File Write Error %ld, %s", long(err),
                         std::strerror(err));
          return -1;
        }
        std::fill(row.begin(), row.end(), 0);
        ++rows;
        // Without GROUP BY every row belongs to one group: its aggregates run on.
        if (newGroup) TQRY_ResetAggregates();
      }
      if (reportDue()) {
        // The last third, from 67 to 100 percent. After 500 of 1000 records: 101000 / 2000 is 50,
        // a third of it is 16, and 83 is reported. The count goes on from n, since the records are
        // being read a second time.
        const long pct = ((n + 200 * (i + 1)) / (2 * n)) / 3 + 67;
        Report(st, rq, static_cast<int32_t>(pct), static_cast<int32_t>(n + i + 1),
               Text("Still executing object %ld.  Third pass.  count=%ld (%ld%% done)", id, n + i + 1, pct));
      }
    }
    // Rows still in the buffer reach the result file only here, so a full disk may show up first
    // at this point.
    if (!out.Flush()) {
      const int err = errno;
      TSL_PushStatus(kLocWrite, -1, err, "In SELECT execution, Result File Write Error %ld, %s", long(err),
                     std::strerror(err));
      return -1;
    }
  }
  return rows;
}

}  // namespace tquery
