// The Tivoli and OpenView action editors on the frame, against the real server and alerter,
// opened as the actions of an event handler open them today (CTarnAlertEventAction's Insert
// and Edit): the key fields, the change flag and the template reference, a failed create,
// and the kinds' values taken from a template.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include "editor_fixture.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/open_view_action_dlg.h"
#include "vzkmon/time_window_dlg.h"
#include "vzkmon/tivoli_action_dlg.h"

namespace {

using editortest::kEvent;
using editortest::kMask;
using editortest::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// Dialog 955's ids.
constexpr int kMaskEdit = 9754, kEventEdit = 9756, kSeqEdit = 9758, kTab = 9759, kConfig = 9761, kClass = 9763,
              kSlots = 9765, kFatal = 9767, kMessage = 9774, kDelay = 9776, kDelayUnit = 9777, kRetryUnit = 9787,
              kDups = 9791, kHelp = 9793;
// Dialog 953's.
constexpr int kOvCritical = 9761, kOvMessage = 9765;

// Every value differs from what the editor shows for a new Tivoli action, such as t.conf for
// tecad_kestr.conf and severity button 2 for 3, so a test can tell the template's values from the
// defaults.
constexpr const char* kTemplateData = "{CONFIGFILE=t.conf;CLASS=TCLASS;SEVERITY=MINOR;MSG={tmsg};SLOTS={a=b}}";

// Relies on the group's buttons having consecutive ids from first. Returns the place in the group,
// counted from 0, or -1 when none is checked; with several checked the first wins.
int CheckedRadio(vzk::ui::Dialog& d, int first, int count) {
  for (int i = 0; i < count; ++i)
    if (d.IsButtonChecked(first + i) != 0) return i;
  return -1;
}

class ActionEditor : public editortest::ActionEditors {
 protected:
  // A parent action of the handler, on the alerter.
  CTarnAlertEventAction* Parent() {
    // Takes sequence 001, so the actions a test makes beside it need other numbers. The create is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    CTarnAlertEventAction* p = AddAction("001", Tivoli());
    testkit::UiRecorder ui;
    EXPECT_EQ(p->CreateOnServer(), 1) << First(ui);
    return p;
  }
  void MakeTemplate(const char* name, const std::string& type, const std::string& data) {
    // The data brings its own braces and gets the command's pair around them. The units are sent
    // as "minute" on purpose, since the editor has to show them as "Minutes".
    CommandOk(std::string("create actiondef ") + name + ";type=" + type + ";data={" + data +
              "};format={};timedelay=5 minute;repeatinterval=0 Seconds;repeatcount=0;retryinterval=1 minute;"
              "retrycount=3;repeatondups=false;RunWhen=ALWAYS;Include={};Exclude={};");
  }
  // Only queues the answers for the New Action dialog; the caller queues the editor's after them
  // and then runs the command. The dialog's own preset is to start from a template, so no button
  // is pressed for that here.
  static void FromTemplate(testkit::DialogDriver& driver, const char* name, const char* sequence) {
    driver.Dialog(kTarnNewActionDialogId)
        .Choose(kIdcNewActionTemplates, name)
        .Type(kIdcNewActionSequence, sequence)
        .Press(kIdOk);
  }
};

TEST_F(ActionEditor, ANewActionShowsItsKeyDisabledFilteredAndUnfocusedWithTheKindsDefaults) {
  CTarnAlertEventAction* parent = Parent();
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewActionDialogId)
      .Press(kIdcNewActionFromType)
      .Choose(kIdcNewActionTypes, "TIVOLI")
      .Type(kIdcNewActionSequence, "7")
      .Press(kIdOk);
  driver.Dialog(kTivoliActionDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Tivoli Action");
        // Each key field has its own filter: the mask drops the comma, so "a.*,b" stays "a.*b";
        // the event also drops the dot and keeps "a*b"; the sequence keeps digits only, "1.*2"
        // becoming "12". The 7 typed in the dialog before shows as 007.
        const struct {
          int id;
          const char* shown;
          const char* typed;
          const char* kept;
        } keys[] = {{kMaskEdit, "QORT.*", "a.*,b", "a.*b"}, {kEventEdit, "EV1", "a.*b", "a*b"}, {kSeqEdit, "007", "1.*2", "12"}};
        for (const auto& k : keys) {
          EXPECT_FALSE(d.Item(k.id)->isEnabled()) << k.id;
          EXPECT_EQ(d.ItemText(k.id), k.shown);
          EXPECT_NE(QApplication::focusWidget(), d.Item(k.id));
        }
        EXPECT_EQ(d.ItemText(kConfig), "tecad_kestr.conf");
        EXPECT_EQ(CheckedRadio(d, kFatal, 6), 3);
        auto* frame = dynamic_cast<CTarnActionEditorFrame*>(&d);
        ASSERT_NE(frame, nullptr);
        // Filling the fields on opening must not count as a change, or an untouched action could
        // never refer to its template.
        EXPECT_EQ(frame->GetChanged(), 0);
        // The filters, on fields enabled for the test only.
        for (const auto& k : keys) {
          // A disabled field takes no keys, so it is enabled for the typing. The text goes in key
          // by key to pass through the filter as a person's typing would.
          d.EnableItem(k.id, true);
          auto* e = d.ItemAs<QLineEdit>(k.id);
          e->setFocus();
          e->clear();
          QTest::keyClicks(e, k.typed);
          EXPECT_EQ(e->text().toStdString(), k.kept) << k.id;
          // Text and state are put back so that the OK that follows meets the key the editor had
          // set.
          e->setText(k.shown);
          d.EnableItem(k.id, false);
        }
      })
      .Press(kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  const Row r = StoredActions()["007"];
  EXPECT_EQ(r.at("UseTemplate"), "0");
  EXPECT_EQ(r.at("Data"), editortest::kTivoliDefault);
  EXPECT_EQ(r.at("RunWhen"), "0");
  CTarnCTreeItem* made = host_.roots.FindByName(std::string(kMask) + "." + kEvent + ".007");
  ASSERT_NE(made, nullptr);
  // The tree line is sequence, type and data separated by tabs, then a last tab and a blank.
  EXPECT_EQ(made->NodeText(), std::string("007\tTIVOLI\t") + editortest::kTivoliDefault + "\t ");
}

