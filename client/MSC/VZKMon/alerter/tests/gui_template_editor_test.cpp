// The Tivoli and OpenView template editors on the frame, against the real server and
// alerter: a new template through the New Template dialog, edits that send nothing, a failed
// alter, the Condition page against what the alerter stores, the version gate, the window
// list's handlers and the kinds' own cases.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "editor_fixture.h"
#include "vzkmon/new_template_dlg.h"
#include "vzkmon/open_view_template_dlg.h"
#include "vzkmon/time_window_dlg.h"
#include "vzkmon/tivoli_template_dlg.h"

namespace {

using editortest::CurrentTab;
using editortest::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdNo;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

// Dialog 956's ids.
constexpr int kName = 9754, kTab = 9755, kConfig = 9757, kClass = 9759, kSlots = 9761, kFatal = 9763,
              kMessage = 9770, kDelay = 9772, kDelayUnit = 9773, kRepeatUnit = 9777, kRetry = 9782,
              kRetryUnit = 9783, kRetryCount = 9785, kHelp = 9789;
// Dialog 954's.
constexpr int kOvName = 9784, kOvCritical = 9787, kOvMessage = 9791;

// Returns the offset of the first checked button from the first id, or -1 if none is checked. The
// ids of the group must be consecutive: with kFatal at 9763, a result of 3 means that button 9766
// is on.
int CheckedRadio(vzk::ui::Dialog& d, int first, int count) {
  for (int i = 0; i < count; ++i)
    if (d.IsButtonChecked(first + i) != 0) return i;
  return -1;
}

// Inserts one window through the Include / Exclude Times dialog.
void InsertWindow(testkit::DialogDriver& driver, int include, const char* sd, const char* st, const char* ed,
                  const char* et) {
  // This only queues the script. The dialog itself opens when an Insert press of the editor's
  // script is played, so the windows must be queued in the order of those presses.
  driver.Dialog(kTimeWindowDialogId)
      .Check(include != 0 ? kIdcTimeInclude : kIdcTimeExclude, 1)
      .Type(kIdcStartDay, sd)
      .Type(kIdcStartTime, st)
      .Type(kIdcEndDay, ed)
      .Type(kIdcEndTime, et)
      .Press(kIdOk);
}

class TemplateEditor : public editortest::TemplateEditors {};

TEST_F(TemplateEditor, ANewTivoliTemplateOpensWithTheDefaultsAndIsCreatedAlways) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "TIVOLI").Press(kIdOk);
  driver.Dialog(kTivoliTemplateDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Tivoli Template");
        EXPECT_EQ(d.ItemText(kName), "");
        EXPECT_TRUE(d.Item(kName)->isEnabled());
        // Focus arrives through the event loop some time after the dialog is shown, so the check
        // waits up to five seconds instead of looking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.Item(kName)->hasFocus(); }, 5000));
        EXPECT_EQ(d.ItemText(kConfig), "tecad_kestr.conf");
        EXPECT_EQ(d.ItemText(kClass), "EVENT");
        EXPECT_EQ(d.ItemText(kSlots), "hostname=@EVENT_OBJECT@");
        EXPECT_EQ(d.ItemText(kMessage), "@EVENT_TEXT@");
        EXPECT_EQ(CheckedRadio(d, kFatal, 6), 3);
        EXPECT_EQ(d.ItemText(kRetry), "1");
        EXPECT_EQ(d.ItemAs<QComboBox>(kRetryUnit)->currentText().toStdString(), "Minutes");
        EXPECT_EQ(d.ItemText(kRetryCount), "9");
        EXPECT_EQ(d.ItemText(kDelay), "");
        // With no delay stored the unit has no selection at all, rather than the first unit of the
        // list.
        EXPECT_EQ(d.ItemAs<QComboBox>(kDelayUnit)->currentIndex(), -1);
        EXPECT_EQ(d.IsButtonChecked(kIdcDisableAction), 0);
        // All three types on and no windows is the state that means always. It is stored as
        // RunWhen 0 with empty Include and Exclude texts, as checked below.
        for (int id : {kIdcCondStandard, kIdcCondSet, kIdcCondReset}) EXPECT_EQ(d.IsButtonChecked(id), 1) << id;
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcCondWindows)->count(), 0);
      })
      .Type(kName, "tiv1")
      .Press(kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  const Row r = StoredDefs()["TIV1"];
  EXPECT_EQ(r.at("Type"), "TIVOLI");
  EXPECT_EQ(r.at("Data"), editortest::kTivoliDefault);
  EXPECT_EQ(r.at("Format"), "");
  EXPECT_EQ(r.at("RunWhen"), "0");
  EXPECT_EQ(r.at("Include"), "");
  EXPECT_EQ(r.at("Exclude"), "");
  EXPECT_EQ(r.at("RetryCount"), "9");
  // The new item must be in the console's list without a reload. Its node text holds the name, the
  // type and a blank last column, separated by tabs.
  CTarnCTreeItem* made = host_.roots.FindByName("TIV1");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->NodeText(), "TIV1\tTIVOLI\t ");
}

