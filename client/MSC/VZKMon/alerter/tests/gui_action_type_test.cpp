// Action types in the console against the real alerter: the Action Types dialog (918)
// creates, alters and deletes them as the administrator, checks its fields in their order,
// and the config user and the user without capability are refused with the alerter's
// reason. What the alerter holds is read back with "list actiontypes" from another session
// and with cfgtool's unload.
#include <QComboBox>
#include <QLineEdit>

#include "alerter_admin_fixture.h"
#include "vzkmon/action_type_dlg.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/tree_item_list.h"

namespace {

using alertadmin::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

// The names are the keys of each Row. Row values are texts even for the long columns, so Load
// turns the numbers back with stoi.
const std::vector<CTarnColumnSpec> kTypeColumns = {
    {"ActionType", kTarnColumnText}, {"Interface", kTarnColumnLong}, {"CmdLine", kTarnColumnText},
    {"InPath", kTarnColumnText},     {"OutPath", kTarnColumnText},   {"InTempl", kTarnColumnText},
    {"OutTempl", kTarnColumnText},   {"IPC", kTarnColumnLong},       {"PipeName", kTarnColumnText},
    {"Timeout", kTarnColumnLong},    {"Multiple", kTarnColumnLong},  {"Minimized", kTarnColumnLong}};

// Load turns the alerter's list into tree items, Item finds one of them by name, and Stored asks
// the alerter again. A test therefore compares two things: what the console's item holds after a
// command, and what the alerter really stored.
class ActionTypes : public alertadmin::AlerterAdmin {
 protected:
  // The alerter's types as items of the host's tree, made as a list page makes them, in the
  // session of user.
  void Load(testkit::Session& user) {
    for (const Row& r : Rows("list actiontypes", kTypeColumns)) {
      // at and stoi throw when a column is missing or a number is empty, so a changed list ends
      // the test here instead of loading a wrong item. The session passed is the given user's, and
      // the item's later commands run with the capability of that user.
      auto t = std::make_unique<CTarnAlertActionType>(
          r.at("ActionType"), kTarnAlertTypeBitmapA, kTarnAlertTypeBitmapB, kTarnAlertTypeMenu, user.get(), 1000,
          20000, &wrapper_, nullptr, "qort", "alerter", std::stoi(r.at("Interface")), r.at("CmdLine"),
          r.at("InPath"), r.at("OutPath"), r.at("InTempl"), r.at("OutTempl"), std::stoi(r.at("IPC")),
          r.at("PipeName"), std::stoi(r.at("Timeout")), std::stoi(r.at("Multiple")), std::stoi(r.at("Minimized")),
          wrapper_.GetBitmapIndex(kTarnAlertTypeTreeKind, 0));
      // The list takes the item over. Tests use the plain pointers from Item and never delete
      // them.
      host_.roots.AddItem(std::move(t), 1, 0);
    }
  }
  // Gives null both for an unknown name and for an item of another class, so the tests also use it
  // to check that a type is absent.
  CTarnAlertActionType* Item(const std::string& name) {
    return dynamic_cast<CTarnAlertActionType*>(host_.roots.FindByName(name));
  }
  // Each call sends the list command again, so it has to be called after the change it is to show.
  // Indexing the result with an unknown name gives an empty Row, and at on that throws.
  std::map<std::string, Row> Stored() {
    std::map<std::string, Row> out;
    for (const Row& r : Rows("list actiontypes", kTypeColumns)) out[r.at("ActionType")] = r;
    return out;
  }
  // Fills every field of dialog 918 with the values of a runner (the name only when given:
  // Edit has it fixed).
  static testkit::DialogStep& FillRunner(testkit::DialogStep& s, const std::string& name) {
    // An empty name leaves the field alone, because in the Edit dialog it is disabled and cannot
    // be typed into.
    if (!name.empty()) s.Type(kIdcTypeName, name);
    return s.Choose(kIdcTypeInterface, "External Command")
        .Type(kIdcTypeCmdLine, "/opt/run/runner --all {x}")
        .Type(kIdcTypeInPath, "in.dat")
        .Type(kIdcTypeOutPath, "out.dat")
        .Type(kIdcTypeInTempl, "INT1")
        .Type(kIdcTypeOutTempl, "OUTT1")
        .Choose(kIdcTypeIpc, "Named Pipes")
        .Type(kIdcTypePipeName, "runner.pipe")
        .Check(kIdcTypeMultiple, 1)
        // The number edit takes digits only (no select-all key): the old value is erased first.
        .Key(kIdcTypeTimeout, Qt::Key_End)
        .Key(kIdcTypeTimeout, Qt::Key_Backspace)
        .Type(kIdcTypeTimeout, "45");
  }
};

TEST_F(ActionTypes, ANewTypeWithAllElevenValuesIsStoredUpperCasedAndJoinsTheList) {
  // Load has to come first: the Insert command is given to an item, and without items in the tree
  // there is none to give it to.
  Load(console_);
  CTarnAlertActionType* parent = Item("STANDARD");
  ASSERT_NE(parent, nullptr);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // The step is kept in a variable because FillRunner takes it by reference and carries on the
  // same chain.
  testkit::DialogStep step = driver.Dialog(kTarnActionTypeDialogId).Do([](vzk::ui::Dialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Action Types");
    EXPECT_TRUE(d.Item(kIdcTypeName)->isEnabled());
    auto* interfaces = d.ItemAs<QComboBox>(kIdcTypeInterface);
    auto* ipcs = d.ItemAs<QComboBox>(kIdcTypeIpc);
    // The count is an ASSERT so that the texts below are read only when there are three of them.
    // It leaves the lambda, not the test.
    ASSERT_EQ(interfaces->count(), 3);
    EXPECT_EQ(interfaces->itemText(0).toStdString(), "Internal");
    EXPECT_EQ(interfaces->itemText(1).toStdString(), "External Standard");
    EXPECT_EQ(interfaces->itemText(2).toStdString(), "External Command");
    // Nothing is chosen for a new type. The user has to pick an interface and, further down, an
    // IPC, or OK complains.
    EXPECT_EQ(interfaces->currentIndex(), -1);
    ASSERT_EQ(ipcs->count(), 3);
    EXPECT_EQ(ipcs->itemText(0).toStdString(), "File");
    EXPECT_EQ(ipcs->itemText(1).toStdString(), "Anonymous Input / Output Piping");
    EXPECT_EQ(ipcs->itemText(2).toStdString(), "Named Pipes");
    EXPECT_EQ(ipcs->currentIndex(), -1);
  });
  // FillRunner sets the name and ten values. Minimized is the eleventh and is checked here.
  FillRunner(step, "runner_1").Check(kIdcTypeMinimized, 1).Press(kIdOk);
  // STANDARD only lends its session, its agent and its list. The new type becomes another item of
  // that list and STANDARD is not changed.
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());

