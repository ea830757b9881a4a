// The script language: statements, blocks, expressions, the input, every error with its
// printed text, the debug trace and the limits.
#include "tscript/script.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tsl/cfg.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

// The result of one run, as the tests compare it. In the tables below rc is 0 when a script ran to
// its end, -1 when SUCCESS or ERROR ended it, and -2 when an error stopped it.
struct Outcome {
  int rc = 0;
  TSCRIPT_STATE st{};
  std::string out;  // what the run printed
};

// Runs one script with stdout captured, because PRINT, the error texts and the debug trace are all
// expected there. Input and script are passed as C strings, so either would end at an embedded
// zero byte.
Outcome RunScript(const std::string& script, const std::string& input = "", bool debug = false) {
  Outcome r;
  TSCRIPT_debug = debug ? 1 : 0;
  testing::internal::CaptureStdout();
  r.rc = TSCRIPT_run(&r.st, input.c_str(), script.c_str());
  r.out = testing::internal::GetCapturedStdout();
  // The flag is global: left set, it would add the trace to the output of the next direct call
  // into the interpreter.
  TSCRIPT_debug = 0;
  return r;
}

// Texts are cut at 255 characters, so 256 bytes take in the terminator. A field that lost it
// yields 256 characters and a failed comparison instead of a read that runs on.
std::string Text(const char* field) { return std::string(field, strnlen(field, 256)); }

