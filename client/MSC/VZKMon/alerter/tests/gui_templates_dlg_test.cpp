// Input and output templates in the console against the real alerter: the Input / Output
// Templates dialog (944) in its three modes, the choice of one input and one output
// template, and Insert, Edit and Delete through the Input / Output Template dialog (945),
// each change shown only once the alerter made it. What the alerter holds is read back
// with "list inputtemplates" and "list outputtemplates" from another session.
#include <sys/stat.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>

#include "alerter_admin_fixture.h"
#include "testkit/eventually.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_event_action_template_list.h"
#include "vzkmon/template_dlg.h"
#include "vzkmon/templates_dlg.h"

namespace {

using alertadmin::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

const std::vector<CTarnColumnSpec> kTemplateColumns = {{"Name", kTarnColumnText},
                                                       {"SourceType", kTarnColumnLong},
                                                       {"SourceData", kTarnColumnText},
                                                       {"Delimiter", kTarnColumnText}};

std::vector<std::string> Entries(vzk::ui::Dialog& d, int id) {
  std::vector<std::string> out;
  auto* box = d.ItemAs<QListWidget>(id);
  for (int i = 0; i < box->count(); ++i) out.push_back(box->item(i)->text().toStdString());
  return out;
}
std::string Current(vzk::ui::Dialog& d, int id) {
  QListWidgetItem* item = d.ItemAs<QListWidget>(id)->currentItem();
  return item != nullptr && item->isSelected() ? item->text().toStdString() : std::string();
}

class Templates : public alertadmin::AlerterAdmin {
 protected:
  void SetUp() override {
    alertadmin::AlerterAdmin::SetUp();
    if (HasFatalFailure()) return;
    CommandOk("create inputtemplate IN_A;SourceType=3;SourceData={@EVENT_TEXT@};Delimiter={|};");
    CommandOk("create inputtemplate IN_B;SourceType=1;SourceData={b.tpl};Delimiter={};");
    CommandOk("create outputtemplate OUT_A;SourceType=3;SourceData={STATUS};Delimiter={};");
  }
  // The dialog of user's session, as an editor opens it.
  std::unique_ptr<CTarnTemplatesDlg> Dialog(testkit::Session& user, int mode, const std::string& in = {},
                                            const std::string& out = {}, int32_t timeout = 20000) {
    auto d = std::make_unique<CTarnTemplatesDlg>();
    d->m_InputTemplate = in;
    d->m_OutputTemplate = out;
    EXPECT_NE(d->SetContext(user.get(), 1000, timeout, "qort", "alerter", mode), 0);
    return d;
  }
  std::map<std::string, Row> Stored(bool output) {
    std::map<std::string, Row> m;
    for (const Row& r : Rows(output ? "list outputtemplates" : "list inputtemplates", kTemplateColumns))
      m[r.at("Name")] = r;
    return m;
  }
};

TEST_F(Templates, EachModeShowsItsListsAndPreselectsTheChosenNamesByPrefix) {
  struct Case {
    int mode;
    std::string in, out;
    std::vector<std::string> boxes;  // warnings shown at opening
    bool inputChecked, outputChecked, radiosEnabled;
    std::vector<std::string> inputs, outputs;
    std::string inputCurrent, outputCurrent, caption;
  };
  const std::vector<std::string> both = {"IN_A", "IN_B"};
  const std::vector<Case> cases = {
      {0, "in_b", "OUT", {}, true, false, true, both, {"OUT_A"}, "IN_B", "OUT_A", "Input Templates"},
      {0, "IN", "ZZZ", {kTextOutputTemplateNotFound}, true, false, true, both, {"OUT_A"}, "IN_A", "", "Input Templates"},
      {1, "NOPE", "OUT_A", {kTextInputTemplateNotFound}, true, false, false, both, {}, "", "", "Input Templates"},
      {2, "IN_A", "OUT_A", {}, false, true, false, {}, {"OUT_A"}, "", "OUT_A", "Output Templates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " " + c.in + "/" + c.out);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    for (const std::string& b : c.boxes) driver.Box(b, kIdOk);
    driver.Dialog(kTarnTemplatesDialogId)
        .Do([&](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.IsButtonChecked(kIdcTemplatesInput), c.inputChecked ? 1 : 0);
          EXPECT_EQ(d.IsButtonChecked(kIdcTemplatesOutput), c.outputChecked ? 1 : 0);
          EXPECT_EQ(d.Item(kIdcTemplatesInput)->isEnabled(), c.radiosEnabled);
          EXPECT_EQ(d.Item(kIdcTemplatesOutput)->isEnabled(), c.radiosEnabled);
          EXPECT_EQ(Entries(d, kIdcTemplatesInputList), c.inputs);
          EXPECT_EQ(Entries(d, kIdcTemplatesOutputList), c.outputs);
          EXPECT_EQ(Current(d, kIdcTemplatesInputList), c.inputCurrent);
          EXPECT_EQ(Current(d, kIdcTemplatesOutputList), c.outputCurrent);
          EXPECT_EQ(d.ItemText(kIdcTemplatesGroup), c.caption);
          EXPECT_EQ(d.Item(kIdcTemplatesInputList)->isVisible(), c.inputChecked);
          EXPECT_EQ(d.Item(kIdcTemplatesOutputList)->isVisible(), c.outputChecked);
          EXPECT_TRUE(d.ItemAs<QLineEdit>(kIdcTemplatesInputName)->isReadOnly());
          EXPECT_EQ(d.ItemText(kIdcTemplatesInputName), c.in);
        })
        .End(kIdCancel);
    auto dlg = Dialog(console_, c.mode, c.in, c.out);
    EXPECT_EQ(dlg->DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
}

TEST_F(Templates, SelectChoosesAndDeselectClearsTheNameOfTheVisibleKind) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnTemplatesDialogId)
      .Choose(kIdcTemplatesInputList, "IN_B")
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kIdcTemplatesSelect), "Select"); })
      .Press(kIdcTemplatesSelect)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdcTemplatesInputName), "IN_B");
        EXPECT_EQ(d.ItemText(kIdcTemplatesSelect), "Deselect");
      })
      .Press(kIdcTemplatesSelect)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdcTemplatesInputName), "");
        EXPECT_EQ(d.ItemText(kIdcTemplatesSelect), "Select");
      })
      .Press(kIdcTemplatesSelect)
      .Check(kIdcTemplatesOutput, 1)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdcTemplatesGroup), "Output Templates");
        EXPECT_TRUE(d.Item(kIdcTemplatesOutputList)->isVisible());
        EXPECT_FALSE(d.Item(kIdcTemplatesInputList)->isVisible());
        EXPECT_EQ(d.ItemText(kIdcTemplatesSelect), "Select");
      })
      .Choose(kIdcTemplatesOutputList, "OUT_A")
      .Press(kIdcTemplatesSelect)
      .Press(kIdcTemplatesHelp)
      .Press(kIdOk);
  auto dlg = Dialog(console_, 0);
  EXPECT_EQ(dlg->DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(ui.help[0].file, "vzkmon.hlp");
  EXPECT_EQ(ui.help[0].keyword, "Alerter Templates");
  EXPECT_EQ(dlg->m_InputTemplate, "IN_B");
  EXPECT_EQ(dlg->m_OutputTemplate, "OUT_A");
}

