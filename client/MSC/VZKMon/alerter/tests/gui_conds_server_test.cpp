// What the condition bridge writes, as the real alerter runs it: windows entered in the
// Include / Exclude Times dialog become Include texts, sent upper-cased as the editors send
// them in "create eventaction", and the alerter's alert path runs or skips a STANDARD action
// by them. Whether it ran shows in whether its alert (350) reaches a watching session. The
// alerter's clock, and the events' times, follow the clock offset file, in a time zone that
// is not UTC.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>
#include <string>

#include "action_records.h"
#include "alert_servers.h"
#include "condition_page.h"
#include "testkit/data_words.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "tsl/result.h"
#include "vzkmon/action_data.h"
#include "vzkmon/time_window_dlg.h"

namespace {

struct Texts {
  int runWhen = -1;
  std::string include, exclude;
};

// The operator enters one include window in dialog 957; the Condition tab, filled from an
// action that ran always, reads it back.
Texts EnterWindow(const std::string& sd, const std::string& st, const std::string& ed, const std::string& et) {
  Texts t;
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTimeWindowDialogId)
      .Check(kIdcTimeInclude, 1)
      .Type(kIdcStartDay, sd)
      .Type(kIdcStartTime, st)
      .Type(kIdcEndDay, ed)
      .Type(kIdcEndTime, et)
      .Press(vzk::ui::kIdOk);
  CTarnTimeWindowDlg dlg;
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());
  condtest::Page page;
  CTarnCConds conds;
  EXPECT_EQ(page.ToGui(conds, 0, "", ""), 0);
  EXPECT_EQ(page.Insert(dlg.m_nIncludeExclude == 0 ? 1 : 0, dlg.m_strStartDay, dlg.m_strStartTime, dlg.m_strEndDay,
                        dlg.m_strEndTime),
            0);
  EXPECT_EQ(page.FromGui(conds, &t.runWhen, &t.include, &t.exclude), 0);
  return t;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

const char* RunWord(int runWhen) { return runWhen == 0 ? "ALWAYS" : runWhen == 1 ? "NEVER" : "CONDITIONAL"; }

class ConditionsOnTheAlerter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Local time is not UTC: the alerter reads the event's weekday and minute in it.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    ASSERT_TRUE(srv_.Start()) << srv_.tree.Log("QOR") << srv_.Log();
    alerter_ = srv_.alerter();
    ASSERT_TRUE(testkit::CreateUser(srv_.admin, "watcher", "Watch-Pw1", "user"));
    ASSERT_TRUE(watcher_.Login(srv_.server, "watcher", "Watch-Pw1"));
    // The first Monday, 00:00 local time, at least a day ahead: every event lies after it.
    const std::time_t now = std::time(nullptr) + 86400;
    std::tm t{};
    localtime_r(&now, &t);
    t.tm_mday += (8 - t.tm_wday) % 7;
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    monday_ = t;
  }
  void TearDown() override { unsetenv("TZ"); }

  void Command(const std::string& text) {
    const testkit::Reply r = srv_.admin.Command(text, &alerter_);
    ASSERT_EQ(r.type, TMSG_TYPE_STATUS) << text;
    ASSERT_EQ(r.rc, 0) << text << ": " << r.text;
  }
  // A handler of the event id and its STANDARD action to the watcher, message the event's
  // text, run as the condition texts say (sent upper-cased, as the editors send them).
  void Handler(const std::string& eventId, const Texts& t) {
    auto record = actiontest::New<TACTSTANDARD>();
    actiontest::Set(record->objectName, "QORT.WATCHER");
    actiontest::Set(record->format, "@EVENT_TEXT@");
    std::string data, format;
    ASSERT_EQ(FormatActionData("STANDARD", nullptr, record.get(), &data, &format), 0);
    ASSERT_LE(t.include.size(), kAlerterTextMax);
    Command("create eventhandler QORT.*." + eventId);
    Command("create eventaction QORT.*." + eventId + ".1;type=STANDARD;data={" + data + "};format={" + format +
            "};repeatondups=false;RunWhen=" + RunWord(t.runWhen) + ";Include={" + Upper(t.include) + "};Exclude={" +
            Upper(t.exclude) + "};");
  }
  // The alerter's clock moves to day days after Monday at hh:mm local time, and an event of
  // that time goes to it (each from an object of its own: a new incident each).
  void Event(const std::string& eventId, int day, int hh, int mm, const std::string& text) {
    std::tm at = monday_;
    at.tm_mday += day;
    at.tm_hour = hh;
    at.tm_min = mm;
    at.tm_isdst = -1;
    const int64_t offset = static_cast<int64_t>(std::mktime(&at)) - std::time(nullptr);
    srv_.MoveClock(static_cast<long>(offset));
    const int64_t when = std::time(nullptr) + offset;
    std::string d(32, '\0');
    tsl::Store32(d.data(), 0, 2);
    tsl::Store32(d.data(), 4, static_cast<int32_t>(when));
    const std::string texts[] = {"QORT.DB" + std::to_string(++objects_), eventId, "", text};
    for (size_t i = 0; i < 4; ++i) {
      if (texts[i].empty()) continue;
      tsl::Store32(d.data(), 16 + 4 * i, static_cast<int32_t>(d.size()));
      d += texts[i];
      d.push_back('\0');
    }
    // A command id of its own: one that a session of the same second could give would be
    // taken for the answer the alerter waits for.
    srv_.admin.Send(TMSG_TYPE_EVENT, alerter_, d, TMSG_CMDID{1, objects_});
  }
  // The messages of the alerts that reach the watcher, up to and with the sentinel's: it was
  // sent last, so every event before it has been decided by then.
  std::set<std::string> AlertsUntil(const std::string& sentinel) {
    std::set<std::string> got;
    const bool seen = testkit::Eventually([&] {
      const testkit::Reply r = watcher_.Next(200);
      if (r.type == TMSG_TYPE_ALERT) {
        const int32_t at = testkit::Word(r.data, 20);
        if (at > 0 && static_cast<size_t>(at) < r.data.size())
          got.insert(std::string(r.data.data() + at, strnlen(r.data.data() + at, r.data.size() - static_cast<size_t>(at))));
      }
      return got.count(sentinel) > 0;
    }, 60000);
    EXPECT_TRUE(seen) << "no alert " << sentinel << "\n" << srv_.Log();
    return got;
  }

  alerttest::AlertServer srv_{"QORT", 7, false};
  TMSG_TRIPLE alerter_{};
  testkit::Session watcher_;
  std::tm monday_{};
  int objects_ = 0;
};

