// Describing and delivering a statement's rows: the type mapping, the column calls, the
// RESULT blocks fetched from the agent and the conversions into the application's buffers.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "statement_internal.h"
#include "tmsg/queue.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace tarnodbc {

namespace {

// A column value read from a row, by the family it converts as.
struct Value {
  long type = 0;  // the system type of the source
  int64_t i = 0;
  double d = 0;
  std::string s;
  std::string raw;  // the bytes as stored
};

struct TypeMap {
  long code;
  SQLSMALLINT sqlType;
  SQLSMALLINT cType;
  const char* name;
};
constexpr TypeMap kTypes[] = {
    {TSL_TYPE_SHORT, SQL_SMALLINT, SQL_C_SSHORT, "SMALLINT"}, {TSL_TYPE_LONG, SQL_INTEGER, SQL_C_SLONG, "INTEGER"},
    {TSL_TYPE_DOUBLE, SQL_DOUBLE, SQL_C_DOUBLE, "DOUBLE"},    {TSL_TYPE_UCHAR, SQL_CHAR, SQL_C_CHAR, nullptr},
    {TSL_TYPE_TIME_T, SQL_INTEGER, SQL_C_ULONG, "INTEGER"},   {TSL_TYPE_STRING, SQL_VARCHAR, SQL_C_CHAR, "CHAR"},
};

const TypeMap* MapType(long code) {
  for (const TypeMap& t : kTypes)
    if (t.code == code) return &t;
  return nullptr;
}

}  // namespace

SQLSMALLINT SqlTypeOf(long code) {
  const TypeMap* t = MapType(code);
  return t != nullptr ? t->sqlType : -1;
}

bool DictFits(const std::vector<unsigned char>& dict) {
  if (dict.size() < tsl::kDictHeaderSize) return false;
  const int32_t n = tsl::DictColumnCount(reinterpret_cast<const TDICT*>(dict.data()));
  return n >= 0 && n <= 4096 && tsl::DictSize(n) <= dict.size();
}

bool IndexBlocks(Stmt* st) {
  st->blocks.clear();
  const unsigned char* d = st->data;
  const size_t n = st->dataLength;
  if (d == nullptr || n < tsl::kResultHeaderSize) return false;
  const int32_t count = tsl::Load32(d, 0);
  if (count < 0) return false;
  size_t at = tsl::kResultHeaderSize;
  for (int32_t b = 0; b < count; ++b) {
    if (n - at < tsl::kBlockHeaderSize) return false;
    BlockRef ref;
    ref.id = tsl::Load32(d + at, 0);
    ref.rows = tsl::Load32(d + at, 4);
    ref.rowLength = tsl::Load32(d + at, 8);
    if (ref.rows < 0 || ref.rowLength < 0) return false;
    const uint64_t bytes = static_cast<uint64_t>(ref.rows) * static_cast<uint64_t>(ref.rowLength);
    ref.offset = at + tsl::kBlockHeaderSize;
    if (bytes > n - ref.offset) return false;
    st->blocks.push_back(ref);
    at = ref.offset + static_cast<size_t>(bytes);
  }
  return true;
}

