// The statement language as one table: each command text with the record it fills, or the
// status its refusal pushes.
#include <gtest/gtest.h>

#include <string>

#include "query/tqry_statement.h"
#include "tsl/status.h"

namespace {

// The record as one line, so a case states all of it.
std::string Dump(const TQRY_STATEMENT& st) {
  // The command code is the one part printed for each record; the rest appears only when set.
  // Since the tests compare the whole line, a field filled by mistake fails a case too: "fetch 3"
  // must give "code=200 obj=3" with no rows part.
  std::string s = "code=" + std::to_string(st.commandCode);
  if (st.listKind) s += " list=" + std::to_string(st.listKind);
  // Zero counts as not given, so an object number of 0 and a missing one dump alike.
  if (st.objectNumber) s += " obj=" + std::to_string(st.objectNumber);
  if (st.fetchRowCount) s += " rows=" + std::to_string(st.fetchRowCount);
  if (st.selectCount) {
    s += " select=";
    for (int i = 0; i < st.selectCount; ++i) {
      s += (i ? "|" : "") + st.selectExpressions[i];
      // The "as" belongs to the dump, not to the language: the input "a b" prints as "a as b",
      // while "a AS b" is refused. An alias longer than 31 characters arrives here cut to 31, not
      // refused.
      if (!st.selectAliases[i].empty()) s += " as " + st.selectAliases[i];
    }
  }
  if (st.tableCount) {
    s += " from=";
    for (int i = 0; i < st.tableCount; ++i) {
      s += (i ? "|" : "") + st.tableNames[i];
      // A table alias follows its name after a blank, so "t x, t y" dumps as "from=t x|t y".
      // Quotes around a table name are already gone from the record.
      if (!st.tableAliases[i].empty()) s += " " + st.tableAliases[i];
    }
  }
  // The flag decides, not the text, so a clause with an empty text would still show as "<>". The
  // brackets make blanks at either end visible: "  x   =\t1 and\n y  <> 'b'  " has to come out as
  // <x = 1 and y <> 'b'>.
  if (st.hasWhere) s += " where=<" + st.whereText + ">";
  if (st.orderByCount) {
    s += " order=";
    for (int i = 0; i < st.orderByCount; ++i) {
      // Only descending is marked. "a desc, b asc, c" prints "a desc|b|c", so an explicit asc and
      // no direction at all look the same.
      s += (i ? "|" : "") + st.orderByNames[i] + (st.orderByDirections[i] == TQRY_ORDER_DESC ? " desc" : "");
    }
  }
  if (st.groupByCount) {
    s += " group=";
    for (int i = 0; i < st.groupByCount; ++i) s += (i ? "|" : "") + st.groupByNames[i];
  }
  // PREPARE is a flag beside the command and does not replace its code: "PREPARE LIST TABLES;"
  // still dumps code=20.
  if (st.prepareFlag) s += " prepare";
  // This depends on the command code, not on filled strings, so a SET that lost its name or value
  // shows up as "option==".
  if (st.commandCode == TQRY_CMD_SET) s += " option=" + st.optionName + "=" + st.optionValue;
  return s;
}

// The record's dump on success, else "!<location> <text>" of the newest status entry.
std::string Parse(const std::string& text) {
  // Clears what earlier cases pushed, so that the entry read after a refusal comes from this text
  // and not from a previous one.
  TSL_ResetStatus(0);
  TQRY_STATEMENT* st = TQRY_NewStatement(text.c_str());
  // No expected text reads like this, so a failed allocation fails the case instead of passing as
  // a refusal.
  if (st == nullptr) return "no record";
  if (TQRY_ParseStatement(st) == 0) {
    // The dump is a string of its own and has to be built before the record it reads is freed.
    std::string d = Dump(*st);
    TQRY_FreeStatement(st);
    return d;
  }
  TSL_STATUS e{};
  TSL_GetLastStatus(&e);
  // A dump starts with "code=" and a refusal with "!", so neither can be mistaken for the other
  // when a case compares the line.
  return "!" + std::to_string(e.location) + " " + std::string(e.text);
}

// The text is read as a C string and ends at its first NUL, so a case cannot hold one. The
// comparison is still by content, because Parse returns a std::string.
struct Case {
  const char* text;
  const char* expected;
};

// A text without a final semicolon gets one before it is parsed, which is why "select a + from t"
// is refused near a ';' it does not contain. A text that ends in one gets no second: "resolve;"
// passes while "ATTACH;;" is refused. After a trailing "//" comment the newline matters, as it
// closes the comment before the added semicolon. For the tab case, the excerpt starts at offset 8
// of the text: the tab is offset 0, "SELECTa" takes 1 to 7, and ';' is left.
const Case kCases[] = {
    // The commands other than SELECT.
    {"ATTACH", "code=140"},
    {"resolve;", "code=140"},
    {"detach ;", "code=150"},
    {"RELEASE", "code=10"},
    {"CLOSE 12", "code=160 obj=12"},
    {"execute 3;", "code=190 obj=3"},
    {"fetch 3", "code=200 obj=3"},
    {"fetch 3 10;", "code=200 obj=3 rows=10"},
    {"FETCH 3 FOR 10 ROWS;", "code=200 obj=3 rows=10"},
    {"fetch 3 for 1 row", "code=200 obj=3 rows=1"},
    {"fetch 3 rows;", "!22110020 Syntax Error(Unexpected letter): Near 'rows;'."},
    {"CLOSE ;", "!22110020 Syntax Error(Missing digit): Near ';'."},
    {"CLOSE 99999999999;", "!22110030 The number 99999999999 is larger than 2147483647."},
    {"LIST TABLE;", "code=20 list=1 from=%"},
    {"list tables %ora1%", "code=20 list=1 from=%ora1%"},
    {"LIST TABLES 'QOR1.ORA1.SESSIONS';", "code=20 list=1 from=QOR1.ORA1.SESSIONS"},
    {"LIST COLUMNS x FROM y;", "code=20 list=2 select=x from=y"},
    {"list column from QOR1.ORA1.SESSIONS", "code=20 list=2 select=% from=QOR1.ORA1.SESSIONS"},
    {"LIST COLUMNS x;", "!22110020 Syntax Error(Unexpected ';'): Near ';'."},
    {"LIST ROWS;", "!22110020 Syntax Error(Unexpected letter): Near 'ROWS;'."},
    {"SET statusreport_interval = 10", "code=30 option=statusreport_interval=10"},
    {"SET a = 1.2.3;", "code=30 option=a=1.2.3"},
    {"SET a = .5", "code=30 option=a=.5"},
    {"SET a = abc;", "!22110020 Syntax Error(Unexpected letter): Near 'abc;'."},
    {"SET 1 = 2;", "!22110020 Syntax Error(Missing letter): Near '1 = 2;'."},
    {"PREPARE LIST TABLES;", "code=20 list=1 from=% prepare"},
    {"prepare select a from t", "code=210 select=a from=t prepare"},
    {"", "!22110020 Syntax Error(Unexpected ';'): Near ';'."},
    {"HELLO;", "!22110020 Syntax Error(Unexpected letter): Near 'HELLO;'."},
    {"ATTACH;;", "!22110020 Syntax Error(Missing eof): Near ';'."},
    // SELECT: the final semicolon, the order of the clauses, aliases.
    {"select a from t", "code=210 select=a from=t"},
    {"select a from t;;", "!22110020 Syntax Error(Missing eof): Near ';'."},
    {"select a from t where x = 1 group by a order by a;",
     "!22110020 Syntax Error(Unexpected letter): Near 'order by a;'."},
    {"select a from t where x = 1 order by a group by a;", "code=210 select=a from=t where=<x = 1> order=a group=a"},
    {"SELECT a AS b FROM t;", "!22110020 Syntax Error(Unexpected letter): Near 'b FROM t;'."},
    {"SELECT a b FROM t;", "code=210 select=a as b from=t"},
    {"select a 'long alias of more than thirty-one chars' from t",
     "code=210 select=a as long alias of more than thirty- from=t"},
    {"select * from t", "code=210 select=* from=t"},
    {"select *, a from t", "code=210 select=*|a from=t"},
    // Select-list expressions and their rebuilt texts.
    {"select avg( a ) + 2.50 x from t", "code=210 select=AVG(a)+2.50 as x from=t"},
    {"select count(*), Min(b)/max(c)^2 from t", "code=210 select=COUNT(*)|MIN(b)/MAX(c)^2 from=t"},
    {"select count(a) from t;", "!22110020 Syntax Error(Unexpected '('): Near '(a) from t;'."},
    {"select COUNT( * ) from t;", "!22110020 Syntax Error(Unexpected '('): Near '( * ) from t;'."},
    {"select -a from t;", "!22110020 Syntax Error(Unexpected op3): Near '-a from t;'."},
    {"select a*(b+c) from t;", "!22110020 Syntax Error(Unexpected '('): Near '(b+c) from t;'."},
    {"select (b+c)*a from t;", "code=210 select=(b+c)*a from=t"},
    {"select sum((b+c)) from t;", "code=210 select=SUM((b+c)) from=t"},
    {"select sum(a*(b)) from t;", "!22110020 Syntax Error(Unexpected '('): Near '(b)) from t;'."},
    {"select a\\b from t;", "code=210 select=ab from=t"},
    {"select \"Q\".x, t.'y' from t", "code=210 select=\"Q\".x|t.'y' from=t"},
    {"select 1.5 from t", "code=210 select=1.5 from=t"},
    {"select a + from t", "!22110020 Syntax Error(Unexpected ';'): Near ';'."},
    {"select a from", "!22110020 Syntax Error(Unexpected ';'): Near ';'."},
    {"select from t", "!22110020 Syntax Error(Unexpected ';'): Near ';'."},
    {"SELECTa from t;", "!22110020 Syntax Error(Unexpected letter): Near 'SELECTa from t;'."},
    {"select avgx from t", "code=210 select=avgx from=t"},
    // FROM lists.
    {"select a from t1 x, t2 x;", "!22110020 Duplicate table or alias name x"},
    {"select a from t x, x;", "!22110020 Duplicate table or alias name x"},
    {"select a from T, t;", "!22110020 Duplicate table or alias name t"},
    {"select a from t x, t y", "code=210 select=a from=t x|t y"},
    {"select a from 'QOR1.ORA1.S' s, \"b\"", "code=210 select=a from=QOR1.ORA1.S s|b"},
    {"select a from 't{'", "!22110020 Syntax Error(Unexpected '{'): Near '{';'."},
    {"select a from 'open", "!22110020 Syntax Error(Unexpected eof): Incomplete request!"},
    // WHERE texts.
    {"select a from t where  x   =\t1 and\n y  <> 'b'  ", "code=210 select=a from=t where=<x = 1 and y <> 'b'>"},
    {"select a from t where x /* c */ = 1 // d\n", "code=210 select=a from=t where=<x = 1>"},
    {"select a from t where x = 'a;b';", "!22110020 Syntax Error(Missing eof): Near 'b';'."},
    {"select a from t where a & b;", "!22110020 Syntax Error(Unexpected '&'): Near '& b;'."},
    {"select a from t where x = 'ORDER BYE'", "code=210 select=a from=t where=<x = '> order=E'"},
    {"select a from t where nameGroup By b", "code=210 select=a from=t where=<name> group=b"},
    {"select a from t where ;", "!22110020 Syntax Error(Unexpected ';'): Near ';'."},
    {"select a from t where x = 1 order by a desc, b asc, c",
     "code=210 select=a from=t where=<x = 1> order=a desc|b|c"},
    // White space and comments.
    {"/* c */ select a from t;", "code=210 select=a from=t"},
    {"// c\nselect a from t;", "code=210 select=a from=t"},
    {"select a from t; // note", "!22110020 Syntax Error(Unexpected eof): Incomplete request!"},
    {"select a from t /* open", "!22110020 Syntax Error(Unexpected eof): Incomplete request!"},
    // The excerpt is taken at the tracked column, counted from the start of the text.
    {"\tSELECTa;", "!22110020 Syntax Error(Unexpected letter): Near ';'."},
    {"select a\nfrom t x, t2 x", "!22110020 Duplicate table or alias name x"},
    {"select\n-a from t", "!22110020 Syntax Error(Unexpected op3): Near 'select\n-a from t;'."},
    {"fetch 1 \x01;", "!22110020 Syntax Error(Unexpected input): Near '\x01;'."},
    {"select a\\ from t", "code=210 select=a from=t"},
    {"select \\a from t", "!22110020 Syntax Error(Unexpected input): Near '\\a from t;'."},
};

TEST(QueryStatement, TableOfCases) {
  for (const Case& c : kCases) {
    // EXPECT lets the remaining cases run after a failure, and the text is added to the message
    // because all cases fail on this same line.
    EXPECT_EQ(Parse(c.text), c.expected) << "text: " << c.text;
  }
}

TEST(QueryStatement, RecordKeepsTheTextWithItsSemicolon) {
  // Uses the record directly because Parse gives no chance to set a field before parsing, and Dump
  // does not print the command text.
  TQRY_STATEMENT* st = TQRY_NewStatement("select a from t");
  ASSERT_NE(st, nullptr);
  st->objectNumber = 77;  // a field the command does not mention keeps its value
  ASSERT_EQ(TQRY_ParseStatement(st), 0);
  EXPECT_EQ(st->commandText, "select a from t;");
  // Parsing does not clear the record first. A record used for a second text would carry over old
  // values, which Parse avoids by taking a new one for each text.
  EXPECT_EQ(st->objectNumber, 77);
  TQRY_FreeStatement(st);
  EXPECT_EQ(TQRY_ParseStatement(nullptr), -1);
}

// Numbers the copies from 0, so Repeat("t", 3, ",") gives "t0,t1,t2". The names must differ: equal
// tables in a FROM list would be refused as duplicates before the count is tested.
std::string Repeat(const std::string& part, int n, const std::string& sep) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? sep : "") + part + std::to_string(i);
  return s;
}

