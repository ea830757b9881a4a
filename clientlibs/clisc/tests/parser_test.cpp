// The client script parser: what it delivers for a text, or the exact error text.
#include "script_parser.h"

#include <gtest/gtest.h>

#include "script_grammar.h"

#include <string>

namespace {

using clisc::ParseScript;
using clisc::ScriptParse;

struct Case {
  const char* what;
  std::string text;
  bool tag;
  std::string error;  // empty: parses
  bool close;
  std::string description, command, arguments, workingDir;
};

void ExpectRecord(const Case& c, const ScriptParse& r) {
  EXPECT_EQ(r.tag, c.tag);
  EXPECT_EQ(r.error, !c.error.empty());
  EXPECT_EQ(r.errorText, c.error);
  EXPECT_EQ(r.closeWindow, c.close);
  EXPECT_EQ(r.description, c.description);
  EXPECT_EQ(r.command, c.command);
  EXPECT_EQ(r.arguments, c.arguments);
  EXPECT_EQ(r.workingDir, c.workingDir);
}

const std::string kTag = "KESTRAVON_SCRIPT\n";

TEST(ClientScriptParser, DeliversTheRecordOrTheErrorText) {
  const Case cases[] = {
      {"a line value with its newline", kTag + "COMMAND = notepad\n", true, "", false, "", "notepad", "", ""},
      // The end of the text inside a line value: on the first line the column is past the
      // text's length ("Incomplete"), on a later line it is not.
      {"a line value without its newline, one line", "KESTRAVON_SCRIPT COMMAND = notepad", true,
       "Syntax Error(Unexpected eof): Incomplete request!", false, "", "", "", ""},
      {"a line value without its newline, two lines", kTag + "COMMAND = notepad", true,
       "Syntax Error(Unexpected eof): Near ''.", false, "", "", "", ""},
      {"a value without \"=\"", kTag + "COMMAND notepad\n", true, "Syntax Error(Unexpected 'n'): Near 'notepad\n'.",
       false, "", "", "", ""},
      {"the tag written twice", kTag + "COMMAND = x\n" + kTag, true,
       "Syntax Error(Unexpected kestravon_script): Near 'KESTRAVON_SCRIPT\n'.", false, "", "x", "", ""},
      // The parser leaves the optional separators out by default before it sees that the tag
      // is missing: the detail is the one of that first step (many tokens could come then),
      // not "Missing kestravon_script" of the state that found the error.
      {"a first word that is not the tag", "hello KESTRAVON_SCRIPT COMMAND = x\n", false,
       "Syntax Error(Unexpected 'h'): Near 'hello KESTRAVON_SCRIPT COMMAND '.", false, "", "", "", ""},
      {"blanks, then a word that is not the tag", "  hello\n", false, "Syntax Error(Unexpected 'h'): Near 'hello\n'.",
       false, "", "", "", ""},
      {"a keyword in place of the tag", "COMMAND = x\n", false, "Syntax Error(Unexpected command): Near 'COMMAND = x\n'.",
       false, "", "", "", ""},
      {"the tag followed by nothing", "KESTRAVON_SCRIPT", true, "Syntax Error(Unexpected eof): Incomplete request!",
       false, "", "", "", ""},
      {"the tag and a newline only", kTag, true, "Syntax Error(Unexpected eof): Near ''.", false, "", "", "", ""},
      {"an empty text", "", false, "Syntax Error(Unexpected eof): Incomplete request!", false, "", "", "", ""},
      {"an empty double-quoted value", kTag + "COMMAND = \"\"\n", true, "Syntax Error(Unexpected '\"'): Near '\"\n'.",
       false, "", "", "", ""},
      {"an empty single-quoted value", kTag + "COMMAND = ''\n", true, "Syntax Error(Unexpected '''): Near ''\n'.",
       false, "", "", "", ""},
      {"quotes of one kind inside the other", kTag + "COMMAND = 'say \"hi\"'\nARGS=\"it's\nhere\"\n", true, "", false,
       "", "say \"hi\"", "it's\nhere", ""},
      {"a single-quoted value may not begin with a double quote", kTag + "COMMAND = '\"x'\n", true,
       "Syntax Error(Unexpected '\"'): Near '\"x'\n'.", false, "", "", "", ""},
      {"a line value may not hold a quote", kTag + "COMMAND = it's\n", true,
       "Syntax Error(Unexpected '''): Near ''s\n'.", false, "", "", "", ""},
      {"keywords in any case", "kestravon_script\ncommand = a\nArGs = b\nWorkingDir = /tmp\ndescription = d\nclosewindow",
       true, "", true, "d", "a", "b", "/tmp"},
      {"a block comment between COMMAND and \"=\"", kTag + "COMMAND /* what\n to run */ = x\n", true, "", false, "", "x",
       "", ""},
      {"a later COMMAND replaces the first", kTag + "COMMAND = first\nCOMMAND = second\n", true, "", false, "", "second",
       "", ""},
      {"the tag and CLOSEWINDOW alone", "KESTRAVON_SCRIPT CLOSEWINDOW", true, "", true, "", "", "", ""},
      {"a line value keeps its inner and trailing blanks", kTag + "ARGS =  a  b \t\nCOMMAND=x\n", true, "", false, "",
       "x", "a  b \t", ""},
      {"a value beginning with a slash", kTag + "COMMAND = /usr/bin/xterm\n", true, "", false, "", "/usr/bin/xterm", "",
       ""},
      {"a line comment before a value", kTag + "COMMAND = // the shell\n /bin/sh\n", true, "", false, "", "/bin/sh", "",
       ""},
      {"a line comment needs its newline", "KESTRAVON_SCRIPT CLOSEWINDOW // done", true,
       "Syntax Error(Unexpected eof): Incomplete request!", false, "", "", "", ""},
      {"an open block comment", kTag + "CLOSEWINDOW /* **", true, "Syntax Error(Unexpected eof): Near ''.", false, "",
       "", "", ""},
      {"a backslash is no printable character here", kTag + "\\", true, "Syntax Error(Unexpected input): Near '\\'.",
       false, "", "", "", ""},
      {"nor is a control character", kTag + "\x01", true, "Syntax Error(Unexpected input): Near '\x01'.", false, "", "",
       "", ""},
      {"a NUL ends the text", kTag + "COMMAND = x\n" + std::string(1, '\0') + "junk", true, "", false, "", "x", "", ""},
      // The column of the error position counts a tab to the next multiple of 8, plus 1:
      // five tabs take it to 41, past the 23 characters of the text.
      {"tabs in the column, past the text", kTag + "\t\t\t\t\t=", true, "Syntax Error(Unexpected '='): Incomplete request!",
       false, "", "", "", ""},
      {"a tab in the column, within it", kTag + "\t=", true, "Syntax Error(Unexpected '='): Near '='.", false, "", "",
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = ParseScript(c.text);
    ASSERT_NE(r, nullptr);
    ExpectRecord(c, *r);
  }
}

// A "/" after "=" may open a comment or a value; the next character decides, as the shift
// does. No other conflict may creep in unseen.
TEST(ClientScriptParser, TheGrammarsOnlyConflictsAreTheSlashAfterTheEquals) {
  const auto& conflicts = clisc::script::TheScriptGrammar().tables.conflicts;
  ASSERT_EQ(conflicts.size(), 2u);
  for (const auto& c : conflicts) {
    EXPECT_TRUE(c.shiftReduce);
    EXPECT_EQ(c.state, conflicts[0].state);
    EXPECT_TRUE(c.token == clisc::script::kSlash || c.token == clisc::script::kStar) << c.token;
  }
}

TEST(ClientScriptParser, ReadsTheFirst2047CharactersAndKeeps511OfAValue) {
  const std::string head = kTag + "COMMAND = x\n/*";
  // The comment closes on the 2047th character; one more and its "/" is cut off.
  const std::string fits = head + std::string(2047 - head.size() - 2, 'a') + "*/";
  ASSERT_EQ(fits.size(), 2047u);
  auto r = ParseScript(fits);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->error) << r->errorText;
  EXPECT_EQ(r->command, "x");
  r = ParseScript(head + std::string(2047 - head.size() - 1, 'a') + "*/");
  EXPECT_EQ(r->errorText, "Syntax Error(Unexpected eof): Near ''.");

  r = ParseScript(kTag + "DESCRIPTION = \"" + std::string(600, 'd') + "\"\nCOMMAND = x\n");
  EXPECT_FALSE(r->error) << r->errorText;
  EXPECT_EQ(r->description, std::string(511, 'd'));
}

TEST(ClientScriptParser, TheStackLimitIsCheckedNotPassed) {
  const std::string script = "/* c */ " + kTag +
                             "DESCRIPTION = 'd'\nCOMMAND /* c */ = // c\n \"x\"\nARGS = a b\nWORKINGDIR=/\nCLOSEWINDOW\n";
  // The grammar needs far fewer than the 32 states it has room for.
  auto r = clisc::ParseScriptWithStack(script, clisc::kParserStackStates);
  EXPECT_FALSE(r->error) << r->errorText;
  EXPECT_EQ(r->command, "x");
  int needed = 1;
  while (clisc::ParseScriptWithStack(script, needed)->error) ++needed;
  EXPECT_LT(needed, clisc::kParserStackStates);
  // One state less fails with a text, at the point where it ran out.
  r = clisc::ParseScriptWithStack(script, needed - 1);
  EXPECT_TRUE(r->error);
  EXPECT_EQ(r->errorText.rfind("Syntax Error(Parser stack overflow): ", 0), 0u) << r->errorText;
}

}  // namespace