namespace {

const TDICT* DictOf(const std::vector<unsigned char>& v) {
  return v.empty() ? nullptr : reinterpret_cast<const TDICT*>(v.data());
}

// The dictionary the column calls describe.
const TDICT* ShownDict(const Stmt* st) {
  return DictOf(st->kind == 101 || st->kind == 102 ? st->catalogDict : st->dict);
}

long ColumnCount(const Stmt* st) {
  const TDICT* d = ShownDict(st);
  return d != nullptr ? tsl::DictColumnCount(d) : 0;
}

long BlockRows(const Stmt* st) { return st->blocks.empty() ? 0 : st->blocks[0].rows; }

// The bytes a value of the type takes; 0 for the types read as text.
int32_t TypeBytes(long type) {
  switch (type) {
    case TSL_TYPE_SHORT: return 2;
    case TSL_TYPE_LONG: case TSL_TYPE_TIME_T: return 4;
    case TSL_TYPE_DOUBLE: return 8;
    default: return 0;
  }
}

const BlockRef* BlockOf(const Stmt* st, const TDICTCOL* c) {
  const BlockRef* block = nullptr;
  for (const BlockRef& b : st->blocks)
    if (b.id == tsl::ColBlock(c)) block = &b;
  return block;
}

// Whether a column's value lies within a row of its block and holds its type; 08001 when not.
bool ColumnFits(Stmt* st, const TDICTCOL* c, const BlockRef& block) {
  const int32_t offset = tsl::ColOffset(c);
  const int32_t size = tsl::ColSize(c);
  if (offset < 0 || size < 0 || static_cast<int64_t>(offset) + size > block.rowLength) {
    PostDriverError(st, "08001", "Column " + tsl::ColName(c) + " lies outside its row");
    return false;
  }
  if (size < TypeBytes(tsl::ColType(c))) {
    PostDriverError(st, "08001", "Column " + tsl::ColName(c) + " is shorter than its type");
    return false;
  }
  return true;
}

// Reads column col (from 0) of the row at index row from the held data.
SQLRETURN ReadColumn(Stmt* st, const TDICT* dict, long col, long row, Value* v) {
  const TDICTCOL* c = tsl::DictColumn(dict, col);
  const BlockRef* block = BlockOf(st, c);
  if (block == nullptr) return SQL_ERROR;
  // A block of fewer rows (a static one) gives its last row.
  if (block->rows == 0) return SQL_ERROR;
  const long r = row < block->rows ? row : block->rows - 1;
  if (!ColumnFits(st, c, *block)) return SQL_ERROR;
  const int32_t offset = tsl::ColOffset(c);
  const int32_t size = tsl::ColSize(c);
  const unsigned char* p = st->data + block->offset + static_cast<size_t>(r) * static_cast<size_t>(block->rowLength) +
                           static_cast<size_t>(offset);
  v->type = tsl::ColType(c);
  v->raw.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(size));
  switch (v->type) {
    case TSL_TYPE_SHORT: {
      int16_t s;
      std::memcpy(&s, p, 2);
      v->i = s;
      break;
    }
    case TSL_TYPE_LONG: {
      v->i = tsl::Load32(p, 0);
      break;
    }
    case TSL_TYPE_TIME_T: {
      uint32_t u;
      std::memcpy(&u, p, 4);
      v->i = u;
      break;
    }
    case TSL_TYPE_DOUBLE: {
      std::memcpy(&v->d, p, 8);
      break;
    }
    default:
      v->s.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(size)));
  }
  return SQL_SUCCESS;
}

// A number read from text as the conversion table reads it: leading blanks, a sign, digits.
int64_t TextNumber(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < (int64_t(1) << 40); ++i) v = v * 10 + (s[i] - '0');
  return neg ? -v : v;
}

SQLRETURN Range(Stmt* st, const char* text) {
  PostDriverError(st, "22003", text);
  return SQL_ERROR;
}

constexpr const char* kTruncated = "Result would be truncated";
constexpr const char* kOutOfRange = "Result out of type range";