  // Typed as runner_1 but found only under the upper-case name, so the item already carries the
  // name that the alerter stores.
  CTarnAlertActionType* made = Item("RUNNER_1");
  ASSERT_NE(made, nullptr);
  // A node shows that the item was put into the tree widget too, not just into the list.
  EXPECT_NE(made->GetNode(), nullptr);
  // The items were loaded with "qort"; the new one reports the name in upper case.
  EXPECT_EQ(made->GetAQorName(), "QORT");
  EXPECT_EQ(made->GetIPCText(), "Named Pipes");
  EXPECT_EQ(made->GetInterfaceText(), "External Command");
  // A stored number is the combo's index plus one: "External Command" and "Named Pipes" both stand
  // at index 2 and are stored as 3. Comparing the whole Row also catches a value that landed in a
  // neighbouring column.
  const Row want = {{"ActionType", "RUNNER_1"}, {"Interface", "3"},         {"CmdLine", "/opt/run/runner --all {x}"},
                    {"InPath", "in.dat"},       {"OutPath", "out.dat"},     {"InTempl", "INT1"},
                    {"OutTempl", "OUTT1"},      {"IPC", "3"},               {"PipeName", "runner.pipe"},
                    {"Timeout", "45"},          {"Multiple", "1"},          {"Minimized", "1"}};
  EXPECT_EQ(Stored()["RUNNER_1"], want);
  // A second look at the stored type, this time through its configuration entries and not through
  // the alerter's own list command.
  const std::string unload = Unload("ALERTER/ACTIONTYPES");
  for (const char* line : {"ALERTER/ACTIONTYPES/RUNNER_1,INTERFACE,LONG,3", "ALERTER/ACTIONTYPES/RUNNER_1,IPC,LONG,3",
                           "ALERTER/ACTIONTYPES/RUNNER_1,TIMEOUT,LONG,45", "ALERTER/ACTIONTYPES/RUNNER_1,MULTIPLE,LONG,1",
                           "ALERTER/ACTIONTYPES/RUNNER_1,MINIMIZED,LONG,1",
                           // The alerter keeps its texts NUL-padded to their widths: cfgtool names them.
                           "entry ALERTER/ACTIONTYPES/RUNNER_1/CMDLINE not unloaded",
                           "entry ALERTER/ACTIONTYPES/RUNNER_1/PIPENAME not unloaded"})
    EXPECT_NE(unload.find(line), std::string::npos) << line << "\n" << unload;
}

