// What a person sees of the SMTP and e-mail action editors' General page on a real X server.
// The pictures stay in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTabBar>
#include <string>

#include "editor_screenshot.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/e_mail_action_dlg.h"
#include "vzkmon/smtp_e_mail_action_dlg.h"

namespace {

// Fills the hand-over both editors take; only the kind and its data differ between them. The same
// action serves as event action and parent action. The action and the type are passed by address,
// so the test declares them before the dialogs that use them.
CTarnActionHandOver Edit(CTarnAlertEventAction* a, CTarnAlertActionType* type, const std::string& kind,
                         const std::string& data) {
  CTarnActionHandOver h;
  h.command = kTarnCmdEditProperties;
  h.objectMask = "QORT.*";
  h.eventId = "DBDOWN";
  h.sequence = "001";
  h.useData = 1;
  h.settings.type = kind;
  h.settings.data = data;
  h.settings.format = "{}";
  h.settings.retryInterval = "1";
  h.settings.retryIntervalUnit = "Minutes";
  h.settings.retryCount = 3;
  h.timing = true;
  h.eventAction = a;
  h.parentAction = a;
  h.actionType = type;
  return h;
}

TEST(MailEditorScreenshot, TheActionEditorsGeneralPagesShowEveryTextWhole) {
  // Stops before any dialog opens, because on another platform plugin the pictures would not show
  // what an X server draws.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  CTarnAlertEventAction a;
  a.SetVersion(2, 0, 8, 0);
  CTarnAlertActionType type;
  type.SetInTempl("mailin");
  type.SetTimeout(30);
  const std::string bin = VZK_TEST_BIN_DIR;
  {
    // The block ends the first recorder and driver before the second pair is made, so each editor
    // is judged with its own script and boxes.
    CTarnSmtpEMailActionDlg dlg;
    // This data carries an empty INTEMPL and a TIMEOUT of 0, while the type above has "mailin" and
    // 30; the second editor's data repeats the type's values.
    dlg.HandOver(Edit(&a, &type, "EMAIL_USING_SMTP",
                      "{FROM={alerts@example.org};TO={dba@example.org};SUBJECT={KESTRAVON @EVENT_ID@};INTEMPL={};"
                      "TIMEOUT=0;MESSAGE={@EVENT_TEXT@ on @EVENT_OBJECT@};SERVER={mx.example.org};PORT=25}"));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kSmtpEMailActionDlgId)
        .Do([&](vzk::ui::Dialog& d) {
          d.move(40, 40);
          // Shows that the SERVER part of the data reached its field before the picture is judged.
          EXPECT_EQ(d.ItemText(9977), "mx.example.org");
          editorshot::Judge(d, bin + "/vzkmon_alerter_smtp_action_general.png");
        })
        .End(vzk::ui::kIdCancel);
    EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    // A box here would mean that the editor complained about the data; its text is then printed
    // with the failure.
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  }
  CTarnEMailActionDlg dlg;
  // The e-mail data has no FROM, SERVER or PORT, unlike the SMTP data above.
  dlg.HandOver(Edit(&a, &type, "EMAIL",
                    "{TO={dba@example.org};SUBJECT={Zelko Varnosk @EVENT_ID@};INTEMPL={mailin};TIMEOUT=30;"
                    "MESSAGE={@EVENT_TEXT@}}"));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kEMailActionDlgId)
      .Do([&](vzk::ui::Dialog& d) {
        d.move(40, 40);
        editorshot::Judge(d, bin + "/vzkmon_alerter_email_action_general.png");
      })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
}

}  // namespace
