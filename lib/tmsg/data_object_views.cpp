// Data objects: views, post filters, sorting, and the row and cell access of their owners.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data_object_internal.h"
#include "tmsg/filter_expr.h"
#include "tsl/bytes.h"
#include "tsl/strings.h"

using tdata::Loc;

namespace {

using tdata::Instance;

// Gives null for an index outside the object's instances. Views and instances share the same
// index, so callers also use it to ask whether a view still has data behind it.
const Instance* InstanceAt(const TDATA_OBJECT& o, long i) {
  return i >= 0 && i < static_cast<long>(o.instances.size()) ? &o.instances[static_cast<size_t>(i)] : nullptr;
}

// Cells lie row by row in one flat list of pointers, so with 4 columns the cell at row 2, column 1
// is entry 2 * 4 + 1 = 9. The row is an instance row, not a position in a view. An index out of
// range gives null, and callers test for that before they read.
const unsigned char* Cell(const TDATA_OBJECT& o, const Instance& inst, long column, long row) {
  const long cols = o.Columns();
  if (column < 0 || column >= cols || row < 0 || row >= inst.rows) return nullptr;
  return inst.cells[static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(column)];
}

// Keeps the same 32 bits but reads them as unsigned, so values above 2147483647 do not turn
// negative when compared or widened.
uint32_t U32(const unsigned char* p) { return static_cast<uint32_t>(tsl::Load32(p)); }
double F64(const unsigned char* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// A string that fills its column may have no terminator, so the scan stops at the column size. A
// negative size counts as 0 and gives empty text.
std::string Text(const TDICTCOL* c, const unsigned char* p) {
  const auto size = static_cast<size_t>(std::max(0, tsl::ColSize(c)));
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
}

// Widens a cell to double for the filter. Small types are copied out with memcpy because a cell
// pointer need not be aligned. Types not listed are parsed as text, where text without a leading
// number gives 0.
double Number(const TDICTCOL* c, const unsigned char* p) {
  switch (tsl::ColType(c)) {
    case TSL_TYPE_SHORT: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case TSL_TYPE_USHORT: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case TSL_TYPE_LONG: case TSL_TYPE_TIME_T: return tsl::Load32(p);
    case TSL_TYPE_ULONG: return U32(p);
    case TSL_TYPE_FLOAT: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case TSL_TYPE_DOUBLE: return F64(p);
    default: return std::strtod(Text(c, p).c_str(), nullptr);
  }
}

// The row of an instance named by a key text: -1 when none.
long FindRow(const TDATA_OBJECT& o, const Instance& inst, const std::vector<int32_t>* order, long rows,
             const char* key, bool raw) {
  // At most four row id columns take part in a key; TDATA_GetRowKey uses the same limit, so the
  // keys it builds have as many parts as are compared here.
  const long ridCount = std::min<long>(tsl::DictRowIdCount(o.dict), 4);
  // Turns a search position into an instance row. With an order the search follows the view's
  // filtered and sorted rows; without one, position and row are the same. The result of FindRow is
  // therefore an instance row in both cases.
  auto rowAt = [&](long pos) { return order != nullptr ? (*order)[static_cast<size_t>(pos)] : static_cast<int32_t>(pos); };
  std::vector<long> ridCols;
  for (long i = 0; i < ridCount; ++i) {
    const long c = tsl::DictRowIdColumn(o.dict, static_cast<int>(i));
    if (c < 0 || c >= o.Columns()) return -1;
    ridCols.push_back(c);
  }
  // Compares one key part with one cell in the column's own type: numbers after parsing, text
  // without regard to case. Column types not listed here match nothing.
  auto matches = [&](long column, long row, const std::string& part) {
    const TDICTCOL* c = tsl::DictColumn(o.dict, column);
    const unsigned char* p = Cell(o, inst, column, row);
    if (p == nullptr) return false;
    switch (tsl::ColType(c)) {
      case TSL_TYPE_LONG: case TSL_TYPE_TIME_T: return std::atol(part.c_str()) == tsl::Load32(p);
      case TSL_TYPE_DOUBLE: return std::atof(part.c_str()) == F64(p);
      case TSL_TYPE_STRING: return strcasecmp(part.c_str(), Text(c, p).c_str()) == 0;
      default: return false;
    }
  };
  // Without row id columns the meaning of the key depends on the mode. Otherwise than in raw mode
  // it is a position in the view, so "3" names the fourth visible row. In raw mode it is a value
  // to look for in column 0.
  if (ridCols.empty()) {
    if (!raw) {
      const long pos = std::atol(key);
      return pos >= 0 && pos < rows ? rowAt(pos) : -1;
    }
    for (long pos = 0; pos < rows; ++pos) {
      if (o.Columns() > 0 && matches(0, rowAt(pos), key)) return rowAt(pos);
    }
    return -1;
  }
  std::vector<std::string> parts;
  // A single row id column takes the whole key unsplit, so a colon inside the value needs no
  // quotes. With two or more, the key is cut at its unquoted colons.
  if (ridCols.size() < 2) {
    parts.push_back(key);
  } else {
    for (long i = 0; i < 4; ++i) {
      char buf[256];
      if (TDATA_GetQuotedField(i, key, buf, sizeof buf, 1) < 0) break;
      parts.push_back(buf);
    }
  }
  for (long pos = 0; pos < rows; ++pos) {
    const long row = rowAt(pos);
    bool all = !parts.empty();
    for (size_t i = 0; i < ridCols.size() && all; ++i) {
      // Key parts left out match any value. With two row id columns the key "5" finds the first
      // row whose first id is 5, whatever its second id is.
      all = i < parts.size() ? matches(ridCols[i], row, parts[i]) : true;
    }
    if (all) return row;
  }
  return -1;
}

// Converts a cell to the wanted type: bytes written, -6 for text that is not a number.
long Convert(const TDICTCOL* c, const unsigned char* p, void* buffer, long type, long size) {
  // The stored type picks the branch and the wanted type picks the writer. A pair with no
  // conversion returns 0 and leaves the buffer as it was.
  const long ct = tsl::ColType(c);
  auto* out = static_cast<unsigned char*>(buffer);
  // Cuts text to fit and still terminates it. "hello" into 4 bytes writes "hel" and a terminator
  // and returns 4; into 10 bytes it returns 6, the terminator included.
  auto putText = [&](const std::string& t) -> long {
    if (size <= 0) return 0;
    const size_t n = std::min(t.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, t.data(), n);
    out[n] = '\0';
    return n == t.size() ? static_cast<long>(n + 1) : size;
  };
  // A buffer shorter than 4 bytes receives just the first bytes of the value, and the return value
  // tells how many were written.
  auto putLong = [&](int32_t v) -> long {
    const long n = std::min(size, 4L);
    if (n > 0) std::memcpy(out, &v, static_cast<size_t>(n));
    return std::max(n, 0L);
  };
  auto putDouble = [&](double v) -> long {
    const long n = std::min(size, 8L);
    if (n > 0) std::memcpy(out, &v, static_cast<size_t>(n));
    return std::max(n, 0L);
  };
  const bool wantLong = type == TSL_TYPE_LONG || type == TSL_TYPE_TIME_T;
  if (ct == TSL_TYPE_LONG || ct == TSL_TYPE_TIME_T) {
    const int32_t v = tsl::Load32(p);
    if (wantLong) return putLong(v);
    if (type == TSL_TYPE_DOUBLE) return putDouble(v);
    if (type == TSL_TYPE_STRING) return putText(std::to_string(v));
    return 0;
  }
  if (ct == TSL_TYPE_DOUBLE) {
    const double v = F64(p);
    // Converting a double outside the int32 range is undefined in C++, so infinities, NaN and
    // magnitudes from 2147483648 up become 0. Others lose their fraction: 7.9 gives 7.
    if (wantLong) return putLong(std::isfinite(v) && std::fabs(v) < 2147483648.0 ? static_cast<int32_t>(v) : 0);
    if (type == TSL_TYPE_DOUBLE) return putDouble(v);
    if (type == TSL_TYPE_STRING) {
      char buf[512];
      std::snprintf(buf, sizeof buf, "%f", v);
      TSL_StripZeroes(buf);
      return putText(buf);
    }
    return 0;
  }
  if (ct == TSL_TYPE_STRING) {
    const std::string t = Text(c, p);
    // Only the first character decides whether text counts as a number. "12abc" passes and
    // converts to 12, while empty text, " 5" and ".5" are refused with -6.
    const bool numeric = !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '+');
    if (wantLong) return numeric ? putLong(static_cast<int32_t>(std::strtol(t.c_str(), nullptr, 10))) : -6;
    if (type == TSL_TYPE_DOUBLE) return numeric ? putDouble(std::strtod(t.c_str(), nullptr)) : -6;
    if (type == TSL_TYPE_STRING) return putText(t);
    return 0;
  }
  return 0;
}

// The filter reads one instance of the object.
class InstanceSource : public tmsg::FilterSource {
 public:
  // Keeps references only, so the object and the instance must outlive the source. The callers
  // below build it on the stack for one filter run.
  InstanceSource(const TDATA_OBJECT& o, const Instance& inst) : o_(o), inst_(inst) {}
  long RowCount() const override { return inst_.rows; }
  long ColumnIndex(const std::string& name) const override { return tdata::FindColumn(o_, name.c_str()); }
  long ColumnType(long column) const override {
    const TDICTCOL* c = tdata::Column(o_, column);
    return c == nullptr ? 0 : tsl::ColType(c);
  }
  double CellNumber(long row, long column) const override {
    const unsigned char* p = Cell(o_, inst_, column, row);
    return p == nullptr ? 0 : Number(tdata::Column(o_, column), p);
  }
  std::string CellText(long row, long column) const override {
    const unsigned char* p = Cell(o_, inst_, column, row);
    return p == nullptr ? std::string() : Text(tdata::Column(o_, column), p);
  }
  // Looks up a cell of another row by key while the filter runs. It searches the instance in raw
  // mode with no order, because the view's own row list is what the filter is about to produce. A
  // missing row or cell gives -3, text that is not a number -6.
  int KeyedCellNumber(const std::string& key, long column, double* out) const override {
    const long row = FindRow(o_, inst_, nullptr, inst_.rows, key.c_str(), true);
    const unsigned char* p = row < 0 ? nullptr : Cell(o_, inst_, column, row);
    if (p == nullptr) return -3;
    return Convert(tdata::Column(o_, column), p, out, TSL_TYPE_DOUBLE, 8) == -6 ? -6 : 0;
  }
  int KeyedCellText(const std::string& key, long column, std::string* out) const override {
    const long row = FindRow(o_, inst_, nullptr, inst_.rows, key.c_str(), true);
    const unsigned char* p = row < 0 ? nullptr : Cell(o_, inst_, column, row);
    if (p == nullptr) return -3;
    const TDICTCOL* c = tdata::Column(o_, column);
    if (tsl::ColType(c) == TSL_TYPE_STRING) {
      *out = Text(c, p);
    } else {
      char buf[512];
      Convert(c, p, buf, TSL_TYPE_STRING, sizeof buf);
      *out = buf;
    }
    return 0;
  }

