#pragma once
// Column expressions: a condition over the columns of a table, evaluated over all of its
// rows at once, such as
//   Command LIKE '%sql%' AND MemSizeK > 1000
// A name stands for a column, every value is a vector with one element per row; SUM and
// AVG fold a vector into one number.
//
// The table is rows (rowCount rows of the row length, the last column's offset plus its
// size) and columnCount column records of a result dictionary, one after the other; the
// evaluator reads a record's type, size, offset and name. LONG cells are 32-bit signed,
// DOUBLE cells doubles, other cells NUL-terminated text within their size.
#include <cstdint>

#include "tsl/result.h"

// The rows that satisfy text: the number selected, with *list a new array (free it with
// free()) of rowCount + 16 entries, zero-filled, that begins with their indices in
// increasing order; or -1 after an error, with one status entry pushed (35250010, "%s")
// and no list. A row count of 0 or less answers 0 at once and leaves *list alone. An empty
// text selects no row. Rows are selected only by a computed LONG final value (comparisons,
// AND, OR, IN, NOT IN, "!" on one): a bare column, a number or a DOUBLE result selects none.
long TCOLEXPR_SelectRows(const void* rows, long rowCount, const TDICTCOL* columns, long columnCount, const char* text,
                         int32_t** list);

// The first column of that name (case ignored), or -1 for an empty name, no columns or no
// such column.
long TCOLEXPR_findColumn(const TDICTCOL* columns, long columnCount, const char* name);
// That column's type code, or -1 as above.
long TCOLEXPR_columnType(const TDICTCOL* columns, long columnCount, const char* name);

// The cell of row (from 0) and column: rows + row × row length + the column's offset.
const unsigned char* TCOLEXPR_cellAddress(const void* rows, const TDICTCOL* columns, long columnCount, long column,
                                          long row);
