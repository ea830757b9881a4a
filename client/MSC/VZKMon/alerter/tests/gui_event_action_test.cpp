// Event actions in the console against the real alerter: their commands as the alerter
// stores them (read back with "list eventactions for ..." and cfgtool), the version gate on
// the run state, what Insert and Edit hand to a kind's editor (a recording editor stands in
// for the kind editors), the New Action dialog, delete and the users' capabilities.
// The action records name a field "slots": they come before any Qt header.
#include "action_records.h"
#include "vzkmon/action_data.h"
#include <QComboBox>
#include <cstring>
#include <ctime>

#include "testkit/data_words.h"
#include "tsl/bytes.h"

#include "alerter_admin_fixture.h"
#include "vzkmon/action_editor.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/tree_item_list.h"

namespace {

using alertadmin::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

// The columns Stored() asks for. The tests look values up by these names and compare them as text,
// also for the long columns: a run state of 1 is read as "1".
const std::vector<CTarnColumnSpec> kActionColumns = {
    {"ObjMask", kTarnColumnText},     {"EventID", kTarnColumnText},   {"Seq", kTarnColumnText},
    {"UseTemplate", kTarnColumnLong}, {"Action", kTarnColumnText},    {"Type", kTarnColumnText},
    {"Data", kTarnColumnText},        {"Format", kTarnColumnText},    {"TimeDelay", kTarnColumnText},
    {"RepeatInt", kTarnColumnText},   {"RepeatCount", kTarnColumnLong}, {"RetryInt", kTarnColumnText},
    {"RetryCount", kTarnColumnLong},  {"RepeatFlag", kTarnColumnLong}, {"RunWhen", kTarnColumnLong},
    {"Include", kTarnColumnText},     {"Exclude", kTarnColumnText}};

// The mask covers QORT.DB1, the object of the event sent further down. With the event name and a
// sequence it forms an action's full name, such as QORT.*.EV1.007.
constexpr const char* kMask = "QORT.*";
constexpr const char* kEvent = "EV1";

// Keeps what it is handed; on its run it creates a new action of the handler, or alters the
// one it edits.
struct Recorded {
  std::vector<CTarnActionHandOver> handed;
  // The type's name is copied at the hand-over, so the tests can check it later without following
  // the actionType pointer kept in handed. It is empty when no type was handed over.
  std::vector<std::string> typesHanded;
  std::string newFormat;
  // Counts the create and alter commands that succeeded. DoModal returns kIdOk even when a command
  // fails, so this is where a failure would show.
  int results = 0;
};
// Global because the editors are made by a registered factory and a test never holds one. SetUp
// clears it, so nothing carries over from the test before.
Recorded g_rec;

// HandOver has to come before DoModal, which works from the copy kept in h_.
class RecordingEditor : public CTarnActionEditor {
 public:
  void HandOver(const CTarnActionHandOver& h) override {
    h_ = h;
    g_rec.handed.push_back(h);
    g_rec.typesHanded.push_back(h.actionType != nullptr ? h.actionType->NamePtr() : "");
  }
  int DoModal() override {
    if (h_.command == kTarnCmdInsert && h_.parentAction != nullptr) {
      // The new action borrows session, timeout, tree and names from the parent, while its key and
      // settings come from the hand-over alone.
      CTarnAlertEventAction* p = h_.parentAction;
      CTarnAlertEventAction::Key k{h_.objectMask, h_.eventId, h_.sequence, h_.useTemplate, h_.templateName};
      auto a = std::make_unique<CTarnAlertEventAction>(
          h_.objectMask + "." + h_.eventId + "." + h_.sequence, kTarnAlertEventActionBitmapA,
          kTarnAlertEventActionBitmapB, kTarnAlertEventActionMenu, p->GetSession(), p->GetSessionTag(),
          p->GetTimeout(), p->GetTCTree(), nullptr, p->GetAQorName(), p->GetAgentName(), k, h_.settings, -1);
      // The version decides whether the run state goes into the command, so the new action must
      // take its parent's before it is created.
      int32_t v[4] = {};
      p->GetVersion(v);
      a->SetVersion(v[0], v[1], v[2], v[3]);
      // The item joins the parent's list only after the server accepted it. On failure the
      // unique_ptr frees it and the tree stays as it was.
      if (a->CreateOnServer() != 0) {
        ++g_rec.results;
        p->GetOwnerList()->AddItem(std::move(a), 1, 0);
      }
    } else if (h_.command == kTarnCmdEditProperties && h_.eventAction != nullptr) {
      // The format is changed on the handed item itself, so the alter command carries it and the
      // tree item shows it too.
      h_.eventAction->SetFormat(g_rec.newFormat);
      if (h_.eventAction->AlterOnServer() != 0) ++g_rec.results;
    }
    return kIdOk;
  }

