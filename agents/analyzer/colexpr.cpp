// Column expressions on the data-object layer's evaluator.
#include "tanalyze/colexpr.h"

long TCOLEXPR_evaluate(HTDATA data, long instance, const char* text, std::vector<int32_t>& rows) {
  const long n = SelectFilterRows(data, instance, text, rows);
  // The layer leaves room for more rows than it found; the caller gets the rows alone.
  rows.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return n;
}

long TCOLEXPR_evaluateEx(HTDATA data, long instance, const char* text, std::vector<int32_t>& values, int allRows) {
  return EvaluateFilter(data, instance, text, values, allRows != 0 ? 1 : 0);
}
