/*
 * Tests conditions, expressions and lists of expressions: how they print, which are refused, how
 * they are evaluated and whether printed text parses back. Conditions within an expression are
 * joined by & and must all hold; expressions are joined by ; and one that holds is enough. Adding
 * to an expression or a list makes a copy, so the tests destroy their own object right after
 * adding it. The last test compares random lists with their parsed text, field by field.
 */
#include "tsl/cond/condlist.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "cond_values.h"
#include "tsl/locks.h"
#include "tsl/status.h"

using namespace condtest;

namespace {

// Tests read the last status text, so each one starts with the status reset.
class CondListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
  }
  void TearDown() override { TSL_ResetStatus(1); }
};

// A refusal comes back as text with its reason, so a table row that fails shows why in the
// comparison.
std::string CondText(const char* name, long type, long op, const TCONDVALUEREC& rec) {
  TCOND* c = TCOND_create(name, type, op, &rec);
  if (!c) return "<refused: " + LastText() + ">";
  std::string s = Take(TCOND_toString(c));
  TCOND_destroy(c);
  return s;
}

TEST_F(CondListTest, ConditionTexts) {
  struct Case {
    const char* name;
    long type, op;
    TCONDVALUEREC rec;
    const char* text;
  };
  // Weekdays print by name, with 1 as Mon, 5 as Fri and 7 as Everyday. Strings are quoted, even
  // empty ones, and parameters stand between @ signs. The last row shows that a range is also
  // accepted with an operator other than in, and that separators inside quotes do not matter.
  const Case cases[] = {
      {"count", TCOND_TYPE_INT, TCOND_OP_GE, Single(Num(-5)), "[count]{int}>=[-5]"},
      {"n", TCOND_TYPE_INT, TCOND_OP_NE, Single(Num(INT_MIN)), "[n]{int}!=[-2147483648]"},
      {"state", TCOND_TYPE_STRING, TCOND_OP_EQ, Single(Text("reset")), "[state]{string}=[\"reset\"]"},
      {"s", TCOND_TYPE_STRING, TCOND_OP_LT, Single(Text("")), "[s]{string}<[\"\"]"},
      {"TIME", TCOND_TYPE_TIME, TCOND_OP_IN, Range(Time(1, 480), Time(5, 1020)),
       "[TIME]{time}in[<Mon,480>..<Fri,1020>]"},
      {"t", TCOND_TYPE_TIME, TCOND_OP_LE, Single(Time(7, 0)), "[t]{time}<=[<Everyday,0>]"},
      {"wday", TCOND_TYPE_INT, TCOND_OP_IN, Range(Parm("FROM"), Num(5)), "[wday]{int}in[@FROM@..5]"},
      {"a_1", TCOND_TYPE_STRING, TCOND_OP_GT, Range(Text("a;&.<"), Text("z")),
       "[a_1]{string}>[\"a;&.<\"..\"z\"]"},
  };
  for (const Case& c : cases) EXPECT_EQ(CondText(c.name, c.type, c.op, c.rec), c.text);
}

// Only conditions whose text reads back are made: the parser and the printer agree.
TEST_F(CondListTest, ConditionsThatCannotBeWrittenAreRefused) {
  TCONDVALUE withParmDay = Time(1, 0);
  withParmDay.data.time.weekdayIsParm = 1;
  std::strcpy(withParmDay.data.time.weekday.parm, "@D@");
  struct Case {
    const char* name;
    long type, op;
    TCONDVALUEREC rec;
    const char* why;
  };
  // Types are given as numbers: 1 is int, 2 string and 3 time. Operator 7 is the range operator
  // and needs a range; type 4 and operator 8 are the first values past the known ones.
  const Case cases[] = {
      {"1a", 1, 1, Single(Num(1)), "Condition name is not a letter followed by letters, digits or underscores: 1a"},
      {"a b", 1, 1, Single(Num(1)), "Condition name is not a letter followed by letters, digits or underscores: a b"},
      {"", 1, 1, Single(Num(1)), "Condition name is not a letter followed by letters, digits or underscores: "},
      {"s", 2, 1, Single(Text("a b")), "Condition value cannot be written in a condition text: a b"},
      {"s", 2, 1, Single(Text("say \"hi\"")), "Condition value cannot be written in a condition text: say \"hi\""},
      {"s", 2, 1, Single(Text("x]")), "Condition value cannot be written in a condition text: x]"},
      {"s", 2, 1, Single(Text("caf\xc3\xa9")), "Condition value cannot be written in a condition text: caf\xc3\xa9"},
      {"p", 1, 1, Single(Parm("a@b")), "Condition value cannot be written in a condition text: a@b"},
      {"t", 3, 1, Single(withParmDay), "Condition time mark with a parameter cannot be written in a condition text."},
      {"t", 3, 1, Single(Time(10, 0)), "Unknown weekday number: 10"},
      {"t", 3, 1, Single(Time(1, -1)), "Negative minute -1 cannot be written in a condition text."},
      {"a", 2, 1, Single(Num(5)), "Variable (a) and value types do not match."},
      {"a", 1, 1, Range(Num(1), Text("x")), "Variable (a) and value types do not match."},
      {"a", 1, 7, Single(Num(1)), "IN_RANGE op given on non-range values for variable a."},
      {"a", 4, 1, Single(Num(1)), "Unknown condition primitive type 4."},
      {"a", 1, 8, Single(Num(1)), "Unknown condition operator 8."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TCOND_create(c.name, c.type, c.op, &c.rec), nullptr) << c.why;
    // Compares the whole reason, so a row refused by a different check than the intended one
    // fails.
    EXPECT_EQ(LastText(), c.why);
  }
}

