// The two small dialogs of the rule commands: Rename / Copy with its name rules, and the
// applied list, which opens empty.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/analyzer_rule.h"
#include "vzkmon/menu_resource.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/rename_rule_dlg.h"
#include "vzkmon/rule_applied_list_dlg.h"

namespace {

// Three OKs are pressed in one run of the dialog. The first two are refused with a box and leave
// it open for the next name; the third closes it.
TEST(RuleDialogs, RenameTakesOnlyANameOfItsCharactersAndADifferentOne) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kRenameRuleDialogId)
      .Do([&](vzk::ui::Dialog& d) {
        auto* e = d.ItemAs<QLineEdit>(kIdcRenameNewName);
        e->setFocus();
        // Typed key by key, so each character is judged alone: the space and the dot are dropped
        // with a beep each, which makes two beeps and leaves "newnamex".
        QTest::keyClicks(e, "new name.x");
        EXPECT_EQ(e->text().toStdString(), "newnamex");
        EXPECT_EQ(ui.beeps.size(), 2u);
        e->clear();
        // One more than fits: 32 are typed and 31 stay.
        QTest::keyClicks(e, std::string(32, 'A').c_str());
        EXPECT_EQ(e->text().toStdString(), std::string(31, 'A'));
        // A pasted name is cut by the edit's limit, and held to the name rule at OK.
        QApplication::clipboard()->setText(QString::fromStdString(std::string(40, 'B')));
        // Selecting everything first makes the paste replace the old text; otherwise the full edit
        // would have no room for it.
        e->selectAll();
        e->paste();
        EXPECT_EQ(e->text().toStdString(), std::string(31, 'B'));
        QApplication::clipboard()->setText("a b");
        e->selectAll();
        e->paste();
      })
      .Press(vzk::ui::kIdOk)
      .Do([](vzk::ui::Dialog& d) { d.ItemAs<QLineEdit>(kIdcRenameNewName)->setText("COPY1"); })
      .Press(vzk::ui::kIdOk)
      .Do([](vzk::ui::Dialog& d) { d.ItemAs<QLineEdit>(kIdcRenameNewName)->setText("copy2"); })
      .Press(vzk::ui::kIdOk);
  // Answers the pasted "a b", whose space no key check stopped. The next box answers COPY1, which
  // equals the name being copied.
  driver.Box("The new name is not valid: it may hold only letters, digits, '-' and '_'.", vzk::ui::kIdOk);
  driver.Box("Copy requires names to be different", vzk::ui::kIdOk);
  CTarnRenameRuleDlg dlg;
  dlg.SetCommand(kTarnCmdCopy);
  EXPECT_EQ(dlg.GetCommand(), kTarnCmdCopy);
  // The title and the old name are set before DoModal, as the dialog shows and compares them while
  // it is open.
  dlg.titleText = "Copy Analyzer Rule";
  dlg.nameText = "COPY1";
  dlg.toText = "to";
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(dlg.newName, "copy2");
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Copy Analyzer Rule");
}

TEST(RuleDialogs, TheAppliedListOpensEmptyUnderItsLabel) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kRuleAppliedListDialogId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Analyzer Rule Applied List");
        EXPECT_EQ(d.ItemText(kIdcAppliedLabel), "Applied Entities:");
        ASSERT_NE(d.ItemAs<QListWidget>(kIdcAppliedList), nullptr);
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcAppliedList)->count(), 0);
        EXPECT_EQ(d.Item(vzk::ui::kIdCancel)->property("text").toString().toStdString(), "Close");
      })
      .Press(vzk::ui::kIdCancel);
  CTarnAnalyzerRule rule;
  // The call blocks while the list is open and gives 1 for a command the rule knows. The unknown
  // id further down gives 0.
  EXPECT_EQ(rule.DoCommand(kTarnCmdListApplied, nullptr, CTarnRuleCollections{}), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(rule.DoCommand(40099, nullptr, CTarnRuleCollections{}), 0);
}

// Both rule menus hold the five commands, Copy included; the second marks Delete and Rename
// grayed, and the page's command route, which decides what a menu enables, grays them.
TEST(RuleDialogs, TheTwoRuleMenusHoldAllFiveCommands) {
  testkit::UiRecorder ui;
  // Puts the menu tables in place for both ShowContextMenu and the LoadMenuResource below; they
  // are cleared again at the end of the test.
  TarnRegisterRuleMenus();
  vzk::ui::DialogDef def;
  def.caption = "page";
  def.cx = 50;
  def.cy = 50;
  vzk::ui::Dialog owner(def);
  // The range covers all five commands, from Insert at 40001 to Copy at 40017. The handler is
  // empty because only the route's presence matters here.
  owner.OnCommandRange(40001, 40017, [](uint32_t) {});
  for (int32_t menu : {kTarnRuleMenu, kTarnRuleMenuFixed}) {
    CTarnAnalyzerRule rule;
    rule.SetMenuId(menu);
    // Drops the first pass's menu, so that exactly one is counted in each pass.
    ui.menus.clear();
    EXPECT_EQ(rule.ShowContextMenu(nullptr, nullptr, &owner, ""), 1);
    ASSERT_EQ(ui.menus.size(), 1u);
    std::string shown;
    for (const auto& i : ui.menus[0].items) shown += std::to_string(i.id) + " " + i.text + ";";
    EXPECT_EQ(shown, "40001 Insert;40010 Edit;40002 Delete;40016 Rename;40017 Copy;") << menu;
    std::string grayed;
    // The gray marks are read from the menu's own table and not from what was shown, since the
    // command route may change them on the way.
    const std::optional<vzk::ui::MenuDef> table = LoadMenuResource(static_cast<uint32_t>(menu));
    ASSERT_TRUE(table.has_value());
    for (const auto& i : table->items.front().items)
      if (i.grayed) grayed += i.text + ";";
    EXPECT_EQ(grayed, menu == kTarnRuleMenu ? "" : "Delete;Rename;") << menu;
  }
  ClearMenuResources();
}

}  // namespace
