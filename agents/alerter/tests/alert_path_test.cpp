// The alert path inside one alerter state made from a real database: the choice of the
// handler, incidents and duplicates, run-when conditions, binding, the dispatcher with its
// repeats, retries, delays and priorities, suspend and resume, removal of closed incidents,
// the id files and the event log. Time is moved with the clock offset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "alerter/alerter.h"
#include "alerter_database.h"
#include "alerter/config_store.h"
#include "alerter/events.h"
#include "alerter/main_loop.h"
#include "alerter_state_fixture.h"
#include "store/tstore.h"
#include "testkit/rsyslogd.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// Takes events through one alerter state by direct calls, with no main loop and no server around
// it. Tests that follow an event store handlers and actions first, pass the event to Process, run
// what is due with TALERTER_DispatchActions and compare Incidents and Queue afterwards. Init has
// to succeed before a handler, action or parameter can be stored, as these calls work on the state
// it makes. Time passes for the alerter when a test calls Advance, so delays, repeats and remove
// times need no real waiting. Messages that actions write are read back from a private rsyslogd.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened yields no characters, so a missing file and an empty one both
  // read as an empty string.
  ss << in.rdbuf();
  return ss.str();
}

using alerter_state::Set;
using alerter_state::StatusTexts;

// The settings of one action, written as the configuration holds them. The defaults describe a
// SYSTEMLOG action that is due at once and neither repeats nor retries, so a test sets only what
// it is about.
struct ActionSpec {
  std::string type = "SYSTEMLOG";
  std::string data = "{TYPE=INFO;MSG={@EVENT_TEXT@}}";
  std::string format;
  std::string timeDelay;
  std::string repeatInterval;
  int32_t repeatCount = 0;
  std::string retryInterval = "1 minute";
  int32_t retryCount = 0;
  int32_t repeatOnDups = 0;
  int32_t runWhen = 0;
  std::string include, exclude;
};

// Fixture with a fresh database tree for each test. Its helpers write the configuration, make
// events and look into the state's tables.
class AlertPath : public alerter_state::AlerterDatabase {
 protected:
  void SetUp() override {
    MakeTree("/tmp/vzk_alertpath_XXXXXX");
    setenv("VZK_REGISTRY_SYSTEM", (root_ + "/system.cfg").c_str(), 1);
    // Run-when conditions and event times are worked out in local time. With UTC fixed, the
    // minutes and time texts expected below hold on any machine.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    RemoveTree();
    unsetenv("VZK_REGISTRY_SYSTEM");
    unsetenv("VZK_EVENTLOG_SOCKET");
  }
  // Stores a handler, replacing one with the same mask and event id but leaving that handler's
  // actions in place. A lower priority number is the more urgent one.
  void Handler(const std::string& mask, const std::string& id, int32_t priority = 5, int32_t createIncident = 1,
               int32_t newIncOnDups = 0, int32_t closeAfter = 1, const std::string& removeTime = "5 minutes") {
    TALERTER_EVENTHANDLER h{};
    Set(h.mask, mask);
    Set(h.eventId, id);
    h.priority = priority;
    h.createEventLog = 1;
    h.createIncident = createIncident;
    h.newIncOnDups = newIncOnDups;
    h.closeAfterLastAction = closeAfter;
    Set(h.removeTime, removeTime);
    ASSERT_EQ(TALERTER_PutEventHandler(alert_, &h), 0) << StatusTexts();
  }
  // Stores one action under its handler's mask and event id. Using the same sequence again
  // replaces the action.
  void Action(const std::string& mask, const std::string& id, const std::string& seq, const ActionSpec& s) {
    TALERTER_EVENTACTION a{};
    Set(a.mask, mask);
    Set(a.eventId, id);
    Set(a.sequence, seq);
    Set(a.def.type, s.type);
    Set(a.def.data, s.data);
    Set(a.def.format, s.format);
    Set(a.def.timeDelay, s.timeDelay);
    Set(a.def.repeatInterval, s.repeatInterval);
    a.def.repeatCount = s.repeatCount;
    Set(a.def.retryInterval, s.retryInterval);
    a.def.retryCount = s.retryCount;
    a.def.repeatOnDups = s.repeatOnDups;
    a.def.runWhen = s.runWhen;
    Set(a.def.include, s.include);
    Set(a.def.exclude, s.exclude);
    ASSERT_EQ(TALERTER_PutEventAction(alert_, &a), 0) << StatusTexts();
  }
  // An event of type 2 is a set and one of type 3 a reset. With time 0 it takes the alerter's
  // clock, so events made after Advance are later ones. The fixed sender and command id are what
  // the event log test reads back as 7.8.9 and 3.4.
  static TALERTER_EVENT Event(const std::string& object, const std::string& id, int32_t type = 2,
                              const std::string& keys = "", const std::string& text = "", int32_t time = 0) {
    TALERTER_EVENT e{};
    Set(e.objectName, object);
    Set(e.eventId, id);
    Set(e.eventKeys, keys);
    Set(e.eventText, text);
    e.notifyType = type;
    e.notifyTime = time != 0 ? time : static_cast<int32_t>(TSL_ClockNow());
    e.sender = TMSG_TRIPLE{{7, 8, 9}};
    e.cmdId = TMSG_CMDID{3, 4};
    return e;
  }
  // Takes the event by value, so processing works on a copy and the caller's event stays as it
  // was.
  int Process(TALERTER_EVENT e) { return TALERTER_ProcessEvent(alert_, &e); }
  // Returns a copy of the entries as they are now. To see what a dispatch or a reset changed, call
  // it again.
  std::vector<TALERTER_ACTIONQ_ENTRY> Queue() { return TALERTER_QueuedActions(alert_); }
  // Returns pointers into the live table, skipping free slots, whose id is 0. Status and counts
  // read through them follow later calls, but a pointer must not be used once its incident has
  // been removed.
  std::vector<TALERTER_INCIDENT*> Incidents() {
    std::vector<TALERTER_INCIDENT*> out;
    for (auto& i : alert_->incidents)
      if (i.incidentId != 0) out.push_back(&i);
    return out;
  }
  // Adds to the offset already set, so successive calls add up.
  void Advance(int64_t seconds) { TSL_ClockSetOffset(TSL_ClockOffset() + seconds); }
  // Starts the private rsyslogd and points the alerter's event log socket at it. Tests that check
  // written messages call this before Init.
  void StartSyslog() {
    ASSERT_TRUE(syslog_.Start());
    setenv("VZK_EVENTLOG_SOCKET", syslog_.socket().c_str(), 1);
  }