TEST_F(Templates, InsertChecksTheNewTemplateAndAddsItOnceTheAlerterHasIt) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnTemplatesDialogId).Press(kIdcTemplatesInsert).Press(kIdcTemplatesInsert).Press(kIdcTemplatesInsert)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(Entries(d, kIdcTemplatesInputList), (std::vector<std::string>{"IN_A", "IN_B", "IN_C"}));
        EXPECT_EQ(Current(d, kIdcTemplatesInputList), "IN_C");
      })
      .Press(kIdOk);
  // Nothing typed: nothing is inserted.
  driver.Dialog(kTarnTemplateDialogId)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.windowTitle().toStdString(), "Input Template"); })
      .Press(kIdOk);
  // The alerter refuses a file outside its template folder; the dialog refuses it first.
  driver.Dialog(kTarnTemplateDialogId)
      .Press(kIdcTemplateFileRadio)  // a change: OK now checks
      .Press(kIdOk)
      .Type(kIdcTemplateName, "in_a")
      .Press(kIdOk)
      .Type(kIdcTemplateFile, "../secret")
      .Press(kIdOk)
      .Type(kIdcTemplateFile, "a.tpl")
      .Press(kIdOk)
      .Press(kIdcTemplateStringRadio)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_FALSE(d.Item(kIdcTemplateFile)->isEnabled());
        EXPECT_TRUE(d.Item(kIdcTemplateString)->isEnabled());
        EXPECT_EQ(d.IsButtonChecked(kIdcTemplateStringRadio), 1);
        EXPECT_EQ(d.IsButtonChecked(kIdcTemplateFileRadio), 0);
      })
      .Press(kIdOk)
      .End(kIdCancel);
  driver.Box(kTextTemplateNameMissing, kIdOk);
  driver.Box(kTextTemplateFileMissing, kIdOk);
  driver.Box(kTextTemplateFileOutside, kIdOk);
  driver.Box(kTextInputTemplateExists, kIdOk);
  driver.Box(kTextTemplateStringMissing, kIdOk);
  driver.Dialog(kTarnTemplateDialogId)
      .Type(kIdcTemplateName, "in_c")
      .Press(kIdcTemplateStringRadio)
      .Type(kIdcTemplateString, "NAME=@EVENT_OBJECT@;{TEXT}")
      .Press(kIdOk);
  auto dlg = Dialog(console_, 0);
  EXPECT_EQ(dlg->DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  const Row want = {{"Name", "IN_C"}, {"SourceType", "3"}, {"SourceData", "NAME=@EVENT_OBJECT@;{TEXT}"}, {"Delimiter", ""}};
  EXPECT_EQ(Stored(false)["IN_C"], want);
  EXPECT_EQ(Stored(false).size(), 3u);
}

