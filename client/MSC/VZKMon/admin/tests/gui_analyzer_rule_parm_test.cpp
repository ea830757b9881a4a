// The parameters of analyzer rules: the name-ordered list with its lookups and selections,
// and the Parameter dialog's checks, driven as a person would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/analyzer_rule_parm_list.h"
#include "vzkmon/rule_parm_dlg.h"

namespace {

// The rule, parameter and default are the caller's and the rest is fixed. 1000 comes back from
// GetSessionTag and 5000 from GetTimeout, and def fills both text arguments after the name. "qort"
// and "analyzer" are in lower case so that the getters can show the constructor's upper-casing.
std::unique_ptr<CTarnAnalyzerRuleParm> Parm(const std::string& rule, const std::string& name,
                                            const std::string& def = "1") {
  return std::make_unique<CTarnAnalyzerRuleParm>("qort", "analyzer", rule, name, def, def, nullptr, 1000, 5000);
}

// Empties a name edit: its key filter drops the select-all key that typing starts with.
std::function<void(vzk::ui::Dialog&)> Clear(int id) {
  return [id](vzk::ui::Dialog& d) { d.ItemAs<QLineEdit>(id)->clear(); };
}

// Each parameter adds "RULE.PARM " with a closing blank, so expected strings must end in a blank
// too, as in "R1.A R1.B ".
std::string Order(const CTarnAnalyzerRuleParmList& l) {
  std::string s;
  for (int i = 0; i < l.GetCount(); ++i) s += l.GetAt(i)->GetRuleName() + "." + l.GetAt(i)->GetParmName() + " ";
  return s;
}

TEST(RuleParmList, AddSortedOrdersByNameWithEqualNamesInTheOrderAdded) {
  CTarnAnalyzerRuleParmList list(1);
  CTarnAnalyzerRuleParm* firstB = nullptr;
  {
    // The raw pointer is taken before the move, since b is empty afterwards. It stays good because
    // the list keeps the very object it was given, which GetAt(1) confirms below.
    auto b = Parm("r1", "b");
    firstB = b.get();
    ASSERT_EQ(list.AddSorted(std::move(b)), 1);
  }
  // This one is added second yet comes first, because A sorts before B. The next one shares the
  // name B with r1's parameter and goes behind it.
  list.AddSorted(Parm("R1", "A"));
  list.AddSorted(Parm("R2", "B"));
  EXPECT_EQ(Order(list), "R1.A R1.B R2.B ");
  EXPECT_EQ(list.GetAt(1), firstB);
  // The fields as the full constructor stores them.
  EXPECT_EQ(firstB->GetQorName(), "QORT");
  EXPECT_EQ(firstB->GetAgentName(), "ANALYZER");
  EXPECT_EQ(firstB->GetDefVal(), "1");
  EXPECT_EQ(firstB->GetTimeout(), 5000);
  EXPECT_EQ(firstB->GetSessionTag(), 1000);

  EXPECT_EQ(list.Find("R2", "B"), list.GetAt(2));
  EXPECT_EQ(list.Find("r2", "B"), nullptr);  // names are compared as stored
  EXPECT_EQ(list.CountMatching("R1", "B"), 1);
  EXPECT_EQ(list.CountForRule("R1"), 2);
  EXPECT_EQ(list.CountForRule("R3"), 0);
  // A rule without parameters gives a null selection and not an empty list, so a caller has to
  // test the pointer before using it.
  EXPECT_EQ(list.SelectByRule("R3"), nullptr);
  {
    // A selection points at the parameters; they stay the first list's.
    std::unique_ptr<CTarnAnalyzerRuleParmList> sel = list.SelectByRule("R1");
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(Order(*sel), "R1.A R1.B ");
    EXPECT_EQ(sel->GetAt(1), firstB);
  }
  // The selection is destroyed by now. Had it owned its elements, firstB would dangle here and in
  // the next check.
  EXPECT_EQ(list.GetAt(1), firstB);
  EXPECT_EQ(firstB->GetParmName(), "B");

  // Remove unlinks by rule and name, handing the parameter back; one not there changes nothing.
  CTarnAnalyzerRuleParm other("q", "a", "R9", "Z", "", "", nullptr, 0, 0);
  EXPECT_EQ(list.Remove(other), nullptr);
  EXPECT_EQ(list.GetCount(), 3);
  // The key passed in is the listed object itself. Ownership moves to taken, which keeps firstB
  // usable after the list has let go of it.
  std::unique_ptr<CTarnAnalyzerRuleParm> taken = list.Remove(*firstB);
  EXPECT_EQ(taken.get(), firstB);
  EXPECT_EQ(Order(list), "R1.A R2.B ");
}

TEST(RuleParmList, FillListBoxLeavesTheBoxAloneWhenTheListIsEmpty) {
  QListWidget box;
  box.addItem("OLD");
  CTarnAnalyzerRuleParmList list(1);
  EXPECT_EQ(list.FillListBox(&box), 0);
  ASSERT_EQ(box.count(), 1);
  EXPECT_EQ(box.item(0)->text().toStdString(), "OLD");
  list.AddSorted(Parm("R1", "Y"));
  list.AddSorted(Parm("R1", "X"));
  // A list with elements replaces the old contents: OLD is gone and the count is 2, not 3. X comes
  // before Y although Y was added first.
  EXPECT_EQ(list.FillListBox(&box), 2);
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.item(0)->text().toStdString(), "X");
  EXPECT_EQ(box.item(1)->text().toStdString(), "Y");
}

