// One time window: the text forms it takes (weekday words, times, parameter references), its
// checks, its list lines, and its way into the condition codec's window item and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tsl/cond/condcodec.h"
#include "vzkmon/start_end_time.h"

namespace {

using W = CTarnCStartEndTime;

// Runs each kind of text through its parser and its yes/no check together, so that the two cannot
// come to disagree. Hours may have one digit or many leading zeros, or be left out (:30 is 30),
// but minutes need exactly two digits; blanks around the text are dropped, blanks inside it are
// refused.
TEST(StartEndTime, TextForms) {
  const struct {
    const char* text;
    int minutes;  // -1: no time text
  } times[] = {
      {"8:00", 480},   {"08:00", 480}, {"0008:00", 480}, {":30", 30},   {" 23:59\t", 1439}, {"0:00", 0},
      {"000000000000000000012:05", 725},
      {"8:0", -1},     {"24:00", -1},  {"8:60", -1},     {"8.00", -1},  {"", -1},           {":", -1},
      {"8:000", -1},   {"-1:00", -1},  {"+8:00", -1},    {"8: 00", -1}, {"12", -1},         {"a:00", -1},
      {"99999999999999999999:00", -1}, {"@T@", -1},
  };
  for (const auto& t : times) {
    SCOPED_TRACE(t.text);
    // The value -7 is no valid result, so a parser that reports success without writing its output
    // fails the comparison below.
    int m = -7;
    EXPECT_EQ(W::TimeTextToMinutes(t.text, &m), t.minutes < 0 ? -1 : 0);
    EXPECT_EQ(W::IsTimeText(t.text), t.minutes < 0 ? 0 : 1);
    // The output is looked at only after success; what a refused text leaves in it is not part of
    // the contract tested here.
    if (t.minutes >= 0) {
      EXPECT_EQ(m, t.minutes);
    }
  }
  const struct {
    const char* text;
    int day;  // -1: no weekday word
  } days[] = {{"SUNDAY", 0}, {"monday", 1},   {" Friday\t", 5}, {"sAtUrDaY", 6},  {"Mon", -1},
              {"EVERYDAY", -1}, {"WEEKDAY", -1}, {"WEEKEND", -1}, {"Sundays", -1}, {"", -1}};
  for (const auto& d : days) {
    SCOPED_TRACE(d.text);
    int n = -7;
    EXPECT_EQ(W::DayNameToNumber(d.text, &n), d.day < 0 ? -1 : 0);
    // Only the seven full day names count, in any case. EVERYDAY, WEEKDAY and WEEKEND are refused
    // although they look like day words.
    EXPECT_EQ(W::IsWeekdayWord(d.text), d.day < 0 ? 0 : 1);
    if (d.day >= 0) {
      EXPECT_EQ(n, d.day);
    }
  }
  // Pins the length limit of a reference from both sides: 67 characters between the @ signs are
  // accepted, 68 are not.
  const std::string longest = "@" + std::string(67, 'N') + "@", tooLong = "@" + std::string(68, 'N') + "@";
  const struct {
    std::string text;
    int ref;
  } refs[] = {{"@A@", 1},        {"@LUNCH_START@", 1}, {"@a-b_9@", 1}, {" @X@\n", 1}, {longest, 1},
              {tooLong, 0},      {"@@", 0},            {"@A B@", 0},   {"LUNCH@", 0}, {"@LUNCH", 0},
              {"@A@B@", 0},      {"@A.B@", 0},         {"", 0}};
  for (const auto& r : refs) EXPECT_EQ(W::IsParameterRef(r.text), r.ref) << r.text;

  std::string text;
  // Every number from 0 (Sunday) to 6 (Saturday) must survive the way to its name and back.
  for (int d = 0; d < 7; ++d) {
    ASSERT_EQ(W::DayNumberToName(d, &text), 0);
    int back = -1;
    EXPECT_EQ(W::DayNameToNumber(text, &back), 0);
    EXPECT_EQ(back, d);
  }
  EXPECT_EQ(W::DayNumberToName(1, &text), 0);
  EXPECT_EQ(text, "Monday");
  EXPECT_EQ(W::DayNumberToName(-1, &text), -1);
  EXPECT_EQ(W::DayNumberToName(7, &text), -1);
  EXPECT_EQ(W::DayNumberToName(0, nullptr), -1);
  // Minutes are written with two-digit hours, so the way through minutes is not a round trip for
  // the text: "8:00" reads as 480, and 480 writes as "08:00".
  for (const auto& [m, t] : {std::pair{0, "00:00"}, {480, "08:00"}, {1439, "23:59"}}) {
    ASSERT_EQ(W::MinutesToTimeText(m, &text), 0);
    EXPECT_EQ(text, t);
  }
  EXPECT_EQ(W::MinutesToTimeText(-1, &text), -1);
  // The last minute of a day is 1439 (23:59); 1440 would be 24:00, which the parser refuses as
  // well.
  EXPECT_EQ(W::MinutesToTimeText(1440, &text), -1);
  EXPECT_EQ(W::MinutesToTimeText(0, nullptr), -1);
}

// Each case goes through SetWindow once. Accepted windows must give both forms of their line, the
// tabbed one with a sign and the plain one; the others must leave the object without a window.
// When both days are the same apart from case, the line names the day once, as in "Sunday 22:00 to
// 06:00".
TEST(StartEndTime, WindowsAreCheckedAndShowTheirLines) {
  const struct {
    int include;
    const char *sd, *st, *ed, *et;
    const char* line;  // nullptr: refused
    const char* plain;
  } cases[] = {
      {1, "Monday", "08:00", "Friday", "17:00", "+Include\tMonday through Friday 08:00 to 17:00",
       "Include Monday through Friday 08:00 to 17:00"},
      {0, "Sunday", "22:00", "sunday", "06:00", "-Exclude\tSunday 22:00 to 06:00", "Exclude Sunday 22:00 to 06:00"},
      {7, " monday\t", " 8:00", "MONDAY ", "9:30\n", "+Include\tmonday 8:00 to 9:30", "Include monday 8:00 to 9:30"},
      {1, "@DAY_A@", "@LUNCH_START@", "Friday", "@LUNCH_END@",
       "+Include\t@DAY_A@ through Friday @LUNCH_START@ to @LUNCH_END@",
       "Include @DAY_A@ through Friday @LUNCH_START@ to @LUNCH_END@"},
      {1, "Monday", "@T@", "Monday", "@t@", "+Include\tMonday @T@ to @t@", "Include Monday @T@ to @t@"},
      {1, "Monday", "@T@", "Monday", "08:00", "+Include\tMonday @T@ to 08:00", "Include Monday @T@ to 08:00"},
      // Equal times are refused, by their minutes or, with a reference, by their texts.
      {1, "Monday", "08:00", "Friday", "8:00", nullptr, nullptr},
      {1, "Monday", "@T@", "Friday", "@T@", nullptr, nullptr},
      // Each text that is no form of its own.
      {1, "", "08:00", "Friday", "17:00", nullptr, nullptr},
      {1, "Mon", "08:00", "Friday", "17:00", nullptr, nullptr},
      {1, "Monday", "8.00", "Friday", "17:00", nullptr, nullptr},
      {1, "Monday", "08:00", "WEEKEND", "17:00", nullptr, nullptr},
      {1, "Monday", "08:00", "Friday", "24:00", nullptr, nullptr},
      {1, "Monday", "08:00", "Friday", "@@", nullptr, nullptr},
      {1, "17:00", "08:00", "Friday", "Monday", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sd) + "|" + c.st + "|" + c.ed + "|" + c.et);
    W w;
    const int rc = w.SetWindow(c.include, c.sd, c.st, c.ed, c.et);
    std::string text;
    int flag = -1;
    // After a refusal the object still holds no window, so each getter and the conversion to an
    // item report -1 instead of handing out half-set values.
    if (c.line == nullptr) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(w.GetListText(&text, 0), -1);
      EXPECT_EQ(w.GetInclude(&flag), -1);
      EXPECT_EQ(w.GetStartDay(&text, &flag), -1);
      TCONDWINDOW item{};
      EXPECT_EQ(w.ToConditionItem(&item), -1);
      continue;
    }
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(w.GetListText(&text, 0), 0);
    EXPECT_EQ(text, c.line);
    ASSERT_EQ(w.GetListText(&text, 1), 0);
    EXPECT_EQ(text, c.plain);
    ASSERT_EQ(w.GetInclude(&flag), 0);
    // Any nonzero include value is kept as 1: the case that passes 7 reads back 1.
    EXPECT_EQ(flag, c.include != 0 ? 1 : 0);
    ASSERT_EQ(w.GetEndTime(&text, &flag), 0);
    // The text is kept as typed apart from the outer blanks: "9:30\n" becomes "9:30" and is not
    // padded to "09:30".
    EXPECT_EQ(text, W::Trim(c.et));
    // For times and days alike, the second output tells whether the text is a parameter reference.
    EXPECT_EQ(flag, W::IsParameterRef(c.et));
    EXPECT_EQ(w.GetListText(nullptr, 0), -1);
    EXPECT_EQ(w.GetStartDay(&text, nullptr), -1);
    // A valid window is fixed.
    EXPECT_EQ(w.SetWindow(0, "Tuesday", "01:00", "Tuesday", "02:00"), -1);
    // The refused second call must not have touched the first window, so the old start day is
    // still there.
    ASSERT_EQ(w.GetStartDay(&text, &flag), 0);
    EXPECT_EQ(text, W::Trim(c.sd));
  }
}