TEST_F(TemplateEditor, ANewOpenViewTemplateSendsNormalAndTheEventText) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "OPENVIEW").Press(kIdOk);
  driver.Dialog(kOpenViewTemplateDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Open View Template");
        EXPECT_EQ(d.ItemText(kOvMessage), "@EVENT_TEXT@");
        // The last of the three buttons is the default of a new template. The others stand for
        // critical at 0 and warning at 1.
        EXPECT_EQ(CheckedRadio(d, kOvCritical, 3), 2);
      })
      .Type(kOvName, "ov1")
      .Press(kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  EXPECT_EQ(StoredDefs()["OV1"].at("Data"), editortest::kOpenViewDefault);
}

// Stopped, the alerter would make any command fail with a message: none comes.
TEST_F(TemplateEditor, AnEditWithoutChangeSendsNothingAndIncludeInOtherCaseIsNoChange) {
  // The texts come from the same bridge that the Condition page uses, so the editor can read them
  // back, and the only difference from its own writing is the case changed below.
  int runWhen = 0;
  std::string include, exclude;
  ASSERT_TRUE(editortest::BridgeTexts("-S-R", {{1, "Monday", "08:00", "Friday", "17:00"}}, &runWhen, &include,
                                      &exclude));
  CTarnActionSettings s = Tivoli();
  s.runWhen = runWhen;
  s.include = include;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char may have.
  for (char& c : s.include) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Guards the test itself: if lower-casing changed nothing, the comparison without regard to case
  // would not be exercised.
  ASSERT_NE(s.include, include);
  s.exclude = exclude;
  s.timeDelay = "5";
  s.timeDelayUnit = "Minutes";
  CTarnAlertActionDef* d = AddDef("KEEP", s);
  testkit::UiRecorder ui;
  ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
  testkit::DialogDriver driver(ui);
  // The alerter is stopped from inside the open editor and not earlier, because opening the editor
  // still needs an answer from it. From then on, anything sent at OK would bring up a box that the
  // test does not expect.
  driver.Dialog(kTivoliTemplateDlgId)
      .Do([](vzk::ui::Dialog& dlg) {
        EXPECT_FALSE(dlg.Item(kName)->isEnabled());
        EXPECT_EQ(dlg.ItemText(kName), "KEEP");
        EXPECT_EQ(dlg.ItemAs<QListWidget>(kIdcCondWindows)->count(), 1);
        // The four places of -S-R stand for Disable, Standard, Set and Reset, so Set is the one
        // type left out.
        EXPECT_EQ(dlg.IsButtonChecked(kIdcCondSet), 0);
      })
      .Do([this](vzk::ui::Dialog&) { StopAlerter(); })
      .Press(kIdOk);
  d->SetTimeout(alertadmin::kStoppedWaitMs);
  EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  // The item keeps its lower-case text: an OK without a change must not replace it with the
  // editor's own spelling either.
  EXPECT_EQ(d->GetInclude(), s.include);
}

