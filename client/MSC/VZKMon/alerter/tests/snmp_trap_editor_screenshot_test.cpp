// What a person sees of the SNMP trap and page template editors on a real X server: their
// General tabs (the trap's with an address), every label whole in its box, each button and radio button with room for
// its text, the group title, each field's text inside it, and no scroll bar where the text
// fits (the specific number has no arrows). The picture stays in the test folder to be looked
// at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTabBar>
#include <string>

#include "editor_handover.h"
#include "editor_screenshot.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/page_template_dlg.h"
#include "vzkmon/snmp_trap_template_dlg.h"

namespace {

TEST(SnmpTrapEditorScreenshot, TheGeneralTabShowsEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  editortest::StoredTemplate stored("DBTRAP");
  CTarnSnmpTrapTemplateDlg dlg;
  dlg.HandOver(stored.Edit(editortest::Definition(
      "SNMPTRAP",
      "{VARCOUNT=1;DEST_IPADDR={192.0.2.7};COMMUNITY={public};OBJECTID={1.3.6.1.4.1.4242};TRAPTYPE=6;"
      "TRAPSPECIFIC=42;VAROBJECTID={1.3.6.1.4.1.4242.7};VARTYPE=71;VARVALUE={@EVENT_TEXT@}}")));

  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string bin = VZK_TEST_BIN_DIR;
  driver.Dialog(kSnmpTrapTemplateDlgId)
      .Do([&](vzk::ui::Dialog& d) {
        d.move(40, 40);
        EXPECT_EQ(d.ItemText(9487), "192.0.2.7");
        EXPECT_EQ(d.ItemAs<QComboBox>(9500)->currentText().toStdString(), "Unsigned Integer");
        // The specific number is a plain field: no arrows beside it.
        const QRect specific = d.Item(9495)->geometry();
        for (QScrollBar* b : d.findChildren<QScrollBar*>()) {
          if (b->isVisible() && b->parentWidget() == &d) {
            EXPECT_FALSE(b->geometry().intersects(specific.adjusted(0, 0, 20, 0)));
          }
        }
        editorshot::Judge(d, bin + "/vzkmon_alerter_snmp_trap_general.png");
      })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
}

TEST(SnmpTrapEditorScreenshot, ThePageEditorsGeneralTabShowsEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  CTarnActionSettings s;
  s.type = "PAGE";
  s.data = "{PAGETYPE=ALPHA;PAGERID=4711;PAGERPW={pw};PHONE={+1 555 0100};CONNTIMEOUT=30;COMPTIMEOUT=60}";
  s.format = "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{@EVENT_TEXT@ on @EVENT_OBJECT@},@CONNTIMEOUT@,"
             "@COMPTIMEOUT@}";
  editortest::StoredTemplate stored("DBPAGE");
  CTarnPageTemplateDlg dlg;
  dlg.HandOver(stored.Edit(s));

  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string bin = VZK_TEST_BIN_DIR;
  driver.Dialog(kPageTemplateDlgId)
      .Do([&](vzk::ui::Dialog& d) {
        d.move(40, 40);
        EXPECT_EQ(d.ItemText(9416), "@EVENT_TEXT@ on @EVENT_OBJECT@");
        editorshot::Judge(d, bin + "/vzkmon_alerter_page_general.png");
      })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
}

}  // namespace
