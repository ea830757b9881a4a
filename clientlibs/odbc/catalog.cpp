// The catalog calls: tables and columns are listings of the agent, shown through the
// driver's own columns; type information, statistics and special columns are results the
// driver builds itself.
#include <cstdlib>
#include <cstring>

#include "sql_text.h"
#include "statement_internal.h"
#include "tsl/result.h"

namespace tarnodbc {
namespace {

// Answers the ODBC catalog calls on a statement handle in two ways. SQLTables and SQLColumns turn
// their name arguments into a listing statement, run it through Prepare and Execute, and leave
// their own column dictionary on the statement; the other three calls build dictionary and rows in
// memory and move the statement straight to state 5. Each entry rejects a null handle and then
// needs CatalogChecks to pass, so the statement must be in state 1. The constant column tables
// drive both ways: their order is the column order, and their sizes determine where each value
// lies in a row.
struct CatalogColumn {
  const char* name;
  long type;
  long size;
  long width;
};

// The order matters, because BuildDict derives each offset from the entries before it. These sizes
// add up to a row of 766 bytes: four strings of 128 and one of 254.
constexpr CatalogColumn kTables[] = {
    {"TABLE_QUALIFIER", TSL_TYPE_STRING, 128, 20}, {"TABLE_OWNER", TSL_TYPE_STRING, 128, 20},
    {"TABLE_NAME", TSL_TYPE_STRING, 128, 32},      {"TABLE_TYPE", TSL_TYPE_STRING, 128, 20},
    {"REMARKS", TSL_TYPE_STRING, 254, 64},
};

// Values are packed without alignment gaps: DATA_TYPE lies at 512, TYPE_NAME at 514 and PRECISION
// at 642, which is not a multiple of 4.
constexpr CatalogColumn kColumns[] = {
    {"TABLE_QUALIFIER", TSL_TYPE_STRING, 128, 20}, {"TABLE_OWNER", TSL_TYPE_STRING, 128, 20},
    {"TABLE_NAME", TSL_TYPE_STRING, 128, 32},      {"COLUMN_NAME", TSL_TYPE_STRING, 128, 32},
    {"DATA_TYPE", TSL_TYPE_SHORT, 2, 20},          {"TYPE_NAME", TSL_TYPE_STRING, 128, 32},
    {"PRECISION", TSL_TYPE_LONG, 4, 20},           {"LENGTH", TSL_TYPE_LONG, 4, 20},
    {"SCALE", TSL_TYPE_SHORT, 2, 20},              {"RADIX", TSL_TYPE_SHORT, 2, 20},
    {"NULLABLE", TSL_TYPE_SHORT, 2, 20},           {"REMARKS", TSL_TYPE_STRING, 254, 32},
};

// The rows in SQLGetTypeInfo are matched to these 15 columns by position alone, so a column added,
// dropped or moved here needs the same change in every row there.
constexpr CatalogColumn kTypeInfo[] = {
    {"TYPE_NAME", TSL_TYPE_STRING, 128, 20},      {"DATA_TYPE", TSL_TYPE_SHORT, 2, 10},
    {"PRECISION", TSL_TYPE_LONG, 4, 20},          {"LITERAL_PREFIX", TSL_TYPE_STRING, 128, 10},
    {"LITERAL_SUFFIX", TSL_TYPE_STRING, 128, 10}, {"CREATE_PARAMS", TSL_TYPE_STRING, 128, 20},
    {"NULLABLE", TSL_TYPE_SHORT, 2, 10},          {"CASE_SENSITIVE", TSL_TYPE_SHORT, 2, 10},
    {"SEARCHABLE", TSL_TYPE_SHORT, 2, 10},        {"UNSIGNED_ATTRIBUTE", TSL_TYPE_SHORT, 2, 10},
    {"MONEY", TSL_TYPE_SHORT, 2, 10},             {"AUTO_INCREMENT", TSL_TYPE_SHORT, 2, 10},
    {"LOCAL_TYPE_NAME", TSL_TYPE_STRING, 128, 20}, {"MINIMUM_SCALE", TSL_TYPE_SHORT, 2, 10},
    {"MAXIMUM_SCALE", TSL_TYPE_SHORT, 2, 10},
};

// Only the shape of the result comes from here; SQLStatistics supplies no rows for it.
constexpr CatalogColumn kStatistics[] = {
    {"TABLE_QUALIFIER", TSL_TYPE_STRING, 128, 10}, {"TABLE_OWNER", TSL_TYPE_STRING, 128, 20},
    {"TABLE_NAME", TSL_TYPE_STRING, 128, 20},      {"NON_UNIQUE", TSL_TYPE_SHORT, 2, 10},
    {"INDEX_QUALIFIER", TSL_TYPE_STRING, 128, 20}, {"INDEX_NAME", TSL_TYPE_STRING, 128, 20},
    {"TYPE", TSL_TYPE_SHORT, 2, 10},               {"SEQ_IN_INDEX", TSL_TYPE_SHORT, 2, 10},
    {"COLUMN_NAME", TSL_TYPE_STRING, 128, 20},     {"COLLATION", TSL_TYPE_UCHAR, 1, 1},
    {"CARDINALITY", TSL_TYPE_LONG, 4, 10},         {"PAGES", TSL_TYPE_LONG, 4, 10},
    {"FILTER_CONDITION", TSL_TYPE_STRING, 128, 20},
};

constexpr CatalogColumn kSpecial[] = {
    {"SCOPE", TSL_TYPE_SHORT, 2, 10},        {"COLUMN_NAME", TSL_TYPE_STRING, 128, 20},
    {"DATA_TYPE", TSL_TYPE_SHORT, 2, 10},    {"TYPE_NAME", TSL_TYPE_STRING, 128, 20},
    {"PRECISION", TSL_TYPE_LONG, 4, 10},     {"LENGTH", TSL_TYPE_LONG, 4, 10},
    {"SCALE", TSL_TYPE_SHORT, 2, 10},        {"PSEUDO_COLUMN", TSL_TYPE_SHORT, 2, 10},
};

// A dictionary of the columns, one block, values side by side; its row length.
template <size_t N>
long BuildDict(const CatalogColumn (&cols)[N], std::vector<unsigned char>* out) {
  // Replaces whatever the vector held and zeroes it, so fields not set below read as 0. Pointers
  // into the old dictionary must not be used after this.
  out->assign(tsl::DictSize(N), 0);
  tsl::Store32(out->data(), 0, static_cast<int32_t>(N));
  tsl::Store32(out->data(), 12, 1);
  long offset = 0;
  for (size_t i = 0; i < N; ++i) {
    // The size is the number of bytes the value takes in the row; the width is a separate figure
    // and plays no part in the offsets.
    TSL_SetDictCol(tsl::DictColumn(reinterpret_cast<TDICT*>(out->data()), static_cast<long>(i)), cols[i].type, 0, 0,
                   cols[i].size, cols[i].width, 0, 0, offset, cols[i].name, nullptr, 0);
    // For kSpecial the offsets run 0, 2, 130, 132, 260, 264, 268, 270, and the sum after the last
    // column is 272.
    offset += cols[i].size;
  }
  // After the loop the running offset is the length of one row, which OwnResult uses to size and
  // step through its block.
  return offset;
}

// The connection is checked first, and its result is passed on unchanged. A statement in any state
// but 1 is refused with 24000, so a catalog call cannot replace a result that is still in use.
SQLRETURN CatalogChecks(Stmt* st) {
  if (SQLRETURN r = CheckConnection(st); r != SQL_SUCCESS) return r;
  if (st->state != 1) {
    PostDriverError(st, "24000", "HSTMT already in use");
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

// A pattern argument: the whole text for a negative length, that many bytes above 0.
std::string Pattern(const SQLCHAR* text, SQLSMALLINT length, const char* fallback) {
  std::string p;
  // A null pointer and a length of 0 both count as no argument. Every negative length is passed on
  // as SQL_NTS, not just SQL_NTS itself.
  if (text != nullptr && length != 0) p = TextArg(text, length < 0 ? SQL_NTS : length);
  // Text that turns out empty also gets the fallback, so callers receive an empty pattern only if
  // they chose an empty fallback.
  return p.empty() ? fallback : p;
}

template <size_t N>
SQLRETURN RunListing(Stmt* st, const std::string& statement, int kind, const CatalogColumn (&cols)[N]) {
  // SQL_SUCCESS_WITH_INFO counts as prepared and goes on; any other result returns before the
  // dictionary and kind below are touched.
  if (SQLRETURN r = Prepare(st, statement); r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) return r;
  // Goes into catalogDict and not dict, which is where OwnResult puts its dictionary. It is set
  // before Execute, so it is already in place when the statement runs.
  BuildDict(cols, &st->catalogDict);
  st->kind = kind;
  const SQLRETURN r = Execute(st);
  return r;
}

// The driver's own result: the dictionary and one block of the given rows.
template <size_t N>
void OwnResult(Stmt* st, int kind, const CatalogColumn (&cols)[N],
               const std::vector<std::vector<std::string>>& rows) {
  // The dictionary comes first because its row length sizes the buffer and places every row.
  const long rowLength = BuildDict(cols, &st->dict);
  // The buffer holds the result header, one block header and the rows. The zero fill matters: it
  // terminates the strings and stands for cells a row leaves out.
  st->ownData.assign(tsl::kResultHeaderSize + tsl::kBlockHeaderSize + rows.size() * static_cast<size_t>(rowLength), 0);
  unsigned char* d = st->ownData.data();
  tsl::Store32(d, 0, 1);
  // The block header is written even for an empty row list, so a result without rows still has one
  // block, with a row count of 0.
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(d + tsl::kResultHeaderSize), 0, static_cast<long>(rows.size()),
                      rowLength, 0, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    unsigned char* p = d + tsl::kResultHeaderSize + tsl::kBlockHeaderSize + r * static_cast<size_t>(rowLength);
    // A row may have fewer cells than there are columns, in which case the rest stay zero; surplus
    // cells are ignored.
    for (size_t c = 0; c < N && c < rows[r].size(); ++c) {
      const std::string& v = rows[r][c];
      if (cols[c].type == TSL_TYPE_STRING) {
        // At most size - 1 bytes are copied, so the last byte stays 0 as terminator: a 128 byte
        // column takes up to 127 characters.
        std::memcpy(p, v.data(), std::min(v.size(), static_cast<size_t>(cols[c].size - 1)));
      } else if (cols[c].type == TSL_TYPE_SHORT) {
        const int16_t s = static_cast<int16_t>(std::atoi(v.c_str()));
        // Copied bytewise because the packed layout can put a number at an address that does not
        // suit its type.
        std::memcpy(p, &s, 2);
      } else if (cols[c].type == TSL_TYPE_LONG) {
        tsl::Store32(p, 0, std::atoi(v.c_str()));
      }
      // Advances by the full column size, however short the text was, to stay in step with the
      // offsets in the dictionary.
      p += cols[c].size;
    }
  }
  // data points into ownData, so ownData must not be resized or replaced while this result is
  // being read. IndexBlocks is called only once pointer and length describe the new buffer.
  st->data = st->ownData.data();
  st->dataLength = st->ownData.size();
  IndexBlocks(st);
  st->kind = kind;
  st->rowCount = static_cast<long>(rows.size());
  // No row is current yet: -1 lies before the first row.
  st->currentRow = -1;
  // From here CatalogChecks refuses another catalog call on this statement until its state is 1
  // again.
  st->state = 5;
}

}  // namespace
}  // namespace tarnodbc

using tarnodbc::Stmt;

// Only the table name narrows the listing; catalog, schema and table type are accepted and
// ignored. Without a name the pattern is the empty string, whereas SQLColumns uses "%".
extern "C" SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* /*CatalogName*/, SQLSMALLINT /*NameLength1*/,
                                       SQLCHAR* /*SchemaName*/, SQLSMALLINT /*NameLength2*/, SQLCHAR* TableName,
                                       SQLSMALLINT NameLength3, SQLCHAR* /*TableType*/, SQLSMALLINT /*NameLength4*/) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (SQLRETURN r = tarnodbc::CatalogChecks(st); r != SQL_SUCCESS) return r;
  const std::string pattern = tarnodbc::Pattern(TableName, NameLength3, "");
  return tarnodbc::RunListing(st, tarnodbc::ListTablesText(pattern), 101, tarnodbc::kTables);
}

