// Alerter parameters in the console against the real alerter: the Parameter Defs dialog
// (916) creates a parameter and changes its value, the config user may do so and the user
// without capability is refused with the alerter's reason. What the alerter holds is read
// back with "list parameters" from another session and with cfgtool's unload.
#include <QLineEdit>

#include "alerter_admin_fixture.h"
#include "vzkmon/alert_parameter_def.h"
#include "vzkmon/parameter_def_dlg.h"
#include "vzkmon/tree_item_list.h"

namespace {

using alertadmin::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

// Each test sets up parameters with direct commands, loads them as tree items tied to one session,
// scripts the dialog and boxes, and then runs the item's command. What the console shows is
// checked through Item, and what the alerter really holds through Stored.
class Parameters : public alertadmin::AlerterAdmin {
 protected:
  int Kind() const override { return kTarnParameterTreeKind; }
  // Adds one item per listed parameter, with the given session as the one the item works through.
  // It adds without clearing, so a test that loads twice has to empty the list first.
  void Load(testkit::Session& user) {
    for (const Row& r : Rows("list parameters", {{"Parameter", kTarnColumnText}, {"Value", kTarnColumnText}}))
      host_.roots.AddItem(std::make_unique<CTarnAlertParameterDef>(
                              r.at("Parameter"), kTarnParameterBitmapA, kTarnParameterBitmapB, kTarnParameterMenu,
                              user.get(), 1000, 20000, &wrapper_, nullptr, "qort", "alerter", r.at("Value"),
                              wrapper_.GetBitmapIndex(kTarnParameterTreeKind, 0)),
                          1, 0);
  }
  // The cast yields null for an item of another class as well as for no item, so a null result is
  // how the tests see that a parameter is absent from the console.
  CTarnAlertParameterDef* Item(const std::string& name) {
    return dynamic_cast<CTarnAlertParameterDef*>(host_.roots.FindByName(name));
  }
  // Asks the alerter again on each call, so it shows the state at that moment. Indexing the
  // returned map with an unknown name gives an empty string, which fails a comparison instead of
  // throwing.
  std::map<std::string, std::string> Stored() {
    std::map<std::string, std::string> out;
    for (const Row& r : Rows("list parameters", {{"Parameter", kTarnColumnText}, {"Value", kTarnColumnText}}))
      out[r.at("Parameter")] = r.at("Value");
    return out;
  }
};

TEST_F(Parameters, ANewParameterIsCreatedUpperCasedAndJoinsTheList) {
  // Insert is a command of an existing item, so at least one parameter has to be there before the
  // console can create another.
  CommandOk("create parameter SEED;value={x}");
  Load(console_);
  testkit::UiRecorder ui;
  // The steps are queued before OnCommand runs, because the dialog is opened and closed inside
  // that call.
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnParameterDefDialogId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Parameter Defs");
        EXPECT_EQ(d.ItemAs<QLineEdit>(kIdcParameter)->maxLength(), 31);
        EXPECT_EQ(d.ItemAs<QLineEdit>(kIdcParameterValue)->maxLength(), 127);
      })
      .Type(kIdcParameter, "lunch_start")
      .Type(kIdcParameterValue, "12:00")
      .Press(kIdOk);
  // The 1 does not mean that the create succeeded: a refused create returns it too. Success is
  // read from the empty box list, the new item and the stored value.
  EXPECT_EQ(Item("SEED")->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
  ASSERT_NE(Item("LUNCH_START"), nullptr);
  EXPECT_NE(Item("LUNCH_START")->GetNode(), nullptr);
  EXPECT_EQ(Item("LUNCH_START")->GetValue(), "12:00");
  EXPECT_EQ(Stored()["LUNCH_START"], "12:00");
  const std::string unload = Unload("USERPARMS");
  // The alerter keeps the value NUL-padded to its width: cfgtool names the entry as one it
  // cannot write as a line.
  EXPECT_NE(unload.find("entry USERPARMS/LUNCH_START/VALUE not unloaded"), std::string::npos) << unload;
}

