// The CONDITION compiler and the WHERE classification: texts and the records or errors they
// give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tanalyze/rule_clauses.h"
#include "tsl/status.h"

namespace {

// Callers clear the status stack before each case, so what is read here belongs to the text just
// compiled.
TSL_STATUS Top() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s;
}

// One half of a record, the match or the reset. In mode C threshold and window are the two numbers
// of "n OF m"; in mode T the threshold is the duration as written, the window is 0 and the unit is
// kept as text, not converted to seconds. The unit is only pointed to, so its string must live
// until Record has copied it.
struct TestPart {
  int32_t value, mode;
  double threshold, window;
  const char* unit;
};
constexpr int32_t C = TRULECOND_COUNT, T = TRULECOND_TIME;

// The kind is 1 for texts that begin with SET and 0 for the others. resetPresent is passed apart
// from the reset because a SET text without a RESET clause still gets a default reset, marked 0.
TRULECOND Record(int32_t kind, TestPart match, int32_t resetPresent, TestPart reset, int32_t skip) {
  TRULECOND r{};
  r.eventKind = kind;
  r.matchValue = match.value;
  r.matchMode = match.mode;
  r.matchThreshold = match.threshold;
  r.matchWindow = match.window;
  // Copies without a length check: a unit may have at most 31 characters, which with the
  // terminating zero is what the record is able to hold.
  std::strcpy(r.matchUnit, match.unit);
  r.resetPresent = resetPresent;
  r.resetValue = reset.value;
  r.resetMode = reset.mode;
  r.resetThreshold = reset.threshold;
  r.resetWindow = reset.window;
  std::strcpy(r.resetUnit, reset.unit);
  r.skipCount = skip;
  return r;
}

// Compared field by field and not as raw memory, since the bytes behind the end of a unit may
// differ between equal records. The numbers in the tables, such as 0.5 and 2.5, are exact in
// binary, so plain equality is enough for them.
void ExpectSame(const TRULECOND& got, const TRULECOND& want, const std::string& text) {
  EXPECT_EQ(got.eventKind, want.eventKind) << text;
  EXPECT_EQ(got.matchValue, want.matchValue) << text;
  EXPECT_EQ(got.matchMode, want.matchMode) << text;
  EXPECT_EQ(got.matchThreshold, want.matchThreshold) << text;
  EXPECT_EQ(got.matchWindow, want.matchWindow) << text;
  EXPECT_STREQ(got.matchUnit, want.matchUnit) << text;
  EXPECT_EQ(got.resetPresent, want.resetPresent) << text;
  EXPECT_EQ(got.resetValue, want.resetValue) << text;
  EXPECT_EQ(got.resetMode, want.resetMode) << text;
  EXPECT_EQ(got.resetThreshold, want.resetThreshold) << text;
  EXPECT_EQ(got.resetWindow, want.resetWindow) << text;
  EXPECT_STREQ(got.resetUnit, want.resetUnit) << text;
  EXPECT_EQ(got.skipCount, want.skipCount) << text;
}

// The reset of a plain event: all zero with an empty unit, which the compiler has to write itself
// because the test hands it a record full of other bytes.
constexpr TestPart kNone = {0, 0, 0, 0, ""};

