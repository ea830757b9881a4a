// The Forward, System Log and Standard editors on the frame, as templates and as event
// actions, against the real server and alerter: their defaults from the connected QOR and the
// session's login, the UDP gate, what stored texts open as and are written back as, the
// kinds' checks and the destinations that would not read back, and a user without
// capability.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "editor_fixture.h"
#include "vzkmon/forward_action_dlg.h"
#include "vzkmon/forward_template_dlg.h"
#include "vzkmon/logged_in_qor.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/new_template_dlg.h"
#include "vzkmon/standard_action_dlg.h"
#include "vzkmon/standard_template_dlg.h"
#include "vzkmon/system_log_action_dlg.h"
#include "vzkmon/system_log_template_dlg.h"

namespace {

using editortest::CurrentTab;
using editortest::Definition;
using editortest::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// Template dialogs 930, 951, 929.
constexpr int kFwName = 9343, kFwTab = 9344, kFwTarget = 9346, kFwUdp = kForwardTemplateUdp;
// kLogError is the first of three consecutive radio ids, in the order ERROR, WARNING, INFO.
// CheckedRadio relies on their being adjacent, so INFO is offset 2, id 9789.
constexpr int kLogName = 9784, kLogTab = 9785, kLogError = 9787, kLogMessage = 9791;
constexpr int kStdName = 9293, kStdTab = 9294, kStdTo = 9296, kStdMessage = 9298;
// Action dialogs 927, 950, 926.
constexpr int kFwaTarget = 9324, kFwaUdp = kForwardActionUdp;
// The action dialog repeats the template's radio order: 9761 is ERROR and 9763 is INFO.
constexpr int kLogaError = 9761, kLogaMessage = 9765;
constexpr int kStdaTo = 9272, kStdaMessage = 9274;

// The refused characters are ones that delimit the stored text, as in {OBJECTNAME=x;USEUDP=0}: a
// target holding one could not be read back as the same single field. The tests compare this
// wording with the box the editor shows, so the two must change together.
constexpr const char* kBadForward = "Forward to must not hold a line break or any of ; , { } \"";
constexpr const char* kBadStandard = "Deliver to must not hold a line break or any of ; , { } \"";

// Walks count consecutive control ids from first and returns the offset of the first checked one,
// not its id. With first 9787 and 9789 checked the result is 2.
int CheckedRadio(vzk::ui::Dialog& d, int first, int count) {
  for (int i = 0; i < count; ++i)
    if (d.IsButtonChecked(first + i) != 0) return i;
  // No radio checked gives -1, which matches none of the expected offsets, so an unset group fails
  // the test.
  return -1;
}


// The connected QOR's name as the console's connect leaves it.
class QorName {
 public:
  // The name is a global that the new-item dialogs read for their defaults, so the object must
  // exist before the dialog opens and live until it has closed.
  explicit QorName(const std::string& name) { LoggedInQorName() = name; }
  // Clears the name and does not restore an earlier one, so two of these must not be nested.
  // Within a loop, each pass starts from an empty name.
  ~QorName() { LoggedInQorName().clear(); }
};

// Adds to the template fixture the round trip that several tests share: open a stored template,
// act on its fields, press OK and expect no message box.
class Templates : public editortest::TemplateEditors {
 protected:
  // Opens the stored template name in its editor, runs what, and presses OK.
  void EditAndOk(CTarnAlertActionDef* d, int dialog, const std::function<void(testkit::DialogStep&)>& what) {
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    auto step = driver.Dialog(dialog);
    // what only adds steps here, since no dialog is open yet. A callback given to Do runs later,
    // inside OnCommand, so whatever it refers to must still be alive then.
    what(step);
    step.Press(kIdOk);
    // OnCommand runs the modal editor and returns after it has closed, which is why the whole
    // script, including the OK, has to be laid down first.
    EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
    // Catches an editor that never opened or closed early: steps left over would otherwise go
    // unnoticed, and the checks inside them would not have run.
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  }
};

// Each case gives the connected QOR, the type to choose, the checks on the untouched editor, and
// the Data and Format the server must hold after OK. Only the name is typed, so what is stored
// comes from the defaults. With no QOR name the Forward target is just ".alerter", and it is
// stored like that.
TEST_F(Templates, NewTemplatesTakeTheConnectedQorAndTheSessionsLogin) {
  const struct {
    const char* qor;
    const char* type;
    int dialog, nameId;
    std::function<void(vzk::ui::Dialog&)> shows;
    const char* data;
    const char* format;
  } cases[] = {
      {"EAST1", "FORWARD", kForwardTemplateDlgId, kFwName,
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.windowTitle().toStdString(), "Forward Template");
         EXPECT_EQ(d.ItemText(kFwTarget), "EAST1.alerter");
         EXPECT_EQ(d.IsButtonChecked(kFwUdp), 0);
         EXPECT_TRUE(d.Item(kFwUdp)->isEnabled());
       },
       "{OBJECTNAME=EAST1.alerter;USEUDP=0}", ""},
      {"", "FORWARD", kForwardTemplateDlgId, kFwName,
       [](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kFwTarget), ".alerter"); }, "{OBJECTNAME=.alerter;USEUDP=0}",
       ""},
      {"EAST1", "SYSTEMLOG", kSystemLogTemplateDlgId, kLogName,
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.windowTitle().toStdString(), "System Log Template");
         // Offset 2 is INFO, which matches the TYPE=INFO stored below.
         EXPECT_EQ(CheckedRadio(d, kLogError, 3), 2);
         EXPECT_EQ(d.ItemText(kLogMessage), "@EVENT_TEXT@");
       },
       "{TYPE=INFO;MSG={@EVENT_TEXT@}}", ""},
      {"EAST1", "STANDARD", kStandardTemplateDlgId, kStdName,
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.windowTitle().toStdString(), "Standard Template");
         // The Standard default joins the QOR name with the login of the session, whereas Forward
         // joins it with the fixed word alerter.
         EXPECT_EQ(d.ItemText(kStdTo), "EAST1.ADMIN");
         EXPECT_EQ(d.ItemText(kStdMessage), "@EVENT_TEXT@");
       },
       "OBJECTNAME=EAST1.ADMIN", "@EVENT_TEXT@"},
  };
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " at '" + c.qor + "'");
    const QorName qor(c.qor);
    // NEW1, NEW2 and so on keep the cases apart on the server, where templates of earlier passes
    // are still stored.
    const std::string name = "NEW" + std::to_string(++n);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, c.type).Press(kIdOk);
    // The defaults are checked before the name is typed, so they are seen as the editor set them.
    driver.Dialog(c.dialog).Do(c.shows).Type(c.nameId, name).Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    const Row r = StoredDefs()[name];
    EXPECT_EQ(r.at("Type"), c.type);
    EXPECT_EQ(r.at("Data"), c.data);
    EXPECT_EQ(r.at("Format"), c.format);
  }
}

