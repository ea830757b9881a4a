// The line expression language in its four variants: the edge cases as tables, each
// message, CASE, line references, lists, functions and the limits. Every evaluation runs
// twice, compiled afresh and from the kept program, and both must agree in everything.
#include "nuvlang/line_expr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../line_expr_internal.h"
#include "tsl/status.h"

namespace {

using nuvlang::lineexpr::SetCaching;
using nuvlang::lineexpr::Variant;

// Five lines; line 2 holds "err" and line 4 "fail".
const std::vector<const char*> kLines = {"first line", "an err here", "x", "fail now", "last"};

// Drives the four evaluators through one path and compares what comes back with tables of expected
// values, texts and messages. Eval runs a text three times through EvalOnce, which gathers
// everything observable into this record, and the three records must be equal. Holds and
// StringResult sit on top of Eval and turn a condition into a string of line numbers, or an
// expression into the text it assigns. The status list and the caching switch are state shared
// with the evaluator: EvalOnce empties the list before and after a run, and Eval leaves caching
// on.
struct Outcome {
  // The plain return value. A -1 means an error only together with a message, since a condition
  // may also compute -1.
  long value = 0;
  std::string message;  // the status entry's text after -1
  // Tells which evaluator reported the error; it stays 0 when no status entry was written.
  long location = 0;
  // Both records are carried for every variant, though a call is given one of them at most; the
  // other keeps its start value.
  TLINEEXPR_SCRIPTRESULT script{};
  TLINEEXPR_LOGRESULT log{};
  std::string stderrText;
};

// The records are compared byte by byte, so bytes behind a text's terminator count as well. This
// works because all runs of one Eval begin with a copy of the same start record. It also makes
// equal NaN results compare equal, which == on the doubles would not.
bool operator==(const Outcome& a, const Outcome& b) {
  return a.value == b.value && a.message == b.message && a.location == b.location &&
         std::memcmp(&a.script, &b.script, sizeof a.script) == 0 && std::memcmp(&a.log, &b.log, sizeof a.log) == 0 &&
         a.stderrText == b.stderrText;
}

Outcome EvalOnce(Variant v, const std::string& text, long lineNo, const std::vector<const char*>& lines,
                 long exitStatus, const Outcome& start) {
  TSL_ResetStatus(0);
  // Working on a copy of the start record lets a test see which fields an evaluation left alone,
  // and gives each run the same input.
  Outcome o = start;
  const long n = static_cast<long>(lines.size());
  // Only one capture of stderr can be active at a time, so nothing may return between here and
  // GetCapturedStderr.
  testing::internal::CaptureStderr();
  // The script evaluators take the exit status before the line number. The log evaluators have no
  // such argument, so exitStatus has no effect for them.
  switch (v) {
    case Variant::kScriptResult:
      o.value = TLINEEXPR_EvalScriptResult(lines.data(), n, exitStatus, lineNo, &o.script, text.c_str());
      break;
    case Variant::kScriptCondition:
      o.value = TLINEEXPR_EvalScriptCondition(lines.data(), n, exitStatus, lineNo, text.c_str());
      break;
    case Variant::kLogResult: o.value = TLINEEXPR_EvalLogResult(lines.data(), n, lineNo, &o.log, text.c_str()); break;
    case Variant::kLogCondition: o.value = TLINEEXPR_EvalLogCondition(lines.data(), n, lineNo, text.c_str()); break;
  }
  o.stderrText = testing::internal::GetCapturedStderr();
  TSL_STATUS s{};
  // The message stays empty unless an entry was written, which is how the tests recognise success.
  // The check runs one way: an entry demands a return value of -1, but -1 demands no entry.
  if (TSL_GetStatusCount() > 0 && TSL_GetLastStatus(&s) == 0) {
    o.message = s.text;
    o.location = s.location;
    EXPECT_EQ(s.rc, -1);
    EXPECT_EQ(s.errorNo, 0);
    EXPECT_EQ(o.value, -1) << text;
  }
  // One evaluation reports one error at most, even when the text contains several.
  EXPECT_LE(TSL_GetStatusCount(), 1);
  TSL_ResetStatus(0);
  return o;
}

// Compiled afresh, then twice from the kept program: the same outcome each time.
Outcome Eval(Variant v, const std::string& text, long lineNo = 1, const std::vector<const char*>& lines = kLines,
             long exitStatus = 0, const Outcome& start = {}) {
  SetCaching(false);
  const Outcome fresh = EvalOnce(v, text, lineNo, lines, exitStatus, start);
  // Two runs follow with caching on, since the first of them may be the one that stores the
  // program and the second can then read it back. The switch stays on afterwards.
  SetCaching(true);
  const Outcome first = EvalOnce(v, text, lineNo, lines, exitStatus, start);
  const Outcome kept = EvalOnce(v, text, lineNo, lines, exitStatus, start);
  // An ASSERT is not possible in a function that returns a value, so a mismatch is recorded and
  // the last outcome is still returned.
  EXPECT_TRUE(fresh == first && first == kept) << text;
  return kept;
}

constexpr Variant kConditions[] = {Variant::kScriptCondition, Variant::kLogCondition};
// Paired by index with kConditions: the script condition's location first, then the log
// condition's. Both arrays must keep the same order.
constexpr long kConditionLocations[] = {35450020, 35150020};

// A condition on every line: the lines where it holds (answers exactly 1).
std::string Holds(Variant v, const std::string& text, long exitStatus = 0) {
  std::string where;
  for (long n = 1; n <= static_cast<long>(kLines.size()); ++n) {
    const Outcome o = Eval(v, text, n, kLines, exitStatus);
    // An error on any line fails the test, so this helper suits only conditions that evaluate
    // everywhere.
    EXPECT_EQ(o.message, "") << text;
    if (o.value == 1) where += std::to_string(n);
  }
  return where;
}

TEST(LineConditions, WhereTheyHold) {
  const struct {
    const char* text;
    const char* lines;  // the lines (1 to 5) where the condition holds
  } cases[] = {
      {"", ""},
      {"   /* nothing */  // but comments\n", ""},
      {"1", ""},  // a bare number is a DOUBLE and never holds
      {"1 = 1", "12345"},
      {"LINENO = 1", "1"},
      {"FIRSTLINENO = 1", "12345"},
      {"LASTLINENO = 5", "12345"},
      {"LINE = LASTLINE", "5"},
      {"'X' = LINE", "3"},
      {"LINE + 1 = ''", "5"},
      {"LINE - LINENO = '' AND LASTLINE + 1 = ''", "12345"},
      {"LINE + 1 = 'fail now'", "3"},
      {"LASTLINE - 1 = LINE", "4"},
      {"FIRSTLINE = 'first line'", "12345"},
      {"LINE * 2 = 'fail now'", "2"},
      {"LINE + 0.9 = LINE", "12345"},  // a line number is truncated when read
      {"LINE / 0 = ''", "12345"},
      {"'ABC' = 'abc'", "12345"},
      {"'abc' CONTAINS 'B'", ""},
      {"'abc' NOT CONTAINS 'B'", "12345"},
      {"'abc' LIKE 'A%'", "12345"},
      {"'abc' not like 'A%'", ""},
      {"LINE LIKE '%E%'", "12"},
      {"LINE LIKE '_a%'", "45"},
      {"LINE IN ('err', 'fail')", "24"},
      {"LINE NOT IN ('err', 'fail')", "135"},
      {"LINE IN ('ERR')", ""},  // list strings are found case-sensitively
      {"LINENO IN (1, 3)", "13"},
      {"LINENO NOTIN (1,3)", "245"},
      {"LINENO NOT\n IN (1)", "2345"},
      {"LINENO IN (2) * 2 = 2", "2"},   // (LINENO IN (2)) * 2
      {"LINENO + 1 IN (2) = LINENO", "12345"},  // LINENO + (1 IN (2))
      {"LINENO = 1 = 0", "2345"},  // (LINENO = 1) = 0
      {"LINENO > 1 AND LINENO < 4 OR LINENO = 5", "235"},
      {"LINENO > 1 AND (LINENO < 4 OR LINENO = 5)", "235"},
      {"LINENO = 1 OR LINENO = 2 AND LINENO = 3", "1"},
      {"!(LINENO = 1)", "2345"},
      {"!0", ""},  // a DOUBLE 1.0
      {"5 / 0 = 0", "12345"},
      {"-LINENO = 0 - LINENO", "12345"},
      {"+ 'a' = 'A'", "12345"},
      {"- - LINENO = LINENO", "12345"},
      {"LINENO >= 2 AND LINENO <= 3 AND LINENO != 3", "2"},
      {"'b' > 'A' AND 'a' < 'B' AND 'ab' > 'a'", "12345"},
      {"1=1 ANDFIRSTLINENO=1", "12345"},  // a keyword needs no blank after it
      {"STRLEN (LINE) = 1", "3"},
      {"LINENO /* a */ = // b\n 2", "2"},
      {"LINE CONTAINS 'ai' OR LINE CONTAINS 'irs'", "14"},
      {"UPPER(LINE) LIKE '%NOW'", "4"},
      {"(LINENO = 2) + (LINENO = 3) = 1", "23"},
      {"INTEGER(LINENO / 2) = 1", "23"},
  };
  // Each row costs 30 evaluations: two variants, five lines and three runs per Eval.
  for (Variant v : kConditions)
    for (const auto& c : cases) EXPECT_EQ(Holds(v, c.text), c.lines) << c.text;
}

// Each comparison at its boundary, between numbers and between texts (compared without
// case): the operand equal to the line's value decides every one of them.
TEST(LineConditions, EachComparisonAtItsBoundary) {
  const struct {
    const char* op;
    const char* numbers;  // where LINENO <op> 3 holds
    const char* texts;    // where LINE <op> 'FAIL NOW' holds (line 4 is "fail now")
  } cases[] = {
      {"<", "12", "2"},    {"<=", "123", "24"},  {"=", "3", "4"},
      {">=", "345", "1345"}, {">", "45", "135"}, {"!=", "1245", "1235"},
  };
  for (Variant v : kConditions) {
    for (const auto& c : cases) {
      EXPECT_EQ(Holds(v, std::string("LINENO ") + c.op + " 3"), c.numbers) << c.op;
      EXPECT_EQ(Holds(v, std::string("LINE ") + c.op + " 'FAIL NOW'"), c.texts) << c.op;
    }
  }
}

TEST(LineConditions, FinalValue) {
  for (Variant v : kConditions) {
    // A LONG result is returned as it is, so a condition can answer something other than 0 or 1.
    // That is why Holds compares with exactly 1.
    EXPECT_EQ(Eval(v, "STRLEN('abc')").value, 3);
    EXPECT_EQ(Eval(v, "INTEGER(2.9)").value, 2);
    EXPECT_EQ(Eval(v, "'abc'").value, 0);  // a STRING: 0
    // A LONG -1 is a final value like any other: no error, no status entry.
    const Outcome o = Eval(v, "-(1 = 1)");
    // This is the case that makes the return value alone ambiguous; the empty message tells it
    // apart from an error.
    EXPECT_EQ(o.value, -1);
    EXPECT_EQ(o.message, "");
  }
}

TEST(LineConditions, ExitStatusIsTheScriptsOnly) {
  EXPECT_EQ(Holds(Variant::kScriptCondition, "EXITSTATUS = 3 AND LINENO = 2", 3), "2");
  EXPECT_EQ(Eval(Variant::kScriptCondition, "EXITSTATUS", 1, kLines, 7).value, 0);  // a DOUBLE
  const Outcome o = Eval(Variant::kLogCondition, "EXITSTATUS = 0");
  EXPECT_EQ(o.message, "Unknown item 'EXITSTATUS'");
  EXPECT_EQ(o.location, 35150020);
  // The fields of the result records are not readable in a condition of either variant. The
  // message repeats the name as it was written, so 'errortext' stays in lower case.
  for (const char* name : {"RESULTSTR1", "RESULTNUM2", "ERRORCODE", "errortext"})
    for (Variant v : kConditions)
      EXPECT_EQ(Eval(v, std::string(name) + " = 1").message, std::string("Unknown item '") + name + "'");
}

TEST(LineConditions, NoLines) {
  for (Variant v : kConditions) {
    EXPECT_EQ(Eval(v, "LINE = '' AND FIRSTLINE = '' AND LASTLINENO = 0", 1, {}).value, 1);
    // A null pointer inside the array counts as an empty line.
    const std::vector<const char*> withNull = {"a", nullptr};
    EXPECT_EQ(Eval(v, "LINE = ''", 2, withNull).value, 1);
  }
}

// What a result statement assigns: script variant (RESULTSTR1) and log variant (ERRORTEXT).
std::string StringResult(Variant v, const std::string& expression, long lineNo = 1, std::string* message = nullptr) {
  const char* field = v == Variant::kScriptResult ? "RESULTSTR1" : "ERRORTEXT";
  const Outcome o = Eval(v, std::string("SET ") + field + " = " + expression, lineNo);
  // A caller that passes a pointer takes over checking the message. Without one, any error in the
  // expression fails the test here.
  if (message != nullptr) *message = o.message;
  else EXPECT_EQ(o.message, "") << expression;
  return v == Variant::kScriptResult ? o.script.RESULTSTR1 : o.log.ERRORTEXT;
}

constexpr Variant kResults[] = {Variant::kScriptResult, Variant::kLogResult};

TEST(LineResults, StringExpressions) {
  // The rows run in both result variants, so they use only names that both know. GETTOKEN treats
  // its second text as a set of delimiters and skips runs of them, so the third token of 'a, b;c'
  // is c; token 0 gives the first one. SUBSTR truncates its numbers, and a start of 0 yields ''.
  // NUMERIC reads the leading number and gives 0 without one: 12.5 + 0 - 100 is -87.5. ASCII shows
  // four decimals at most and drops trailing zeros. The double backslashes are C++ spelling for
  // the language's own single one.
  const struct {
    const char* expression;
    long line;
    const char* text;
  } cases[] = {
      {"'a' || LINE", 3, "ax"},
      {"LINE || LINE + 1", 3, "xfail now"},
      {"LASTLINE", 1, "last"},
      {"\"it's\" || 'say \"hi\"'", 1, "it'ssay \"hi\""},
      {"'tab\\tend\\N\\r\\V\\'\\\"'", 1, "tab\tend\n\r\v'\""},
      {"'two\nlines'", 1, "two\nlines"},
      {"SUBSTR('abc', 3, 1)", 1, "c"},
      {"SUBSTR('abc', 2, 9)", 1, "bc"},
      {"SUBSTR('abc', 4, 1)", 1, ""},
      {"SUBSTR('abc', 0, 2)", 1, ""},
      {"SUBSTR('abc', 1, 0)", 1, ""},
      {"SUBSTR('abc', 1.9, 1.9)", 1, "a"},
      {"SUBSTR(LINE, 4, 3)", 2, "err"},
      {"GETTOKEN('  a  b ', ' ', 2)", 1, "b"},
      {"GETTOKEN('abc', ',', 1)", 1, "abc"},
      {"GETTOKEN('a,b', ',', 0)", 1, "a"},
      {"GETTOKEN('a,b', ',', 3)", 1, ""},
      {"GETTOKEN('a, b;c', ', ;', 3)", 1, "c"},
      {"GETTOKEN(' a b', '', 1)", 1, " a b"},
      {"GETTOKEN(LINE, ' ', 2)", 4, "now"},
      {"ASCII(2.50)", 1, "2.5"},
      {"ASCII(3)", 1, "3"},
      {"ASCII(-0.0001)", 1, "-0.0001"},
      {"ASCII(STRLEN('ab'))", 1, "2"},
      {"ASCII(LINENO)", 4, "4"},
      {"ASCII(1 / 3)", 1, "0.3333"},
      {"LTRIM('  a b  ') || '|'", 1, "a b  |"},
      {"RTRIM('  a b  ') || '|'", 1, "  a b|"},
      {"LTRIM('\ta')", 1, "\ta"},  // only blanks
      {"UPPER('MiXed 1') || LOWER('MiXed 1')", 1, "MIXED 1mixed 1"},
      {"ASCII(LOCATE('abc', 'c')) || ASCII(LOCATE('abc', '')) || ASCII(LOCATE('', 'a'))", 1, "300"},
      {"ASCII(LOCATE(LINE, 'e'))", 2, "4"},
      {"ASCII(NUMERIC('12.5kg') + NUMERIC('x') + NUMERIC(' -1e2'))", 1, "-87.5"},
      {"ASCII(INTEGER(-2.7))", 1, "-2"},
      {"ASCII(LINENO IN (1,2))", 1, "1"},
      {"(('a'))", 1, "a"},
  };
  for (Variant v : kResults)
    for (const auto& c : cases) EXPECT_EQ(StringResult(v, c.expression, c.line), c.text) << c.expression;
}

TEST(LineResults, NumberFields) {
  // The comparisons stand in parentheses because an assigned value may not contain a bare one;
  // AssignmentErrors has the same text without them as a syntax error. Their LONG 1 or 0 is stored
  // as a double.
  const struct {
    const char* text;
    long line;
    long exitStatus;
    double num1;
  } cases[] = {
      {"SET RESULTNUM1 = (EXITSTATUS = 0)", 1, 0, 1.0},
      {"SET RESULTNUM1 = (EXITSTATUS = 0)", 1, 2, 0.0},
      {"SET RESULTNUM1 = STRLEN(LINE)", 2, 0, 11.0},
      {"SET RESULTNUM1 = EXITSTATUS * 2", 1, 3, 6.0},
      {"SET RESULTNUM1 = 7 / 2", 1, 0, 3.5},
      {"SET RESULTNUM1 = 5 / 0", 1, 0, 0.0},
      {"SET RESULTNUM1 = -LINENO", 3, 0, -3.0},
      {"SET RESULTNUM1 = .5 + 1. + 2.25", 1, 0, 3.75},
      {"SET RESULTNUM1 = 2; SET RESULTNUM1 = RESULTNUM1 * 10", 1, 0, 20.0},
  };
  for (const auto& c : cases) {
    const Outcome o = Eval(Variant::kScriptResult, c.text, c.line, kLines, c.exitStatus);
    EXPECT_EQ(o.message, "") << c.text;
    // Exact comparison is possible because every expected value here, such as 3.75, has an exact
    // binary form.
    EXPECT_EQ(o.script.RESULTNUM1, c.num1) << c.text;
    EXPECT_EQ(o.value, 0);
  }
}

TEST(LineResults, StatementsAndFields) {
  // Statements run in order on the same record, so the second one reads the 'x' that the first has
  // just stored.
  Outcome o = Eval(Variant::kScriptResult, "SET RESULTSTR1 = 'x'; SET RESULTSTR2 = RESULTSTR1 || 'y'");
  EXPECT_STREQ(o.script.RESULTSTR1, "x");
  EXPECT_STREQ(o.script.RESULTSTR2, "xy");
  // Semicolons may be repeated between statements and may end the text, but may not begin it. The
  // excerpt in the message stops after 31 characters, in the middle of "errorlevel".
  o = Eval(Variant::kLogResult, ";;SET ERRORCODE='E1';;; set errorlevel = ERRORCODE || '!';SET ERRORTEXT=LINE;", 4);
  EXPECT_EQ(o.message, "Syntax Error(Missing SET): Near ';;SET ERRORCODE='E1';;; set err'.");
  o = Eval(Variant::kLogResult, "SET ERRORCODE='E1';;; set errorlevel = ERRORCODE || '!';SET ERRORTEXT=LINE;", 4);
  EXPECT_EQ(o.message, "");
  EXPECT_STREQ(o.log.ERRORCODE, "E1");
  EXPECT_STREQ(o.log.ERRORLEVEL, "E1!");
  EXPECT_STREQ(o.log.ERRORTEXT, "fail now");
  // SET needs no blank after it.
  EXPECT_STREQ(Eval(Variant::kScriptResult, "SETRESULTSTR1 = 'q'").script.RESULTSTR1, "q");
  // Only the assigned fields change; a text is cut to 127 characters.
  Outcome start;
  // Presets fields that the statement does not name, so that any evaluation clearing the record
  // would be noticed.
  std::strcpy(start.script.RESULTSTR2, "kept");
  start.script.RESULTNUM2 = 4.5;
  o = Eval(Variant::kScriptResult, "SET RESULTSTR1 = '" + std::string(300, 'z') + "'", 1, kLines, 0, start);
  EXPECT_EQ(std::string(o.script.RESULTSTR1), std::string(127, 'z'));
  EXPECT_STREQ(o.script.RESULTSTR2, "kept");
  EXPECT_EQ(o.script.RESULTNUM2, 4.5);
  // A field is read up to its width, whatever the caller left in it.
  std::memset(start.log.ERRORCODE, 'c', sizeof start.log.ERRORCODE);
  // The field is filled without a terminator, so reading must stop at its width; STRLEN then gives
  // 128.
  o = Eval(Variant::kLogResult, "SET ERRORTEXT = ASCII(STRLEN(ERRORCODE))", 1, kLines, 0, start);
  EXPECT_STREQ(o.log.ERRORTEXT, "128");
}

TEST(LineResults, AssignmentErrors) {
  // The value is evaluated before the target name is looked up, so SET Foo = 1 + 'a' reports the
  // operator and not the unknown name. A target's type is checked last, once there is a value to
  // store.
  const struct {
    Variant v;
    const char* text;
    const char* message;
  } cases[] = {
      {Variant::kScriptResult, "SET RESULTSTR1 = 5", "Invalid: RESULTSTR1 must be set to a string value"},
      {Variant::kScriptResult, "SET RESULTSTR2 = LINENO", "Invalid: RESULTSTR2 must be set to a string value"},
      {Variant::kScriptResult, "SET RESULTNUM1 = 'a'", "Invalid: RESULTNUM1 must be set to a numeric value"},
      {Variant::kScriptResult, "SET RESULTNUM2 = LINE", "Invalid: RESULTNUM2 must be set to a numeric value"},
      {Variant::kLogResult, "SET ERRORCODE = 1", "Invalid: ERRORCODE must be set to a string value"},
      {Variant::kLogResult, "SET ERRORLEVEL = LINENO", "Invalid: ERRORLEVEL must be set to a string value"},
      {Variant::kLogResult, "SET ERRORTEXT = 1 = 1", "Syntax Error(Unexpected '='): Near '= 1'."},
      {Variant::kLogResult, "SET ERRORTEXT = (1 = 1)", "Invalid: ERRORTEXT must be set to a string value"},
      {Variant::kScriptResult, "SET ERRORTEXT = 'a'", "Invalid: Unknown variable name ERRORTEXT"},
      {Variant::kLogResult, "SET RESULTSTR1 = 'a'", "Invalid: Unknown variable name RESULTSTR1"},
      {Variant::kLogResult, "SET LINE = 'a'", "Invalid: Unknown variable name LINE"},
      {Variant::kScriptResult, "SET Foo = 1 + 'a'", "Error: Non-Numeric type with operator '+' !"},
      {Variant::kScriptResult, "SET RESULTNUM1 = EXITSTATUS = 0", "Syntax Error(Unexpected '='): Near '= 0'."},
      {Variant::kScriptResult, "", "Syntax Error(Missing SET): Incomplete request!"},
      {Variant::kLogResult, "  ", "Syntax Error(Missing SET): Incomplete request!"},
      {Variant::kLogResult, "SET", "Syntax Error(Missing name): Incomplete request!"},
      {Variant::kLogResult, "SET ERRORTEXT", "Syntax Error(Missing '='): Incomplete request!"},
      {Variant::kLogResult, "SET ERRORTEXT = 'a' SET ERRORCODE = 'b'", "Syntax Error(Unexpected SET): Near 'SET ERRORCODE = 'b''."},
  };
  for (const auto& c : cases) {
    const Outcome o = Eval(c.v, c.text);
    EXPECT_EQ(o.message, c.message) << c.text;
    // The location depends only on the variant, not on the kind of error.
    EXPECT_EQ(o.location, c.v == Variant::kScriptResult ? 35500020 : 35200020) << c.text;
  }
  // Assignments before an error stay in the record.
  const Outcome o = Eval(Variant::kScriptResult, "SET RESULTSTR1 = 'a'; SET RESULTNUM1 = 2; SET RESULTSTR2 = 1 + 'x'");
  EXPECT_EQ(o.value, -1);
  EXPECT_STREQ(o.script.RESULTSTR1, "a");
  EXPECT_EQ(o.script.RESULTNUM1, 2.0);
  // The third statement failed while its value was computed, so its field still has the empty
  // start value.
  EXPECT_STREQ(o.script.RESULTSTR2, "");
}

TEST(LineResults, Case) {
  // When several WHENs hold, the last one wins: both are true in the first row and the result is
  // 'b'. ELSE counts only if none held. A WHEN holds when its number, truncated, is exactly 1, so
  // 2 and NaN both lead to ELSE.
  const struct {
    const char* text;
    long line;
    const char* result;
  } cases[] = {
      {"SET RESULTSTR1 = CASE WHEN LINENO > 0 THEN 'a' WHEN LINENO > 0 THEN 'b' ELSE 'c'", 1, "b"},
      {"SET RESULTSTR1 = CASE WHEN LINENO > 9 THEN 'a' WHEN LINENO > 9 THEN 'b' ELSE 'c'", 1, "c"},
      {"SET RESULTSTR1 = CASE WHEN LINENO = 1 THEN 'one' WHEN LINENO = 2 THEN 'two' ELSE 'more'", 2, "two"},
      {"SET RESULTSTR1 = CASE WHEN LINENO = 1 THEN 'one' WHEN LINENO = 2 THEN 'two' ELSE 'more'", 4, "more"},
      {"SET RESULTSTR1 = CASEWHEN 1.9 THEN 'a' || LINE ELSE 'b'", 3, "ax"},  // 1.9 counts as 1
      {"SET RESULTSTR1 = CASE WHEN 2 THEN 'a' ELSE 'b'", 1, "b"},
      {"SET RESULTSTR1 = CASE WHEN NUMERIC('nan') THEN 'a' ELSE 'b'", 1, "b"},
      // Each CASE starts afresh: the second one's ELSE applies though the first one's WHEN held.
      {"SET RESULTSTR1 = CASE WHEN 1 THEN 'a'; SET RESULTSTR2 = CASE WHEN 0 THEN 'b' ELSE 'c'", 1, "a"},
      // A CASE that selects nothing assigns nothing.
      {"SET RESULTSTR1 = 'kept'; SET RESULTSTR1 = CASE WHEN LINENO > 9 THEN 'a'", 1, "kept"},
      {"SET RESULTSTR1 = 'kept'; SET RESULTSTR1 = CASE WHEN 1 THEN 'a'; SET RESULTSTR1 = CASE WHEN 0 THEN 'b'", 1, "a"},
  };
  for (const auto& c : cases) {
    const Outcome o = Eval(Variant::kScriptResult, c.text, c.line);
    EXPECT_EQ(o.message, "") << c.text;
    EXPECT_STREQ(o.script.RESULTSTR1, c.result) << c.text;
  }
  // Picks the row with two CASE statements by its position, so a row inserted above it would
  // change what is checked here.
  EXPECT_STREQ(Eval(Variant::kScriptResult, cases[7].text).script.RESULTSTR2, "c");
  // Every branch is evaluated, in the order of the text, whether it is selected or not.
  const struct {
    Variant v;
    const char* text;
    const char* message;
  } errors[] = {
      {Variant::kScriptResult, "SET RESULTSTR1 = CASE WHEN 1 THEN 'a' WHEN 0 THEN 1 + 'x'",
       "Error: Non-Numeric type with operator '+' !"},
      {Variant::kScriptResult, "SET RESULTSTR1 = CASE WHEN LINE THEN 'a'", "Invalid: When result must be numeric"},
      {Variant::kLogResult, "SET ERRORTEXT = CASE WHEN 0 THEN 'a' ELSE 5", "Invalid: ERRORTEXT must be set to a string value"},
      {Variant::kLogResult, "SET ERRORTEXT = CASE WHEN 1 THEN 'a' ELSE 5", ""},
      {Variant::kLogResult, "SET ERRORTEXT = CASE WHEN 1 THEN 'a' ELSE 'b' WHEN 1 THEN 'c'",
       "Syntax Error(Unexpected WHEN): Near 'WHEN 1 THEN 'c''."},
      {Variant::kLogResult, "SET ERRORTEXT = CASE 'a'", "Syntax Error(Missing WHEN): Near ''a''."},
      {Variant::kLogResult, "SET ERRORTEXT = CASE WHEN 1 'a'", "Syntax Error(Unexpected string): Near ''a''."},
      {Variant::kLogResult, "SET ERRORTEXT = CASE WHEN 1 THEN 'a' = 'b'", "Syntax Error(Unexpected '='): Near '= 'b''."},
      {Variant::kLogResult, "SET ERRORTEXT = 'x' || CASE WHEN 1 THEN 'a'", "Unknown item 'CASE'"},
  };
  // A branch's value is checked against the field's type only if it is selected: ELSE 5 passes for
  // ERRORTEXT when the WHEN held and fails when it did not. An operator error inside an unselected
  // branch still fails, because the branch is computed. CASE is recognised only at the start of
  // the assigned value; after || it is read as a name.
  for (const auto& c : errors) EXPECT_EQ(Eval(c.v, c.text).message, c.message) << c.text;
}

// Each message of the operators and functions, in every variant that can reach it.
TEST(LineMessages, OperatorsAndFunctions) {
  // OR reports with the same texts as AND. In the last row the type error on the left is reported
  // although the text breaks off after the parenthesis, so an evaluation error outranks a syntax
  // error that comes later.
  const struct {
    const char* expression;
    const char* message;
  } cases[] = {
      {"'a' AND 1", "Error: Invalid type passed to AND!"},
      {"'a' OR 1", "Error: Invalid type passed to AND!"},
      {"1 AND 'a'", "Error: Type Incompatibility in AND!"},
      {"1 OR LINE", "Error: Type Incompatibility in AND!"},
      {"1 = 'a'", "Error: Type Incompatibility!"},
      {"LINE < 2", "Error: Type Incompatibility!"},
      {"1 + 'a'", "Error: Non-Numeric type with operator '+' !"},
      {"'a' - 1", "Error: Non-Numeric type with operator '-' !"},
      {"2 * LINE", "Error: Non-Numeric type with operator '*' !"},
      {"LINE / LINE", "Error: Non-Numeric type with operator '/' !"},
      {"'a' IN (1)", "Invalid: Must compare a numeric to a number list"},
      {"1 IN ('a')", "Invalid: Must compare a string to a string list"},
      {"-'a'", "Invalid: Changing sign on non-numeric data!"},
      {"-LINE", "Invalid: Changing sign on non-numeric data!"},
      {"!'a'", "Invalid: Changing TRUE/FALSE on non-numeric data!"},
      {"1 || 'a'", "Error: Concat(||) first parm must be string!"},
      {"'a' || 1", "Error: Concat(||) 2nd parm must be string!"},
      {"SUBSTR(1, 1, 1)", "Error: Substr first parm must be string!"},
      {"SUBSTR('a', 'b', 1)", "Error: Substr 2nd parm must be numeric!"},
      {"SUBSTR('a', 1, LINE)", "Error: Substr 3rd parm must be numeric!"},
      {"GETTOKEN(1, ' ', 1)", "Error: GetToken first parm must be string!"},
      {"GETTOKEN('a', 1, 1)", "Error: GetToken 2nd parm must be string!"},
      {"GETTOKEN('a', ' ', 'b')", "Error: GetToken 3rd parm must be numeric!"},
      {"LOCATE(1, 'a')", "Error: Locate first parm must be string!"},
      {"LOCATE('a', 1)", "Error: Locate 2nd parm must be string!"},
      {"LTRIM(1)", "Error: LTrim parm must be string!"},
      {"RTRIM(1)", "Error: RTrim parm must be string!"},
      {"UPPER(1)", "Error: Upper parm must be string!"},
      {"LOWER(1)", "Error: Lower parm must be string!"},
      {"STRLEN(1)", "Error: Strlen parm must be string!"},
      {"NUMERIC(1)", "Error: Numeric parm must be string!"},
      {"INTEGER('1')", "Error: Integer parm must be numeric!"},
      {"ASCII('1')", "Error: ASCII parm must be numeric!"},
      {"Lines", "Unknown item 'Lines'"},
      // The first error in the order of evaluation wins.
      {"(1 + 'a') = (2 AND 'b')", "Error: Non-Numeric type with operator '+' !"},
      {"UPPER(1) = Nothing", "Error: Upper parm must be string!"},
      {"Nothing = UPPER(1)", "Unknown item 'Nothing'"},
      {"1 + 'a' = (", "Error: Non-Numeric type with operator '+' !"},
  };
  for (const auto& c : cases) {
    // The index is needed to pair each condition variant with its location.
    for (size_t i = 0; i < 2; ++i) {
      const Outcome o = Eval(kConditions[i], c.expression);
      EXPECT_EQ(o.message, c.message) << c.expression;
      EXPECT_EQ(o.location, kConditionLocations[i]) << c.expression;
    }
    std::string message;
    for (Variant v : kResults) {
      // The parentheses make any expression legal as an assigned value, since a comparison at the
      // top level would be a syntax error there. Passing the message pointer keeps StringResult
      // from treating the expected error as a failure.
      StringResult(v, std::string("(") + c.expression + ")", 1, &message);
      EXPECT_EQ(message, c.message) << c.expression;
    }
  }
}

TEST(LineMessages, Syntax) {
  // In these rows the message quotes the text from the refused spot on, and says "Incomplete
  // request!" when that spot is the last character or the end: "LINENO = 1;" against "LINENO = 1 ;
  // ". Keywords match by prefix, so LOWERCASE is read as LOWER followed by CASE. NOT LIKE needs
  // exactly one blank between its words, while NOT IN also accepts none or a line break.
  const struct {
    const char* condition;
    const char* message;
  } cases[] = {
      {"LINENO;", "Syntax Error(Unexpected ';'): Incomplete request!"},
      {"LINENO = 1;", "Syntax Error(Unexpected ';'): Incomplete request!"},
      {"LINENO = 1 ; ", "Syntax Error(Unexpected ';'): Near '; '."},
      {"LINENO =", "Syntax Error(Unexpected eof): Incomplete request!"},
      {"(LINENO = 1", "Syntax Error(Unexpected eof): Incomplete request!"},
      {"LINENO = 1)", "Syntax Error(Unexpected ')'): Incomplete request!"},
      {"LINENO = 1) OR 1", "Syntax Error(Unexpected ')'): Near ') OR 1'."},
      {"LINENO IN 1", "Syntax Error(Missing '('): Incomplete request!"},
      {"LINENO IN ()", "Syntax Error(Unexpected ')'): Incomplete request!"},
      {"LINENO IN (1, 'a')", "Syntax Error(Missing number): Near ''a')'."},
      {"LINE IN ('a', 1)", "Syntax Error(Missing string): Near '1)'."},
      {"LINENO IN (-1)", "Syntax Error(Unexpected '-'): Near '-1)'."},
      {"LINENO IN (1 + 1)", "Syntax Error(Unexpected '+'): Near '+ 1)'."},
      {"LINENO * LINENO IN (1)", "Syntax Error(Unexpected IN): Near 'IN (1)'."},
      {"LINENO IN (1) IN (2)", "Syntax Error(Unexpected IN): Near 'IN (2)'."},
      {"LINE NOT  LIKE 'a'", "Syntax Error(Missing IN): Near 'LIKE 'a''."},
      {"LINE NOTLIKE 'a'", "Syntax Error(Missing IN): Near 'LIKE 'a''."},
      {"LINE = LOWERCASE", "Syntax Error(Missing '('): Near 'CASE'."},
      {"LINE = 'a{'", "Syntax Error(Unexpected '{'): Near '{''."},
      {"LINE = '}'", "Syntax Error(Unexpected '}'): Near '}''."},
      {"LINE = 'a\\b'", "Syntax Error(Unexpected 'b'): Near 'b''."},
      {"LINE = 'a\\\\'", "Syntax Error(Unexpected input): Near '\\''."},
      {"LINE = 'open", "Syntax Error(Missing closing quote): Incomplete request!"},
      {"LINE = \"mixed'", "Syntax Error(Missing closing quote): Incomplete request!"},
      {"LINENO = 1.2.3", "Syntax Error(Unexpected number): Near '.3'."},
      {"LINENO ! 1", "Syntax Error(Unexpected '!'): Near '! 1'."},
      {"LINENO == 1", "Syntax Error(Unexpected '='): Near '= 1'."},
      {"LINENO | 1", "Syntax Error(Unexpected '|'): Near '| 1'."},
      {"LINENO = ?", "Syntax Error(Unexpected '?'): Incomplete request!"},
      {"LINENO = \x01 ", "Syntax Error(Unexpected input): Near '\x01 '."},
      {"LINENO = 1 /* open", "Syntax Error(Missing '*/'): Incomplete request!"},
      {"LINENO = 1 LINENO", "Syntax Error(Unexpected name): Near 'LINENO'."},
      {"SUBSTR('a', 1)", "Syntax Error(Unexpected ')'): Incomplete request!"},
      {"SUBSTR('a', 1, 2, 3) = ''", "Syntax Error(Unexpected ','): Near ', 3) = '''."},
      {"STRLEN", "Syntax Error(Missing '('): Incomplete request!"},
      {"NOT LINENO", "Unknown item 'NOT'"},
      {"SET LINENO = 1", "Unknown item 'SET'"},
      // Later lines: the column within the line, the excerpt from the start of the text.
      {"LINENO = 1\nAND\n  LINENO ? 2", "Syntax Error(Unexpected '?'): Near '1\nAND\n  LINENO ? 2'."},
  };
  // In the last row the '?' is at offset 9 of the third line, and the excerpt therefore begins at
  // offset 9 of the whole text, which is the '1' of the first line.
  for (const auto& c : cases)
    for (Variant v : kConditions) EXPECT_EQ(Eval(v, c.condition).message, c.message) << c.condition;
}

TEST(LineLimits, NamesAndStrings) {
  // 64 names and literals per text; a further one is refused.
  std::string text = "LINE = 'a'";
  // Each copy counts twice, once for LINE and once for 'a', and repeats are not merged. With the
  // first copy that makes 32 times 2, exactly 64, so the LINENO added below is the 65th.
  for (int i = 1; i < 32; ++i) text += " OR LINE = 'a'";
  EXPECT_EQ(Eval(Variant::kLogCondition, text).message, "");
  EXPECT_EQ(Eval(Variant::kLogCondition, text + " OR LINENO").message,
            "Error: More than 64 names and strings in one text!");
  // 2,047 characters each.
  EXPECT_EQ(Eval(Variant::kLogCondition, "LINE = '" + std::string(2047, 's') + "'").value, 0);
  EXPECT_EQ(Eval(Variant::kLogCondition, "LINE = '" + std::string(2048, 's') + "'").message,
            "Error: Name or string longer than 2047 characters!");
  // An unquoted name has the same limit as a string, and exceeding it is reported before the name
  // is looked up.
  EXPECT_EQ(Eval(Variant::kLogCondition, std::string(2048, 'n')).message,
            "Error: Name or string longer than 2047 characters!");
  // Error texts are cut at 127 characters.
  const std::string name(2047, 'n');
  // The 14 characters of "Unknown item '" leave room for 113 of the name, so the closing quote is
  // cut off and the expected text is built without it.
  EXPECT_EQ(Eval(Variant::kLogCondition, name).message, ("Unknown item '" + name).substr(0, 127));
  EXPECT_EQ(Eval(Variant::kLogResult, "SET " + name + " = 'a'").message,
            ("Invalid: Unknown variable name " + name).substr(0, 127));
}

TEST(LineLimits, NumberListKeepsItsFirst64) {
  std::string list;
  for (int i = 1; i <= 70; ++i) list += (i > 1 ? ", " : "") + std::to_string(i);
  // Seventy lines, so that the line numbers tried below all exist.
  const std::vector<const char*> lines(70, "l");
  for (long n : {1L, 64L, 65L, 70L})
    EXPECT_EQ(Eval(Variant::kLogCondition, "LINENO IN (" + list + ")", n, lines).value, n <= 64 ? 1 : 0) << n;
}

TEST(LineLimits, LiveValues) {
  // The values of CASE branches stay until the evaluation ends: 64 fit.
  auto branches = [](int n) {
    std::string text = "SET RESULTNUM1 = CASE";
    // Every WHEN holds, so the last branch decides and the result equals n. The WHEN numbers
    // themselves do not use up the limit, or 64 branches would not fit.
    for (int i = 1; i <= n; ++i) text += " WHEN 1 THEN " + std::to_string(i);
    return text;
  };
  Outcome o = Eval(Variant::kScriptResult, branches(64));
  EXPECT_EQ(o.message, "");
  EXPECT_EQ(o.script.RESULTNUM1, 64.0);
  o = Eval(Variant::kScriptResult, branches(65));
  EXPECT_EQ(o.message, "Error: More than 64 values in one evaluation!");
  // The failed CASE assigns nothing, not even one of the 64 values already computed, so the field
  // keeps its start value.
  EXPECT_EQ(o.script.RESULTNUM1, 0.0);
}

TEST(LineLimits, ConversionsAreDefinedEverywhere) {
  // Numbers too large for the target are clamped to its limits and NaN becomes 0. INTEGER stops at
  // the 32-bit bounds, and negating -2147483648 gives 2147483647, as the true result does not fit.
  // A NaN token number therefore acts as 0 and gives the first token, while a NaN start makes
  // SUBSTR return ''.
  const struct {
    const char* expression;
    const char* text;
  } cases[] = {
      {"ASCII(INTEGER(NUMERIC('1e300')))", "2147483647"},
      {"ASCII(INTEGER(NUMERIC('-1e300')))", "-2147483648"},
      {"ASCII(INTEGER(NUMERIC('nan')))", "0"},
      {"ASCII(INTEGER(NUMERIC('-inf')))", "-2147483648"},
      {"ASCII(-INTEGER(NUMERIC('-1e300')))", "2147483647"},
      {"SUBSTR('abc', NUMERIC('inf'), 1)", ""},
      {"SUBSTR('abc', NUMERIC('-inf'), 1)", ""},
      {"SUBSTR('abc', 2, NUMERIC('inf'))", "bc"},
      {"SUBSTR('abc', NUMERIC('nan'), 2)", ""},
      {"GETTOKEN('a b', ' ', NUMERIC('inf'))", ""},
      {"GETTOKEN('a b', ' ', 1000000000000)", ""},
      {"GETTOKEN('a b', ' ', NUMERIC('nan'))", "a"},
      {"GETTOKEN('a b', ' ', NUMERIC('-inf'))", "a"},
      {"LINE + NUMERIC('nan')", ""},
      {"LINE + NUMERIC('1e300')", ""},
      {"LINE - NUMERIC('1e300')", ""},
      {"LINE + 99999999999999999999", ""},
      {"ASCII(STRLEN(ASCII(NUMERIC('1e300'))))", "301"},  // 1e300 has 301 digits
      {"ASCII(999999999999999999999999999999)", "1000000000000000019884624838656"},
  };
  for (Variant v : kResults)
    for (const auto& c : cases) EXPECT_EQ(StringResult(v, c.expression, 2), c.text) << c.expression;
  // The number has 301 digits during the evaluation, as the STRLEN row shows; only storing it in
  // the field cuts it to 127.
  EXPECT_EQ(StringResult(Variant::kScriptResult, "ASCII(NUMERIC('1e300'))").size(), 127u);
}

TEST(LineLimits, ParserStack) {
  // The depths used below, 10 and 60 pairs, lie on either side of the parser's limit without
  // fixing where it is.
  auto nested = [](int pairs) { return std::string(pairs, '(') + "LINENO = 1" + std::string(pairs, ')'); };
  for (Variant v : kConditions) {
    Outcome o = Eval(v, nested(10));
    EXPECT_EQ(o.value, 1);
    EXPECT_EQ(o.stderrText, "");
    o = Eval(v, "\n" + nested(60));
    EXPECT_EQ(o.value, -1);
    EXPECT_THAT(o.message, ::testing::MatchesRegex("Parser stack overflow, line 2, column [0-9]+"));
    // An overflow is also printed to stderr, with a line break before and after it. This is the
    // reason EvalOnce captures stderr for every run.
    EXPECT_THAT(o.stderrText, ::testing::MatchesRegex("\nParser stack overflow, line 2, column [0-9]+\n"));
  }
  for (Variant v : kResults) {
    const char* field = v == Variant::kScriptResult ? "RESULTSTR1" : "ERRORTEXT";
    Outcome o = Eval(v, std::string("SET ") + field + " = " + std::string(10, '(') + "'a'" + std::string(10, ')'));
    EXPECT_EQ(o.value, 0);
    // The statements before the overflow have run.
    o = Eval(v, std::string("SET ") + field + " = 'b'; SET " + field + " = " + std::string(60, '(') + "'a'" +
                    std::string(60, ')'));
    EXPECT_THAT(o.message, ::testing::StartsWith("Parser stack overflow, line 1, column "));
    // The 'b' of the first statement is in the record, so statements take effect while the rest of
    // the text is still being parsed.
    EXPECT_EQ(v == Variant::kScriptResult ? std::string(o.script.RESULTSTR1) : std::string(o.log.ERRORTEXT), "b");
    EXPECT_THAT(o.stderrText, ::testing::StartsWith("\nParser stack overflow"));
  }
  // Prefix operators nest too.
  EXPECT_EQ(Eval(Variant::kLogCondition, std::string(60, '!') + "1").value, -1);
  // An even number of ! operators cancels out, so the comparison's 1 comes back unchanged.
  EXPECT_EQ(Eval(Variant::kLogCondition, std::string(20, '!') + "(1=1)").value, 1);
}

// The kept programs are per text: many texts, and texts that differ in one character.
TEST(LineCache, ManyTextsKeepTheirOwnResults) {
  // This test calls the evaluator directly and not through Eval, so it must switch caching on
  // itself and not rely on what an earlier test left.
  SetCaching(true);
  // The second round meets texts that have all been seen before, with 599 others evaluated in
  // between.
  for (int round = 0; round < 2; ++round) {
    for (long i = 0; i < 600; ++i) {
      const std::string text = "LINENO = " + std::to_string(i);
      // The line number runs to 600 with only five lines given. LINENO is the number passed in and
      // is not limited by the line count.
      ASSERT_EQ(TLINEEXPR_EvalLogCondition(kLines.data(), 5, i, text.c_str()), 1) << text;
      // The same text must answer differently for another line number, so what is kept may be the
      // program but not its result.
      ASSERT_EQ(TLINEEXPR_EvalLogCondition(kLines.data(), 5, i + 1, text.c_str()), 0) << text;
    }
  }
}

}  // namespace
