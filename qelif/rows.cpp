// Reading the latest result of a collection: rows and columns by number, row ids, and
// values by row id and column name.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "char_lists.h"
#include "collection_access.h"
#include "export_frame.h"
#include "qelif.h"
#include "type_agent.h"

namespace {

// Serves values, row ids and names out of a collection's latest checked result. The exports that
// read a collection first have CheckCollection confirm the handle and give them its record. Values
// are copied by way of WorkCell, and RowId joins the texts of the dictionary's row-id columns into
// a row's id. RowIndex keeps the folded ids in a map within the record, which TQEL_FindRowByRowID
// searches. TQEL_GetValue chains the column look-up, the row look-up and TQEL_GetData, while
// TQEL_ParseRowID works on text alone and splits an id back into its values.
constexpr size_t kRowIdMax = 2048;  // a row id is built in this many characters

// The default needs, for exports that read a result; those that can do without one, or accept a
// released collection, switch the matching field off.
qelif::CollectionNeeds Needs() { return {}; }

// The bytes of a cell in a zero-filled work buffer of size + 16, so that reading a number
// from a column narrower than the number stays inside it.
std::vector<unsigned char> WorkCell(const QEL_COLLSTRUCT* c, int32_t row, int32_t column) {
  const TDICTCOL* col = tsl::DictColumn(c->dictionary, column);
  const size_t size = static_cast<size_t>(tsl::ColSize(col));
  std::vector<unsigned char> work(size + 16, 0);
  const unsigned char* cell = c->view.Cell(c->dictionary, row, column);
  // When the cell has no block the buffer stays zeroed, so the value reads as 0 or as an empty
  // string.
  if (cell != nullptr) std::memcpy(work.data(), cell, size);
  return work;
}

// The text of one row-id value; false for a type without one or a format that cannot be
// built within a row id.
bool RowIdValue(const QEL_COLLSTRUCT* c, int32_t row, int32_t column, std::string* out) {
  const TDICTCOL* col = tsl::DictColumn(c->dictionary, column);
  const std::vector<unsigned char> w = WorkCell(c, row, column);
  const size_t size = static_cast<size_t>(tsl::ColSize(col));
  char text[64];
  switch (tsl::ColType(col)) {
    case TSL_TYPE_LONG:
    case TSL_TYPE_TIME_T:
      // Both types are read as a signed 32-bit number, so the text has at most 11 characters, as
      // in -2147483648.
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(tsl::Load32(w.data(), 0)));
      *out = text;
      return true;
    case TSL_TYPE_DOUBLE: {
      const int32_t width = tsl::ColWidth(col);
      const int32_t precision = tsl::ColScale(col);
      // The printf family takes a negative width as left alignment and a negative precision as
      // none given, so both are refused instead of giving a differently formatted id.
      if (width < 0 || precision < 0 || width >= static_cast<int32_t>(kRowIdMax) ||
          precision >= static_cast<int32_t>(kRowIdMax)) {
        return false;
      }
      double d = 0;
      std::memcpy(&d, w.data(), sizeof d);
      // Measures the text before building it. Width 8 and precision 2 turn 3.5 into eight
      // characters, four of them leading blanks. The width is a minimum only: 1e300 prints 301
      // digits before the point, so the length is checked again here.
      const int n = std::snprintf(nullptr, 0, "%*.*f", width, precision, d);
      if (n <= 0 || static_cast<size_t>(n) >= kRowIdMax) return false;
      // The extra byte takes the terminator that snprintf writes; the resize below drops it again.
      std::string s(static_cast<size_t>(n) + 1, '\0');
      if (std::snprintf(s.data(), s.size(), "%*.*f", width, precision, d) != n) return false;
      s.resize(static_cast<size_t>(n));
      *out = std::move(s);
      return true;
    }
    case TSL_TYPE_UCHAR: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out->clear();
      // High half first: the bytes 10 and 255 become "0AFF". That is two characters a byte, which
      // RowIdRoom counts on.
      for (size_t i = 0; i < size; ++i) {
        out->push_back(kHex[w[i] >> 4]);
        out->push_back(kHex[w[i] & 15]);
      }
      return true;
    }
    case TSL_TYPE_STRING:
      // A string that fills its column has no NUL, so the column's size bounds the search.
      out->assign(reinterpret_cast<const char*>(w.data()), strnlen(reinterpret_cast<const char*>(w.data()), size));
      return true;
    default:
      out->clear();
      return false;
  }
}

