// The administration sheet and page bases: one OK for all pages, Apply Now and the applied
// flag, help by the active page's keyword, a refusing page keeping the sheet open, and the
// pages the sheet owns.
#include <gtest/gtest.h>

#include <QPushButton>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/ids.h"
#include "vzkmon/tarn_property_sheet.h"

namespace {

using vzk::ui::ControlKind;
using vzk::ui::kCmdApply;
using vzk::ui::kCmdHelp;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// Runs a modal sheet with three logging pages through scripted steps and checks the order and
// effect of their OKs. Each test queues its steps on the driver first and then calls DoModal,
// which blocks while they run; the checks that follow read the shared log, the recorder and
// variables the steps filled in. Each page writes to the log as its OK starts, so the log shows
// which pages were reached as well as which ones accepted.
vzk::ui::DialogDef PageTable(const std::string& caption) {
  vzk::ui::DialogDef d;
  d.caption = caption;
  d.cx = 200;
  d.cy = 80;
  d.controls = {{100, ControlKind::kEdit, "", 10, 10, 60, 12}};
  return d;
}

// A page that logs its OK (with the applied flag it reads) and keeps the text of its field;
// an empty text is refused.
class LogPage : public CTarnPropertyPage {
 public:
  LogPage(std::string name, std::vector<std::string>* log) : CTarnPropertyPage(PageTable(name)), name_(name), log_(log) {}
  // The entry is written before the refusal is decided, so a refused OK is logged too. After
  // RefuseOk the base OnOK is skipped, and the page does not count as accepted.
  void OnOK() override {
    log_->push_back(name_ + (TarnSheet()->GetApplied() ? ".ok(applied)" : ".ok"));
    if (refuseEmpty && text.empty()) {
      RefuseOk();
      return;
    }
    CTarnPropertyPage::OnOK();
  }
  void DoDataExchange(vzk::ui::DataExchange& dx) override { dx.Text(100, text); }
  std::string text = "x";
  bool refuseEmpty = false;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"A", "B", "C"}) pages_.push_back(std::make_unique<LogPage>(n, &log_));
    for (auto& p : pages_) sheet_.AddPage(p.get());
  }
  testkit::UiRecorder ui_;
  testkit::DialogDriver driver_{ui_};
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<LogPage>> pages_;
  // Declared last and so destroyed first: the sheet holds plain pointers to pages that pages_
  // owns, and those pages write to log_.
  CTarnPropertySheet sheet_{"Props"};
};

TEST_F(SheetTest, OkOnAnyPageRunsEachPagesOkOnce) {
  for (int active = 0; active < 3; ++active) {
    log_.clear();
    CTarnPropertySheet sheet("Props", nullptr, active);
    for (auto& p : pages_) sheet.AddPage(p.get());
    driver_.Sheet("Props").PressSheet(kIdOk);
    EXPECT_EQ(sheet.DoModal(), kIdOk);
    std::vector<std::string> sorted = log_;
    // The sorted copy shows that each page ran exactly once whatever the order; the unsorted log
    // is then used to check who came first.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"A.ok", "B.ok", "C.ok"})) << "active page " << active;
    // The active page's own OK comes first, the others in page order.
    EXPECT_EQ(log_.front(), std::string(1, static_cast<char>('A' + active)) + ".ok");
    EXPECT_FALSE(sheet.IsBusy());
  }
}

TEST_F(SheetTest, ApplyNowSetsTheFlagWhileTheOksRunAndKeepsTheSheetOpen) {
  // Both flags start at the opposite of the expected value, so a step that never ran fails the
  // test.
  bool applyEnabledAtStart = true;
  bool appliedAfter = true;
  driver_.Sheet("Props")
      .Do([&](vzk::ui::PropertySheet& s) { applyEnabledAtStart = s.Button(kCmdApply)->isEnabled(); })
      .Do([&](vzk::ui::PropertySheet& s) { s.PressButton(kCmdApply); })
      .Do([&](vzk::ui::PropertySheet& s) {
        appliedAfter = s.GetApplied();
        EXPECT_TRUE(s.isVisible());
      })
      .End(kIdCancel);
  EXPECT_EQ(sheet_.DoModal(), kIdCancel);
  EXPECT_FALSE(applyEnabledAtStart);
  EXPECT_EQ(log_, (std::vector<std::string>{"A.ok(applied)", "B.ok(applied)", "C.ok(applied)"}));
  EXPECT_FALSE(appliedAfter);
}

