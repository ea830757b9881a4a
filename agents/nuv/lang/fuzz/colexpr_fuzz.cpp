// Column expressions on any text over a fixed table: the selection is a list of distinct
// row indices in increasing order within the table, the rest of the list zero, and the
// kept program selects what a fresh parse does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../col_expr_internal.h"
#include "nuvlang/col_expr.h"
#include "testkit/column_table.h"
#include "tsl/status.h"

namespace {

const testkit::ColumnTable& Table() {
  static const testkit::ColumnTable t = [] {
    testkit::ColumnTable t({{"Pid", TSL_TYPE_LONG, 4},
                            {"MemSizeK", TSL_TYPE_LONG, 4},
                            {"CPUSecs", TSL_TYPE_DOUBLE, 8},
                            {"User", TSL_TYPE_STRING, 16},
                            {"Command", TSL_TYPE_STRING, 32},
                            {"Flag", TSL_TYPE_CHAR, 2}});
    t.AddRow({0, 0, 0.0, std::string("SYSTEM"), std::string("idle"), std::string("a")});
    t.AddRow({4, 120, 15.5, std::string("root"), std::string("appsqlsrv.exe"), std::string("bb")});
    t.AddRow({-7, 2048, -2.25, std::string("0123456789abcdef"), std::string("mysqld --user=mysql"), std::string("")});
    t.AddRow({2147483647, -2147483647 - 1, 1e300, std::string(""), std::string("%_\\x"), std::string("c")});
    return t;
  }();
  return t;
}

long Select(const std::string& text, std::string* rows) {
  const testkit::ColumnTable& t = Table();
  int32_t* list = nullptr;
  const long n = TCOLEXPR_SelectRows(t.rows(), t.rowCount(), t.columns(), t.columnCount(), text.c_str(), &list);
  if (n < 0) {
    if (list != nullptr) __builtin_trap();
  } else {
    if (list == nullptr || n > t.rowCount()) __builtin_trap();
    for (long i = 0; i < n; ++i)
      if (list[i] < 0 || list[i] >= t.rowCount() || (i > 0 && list[i] <= list[i - 1])) __builtin_trap();
    for (long i = n; i < t.rowCount() + 16; ++i)
      if (list[i] != 0) __builtin_trap();
    rows->assign(reinterpret_cast<const char*>(list), static_cast<size_t>(n) * sizeof(int32_t));
  }
  std::free(list);
  TSL_ResetStatus(0);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string kept, fresh;
  nuvlang::colexpr::SetCaching(true);
  const long a = Select(text, &kept);
  const long b = Select(text, &kept);  // now from the kept program
  nuvlang::colexpr::SetCaching(false);
  const long c = Select(text, &fresh);
  if (a != b || b != c || kept != fresh) __builtin_trap();
  return 0;
}
