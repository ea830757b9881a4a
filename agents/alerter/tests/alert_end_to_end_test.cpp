// The alert path with real processes under one server: the analyzer's rule over a scripted
// collection of the test agent raises a set event, the real alerter logs it, opens the
// incident and sends a STANDARD alert to an object that the test agent serves; the
// analyzer's reset closes the incident and cancels the escalation still waiting. Events
// sent from a client session take the same path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "alert_test_files.h"
#include "testkit/analyzer_tree.h"

namespace {

using alerttest::EventLogRow;
using alerttest::Field;
using alerttest::FromHex;
using alerttest::ReadAll;
using alerttest::Word;

TEST(AlertEndToEnd, AnalyzerEventOpensIncidentSendsAlertAndItsResetClosesIt) {
  testkit::AnalyzerTree t;
  t.tree.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), 1, "ALERTER");
  t.tree.Long("Agents/ALERTER", "SleepIntervalMS", 50);
  t.tree.Long("Agents/ALERTER", "MaxWaitNoDispatchCheck", 1);
  t.Rule("R1", {{"COLLECTION", "C1"}, {"WHERE", "'A'.VALUE > 10"}, {"CONDITION", "SET TRUE 1 OF 1"},
                {"EVENTID", "HOT"}, {"MESSAGE", "A is @A.VALUE@"}});
  t.Apply("E1", "R1");
  // The handler and its two actions: an alert at once, an escalation after two minutes.
  const std::string h = "ALERTER/EVENTACTIONS/QORT.*.HOT";
  t.tree.Long(h, "PRIORITY", 3);
  t.tree.String(h, "REMOVETIME", "5 minutes");
  t.tree.String(h + "/ACTIONS/1", "TYPE", "STANDARD");
  t.tree.String(h + "/ACTIONS/1", "DATA", "OBJECTNAME=QORT.NUV.PAGER");
  t.tree.String(h + "/ACTIONS/1", "FORMAT", "{@EVENT_OBJECT@ @EVENT_ID@: @EVENT_TEXT@}");
  t.tree.String(h + "/ACTIONS/2", "TYPE", "STANDARD");
  t.tree.String(h + "/ACTIONS/2", "DATA", "OBJECTNAME=QORT.NUV.ESCALATE");
  t.tree.String(h + "/ACTIONS/2", "FORMAT", "escalated @INC_ID@");
  t.tree.String(h + "/ACTIONS/2", "TIMEDELAY", "2 minutes");
  // A reset runs the handler's actions too, unless their conditions say otherwise.
  for (const char* a : {"/ACTIONS/1", "/ACTIONS/2"}) {
    t.tree.Long(h + a, "RUNWHEN", 2);
    t.tree.String(h + a, "INCLUDE", "[state]{string}=[\"set\"]");
  }
  // Hot for three rounds, then cold: one set event and its reset.
  t.Script("C1", "columns NAME:STRING:16 VALUE:LONG\nkeys NAME\npace 300\nround\nA 20\nround\nA 20\nround\nA 20\n"
                 "round\nA 5\nround\nA 5\nround\nA 5\nround\nA 5\n");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR") << t.tree.Log("ALERTER");
  ASSERT_TRUE(t.tree.WaitForLog("ALERTER", "Incident 1 opened for QORT.E1, event HOT", 60000))
      << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
  // The alert that reached the test agent, byte for byte.
  std::string line;
  ASSERT_TRUE(testkit::Eventually([&] {
    const std::string all = ReadAll(t.dir() + "/NUV.alerts");
    line = all.substr(0, all.find('\n'));
    return !line.empty();
  }, 60000)) << t.tree.Log("ALERTER");
  const size_t bar = line.find('|', 4);
  ASSERT_EQ(line.substr(0, 4), "350|");
  const std::string data = FromHex(line.substr(bar + 1));
  const std::string message = "QORT.E1 HOT: A is 20";
  const std::string texts = std::string("QORT.E1") + '\0' + "QORT.ALERTER" + '\0' + message + '\0';
  ASSERT_EQ(data.size(), 24 + texts.size());
  EXPECT_EQ(Word(data, 0), 1);   // incident id
  EXPECT_EQ(Word(data, 4), 3);   // the handler's priority
  EXPECT_GT(Word(data, 8), 1600000000);
  EXPECT_EQ(Word(data, 12), 24);
  EXPECT_EQ(Word(data, 16), 32);
  EXPECT_EQ(Word(data, 20), 45);
  EXPECT_EQ(data.substr(24), texts);

  // The reset closes the incident as SYSTEM and cancels the escalation.
  ASSERT_TRUE(t.tree.WaitForLog("ALERTER", "Incident 1 closed by SYSTEM; 1 queued actions cancelled", 60000))
      << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
  // Past the escalation's time and the remove time: the queue is walked before closed
  // incidents are removed, so once the incident is gone a live escalation would have run.
  t.MoveClock(400);
  ASSERT_TRUE(t.tree.WaitForLog("ALERTER", "Incident 1 removed after its remove time", 60000)) << t.tree.Log("ALERTER");
  const std::string hex = alerttest::ToHex("escalated");
  const std::string alerts = ReadAll(t.dir() + "/NUV.alerts");
  EXPECT_EQ(alerts.find(hex), std::string::npos);
  EXPECT_EQ(std::count(alerts.begin(), alerts.end(), '\n'), 1) << alerts;

  // The event log rows: the set event and the reset, field by field.
  const std::string store = t.tree.root() + "/data/QORT.alerter";
  const std::string set = EventLogRow(store, "A is 20");
  ASSERT_EQ(set.size(), 540u);
  EXPECT_EQ(Field(set, 52, 64), "");
  EXPECT_EQ(Word(set, 116), 2);
  EXPECT_EQ(Field(set, 124, 128), "QORT.E1");
  EXPECT_EQ(Field(set, 252, 32), "HOT");
  const std::string reset = EventLogRow(store, "HOT:  Condition Reset");
  ASSERT_EQ(reset.size(), 540u);
  EXPECT_EQ(Word(reset, 116), 3);
  // The reset carries the set event's command id.
  EXPECT_EQ(Field(reset, 36, 16), Field(set, 36, 16));
}

}  // namespace