// Each row starts from a fresh state, so a field that the script leaves alone must still be 0 or
// empty, and success 1. Three rows worked out: (10-4-3) is (10-4)-3 = 3; (-5+2) is 0-5+2 = -3;
// PRINT with Status 9 joins 'S=', 9, a comma, 9*2 = 18 and the 1 that the bracketed SET returns to
// "S=9,181". In the delimiter row "a,,b" gives "a" and then "b", so the empty piece between the
// commas is passed over.
TEST(Script, EdgeCasesOfTheLanguage) {
  // The rows are filled by position, so a field added or moved here shifts the meaning of the
  // values in each row.
  struct Case {
    const char* name;
    std::string script;
    std::string input;
    int rc;
    // success starts at 1 and turns 0 through ERROR. A script stopped by an error of its own keeps
    // 1, so rc is what tells that case apart.
    int32_t scratchLong, status, success;
    std::string scratchString, errorText, out;
  } cases[] = {
      {"empty script", "", "", 0, 0, 0, 1, "", "", ""},
      {"blanks and comments only", "  // nothing\n\t// else", "", 0, 0, 0, 1, "", "", ""},
      {"precedence", "SET ScratchLong (2+3*4);", "", 0, 14, 0, 1, "", "", ""},
      {"left to right", "SET Status (10-4-3);", "", 0, 0, 3, 1, "", "", ""},
      {"leading operator takes 0", "SET Status (-5+2);", "", 0, 0, -3, 1, "", "", ""},
      {"sign after an operator", "SET ScratchLong (2*-3); SET Status (7 - -2);", "", 0, -6, 9, 1, "", "", ""},
      {"second operand replaces the first", "SET ScratchLong (4 5);", "", 0, 5, 0, 1, "", "", ""},
      {"operator at the end is ignored", "SET ScratchLong (4 +);", "", 0, 4, 0, 1, "", "", ""},
      {"words AND and OR", "SET ScratchLong (1 AND 0); SET Status (0 Or 3);", "", 0, 0, 1, 1, "", "", ""},
      {"a negative value needs parentheses", "SET Status -5;", "", -2, 0, 0, 1, "", "",
       "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: On SET command (second argument.)\n"},
      {"IF SEARCH finds the word", "IF [SEARCH FOR 'error'] ERROR; SET ScratchLong 1;", "an error here", -1, 0, 0, 0,
       "", "", ""},
      {"IF SEARCH does not", "IF [SEARCH FOR 'error'] ERROR; SET ScratchLong 1;", "all fine", 0, 1, 0, 1, "", "", ""},
      {"GET by delimiters", "GET ScratchString FOR ','; SET ErrorText ScratchString; GET ScratchString FOR ',';",
       "a,,b", 0, 0, 0, 1, "b", "a", ""},
      {"a blank before the ;", "SET ScratchLong 1 ;", "", -2, 0, 0, 1, "", "", "\nTSCRIPT: Unknown command.\n"},
      {"a comment before the ;", "SET ScratchLong 1 // one\n;", "", -2, 0, 0, 1, "", "", "\nTSCRIPT: Unknown command.\n"},
      {"SUCCESS acts when read", "SUCCESS ; SET ScratchLong 1;", "", -1, 0, 0, 1, "", "", ""},
      {"ERROR acts when read", "SET Status 4; ERROR ;", "", -1, 0, 4, 0, "", "", ""},
      {"IF true runs the first block", "SET Status 1; IF (Status == 1) { SET ScratchLong 2; } ELSE { SET ScratchLong 3; }",
       "", 0, 2, 1, 1, "", "", ""},
      {"IF false runs the ELSE block",
       "SET Status 0; IF (Status == 1) { SET ScratchLong 2; } ELSE { SET ScratchLong 3; } SET ErrorText 'on';", "", 0,
       3, 0, 1, "", "on", ""},
      {"simple statements in IF and ELSE", "IF (0) SET ScratchLong 2; ELSE SET ScratchLong 3; SET Status 1;", "", 0, 3,
       1, 1, "", "", ""},
      {"IF without ELSE", "IF Status SET ScratchLong 2; SET Status 5;", "", 0, 0, 5, 1, "", "", ""},
      {"a quoted ; stays in the text", "SET ScratchString 'a;b'; SET ErrorText \"c;d\";", "", 0, 0, 0, 1, "a;b", "c;d", ""},
      {"bracketed SET of a text is 0", "SET ScratchLong [SET ScratchString 'x'];", "", 0, 0, 0, 1, "x", "", ""},
      {"bracketed SET of a number", "SET Status [SET ScratchLong 7];", "", 0, 7, 7, 1, "", "", ""},
      {"FOR is one word", "GET ScratchString FOR ' ';", "hello world", 0, 0, 0, 1, "hello", "", ""},
      {"BEFORE means FOR", "GET ScratchLong BEFORE ':'; GET Status BEFORE ':';", "12:-7:x", 0, 12, -7, 1, "", "", ""},
      {"names and words in any case", "set scratchlong 3; Print scratchLONG;", "", 0, 3, 0, 1, "", "", "3"},
      {"a modifier takes a variable", "SET ErrorText '-'; GET ScratchString FOR ErrorText;", "x-y", 0, 0, 0, 1, "x", "-", ""},
      {"numbers take the digits at the start", "SET ScratchLong 12abc; SET Status '  -42x';", "", 0, 12, -42, 1, "", "", ""},
      {"texts are cut at 255", "SET ScratchString '" + std::string(300, 'q') + "';", "", 0, 0, 0, 1,
       std::string(255, 'q'), "", ""},
      {"escapes in quoted texts", "PRINT \"a\\tb\\n\" '\\q';", "", 0, 0, 0, 1, "", "", "a\tb\n\\q"},
      {"PRINT joins its arguments", "SET Status 9; PRINT 'S=' Status ',' (Status*2) [SET ScratchLong 1];", "", 0, 1,
       9, 1, "", "", "S=9,181"},
      {"a block on its own", "{ SET ScratchLong 1; { SET Status 2; } }", "", 0, 1, 2, 1, "", "", ""},
      {"ELSE IF chains", "SET Status 2; IF (Status == 1) SET ScratchLong 1; ELSE IF (Status == 2) SET ScratchLong 2; ELSE SET ScratchLong 3;",
       "", 0, 2, 2, 1, "", "", ""},
      {"SUCCESS inside a block ends all", "{ IF (1) { SUCCESS; } SET ScratchLong 1; } SET Status 1;", "", -1, 0, 0, 1, "",
       "", ""},
  };
  for (const auto& c : cases) {
    // The EXPECT checks below do not stop the loop; the trace names the row a failure belongs to.
    SCOPED_TRACE(c.name);
    const Outcome r = RunScript(c.script, c.input);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.st.lScratchLong, c.scratchLong);
    EXPECT_EQ(r.st.lStatus, c.status);
    EXPECT_EQ(r.st.bSuccess, c.success);
    EXPECT_EQ(Text(r.st.szScratchString), c.scratchString);
    EXPECT_EQ(Text(r.st.szErrorText), c.errorText);
    // Error texts go to the same stream as PRINT, so an empty expected text also proves that no
    // error was reported.
    EXPECT_EQ(r.out, c.out);
  }
}

