// The real alerter under the real server: a STANDARD alert to an object of the own server
// that nobody serves goes to the popup program on this host's desktop (offscreen here), or,
// with no desktop, to the alerter's log and a real rsyslogd; either way the action completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "popup_children.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "testkit/rsyslogd.h"
#include "tsl/result.h"

namespace {

// Runs a whole installation for each test: SetUp writes the configuration, the test sets its
// environment and calls Start, and Event then sends without waiting for a reply. What the alerter
// did is therefore read from its log, its child processes and the system log.
class LocalAlert : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every variable that a test may change is saved first, with nullopt for one that was not set,
    // so that TearDown can tell unset from empty.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "VZK_EVENTLOG_FILE",
                          "VZK_EVENTLOG_SOCKET"}) {
      const char* had = getenv(v);
      saved_.emplace_back(v, had != nullptr ? std::optional<std::string>(had) : std::nullopt);
    }
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(v);
    tree_.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), 1, "ALERTER");
    tree_.Long("Agents/ALERTER", "SleepIntervalMS", 50);
    tree_.Long("Agents/ALERTER", "MaxWaitNoDispatchCheck", 1);
    // Event's defaults fit this key: object QORT.DB1 with id LOCAL falls under QORT.*.LOCAL.
    const std::string h = "ALERTER/EVENTACTIONS/QORT.*.LOCAL";
    tree_.String(h, "REMOVETIME", "1 minute");
    tree_.String(h + "/ACTIONS/1", "TYPE", "STANDARD");
    tree_.String(h + "/ACTIONS/1", "DATA", "OBJECTNAME=QORT.NOBODY.PAGER");
    tree_.String(h + "/ACTIONS/1", "FORMAT", "@EVENT_OBJECT@: @EVENT_TEXT@");
    tree_.String(h + "/ACTIONS/1", "RETRYINTERVAL", "1 minute");
    tree_.Long(h + "/ACTIONS/1", "RETRYCOUNT", 1);
  }
  void TearDown() override {
    // The server stops before the variables go back, so the alerter never outlives the environment
    // set up for it.
    server_.Stop();
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  // Each step needs the one before: the server runs, the agent has a process, the admin is logged
  // in, and only then can the name resolve. Resolve is repeated because a running process may not
  // have registered yet; a first word of 0 counts as not found. The last try leaves the address in
  // alerter_, which Event and Command use.
  bool Start() {
    if (!server_.Start(60000) || server_.AgentPid("ALERTER", 60000) == 0) return false;
    if (!admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) return false;
    return testkit::Eventually([&] { return (alerter_ = admin_.Resolve("QORT.ALERTER", 2000)).w[0] != 0; }, 60000);
  }
  // An event (340, no answer wanted) for the alerter.
  void Event(const std::string& object, const std::string& text, const std::string& id = "LOCAL") {
    // The four text offsets stand at 16, 20, 24 and 28, and the texts follow from 32, each ending
    // in a zero byte. For QORT.DB1, LOCAL, an empty third text and a message, the offsets are 32,
    // 41, 0 and 47.
    std::string data(32, '\0');
    tsl::Store32(data.data(), 0, 2);
    tsl::Store32(data.data(), 4, static_cast<int32_t>(std::time(nullptr)));
    const std::string texts[] = {object, id, "", text};
    for (size_t i = 0; i < 4; ++i) {
      // An empty text adds no bytes and keeps offset 0.
      if (texts[i].empty()) continue;
      tsl::Store32(data.data(), 16 + 4 * i, static_cast<int32_t>(data.size()));
      data += texts[i];
      data.push_back('\0');
    }
    admin_.Send(TMSG_TYPE_EVENT, alerter_, data);
  }
  std::string Log() const { return tree_.Log("ALERTER"); }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
  testkit::Session admin_;
  TMSG_TRIPLE alerter_{};
};