TEST_F(Parameters, OkAsksForANameThenAValueAndTheNameTakesOnlyNameCharacters) {
  CommandOk("create parameter SEED;value={x}");
  Load(console_);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // The first OK meets two empty fields and complains of the name only. The second has a name and
  // complains of the value, so the two boxes below come in that order while the dialog stays open.
  driver.Dialog(kTarnParameterDefDialogId)
      .Press(kIdOk)
      .Do([](vzk::ui::Dialog& d) {
        auto* e = d.ItemAs<QLineEdit>(kIdcParameter);
        e->setFocus();
        QTest::keyClicks(e, "a b.c;d-e_f");
        // The space, the dot and the semicolon are dropped, which leaves 8 characters. Of the 40
        // that follow, 23 fit before the limit of 31.
        EXPECT_EQ(e->text().toStdString(), "abcd-e_f");
        QTest::keyClicks(e, std::string(40, 'x').c_str());
        EXPECT_EQ(e->text().size(), 31);
      })
      .Press(kIdOk)
      .End(kIdCancel);
  driver.Box(kTextParameterNameMissing, kIdOk);
  driver.Box(kTextParameterValueMissing, kIdOk);
  EXPECT_EQ(Item("SEED")->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(Parameters, EditSendsOnlyAChangedValueAndAFailedCreateAddsNothing) {
  CommandOk("create parameter DAY;value={Monday}");
  Load(console_);
  CTarnAlertParameterDef* day = Item("DAY");
  ASSERT_NE(day, nullptr);
  {
    // Unchanged: nothing is sent (a stopped alerter would leave the alter unanswered).
    StopAlerter();
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    // Typing Tuesday and then Monday touches the field but ends on the stored value, so the
    // decision to send must come from comparing values and not from an edited mark.
    driver.Dialog(kTarnParameterDefDialogId)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_FALSE(d.Item(kIdcParameter)->isEnabled());
          EXPECT_EQ(d.ItemText(kIdcParameterValue), "Monday");
        })
        .Type(kIdcParameterValue, "Tuesday")
        .Type(kIdcParameterValue, "Monday")
        .Press(kIdOk);
    EXPECT_EQ(day->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty());
    // The alterations below need an answer, so the alerter must run again before the next dialog
    // is opened.
    ResumeAlerter();
  }
  {
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    // Monday and MONDAY differ in case alone, and that counts as a change to send.
    driver.Dialog(kTarnParameterDefDialogId).Type(kIdcParameterValue, "MONDAY").Press(kIdOk);
    // A name the alerter has already: the dialog closes after the failure.
    driver.Dialog(kTarnParameterDefDialogId).Type(kIdcParameter, "day").Type(kIdcParameterValue, "x").Press(kIdOk);
    // The typed name was day, yet the alerter's reason says DAY: the name was already upper case
    // when it was sent.
    driver.Box("Error creating Parameter on server\nDuplicate parameter DAY", kIdOk);
    EXPECT_EQ(day->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_EQ(day->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(day->GetValue(), "MONDAY");
  EXPECT_EQ(Stored()["DAY"], "MONDAY");
  EXPECT_EQ(host_.roots.GetCount(), 1);
}

TEST_F(Parameters, TheConfigUserCreatesOneAndTheUserWithoutCapabilityIsRefused) {
  CommandOk("create parameter SEED;value={x}");
  struct Case {
    testkit::Session* user;
    const char* name;
    bool allowed;
  };
  for (const Case& c : {Case{&config_, "BYCONFIG", true}, Case{&none_, "BYNONE", false}}) {
    SCOPED_TRACE(c.name);
    // Items of the round before are tied to the other session. Left in the list, an old SEED would
    // stand beside the new one and Insert could run as the wrong user.
    host_.roots.RemoveFromTree(host_.tree, nullptr, 1);
    while (host_.roots.GetCount() > 0) host_.roots.RemoveItem(host_.roots.GetAt(0), 0);
    Load(*c.user);
    // The recorder is declared outside the driver's block because its boxes are examined after the
    // driver is gone.
    testkit::UiRecorder ui;
    {
      testkit::DialogDriver driver(ui);
      driver.Dialog(kTarnParameterDefDialogId).Type(kIdcParameter, c.name).Type(kIdcParameterValue, "v").Press(kIdOk);
      if (!c.allowed) driver.Box("", kIdOk);
      EXPECT_EQ(Item("SEED")->OnCommand(kTarnCmdInsert), 1);
      EXPECT_TRUE(driver.Finished());
    }
    EXPECT_EQ(Item(c.name) != nullptr, c.allowed);
    EXPECT_EQ(Stored().count(c.name), c.allowed ? 1u : 0u);
    if (!c.allowed) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      const std::string head = "Error creating Parameter on server\n";
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The size check after it makes sure that a reason follows the heading.
      EXPECT_EQ(ui.boxes[0].text.rfind(head, 0), 0u) << ui.boxes[0].text;
      EXPECT_GT(ui.boxes[0].text.size(), head.size());
    }
  }
}

TEST_F(Parameters, DeleteAsksThenTheItemLeavesTheTreeAndIsFreed) {
  // The second parameter is there to show that the delete takes away A1 and nothing else.
  CommandOk("create parameter A1;value={1}");
  CommandOk("create parameter B2;value={2}");
  Load(console_);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Box("OK to delete A1?", kIdYes);
  // The node's menu, as a right click opens it: Delete reaches the item through the host.
  ui.menuAnswers = {kTarnCmdDelete};
  // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
  // the tree widget itself.
  const QPoint at = host_.tree->visualItemRect(vzk::tctree::TcTree::ItemOf(Item("A1")->GetNode())).center();
  QTest::mouseClick(host_.tree->viewport(), Qt::RightButton, {}, at);
  ASSERT_EQ(ui.menus.size(), 1u);
  std::vector<std::string> items;
  for (const auto& i : ui.menus[0].items) items.push_back(i.text);
  EXPECT_EQ(items, (std::vector<std::string>{"Insert", "Edit", "Delete"}));
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(Item("A1"), nullptr);
  EXPECT_TRUE(host_.tree->findItems("A1", Qt::MatchExactly).isEmpty());
  EXPECT_EQ(host_.tree->findItems("B2", Qt::MatchExactly).size(), 1);
  EXPECT_TRUE(ItemsFreed());
  EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{"B2", "2"}}));
}

}  // namespace
