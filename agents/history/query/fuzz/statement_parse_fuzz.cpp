// Any command text: the parser either fills the record or refuses it with a status, and
// never reads or writes outside its input and the record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "query/tqry_statement.h"
#include "tsl/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TQRY_STATEMENT* st = TQRY_NewStatement(text.c_str());
  if (st == nullptr) return 0;
  if (TQRY_ParseStatement(st) == 0) {
    if (st->tableNames.size() > TQRY_MAX_TABLES || st->selectExpressions.size() > TQRY_MAX_SELECT ||
        st->orderByNames.size() > TQRY_MAX_ORDERBY || st->groupByNames.size() > TQRY_MAX_GROUPBY) {
      __builtin_trap();
    }
    for (const std::string& e : st->selectExpressions) {
      if (e.size() > TQRY_MAX_EXPRESSION) __builtin_trap();
    }
    TQRY_FreeStatement(st);
  }
  TSL_ResetStatus(0);
  return 0;
}