// The rows cover what is printed for an error: a first line for its kind and, for most kinds, a
// second with the detail. Two rows divide -2147483648 by -1: the quotient 2147483648 does not fit
// in 32 bits, and the remainder is refused in the same way.
TEST(Script, EveryErrorCodePrintsItsTextAndStopsTheScript) {
  // Long enough to bring the joined text of PRINT close to its bound of 2048: 2000 + 49 characters
  // is one too many, and 2000 + 255 is well past it. The expected detail names the argument that
  // no longer fitted.
  const std::string longText(2000, 'w');
  struct Case {
    std::string script;
    std::string out;
    // False for the row with the missing semicolon: a SET appended there would join the open
    // statement and give the error for two commands instead.
    bool tail = true;  // a statement follows that must not run
  } cases[] = {
      {"SET ScratchLong ];", "\nTSCRIPT: Unknown error (0).\nTSCRIPT: ]\n"},
      {"SET ScratchString '" + std::string(255, 'v') + "'; PRINT '" + longText + "' ScratchString;",
       "\nTSCRIPT: Internal interpreter error.\nTSCRIPT: Internal buffer overflow while trying to add contents of "
       "variable ScratchString.\n"},
      {"PRINT '" + longText + "' '" + std::string(49, 'x') + "';",
       "\nTSCRIPT: Internal interpreter error.\nTSCRIPT: Internal buffer overflow while trying to add literal \"" +
           std::string(49, 'x') + "\".\n"},
      {"SET GET;", "\nTSCRIPT: Two commands issued before semicolon (;).\nTSCRIPT: Old: SET  New: GET\n"},
      {"GET ScratchString FOR ',' BEFORE ' ';",
       "\nTSCRIPT: Two command modifiers acting on a single command.\nTSCRIPT: Old: FOR  New: BEFORE\n"},
      {"SET ScratchLong Status ActionID;",
       "\nTSCRIPT: Two variables passed to a single command.\nTSCRIPT: Old: Status  New: ActionID\n"},
      {"GET ScratchLong Status;", "\nTSCRIPT: Two variables passed to a single command.\nTSCRIPT: Old: ScratchLong  New: Status\n"},
      {"SET ScratchLong 1 '2';", "\nTSCRIPT: Two literals passed to a single command.\nTSCRIPT: Old: 1  New: '2'\n"},
      {"SET ScratchLong 1; SET Status 2", "\nTSCRIPT: Missing semicolon (;) at end of command.\n", false},
      {"SET ScratchLong (ErrorText + 1);", "\nTSCRIPT: Illegal type in this context.\nTSCRIPT: ErrorText\n"},
      {"SET ScratchLong ('x');", "\nTSCRIPT: Illegal type in this context.\nTSCRIPT: 'x'\n"},
      {"SET ScratchLong (nope);", "\nTSCRIPT: Unknown variable.\nTSCRIPT: nope\n"},
      {"SET ScratchLong (1 = 1);", "\nTSCRIPT: Unknown variable.\nTSCRIPT: =\n"},
      {"FROB;", "\nTSCRIPT: Unknown command.\n"},
      {";", "\nTSCRIPT: Unknown command.\n"},
      {"SET ScratchLong 1;;", "\nTSCRIPT: Unknown command.\n"},
      {"5;", "\nTSCRIPT: Unknown command.\nTSCRIPT: Expected command or block.\n"},
      {"ScratchLong;", "\nTSCRIPT: Unknown command.\nTSCRIPT: Expected command or block.\n"},
      {"PRINT (1;",
       "\nTSCRIPT: Mismatched surround marks (i.e. parentheses, brackets, quotes.)\nTSCRIPT: Not enough close marks.\n"},
      {"SET ScratchLong 1; }",
       "\nTSCRIPT: Mismatched surround marks (i.e. parentheses, brackets, quotes.)\nTSCRIPT: Closing curly brace (}) "
       "before open one.\n"},
      {"SET ScratchLong ( [ );",
       "\nTSCRIPT: Mismatched surround marks (i.e. parentheses, brackets, quotes.)\nTSCRIPT: Missing close bracket (]) "
       "in expression.\n"},
      {"SET ScratchLong [ ( ];",
       "\nTSCRIPT: Mismatched surround marks (i.e. parentheses, brackets, quotes.)\nTSCRIPT: Not enough close marks.\n"},
      {"SET ScratchLong [ PRINT ( ( ) ];",
       "\nTSCRIPT: Mismatched surround marks (i.e. parentheses, brackets, quotes.)\nTSCRIPT: Not enough close marks.\n"},
      {"ELSE PRINT 'x';", "\nTSCRIPT: ELSE without an IF.\n"},
      {"SET 'x' 1;", "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: On SET command (first argument.)\n"},
      {"GET 'x';", "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: On GET command.\n"},
      {"GET ScratchString FOR +;", "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: On FOR or BEFORE keyword.\n"},
      {"PRINT 'a' +;", "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: Extraneous commands or blocks in PRINT statement.\n"},
      {"PRINT 'a' { SET Status 1; }",
       "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: Extraneous commands or blocks in PRINT statement.\n"},
      {"SET ScratchLong (1/0);", "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: Division by zero\n"},
      {"SET ScratchLong (7%(2-2));", "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: Division by zero\n"},
      {"SET ScratchLong ((0-2147483647-1)/(0-1));", "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: Division overflow\n"},
      {"SET ScratchLong ((0-2147483647-1)%(0-1));", "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: Division overflow\n"},
  };
  for (const auto& c : cases) {
    // Some rows hold thousands of characters; the first 80 are enough to recognise one.
    SCOPED_TRACE(c.script.substr(0, 80));
    // The leading SET proves that the script got going, the trailing one that it stopped: ActionID
    // must end as 3, neither 0 nor 4.
    const Outcome r = RunScript("SET ActionID 3; " + c.script + (c.tail ? " SET ActionID 4;" : ""));
    EXPECT_EQ(r.rc, -2);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.st.lActionID, 3);  // nothing after the error ran
  }
  // Called directly, since no script yields code 42. A detail that is null or empty leaves out the
  // second line, and an unlisted code prints its number.
  testing::internal::CaptureStdout();
  TSCRIPT_printError(42, nullptr, "x");
  TSCRIPT_printError(12, "", "x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nTSCRIPT: Unknown error (42).\n\nTSCRIPT: Invalid parameter to command.\n");
}