// Into the codec's window item (references as their names, in their own slots) and back,
// through the text the alerter reads.
TEST(StartEndTime, ItemsCarryEachValueInItsOwnSlotAndReadBackIntoTheSameWindow) {
  const struct {
    const char *sd, *st, *ed, *et;
    const char* text;  // the include text of that one window
  } cases[] = {
      {"Monday", "08:00", "Friday", "17:00", "[wday]{int}in[1..5]&[min]{int}in[480..1020]"},
      {"Friday", "22:00", "Monday", "06:00", "[wday]{int}in[5..1]&[min]{int}in[1320..360]"},
      {"Monday", "08:00", "Friday", "@LUNCH_END@", "[wday]{int}in[1..5]&[min]{int}in[480..@LUNCH_END@]"},
      {"@FIRST_DAY@", "@A@", "@LAST-DAY@", "@B@", "[wday]{int}in[@FIRST_DAY@..@LAST-DAY@]&[min]{int}in[@A@..@B@]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    W w;
    ASSERT_EQ(w.SetWindow(1, c.sd, c.st, c.ed, c.et), 0);
    TCONDWINDOW item{};
    ASSERT_EQ(w.ToConditionItem(&item), 0);
    EXPECT_EQ(item.start.kind, TCOND_KIND_TIME);
    EXPECT_EQ(item.end.kind, TCOND_KIND_TIME);
    // The item holds the bare name, so the two @ signs are cut off for the comparison:
    // "@LUNCH_END@" has 11 characters, and substr(1, 9) leaves LUNCH_END. The encoded text has the
    // signs again.
    if (W::IsParameterRef(c.et)) {
      EXPECT_EQ(item.end.data.time.minuteIsParm, 1);
      EXPECT_EQ(std::string(item.end.data.time.minute.parm), std::string(c.et).substr(1, std::strlen(c.et) - 2));
    }
    auto record = std::make_unique<TCONDSCHEDULE>();
    record->enabled = record->set = record->reset = record->std = 1;
    record->include[0] = item;
    record->includeCount = 1;
    long state = -1;
    char inc[1024], exc[1024];
    ASSERT_EQ(TCONDLIST_encodeIncludeExclude(record.get(), &state, inc, sizeof inc, exc, sizeof exc), 0);
    EXPECT_EQ(state, TCOND_RUN_CONDITIONAL);
    // In the first case Monday to Friday gives 1..5, and 08:00 to 17:00 gives 8*60=480 to
    // 17*60=1020. A range may run backwards: Friday 22:00 to Monday 06:00 stays 5..1 and
    // 1320..360.
    EXPECT_STREQ(inc, c.text);
    EXPECT_STREQ(exc, "");
    auto decoded = std::make_unique<TCONDSCHEDULE>();
    ASSERT_EQ(TCONDLIST_decodeIncludeExclude(TCOND_RUN_CONDITIONAL, inc, exc, decoded.get()), 0);
    ASSERT_EQ(decoded->includeCount, 1);
    W back;
    ASSERT_EQ(back.SetWindowFromItem(1, decoded->include[0]), 0);
    std::string a, b;
    ASSERT_EQ(w.GetListText(&a, 0), 0);
    ASSERT_EQ(back.GetListText(&b, 0), 0);
    // The list lines stand in for comparing the windows. This works because the cases write their
    // times padded, as they come back from minutes; "8:00" would return as "08:00" and differ.
    EXPECT_EQ(b, a);
  }
  // Values an item cannot stand for.
  auto item = [](int32_t day, int32_t minute) {
    // Starts from Monday 08:00 with no parameter flags set, so that only the end day and end
    // minute passed in decide whether the item is accepted.
    TCONDWINDOW w{};
    w.start.kind = w.end.kind = TCOND_KIND_TIME;
    w.start.data.time.weekday.number = 1;
    w.start.data.time.minute.number = 480;
    w.end.data.time.weekday.number = day;
    w.end.data.time.minute.number = minute;
    return w;
  };
  W ok;
  EXPECT_EQ(ok.SetWindowFromItem(0, item(5, 1020)), 0);
  EXPECT_EQ(ok.SetWindowFromItem(0, item(5, 1020)), -1) << "a valid window is fixed";
  // One step outside each range: day 7 and -1, minute 1440 and -1. The last item has valid
  // numbers, but its end minute equals the start minute, 480, which is refused as in SetWindow.
  for (const auto& bad : {item(7, 1020), item(-1, 1020), item(5, 1440), item(5, -1), item(1, 480)}) {
    W w;
    EXPECT_EQ(w.SetWindowFromItem(1, bad), -1);
  }
  TCONDWINDOW empty = item(5, 1020);
  // The day and the start are those of the item accepted above, so the refusal can only come from
  // the empty name.
  empty.end.data.time.minuteIsParm = 1;
  std::memset(empty.end.data.time.minute.parm, 0, sizeof empty.end.data.time.minute.parm);
  W w;
  EXPECT_EQ(w.SetWindowFromItem(1, empty), -1) << "an empty parameter name";
  EXPECT_EQ(w.ToConditionItem(nullptr), -1);
}

}  // namespace