TEST_F(Templates, AStandardTemplateWithoutASessionHasNoDestination) {
  const QorName qor("EAST1");
  // The null third argument is the session. The QOR name is set all the same, so an empty
  // destination can only come from the missing login.
  CTarnAlertActionDef* parent = AddDef("NOSESS", Definition("STANDARD", "OBJECTNAME=X"), nullptr);
  // The dialog is run directly here and not through the parent's OnCommand, so the command, type
  // and parent have to be set by hand before DoModal.
  CTarnStandardTemplateDlg dlg;
  dlg.SetCommand(kTarnCmdInsert);
  dlg.SetType("STANDARD");
  dlg.SetParentDef(parent);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kStandardTemplateDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kStdTo), "");
        EXPECT_EQ(d.ItemText(kStdMessage), "@EVENT_TEXT@");
      })
      .End(kIdCancel);
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

// Stored texts in other forms open as their fields, and OK writes them in the editor's form:
// an edit without change still alters them.
TEST_F(Templates, StoredTextsOpenAsTheirFieldsAndAreWrittenBackInTheEditorsForm) {
  // Three characters over the 127 that a destination field takes. Forward and Standard cut such a
  // text on opening, and OK then stores the cut text, so the last three characters are lost
  // without a message.
  const std::string long130(130, 'w');
  const struct {
    const char* type;
    std::string data, format;
    int dialog;
    std::function<void(vzk::ui::Dialog&)> shows;
    std::string savedData, savedFormat;
  } cases[] = {
      {"FORWARD", "{OBJECTNAME=WEST.ALERTER;USEUDP=1}", "", kForwardTemplateDlgId,
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.ItemText(kFwTarget), "WEST.ALERTER");
         EXPECT_EQ(d.IsButtonChecked(kFwUdp), 1);
       },
       "{OBJECTNAME=WEST.ALERTER;USEUDP=1}", ""},
      {"FORWARD", "{obj=W2.alerter;useudp=7}", "{old}", kForwardTemplateDlgId,
       [](vzk::ui::Dialog& d) {
         // Shows three leniencies at once: the key obj is accepted as a short, lower-case
         // OBJECTNAME, any casing of USEUDP is read, and the value 7 counts as checked. OK writes
         // the full keys and 1, and drops the Format that Forward does not use.
         EXPECT_EQ(d.ItemText(kFwTarget), "W2.alerter");
         EXPECT_EQ(d.IsButtonChecked(kFwUdp), 1);
       },
       "{OBJECTNAME=W2.alerter;USEUDP=1}", ""},
      {"FORWARD", "{OB=W3.alerter;OBJECT=W4.alerter}", "", kForwardTemplateDlgId,
       [](vzk::ui::Dialog& d) {
         // The value of OBJECT is taken and not that of OB. The absent USEUDP opens as unchecked
         // and is written out as 0.
         EXPECT_EQ(d.ItemText(kFwTarget), "W4.alerter");
         EXPECT_EQ(d.IsButtonChecked(kFwUdp), 0);
       },
       "{OBJECTNAME=W4.alerter;USEUDP=0}", ""},
      {"FORWARD", "{OBJECTNAME=" + long130 + "}", "", kForwardTemplateDlgId,
       [](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kFwTarget), std::string(127, 'w')); },
       "{OBJECTNAME=" + std::string(127, 'w') + ";USEUDP=0}", ""},
      {"SYSTEMLOG", "{TYPE=warning;MSG={Disk full}}", "{x}", kSystemLogTemplateDlgId,
       [](vzk::ui::Dialog& d) {
         // TYPE is read in any case, so warning gives offset 1 and is written back as WARNING. The
         // next two cases differ from each other: an unknown type such as DEBUG opens as INFO,
         // while a missing TYPE opens as ERROR.
         EXPECT_EQ(CheckedRadio(d, kLogError, 3), 1);
         EXPECT_EQ(d.ItemText(kLogMessage), "Disk full");
       },
       "{TYPE=WARNING;MSG={Disk full}}", ""},
      {"SYSTEMLOG", "{TYPE=DEBUG;MSG={d}}", "", kSystemLogTemplateDlgId,
       [](vzk::ui::Dialog& d) { EXPECT_EQ(CheckedRadio(d, kLogError, 3), 2); }, "{TYPE=INFO;MSG={d}}", ""},
      {"SYSTEMLOG", "{MSG={m}}", "", kSystemLogTemplateDlgId,
       [](vzk::ui::Dialog& d) { EXPECT_EQ(CheckedRadio(d, kLogError, 3), 0); }, "{TYPE=ERROR;MSG={m}}", ""},
      {"STANDARD", "{OBJ=QOR2.ops}", "{Alert: @EVENT_TEXT@}", kStandardTemplateDlgId,
       [](vzk::ui::Dialog& d) {
         // Braces around Data and Format are taken off on opening and not put back: {OBJ=QOR2.ops}
         // is saved as OBJECTNAME=QOR2.ops. Forward and System Log keep theirs around Data.
         EXPECT_EQ(d.ItemText(kStdTo), "QOR2.ops");
         EXPECT_EQ(d.ItemText(kStdMessage), "Alert: @EVENT_TEXT@");
       },
       "OBJECTNAME=QOR2.ops", "Alert: @EVENT_TEXT@"},
      {"STANDARD", "OBJECTNAME=" + long130, long130, kStandardTemplateDlgId,
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.ItemText(kStdTo), std::string(127, 'w'));
         EXPECT_EQ(d.ItemText(kStdMessage), std::string(127, 'w'));
       },
       "OBJECTNAME=" + std::string(127, 'w'), std::string(127, 'w')},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string name = "ST" + std::to_string(++n);
    CTarnAlertActionDef* d = AddDef(name, Definition(c.type, c.data, c.format));
    testkit::UiRecorder ui;
    // The template has to be on the server before the edit, because OK alters an existing
    // definition.
    ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
    // Nothing is typed, so any difference between data and savedData comes from opening and saving
    // alone.
    EditAndOk(d, c.dialog, [&](testkit::DialogStep& s) { s.Do(c.shows); });
    const Row r = StoredDefs()[name];
    EXPECT_EQ(r.at("Data"), c.savedData);
    EXPECT_EQ(r.at("Format"), c.savedFormat);
  }
}