  testkit::Rsyslogd syslog_;
};

// The lowest priority number wins, then the longer event id, then the longer mask, then the order
// of the names. For S1.DB1.X and CPU at equal priority, the mask S1.DB1 beats *.* because 6
// characters are more than 3, but *.* wins once its priority is 1 against 5. A mask S1.DB1 also
// covers the object S1.DB1.X, whereas S1 does not cover S1.DB1.
TEST_F(AlertPath, HandlerChoiceByPriorityEventIdAndMaskLength) {
  ASSERT_NE(Init(), nullptr);
  struct Case {
    std::vector<std::pair<std::string, int32_t>> handlers;  // key, priority
    std::string object, eventId, chosen;                     // chosen "" : none
  } cases[] = {
      {{{"*.*.CPU", 5}, {"S1.DB1.CPU", 5}}, "S1.DB1.X", "CPU", "S1.DB1.CPU"},
      {{{"*.*.CPU", 1}, {"S1.DB1.CPU", 5}}, "S1.DB1.X", "CPU", "*.*.CPU"},
      {{{"S1.DB1.*", 5}, {"S1.DB1.CP*", 5}}, "S1.DB1.X", "CPU", "S1.DB1.CP*"},
      {{{"S1.CPU", 5}}, "S1.DB1", "CPU", ""},
      {{{"S1.CPU", 5}, {"S1.DB1.CPU", 5}}, "S1.DB1", "CPU", "S1.DB1.CPU"},
      {{{"A.B.C.E", 5}}, "A.B.C.D", "E", "A.B.C.E"},
      {{{"X.Y.CPU", 5}}, "S1.DB1.X", "CPU", ""},
      // Plain and wildcard event ids side by side, case ignored: equal priorities, id and
      // mask lengths fall to the order of the names.
      {{{"S1.DB1.cpu", 5}, {"S1.DB1.C?U", 5}, {"S1.DB1.*", 5}}, "S1.DB1.X", "CPU", "S1.DB1.CPU"},
      {{{"S1.DB1.C?U", 5}, {"S1.DB1.CPX", 5}}, "S1.DB1.X", "cpu", "S1.DB1.C?U"},
      {{{"S1.*.CPU", 5}, {"*.DB1.CPU", 5}, {"S1.*.C*", 5}}, "S1.DB1.X", "CPU", "*.DB1.CPU"},
      {{{"S1.*.CPU", 9}, {"S1.*.C*", 5}}, "S1.DB1.X", "CPU", "S1.*.C*"},
  };
  for (const Case& c : cases) {
    // Clears the handlers of the case before, which would otherwise compete in this one.
    TSL_CfgDelete(cfg_, "ALERTER", "EVENTACTIONS", 1);
    for (const auto& [key, priority] : c.handlers) {
      // The key is split at its last dot: S1.DB1.CPU gives the mask S1.DB1 and the event id CPU.
      // Event ids in this table can therefore hold no dot.
      const size_t dot = key.rfind('.');
      Handler(key.substr(0, dot), key.substr(dot + 1), priority);
    }
    TALERTER_EVENTHANDLER h{};
    std::vector<TALERTER_EVENTACTION> actions;
    const TALERTER_EVENT e = Event(c.object, c.eventId);
    const int r = TALERTER_FindEventHandler(alert_, &e, &h, &actions);
    if (c.chosen.empty()) {
      // -3 reports that no handler matches, apart from a failure of the search.
      EXPECT_EQ(r, -3) << c.object;
    } else {
      ASSERT_EQ(r, 0) << c.object << StatusTexts();
      EXPECT_EQ(std::string(h.mask) + "." + h.eventId, c.chosen) << c.object;
    }
  }
}