TEST_F(ActionTypes, OkChecksEachFieldInItsOrderAndKeepsTheDialogOpen) {
  Load(console_);
  CTarnAlertActionType* parent = Item("STANDARD");
  ASSERT_NE(parent, nullptr);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // Each OK stops at the first field that is still missing, and the next step fills just that one.
  // Eight presses of OK therefore meet the eight texts below in order. The command line is never
  // filled, and no box asks for it with the interface "Internal".
  driver.Dialog(kTarnActionTypeDialogId)
      .Press(kIdOk)
      .Type(kIdcTypeName, "t2")
      .Press(kIdOk)
      .Choose(kIdcTypeInterface, "Internal")
      .Press(kIdOk)
      .Type(kIdcTypeInPath, "i")
      .Press(kIdOk)
      .Type(kIdcTypeOutPath, "o")
      .Press(kIdOk)
      .Type(kIdcTypeInTempl, "it")
      .Press(kIdOk)
      .Type(kIdcTypeOutTempl, "ot")
      .Press(kIdOk)
      .Choose(kIdcTypeIpc, "Named Pipes")
      .Press(kIdOk)
      // The pipe name is asked for the named pipe only.
      .Choose(kIdcTypeIpc, "Anonymous Input / Output Piping")
      .Do([](vzk::ui::Dialog& d) { EXPECT_TRUE(d.isVisible()); })
      .End(kIdCancel);
  // The boxes are expected in the order of the checks. If two checks changed places, the driver's
  // script would no longer fit the dialog.
  for (const char* text : {kTextTypeNameMissing, kTextInterfaceMissing, kTextInPathMissing, kTextOutPathMissing,
                           kTextInTemplMissing, kTextOutTemplMissing, kTextIpcMissing, kTextPipeNameMissing})
    driver.Box(text, kIdOk);
  // The command returns 1 although the dialog was cancelled, so the return value does not tell
  // whether a type was made. The lookups below do.
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  // Looked up as T2 because a name typed as t2 would have been stored in upper case.
  EXPECT_EQ(Item("T2"), nullptr);
  EXPECT_EQ(Stored().count("T2"), 0u);
}