// UDP came with 2.0.2; below it the check keeps and stores its value.
TEST_F(Templates, TheUdpCheckNeedsTwoZeroTwoAndKeepsItsValueBelow) {
  const struct {
    int major, minor, release;
    // The two controls have separate gates: 2.0.1 already enables the disable check but not UDP.
    // 1.9.9 enables neither, although its minor and release numbers are above those of 2.0.2, so
    // the major number has to count first.
    bool udp, disable;
  } cases[] = {{1, 9, 9, false, false}, {2, 0, 1, false, true}, {2, 0, 2, true, true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.release));
    const std::string name = "UDP" + std::to_string(++n);
    CTarnAlertActionDef* d = AddDef(name, Definition("FORWARD", "{OBJECTNAME=A.alerter;USEUDP=1}"), std::nullopt,
                                    c.major, c.minor, c.release);
    testkit::UiRecorder ui;
    ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
    EditAndOk(d, kForwardTemplateDlgId, [&](testkit::DialogStep& s) {
      s.Do([&](vzk::ui::Dialog& dlg) {
         EXPECT_EQ(dlg.Item(kFwUdp)->isEnabled(), c.udp);
         EXPECT_EQ(dlg.Item(kIdcDisableAction)->isEnabled(), c.disable);
         // Checked in all three cases, also where the control is disabled: the gate stops the user
         // from changing the value but does not hide what is stored.
         EXPECT_EQ(dlg.IsButtonChecked(kFwUdp), 1);
       }).Type(kFwTarget, "B.alerter");
    });
    // The new target proves that the save took place, and USEUDP=1 that a disabled check still
    // writes its value and does not fall back to 0.
    EXPECT_EQ(StoredDefs()[name].at("Data"), "{OBJECTNAME=B.alerter;USEUDP=1}");
  }
}