 private:
  const TDATA_OBJECT& o_;
  const Instance& inst_;
};

// The key list is a count followed by pairs of column and direction, where 1 means descending. {2,
// 3, 1, 0, 0} sorts by column 3 descending, then by column 0 ascending. The first key that differs
// decides; a bad column or missing cell ends the comparison as equal.
int CompareRows(const TDATA_OBJECT& o, const Instance& inst, int32_t a, int32_t b, const std::vector<int32_t>& keys) {
  const long count = keys.empty() ? 0 : keys[0];
  for (long k = 0; k < count && static_cast<size_t>(2 + 2 * k) < keys.size(); ++k) {
    const long column = keys[static_cast<size_t>(1 + 2 * k)];
    const bool desc = keys[static_cast<size_t>(2 + 2 * k)] == 1;
    if (column < 0 || column >= o.Columns()) return 0;
    const TDICTCOL* c = tsl::DictColumn(o.dict, column);
    const unsigned char* pa = Cell(o, inst, column, a);
    const unsigned char* pb = Cell(o, inst, column, b);
    if (pa == nullptr || pb == nullptr) return 0;
    int r = 0;
    switch (tsl::ColType(c)) {
      case TSL_TYPE_LONG: r = (tsl::Load32(pa) > tsl::Load32(pb)) - (tsl::Load32(pa) < tsl::Load32(pb)); break;
      // Times are ordered as unsigned values here, so a time with the top bit set sorts after the
      // others instead of before them.
      case TSL_TYPE_ULONG: case TSL_TYPE_TIME_T: r = (U32(pa) > U32(pb)) - (U32(pa) < U32(pb)); break;
      case TSL_TYPE_DOUBLE: r = (F64(pa) > F64(pb)) - (F64(pa) < F64(pb)); break;
      case TSL_TYPE_STRING: {
        const std::string x = Text(c, pa), y = Text(c, pb);
        const int cmp = std::strcmp(x.c_str(), y.c_str());  // unsigned bytes, with case
        r = (cmp > 0) - (cmp < 0);
        break;
      }
      default: r = 0; break;
    }
    if (r != 0) return desc ? -r : r;
  }
  return 0;
}

// Sorts a list of row numbers in place, and the cells themselves do not move. It holds references,
// so the object, the instance and both lists must stay alive and unchanged by others while it
// runs.
struct Sorter {
  const TDATA_OBJECT& o;
  const Instance& inst;
  const std::vector<int32_t>& keys;
  std::vector<int32_t>& rows;

