// The tests' one driver of modal dialogs and message boxes (testkit/dialog_driver.h): windows
// opened from a timer tick, from inside another dialog, with a message box between two
// dialogs; and the failures that keep a test from hanging on a window nobody expected.
#include "testkit/dialog_driver.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>

#include "testkit/ui_recorder.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/notifier.h"
#include "vzk/ui/timer.h"

namespace {

using vzk::ui::ControlKind;
using vzk::ui::Dialog;
using vzk::ui::DialogDef;
using vzk::ui::kIdCancel;
using vzk::ui::kIdNo;
using vzk::ui::kIdOk;

constexpr int kName = 1002, kMore = 300;

DialogDef NameTable(int id, std::string caption) {
  DialogDef d;
  d.id = id;
  d.caption = std::move(caption);
  d.cx = 200;
  d.cy = 60;
  d.controls = {
      {1001, ControlKind::kStatic, "&Name:", 4, 6, 40, 10},
      {kName, ControlKind::kEdit, "", 48, 4, 140, 12},
      {kMore, ControlKind::kPushButton, "&More...", 4, 40, 50, 14},
      {kIdOk, ControlKind::kDefPushButton, "OK", 80, 40, 50, 14},
      {kIdCancel, ControlKind::kPushButton, "Cancel", 140, 40, 50, 14},
  };
  return d;
}

// A dialog that keeps its name field past its end, and whose "More..." opens another.
class NameDialog : public Dialog {
 public:
  NameDialog(int id, std::string caption, QWidget* parent = nullptr) : Dialog(NameTable(id, std::move(caption)), parent) {
    OnCommand(kMore, [this]() {
      if (inner != nullptr) innerResult = inner->DoModal();
    });
  }
  std::string name;
  NameDialog* inner = nullptr;
  int innerResult = 0;

 protected:
  void OnOK() override {
    name = ItemText(kName);
    Dialog::OnOK();
  }
};

TEST(DialogDriver, ADialogOpenedFromATimerTickIsDrivenFromTheEventLoop) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(501).Type(kName, "QOR1").Press(kIdOk);
  NameDialog dlg(501, "Server");
  int result = 0;
  vzk::ui::StartTimer(10, [&](uint32_t id) {
    vzk::ui::StopTimer(id);
    result = dlg.DoModal();
  });
  ASSERT_TRUE(driver.WaitFinished());
  EXPECT_EQ(result, kIdOk);
  EXPECT_EQ(dlg.name, "QOR1");
}

TEST(DialogDriver, ADialogOpenedFromInsideAnotherIsTheNextStep) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  NameDialog outer(501, "Server");
  NameDialog inner(502, "Details", &outer);
  outer.inner = &inner;
  // The outer dialog's step goes on once the inner one has ended.
  driver.Dialog(501).Type(kName, "outer").Press(kMore).Do([&](Dialog&) { EXPECT_EQ(outer.innerResult, kIdOk); })
      .Press(kIdOk);
  driver.Dialog(502).Type(kName, "inner").Press(kIdOk);
  EXPECT_EQ(outer.DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(outer.name, "outer");
  EXPECT_EQ(inner.name, "inner");
}

TEST(DialogDriver, AMessageBoxBetweenTwoDialogsIsAStepOfTheSameScript) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(501).Type(kName, "QOR1").Press(kIdOk);
  driver.Box("Save the server QOR1?", kIdNo);
  driver.Dialog(502).End(kIdCancel);

  NameDialog first(501, "Server"), second(502, "Details");
  EXPECT_EQ(first.DoModal(), kIdOk);
  EXPECT_EQ(vzk::ui::MessageBox(nullptr, "Save the server " + first.name + "?", "", vzk::ui::kMbYesNo), kIdNo);
  EXPECT_EQ(second.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].answer, kIdNo);
}

// Each failure is reported, and the window is cancelled so that the test goes on.
TEST(DialogDriver, WindowsNoStepExpectsAndStepsThatNeverComeFailAndCancel) {
  NameDialog dlg(501, "Server");
  testkit::UiRecorder ui;
  int result = 0;
  EXPECT_NONFATAL_FAILURE(
      {
        testkit::DialogDriver driver(ui);
        driver.Dialog(502).Press(kIdOk);
        result = dlg.DoModal();
        // After the failure every window is cancelled at once, boxes get their escape answer.
        EXPECT_EQ(dlg.DoModal(), kIdCancel);
        EXPECT_EQ(vzk::ui::MessageBox(nullptr, "Delete?", "", vzk::ui::kMbYesNo), kIdNo);
      },
      "unexpected dialog 501 \"Server\", the next step waits for dialog 502");
  EXPECT_EQ(result, kIdCancel);

  EXPECT_NONFATAL_FAILURE(
      {
        testkit::DialogDriver driver(ui);
        EXPECT_EQ(vzk::ui::MessageBox(nullptr, "Delete?", "", vzk::ui::kMbOkCancel), kIdCancel);
      },
      "unexpected message box \"Delete?\", no step left");

  // A dialog whose step never ends it is cancelled at the deadline.
  EXPECT_NONFATAL_FAILURE(
      {
        testkit::DialogDriver driver(ui);
        driver.SetDeadline(300);
        driver.Dialog(501).Type(kName, "QOR1");
        result = dlg.DoModal();
      },
      "a window of the last step was still open at the deadline");
  EXPECT_EQ(result, kIdCancel);

  // An action that cannot be done cancels its dialog.
  EXPECT_NONFATAL_FAILURE(
      {
        testkit::DialogDriver driver(ui);
        driver.Dialog(501).Press(9999);
        result = dlg.DoModal();
      },
      "dialog 501: press 9999: there is no control 9999");
  EXPECT_EQ(result, kIdCancel);

  // A box no step expects, inside a dialog's step: the rest of the step is not done and the
  // dialog is cancelled, so nothing waits for it.
  int boxAnswer = 0;
  EXPECT_NONFATAL_FAILURE(
      {
        testkit::DialogDriver driver(ui);
        driver.Dialog(501)
            .Do([&](Dialog& d) { boxAnswer = vzk::ui::MessageBox(&d, "Sure?", "", vzk::ui::kMbYesNo); })
            .Press(kIdOk);
        result = dlg.DoModal();
      },
      "unexpected message box \"Sure?\", no step left");
  EXPECT_EQ(boxAnswer, kIdNo);
  EXPECT_EQ(result, kIdCancel);

  // A step that never came, and one the program never reached.
  EXPECT_NONFATAL_FAILURE(
      {
        testkit::DialogDriver driver(ui);
        driver.SetDeadline(200);
        driver.Dialog(501).Press(kIdOk);
        EXPECT_FALSE(driver.WaitFinished());
      },
      "the dialog 501 did not come within 200 ms");
  EXPECT_NONFATAL_FAILURE(
      {
        testkit::DialogDriver driver(ui);
        driver.Box("Delete?", kIdOk);
      },
      "the script ended with its steps left, the next message box \"Delete?\"");
}

}  // namespace