// An upper estimate of a row id's characters with its terminator, taken from the column types and
// not from the rows. The 4 added for each column leaves space for a colon, a sign and the NUL. A
// LONG and a STRING of 20 give 10 + 4 + 20 + 4 = 38.
int32_t RowIdRoom(const QEL_COLLSTRUCT* c) {
  const int32_t ids = tsl::DictRowIdCount(c->dictionary);
  // Ids made from the row number have at most 10 digits, which fit 16 with their terminator.
  if (ids == 0) return 16;
  int64_t room = 0;
  for (int i = 0; i < ids; ++i) {
    const TDICTCOL* col = tsl::DictColumn(c->dictionary, tsl::DictRowIdColumn(c->dictionary, i));
    const int64_t size = tsl::ColSize(col);
    switch (tsl::ColType(col)) {
      case TSL_TYPE_LONG:
      case TSL_TYPE_TIME_T: room += 10; break;
      case TSL_TYPE_DOUBLE: room += 30; break;
      case TSL_TYPE_UCHAR: room += 2 * size; break;
      case TSL_TYPE_STRING: room += size; break;
      default: break;
    }
    room += 4;
  }
  // The sum is kept in 64 bits because column sizes come from the dictionary and may add up beyond
  // a 32-bit number.
  return room > INT32_MAX ? INT32_MAX : static_cast<int32_t>(room);
}

// The full id of a row; false when one of its values has no text.
bool RowId(const QEL_COLLSTRUCT* c, int32_t row, std::string* out) {
  const int32_t ids = tsl::DictRowIdCount(c->dictionary);
  // Without row-id columns the id is the row number counted from 1, so row 0 has the id "1".
  if (ids == 0) {
    *out = std::to_string(row + 1);
    return true;
  }
  out->clear();
  std::string value;
  bool ok = true;
  for (int i = 0; i < ids; ++i) {
    if (i > 0) out->push_back(':');
    // The call stands before ok, so the remaining columns are still formatted after one has
    // failed; the other way round && would skip them.
    ok = RowIdValue(c, row, tsl::DictRowIdColumn(c->dictionary, i), &value) && ok;
    out->append(value);
  }
  return ok;
}

std::string Folded(const char* s, size_t n) {
  std::string f(s, n);
  // std::tolower is undefined for negative values other than EOF, so a char above 127 has to pass
  // through unsigned char.
  for (char& ch : f) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return f;
}

// The index of the collection's result; false (recorded) when a row's id does not fit its
// room, so that no cut id is handed out or compared.
bool RowIndex(QEL_COLLSTRUCT* c) {
  // The map is built on first use and then kept. Whoever replaces the result must clear
  // rowIndexBuilt and set rowIndexFault back to -1, because the build below does not reset the
  // fault.
  if (!c->rowIndexBuilt) {
    c->rowIndex.clear();
    c->rowIndex.reserve(static_cast<size_t>(c->view.rowCount));
    const size_t room = static_cast<size_t>(RowIdRoom(c));
    std::string id;
    for (int32_t r = 0; r < c->view.rowCount; ++r) {
      // The 1 added is the terminator: with a room of 16, an id of 15 characters passes and one of
      // 16 is a fault.
      if (!RowId(c, r, &id) || id.size() + 1 > room || id.size() >= kRowIdMax) {
        c->rowIndexFault = r;
        break;
      }
      // An emplace keeps an existing entry, so of equal ids the lowest row wins: "Disk" in row 2
      // and "DISK" in row 5 are both found as row 2.
      c->rowIndex.emplace(Folded(id.data(), id.size()), r);
    }
    // Set after a fault too, so later calls report the same row again without another build.
    c->rowIndexBuilt = true;
  }
  if (c->rowIndexFault < 0) return true;
  TQEL_SetError(-1, "Row id of row %ld of %s.%s does not fit its room of %ld characters", static_cast<long>(c->rowIndexFault),
                c->entityName, c->collectionName, static_cast<long>(RowIdRoom(c)) - 1);
  return false;
}

}  // namespace