class ParmDialog : public ::testing::Test {
 protected:
  void SetUp() override { list_.AddSorted(Parm("R1", "CPU")); }
  // Runs the dialog for rule R1 over the list; the driver's script must be set first.
  int Run(CTarnRuleParmDlg& dlg) {
    // The rule is given in lower case while the list holds R1. The refusal of "cpu" in the first
    // test works only if both the rule and the parameter name are matched in their upper-case
    // form.
    dlg.SetRuleName("r1");
    // The dialog gets only a pointer, so the list must outlive it. Here the list belongs to the
    // fixture and the dialogs are locals of the tests.
    dlg.SetParmList(&list_);
    return dlg.DoModal();
  }
  // The recorder must be declared before the driver, because members are built in the order of
  // declaration and driver_ is constructed from ui_.
  testkit::UiRecorder ui_;
  testkit::DialogDriver driver_{ui_};
  CTarnAnalyzerRuleParmList list_{1};
};

// The second dialog meets the checks in turn. A default of 5 without a name gives the first
// message, "cpu" without a default the second, and "cpu" with 90 the third, so the empty default
// is reported ahead of the duplicate. "disk" is then taken, because only R2 has a DISK.
TEST_F(ParmDialog, RefusesEmptyFieldsAndANameTheRuleHoldsAndTakesAnotherRulesName) {
  list_.AddSorted(Parm("R2", "DISK"));
  driver_.Dialog(kRuleParmDialogId).Press(vzk::ui::kIdOk);  // nothing typed: closes, nothing added
  driver_.Dialog(kRuleParmDialogId)
      .Type(kIdcParmDefault, "5")
      .Press(vzk::ui::kIdOk)
      .Type(kIdcParmName, "cpu")
      .Do(Clear(kIdcParmDefault))
      .Press(vzk::ui::kIdOk)
      .Type(kIdcParmDefault, "90")
      .Press(vzk::ui::kIdOk)
      .Do(Clear(kIdcParmName))
      .Type(kIdcParmName, "disk")
      .Press(vzk::ui::kIdOk);
  driver_.Box("A parameter must be specified", vzk::ui::kIdOk);
  driver_.Box("A default value must be specified", vzk::ui::kIdOk);
  driver_.Box("A parameter with this name already exists", vzk::ui::kIdOk);
  {
    CTarnRuleParmDlg dlg;
    EXPECT_EQ(Run(dlg), vzk::ui::kIdOk);
    // An untouched dialog closes with the same kIdOk as one that was filled in, so only GetAdded
    // tells a caller whether there is a parameter to add.
    EXPECT_EQ(dlg.GetAdded(), 0);
  }
  CTarnRuleParmDlg dlg;
  EXPECT_EQ(Run(dlg), vzk::ui::kIdOk);
  EXPECT_TRUE(driver_.Finished());
  EXPECT_EQ(dlg.GetAdded(), 1);
  EXPECT_EQ(dlg.parmName, "DISK");
  EXPECT_EQ(dlg.defVal, "90");
  EXPECT_EQ(list_.GetCount(), 2);  // the dialog adds nothing itself
}