// The record's limits: just inside is accepted, one beyond is refused with a status.
TEST(QueryStatement, LimitsOfTheRecord) {
  // The two texts differ by a single item or character, which pins the limit from both sides.
  struct Limit {
    std::string inside, beyond, status;
  };
  // Used bare and in quotes. The quotes do not count: the quoted form takes 2049 characters of
  // input and is accepted.
  const std::string name2047(2047, 'n');
  // 1 + 510 = 511 characters, the longest expression accepted. The pair with "+1" shows that the
  // whole expression is measured, not its longest name: 509 + 2 = 511 passes and 510 + 2 = 512
  // does not.
  const std::string expr511 = "a" + std::string(510, 'b');
  // The option value of 255 digits passes because it is kept as text; an object number, by
  // contrast, is held to 2147483647.
  const Limit limits[] = {
      {"select a from " + Repeat("t", 8, ","), "select a from " + Repeat("t", 9, ","),
       "!22110030 More than 8 tables in the FROM list."},
      {"select " + Repeat("c", 128, ",") + " from t", "select " + Repeat("c", 129, ",") + " from t",
       "!22110030 More than 128 columns in the select list."},
      {"select a from t order by " + Repeat("c", 8, ","), "select a from t order by " + Repeat("c", 9, ","),
       "!22110030 More than 8 ORDER BY columns."},
      {"select a from t group by " + Repeat("c", 8, ","), "select a from t group by " + Repeat("c", 9, ","),
       "!22110030 More than 8 GROUP BY columns."},
      {"select " + expr511 + " from t", "select " + expr511 + "b from t",
       "!22110030 A select expression is longer than 511 characters."},
      {"select " + expr511.substr(0, 509) + "+1 from t", "select " + expr511.substr(0, 510) + "+1 from t",
       "!22110030 A select expression is longer than 511 characters."},
      {"set " + std::string(255, 'o') + " = 1", "set " + std::string(256, 'o') + " = 1",
       "!22110030 The option name is longer than 255 characters."},
      {"set o = " + std::string(255, '1'), "set o = " + std::string(256, '1'),
       "!22110030 The option value is longer than 255 characters."},
      {"list tables " + name2047, "list tables " + name2047 + "n",
       "!22110030 A name, string or number is longer than 2047 characters."},
      {"list tables '" + name2047 + "'", "list tables '" + name2047 + "n'",
       "!22110030 A name, string or number is longer than 2047 characters."},
  };
  for (const Limit& l : limits) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // Only acceptance is checked here, not the content of the record.
    EXPECT_EQ(Parse(l.inside).rfind("code=", 0), 0u) << l.inside.substr(0, 60);
    // The full status is compared, so a text refused for another reason, such as a syntax error,
    // does not count as reaching the limit.
    EXPECT_EQ(Parse(l.beyond), l.status) << l.beyond.substr(0, 60);
  }
}

TEST(QueryStatement, StackOverflowFailsWithItsLine) {
  // Builds avg(avg(...a...)) with twenty opening and twenty closing parentheses, so that depth and
  // not a missing parenthesis is what stops the parser.
  std::string nested = "select ";
  for (int i = 0; i < 20; ++i) nested += "avg(";
  nested += "a";
  for (int i = 0; i < 20; ++i) nested += ")";
  nested += " from t";
  // Capturing has to begin before the parse and end right after it, since the parser writes its
  // overflow message to stderr while it runs, in addition to the status entry.
  testing::internal::CaptureStderr();
  const std::string result = Parse(nested);
  const std::string err = testing::internal::GetCapturedStderr();
  // Compared as a prefix that stops before the column, so the test does not depend on the exact
  // place where the stack runs out.
  EXPECT_EQ(result.rfind("!22110021 Statement nested too deeply: parser stack overflow at line 1, column ", 0), 0u)
      << result;
  EXPECT_NE(err.find("\nParser stack overflow, line 1, column "), std::string::npos) << err;
  // Shallow nesting stays well inside.
  EXPECT_EQ(Parse("select ((avg((a)))) from t"), "code=210 select=((AVG((a)))) from=t");
}

}  // namespace
