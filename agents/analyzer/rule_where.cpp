// WHERE classification over the recognise-only mode of the column-expression parser.
#include <string>

#include "tanalyze/rule_clauses.h"
#include "tmsg/filter_expr.h"
#include "tsl/status.h"

// Classifies a WHERE text by the column marks that recognising it leaves: a kFilterMarkColumn mark
// alone gives multi-row, both kinds together are refused with -1, and recognised text without
// either mark counts as uni-row.
int TRULESPEC_Classify(const char* where) {
  int marks = 0;
  std::string error;
  if (tmsg::RecogniseFilter(where, &marks, &error) != 0) {
    TSL_PushStatus(8100020, -1, 0, "%s", error);
    return -1;
  }
  const bool multi = (marks & tmsg::kFilterMarkColumn) != 0;
  const bool uni = (marks & tmsg::kFilterMarkRowColumn) != 0;
  if (multi && uni) {
    TSL_PushStatus(8100020, -1, 0, "Multi-row and Uni-row specifications cannot coexist in the same where clause!");
    return -1;
  }
  return multi ? TRULESPEC_MULTIROW : TRULESPEC_UNIROW;
}