TEST_F(Templates, TheKindsChecksAndDestinationsThatWouldNotReadBack) {
  const editortest::TemplateDialog forward{"FORWARD", kForwardTemplateDlgId, kFwName, kFwTab},
      systemLog{"SYSTEMLOG", kSystemLogTemplateDlgId, kLogName, kLogTab},
      standard{"STANDARD", kStandardTemplateDlgId, kStdName, kStdTab};
  // fill spoils one part of an otherwise acceptable new template, and message is the refusal
  // expected. The case that empties both Standard fields expects the text about the destination,
  // which fixes the order: destination first, then message.
  const struct {
    editortest::TemplateDialog editor;
    std::function<void(testkit::DialogStep&)> fill;
    const char* message;
  } cases[] = {
      {forward, [](testkit::DialogStep& s) { s.Type(kFwTarget, ""); }, kTextForwardTarget},
      {systemLog, [](testkit::DialogStep& s) { s.Type(kLogMessage, ""); }, kTextSystemLogMessage},
      {standard, [](testkit::DialogStep& s) { s.Type(kStdTo, "").Type(kStdMessage, ""); }, kTextStandardDeliverTo},
      {standard, [](testkit::DialogStep& s) { s.Type(kStdMessage, ""); }, kTextStandardMessage},
      {forward, [](testkit::DialogStep& s) { s.Type(kFwTarget, "a;b"); }, kBadForward},
      {forward,
       [](testkit::DialogStep& s) { s.Do([](vzk::ui::Dialog& d) { d.ItemAs<QLineEdit>(kFwTarget)->setText("a\nb"); }); },
       kBadForward},
      {standard, [](testkit::DialogStep& s) { s.Type(kStdTo, "Q.a,b"); }, kBadStandard},
      {standard, [](testkit::DialogStep& s) { s.Type(kStdTo, "Q.{a"); }, kBadStandard},
      {standard, [](testkit::DialogStep& s) { s.Type(kStdTo, "Q.\"a"); }, kBadStandard},
  };
  const QorName qor("EAST1");
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RefusedNewTemplate(parent, c.editor, c.fill, c.message);
  }
  // Looked up on the server after all the refusals, since a box alone would not prove that nothing
  // was stored.
  EXPECT_EQ(StoredDefs().count("BAD"), 0u);
}

