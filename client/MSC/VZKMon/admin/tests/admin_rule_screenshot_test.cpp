// What a person sees of the Analyzer Rule dialog, on a real X server: its Condition tab in
// the mode with a user-defined reset, the Set row counting occurrences and the Reset row a
// time. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/analyzer_rule_dlg.h"
#include "vzkmon/collection_list.h"

namespace {

TEST(RuleScreenshot, TheConditionTabWithAUserDefinedReset) {
  // Other Qt platforms put no window on an X server, so the test ends here rather than judge a
  // picture without the dialog.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::vector<std::string> types = {"NUV", "ORACLE"};
  // Declared before d, as types is, so both outlive the dialog that is given their addresses.
  CTarnCCollectionList lists[5];
  CTarnAnalyzerRuleDlg d;
  d.SetCommand(kTarnCmdEditProperties);
  d.SetTypeList(&types);
  d.SetNuvCollections(0, &lists[3]);
  d.ruleName = "CPU_HIGH";
  d.type = "NUV";
  d.eventId = "CPU_HIGH";
  d.collection = "GLOBALSTATS";
  d.description = "Processor busy for a while";
  d.message = "cpu busy";
  d.where = "CPUBUSY > 90";
  d.performValue = "30";
  d.performUnit = "Seconds";
  d.conditionMode = 2;
  // The first five values are the Set row and the last five the Reset row: 3 of 5 occurrences on
  // TRUE, then 10 Minutes on FALSE.
  d.cond = {"TRUE", "Occurence", "3", "5", "Seconds", "FALSE", "Time", "10", "", "Minutes"};
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_rule_condition.png";
  bool drawn = false;
  // Gathers every mismatch as text, so one run reports all of them and the dialog is still closed
  // afterwards.
  std::string why;
  // These steps are only set up here; they run while DoModal below is open, and the final Cancel
  // press is what lets it return.
  driver.Dialog(kAnalyzerRuleDialogId)
      .Choose(kIdcRuleTabs, "Condition")
      .Do([&](vzk::ui::Dialog& w) {
        const std::vector<int> fields = {kIdcRuleSetTrueFalse, kIdcRuleSetKind, kIdcRuleSetFor, kIdcRuleSetOf,
                                         kIdcRuleResetTrueFalse, kIdcRuleResetKind, kIdcRuleResetFor,
                                         kIdcRuleResetUnit, kIdcRuleEventId, kIdcRuleDescription};
        const std::vector<int> labels = {kIdcRuleSetLabel,      kIdcRuleSetForLabel,   kIdcRuleSetOfLabel,
                                         kIdcRuleSetTimes,      kIdcRuleResetLabel,    kIdcRuleResetForLabel,
                                         kIdcRuleModeStandard,  kIdcRuleModeSetDefault, kIdcRuleModeSetReset};
        // A row shows only the controls its kind uses: the Reset row, being a time, has no Of or
        // Times, and the Set row, counting occurrences, has no unit, though cond holds Seconds for
        // it.
        for (int id : {kIdcRuleResetOf, kIdcRuleResetOfLabel, kIdcRuleResetTimes, kIdcRuleSetUnit, kIdcRuleResetNote})
          EXPECT_FALSE(w.Item(id)->isVisible()) << id;
        QImage img;
        // The picture counts as drawn only when each field and label has ink. Fields are shrunk by
        // 3 pixels on each side first, so that a border is not taken for text.
        drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          for (int id : fields)
            if (testkit::InkBounds(i, testkit::OnScreen(w.Item(id)).adjusted(3, 3, -3, -3)).isNull()) return false;
          for (int id : labels)
            if (testkit::InkBounds(i, testkit::OnScreen(w.Item(id))).isNull()) return false;
          return true;
        });
        // The text of each field lies inside it, and each label's text is shown whole.
        for (int id : fields) {
          const QRect r = testkit::OnScreen(w.Item(id));
          const QRect ink = testkit::InkBounds(img, r.adjusted(3, 3, -3, -3));
          if (ink.isNull() || !r.adjusted(1, 1, -1, -1).contains(ink))
            why += std::to_string(id) + ": ink " + testkit::RectText(ink) + " outside " + testkit::RectText(r) + "; ";
        }
        // The three mode controls are left out here and are checked for ink only.
        for (int id : {kIdcRuleSetLabel, kIdcRuleSetForLabel, kIdcRuleSetOfLabel, kIdcRuleSetTimes, kIdcRuleResetLabel,
                       kIdcRuleResetForLabel})
          if (auto* l = qobject_cast<QLabel*>(w.Item(id))) {
            std::string r;
            if (!testkit::LabelTextWhole(img, l, &r)) why += std::to_string(id) + ": " + r + "; ";
          }
      })
      .Press(vzk::ui::kIdCancel);
  d.DoModal();
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
}

}  // namespace