// The count is that of the result's first block. 0 is a valid answer for an empty result, and -1
// stands for a failure.
int32_t TQEL_GetRowCount(int32_t collection) {
  qelif::ExportFrame frame("TQEL_GetRowCount");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    qelif::CollectionNeeds needs;
    needs.noResultText = "Collection result pointer is invalid!";
    QEL_COLLSTRUCT* c = qelif::CheckCollection(collection, needs);
    if (c == nullptr) return -1;
    qelif::Trace("TQEL_GetRowCount for %s.%s.%s", c->entityType, c->entityName, c->collectionName);
    qelif::Trace("TQEL_GetRowCount Out for %s.%s.%s is %ld", c->entityType, c->entityName, c->collectionName,
                 static_cast<long>(c->view.rowCount));
    return c->view.rowCount;
  }));
}

// Copies one cell into the caller's buffer and reports its type and size. The arguments are
// checked before anything is written, so a refused call leaves the three outputs unchanged.
int32_t TQEL_GetData(int32_t collection, int32_t row, int32_t column, int32_t* plDataType, void* pRtnBuffer,
                     int32_t bufferSize, int32_t* plDataSize) {
  qelif::ExportFrame frame("TQEL_GetData");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    if (bufferSize <= 0) {
      TQEL_SetError(-1, "Invalid buffer size %ld", static_cast<long>(bufferSize));
      return -1;
    }
    if (qelif::IsBadPointer(pRtnBuffer)) {
      TQEL_SetError(-1, "Invalid pRtnBuffer pointer");
      return -1;
    }
    if (qelif::IsBadPointer(plDataType)) {
      TQEL_SetError(-1, "Invalid plDataType pointer");
      return -1;
    }
    if (qelif::IsBadPointer(plDataSize)) {
      TQEL_SetError(-1, "Invalid plDataSize pointer");
      return -1;
    }
    QEL_COLLSTRUCT* c = qelif::CheckCollection(collection, Needs());
    if (c == nullptr) return -1;
    qelif::Trace("TQEL_GetData for %s.%s.%s; row=%d,col=%d", c->entityType, c->entityName, c->collectionName, row,
                 column);
    // Rows and columns count from 0, so the last valid row is rowCount - 1. Cell checks no range
    // itself and depends on this test and the one for the column.
    if (row < 0 || row >= c->view.rowCount) {
      TQEL_SetError(-1, "Rownumber %ld invalid. Current result range is 0 to %ld.", static_cast<long>(row),
                    static_cast<long>(c->view.rowCount));
      return -1;
    }
    const int32_t columns = tsl::DictColumnCount(c->dictionary);
    if (column < 0 || column >= columns) {
      TQEL_SetError(-1, "ColumnNumber %ld invalid. Current result range is 0 to %ld.", static_cast<long>(column),
                    static_cast<long>(columns));
      return -1;
    }
    const TDICTCOL* col = tsl::DictColumn(c->dictionary, column);
    const int32_t size = tsl::ColSize(col);
    const std::vector<unsigned char> w = WorkCell(c, row, column);
    auto* out = static_cast<unsigned char*>(pRtnBuffer);
    if (tsl::ColType(col) == TSL_TYPE_STRING) {
      // One byte is kept for the terminator, and the reported size includes it. A text of 10
      // characters in a buffer of 5 gives 4 characters, a NUL and size 5.
      const size_t len = std::min(strnlen(reinterpret_cast<const char*>(w.data()), static_cast<size_t>(size)),
                                  static_cast<size_t>(bufferSize) - 1);
      std::memcpy(out, w.data(), len);
      out[len] = '\0';
      *plDataSize = static_cast<int32_t>(len + 1);
    } else {
      // Other types are cut to the buffer without a mark, but the size reported is the column's
      // full one, so a size above bufferSize tells the caller that bytes are missing.
      std::memcpy(out, w.data(), static_cast<size_t>(std::min(size, bufferSize)));
      *plDataSize = size;
    }
    *plDataType = tsl::ColType(col);
    return 0;
  }));
}