  int Cmp(int32_t a, int32_t b) const { return CompareRows(o, inst, a, b, keys); }

  // Builds the sorted run in a local array and copies it back. The span check admits at most 11
  // rows, which keeps within the 17 places. A row goes in before the first one that is greater, so
  // equal rows keep their order within this run.
  int Insertion(long lo, long hi) {
    if (hi - lo > 10) return -1;
    int32_t placed[17];
    long n = 0;
    for (long i = lo; i <= hi; ++i) {
      const int32_t r = rows[static_cast<size_t>(i)];
      long at = n;
      for (long j = 0; j < n; ++j) {
        if (Cmp(r, placed[j]) < 0) {
          at = j;
          break;
        }
      }
      for (long j = n; j > at; --j) placed[j] = placed[j - 1];
      placed[at] = r;
      ++n;
    }
    for (long i = 0; i < n; ++i) rows[static_cast<size_t>(lo + i)] = placed[i];
    return 0;
  }

  // Takes the middle row as pivot, which keeps input that is already sorted from splitting badly,
  // and parks it at hi during the scan. Values 4, 1, 3 become 4, 3, 1 with pivot 1; both scans
  // meet at index 0, and the last swap gives 1, 3, 4. Equal rows may change their order.
  long Partition(long lo, long hi) {
    const long m = lo + (hi - lo) / 2;
    std::swap(rows[static_cast<size_t>(m)], rows[static_cast<size_t>(hi)]);
    const int32_t pivot = rows[static_cast<size_t>(hi)];
    long i = lo, j = hi;
    while (i < j) {
      while (i < j && Cmp(rows[static_cast<size_t>(i)], pivot) <= 0) ++i;
      while (j > i && Cmp(rows[static_cast<size_t>(j)], pivot) >= 0) --j;
      if (i < j) std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(j)]);
    }
    if (i != hi) std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(hi)]);
    return i;
  }

  void Quick(long lo, long hi) {
    // The larger part is taken by the loop, so the depth stays logarithmic.
    while (lo < hi) {
      // Spans of five rows or fewer go to the insertion sort, well inside the limit at which it
      // would refuse.
      if (hi - lo < 5) {
        Insertion(lo, hi);
        return;
      }
      const long p = Partition(lo, hi);
      if (p - lo < hi - p) {
        Quick(lo, p - 1);
        lo = p + 1;
      } else {
        Quick(p + 1, hi);
        hi = p - 1;
      }
    }
  }
};