 private:
  CTarnActionHandOver h_;
};

// Runs against the real alerter. Add() builds the tree item and the test sends its commands;
// Stored() asks the alerter what arrived, independently of the item's own fields.
class EventActions : public alertadmin::AlerterAdmin {
 protected:
  void SetUp() override {
    alertadmin::AlerterAdmin::SetUp();
    g_rec = Recorded{};
    // All kinds get the same editor, so a STANDARD and a FORWARD action both end up in g_rec.
    for (const char* kind : kTarnEditorKinds)
      TarnRegisterActionEditor(CTarnEditorFor::kEventAction, kind,
                               [] { return std::make_unique<RecordingEditor>(); });
    // The handler the actions of these tests belong to; Stored() lists the actions under this same
    // name.
    CommandOk(std::string("create eventhandler ") + kMask + "." + kEvent);
  }
  int Kind() const override { return kTarnAlertEventActionTreeKind; }

  // Settings the alerter accepts for a STANDARD action. The braces belong to the data and the
  // command adds its own pair, giving data={{OBJECT=QORT.ADMIN}}. A test that needs another run
  // state sets it on its copy.
  static CTarnActionSettings Standard() {
    CTarnActionSettings s;
    s.type = "STANDARD";
    s.data = "{OBJECT=QORT.ADMIN}";
    s.format = "@EVENT_TEXT@";
    s.timeDelay = s.repeatInterval = "0";
    s.timeDelayUnit = s.repeatIntervalUnit = "Seconds";
    s.retryInterval = "1";
    s.retryIntervalUnit = "Minutes";
    s.retryCount = 9;
    return s;
  }
  // Puts an action into the tree without sending anything; CreateOnServer is left to the test. The
  // list owns the item, so the returned pointer ends with it, for instance after a confirmed
  // delete.
  CTarnAlertEventAction* Add(testkit::Session& user, const std::string& sequence, const CTarnActionSettings& s,
                             int major = 2, int minor = 0, int release = 8, int useTemplate = 0,
                             const std::string& templateName = "") {
    CTarnAlertEventAction::Key k{kMask, kEvent, sequence, useTemplate, templateName};
    auto a = std::make_unique<CTarnAlertEventAction>(
        std::string(kMask) + "." + kEvent + "." + sequence, kTarnAlertEventActionBitmapA,
        kTarnAlertEventActionBitmapB, kTarnAlertEventActionMenu, user.get(), 1000, 20000, &wrapper_, nullptr, "qort",
        "alerter", k, s,
        wrapper_.GetBitmapIndex(kTarnAlertEventActionTreeKind, TarnAlertEventActionBitmapPair(s.runWhen)));
    a->SetVersion(major, minor, release, 0);
    // Taken before the move, which leaves the unique_ptr empty.
    CTarnAlertEventAction* raw = a.get();
    host_.roots.AddItem(std::move(a), 1, 0);
    return raw;
  }
  // Sends a new list command at each call, so the result reflects the commands sent up to then.
  // The key is the sequence as stored, where "007" and "7" would be different entries.
  std::map<std::string, Row> Stored() {
    std::map<std::string, Row> out;
    for (const Row& r : Rows(std::string("list eventactions for ") + kMask + "." + kEvent, kActionColumns))
      out[r.at("Seq")] = r;
    return out;
  }
  // The first box's text, added to a failed assertion so that the server's reason appears in the
  // test output.
  static std::string First(const testkit::UiRecorder& ui) { return ui.boxes.empty() ? "" : ui.boxes[0].text; }
};

// Follows one key through create, alter, unload and delete; a command that dropped the leading
// zeros would address another action.
TEST_F(EventActions, TheSequenceSevenIsKeyedAs007InEveryCommand) {
  CTarnAlertEventAction* a = Add(console_, "007", Standard());
  std::string text;
  ASSERT_TRUE(a->CommandText(true, &text));
  // rfind with position 0 looks at the start alone, so this tests a prefix and leaves the rest of
  // the command open.
  EXPECT_EQ(text.rfind("create eventaction QORT.*.EV1.007;type=STANDARD;data={{OBJECT=QORT.ADMIN}};", 0), 0u) << text;
  testkit::UiRecorder ui;
  ASSERT_EQ(a->CreateOnServer(), 1) << First(ui);
  EXPECT_EQ(Stored().count("007"), 1u);
  a->SetFormat("changed @EVENT_TEXT@");
  ASSERT_EQ(a->AlterOnServer(), 1) << First(ui);
  EXPECT_EQ(Stored()["007"].at("Format"), "changed @EVENT_TEXT@");
  const std::string unload = Unload("ALERTER/EVENTACTIONS");
  EXPECT_NE(unload.find("/ACTIONS/007,"), std::string::npos) << unload;
  testkit::DialogDriver driver(ui);
  // The answer is queued before the command runs, because OnCommand does not return until the box
  // is closed.
  driver.Box("OK to delete QORT.*.EV1.007?", kIdYes);
  // The confirmed delete also takes the item out of the tree and frees it, so the pointer must not
  // be used after this call.
  EXPECT_EQ(a->OnCommand(kTarnCmdDelete), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ItemsFreed());
  EXPECT_EQ(Stored().count("007"), 0u);
}

// Version 1.9.9 sends no run state, so 1 is stored as 0; from 2.0.0 on it arrives as 1. The
// invalid 3 stops the command at 2.0.8, but passes at 1.5.0, where it is not part of the command.
TEST_F(EventActions, TheRunStateIsSentFromVersionTwoOnlyAndAnInvalidOneStopsTheCommand) {
  const struct {
    const char* seq;
    int major, minor, release, runWhen;
    int created;
    const char* storedRunWhen;
  } cases[] = {{"001", 1, 9, 9, 1, 1, "0"}, {"002", 2, 0, 0, 1, 1, "1"}, {"003", 2, 0, 8, 1, 1, "1"},
               {"004", 2, 0, 8, 3, 0, nullptr}, {"005", 1, 5, 0, 3, 1, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seq);
    CTarnActionSettings s = Standard();
    s.runWhen = c.runWhen;
    CTarnAlertEventAction* a = Add(console_, c.seq, s, c.major, c.minor, c.release);
    testkit::UiRecorder ui;
    EXPECT_EQ(a->CreateOnServer(), c.created) << First(ui);
    // A null expectation marks the case that must be stopped in the console: one box, and no
    // action stored under that sequence.
    if (c.storedRunWhen == nullptr) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, "Error building 'Create EventAction' command ... invalid condition state!");
      EXPECT_EQ(Stored().count(c.seq), 0u);
    } else {
      EXPECT_EQ(Stored()[c.seq].at("RunWhen"), c.storedRunWhen);
    }
  }
}