TEST_F(CondListTest, NameAndTextLimits) {
  const std::string name64(64, 'n'), name65(65, 'n');
  const TCONDVALUEREC one = Single(Num(1));
  TCOND* c = TCOND_create(name64.c_str(), 1, 1, &one);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(TCOND_getName(c), name64);
  TCOND_destroy(c);
  EXPECT_EQ(TCOND_create(name65.c_str(), 1, 1, &one), nullptr);
  // The prefix has 28 characters, which leaves 99 of 127 for the name, so all 65 are expected.
  EXPECT_EQ(LastText(), "Condition name is too long: " + name65.substr(0, 127 - 28));

  // The range maker checks its name too: its field holds 64 characters.
  const TCONDVALUE a = Num(1), b = Num(2);
  EXPECT_EQ(TCOND_createRange(name65.c_str(), 1, &a, &b), nullptr);
  c = TCOND_createRange("r", 1, &a, &b);
  EXPECT_EQ(TCOND_getOperator(c), TCOND_OP_IN);
  TCOND_destroy(c);

  const std::string text256(256, 'v'), text257(257, 'v');
  c = TCOND_createWithText("state", TCOND_OP_EQ, text256.c_str());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(TCOND_getValue(c), text256);
  EXPECT_EQ(TCOND_getType(c), TCOND_TYPE_STRING);
  TCOND_destroy(c);
  EXPECT_EQ(TCOND_createWithText("state", TCOND_OP_EQ, text257.c_str()), nullptr);
  // Only the 29 characters of the prefix are compared, not the long value after them.
  EXPECT_EQ(LastText().substr(0, 29), "Condition value is too long: ");
}

TEST_F(CondListTest, ValueTexts) {
  TCONDVALUE parmMark = Time(0, 0);
  parmMark.data.time.weekdayIsParm = 1;
  std::strcpy(parmMark.data.time.weekday.parm, "DAY");
  parmMark.data.time.minuteIsParm = 1;
  std::strcpy(parmMark.data.time.minute.parm, "MIN");
  struct Case {
    TCONDVALUE value;
    int rc;
    const char* text;
  };
  // Inside a time mark a parameter prints bare, as in <DAY,MIN>, while a parameter value prints as
  // @P@. The failing row leaves a lone < because the bracket is appended before the weekday is
  // looked up.
  const Case cases[] = {
      {Time(7, 0), 0, "<Everyday,0>"},
      {Time(9, 1439), 0, "<Weekend,1439>"},
      {parmMark, 0, "<DAY,MIN>"},
      {Num(-12), 0, "-12"},
      {Parm("P"), 0, "@P@"},
      {Time(10, 0), -1, "<"},
  };
  for (const Case& c : cases) {
    TString* s = TString_new(16);
    EXPECT_EQ(TCOND_valueToString(s, &c.value), c.rc);
    EXPECT_EQ(Take(s), c.text);
  }
  EXPECT_EQ(LastText(), "Unknown weekday number: 10");
  TCONDVALUE odd = Num(1);
  odd.kind = 9;
  // Clears the messages of the table above, so that the count below shows that an unknown kind
  // returns -1 without pushing a status.
  TSL_ResetStatus(0);
  TString* s = TString_new(16);
  EXPECT_EQ(TCOND_valueToString(s, &odd), -1);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
  TString_destroy(s);
}