// With debug on, a run closes with one of three sentences, for a normal end, an exit by SUCCESS or
// ERROR, and an error, followed by the fields of the state. The texts are compared whole, so a
// changed blank line or column fails here.
TEST(Script, DebugTraceShowsConditionsCodeDumpsAndTheFinalState) {
  // The condition is traced as it was written, parentheses included, together with its value: 12 >
  // 3 returned 1.
  const Outcome ok = RunScript("SET ActionID 12; SET ErrorText 'e'; IF (ActionID > 3) SET ScratchLong 5;", "", true);
  EXPECT_EQ(ok.rc, 0);
  EXPECT_EQ(ok.out,
            "\n\nTSCRIPT-DEBUG: IF (ActionID > 3) returned 1\n\n"
            "\n\nTSCRIPT: The script exited normally.\n"
            "\nbSuccess        = 1\nlActionID       = 12\nlStatus         = 0\nszErrorText     = e\n"
            "szScratchString = \nlScratchLong    = 5\n");
  const Outcome exited = RunScript("SET Status 2; ERROR;", "", true);
  EXPECT_EQ(exited.out,
            "\n\nTSCRIPT: The script has exited.\n"
            "\nbSuccess        = 0\nlActionID       = 0\nlStatus         = 2\nszErrorText     = \n"
            "szScratchString = \nlScratchLong    = 0\n");
  // The dump leaves out the line break and blanks before the statement and the semicolon after it.
  // ScratchLong is still 1: an error does not take back the statements that ran before it.
  const Outcome failed = RunScript("SET ScratchLong 1;\n  SET Status -5;", "", true);
  EXPECT_EQ(failed.out,
            "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: On SET command (second argument.)\n"
            "\nCODE DUMP START\nSET Status -5\nCODE DUMP END\n"
            "\n\nTSCRIPT: An exception occurred in the script.\n"
            "\nbSuccess        = 1\nlActionID       = 0\nlStatus         = 0\nszErrorText     = \n"
            "szScratchString = \nlScratchLong    = 1\n");
  // The dump is the statement being run, also inside a bracket.
  const Outcome inner = RunScript("SET ScratchLong [SET Status (1/0)];", "", true);
  // Only the dump matters here: it must show the inner SET, not the SET ScratchLong around it.
  EXPECT_NE(inner.out.find("\nCODE DUMP START\nSET Status (1/0)\nCODE DUMP END\n"), std::string::npos) << inner.out;
}

