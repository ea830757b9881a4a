// The post-filter check: the language's syntax errors, and every column an expression reads
// among the grid's fields.
#include <gtest/gtest.h>

#include "grid_expr_check.h"

namespace {

TEST(GridExprCheck, ColumnsMustBeFieldsAndSyntaxMustHold) {
  const std::string fields = "PID, PPID,USER ,COMM";
  const struct {
    const char* text;
    int result;
    const char* message;  // a prefix of it
  } cases[] = {
      {"PID > 100 AND user = 'root'", 0, ""},
      {"pid > 100 or COMM like 'ba%'", 0, ""},
      {"'1234'.COMM = 'bash'", 0, ""},              // the key part is no column
      {"SUM(NOSUCH) > 3", 0, ""},                    // nor what SUM or AVG add up
      {"RSS > 100", -1, "Invalid Column: RSS"},
      {"PID > 1 AND 'x'.RSS = 2", -1, "Invalid Column: RSS"},
      {"PID >", -1, "Syntax Error("},
      {"(PID > 1", -1, "Syntax Error("},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(GridExprCheck(c.text, &fields, &message), c.result) << c.text;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.text << ": " << message;
  }
  std::string message;
  // Without a field list every name is valid; with an empty one none is.
  EXPECT_EQ(GridExprCheck("ANY = 1", nullptr, &message), 0);
  const std::string none;
  EXPECT_EQ(GridExprCheck("ANY = 1", &none, &message), -1);
  EXPECT_EQ(message, "Invalid Column: ANY");
}

}  // namespace