// Checks the handle's list of views, not the object's instances. A view that passes may still have
// no instance, so callers look that up separately.
bool BadView(HTDATA h, long view) { return view < 0 || view >= static_cast<long>(h->views.size()); }

}  // namespace

namespace tdata {

// Null, empty and blank text all mean that no filter is set.
bool CountsAsFilter(const char* text) {
  if (text == nullptr) return false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (std::strchr(" \t\r\n", *p) == nullptr) return true;
  }
  return false;
}

// Names are compared without regard to case, and the first match wins. A null or unknown name
// gives -1.
long FindColumn(const TDATA_OBJECT& o, const char* name) {
  if (name == nullptr) return -1;
  for (long c = 0; c < o.Columns(); ++c) {
    if (strcasecmp(tsl::ColName(tsl::DictColumn(o.dict, c)).c_str(), name) == 0) return c;
  }
  return -1;
}

// Rebuilds a view only when it is read and something has changed: the handle's filter, its sort
// keys, or the serial of the instance behind it. The readers of filtered rows call this first, so
// a setter need not rebuild the other views itself.
void BringUpToDate(HTDATA h, long view) {
  if (BadView(h, view)) return;
  View& v = h->views[static_cast<size_t>(view)];
  const Instance* inst = InstanceAt(*h->object, view);
  const uint64_t serial = inst == nullptr ? 0 : inst->serial;
  if (v.filterGen != h->filterGen || v.sortGen != h->sortGen || v.serial != serial) {
    // The cursor is a position in the old row list and means nothing in the new one.
    v.cursor = 0;
    // The filter goes first because it writes the row list that the sort then arranges. Running it
    // even when only the keys changed also makes the sort start again from the filter's result,
    // not from the previous order.
    TDATA_ApplyFilters(h, view);
    TDATA_SortInstance(h, view);
  }
}

}  // namespace tdata

long SelectFilterRows(HTDATA h, long instance, const char* text, std::vector<int32_t>& rows) {
  rows.clear();
  if (tdata::BadHandle(h)) return -1;
  const TDATA_OBJECT& o = *h->object;
  const Instance* inst = InstanceAt(o, instance);
  if (inst == nullptr || inst->rows <= 0) return -1;
  InstanceSource src(o, *inst);
  const long n = tmsg::SelectFilterRowsFrom(src, text, rows);
  // The list is padded with zeros to the instance's row count plus 16, so its size says nothing
  // about the matches. Just the first n entries are results, and callers must go by the return
  // value.
  if (n >= 0) rows.resize(static_cast<size_t>(inst->rows) + 16, 0);
  return n;
}

// Shares its checks with SelectFilterRows: a bad handle, an unknown instance or one without rows
// gives -1 and an empty list.
long EvaluateFilter(HTDATA h, long instance, const char* text, std::vector<int32_t>& values, int allRows) {
  values.clear();
  if (tdata::BadHandle(h)) return -1;
  const TDATA_OBJECT& o = *h->object;
  const Instance* inst = InstanceAt(o, instance);
  if (inst == nullptr || inst->rows <= 0) return -1;
  InstanceSource src(o, *inst);
  return tmsg::EvaluateFilterFrom(src, text, values, allRows);
}

