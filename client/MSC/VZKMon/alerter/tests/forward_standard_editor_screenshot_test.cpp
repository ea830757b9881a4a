// What a person sees of the Standard and Forward editors on a real X server, on their General
// pages: every label whole in its box, the check boxes with room for their text, each field's
// text inside it, and no scroll bar where the text fits. The pictures stay in the test folder
// to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTabBar>
#include <string>

#include "editor_handover.h"
#include "editor_screenshot.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/forward_action_dlg.h"
#include "vzkmon/standard_template_dlg.h"

namespace {

TEST(ForwardStandardEditorScreenshot, TheGeneralPagesShowEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  const std::string bin = VZK_TEST_BIN_DIR;
  {
    editortest::StoredTemplate stored("TOOPER");
    CTarnStandardTemplateDlg dlg;
    dlg.HandOver(stored.Edit(
        editortest::Definition("STANDARD", "OBJECTNAME=EAST1.OPER", "Alert: @EVENT_TEXT@\non @EVENT_OBJECT@", 3)));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kStandardTemplateDlgId)
        .Do([&](vzk::ui::Dialog& d) {
          d.move(40, 40);
          EXPECT_EQ(d.ItemText(9296), "EAST1.OPER");
          editorshot::Judge(d, bin + "/vzkmon_alerter_standard_general.png");
        })
        .End(vzk::ui::kIdCancel);
    EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  }
  {
    // An agent of 2.0.1: the UDP check shows, disabled, keeping its value.
    CTarnAlertEventAction action;
    action.SetVersion(2, 0, 1, 0);
    CTarnForwardActionDlg dlg;
    CTarnActionHandOver h;
    h.command = kTarnCmdEditProperties;
    h.settings = editortest::Definition("FORWARD", "{OBJECTNAME=WEST.alerter;USEUDP=1}", "", 3);
    h.objectMask = "QORT.*";
    h.eventId = "DBDOWN";
    h.sequence = "010";
    h.useData = 1;
    h.eventAction = &action;
    h.parentAction = &action;
    dlg.HandOver(h);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kForwardActionDlgId)
        .Do([&](vzk::ui::Dialog& d) {
          d.move(40, 40);
          EXPECT_EQ(d.IsButtonChecked(kForwardActionUdp), 1);
          EXPECT_FALSE(d.Item(kForwardActionUdp)->isEnabled());
          editorshot::Judge(d, bin + "/vzkmon_alerter_forward_general.png");
        })
        .End(vzk::ui::kIdCancel);
    EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  }
}

}  // namespace