TEST_F(ActionTypes, EditShowsTheTypeWithItsNameFixedAndSendsOnlyAChange) {
  // Multiple is given as 7 on purpose: it is neither 0 nor 1, so the test can follow what becomes
  // of such a flag in the item, in the check box and in the alerter.
  CommandOk("create actiontype ED1;interface=2;cmdline={run};inpath={a};outpath={b};InTempl={c};OutTempl={d};IPC=2;"
            "PipeName={};Timeout=5;Multiple=7;Minimized=0;");
  Load(console_);
  CTarnAlertActionType* t = Item("ED1");
  ASSERT_NE(t, nullptr);
  // The item keeps the number as the alerter listed it; it is not cut down to 0 or 1 on loading.
  EXPECT_EQ(t->GetMultiple(), 7);
  {
    // Unchanged: nothing is sent (a stopped alerter would leave the alter unanswered).
    StopAlerter();
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnActionTypeDialogId)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_FALSE(d.Item(kIdcTypeName)->isEnabled());
          EXPECT_EQ(d.ItemText(kIdcTypeName), "ED1");
          EXPECT_EQ(d.ItemAs<QComboBox>(kIdcTypeInterface)->currentText().toStdString(), "External Standard");
          EXPECT_EQ(d.ItemAs<QComboBox>(kIdcTypeIpc)->currentText().toStdString(), "Anonymous Input / Output Piping");
          EXPECT_EQ(d.ItemText(kIdcTypeTimeout), "5");
          // The box can only show the 7 as checked. Pressing OK must not take that 1 for a change
          // from 7, or the alter would be sent to the stopped alerter.
          EXPECT_EQ(d.IsButtonChecked(kIdcTypeMultiple), 1);
        })
        .Press(kIdOk);
    EXPECT_EQ(t->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    // An alter sent now would have ended in an error box, so the absence of boxes shows that
    // nothing went out.
    EXPECT_TRUE(ui.boxes.empty());
    // The alerter has to run again before the next block, whose alter needs an answer.
    ResumeAlerter();
  }
  {
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    // Typing into a text field replaces what it held: "run" becomes "run --fast" and not "runrun
    // --fast". The number edit behaves differently, as FillRunner shows.
    driver.Dialog(kTarnActionTypeDialogId).Type(kIdcTypeCmdLine, "run --fast").Press(kIdOk);
    EXPECT_EQ(t->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty());
  }
  EXPECT_EQ(t->GetCmdLine(), "run --fast");
  EXPECT_EQ(Stored()["ED1"].at("CmdLine"), "run --fast");
  // A field that was not touched comes through the alter with its old value.
  EXPECT_EQ(Stored()["ED1"].at("IPC"), "2");
  // A flag goes as 1 whatever non-zero value it held.
  EXPECT_EQ(Stored()["ED1"].at("Multiple"), "1");
}

TEST_F(ActionTypes, AFailedAlterPutsTheOldValuesBack) {
  Load(console_);
  CTarnAlertActionType* t = Item("FORWARD");  // built into the alerter: it cannot be altered
  ASSERT_NE(t, nullptr);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  testkit::DialogStep step = driver.Dialog(kTarnActionTypeDialogId);
  // The name is left out because Edit has it fixed. The other fields all get values that differ
  // from those of FORWARD, so each one has something to put back.
  FillRunner(step, "").Press(kIdOk);
  driver.Box("", kIdOk);
  EXPECT_EQ(t->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 1u);
  // rfind with position 0 finds the text only at the very start, so this is a test for a prefix.
  // Whatever the alerter adds after it is not pinned down.
  EXPECT_EQ(ui.boxes[0].text.rfind("Error altering Action Type on server\nAction Type FORWARD cannot be altered", 0), 0u)
      << ui.boxes[0].text;
  // The dialog had already set interface 3, a command line, IPC 3, timeout 45 and multiple 1.
  // After the refusal the item must again hold what the alerter still has.
  EXPECT_EQ(t->GetInterface(), 1);
  EXPECT_EQ(t->GetCmdLine(), "");
  EXPECT_EQ(t->GetIPC(), 0);
  EXPECT_EQ(t->GetTimeout(), 0);
  EXPECT_EQ(t->GetMultiple(), 0);
}

