// The Analyzer Rule dialog, offscreen, opened by the rule items' commands against the real
// analyzer, with the Collection box filled from the real NUV agent: its tabs, its checks,
// its condition rows, its character rules, its parameters, and what OK sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "rule_analyzer_fixture.h"
#include "testkit/dialog_driver.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/analyzer_rule_dlg.h"
#include "vzkmon/rule_parm_dlg.h"

namespace {

using Dlg = vzk::ui::Dialog;
using rule_test::RuleAnalyzer;

// Every id of the four tabs' groups that shows now.
std::set<int> Shown(Dlg& d) {
  // Walks the ids one by one, so it relies on the tab controls being numbered consecutively from
  // kIdcRuleMessageLabel to kIdcRuleData; an id without a control is skipped. A control on a tab
  // that is not showing counts as hidden.
  std::set<int> out;
  for (int id = kIdcRuleMessageLabel; id <= kIdcRuleData; ++id)
    if (d.Item(id) != nullptr && d.Item(id)->isVisible()) out.insert(id);
  return out;
}
// Both ends of a range belong to it: {{3, 5}, {9, 9}} gives 3, 4, 5 and 9. Overlapping ranges
// merge, since the result is a set.
std::set<int> Ids(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> out;
  for (const auto& [a, b] : ranges)
    for (int i = a; i <= b; ++i) out.insert(i);
  return out;
}
// The tests count the tabs from the left: 0 Definition, 1 Condition, 2 Rule Parms, 3 Data.
int Tab(Dlg& d) { return d.ItemAs<QTabBar>(kIdcRuleTabs)->currentIndex(); }
// Reads a combo box or a list box alike, top to bottom. An id that is neither gives an empty
// vector, which looks the same as an empty box.
std::vector<std::string> Items(Dlg& d, int id) {
  std::vector<std::string> out;
  if (auto* c = d.ItemAs<QComboBox>(id))
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
  if (auto* l = d.ItemAs<QListWidget>(id))
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
  return out;
}
// Replaces the whole text by way of the clipboard. No key events are sent, so a filter on keys
// does not see the characters. The clipboard is shared by the whole application and keeps the text
// afterwards.
void Paste(QWidget* w, const std::string& text) {
  QApplication::clipboard()->setText(QString::fromStdString(text));
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->selectAll();
    e->paste();
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    p->selectAll();
    p->paste();
  }
}
// Empties a field as a person would (the name edits drop the select-all key typing starts
// with): a program's change, which still tells the dialog of it.
std::function<void(Dlg&)> Clear(int id) {
  return [id](Dlg& d) {
    if (auto* e = d.ItemAs<QLineEdit>(id)) e->clear();
    else if (auto* p = d.ItemAs<QPlainTextEdit>(id)) p->clear();
  };
}
// Index -1 leaves the combo box without a selection, a state that choosing an entry cannot bring
// about; the checks for a missing choice need it.
std::function<void(Dlg&)> Unselect(int id) {
  return [id](Dlg& d) { d.ItemAs<QComboBox>(id)->setCurrentIndex(-1); };
}

// Adds to the analyzer fixture the two things the rule commands take besides the item: the entity
// types on offer and the collection lists the dialog fills its box from.
class RuleEditor : public RuleAnalyzer {
 protected:
  void SetUp() override {
    RuleAnalyzer::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so without this test the NUV
    // load would run on a half-built fixture.
    if (HasFatalFailure()) return;
    ASSERT_EQ(nuv_.LoadForType(t_.admin.get(), 0, rule_test::kWaitMs, "NUV", "QORT", ""), 1) << t_.tree.Log("NUV");
    // Several tests take SortedNuv().front(), which is undefined on an empty vector.
    ASSERT_FALSE(nuv_.Ids().empty());
    // Each slot gets a real list, if an empty one, because a null slot makes the commands give up.
    // Slot 3 is then pointed at the NUV names, and it is the one slot whose flag is set.
    for (int i = 0; i < 5; ++i) lists_.list[i] = &empty_[i];
    lists_.list[3] = &nuv_;
    lists_.flag[3] = 1;
  }
  // A sorted copy in the order the Collection box shows its entries; the agent's own order does
  // not matter. Its front is what the dialog selects when a type change leaves no earlier choice
  // to keep.
  std::vector<std::string> SortedNuv() const {
    std::vector<std::string> v = nuv_.Ids();
    std::sort(v.begin(), v.end());
    return v;
  }

  // lists_ holds plain pointers to nuv_ and to elements of empty_. Those are declared before it,
  // so they are destroyed after it; keep that order. A copy of lists_ points at the same lists.
  CTarnCCollectionList nuv_;
  CTarnCCollectionList empty_[5];
  CTarnRuleCollections lists_;
  // An insert opens on ORACLE although NUV comes first here, so the tests that need collections
  // choose NUV themselves.
  const std::vector<std::string> types_ = {"NUV", "ORACLE", "SYBASE", "ALL"};
};

