// Property sheets in wizard mode: the posted button message, Next and Back by their
// handlers' answers, Finish, pages added, removed and made active while the sheet runs,
// the query-cancel veto, and the title bar's context help.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWhatsThis>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/message.h"
#include "vzk/ui/property_sheet.h"

namespace {

using vzk::ui::kCmdWizBack;
using vzk::ui::kCmdWizFinish;
using vzk::ui::kCmdWizNext;
using vzk::ui::kIdCancel;
using vzk::ui::kWizBack;
using vzk::ui::kWizFinish;
using vzk::ui::kWizNext;

vzk::ui::DialogDef PageTable(int id) {
  vzk::ui::DialogDef d;
  d.id = id;
  d.caption = "Wizard";
  d.cx = 200;
  d.cy = 80;
  d.controls = {{100, vzk::ui::ControlKind::kEdit, "", 10, 10, 60, 12}};
  return d;
}

// A page whose wizard handlers answer what the test sets, posting its buttons on
// activation as a wizard's page does, and logging what the sheet asks of it.
class StepPage : public vzk::ui::PropertyPage {
 public:
  StepPage(int id, std::vector<std::string>* log) : PropertyPage(PageTable(id)), log_(log) {}
  bool OnSetActive() override {
    Log("set");
    vzk::ui::PostMessage(Sheet(), vzk::ui::kPsmSetWizButtons, 0, static_cast<intptr_t>(buttons));
    return true;
  }
  bool OnKillActive() override {
    Log("kill");
    return true;
  }
  int OnWizardNext() override {
    Log("next");
    return next;
  }
  int OnWizardBack() override {
    Log("back");
    return back;
  }
  bool OnWizardFinish() override {
    Log("finish");
    return finish;
  }
  bool OnQueryCancel() override {
    Log("query");
    return allowCancel;
  }
  void OnCancel() override { Log("cancel"); }

  uint32_t buttons = kWizBack | kWizNext;
  int next = 0, back = 0;
  bool finish = true, allowCancel = true;

 private:
  void Log(const std::string& what) { log_->push_back(std::to_string(Template().id) + "." + what); }
  std::vector<std::string>* log_;
};

struct UiWizard : public ::testing::Test {
  testkit::UiRecorder rec;
  testkit::DialogDriver driver{rec};
  std::vector<std::string> log;
  StepPage p1{101, &log}, p2{102, &log}, p3{103, &log}, p4{104, &log};
  vzk::ui::PropertySheet sheet{"Wizard"};
  void SetUp() override {
    for (StepPage* p : {&p1, &p2, &p3}) sheet.AddPage(p);
    sheet.SetWizardMode();
  }
  QPushButton* B(uint32_t id) { return sheet.Button(id); }
  // Waits for the buttons that the active page posted.
  void Posted(uint32_t flags) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.WizardButtons() == flags; }, 5000)) << sheet.WizardButtons();
  }
  void Click(uint32_t id) {
    ASSERT_TRUE(B(id)->isVisible() && B(id)->isEnabled()) << id;
    QTest::mouseClick(B(id), Qt::LeftButton);
  }
  int Run(std::function<void()> steps) {
    driver.Sheet("Wizard").Do([steps](vzk::ui::PropertySheet&) { steps(); });
    const int r = sheet.DoModal();
    EXPECT_TRUE(driver.Finished());
    return r;
  }
};

TEST_F(UiWizard, PostedButtonsEnableBackNextAndPutFinishInPlaceOfNext) {
  p1.buttons = kWizNext;
  p2.buttons = 0;
  p3.buttons = kWizBack | kWizFinish;
  const int r = Run([&] {
    EXPECT_FALSE(sheet.findChild<QTabBar*>()->isVisible());
    EXPECT_FALSE(sheet.Button(vzk::ui::kIdOk)->isVisible());
    Posted(kWizNext);
    EXPECT_FALSE(B(kCmdWizBack)->isEnabled());
    EXPECT_TRUE(B(kCmdWizNext)->isEnabled());
    EXPECT_FALSE(B(kCmdWizFinish)->isVisible());
    Click(kCmdWizNext);
    Posted(0);
    EXPECT_FALSE(B(kCmdWizBack)->isEnabled());
    EXPECT_FALSE(B(kCmdWizNext)->isEnabled());
    sheet.SetActivePage(2);  // the program moves on
    Posted(kWizBack | kWizFinish);
    EXPECT_TRUE(B(kCmdWizBack)->isEnabled());
    EXPECT_FALSE(B(kCmdWizNext)->isVisible());
    EXPECT_TRUE(B(kCmdWizFinish)->isVisible());
    p3.finish = false;  // a refused Finish keeps the sheet
    Click(kCmdWizFinish);
    EXPECT_TRUE(sheet.isVisible());
    p3.finish = true;
    QTest::keyClick(p3.Item(100), Qt::Key_Return);  // Enter is the shown Finish
  });
  EXPECT_EQ(r, static_cast<int>(kCmdWizFinish));
  const std::vector<std::string> want = {"101.set",  "101.next", "101.kill",  "102.set",
                                         "102.kill", "103.set",  "103.finish", "103.finish"};
  EXPECT_EQ(log, want);
}