// Left untouched, a new action from a template refers to it; any change creates it in full.
TEST_F(ActionEditor, AnUntouchedActionFromATemplateRefersToItAndAChangedOneIsCreatedInFull) {
  MakeTemplate("TIVT", "TIVOLI", kTemplateData);
  CTarnAlertEventAction* parent = Parent();
  // Each case changes one thing through another sort of control: a combo box, a check box, the
  // condition's button, a time window and the Disable box. A control that fails to set the change
  // flag would show up as UseTemplate 1.
  const struct {
    const char* name;
    const char* sequence;
    std::function<void(testkit::DialogStep&)> change;
    bool window;
  } cases[] = {
      {"untouched", "20", [](testkit::DialogStep&) {}, false},
      {"unit", "21", [](testkit::DialogStep& s) { s.Choose(kTab, "Delay / Repeat / Retry").Choose(kDelayUnit, "Hours"); }, false},
      {"check box", "22", [](testkit::DialogStep& s) { s.Choose(kTab, "Delay / Repeat / Retry").Check(kDups, 1); }, false},
      {"condition type", "23", [](testkit::DialogStep& s) { s.Choose(kTab, "Condition").Check(kIdcCondSet, 0); }, false},
      {"window", "24", [](testkit::DialogStep& s) { s.Choose(kTab, "Condition").Press(kIdcCondInsert); }, true},
      {"disable", "25", [](testkit::DialogStep& s) { s.Check(kIdcDisableAction, 1); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    FromTemplate(driver, "TIVT", c.sequence);
    // The step is kept in a variable so that the case can add its own actions between the check of
    // the values and the OK.
    auto step = driver.Dialog(kTivoliActionDlgId);
    step.Do([](vzk::ui::Dialog& d) {
      // The template's values, not the kind's defaults; its "minute" shows as Minutes.
      EXPECT_EQ(d.ItemText(kConfig), "t.conf");
      EXPECT_EQ(d.ItemText(kClass), "TCLASS");
      EXPECT_EQ(d.ItemText(kSlots), "a=b");
      EXPECT_EQ(d.ItemText(kMessage), "tmsg");
      EXPECT_EQ(CheckedRadio(d, kFatal, 6), 2);
      EXPECT_EQ(d.ItemText(kDelay), "5");
      EXPECT_EQ(d.ItemAs<QComboBox>(kDelayUnit)->currentText().toStdString(), "Minutes");
      EXPECT_EQ(d.ItemAs<QComboBox>(kRetryUnit)->currentText().toStdString(), "Minutes");
    });
    c.change(step);
    step.Press(kIdOk);
    // Pressing Insert on the Condition page opens this second dialog while the editor is still up,
    // so its answers have to be queued too before the command runs.
    if (c.window)
      driver.Dialog(kTimeWindowDialogId)
          .Type(kIdcStartDay, "Monday")
          .Type(kIdcStartTime, "08:00")
          .Type(kIdcEndDay, "Monday")
          .Type(kIdcEndTime, "17:00")
          .Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    // The sequence is stored with three digits: "20" is found under "020".
    const std::string seq = std::string("0") + c.sequence;
    const Row r = StoredActions()[seq];
    const bool untouched = std::string(c.name) == "untouched";
    EXPECT_EQ(r.at("UseTemplate"), untouched ? "1" : "0");
    // An action that refers to a template is listed with the template's name as its Action. The
    // changed ones carry the template's data in full, since none of the changes touches the data.
    if (untouched) {
      EXPECT_EQ(r.at("Action"), "TIVT");
    } else {
      EXPECT_EQ(r.at("Data"), kTemplateData);
    }
    auto* made = dynamic_cast<CTarnAlertEventAction*>(host_.roots.FindByName(std::string(kMask) + "." + kEvent + "." + seq));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetUseTemplate(), untouched ? 1 : 0);
  }
}

// Stopped, the alerter would make any command fail with a message: none comes. A change then
// alters in full, and the console follows: no template, the new data in the tree line.
TEST_F(ActionEditor, AnActionReferringToATemplateSendsNothingUntouchedAndDropsTheReferenceOnceAltered) {
  MakeTemplate("TIVT", "TIVOLI", kTemplateData);
  // The action is made by a plain command, and the console's item is then built by hand with the
  // same values and reference. The two must agree, or the editor would start from something the
  // alerter does not hold.
  CommandOk(std::string("create eventaction ") + kMask + "." + kEvent + ".030;template=TIVT;");
  CTarnActionSettings s = Tivoli(kTemplateData);
  s.timeDelay = "5";
  s.timeDelayUnit = "Minutes";
  s.retryCount = 3;
  CTarnAlertEventAction* a = AddAction("030", s, std::nullopt, 1, "TIVT");
  testkit::UiRecorder ui;
  {
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTivoliActionDlgId)
        .Do([this](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.ItemText(kClass), "TCLASS");
          // Stopped only once the editor is open, so that what remains under test is the OK alone.
          StopAlerter();
        })
        .Press(kIdOk);
    // Keeps the wait short should a command be sent after all. The old value is set again before
    // the second half, which does need the alerter's answer.
    a->SetTimeout(alertadmin::kStoppedWaitMs);
    EXPECT_EQ(a->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    ResumeAlerter();
    a->SetTimeout(20000);
  }
  testkit::DialogDriver driver(ui);
  // Only the class changes; the data expected below still has the template's other values, because
  // an alter sends the whole action.
  driver.Dialog(kTivoliActionDlgId).Type(kClass, "OWN").Press(kIdOk);
  EXPECT_EQ(a->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  const std::string data = "{CONFIGFILE=t.conf;CLASS=OWN;SEVERITY=MINOR;MSG={tmsg};SLOTS={a=b}}";
  const Row r = StoredActions()["030"];
  EXPECT_EQ(r.at("UseTemplate"), "0");
  EXPECT_EQ(r.at("Data"), data);
  EXPECT_EQ(a->GetUseTemplate(), 0);
  EXPECT_EQ(a->GetTemplateName(), "");
  EXPECT_EQ(a->NodeText(), "030\tTIVOLI\t" + data + "\t ");
  ASSERT_NE(a->GetNode(), nullptr);
  // The tree node holds its own copy of the text, so the item's new line must have been written to
  // it as well.
  EXPECT_EQ(vzk::tctree::TcTree::NodeText(a->GetNode()), a->NodeText());
}

TEST_F(ActionEditor, AFailedCreateLeavesNoItemAndTheDialogCloses) {
  CTarnAlertEventAction* parent = Parent();
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewActionDialogId)
      .Press(kIdcNewActionFromType)
      .Choose(kIdcNewActionTypes, "OPENVIEW")
      .Type(kIdcNewActionSequence, "40")
      .Press(kIdOk);
  driver.Dialog(kOpenViewActionDlgId)
      .Do([this, parent](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kOvMessage), "@EVENT_TEXT@");
        EXPECT_EQ(CheckedRadio(d, kOvCritical, 3), 2);
        // The New Action dialog has already fetched its types by now, so only the create meets the
        // stopped alerter. The shorter wait is set on the parent, as the new action has no item
        // yet.
        StopAlerter();
        parent->SetTimeout(alertadmin::kStoppedWaitMs);
      })
      .Press(kHelp - 9)  // 9784, the OpenView action's Help
      .Press(kIdOk);
  driver.Box("", kIdOk);
  // Counted after the parent was added, so any difference would come from the failed create.
  const size_t before = host_.roots.GetCount();
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(host_.roots.GetCount(), before);
  // The recorder catches the help call, so the test can check the keyword it was made with.
  ASSERT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(ui.help[0].keyword, "Alerter Action Open View");
}