// Needs no result, so it works before the first one has arrived. The pointer leads into the
// message held by the collection's record, so the caller must not free it or use it after that
// message is gone.
TDICT* TQEL_GetDictionaryPtr(int32_t collection) {
  qelif::ExportFrame frame("TQEL_GetDictionaryPtr");
  frame.In();
  TDICT* d = qelif::Guarded(frame.name(), static_cast<TDICT*>(nullptr), [&]() -> TDICT* {
    qelif::CollectionNeeds needs;
    needs.result = false;
    QEL_COLLSTRUCT* c = qelif::CheckCollection(collection, needs);
    return c == nullptr ? nullptr : c->dictionary;
  });
  if (d == nullptr) {
    qelif::Trace("TQEL_GetDictionaryPtr Out (*0)");
  } else {
    qelif::Trace("TQEL_GetDictionaryPtr Out (pDict)");
  }
  return d;
}

int32_t TQEL_GetColNumFromColName(int32_t collection, const char* pszColName) {
  qelif::ExportFrame frame("TQEL_GetColNumFromColName");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_COLLSTRUCT* c = qelif::CheckCollection(collection, Needs());
    if (c == nullptr) return -1;
    // An unusable pointer is treated as an empty name, which lets the error text below print it.
    const char* name = qelif::IsBadPointer(pszColName) ? "" : pszColName;
    const int32_t column = qelif::FindColumn(c->dictionary, name);
    if (column < 0) {
      TQEL_SetError(-1, "Column %s not found", name);
      qelif::Trace("TQEL_GetColNumFromColName Out (-1) Col Not Found");
    }
    return column;
  }));
}

// Gives the space to reserve for one id, with its terminator, and not the length of a particular
// id.
int32_t TQEL_GetRowIDLen(int32_t collection) {
  qelif::ExportFrame frame("TQEL_GetRowIDLen");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_COLLSTRUCT* c = qelif::CheckCollection(collection, Needs());
    return c == nullptr ? -1 : RowIdRoom(c);
  }));
}

// Returns the space the id needs with its terminator, not the amount copied. An id of 12
// characters returns 13 even when bufferSize is 5 and 4 characters were stored, so a return value
// above bufferSize means that the id was cut.
int32_t TQEL_GetRowID(int32_t collection, int32_t row, char* pszRowID, int32_t bufferSize) {
  qelif::ExportFrame frame("TQEL_GetRowID");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    if (qelif::IsBadPointer(pszRowID)) {
      TQEL_SetError(-1, "Invalid pszRowID pointer");
      return -1;
    }
    QEL_COLLSTRUCT* c = qelif::CheckCollection(collection, Needs());
    if (c == nullptr) return -1;
    qelif::Trace("TQEL_GetRowID for %s.%s.%s row=%d", c->entityType, c->entityName, c->collectionName, row);
    if (row < 0 || row >= c->view.rowCount) {
      // A row out of range leaves an empty string, so a caller that ignores the -1 does not read
      // an old id.
      if (bufferSize > 0) pszRowID[0] = '\0';
      TQEL_SetError(-1, "Row number not in range 0 - %ld", static_cast<long>(c->view.rowCount) - 1);
      return -1;
    }
    std::string id;
    RowId(c, row, &id);
    if (id.size() >= kRowIdMax) id.resize(kRowIdMax - 1);
    // A bufferSize of 0 or less writes nothing and still returns the space needed, although
    // pszRowID must be a usable pointer even then.
    if (bufferSize > 0) {
      const size_t n = std::min(id.size(), static_cast<size_t>(bufferSize) - 1);
      std::memcpy(pszRowID, id.data(), n);
      pszRowID[n] = '\0';
    }
    qelif::Trace("TQEL_GetRowID Out for %s.%s.%s row=%d returns %s", c->entityType, c->entityName, c->collectionName,
                 row, id.c_str());
    return static_cast<int32_t>(id.size() + 1);
  }));
}