extern "C" SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* /*CatalogName*/, SQLSMALLINT /*NameLength1*/,
                                        SQLCHAR* /*SchemaName*/, SQLSMALLINT /*NameLength2*/, SQLCHAR* TableName,
                                        SQLSMALLINT NameLength3, SQLCHAR* ColumnName, SQLSMALLINT NameLength4) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (SQLRETURN r = tarnodbc::CatalogChecks(st); r != SQL_SUCCESS) return r;
  std::string table = tarnodbc::Pattern(TableName, NameLength3, "%");
  const size_t first = table.find_first_not_of(' ');
  // Blanks around the table name are cut off, and a name of blanks alone becomes "%". For " EMP "
  // first is 1 and the last non-blank is at 3, so 3 characters are kept. The column pattern is not
  // trimmed here.
  table = first == std::string::npos ? "%" : table.substr(first, table.find_last_not_of(' ') - first + 1);
  const std::string column = tarnodbc::Pattern(ColumnName, NameLength4, "%");
  // ListColumnsText takes the column pattern before the table, the reverse of the ODBC argument
  // order.
  return tarnodbc::RunListing(st, tarnodbc::ListColumnsText(column, table), 102, tarnodbc::kColumns);
}

// A type that no row is selected by is not an error: the caller gets SQL_SUCCESS and a result with
// all columns and no rows.
extern "C" SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (SQLRETURN r = tarnodbc::CatalogChecks(st); r != SQL_SUCCESS) return r;
  struct Row {
    // The requested type is compared with this number and not with the DATA_TYPE cell. The two
    // differ for VARCHAR, which is selected by 1 and reports 12.
    int selector;
    std::vector<std::string> values;
  };
  // TYPE_NAME, DATA_TYPE, PRECISION, LITERAL_PREFIX, LITERAL_SUFFIX, CREATE_PARAMS, NULLABLE,
  // CASE_SENSITIVE, SEARCHABLE, UNSIGNED_ATTRIBUTE, MONEY, AUTO_INCREMENT, LOCAL_TYPE_NAME,
  // MINIMUM_SCALE, MAXIMUM_SCALE.
  const Row all[] = {
      {1, {"VARCHAR", "12", "0", "'", "'", "", "1", "0", "3", "0", "0", "0", "", "0", "0"}},
      {9, {"DATE", "9", "0", "", "", "", "0", "0", "2", "1", "0", "0", "", "0", "0"}},
      {8, {"DOUBLE", "8", "17", "", "", "", "0", "0", "2", "0", "0", "0", "", "0", "17"}},
      {4, {"INTEGER", "4", "10", "", "", "", "0", "0", "2", "0", "0", "0", "", "0", "0"}},
      {5, {"SMALLINT", "5", "5", "", "", "", "0", "0", "2", "0", "0", "0", "", "0", "0"}},
  };
  std::vector<std::vector<std::string>> rows;
  for (const Row& r : all)
    if (DataType == SQL_ALL_TYPES || DataType == r.selector) rows.push_back(r.values);
  tarnodbc::OwnResult(st, 103, tarnodbc::kTypeInfo, rows);
  return SQL_SUCCESS;
}