SQLRETURN PutText(Stmt* st, const std::string& text, SQLPOINTER out, SQLLEN max, SQLLEN* length) {
  if (length != nullptr) *length = static_cast<SQLLEN>(text.size());
  if (out == nullptr) return SQL_SUCCESS;
  if (max < 1) {
    PostDriverError(st, "01004", "Result truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  const size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
  std::memcpy(out, text.data(), n);
  static_cast<char*>(out)[n] = '\0';
  if (n < text.size()) {
    PostDriverError(st, "01004", "Result truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

template <class T>
SQLRETURN PutFixed(T v, SQLPOINTER out, SQLLEN* length) {
  if (out != nullptr) std::memcpy(out, &v, sizeof v);
  if (length != nullptr) *length = sizeof v;
  return SQL_SUCCESS;
}

bool IsInteger(long type) { return type == TSL_TYPE_SHORT || type == TSL_TYPE_LONG || type == TSL_TYPE_TIME_T; }
bool IsText(long type) { return type == TSL_TYPE_STRING || type == TSL_TYPE_UCHAR; }

}  // namespace

SQLRETURN ConvertValue(Stmt* st, const Value& v, SQLSMALLINT cType, SQLPOINTER out, SQLLEN max, SQLLEN* length) {
  if (cType == SQL_C_DEFAULT) {
    const TypeMap* t = MapType(v.type);
    cType = t != nullptr ? t->cType : SQL_C_CHAR;
  }
  if (!IsInteger(v.type) && v.type != TSL_TYPE_DOUBLE && !IsText(v.type)) {
    PostDriverError(st, "07006", "Restricted data type attribute violation");
    return SQL_ERROR;
  }
  const bool isShort = v.type == TSL_TYPE_SHORT;
  const bool isDouble = v.type == TSL_TYPE_DOUBLE;
  const bool isText = IsText(v.type);
  // A text source is read as a number for the integer types, with the range text of LONG.
  const int64_t n = isText ? TextNumber(v.s) : v.i;
  // Integer results of a DOUBLE are cut toward zero; NaN is out of every range.
  auto inRange = [&](double lo, double hi) {
    return isDouble ? (!std::isnan(v.d) && std::trunc(v.d) >= lo && std::trunc(v.d) <= hi)
                    : (static_cast<double>(n) >= lo && static_cast<double>(n) <= hi);
  };
  const char* rangeText = isDouble ? kOutOfRange : kTruncated;
  switch (cType) {
    case SQL_C_CHAR: {
      if (isText) return PutText(st, v.s, out, max, length);
      if (!isDouble) {
        const std::string t = std::to_string(n);
        if (out != nullptr && static_cast<SQLLEN>(t.size()) > max - 1) return Range(st, kTruncated);
        return PutText(st, t, out, max, length);
      }
      char buf[512];
      std::snprintf(buf, sizeof buf, "%f", v.d);
      const std::string t = buf;
      const size_t point = t.find('.');
      const size_t whole = point == std::string::npos ? t.size() : point;
      if (out != nullptr && static_cast<SQLLEN>(whole) > max - 1) return Range(st, kTruncated);
      return PutText(st, t, out, max, length);
    }
    case SQL_C_WCHAR: {
      std::string text = v.s;
      if (!isText) {
        char buf[512];
        if (isDouble) std::snprintf(buf, sizeof buf, "%f", v.d);
        else std::snprintf(buf, sizeof buf, "%" PRId64, n);
        text = buf;
      }
      const size_t w = sizeof(SQLWCHAR);
      if (length != nullptr) *length = static_cast<SQLLEN>(text.size() * w);
      if (out == nullptr) return SQL_SUCCESS;
      const size_t room = max > 0 ? static_cast<size_t>(max) / w : 0;
      if (room == 0) {
        PostDriverError(st, "01004", "Result truncated");
        return SQL_SUCCESS_WITH_INFO;
      }
      const size_t k = std::min(text.size(), room - 1);
      auto* o = static_cast<SQLWCHAR*>(out);
      for (size_t i = 0; i < k; ++i) o[i] = static_cast<unsigned char>(text[i]);
      o[k] = 0;
      if (k < text.size()) {
        PostDriverError(st, "01004", "Result truncated");
        return SQL_SUCCESS_WITH_INFO;
      }
      return SQL_SUCCESS;
    }
    case SQL_C_BINARY: {
      const std::string bytes = isText ? v.s : v.raw;
      if (length != nullptr) *length = static_cast<SQLLEN>(bytes.size());
      if (out == nullptr) return SQL_SUCCESS;
      const size_t k = std::min(bytes.size(), max > 0 ? static_cast<size_t>(max) : size_t(0));
      std::memcpy(out, bytes.data(), k);
      if (k < bytes.size()) {
        PostDriverError(st, "01004", "Result truncated");
        return SQL_SUCCESS_WITH_INFO;
      }
      return SQL_SUCCESS;
    }
    case SQL_C_LONG:
    case SQL_C_SLONG:
      if (isDouble || v.type == TSL_TYPE_TIME_T) {
        if (!inRange(-2147483648.0, 2147483647.0)) return Range(st, kOutOfRange);
      }
      return PutFixed<int32_t>(isDouble ? static_cast<int32_t>(v.d) : static_cast<int32_t>(n), out, length);
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      if (!isShort && !inRange(-32768, 32767)) return Range(st, rangeText);
      return PutFixed<int16_t>(isDouble ? static_cast<int16_t>(v.d) : static_cast<int16_t>(n), out, length);
    case SQL_C_ULONG:
      if (isDouble && !inRange(0, 4294967295.0)) return Range(st, kOutOfRange);
      return PutFixed<uint32_t>(isDouble ? static_cast<uint32_t>(v.d) : static_cast<uint32_t>(n), out, length);
    case SQL_C_USHORT:
      if (!isShort && !inRange(0, 65535)) return Range(st, rangeText);
      return PutFixed<uint16_t>(isDouble ? static_cast<uint16_t>(v.d) : static_cast<uint16_t>(n), out, length);
    case SQL_C_FLOAT:
      if (isText) break;
      if (!isShort && !inRange(-9999999, 9999999)) return Range(st, rangeText);
      return PutFixed<float>(isDouble ? static_cast<float>(v.d) : static_cast<float>(n), out, length);
    case SQL_C_DOUBLE:
      if (isText) break;
      return PutFixed<double>(isDouble ? v.d : static_cast<double>(n), out, length);
    default:
      break;
  }
  PostDriverError(st, "07006", "Restricted data type attribute violation");
  return SQL_ERROR;
}

const TDICT* ShownDictOf(const Stmt* st) { return ShownDict(st); }
long ShownColumnCount(const Stmt* st) { return ColumnCount(st); }
long HeldRows(const Stmt* st) { return BlockRows(st); }
const char* TypeNameOf(long code) {
  const TypeMap* t = MapType(code);
  return t != nullptr ? t->name : nullptr;
}
SQLSMALLINT DefaultCTypeOf(long code) {
  const TypeMap* t = MapType(code);
  return t != nullptr ? t->cType : SQL_C_CHAR;
}

namespace {

// The value a catalog column shows when the agent's listing has no column of its name.
Value CatalogDefault(const Stmt* st, long col) {
  const TDICTCOL* c = tsl::DictColumn(DictOf(st->catalogDict), col);
  const std::string name = tsl::ColName(c);
  Value v;
  v.type = tsl::ColType(c);
  if (name == "TABLE_OWNER") v.s = "admin";
  else if (name == "TABLE_TYPE") v.s = "Table";
  else if (name == "RADIX") v.i = 10;
  else if (name == "NULLABLE") v.i = 2;
  v.raw = v.s;
  return v;
}

// The value of column col (from 0) in row `row` of the held result: for a catalog result,
// the agent's column of the same name or the catalog column's default.
SQLRETURN ColumnValue(Stmt* st, long col, long row, Value* v) {
  const TDICT* agent = DictOf(st->dict);
  if (agent == nullptr) return SQL_ERROR;
  if (st->kind != 101 && st->kind != 102) return ReadColumn(st, agent, col, row, v);
  const TDICT* cat = DictOf(st->catalogDict);
  const std::string name = tsl::ColName(tsl::DictColumn(cat, col));
  auto find = [&](const std::string& n) -> long {
    for (long i = 0; i < tsl::DictColumnCount(agent); ++i)
      if (strcasecmp(tsl::ColName(tsl::DictColumn(agent, i)).c_str(), n.c_str()) == 0) return i;
    return -1;
  };
  const bool typeName = name == "TYPE_NAME" && find("DATA_TYPE") >= 0;
  const long at = find(typeName ? "DATA_TYPE" : name);
  if (at < 0) {
    *v = CatalogDefault(st, col);
    return SQL_SUCCESS;
  }
  if (SQLRETURN r = ReadColumn(st, agent, at, row, v); r != SQL_SUCCESS) return r;
  if (typeName || name == "DATA_TYPE") {
    const long code = IsText(v->type) ? static_cast<long>(TextNumber(v->s)) : static_cast<long>(v->i);
    Value out;
    if (typeName) {
      const char* names[] = {nullptr, "SHORT", nullptr, "LONG", nullptr, nullptr, "DOUBLE", nullptr, "UCHAR", nullptr, "TIME_T", "VARCHAR"};
      if (code < 0 || code > 11 || names[code] == nullptr) return SQL_ERROR;
      out.type = TSL_TYPE_STRING;
      out.s = names[code];
    } else {
      out.type = TSL_TYPE_SHORT;
      out.i = SqlTypeOf(code);
    }
    out.raw = out.s;
    *v = out;
  }
  return SQL_SUCCESS;
}

SQLRETURN StateFiveToSeven(Stmt* st) {
  if (st->state < 5 || st->state > 7) {
    PostDriverError(st, "S1010", "Invalid Statement State");
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

}  // namespace

SQLRETURN FetchRowsFromAgent(Stmt* st) {
  if (SQLRETURN r = StateFiveToSeven(st); r != SQL_SUCCESS) return r;
  if (st->rowCount < 1) return SQL_NO_DATA_FOUND;
  if (st->kind >= 103) return SQL_SUCCESS;
  if (st->data != nullptr && st->currentRow < BlockRows(st) - 1) return SQL_SUCCESS;
  ReleaseResult(st);
  st->currentRow = -1;
  if (SendCommand(st, "FETCH " + std::to_string(st->objectId), "Fetch") != 0) return SQL_ERROR;
  Dbc* dbc = st->dbc;
  TIPC_MSG* msg = WaitAgentReply(st->error, dbc->session, st->lastCmd, dbc->commandTimeout * 1000, "Fetch");
  if (msg == nullptr) return SQL_ERROR;
  const long type = TSESS_GetMessageType(msg);
  if (type == TMSG_TYPE_STATUS || type == TMSG_TYPE_STATUSARRAY) {
    const StatusAnswer a = ReadStatus(msg, type);
    TSESS_FreeMessage(msg);
    if (a.ok && a.code == -7) return SQL_NO_DATA_FOUND;
    PostDriverError(st, "08001", "Error: Fetch Status " + std::to_string(a.code));
    return SQL_ERROR;
  }
  if (type != TMSG_TYPE_RESULT) {
    PostDriverError(st, "08001", "Received invalid Message type!(" + std::to_string(type) + "). Expected Status");
    TSESS_FreeMessage(msg);
    return SQL_ERROR;
  }
  TSESS_ConvertMessage(msg, st->dict.data(), static_cast<long>(st->dict.size()));
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h);
  st->result = msg;
  st->data = TSESS_GetMessageData(msg);
  st->dataLength = h.dataLength > 0 ? static_cast<size_t>(h.dataLength) : 0;
  if (!IndexBlocks(st)) {
    ReleaseResult(st);
    PostDriverError(st, "08001", "A result block does not fit its message");
    return SQL_ERROR;
  }
  // Every column is checked against its block before any value is handed out, so a bad
  // dictionary fails the fetch whichever call reads the rows.
  const TDICT* dict = DictOf(st->dict);
  for (long c = 0; dict != nullptr && c < tsl::DictColumnCount(dict); ++c) {
    const TDICTCOL* col = tsl::DictColumn(dict, c);
    const BlockRef* block = BlockOf(st, col);
    if (block != nullptr && !ColumnFits(st, col, *block)) {
      ReleaseResult(st);
      return SQL_ERROR;
    }
  }
  return SQL_SUCCESS;
}

// Converts one column of one row into a binding's element k.
SQLRETURN ConvertInto(Stmt* st, long col, long row, const Binding& b, size_t element) {
  Value v;
  if (SQLRETURN r = ColumnValue(st, col, row, &v); r != SQL_SUCCESS) return r;
  SQLPOINTER out = b.value;
  SQLLEN* len = b.length;
  if (element > 0) {
    // Column-wise binding: elements of the bound width follow one another.
    SQLLEN stride = b.max;
    switch (b.cType) {
      case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG: case SQL_C_FLOAT: stride = 4; break;
      case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: stride = 2; break;
      case SQL_C_DOUBLE: stride = 8; break;
      default: break;
    }
    if (b.cType == SQL_C_DEFAULT) stride = b.max;
    out = static_cast<char*>(out) + element * static_cast<size_t>(stride);
    if (len != nullptr) len += element;
  }
  return ConvertValue(st, v, b.cType, out, b.max, len);
}

}  // namespace tarnodbc

using tarnodbc::Stmt;

namespace {

SQLRETURN DescribeChecks(Stmt* st, SQLUSMALLINT icol) {
  if (st->state < 2 || st->state > 8) {
    tarnodbc::PostDriverError(st, "S1010", "Current HSTMT not prepared");
    return SQL_ERROR;
  }
  if (tarnodbc::ShownDictOf(st) == nullptr) {
    tarnodbc::PostDriverError(st, "S1010", "No Dictionary found for this HSTMT not executed");
    return SQL_ERROR;
  }
  if (icol < 1 || icol > tarnodbc::ShownColumnCount(st)) {
    tarnodbc::PostDriverError(st, "S1002", "Invalid Column Number specified");
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

void PutName(const std::string& name, SQLCHAR* out, SQLSMALLINT max, SQLSMALLINT* length) {
  if (length != nullptr) *length = static_cast<SQLSMALLINT>(name.size());
  if (out == nullptr || max < 1) return;
  const size_t n = std::min(name.size(), static_cast<size_t>(max - 1));
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

}  // namespace

extern "C" SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  long n = 0;
  if (st->state >= 5 && st->state <= 7) n = tarnodbc::ShownColumnCount(st);
  else if (st->state != 4) {
    tarnodbc::PostDriverError(st, "S1010", "Current HSTMT not executed");
    return SQL_ERROR;
  }
  if (ColumnCount != nullptr) *ColumnCount = static_cast<SQLSMALLINT>(n);
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName,
                                            SQLSMALLINT BufferLength, SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                            SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (SQLRETURN r = DescribeChecks(st, ColumnNumber); r != SQL_SUCCESS) return r;
  const TDICTCOL* c = tsl::DictColumn(tarnodbc::ShownDictOf(st), ColumnNumber - 1);
  PutName(tsl::ColName(c), ColumnName, BufferLength, NameLength);
  if (DataType != nullptr) *DataType = tarnodbc::SqlTypeOf(tsl::ColType(c));
  if (ColumnSize != nullptr) *ColumnSize = static_cast<SQLULEN>(tsl::ColFormat(c) != 0 ? tsl::ColFormat(c) : tsl::ColSize(c));
  if (DecimalDigits != nullptr) *DecimalDigits = static_cast<SQLSMALLINT>(tsl::ColScale(c));
  if (Nullable != nullptr) *Nullable = SQL_NULLABLE_UNKNOWN;
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                                              SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) {
  if (hstmt == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(hstmt);
  // The count is asked of column 0 by some callers.
  const SQLUSMALLINT checked = fDescType == SQL_COLUMN_COUNT && icol == 0 ? 1 : icol;
  if (fDescType == SQL_COLUMN_COUNT && tarnodbc::ShownColumnCount(st) == 0) {
    if (st->state < 2 || st->state > 8) return DescribeChecks(st, checked);
    if (pfDesc != nullptr) *pfDesc = 0;
    return SQL_SUCCESS;
  }
  if (SQLRETURN r = DescribeChecks(st, checked); r != SQL_SUCCESS) return r;
  const TDICTCOL* c = tsl::DictColumn(tarnodbc::ShownDictOf(st), checked - 1);
  const long type = tsl::ColType(c);
  auto number = [&](SQLLEN v) {
    if (pfDesc != nullptr) *pfDesc = v;
    return SQL_SUCCESS;
  };
  auto text = [&](const std::string& t) {
    PutName(t, static_cast<SQLCHAR*>(rgbDesc), cbDescMax, pcbDesc);
    return SQL_SUCCESS;
  };
  switch (fDescType) {
    case SQL_COLUMN_COUNT: return number(tarnodbc::ShownColumnCount(st));
    case SQL_COLUMN_NAME: return text(tsl::ColName(c));
    case SQL_COLUMN_TYPE: return number(tarnodbc::SqlTypeOf(type));
    case SQL_COLUMN_LENGTH: return number(tsl::ColSize(c));
    case SQL_COLUMN_PRECISION: return number(tsl::ColFormat(c));
    case SQL_COLUMN_SCALE: return number(tsl::ColScale(c));
    case SQL_COLUMN_DISPLAY_SIZE: {
      const SQLLEN w = tsl::ColWidth(c);
      return number(type == TSL_TYPE_LONG && w < 10 ? 10 : w);
    }
    case SQL_COLUMN_NULLABLE: case SQL_COLUMN_MONEY: case SQL_COLUMN_UPDATABLE: case SQL_COLUMN_AUTO_INCREMENT:
    case SQL_COLUMN_CASE_SENSITIVE:
      return number(0);
    case SQL_COLUMN_UNSIGNED:
      return number(type == TSL_TYPE_SHORT || type == TSL_TYPE_LONG || type == TSL_TYPE_DOUBLE ? 0 : 1);
    case SQL_COLUMN_SEARCHABLE: return number(type == TSL_TYPE_STRING ? 3 : 2);
    case SQL_COLUMN_TYPE_NAME: {
      const char* n = tarnodbc::TypeNameOf(type);
      return n != nullptr ? text(n) : SQL_SUCCESS;
    }
    case SQL_COLUMN_TABLE_NAME: case SQL_COLUMN_OWNER_NAME: case SQL_COLUMN_QUALIFIER_NAME: return text("");
    case SQL_COLUMN_LABEL: {
      const std::string label = tsl::ColLabel(c);
      return text(label.empty() ? tsl::ColName(c) : label);
    }
    default: return SQL_SUCCESS;
  }
}

extern "C" SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                                        SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (ColumnNumber == 0) {
    tarnodbc::PostDriverError(st, "S1C00", "Bookmark not yet supported");
    return SQL_ERROR;
  }
  const long count = tarnodbc::ShownColumnCount(st);
  if (tarnodbc::ShownDictOf(st) == nullptr) {
    tarnodbc::PostDriverError(st, "S1002", "hStmt has no columns");
    return SQL_ERROR;
  }
  if (ColumnNumber > count) {
    tarnodbc::PostDriverError(st, "S1002", "Column out of valid range");
    return SQL_ERROR;
  }
  if (TargetValue == nullptr) {
    if (ColumnNumber < st->bindings.size()) st->bindings[ColumnNumber] = tarnodbc::Binding{};
    return SQL_SUCCESS;
  }
  if (TargetType == SQL_C_DEFAULT && (st->kind == 101 || st->kind == 102))
    TargetType = tarnodbc::DefaultCTypeOf(tsl::ColType(tsl::DictColumn(tarnodbc::ShownDictOf(st), ColumnNumber - 1)));
  // Only the types of variable length need a buffer length.
  const bool variable = TargetType == SQL_C_CHAR || TargetType == SQL_C_BINARY || TargetType == SQL_C_WCHAR ||
                        TargetType == SQL_C_DEFAULT;
  if (variable && BufferLength < 1) {
    tarnodbc::PostDriverError(st, "S1090", "cbValueMax <= 0");
    return SQL_ERROR;
  }
  if (st->bindings.size() < static_cast<size_t>(count) + 1) st->bindings.resize(static_cast<size_t>(count) + 1);
  st->bindings[ColumnNumber] = tarnodbc::Binding{true, TargetType, BufferLength, TargetValue, StrLen_or_Ind};
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (SQLRETURN r = tarnodbc::FetchRowsFromAgent(st); r != SQL_SUCCESS) return r;
  const long rows = tarnodbc::HeldRows(st);
  if (st->currentRow >= rows - 1) {
    st->currentRow = rows > 0 ? rows - 1 : -1;
    return SQL_NO_DATA_FOUND;
  }
  ++st->currentRow;
  st->rowsetStart = st->currentRow;
  bool truncated = false;
  for (size_t c = 1; c < st->bindings.size(); ++c) {
    const tarnodbc::Binding& b = st->bindings[c];
    if (!b.bound) continue;
    const SQLRETURN r = tarnodbc::ConvertInto(st, static_cast<long>(c) - 1, st->currentRow, b, 0);
    if (r == SQL_SUCCESS_WITH_INFO) truncated = true;
    else if (r != SQL_SUCCESS) return r;
  }
  return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN /*irow*/, SQLULEN* pcrow,
                                              SQLUSMALLINT* rgfRowStatus) {
  if (hstmt == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(hstmt);
  if (st->state < 5 || st->state > 7) {
    tarnodbc::PostDriverError(st, "S1010", "Invalid Statement State");
    return SQL_ERROR;
  }
  if (pcrow != nullptr) *pcrow = 0;
  if (rgfRowStatus != nullptr)
    for (SQLULEN k = 0; k < st->rowsetSize; ++k) rgfRowStatus[k] = SQL_ROW_NOROW;
  if (st->rowCount < 1) return SQL_NO_DATA_FOUND;
  if (fFetchType != SQL_FETCH_NEXT && fFetchType != SQL_FETCH_FIRST) {
    tarnodbc::PostDriverError(st, "S1C00", "Fetch type not currently supported!");
    return SQL_ERROR;
  }
  if (SQLRETURN r = tarnodbc::FetchRowsFromAgent(st); r != SQL_SUCCESS) return r;
  const long rows = tarnodbc::HeldRows(st);
  if (st->currentRow >= rows - 1) return SQL_NO_DATA_FOUND;
  const long n = std::min<long>(static_cast<long>(st->rowsetSize), rows - 1 - st->currentRow);
  // Without bound columns the rowset is only positioned: SQLGetData reads its last row.
  bool rowFailed = false, truncated = false;
  tarnodbc::ErrorSlot firstFailure;  // kept over the warnings of later columns
  for (long k = 0; k < n; ++k) {
    SQLUSMALLINT status = SQL_ROW_SUCCESS;
    for (size_t c = 1; c < st->bindings.size(); ++c) {
      const tarnodbc::Binding& b = st->bindings[c];
      if (!b.bound) continue;
      const SQLRETURN r = tarnodbc::ConvertInto(st, static_cast<long>(c) - 1, st->currentRow + 1 + k, b, static_cast<size_t>(k));
      if (r == SQL_SUCCESS_WITH_INFO) {
        truncated = true;
      } else if (r != SQL_SUCCESS) {
        if (!rowFailed && status != SQL_ROW_ERROR) firstFailure = st->error;
        status = SQL_ROW_ERROR;
      }
    }
    if (status == SQL_ROW_ERROR) rowFailed = true;
    if (rgfRowStatus != nullptr) rgfRowStatus[k] = status;
  }
  st->rowsetStart = st->currentRow + 1;
  st->currentRow += n;
  if (pcrow != nullptr) *pcrow = static_cast<SQLULEN>(n);
  // A row that did not convert, or a value cut, is said by the result as well as by the
  // row's status, with the conversion's message pending: through the driver manager's
  // SQLFetch the status array is not the application's, and a plain success would pass off
  // the untouched buffer as the value.
  if (rowFailed) st->error = firstFailure;
  return rowFailed || truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                                        SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (st->state < 5 || st->state > 7) {
    tarnodbc::PostDriverError(st, "S1010", "Invalid Statement State");
    return SQL_ERROR;
  }
  if (ColumnNumber < 1 || ColumnNumber > tarnodbc::ShownColumnCount(st)) {
    tarnodbc::PostDriverError(st, "S1010", "Invalid Column Number");
    return SQL_ERROR;
  }
  if (st->rowCount < 1) return SQL_NO_DATA_FOUND;
  if (st->data == nullptr || st->currentRow < 0) {
    tarnodbc::PostDriverError(st, "24000", "No results for this hstmt!");
    return SQL_ERROR;
  }
  if (TargetType == SQL_C_DEFAULT && (st->kind == 101 || st->kind == 102))
    TargetType = tarnodbc::DefaultCTypeOf(tsl::ColType(tsl::DictColumn(tarnodbc::ShownDictOf(st), ColumnNumber - 1)));
  const tarnodbc::Binding b{true, TargetType, BufferLength, TargetValue, StrLen_or_Ind};
  return tarnodbc::ConvertInto(st, ColumnNumber - 1, st->currentRow, b, 0);
}

extern "C" SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (st->state != 4 && st->state != 5) {
    tarnodbc::PostDriverError(st, "S1010", "Statement not in a valid state!");
    return SQL_ERROR;
  }
  if (RowCount != nullptr) *RowCount = st->rowCount;
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) {
  if (hstmt == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(hstmt);
  if (fOption != SQL_POSITION) {
    tarnodbc::PostDriverError(st, "IM001", "Unsupported option!");
    return SQL_ERROR;
  }
  if (fLock != 0) {
    tarnodbc::PostDriverError(st, "IM001", "Unsupported lock request!");
    return SQL_ERROR;
  }
  if (st->state < 4 || st->state > 7) {
    tarnodbc::PostDriverError(st, "S1010", "statement not in porper state!");
    return SQL_ERROR;
  }
  if (st->data == nullptr) {
    tarnodbc::PostDriverError(st, "24000", "No results for this hstmt!");
    return SQL_ERROR;
  }
  // irow counts from 1 within the last rowset.
  const long rows = tarnodbc::HeldRows(st);
  const long target = st->rowsetStart + static_cast<long>(irow) - 1;
  if (irow < 1 || target >= rows) {
    tarnodbc::PostDriverError(st, "S1107", "No results for this hstmt!");
    return SQL_ERROR;
  }
  st->currentRow = target;
  return SQL_SUCCESS;
}
