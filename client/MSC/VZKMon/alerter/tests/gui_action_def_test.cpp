// Action definitions (templates) in the console against the real alerter: the commands as
// the alerter stores them (read back with "list actiondefs" and cfgtool), the version gate on
// the run state, what Insert and Edit hand to a kind's editor (a recording editor stands in
// for the kind editors), the New Template dialog, delete and the users' capabilities.
#include <QComboBox>

#include "alerter_admin_fixture.h"
#include "vzkmon/action_editor.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/new_template_dlg.h"
#include "vzkmon/tree_item_list.h"

namespace {

using alertadmin::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

// The columns Stored() asks for. It keys its rows by Action, and the tests look the rest up by
// these names. Values are compared as text, the long columns too, so a retry count of nine is "9".
const std::vector<CTarnColumnSpec> kDefColumns = {
    {"Action", kTarnColumnText},     {"Type", kTarnColumnText},        {"Data", kTarnColumnText},
    {"Format", kTarnColumnText},     {"TimeDelay", kTarnColumnText},   {"RepeatInt", kTarnColumnText},
    {"RepeatCount", kTarnColumnLong}, {"RetryInt", kTarnColumnText},   {"RetryCount", kTarnColumnLong},
    {"RepeatFlag", kTarnColumnLong}, {"RunWhen", kTarnColumnLong},     {"Include", kTarnColumnText},
    {"Exclude", kTarnColumnText}};

// Keeps what it is handed; on its run it creates a new definition beside the parent, or
// alters the one it edits, with what the test set in change.
struct Recorded {
  // Copies of the hand-overs, which the tests read after the editor has run. The pointers inside
  // still refer to the console's own items.
  std::vector<CTarnActionHandOver> handed;
  // Taken as text at hand-over, so that a test need not follow the actionType pointer later.
  std::vector<std::string> typesHanded;  // the action type's name ("" for none)
  std::string newName = "MADE";
  std::string newData;
  // Counts the creates and alters the alerter accepted; a refused command leaves it as it was.
  int results = 0;
};
// Global because the code under test makes the editors through a factory that captures nothing, so
// a test has no editor object of its own to ask.
Recorded g_rec;

// Stands in for each kind's editor: HandOver must come first, since DoModal acts on the copy it
// keeps. No window is shown, so a test needs no driver step for it.
class RecordingEditor : public CTarnActionEditor {
 public:
  void HandOver(const CTarnActionHandOver& h) override {
    h_ = h;
    g_rec.handed.push_back(h);
    g_rec.typesHanded.push_back(h.actionType != nullptr ? h.actionType->NamePtr() : "");
  }
  int DoModal() override {
    // An insert needs the parent and an edit needs the definition; with the pointer null, nothing
    // is sent and the run still ends with OK.
    if (h_.command == kTarnCmdInsert && h_.parentDef != nullptr) {
      CTarnAlertActionDef* p = h_.parentDef;
      // Session, timeout, tree and alerter names come from the parent, the settings from the
      // hand-over. Only the name is the test's own.
      auto def = std::make_unique<CTarnAlertActionDef>(
          g_rec.newName, kTarnAlertDefBitmapA, kTarnAlertDefBitmapB, kTarnAlertDefMenu, p->GetSession(),
          p->GetSessionTag(), p->GetTimeout(), p->GetTCTree(), nullptr, p->GetAQorName(), p->GetAgentName(),
          h_.settings, -1);
      // The version decides whether the run state goes into the command, so the new definition
      // must carry its parent's before CreateOnServer builds the text.
      int32_t v[4] = {};
      p->GetVersion(v);
      def->SetVersion(v[0], v[1], v[2], v[3]);
      // The item joins the parent's list only once the alerter has accepted it. A failed create
      // lets def free it at the end of the block, and def is empty after the move.
      if (def->CreateOnServer() != 0) {
        ++g_rec.results;
        p->GetOwnerList()->AddItem(std::move(def), 1, 0);
      }
    } else if (h_.command == kTarnCmdEditProperties && h_.actionDef != nullptr) {
      // The data is changed in the console's item before the alter is sent, and is not put back if
      // the alter fails.
      h_.actionDef->SetData(g_rec.newData);
      if (h_.actionDef->AlterOnServer() != 0) ++g_rec.results;
    }
    return kIdOk;
  }