// The kind's cases in the action variant: stored values, and an OpenView template's.
TEST_F(ActionEditor, StoredKindValuesOpenAsInTheTemplateEditors) {
  // "bogus" is not a known severity: a box says so and the editor falls back to button 3, the
  // default. The action lives only in the console, and the cancel at the end means nothing is sent
  // for it.
  CTarnAlertEventAction* t = AddAction("050", Tivoli("{CONFIGFILE=a;CLASS=b;SEVERITY=bogus;MSG={m};SLOTS={s}}"));
  testkit::UiRecorder ui;
  {
    testkit::DialogDriver driver(ui);
    driver.Box(kTextTivoliSeverity, kIdOk);
    driver.Dialog(kTivoliActionDlgId)
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(CheckedRadio(d, kFatal, 6), 3); })
        .Type(kSlots, "")
        .Choose(kTab, "Condition")
        .Press(kIdOk)
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemAs<QTabBar>(kTab)->currentIndex(), 0); })
        .End(kIdCancel);
    // Answers the OK pressed with the slots empty. That OK keeps the editor open and moves it from
    // the Condition page back to the first one, where the field is.
    driver.Box(kTextTivoliSlots, kIdOk);
    EXPECT_EQ(t->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // CRITICAL is button 0, while a new OpenView action starts on button 2, so the check proves that
  // the template's value was taken.
  MakeTemplate("OVT", "OPENVIEW", "{TYPE=CRITICAL;MSG={from template}}");
  CTarnAlertEventAction* parent = Parent();
  testkit::DialogDriver driver(ui);
  FromTemplate(driver, "OVT", "60");
  driver.Dialog(kOpenViewActionDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(CheckedRadio(d, kOvCritical, 3), 0);
        EXPECT_EQ(d.ItemText(kOvMessage), "from template");
      })
      .End(kIdCancel);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
}