TEST(RuleCondition, TextsAndTheirRecords) {
  const std::string unit31(31, 'u');
  // Besides the plain forms: SKIP FIRST counts as 1, a skip count too large for 32 bits stops at
  // 2147483647, a number may run straight into its unit as in 5MIN, and the default reset of a
  // duration keeps that duration and its unit, spelt as in the text.
  const struct {
    std::string text;
    TRULECOND want;
  } cases[] = {
      {"TRUE 3 OF 5 TIMES", Record(0, {1, C, 3, 5, ""}, 0, kNone, 0)},
      {"IF TRUE 3 OF 5", Record(0, {1, C, 3, 5, ""}, 0, kNone, 0)},
      {"if false 2 of 4 skip 7", Record(0, {0, C, 2, 4, ""}, 0, kNone, 7)},
      {"SET IF TRUE FOR 5 MIN RESET IF FALSE FOR 2 MIN SKIP FIRST",
       Record(1, {1, T, 5, 0, "MIN"}, 1, {0, T, 2, 0, "MIN"}, 1)},
      // The default reset: the other truth value, n - 1 of m but at least 1.
      {"SET TRUE 1 OF 1", Record(1, {1, C, 1, 1, ""}, 0, {0, C, 1, 1, ""}, 0)},
      {"SET FALSE 4 OF 6 TIMES SKIP 3", Record(1, {0, C, 4, 6, ""}, 0, {1, C, 3, 6, ""}, 3)},
      {"set true for 90", Record(1, {1, T, 90, 0, ""}, 0, {0, T, 90, 0, ""}, 0)},
      {"SET TRUE FOR 2 hours", Record(1, {1, T, 2, 0, "hours"}, 0, {0, T, 2, 0, "hours"}, 0)},
      {"SET TRUE 3 OF 5 RESET TRUE 1 OF 2", Record(1, {1, C, 3, 5, ""}, 1, {1, C, 1, 2, ""}, 0)},
      {"FALSE .5 OF 2.5", Record(0, {0, C, 0.5, 2.5, ""}, 0, kNone, 0)},
      {"TRUE +2 OF 3", Record(0, {1, C, 2, 3, ""}, 0, kNone, 0)},
      {"TRUE FOR 5MIN", Record(0, {1, T, 5, 0, "MIN"}, 0, kNone, 0)},
      {"/* lead */ TRUE\n 2 OF\t3 /* end */", Record(0, {1, C, 2, 3, ""}, 0, kNone, 0)},
      {"TRUE 1 OF 5 SKIP 99999999999", Record(0, {1, C, 1, 5, ""}, 0, kNone, 2147483647)},
      {"TRUE FOR 5 " + unit31, Record(0, {1, T, 5, 0, unit31.c_str()}, 0, kNone, 0)},
  };
  for (const auto& c : cases) {
    TSL_ResetStatus(0);
    TRULECOND got;
    // Filled with a pattern so that a field the compiler forgets to set shows up as a difference
    // and does not pass as 0.
    std::memset(&got, 0x5a, sizeof got);
    ASSERT_EQ(TRULECOND_Compile(c.text.c_str(), &got), 0) << c.text << ": " << Top().text;
    ExpectSame(got, c.want, c.text);
    EXPECT_EQ(TSL_GetStatusCount(), 0) << c.text;
  }
}