 private:
  CTarnActionHandOver h_;
};

class ActionDefs : public alertadmin::AlerterAdmin {
 protected:
  void SetUp() override {
    alertadmin::AlerterAdmin::SetUp();
    // The record outlives a single test, so each one starts from an empty one with the default
    // name MADE.
    g_rec = Recorded{};
    for (const char* kind : kTarnEditorKinds)
      TarnRegisterActionEditor(CTarnEditorFor::kTemplate, kind, [] { return std::make_unique<RecordingEditor>(); });
  }
  int Kind() const override { return kTarnAlertDefTreeKind; }

  // Builds only the console's item, by default for an alerter of 2.0.8; nothing reaches the
  // alerter until the test calls CreateOnServer. The list owns the item, and the returned pointer
  // is good until the item is deleted.
  CTarnAlertActionDef* Add(testkit::Session& user, const std::string& name, const CTarnActionSettings& s,
                           int major = 2, int minor = 0, int release = 8) {
    auto d = std::make_unique<CTarnAlertActionDef>(name, kTarnAlertDefBitmapA, kTarnAlertDefBitmapB,
                                                   kTarnAlertDefMenu, user.get(), 1000, 20000, &wrapper_, nullptr,
                                                   "qort", "alerter", s,
                                                   wrapper_.GetBitmapIndex(kTarnAlertDefTreeKind,
                                                                           TarnAlertDefBitmapPair(s.runWhen)));
    d->SetVersion(major, minor, release, 0);
    // Taken before the move, which leaves d empty.
    CTarnAlertActionDef* raw = d.get();
    host_.roots.AddItem(std::move(d), 1, 0);
    return raw;
  }
  // Asks the alerter anew on every call, so a test sees the state at that moment. Indexing the
  // result with an absent name would make an empty row, which is why absence is checked with
  // count().
  std::map<std::string, Row> Stored() {
    std::map<std::string, Row> out;
    for (const Row& r : Rows("list actiondefs", kDefColumns)) out[r.at("Action")] = r;
    return out;
  }
  // Valid settings that most tests start from and then change. Format, conditions, repeat count
  // and run state keep their defaults, which the first test shows as empty, empty, 0 and ALWAYS.
  static CTarnActionSettings LogErrors() {
    CTarnActionSettings s;
    s.type = "SYSTEMLOG";
    s.data = "{TYPE=ERROR;MSG={@EVENT_TEXT@}}";
    s.timeDelay = s.repeatInterval = "0";
    s.timeDelayUnit = s.repeatIntervalUnit = "Seconds";
    s.retryInterval = "1";
    s.retryIntervalUnit = "Minutes";
    s.retryCount = 9;
    return s;
  }
};

TEST_F(ActionDefs, TheLogErrorsExampleIsSentByteForByteAndStored) {
  CTarnAlertActionDef* d = Add(console_, "logerrors", LogErrors(), 2, 0, 0);
  std::string text;
  ASSERT_TRUE(d->CommandText(true, &text));
  // The name goes out in upper case. The data has braces of its own and the command wraps each
  // such value in another pair, hence data={{...}}; the alerter stores it with the single pair, as
  // the row below shows.
  EXPECT_EQ(text,
            "create actiondef LOGERRORS;type=SYSTEMLOG;data={{TYPE=ERROR;MSG={@EVENT_TEXT@}}};format={};timedelay=0 "
            "Seconds;repeatinterval=0 Seconds;repeatcount=0;retryinterval=1 Minutes;retrycount=9;"
            "repeatondups=false;RunWhen=ALWAYS;Include={};Exclude={};");
  testkit::UiRecorder ui;
  ASSERT_EQ(d->CreateOnServer(), 1) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  const Row r = Stored()["LOGERRORS"];
  EXPECT_EQ(r.at("Type"), "SYSTEMLOG");
  EXPECT_EQ(r.at("Data"), "{TYPE=ERROR;MSG={@EVENT_TEXT@}}");
  EXPECT_EQ(r.at("RetryCount"), "9");
  EXPECT_EQ(r.at("RunWhen"), "0");
  // Reads the stored configuration itself as well as the alerter's listing, and so also checks
  // that the count is kept as a LONG.
  const std::string unload = Unload("ALERTER/ACTIONS/LOGERRORS");
  EXPECT_NE(unload.find("ALERTER/ACTIONS/LOGERRORS,RETRYCOUNT,LONG,9"), std::string::npos) << unload;
}

// The run state and conditions reach the alerter from 2.0.0 on, whatever the build.
TEST_F(ActionDefs, TheRunStateIsSentFromVersionTwoOnly) {
  // Build 77 on 2.0.0 shows that the build plays no part. OLD199 has run state 1 in the console
  // too, but the alerter keeps 0 because the command never mentions it.
  const struct {
    const char* name;
    int major, minor, release, build;
    const char* storedRunWhen;
  } cases[] = {{"OLD199", 1, 9, 9, 0, "0"}, {"NEW200", 2, 0, 0, 77, "1"}, {"NEW208", 2, 0, 8, 0, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTarnActionSettings s = LogErrors();
    s.runWhen = 1;
    s.include = "";
    CTarnAlertActionDef* d = Add(console_, c.name, s);
    d->SetVersion(c.major, c.minor, c.release, c.build);
    std::string text;
    ASSERT_TRUE(d->CommandText(true, &text));
    // The expected stored value doubles as the expectation for the text: "1" can only be stored if
    // RunWhen= was sent.
    EXPECT_EQ(text.find("RunWhen=") != std::string::npos, c.storedRunWhen[0] == '1') << text;
    testkit::UiRecorder ui;
    ASSERT_EQ(d->CreateOnServer(), 1);
    EXPECT_EQ(Stored()[c.name].at("RunWhen"), c.storedRunWhen);
  }
}

TEST_F(ActionDefs, AnInvalidRunStateStopsTheCommandOnlyWhereItIsSent) {
  CTarnActionSettings s = LogErrors();
  // The valid run states are 0, 1 and 2. The same bad value is given to a 2.0.8 and a 1.5.0
  // definition, and only the first has to put it into a command.
  s.runWhen = 3;
  CTarnAlertActionDef* fresh = Add(console_, "BADRUN", s);
  CTarnAlertActionDef* old = Add(console_, "OLDRUN", s, 1, 5, 0);
  testkit::UiRecorder ui;
  EXPECT_EQ(fresh->CreateOnServer(), 0);
  EXPECT_EQ(fresh->AlterOnServer(), 0);
  EXPECT_EQ(old->CreateOnServer(), 1);
  // One box for the create and one for the alter of BADRUN; OLDRUN adds none.
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, "Error building 'Create ActionDef' command ... invalid condition state!");
  EXPECT_EQ(ui.boxes[1].text, "Error building 'Alter ActionDef' command ... invalid condition state!");
  const auto stored = Stored();
  EXPECT_EQ(stored.count("BADRUN"), 0u);
  EXPECT_EQ(stored.count("OLDRUN"), 1u);
}

TEST_F(ActionDefs, AlterSendsEveryFieldAndAnEmptyDelayGoesAsALoneBlank) {
  CTarnAlertActionDef* d = Add(console_, "ALT1", LogErrors());
  testkit::UiRecorder ui;
  ASSERT_EQ(d->CreateOnServer(), 1);
  // Value and unit are joined with a blank, so two empty strings leave "timedelay= ;" in the
  // command. The alerter must take that form, which the alter below proves.
  d->SetTimeDelay("");
  d->SetTimeDelayUnit("");
  d->SetFormat("fmt @EVENT_TEXT@");
  d->SetRunWhen(2);
  d->SetInclude("");
  std::string text;
  ASSERT_TRUE(d->CommandText(false, &text));
  EXPECT_EQ(text.rfind("alter actiondef ALT1;type=SYSTEMLOG;", 0), 0u) << text;
  EXPECT_NE(text.find(";timedelay= ;repeatinterval=0 Seconds;"), std::string::npos) << text;
  ASSERT_EQ(d->AlterOnServer(), 1) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  const Row r = Stored()["ALT1"];
  EXPECT_EQ(r.at("Format"), "fmt @EVENT_TEXT@");
  EXPECT_EQ(r.at("RunWhen"), "2");
  EXPECT_EQ(r.at("Data"), "{TYPE=ERROR;MSG={@EVENT_TEXT@}}");
  // Only the leading 1 is checked, so the wording the alerter lists for the unit is left open.
  EXPECT_EQ(r.at("RetryInt").rfind("1", 0), 0u) << r.at("RetryInt");
}

TEST_F(ActionDefs, ARefusedFieldIsNamedAndNothingIsSent) {
  CTarnActionSettings s = LogErrors();
  // Put between the command's braces, this text would close the data value early and add a second
  // type field, so the data has to be refused before a command is sent.
  s.data = "x};type=EXTERNAL;data={";
  CTarnAlertActionDef* d = Add(console_, "INJ", s);
  CTarnActionSettings longFormat = LogErrors();
  // 1024 characters are refused, while the 1000 of the LONGALT test below go through.
  longFormat.format = std::string(1024, 'f');
  CTarnAlertActionDef* l = Add(console_, "LONGF", longFormat);
  testkit::UiRecorder ui;
  EXPECT_EQ(d->CreateOnServer(), 0);
  EXPECT_EQ(l->AlterOnServer(), 0);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text.rfind("Error creating Action Definition on server\nThe data", 0), 0u) << ui.boxes[0].text;
  EXPECT_EQ(ui.boxes[1].text.rfind("Error altering Action Definition on server\nThe format is too long", 0), 0u)
      << ui.boxes[1].text;
  EXPECT_EQ(Stored().count("INJ"), 0u);
}