// Two expressions of two conditions: condition c of expression e is named v followed by e and c
// and has the value e * 10 + c, so v10 holds 10. The caller destroys the list.
TCONDLIST* TwoByTwo() {
  TCONDLIST* list = TCONDLIST_create();
  for (int e = 0; e < 2; ++e) {
    TCONDEXPR* expr = TCONDEXPR_create();
    for (int c = 0; c < 2; ++c) {
      const TCONDVALUEREC rec = Single(Num(e * 10 + c));
      const std::string name = "v" + std::to_string(e) + std::to_string(c);
      TCOND* cond = TCOND_create(name.c_str(), TCOND_TYPE_INT, TCOND_OP_EQ, &rec);
      TCONDEXPR_addCondition(expr, cond);
      TCOND_destroy(cond);  // the expression keeps its own copy
    }
    TCONDLIST_addExpression(list, expr);
    TCONDEXPR_destroy(expr);
  }
  return list;
}

TEST_F(CondListTest, ListTextJoinsConditionsAndExpressions) {
  TCONDLIST* list = TwoByTwo();
  EXPECT_EQ(Take(TCONDLIST_toString(list)), "[v00]{int}=[0]&[v01]{int}=[1];[v10]{int}=[10]&[v11]{int}=[11]");
  // Appending a list to itself copies it once.
  EXPECT_EQ(TCONDLIST_appendList(list, list), 0);
  // Two expressions have become four, in the same order; a copy that followed the growing list
  // would not end.
  EXPECT_EQ(Take(TCONDLIST_toString(list)),
            "[v00]{int}=[0]&[v01]{int}=[1];[v10]{int}=[10]&[v11]{int}=[11];"
            "[v00]{int}=[0]&[v01]{int}=[1];[v10]{int}=[10]&[v11]{int}=[11]");
  TCONDLIST_destroy(list);
  TCONDLIST* empty = TCONDLIST_create();
  EXPECT_EQ(Take(TCONDLIST_toString(empty)), "");
  TCONDLIST_destroy(empty);
}

// Reaches CheckCond as an integer through the first user word. It says which conditions hold and
// records the order in which they were asked about.
struct Calls {
  std::vector<std::string> names;
  std::vector<std::string> holding;  // names of the conditions that hold
};

int CheckCond(const char* name, long op, TCONDVALUEREC value, long type, intptr_t w1, intptr_t w2) {
  auto* calls = reinterpret_cast<Calls*>(w1);
  // The second user word has to arrive unchanged.
  EXPECT_EQ(w2, 77);
  EXPECT_EQ(op, TCOND_OP_EQ);
  EXPECT_EQ(type, TCOND_TYPE_INT);
  EXPECT_EQ(value.form, TCOND_FORM_SINGLE);
  calls->names.push_back(name);
  for (const std::string& h : calls->holding)
    if (h == name) return 1;
  return 0;
}

TEST_F(CondListTest, EvaluationStopsAtTheFirstFailingCondition) {
  TCONDLIST* list = TwoByTwo();
  struct Case {
    std::vector<std::string> holding;
    int result;
    std::vector<std::string> tested;
  };
  // With v00 and v01 holding, the second expression is not looked at. With v00, v10 and v11, the
  // failure of v01 moves on to the second expression, which holds. With v01 and v11, each
  // expression fails at its first condition, so neither of the two is asked about.
  const Case cases[] = {
      {{}, 0, {"v00", "v10"}},
      {{"v00", "v01"}, 1, {"v00", "v01"}},
      {{"v00", "v10", "v11"}, 1, {"v00", "v01", "v10", "v11"}},
      {{"v01", "v11"}, 0, {"v00", "v10"}},
  };
  for (const Case& c : cases) {
    Calls calls{{}, c.holding};
    EXPECT_EQ(TCONDLIST_evaluate(list, CheckCond, reinterpret_cast<intptr_t>(&calls), 77), c.result);
    EXPECT_EQ(calls.names, c.tested);
  }
  TCONDLIST_destroy(list);

  TCONDLIST* empty = TCONDLIST_create();
  Calls calls;
  // A list without expressions does not hold, but an expression without conditions does, and
  // neither case calls the callback.
  EXPECT_EQ(TCONDLIST_evaluate(empty, CheckCond, reinterpret_cast<intptr_t>(&calls), 77), 0);
  TCONDEXPR* none = TCONDEXPR_create();
  TCONDLIST_addExpression(empty, none);
  TCONDEXPR_destroy(none);
  EXPECT_EQ(TCONDLIST_evaluate(empty, CheckCond, reinterpret_cast<intptr_t>(&calls), 77), 1);
  EXPECT_TRUE(calls.names.empty());
  TCONDLIST_destroy(empty);
}