// Succeeds with an empty result whatever table is named, since none of the arguments beyond the
// handle is looked at. Callers can still describe the columns.
extern "C" SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* /*CatalogName*/, SQLSMALLINT /*NameLength1*/,
                                           SQLCHAR* /*SchemaName*/, SQLSMALLINT /*NameLength2*/, SQLCHAR* /*TableName*/,
                                           SQLSMALLINT /*NameLength3*/, SQLUSMALLINT /*Unique*/, SQLUSMALLINT /*Reserved*/) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (SQLRETURN r = tarnodbc::CatalogChecks(st); r != SQL_SUCCESS) return r;
  tarnodbc::OwnResult(st, 105, tarnodbc::kStatistics, {});
  return SQL_SUCCESS;
}

// Like SQLStatistics, returns the column layout with no rows for every table and identifier type.
extern "C" SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT /*IdentifierType*/,
                                               SQLCHAR* /*CatalogName*/, SQLSMALLINT /*NameLength1*/,
                                               SQLCHAR* /*SchemaName*/, SQLSMALLINT /*NameLength2*/,
                                               SQLCHAR* /*TableName*/, SQLSMALLINT /*NameLength3*/,
                                               SQLUSMALLINT /*Scope*/, SQLUSMALLINT /*Nullable*/) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  auto* st = static_cast<Stmt*>(StatementHandle);
  if (SQLRETURN r = tarnodbc::CatalogChecks(st); r != SQL_SUCCESS) return r;
  tarnodbc::OwnResult(st, 104, tarnodbc::kSpecial, {});
  return SQL_SUCCESS;
}
