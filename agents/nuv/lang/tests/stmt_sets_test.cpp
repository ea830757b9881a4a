// The script, log-file and process-monitor statements: what sets them apart (starting
// statement, header statements, field rules, status locations), the condition blocks and
// their braces, phrases, the limits of the sets; and the process-group name.
#include "nuvlang/stmt_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tsl/status.h"

namespace {

// The defaults double as expectations: a successful parse leaves message empty and location 0,
// which the tables below use to mark accepted text.
struct Outcome {
  int rc = -1;
  std::string message;
  long location = 0;
};

// Parses with one language's entry points; a failure must leave no set and one entry.
template <class Set>
Outcome Run(int (*parse)(const char*, Set**), void (*release)(Set**), const std::string& text, Set* copy) {
  // Status entries outlive a call, so the count is cleared first; otherwise the exact counts of 0
  // and 1 checked below would depend on what ran before.
  TSL_ResetStatus(0);
  Outcome o;
  // A bogus non-null pointer goes in on purpose. The null check after a failure then proves that
  // the parser cleared the output itself, rather than leaving it as the caller set it. The value
  // is never dereferenced unless the parse reports success.
  Set* set = reinterpret_cast<Set*>(1);
  o.rc = parse(text.c_str(), &set);
  if (o.rc == 0) {
    EXPECT_NE(set, nullptr);
    // The copy has to come before the release, since the parser's set is gone afterwards. Callers
    // inspect only their own copy and have nothing to free.
    if (copy != nullptr) *copy = *set;
    release(&set);
    // Release takes the address of the pointer and must null it, so a second release through the
    // same variable finds nothing to free.
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(TSL_GetStatusCount(), 0);
  } else {
    EXPECT_EQ(set, nullptr) << "no set after a failure";
    EXPECT_EQ(TSL_GetStatusCount(), 1);
    // The entry is read out into the Outcome here because the reset at the end of this function
    // discards it; tests can't query the status themselves after Run returns.
    TSL_STATUS s{};
    EXPECT_EQ(TSL_GetLastStatus(&s), 0);
    EXPECT_EQ(s.rc, -1);
    o.message = s.text;
    o.location = s.location;
  }
  TSL_ResetStatus(0);
  return o;
}

// With the default null out, Run skips the copy, which suits tests that look only at the result
// code, message or location.
Outcome Script(const std::string& text, TNUV_SCRIPTDEF* out = nullptr) {
  return Run(TNUV_ParseScriptStatement, TNUV_FreeScriptDef, text, out);
}
Outcome LogFile(const std::string& text, TNUV_LOGFILEDEF* out = nullptr) {
  return Run(TNUV_ParseLogFileStatement, TNUV_FreeLogFileDef, text, out);
}
Outcome ProcMon(const std::string& text, TNUV_PROCMONDEF* out = nullptr) {
  return Run(TNUV_ParseProcMonStatement, TNUV_FreeProcMonDef, text, out);
}

// Returns the assignments as a plain vector, so an expectation can compare the whole list at once:
// count, order and text.
std::vector<std::string> Sets(const TNUV_CONDBLOCK& b) { return b.assignments; }

TEST(ScriptStatement, EntriesWithTheirHeadersAndBlocks) {
  TNUV_SCRIPTDEF d;
  const Outcome o = Script(
      "exec   /usr/bin/df -k \t;\n"
      "SCRIPTNAME  disk space ;  APPNAME 'Disks' ;\n"
      "WHERE LINENO > 1 { SET RESULTSTR1 = GETTOKEN(LINE, ' ', 6); SET RESULTNUM1 = 1; }\n"
      "WHERE EXITSTATUS != 0;\n"
      "EXECSCRIPT uptime; APPNAME up; WHERE LINENO = 1 {SET RESULTSTR1 = LINE;};",
      &d);
  // ASSERT rather than EXPECT here and on the sizes: the lines after it index into the vectors,
  // which would be out of range if the parse had failed or found fewer entries.
  ASSERT_EQ(o.rc, 0) << o.message;
  ASSERT_EQ(d.entries.size(), 2u);
  const TNUV_SCRIPTENTRY& a = d.entries[0];
  // The run of blanks after EXEC and the blank and tab before the semicolon are dropped, while the
  // blank inside the command stays.
  EXPECT_EQ(a.commandLine, "/usr/bin/df -k");
  EXPECT_EQ(a.scriptName, "disk space");
  EXPECT_EQ(a.appName, "'Disks'") << "script names keep their quotes: only blanks are trimmed";
  ASSERT_EQ(a.blocks.size(), 2u);
  EXPECT_EQ(a.blocks[0].condition, "LINENO > 1");
  // Words and quoted strings are parted by one blank, so the phrase has "' ' ,".
  EXPECT_EQ(Sets(a.blocks[0]), (std::vector<std::string>{"SET RESULTSTR1 = GETTOKEN(LINE, ' ' , 6)",
                                                         "SET RESULTNUM1 = 1"}));
  // A WHERE ended by a semicolon instead of braces is still a full block, with a condition and an
  // empty assignment list.
  EXPECT_EQ(a.blocks[1].condition, "EXITSTATUS != 0");
  EXPECT_TRUE(a.blocks[1].assignments.empty());
  const TNUV_SCRIPTENTRY& b = d.entries[1];
  EXPECT_EQ(b.commandLine, "uptime");
  EXPECT_EQ(b.appName, "up");
  // SCRIPTNAME is optional, and its absence shows as an empty string. The second entry must not
  // inherit "disk space" from the first.
  EXPECT_EQ(b.scriptName, "");
  ASSERT_EQ(b.blocks.size(), 1u);
  EXPECT_EQ(Sets(b.blocks[0]), std::vector<std::string>{"SET RESULTSTR1 = LINE"});
}

TEST(LogFileStatement, PathsNamesAndFileStart) {
  TNUV_LOGFILEDEF d;
  const Outcome o = LogFile(
      "PATH '/var/log/my app.log'; FILESTART 'beginning'; APPNAME \"App\";\n"
      "  WHERE LINE LIKE '%ERROR%' { SET ERRORTEXT = LINE; }\n"
      "PATH /var/log/syslog ; APPNAME sys; WHERE 1 = 1;",
      &d);
  ASSERT_EQ(o.rc, 0) << o.message;
  ASSERT_EQ(d.entries.size(), 2u);
  // Unlike the script names above, log-file values lose their surrounding quotes, single or
  // double; the blank inside the path is kept.
  EXPECT_EQ(d.entries[0].path, "/var/log/my app.log");
  EXPECT_EQ(d.entries[0].appName, "App");
  // Position 0 means the scan starts at the beginning of the file, 1 that it starts at the end.
  EXPECT_EQ(d.entries[0].position, 0);
  EXPECT_EQ(d.entries[0].blocks[0].condition, "LINE LIKE '%ERROR%'") << "the condition keeps its quotes";
  EXPECT_EQ(d.entries[1].path, "/var/log/syslog");
  EXPECT_EQ(d.entries[1].position, 1) << "without FILESTART a scan starts at the end";

  struct Case {
    const char* start;
    int64_t position;
  };
  // The words for the beginning match in either case, quoted or not, and with trailing blanks.
  // Other values are not refused but mean the end: "now" gives 1, and so does 'BOF' x, because the
  // value as a whole is no longer BOF.
  for (const Case& c : {Case{"BOF", 0}, Case{"begin", 0}, Case{"\"Beginning\"", 0}, Case{"BEGINNING ", 0},
                        Case{"now", 1}, Case{"END", 1}, Case{"EOF", 1}, Case{"'BOF' x", 1}}) {
    TNUV_LOGFILEDEF s;
    const std::string text = std::string("PATH /x; APPNAME a; FILESTART ") + c.start + "; WHERE 1 = 1;";
    ASSERT_EQ(LogFile(text, &s).rc, 0) << text;
    EXPECT_EQ(s.entries[0].position, c.position) << c.start;
  }
}

TEST(ProcMonStatement, GroupsAndTheirWhiteSpaceRule) {
  TNUV_PROCMONDEF d;
  const Outcome o = ProcMon(
      "APPNAME  Databases ;\n"
      "WHERE Command LIKE '%sql%' AND MemSizeK > 1000 { SET PROCGROUP = 'SQL servers'; }\n"
      "WHERE\tUser = 'root';\n"
      "appname web; where Command CONTAINS 'nginx' {SET PROCGROUP = 'web';SET OTHER = 'x';}",
      &d);
  ASSERT_EQ(o.rc, 0) << o.message;
  ASSERT_EQ(d.entries.size(), 2u);
  EXPECT_EQ(d.entries[0].appName, "Databases");
  ASSERT_EQ(d.entries[0].blocks.size(), 2u);
  EXPECT_EQ(d.entries[0].blocks[0].condition, "Command LIKE '%sql%' AND MemSizeK > 1000");
  EXPECT_EQ(Sets(d.entries[0].blocks[0]), std::vector<std::string>{"SET PROCGROUP = 'SQL servers'"});
  EXPECT_EQ(d.entries[0].blocks[1].condition, "User = 'root'");
  // This entry is written with lower-case "appname" and "where", so it also shows that keywords
  // ignore case. The second APPNAME is what closes the first group and opens this one.
  EXPECT_EQ(d.entries[1].appName, "web");
  EXPECT_EQ(Sets(d.entries[1].blocks[0]), (std::vector<std::string>{"SET PROCGROUP = 'web'", "SET OTHER = 'x'"}));

  // APPNAME and WHERE stand only before white space here; the other languages let a quote
  // or a comment follow.
  for (const char* bad : {"APPNAME'x'; WHERE a = 1;", "APPNAME/*c*/x; WHERE a = 1;", "APPNAME x; WHERE'a' = 1;",
                          "APPNAME x; WHERE/* c */a = 1;", "APPNAME x;"})
    EXPECT_EQ(ProcMon(bad).rc, -1) << bad;
  // The same tight spellings that the process-monitor language refuses, accepted by the other two.
  EXPECT_EQ(Script("EXEC x; APPNAME'x'; WHERE a = 1;").rc, 0);
  EXPECT_EQ(LogFile("PATH x; APPNAME'x'; WHERE'a' = LINE;").rc, 0);
}

// The starting statement, the required and repeated header statements, and where each
// language's syntax errors are reported.
TEST(StatementLanguages, DifferenceTable) {
  struct Case {
    // One signature for all three languages, so they can share a table. The wrappers differ in the
    // type of their second parameter, so the lambdas below adapt them; having no captures, they
    // convert to plain function pointers. The void* is ignored.
    Outcome (*parse)(const std::string&, void*);
    const char* text;
    long location;  // 0: accepted
    // Null where only the location is checked. Where the text is given, it is compared in full:
    // "Near" quotes from the offending statement to the end of the input, and "Incomplete
    // request!" takes its place when the input ran out first.
    const char* message;
  };
  auto script = [](const std::string& t, void*) { return Script(t); };
  auto log = [](const std::string& t, void*) { return LogFile(t); };
  auto proc = [](const std::string& t, void*) { return ProcMon(t); };
  const Case cases[] = {
      {script, "EXEC x; APPNAME a; WHERE b;", 0, ""},
      {script, "PATH x; APPNAME a; WHERE b;", 35400010, "Syntax Error(Unexpected word): Near 'PATH x; APPNAME a; WHERE b;'."},
      {script, "EXEC x; WHERE b;", 35400010, "Syntax Error(Unexpected WHERE): Near 'WHERE b;'."},
      {script, "EXEC x; APPNAME a; APPNAME b; WHERE b;", 35400010, nullptr},
      {script, "EXEC x; SCRIPTNAME s; APPNAME a; SCRIPTNAME t; WHERE b;", 35400010,
       "Syntax Error(Missing WHERE): Near 'SCRIPTNAME t; WHERE b;'."},
      {script, "EXEC x; APPNAME a; FILESTART BOF; WHERE b;", 35400010, nullptr},
      {script, "EXEC x; APPNAME a;", 35400010, "Syntax Error(Unexpected eof): Incomplete request!"},
      {script, "EXEC x; APPNAME a; SCRIPTNAME s;", 35400010, "Syntax Error(Missing WHERE): Incomplete request!"},
      {log, "PATH x; APPNAME a; WHERE b;", 0, ""},
      {log, "EXEC x; APPNAME a; WHERE b;", 35100010, "Syntax Error(Missing PATH): Near 'EXEC x; APPNAME a; WHERE b;'."},
      {log, "PATH x; FILESTART BOF; WHERE b;", 35100010, nullptr},
      {log, "PATH x; APPNAME a; SCRIPTNAME s; WHERE b;", 35100010, nullptr},
      {log, "PATH x; APPNAME a; FILESTART 1; FILESTART 2; WHERE b;", 35100010, nullptr},
      {proc, "APPNAME a; WHERE b;", 0, ""},
      {proc, "EXEC x; APPNAME a; WHERE b;", 35300010, nullptr},
      {proc, "APPNAME a; SCRIPTNAME s; WHERE b;", 35300010, nullptr},
      {proc, "APPNAME a;", 35300010, "Syntax Error(Missing WHERE): Incomplete request!"},
      // Keywords stand alone: a letter, "#$@_", "/" or "\" after one makes a longer word,
      // and in the log-file language ":" as well.
      {script, "EXEC:x; APPNAME a; WHERE b;", 0, ""},
      {log, "PATH:x; APPNAME a; WHERE b;", 35100010, nullptr},
      {script, "EXEC/x; APPNAME a; WHERE b;", 35400010, nullptr},
      {script, "EXECX; APPNAME a; WHERE b;", 35400010, nullptr},
      // Comments and every kind of white space between the parts.
      {log, "/* c */ PATH\vx; // c\n\fAPPNAME a;\rWHERE b;", 0, ""},
      {log, "PATH x; APPNAME a; WHERE b; // no line feed", 35100010,
       "Syntax Error(Missing line feed): Incomplete request!"},
  };
  for (const Case& c : cases) {
    const Outcome o = c.parse(c.text, nullptr);
    // An accepted text has no location to compare, so the loop moves on after checking the result
    // code.
    if (c.location == 0) {
      EXPECT_EQ(o.rc, 0) << c.text << ": " << o.message;
      continue;
    }
    EXPECT_EQ(o.rc, -1) << c.text;
    EXPECT_EQ(o.location, c.location) << c.text;
    if (c.message != nullptr) {
      EXPECT_EQ(o.message, c.message) << c.text;
    }
  }
}

TEST(StatementLanguages, BlockBraces) {
  struct Case {
    const char* block;
    const char* condition;  // nullptr: a syntax error
    // The expected assignments, without their closing semicolons; empty when the block has none or
    // the text is refused.
    std::vector<std::string> sets;
  };
  const Case cases[] = {
      {"WHERE x {SET a = b;}", "x", {"SET a = b"}},
      {"WHERE x{ SET a = b; }", nullptr, {}},  // the brace belongs to the word x{
      {"WHERE x{ SET a = b;", "x{ SET a = b", {}},
      {"WHERE 'x'{SET a = b;}", "'x'", {"SET a = b"}},
      {"WHERE x { SET a = {b}; SET c = d;}", "x", {"SET a = {b}", "SET c = d"}},
      {"WHERE x { SET a = b;\n}\n;", "x", {"SET a = b"}},
      {"WHERE x { SET a = b }", nullptr, {}},  // a brace in a SET phrase is its text
      {"WHERE x { }", nullptr, {}},
      {"WHERE x {}", nullptr, {}},
      {"WHERE x { SET a = b; ", nullptr, {}},
      {"WHERE x { SETa = b; }", nullptr, {}},
      {"WHERE ;", nullptr, {}},
      {"WHERE {SET a = b;}", nullptr, {}},
      {"WHERE x", nullptr, {}},
  };
  for (const Case& c : cases) {
    TNUV_PROCMONDEF d;
    // The process-monitor language needs only APPNAME before WHERE, which keeps the prefix short.
    // The brace cases are run through this language alone.
    const std::string text = std::string("APPNAME a; ") + c.block;
    const Outcome o = ProcMon(text, &d);
    if (c.condition == nullptr) {
      EXPECT_EQ(o.rc, -1) << c.block;
      continue;
    }
    ASSERT_EQ(o.rc, 0) << c.block << ": " << o.message;
    ASSERT_EQ(d.entries[0].blocks.size(), 1u) << c.block;
    EXPECT_EQ(d.entries[0].blocks[0].condition, c.condition) << c.block;
    // Worked case: in "WHERE x{ SET a = b;" the brace is glued to x, so no block opens, the phrase
    // runs to the semicolon and the condition becomes "x{ SET a = b" with no assignments. After
    // 'x' the closing quote ends the string, so a brace directly behind it does open a block.
    EXPECT_EQ(d.entries[0].blocks[0].assignments, c.sets) << c.block;
  }
}

TEST(StatementLanguages, PhrasesKeepQuotesAndDecodeEscapes) {
  TNUV_LOGFILEDEF d;
  // The doubled backslashes are C++ escapes: the parser sees a backslash followed by t, a quote or
  // n, and decodes each pair. The line feed, the runs of blanks and the comment between words must
  // each shrink to one blank.
  ASSERT_EQ(LogFile("PATH /x; APPNAME a;\nWHERE   LINE\n CONTAINS  '\\t' /* c */ OR LINE LIKE \"it\\'s\" "
                    "{ SET ERRORTEXT  =  'a\\nb' || LINE ; }",
                    &d)
                .rc,
            0);
  EXPECT_EQ(d.entries[0].blocks[0].condition, "LINE CONTAINS '\t' OR LINE LIKE \"it's\"");
  EXPECT_EQ(d.entries[0].blocks[0].assignments[0], "SET ERRORTEXT = 'a\nb' || LINE");
  // A phrase of 2,047 characters is the longest.
  const std::string longWord(2040, 'w');
  // At 2,040 characters this is still inside the limit.
  EXPECT_EQ(LogFile("PATH /x; APPNAME a; WHERE " + longWord + ";").rc, 0);
  // 2,040 characters, one joining blank and 7 digits make 2,048, one more than allowed. The blank
  // between words therefore counts towards the length.
  const Outcome o = LogFile("PATH /x; APPNAME a; WHERE " + longWord + " 1234567;");
  EXPECT_EQ(o.rc, -1);
  // rfind with position 0 can match only at the start, so this is a prefix test; the remainder of
  // the message is left open.
  EXPECT_EQ(o.message.rfind("Syntax Error(Phrase longer than 2047 characters)", 0), 0u) << o.message;
}

TEST(StatementLanguages, LimitsAreRefusedNotCut) {
  // Numbers each condition, so that checking the last block by its text shows that the blocks were
  // kept in order and none was lost at the limit.
  auto blocks = [](int n) {
    std::string t = "APPNAME a;";
    for (int i = 0; i < n; ++i) t += " WHERE Pid = " + std::to_string(i) + ";";
    return t;
  };
  TNUV_PROCMONDEF d;
  ASSERT_EQ(ProcMon(blocks(128), &d).rc, 0);
  EXPECT_EQ(d.entries[0].blocks.size(), 128u);
  EXPECT_EQ(d.entries[0].blocks[127].condition, "Pid = 127");
  // One block too many fails the whole statement instead of dropping the last block.
  EXPECT_EQ(ProcMon(blocks(129)).message, "More than 128 condition blocks in one entry");

  auto sets = [](int n) {
    std::string t = "EXEC x; APPNAME a; WHERE 1 = 1 {";
    for (int i = 0; i < n; ++i) t += " SET RESULTNUM1 = " + std::to_string(i) + ";";
    return t + "}";
  };
  TNUV_SCRIPTDEF s;
  ASSERT_EQ(Script(sets(32), &s).rc, 0);
  EXPECT_EQ(s.entries[0].blocks[0].assignments.size(), 32u);
  const Outcome over = Script(sets(33));
  EXPECT_EQ(over.message, "More than 32 assignments in one condition block");
  // Exceeding a limit is reported at the same location as the script language's syntax errors,
  // although the message lacks the "Syntax Error" prefix.
  EXPECT_EQ(over.location, 35400010);

  // Each row wraps a value of chosen length between before and after, so one loop can test a field
  // at its exact width and one past it.
  struct Field {
    Outcome (*parse)(const std::string&);
    std::string before, after;
    size_t width;
    // The field's name as it opens the error text, for example "Log file path longer than 255
    // characters".
    const char* what;
  };
  auto script = [](const std::string& t) { return Script(t); };
  auto log = [](const std::string& t) { return LogFile(t); };
  auto proc = [](const std::string& t) { return ProcMon(t); };
  const Field fields[] = {
      {script, "EXEC ", "; APPNAME a; WHERE b;", 63, "Command line"},
      {script, "EXEC x; APPNAME ", "; WHERE b;", 63, "Application name"},
      {script, "EXEC x; APPNAME a; SCRIPTNAME ", "; WHERE b;", 63, "Script name"},
      {log, "PATH ", "; APPNAME a; WHERE b;", 255, "Log file path"},
      {log, "PATH '", "'; APPNAME a; WHERE b;", 255, "Log file path"},
      {log, "PATH x; APPNAME ", "; WHERE b;", 63, "Application name"},
      {proc, "APPNAME ", "; WHERE b;", 63, "Application name"},
  };
  for (const Field& f : fields) {
    // The quoted PATH row also passes with 255 characters between the quotes, so the quotes don't
    // count towards the width.
    EXPECT_EQ(f.parse(f.before + std::string(f.width, 'v') + f.after).rc, 0) << f.before;
    // The row ending in a quote is skipped, since blanks added there would fall inside the quoted
    // value and lengthen it.
    if (f.before.back() == ' ') {  // blanks around the value are no part of it
      EXPECT_EQ(f.parse(f.before + "  " + std::string(f.width, 'v') + "  " + f.after).rc, 0) << f.before;
    }
    EXPECT_EQ(f.parse(f.before + std::string(f.width + 1, 'v') + f.after).message,
              std::string(f.what) + " longer than " + std::to_string(f.width) + " characters")
        << f.before;
  }
}

TEST(StatementLanguages, EmptyTexts) {
  // Zero-length text has a message of its own, whereas text of only white space reaches the parser
  // proper and gets a syntax error that quotes it unchanged.
  EXPECT_EQ(Script("").message, "Empty script statement");
  EXPECT_EQ(LogFile("").message, "Empty log file statement");
  EXPECT_EQ(ProcMon("").location, 35300010);
  EXPECT_EQ(Script(" \n").message, "Syntax Error(Unexpected eof): Near ' \n'.");
  // A null output pointer is an error even though the statement is valid. Run can't express this
  // case, so the entry point is called directly.
  EXPECT_EQ(TNUV_ParseScriptStatement("EXEC x; APPNAME a; WHERE b;", nullptr), -1);
  TNUV_PROCMONDEF* none = nullptr;
  // Release must tolerate both a pointer to null and a null argument.
  TNUV_FreeProcMonDef(&none);
  TNUV_FreeProcMonDef(nullptr);
}

TEST(ProcessGroupName, Assignments) {
  struct Case {
    const char* text;
    int rc;
    // An accepted assignment to some other name returns 0 and leaves the buffer alone, so the
    // return code by itself doesn't tell whether a name was stored.
    const char* name;  // after the call, the buffer holding "before"
  };
  // The rows mark the boundaries: blanks after SET may be missing, and a quoted value may contain
  // a line feed or the other kind of quote, but a line feed before the equals sign is refused, as
  // are an unquoted value, a trailing semicolon, and a backslash or opening brace inside the
  // quotes. Empty text is accepted and sets nothing.
  const Case cases[] = {
      {"SET procgroup = \"x\"", 0, "x"},
      {"SET PROCGROUP = 'Database Servers'", 0, "Database Servers"},
      {"SETPROCGROUP='a \"b\"'", 0, "a \"b\""},
      {"SET /* c */ PROCGROUP\t= 'two\nlines'", 0, "two\nlines"},
      {"SET OTHER = 'x'", 0, "before"},
      {"SET A-B/C = 'x'", 0, "before"},
      {"SET PROCGROUP// = 'x'", 0, "before"},  // "//" against a name is part of it
      {"SET PROCGROUP = x", -1, "before"},
      {"SET PROCGROUP = 'x';", -1, "before"},
      {"SET PROCGROUP = 'a\\b'", -1, "before"},
      {"SET PROCGROUP = 'a{b'", -1, "before"},
      {"SET PROCGROUP = 'x", -1, "before"},
      {"SET PROCGROUP\n= 'x'", -1, "before"},
      {"PROCGROUP = 'x'", -1, "before"},
      {"", 0, "before"},
  };
  for (const Case& c : cases) {
    TSL_ResetStatus(0);
    // Refilled for each row, so a write on a path that should not touch the buffer shows up as a
    // changed value.
    char name[64] = "before";
    EXPECT_EQ(TNUV_ProcessGroupName(c.text, name), c.rc) << c.text;
    EXPECT_STREQ(name, c.name) << c.text;
    EXPECT_EQ(TSL_GetStatusCount(), c.rc == 0 ? 0 : 1) << c.text;
    if (c.rc != 0) {
      TSL_STATUS s{};
      TSL_GetLastStatus(&s);
      // This entry point reports its own location, distinct from the 35300010 of the
      // process-monitor statement parser.
      EXPECT_EQ(s.location, 35350010);
      EXPECT_EQ(std::string(s.text).rfind("Syntax Error(", 0), 0u) << s.text;
    }
  }
  TSL_ResetStatus(0);
  // The buffer is optional: a matching assignment still succeeds when there is nowhere to store
  // the name.
  EXPECT_EQ(TNUV_ProcessGroupName("SET PROCGROUP = 'x'", nullptr), 0);
  // The stored form of a PROCMON assignment reads back, cut to 63 characters.
  char name[64] = "";
  const std::string longName(80, 'n');
  // 80 characters go in and 63 come out, which with the terminator fill the 64-byte buffer. Here
  // excess length is cut and the call still returns 0, in contrast to the header fields, where a
  // value that is too long is refused.
  EXPECT_EQ(TNUV_ProcessGroupName(("SET PROCGROUP = '" + longName + "'").c_str(), name), 0);
  EXPECT_EQ(std::string(name), longName.substr(0, 63));
}

}  // namespace
