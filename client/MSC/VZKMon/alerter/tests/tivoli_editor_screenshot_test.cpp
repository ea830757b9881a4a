// What a person sees of the Tivoli template editor on a real X server, on each of its three
// tabs: every label whole in its box, each button, check and radio button with room for its
// text, the group titles, each field's text inside it, and no scroll bar where the text fits.
// The pictures stay in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QTabBar>
#include <string>

#include "condition_page.h"
#include "editor_handover.h"
#include "editor_screenshot.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/entity.h"
#include "vzkmon/tivoli_template_dlg.h"

namespace {

TEST(TivoliEditorScreenshot, EachTabShowsEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  condtest::Page page;
  CTarnCConds bridge;
  ASSERT_EQ(page.ToGui(bridge, 0, "", ""), 0);
  page.reset->setChecked(false);
  ASSERT_EQ(page.Insert(1, "Monday", "08:00", "Friday", "17:30"), 0);
  ASSERT_EQ(page.Insert(0, "Saturday", "00:00", "Sunday", "23:00"), 0);
  int runWhen = 0;
  std::string include, exclude;
  ASSERT_EQ(page.FromGui(bridge, &runWhen, &include, &exclude), 0);

  CTarnActionSettings s = editortest::Definition(
      "TIVOLI",
      "{CONFIGFILE=tecad_kestr.conf;CLASS=DB_DOWN;SEVERITY=CRITICAL;MSG={@EVENT_TEXT@ on @EVENT_OBJECT@};"
      "SLOTS={hostname=@EVENT_OBJECT@;origin=qort}}",
      "", 9);
  s.timeDelay = "5";
  s.timeDelayUnit = "Minutes";
  s.repeatInterval = "1";
  s.repeatIntervalUnit = "Hours";
  s.repeatCount = 3;
  s.runWhen = runWhen;
  s.include = CTarnUpper(include);
  s.exclude = CTarnUpper(exclude);
  editortest::StoredTemplate stored("DBDOWN");
  CTarnTivoliTemplateDlg dlg;
  dlg.HandOver(stored.Edit(s, true));

  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string bin = VZK_TEST_BIN_DIR;
  constexpr int kTab = 9755;
  driver.Dialog(kTivoliTemplateDlgId)
      .Do([&](vzk::ui::Dialog& d) {
        d.move(40, 40);
        editorshot::Judge(d, bin + "/vzkmon_alerter_tivoli_general.png");
      })
      .Choose(kTab, "Delay / Repeat / Retry")
      .Do([&](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(9772), "5");
        editorshot::Judge(d, bin + "/vzkmon_alerter_tivoli_delay.png");
      })
      .Choose(kTab, "Condition")
      .Do([&](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcCondWindows)->count(), 2);
        editorshot::Judge(d, bin + "/vzkmon_alerter_tivoli_condition.png");
      })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
}

}  // namespace