TEST_F(SheetTest, HelpFollowsTheActivePagesKey) {
  pages_[0]->SetHelpKey("Server Properties");
  pages_[1]->SetHelpKey("");
  pages_[2]->SetHelpPath("other.hlp");
  pages_[2]->SetHelpKey("Agents");
  // Starts as true so that only a step that really ran can turn it to false.
  bool helpOnEmptyKey = true;
  driver_.Sheet("Props")
      .PressSheet(kCmdHelp)
      .Key(0, Qt::Key_F1)
      .Page(1)
      .Do([&](vzk::ui::PropertySheet& s) {
        helpOnEmptyKey = s.Button(kCmdHelp)->isEnabled();
        CTarnPropertySheet& t = dynamic_cast<CTarnPropertySheet&>(s);
        vzk::ui::CmdUI cmd(kCmdHelp);
        EXPECT_TRUE(t.UpdateCommand(cmd));
        EXPECT_FALSE(cmd.enabled());
        s.PressButton(kCmdHelp);  // does nothing with an empty key
      })
      .Key(0, Qt::Key_F1)
      .Page(2)
      .PressSheet(kCmdHelp)
      .End(kIdCancel);
  sheet_.DoModal();
  EXPECT_FALSE(helpOnEmptyKey);
  // Page A gives two entries, one for the button and one for F1, and page C gives one; the button
  // and F1 on page B, whose key is empty, add none.
  ASSERT_EQ(ui_.help.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(ui_.help[i].file, "vzkmon.hlp");
    EXPECT_EQ(ui_.help[i].keyword, "Server Properties");
    EXPECT_EQ(ui_.help[i].command, vzk::ui::HelpCommand::kKeyword);
  }
  EXPECT_EQ(ui_.help[2].file, "other.hlp");
  EXPECT_EQ(ui_.help[2].keyword, "Agents");
}

TEST_F(SheetTest, ARefusingPageKeepsTheSheetOpenOnItWithItsInput) {
  // B gets its empty text, then A is made active before OK, so the refusal comes from a page that
  // is not in front and the sheet has to switch to it.
  pages_[1]->refuseEmpty = true;
  int activeAfterRefusal = -1;
  driver_.Sheet("Props")
      .Page(1)
      .Type(100, "")
      .Page(0)
      .PressSheet(kIdOk)
      .Do([&](vzk::ui::PropertySheet& s) {
        activeAfterRefusal = s.ActiveIndex();
        EXPECT_EQ(s.ActivePage()->ItemText(100), "");
      })
      .Type(100, "filled")
      .PressSheet(kIdOk);
  EXPECT_EQ(sheet_.DoModal(), kIdOk);
  EXPECT_EQ(activeAfterRefusal, 1);
  // The first OK stopped at B (C never committed); the second, from B, ran all three.
  EXPECT_EQ(log_, (std::vector<std::string>{"A.ok", "B.ok", "B.ok", "A.ok", "C.ok"}));
  EXPECT_EQ(pages_[1]->text, "filled");
}

TEST_F(SheetTest, PagesAddedWhileOpenAreOwnedAndDeleted) {
  // A QPointer turns null when its object is deleted, so the deletion can be checked without
  // touching a dangling pointer.
  QPointer<CTarnPropertyPage> added;
  driver_.Sheet("Props")
      .Do([&](vzk::ui::PropertySheet& s) {
        auto page = std::make_unique<LogPage>("D", &log_);
        // Taken before the move, which leaves page empty.
        added = page.get();
        EXPECT_EQ(dynamic_cast<CTarnPropertySheet&>(s).AddOwnedPage(std::move(page)), 1);
        EXPECT_EQ(s.PageCount(), 4);
      })
      .PressSheet(kIdOk);
  EXPECT_EQ(sheet_.DoModal(), kIdOk);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "D.ok"), 1);
  // The added page outlives DoModal and stays with the sheet until DeleteOwnedPages, which returns
  // how many it deleted. The three pages from the fixture are not counted as owned.
  EXPECT_EQ(sheet_.OwnedPageCount(), 1);
  ASSERT_FALSE(added.isNull());
  EXPECT_EQ(sheet_.DeleteOwnedPages(), 1);
  EXPECT_TRUE(added.isNull());
  EXPECT_EQ(sheet_.OwnedPageCount(), 0);
}

}  // namespace