namespace {
// The first view made again from the first instance after its filter or order changed.
void RebuildFirstView(HTDATA h, int notify) {
  // Only view 0 is rebuilt at once. Other views notice the raised generation number in
  // BringUpToDate when they are next read. With no rows in the first instance nothing is rebuilt
  // and no event is sent.
  const Instance* inst = InstanceAt(*h->object, 0);
  if (inst == nullptr || inst->rows <= 0 || h->views.empty()) return;
  h->views[0].cursor = 0;
  TDATA_ApplyFilters(h, 0);
  TDATA_SortInstance(h, 0);
  if (notify) TDATA_NotifyUser(h, TDATA_EVENT_VIEW);
}
}  // namespace

int TDATA_SetPostFilter(HTDATA h, const char* text, int notify) {
  if (tdata::BadHandle(h)) return -1;
  h->optional.reset();
  // Blank or null text leaves the optional filter unset, which is how a caller removes it. The
  // required filter is not touched.
  if (tdata::CountsAsFilter(text)) h->optional = std::string(text);
  // The generation must rise before the rebuild, since ApplyFilters stamps the view with the
  // current number.
  ++h->filterGen;
  RebuildFirstView(h, notify);
  return 0;
}

int TDATA_SetSortKeys(HTDATA h, const int32_t* keys, int notify) {
  if (tdata::BadHandle(h)) return -1;
  h->sortKeys.clear();
  if (keys != nullptr && keys[0] > 0) {
    // The caller's array must hold 1 + 2 * count values, with the count capped at 1024. A first
    // value of 5000 therefore copies 2049 values, and the stored count is rewritten to 1024 to
    // agree with them. A null list or a count of 0 or less removes the sort.
    const long count = std::min<long>(keys[0], 1024);
    h->sortKeys.assign(keys, keys + 1 + 2 * count);
    h->sortKeys[0] = static_cast<int32_t>(count);
  }
  ++h->sortGen;
  RebuildFirstView(h, notify);
  return 0;
}

// Sizes are in bytes: one key is three values, so 12. A null buffer asks for the size needed; 0
// means that no keys are set or the handle is bad.
long TDATA_GetSortKeys(HTDATA h, int32_t* buffer, long size) {
  if (tdata::BadHandle(h) || h->sortKeys.empty()) return 0;
  const long bytes = static_cast<long>(h->sortKeys.size() * 4);
  if (buffer == nullptr) return bytes;
  if (size < bytes) {
    TSL_PushStatus(Loc(50, 10), -1, 0, "Insufficient return buffer size!");
    return -1;
  }
  std::memcpy(buffer, h->sortKeys.data(), static_cast<size_t>(bytes));
  return bytes;
}

int TDATA_ApplyFilters(HTDATA h, long view) {
  if (tdata::BadHandle(h) || view < 0 || view >= h->viewCapacity || BadView(h, view)) return -3;
  tdata::View& v = h->views[static_cast<size_t>(view)];
  const Instance* inst = InstanceAt(*h->object, view);
  const long n = inst == nullptr ? 0 : inst->rows;
  // Records which state of the instance the rows are built from, for BringUpToDate to compare
  // later.
  v.serial = inst == nullptr ? 0 : inst->serial;
  const bool r = h->required.has_value() && tdata::CountsAsFilter(h->required->c_str());
  const bool o = h->optional.has_value() && tdata::CountsAsFilter(h->optional->c_str());
  // The unfiltered list: rows 0 to n - 1 in instance order.
  auto all = [&]() {
    v.rows.resize(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) v.rows[static_cast<size_t>(i)] = static_cast<int32_t>(i);
    v.filtered = static_cast<int32_t>(n);
  };
  if ((!r && !o) || n == 0) {
    // An instance without rows has nothing to filter; that is no filter error.
    all();
  } else {
    // The parentheses keep an operator inside one filter from binding to part of the other. "A = 1
    // or B = 2" joined with "C = 3" becomes "(A = 1 or B = 2) and (C = 3)".
    const std::string text = r && o ? "(" + *h->required + ") and (" + *h->optional + ")" : r ? *h->required : *h->optional;
    std::vector<int32_t> rows;
    const long kept = SelectFilterRows(h, view, text.c_str(), rows);
    // A filter that cannot be run shows all rows and pushes a status, while the function still
    // returns 0. Callers cannot tell this from the return value.
    if (kept < 0) {
      TSL_PushStatus(Loc(70, 10), 0, 0, "Error in filter: %s", text);
      all();
    } else {
      // Cuts off the padding that SelectFilterRows added, so the list holds exactly the rows kept.
      rows.resize(static_cast<size_t>(kept));
      v.rows = std::move(rows);
      v.filtered = static_cast<int32_t>(kept);
    }
  }
  // Set after a failed filter too, so a bad text is not run again on every read, only after the
  // next change.
  v.filterGen = h->filterGen;
  return 0;
}