// Sequences are compared as text, so 1, 10, 2 is the order of the queue. The one hour delay keeps
// the actions waiting, so the entries can be counted without any having run.
TEST_F(AlertPath, SequencesQueueInTextOrderAndIncidentsFoldDuplicates) {
  ASSERT_NE(Init(), nullptr);
  Handler("S1.DB1", "CPU");
  for (const char* seq : {"2", "10", "1"}) {
    ActionSpec s;
    s.data = std::string("{TYPE=INFO;MSG={seq ") + seq + "}}";
    s.timeDelay = "1 hour";
    // Only sequence 10 is queued again for a duplicate, which makes the fourth entry below
    // recognizable.
    s.repeatOnDups = std::string(seq) == "10";
    Action("S1.DB1", "CPU", seq, s);
  }
  // An event is a duplicate when object, event id and keys agree with those of an open incident.
  // The keys K=1 and k=1 are used below to tell incidents apart.
  ASSERT_EQ(Process(Event("S1.DB1.X", "CPU", 2, "K=1")), 0) << StatusTexts();
  auto q = Queue();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_STREQ(q[0].actionData, "TYPE={INFO};MSG={seq 1}");
  EXPECT_STREQ(q[1].actionData, "TYPE={INFO};MSG={seq 10}");
  EXPECT_STREQ(q[2].actionData, "TYPE={INFO};MSG={seq 2}");
  ASSERT_EQ(Incidents().size(), 1u);
  EXPECT_EQ(Incidents()[0]->queuedActions, 3);
  EXPECT_EQ(Incidents()[0]->status, TALERTER_OPEN);

  // The same event again: counted in, and only the action that repeats on duplicates runs.
  ASSERT_EQ(Process(Event("S1.DB1.X", "CPU", 2, "K=1")), 0);
  ASSERT_EQ(Incidents().size(), 1u);
  EXPECT_EQ(Incidents()[0]->repeatCount, 1);
  q = Queue();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_STREQ(q[3].actionData, "TYPE={INFO};MSG={seq 10}");
  // Keys that differ only in case are another event.
  ASSERT_EQ(Process(Event("S1.DB1.X", "CPU", 2, "k=1")), 0);
  EXPECT_EQ(Incidents().size(), 2u);

  // With NEWINCONDUPS a duplicate opens an incident of its own.
  Handler("S1.DB1", "CPU", 5, 1, 1);
  // The handler was stored again with the flag set, so the event that was counted in before now
  // gets a third incident.
  ASSERT_EQ(Process(Event("S1.DB1.X", "CPU", 2, "K=1")), 0);
  EXPECT_EQ(Incidents().size(), 3u);

  // A reset closes the open incident as closed by SYSTEM and cancels its actions.
  const int32_t first = Incidents()[0]->incidentId;
  const size_t before = Queue().size();
  // The keys k=1 belong to the second incident alone, so the reset must close that one and leave
  // the first, with K=1, open.
  ASSERT_EQ(Process(Event("S1.DB1.X", "CPU", 3, "k=1")), 0);
  TALERTER_INCIDENT* closed = TALERTER_FindIncident(alert_, Incidents()[1]->incidentId);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->status, TALERTER_CLOSED);
  EXPECT_STREQ(closed->closedBy, "SYSTEM");
  EXPECT_EQ(TALERTER_FindIncident(alert_, first)->status, TALERTER_OPEN);
  // What was queued before is cancelled; the reset runs the handler's actions again.
  q = Queue();
  ASSERT_EQ(q.size(), before + 3);
  // Cancelled entries stay in the queue with their place. Only the entries from before the reset
  // are checked, since the three it added itself follow from index before on.
  for (size_t k = 0; k < before; ++k)
    if (const auto& e = q[k]; e.incidentId == closed->incidentId) {
      EXPECT_EQ(e.status, TALERTER_CANCELLED);
    }
}

// Both cases succeed with 0: having no handler is no error for TALERTER_ProcessEvent, although the
// search alone returns -3. The handler's action is not queued either, as there is no incident it
// could belong to.
TEST_F(AlertPath, WithoutIncidentOrHandlerTheEventIsOnlyLogged) {
  ASSERT_NE(Init(), nullptr);
  ASSERT_NE(alert_->eventLog, nullptr);
  Handler("S1.DB1", "LOGONLY", 5, 0);
  Action("S1.DB1", "LOGONLY", "1", ActionSpec{});
  ASSERT_EQ(Process(Event("S1.DB1.X", "LOGONLY", 2, "", "only logged")), 0) << StatusTexts();
  ASSERT_EQ(Process(Event("S9.NOBODY", "NONE", 2, "", "no handler")), 0) << StatusTexts();
  EXPECT_TRUE(Incidents().empty());
  EXPECT_TRUE(Queue().empty());
}