TEST_F(TemplateEditor, AFailedAlterRestoresTheFourteenValuesInTheirCase) {
  int runWhen = 0;
  std::string include, exclude;
  ASSERT_TRUE(editortest::BridgeTexts("-ST-", {}, &runWhen, &include, &exclude));
  CTarnActionSettings s = Tivoli();
  s.runWhen = runWhen;
  // The include text is stored in lower case so that a restore from the editor's newly written
  // text, instead of the saved one, would be noticed.
  for (char c : include) s.include += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  s.timeDelay = "3";
  s.timeDelayUnit = "Hours";
  s.repeatInterval = "2";
  s.repeatIntervalUnit = "Days";
  s.repeatCount = 4;
  s.repeatOnDups = 1;
  CTarnAlertActionDef* d = AddDef("FAIL", s);
  testkit::UiRecorder ui;
  ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
  // This is a copy taken before the edit. The settings read afterwards are a reference to the
  // item's own, so a reference here would compare the item with itself.
  const CTarnActionSettings before = d->Settings();
  testkit::DialogDriver driver(ui);
  // One value is changed on each of the three tabs, so the restore has to reach the data, the
  // repeat settings and the conditions.
  driver.Dialog(kTivoliTemplateDlgId)
      .Type(kClass, "OTHER")
      .Choose(kTab, "Delay / Repeat / Retry")
      .Choose(kRepeatUnit, "Hours")
      .Choose(kTab, "Condition")
      .Check(kIdcCondReset, 1)
      .Do([this](vzk::ui::Dialog&) { StopAlerter(); })
      .Press(kIdOk);
  driver.Box("", kIdOk);
  // Shortens the wait for the answer that a stopped alerter will not give. The command still
  // returns 1, so the failure shows only in the box.
  d->SetTimeout(alertadmin::kStoppedWaitMs);
  EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text.rfind("Error", 0), 0u) << ui.boxes[0].text;
  const CTarnActionSettings& after = d->Settings();
  EXPECT_EQ(after.data, before.data);
  EXPECT_EQ(after.repeatIntervalUnit, "Days");
  EXPECT_EQ(after.include, before.include);
  EXPECT_EQ(after.runWhen, before.runWhen);
  EXPECT_EQ(after.repeatCount, 4);
  EXPECT_EQ(after.repeatOnDups, 1);
  EXPECT_EQ(after.timeDelay, "3");
}

