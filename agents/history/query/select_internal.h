#pragma once
// What a prepared SELECT holds: its tables, the column references of its expressions, the
// output columns with their compiled forms, the WHERE program and its preprocessed text.
// The compilers (select list, WHERE clause, time range) fill it; the execution runs it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TSTORE;
struct TSTORE_ITERATOR;
struct TRESULT;
struct TDATABLOCK;
struct VZKQRYSTRUCT;

namespace tquery {

struct QueryObject;

// Limits of one SELECT; a statement beyond them is refused when it is prepared.
inline constexpr size_t kMaxColumnRefs = 128, kMaxOutputColumns = 128, kMaxRecordBytes = 32000,
                        kMaxSelectText = 127, kMaxAggregates = 1024, kMaxWhereEntries = 1024,
                        kMaxWhereText = 1023, kMaxListNumbers = 128, kMaxEvalStack = 30, kMaxTemporaries = 10,
                        kMaxRangeValues = 64;
inline constexpr int32_t kPseudoBase = 1000, kPseudoCount = 12;
// Pseudo-columns by number (kPseudoBase + k).
enum PseudoColumn : int32_t {
  kTimeSec,
  kTimeMin,
  kTimeHour,
  kTimeMday,
  kTimeMon,
  kTimeYear,
  kTimeWday,
  kTimeYday,
  kTimeIsdst,
  kTimeText,
  kServer,
  kEntity
};

// The 128-byte dictionary record of pseudo-column k.
const unsigned char* PseudoRecord(int32_t k);

struct TableEntry {
  TSTORE* store = nullptr;
  std::shared_ptr<TSTORE> held;  // keeps store open; the agent keeps it for later statements too
  const unsigned char* dictionary = nullptr;  // the store's, owned by it
  std::string name;                           // as listed
  std::string alias;
  TSTORE_ITERATOR* begin = nullptr;       // the current position; the range has no end iterator
  bool upperBound = false;                // the range ends before the first result beyond
  bool upperInclusive = true;
  int32_t upperTime = 0;
  TSTORE_ITERATOR* rangeBegin = nullptr;  // where the range starts, for a restart after a carry
  const TRESULT* current = nullptr;
  int32_t rowIndex = 0;
  int32_t rowCount = 0;
  std::vector<const unsigned char*> blocks;  // the current result's blocks by id (NULL: none)
  int32_t tm[9] = {};                        // seconds ... daylight flag
  int64_t timeOf = 0;                        // the time stamp tm and timeText are of
  bool timeKnown = false;
  bool needTime = true;  // some column of the SELECT reads the time fields
  char timeText[16] = {};
  char server[32] = {};
  char entity[64] = {};
};

struct ColumnRef {
  int32_t table = 0;
  int32_t column = 0;  // store column index, or kPseudoBase + k
  bool generated = false;
  bool needed = false;
  int32_t offset = 0;  // in the intermediate record, when needed
  const unsigned char* record = nullptr;
  int32_t type = 0, size = 0, block = 0, rowOffset = 0;
};

// A select item's compiled form: a postfix program over doubles.
struct ColumnOp {
  enum Kind : uint8_t { kColumn, kNumber, kAdd, kSub, kMul, kDiv, kPow, kNeg, kAggregate } kind;
  int32_t arg = 0;  // reference number, or aggregate code
  double number = 0;
};

struct OutputColumn {
  bool expression = false;
  bool aggregate = false;
  std::string text;  // "~N", or the internal expression text
  std::vector<ColumnOp> program;
  int32_t reference = -1;  // a plain column's
  int32_t offset = 0, size = 0;  // in the output row
};

// The data of a WHERE constant: a string's text or a list's elements.
struct TQRYCONST {
  std::string text;
  std::vector<std::string> strings;
  std::vector<double> numbers;
};

// A value of the WHERE evaluation. Strings point into the row or a program's constant.
struct TQRYVAR {
  enum Kind : int32_t { kUntyped = 0, kString = 1, kLong = 2, kDouble = 3, kBool = 4, kColumn = 5, kList = 6 };
  int32_t kind = kUntyped;
  int32_t elementKind = 0;  // of a list: 1 strings, 3 doubles
  int64_t l = 0;            // long, boolean, column reference or operator code
  double d = 0;
  std::string_view s;
  const TQRYCONST* list = nullptr;
};

struct WhereEntry {
  TQRYVAR value;
  std::unique_ptr<TQRYCONST> data;  // what value points at
  bool isOperator = false;
  bool binary = false;
};

// The operator codes of the WHERE program; kNegate is the leading minus of a column or
// an expression.
enum WhereOp : int32_t {
  kEq = 1,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kAnd,
  kOr,
  kLike,
  kNotLike,
  kContains,
  kNotContains,
  kPlus,
  kMinus,
  kTimes,
  kDivide,
  kIn,
  kNotIn,
  kNegate = 100
};

struct WhereProgram {
  std::vector<WhereEntry> entries;
};

struct TQRY_OPTINFO {
  int32_t empty = 0, upperUnbounded = 1, lowerUnbounded = 1, upperInclusive = 1, lowerInclusive = 1;
  int32_t upperTime = 0, lowerTime = 0;
};

struct Select {
  std::vector<TableEntry> tables;
  std::vector<ColumnRef> refs;
  int32_t recordLength = 0;
  std::vector<OutputColumn> outputs;
  int32_t aggregateCalls = 0;  // per row, over all output columns
  std::vector<int32_t> groupBy, orderBy, orderByDirections;
  WhereProgram where;
  bool hasPreprocessed = false;
  std::string preprocessed;
  ~Select();
};

// ---- Column functions ----
int TQRY_FindColumn(QueryObject* o, const std::string& name, int32_t* table, int32_t* column);
// The reference number, or -1 after a push (too many references, record too long).
int32_t TQRY_AddColumnRef(QueryObject* o, int32_t table, int32_t column, bool needed);
int TQRY_CreateOutputDictionary(QueryObject* o);
int32_t TQRY_ColumnType(const QueryObject* o, int32_t reference);
int32_t TQRY_ColumnSize(const QueryObject* o, int32_t reference);
std::string TQRY_ColumnName(const QueryObject* o, int32_t reference);
// The current value of a reference: its bytes in the table's current row (or entry).
const unsigned char* TQRY_ColumnValuePtr(const QueryObject* o, int32_t reference);

// ---- Select list ----
int TQRY_CompileSelectList(QueryObject* o);
// The column's value over an intermediate record; 0 or -1 after a push.
int TQRY_EvalColumn(const QueryObject* o, size_t column, double* result, const unsigned char* record);
void TQRY_ResetAggregates();
void TQRY_NextAggregateRow();
double TQRY_Aggregate(int32_t code, double value);

// ---- WHERE clause ----
int TQRY_CompileWhere(QueryObject* o);
// 1 when the current row qualifies, else 0.
int TQRY_EvalWhere(QueryObject* o);
// One operator on the current row: 0, or -1 when it fails on this row.
int TQRY_EvalOperator(const QueryObject* o, int32_t op, const TQRYVAR& left, const TQRYVAR& right, TQRYVAR& result);

// ---- Time range ----
// The range of table `table`'s time (-1: of any column named time); NULL after a push.
std::unique_ptr<TQRY_OPTINFO> TQRY_GetOptimizeInfo(const QueryObject* o, int32_t table);

}  // namespace tquery
