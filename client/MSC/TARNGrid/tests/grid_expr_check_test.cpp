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

TEST(GridExprCheck, ExactMessages) {
  const std::string fields = "PID,USER";
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"PID >", "Syntax Error(Unexpected eof): Incomplete request!"},
      {"PID > 1 )", "Syntax Error(Unexpected ')'): Near ')'."},
      {"PID > 1 AND USER = 'root' )  AND PID > 2 AND PID < 100000", "Syntax Error(Unexpected ')'): Near ')  AND PID > 2 AND PID < 100000'."},
      // A tab moves the column to the next multiple of 8 plus 1: the piece starts further on.
      {"PID > 1 )\t", "Syntax Error(Unexpected ')'): Near ')\t'."},
      {"\tPID > 1 ) AND PID > 2 AND PID > 3", "Syntax Error(Unexpected ')'): Near 'ID > 2 AND PID > 3'."},
      {"\tPID > 1 )", "Syntax Error(Unexpected ')'): Incomplete request!"},
      {"PID > 1\nAND ) PID", "Syntax Error(Unexpected ')'): Near '> 1\nAND ) PID'."},
      {"'k'. = 1", "Syntax Error(Missing letter): Near '= 1'."},
      {"PID IN (1, x)", "Syntax Error(Missing digit): Near 'x)'."},
      {"PID IN (1, 2", "Syntax Error(Unexpected eof): Incomplete request!"},
      {"pid > 1 AND NOSUCH = 2", "Invalid Column: NOSUCH"},
      {"'k'.NOSUCH = 1", "Invalid Column: NOSUCH"},
      {"PID = " + std::string(3000, 'x'), "Error: Name or string too long!"},
      {"PID = 'a" + std::string(3000, 'x') + "'", "Error: Name or string too long!"},
      {"PID = 1 ~", "Syntax Error(Unexpected '~'): Near '~'."},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(GridExprCheck(c.text, &fields, &message), -1) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
  }
  // An invalid name is cut to the message's 127 characters.
  std::string message;
  EXPECT_EQ(GridExprCheck(std::string(200, 'N') + " = 1", &fields, &message), -1);
  EXPECT_EQ(message, ("Invalid Column: " + std::string(200, 'N')).substr(0, 127));
  // Nesting deeper than the parser's stack is refused, not followed.
  EXPECT_EQ(GridExprCheck(std::string(40, '(') + "PID" + std::string(40, ')'), &fields, &message), -1);
  EXPECT_EQ(message, "Parser stack overflow");
  EXPECT_EQ(GridExprCheck(std::string(10, '(') + "PID" + std::string(10, ')') + " > 1", &fields, &message), 0);
}

}  // namespace
