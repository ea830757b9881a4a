// Data exchange: members into controls and back, and the refusals of bad values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"

namespace {

using vzk::ui::ControlKind;
using vzk::ui::DataExchange;

// Every id that DoDataExchange names must have a row here. kStyleGroup on 1040 starts the radio
// group and 1041 belongs to it, so the exchange names only the first button of the two.
vzk::ui::DialogDef IntervalTable() {
  vzk::ui::DialogDef d;
  d.caption = "Interval";
  d.cx = 180;
  d.cy = 90;
  d.controls = {
      {1030, ControlKind::kEdit, "", 60, 10, 40, 12},
      {1031, ControlKind::kEdit, "", 60, 26, 100, 12},
      {1039, ControlKind::kCheckBox, "Synchronise", 10, 42, 80, 10},
      {1040, ControlKind::kRadioButton, "Seconds", 10, 56, 50, 10, vzk::ui::kStyleGroup},
      {1041, ControlKind::kRadioButton, "Minutes", 60, 56, 50, 10},
      {1042, ControlKind::kEdit, "", 110, 10, 40, 12},
      {1, ControlKind::kDefPushButton, "OK", 20, 72, 50, 14},
      {2, ControlKind::kPushButton, "Cancel", 100, 72, 50, 14},
  };
  return d;
}

class IntervalDialog : public vzk::ui::Dialog {
 public:
  IntervalDialog() : Dialog(IntervalTable()) {}
  // One method serves both directions: UpdateData(false) loads the controls, UpdateData(true)
  // reads them back. Each check follows the exchange of the same id, so on reading it tests the
  // value that has just arrived.
  void DoDataExchange(DataExchange& dx) override {
    dx.Int(1030, number);
    dx.Range(1030, number, 1, 10000);
    dx.Text(1031, unit);
    dx.MaxChars(1031, unit, 16);
    dx.Check(1039, synch);
    dx.Radio(1040, which);
    dx.Double(1042, factor);
    dx.Range(1042, factor, 0.5, 2.0);
  }
  int32_t number = 30;
  std::string unit = "SECONDS";
  int synch = 1;
  // Position in the radio group, not an id: 0 is 1040, 1 is 1041.
  int which = 1;
  double factor = 1.5;
};

TEST(UiDataExchange, MembersGoIntoTheControlsAndComeBack) {
  testkit::UiRecorder rec;
  IntervalDialog dlg;
  ASSERT_TRUE(dlg.UpdateData(false));
  EXPECT_EQ(dlg.ItemText(1030), "30");
  EXPECT_EQ(dlg.ItemText(1031), "SECONDS");
  EXPECT_EQ(dlg.IsButtonChecked(1039), 1);
  EXPECT_EQ(dlg.IsButtonChecked(1041), 1);
  EXPECT_EQ(dlg.IsButtonChecked(1040), 0);
  EXPECT_EQ(dlg.ItemAs<QLineEdit>(1031)->maxLength(), 16);  // loading sets the limit

  // Blanks around a number are dropped on reading, so this comes back as 120.
  dlg.SetItemText(1030, "  120 ");
  dlg.SetItemText(1031, "MINUTES");
  dlg.CheckButton(1039, 0);
  dlg.CheckButton(1040, 1);
  dlg.SetItemText(1042, "0.75");
  ASSERT_TRUE(dlg.UpdateData(true));
  EXPECT_EQ(dlg.number, 120);
  EXPECT_EQ(dlg.unit, "MINUTES");
  EXPECT_EQ(dlg.synch, 0);
  EXPECT_EQ(dlg.which, 0);
  EXPECT_DOUBLE_EQ(dlg.factor, 0.75);
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(UiDataExchange, BadValuesAreRefusedWithTheLayersTextAndTheirControlFocused) {
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  // 99999999999 does not fit an int32_t, so it is refused as no whole number before the range is
  // looked at. 0 and 10001 lie one step outside the range on either side.
  const Case cases[] = {
      {1030, "12x", "Enter a whole number."},
      {1030, "", "Enter a whole number."},
      {1030, "99999999999", "Enter a whole number."},
      {1030, "0", "Enter a whole number from 1 to 10000."},
      {1030, "10001", "Enter a whole number from 1 to 10000."},
      {1042, "abc", "Enter a number."},
      {1042, "3", "Enter a number from 0.5 to 2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.id));
    testkit::UiRecorder rec;
    IntervalDialog dlg;
    dlg.show();
    // The defaults are all valid, so after this load the text set next is the only possible cause
    // of a refusal.
    dlg.UpdateData(false);
    dlg.SetItemText(c.id, c.text);
    const int32_t numberBefore = dlg.number;
    EXPECT_FALSE(dlg.UpdateData(true));
    ASSERT_EQ(rec.boxes.size(), 1u);  // one refusal, the rest of the pass is skipped
    EXPECT_EQ(rec.boxes[0].text, c.message);
    EXPECT_EQ(rec.boxes[0].icon(), vzk::ui::kMbIconExclamation);
    EXPECT_EQ(dlg.focusWidget(), dlg.Item(c.id));
    // Range messages contain "from". In those cases the number was read well and is already in the
    // member when the range check refuses it, so only the other refusals can promise an unchanged
    // member.
    if (c.id == 1030 && std::string(c.message).find("from") == std::string::npos) {
      EXPECT_EQ(dlg.number, numberBefore);  // a value that is no number is not stored
    }
  }
}

TEST(UiDataExchange, ATextLongerThanItsLimitIsRefused) {
  testkit::UiRecorder rec;
  IntervalDialog dlg;
  dlg.UpdateData(false);
  // This must come after the load, which sets the limit to 16: a QLineEdit cuts longer text, so 17
  // letters would arrive as 16 and pass.
  dlg.ItemAs<QLineEdit>(1031)->setMaxLength(100);  // as if the field held a longer text
  dlg.SetItemText(1031, std::string(17, 'M'));
  EXPECT_FALSE(dlg.UpdateData(true));
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Enter at most 16 characters.");
}

TEST(UiDataExchange, OkStaysOpenOnARefusalAndEndsWhenTheValuesAreGood) {
  testkit::UiRecorder rec;
  testkit::DialogDriver driver(rec);
  IntervalDialog dlg;
  // The step is kept because the box has to be queued between its two presses of OK: the first
  // press brings up the refusal, and the step goes on once that box is answered.
  auto step = driver.Dialog(dlg.Template().id).Type(1030, "none").Press(1);
  driver.Box("Enter a whole number.", vzk::ui::kIdOk);
  step.Do([](vzk::ui::Dialog& d) { EXPECT_TRUE(d.isVisible()); }).Type(1030, "45").Press(1);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(dlg.number, 45);
  EXPECT_EQ(rec.boxes.size(), 1u);
}

}  // namespace