TEST_F(ParmDialog, TheDefaultRefusesATypedApostropheAndPastedTextIsCheckedWhole) {
  driver_.Dialog(kRuleParmDialogId)
      .Do([this](vzk::ui::Dialog& d) {
        auto* def = d.ItemAs<QLineEdit>(kIdcParmDefault);
        def->setFocus();
        QTest::keyClicks(def, "a'b c");
        EXPECT_EQ(def->text().toStdString(), "ab c");
        // The beep count is read before anything is typed into the name, so the single beep
        // belongs to the apostrophe. The blank in the default is accepted without one.
        EXPECT_EQ(ui_.beeps.size(), 1u);
        auto* name = d.ItemAs<QLineEdit>(kIdcParmName);
        name->setFocus();
        QTest::keyClicks(name, "x.y z");
        // Both the dot and the blank are dropped here, so a name is held to stricter keys than a
        // default value.
        EXPECT_EQ(name->text().toStdString(), "xyz");
        EXPECT_EQ(name->maxLength(), 31);
        // Pasted text passes the keys; OK holds it to the same rules.
        QApplication::clipboard()->setText("t}x");
        // Selecting everything first makes the paste replace "ab c". The name still holds the
        // valid "xyz", so the unbalanced brace is the only thing OK can object to.
        def->selectAll();
        def->paste();
      })
      .Press(vzk::ui::kIdOk)
      .Do([](vzk::ui::Dialog& d) {
        QApplication::clipboard()->setText("x'y");
        d.ItemAs<QLineEdit>(kIdcParmDefault)->selectAll();
        d.ItemAs<QLineEdit>(kIdcParmDefault)->paste();
      })
      .Press(vzk::ui::kIdOk)
      .Do([](vzk::ui::Dialog& d) {
        QApplication::clipboard()->setText("a.b");
        d.ItemAs<QLineEdit>(kIdcParmName)->selectAll();
        d.ItemAs<QLineEdit>(kIdcParmName)->paste();
        // A balanced default leaves the pasted name "a.b" as the only fault in this round, which
        // brings up the message about the name.
        d.ItemAs<QLineEdit>(kIdcParmDefault)->setText("{x y}");
      })
      .Press(vzk::ui::kIdOk)
      .Do(Clear(kIdcParmName))
      .Type(kIdcParmName, "Limit")
      .Press(vzk::ui::kIdOk);
  driver_.Box("The default value is not valid: its braces do not balance.", vzk::ui::kIdOk);
  driver_.Box("The default value is not valid: it holds a single quote.", vzk::ui::kIdOk);
  driver_.Box("The parameter name is not valid: it may hold only letters, digits, '-' and '_'.", vzk::ui::kIdOk);
  CTarnRuleParmDlg dlg;
  EXPECT_EQ(Run(dlg), vzk::ui::kIdOk);
  EXPECT_TRUE(driver_.Finished());
  EXPECT_EQ(dlg.GetAdded(), 1);
  // The name is upper-cased on the way out, from Limit to LIMIT, while the default keeps its case,
  // its blank and its braces.
  EXPECT_EQ(dlg.parmName, "LIMIT");
  EXPECT_EQ(dlg.defVal, "{x y}");
}

}  // namespace