// The limit of 2048 counts the surrounding marks. Two quotes and 2046 letters reach it exactly,
// and so do a pair of brackets, 2034 blanks and the 12 characters of the SET inside them.
TEST(Script, TokensAtAndJustBeyondTheirLimit) {
  struct Case {
    const char* name;
    std::string token;  // 2048 characters, then one more
    std::string beyond;
  };
  const Case cases[] = {
      {"quoted", "'" + std::string(2046, 'a') + "'", "'" + std::string(2047, 'a') + "'"},
      {"double-quoted", "\"" + std::string(2046, 'a') + "\"", "\"" + std::string(2047, 'a') + "\""},
      {"parenthesised", "(" + std::string(2045, ' ') + "7)", "(" + std::string(2046, ' ') + "7)"},
      {"bracketed", "[" + std::string(2034, ' ') + "SET Status 7]", "[" + std::string(2035, ' ') + "SET Status 7]"},
      {"word", std::string(2047, '0') + "7", std::string(2048, '0') + "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lengths come from counts written by hand in the table, so a wrong one stops the test
    // here rather than pointing at the interpreter.
    ASSERT_EQ(c.token.size(), 2048u);
    ASSERT_EQ(c.beyond.size(), 2049u);
    const Outcome at = RunScript("SET ErrorText " + c.token + ";");
    EXPECT_EQ(at.rc, 0) << at.out;
    const Outcome over = RunScript("SET ErrorText " + c.beyond + ";");
    EXPECT_EQ(over.rc, -2);
    std::string detail = "Word of more than 2048 characters.";
    // The row of bare digits is the one that starts with 0; its message names no marks. For the
    // others the closing mark follows from the opening one, and a quote closes itself.
    if (c.beyond[0] != '0') {
      const char close = c.beyond[0] == '(' ? ')' : c.beyond[0] == '[' ? ']' : c.beyond[0];
      // This detail carries its own line break, so the printed error ends with two, while the one
      // for a word ends with one. The odd wording and the double blank are part of the expected
      // text.
      detail = std::string("Expression between ") + c.beyond[0] + " and " + close + " is too I32  for internal buffer.\n";
    }
    EXPECT_EQ(over.out, "\nTSCRIPT: Internal interpreter error.\nTSCRIPT: " + detail + "\n");
  }
  // A token at the limit is also stored properly: the quote is taken off, and the text begins with
  // its first letter.
  EXPECT_EQ(RunScript("SET ErrorText 'x" + std::string(2045, 'a') + "';").st.szErrorText[0], 'x');
  // A joined text holds 2048 characters; GET takes at most 2047 of a piece.
  EXPECT_EQ(RunScript("PRINT '" + std::string(1024, 'p') + "' '" + std::string(1024, 'p') + "';").out, std::string(2048, 'p'));
  // 1024 + 1024 characters fill the joined text exactly; one more, 2049 in all, is an error and
  // not a silent cut.
  EXPECT_EQ(RunScript("PRINT '" + std::string(1024, 'p') + "' '" + std::string(1025, 'p') + "';").rc, -2);
  // Of the 3000 characters GET takes 2047, and ScratchString keeps 255 of those. The other 953 are
  // dropped with the piece: the next GET passes the two commas and returns "tail", not more of the
  // x's.
  const Outcome piece = RunScript("GET ScratchString FOR ','; PRINT ScratchString; GET ErrorText FOR ',';",
                              std::string(3000, 'x') + ",,tail");
  EXPECT_EQ(piece.rc, 0);
  EXPECT_EQ(piece.out, std::string(255, 'x'));
  EXPECT_EQ(Text(piece.st.szErrorText), "tail");
  // The number has 2048 digits and its last, the 1, lies just past what GET takes.
  const Outcome digits = RunScript("GET ScratchLong;", "7" + std::string(2046, '0') + "1");
  // Unsigned, so that the wrap is defined. After 32 multiplications by 10 the value is a multiple
  // of 2 to the 32nd, that is 0, and stays there; had GET taken the final 1 as well, the result
  // would be 1.
  uint32_t v = 7;
  for (int i = 0; i < 2046; ++i) v *= 10u;  // the 2047 digits it takes, kept to 32 bits
  EXPECT_EQ(digits.st.lScratchLong, static_cast<int32_t>(v));
}

// GET uses up the input and SEARCH does not. SEARCH returns the position counted from 1, or 0 when
// the text is missing: once "alpha " is taken, "alpha" gives 0 and "gamma" is at 6 in "beta
// gamma". The two GETs up to '=' then leave nothing, so the last statement computes 6 * 100 + 0 =
// 600.
TEST(Script, GetAndSearchWorkOnWhatIsLeftOfTheInput) {
  const std::string input = "alpha beta gamma\nstatus=3";
  const Outcome r = RunScript(
      "SET ActionID [SEARCH FOR 'alpha']; GET ErrorText FOR ' '; SET Status [SEARCH FOR 'alpha'];"
      "SET ScratchLong [SEARCH BEFORE 'gamma']; GET ScratchString FOR '='; GET ScratchString FOR '=';"
      "SET ScratchLong (ScratchLong * 100 + [GET Status]);",
      input);
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.st.lActionID, 1);
  EXPECT_EQ(Text(r.st.szErrorText), "alpha");
  EXPECT_EQ(r.st.lStatus, 0);  // GET ran within the last statement and found nothing left
  EXPECT_EQ(r.st.lScratchLong, 600);
  EXPECT_EQ(Text(r.st.szScratchString), "3");
  // Without a modifier GET takes the whole rest.
  const Outcome all = RunScript("GET ScratchString; GET ErrorText; SET ScratchLong [SEARCH FOR ''];", "one two");
  EXPECT_EQ(Text(all.st.szScratchString), "one two");
  EXPECT_EQ(Text(all.st.szErrorText), "");
  // An empty text is found at position 1 even when no input is left.
  EXPECT_EQ(all.st.lScratchLong, 1);
  // SEARCH needs its FOR or BEFORE; a bare literal is refused although the input contains it.
  const Outcome missing = RunScript("SEARCH 'x';", "x");
  EXPECT_EQ(missing.out, "\nTSCRIPT: Invalid parameter to command.\nTSCRIPT: On SEARCH command.\n");
}