// Generated lists: printing then parsing gives the same conditions, value for value.
TEST_F(CondListTest, PrintedListsParseBackEqual) {
  // A new seed for each run; the trace prints it with a failure, so the same lists can be made
  // again by putting it here.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  const std::string nameChars = "abcXYZ_019";
  // Holds no space, double quote or square bracket, since a string value with such characters may
  // be refused.
  const std::string textChars = "azAZ09;<>=+-_,@!#$%&()*./:?\\^|~`";
  auto randomText = [&](const std::string& chars, int maxLen) {
    std::string s;
    for (int i = pick(maxLen + 1); i > 0; --i) s += chars[size_t(pick(int(chars.size())))];
    return s;
  };
  auto randomValue = [&](long type) {
    // One value in five is a parameter. Its characters are those before the @ in textChars,
    // because an @ inside a parameter is refused.
    if (pick(5) == 0) return Parm(randomText(textChars.substr(0, textChars.find('@')) + "!#", 12));
    switch (type) {
      case TCOND_TYPE_INT: {
        const int32_t edge[] = {INT_MIN, INT_MAX, 0, -1};
        return Num(pick(3) == 0 ? edge[pick(4)] : int32_t(rng()));
      }
      case TCOND_TYPE_STRING:
        return Text(randomText(textChars, 40));
      default:
        // Weekdays 0 to 9 are the ones with names; 10 is refused. One minute in three is INT_MAX,
        // far beyond the 1,439 of a real day.
        return Time(pick(10), pick(3) == 0 ? INT_MAX : pick(1440));
    }
  };
  for (int round = 0; round < 200; ++round) {
    TCONDLIST* list = TCONDLIST_create();
    for (int e = 1 + pick(4); e > 0; --e) {
      TCONDEXPR* expr = TCONDEXPR_create();
      for (int c = 1 + pick(4); c > 0; --c) {
        const long type = 1 + pick(3);
        const bool range = pick(2) == 0;
        // Operator 7 is drawn only for ranges, as it is refused on a single value.
        const long op = range ? 1 + pick(7) : 1 + pick(6);
        const TCONDVALUEREC rec = range ? Range(randomValue(type), randomValue(type)) : Single(randomValue(type));
        // One letter and up to 63 more characters reach the limit of 64 but do not pass it.
        const std::string name = std::string(1, "abQ"[pick(3)]) + randomText(nameChars, 63);
        TCOND* cond = TCOND_create(name.c_str(), type, op, &rec);
        if (!cond) continue;  // a range of a parameter and ... is still made; others are refused
        TCONDEXPR_addCondition(expr, cond);
        TCOND_destroy(cond);
      }
      TCONDLIST_addExpression(list, expr);
      TCONDEXPR_destroy(expr);
    }
    const std::string text = Take(TCONDLIST_toString(list));
    TCONDLIST* parsed = TCONDLIST_fromString(text.c_str());
    // Must stop the test here, because the parsed list is used from the next line on.
    ASSERT_NE(parsed, nullptr) << text << "\n" << LastText();
    EXPECT_EQ(Take(TCONDLIST_toString(parsed)), text);

    // Field by field, not only as text.
    std::vector<TCOND> a, b;
    // Flattens both lists into copies of their conditions in list order, so expression borders are
    // checked only by the text comparison above.
    for (auto [l, out] : {std::pair{list, &a}, std::pair{parsed, &b}}) {
      TLISTITER* it = TCONDLIST_constBegin(l);
      TLISTITER* end = TCONDLIST_constEnd(l);
      for (; !it->equals(it, end); it->next(it)) {
        auto* expr = static_cast<TCONDEXPR*>(it->get(it));
        TLISTITER* ci = TCONDEXPR_constBegin(expr);
        TLISTITER* ce = TCONDEXPR_constEnd(expr);
        for (; !ci->equals(ci, ce); ci->next(ci)) out->push_back(*static_cast<TCOND*>(ci->get(ci)));
        // Iterators are separate objects from the list, so both the moving one and the end one are
        // destroyed by hand.
        ci->destroy(ci);
        ce->destroy(ce);
      }
      it->destroy(it);
      end->destroy(end);
    }
    // The loop indexes b by the size of a, so different sizes must stop the test.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_STREQ(a[i].name, b[i].name);
      EXPECT_EQ(a[i].op, b[i].op);
      EXPECT_EQ(a[i].type, b[i].type);
      EXPECT_EQ(a[i].value.form, b[i].value.form);
      // The end value is compared only for ranges, where it has a meaning.
      const int n = a[i].value.form == TCOND_FORM_RANGE ? 2 : 1;
      for (int k = 0; k < n; ++k) {
        const TCONDVALUE& va = k ? a[i].value.end : a[i].value.start;
        const TCONDVALUE& vb = k ? b[i].value.end : b[i].value.start;
        // Compares the raw bytes of the value, including those its kind does not use, so the
        // parser has to leave them as the makers do.
        EXPECT_EQ(std::memcmp(&va, &vb, sizeof va), 0) << text;
      }
    }
    TCONDLIST_destroy(list);
    TCONDLIST_destroy(parsed);
  }
}

}  // namespace
