// What the alerter does with a Standard event action made in its editor with the default
// destination (the connected QOR and the session's login): the real server's alerter delivers
// the alert (350) to the console session logged in under that id, and the console's alert
// popup shows it, on a real X server. The picture stays in the test folder to be looked at.
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include "editor_fixture.h"
#include "testkit/screenshot.h"
#include "tmsg/queue.h"
#include "tmsg/session.h"
#include "vzk/dialogs/alertdg.h"
#include "vzkmon/logged_in_qor.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/standard_action_dlg.h"

namespace {

using testkit::OnScreen;
using vzk::ui::kIdOk;

constexpr int kStdaTo = 9272, kStdaMessage = 9274;

// Adds to the editors' fixture a second user and a session logged in as that user. The parent
// action is made with this session, the dialog is expected to offer its address as the
// destination, and the alert is then read from the same session.
class StandardEndToEnd : public editortest::ActionEditors {
 protected:
  void SetUp() override {
    editortest::ActionEditors::SetUp();
    // A fatal ASSERT in the base SetUp only leaves that function, so it has to be looked for here
    // before srv_ is used.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testkit::CreateUser(srv_.admin, "oper", "Oper-Pw1", "config"));
    ASSERT_TRUE(oper_.Login(srv_.server, "oper", "Oper-Pw1"));
    // This name outlives the fixture, so TearDown clears it again; otherwise a later test in the
    // same process would start with this QOR as the logged-in one.
    LoggedInQorName() = srv_.tree.qorName();
  }
  void TearDown() override {
    // GoogleTest runs TearDown after a failed ASSERT too, so this line is reached whether or not
    // the popup was made. The popup goes before the base class takes down its own part.
    TALERTDG_Destroy();
    LoggedInQorName().clear();
    editortest::ActionEditors::TearDown();
  }
  // The first alert that reaches the operator's session, within the deadline; others go.
  TIPC_MSG* WaitForAlert(long timeoutMs) {
    TIPC_MSG* found = nullptr;
    testkit::Eventually([&] {
      for (;;) {
        TIPC_MSG* m = TSESS_GetMessage(oper_.get(), TMSGQ_OLDEST, nullptr, 1, 1, 0);
        // Null and pointers that are negative as numbers are not messages and must be neither
        // converted nor freed. Returning false lets Eventually poll again until the deadline.
        if (m == nullptr || reinterpret_cast<intptr_t>(m) < 0) return false;
        TMSG_HEADER h{};
        if (TSESS_ConvertMessage(m, nullptr, 0) == 0 && TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) == 0 &&
            h.type == TMSG_TYPE_ALERT) {
          // The alert is the one message that is not freed here: it goes to the caller, and the
          // test passes it on to TALERTDG_AddAlert.
          found = m;
          return true;
        }
        TSESS_FreeMessage(m);
      }
    }, timeoutMs);
    return found;
  }
  testkit::Session oper_;
};

TEST_F(StandardEndToEnd, TheDefaultDestinationsConsoleShowsTheAlertInItsPopup) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  CTarnActionSettings first;
  first.type = "SYSTEMLOG";
  first.data = "{TYPE=INFO;MSG={@EVENT_TEXT@}}";
  first.retryInterval = "1";
  first.retryIntervalUnit = "Minutes";
  CTarnAlertEventAction* parent = AddAction("001", first, oper_.get());
  testkit::UiRecorder ui;
  ASSERT_EQ(parent->CreateOnServer(), 1) << First(ui);
  const std::string destination = srv_.tree.qorName() + ".oper";
  // The answers to both dialogs are queued up front, because the OnCommand call below is what
  // opens them.
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewActionDialogId)
      .Press(kIdcNewActionFromType)
      .Choose(kIdcNewActionTypes, "STANDARD")
      .Type(kIdcNewActionSequence, "2")
      .Press(kIdOk);
  driver.Dialog(kStandardActionDlgId)
      .Do([&](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kStdaTo), destination);
        EXPECT_EQ(d.ItemText(kStdaMessage), "@EVENT_TEXT@");
      })
      .Type(kStdaMessage, "Operator: @EVENT_TEXT@")
      .Press(kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_TRUE(ui.boxes.empty()) << First(ui);
  // The sequence typed as 2 comes back under the key 002.
  ASSERT_EQ(StoredActions()["002"].at("Data"), "OBJECTNAME=" + destination);

  // The text disk full replaces @EVENT_TEXT@ in the edited message, so the popup has to show
  // "Operator: disk full".
  srv_.SendEvent("QORT.DB1", editortest::kEvent, "disk full");
  TIPC_MSG* alert = WaitForAlert(60000);
  ASSERT_NE(alert, nullptr) << srv_.Log();
  ASSERT_EQ(TALERTDG_Create(qApp, nullptr), 0);
  auto* popup = dynamic_cast<vzk::ui::Dialog*>(TALERTDG_GetWindow());
  ASSERT_NE(popup, nullptr);
  popup->move(40, 40);
  ASSERT_EQ(TALERTDG_AddAlert(alert), 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 30000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup->ItemText(talertdg::kIdMessage) == "Operator: disk full"; }, 30000))
      << popup->ItemText(talertdg::kIdMessage);
  EXPECT_EQ(popup->ItemText(talertdg::kIdEventObject), "QORT.DB1");

  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_standard_popup.png";
  QImage img;
  const int shown[] = {talertdg::kIdEventObject, talertdg::kIdMessage};
  // An exposed window may not have painted its labels yet, so a picture counts only once both
  // labels show ink.
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (int id : shown)
      if (!testkit::ShowsInk(i, OnScreen(popup->Item(id)))) return false;
    return true;
  })) << "see " << shot;
  for (int id : shown) {
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, popup->ItemAs<QLabel>(id), &why)) << id << ": " << why;
  }
}

}  // namespace
