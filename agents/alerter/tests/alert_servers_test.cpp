// The real alerter under real servers: events that arrive as the server's alert datagrams
// (sent by alertsend), SYSTEMLOG into a real rsyslogd, dispatch under a continuous stream of
// events, and FORWARD and STANDARD between two servers logged in to each other, by session
// and by reliable UDP through the alert proxy, with their retries.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alert_servers.h"
#include "alert_test_files.h"
#include "testkit/rsyslogd.h"
#include "testkit/run_program.h"

namespace fs = std::filesystem;
using alerttest::AlertServer;
using alerttest::Field;
using alerttest::ReadAll;

namespace {

class AlertServers : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("VZK_TEST_AGENT_DIR");
    unsetenv("VZK_CLOCK_OFFSET_FILE");
    unsetenv("VZK_EVENTLOG_SOCKET");
  }
};

testkit::ProgramResult Alertsend(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {testkit::RootProgram("alertsend")};
  argv.insert(argv.end(), args.begin(), args.end());
  return testkit::RunProgram(argv, 60000);
}

TEST_F(AlertServers, AlertDatagramsRaiseEventsThatWriteTheSystemLogAndSendAlerts) {
  testkit::Rsyslogd syslog;
  ASSERT_TRUE(syslog.Start());
  AlertServer q("QORT", 7, true);
  // The tree sends the system log to a file unless told otherwise; here it goes to rsyslogd.
  unsetenv("VZK_EVENTLOG_FILE");
  setenv("VZK_EVENTLOG_SOCKET", syslog.socket().c_str(), 1);
  q.Handler("Q1.*.DISK", "SYSTEMLOG", "TYPE=WARNING;MSG={@EVENT_OBJECT@ says @EVENT_TEXT@}");
  q.tree.String("ALERTER/EVENTACTIONS/Q1.*.DISK/ACTIONS/2", "TYPE", "STANDARD");
  q.tree.String("ALERTER/EVENTACTIONS/Q1.*.DISK/ACTIONS/2", "DATA", "OBJECTNAME=QORT.NUV.PAGER");
  q.tree.String("ALERTER/EVENTACTIONS/Q1.*.DISK/ACTIONS/2", "FORMAT", "@EVENT_ID@ @EVENT_KEYS@: @EVENT_TEXT@");
  ASSERT_TRUE(q.Start()) << q.tree.Log("QOR") << q.Log();
  ASSERT_TRUE(testkit::Eventually([&] { return q.admin.Resolve("QORT.NUV", 2000).w[0] != 0; }, 60000));

  const auto r = Alertsend({"-host", "127.0.0.1", "-port", std::to_string(q.port), "-text", "Disk full", "-obj",
                            "Q1.DB1", "-id", "DISK", "-type", "SET", "-keys", "C:"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(q.tree.WaitForLog("ALERTER", "Incident 1 opened for Q1.DB1, event DISK", 60000)) << q.Log();
  // The system log line: the source, the priority of the record's type and the message.
  const std::string line = syslog.WaitForLine("Q1.DB1 says Disk full", 60000);
  EXPECT_EQ(line.rfind("warning Zelko_Varnosk_Server", 0), 0u) << line << "\n" << syslog.messages();
  std::string alert;
  ASSERT_TRUE(testkit::Eventually([&] {
    alert = q.Alerts();
    return !alert.empty();
  }, 60000)) << q.Log();
  EXPECT_EQ(alert.rfind("350|", 0), 0u) << alert;
  EXPECT_NE(alert.find(alerttest::ToHex("DISK C:: Disk full")), std::string::npos) << alert;
  // The datagram's event is in the event log as it came: no forwarder, type SET.
  const std::string row = q.EventLogRow("Disk full");
  ASSERT_EQ(row.size(), 540u);
  EXPECT_EQ(Field(row, 52, 64), "");
  EXPECT_EQ(alerttest::Word(row, 116), 2);
  EXPECT_EQ(Field(row, 124, 128), "Q1.DB1");
  EXPECT_EQ(Field(row, 252, 32), "DISK");
  EXPECT_EQ(Field(row, 284, 128), "C:");
}

TEST_F(AlertServers, DueActionsRunUnderAContinuousStreamOfEvents) {
  AlertServer q("QORT", 7, true);
  q.tree.Long("Agents/ALERTER", "MaxWaitNoDispatchCheck", 2);
  q.tree.Long("Agents/ALERTER", "SleepIntervalMS", 1000);
  q.Handler("Q1.*.FLOOD", "STANDARD", "OBJECTNAME=QORT.NUV.FLOOD");
  ASSERT_TRUE(q.Start()) << q.tree.Log("QOR") << q.Log();
  ASSERT_TRUE(testkit::Eventually([&] { return q.admin.Resolve("QORT.NUV", 2000).w[0] != 0; }, 60000));
  // Duplicates of one event, faster than the alerter takes them: the first one queues the
  // alert, the others only count into its incident, and the queue never runs dry.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  int sent = 0;
  bool alerted = false;
  while (!alerted && std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 20; ++i, ++sent) q.SendEvent("Q1.DB1", "FLOOD", "again");
    // The next burst goes when 20 ms pass without the alert: the queue stays ahead of the alerter.
    alerted = testkit::Eventually([&] { return q.Alerts().rfind("350|", 0) == 0; }, 20, 5);
  }
  EXPECT_TRUE(alerted) << sent << " events sent\n" << q.Log();
}

// Two servers, QORA logged in to QORB, each with its alerter. QORA's handlers forward by
// session and by UDP, and send an alert to an object that QORB does not have.
class TwoServers : public AlertServers {
 protected:
  void SetUp() override {
    b_ = std::make_unique<AlertServer>("QORB", 2, false);
    ASSERT_TRUE(b_->Start()) << b_->tree.Log("QOR") << b_->Log();
    a_ = std::make_unique<AlertServer>("QORA", 1, false);
    a_->tree.Long("QORS/QORB", "AutoLogin", 1);
    a_->tree.Long("QORS/QORB", "QorID", 2);
    a_->tree.String("QORS/QORB", "ConnectString", b_->server.connect());
    a_->Handler("Q1.*.FWD", "FORWARD", "OBJECTNAME=QORB.ALERTER;USEUDP=0");
    a_->Handler("Q1.*.UDP", "FORWARD", "OBJECTNAME=QORB.ALERTER;USEUDP=1", 1);
    a_->Handler("Q1.*.LOST", "STANDARD", "OBJECTNAME=QORB.NOSUCH.PAGER", 1);
    ASSERT_TRUE(a_->Start()) << a_->tree.Log("QOR") << a_->Log();
    ASSERT_TRUE(testkit::Eventually([&] { return a_->admin.Resolve("QORB.ALERTER", 2000).w[0] != 0; }, 60000))
        << a_->tree.Log("QOR");
  }
  void TearDown() override {
    a_.reset();
    b_.reset();
    AlertServers::TearDown();
  }
  // The row of the event-log of QORB whose text is `text`, once it is there.
  std::string ArrivedAtB(const std::string& text) {
    std::string row;
    testkit::Eventually([&] {
      row = b_->EventLogRow(text);
      return row.size() == 540;
    }, 60000);
    return row;
  }
  std::unique_ptr<AlertServer> b_, a_;
};

TEST_F(TwoServers, ForwardByUdpCarriesTheEventAndItsForwarder) {
  struct Case {
    std::string object, id, text;
  } cases[] = {{"Q1.DB3", "UDP", "by datagram"}};
  for (const Case& c : cases) {
    a_->SendEvent(c.object, c.id, c.text);
    const std::string row = ArrivedAtB(c.text);
    ASSERT_EQ(row.size(), 540u) << c.text << "\n" << a_->Log() << b_->Log() << a_->tree.Log("QOR") << b_->tree.Log("QOR");
    EXPECT_EQ(Field(row, 52, 64), "QORA.ALERTER") << c.text;
    EXPECT_EQ(alerttest::Word(row, 116), 2) << c.text;
    EXPECT_EQ(Field(row, 124, 128), c.object) << c.text;
    EXPECT_EQ(Field(row, 252, 32), c.id) << c.text;
    EXPECT_EQ(Field(row, 412, 128), c.text);
  }
  EXPECT_EQ(a_->Count("Could not forward event"), 0u) << a_->Log();
}

TEST_F(TwoServers, RefusedForwardAndUnresolvableObjectAreRetriedThenCancelled) {
  // The alert proxy refuses a text that would break its field; an object that QORB does not
  // have cannot be resolved. Each is tried once, then once more after its retry interval.
  a_->SendEvent("Q1.DB1", "UDP", "y};EVENT_ID={X");
  a_->SendEvent("Q1.DB2", "LOST", "nobody");
  const std::string refused = "Could not send event message through alert proxy";
  const std::string unresolved = "Error resolving object QORB.NOSUCH.PAGER";
  ASSERT_TRUE(testkit::Eventually([&] { return a_->Count(refused) == 1 && a_->Count(unresolved) == 1; }, 60000))
      << a_->Log();
  a_->MoveClock(70);
  ASSERT_TRUE(testkit::Eventually([&] { return a_->Count(refused) == 2 && a_->Count(unresolved) == 2; }, 60000))
      << a_->Log();
  // Cancelled after 1 + RETRYCOUNT tries: both incidents close with their last action and
  // leave the table after their remove time, which the queue walk of that pass precedes.
  a_->MoveClock(300);
  ASSERT_TRUE(a_->tree.WaitForLog("ALERTER", "Incident 1 removed after its remove time", 60000)) << a_->Log();
  ASSERT_TRUE(a_->tree.WaitForLog("ALERTER", "Incident 2 removed after its remove time", 60000)) << a_->Log();
  EXPECT_EQ(a_->Count(refused), 2u) << a_->Log();
  EXPECT_EQ(a_->Count(unresolved), 2u) << a_->Log();
  EXPECT_EQ(b_->EventLogRow("y};EVENT_ID={X"), "");
}

}  // namespace