// An action runs when its include condition holds and its exclude condition does not. A range
// whose start is above its end passes midnight: 1320..360 is 22:00 to 06:00, so minute 1410 and
// minute 300 are inside and minute 720 is outside. An unknown variable, an unknown parameter or a
// text that is no condition keeps the action from running.
TEST_F(AlertPath, RunWhenConditions) {
  ASSERT_NE(Init(), nullptr);
  TALERTER_PARAMETER p{};
  Set(p.name, "NIGHTSTART");
  Set(p.value, "1320");
  ASSERT_EQ(TALERTER_PutParameter(alert_, &p), 0);
  Set(p.name, "NIGHTEND");
  Set(p.value, "360");
  ASSERT_EQ(TALERTER_PutParameter(alert_, &p), 0);
  struct Case {
    std::string include, exclude;
    int32_t notifyType, weekday, minute;
    int run;
  } cases[] = {
      {"[min]{int}in[1320..360]", "", 2, 1, 23 * 60 + 30, 1},
      {"[min]{int}in[1320..360]", "", 2, 1, 5 * 60, 1},
      {"[min]{int}in[1320..360]", "", 2, 1, 12 * 60, 0},
      {"[min]{int}in[@NIGHTSTART@..@NIGHTEND@]", "", 2, 1, 23 * 60 + 30, 1},
      {"[min]{int}in[@NIGHTSTART@..@NIGHTEND@]", "", 2, 1, 12 * 60, 0},
      {"[min]{int}in[@NOSUCH@..@NIGHTEND@]", "", 2, 1, 23 * 60 + 30, 0},
      {"[state]{string}=[\"set\"]", "", 2, 1, 0, 1},
      {"[state]{string}=[\"set\"]", "", 3, 1, 0, 0},
      {"[state]{string}=[\"RESET\"]", "", 3, 1, 0, 1},
      {"", "[wday]{int}in[0..0]", 2, 0, 0, 0},
      {"", "[wday]{int}in[0..0]", 2, 3, 0, 1},
      {"[wday]{int}in[1..5]", "[min]{int}in[720..780]", 2, 3, 750, 0},
      {"[wday]{int}in[1..5]", "[min]{int}in[720..780]", 2, 3, 800, 1},
      {"[nosuch]{int}in[1..5]", "", 2, 3, 800, 0},
      {"not a list", "", 2, 3, 800, 0},
  };
  for (const Case& c : cases) {
    // The state of the alerter is passed along because bounds such as @NIGHTSTART@ are looked up
    // among its parameters.
    const TALERTER_CONDSTATE state{c.notifyType, c.weekday, c.minute, alert_};
    EXPECT_EQ(TALERTER_RunWhen(TALERTER_RUN_CONDITIONAL, c.include.c_str(), c.exclude.c_str(), &state), c.run)
        << c.include << " / " << c.exclude << " at " << c.minute;
  }
  // ALWAYS and NEVER decide without looking at the conditions or the time.
  const TALERTER_CONDSTATE any{2, 0, 0, alert_};
  EXPECT_EQ(TALERTER_RunWhen(TALERTER_RUN_ALWAYS, "", "", &any), 1);
  EXPECT_EQ(TALERTER_RunWhen(TALERTER_RUN_NEVER, "", "", &any), 0);
  // The refused conditions above have left status texts, which would otherwise show up in the
  // messages of later checks.
  TSL_ResetStatus(0);

  // Through the event path: the notify time read in local time (TZ is set by the fixture).
  Handler("S1.DB1", "NIGHT");
  ActionSpec s;
  s.runWhen = TALERTER_RUN_CONDITIONAL;
  s.include = "[min]{int}in[1320..360]";
  s.timeDelay = "1 hour";
  Action("S1.DB1", "NIGHT", "1", s);
  // 1700006400 is 19676 whole days of 86400 seconds, so adding hours gives the minute of the day
  // directly.
  const int32_t day = 1700006400;  // a midnight, UTC
  // Different keys give each event an incident of its own. 23:30 is minute 1410 and 05:00 minute
  // 300, both inside the window, while noon is outside, which leaves two queued actions.
  ASSERT_EQ(Process(Event("S1.DB1.X", "NIGHT", 2, "A=1", "", day + 23 * 3600 + 1800)), 0);
  ASSERT_EQ(Process(Event("S1.DB1.X", "NIGHT", 2, "A=2", "", day + 5 * 3600)), 0);
  ASSERT_EQ(Process(Event("S1.DB1.X", "NIGHT", 2, "A=3", "", day + 12 * 3600)), 0);
  EXPECT_EQ(Queue().size(), 2u);
  // The noon incident queued nothing and closes after its (absent) last action.
  ASSERT_EQ(Incidents().size(), 3u);
  EXPECT_EQ(Incidents()[2]->status, TALERTER_CLOSED);
}

// Parameter bounds of wday and min read as the console writes its windows: times of day and
// weekday words, plain numbers as before; any other value fails its condition, with the reason.
TEST_F(AlertPath, ParameterBoundsReadAsTimesOfDayAndWeekdays) {
  ASSERT_NE(Init(), nullptr);
  // How a value is read depends on the variable it bounds. For min, 12:00 becomes 720, :30 becomes
  // 30, 0008:00 becomes 480 and the padded 17:00 becomes 1020. For wday, friday becomes 5. Minutes
  // need two digits and weekdays their full name, so 8:0 and Fri are refused.
  const std::pair<const char*, const char*> parms[] = {
      {"LUNCH_END", "12:00"}, {"HALF", ":30"},    {"LONGH", "0008:00"}, {"PADDED", " 17:00\t"},
      {"DAY", "friday"},      {"NUM", "720"},     {"NEG", "-1"},        {"BAD1", "12:61"},
      {"BAD2", "24:00"},      {"BAD3", "12:00x"}, {"BAD4", "8:0"},      {"BAD5", "Fri"},
      {"BAD6", "99999999999"}, {"BAD7", ""},
  };
  for (const auto& [name, value] : parms) {
    TALERTER_PARAMETER p{};
    Set(p.name, name);
    Set(p.value, value);
    ASSERT_EQ(TALERTER_PutParameter(alert_, &p), 0);
  }
  // Storing the parameters may leave texts behind, and the first cases expect none.
  TSL_ResetStatus(0);
  // A condition that is simply not met and one whose parameter is refused both give 0. The status
  // text tells them apart: -1 as a lower bound is a readable number and leaves no text, while
  // 12:61 leaves its reason.
  struct Case {
    std::string include;
    int32_t weekday, minute;
    int run;
    std::string why;  // a status text of a refused value
  } cases[] = {
      {"[min]{int}in[480..@LUNCH_END@]", 3, 11 * 60, 1, ""},
      {"[min]{int}in[480..@LUNCH_END@]", 3, 13 * 60, 0, ""},
      {"[MIN]{INT}IN[480..@lunch_end@]", 3, 13 * 60, 0, ""},
      {"[min]{int}in[@HALF@..@LONGH@]", 3, 60, 1, ""},
      {"[min]{int}in[@HALF@..@LONGH@]", 3, 9 * 60, 0, ""},
      {"[min]{int}in[@PADDED@..1439]", 3, 17 * 60 + 30, 1, ""},
      {"[min]{int}in[@PADDED@..1439]", 3, 16 * 60, 0, ""},
      {"[wday]{int}in[1..@DAY@]", 5, 0, 1, ""},
      {"[wday]{int}in[1..@DAY@]", 6, 0, 0, ""},
      {"[min]{int}in[0..@NUM@]", 3, 700, 1, ""},
      {"[min]{int}in[0..@NUM@]", 3, 800, 0, ""},
      {"[min]{int}in[@NEG@..@NUM@]", 3, 800, 0, ""},
      {"[min]{int}in[0..@BAD1@]", 3, 1, 0, "Value 12:61 of user parm BAD1 for min is out of range"},
      {"[min]{int}in[0..@BAD2@]", 3, 1, 0, "Value 24:00 of user parm BAD2 for min is out of range"},
      {"[min]{int}in[0..@BAD3@]", 3, 1, 0, "Value 12:00x of user parm BAD3 for min is no time of day (hh:mm) or number"},
      {"[min]{int}in[0..@BAD4@]", 3, 1, 0, "Value 8:0 of user parm BAD4 for min is no time of day (hh:mm) or number"},
      {"[wday]{int}in[@BAD5@..6]", 5, 0, 0, "Value Fri of user parm BAD5 for wday is no weekday (SUNDAY to SATURDAY) or number"},
      {"[wday]{int}in[0..@LUNCH_END@]", 0, 0, 0,
       "Value 12:00 of user parm LUNCH_END for wday is no weekday (SUNDAY to SATURDAY) or number"},
      {"[min]{int}in[@DAY@..1439]", 3, 1, 0, "Value friday of user parm DAY for min is no time of day (hh:mm) or number"},
      {"[min]{int}in[@BAD6@..1439]", 3, 1, 0, "Value 99999999999 of user parm BAD6 for min is out of range"},
      {"[min]{int}in[@BAD7@..1439]", 3, 1, 0, "Value  of user parm BAD7 for min is no time of day (hh:mm) or number"},
  };
  // Cases that expect no status text stand before the refused ones, so no refusal's text can reach
  // their check. New rows should keep to that order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.include + " at " + std::to_string(c.weekday) + "/" + std::to_string(c.minute));
    const TALERTER_CONDSTATE state{2, c.weekday, c.minute, alert_};
    EXPECT_EQ(TALERTER_RunWhen(TALERTER_RUN_CONDITIONAL, c.include.c_str(), "", &state), c.run);
    const std::string texts = StatusTexts();
    if (c.why.empty()) {
      EXPECT_EQ(texts, "");
      continue;
    }
    // Cuts the parameter's name out of the expected reason, between "parm " and " for ": "Value
    // 12:61 of user parm BAD1 for min" gives BAD1. The general message must name the same
    // parameter as the detailed one.
    const std::string parm = c.why.substr(c.why.find("parm ") + 5, c.why.find(" for ") - c.why.find("parm ") - 5);
    EXPECT_NE(texts.find("Could not get user parm " + parm + "."), std::string::npos) << texts;
    EXPECT_NE(texts.find(c.why), std::string::npos) << texts;
  }
}