TEST_F(Templates, EditAltersTheTemplateAndAListedSourceTypeTwoIsAFile) {
  CommandOk("create outputtemplate OUT_F;SourceType=2;SourceData={f2.tpl};Delimiter={;};");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnTemplatesDialogId)
      .Press(kIdcTemplatesEdit)
      .Check(kIdcTemplatesOutput, 1)
      .Choose(kIdcTemplatesOutputList, "OUT_F")
      .Press(kIdcTemplatesEdit)
      .Press(kIdOk);
  driver.Box(kTextTemplateEditNoSelection, kIdOk);
  driver.Dialog(kTarnTemplateDialogId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Output Template");
        EXPECT_FALSE(d.Item(kIdcTemplateName)->isEnabled());
        EXPECT_EQ(d.ItemText(kIdcTemplateName), "OUT_F");
        EXPECT_EQ(d.IsButtonChecked(kIdcTemplateFileRadio), 1);
        EXPECT_EQ(d.ItemText(kIdcTemplateFile), "f2.tpl");
        EXPECT_EQ(d.ItemText(kIdcTemplateDelimiter), ";");
      })
      .Press(kIdcTemplateStringRadio)
      .Type(kIdcTemplateString, "RC=@RC@")
      .Type(kIdcTemplateDelimiter, "")
      .Press(kIdOk);
  auto dlg = Dialog(console_, 0);
  EXPECT_EQ(dlg->DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  const CTarnAlertEventActionTemplate* t = dlg->OutputList()->FindByName("OUT_F");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetSourceType(), 1);
  EXPECT_EQ(t->GetSourceData(), "RC=@RC@");
  const Row want = {{"Name", "OUT_F"}, {"SourceType", "3"}, {"SourceData", "RC=@RC@"}, {"Delimiter", ""}};
  EXPECT_EQ(Stored(true)["OUT_F"], want);
}

TEST_F(Templates, AnUnchangedEditStillSendsTheAlterAndAFailedOneKeepsTheOldValues) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnTemplatesDialogId)
      .Choose(kIdcTemplatesInputList, "IN_A")
      .Press(kIdcTemplatesEdit)
      .Press(kIdcTemplatesEdit)
      .Press(kIdOk);
  driver.Dialog(kTarnTemplateDialogId).Do([this](vzk::ui::Dialog&) { StopAlerter(); }).Press(kIdOk);
  driver.Box("Error retrieving 'Alter Template' status from server", kIdOk);
  driver.Dialog(kTarnTemplateDialogId).Type(kIdcTemplateString, "changed").Press(kIdOk);
  driver.Box("Error retrieving 'Alter Template' status from server", kIdOk);
  auto dlg = Dialog(console_, 0, {}, {}, alertadmin::kStoppedWaitMs);
  EXPECT_EQ(dlg->DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  ResumeAlerter();
  EXPECT_EQ(dlg->InputList()->FindByName("IN_A")->GetSourceData(), "@EVENT_TEXT@");
}

TEST_F(Templates, DeleteRemovesTheTemplateAndTheChoiceOnlyOnceTheAlerterDeletedIt) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnTemplatesDialogId)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(Current(d, kIdcTemplatesInputList), "IN_A"); })
      .Press(kIdcTemplatesDelete)
      .Press(kIdcTemplatesDelete)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(Entries(d, kIdcTemplatesInputList), std::vector<std::string>{"IN_B"});
        EXPECT_EQ(Current(d, kIdcTemplatesInputList), "IN_B");
        EXPECT_EQ(d.ItemText(kIdcTemplatesInputName), "");
      })
      .Check(kIdcTemplatesOutput, 1)
      .Press(kIdcTemplatesDelete)  // nothing selected: the visible list box empties
      .Do([](vzk::ui::Dialog& d) { EXPECT_TRUE(Entries(d, kIdcTemplatesOutputList).empty()); })
      .Press(kIdOk);
  driver.Box("OK to delete Input template IN_A?", vzk::ui::kIdNo);
  driver.Box("OK to delete Input template IN_A?", kIdYes);
  auto dlg = Dialog(console_, 0, "IN_A");
  EXPECT_EQ(dlg->DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(dlg->m_InputTemplate, "");
  EXPECT_EQ(Stored(false).count("IN_A"), 0u);
  EXPECT_EQ(Stored(true).count("OUT_A"), 1u);
}

