// The RULE command language as one table of command texts: the record each fills, or the
// reply it is refused with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tanalyze/rule_command.h"
#include "tsl/bytes.h"

namespace {

// Feeds rule commands to TANALYZE_ParseRuleText and compares each outcome, flattened to one
// string, with the string its table row expects. A return of 0 sends the filled record through
// Describe, and a return of 1 sends the status reply through ReplyText behind a "! " mark, so one
// column holds accepted and refused commands alike. Because whole strings are compared, a field
// that is set unexpectedly fails a case just as a missing one does. After the table, direct calls
// test the length limits, the empty and null inputs and the final byte of a full reply.
std::string ReplyText(const TANALYZE_REPLY& r) {
  // A status reply is 12 bytes of header and 128 bytes of text, 140 in all. Any other type or size
  // yields a marker that no row expects, so a malformed reply shows up as a mismatch.
  if (r.type != TMSG_TYPE_STATUS || r.data.size() != 140) return "<no status>";
  return std::string(reinterpret_cast<const char*>(r.data.data() + 12), strnlen(reinterpret_cast<const char*>(r.data.data() + 12), 128));
}
// The code is the 32-bit value at offset 4. A reply too short to hold it gives 0, which fails the
// later comparison with -1.
int32_t ReplyCode(const TANALYZE_REPLY& r) { return r.data.size() >= 8 ? tsl::Load32(r.data.data(), 4) : 0; }

// The brackets make leading blanks and empty texts visible in a comparison.
std::string Opt(const std::optional<std::string>& v) { return v ? "[" + *v + "]" : "-"; }

// The record as one line: kind, names, set texts and flags.
std::string Describe(const TRULECMD& c) {
  // The rule name is printed even when empty, so commands that name no rule read "rule []".
  std::string s = "kind " + std::to_string(c.kind) + " rule [" + c.ruleName + "]";
  if (!c.secondName.empty()) s += " second [" + c.secondName + "]";
  // The order here fixes the order of the expected strings, whatever order the command used.
  // Moving an entry breaks rows that set several texts. The table holds pointers, so the texts are
  // not copied.
  const std::pair<const char*, const std::optional<std::string>*> texts[] = {
      {"enttype", &c.entType},   {"description", &c.description}, {"collection", &c.collection},
      {"where", &c.where},       {"perform", &c.perform},         {"condition", &c.condition},
      {"eventid", &c.eventId},   {"message", &c.message},         {"data", &c.data}};
  // A text that is set but empty is still printed: message='' gives "message []", while a command
  // without the clause prints nothing for it.
  for (const auto& [name, v] : texts)
    if (*v) s += std::string(" ") + name + " " + Opt(*v);
  if (!c.declarations.empty()) s += " declare [" + c.declarations + "]";
  // Three states: 1 for ACTIVE, -1 for INACTIVE, and 0, left out of the line, when the command has
  // neither.
  if (c.active != 0) s += " active " + std::to_string(c.active);
  if (c.noDeclare != 0) s += " nodeclare";
  // Three states again: 1 or TRUE gives 1, 0 or FALSE gives -1, and an absent flag stays 0 and is
  // not printed.
  if (c.stdRule != 0) s += " stdrule " + std::to_string(c.stdRule);
  return s;
}

// The caller passes the command as the reply quotes it, already shortened to its first 31
// characters if it is longer.
std::string Unknown(const std::string& quoted) {
  // The fixed wording takes 115 characters, so a quoted command of 12, such as "list  rules;",
  // just fits the 127. Each further character pushes one off the end of the command list: "crete
  // rule R1;" has 14 and loses the last two.
  return ("Unknown cmd '" + quoted +
         "'! Valid cmds are:(command RULE)\n\tCREATE, ALTER, DELETE, COPY, RENAME,\n\t APPLY, REMOVE, LIST, DESCRIBE")
      .substr(0, 127);  // the status record's text field
}

struct Case {
  const char* text;
  std::string expected;  // the record, or "! " and the reply text
};

TEST(RuleCommand, ParsesTheLanguage) {
  const std::string incomplete = "! Syntax Error: Incomplete request!";
  const std::string longName(2047, 'n');
  // "Near" quotes the input left where parsing stopped: in "declare 1a=5;" the 1 is already
  // consumed, so the reply shows 'a=5;'. Accepted texts are normalised: WHERE keeps its leading
  // blanks but shrinks later runs to one, PERFORM and CONDITION drop the leading ones, and the
  // number -2.50 becomes -2.5. A repeated clause replaces the earlier one.
  const Case cases[] = {
      // The appended ";", and none when blanks follow the last one.
      {"delete rule R1", "kind 3 rule [R1]"},
      {"list rules; ", "kind 11 rule []"},
      {"LIST RULES;", "kind 11 rule []"},
      {"list rules all;", "kind 11 rule []"},
      {"  list rules ;", "kind 11 rule []"},
      {"list  rules;", "! " + Unknown("list  rules;")},
      {"list rules entity = Q.A.E;", "kind 12 rule [] second [Q.A.E]"},
      {"list rule R1;", "kind 17 rule [R1]"},
      {"list rule rule = NOSUCH;", "kind 17 rule [NOSUCH]"},
      {"list rule RULE;", "kind 17 rule [RULE]"},
      {"list parms rule = R1;", "kind 13 rule [R1]"},
      {"list parms rule = R1 entity = Q.A.ORA1;", "kind 14 rule [R1] second [Q.A.ORA1]"},
      {"list parms entity=ORA1;", "kind 15 rule [] second [ORA1]"},
      // Clause texts.
      {"create rule R;where a ;perform x;", "! Syntax Error: Near 'perform x;'."},
      {"create rule R;where a = b ;", incomplete},
      {"create rule R;where  a  =   b;", "kind 1 rule [R] where [  a = b]"},
      {"create rule R;perform every   30 sec;", "kind 1 rule [R] perform [every 30 sec]"},
      {"create rule R;where x;where y;", "kind 1 rule [R] where [ y]"},
      {"create rule R;WHEREX;", "kind 1 rule [R] where [X]"},
      {"create rule R;WHERE;x;", "kind 1 rule [R] where [;x]"},
      {"create rule R;WHERE ;", "kind 1 rule [R] where [ ]"},
      {"create rule R;where (a+1)*2/3 > b;", "kind 1 rule [R] where [ (a+1)*2/3 > b]"},
      {"create rule R;condition   SET IF TRUE 3 OF 5;", "kind 1 rule [R] condition [SET IF TRUE 3 OF 5]"},
      {"create rule R;condition (x);", "! Syntax Error: Near 'x);'."},
      // A "," only inside a double-quoted string and inside the list of an IN.
      {"create rule R;where VALUE in (1, 2 ,3);", "kind 1 rule [R] where [ VALUE in (1, 2 ,3)]"},
      {"create rule R;where VALUE NOT IN(1,2) AND \"a, b\".VALUE > 0;",
       "kind 1 rule [R] where [ VALUE NOT IN(1,2) AND \"a, b\".VALUE > 0]"},
      {"create rule R;where NOTE = \"x,y\";", "kind 1 rule [R] where [ NOTE = \"x,y\"]"},
      {"create rule R;where f(1, 2);", "! Syntax Error: Near ' 2);'."},
      {"create rule R;where PIN (1, 2);", "! Syntax Error: Near ' 2);'."},
      {"create rule R;where a IN (1) , 2;", "! Syntax Error: Near ' 2;'."},
      // Statement heads and unknown commands.
      {"delete rule R1;x;", "! Syntax Error: Near ';'."},
      {"crete rule R1;", "! " + Unknown("crete rule R1;")},
      {"create rule ;", "! " + Unknown("create rule ;")},
      {"describe rule R1;", "! " + Unknown("describe rule R1;")},
      {"create  rule R1;", "! " + Unknown("create  rule R1;")},
      {"this command is not one of the language at all;", "! " + Unknown("this command is not one of the ")},
      {"copy rule A TOX;", "kind 7 rule [A] second [X]"},
      {"copy rule A to TOX;", "kind 7 rule [A] second [TOX]"},
      {"copy rule A B;", "kind 7 rule [A] second [B]"},
      {"copy rule TO TO;", "! " + Unknown("copy rule TO TO;")},
      {"rename rule Old-1.x to New_2;", "kind 8 rule [Old-1.x] second [New_2]"},
      {"apply rule R to Q.A.E;", "kind 9 rule [R] second [Q.A.E]"},
      {"apply rule R from 7Q.A=\"b\"!<>;", "kind 9 rule [R] second [7Q.A=\"b\"!<>]"},
      {"apply rule R to Q.A.E;inactive;declare p=1;", "kind 9 rule [R] second [Q.A.E] declare [p = 1 ; ] active -1"},
      {"apply rule R to Q.A.E;stdrule=1;", "! Syntax Error: Near 'tdrule=1;'."},
      {"apply rule R to Q.A.E;where x;", "! Syntax Error: Near 'here x;'."},
      {"apply rule R to Q.A. E;", "! " + Unknown("apply rule R to Q.A. E;")},
      {"remove rule R from ORA1;", "kind 10 rule [R] second [ORA1]"},
      // Strings in three quotings with their escapes.
      {"create rule R;message='a\\101b';", "kind 1 rule [R] message [aAb]"},
      {"create rule R;msg=\"x\\ty\\x41\\X4142\\?\\'\\\"\\\\\";", "kind 1 rule [R] message [x\ty\x41\x42?'\"\\]"},
      {"create rule R;message='a\\qb';", "! Syntax Error: Near 'b';'."},
      {"create rule R;message={a{b};", "! Syntax Error: Near 'b};'."},
      {"create rule R;message='';", "kind 1 rule [R] message []"},
      {"create rule R;message={};", "kind 1 rule [R] message []"},
      {"create rule R;data={say \"hi\" 'there'; a=b};", "kind 1 rule [R] data [say \"hi\" 'there'; a=b]"},
      {"create rule R;description='cut\\0here';", "kind 1 rule [R] description [cut]"},
      {"create rule R;message='open;", incomplete},
      // Declarations.
      {"create rule R;DECLARE p1 = 10, p2='abc', p3={x y}, p5=-2.50;",
       "kind 1 rule [R] declare [p1 = 10 ; p2 = \"abc\" ; p3 = x y ; p5 = -2.5 ; ]"},
      {"create rule R;declare a=.5;", "kind 1 rule [R] declare [a = 0.5 ; ]"},
      {"create rule R;declare a=+5;", "kind 1 rule [R] declare [a = 5 ; ]"},
      {"create rule R;declare a=x;", "kind 1 rule [R] declare [a = x ; ]"},
      {"create rule R;declare a=1e5;", "! Syntax Error: Near '5;'."},
      {"create rule R;declare 1a=5;", "! Syntax Error: Near 'a=5;'."},
      {"create rule R;declare a=1;declare b=2;", "kind 1 rule [R] declare [b = 2 ; ]"},
      {"create rule R;declare p={a;b};", "kind 1 rule [R] declare [p = {a;b} ; ]"},
      {"create rule R;declare p='x=y';", "kind 1 rule [R] declare [p = {\"x=y\"} ; ]"},
      {"create rule R;declare p={a\"b};", "! Syntax Error: Near ';'."},
      {"create rule R;declare p='a}b;c';", "kind 1 rule [R] declare [p = {\"a}b;c\"} ; ]"},
      // Flags.
      {"create rule R;stdrule=2;", "! Syntax Error: Near ';'."},
      {"create rule R;stdrule = true ;", "kind 1 rule [R] stdrule 1"},
      {"create rule R;StdRule=1;", "kind 1 rule [R] stdrule 1"},
      {"create rule R;STDRULE=FALSE;active;", "kind 1 rule [R] active 1 stdrule -1"},
      {"create rule R;stdrule=0;inactive;nodeclare;", "kind 1 rule [R] active -1 nodeclare stdrule -1"},
      {"create rule R1;enttype=ORACLE;description='d';declare P={10};collection C1;where ALL;perform every 5 min;"
       "condition X < P;eventid E1;message='m';StdRule=0;",
       "kind 1 rule [R1] enttype [ORACLE] description [d] collection [C1] where [ ALL] perform [every 5 min] "
       "condition [X < P] eventid [E1] message [m] declare [P = 10 ; ] stdrule -1"},
      // What does not fit is refused, never cut.
      {"create rule R;enttype=ABCDEFGHIJKLMNO;", "kind 1 rule [R] enttype [ABCDEFGHIJKLMNO]"},
      {"create rule R;enttype=ABCDEFGHIJKLMNOP;", "! Syntax Error: Near ';'."},
      {"\tcreate rule R;\n  where\tx;", "kind 1 rule [R] where [\tx]"},
      {"create rule R;\n\twhere a ;perform x;", "! Syntax Error: Near 'here a ;perform x;'."},
  };
  for (const Case& c : cases) {
    // Both objects are new for each row, so nothing a previous command set can show up in this
    // one's line.
    TRULECMD cmd;
    TANALYZE_REPLY error;
    const int rc = TANALYZE_ParseRuleText(c.text, &cmd, &error);
    // The reply is read only when the return code is 1. Any code other than 0 and 1 becomes
    // "<empty>", which no row expects.
    const std::string got = rc == 0 ? Describe(cmd) : rc == 1 ? "! " + ReplyText(error) : "<empty>";
    EXPECT_EQ(got, c.expected) << c.text;
    if (rc == 1) {
      EXPECT_EQ(ReplyCode(error), -1) << c.text;
    }
  }

  // Names, strings and clause texts of 2,047 characters, and one more.
  TRULECMD cmd;
  // From here one record and one reply serve all the calls, so a check on either must directly
  // follow the call it belongs to.
  TANALYZE_REPLY error;
  EXPECT_EQ(TANALYZE_ParseRuleText(("delete rule " + longName + ";").c_str(), &cmd, &error), 0);
  EXPECT_EQ(cmd.ruleName, longName);
  // An overlong name is refused as an unknown command, whereas an overlong string or clause text
  // is a syntax error.
  EXPECT_EQ(TANALYZE_ParseRuleText(("delete rule " + longName + "n;").c_str(), &cmd, &error), 1);
  EXPECT_EQ(ReplyText(error).substr(0, 13), "Unknown cmd '");
  EXPECT_EQ(TANALYZE_ParseRuleText(("create rule R;message='" + std::string(2048, 'm') + "';").c_str(), &cmd, &error), 1);
  EXPECT_EQ(ReplyText(error).substr(0, 20), "Syntax Error: Near '");
  // The blank after WHERE belongs to the text: 1 + 2046 makes the 2,047 that still fit, and one
  // more w is refused below.
  EXPECT_EQ(TANALYZE_ParseRuleText(("create rule R;where " + std::string(2046, 'w') + ";").c_str(), &cmd, &error), 0);
  EXPECT_EQ(cmd.where->size(), 2047u);
  EXPECT_EQ(TANALYZE_ParseRuleText(("create rule R;where " + std::string(2047, 'w') + ";").c_str(), &cmd, &error), 1);

  // The empty text has no reply; the unknown-command reply fits its 127-character field.
  EXPECT_EQ(TANALYZE_ParseRuleText("", &cmd, &error), -1);
  // A null pointer is answered like the empty text.
  EXPECT_EQ(TANALYZE_ParseRuleText(nullptr, &cmd, &error), -1);
  ASSERT_EQ(TANALYZE_ParseRuleText("abcdefghijklmnopqrstuvwxyz0123456789;", &cmd, &error), 1);
  // Of the 37 characters sent, the reply quotes 31. With the fixed 115 that makes 146, cut to 127.
  EXPECT_EQ(ReplyText(error), Unknown("abcdefghijklmnopqrstuvwxyz01234"));
  // The text field covers bytes 12 to 139. A full 127 characters end at byte 138, which leaves the
  // last byte for the terminating zero.
  EXPECT_EQ(error.data[139], 0);
}

}  // namespace