// Text from the script and from the input must reach stdout and the log unchanged. Used as a
// printf format, a %s or %n in it would read or write through an argument that was not passed.
TEST(Script, FormatsInScriptsAndInputArePrintedAndLoggedAsText) {
  // A writable array, because mkdtemp puts the directory's final name in place of the X's.
  char templ[] = "/tmp/tscript_log_XXXXXX";
  const std::string dir = mkdtemp(templ);
  TSL_InitLocks();
  HCFG cfg = TSL_CfgOpen((dir + "/log.cfg").c_str(), TSL_CFG_READWRITE);
  ASSERT_FALSE(TSL_CfgBadHandle(cfg));
  const int32_t one = 1;
  TSL_CfgWrite(cfg, "LOGFILE/DEFAULT", "LOGGING", T_LONG, 4, &one);
  // The length includes the terminating zero.
  TSL_CfgWrite(cfg, "LOGFILE/DEFAULT", "PATH", T_STRING, static_cast<long>(dir.size() + 1), dir.c_str());
  TSL_LOG* log = TSL_LogOpen(cfg, "SCRIPTS");
  ASSERT_NE(log, nullptr);
  TSCRIPT_setLog(log);
  TSL_ResetStatus(1);

  // Input and delimiter meet here: GET takes "%s%n%d" up to the bar, PRINT sets it behind its own
  // literal, and LOG joins it to 'L:%s%n ', which gives the text looked for in the log file.
  const Outcome r = RunScript("PRINT '%n%s%x|'; GET ScratchString FOR '|'; PRINT ScratchString; LOG 'L:%s%n ' ScratchString;",
                          "%s%n%d|");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "%n%s%x|%s%n%d");
  EXPECT_EQ(TSL_GetStatusCount(), 0);  // the log took the stack
  // The interpreter must let go of the log before it is closed, or later scripts would work with a
  // dead handle.
  TSCRIPT_setLog(nullptr);
  TSL_LogClose(log);
  TSL_CfgClose(cfg);
  std::ifstream in(dir + "/SCRIPTS.log");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("Loc=0,Rc=-1,No=0,L:%s%n %s%n%d"), std::string::npos) << ss.str();
  std::filesystem::remove_all(dir);
}