// Variables come from the event, the incident, the event's keys, the action's own data and the
// stored parameters. Here HOST is found in the keys, OBJECTNAME in the bound data and ONCALL among
// the parameters.
TEST_F(AlertPath, BindingFillsEveryVariableAndKeepsEventTextsInsideTheirValues) {
  ASSERT_NE(Init(), nullptr);
  TALERTER_PARAMETER p{};
  Set(p.name, "ONCALL");
  Set(p.value, "QORT.CONSOLE1");
  ASSERT_EQ(TALERTER_PutParameter(alert_, &p), 0);
  Handler("S1.DB1", "BIND", 3);
  ActionSpec s;
  s.type = "STANDARD";
  s.timeDelay = "1 hour";
  s.data = "{OBJECTNAME=@ONCALL@;NOTE={@EVENT_TEXT@};HOST=@HOST@;MAIL={ops@example.com}}";
  s.format =
      "@INC_ID@|@ACTION_ID@|@EVENT_TIME@|@EVENT_OBJECT@|@EVENT_ID@|@EVENT_KEYS@|@INC_STATUS@|@INC_REPEATCOUNT@|"
      "@INC_FIRST@|@INC_CLOSEDBY@|@INC_RESPONDEDBY@|@HOST@|@OBJECTNAME@|@ONCALL@";
  Action("S1.DB1", "BIND", "1", s);
  const int32_t when = 1700006400 + 3600;
  // If this text went into the data as it is, its brace would end NOTE and a second OBJECTNAME
  // would follow. Binding turns the braces into parentheses, which keeps the whole text inside
  // NOTE.
  const std::string text = "x};OBJECTNAME={EVIL";
  ASSERT_EQ(Process(Event("S1.DB1.X", "BIND", 2, "HOST=db1;EXTRA=@ONCALL@", text, when)), 0) << StatusTexts();
  auto q = Queue();
  ASSERT_EQ(q.size(), 1u);
  // The event's text stays in NOTE; the key's value is not read for placeholders again.
  EXPECT_STREQ(q[0].actionData, "OBJECTNAME={QORT.CONSOLE1};NOTE={x);OBJECTNAME=(EVIL};HOST={db1};MAIL={ops@example.com}");
  // Both ids are given out during processing, so the expected message is put together from the
  // queued entry.
  const std::string id = std::to_string(q[0].incidentId), action = std::to_string(q[0].actionId);
  EXPECT_EQ(std::string(q[0].messageText), id + "|" + action + "|Wed Nov 15 01:00:00 2023|S1.DB1.X|BIND|" +
                                               "HOST=db1;EXTRA=@ONCALL@|4|0|Wed Nov 15 01:00:00 2023|||db1|QORT.CONSOLE1|"
                                               "QORT.CONSOLE1");
  // The entry takes its priority from the handler.
  EXPECT_EQ(q[0].priority, 3);
  TSL_ResetStatus(0);

  // Message texts: 255 characters fit, 256 do not; line ends become blanks; data is cut.
  struct Case {
    std::string format, data;
    bool queued;
    std::string message;
    size_t dataLength;
  } cases[] = {
      {std::string(255, 'm'), "{OBJECTNAME=A.B}", true, std::string(255, 'm'), 16},
      {std::string(256, 'm'), "{OBJECTNAME=A.B}", false, "", 0},
      {"line1\r\nline2\n", "{OBJECTNAME=A.B}", true, "line1  line2 ", 16},
      {"@EVENT_TEXT@", "{OBJECTNAME=A.B;X={@EVENT_TEXT@}}", true, std::string(255, 't'), 1023},
      {"@NOSUCHPARM@", "{OBJECTNAME=A.B}", false, "", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets an event id of its own, and with it its own handler, action and incident, so
    // no case counts as a duplicate of another.
    const std::string eid = "M" + std::to_string(n++);
    Handler("S1.DB1", eid);
    ActionSpec a;
    a.type = "STANDARD";
    a.timeDelay = "1 hour";
    a.format = c.format;
    a.data = c.data;
    Action("S1.DB1", eid, "1", a);
    const size_t before = Queue().size();
    // A data text that binds to more than 1,023 characters: four copies of the event text.
    std::string d = c.data;
    if (c.dataLength == 1023) {
      // Five fields of 255 characters each make 1,275 before any names are added, well over the
      // limit. Storing under sequence 1 again replaces the action just written.
      a.data = "{OBJECTNAME=A.B;X={@EVENT_TEXT@};Y={@EVENT_TEXT@};Z={@EVENT_TEXT@};W={@EVENT_TEXT@};V={@EVENT_TEXT@}}";
      Action("S1.DB1", eid, "1", a);
    }
    const int r = Process(Event("S1.DB1.X", eid, 2, "", std::string(255, 't')));
    // The texts are fetched right after processing, while they still belong to this event.
    const std::string why = StatusTexts();
    if (!c.queued) {
      EXPECT_EQ(r, -1) << c.format;
      EXPECT_EQ(Queue().size(), before) << c.format;
      if (c.format.size() == 256) {
        EXPECT_NE(why.find("Error, bound action message text is too long for buffer"), std::string::npos) << why;
      }
      continue;
    }
    ASSERT_EQ(r, 0) << c.format << why;
    ASSERT_EQ(Queue().size(), before + 1);
    const auto e = Queue().back();
    EXPECT_EQ(std::string(e.messageText), c.message);
    EXPECT_EQ(std::strlen(e.actionData), c.dataLength) << e.actionData;
  }
}

// First a repeating action goes through to its incident's removal, then a failing one goes through
// its retries. Each step is one dispatch at a time chosen with Advance.
TEST_F(AlertPath, DispatchRunsRepeatsRetriesAndDelaysAndRemovesClosedIncidents) {
  StartSyslog();
  ASSERT_NE(Init(), nullptr);
  ASSERT_TRUE(fs::exists(root_ + "/bin"));
  // A missing id file: the first id is 1, and the file is written.
  EXPECT_FALSE(fs::exists(root_ + "/cfg/incidentid.txt"));
  Handler("S1.DB1", "REPEAT", 5, 1, 0, 1, "2 minutes");
  ActionSpec rep;
  rep.data = "{TYPE=WARNING;MSG={repeat @INC_ID@}}";
  // Two repeats come on top of the first run, so the action runs three times in all.
  rep.repeatCount = 2;
  rep.repeatInterval = "1 minute";
  Action("S1.DB1", "REPEAT", "1", rep);
  ASSERT_EQ(Process(Event("S1.DB1.X", "REPEAT")), 0) << StatusTexts();
  ASSERT_EQ(Incidents().size(), 1u);
  // The pointer is kept over the dispatches below. It stays usable while the incident is in the
  // table, which includes the time between its closing and its removal.
  TALERTER_INCIDENT* inc = Incidents()[0];
  EXPECT_EQ(inc->incidentId, 1);
  // The ids are on disk as soon as the event has been processed, before any action has run.
  EXPECT_EQ(ReadAll(root_ + "/cfg/incidentid.txt"), "1\n");
  EXPECT_EQ(ReadAll(root_ + "/cfg/actionid.txt"), "1\n");
  for (int run = 1; run <= 3; ++run) {
    ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0) << StatusTexts();
    const auto e = Queue()[0];
    EXPECT_EQ(e.attempts, run);
    EXPECT_EQ(e.completes, run);
    // After runs 1 and 2 the entry goes back to pending for its next repeat. After run 3 it is
    // complete, and the incident has no queued action left.
    EXPECT_EQ(e.status, run < 3 ? TALERTER_PENDING : TALERTER_COMPLETE);
    EXPECT_EQ(inc->queuedActions, run < 3 ? 1 : 0);
    // Nothing more runs before the repeat interval is over.
    ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
    EXPECT_EQ(Queue()[0].attempts, run);
    // One second more than the repeat interval, so the next run is due.
    Advance(61);
  }
  EXPECT_NE(syslog_.WaitForLine("warning Zelko_Varnosk_Server"), "");
  EXPECT_NE(syslog_.WaitForLine("repeat 1"), "");
  // The last action closed the incident, which leaves the table after its remove time.
  EXPECT_EQ(inc->status, TALERTER_CLOSED);
  EXPECT_STREQ(inc->closedBy, "SYSTEM");
  // With the 61 seconds of the last round, 181 seconds have passed since the incident closed, more
  // than its remove time of 2 minutes. Its queue entries leave together with it.
  Advance(120);
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  EXPECT_TRUE(Incidents().empty());
  EXPECT_TRUE(Queue().empty());

  // A forward to one's own server fails and is retried: at most 1 + RETRYCOUNT tries.
  Handler("S1.DB1", "FWD");
  // The forward names this alerter's own server, so it fails on each try without any network or
  // second server.
  ActionSpec fwd;
  fwd.type = "FORWARD";
  fwd.data = "{OBJECTNAME=QORT.ALERTER;USEUDP=1}";
  fwd.retryCount = 2;
  fwd.retryInterval = "30 sec";
  Action("S1.DB1", "FWD", "1", fwd);
  ASSERT_EQ(Process(Event("S1.DB1.X", "FWD", 2, "", "own server")), 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
    // Tries 1 and 2 leave the entry waiting for a retry, and try 3 uses up the two retries and
    // cancels it. The dispatch after the loop must not add a fourth attempt.
    EXPECT_EQ(Queue()[0].status, i < 2 ? TALERTER_PENDINGRETRY : TALERTER_CANCELLED) << i;
    EXPECT_EQ(Queue()[0].attempts, i + 1);
    Advance(31);
  }
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  EXPECT_EQ(Queue()[0].attempts, 3);
  const std::string log = ReadAll(root_ + "/log/ALERTER.log");
  EXPECT_NE(log.find("Cannot forward event to the Alerter which created it; msg=own server"), std::string::npos) << log;
  EXPECT_NE(log.find("Too many retries on action id"), std::string::npos) << log;

  // Ids go on across a restart.
  const int32_t lastIncident = alert_->lastIncidentId;
  // A second Init over the same tree takes the place of the restart, and the id files are still
  // there.
  ASSERT_NE(Init(), nullptr);
  EXPECT_EQ(alert_->lastIncidentId, lastIncident);
}

