// The compilers of a SELECT as tables of cases: select items to their internal texts and
// flags, WHERE clauses to programs and preprocessed texts, the time ranges that the
// preprocessed texts give, and the errors of each.
#include <gtest/gtest.h>

#include <ctime>

#include "select_fixture.h"

namespace {

using namespace selecttest;
using tquery::QueryObject;
using tquery::TQRY_OPTINFO;

// Each test runs against its own temporary root, agent and store. The tests reach the compilers
// through Prepare, which remembers every object it makes so that TearDown can destroy it.
class SelectCompile : public ::testing::Test {
 protected:
  // The expected times are built with timegm, so local time has to be UTC; tzset makes the changed
  // TZ take effect.
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void SetUp() override {
    root_ = TempRoot("compile");
    agent_ = std::make_unique<Agent>(root_);
    ASSERT_NE(agent_->state(), nullptr) << LastStatus();
    // The folder QOR1.HOST1 and the file name T together make the table QOR1.HOST1.T. The column
    // sizes add up to 38 bytes, which the row length test counts on, and the order is the one that
    // "*" must give.
    store_ = std::make_unique<TestStore>(agent_->data() + "/QOR1.HOST1/T",
                                         std::vector<Col>{{"a", TSL_TYPE_LONG, 4},
                                                          {"b", TSL_TYPE_LONG, 4},
                                                          {"s", TSL_TYPE_STRING, 12},
                                                          {"x", TSL_TYPE_DOUBLE, 8},
                                                          {"t", TSL_TYPE_TIME_T, 4},
                                                          {"f", TSL_TYPE_FLOAT, 4},
                                                          {"h", TSL_TYPE_SHORT, 2}});
    ASSERT_TRUE(store_->ok()) << LastStatus();
  }
  // The prepared objects go first, as they are looked up through the agent's state; store and
  // agent are closed before their folder is removed. The final reset keeps a leftover status out
  // of the next test.
  void TearDown() override {
    for (int32_t id : prepared_) {
      if (QueryObject* o = tquery::FindObject(agent_->state(), id)) tquery::DestroyObject(o);
    }
    store_.reset();
    agent_.reset();
    fs::remove_all(root_);
    TSL_ResetStatus(0);
  }

  // The prepared object of a SELECT, or NULL with the failure's text in error_.
  QueryObject* Prepare(const std::string& text) {
    // Clears earlier statuses, so that the text read after a failure belongs to this SELECT.
    TSL_ResetStatus(0);
    tquery::StatementPtr s(TQRY_NewStatement(text.c_str()));
    if (TQRY_ParseStatement(s.get()) != 0) {
      (void)s.release();
      error_ = "parse: " + LastStatus();
      return nullptr;
    }
    // The statement is moved into the call and must not be used here afterwards. A negative id
    // means failure.
    const int32_t id = tquery::TQRY_PrepareSelect(agent_->state(), std::move(s));
    if (id < 0) {
      error_ = LastStatus();
      // Text and location are read before the reset below. A parse failure does not set location_,
      // so it then keeps its former value.
      location_ = LastLocation();
      TSL_ResetStatus(0);
      return nullptr;
    }
    prepared_.push_back(id);
    return tquery::FindObject(agent_->state(), id);
  }