TEST_F(Templates, UsersWithoutTheAdministratorCapabilityChangeNothing) {
  for (testkit::Session* user : {&config_, &none_}) {
    SCOPED_TRACE(user == &config_ ? "config user" : "user without capability");
    testkit::UiRecorder ui;
    {
      testkit::DialogDriver driver(ui);
      driver.Dialog(kTarnTemplatesDialogId)
          .Press(kIdcTemplatesInsert)
          .Choose(kIdcTemplatesInputList, "IN_B")
          .Press(kIdcTemplatesDelete)
          .Do([](vzk::ui::Dialog& d) {
            EXPECT_EQ(Entries(d, kIdcTemplatesInputList), (std::vector<std::string>{"IN_A", "IN_B"}));
            EXPECT_EQ(d.ItemText(kIdcTemplatesInputName), "IN_B");
          })
          .Press(kIdOk);
      driver.Dialog(kTarnTemplateDialogId).Type(kIdcTemplateName, "MINE").Type(kIdcTemplateFile, "m.tpl").Press(kIdOk);
      driver.Box("", kIdOk);
      driver.Box("OK to delete Input template IN_B?", kIdYes);
      driver.Box("", kIdOk);
      auto dlg = Dialog(*user, 0, "IN_B");
      EXPECT_EQ(dlg->DoModal(), kIdOk);
      EXPECT_TRUE(driver.Finished());
      EXPECT_EQ(dlg->m_InputTemplate, "IN_B");
      EXPECT_EQ(dlg->InputList()->GetCount(), 2);
    }
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0].text.rfind("Error creating Template on server\n", 0), 0u) << ui.boxes[0].text;
    EXPECT_EQ(ui.boxes[2].text.rfind("Error deleting Template on server\n", 0), 0u) << ui.boxes[2].text;
    EXPECT_EQ(Stored(false).size(), 2u);
  }
}

TEST_F(Templates, AStoppedAlerterLeavesTheListsUnloadedWithTheTimeOutHint) {
  StopAlerter();
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Box(std::string("Error listing output templates!") + kTarnConsoleString96, kIdOk);
  driver.Box(std::string("Error listing input templates!") + kTarnConsoleString96, kIdOk);
  driver.Dialog(kTarnTemplatesDialogId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.IsButtonChecked(kIdcTemplatesInput), 0);
        EXPECT_EQ(d.IsButtonChecked(kIdcTemplatesOutput), 0);
      })
      .End(kIdCancel);
  auto dlg = Dialog(console_, 0, {}, {}, alertadmin::kStoppedWaitMs);
  EXPECT_EQ(dlg->DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(Templates, TheChosenInputTemplateShapesWhatTheTypesProgramReceives) {
  // The program keeps what it reads on its standard input in a file.
  const std::string got = srv_.tree.root() + "/got.txt";
  const std::string program = srv_.tree.root() + "/keep.sh";
  std::ofstream(program) << "#!/bin/sh\ncat > '" << got << ".new' && mv '" << got << ".new' '" << got << "'\n";
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnTemplatesDialogId).Press(kIdcTemplatesInsert).Press(kIdcTemplatesSelect).Press(kIdOk);
  driver.Dialog(kTarnTemplateDialogId)
      .Type(kIdcTemplateName, "shape")
      .Press(kIdcTemplateStringRadio)
      .Type(kIdcTemplateString, "OBJ=@EVENT_OBJECT@;TXT=@EVENT_TEXT@")
      .Press(kIdOk);
  auto dlg = Dialog(console_, 0);
  ASSERT_EQ(dlg->DoModal(), kIdOk);
  ASSERT_TRUE(driver.Finished());
  ASSERT_EQ(dlg->m_InputTemplate, "SHAPE");
  // An external type that hands its input to the program through a pipe.
  CTarnAlertActionType type("EXTERNAL", 0, 0, kTarnAlertTypeMenu, console_.get(), 1000, 20000,
                            static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORT", "ALERTER", 3, program, "", "",
                            dlg->m_InputTemplate, dlg->m_OutputTemplate, 2, "", 60, 1, 0, 0);
  ASSERT_EQ(type.CreateOnServer(), 1);
  CommandOk("create eventhandler QORT.*.SHAPED");
  CommandOk("create eventaction QORT.*.SHAPED.1;type=EXTERNAL;repeatondups=false;");
  srv_.SendEvent("QORT.DB1", "SHAPED", "disk full");
  ASSERT_TRUE(testkit::Eventually([&] { return std::filesystem::exists(got); }, 60000)) << srv_.Log();
  EXPECT_EQ(testkit::ReadFile(got), "OBJ=QORT.DB1;TXT=disk full");
}

}  // namespace