// Each row of the table from the Condition page to the run state, as the alerter keeps it.
TEST_F(TemplateEditor, TheConditionPageReachesTheAlerterAsTheBridgeWritesIt) {
  // Disable gives run state 1 whatever else is checked. All three types without a window give 0.
  // Any smaller set of types gives 2, and so does a window even with all three types on, as the
  // WIN row shows.
  const struct {
    const char* name;
    const char* checks;  // DSTR
    std::vector<editortest::Window> windows;
    int runWhen;
  } cases[] = {
      {"ALLDIS", "DSTR", {}, 1},
      {"DISONLY", "D---", {}, 1},
      {"ALL", "-STR", {}, 0},
      {"STDONLY", "-S--", {}, 2},
      {"WIN", "-STR", {{1, "Monday", "08:00", "Friday", "17:00"}}, 2},
      {"WINEXC", "-ST-", {{1, "Monday", "08:00", "Friday", "17:00"}, {0, "Saturday", "00:00", "Sunday", "23:00"}}, 2},
  };
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at -1, a state that no row expects, so a bridge call that left it unset would fail
    // the next comparison.
    int runWhen = -1;
    std::string include, exclude;
    ASSERT_TRUE(editortest::BridgeTexts(c.checks, c.windows, &runWhen, &include, &exclude));
    // The bridge is held against the table first, and the alerter's stored texts are then held
    // against the bridge, so a failure tells which side differs.
    EXPECT_EQ(runWhen, c.runWhen);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "TIVOLI").Press(kIdOk);
    // The step is kept in a variable because the number of Insert presses depends on the row.
    auto step = driver.Dialog(kTivoliTemplateDlgId);
    step.Type(kName, c.name).Check(kIdcDisableAction, c.checks[0] == 'D' ? 1 : 0).Choose(kTab, "Condition");
    step.Check(kIdcCondStandard, c.checks[1] == 'S').Check(kIdcCondSet, c.checks[2] == 'T');
    step.Check(kIdcCondReset, c.checks[3] == 'R');
    for (size_t i = 0; i < c.windows.size(); ++i) step.Press(kIdcCondInsert);
    step.Press(kIdOk);
    // The Insert presses open their dialogs in turn, before OK.
    for (const auto& w : c.windows) InsertWindow(driver, w.include, w.sd, w.st, w.ed, w.et);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    const Row r = StoredDefs()[c.name];
    EXPECT_EQ(r.at("RunWhen"), std::to_string(c.runWhen));
    EXPECT_EQ(r.at("Include"), include);
    EXPECT_EQ(r.at("Exclude"), exclude);
  }
  // A disabled template opens again with Disable checked and no type.
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTivoliTemplateDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.IsButtonChecked(kIdcDisableAction), 1);
        for (int id : {kIdcCondStandard, kIdcCondSet, kIdcCondReset}) EXPECT_EQ(d.IsButtonChecked(id), 0) << id;
      })
      .End(kIdCancel);
  // The item exists in the console alone. That is enough here, since the editor is opened and
  // cancelled without saving.
  CTarnActionSettings dis = Tivoli();
  dis.runWhen = 1;
  EXPECT_EQ(AddDef("DISONLY2", dis)->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(TemplateEditor, NoTypeAndNoDisableStopsOnTheConditionTabAndAThirtiethWindowCannotBeFormatted) {
  std::vector<editortest::Window> windows;
  static const char* const kTimes[] = {"00:00", "01:00", "02:00", "03:00", "04:00", "05:00", "06:00", "07:00",
                                       "08:00", "09:00", "10:00", "11:00", "12:00", "13:00", "14:00"};
  // Gives 29 windows with different starts: 0 to 14 are Monday 00:00 to 14:00, and 15 to 28 are
  // Tuesday 00:00 to 13:00. That is the largest number this test expects to be formatted.
  for (int i = 0; i < 29; ++i) windows.push_back({1, i < 15 ? "Monday" : "Tuesday", kTimes[i % 15], "Friday", "23:30"});
  int runWhen = 0;
  std::string include, exclude;
  ASSERT_TRUE(editortest::BridgeTexts("-STR", windows, &runWhen, &include, &exclude));
  CTarnActionSettings s = Tivoli();
  s.runWhen = runWhen;
  s.include = include;
  CTarnAlertActionDef* d = AddDef("MANY", s);  // opened from the console's copy alone
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // The first OK fails for want of a condition type. With Standard checked again and a thirtieth
  // window inserted, the second OK fails because the windows no longer fit. The refused window
  // stays in the list, which then counts 30.
  driver.Dialog(kTivoliTemplateDlgId)
      .Choose(kTab, "Condition")
      .Do([](vzk::ui::Dialog& dlg) { EXPECT_EQ(dlg.ItemAs<QListWidget>(kIdcCondWindows)->count(), 29); })
      .Check(kIdcCondStandard, 0)
      .Check(kIdcCondSet, 0)
      .Check(kIdcCondReset, 0)
      .Press(kIdOk)
      .Do([](vzk::ui::Dialog& dlg) { EXPECT_EQ(CurrentTab(dlg, kTab), 2); })
      .Check(kIdcCondStandard, 1)
      .Press(kIdcCondInsert)
      .Press(kIdOk)
      .Do([](vzk::ui::Dialog& dlg) { EXPECT_EQ(dlg.ItemAs<QListWidget>(kIdcCondWindows)->count(), 30); })
      .End(kIdCancel);
  // Boxes and dialogs share one queue in the order in which they appear: the missing type, the
  // window dialog opened by Insert, then the format refusal.
  driver.Box(kTextConditionTypes, kIdOk);
  driver.Dialog(kTimeWindowDialogId)
      .Type(kIdcStartDay, "Sunday")
      .Type(kIdcStartTime, "01:00")
      .Type(kIdcEndDay, "Sunday")
      .Type(kIdcEndTime, "02:00")
      .Press(kIdOk);
  driver.Box(kTextConditionFormat, kIdOk);
  EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(TemplateEditor, TheConditionControlsNeedVersionTwo) {
  // The major number decides: 1.9.9 is too old in spite of its high minor and release, while 2.0.0
  // is enough.
  const struct {
    int major, minor, release, build;
    bool enabled;
  } cases[] = {{1, 9, 9, 0, false}, {2, 0, 0, 41, true}, {2, 0, 8, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.release));
    // The release differs in each row, which gives the parents the names P9, P0 and P8.
    CTarnAlertActionDef* parent = AddDef("P" + std::to_string(c.release), Tivoli());
    parent->SetVersion(c.major, c.minor, c.release, c.build);
    // The dialog is run directly rather than through the parent's command. It takes the parent's
    // version and settings from the hand-over, so SetVersion and HandOver must both come before
    // DoModal.
    CTarnTivoliTemplateDlg dlg;
    dlg.HandOver(NewTemplateHandOver(parent, "TIVOLI"));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTivoliTemplateDlgId)
        .Do([&](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.Item(kIdcDisableAction)->isEnabled(), c.enabled);
          // The message takes 127 typed characters.
          auto* e = d.ItemAs<QPlainTextEdit>(kMessage);
          e->setFocus();
          // The default text is selected so that the typing replaces it. Of the 130 characters
          // typed, 127 are kept.
          e->selectAll();
          QTest::keyClicks(e, QString(130, QChar('t')));
          EXPECT_EQ(d.ItemText(kMessage), std::string(127, 't'));
        })
        .Choose(kTab, "Condition")
        .Do([&](vzk::ui::Dialog& d) {
          for (int id : {kIdcCondTypesGroup, kIdcCondStandard, kIdcCondSet, kIdcCondReset, kIdcCondTimesGroup,
                         kIdcCondNote, kIdcCondWindows, kIdcCondInsert, kIdcCondEdit, kIdcCondDelete}) {
            // The version must not hide the controls: they are visible for each version and only
            // their enabled state differs.
            EXPECT_TRUE(d.Item(id)->isVisible()) << id;
            EXPECT_EQ(d.Item(id)->isEnabled(), c.enabled) << id;
          }
          EXPECT_FALSE(d.Item(kConfig)->isVisible());
        })
        .End(kIdCancel);
    EXPECT_EQ(dlg.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
}

TEST_F(TemplateEditor, TheWindowListAsksBeforeDeleteAndTheLastDeleteFocusesInsert) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  CTarnTivoliTemplateDlg dlg;
  dlg.HandOver(NewTemplateHandOver(parent, "TIVOLI"));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // Edit and Delete are pressed first on an empty list, where each must answer with its box. Then
  // one window is inserted, edited, double-clicked, kept by a No and removed by a Yes.
  driver.Dialog(kTivoliTemplateDlgId)
      .Choose(kTab, "Condition")
      .Press(kIdcCondEdit)
      .Press(kIdcCondDelete)
      .Press(kIdcCondInsert)
      .Do([](vzk::ui::Dialog& d) {
        auto* list = d.ItemAs<QListWidget>(kIdcCondWindows);
        ASSERT_EQ(list->count(), 1);
        // Each line starts with its kind and a tab, so the prefix shows whether the edit that
        // follows turned Include into Exclude.
        EXPECT_EQ(list->item(0)->text().toStdString().rfind("+Include\t", 0), 0u);
        EXPECT_TRUE(d.Item(kIdcCondEdit)->isEnabled());
      })
      .Press(kIdcCondEdit)
      .Do([](vzk::ui::Dialog& d) {
        auto* list = d.ItemAs<QListWidget>(kIdcCondWindows);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text().toStdString().rfind("-Exclude\t", 0), 0u);
        // A double click edits as Edit does; its dialog is cancelled.
        // The view takes a double click on the item its press chose.
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(list->count(), 1);
        // The dialog opened by the double click was cancelled, so the line must still read as the
        // edit left it.
        EXPECT_EQ(list->item(0)->text().toStdString().rfind("-Exclude\t", 0), 0u);
      })
      .Press(kIdcCondDelete)
      .Press(kIdcCondDelete)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemAs<QListWidget>(kIdcCondWindows)->count(), 0);
        EXPECT_FALSE(d.Item(kIdcCondEdit)->isEnabled());
        // With the list empty there is nothing left to edit or delete. The focus cannot stay on a
        // disabled Delete button, so Insert takes it.
        EXPECT_FALSE(d.Item(kIdcCondDelete)->isEnabled());
        // The dialog's focus child: the window itself need not be active again after the boxes.
        EXPECT_EQ(d.focusWidget(), d.Item(kIdcCondInsert));
      })
      .Press(kHelp)
      .End(kIdCancel);
  driver.Box(kTextTimeNotSelectedEdit, kIdOk);
  driver.Box(kTextTimeNotSelectedDelete, kIdOk);
  driver.Dialog(kTimeWindowDialogId)
      .Type(kIdcStartDay, "Monday")
      .Type(kIdcStartTime, "08:00")
      .Type(kIdcEndDay, "Monday")
      .Type(kIdcEndTime, "17:00")
      .Press(kIdOk);
  driver.Dialog(kTimeWindowDialogId)
      .Do([](vzk::ui::Dialog& d) {
        // Edit must open with the values of the selected window and not with those of a new one.
        EXPECT_EQ(d.IsButtonChecked(kIdcTimeInclude), 1);
        EXPECT_EQ(d.ItemAs<QComboBox>(kIdcStartDay)->currentText().toStdString(), "Monday");
      })
      .Check(kIdcTimeExclude, 1)
      .Press(kIdOk);
  driver.Dialog(kTimeWindowDialogId)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.IsButtonChecked(kIdcTimeExclude), 1); })
      .End(kIdCancel);
  // Both questions name the window as it is now, Exclude, though it was inserted as Include. The
  // day appears once because the window starts and ends on Monday.
  driver.Box("OK to delete?\nExclude Monday 08:00 to 17:00", kIdNo);
  driver.Box("OK to delete?\nExclude Monday 08:00 to 17:00", kIdYes);
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  // Two boxes say that no window is selected and two ask about the delete, so index 3 is the
  // second question. The assertion guards that index.
  ASSERT_GE(ui.boxes.size(), 4u);
  EXPECT_EQ(ui.boxes[3].caption, kTextConfirmDelete);
  ASSERT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(ui.help[0].file, "vzkmon.hlp");
  EXPECT_EQ(ui.help[0].keyword, "Alerter Template Tivoli");
}