// The same handler is used for two incidents: one is reset after 60 of the 120 seconds, the other
// is left open past them.
TEST_F(AlertPath, EscalationByDelayRunsOnlyWhileTheIncidentIsOpen) {
  StartSyslog();
  ASSERT_NE(Init(), nullptr);
  // The last argument keeps incidents open after their last action, so only the reset closes one
  // here.
  Handler("S1.DB1", "ESC", 5, 1, 0, 0);
  ActionSpec now, later;
  now.data = "{TYPE=INFO;MSG={first}}";
  later.data = "{TYPE=ERROR;MSG={escalated @INC_ID@}}";
  later.timeDelay = "2 minutes";
  Action("S1.DB1", "ESC", "1", now);
  Action("S1.DB1", "ESC", "2", later);
  // Set and reset before two minutes: the escalation is cancelled.
  ASSERT_EQ(Process(Event("S1.DB1.X", "ESC", 2, "RUN=1")), 0);
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  Advance(60);
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  auto q = Queue();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].status, TALERTER_COMPLETE);
  EXPECT_EQ(q[1].status, TALERTER_PENDING);
  ASSERT_EQ(Process(Event("S1.DB1.X", "ESC", 3, "RUN=1")), 0);
  // The cancelled escalation is still at index 1, as entries keep their places when others are
  // added.
  EXPECT_EQ(Queue()[1].status, TALERTER_CANCELLED);
  // Another incident left open: its escalation runs once two minutes have passed.
  ASSERT_EQ(Process(Event("S1.DB1.X", "ESC", 2, "RUN=2")), 0);
  // The first incident is closed but still in the table, so the id of the new one is taken from
  // the end.
  const int32_t open = Incidents().back()->incidentId;
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  Advance(119);
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  // The queue also holds entries of the first incident, so the escalation is picked by incident id
  // and text and not by its index.
  for (const auto& e : Queue())
    if (e.incidentId == open && std::strstr(e.actionData, "escalated") != nullptr) {
      EXPECT_EQ(e.status, TALERTER_PENDING);
    }
  // 119 and 2 seconds make 121, just past the delay of two minutes.
  Advance(2);
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  // The message carries the incident id, which shows that it was this incident that escalated and
  // not the one that was reset.
  EXPECT_NE(syslog_.WaitForLine("escalated " + std::to_string(open)), "");
}

