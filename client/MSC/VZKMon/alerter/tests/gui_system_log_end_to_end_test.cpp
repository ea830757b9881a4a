// What the alerter does with an event action made in the System Log editor: the real server's
// alerter writes the event into the system log, here a private rsyslogd, with the priority of
// the chosen event type and the editor's message.
#include <QApplication>
#include <QTest>
#include <stdlib.h>

#include "editor_fixture.h"
#include "testkit/rsyslogd.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/system_log_action_dlg.h"

namespace {

using vzk::ui::kIdOk;

constexpr int kLogaError = 9761, kLogaMessage = 9765;

class SystemLogEndToEnd : public editortest::ActionEditors {
 protected:
  // The alerter the server starts inherits the socket it logs to; the tree would send the
  // system log to a file.
  void SetUp() override {
    ASSERT_TRUE(syslog_.Start());
    unsetenv("VZK_EVENTLOG_FILE");
    setenv("VZK_EVENTLOG_SOCKET", syslog_.socket().c_str(), 1);
    editortest::ActionEditors::SetUp();
  }
  void TearDown() override {
    editortest::ActionEditors::TearDown();
    unsetenv("VZK_EVENTLOG_SOCKET");
  }
  testkit::Rsyslogd syslog_;
};

TEST_F(SystemLogEndToEnd, TheEditorsEventTypeAndMessageReachTheSystemLog) {
  CTarnActionSettings first;
  first.type = "SYSTEMLOG";
  first.data = "{TYPE=ERROR;MSG={first @EVENT_TEXT@}}";
  first.retryInterval = "1";
  first.retryIntervalUnit = "Minutes";
  CTarnAlertEventAction* parent = AddAction("001", first);
  testkit::UiRecorder ui;
  ASSERT_EQ(parent->CreateOnServer(), 1) << First(ui);
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewActionDialogId)
      .Press(kIdcNewActionFromType)
      .Choose(kIdcNewActionTypes, "SYSTEMLOG")
      .Type(kIdcNewActionSequence, "2")
      .Press(kIdOk);
  driver.Dialog(kSystemLogActionDlgId)
      .Check(kLogaError + 1, 1)
      .Type(kLogaMessage, "disk @EVENT_TEXT@ on @EVENT_OBJECT@")
      .Press(kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_TRUE(ui.boxes.empty()) << First(ui);
  ASSERT_EQ(StoredActions()["002"].at("Data"), "{TYPE=WARNING;MSG={disk @EVENT_TEXT@ on @EVENT_OBJECT@}}");

  srv_.SendEvent("QORT.DB1", editortest::kEvent, "full");
  const std::string warned = syslog_.WaitForLine("disk full on QORT.DB1", 60000);
  ASSERT_NE(warned, "") << syslog_.messages() << srv_.Log();
  EXPECT_EQ(warned.rfind("warning ", 0), 0u) << warned;
  const std::string erred = syslog_.WaitForLine("first full", 60000);
  ASSERT_NE(erred, "") << syslog_.messages();
  EXPECT_EQ(erred.rfind("err ", 0), 0u) << erred;
}

}  // namespace