  std::string root_;
  std::unique_ptr<Agent> agent_;
  std::unique_ptr<TestStore> store_;
  std::vector<int32_t> prepared_;
  std::string error_;
  long location_ = 0;
};

// The program in postfix order: operands as "~N", numbers, 'strings', lists in brackets.
std::string Program(const QueryObject* o) {
  // Indexed by the operator code in v.l, so the order of the texts must follow the codes. Unary
  // minus has no entry and is tested for before the look-up.
  static const char* kOps[] = {"",         "=",        "!=",           "<", "<=", ">", ">=", "AND",   "OR", "LIKE",
                               "NOT LIKE", "CONTAINS", "NOT CONTAINS", "+", "-",  "*", "/",  "IN", "NOT IN"};
  std::string out;
  for (const tquery::WhereEntry& e : o->select->where.entries) {
    if (!out.empty()) out += ' ';
    const tquery::TQRYVAR& v = e.value;
    if (e.isOperator) {
      out += v.l == tquery::kNegate ? "NEG" : kOps[v.l];
    } else if (v.kind == tquery::TQRYVAR::kColumn) {
      out += "~" + std::to_string(v.l);
    } else if (v.kind == tquery::TQRYVAR::kDouble) {
      char b[40];
      // %g drops trailing zeros, so 5.0 prints as 5 and the expected programs can be written with
      // plain numbers.
      std::snprintf(b, sizeof b, "%g", v.d);
      out += b;
    } else if (v.kind == tquery::TQRYVAR::kString) {
      out += "'" + std::string(v.s) + "'";
    } else if (v.kind == tquery::TQRYVAR::kList) {
      out += "[";
      // Each element is followed by a comma, the last one too: IN (1, 2, 3) prints as [1,2,3,].
      // Numbers are cut to int, so a case with 1.5 in its list would show 1.
      for (const std::string& s : v.list->strings) out += s + ",";
      for (double d : v.list->numbers) out += std::to_string(int(d)) + ",";
      out += "]";
    }
  }
  return out;
}

// In the internal text a column is "~" and its reference number, a constant has six decimals, and
// a function is a backquote and a digit: here COUNT is 1, MAX 2, MIN 3, AVG 4 and SUM 5. In the
// mixed cases the aggregate flag follows the last operand: b+SUM(a) has it, SUM(a)+b does not.
TEST_F(SelectCompile, SelectItemsBecomeInternalTextsWithTheirFlags) {
  struct Case {
    const char* item;
    const char* text;  // the internal text, or the error
    int computed, aggregate;
  };
  // Reference numbers follow registration: every item below is the first of its SELECT.
  const Case cases[] = {
      {"a+b*2", "~0+~1*2.000000", 1, 0},
      {"a", "~0", 0, 0},
      {"(a)", "(~0)", 1, 0},
      {"5", "5.000000", 1, 0},
      {".5", "0.500000", 1, 0},
      {"SUM(a)", "`5(~0)", 1, 1},
      {"count(*)", "`1(*)", 1, 1},
      {"Avg(x)/Max(a)-min(h)", "`4(~0)/`2(~1)-`3(~2)", 1, 1},
      {"b+SUM(a)", "~0+`5(~1)", 1, 1},
      {"SUM(a)+b", "`5(~0)+~1", 1, 0},
      {"SUM(a)/COUNT(*)", "`5(~0)/`1(*)", 1, 1},
      {"t+1", "~0+1.000000", 1, 0},
      {"time_hour*60+time_min", "~0*60.000000+~1", 1, 0},
      {"a+s", "Type mismatch near 's'", 0, 0},
      {"s+a", "Type mismatch near 'a'", 0, 0},
      {"AVG(s)", "Type mismatch near 's'", 0, 0},
      {"zz+1", "Column zz not found", 0, 0},
      {"a%b", "VZKCOL1 Syntax Error(Unexpected '%'): Near '%b'.", 0, 0},
      {"a@", "VZKCOL1 Syntax Error(Unexpected '@'): Near '@'.", 0, 0},
      {"1.2.3", "VZKCOL1 Syntax Error(Unexpected '.'): Near '.3'.", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    QueryObject* o = Prepare(std::string("SELECT ") + c.item + " FROM QOR1.HOST1.T");
    // A case expects an error when both flags are 0 and its text holds no "~". The plain column
    // "a" has both flags 0 but the text "~0", and "5" has no "~" but counts as computed, so both
    // are successes. An expected error text must therefore not contain "~".
    if (c.computed == 0 && c.aggregate == 0 && std::string(c.text).find('~') == std::string::npos) {
      ASSERT_EQ(o, nullptr);
      // Parse failures would carry the prefix "parse: ". The expected texts have none, so even the
      // syntax errors of an item come from preparing the statement, not from parsing it.
      EXPECT_EQ(error_, c.text);
      EXPECT_EQ(location_, 22120010);
      continue;
    }
    ASSERT_NE(o, nullptr) << error_;
    ASSERT_EQ(o->select->outputs.size(), 1u);
    EXPECT_EQ(o->select->outputs[0].text, c.text);
    EXPECT_EQ(o->select->outputs[0].expression, c.computed != 0);
    EXPECT_EQ(o->select->outputs[0].aggregate, c.aggregate != 0);
  }
}

TEST_F(SelectCompile, OutputDictionaryNamesLabelsAndWidths) {
  QueryObject* o = Prepare("SELECT T.a x, s, a+b, a+b total_of_both, * FROM QOR1.HOST1.T T");
  ASSERT_NE(o, nullptr) << error_;
  const auto* d = reinterpret_cast<const TDICT*>(o->dictionary.data());
  // Four items are written out, and "*" adds 12 pseudo-columns and the store's 7, which makes 23.
  ASSERT_EQ(tsl::DictColumnCount(d), 4 + 12 + 7);
  EXPECT_EQ(o->dictionary.size(), tsl::DictSize(23));
  struct Want {
    const char* name;
    const char* label;
    int32_t type, size, width, offset;
  };
  // Each offset is the sum of the sizes before it: 4, then 4 + 12 = 16, then 24 and 32. An
  // expression without an alias keeps its text as name and has an empty label. The width 13 of
  // total_of_both is the length of its label, one more than the 12 of the unlabelled a+b.
  const Want want[] = {
      {"T.a", "x", TSL_TYPE_LONG, 4, 10, 0},
      {"s", "s", TSL_TYPE_STRING, 12, 10, 4},
      {"a+b", "", TSL_TYPE_DOUBLE, 8, 12, 16},
      {"total_of_both", "total_of_both", TSL_TYPE_DOUBLE, 8, 13, 24},
      {"time_sec", "sec", TSL_TYPE_LONG, 4, 4, 32},
  };
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].name);
    const TDICTCOL* c = tsl::DictColumn(d, long(i));
    EXPECT_EQ(tsl::ColName(c), want[i].name);
    EXPECT_EQ(tsl::ColLabel(c), want[i].label);
    EXPECT_EQ(tsl::ColType(c), want[i].type);
    EXPECT_EQ(tsl::ColSize(c), want[i].size);
    EXPECT_EQ(tsl::ColWidth(c), want[i].width);
    EXPECT_EQ(tsl::ColOffset(c), want[i].offset);
  }
  // "*": the twelve pseudo-columns, then the store's columns with their names as headings.
  const char* names[] = {"time_sec",  "time_min", "time_hour", "time_mday", "time_mon", "time_year", "time_wday",
                         "time_yday", "time_isdst", "time",    "server",    "entity",   "a",         "b",
                         "s",         "x",        "t",         "f",         "h"};
  // The columns of "*" start at index 4, after the items written out.
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(tsl::ColName(tsl::DictColumn(d, long(4 + i))), names[i]);
  EXPECT_EQ(tsl::ColLabel(tsl::DictColumn(d, 4 + 12)), "a");
  EXPECT_EQ(tsl::ColLabel(tsl::DictColumn(d, 4 + 11)), "Entity");
  // 32 bytes for the four items, 36 for the nine time parts, 112 for time, server and entity, and
  // 38 for the store's columns make 218. The row ends right after the two-byte h, with no padding.
  EXPECT_EQ(o->rowLength, 32 + 9 * 4 + 16 + 32 + 64 + 4 + 4 + 12 + 8 + 4 + 4 + 2);
}