// The events arrive as a, b, c. The single dispatch must run b first for its priority 2, then a
// and c, both of priority 7, in the order they were queued.
TEST_F(AlertPath, DueActionsRunInPriorityOrderThenQueueOrder) {
  StartSyslog();
  ASSERT_NE(Init(), nullptr);
  Handler("S1.DB1", "LOW", 7);
  Handler("S1.DB1", "HIGH", 2);
  ActionSpec s;
  s.data = "{TYPE=INFO;MSG={order @EVENT_ID@ @EVENT_TEXT@}}";
  // The common delay makes all three actions due in the same dispatch. Run one by one as they
  // arrived, they would show nothing about priorities.
  s.timeDelay = "10 sec";
  Action("S1.DB1", "LOW", "1", s);
  Action("S1.DB1", "HIGH", "1", s);
  ASSERT_EQ(Process(Event("S1.DB1.X", "LOW", 2, "", "a")), 0);
  ASSERT_EQ(Process(Event("S1.DB1.X", "HIGH", 2, "", "b")), 0);
  // The key N=2 makes this another event than the first LOW one, which would otherwise count it in
  // as a duplicate.
  ASSERT_EQ(Process(Event("S1.DB1.X", "LOW", 2, "N=2", "c")), 0);
  Advance(11);
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  // The messages arrive through another process, so the test waits for the one expected last
  // before it reads them all.
  ASSERT_NE(syslog_.WaitForLine("order LOW c"), "");
  std::vector<std::string> order;
  std::istringstream in(syslog_.messages());
  // Each line is cut from "order " on, which drops the time and host that syslog puts in front.
  for (std::string line; std::getline(in, line);)
    if (const size_t at = line.find("order "); at != std::string::npos) order.push_back(line.substr(at));
  EXPECT_EQ(order, (std::vector<std::string>{"order HIGH b", "order LOW a", "order LOW c"}));
}