TEST_F(UiWizard, NextAndBackFollowTheirHandlersAnswers) {
  Run([&] {
    p1.next = -1;  // stays
    Click(kCmdWizNext);
    EXPECT_EQ(sheet.ActivePage(), &p1);
    p1.next = 103;  // the template id of the page to go to
    Click(kCmdWizNext);
    EXPECT_EQ(sheet.ActivePage(), &p3);
    p3.back = -1;
    Click(kCmdWizBack);
    EXPECT_EQ(sheet.ActivePage(), &p3);
    p3.back = 0;  // the page before
    Click(kCmdWizBack);
    EXPECT_EQ(sheet.ActivePage(), &p2);
    Posted(kWizBack | kWizNext);
    QTest::keyClick(p2.Item(100), Qt::Key_Return);  // Enter is Next
    EXPECT_EQ(sheet.ActivePage(), &p3);
    Click(vzk::ui::kIdCancel);
  });
  EXPECT_EQ(std::count(log.begin(), log.end(), "101.kill"), 1);  // a page that stays is not left
}

TEST_F(UiWizard, PagesAreAddedRemovedAndMadeActiveWhileTheSheetRuns) {
  Run([&] {
    // A Next handler that adds the page it goes to.
    sheet.SetActivePage(2);
    p3.next = 0;
    sheet.AddPage(&p4);
    Click(kCmdWizNext);
    EXPECT_EQ(sheet.ActivePage(), &p4);
    EXPECT_EQ(sheet.PageCount(), 4);
    // Pages before the active one go; the active page stays active.
    sheet.RemovePage(&p2);
    sheet.RemovePage(0);
    EXPECT_EQ(sheet.PageCount(), 2);
    EXPECT_EQ(sheet.ActivePage(), &p4);
    EXPECT_EQ(sheet.PageIndex(&p2), -1);
    // The active page removed: the one before it takes over.
    sheet.RemovePage(&p4);
    EXPECT_EQ(sheet.ActivePage(), &p3);
    EXPECT_TRUE(p3.isVisible());
    EXPECT_FALSE(p4.isVisible());
    Click(vzk::ui::kIdCancel);
  });
  // A page taken out is not asked on Cancel.
  EXPECT_EQ(std::count(log.begin(), log.end(), "104.cancel"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "103.cancel"), 1);
}

TEST_F(UiWizard, CancelAsksTheActivePageWhichMayVetoThenCancelsEveryMadePage) {
  const int r = Run([&] {
    Click(kCmdWizNext);
    p2.allowCancel = false;
    Click(vzk::ui::kIdCancel);
    EXPECT_TRUE(sheet.isVisible());
    QTest::keyClick(&sheet, Qt::Key_Escape);  // Escape is Cancel too
    EXPECT_TRUE(sheet.isVisible());
    p2.allowCancel = true;
    log.clear();
    QTest::keyClick(p2.Item(100), Qt::Key_Escape);
  });
  EXPECT_EQ(r, kIdCancel);
  const std::vector<std::string> want = {"102.query", "101.cancel", "102.cancel"};  // 103 was never made
  EXPECT_EQ(log, want);
}

TEST_F(UiWizard, TheTitleBarsContextHelpAsksTheNotifierForTheActivePage) {
  sheet.SetContextHelp(true);
  Run([&] {
    EXPECT_TRUE(sheet.windowFlags() & Qt::WindowContextHelpButtonHint);
    Click(kCmdWizNext);
    QWhatsThis::enterWhatsThisMode();  // what the "?" of the title bar does
    QTest::mouseClick(p2.Item(100), Qt::LeftButton);
    ASSERT_EQ(rec.help.size(), 1u);
    EXPECT_EQ(rec.help[0].command, vzk::ui::HelpCommand::kContext);
    EXPECT_EQ(rec.help[0].context, 102u);
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    Click(vzk::ui::kIdCancel);
  });
}

}  // namespace
