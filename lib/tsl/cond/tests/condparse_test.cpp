/*
 * Feeds condition-list text to the parser and checks both outcomes. Bad text must give a null list
 * and two status entries, while good text must give a list that prints in a settled form and, in
 * some tests, holds the expected values. The status entries are state shared by all these calls,
 * so the fixture resets them around each test, and tests that examine them reset them again first.
 * Conditions flattens a parsed list for the value checks, and the test that parsed a list also
 * destroys it.
 */
#include "tsl/cond/condparse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cond_values.h"
#include "tsl/cond/condlist.h"
#include "tsl/locks.h"
#include "tsl/status.h"

using namespace condtest;

namespace {

class CondParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
  }
  void TearDown() override { TSL_ResetStatus(1); }
};

// Walks the expressions in list order and the conditions within each, so the grouping into
// expressions is lost. The structs are copied by value; the callers read them before destroying
// the list, which keeps any pointer inside a copy usable.
std::vector<TCOND> Conditions(TCONDLIST* list) {
  std::vector<TCOND> out;
  TLISTITER* it = TCONDLIST_constBegin(list);
  TLISTITER* end = TCONDLIST_constEnd(list);
  for (; !it->equals(it, end); it->next(it)) {
    auto* expr = static_cast<TCONDEXPR*>(it->get(it));
    TLISTITER* ci = TCONDEXPR_constBegin(expr);
    TLISTITER* ce = TCONDEXPR_constEnd(expr);
    for (; !ci->equals(ci, ce); ci->next(ci)) out.push_back(*static_cast<TCOND*>(ci->get(ci)));
    // Each expression gets its own pair of iterators, released here before the outer iterator
    // moves on.
    ci->destroy(ci);
    ce->destroy(ce);
  }
  it->destroy(it);
  end->destroy(end);
  return out;
}