TEST_F(RuleEditor, EditReadsTheRuleFirstAndAFailureOfAnyReadingKeepsTheEditorClosed) {
  testkit::DialogDriver driver(ui_);
  // Boxes and dialogs are scripted before the command runs, because DoCommand returns only once
  // the windows it opened are closed.
  driver.Box("Error resolving agent", vzk::ui::kIdOk);
  for (const char* r : {"BADPERF", "BADCOND"}) EXPECT_EQ(Add(r, cfg1_.get())->DoCommand(kTarnCmdEditProperties, &types_, lists_), 0) << r;
  CTarnAnalyzerRule* lost = Add("R1", cfg1_.get(), false);
  lost->SetAgentName("NOAGENT");
  EXPECT_EQ(lost->DoCommand(kTarnCmdEditProperties, &types_, lists_), 0);
  // Missing lists end the commands without a word.
  CTarnRuleCollections missing = lists_;
  // Slot 4 is not the one with the NUV names, yet a null there is enough to stop the insert. The
  // change is made on a copy, so lists_ stays whole for the next call.
  missing.list[4] = nullptr;
  EXPECT_EQ(Add("R1", cfg1_.get(), false)->DoCommand(kTarnCmdInsert, &types_, missing), 0);
  EXPECT_EQ(Add("R1", cfg1_.get(), false)->DoCommand(kTarnCmdInsert, nullptr, lists_), 0);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(RuleEditor, EditShowsTheRuleWithItsParametersInNameOrderAndOkWithoutAChangeSendsNothing) {
  CTarnAnalyzerRule* r1 = Add("R1", cfg1_.get(), false);
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kAnalyzerRuleDialogId)
      .Do([](Dlg& d) {
        EXPECT_EQ(d.ItemText(kIdcRuleName), "R1");
        // An edit keeps the name and the type locked, while an insert leaves both open, as the
        // later tests that type a name and choose a type show.
        EXPECT_FALSE(d.Item(kIdcRuleName)->isEnabled());
        EXPECT_FALSE(d.Item(kIdcRuleType)->isEnabled());
        EXPECT_EQ(d.ItemText(kIdcRuleType), "NUV");
        EXPECT_EQ(d.ItemText(kIdcRuleCollection), "GLOBALSTATS");
        EXPECT_EQ(d.ItemText(kIdcRuleDescription), "CPU busy");
        EXPECT_EQ(d.ItemText(kIdcRuleWhere), "CPUBUSY > 90");
        EXPECT_EQ(d.ItemText(kIdcRulePerformValue), "1");
        EXPECT_EQ(d.ItemText(kIdcRulePerformUnit), "Seconds");  // "sec" selects the first it begins
        // These fields are the parts of R1's condition, SET TRUE 2 OF 3 RESET FALSE FOR 30 SEC.
        // SET with RESET picks this mode, 2 and 3 become For and Of, and the reset part is a Time
        // whose SEC is shown as Seconds.
        EXPECT_EQ(d.IsButtonChecked(kIdcRuleModeSetReset), 1);
        EXPECT_EQ(d.ItemText(kIdcRuleSetFor), "2");
        EXPECT_EQ(d.ItemText(kIdcRuleSetOf), "3");
        EXPECT_EQ(d.ItemText(kIdcRuleResetKind), "Time");
        EXPECT_EQ(d.ItemText(kIdcRuleResetUnit), "Seconds");
        EXPECT_EQ(Items(d, kIdcRuleParmList), (std::vector<std::string>{"COUNT", "LIMIT"}));
        EXPECT_EQ(Tab(d), 0);
      })
      .Choose(kIdcRuleTabs, "Rule Parms")
      .Do([](Dlg& d) {
        // The posted selection notice has shown the first parameter's default.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.ItemText(kIdcRuleParmDefault) == "x y"; }, 5000));
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcRuleParmList)->currentRow(), 0);
      })
      .Choose(kIdcRuleParmList, "LIMIT")
      .Do([](Dlg& d) { EXPECT_EQ(d.ItemText(kIdcRuleParmDefault), "90"); })
      .Press(vzk::ui::kIdOk);
  // The result 1 says that the dialog ran, not that anything was altered: an OK without a change,
  // a Cancel and a refused alter return 1 too.
  EXPECT_EQ(r1->DoCommand(kTarnCmdEditProperties, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_NE(r1->GetParmList(), nullptr);
  EXPECT_EQ(r1->GetParmList()->GetAt(0)->GetParmName(), "COUNT");
  // A change that the analyzer makes and logs after: the editor's OK sent nothing.
  CTarnAnalyzerRule* n = Add("MARK", cfg1_.get(), false);
  n->SetEntType("NUV");
  n->SetCollection("GLOBALSTATS");
  n->SetWhere("X > 1");
  n->SetPerform("EVERY 5 Seconds");
  n->SetCondition("TRUE 1 OF 1");
  n->SetEventID("MARK");
  ASSERT_EQ(n->CreateOnServer(), 1);
  // MARK serves as a fence in the log. An alter sent by the OK would have been logged before this
  // create, so once MARK is there, a count of zero for R1 cannot come from looking too early.
  EXPECT_EQ(Changes("create rule MARK"), 1u);
  EXPECT_EQ(Changes("alter rule R1"), 0u);
}

// Calls HasChanged directly on dialog objects that are never opened, with a rule that is never
// sent to the server.
TEST_F(RuleEditor, HasChangedComparesEachFieldAndTheTypeWithoutCase) {
  CTarnAnalyzerRule r;
  r.SetDescription("d");
  r.SetData("x");
  r.SetEntType("NUV");
  r.SetCollection("GLOBALSTATS");
  r.SetWhere("A > 1");
  // The rule keeps these as single texts while the dialog keeps their parts, so the comparison has
  // to join or split them: EVERY 5 Seconds against the value 5 and the unit Seconds.
  r.SetPerform("EVERY 5 Seconds");
  r.SetCondition("TRUE 3 OF 5");
  r.SetEventID("E");
  r.SetMessage("m");
  r.SetStdRule(0);
  // Fills a dialog that equals the rule in each field but for the type's case, so that a table
  // entry changes exactly one thing.
  auto same = [](CTarnAnalyzerRuleDlg& d) {
    d.description = "d";
    d.data = "x";
    // Lower case on purpose: even the "nothing" entry passes only if NUV and nuv count as equal.
    d.type = "nuv";
    d.collection = "GLOBALSTATS";
    d.where = "A > 1";
    d.performValue = "5";
    d.performUnit = "Seconds";
    // Mode 0 goes with a condition that has no SET word. With TRUE, Occurence, 3 and 5 below it
    // equals the rule's TRUE 3 OF 5.
    d.conditionMode = 0;
    d.cond.setTrueFalse = "TRUE";
    // The spelling with one r is the text of the combo box entry and has to match it exactly.
    d.cond.setKind = "Occurence";
    d.cond.setFor = "3";
    d.cond.setOf = "5";
    d.eventId = "E";
    d.message = "m";
    d.stdRule = 0;
  };
  // Only the type ignores case. The collection in lower case, an event ID in lower case and a
  // single trailing blank in the message each count as a change.
  const struct {
    const char* what;
    std::function<void(CTarnAnalyzerRuleDlg&)> change;
    int changed;
  } cases[] = {
      {"nothing", [](CTarnAnalyzerRuleDlg&) {}, 0},
      {"type case", [](CTarnAnalyzerRuleDlg& d) { d.type = "Nuv"; }, 0},
      {"type", [](CTarnAnalyzerRuleDlg& d) { d.type = "VUV"; }, 1},
      {"description", [](CTarnAnalyzerRuleDlg& d) { d.description = "D"; }, 1},
      {"data", [](CTarnAnalyzerRuleDlg& d) { d.data = ""; }, 1},
      {"collection case", [](CTarnAnalyzerRuleDlg& d) { d.collection = "globalstats"; }, 1},
      {"where", [](CTarnAnalyzerRuleDlg& d) { d.where = "A > 2"; }, 1},
      {"event", [](CTarnAnalyzerRuleDlg& d) { d.eventId = "e"; }, 1},
      {"message", [](CTarnAnalyzerRuleDlg& d) { d.message = "m "; }, 1},
      {"perform", [](CTarnAnalyzerRuleDlg& d) { d.performUnit = "Minutes"; }, 1},
      {"condition", [](CTarnAnalyzerRuleDlg& d) { d.cond.setOf = "6"; }, 1},
      {"stdrule", [](CTarnAnalyzerRuleDlg& d) { d.stdRule = 1; }, 1},
  };
  for (const auto& c : cases) {
    // A fresh dialog for each entry, so that an earlier change does not carry over and hide a
    // field that is not compared.
    CTarnAnalyzerRuleDlg d;
    same(d);
    c.change(d);
    EXPECT_EQ(d.HasChanged(r), c.changed) << c.what;
  }
}

// The rule has two kinds of lock: single-line choices and buttons are disabled, while the text
// fields are read-only. Perform, StdRule and the condition stay open, and the test changes just
// those.
TEST_F(RuleEditor, ARuleNotEditableLocksItsFixedFieldsAndTheRestStillAlters) {
  CTarnAnalyzerRule* fixed = Add("FIXED", cfg1_.get(), false);
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kAnalyzerRuleDialogId)
      .Do([](Dlg& d) {
        for (int id : {kIdcRuleName, kIdcRuleType, kIdcRuleEventId, kIdcRuleCollection, kIdcRuleInsertParm,
                       kIdcRuleDeleteParm})
          EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
        EXPECT_TRUE(d.ItemAs<QLineEdit>(kIdcRuleDescription)->isReadOnly());
        for (int id : {kIdcRuleData, kIdcRuleMessage, kIdcRuleWhere})
          EXPECT_TRUE(d.ItemAs<QPlainTextEdit>(id)->isReadOnly()) << id;
        EXPECT_TRUE(d.Item(kIdcRulePerformValue)->isEnabled());
      })
      .Do(Clear(kIdcRulePerformValue))
      .Type(kIdcRulePerformValue, "20")
      .Choose(kIdcRulePerformUnit, "Minutes")
      .Check(kIdcRuleStdRule, 1)
      .Choose(kIdcRuleTabs, "Condition")
      .Check(kIdcRuleModeSetDefault, 1)
      .Press(vzk::ui::kIdOk);
  EXPECT_EQ(fixed->DoCommand(kTarnCmdEditProperties, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
  rule_test::Definition d = Stored("FIXED");
  EXPECT_EQ(Changes("alter rule FIXED"), 1u) << Both();
  // Joined from the value 20 and the unit Minutes. The number and the unit come from separate
  // controls, and the word EVERY is added for them.
  EXPECT_EQ(d["PERFORM"], "EVERY 20 Minutes");
  // SetDefault writes the SET part alone. With SetReset a RESET part would follow it, and without
  // SET the condition would be of the standard form.
  EXPECT_EQ(d["CONDITION"], "SET TRUE 1 OF 1");
  EXPECT_EQ(d["STDRULE"], "1");
  // The analyzer keeps the character after WHERE whatever it is: the blank the command puts
  // there stays in front of the clause.
  EXPECT_EQ(d["WHERE"], " CPUBUSY > 99") << Both();
  // A second edit shows the clause without that blank and sends it as before: the stored
  // clause does not grow a blank with every alter.
  driver.Dialog(kAnalyzerRuleDialogId)
      .Do([](Dlg& d) { EXPECT_EQ(d.ItemText(kIdcRuleWhere), "CPUBUSY > 99"); })
      .Do(Clear(kIdcRulePerformValue))
      .Type(kIdcRulePerformValue, "30")
      .Press(vzk::ui::kIdOk);
  EXPECT_EQ(fixed->DoCommand(kTarnCmdEditProperties, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
  // Read again, because d is a snapshot taken before the second alter.
  d = Stored("FIXED");
  EXPECT_EQ(d["PERFORM"], "EVERY 30 Minutes");
  EXPECT_EQ(d["WHERE"], " CPUBUSY > 99");
  EXPECT_EQ(d.count("EDITABLE"), 0u);  // still not editable
}

// Works through the usr1_ session, whose alter the server refuses; the other tests of the editor
// use cfg1_.
TEST_F(RuleEditor, ARefusedAlterPutsTheOldFieldsBack) {
  CTarnAnalyzerRule* r1 = Add("R1", usr1_.get(), false);
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kAnalyzerRuleDialogId)
      .Do(Clear(kIdcRuleDescription))
      .Type(kIdcRuleDescription, "changed")
      .Check(kIdcRuleStdRule, 1)
      .Press(vzk::ui::kIdOk);
  driver.Box("", vzk::ui::kIdOk);
  EXPECT_EQ(r1->DoCommand(kTarnCmdEditProperties, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
  // A guard for back(), which is undefined on an empty list. The text is then tested as a prefix
  // only, since what follows the newline is the reason for the refusal.
  ASSERT_FALSE(ui_.boxes.empty());
  EXPECT_EQ(ui_.boxes.back().text.rfind("Error altering rule on server.\n", 0), 0u) << ui_.boxes.back().text;
  EXPECT_EQ(r1->GetDescription(), "CPU busy");
  EXPECT_EQ(r1->GetStdRule(), 0);
  // The old text is back word for word. A condition put together again from the dialog's fields
  // would end in 30 Seconds, not 30 SEC, so this also shows that the stored text was restored and
  // not rebuilt.
  EXPECT_EQ(r1->GetCondition(), "SET TRUE 2 OF 3 RESET FALSE FOR 30 SEC");
  EXPECT_EQ(Stored("R1").at("DESCRIPTION"), "CPU busy");
}

// Removing a parameter counts as a change by itself: no other field is touched, and still OK sends
// an alter.
TEST_F(RuleEditor, DeletingTheOnlyParameterSendsNoDeclare) {
  CTarnAnalyzerRule* one = Add("ONEPARM", cfg1_.get(), false);
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kAnalyzerRuleDialogId)
      .Choose(kIdcRuleTabs, "Rule Parms")
      .Do([](Dlg& d) { ASSERT_TRUE(QTest::qWaitFor([&] { return d.ItemText(kIdcRuleParmDefault) == "1"; }, 5000)); })
      .Press(kIdcRuleDeleteParm)
      .Do([](Dlg& d) {
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcRuleParmList)->count(), 0);
        EXPECT_EQ(d.ItemText(kIdcRuleParmDefault), "");
      })
      .Press(vzk::ui::kIdOk);
  // Scripted after the dialog although it opens while the dialog is still up. The driver takes
  // windows in the order they open, and the steps of one window stay together.
  driver.Box("OK to delete P?", vzk::ui::kIdYes);
  EXPECT_EQ(one->DoCommand(kTarnCmdEditProperties, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(Changes("alter rule ONEPARM"), 1u);
  // With no parameter left, the DECLARE part is missing altogether and is not sent empty; the
  // item's flag for parameters follows.
  EXPECT_EQ(Stored("ONEPARM").count("DECLARE"), 0u);
  EXPECT_EQ(one->GetHasParms(), "N");
}

TEST_F(RuleEditor, DeleteParmMovesTheSelectionAndInsertParmRefusesWhatTheRuleHolds) {
  CTarnAnalyzerRule* r1 = Add("R1", cfg1_.get(), false);
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kAnalyzerRuleDialogId)
      .Choose(kIdcRuleTabs, "Rule Parms")
      .Press(kIdcRuleInsertParm)
      .Do([](Dlg& d) {
        // Typed as cpu, the name is stored in capitals and placed by name order between COUNT and
        // LIMIT, and the new entry becomes the selected one.
        EXPECT_EQ(Items(d, kIdcRuleParmList), (std::vector<std::string>{"COUNT", "CPU", "LIMIT"}));
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcRuleParmList)->currentItem()->text().toStdString(), "CPU");
        // The default field follows the selection through a posted notice, so the test lets the
        // event loop run until the value arrives, for up to five seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.ItemText(kIdcRuleParmDefault) == "5"; }, 5000));
      })
      .Press(kIdcRuleInsertParm)
      // The middle one: the entry now at its place is chosen.
      .Press(kIdcRuleDeleteParm)
      .Do([](Dlg& d) {
        EXPECT_EQ(Items(d, kIdcRuleParmList), (std::vector<std::string>{"COUNT", "LIMIT"}));
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcRuleParmList)->currentRow(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.ItemText(kIdcRuleParmDefault) == "90"; }, 5000));
      })
      // The last one: the one before is chosen.
      .Press(kIdcRuleDeleteParm)
      .Do([](Dlg& d) {
        EXPECT_EQ(Items(d, kIdcRuleParmList), (std::vector<std::string>{"COUNT"}));
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcRuleParmList)->currentRow(), 0);
        // Without a selection the list box is emptied and nothing else changes.
        d.ItemAs<QListWidget>(kIdcRuleParmList)->setCurrentRow(-1);
      })
      .Press(kIdcRuleDeleteParm)
      .Do([](Dlg& d) { EXPECT_EQ(d.ItemAs<QListWidget>(kIdcRuleParmList)->count(), 0); })
      .End(vzk::ui::kIdCancel);
  // The windows behind the buttons above, in the order they open: the insert that succeeds, the
  // insert that is refused, its message, then the questions for CPU and LIMIT. The delete without
  // a selection asks nothing, so no box stands here for it.
  driver.Dialog(kRuleParmDialogId).Type(kIdcParmName, "cpu").Type(kIdcParmDefault, "5").Press(vzk::ui::kIdOk);
  // The same name is refused after the change to capitals, and the Parameter dialog stays open
  // after the message; that is why a Cancel has to end it.
  driver.Dialog(kRuleParmDialogId)
      .Type(kIdcParmName, "cpu")
      .Type(kIdcParmDefault, "6")
      .Press(vzk::ui::kIdOk)
      .Press(vzk::ui::kIdCancel);
  driver.Box("A parameter with this name already exists", vzk::ui::kIdOk);
  driver.Box("OK to delete CPU?", vzk::ui::kIdYes);
  driver.Box("OK to delete LIMIT?", vzk::ui::kIdYes);
  EXPECT_EQ(r1->DoCommand(kTarnCmdEditProperties, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
  // The editor ended with Cancel, so neither the insert nor the deletes reached the analyzer.
  EXPECT_EQ(Changes("alter rule R1"), 0u);
}

TEST_F(RuleEditor, EachTabShowsItsGroupAndTheResetRowFollowsModeAndKind) {
  CTarnAnalyzerRule* ctx = Add("R1", cfg1_.get(), false);
  const std::set<int> definition = Ids({{kIdcRuleMessageLabel, kIdcRulePerformUnit}});
  const std::set<int> setOccurence = Ids({{kIdcRuleConditionGroup, kIdcRuleSetTimes}});
  // For Time, the set row swaps the Of field and its two labels for a unit, while the For field
  // stays and holds the length of time.
  std::set<int> setTime = setOccurence;
  for (int id : {kIdcRuleSetOfLabel, kIdcRuleSetOf, kIdcRuleSetTimes}) setTime.erase(id);
  setTime.insert(kIdcRuleSetUnit);
  // Only the part of the reset row that both kinds share, up to the For field. Time adds the unit
  // to it, and Occurence shows the range on to kIdcRuleResetTimes.
  const std::set<int> resetShown = Ids({{kIdcRuleResetLabel, kIdcRuleResetFor}});
  // Joins two sets; the first is taken by value, so the named sets stay as they are. Mind the
  // braces at the calls: a bare {a, b} means those two ids, while Ids({{a, b}}) means the whole
  // range between them.
  auto with = [](std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  testkit::DialogDriver driver(ui_);
  testkit::DialogStep step = driver.Dialog(kAnalyzerRuleDialogId);
  // The lambdas refer to the sets above by reference and run only inside DoCommand below, so those
  // sets must live until it returns. R1 merely receives the command: the dialog shows the values
  // of a new rule, with ORACLE and 1 of 1, and not those of R1.
  step.Do([&](Dlg& d) {
        EXPECT_EQ(Shown(d), definition);
        EXPECT_EQ(d.ItemText(kIdcRuleType), "ORACLE");
        EXPECT_EQ(d.ItemText(kIdcRuleSetFor), "1");
        EXPECT_EQ(d.ItemText(kIdcRuleSetOf), "1");
      })
      .Choose(kIdcRuleTabs, "Rule Parms")
      .Do([&](Dlg& d) { EXPECT_EQ(Shown(d), Ids({{kIdcRuleParmGroup, kIdcRuleDeleteParm}})); })
      .Choose(kIdcRuleTabs, "Data")
      .Do([&](Dlg& d) { EXPECT_EQ(Shown(d), Ids({{kIdcRuleDataLabel, kIdcRuleData}})); })
      .Choose(kIdcRuleTabs, "Condition")
      .Do([&](Dlg& d) { EXPECT_EQ(Shown(d), setOccurence); })
      .Check(kIdcRuleModeSetDefault, 1)
      .Do([&](Dlg& d) { EXPECT_EQ(Shown(d), with(setOccurence, {kIdcRuleResetLabel, kIdcRuleResetNote})); })
      .Check(kIdcRuleModeSetReset, 1)
      .Do([&](Dlg& d) { EXPECT_EQ(Shown(d), with(setOccurence, Ids({{kIdcRuleResetLabel, kIdcRuleResetTimes}}))); })
      .Choose(kIdcRuleResetKind, "Time")
      .Do([&](Dlg& d) { EXPECT_EQ(Shown(d), with(setOccurence, with(resetShown, {kIdcRuleResetUnit}))); })
      .Choose(kIdcRuleSetKind, "Time")
      .Do([&](Dlg& d) { EXPECT_EQ(Shown(d), with(setTime, with(resetShown, {kIdcRuleResetUnit}))); })
      .Check(kIdcRuleModeStandard, 1)
      .Do([&](Dlg& d) { EXPECT_EQ(Shown(d), setTime); })
      .Choose(kIdcRuleTabs, "Definition")
      .Do([&](Dlg& d) { EXPECT_EQ(Shown(d), definition); })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(ctx->DoCommand(kTarnCmdInsert, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
}

// PROCESSES outlives a second choice of NUV because the refilled list holds it. SYBASE empties the
// box and the choice is lost, so going back to NUV selects the first name again.
TEST_F(RuleEditor, ATypeChangeRefillsCollectionFromTheNuvAgentOrEmptiesIt) {
  CTarnAnalyzerRule* ctx = Add("R1", cfg1_.get(), false);
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kAnalyzerRuleDialogId)
      .Do([](Dlg& d) { EXPECT_TRUE(Items(d, kIdcRuleCollection).empty()); })
      .Choose(kIdcRuleType, "NUV")
      .Do([&](Dlg& d) {
        // The box is empty until now because the dialog opened on ORACLE, whose list has no names.
        EXPECT_EQ(Items(d, kIdcRuleCollection), SortedNuv());
        EXPECT_EQ(d.ItemText(kIdcRuleCollection), SortedNuv().front());
      })
      .Choose(kIdcRuleCollection, "PROCESSES")
      // The collection chosen stays when it is among the new type's.
      .Choose(kIdcRuleType, "NUV")
      .Do([](Dlg& d) { EXPECT_EQ(d.ItemText(kIdcRuleCollection), "PROCESSES"); })
      .Choose(kIdcRuleType, "SYBASE")
      .Do([](Dlg& d) { EXPECT_TRUE(Items(d, kIdcRuleCollection).empty()); })
      .Choose(kIdcRuleType, "NUV")
      .Do([&](Dlg& d) { EXPECT_EQ(d.ItemText(kIdcRuleCollection), SortedNuv().front()); })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(ctx->DoCommand(kTarnCmdInsert, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(RuleEditor, TheEditsKeepTheirCharacterRulesAndLimits) {
  CTarnAnalyzerRule* ctx = Add("R1", cfg1_.get(), false);
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kAnalyzerRuleDialogId)
      .Do([&](Dlg& d) {
        // A forbidden character is dropped and typing goes on, so 1.5 becomes 15. Names lose
        // blanks and @ but keep - and _. The set counts accept @, which allows a value such as
        // @P@, and only the data field drops braces.
        const struct {
          int id;
          const char* typed;
          const char* shown;
        } cases[] = {
            {kIdcRuleName, "a@b c.d-e_f", "abcd-e_f"},
            {kIdcRuleEventId, "E@1;x", "E1x"},
            {kIdcRuleSetFor, "@P@ 1", "@P@1"},
            {kIdcRuleSetOf, "@Q@", "@Q@"},
            {kIdcRuleResetFor, "1.5", "15"},
            {kIdcRuleResetOf, "x@", "x@"},
            {kIdcRuleDescription, "it's {ok}", "its {ok}"},
            {kIdcRulePerformValue, "1'0", "10"},
            {kIdcRuleMessage, "a'b", "ab"},
            {kIdcRuleWhere, "X > 'a'", "X > a"},
            {kIdcRuleData, "{d} x", "d x"},
        };
        for (const auto& c : cases) {
          QWidget* w = d.Item(c.id);
          // Emptied first, as For and Of open with 1 in them and the typed text would otherwise be
          // added to that.
          if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
          if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->clear();
          w->setFocus();
          QTest::keyClicks(w, c.typed);
          EXPECT_EQ(d.ItemText(c.id), c.shown) << c.id;
        }
        for (int id : {kIdcRuleName, kIdcRuleEventId}) EXPECT_EQ(d.ItemAs<QLineEdit>(id)->maxLength(), 31) << id;
        // The limit is on the line edit inside the combo box, because names can be typed there as
        // well as chosen.
        EXPECT_EQ(d.ItemAs<QComboBox>(kIdcRuleCollection)->lineEdit()->maxLength(), 31);
        // The name still holds the eight characters abcd-e_f. Without this, only 23 of the 32
        // letters would fit below the limit of 31.
        d.ItemAs<QLineEdit>(kIdcRuleName)->clear();
        QTest::keyClicks(d.ItemAs<QLineEdit>(kIdcRuleName), std::string(32, 'N').c_str());
        EXPECT_EQ(d.ItemText(kIdcRuleName), std::string(31, 'N'));
      })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(ctx->DoCommand(kTarnCmdInsert, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
}

// Leaves no mode chosen, which clicks cannot do. Qt keeps the checked button of an exclusive set
// checked, so both the group's and the button's own exclusiveness are lifted for the moment of the
// change.
void UncheckModes(Dlg& d) {
  for (int id : {kIdcRuleModeStandard, kIdcRuleModeSetDefault, kIdcRuleModeSetReset}) {
    auto* b = d.ItemAs<QRadioButton>(id);
    QButtonGroup* g = b->group();
    if (g != nullptr) g->setExclusive(false);
    b->setAutoExclusive(false);
    b->setChecked(false);
    // Put back at once, so that the next Check of a mode clears the others again.
    b->setAutoExclusive(true);
    if (g != nullptr) g->setExclusive(true);
  }
}

// The fourteen checks, in order, each refused with its message on the tab it names; then the
// whole values, pasted past the key filters; then OK creates the rule with a parameter.
TEST_F(RuleEditor, ValidateChecksInOrderOnTheirTabsAndOkCreatesTheRule) {
  CTarnAnalyzerRule* ctx = Add("R1", cfg1_.get(), false);
  Show();
  testkit::DialogDriver driver(ui_);
  testkit::DialogStep s = driver.Dialog(kAnalyzerRuleDialogId);
  // The windows the dialog opens, in order: message boxes, and "937" for the Parameter dialog.
  std::vector<std::string> opened;
  // OK pressed on tab `from`; the check's message, then the tab it shows.
  auto ok = [&](const char* box, const char* from, int tab) {
    // The tab is chosen before OK so that the move to the faulty field is seen. Name, type, event
    // ID, collection and description lie outside the tabs, so for them the dialog stays on 3. The
    // inner lambda runs later, in DoCommand, and so it copies box and tab.
    s.Choose(kIdcRuleTabs, from).Press(vzk::ui::kIdOk).Do([box, tab](Dlg& d) {
      EXPECT_EQ(Tab(d), tab) << box;
      EXPECT_TRUE(d.isVisible()) << box;
    });
    opened.push_back(box);
  };
  // A change first: OK with none closes at once.
  s.Check(kIdcRuleStdRule, 1).Check(kIdcRuleStdRule, 0);
  ok("A rule name must be specified", "Data", 3);
  // Prepares the next check: an entry is mended and the following one is made faulty, so that each
  // OK gets exactly one check further.
  s.Type(kIdcRuleName, "new_rule").Do([](Dlg& d) { d.ItemAs<QComboBox>(kIdcRuleType)->setEditText(""); });
  ok("An entity type must be specified", "Data", 3);
  s.Choose(kIdcRuleType, "ORACLE");
  ok("An event ID must be specified", "Data", 3);
  s.Type(kIdcRuleEventId, "NEW_EVENT");
  ok("A collection must be specified", "Data", 3);
  // Choosing NUV also mends the collection, since the refilled box selects its first name. ORACLE
  // had none to select.
  s.Choose(kIdcRuleType, "NUV");
  ok("A message must be specified", "Data", 0);
  s.Type(kIdcRuleMessage, "cpu is busy");
  ok("A where must be specified", "Data", 0);
  s.Type(kIdcRuleWhere, "CPUBUSY > 50");
  ok("A perform every 'Time Value' must be specified", "Data", 0);
  s.Type(kIdcRulePerformValue, "10").Do(Unselect(kIdcRulePerformUnit));
  ok("A perform every 'Time Unit' must be specified", "Data", 0);
  s.Choose(kIdcRulePerformUnit, "Seconds").Do(UncheckModes);
  ok("A condition option must be specified", "Data", 1);
  s.Check(kIdcRuleModeStandard, 1).Do(Unselect(kIdcRuleSetTrueFalse));
  ok("Set TRUE / FALSE must be specified", "Data", 1);
  s.Choose(kIdcRuleSetTrueFalse, "TRUE").Do(Unselect(kIdcRuleSetKind));
  ok("Set Occurence / Time must be specified", "Data", 1);
  s.Choose(kIdcRuleSetKind, "Occurence").Do(Clear(kIdcRuleSetFor));
  ok("Set 'For' must be specified", "Data", 1);
  s.Type(kIdcRuleSetFor, "3").Do(Clear(kIdcRuleSetOf));
  ok("Set 'Of' must be specified", "Data", 1);
  // Time uses the same For field, but its message now speaks of a 'Time Value', and Of is no
  // longer asked for.
  s.Type(kIdcRuleSetOf, "5").Choose(kIdcRuleSetKind, "Time").Do(Clear(kIdcRuleSetFor));
  ok("Set 'Time Value' must be specified", "Data", 1);
  s.Type(kIdcRuleSetFor, "10").Do(Unselect(kIdcRuleSetUnit));
  ok("Set 'Time Unit' must be specified", "Data", 1);
  // Completes the set part, so that the checks of the reset part can come up; they run only in
  // this mode.
  s.Choose(kIdcRuleSetUnit, "Minutes").Check(kIdcRuleModeSetReset, 1).Do(Unselect(kIdcRuleResetTrueFalse));
  ok("Reset TRUE / FALSE must be specified", "Data", 1);
  s.Choose(kIdcRuleResetTrueFalse, "FALSE").Do(Unselect(kIdcRuleResetKind));
  ok("Reset Occurence / Time must be specified", "Data", 1);
  // Unlike the set row, the reset row opens with empty For and Of, so nothing has to be cleared
  // before these two checks.
  s.Choose(kIdcRuleResetKind, "Occurence");
  ok("Reset 'For' must be specified", "Data", 1);
  s.Type(kIdcRuleResetFor, "2");
  ok("Reset 'Of' must be specified", "Data", 1);
  s.Type(kIdcRuleResetOf, "4").Choose(kIdcRuleResetKind, "Time").Do(Clear(kIdcRuleResetFor));
  ok("Reset 'Time Value' must be specified", "Data", 1);
  s.Type(kIdcRuleResetFor, "30").Do(Unselect(kIdcRuleResetUnit));
  ok("Reset 'Time Unit' must be specified", "Data", 1);
  // Whole values: what passes the keys by the clipboard is held to the same rules at OK.
  s.Choose(kIdcRuleResetUnit, "Seconds").Do([](Dlg& d) { Paste(d.Item(kIdcRuleDescription), "x';stdrule=1;x='"); });
  ok("The description is not valid: it holds a single quote.", "Data", 3);
  s.Do(Clear(kIdcRuleDescription)).Type(kIdcRuleDescription, "new one").Do([](Dlg& d) {
    Paste(d.Item(kIdcRuleData), "a}b");
  });
  ok("The data is not valid: it may not hold '{' or '}'.", "Definition", 3);
  s.Do(Clear(kIdcRuleData)).Type(kIdcRuleData, "some data").Do([](Dlg& d) {
    Paste(d.Item(kIdcRuleWhere), "X > 1;stdrule=1");
  });
  ok("The where clause is not valid: it may not hold ';'.", "Data", 0);
  s.Do(Clear(kIdcRuleWhere)).Type(kIdcRuleWhere, "CPUBUSY > 50").Choose(kIdcRuleTabs, "Rule Parms");
  s.Press(kIdcRuleInsertParm)
      .Do([](Dlg& d) { ASSERT_TRUE(QTest::qWaitFor([&] { return d.ItemText(kIdcRuleParmDefault) == "5"; }, 5000)); })
      .Type(kIdcRuleParmDefault, "{a");
  // Must stand before the next ok(), which adds its message to the same list: the Parameter dialog
  // opens before that message does.
  opened.push_back("937");
  // One opening brace without its partner is refused at OK and not while typing. The message names
  // the parameter as stored, LIM, though it was typed as lim.
  ok("The default value of LIM is not valid: its braces do not balance.", "Data", 2);
  s.Type(kIdcRuleParmDefault, "7").Choose(kIdcRuleTabs, "Definition").Check(kIdcRuleStdRule, 1).Press(vzk::ui::kIdOk);
  // Scripted only now, because the steps of the editor are one script and the windows it opens
  // have to follow it in their order.
  for (const std::string& w : opened) {
    if (w == "937") driver.Dialog(kRuleParmDialogId).Type(kIdcParmName, "lim").Type(kIdcParmDefault, "5").Press(vzk::ui::kIdOk);
    else driver.Box(w, vzk::ui::kIdOk);
  }
  EXPECT_EQ(ctx->DoCommand(kTarnCmdInsert, &types_, lists_), 1);
  EXPECT_TRUE(driver.Finished());
  rule_test::Definition d = Stored("NEW_RULE");
  // Both parts are of the kind Time, so the counts 5 and 4 typed into the Of fields earlier leave
  // no trace. The 10 and the 30 come from the For fields.
  EXPECT_EQ(d["CONDITION"], "SET TRUE FOR 10 Minutes RESET FALSE FOR 30 Seconds");
  EXPECT_EQ(d["PERFORM"], "EVERY 10 Seconds");
  EXPECT_EQ(d["COLLECTION"], SortedNuv().front());
  EXPECT_EQ(d["DESCRIPTION"], "new one");
  EXPECT_EQ(d["DATA"], "some data");
  EXPECT_EQ(d["WHERE"], " CPUBUSY > 50");
  EXPECT_EQ(d["STDRULE"], "1");
  // The default is the 7 typed on the tab, not the 5 given in the Parameter dialog.
  EXPECT_EQ(TarnParmsAre(d["DECLARE"], {{"LIM", "7"}}), 1) << d["DECLARE"];
  // The new item joins the page's list with its type's bitmaps.
  auto* item = Find("NEW_RULE");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetBitmapIdA(), 964);
  EXPECT_EQ(item->GetBitmapIndex(), wrapper_.GetBitmapIndex(8, 10));
  EXPECT_EQ(item->GetTabStops(), (std::vector<int32_t>{180, 1200}));
  EXPECT_EQ(item->GetEditable(), 1);
  EXPECT_EQ(item->GetHasParms(), "Y");
  EXPECT_NE(item->GetNode(), nullptr);
}

}  // namespace