// Expects ApplyFilters to have filled the view's rows already. Without keys, or with fewer than
// two rows, the order is left alone, but the generation is still stamped so that the view counts
// as current.
int TDATA_SortInstance(HTDATA h, long view) {
  if (tdata::BadHandle(h) || BadView(h, view)) return -3;
  tdata::View& v = h->views[static_cast<size_t>(view)];
  const Instance* inst = InstanceAt(*h->object, view);
  if (!h->sortKeys.empty() && inst != nullptr && v.filtered > 1) {
    Sorter sorter{*h->object, *inst, h->sortKeys, v.rows};
    sorter.Quick(0, v.filtered - 1);
  }
  v.sortGen = h->sortGen;
  return 0;
}

long TDATA_GetInstanceCount(HTDATA h) { return tdata::BadHandle(h) ? -1 : static_cast<long>(h->views.size()); }

long TDATA_GetInstanceCapacity(HTDATA h) { return tdata::BadHandle(h) ? -1 : h->viewCapacity; }

long TDATA_ReserveInstances(HTDATA h, long count, int sync) {
  if (tdata::BadHandle(h)) return -1;
  if (count == h->viewCapacity) return count;
  TDATA_OBJECT& o = *h->object;
  if (o.capacity < count) {
    if (o.derived) {
      // A derived object asks its sources first. The count each one returns is passed on to the
      // next, so a source with more room raises the number for those after it and for this object.
      for (HTDATA src : o.sources) count = TDATA_ReserveInstances(src, count, sync);
    }
    o.capacity = static_cast<int32_t>(count);
  }
  // Capacity only grows here. A smaller request leaves it as it is, and the return value reports
  // the larger number.
  if (h->viewCapacity < count) h->viewCapacity = static_cast<int32_t>(count);
  if (sync) TDATA_SyncViewInstances(h);
  return std::max<long>(count, h->viewCapacity);
}

// Adds views until there is one for each instance or the capacity is reached. With 5 instances, 2
// views and a capacity of 4 it adds 2. Returns how many were added.
long TDATA_SyncViewInstances(HTDATA h) {
  if (tdata::BadHandle(h)) return 0;
  const TDATA_OBJECT& o = *h->object;
  long added = 0;
  while (h->views.size() < o.instances.size() && static_cast<int32_t>(h->views.size()) < h->viewCapacity) {
    const long i = static_cast<long>(h->views.size());
    tdata::View v;
    v.id[0] = o.instances[static_cast<size_t>(i)].id[0];
    v.id[1] = o.instances[static_cast<size_t>(i)].id[1];
    // The view has to be in the list before it is filtered and sorted, because both calls find it
    // by index and refuse an unknown one.
    h->views.push_back(std::move(v));
    TDATA_ApplyFilters(h, i);
    TDATA_SortInstance(h, i);
    ++added;
  }
  return added;
}

int TDATA_GetInstanceID(HTDATA h, long view, int32_t out[2]) {
  if (tdata::BadHandle(h)) return -1;
  if (BadView(h, view) || out == nullptr) return -3;
  out[0] = h->views[static_cast<size_t>(view)].id[0];
  out[1] = h->views[static_cast<size_t>(view)].id[1];
  return 0;
}

// Counts the rows left after filtering, not those of the instance, and may rebuild the view to do
// so.
long TDATA_GetRowCount(HTDATA h, long view) {
  if (tdata::BadHandle(h)) return -1;
  if (BadView(h, view)) return -3;
  tdata::BringUpToDate(h, view);
  return h->views[static_cast<size_t>(view)].filtered;
}

const TDICT* TDATA_GetDictionary(HTDATA h) {
  // Failure is the pointer value -1, not null, so a plain null test does not catch it.
  const auto none = reinterpret_cast<const TDICT*>(static_cast<intptr_t>(-1));
  if (tdata::BadHandle(h) || h->object->dict == nullptr) return none;
  return h->object->dict;
}

long TDATA_GetDictionaryLength(HTDATA h) {
  if (tdata::BadHandle(h) || h->object->dict == nullptr) return 0;
  return h->object->dictLength;
}