// The stored severity word and event type, in any case; a word that is none of them.
TEST_F(TemplateEditor, StoredSeveritiesAndEventTypesOpenAsTheirButtons) {
  // Severity words are matched in any case. A word outside the list, or none at all, selects
  // button 3 and gives a warning.
  const struct {
    const char* data;
    int severity;
    bool warned;
  } tivoli[] = {
      {"{CONFIGFILE=a;CLASS=b;SEVERITY=harmless;MSG={m};SLOTS={s}}", 4, false},
      {"{CONFIGFILE=a;CLASS=b;SEVERITY=Fatal;MSG={m};SLOTS={s}}", 0, false},
      {"{CONFIGFILE=a;CLASS=b;SEVERITY=SEVERE;MSG={m};SLOTS={s}}", 3, true},
      {"{CONFIGFILE=a;CLASS=b;MSG={m};SLOTS={s}}", 3, true},
  };
  for (const auto& c : tivoli) {
    SCOPED_TRACE(c.data);
    // The list grows with each item, so its count makes a different name in each round.
    CTarnAlertActionDef* d = AddDef("T" + std::to_string(host_.roots.GetCount()), Tivoli(c.data));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    // The warning comes while the values are loaded, before the dialog can be worked with, so it
    // is queued ahead of the dialog.
    if (c.warned) driver.Box(kTextTivoliSeverity, kIdOk);
    driver.Dialog(kTivoliTemplateDlgId)
        .Do([&](vzk::ui::Dialog& dlg) {
          EXPECT_EQ(CheckedRadio(dlg, kFatal, 6), c.severity);
          EXPECT_EQ(dlg.ItemText(kConfig), "a");
          EXPECT_EQ(dlg.ItemText(kMessage), "m");
        })
        .End(kIdCancel);
    EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // OpenView treats the two odd cases differently and gives no box for either: a missing type
  // opens as button 0, an unknown word as button 2.
  const struct {
    const char* data;
    int type;
  } openView[] = {{"{TYPE=CrItIcAl;MSG={m}}", 0}, {"{MSG={m}}", 0}, {"{TYPE=Warning;MSG={m}}", 1}, {"{TYPE=odd;MSG={m}}", 2}};
  for (const auto& c : openView) {
    SCOPED_TRACE(c.data);
    CTarnAlertActionDef* d = AddDef("O" + std::to_string(host_.roots.GetCount()), OpenView(c.data));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kOpenViewTemplateDlgId)
        .Do([&](vzk::ui::Dialog& dlg) { EXPECT_EQ(CheckedRadio(dlg, kOvCritical, 3), c.type); })
        .End(kIdCancel);
    EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
}

TEST_F(TemplateEditor, TheKindsChecksSelectTheGeneralTabAndLongStoredMessagesAreKeptOrRefused) {
  // 255 characters is far over the 127 that can be typed, so it shows whether the editor cuts a
  // stored text when it loads or saves it.
  const std::string message255(255, 'm');
  CTarnAlertActionDef* t =
      AddDef("LONGT", Tivoli("{CONFIGFILE=a;CLASS=b;SEVERITY=MINOR;MSG={" + message255 + "};SLOTS={s}}"));
  testkit::UiRecorder ui;
  ASSERT_EQ(t->CreateOnServer(), 1) << First(ui);
  {
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTivoliTemplateDlgId)
        .Do([&](vzk::ui::Dialog& d) {
          // The limit applies to typing alone: the stored text is loaded whole, and the one
          // further character typed at its end is refused with a beep.
          EXPECT_EQ(d.ItemText(kMessage), message255);
          // Typing stops at 127 characters; the stored text stays whole.
          auto* e = d.ItemAs<QPlainTextEdit>(kMessage);
          e->setFocus();
          e->moveCursor(QTextCursor::End);
          QTest::keyClicks(e, "x");
          EXPECT_EQ(d.ItemText(kMessage), message255);
        })
        .Type(kClass, "")
        .Choose(kTab, "Condition")
        .Press(kIdOk)
        .Do([](vzk::ui::Dialog& d) {
          // OK was pressed on the Condition tab while the faulty field is on General, so the
          // editor has to switch back for the user to see it.
          EXPECT_EQ(CurrentTab(d, kTab), 0);
          EXPECT_TRUE(d.Item(kClass)->isVisible());
        })
        .Type(kClass, "NEWCLASS")
        .Press(kIdOk);
    driver.Box(kTextTivoliClass, kIdOk);
    EXPECT_EQ(t->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_FALSE(ui.beeps.empty());
  // Only the class has changed. The message is still whole, although it is longer than the field
  // would let anyone type.
  EXPECT_EQ(StoredDefs()["LONGT"].at("Data"),
            "{CONFIGFILE=a;CLASS=NEWCLASS;SEVERITY=MINOR;MSG={" + message255 + "};SLOTS={s}}");
  // 128 is one more than the OpenView message may have. Unlike the Tivoli editor, this one loads
  // such a text but refuses it at OK and puts the focus on the field.
  const std::string message128(128, 'o');
  CTarnAlertActionDef* o = AddDef("LONGO", OpenView("{TYPE=warning;MSG={" + message128 + "}}"));
  testkit::DialogDriver driver(ui);
  driver.Dialog(kOpenViewTemplateDlgId)
      .Do([&](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kOvMessage), message128); })
      .Press(kIdOk)
      .Do([](vzk::ui::Dialog& d) { EXPECT_TRUE(QTest::qWaitFor([&] { return d.Item(kOvMessage)->hasFocus(); }, 5000)); })
      .End(kIdCancel);
  driver.Box("Enter at most 127 characters.", kIdOk);
  EXPECT_EQ(o->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

// A value that would not read back into its field is refused with the field's name.
TEST_F(TemplateEditor, TextsThatWouldNotReadBackAreRefusedByField) {
  // The rule follows from how the data is written. CLASS and CONFIGFILE stand there without
  // braces, so a separator would end the value early. SLOTS and MSG are written inside braces and
  // may hold separators as long as braces and quotes pair up.
  const struct {
    int id;
    const char* value;
    const char* message;
  } cases[] = {
      {kClass, "EV;ENT", "Class must not hold any of ; , { } \""},
      {kConfig, "a,b", "Config File must not hold any of ; , { } \""},
      {kSlots, "x=}y", "Slots must have its braces balanced and its double quotes paired"},
      {kMessage, "say \"hi", "Message must have its braces balanced and its double quotes paired"},
  };
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RefusedNewTemplate(parent, {"TIVOLI", kTivoliTemplateDlgId, kName, kTab},
                       [&](testkit::DialogStep& s) { s.Type(c.id, c.value); }, c.message);
  }
  EXPECT_EQ(StoredDefs().count("BAD"), 0u);
}

TEST_F(TemplateEditor, AnAlterThatDisablesShowsTheDisabledBitmapAndNoTypeStillOpensTheEditor) {
  CTarnAlertActionDef* d = AddDef("BMP", Tivoli());
  testkit::UiRecorder ui;
  ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
  ASSERT_NE(d->GetNode(), nullptr);
  const int disabledLook = wrapper_.GetBitmapIndex(kTarnAlertDefTreeKind, 1);
  // Makes sure that the node does not have the disabled look already, or the comparison after the
  // alter would prove nothing.
  ASSERT_NE(vzk::tctree::TcTree::BitmapSetOf(d->GetNode()), disabledLook);
  {
    testkit::DialogDriver driver(ui);
    // The check box is saved as run state 1, and the node must change its bitmap at once, without
    // the list being loaded again.
    driver.Dialog(kTivoliTemplateDlgId).Check(kIdcDisableAction, 1).Press(kIdOk);
    EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  EXPECT_EQ(StoredDefs()["BMP"].at("RunWhen"), "1");
  EXPECT_EQ(vzk::tctree::TcTree::BitmapSetOf(d->GetNode()), disabledLook);
  // Without its type (the alerter does not answer) the load says so and the editor still
  // opens, its type's values empty, as with an older alerter's type list.
  StopAlerter();
  d->SetTimeout(alertadmin::kStoppedWaitMs);
  testkit::DialogDriver driver(ui);
  // The failed load of the type reports first and the editor opens afterwards, so the box is
  // queued before the dialog. It takes a second driver, as the first one has finished its script.
  driver.Box("", kIdOk);
  driver.Dialog(kTivoliTemplateDlgId).Press(kIdCancel);
  EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

// A kind that is not the editor's, in another case too, is refused at start-up and at OK.
TEST_F(TemplateEditor, AnotherKindIsRefusedAtStartAndAtOk) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  // A new template and an edit take the same check. They differ in the hand-over, where the
  // definition being edited is set for the edit command and null for the insert.
  for (uint32_t command : {kTarnCmdInsert, kTarnCmdEditProperties}) {
    SCOPED_TRACE(command);
    CTarnTivoliTemplateDlg dlg;
    CTarnActionHandOver h;
    h.command = command;
    h.templateName = "OTHER";
    h.settings = Tivoli();
    // The word differs from the editor's kind in case alone and is refused all the same, so the
    // comparison is exact.
    h.settings.type = "tivoli";
    h.parentDef = parent;
    h.actionDef = command == kTarnCmdEditProperties ? parent : nullptr;
    dlg.HandOver(h);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Box(kTextTivoliType, kIdOk);
    // The fields are filled in so that no check for an empty one stops OK first. The type is then
    // refused a second time and the dialog stays open until it is cancelled.
    driver.Dialog(kTivoliTemplateDlgId)
        .Type(kConfig, "a")
        .Type(kClass, "b")
        .Type(kSlots, "c")
        .Check(kFatal, 1)
        .Type(kMessage, "m")
        .Press(kIdOk)
        .End(kIdCancel);
    driver.Box(kTextTivoliType, kIdOk);
    EXPECT_EQ(dlg.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
}

// A kind whose data comes out longer than the alerter keeps.
class OverlongFields : public CTarnTivoliFields {
 public:
  // Replaces the data with 1100 characters and two braces, 1102 in all, whatever the fields hold.
  // Returning 0 reports success, so the length check of the frame is the one that has to act.
  int Format(const TACTEXTERNAL&, std::string* data, std::string* format, std::string*) const override {
    *data = "{" + std::string(1100, 'x') + "}";
    format->clear();
    return 0;
  }
  // Says that the text reads back, since otherwise the frame could refuse it for that reason
  // before it came to the length.
  bool ReadsBack(const std::string&, const std::string&, const TACTEXTERNAL&) const override { return true; }
  // This is the name that the message puts after the word shorten.
  std::string LongFields() const override { return "Message"; }
};

class LongTemplateDlg : public CTarnActionEditorFrame {
 public:
  // The dialog keeps the Tivoli layout and control ids, so the usual script works on it, while the
  // frame takes ownership of the replaced fields.
  LongTemplateDlg() : CTarnActionEditorFrame(CTarnTivoliTemplateDlg::Descriptor(), std::make_unique<OverlongFields>()) {}
};

// What the alerter would cut is refused before anything is sent: the data, and conditions
// whose windows name long parameters.
TEST_F(TemplateEditor, TextsTheAlerterWouldCutAreRefused) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  {
    LongTemplateDlg dlg;
    dlg.HandOver(NewTemplateHandOver(parent, "TIVOLI"));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTivoliTemplateDlgId).Type(kName, "LONG").Press(kIdOk).End(kIdCancel);
    driver.Box("The action data would be cut by the alerter (1102 characters, at most 1023): shorten Message.", kIdOk);
    EXPECT_EQ(dlg.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
  // Each reference is 42 characters long. Two of them in a window make 84, so ten windows hold 840
  // characters in references alone, and days, times and field names take the text past 1023. The
  // windows hold pointers into this string, so it must outlive them.
  const std::string ref = "@" + std::string(40, 'P') + "@";
  std::vector<editortest::Window> windows;
  for (int i = 0; i < 10; ++i) windows.push_back({1, ref.c_str(), ref.c_str(), "Friday", "23:00"});
  int runWhen = 0;
  std::string include, exclude;
  ASSERT_TRUE(editortest::BridgeTexts("-STR", windows, &runWhen, &include, &exclude));
  // The bridge itself does format the long text, so the refusal below comes from the check against
  // the alerter's limit. If the text ever became shorter, this assertion would show that the test
  // had lost its point.
  ASSERT_GT(include.size(), 1023u);
  CTarnActionSettings s = Tivoli();
  s.runWhen = runWhen;
  s.include = include;
  CTarnAlertActionDef* d = AddDef("REFS", s);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // Nothing is changed before OK, and still the conditions are refused: they are checked before
  // the editor could decide that there is nothing to send.
  driver.Dialog(kTivoliTemplateDlgId).Press(kIdOk).End(kIdCancel);
  driver.Box(kTextConditionFormat, kIdOk);
  EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
