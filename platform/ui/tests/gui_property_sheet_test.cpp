// Property sheets: page activation and veto, Apply and the applied flag, OK and Cancel over
// the pages that were made, Help by the sheet's update handler.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/property_sheet.h"

namespace {

using vzk::ui::ControlKind;
using vzk::ui::kCmdApply;
using vzk::ui::kCmdHelp;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

vzk::ui::DialogDef PageTable(const std::string& caption) {
  vzk::ui::DialogDef d;
  d.caption = caption;
  d.cx = 200;
  d.cy = 80;
  d.controls = {{100, ControlKind::kEdit, "", 10, 10, 60, 12}};
  return d;
}

// A page that logs what the sheet asks of it and holds one number that must be positive.
class LogPage : public vzk::ui::PropertyPage {
 public:
  LogPage(std::string name, std::vector<std::string>* log) : PropertyPage(PageTable(name)), name_(name), log_(log) {}
  bool OnInitDialog() override {
    log_->push_back(name_ + ".init");
    return PropertyPage::OnInitDialog();
  }
  bool OnSetActive() override {
    log_->push_back(name_ + ".set");
    return PropertyPage::OnSetActive();
  }
  bool OnKillActive() override {
    log_->push_back(name_ + ".kill");
    return PropertyPage::OnKillActive();
  }
  void OnOK() override {
    log_->push_back(name_ + ".ok" + (Sheet()->GetApplied() ? "(applied)" : ""));
  }
  void OnCancel() override { log_->push_back(name_ + ".cancel"); }
  void DoDataExchange(vzk::ui::DataExchange& dx) override {
    dx.Int(100, value);
    dx.Range(100, value, 1, 99);
  }
  int32_t value = 5;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

struct UiSheet : public ::testing::Test {
  testkit::UiRecorder rec;
  testkit::DialogDriver driver{rec};
  std::vector<std::string> log;
  LogPage a{"A", &log}, b{"B", &log}, c{"C", &log};
  vzk::ui::PropertySheet sheet{"Options"};
  void SetUp() override {
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
  }
  // Runs the sheet with steps done inside its modal loop (Cancel after them, unless they
  // closed it); the message boxes they make, with these texts, are answered OK.
  int Run(std::function<void()> steps, const std::vector<std::string>& boxes = {}) {
    driver.Sheet("Options").Do([&, steps](vzk::ui::PropertySheet&) {
      steps();
      if (sheet.isVisible()) sheet.PressButton(kIdCancel);
    });
    for (const std::string& text : boxes) driver.Box(text, kIdOk);
    const int result = sheet.DoModal();
    EXPECT_TRUE(driver.Finished());
    return result;
  }
};

TEST_F(UiSheet, APageThatVetoesLeavingKeepsItsTabAndPagesAreMadeWhenFirstShown) {
  int result = Run([&]() {
    EXPECT_EQ(sheet.ActiveIndex(), 0);
    a.SetItemText(100, "0");  // out of range: leaving A is refused
    sheet.findChild<QTabBar*>()->setCurrentIndex(2);
    EXPECT_EQ(sheet.ActiveIndex(), 0);
    EXPECT_EQ(sheet.findChild<QTabBar*>()->currentIndex(), 0);
    EXPECT_FALSE(c.IsCreated());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Enter a whole number from 1 to 99.");
    a.SetItemText(100, "7");
    EXPECT_TRUE(sheet.SetActivePage(2));
    EXPECT_EQ(sheet.ActiveIndex(), 2);
    EXPECT_EQ(a.value, 7);
  }, {"Enter a whole number from 1 to 99."});
  EXPECT_EQ(result, kIdCancel);
  const std::vector<std::string> expected = {"A.init", "A.set",  "A.kill", "A.kill", "C.init",
                                             "C.set",  "A.cancel", "C.cancel"};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(b.IsCreated());
}

TEST_F(UiSheet, ApplyIsEnabledByTheAppliedFlagOrAModifiedPage) {
  Run([&]() {
    QPushButton* apply = sheet.Button(kCmdApply);
    EXPECT_FALSE(apply->isEnabled());  // a new sheet starts with the flag clear
    sheet.SetApplied(true);
    EXPECT_TRUE(apply->isEnabled());
    sheet.SetApplied(false);
    EXPECT_FALSE(apply->isEnabled());
    a.SetModified();
    EXPECT_TRUE(apply->isEnabled());
    // Apply commits the made pages and leaves the sheet open; pages are then unmodified.
    sheet.SetApplied(true);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(a.IsModified());
    EXPECT_TRUE(apply->isEnabled());  // the flag is still set
    sheet.SetApplied(false);
    EXPECT_FALSE(apply->isEnabled());
  });
  EXPECT_NE(std::find(log.begin(), log.end(), "A.ok(applied)"), log.end());
}

TEST_F(UiSheet, OkCommitsEveryMadePageOnceAndCloses) {
  int result = Run([&]() {
    sheet.SetActivePage(1);
    log.clear();
    sheet.PressButton(kIdOk);
  });
  EXPECT_EQ(result, kIdOk);
  const std::vector<std::string> expected = {"B.kill", "A.ok", "B.ok"};  // C was never made
  EXPECT_EQ(log, expected);
}

TEST_F(UiSheet, HelpFollowsTheSheetsUpdateHandlerAndF1AsksTheSame) {
  std::string helpKey;
  int helpCalls = 0;
  sheet.OnUpdateCommand(kCmdHelp, [&](vzk::ui::CmdUI& ui) { ui.Enable(!helpKey.empty()); });
  sheet.OnCommand(kCmdHelp, [&]() { ++helpCalls; });
  Run([&]() {
    EXPECT_FALSE(sheet.Button(kCmdHelp)->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_F1);
    EXPECT_EQ(helpCalls, 0);
    helpKey = "Options Startup";
    sheet.RefreshButtons();
    EXPECT_TRUE(sheet.Button(kCmdHelp)->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_F1);
    QTest::mouseClick(sheet.Button(kCmdHelp), Qt::LeftButton);
    EXPECT_EQ(helpCalls, 2);
  });
}

TEST_F(UiSheet, AnApplyHandlerOfTheSheetRunsBeforeTheStandardApply) {
  sheet.OnCommand(kCmdApply, [&]() {
    sheet.SetApplied(true);
    sheet.DefaultApply();
  });
  Run([&]() {
    a.SetModified();
    QTest::mouseClick(sheet.Button(kCmdApply), Qt::LeftButton);
    sheet.CancelToClose();
    EXPECT_EQ(sheet.Button(kIdCancel)->text(), QStringLiteral("Close"));
  });
  EXPECT_NE(std::find(log.begin(), log.end(), "A.ok(applied)"), log.end());
}

}  // namespace