namespace {

// Tells a handle or dictionary problem (-1) from an unknown column name (-3). The value of what
// selects the type (0), the size (1) or else the index.
long ColumnInfo(HTDATA h, const char* name, int what) {
  if (tdata::BadHandle(h) || h->object->dict == nullptr) return -1;
  const long c = tdata::FindColumn(*h->object, name);
  if (c < 0) return -3;
  const TDICTCOL* col = tsl::DictColumn(h->object->dict, c);
  return what == 0 ? tsl::ColType(col) : what == 1 ? tsl::ColSize(col) : c;
}

// Copies cell pointers, not cell contents, so the buffer refers to the object's own storage. In
// raw mode positions are instance rows, without filter or sort; otherwise they are positions in
// the view. The size is in bytes, and the return value is the number of bytes copied.
long CopyRows(HTDATA h, long view, long mode, long start, const unsigned char** buffer, long size, long count, bool raw) {
  if (tdata::BadHandle(h)) return -1;
  if (mode < 0 || mode > 2) return -1;
  TDATA_OBJECT& o = *h->object;
  if (BadView(h, view)) return -3;
  const Instance* inst = InstanceAt(o, view);
  if (raw && inst == nullptr) return -3;
  tdata::View& v = h->views[static_cast<size_t>(view)];
  if (!raw) tdata::BringUpToDate(h, view);
  const long n = raw ? inst->rows : v.filtered;
  if (start > n - 1) return 0;
  if (n == 0 || inst == nullptr) return -3;
  // Mode 0 counts from the top, mode 1 from the end and mode 2 from the cursor. With 10 rows, mode
  // 1 and start 3 begin at position 7.
  long first = mode == 0 ? start : mode == 1 ? n - start : start + v.cursor;
  if (first < 0) first = 0;
  if (first > n - 1) return 0;
  const long available = mode == 1 ? start : n - first;
  // A count of 0 or less means up to the last row. In the example of mode 1 with start 3, a count
  // of 5 is held to the 3 rows available, so last is 7 + 3 - 1 = 9.
  long last = count <= 0 ? n - 1 : first + std::min(count, available) - 1;
  last = std::min(last, n - 1);
  const long cols = o.Columns();
  const long rowBytes = cols * static_cast<long>(sizeof(const unsigned char*));
  long bytes = (last - first + 1) * rowBytes;
  if (bytes <= 0) {
    v.cursor = 0;
    return 0;
  }
  // A null buffer only asks for the size, and the cursor stays where it is.
  if (buffer == nullptr) return bytes;
  // Drops rows from the end until the rest fits. With 3 columns and 8-byte pointers a row takes 24
  // bytes, so 100 bytes hold 4 rows. If not even one fits, the result is -1.
  while (bytes > size) {
    --last;
    if (last < first) return -1;
    bytes = (last - first + 1) * rowBytes;
  }
  for (long pos = first, out = 0; pos <= last; ++pos, ++out) {
    const long row = raw ? pos : v.rows[static_cast<size_t>(pos)];
    if (row < 0 || row >= inst->rows) return -1;
    std::memcpy(buffer + out * cols, &inst->cells[static_cast<size_t>(row * cols)], static_cast<size_t>(rowBytes));
  }
  // Points past the last row really copied, so a call in mode 2 with start 0 goes on from there
  // even when the buffer was too small for the whole request. Raw and filtered reads of a view
  // move the same cursor.
  v.cursor = static_cast<int32_t>(last + 1);
  return bytes;
}

// Finds the column by name and the row by key, then converts the cell. The raw form searches the
// whole instance in stored order; the other brings the view up to date and searches only its
// visible rows, so a row filtered out gives -3.
long Value(HTDATA h, long view, const char* column, const char* key, void* buffer, long type, long size, bool raw) {
  if (tdata::BadHandle(h) || h->object->dict == nullptr) return -1;
  if (BadView(h, view)) return -3;
  TDATA_OBJECT& o = *h->object;
  const Instance* inst = InstanceAt(o, view);
  if (inst == nullptr) return -3;
  long rows = 0;
  const std::vector<int32_t>* order = nullptr;
  if (raw) {
    rows = inst->rows;
  } else {
    tdata::BringUpToDate(h, view);
    rows = h->views[static_cast<size_t>(view)].filtered;
    order = &h->views[static_cast<size_t>(view)].rows;
  }
  if (rows == 0) return -3;
  const long c = tdata::FindColumn(o, column);
  if (c < 0) return -3;
  // A null key is read as empty text. Without row id columns and outside raw mode that parses as 0
  // and names the first visible row.
  const long row = FindRow(o, *inst, order, rows, key != nullptr ? key : "", raw);
  const unsigned char* p = row < 0 ? nullptr : Cell(o, *inst, c, row);
  if (p == nullptr) return -3;
  // Tested only after the lookup, so with a null buffer -1 means that the cell exists and -3 that
  // it does not.
  if (buffer == nullptr) return -1;
  return Convert(tsl::DictColumn(o.dict, c), p, buffer, type, size);
}

}  // namespace

long TDATA_GetColumnType(HTDATA h, const char* name) { return ColumnInfo(h, name, 0); }
long TDATA_GetColumnSize(HTDATA h, const char* name) { return ColumnInfo(h, name, 1); }
long TDATA_GetColumnIndex(HTDATA h, const char* name) { return ColumnInfo(h, name, 2); }