TEST_F(ActionTypes, AFileIpcWithoutFilesShowsNoneAndOpensWithNoIpcChosen) {
  CommandOk("create actiontype NOFILES;interface=3;cmdline={x};IPC=1;");
  Load(console_);
  CTarnAlertActionType* t = Item("NOFILES");
  ASSERT_NE(t, nullptr);
  // The type is stored with IPC 1, yet it has neither input nor output path, and the item then
  // reports "None" instead of "File".
  EXPECT_EQ(t->GetIPCText(), "None");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnActionTypeDialogId)
      .Do([](vzk::ui::Dialog& d) {
        // "None" is not one of the combo's three choices, so nothing is selected.
        EXPECT_EQ(d.ItemAs<QComboBox>(kIdcTypeIpc)->currentIndex(), -1);
        EXPECT_EQ(d.ItemAs<QComboBox>(kIdcTypeInterface)->currentText().toStdString(), "External Command");
      })
      .Type(kIdcTypeInPath, "a")
      .Type(kIdcTypeOutPath, "b")
      .Type(kIdcTypeInTempl, "c")
      .Type(kIdcTypeOutTempl, "d")
      .Press(kIdOk)
      .End(kIdCancel);
  // With all four file fields filled, the IPC is the only thing OK can still miss, so exactly this
  // box must come.
  driver.Box(kTextIpcMissing, kIdOk);
  EXPECT_EQ(t->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  // The dialog was cancelled after the box, so the paths typed into it never reached the alerter.
  EXPECT_EQ(Stored()["NOFILES"].at("InPath"), "");
}

TEST_F(ActionTypes, DeleteAsksThenTheItemLeavesTheTreeAndIsFreed) {
  CommandOk("create actiontype GONE;interface=1;");
  Load(console_);
  CTarnAlertActionType* t = Item("GONE");
  ASSERT_NE(t, nullptr);
  const int before = host_.roots.GetCount();
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // The same question comes twice, once for each Delete command below: No first, then Yes.
  driver.Box("OK to delete GONE?", vzk::ui::kIdNo);
  driver.Box("OK to delete GONE?", kIdYes);
  // Delete returns 0 when the user declines and 1 when the item is gone. The first call must leave
  // the item whole, since the second uses the same pointer.
  EXPECT_EQ(t->OnCommand(kTarnCmdDelete), 0);
  EXPECT_EQ(t->OnCommand(kTarnCmdDelete), 1);
  EXPECT_TRUE(driver.Finished());
  // From here on t must not be used: the item has been taken out and is to be freed. All later
  // checks go by name or by count.
  EXPECT_EQ(host_.roots.GetCount(), before - 1);
  EXPECT_EQ(host_.roots.FindByName("GONE"), nullptr);
  EXPECT_TRUE(host_.tree->findItems("GONE", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  // Leaving the tree and being freed are two steps, so the freeing is checked on its own.
  EXPECT_TRUE(ItemsFreed());
  EXPECT_EQ(Stored().count("GONE"), 0u);
}

TEST_F(ActionTypes, UsersWithoutTheAdministratorCapabilityAreRefusedWithTheAlerterReason) {
  CommandOk("create actiontype KEEP;interface=1;");
  for (testkit::Session* user : {&config_, &none_}) {
    SCOPED_TRACE(user == &config_ ? "config user" : "user without capability");
    // Clears what the previous user's round loaded, nodes first and items after them. The loop
    // takes index 0 each time because the list gets shorter with every removal.
    host_.roots.RemoveFromTree(host_.tree, nullptr, 1);
    while (host_.roots.GetCount() > 0) host_.roots.RemoveItem(host_.roots.GetAt(0), 0);
    // The items are made anew on this user's session. With those of the round before, the commands
    // would run under the wrong user.
    Load(*user);
    const int before = host_.roots.GetCount();
    testkit::UiRecorder ui;
    {
      testkit::DialogDriver driver(ui);
      // The script covers both commands: the insert dialog with its error box, then the delete
      // question with its own error box. The recorder lives outside this block because its boxes
      // are read afterwards.
      testkit::DialogStep step = driver.Dialog(kTarnActionTypeDialogId);
      FillRunner(step, "REFUSED").Press(kIdOk);
      driver.Box("", kIdOk);
      driver.Box("OK to delete KEEP?", kIdYes);
      driver.Box("", kIdOk);
      // A refused insert still returns 1 while a refused delete returns 0, so the insert has to be
      // judged by its box and by the list.
      EXPECT_EQ(Item("KEEP")->OnCommand(kTarnCmdInsert), 1);
      EXPECT_EQ(Item("KEEP")->OnCommand(kTarnCmdDelete), 0);
      EXPECT_TRUE(driver.Finished());
    }
    // In order: the create error, the delete question and the delete error. That is why the texts
    // are checked at 0 and 2.
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0].text.rfind("Error creating Action Type on server\n", 0), 0u) << ui.boxes[0].text;
    // The box has to be longer than its fixed first line, which means that a reason follows. The
    // wording is left open.
    EXPECT_GT(ui.boxes[0].text.size(), std::string("Error creating Action Type on server\n").size());
    EXPECT_EQ(ui.boxes[2].text.rfind("Error deleting Action Type on server\n", 0), 0u) << ui.boxes[2].text;
    EXPECT_EQ(host_.roots.GetCount(), before);
    EXPECT_NE(Item("KEEP"), nullptr);
    EXPECT_EQ(Item("REFUSED"), nullptr);
    // Read once and kept, so that both counts come from the same answer of the alerter.
    const auto stored = Stored();
    EXPECT_EQ(stored.count("REFUSED"), 0u);
    EXPECT_EQ(stored.count("KEEP"), 1u);
  }
}