// The create command leaves out the action's own type, data and timing and writes the template's
// name in upper case: tmpl1 becomes TMPL1. Altering the same action spells the settings out.
TEST_F(EventActions, ACreateByTemplateNamesItAloneAndAlterSendsEverything) {
  CommandOk("create actiondef TMPL1;type=STANDARD;data={{OBJECT=QORT.ADMIN}};format={from template};");
  CTarnAlertEventAction* a = Add(console_, "010", Standard(), 2, 0, 8, 1, "tmpl1");
  std::string text;
  ASSERT_TRUE(a->CommandText(true, &text));
  EXPECT_EQ(text, "create eventaction QORT.*.EV1.010;template=TMPL1;");
  testkit::UiRecorder ui;
  ASSERT_EQ(a->CreateOnServer(), 1) << First(ui);
  Row r = Stored()["010"];
  EXPECT_EQ(r.at("UseTemplate"), "1");
  EXPECT_EQ(r.at("Action"), "TMPL1");
  // Only the text is built here; nothing is sent, so the stored action still refers to its
  // template.
  ASSERT_TRUE(a->CommandText(false, &text));
  EXPECT_EQ(text.rfind("alter eventaction QORT.*.EV1.010;type=STANDARD;data={", 0), 0u) << text;
  // Value and unit are joined by a blank: "0" and "Seconds" give "0 Seconds".
  EXPECT_NE(text.find(";timedelay=0 Seconds;"), std::string::npos) << text;
}