TEST_F(SelectCompile, WhereClausesBecomeProgramsAndPreprocessedTexts) {
  struct Case {
    const char* where;
    const char* program;  // "" when it fails
    const char* text;     // the preprocessed text, or the error
  };
  // x is reference 0 (the select list); the clause's columns follow in order.
  const Case cases[] = {
      {"a = 1 AND s = 'x'", "~1 1 = ~2 'x' = AND", "~1=1&~2='x'"},
      {"a = 1 and b = 2 or h = 3", "~1 1 = ~2 2 = AND ~3 3 = OR", "~1=1&~2=2|~3=3"},
      {"a = 1 or b = 2 and h = 3", "~1 1 = ~2 2 = ~3 3 = AND OR", "~1=1|~2=2&~3=3"},
      {"x > -5", "~0 -5 >", "~0>-5"},
      {"-a < 2", "~1 NEG 2 <", "-~1<2"},
      {"a <> 2 AND b != 3", "~1 2 != ~2 3 != AND", "~1!=2&~2!=3"},
      {"(a + 1) * 2 <= b / 4", "~1 1 + 2 * ~2 4 / <=", "(~1+1)*2<=~2/4"},
      {"a IN (1, 2, 3)", "~1 [1,2,3,] IN", "~1IN(1,2,3)"},
      {"s not in (\"A\", 'b')", "~1 [A,b,] NOT IN", "~1NOT IN('A','b')"},
      {"s LIKE 'a%' OR s NOT LIKE '_b' OR s CONTAINS \"c\" OR s NOT CONTAINS 'd'",
       "~1 'a%' LIKE ~1 '_b' NOT LIKE OR ~1 'c' CONTAINS OR ~1 'd' NOT CONTAINS OR",
       "~1 LIKE 'a%'|~1 NOT LIKE '_b'|~1 CONTAINS 'c'|~1 NOT CONTAINS 'd'"},
      {"t > 5 AND h < 2", "~1 5 > ~2 2 < AND", "~1>5&~2<2"},
      {"time >= '2026' AND T.time < '2027'", "~1 '2026' >= ~1 '2027' < AND", "~1>='2026'&~1<'2027'"},
      {"s AND s", "~1 ~1 AND", "~1&~1"},
      {"a + 1", "~1 1 +", "~1+1"},
      {"s IN (1, 2)", "", "Type mismatch near '2'"},
      {"a IN ('x')", "", "Type mismatch near 'x'"},
      {"s = 1", "", "Type mismatch near '1'"},
      {"s CONTAINS 5", "", "Both operands on operator CONTAINS must be strings."},
      {"a NOT CONTAINS 'x'", "", "Both operands on operator NOT CONTAINS must be strings."},
      {"a = 1 AND s", "", "One or both operands of operator AND are not of boolean type."},
      {"a = 1 OR b", "", "One or both operands of operator OR are not of boolean type."},
      {"f > 1 AND b = 2", "", "One or both operands of operator AND are not of boolean type."},
      {"f(a) = 'x'", "", "Function f not supported"},
      {"SUBSTR(s, 1, 2) = 'x'", "", "Function SUBSTR not supported"},
      {"nope = 1", "", "Column nope not found"},
      {"a = = 1", "", "Syntax Error(Unexpected '='): Near '= 1'."},
      {"a = 's", "", "Syntax Error(Unexpected eof): Incomplete request!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // Selecting x gives it reference 0, which is why "x > -5" expects ~0 and other columns start
    // at ~1. The alias T serves the case with T.time.
    QueryObject* o = Prepare(std::string("SELECT x FROM QOR1.HOST1.T T WHERE ") + c.where);
    // An empty program marks a case that must fail; its text is then the error instead of the
    // preprocessed form.
    if (*c.program == '\0') {
      ASSERT_EQ(o, nullptr);
      EXPECT_EQ(error_, c.text);
      EXPECT_EQ(location_, 22160500);
      continue;
    }
    ASSERT_NE(o, nullptr) << error_;
    EXPECT_EQ(Program(o), c.program);
    EXPECT_EQ(o->select->preprocessed, c.text);
  }
}

TEST_F(SelectCompile, LimitsAreRefusedWithAClearStatus) {
  std::string deep = "a";
  // The nesting is to the right, so no addition can be done before the innermost value is reached.
  // 31 rounds leave 32 values waiting, over the limit of 30; the 20 rounds of the next loop leave
  // 21 and must pass.
  for (int i = 0; i < 31; ++i) deep = "a+(" + deep + ")";
  std::string fine = "a";
  for (int i = 0; i < 20; ++i) fine = "a+(" + fine + ")";
  std::string numbers, strings;
  // 129 numbers, one over the limit.
  for (int i = 0; i < 129; ++i) numbers += (i ? "," : "") + std::to_string(i);
  // Each string takes 10 characters with its quotes, so the list alone comes to 110 * 10 + 109
  // commas = 1209 characters, past the 1023 allowed.
  for (int i = 0; i < 110; ++i) strings += std::string(i ? "," : "") + "'abcdefgh'";
  std::string tables;
  for (int i = 0; i < 7; ++i) tables += ", QOR1.HOST1.T t" + std::to_string(i);
  std::string items;
  // Joined three times this makes 60 operands. With at least two characters for each reference and
  // 59 plus signs, the internal form is at least 179 characters long, although the item itself has
  // only 119.
  for (int i = 0; i < 20; ++i) items += std::string(i ? "+" : "") + "a";
  struct Case {
    std::string text;
    const char* error;  // nullptr: prepared
  };
  const Case cases[] = {
      {"SELECT a FROM QOR1.HOST1.T WHERE " + fine + " > 1", nullptr},
      {"SELECT a FROM QOR1.HOST1.T WHERE " + deep + " > 1",
       "WHERE clause nested too deeply: its evaluation needs more than 30 values or 10 intermediate results"},
      {"SELECT a FROM QOR1.HOST1.T WHERE a IN (" + numbers + ")", "Too many numbers in a list: at most 128"},
      {"SELECT a FROM QOR1.HOST1.T WHERE s IN (" + strings + ")",
       "WHERE clause too long: its preprocessed form exceeds 1023 characters"},
      // 8 x 19 columns: the references run out (the entry below this one says so).
      {"SELECT * FROM QOR1.HOST1.T t" + tables, "Could not enumerate '*' list"},
      {"SELECT " + items + "+" + items + "+" + items + " FROM QOR1.HOST1.T",
       "Select item a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+a+ is too long: its internal form "
       "exceeds 127 characters"},
  };
  for (const Case& c : cases) {
    // The texts run to hundreds of characters; the first 80 are enough to tell the cases apart.
    SCOPED_TRACE(c.text.substr(0, 80));
    QueryObject* o = Prepare(c.text);
    if (c.error == nullptr) {
      EXPECT_NE(o, nullptr) << error_;
    } else {
      EXPECT_EQ(o, nullptr);
      EXPECT_EQ(error_, c.error);
    }
  }
}

TEST_F(SelectCompile, TimeRangesOfThePreprocessedText) {
  // Takes the month as 1 to 12 and gives the time in UTC, in line with the TZ set for the suite.
  const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return int32_t(timegm(&tm));
  };
  const TQRY_OPTINFO full{};
  TQRY_OPTINFO empty{};
  empty.empty = 1;
  // INT32_MIN as lower or INT32_MAX as upper stands for an open end and becomes the unbounded flag
  // with time 0. The inclusive flag given for an open end does not matter, since the loop below
  // does not compare it.
  const auto range = [](int32_t lower, int lowerIncl, int32_t upper, int upperIncl) {
    TQRY_OPTINFO r;
    r.lowerUnbounded = lower == INT32_MIN;
    r.upperUnbounded = upper == INT32_MAX;
    r.lowerTime = r.lowerUnbounded ? 0 : lower;
    r.upperTime = r.upperUnbounded ? 0 : upper;
    r.lowerInclusive = lowerIncl;
    r.upperInclusive = upperIncl;
    return r;
  };
  constexpr int32_t kNone = INT32_MIN, kOpen = INT32_MAX;
  struct Case {
    const char* where;
    TQRY_OPTINFO want;
  };
  // Bounds follow the comparison of texts, where a shorter text sorts before every longer one that
  // begins with it. All times of 1 March sort after '20260301', so "> '20260301'" includes
  // midnight and "<= '20260301'" excludes it; "= '2026'" equals no full time text and gives an
  // empty range. AND narrows the range. OR takes the span around both sides: 2001 to 2002 or 2003
  // to 2004 gives 2001 to 2004, so a range may be wider than its clause but must not lose rows.
  const Case cases[] = {
      {"", full},
      {"time > '20260301' AND time < '20260305'", range(at(2026, 3, 1), 1, at(2026, 3, 5), 0)},
      {"time = '20260301123456'", range(at(2026, 3, 1, 12, 34, 56), 1, at(2026, 3, 1, 12, 34, 56), 1)},
      {"time = '2026'", empty},
      {"time = '202603011234'", empty},
      {"time <= '20260301123456'", range(kNone, 1, at(2026, 3, 1, 12, 34, 56), 1)},
      {"time <= '20260301'", range(kNone, 1, at(2026, 3, 1), 0)},
      {"time > '20260301123456'", range(at(2026, 3, 1, 12, 34, 56), 0, kOpen, 1)},
      {"time >= '2026030112'", range(at(2026, 3, 1, 12), 1, kOpen, 1)},
      {"time > '2000' OR a = 1", full},
      {"time >= '2000' AND time < '1999'", empty},
      {"'1999' < time", full},
      {"time != '20260301123456'", full},
      {"time LIKE '2026%'", full},
      {"time > '1899'", full},
      // Texts that the time texts do not compare with as with a time: no bound.
      {"time < '20260329013'", full},
      {"time < '20261301'", full},
      {"time >= '2026x1'", full},
      {"time >= '2001' AND time < '2002' OR time >= '2003' AND time < '2004'",
       range(at(2001, 1, 1), 1, at(2004, 1, 1), 0)},
      {"(time >= '2001' OR time = '2002') AND a > 1", range(at(2001, 1, 1), 1, kOpen, 1)},
      {"time = '2026' OR time >= '2030'", range(at(2030, 1, 1), 1, kOpen, 1)},
      {"time >= '2001' AND time >= '2003' AND time <= '20050101000000' AND time < '2006'",
       range(at(2003, 1, 1), 1, at(2005, 1, 1), 1)},
      {"a IN (1, 2) AND time < '2003' AND -a < 3 AND s NOT LIKE 'x'", range(kNone, 1, at(2003, 1, 1), 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    QueryObject* o = Prepare(std::string("SELECT a FROM QOR1.HOST1.T") + (*c.where ? " WHERE " : "") + c.where);
    ASSERT_NE(o, nullptr) << error_;
    // The second argument is the table's position in the FROM list, counted from 0.
    const std::unique_ptr<TQRY_OPTINFO> got = tquery::TQRY_GetOptimizeInfo(o, 0);
    ASSERT_NE(got, nullptr) << LastStatus();
    const TQRY_OPTINFO& w = c.want;
    EXPECT_EQ(got->empty, w.empty);
    // For an empty range the bounds carry no meaning, so they are not compared.
    if (w.empty) continue;
    EXPECT_EQ(got->lowerUnbounded, w.lowerUnbounded);
    EXPECT_EQ(got->upperUnbounded, w.upperUnbounded);
    // The time and inclusive flag of an end are compared only when that end is bounded.
    if (!w.lowerUnbounded) {
      EXPECT_EQ(got->lowerTime, w.lowerTime);
      EXPECT_EQ(got->lowerInclusive, w.lowerInclusive);
    }
    if (!w.upperUnbounded) {
      EXPECT_EQ(got->upperTime, w.upperTime);
      EXPECT_EQ(got->upperInclusive, w.upperInclusive);
    }
  }
  // A bound names one table's time: the other table keeps its whole store.
  QueryObject* two = Prepare("SELECT a FROM QOR1.HOST1.T t1, QOR1.HOST1.T t2 WHERE t2.time >= '2026'");
  ASSERT_NE(two, nullptr) << error_;
  EXPECT_EQ(tquery::TQRY_GetOptimizeInfo(two, 0)->lowerUnbounded, 1);
  EXPECT_EQ(tquery::TQRY_GetOptimizeInfo(two, 1)->lowerTime, at(2026, 1, 1));
  // A text the optimizer cannot read.
  QueryObject* quote = Prepare("SELECT a FROM QOR1.HOST1.T WHERE s = \"it's\"");
  // The WHERE compiler accepts the string, but the preprocessed text puts it in single quotes, so
  // the apostrophe within ends it early when the optimizer reads it back.
  ASSERT_NE(quote, nullptr) << error_;
  // Clears the status, so that the location checked below can only come from the optimizer.
  TSL_ResetStatus(0);
  EXPECT_EQ(tquery::TQRY_GetOptimizeInfo(quote, 0), nullptr);
  EXPECT_EQ(LastLocation(), 22170500);
  QueryObject* points = Prepare("SELECT a FROM QOR1.HOST1.T WHERE x > 1.2.3");
  // 1.2.3 passes the WHERE compiler, though the same text is refused as a select item; here it is
  // the optimizer that returns null.
  ASSERT_NE(points, nullptr) << error_;
  EXPECT_EQ(tquery::TQRY_GetOptimizeInfo(points, 0), nullptr);
}

}  // namespace