// Every error text of the grammar. The parser's entry lies under the one of
// TCONDLIST_fromString; status texts hold 127 characters.
TEST_F(CondParseTest, ErrorTexts) {
  const std::string longName(65, 'n');
  // The lengths pick different failures. 2049 characters are refused as too long a string, with
  // the first 2048 quoted in the message. 2048 characters pass that check and are then refused as
  // a condition value, as are 300.
  const std::string s2048(2048, 's'), s2049(2049, 's'), s300(300, 's');
  struct Case {
    std::string text;
    long location;
    std::string message;
  };
  const std::string syn = "Condition list syntax error: ";
  const std::string sem = "Condition list semantic error: ";
  const std::vector<Case> cases = {
      {" ", 27251000, syn + "Missing O_LBRACKET"},
      {"x", 27251000, syn + "Missing O_LBRACKET"},
      {"[1]", 27251000, syn + "Missing O_LETTER"},
      {"[a", 27251000, syn + "Unexpected input"},
      {"[a-]", 27251000, syn + "Unexpected O_MINUS"},
      {"[a.]", 27251000, syn + "Unexpected '.'"},
      {"[a ]", 27251000, syn + "Unexpected ' '"},
      {"[a\\]", 27251000, syn + "Unexpected input"},
      {"[a]x", 27251000, syn + "Missing O_LBRACE"},
      {"[a]{x}", 27251000, syn + "Unexpected O_LETTER"},
      {"[a]{}", 27251000, syn + "Unexpected O_RBRACE"},
      {"[a]{in}", 27251000, syn + "Unexpected O_LETTER"},
      {"[a]{int", 27251000, syn + "Missing O_RBRACE"},
      {"[a]{integer}", 27251000, syn + "Missing O_RBRACE"},
      {"[a]{int}x[1]", 27251000, syn + "Unexpected O_LETTER"},
      {"[a]{int}![1]", 27251000, syn + "Unexpected '!'"},
      {"[a]{int}&[1]", 27251000, syn + "Unexpected '&'"},
      {"[a]{int}=1", 27251000, syn + "Missing O_LBRACKET"},
      {"[a]{int}=[]", 27251000, syn + "Unexpected O_RBRACKET"},
      {"[a]{int}=[x]", 27251000, syn + "Unexpected O_LETTER"},
      {"[a]{int}=[-x]", 27251000, syn + "Missing O_DIGIT"},
      {"[a]{int}=[+]", 27251000, syn + "Missing O_DIGIT"},
      {"[a]{int}=[1x]", 27251000, syn + "Unexpected O_LETTER"},
      {"[a]{int}=[1.5]", 27251000, syn + "Unexpected '.'"},
      {"[a]{int}=[1..]", 27251000, syn + "Unexpected O_RBRACKET"},
      {"[a]{int}=[1..2..3]", 27251000, syn + "Unexpected '.'"},
      {"[a]{int}=[1", 27251000, syn + "Unexpected input"},
      {"[a]{string}=[\"a b\"]", 27251000, syn + "Unexpected ' '"},
      {"[a]{string}=[\"a[\"]", 27251000, syn + "Unexpected O_LBRACKET"},
      {"[a]{string}=[\"a}\"]", 27251000, syn + "Unexpected O_RBRACE"},
      {"[a]{string}=[\"a'\"]", 27251000, syn + "Unexpected '''"},
      {"[a]{string}=[\"a\tb\"]", 27251000, syn + "Unexpected input"},
      {"[a]{string}=[\"caf\xc3\xa9\"]", 27251000, syn + "Unexpected input"},
      {"[a]{string}=[\"abc", 27251000, syn + "Unexpected input"},
      {"[a]{int}=[@p\"@]", 27251000, syn + "Unexpected O_DBLQUOTE"},
      {"[t]{time}=[<Mo,1>]", 27251000, syn + "Unexpected O_LETTER"},
      {"[t]{time}=[<1,1>]", 27251000, syn + "Unexpected O_DIGIT"},
      {"[t]{time}=[<Mon1>]", 27251000, syn + "Missing O_COMMA"},
      {"[t]{time}=[<Monday,1>]", 27251000, syn + "Missing O_COMMA"},
      {"[t]{time}=[<Mon,x>]", 27251000, syn + "Missing O_DIGIT"},
      {"[t]{time}=[<Mon,-1>]", 27251000, syn + "Missing O_DIGIT"},
      {"[t]{time}=[<Mon,1]", 27251000, syn + "Unexpected O_RBRACKET"},
      {"[a]{int}=[1];", 27251000, syn + "Missing O_LBRACKET"},
      {"[a]{int}=[1]&", 27251000, syn + "Missing O_LBRACKET"},
      {"[a]{int}=[1]&&[b]{int}=[2]", 27251000, syn + "Missing O_LBRACKET"},
      {"[a]{int}in[1]", 27252000, sem + "IN_RANGE op given on non-range values for variable a."},
      {"[a]{string}=[5]", 27252000, sem + "Variable (a) and value types do not match."},
      {"[a]{time}=[\"x\"..\"y\"]", 27252000, sem + "Variable (a) and value types do not match."},
      {"[a]{int}=[1..\"x\"]", 27252000, sem + "Types of range values do not match."},
      {"[a]{int}=[1..\"x\"", 27252000, sem + "Types of range values do not match."},
      {"[a]{int}=[2147483648]", 27252000, sem + "Number out of range: 2147483648"},
      {"[a]{int}=[-2147483649]", 27252000, sem + "Number out of range: -2147483649"},
      {"[" + longName + "]{int}=[1]", 27252000,
       sem + "Could not create condition for name=" + longName + ", type=1, op=1."},
      {"[a]{string}=[\"" + s2049 + "\"]", 27252000,
       sem + "To many characters in string starting with \"" + s2048 + "\"."},
      {"[a]{int}=[" + std::string(2049, '1') + "]", 27252000,
       sem + "To many characters in string starting with \"" + std::string(2048, '1') + "\"."},
      {"[a]{string}=[\"" + s2048 + "\"]", 27252000, sem + "Condition value is too long: " + s2048},
      {"[a]{string}=[\"" + s300 + "\"]", 27252000, sem + "Condition value is too long: " + s300},
  };
  // The table mixes two kinds of failure: location 27251000 goes with the syntax prefix and
  // 27252000 with the semantic one. "[a]{int}=[1..\"x\"" belongs to the second kind although its
  // bracket is never closed, so the range types are compared before the closing bracket is looked
  // for.
  for (const Case& c : cases) {
    // Some inputs run to over 2000 characters, so the trace shows just the beginning.
    SCOPED_TRACE(c.text.substr(0, 80));
    // Without this reset, entries of the previous case could stand in for ones this parse failed
    // to add.
    TSL_ResetStatus(0);
    EXPECT_EQ(TCONDLIST_fromString(c.text.c_str()), nullptr);
    const std::vector<TSL_STATUS> entries = tsl::StatusEntries();
    // This has to be an ASSERT, because the lines below index the first two entries.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_STREQ(entries[0].text, "Could not parse string representation of condition list.");
    EXPECT_EQ(entries[0].location, 27102100);
    // The table holds full messages, so the expected text is cut to what an entry can hold. For a
    // value that is too long, the two prefixes take 31 + 29 = 60 characters, which leaves 67 of
    // the value, so the 300 and 2048 character cases expect the same text.
    EXPECT_EQ(entries[1].text, c.message.substr(0, 127));
    EXPECT_EQ(entries[1].location, c.location);
    EXPECT_EQ(entries[1].rc, -1);
  }
}