TEST_F(EventActions, AnEmptyDelayGoesAsALoneBlankAndANonZeroStatusShowsTheReason) {
  CTarnActionSettings s = Standard();
  // With value and unit both empty, only the blank that joins them is left, giving ";timedelay=
  // ;". The alerter accepts this.
  s.timeDelay = s.timeDelayUnit = "";
  CTarnAlertEventAction* a = Add(console_, "020", s);
  std::string text;
  ASSERT_TRUE(a->CommandText(true, &text));
  EXPECT_NE(text.find(";timedelay= ;repeatinterval="), std::string::npos) << text;
  testkit::UiRecorder ui;
  ASSERT_EQ(a->CreateOnServer(), 1) << First(ui);
  EXPECT_EQ(Stored().count("020"), 1u);
  // The second create with the same key is refused, which provides the failure whose box is
  // checked next.
  EXPECT_EQ(a->CreateOnServer(), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string head = "Error creating Event / Action on server\n";
  EXPECT_EQ(ui.boxes[0].text.rfind(head, 0), 0u) << ui.boxes[0].text;
  // The reason after the heading is the alerter's own wording, so the test asks only that there is
  // one.
  EXPECT_GT(ui.boxes[0].text.size(), head.size());
}

// The missing name is noticed before a command is sent, and each of the three calls shows its own
// box with the same text.
TEST_F(EventActions, AnActionWithoutANameSendsNothing) {
  CTarnAlertEventAction a;
  testkit::UiRecorder ui;
  EXPECT_EQ(a.CreateOnServer(), 0);
  EXPECT_EQ(a.AlterOnServer(), 0);
  EXPECT_EQ(a.DeleteOnServer(), 0);
  ASSERT_EQ(ui.boxes.size(), 3u);
  for (const auto& b : ui.boxes) EXPECT_EQ(b.text, "Object Mask / Event / Sequence must be specified");
}

TEST_F(EventActions, TheConfigUserCreatesAndTheUserWithoutCapabilityGetsTheReason) {
  CTarnAlertEventAction* byConfig = Add(config_, "030", Standard());
  CTarnAlertEventAction* byNone = Add(none_, "040", Standard());
  // Both creates share this recorder: the single box expected below must come from the user
  // without the capability.
  testkit::UiRecorder ui;
  EXPECT_EQ(byConfig->CreateOnServer(), 1) << First(ui);
  EXPECT_EQ(byNone->CreateOnServer(), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string head = "Error creating Event / Action on server\n";
  EXPECT_EQ(ui.boxes[0].text.rfind(head, 0), 0u) << ui.boxes[0].text;
  EXPECT_GT(ui.boxes[0].text.size(), head.size());
  const auto stored = Stored();
  EXPECT_EQ(stored.count("030"), 1u);
  EXPECT_EQ(stored.count("040"), 0u);
}

// The hand-over of Insert (from a type, from a template) and Edit, against the recording
// editor: one case each, all checked the same way.
TEST_F(EventActions, InsertAndEditHandOverAsTheTablesSay) {
  // The timing and retry values differ from those of Standard(), so a value found in the hand-over
  // can be traced to this template and not to the parent action.
  CommandOk("create actiondef OFF1;type=FORWARD;data={{QOR=QORX}};format={f1};timedelay=5 Minutes;"
            "repeatinterval=2 Hours;repeatcount=3;retryinterval=4 Seconds;retrycount=6;repeatondups=true;"
            "RunWhen=NEVER;Include={};Exclude={};");
  CTarnActionSettings own = Standard();
  // The parent is disabled. Edit must hand that over, whereas an insert from a type must start
  // enabled.
  own.runWhen = 1;
  CTarnAlertEventAction* parent = Add(console_, "005", own);
  testkit::UiRecorder ui;
  ASSERT_EQ(parent->CreateOnServer(), 1) << First(ui);
  {
    // The steps are queued first and played while OnCommand runs the dialog. The suggestion is
    // "10", so two backspaces empty the field before the 7 is typed.
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewActionDialogId)
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kIdcNewActionSequence), "10"); })
        .Press(kIdcNewActionFromType)
        .Choose(kIdcNewActionTypes, "FORWARD")
        .Key(kIdcNewActionSequence, Qt::Key_Backspace)
        .Key(kIdcNewActionSequence, Qt::Key_Backspace)
        .Type(kIdcNewActionSequence, "7")
        .Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  {
    // The first insert added 007 beside 005, so the suggestion is 10 again. It is accepted
    // unchanged and handed over as 010.
    testkit::DialogDriver driver(ui);
    // Neither button chosen: the template shown is the choice.
    driver.Dialog(kTarnNewActionDialogId)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.ItemText(kIdcNewActionListLabel), "Templates:");
          EXPECT_TRUE(d.Item(kIdcNewActionTemplates)->isVisible());
          EXPECT_FALSE(d.Item(kIdcNewActionTypes)->isVisible());
        })
        .Choose(kIdcNewActionTemplates, "OFF1")
        .Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // Set after the two inserts, which do not use it; only the edit branch of the recording editor
  // reads it.
  g_rec.newFormat = "edited";
  EXPECT_EQ(parent->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  // Must stop the test on failure, since the checks below index the three entries.
  ASSERT_EQ(g_rec.handed.size(), 3u);

  const CTarnActionHandOver& byType = g_rec.handed[0];
  EXPECT_EQ(byType.command, kTarnCmdInsert);
  // The typed 7 is padded to three digits before the editor sees it.
  EXPECT_EQ(byType.sequence, "007");
  EXPECT_EQ(byType.settings.type, "FORWARD");
  EXPECT_EQ(byType.useTemplate, 0);
  // An insert from a type carries no timing, yet its retry settings are filled in: 1 Minutes and 9
  // tries.
  EXPECT_EQ(byType.settings.retryInterval, "1");
  EXPECT_EQ(byType.settings.retryIntervalUnit, "Minutes");
  EXPECT_EQ(byType.settings.retryCount, 9);
  EXPECT_FALSE(byType.timing);
  EXPECT_EQ(byType.disable, 0);
  EXPECT_EQ(g_rec.typesHanded[0], "FORWARD");

  const CTarnActionHandOver& byTemplate = g_rec.handed[1];
  EXPECT_EQ(byTemplate.sequence, "010");
  EXPECT_EQ(byTemplate.useTemplate, 1);
  EXPECT_EQ(byTemplate.templateName, "OFF1");
  EXPECT_EQ(byTemplate.settings.type, "FORWARD");
  EXPECT_EQ(byTemplate.settings.format, "f1");
  // The template's "5 Minutes" arrives split into value and unit, as do the repeat and retry
  // intervals.
  EXPECT_EQ(byTemplate.settings.timeDelay, "5");
  EXPECT_EQ(byTemplate.settings.timeDelayUnit, "Minutes");
  EXPECT_EQ(byTemplate.settings.repeatInterval, "2");
  EXPECT_EQ(byTemplate.settings.repeatIntervalUnit, "Hours");
  EXPECT_EQ(byTemplate.settings.repeatCount, 3);
  EXPECT_EQ(byTemplate.settings.retryInterval, "4");
  EXPECT_EQ(byTemplate.settings.retryIntervalUnit, "Seconds");
  EXPECT_EQ(byTemplate.settings.retryCount, 6);
  EXPECT_EQ(byTemplate.settings.repeatOnDups, 1);
  // NEVER in the template is run state 1, and that in turn sets the disable mark checked below.
  EXPECT_EQ(byTemplate.settings.runWhen, 1);
  EXPECT_TRUE(byTemplate.timing);
  EXPECT_EQ(byTemplate.disable, 1);
  EXPECT_EQ(g_rec.typesHanded[1], "FORWARD");

  const CTarnActionHandOver& edit = g_rec.handed[2];
  EXPECT_EQ(edit.command, kTarnCmdEditProperties);
  EXPECT_EQ(edit.sequence, "005");
  EXPECT_EQ(edit.disable, 1);
  // Edit hands over the tree item itself, not a copy, so the editor's change reaches the parent.
  EXPECT_EQ(edit.eventAction, parent);
  EXPECT_EQ(g_rec.typesHanded[2], "STANDARD");

  // Two creates and one alter.
  EXPECT_EQ(g_rec.results, 3);
  const auto stored = Stored();
  EXPECT_EQ(stored.count("007"), 1u);
  EXPECT_EQ(stored.count("010"), 1u);
  EXPECT_EQ(stored.at("010").at("UseTemplate"), "1");
  EXPECT_EQ(stored.at("005").at("Format"), "edited");
}