// The two actions are in different states when the incident is suspended, one waiting for a retry
// and one not yet due. Both go on HOLD, and resuming must give each its own earlier state back.
TEST_F(AlertPath, SuspendAndResumeKeepSavedStates) {
  ASSERT_NE(Init(), nullptr);
  Handler("S1.DB1", "HOLD", 5, 1, 0, 0);
  ActionSpec fwd;
  fwd.type = "FORWARD";
  fwd.data = "{OBJECTNAME=QORT.X;USEUDP=1}";
  fwd.retryCount = 5;
  Action("S1.DB1", "HOLD", "1", fwd);
  ActionSpec later;
  later.timeDelay = "1 hour";
  Action("S1.DB1", "HOLD", "2", later);
  ASSERT_EQ(Process(Event("S1.DB1.X", "HOLD")), 0);
  // This forward fails, which brings the first action to PENDINGRETRY. Its error texts are then
  // dropped.
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  TSL_ResetStatus(0);
  TALERTER_INCIDENT* inc = Incidents()[0];
  EXPECT_EQ(Queue()[0].status, TALERTER_PENDINGRETRY);
  ASSERT_EQ(TALERTER_SuspendIncident(alert_, inc, "OPERATOR"), 0);
  EXPECT_EQ(inc->status, TALERTER_HOLD);
  EXPECT_STREQ(inc->respondedBy, "OPERATOR");
  EXPECT_EQ(Queue()[0].status, TALERTER_HOLD);
  EXPECT_EQ(Queue()[1].status, TALERTER_HOLD);
  // After an hour the retry and the delayed action would both be due, so an attempt count still at
  // 1 shows that HOLD keeps them from running.
  Advance(3600);
  ASSERT_EQ(TALERTER_DispatchActions(alert_, 10), 0);
  EXPECT_EQ(Queue()[0].attempts, 1);
  ASSERT_EQ(TALERTER_ResumeIncident(alert_, inc, "OPERATOR"), 0);
  EXPECT_EQ(Queue()[0].status, TALERTER_PENDINGRETRY);
  EXPECT_EQ(Queue()[1].status, TALERTER_PENDING);

  // A COMPLETE run while the incident is on HOLD does not reschedule the repeat.
  TALERTER_ACTIONQ_ENTRY e{};
  e.incidentId = inc->incidentId;
  e.repeatCount = 3;
  e.status = TALERTER_PENDING;
  inc->status = TALERTER_HOLD;
  ASSERT_EQ(TALERTER_CloseAction(alert_, &e, TALERTER_COMPLETE, nullptr), 0);
  EXPECT_EQ(e.status, TALERTER_COMPLETE);
  EXPECT_EQ(e.timeNextRun, 0);
  // An action that has ended can be neither suspended nor closed a second time; both calls return
  // -1.
  EXPECT_EQ(TALERTER_SuspendAction(&e), -1);
  EXPECT_EQ(TALERTER_CloseAction(alert_, &e, TALERTER_CANCELLED, nullptr), -1);
}

// Checks the layout of the stored row instead of reading it back through the store, so a shifted
// or resized field shows. The fields follow each other without gaps: the sender at 4 takes 32
// bytes, the command id at 36 takes 16, and so on up to the text at 412, whose 128 bytes end at
// 540.
TEST_F(AlertPath, EventLogRowsReadBackFieldByField) {
  ASSERT_NE(Init(), nullptr);
  ASSERT_NE(alert_->eventLog, nullptr);
  TALERTER_EVENT e = Event("S1.DB1.X", "LOGGED", 1, "K=v", "logged text", 1700000000);
  Set(e.forwardedBy, "QORB.ALERTER");
  ASSERT_EQ(TALERTER_WriteEventLog(alert_, &e), 0) << StatusTexts();
  // The path is taken while the state still holds the event log, because the next line frees that
  // state.
  const std::string path = TSTORE_GetPath(alert_->eventLog);
  TALERTER_Free(alert_);
  // Cleared at once, so nothing that runs later can use the freed state.
  alert_ = nullptr;
  // The row as the store's files keep it: each field at its offset of the 540-byte row.
  std::string row;
  // The row may be in any file below the store's directory, so each is searched for the event's
  // text. The text is at offset 412, so the row starts that many bytes before it.
  for (const auto& f : fs::recursive_directory_iterator(fs::path(path).parent_path())) {
    const std::string bytes = ReadAll(f.path().string());
    const size_t at = bytes.find("logged text");
    // The second condition keeps the subtraction from running below zero when the text stands too
    // near the start of a file.
    if (at != std::string::npos && at >= 412) row = bytes.substr(at - 412, 540);
  }
  // This fails when no file held the text and also when the file ended before the row was whole,
  // since substr then returns fewer bytes.
  ASSERT_EQ(row.size(), 540u);
  // Reads a fixed-width field up to its first null or its full width, so a field filled to the end
  // does not run into the next one.
  auto text = [&](size_t offset, size_t width) { return std::string(row.c_str() + offset, strnlen(row.c_str() + offset, width)); };
  int32_t type = 0, time = 0;
  // The numbers are copied out of the bytes, as their place in the string need not be aligned for
  // an int32_t.
  std::memcpy(&type, row.data() + 116, 4);
  std::memcpy(&time, row.data() + 120, 4);
  EXPECT_EQ(text(4, 32), "7.8.9");
  EXPECT_EQ(text(36, 16), "3.4");
  EXPECT_EQ(text(52, 64), "QORB.ALERTER");
  EXPECT_EQ(type, 1);
  EXPECT_EQ(time, 1700000000);
  EXPECT_EQ(text(124, 128), "S1.DB1.X");
  EXPECT_EQ(text(252, 32), "LOGGED");
  EXPECT_EQ(text(284, 128), "K=v");
}

}  // namespace