// Parsing and printing again shows what is normalised: type names, operators and weekdays lose
// their original case, "+5" becomes 5 and "007" becomes 7, while variable names stay as written.
// Text after a complete condition is dropped, as in "[a]{int}=[1]x", but ErrorTexts shows that a
// trailing ';' or '&' demands another condition.
TEST_F(CondParseTest, AcceptedTexts) {
  struct Case {
    const char* text;
    const char* printed;  // how the parsed list prints
  };
  const Case cases[] = {
      {"[a]{INT}IN[1..5]", "[a]{int}in[1..5]"},
      {"[a]{int}=[1..5]", "[a]{int}=[1..5]"},
      {"[a]{int}>=[-5]", "[a]{int}>=[-5]"},
      {"[a]{int}>=[+5]", "[a]{int}>=[5]"},
      {"[a]{int}<[007]", "[a]{int}<[7]"},
      {"[a]{int}=[-2147483648]", "[a]{int}=[-2147483648]"},
      {"[a]{int}=[1] and whatever follows", "[a]{int}=[1]"},
      {"[a]{int}=[1]x", "[a]{int}=[1]"},
      {"[t]{time}in[<mon,480>..<FRI,1020>]", "[t]{time}in[<Mon,480>..<Fri,1020>]"},
      {"[t]{time}=[<weekdays,0>]", "[t]{time}=[<Weekdays,0>]"},
      {"[s]{string}in[\"a\"..\"b;&.\"]", "[s]{string}in[\"a\"..\"b;&.\"]"},
      {"[s]{string}!=[\"\"]", "[s]{string}!=[\"\"]"},
      {"[wday]{int}in[@FROM@..@TO@]&[min]{int}in[0..@END@]", "[wday]{int}in[@FROM@..@TO@]&[min]{int}in[0..@END@]"},
      {"[A_1]{Time}<=[<Sun,0>];[b]{int}>[2]&[c]{int}<[3]", "[A_1]{time}<=[<Sun,0>];[b]{int}>[2]&[c]{int}<[3]"},
  };
  for (const Case& c : cases) {
    TCONDLIST* list = TCONDLIST_fromString(c.text);
    ASSERT_NE(list, nullptr) << c.text << ": " << LastText();
    EXPECT_EQ(Take(TCONDLIST_toString(list)), c.printed);
    TCONDLIST_destroy(list);
  }

  // The printed form can't show how weekdays are stored, so the fields are read directly: "mon"
  // becomes 1 and "FRI" becomes 5, with minutes 480 and 1020 unchanged.
  TCONDLIST* list = TCONDLIST_fromString("[t]{time}in[<mon,480>..<FRI,1020>]");
  const std::vector<TCOND> conds = Conditions(list);
  ASSERT_EQ(conds.size(), 1u);
  EXPECT_EQ(conds[0].value.form, TCOND_FORM_RANGE);
  EXPECT_EQ(conds[0].value.start.data.time.weekday.number, 1);
  EXPECT_EQ(conds[0].value.start.data.time.minute.number, 480);
  EXPECT_EQ(conds[0].value.end.data.time.weekday.number, 5);
  EXPECT_EQ(conds[0].value.end.data.time.minute.number, 1020);
  TCONDLIST_destroy(list);

  // Empty text is a valid list without conditions, unlike the single space in ErrorTexts, which is
  // a syntax error.
  list = TCONDLIST_fromString("");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(Conditions(list).empty());
  TCONDLIST_destroy(list);
}

TEST_F(CondParseTest, ParameterValuesParseAsParameters) {
  TCONDLIST* list = TCONDLIST_fromString("[a]{string}=[@WHO@]");
  ASSERT_NE(list, nullptr);
  const std::vector<TCOND> conds = Conditions(list);
  ASSERT_EQ(conds.size(), 1u);
  // The value keeps its parameter kind even though the variable is declared as a string, and the
  // stored name has lost its @ signs.
  EXPECT_EQ(conds[0].value.start.kind, TCOND_KIND_PARM);
  EXPECT_STREQ(conds[0].value.start.data.text, "WHO");
  TCONDLIST_destroy(list);
}

// Failed parses give nothing back to a shared pool: each parse starts from a full one.
TEST_F(CondParseTest, FailedParsesDoNotUseUpTheValuePool) {
  // These are 300 failed parses in all. The first text breaks off inside the second string of a
  // range and the second fails on mismatched range types, so both a syntax and a semantic failure
  // occur after a value has already been read.
  for (int i = 0; i < 150; ++i) {
    EXPECT_EQ(TCONDLIST_parse("[abc]{string}in[\"x\"..\"y"), nullptr);
    EXPECT_EQ(TCONDLIST_parse("[a]{int}=[1..\"x\"]"), nullptr);
  }
  // Drops the entries of the failed parses, so that the count of 0 below speaks for the last parse
  // alone.
  TSL_ResetStatus(0);
  // Three conditions with four values (1, 5, "x" and 2) make this parse need several values, not
  // just one.
  TCONDLIST* list = TCONDLIST_parse("[a]{int}=[1..5]&[b]{string}=[\"x\"];[c]{int}=[2]");
  ASSERT_NE(list, nullptr) << LastText();
  EXPECT_EQ(TSL_GetStatusCount(), 0);
  TCONDLIST_destroy(list);
}

}  // namespace
