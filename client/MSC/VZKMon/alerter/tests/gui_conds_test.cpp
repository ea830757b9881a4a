// The condition bridge on real controls: run states and condition texts into the Condition
// tab's check boxes and window list, the operator's changes, and the texts read back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "condition_page.h"

namespace {

using condtest::Page;

// The minutes count from midnight: 480 is 8 * 60, shown as 08:00, and 1020 is 17 * 60, shown as
// 17:00. Weekdays 1..5 are Monday through Friday, with Sunday as 0.
const std::string kWeek = "[wday]{int}in[1..5]&[min]{int}in[480..1020]";
// The line the list box must show for kWeek: sign and kind, a tab, then days and times. Changing
// kWeek means changing this text as well.
const std::string kWeekLine = "+Include\tMonday through Friday 08:00 to 17:00";
// One condition for each of the three type check boxes. The cases join them with ";", as the
// condition texts do.
const std::string kSet = "[state]{string}=[\"set\"]", kReset = "[state]{string}=[\"reset\"]",
                  kStd = "[state]{string}=[\"std\"]";

// n windows of one kind, all Monday to Friday, minute i to i + 1.
std::string Windows(int n) {
  // Windows(2) gives the windows [0..1] and [1..2] with one ";" between them. The separator goes
  // in front of all but the first, so the text has no trailing ";" and can be compared with what
  // is read back.
  std::string out;
  for (int i = 0; i < n; ++i)
    out += (i > 0 ? ";" : "") + std::string("[wday]{int}in[1..5]&[min]{int}in[") + std::to_string(i) + ".." +
           std::to_string(i + 1) + "]";
  return out;
}

// One round trip: fill the controls from runWhen, include and exclude, compare them, apply the
// change, compare the lines again, then read the texts back. The fields stand in that order
// because the rows are initialized by position.
struct Case {
  const char* what;
  int runWhen;
  std::string include, exclude;
  int toGui;           // ConditionsToGUI's result; on -1 the controls must stay as they were
  std::string checks;  // Disable, Standard, Set, Reset as "DSTR", "-" for unchecked
  std::vector<std::string> lines;
  int lineCount;  // -1: compare the lines themselves
  std::function<void(Page&)> change;  // the operator's changes (may be empty)
  // No value skips this check, while an empty vector demands a list without lines, as after the
  // refused time texts.
  std::optional<std::vector<std::string>> linesAfterChange;
  int back;  // GUIToConditions's result; on -1 the outputs must stay as they were
  int runWhenOut;
  std::string includeOut, excludeOut;
};

// What comes back need not be the text that went in, since it is rebuilt from the controls. With
// Standard unchecked and no window, Include names the checked types, set and reset. With kWeek in
// the list, Include holds the window and the unchecked type goes to Exclude. The limit counts per
// kind: 29 windows are written back, 30 are still shown but refused on reading, 31 are refused on
// filling.
TEST(Conditions, RunStatesTypesAndWindowsGoToTheControlsAndBack) {
  // The longest accepted reference has 67 characters between the signs, 69 in all; one more is
  // refused.
  const std::string longest = "@" + std::string(67, 'P') + "@", tooLong = "@" + std::string(68, 'P') + "@";
  const Case cases[] = {
      {"ALWAYS with empty texts", 0, "", "", 0, "-STR", {}, -1, nullptr, {}, 0, 0, "", ""},
      {"NEVER with empty texts", 1, "", "", 0, "D---", {}, -1, nullptr, {}, 0, 1, "", ""},
      {"CONDITIONAL with empty texts", 2, "", "", 0, "----", {}, -1, nullptr, {}, 0, 2, "", ""},
      {"Standard unchecked without windows", 0, "", "", 0, "-STR", {}, -1,
       [](Page& p) { p.standard->click(); }, {}, 0, 2, kSet + ";" + kReset, ""},
      {"Standard unchecked with a window", 2, kWeek, "", 0, "-STR", {kWeekLine}, -1,
       [](Page& p) { p.standard->click(); }, {}, 0, 2, kWeek, kStd},
      {"a disabled action keeps its windows", 1, kWeek, "", 0, "DSTR", {kWeekLine}, -1, nullptr, {}, 0, 1, kWeek, ""},
      {"state conditions in Include check their types", 2, kSet + ";" + kStd, "", 0, "-ST-", {}, -1, nullptr, {}, 0, 2,
       kSet + ";" + kStd, ""},
      {"a state condition in Exclude unchecks its type", 2, "", kReset, 0, "-ST-", {}, -1, nullptr, {}, 0, 2,
       kSet + ";" + kStd, ""},
      {"29 windows of each kind", 2, Windows(29), Windows(29), 0, "-STR", {}, 58, nullptr, {}, 0, 2, Windows(29),
       Windows(29)},
      {"30 include windows are shown but not written", 2, Windows(30), "", 0, "-STR", {}, 30, nullptr, {}, -1, 0, "",
       ""},
      {"30 exclude windows are shown but not written", 2, "", Windows(30), 0, "-STR", {}, 30, nullptr, {}, -1, 0, "",
       ""},
      {"31 include windows are refused", 2, Windows(31), "", -1, "", {}, -1, nullptr, {}, -1, 0, "", ""},
      {"31 exclude windows are refused", 2, kWeek, Windows(31), -1, "", {}, -1, nullptr, {}, -1, 0, "", ""},
      {"the time texts 8:00, 0008:00 and :30", 0, "", "", 0, "-STR", {}, -1,
       [](Page& p) {
         // The first argument is 1 for Include and 0 for Exclude. "8:00" gives 480, and ":30" has
         // an empty hour and gives 30. The window [480..30] is accepted although its end lies
         // before its start.
         EXPECT_EQ(p.Insert(1, "Monday", "8:00", "Friday", ":30"), 0);
         EXPECT_EQ(p.Insert(0, "Sunday", "0008:00", "Sunday", "09:00"), 0);
       },
       std::vector<std::string>{"+Include\tMonday through Friday 8:00 to :30", "-Exclude\tSunday 0008:00 to 09:00"}, 0,
       2, "[wday]{int}in[1..5]&[min]{int}in[480..30]", "[wday]{int}in[0..0]&[min]{int}in[480..540]"},
      {"the time texts 8:0, 24:00 and 8.00 are refused", 0, "", "", 0, "-STR", {}, -1,
       [](Page& p) {
         // Minutes need two digits, the hour 24 is out of range and a dot does not separate. A
         // refused Insert adds no line, so the run state read back is still 0.
         EXPECT_EQ(p.Insert(1, "Monday", "8:0", "Friday", "17:00"), -1);
         EXPECT_EQ(p.Insert(1, "Monday", "08:00", "Friday", "24:00"), -1);
         EXPECT_EQ(p.Insert(1, "Monday", "8.00", "Friday", "17:00"), -1);
       },
       std::vector<std::string>{}, 0, 0, "", ""},
      {"the forms of parameter references", 0, "", "", 0, "-STR", {}, -1,
       [&](Page& p) {
         // A reference can stand for a day as well as a time, and may hold a hyphen, an underscore
         // and digits. It is written unchanged where the number would be.
         EXPECT_EQ(p.Insert(1, "@FIRST_DAY@", "@A@", "Friday", "@LUNCH-END_2@"), 0);
         EXPECT_EQ(p.Insert(0, "Sunday", longest, "Sunday", "@B@"), 0);
         // Refused are an empty name, a blank inside the name, a sign missing at either end, and a
         // name of 68 characters.
         for (const std::string& bad : {std::string("@@"), std::string("@A B@"), std::string("LUNCH@"),
                                        std::string("@LUNCH"), tooLong})
           EXPECT_EQ(p.Insert(1, "Monday", bad, "Friday", "17:00"), -1) << bad;
       },
       std::vector<std::string>{"+Include\t@FIRST_DAY@ through Friday @A@ to @LUNCH-END_2@",
                                "-Exclude\tSunday " + longest + " to @B@"},
       0, 2, "[wday]{int}in[@FIRST_DAY@..5]&[min]{int}in[@A@..@LUNCH-END_2@]",
       "[wday]{int}in[0..0]&[min]{int}in[" + longest + "..@B@]"},
      {"equal times are refused", 0, "", "", 0, "-STR", {}, -1,
       [](Page& p) {
         // Clock times are compared by value: 08:00 and 8:00 are both 480, so the window would be
         // empty despite the different texts.
         EXPECT_EQ(p.Insert(1, "Monday", "08:00", "Friday", "8:00"), -1);
         EXPECT_EQ(p.Insert(1, "Monday", "@T@", "Friday", "@T@"), -1);
         // References are compared as text with regard to case, so @T@ and @t@ count as different
         // times. Equal days are accepted and shown as one day.
         EXPECT_EQ(p.Insert(1, "Monday", "@T@", "Monday", "@t@"), 0);
       },
       std::vector<std::string>{"+Include\tMonday @T@ to @t@"}, 0, 2, "[wday]{int}in[1..1]&[min]{int}in[@T@..@t@]",
       ""},
      {"the list lines, include windows first", 0, "", "", 0, "-STR", {}, -1,
       [](Page& p) {
         // The exclude window is inserted first to show that the list puts include windows on top
         // whatever the order of entry. Day names match without regard to case, and 22:00 to 06:00
         // becomes [1320..360].
         EXPECT_EQ(p.Insert(0, "Sunday", "22:00", "sunday", "06:00"), 0);
         EXPECT_EQ(p.Insert(1, "Monday", "08:00", "Friday", "17:00"), 0);
       },
       std::vector<std::string>{kWeekLine, "-Exclude\tSunday 22:00 to 06:00"}, 0, 2, kWeek,
       "[wday]{int}in[0..0]&[min]{int}in[1320..360]"},
      {"an end-time reference is decoded into the end", 2, "[wday]{int}in[1..5]&[min]{int}in[480..@LUNCH_END@]", "", 0,
       "-STR", {"+Include\tMonday through Friday 08:00 to @LUNCH_END@"}, -1, nullptr, {}, 0, 2,
       "[wday]{int}in[1..5]&[min]{int}in[480..@LUNCH_END@]", ""},
      {"trailing blanks and line breaks", 2, kWeek + " \r\n\t", kStd + "\n", 0, "--TR", {kWeekLine}, -1, nullptr, {}, 0,
       2, kWeek, kStd},
      {"an unreadable text", 2, "not a list", "", -1, "", {}, -1, nullptr, {}, -1, 0, "", ""},
      {"a condition the controls cannot show", 2, "[min]{int}>[5]", "", -1, "", {}, -1, nullptr, {}, -1, 0, "", ""},
      {"a run state of none of the three", 3, "", "", -1, "", {}, -1, nullptr, {}, -1, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page p;
    // What the controls held before: a failure must leave it.
    p.disable->setChecked(true);
    // Together with the checked Disable box this gives a state that no successful case expects, so
    // leftovers from before the fill would be noticed.
    p.windows->addItem("stale");
    // A bridge object can be filled once, so each case needs its own.
    CTarnCConds conds;
    ASSERT_EQ(p.ToGui(conds, c.runWhen, c.include, c.exclude), c.toGui);
    if (c.toGui == 0) {
      EXPECT_EQ(p.Checks(), c.checks);
      // The cases with many windows compare the count alone: 29 include and 29 exclude windows
      // make 58 lines.
      if (c.lineCount >= 0) {
        EXPECT_EQ(p.windows->count(), c.lineCount);
      } else {
        EXPECT_EQ(p.Lines(), c.lines);
      }
      // A filled list has its first line selected; an empty one has no current row, which Qt
      // reports as -1.
      EXPECT_EQ(p.windows->currentRow(), p.windows->count() > 0 ? 0 : -1);
    } else {
      // After a refused fill the page still shows what was set up above: Disable checked, the
      // types unchecked, the old line in place.
      EXPECT_EQ(p.Checks(), "D---");
      EXPECT_EQ(p.Lines(), std::vector<std::string>{"stale"});
    }
    // Calling an empty std::function would throw, hence the test for the cases without a change.
    if (c.change) c.change(p);
    if (c.linesAfterChange) {
      EXPECT_EQ(p.Lines(), *c.linesAfterChange);
    }
    // Values that no case expects as a result, so that any write by a failing read shows up.
    int runWhen = -9;
    std::string include = "keep", exclude = "keep";
    ASSERT_EQ(p.FromGui(conds, &runWhen, &include, &exclude), c.back);
    if (c.back == 0) {
      EXPECT_EQ(runWhen, c.runWhenOut);
      EXPECT_EQ(include, c.includeOut);
      EXPECT_EQ(exclude, c.excludeOut);
    } else {
      EXPECT_EQ(runWhen, -9);
      EXPECT_EQ(include, "keep");
      EXPECT_EQ(exclude, "keep");
    }
  }
}

// All steps share one bridge object, because its state decides what is allowed: reading before a
// fill fails, a fill with a missing control fails without using up the one fill, and a second
// complete fill fails.
TEST(Conditions, TheBridgeFillsOnceAndReadsOnlyAfterItFilled) {
  Page p;
  CTarnCConds conds;
  int runWhen = -9;
  std::string include = "keep", exclude = "keep";
  EXPECT_EQ(p.FromGui(conds, &runWhen, &include, &exclude), -1);
  EXPECT_EQ(runWhen, -9);
  EXPECT_EQ(include, "keep");
  EXPECT_EQ(exclude, "keep");
  // A null check box or list is refused. The fill that follows with all controls succeeds on the
  // same object.
  EXPECT_EQ(conds.ConditionsToGUI(0, "", "", p.disable, p.standard, nullptr, p.reset, p.windows), -1);
  EXPECT_EQ(conds.ConditionsToGUI(0, "", "", p.disable, p.standard, p.set, p.reset, nullptr), -1);
  ASSERT_EQ(p.ToGui(conds, 2, kWeek, ""), 0);
  // A second fill fails and leaves the controls as the first left them.
  EXPECT_EQ(p.ToGui(conds, 1, "", kStd), -1);
  EXPECT_EQ(p.Checks(), "-STR");
  EXPECT_EQ(p.Lines(), std::vector<std::string>{kWeekLine});
  // Read back as often as asked; each read sees the controls as they are.
  ASSERT_EQ(p.FromGui(conds, &runWhen, &include, &exclude), 0);
  EXPECT_EQ(include, kWeek);
  // Checking Disable changes the run state read back from 2 to 1.
  p.disable->click();
  ASSERT_EQ(p.FromGui(conds, &runWhen, &include, &exclude), 0);
  EXPECT_EQ(runWhen, 1);
  EXPECT_EQ(conds.GUIToConditions(p.disable, p.standard, p.set, p.reset, p.windows, nullptr, &include, &exclude), -1);
  // A line that holds no window cannot be read.
  p.windows->addItem("typed by hand");
  // The earlier reads left kWeek here, so the marker is set again before the failing read.
  include = "keep";
  EXPECT_EQ(p.FromGui(conds, &runWhen, &include, &exclude), -1);
  EXPECT_EQ(include, "keep");
  // The lines own their windows: taking one out deletes it (the sanitizer sees the rest go
  // with the list box).
  std::unique_ptr<QListWidgetItem>(p.windows->takeItem(0)).reset();
  // Two lines were in the list, the window and the hand-typed one, and the first was taken out.
  EXPECT_EQ(p.windows->count(), 1);
}

}  // namespace