// The suggestion is the next multiple of ten above the highest sibling: 025 leads to 30, and 030
// to 40. After 990 that would be 1000, which does not fit three digits, so 999 is offered.
TEST_F(EventActions, TheSuggestedSequenceFollowsTheSiblingsAndATakenValueIsRefused) {
  const struct {
    std::vector<std::string> siblings;
    const char* suggested;
  } cases[] = {{{}, "10"}, {{"005", "010", "025"}, "30"}, {{"005", "010", "025", "030"}, "40"}, {{"990"}, "999"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    // Declared before the dialog that gets its address, so it is destroyed after it. The items
    // exist only in this list and are not created on the alerter.
    CTarnCTreeItemList siblings;
    for (const std::string& seq : c.siblings) {
      CTarnAlertEventAction::Key k{kMask, kEvent, seq, 0, ""};
      siblings.AddItem(std::make_unique<CTarnAlertEventAction>(
                           "S" + seq, 0, 0, kTarnAlertEventActionMenu, console_.get(), 1000, 20000,
                           static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "qort", "alerter", k, Standard(), 0),
                       0, 0);
    }
    CTarnNewActionDlg dlg;
    dlg.SetContext(console_.get(), 1000, 20000, "QORT", "ALERTER", &siblings);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewActionDialogId)
        .Do([&](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kIdcNewActionSequence), c.suggested); })
        .End(kIdCancel);
    EXPECT_EQ(dlg.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  }
  // 10 against 010, by value.
  CTarnCTreeItemList siblings;
  CTarnAlertEventAction::Key k{kMask, kEvent, "010", 0, ""};
  siblings.AddItem(std::make_unique<CTarnAlertEventAction>("S010", 0, 0, kTarnAlertEventActionMenu, console_.get(),
                                                           1000, 20000, static_cast<vzk::tctree::TcTree*>(nullptr),
                                                           nullptr, "qort", "alerter", k, Standard(), 0),
                   0, 0);
  CTarnNewActionDlg dlg;
  dlg.SetContext(console_.get(), 1000, 20000, "QORT", "ALERTER", &siblings);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // OK is pressed once with the template choice and once with the type choice. Both times the
  // taken sequence is refused and the dialog stays open, until it is cancelled.
  driver.Dialog(kTarnNewActionDialogId)
      .Key(kIdcNewActionSequence, Qt::Key_Backspace)
      .Key(kIdcNewActionSequence, Qt::Key_Backspace)
      .Type(kIdcNewActionSequence, "10")
      .Press(kIdOk)
      .Press(kIdcNewActionFromType)
      .Press(kIdOk)
      .End(kIdCancel);
  // One box for each of the two OK presses.
  driver.Box(kTextNewActionSequenceTaken, kIdOk);
  driver.Box(kTextNewActionSequenceTaken, kIdOk);
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  // After a cancel the dialog reports neither a template nor a type.
  EXPECT_EQ(dlg.GetTemplate(), nullptr);
  EXPECT_EQ(dlg.GetActionType(), nullptr);
}