// Hands out the ids one after another in a single allocation, in row order, each ended by a NUL.
// The return value is the number of rows, which the caller needs to know where the list ends.
int32_t TQEL_GetRowIDList(int32_t collection, char** ppszList) {
  qelif::ExportFrame frame("TQEL_GetRowIDList");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    if (qelif::IsBadPointer(ppszList)) {
      TQEL_SetError(-1, "Invalid ppszList pointer");
      return -1;
    }
    QEL_COLLSTRUCT* c = qelif::CheckCollection(collection, Needs());
    if (c == nullptr) return -1;
    if (c->view.rowCount == 0) {
      *ppszList = nullptr;
      return 0;
    }
    // Called for its check: once it succeeds, each id is known to fit the room with its
    // terminator, so the allocation below is large enough for the copies.
    if (!RowIndex(c)) return -1;
    const size_t room = static_cast<size_t>(RowIdRoom(c));
    char* list = qelif::NewCharList((room + 1) * static_cast<size_t>(c->view.rowCount));
    if (list == nullptr) {
      TQEL_SetError(-1, "Out of memory for a row-id list of %ld rows", static_cast<long>(c->view.rowCount));
      return -1;
    }
    size_t at = 0;
    std::string id;
    for (int32_t r = 0; r < c->view.rowCount; ++r) {
      RowId(c, r, &id);
      std::memcpy(list + at, id.data(), id.size());
      // Steps over the byte that ends the id. It is not written here, so the list must come
      // zero-filled from NewCharList.
      at += id.size() + 1;
    }
    *ppszList = list;
    qelif::Trace("TQEL_GetRowIDList Out returns %ld - first %s", static_cast<long>(c->view.rowCount), list);
    return c->view.rowCount;
  }));
}

// Ignores case, because the argument is folded in the same way as the keys. An id that is not
// found gives -1 with no error text of its own, unlike a column that is not found.
int32_t TQEL_FindRowByRowID(int32_t collection, const char* pszRowID) {
  qelif::ExportFrame frame("TQEL_FindRowByRowID");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_COLLSTRUCT* c = qelif::CheckCollection(collection, Needs());
    if (c == nullptr) return -1;
    if (qelif::IsBadPointer(pszRowID) || !RowIndex(c)) return -1;
    const auto it = c->rowIndex.find(Folded(pszRowID, strnlen(pszRowID, kRowIdMax)));
    return it == c->rowIndex.end() ? -1 : it->second;
  }));
}

int32_t TQEL_GetValue(int32_t collection, const char* pszRowID, const char* pszColName, int32_t* plDataType,
                      void* pRtnBuffer, int32_t bufferSize, int32_t* plDataSize) {
  qelif::ExportFrame frame("TQEL_GetValue");
  qelif::Trace("TQEL_GetValue In, Row=%s,col=%s", qelif::IsBadPointer(pszRowID) ? "" : pszRowID,
               qelif::IsBadPointer(pszColName) ? "" : pszColName);
  const int32_t rc = qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    // The order counts: each pointer is tested before its first character is read. A bufferSize of
    // 3 or less is refused here, while TQEL_GetData on its own accepts 1.
    const char* refusal = qelif::IsBadPointer(pszRowID)     ? "Invalid pszRowID pointer"
                          : pszRowID[0] == '\0'             ? "Null RowID"
                          : qelif::IsBadPointer(pszColName) ? "Invalid pszColName pointer"
                          : pszColName[0] == '\0'           ? "Null Column Name"
                          : qelif::IsBadPointer(plDataType) ? "Invalid plDataType pointer"
                          : qelif::IsBadPointer(pRtnBuffer) ? "Invalid pRtnBuffer pointer"
                          : bufferSize <= 3                 ? "Invalid BufferSize specified"
                          : qelif::IsBadPointer(plDataSize) ? "Invalid plDataSize pointer"
                                                            : nullptr;
    if (refusal != nullptr) {
      TQEL_SetError(-1, "%s", refusal);
      return -1;
    }
    // Tests the collection first, so a bad handle ends the call before either look-up starts.
    if (qelif::CheckCollection(collection, Needs()) == nullptr) return -1;
    // The column is looked up before the row, so an unknown column name is refused without
    // building the row index.
    const int32_t column = TQEL_GetColNumFromColName(collection, pszColName);
    if (column < 0) return -1;
    const int32_t row = TQEL_FindRowByRowID(collection, pszRowID);
    if (row < 0) return -1;
    return TQEL_GetData(collection, row, column, plDataType, pRtnBuffer, bufferSize, plDataSize);
  });
  qelif::Trace("TQEL_GetValue Out (%d)", rc);
  return rc;
}