// A stored system-log message over 127 characters opens whole; OK refuses it until shortened.
TEST_F(Templates, ALongStoredSystemLogMessageIsShownWholeAndRefusedAtOk) {
  // Unlike a destination, which is cut to 127 characters on opening, the message keeps all 200, so
  // the user decides what to shorten.
  const std::string message200(200, 'm');
  CTarnAlertActionDef* d = AddDef("LONGLOG", Definition("SYSTEMLOG", "{TYPE=ERROR;MSG={" + message200 + "}}"));
  testkit::UiRecorder ui;
  ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
  testkit::DialogDriver driver(ui);
  driver.Dialog(kSystemLogTemplateDlgId)
      .Do([&](vzk::ui::Dialog& dlg) { EXPECT_EQ(dlg.ItemText(kLogMessage), message200); })
      .Press(kIdOk)
      .Type(kLogMessage, "short")
      .Press(kIdOk);
  // Scripted after the dialog's steps, though it appears between the two OK presses. The editor
  // stays open behind it, which lets the script type the shorter text and press OK again.
  driver.Box("Enter at most 127 characters.", kIdOk);
  EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  // ERROR was not touched and must survive the refused first attempt.
  EXPECT_EQ(StoredDefs()["LONGLOG"].at("Data"), "{TYPE=ERROR;MSG={short}}");
}

// A command carries no line break: a message of two lines is refused by the console's command
// rules, with nothing sent.
TEST_F(Templates, AMessageOfTwoLinesIsRefusedByTheCommandRules) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "SYSTEMLOG").Press(kIdOk);
  driver.Dialog(kSystemLogTemplateDlgId)
      .Type(kLogName, "TWOLINES")
      .Do([](vzk::ui::Dialog& d) { d.ItemAs<QPlainTextEdit>(kLogMessage)->setPlainText("one\ntwo"); })
      .Press(kIdOk);
  // The dialog's own checks let the text through, and the refusal comes from the create step,
  // hence the heading about the server before the reason.
  driver.Box("Error creating Action Definition on server\nThe data is not valid: it holds a control character.",
             kIdOk);
  // The result is 1 although nothing was created, so it cannot be used to tell whether a save
  // succeeded. The script has no step after the box to close the editor: a failed create ends it,
  // while a failed field check keeps it open.
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(StoredDefs().count("TWOLINES"), 0u);
}

TEST_F(Templates, TheUserWithoutCapabilityCannotSaveAndSeesTheAlertersReason) {
  // The parent carries the session of the user without capability, and the insert made from it is
  // refused on that account.
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli(), none_.get());
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "SYSTEMLOG").Press(kIdOk);
  driver.Dialog(kSystemLogTemplateDlgId).Type(kLogName, "NOCAP").Press(kIdOk);
  driver.Box("", kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  // Stops the test here if there is no box, because the lines below read the first one.
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string head = "Error creating Action Definition on server\n";
  // rfind with position 0 can match only at the start, so this is a starts-with test. The reason
  // after the heading is the alerter's own wording, so only its presence is checked.
  EXPECT_EQ(ui.boxes[0].text.rfind(head, 0), 0u) << ui.boxes[0].text;
  EXPECT_GT(ui.boxes[0].text.size(), head.size());
  EXPECT_EQ(StoredDefs().count("NOCAP"), 0u);
}

class Actions : public editortest::ActionEditors {
 protected:
  // Supplies the stored action 001 on which Insert is called. The default version 2.0.8 lies above
  // the 2.0.2 that UDP needs, so new Forward actions open with the check available.
  CTarnAlertEventAction* Parent(int major = 2, int minor = 0, int release = 8) {
    CTarnAlertEventAction* p = AddAction("001", Tivoli(), std::nullopt, 0, "", major, minor, release);
    testkit::UiRecorder ui;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
    // be used in a method that returns a pointer.
    EXPECT_EQ(p->CreateOnServer(), 1) << First(ui);
    return p;
  }
};