// Each shape goes well past the bound of 200 in its own way, since parentheses, brackets, blocks
// and chained IFs can each lead to recursion. The scripts must end with an error that names the
// bound.
TEST(Script, DeepNestingIsAnErrorNotACrash) {
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"parentheses", "SET ScratchLong " + std::string(1000, '(') + "1" + std::string(1000, ')') + ";"},
      {"brackets", [] {
         // Each round adds 7 characters, so 250 of them make 7 + 1750 = 1757. With the outer
         // brackets that stays below the 2048 allowed for a token, so the depth is what fails and
         // not the length.
         std::string s = "PRINT 1";
         for (int i = 0; i < 250; ++i) s = "PRINT[" + s + "]";
         return "SET ScratchLong [" + s + "];";
       }()},
      {"braces", std::string(5000, '{') + std::string(5000, '}')},
      {"IF after IF", [] {
         std::string s;
         // Each IF is the statement controlled by the one before it, so 5000 of them are 5000
         // levels.
         for (int i = 0; i < 5000; ++i) s += "IF 1 ";
         return s + "SET ScratchLong 1;";
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = RunScript(c.script);
    EXPECT_EQ(r.rc, -2);
    EXPECT_NE(r.out.find("nested more than 200 deep"), std::string::npos) << r.out.substr(0, 200);
  }
  // Nesting within the bound works; a long ELSE IF chain does not nest at all.
  EXPECT_EQ(RunScript("SET ScratchLong " + std::string(60, '(') + "1" + std::string(60, ')') + ";").st.lScratchLong, 1);
  // The chain has 1000 links, five times the bound. With Status 900 the link for 900 runs; with
  // 5000 no link matches and the closing ELSE sets -1.
  std::string chain = "SET Status 900;";
  for (int i = 0; i < 1000; ++i) chain += "IF (Status == " + std::to_string(i) + ") SET ScratchLong " + std::to_string(i) + "; ELSE ";
  chain += "SET ScratchLong (0-1);";
  EXPECT_EQ(RunScript(chain).st.lScratchLong, 900);
  // The first 15 characters are exactly "SET Status 900;", so the replacement changes the value
  // and leaves the chain as it is.
  chain.replace(0, 15, "SET Status 5000;");
  EXPECT_EQ(RunScript(chain).st.lScratchLong, -1);
}