TEST(RuleCondition, ErrorsAndTheirTexts) {
  const std::string unit32(32, 'u');
  // Positions are line and column, both counted from 1. In "TRUE 3 TIMES" the word TIMES begins in
  // column 8; an end of text is reported one past the last character. A tab moves to the next stop
  // of eight, so the 3 after "TRUE" and a tab stands in column 9 and "extra" in 16. Location
  // 8100020 is for syntax, 8100010 for values that the rule cannot use.
  const struct {
    std::string text;
    long location;
    std::string error;
  } cases[] = {
      // TIMES needs OF.
      {"TRUE 3 TIMES", 8100020, "Syntax Error(1,8):Missing OF"},
      {"", 8100020, "Syntax Error(1,1):Unexpected eof"},
      {"TRUE 3 OF", 8100020, "Syntax Error(1,10):Missing number"},
      {"TRUE FOR MIN", 8100020, "Syntax Error(1,10):Missing number"},
      {"FOR 5", 8100020, "Syntax Error(1,1):Unexpected FOR"},
      {"IF MAYBE 3 OF 5", 8100020, "Syntax Error(1,4):Unexpected word"},
      {"SET 3 OF 5", 8100020, "Syntax Error(1,5):Unexpected number"},
      {"TRUE OF 5", 8100020, "Syntax Error(1,6):Unexpected OF"},
      // A plain event has no reset; a reset has no reset of its own.
      {"TRUE 3 OF 5 RESET FALSE 1 OF 5", 8100020, "Syntax Error(1,13):Unexpected RESET"},
      {"SET TRUE 3 OF 5 RESET FALSE 1 OF 5 RESET TRUE 1 OF 1", 8100020, "Syntax Error(1,36):Unexpected RESET"},
      {"SET TRUE 3 OF 5 SKIP", 8100020, "Syntax Error(1,21):Unexpected eof"},
      {"SET TRUE 3 OF 5 SKIP LAST", 8100020, "Syntax Error(1,22):Unexpected word"},
      {"TRUE 3 OF 5 TIMES TIMES", 8100020, "Syntax Error(1,19):Unexpected TIMES"},
      {"SET TRUE FOR 5 MIN MIN", 8100020, "Syntax Error(1,20):Unexpected word"},
      {"TRUE\n3 OF 5 extra", 8100020, "Syntax Error(2,8):Unexpected word"},
      {"TRUE\t3 OF 5 extra", 8100020, "Syntax Error(1,16):Unexpected word"},
      {"TRUE 3 OF 5;", 8100020, "Syntax Error(1,12):Unexpected ';'"},
      {"TRUE 3 OF 5 \\", 8100020, "Syntax Error(1,13):Unexpected input"},
      {"TRUE 3 OF 5 \x01", 8100020, "Syntax Error(1,13):Unexpected input"},
      {"TRUE - 3 OF 5", 8100020, "Syntax Error(1,6):Unexpected '-'"},
      // What the record cannot hold, and windows that hold nothing or too much.
      {"SET TRUE FOR 5 " + unit32, 8100010,
       "Rule Error:Unit " + unit32 + " is longer than 31 characters"},
      {"TRUE 1 OF 0", 8100010, "Rule Error:The window 0 holds no sample"},
      {"TRUE 1 OF -3", 8100010, "Rule Error:The window -3 holds no sample"},
      {"TRUE 1 OF 200000", 8100010, "Rule Error:The window 200000 is larger than 100000 samples"},
  };
  for (const auto& c : cases) {
    TSL_ResetStatus(0);
    // A text that fails must leave the caller's record as it was, so the whole record is compared
    // byte by byte with a copy made before the call.
    TRULECOND kept;
    std::memset(&kept, 0x5a, sizeof kept);
    TRULECOND got = kept;
    EXPECT_EQ(TRULECOND_Compile(c.text.c_str(), &got), -1) << c.text;
    EXPECT_EQ(std::memcmp(&got, &kept, sizeof got), 0) << c.text << ": the record was changed";
    // Exactly one status per error. This one is fatal, because the checks below would otherwise
    // read an entry that this case did not make.
    ASSERT_EQ(TSL_GetStatusCount(), 1) << c.text;
    EXPECT_EQ(Top().location, c.location) << c.text;
    EXPECT_EQ(Top().rc, -1) << c.text;
    EXPECT_EQ(std::string(Top().text), c.error) << c.text;
  }
  // The last case leaves its error on the stack; it is dropped so that later tests begin with an
  // empty one.
  TSL_ResetStatus(0);
}

TEST(RuleWhere, ClassifiedByTheFactorsItNames) {
  const char* mixture = "Multi-row and Uni-row specifications cannot coexist in the same where clause!";
  // A column with a row name and a dot before it makes the clause uni-row, a bare column makes it
  // multi-row, and both together are refused. The row name may be bare or in either kind of
  // quotes, while '/var%' without a dot is only a string. A clause without columns, such as 1 = 1,
  // counts as uni-row.
  const struct {
    const char* where;
    int mode;
    const char* error;
  } cases[] = {
      {"Busy > 90", TRULESPEC_MULTIROW, ""},
      {"Name LIKE '/var%' AND Free < 5", TRULESPEC_MULTIROW, ""},
      {"SUM(Busy) > 100", TRULESPEC_MULTIROW, ""},
      {"'/'.Free < 10", TRULESPEC_UNIROW, ""},
      {"host1.Load > 2 OR \"host 2\".Load > 2", TRULESPEC_UNIROW, ""},
      {"1 = 1", TRULESPEC_UNIROW, ""},
      {"Busy > host1.Busy", -1, mixture},
      {"host1.Busy - Busy > 0 /* both */", -1, mixture},
      {"Busy >", -1, "Syntax Error(Unexpected eof): Incomplete request!"},
      {"Busy > 90 extra", -1, "Syntax Error(Unexpected letter): Near 'extra'."},
      {"", -1, "Syntax Error(Unexpected eof): Incomplete request!"},
  };
  for (const auto& c : cases) {
    TSL_ResetStatus(0);
    EXPECT_EQ(TRULESPEC_Classify(c.where), c.mode) << c.where;
    // The mixture is reported under the same location as a syntax error, so only the text tells
    // the two apart.
    if (c.mode < 0) {
      EXPECT_EQ(Top().location, 8100020) << c.where;
      EXPECT_EQ(std::string(Top().text), c.error) << c.where;
    } else {
      EXPECT_EQ(TSL_GetStatusCount(), 0) << c.where;
    }
  }
  TSL_ResetStatus(0);
}

}  // namespace
