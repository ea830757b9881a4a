#pragma once
// Column expressions (the WHERE clauses of rules) over one result instance of a data object,
// evaluated by the data-object layer's own filter-expression evaluator, which its post filters
// use as well: one language, one evaluator. The text and its errors are those of
// tmsg/filter_expr.h; errors are pushed at location 8075020.
#include <cstdint>
#include <vector>

#include "tmsg/data_object.h"

// The indexes of the rows whose result is not zero, ascending, in rows (every row when the
// expression leaves no value); their number, or -1 (an instance without rows, a bad handle,
// or an error pushed).
long TCOLEXPR_evaluate(HTDATA data, long instance, const char* text, std::vector<int32_t>& rows);

// The result of every row (allRows 1) or of the first row only (allRows 0) in values, 0 or 1
// for a condition, a constant repeated; their number, or -1 as above.
long TCOLEXPR_evaluateEx(HTDATA data, long instance, const char* text, std::vector<int32_t>& values, int allRows);