TEST_F(ActionDefs, ANonZeroStatusShowsTheFixedTextThenTheAlertersReason) {
  CTarnAlertActionDef* d = Add(console_, "TWICE", LogErrors());
  testkit::UiRecorder ui;
  ASSERT_EQ(d->CreateOnServer(), 1);
  // The name is already taken by the first create, so this refusal comes from the alerter and not
  // from a check in the console.
  EXPECT_EQ(d->CreateOnServer(), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string head = "Error creating Action Definition on server\n";
  EXPECT_EQ(ui.boxes[0].text.rfind(head, 0), 0u) << ui.boxes[0].text;
  // A text longer than the fixed head proves that a reason follows, without tying the test to its
  // wording.
  EXPECT_GT(ui.boxes[0].text.size(), head.size());
}

TEST_F(ActionDefs, TheConfigUserCreatesAndTheUserWithoutCapabilityGetsTheReason) {
  // The two items differ in name and in the user's session only, so the session alone decides the
  // outcome.
  CTarnAlertActionDef* byConfig = Add(config_, "BYCFG", LogErrors());
  CTarnAlertActionDef* byNone = Add(none_, "BYNONE", LogErrors());
  testkit::UiRecorder ui;
  EXPECT_EQ(byConfig->CreateOnServer(), 1) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  EXPECT_EQ(byNone->CreateOnServer(), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string head = "Error creating Action Definition on server\n";
  EXPECT_EQ(ui.boxes[0].text.rfind(head, 0), 0u) << ui.boxes[0].text;
  EXPECT_GT(ui.boxes[0].text.size(), head.size());
  const auto stored = Stored();
  EXPECT_EQ(stored.count("BYCFG"), 1u);
  EXPECT_EQ(stored.count("BYNONE"), 0u);
}

TEST_F(ActionDefs, InsertListsTheTypesSortedAndHandsTheChosenKindToItsEditor) {
  CTarnAlertActionDef* parent = Add(console_, "PARENT", LogErrors());
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // The answers are queued before OnCommand, which opens the dialog itself and comes back only
  // when everything is closed.
  driver.Dialog(kTarnNewTemplateDialogId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "New Template");
        auto* combo = d.ItemAs<QComboBox>(kIdcNewTemplateType);
        // With a single type in the list the order check below would compare nothing.
        ASSERT_GT(combo->count(), 3);
        EXPECT_TRUE(combo->isVisible());
        EXPECT_EQ(combo->currentIndex(), 0);
        // Strictly less, ignoring case, so a type listed twice fails as well.
        for (int i = 1; i < combo->count(); ++i)
          EXPECT_LT(combo->itemText(i - 1).toLower().toStdString(), combo->itemText(i).toLower().toStdString());
      })
      .Choose(kIdcNewTemplateType, "STANDARD")
      .Press(kIdOk);
  // Must be set before OnCommand, because the recording editor reads it while the command runs.
  g_rec.newName = "MADE1";
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(g_rec.handed.size(), 1u);
  const CTarnActionHandOver& h = g_rec.handed[0];
  EXPECT_EQ(h.command, kTarnCmdInsert);
  // The parent is a SYSTEMLOG definition, so the type handed over can only come from the choice in
  // the dialog.
  EXPECT_EQ(h.settings.type, "STANDARD");
  EXPECT_EQ(h.settings.retryInterval, "1");
  EXPECT_EQ(h.settings.retryIntervalUnit, "Minutes");
  EXPECT_EQ(h.settings.retryCount, 9);
  EXPECT_EQ(h.disable, 0);
  EXPECT_FALSE(h.timing);
  EXPECT_EQ(h.parentDef, parent);
  EXPECT_EQ(h.actionDef, nullptr);
  EXPECT_EQ(g_rec.typesHanded[0], "STANDARD");
  EXPECT_EQ(g_rec.results, 1);
  EXPECT_EQ(Stored().count("MADE1"), 1u);
  // The editor added the item to its parent's owner list; finding it among the roots shows that
  // this is the list the parent stands in.
  EXPECT_NE(host_.roots.FindByName("MADE1"), nullptr);
}

