// The Refresh Interval dialog in its two modes: texts, the check box and what it enables,
// the unit chosen by prefix, the number's range, and the values it gives back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <string>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/interval_dlg.h"

namespace {

using vzk::ui::kIdOk;

// What the dialog showed at one moment, copied out because its controls are examined after it has
// closed. The -1 in checked is neither state of the box, so a script step that never ran cannot
// pass for an unchecked one.
struct Shown {
  std::string text, checkCaption, unit;
  bool checkVisible = false, checkEnabled = false, numberEnabled = false, unitEnabled = false;
  int checked = -1;
};

Shown Read(vzk::ui::Dialog& d) {
  Shown s;
  s.text = d.ItemText(kIdcIntervalText);
  s.checkCaption = d.ItemText(kIdcIntervalCheck);
  s.unit = d.ItemAs<QComboBox>(kIdcIntervalUnit)->currentText().toStdString();
  s.checkVisible = d.Item(kIdcIntervalCheck)->isVisible();
  s.checkEnabled = d.Item(kIdcIntervalCheck)->isEnabled();
  s.numberEnabled = d.Item(kIdcIntervalNumber)->isEnabled();
  s.unitEnabled = d.Item(kIdcIntervalUnit)->isEnabled();
  s.checked = d.IsButtonChecked(kIdcIntervalCheck);
  return s;
}

class IntervalDialog : public ::testing::Test {
 protected:
  testkit::UiRecorder ui_;
};

// Each case opens the dialog, reads it before anything is touched and presses OK, so both the
// first display and the values handed back are checked. The synchronised window, for example, must
// show an enabled, checked box with number and unit disabled.
TEST_F(IntervalDialog, TheModesShowTheirTextsAndTheBoxEnablesWhatItShould) {
  const struct {
    const char* name;
    bool perWindow;
    int check;
    const char* text;
    const char* caption;
    bool checkEnabled, editable;
    int checked;
  } cases[] = {
      // The console's Interval: the box asks to save and starts unchecked, whatever was set.
      {"global", false, 1, kIntervalGlobalText, kIntervalSaveCaption, true, true, 0},
      {"synchronised window", true, 1, kIntervalSynchedText, "Synch Interval", true, false, 1},
      {"window of its own interval", true, 0, kIntervalOwnText, "Synch Interval", false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTarnIntervalDlg dlg;
    dlg.SetPerWindowMode(c.perWindow);
    dlg.number = 5;
    // Given in capitals to show that the match ignores case and that the list's spelling comes
    // back.
    dlg.unit = "MINUTES";
    dlg.check = c.check;
    Shown shown;
    testkit::DialogDriver driver(ui_);
    // The script is set up before DoModal, which returns only when the dialog has closed.
    driver.Dialog(kIntervalDialogId).Do([&](vzk::ui::Dialog& d) { shown = Read(d); }).Press(kIdOk);
    ASSERT_EQ(dlg.DoModal(), kIdOk);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.checkCaption, c.caption);
    EXPECT_TRUE(shown.checkVisible);
    EXPECT_EQ(shown.checkEnabled, c.checkEnabled);
    EXPECT_EQ(shown.checked, c.checked);
    EXPECT_EQ(shown.numberEnabled, c.editable);
    EXPECT_EQ(shown.unitEnabled, c.editable);
    EXPECT_EQ(shown.unit, "Minutes");
    EXPECT_EQ(dlg.number, 5);
    EXPECT_EQ(dlg.unit, "Minutes");
    // For the global case this proves that the 1 passed in comes back as 0.
    EXPECT_EQ(dlg.check, c.checked);
  }
}

// Starts synched, with number and unit disabled, and unchecks the box; the later steps can fill
// the fields only because OnCheck enables them.
TEST_F(IntervalDialog, UncheckingSynchInPerWindowModeEnablesNumberAndUnitAndGivesTheChoice) {
  CTarnIntervalDlg dlg;
  dlg.SetPerWindowMode(true);
  dlg.number = 30;
  dlg.unit = "Seconds";
  dlg.check = 1;
  Shown after;
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kIntervalDialogId)
      .Check(kIdcIntervalCheck, 0)
      .Do([&](vzk::ui::Dialog& d) {
        // Taken right after the box is unchecked, before the fields are changed, so it shows the
        // effect of the box alone.
        after = Read(d);
        d.SetItemText(kIdcIntervalNumber, "");  // the range edit takes digits only
      })
      .Type(kIdcIntervalNumber, "12")
      .Choose(kIdcIntervalUnit, "Hours")
      .Press(kIdOk);
  ASSERT_EQ(dlg.DoModal(), kIdOk);
  EXPECT_TRUE(after.numberEnabled);
  EXPECT_TRUE(after.unitEnabled);
  EXPECT_EQ(dlg.number, 12);
  EXPECT_EQ(dlg.unit, "Hours");
  EXPECT_EQ(dlg.check, 0);
}

// Covers whole names, a short beginning, a single letter and a text that fits no unit.
TEST_F(IntervalDialog, TheUnitIsChosenByItsBeginningInAnyCase) {
  const struct {
    const char* given;
    const char* chosen;
  } cases[] = {{"SECONDS", "Seconds"}, {"min", "Minutes"}, {"H", "Hours"}, {"days", "Days"}, {"weeks", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    CTarnIntervalDlg dlg;
    dlg.unit = c.given;
    // A start value that no case expects: "weeks" must give an empty text, which an untouched
    // empty string would match by accident.
    std::string unit = "?";
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kIntervalDialogId)
        .Do([&](vzk::ui::Dialog& d) { unit = d.ItemAs<QComboBox>(kIdcIntervalUnit)->currentText().toStdString(); })
        .Press(vzk::ui::kIdCancel);
    dlg.DoModal();
    EXPECT_EQ(unit, c.chosen);
    // The unit member is written only when the data exchange saves, so after Cancel it still holds
    // the text given, not the list's spelling.
    EXPECT_EQ(dlg.unit, c.given) << "Cancel gives nothing back";
  }
}

// Types 2147483648, one above the largest value allowed, and expects a message, the field at
// 2147483647 and that number after OK.
TEST_F(IntervalDialog, TheNumberStaysWithinZeroTo2147483647) {
  CTarnIntervalDlg dlg;
  dlg.unit = "Seconds";
  std::string field;
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kIntervalDialogId)
      .Do([](vzk::ui::Dialog& d) {
        auto* e = d.ItemAs<QLineEdit>(kIdcIntervalNumber);
        // Empties the field so that the typed digits are its whole text.
        e->clear();
        e->setFocus();
        QTest::keyClicks(e, "2147483648");
      })
      .Do([&](vzk::ui::Dialog& d) { field = d.ItemText(kIdcIntervalNumber); })
      .Press(kIdOk);
  // The answer to the message is also arranged before DoModal, because the box comes up while that
  // call is still running.
  driver.Box("Value must be in range 0 to 2147483647", kIdOk);
  ASSERT_EQ(dlg.DoModal(), kIdOk);
  EXPECT_EQ(field, "2147483647");
  EXPECT_EQ(dlg.number, 2147483647);
}

}  // namespace