// As for templates, but an action has no name to type: it is told apart by the sequence entered in
// the first dialog, and the editor is confirmed just as it opened. Each case needs its own
// sequence because they all go under the same parent.
TEST_F(Actions, NewActionsOpenWithTheirDefaultsAndAreCreatedAsShown) {
  const struct {
    const char* qor;
    const char* type;
    int dialog;
    const char* sequence;
    std::function<void(vzk::ui::Dialog&)> shows;
    const char* data;
    const char* format;
  } cases[] = {
      {"NORTH", "FORWARD", kForwardActionDlgId, "11",
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.windowTitle().toStdString(), "Forward Action");
         EXPECT_EQ(d.ItemText(kFwaTarget), "NORTH.alerter");
         EXPECT_EQ(d.IsButtonChecked(kFwaUdp), 0);
       },
       "{OBJECTNAME=NORTH.alerter;USEUDP=0}", ""},
      {"", "FORWARD", kForwardActionDlgId, "12", [](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kFwaTarget), ".alerter"); },
       "{OBJECTNAME=.alerter;USEUDP=0}", ""},
      {"NORTH", "SYSTEMLOG", kSystemLogActionDlgId, "13",
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.windowTitle().toStdString(), "System Log Action");
         EXPECT_EQ(CheckedRadio(d, kLogaError, 3), 2);
         EXPECT_EQ(d.ItemText(kLogaMessage), "@EVENT_TEXT@");
       },
       "{TYPE=INFO;MSG={@EVENT_TEXT@}}", ""},
      {"QOR1", "STANDARD", kStandardActionDlgId, "14",
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.windowTitle().toStdString(), "Standard Action");
         EXPECT_EQ(d.ItemText(kStdaTo), "QOR1.ADMIN");
         EXPECT_EQ(d.ItemText(kStdaMessage), "@EVENT_TEXT@");
       },
       "OBJECTNAME=QOR1.ADMIN", "@EVENT_TEXT@"},
  };
  CTarnAlertEventAction* parent = Parent();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const QorName qor(c.qor);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewActionDialogId)
        .Press(kIdcNewActionFromType)
        .Choose(kIdcNewActionTypes, c.type)
        .Type(kIdcNewActionSequence, c.sequence)
        .Press(kIdOk);
    driver.Dialog(c.dialog).Do(c.shows).Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    // The sequence is stored with three digits, so 11 is looked up as 011.
    const Row r = StoredActions()[std::string("0") + c.sequence];
    EXPECT_EQ(r.at("Type"), c.type);
    EXPECT_EQ(r.at("Data"), c.data);
    EXPECT_EQ(r.at("Format"), c.format);
  }
}

TEST_F(Actions, StoredActionsOpenAsTheirFieldsAndUnchangedOnesAreRewritten) {
  const struct {
    const char* type;
    const char* data;
    const char* format;
    int dialog;
    std::function<void(vzk::ui::Dialog&)> shows;
    const char* savedData;
    const char* savedFormat;
  } cases[] = {
      {"FORWARD", "{OBJ=N2.alerter;USEUDP=1}", "", kForwardActionDlgId,
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.ItemText(kFwaTarget), "N2.alerter");
         EXPECT_EQ(d.IsButtonChecked(kFwaUdp), 1);
       },
       "{OBJECTNAME=N2.alerter;USEUDP=1}", ""},
      {"SYSTEMLOG", "{TYPE=error;MSG={e}}", "{f}", kSystemLogActionDlgId,
       [](vzk::ui::Dialog& d) { EXPECT_EQ(CheckedRadio(d, kLogaError, 3), 0); }, "{TYPE=ERROR;MSG={e}}", ""},
      {"STANDARD", "{obje=QOR2.ops}", "{Alert: @EVENT_TEXT@}", kStandardActionDlgId,
       [](vzk::ui::Dialog& d) {
         EXPECT_EQ(d.ItemText(kStdaTo), "QOR2.ops");
         EXPECT_EQ(d.ItemText(kStdaMessage), "Alert: @EVENT_TEXT@");
       },
       "OBJECTNAME=QOR2.ops", "Alert: @EVENT_TEXT@"},
  };
  int n = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    // A single leading zero gives three digits only while n has two: the first case makes 11 and
    // so 011. Starting n at 10 is what keeps this true.
    const std::string seq = "0" + std::to_string(++n);
    CTarnActionSettings s = Definition(c.type, c.data, c.format);
    CTarnAlertEventAction* a = AddAction(seq, s);
    testkit::UiRecorder ui;
    ASSERT_EQ(a->CreateOnServer(), 1) << First(ui);
    testkit::DialogDriver driver(ui);
    // OK without an edit must still rewrite the text, for example {OBJ=N2.alerter;USEUDP=1} with
    // the full key OBJECTNAME.
    driver.Dialog(c.dialog).Do(c.shows).Press(kIdOk);
    EXPECT_EQ(a->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    const Row r = StoredActions()[seq];
    EXPECT_EQ(r.at("Data"), c.savedData);
    EXPECT_EQ(r.at("Format"), c.savedFormat);
  }
}