TEST_F(ActionTypes, ExchangeFailuresShowTheirStepsText) {
  Load(console_);
  CTarnAlertActionType* t = Item("STANDARD");
  ASSERT_NE(t, nullptr);
  testkit::UiRecorder ui;
  // An agent the server does not know answers the resolve with a status.
  t->SetAgentName("nosuch");
  EXPECT_EQ(t->DeleteOnServer(), 0);
  // A stopped alerter leaves the command without an answer.
  t->SetAgentName("alerter");
  StopAlerter();
  // The qualified name picks the tree item's own SetTimeout, the wait for an answer. The action
  // type also has a Timeout value of its own, and that one is not meant here.
  t->CTarnCTreeItem::SetTimeout(alertadmin::kStoppedWaitMs);
  EXPECT_EQ(t->AlterOnServer(), 0);
  // A text the alerter would cut, or read otherwise, is never sent.
  t->SetInPath(std::string(256, 'p'));
  // 256 characters is one more than the limit of 255 named in the message.
  EXPECT_EQ(t->AlterOnServer(), 0);
  // There is one closing and one opening brace, so counting them is not enough: the closing one
  // comes first, and the depth falls below zero at the second character.
  t->SetInPath("a} {b");
  EXPECT_EQ(t->AlterOnServer(), 0);
  // Four calls, four boxes. The alerter is still stopped for the last two, yet they name the bad
  // path and not a missing status, which shows that the text is checked before anything is sent.
  ASSERT_EQ(ui.boxes.size(), 4u);
  EXPECT_EQ(ui.boxes[0].text, "Error resolving agent");
  EXPECT_EQ(ui.boxes[1].text, "Error retrieving 'Alter ActionType' status from server");
  EXPECT_EQ(ui.boxes[2].text,
            "Error altering Action Type on server\nThe input path is too long: the alerter keeps at most 255 "
            "characters.");
  EXPECT_EQ(ui.boxes[3].text,
            "Error altering Action Type on server\nThe input path is not valid: its braces do not balance.");
}

}  // namespace