namespace {

// Accepts released collections and those without a result, so a callback that reports a release
// can still ask which collection it was.
QEL_COLLSTRUCT* NamesOf(int32_t collection) {
  qelif::CollectionNeeds needs;
  needs.refuseReleased = false;
  needs.result = false;
  return qelif::CheckCollection(collection, needs);
}

}  // namespace

// The pointer leads into the collection's record, as it does in the two getters below. It is valid
// as long as that record exists, and a caller that needs the name longer must copy it.
const char* TQEL_GetCollEntityName(int32_t collection) {
  qelif::ExportFrame frame("TQEL_GetCollEntityName");
  frame.In();
  const QEL_COLLSTRUCT* c = NamesOf(collection);
  if (c == nullptr) return nullptr;
  qelif::Trace("TQEL_GetCollEntityName Out - return %s", c->entityName);
  return c->entityName;
}

const char* TQEL_GetCollCollectionName(int32_t collection) {
  qelif::ExportFrame frame("TQEL_GetCollCollectionName");
  frame.In();
  const QEL_COLLSTRUCT* c = NamesOf(collection);
  if (c == nullptr) return nullptr;
  qelif::Trace("TQEL_GetCollCollectionName Out - return %s", c->collectionName);
  return c->collectionName;
}

const char* TQEL_GetCollEntityType(int32_t collection) {
  qelif::ExportFrame frame("TQEL_GetCollEntityType");
  frame.In();
  const QEL_COLLSTRUCT* c = NamesOf(collection);
  if (c == nullptr) return nullptr;
  qelif::Trace("TQEL_GetCollEntityType Out - return %s", c->entityType);
  return c->entityType;
}

// Splits a row id into its values, each ended by a NUL, and returns how many there are: "10:20"
// gives "10" and "20" and returns 2. Refused arguments return -1 without an error text set here.
int32_t TQEL_ParseRowID(const char* pszRowID, char** ppszList) {
  qelif::EnsureStarted();
  qelif::ExportFrame frame("TQEL_ParseRowID", qelif::ExportFrame::Status::Keep);
  return qelif::Guarded("TQEL_ParseRowID", int32_t{-1}, [&]() -> int32_t {
    if (qelif::IsBadPointer(pszRowID) || pszRowID[0] == '\0' || qelif::IsBadPointer(ppszList)) return -1;
    // One character less than the output buffer holds, so a full-length id still leaves a byte for
    // the last terminator.
    std::string id(pszRowID, strnlen(pszRowID, kRowIdMax - 1));
    const size_t b = id.find_first_not_of(" \t");
    const size_t e = id.find_last_not_of(" \t");
    // An id of blanks alone becomes empty; the loop is then skipped and the result is one empty
    // value.
    id = b == std::string::npos ? std::string() : id.substr(b, e - b + 1);
    char* out = qelif::NewCharList(kRowIdMax);
    if (out == nullptr) return -1;
    size_t at = 0;
    size_t i = 0;
    char separator = ':';
    // A quote opens a quoted value only if another one follows; otherwise it is kept as an
    // ordinary character. Inside quotes a colon belongs to the value.
    if (!id.empty() && id[0] == '"' && id.find('"', 1) != std::string::npos) {
      separator = '"';
      i = 1;
    }
    int32_t separators = 0;
    while (i < id.size()) {
      const char ch = id[i++];
      if (ch != separator) {
        out[at++] = ch;  // the output has room: it is no longer than the id
        continue;
      }
      // Ends the value in place of its separator. The loop after it skips blanks, tabs and colons,
      // so the colon behind a closing quote is not counted again: "a:b":c gives a:b and c, and
      // returns 2.
      out[at++] = '\0';
      ++separators;
      while (i < id.size() && (id[i] == ' ' || id[i] == '\t' || id[i] == ':')) ++i;
      // The separator is chosen anew for each value, so quoted and plain values can be mixed in
      // one id.
      if (i < id.size() && id[i] == '"' && id.find('"', i + 1) != std::string::npos) {
        ++i;
        separator = '"';
      } else {
        separator = ':';
      }
    }
    *ppszList = out;
    // The last value has no separator behind it, hence the 1 added. Its terminator is not written
    // either, so this list too has to come zero-filled.
    return separators + 1;
  });
}