TEST_F(Actions, TheUdpGateReadsTheParentActionsVersionAndStandardHasNoUdp) {
  const struct {
    int major, minor, release;
    bool udp, disable;
  } cases[] = {{1, 5, 0, false, false}, {2, 0, 1, false, true}, {2, 0, 2, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.release);
    // The version under test is given to the action itself. All cases can use sequence 050, as
    // none of them is created on the server and each editor is cancelled.
    CTarnAlertEventAction* a = AddAction("050", Definition("FORWARD", "{OBJECTNAME=A.alerter;USEUDP=1}"), std::nullopt,
                                         0, "", c.major, c.minor, c.release);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kForwardActionDlgId)
        .Do([&](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.Item(kFwaUdp)->isEnabled(), c.udp);
          EXPECT_EQ(d.Item(kIdcDisableAction)->isEnabled(), c.disable);
          EXPECT_EQ(d.IsButtonChecked(kFwaUdp), 1);
        })
        .End(kIdCancel);
    // Cancel also gives 1, the same result as a completed edit.
    EXPECT_EQ(a->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  CTarnAlertEventAction* s = AddAction("060", Definition("STANDARD", "OBJECTNAME=Q.x", "m"));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kStandardActionDlgId)
      .Do([](vzk::ui::Dialog& d) {
        // Item gives null for an id the dialog does not have. Both the action's and the template's
        // UDP ids are tried, so the control is shown to be absent and not merely disabled.
        EXPECT_EQ(d.Item(kFwaUdp), nullptr);
        EXPECT_EQ(d.Item(kForwardTemplateUdp), nullptr);
      })
      .End(kIdCancel);
  EXPECT_EQ(s->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(Actions, TheUserWithoutCapabilityCannotSaveAndSeesTheAlertersReason) {
  const CTarnActionSettings s = Definition("SYSTEMLOG", "{TYPE=INFO;MSG={kept}}");
  // Two tree items stand for the same stored action 070. This one, with the fixture's usual
  // session, creates it, so that the later failure is about the other user's rights and not about
  // a missing action.
  CTarnAlertEventAction* mine = AddAction("070", s);
  testkit::UiRecorder ui;
  ASSERT_EQ(mine->CreateOnServer(), 1) << First(ui);
  CTarnAlertEventAction* theirs = AddAction("070", s, none_.get());
  testkit::DialogDriver driver(ui);
  driver.Dialog(kSystemLogActionDlgId).Type(kLogaMessage, "changed").Press(kIdOk);
  driver.Box("", kIdOk);
  EXPECT_EQ(theirs->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string head = "Error altering Event / Action on server\n";
  EXPECT_EQ(ui.boxes[0].text.rfind(head, 0), 0u) << ui.boxes[0].text;
  EXPECT_GT(ui.boxes[0].text.size(), head.size());
  // Read back from the server to show that the refused change to "changed" left the stored message
  // as it was.
  EXPECT_EQ(StoredActions()["070"].at("Data"), "{TYPE=INFO;MSG={kept}}");
}

}  // namespace