TEST_F(ActionDefs, NewTemplateWithoutTypesAsksForOneAndCancelOpensNothing) {
  CTarnAlertActionDef* parent = Add(console_, "PARENT", LogErrors());
  // With the alerter stopped the type list cannot be fetched: the first box reports that, and the
  // dialog then opens with nothing to choose.
  StopAlerter();
  parent->SetTimeout(alertadmin::kStoppedWaitMs);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Box("", kIdOk);
  // OK without a type brings the box queued below and leaves the dialog open, so it takes a cancel
  // to close it.
  driver.Dialog(kTarnNewTemplateDialogId).Press(kIdOk).End(kIdCancel);
  driver.Box(kTextNewTemplateTypeMissing, kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(g_rec.handed.empty());
  ResumeAlerter();
}

TEST_F(ActionDefs, EditHandsEveryValueWithDisableExactlyForNever) {
  const struct {
    int32_t runWhen;
    // Run state 2 must give 0: disable is not simply "run state other than zero".
    int32_t disable;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runWhen);
    // Each round reads entry 0 and expects exactly one hand-over, so the entries of the round
    // before must go.
    g_rec = Recorded{};
    CTarnActionSettings s = LogErrors();
    s.type = "FORWARD";
    s.runWhen = c.runWhen;
    s.repeatOnDups = 1;
    s.repeatCount = 4;
    const std::string name = "ED" + std::to_string(c.runWhen);
    CTarnAlertActionDef* d = Add(console_, name, s);
    testkit::UiRecorder ui;
    // The definition has to exist on the alerter, since the recording editor ends with an alter.
    ASSERT_EQ(d->CreateOnServer(), 1);
    g_rec.newData = "{TYPE=INFO;MSG={x}}";
    EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
    ASSERT_EQ(g_rec.handed.size(), 1u);
    const CTarnActionHandOver& h = g_rec.handed[0];
    EXPECT_EQ(h.command, kTarnCmdEditProperties);
    EXPECT_EQ(h.templateName, name);
    EXPECT_TRUE(h.timing);
    EXPECT_EQ(h.settings.repeatCount, 4);
    EXPECT_EQ(h.settings.repeatOnDups, 1);
    EXPECT_EQ(h.settings.runWhen, c.runWhen);
    EXPECT_EQ(h.disable, c.disable);
    EXPECT_EQ(h.actionDef, d);
    // The type's own row, though the alerter lists its built-in types before it.
    EXPECT_EQ(g_rec.typesHanded[0], "FORWARD");
    EXPECT_EQ(Stored()[name].at("Data"), "{TYPE=INFO;MSG={x}}");
  }
}