// Results are kept to 32 bits and read as signed: 65536 * 65536 is 2 to the 32nd and leaves 0, and
// 4294967301 leaves 5. Shift counts use their low five bits, so 33 shifts by 1 and -1 by 31.
// Division rounds toward zero, which makes -7 / 2 equal -3 and -7 % 3 equal -1. For precedence, 6
// & 3 | 8 is 2 | 8 = 10.
TEST(Script, ArithmeticWrapsInThirtyTwoBits) {
  struct Case {
    std::string expr;
    int32_t value;
  } cases[] = {
      {"2147483647 + 1", INT32_MIN},
      {"0 - 2147483647 - 2", INT32_MAX},
      {"65536 * 65536 + 3", 3},
      {"4294967301", 5},
      {"99999999999999999999", static_cast<int32_t>(1661992959u)},
      {"1 << 33", 2},
      {"1 << (0-1)", INT32_MIN},
      {"(0-16) >> 2", -4},
      {"(0-7) / 2", -3},
      {"(0-7) % 3", -1},
      {"5 > 3 == 1", 1},
      {"6 & 3 | 8", 10},
      {"2 && 0 || 3", 1},
  };
  for (const auto& c : cases) {
    const Outcome r = RunScript("SET ScratchLong (" + c.expr + ");");
    EXPECT_EQ(r.rc, 0) << c.expr << r.out;
    EXPECT_EQ(r.st.lScratchLong, c.value) << c.expr;
  }
}


// Each comparison with its left side one below, equal to and one above its right side, also
// at the ends of the 32-bit range: random expressions almost never compare equal values.
TEST(Script, EachComparisonAtItsBoundary) {
  const struct {
    const char* op;
    int below, equal, above;  // the IF's branch taken: 1 the first, 0 the ELSE
  } ops[] = {
      {"<", 1, 0, 0}, {"<=", 1, 1, 0}, {">", 0, 0, 1}, {">=", 0, 1, 1}, {"==", 0, 1, 0}, {"!=", 1, 0, 1},
  };
  // Each right side, written as a script writes it (a negative number in parentheses), and
  // the numbers one below and one above it.
  const struct {
    const char* right;
    const char* below;
    const char* above;
  } values[] = {
      {"0", "(0-1)", "1"},
      {"100", "99", "101"},
      {"(0-100)", "(0-101)", "(0-99)"},
      {"2147483646", "2147483645", "2147483647"},
      {"(0-2147483647)", "(0-2147483647-1)", "(0-2147483646)"},
  };
  for (const auto& o : ops) {
    for (const auto& v : values) {
      const std::pair<const char*, int> lefts[] = {{v.below, o.below}, {v.right, o.equal}, {v.above, o.above}};
      for (const auto& [left, taken] : lefts) {
        // The left side goes through ScratchLong, so the comparison sees a variable against a
        // literal or an expression. For <= and 100 the left sides 99, 100 and 101 must give Status
        // 1, 1 and 2.
        const std::string script = std::string("SET ScratchLong (") + left + "); IF (ScratchLong " + o.op + " " +
                                   v.right + ") SET Status 1; ELSE SET Status 2;";
        const Outcome r = RunScript(script);
        EXPECT_EQ(r.rc, 0) << script << r.out;
        // The ELSE sets 2 and not 0, so a run in which neither branch was taken fails as well.
        EXPECT_EQ(r.st.lStatus, taken ? 1 : 2) << script;
      }
    }
  }
}
// The six are the two quotes, the backslash, b, n and t. A backslash before another letter, or at
// the end, stays. A replaced character is not looked at again: two backslashes and an n become a
// backslash and an n, not a line break.
TEST(Script, UnescapeReplacesItsSixEscapesInPlace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\\\"b\\'c", "a\"b'c"}, {"\\\\n", "\\n"},      {"x\\by\\nz\\t", "x\by\nz\t"},
      {"\\q\\", "\\q\\"},       {"", ""},              {"\\\\\\\\", "\\\\"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    TSCRIPT_unescape(s.data());
    // Compared as C strings, because the std::string keeps its old length when the text in it gets
    // shorter.
    EXPECT_STREQ(s.c_str(), c.out) << c.in;
  }
  // Null must be accepted; the check is that the call returns.
  TSCRIPT_unescape(nullptr);
}

}  // namespace