TEST_F(ConditionsOnTheAlerter, WindowsFromTheDialogRunAndSkipTheAlertersActions) {
  const Texts week = EnterWindow("Monday", "08:00", "Friday", "17:00");
  EXPECT_EQ(week.runWhen, 2);
  EXPECT_EQ(week.include, "[wday]{int}in[1..5]&[min]{int}in[480..1020]");
  EXPECT_EQ(week.exclude, "");
  const Texts night = EnterWindow("Sunday", "22:00", "Saturday", "06:00");
  EXPECT_EQ(night.include, "[wday]{int}in[0..6]&[min]{int}in[1320..360]");
  const Texts lunch = EnterWindow("Monday", "08:00", "Friday", "@LUNCH_END@");
  EXPECT_EQ(lunch.include, "[wday]{int}in[1..5]&[min]{int}in[480..@LUNCH_END@]");
  ASSERT_FALSE(HasFailure());

  Command("create parm Lunch_End;value=12:00");
  Handler("WEEK", week);
  Handler("NIGHT", night);
  Handler("LUNCH", lunch);
  Handler("PING", Texts{0, "", ""});

  // In the order of their times.
  Event("WEEK", 1, 10, 0, "week tuesday 10:00");
  Event("LUNCH", 2, 11, 0, "lunch wednesday 11:00");
  Event("LUNCH", 2, 13, 0, "lunch wednesday 13:00");
  Event("NIGHT", 2, 23, 30, "night wednesday 23:30");
  Event("NIGHT", 3, 5, 0, "night thursday 05:00");
  Event("NIGHT", 3, 12, 0, "night thursday 12:00");
  Event("WEEK", 5, 10, 0, "week saturday 10:00");
  Event("PING", 5, 10, 1, "ping 1");
  EXPECT_EQ(AlertsUntil("ping 1"), (std::set<std::string>{"week tuesday 10:00", "lunch wednesday 11:00",
                                                          "night wednesday 23:30", "night thursday 05:00", "ping 1"}));

  // The window's end follows the parameter.
  Command("alter parm LUNCH_END;value=14:00");
  Event("LUNCH", 9, 13, 0, "lunch wednesday 13:00 with the end at 14:00");
  Event("PING", 9, 13, 1, "ping 2");
  EXPECT_EQ(AlertsUntil("ping 2"), (std::set<std::string>{"lunch wednesday 13:00 with the end at 14:00", "ping 2"}));
}

}  // namespace