// The kind is looked up with regard to case, so "standard" does not find the editor registered for
// "STANDARD". The command still counts as handled and returns 1.
TEST_F(EventActions, ALowerCaseStoredKindOpensNoEditor) {
  CTarnActionSettings lower = Standard();
  lower.type = "standard";
  CTarnAlertEventAction* a = Add(console_, "050", lower);
  testkit::UiRecorder ui;
  EXPECT_EQ(a->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(g_rec.handed.empty());
}

// The alerter reads a template when an action made from it runs: a change of the template's
// message after the action was created reaches the alert.
TEST_F(EventActions, AnActionByTemplateRunsWithTheTemplateAsItIsThen) {
  // The watcher is a logged-in user of its own, so that the action has a session to deliver its
  // alert to.
  ASSERT_TRUE(testkit::CreateUser(srv_.admin, "watcher", "Watch-Pw1", "user"));
  testkit::Session watcher;
  ASSERT_TRUE(watcher.Login(srv_.server, "watcher", "Watch-Pw1"));
  auto record = actiontest::New<TACTSTANDARD>();
  actiontest::Set(record->objectName, "QORT.WATCHER");
  actiontest::Set(record->format, "before @EVENT_TEXT@");
  CTarnActionSettings s;
  s.type = "STANDARD";
  // Turns the record into the data and format texts that the template's settings hold.
  ASSERT_EQ(FormatActionData("STANDARD", nullptr, record.get(), &s.data, &s.format), 0);
  s.retryInterval = "1";
  s.retryIntervalUnit = "Minutes";
  s.retryCount = 9;
  auto def = std::make_unique<CTarnAlertActionDef>("TOWATCH", kTarnAlertDefBitmapA, kTarnAlertDefBitmapB,
                                                   kTarnAlertDefMenu, console_.get(), 1000, 20000,
                                                   static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "qort",
                                                   "alerter", s, 0);
  def->SetVersion(2, 0, 8, 0);
  testkit::UiRecorder ui;
  ASSERT_EQ(def->CreateOnServer(), 1) << First(ui);
  // The settings from Standard() address QORT.ADMIN, but a create by template does not send them,
  // so the alert goes where the template says.
  CTarnAlertEventAction* a = Add(console_, "001", Standard(), 2, 0, 8, 1, "towatch");
  ASSERT_EQ(a->CreateOnServer(), 1) << First(ui);
  // Changed only now that the action exists. The data text stays the same, so the new format is
  // all the template needs.
  actiontest::Set(record->format, "after @EVENT_TEXT@");
  std::string data, format;
  ASSERT_EQ(FormatActionData("STANDARD", nullptr, record.get(), &data, &format), 0);
  def->SetFormat(format);
  ASSERT_EQ(def->AlterOnServer(), 1) << First(ui);

  // The event has a head of 32 bytes with four text offsets from byte 16 on, followed by the
  // texts. QORT.DB1 starts at 32 and takes 9 bytes with its NUL, EV1 starts at 41, and "the event"
  // at 45.
  std::string d(32, '\0');
  tsl::Store32(d.data(), 0, 2);
  tsl::Store32(d.data(), 4, static_cast<int32_t>(std::time(nullptr)));
  const std::string texts[] = {"QORT.DB1", kEvent, "", "the event"};
  for (size_t i = 0; i < 4; ++i) {
    // An empty text adds no bytes and keeps the offset 0 that the zero-filled head already holds.
    if (texts[i].empty()) continue;
    // The current size is where the next text will start, so the offset has to be stored before
    // the text is appended.
    tsl::Store32(d.data(), 16 + 4 * i, static_cast<int32_t>(d.size()));
    d += texts[i];
    d.push_back('\0');
  }
  srv_.admin.Send(TMSG_TYPE_EVENT, alerter_, d, TMSG_CMDID{1, 4242});
  std::string message;
  const bool seen = testkit::Eventually([&] {
    const testkit::Reply r = watcher.Next(200);
    // Other messages to the watcher, or none within the wait, lead to another try.
    if (r.type != TMSG_TYPE_ALERT) return false;
    const int32_t at = testkit::Word(r.data, 20);
    // An offset of zero or below means no text, and one past the end would read outside the
    // message.
    if (at <= 0 || static_cast<size_t>(at) >= r.data.size()) return false;
    // The length is limited to the bytes left, so a text without its closing NUL cannot run past
    // the buffer.
    message.assign(r.data.data() + at, strnlen(r.data.data() + at, r.data.size() - static_cast<size_t>(at)));
    return true;
  }, 60000);
  ASSERT_TRUE(seen) << srv_.Log();
  // "before the event" would mean that the action had kept the template as it was at its creation.
  EXPECT_EQ(message, "after the event");
}

TEST_F(EventActions, BothLoadsOfNewActionShowTheirFailureThenTheDialogsText) {
  CTarnAlertEventAction* a = Add(console_, "001", Standard());
  // Both loads have to wait out this timeout while the alerter is stopped.
  a->SetTimeout(alertadmin::kStoppedWaitMs);
  StopAlerter();
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // Two boxes per load: the failure itself, then the dialog's own text. The empty entries are the
  // failures, whose beginnings are checked below.
  for (const char* text : {"", kTextTemplatesNotLoaded, "", kTextTypesNotLoaded}) driver.Box(text, kIdOk);
  // The dialog opens in spite of the failed loads. OK without a template brings one more box and
  // leaves it open to be cancelled.
  driver.Dialog(kTarnNewActionDialogId).Press(kIdOk).End(kIdCancel);
  driver.Box(kTextNewActionTemplateMissing, kIdOk);
  EXPECT_EQ(a->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  // Comes before the assertions that can leave the test, so a failure there does not leave the
  // alerter stopped.
  ResumeAlerter();
  // Four boxes from the two loads and one from pressing OK.
  ASSERT_EQ(ui.boxes.size(), 5u);
  EXPECT_EQ(ui.boxes[0].text.rfind("Error listing action definitions!\nTimeout encountered", 0), 0u) << ui.boxes[0].text;
  EXPECT_EQ(ui.boxes[2].text.rfind("Error listing action types!\nTimeout encountered", 0), 0u) << ui.boxes[2].text;
  EXPECT_TRUE(g_rec.handed.empty());
}

}  // namespace