TEST_F(LocalAlert, WithoutADesktopTheAlertGoesToTheLogAndTheSystemLog) {
  testkit::Rsyslogd syslog;
  ASSERT_TRUE(syslog.Start());
  unsetenv("VZK_EVENTLOG_FILE");
  // Both variables must be settled before Start, because the alerter is started from there.
  setenv("VZK_EVENTLOG_SOCKET", syslog.socket().c_str(), 1);
  ASSERT_TRUE(Start()) << tree_.Log("QOR") << Log();
  Event("QORT.DB1", "Log device full");
  // The part after "message" is the FORMAT from SetUp filled in: QORT.DB1, a colon and a space,
  // then the event's text.
  const std::string text =
      "Alert of incident 1 (priority 5) not shown, no alert popup window on this host: event object QORT.DB1, alert "
      "object QORT.ALERTER, message QORT.DB1: Log device full";
  ASSERT_TRUE(tree_.WaitForLog("ALERTER", text, 60000)) << Log();
  const std::string line = syslog.WaitForLine(text, 60000);
  // rfind with position 0 only matches at the start of the line, so this checks the prefix and not
  // just its presence.
  EXPECT_EQ(line.rfind("warning Zelko_Varnosk_Server", 0), 0u) << line << "\n" << syslog.messages();
  // The action completed: the incident closes with it, and nothing was retried.
  ASSERT_TRUE(tree_.WaitForLog("ALERTER", "Incident 1 closed by", 60000)) << Log();
  // Checked only after the incident has closed; earlier, the text could be absent simply because
  // nothing had been tried yet.
  EXPECT_EQ(Log().find("Could not send standard alert"), std::string::npos) << Log();
  EXPECT_TRUE(alerttest::PopupChildren(server_.AgentPid("ALERTER")).empty());
}

// The page's popup example, as a console sends it: the alert's message is the event's text.
TEST_F(LocalAlert, ThePagesPopupExampleShowsTheEventsText) {
  ASSERT_TRUE(Start()) << tree_.Log("QOR") << Log();
  // The commands are read from the documentation itself, so an edit there changes this test.
  // Exactly two lines must begin with "create event" and name QORT.*.DISK.
  std::ifstream page(VZK_SOURCE_DIR "/docs/alerter.md");
  std::vector<std::string> commands;
  for (std::string line; std::getline(page, line);)
    if (line.rfind("create event", 0) == 0 && line.find("QORT.*.DISK") != std::string::npos) commands.push_back(line);
  ASSERT_EQ(commands.size(), 2u);
  for (const std::string& c : commands) {
    const testkit::Reply r = admin_.Command(c, &alerter_);
    ASSERT_EQ(r.rc, 0) << c << ": " << r.text;
  }
  // The id DISK selects the action just created, not the one from SetUp, whose FORMAT would have
  // put the object's name before the text.
  Event("QORT.DB1", "Disk C is full", "DISK");
  EXPECT_TRUE(tree_.WaitForLog("ALERTER",
                               "not shown, no alert popup window on this host: event object QORT.DB1, alert object "
                               "QORT.ALERTER, message Disk C is full",
                               60000))
      << Log();
}

TEST_F(LocalAlert, OnADesktopTheAlertReachesThePopupWhichIsStartedAgainWhenItDies) {
  testkit::TempDir runtime("vzk_popup_xdg");
  // The runtime directory must belong to the user alone, hence mode 0700.
  chmod(runtime.path().c_str(), 0700);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ASSERT_TRUE(Start()) << tree_.Log("QOR") << Log();
  const pid_t alerter = server_.AgentPid("ALERTER");
  Event("QORT.DB1", "first");
  ASSERT_TRUE(tree_.WaitForLog("ALERTER", "Incident 1 closed by", 60000)) << Log();
  EXPECT_NE(Log().find("Alert popup program "), std::string::npos) << Log();
  std::vector<pid_t> popup = alerttest::PopupChildren(alerter);
  ASSERT_EQ(popup.size(), 1u) << Log();
  EXPECT_EQ(Log().find("Could not send standard alert"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("not shown"), std::string::npos) << Log();

  // The popup dies; the next local alert notices, and starts it again.
  ASSERT_EQ(kill(popup[0], SIGKILL), 0);
  // Nothing waits for the alerter to notice the death first; the second incident has to close
  // whether it was noticed before or during this alert.
  Event("QORT.DB2", "second");
  ASSERT_TRUE(tree_.WaitForLog("ALERTER", "Incident 2 closed by", 60000)) << Log();
  EXPECT_NE(Log().find("ended with signal 9; it starts again with the next local alert"), std::string::npos) << Log();
  const std::vector<pid_t> again = alerttest::PopupChildren(alerter);
  ASSERT_EQ(again.size(), 1u) << Log();
  // One child alone would not prove a restart; the different process id does.
  EXPECT_NE(again[0], popup[0]);
  EXPECT_EQ(Log().find("Could not send standard alert"), std::string::npos) << Log();

  // The alerter's end ends its popup.
  server_.Stop();
  // The popup is the alerter's child, so this process cannot wait for it. Signal 0 sends nothing
  // and only tests whether the process exists, and a zombie still counts, so success means it was
  // ended and reaped.
  EXPECT_TRUE(testkit::Eventually([&] { return kill(again[0], 0) != 0; }, 30000));
}

}  // namespace