long TDATA_GetRows(HTDATA h, long view, long mode, long start, const unsigned char** buffer, long size, long count) {
  return CopyRows(h, view, mode, start, buffer, size, count, false);
}

long TDATA_GetRowSpan(HTDATA h, long view, long mode, long start, const unsigned char** buffer, long size, long count) {
  return CopyRows(h, view, mode, start, buffer, size, count, true);
}

// Takes an instance row, so a position in a filtered or sorted view must not be passed here.
const unsigned char* TDATA_GetCellPointer(const TDATA_OBJECT* object, long instance, long column, long row) {
  if (tdata::BadObject(object)) return nullptr;
  const Instance* inst = InstanceAt(*object, instance);
  return inst == nullptr ? nullptr : Cell(*object, *inst, column, row);
}

// Builds the key text for a position in the view, joining the row id values with colons. Ids 12
// and ABC give "12:ABC". Without row id columns the key is the position itself, which holds only
// as long as the view's filter and order do.
long TDATA_GetRowKey(HTDATA h, long view, long position, char* buffer, long size) {
  if (tdata::BadHandle(h) || h->object->dict == nullptr || buffer == nullptr || size <= 0) return -1;
  if (BadView(h, view)) return -3;
  tdata::BringUpToDate(h, view);
  const tdata::View& v = h->views[static_cast<size_t>(view)];
  if (v.filtered == 0) return -3;
  const TDATA_OBJECT& o = *h->object;
  const Instance* inst = InstanceAt(o, view);
  if (inst == nullptr || position < 0 || position >= v.filtered) return -3;
  const long row = v.rows[static_cast<size_t>(position)];
  std::memset(buffer, 0, static_cast<size_t>(size));
  std::string key;
  const long ridCount = std::min<long>(tsl::DictRowIdCount(o.dict), 4);
  if (ridCount <= 0) {
    key = std::to_string(position);
  } else {
    for (long i = 0; i < ridCount; ++i) {
      const long c = tsl::DictRowIdColumn(o.dict, static_cast<int>(i));
      const unsigned char* p = Cell(o, *inst, c, row);
      // The colon is added before the cell is tested, so a missing value leaves an empty part and
      // later parts keep their place.
      if (i > 0) key += ":";
      if (p == nullptr) continue;
      const TDICTCOL* col = tsl::DictColumn(o.dict, c);
      switch (tsl::ColType(col)) {
        case TSL_TYPE_LONG: case TSL_TYPE_TIME_T: key += std::to_string(tsl::Load32(p)); break;
        case TSL_TYPE_DOUBLE: {
          char buf[512];
          std::snprintf(buf, sizeof buf, "%f", F64(p));
          key += buf;
          break;
        }
        case TSL_TYPE_STRING: key += Text(col, p); break;
        default: break;
      }
    }
  }
  const size_t n = std::min(key.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, key.data(), n);
  // Reports the length of the full key with its terminator, even when the buffer took less. A
  // result larger than size means the key was cut; the clearing above provides the terminator.
  return static_cast<long>(key.size() + 1);
}

// Fields count from 0 and are split at colons outside quotes. In a:"b:c":d field 1 is b:c, with
// the quotes removed. A field past the last gives -1, while an empty one gives 0.
long TDATA_GetQuotedField(long field, const char* text, char* buffer, long size, int trim) {
  if (text == nullptr) return -1;
  const char* p = text;
  bool quoted = false;
  // The loop steps over the colon that ends the last skipped field, so p then stands on the first
  // character of the wanted one.
  for (long skipped = 0; skipped < field; ++p) {
    if (*p == '\0') return -1;
    if (*p == '"') quoted = !quoted;
    else if (*p == ':' && !quoted) ++skipped;
  }
  std::string out;
  for (; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (*p == ':' && !quoted) break;
    // Text past 255 characters is dropped, but the scan still runs on to the end of the field.
    // This matches the 256-byte buffer FindRow passes in.
    if (out.size() < 255) out += *p;
  }
  if (trim) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    const size_t b = out.find_first_not_of(' ');
    out = b == std::string::npos ? std::string() : out.substr(b);
  }
  // Without a buffer the length of the field is returned, not counting a terminator.
  if (buffer == nullptr || size <= 0) return static_cast<long>(out.size());
  const size_t n = std::min(out.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, out.data(), n);
  buffer[n] = '\0';
  return static_cast<long>(n);
}

long TDATA_GetValue(HTDATA h, long view, const char* column, const char* key, void* buffer, long type, long size) {
  return Value(h, view, column, key, buffer, type, size, false);
}

long TDATA_GetRawValue(HTDATA h, long view, const char* column, const char* key, void* buffer, long type, long size) {
  return Value(h, view, column, key, buffer, type, size, true);
}