// Below 2.0.0 the parent action's alerter gets no run state: the controls are disabled and
// the create carries none.
TEST_F(ActionEditor, AnOlderAlertersActionHasNoConditions) {
  // The last three arguments make this an action of a 1.9.9 alerter. The new action is opened from
  // it and follows its version.
  CTarnAlertEventAction* parent = AddAction("001", Tivoli(), std::nullopt, 0, "", 1, 9, 9);
  testkit::UiRecorder ui;
  ASSERT_EQ(parent->CreateOnServer(), 1) << First(ui);
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewActionDialogId)
      .Press(kIdcNewActionFromType)
      .Choose(kIdcNewActionTypes, "TIVOLI")
      .Type(kIdcNewActionSequence, "70")
      .Press(kIdOk);
  driver.Dialog(kTivoliActionDlgId)
      .Do([](vzk::ui::Dialog& d) { EXPECT_FALSE(d.Item(kIdcDisableAction)->isEnabled()); })
      .Choose(kTab, "Condition")
      .Do([](vzk::ui::Dialog& d) {
        for (int id : {kIdcCondStandard, kIdcCondInsert, kIdcCondEdit, kIdcCondDelete, kIdcCondWindows})
          EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
      })
      .Press(kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  // Finding 070 shows that the alerter accepted the create although no run state could be set.
  EXPECT_EQ(StoredActions().count("070"), 1u);
}

// The tree line of an action shows no password.
TEST(EventActionLine, APasswordIsMaskedWhereverItStands) {
  // The first value holds a semicolon inside its braces, so the mask must reach the closing brace
  // and not stop at "s3cr". The others cover a value without braces, a key in lower case, another
  // password key, and data with no password, which must stay as it is.
  const struct {
    const char* data;
    const char* shown;
  } cases[] = {
      {"{PAGETYPE=ALPHA;PAGERID=7;PAGERPW={s3cr;t};PHONE={555}}", "{PAGETYPE=ALPHA;PAGERID=7;PAGERPW=*;PHONE={555}}"},
      {"{pagerpw=abc;PHONE={1}}", "{pagerpw=*;PHONE={1}}"},
      {"{SMTPPASSWORD={x};PHONE={1}}", "{SMTPPASSWORD=*;PHONE={1}}"},
      {kTemplateData, kTemplateData},
  };
  for (const auto& c : cases) EXPECT_EQ(TarnEventActionLine("010", "PAGE", c.data), std::string("010\tPAGE\t") + c.shown + "\t ");
}

}  // namespace