TEST_F(ActionDefs, ALowerCaseOrUserDefinedKindOpensNoEditor) {
  CommandOk("create actiontype MYTYPE;interface=1;");
  CTarnActionSettings lower = LogErrors();
  // The kind is matched with its case: SYSTEMLOG has an editor registered, "systemlog" finds none.
  // OnCommand still returns 1.
  lower.type = "systemlog";
  CTarnActionSettings mine = LogErrors();
  mine.type = "MYTYPE";
  for (const CTarnActionSettings& s : {lower, mine}) {
    // The list grows with each Add, so the count gives the two items different names.
    CTarnAlertActionDef* d = Add(console_, "K" + std::to_string(host_.roots.GetCount()), s);
    testkit::UiRecorder ui;
    EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
  }
  EXPECT_TRUE(g_rec.handed.empty());
}

TEST_F(ActionDefs, DeleteWithNoSendsNothingAndWithYesTheItemIsFreed) {
  CTarnAlertActionDef* keep = Add(console_, "STAY", LogErrors());
  CTarnAlertActionDef* gone = Add(console_, "GONE", LogErrors());
  testkit::UiRecorder ui;
  ASSERT_EQ(keep->CreateOnServer(), 1);
  ASSERT_EQ(gone->CreateOnServer(), 1);
  testkit::DialogDriver driver(ui);
  driver.Box("OK to delete GONE?", vzk::ui::kIdNo);
  driver.Box("OK to delete GONE?", kIdYes);
  // The boxes are answered in the order queued: No makes the command return 0 and leaves
  // everything in place, Yes makes it return 1.
  EXPECT_EQ(gone->OnCommand(kTarnCmdDelete), 0);
  EXPECT_EQ(Stored().count("GONE"), 1u);
  // The item is freed here, so gone must not be used afterwards; the checks below go by name.
  EXPECT_EQ(gone->OnCommand(kTarnCmdDelete), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(host_.roots.FindByName("GONE"), nullptr);
  EXPECT_TRUE(host_.tree->findItems("GONE", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  EXPECT_FALSE(host_.tree->findItems("STAY", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  EXPECT_TRUE(ItemsFreed());
  EXPECT_EQ(Stored().count("GONE"), 0u);
}

// An alter carries what a create carried: a template with long texts alters whole.
TEST_F(ActionDefs, AnAlterAsLongAsItsCreateGoesThrough) {
  CTarnActionSettings s = LogErrors();
  s.format = std::string(900, 'f');
  CTarnAlertActionDef* d = Add(console_, "LONGALT", s);
  testkit::UiRecorder ui;
  ASSERT_EQ(d->CreateOnServer(), 1) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  d->SetFormat(std::string(1000, 'g'));
  // The condition holds braces and brackets itself, though braces also delimit the command's
  // values, and must come back unchanged.
  d->SetInclude("[min]{int}in[480..1020]");
  d->SetRunWhen(2);
  ASSERT_EQ(d->AlterOnServer(), 1) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  const Row r = Stored()["LONGALT"];
  EXPECT_EQ(r.at("Format"), std::string(1000, 'g'));
  EXPECT_EQ(r.at("Include"), "[min]{int}in[480..1020]");
}

}  // namespace
