// List replies no real alerter gives, against the fake QOR of the testkit, as the New Action
// and New Template dialogs and LoadActionType read them: a definition list of an older
// alerter (no RunWhen, Include, Exclude), one without a needed column, type lists without
// "Minimized", and type names that differ from a kind only in case.
#include <gtest/gtest.h>

#include <QComboBox>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/action_editor.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/new_template_dlg.h"

namespace {

using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// Each offset is the sum of the widths before it: ActionType fills 0 to 31, Interface 32 to 35,
// and CmdLine starts at 36. Minimized stands last, so a test can leave it off with end() - 1 and
// no other column moves.
const std::vector<Col> kTypeCols = {
    {"ActionType", 11, 32, 0}, {"Interface", 3, 4, 32},  {"CmdLine", 11, 32, 36}, {"InPath", 11, 16, 68},
    {"OutPath", 11, 16, 84},   {"InTempl", 11, 16, 100}, {"OutTempl", 11, 16, 116}, {"IPC", 3, 4, 132},
    {"PipeName", 11, 16, 136}, {"Timeout", 3, 4, 152},   {"Multiple", 3, 4, 156}, {"Minimized", 3, 4, 160}};
// The ten columns every alerter lists for its definitions.
const std::vector<Col> kOldDefCols = {
    {"Action", 11, 32, 0},      {"Type", 11, 32, 32},      {"Data", 11, 64, 64},       {"Format", 11, 32, 128},
    {"TimeDelay", 11, 16, 160}, {"RepeatInt", 11, 16, 176}, {"RepeatCount", 3, 4, 192}, {"RetryInt", 11, 16, 196},
    {"RetryCount", 3, 4, 212},  {"RepeatFlag", 3, 4, 216}};

// Makes one listing block with a row for each name. A row has twelve values whatever cols holds,
// so a shortened cols may only lose columns at its end, or values and columns no longer pair up.
Block Types(const std::vector<Col>& cols, const std::vector<const char*>& names) {
  Block b{1, cols, {}};
  // The values follow kTypeCols: the name, Interface 1, five empty texts from CmdLine to OutTempl,
  // IPC 0, an empty PipeName, then zeros for Timeout, Multiple and Minimized.
  for (const char* n : names) b.rows.push_back({n, 1, "", "", "", "", "", 0, "", 0, 0, 0});
  return b;
}

// The two vectors run in parallel: entry i of both comes from the same hand-over. The type's name
// is kept as a text of its own because the hand-over holds the type only by pointer, which need
// not be good once the editor has closed.
struct Handed {
  std::vector<CTarnActionHandOver> handed;
  std::vector<std::string> types;
};
// Global because the editors are made by lambdas without captures and a test never sees the
// Recorder that was used. SetUp empties it, so the counts start at zero in each test.
Handed g_handed;

class Recorder : public CTarnActionEditor {
 public:
  // Stands in for a real editor and only records what it is given. A missing type is recorded as
  // an empty name, which is how the tests below tell that no type went with the settings.
  void HandOver(const CTarnActionHandOver& h) override {
    g_handed.handed.push_back(h);
    g_handed.types.push_back(h.actionType != nullptr ? h.actionType->NamePtr() : "");
  }
  // Returns at once as if the user had pressed OK, so Edit and InsertNew run on to their end and
  // the driver needs no step for an editor dialog.
  int DoModal() override { return kIdOk; }
};

class ListsWire : public ::testing::Test {
 protected:
  // Starts the fake server and logs in, then puts a Recorder in place of the editors. A failed
  // ASSERT leaves SetUp early: the test body is then skipped, but TearDown still runs.
  void SetUp() override {
    char tmpl[] = "/tmp/action_lists_wire_XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
    // array and not a string literal.
    dir_ = mkdtemp(tmpl);
    answers_ = dir_ + "/qor.answers";
    std::ofstream(answers_) << "";
    // The server gets the path of a file that is still empty. The tests add their replies after
    // this start, through Answer.
    ASSERT_TRUE(qor_.Start(testkit::TestProgram("fake_qor"), {"--name", "QORF", "--id", "7", "--object", "QORF=7.0.0",
                                                              "--object", "QORF.ALERTER=7.50.0", "--answers", answers_}));
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0);
    g_handed = Handed{};
    // Each kind is registered for both uses, since the tests open an editor from a template as
    // well as from an event action. Every opening makes a new Recorder.
    for (const char* kind : kTarnEditorKinds) {
      TarnRegisterActionEditor(CTarnEditorFor::kTemplate, kind, [] { return std::make_unique<Recorder>(); });
      TarnRegisterActionEditor(CTarnEditorFor::kEventAction, kind, [] { return std::make_unique<Recorder>(); });
    }
  }
  // The session is freed while the fake server still exists: qor_ is a member and is destroyed
  // only after TearDown. The error_code form of remove_all does not throw when a file cannot be
  // removed.
  void TearDown() override {
    TSESS_Free(s_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Adds one reply as a line: the command's words, 310 and the listing in hex. Append mode keeps
  // the replies given before, and the temporary stream is closed at the end of the statement, so
  // the line is in the file before the next command is sent.
  void Answer(const std::string& words, const std::vector<Col>& cols, const std::vector<Block>& blocks) {
    std::ofstream(answers_, std::ios::app) << words << " 310 " << Hex(Listing(cols, blocks)) << "\n";
  }

  std::string dir_, answers_;
  testkit::FakeQorProcess qor_;
  // Null until SetUp allocates it, and passed to TSESS_Free in that state when SetUp stopped
  // before that.
  HTSESS s_ = nullptr;
};

TEST_F(ListsWire, AnOlderAlertersDefinitionsLoadWithRunStateZeroAndNoConditions) {
  Answer("LIST ACTIONDEFS", kOldDefCols,
         {Block{1, kOldDefCols, {{"OLD1", "FORWARD", "{QOR=Q}", "fmt", "5 Minutes", "", 2, "1   Hours", 4, 1}}}});
  Answer("LIST ACTIONTYPES", kTypeCols, {Types(kTypeCols, {"STANDARD", "FORWARD"})});
  CTarnNewActionDlg dlg;
  dlg.SetContext(s_, 1000, 10000, "QORF", "ALERTER", nullptr);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // The steps are written down before DoModal, which returns only when the dialog has closed.
  driver.Dialog(kTarnNewActionDialogId).Choose(kIdcNewActionTemplates, "OLD1").Press(kIdOk);
  EXPECT_EQ(dlg.DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
  // The template was picked without pressing the "from type" button, and this way of creating
  // leaves 1 here.
  EXPECT_EQ(dlg.m_nCreateFrom, 1);
  // Both Take calls hand the object over as a unique_ptr, so the test owns the template and the
  // type from here on.
  std::unique_ptr<CTarnAlertActionDef> t = dlg.TakeTemplate();
  std::unique_ptr<CTarnAlertActionType> type = dlg.TakeActionType();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(type, nullptr);
  // The type follows from the template's Type column, not from the order of the type list, where
  // STANDARD came first.
  EXPECT_EQ(type->NamePtr(), "FORWARD");
  // Neither RunWhen nor Include is among the ten listed columns, so both keep their defaults, 0
  // and the empty text.
  EXPECT_EQ(t->GetRunWhen(), 0);
  EXPECT_EQ(t->GetInclude(), "");
  EXPECT_EQ(t->GetTimeDelay(), "5");
  EXPECT_EQ(t->GetTimeDelayUnit(), "Minutes");
  // No blank: neither amount nor unit. Blanks after the first go with the unit's start.
  EXPECT_EQ(t->GetRepeatInterval(), "");
  EXPECT_EQ(t->GetRetryInterval(), "1");
  EXPECT_EQ(t->GetRetryIntervalUnit(), "Hours");
  EXPECT_EQ(t->GetRepeatOnDups(), 1);
}

TEST_F(ListsWire, ListsLackingANeededColumnLoadNothingAndSaySo) {
  // RepeatFlag is the last of the ten columns and Minimized the last of the twelve, so end() - 1
  // drops exactly the needed one.
  std::vector<Col> noFlag(kOldDefCols.begin(), kOldDefCols.end() - 1);
  std::vector<Col> noMinimized(kTypeCols.begin(), kTypeCols.end() - 1);
  Answer("LIST ACTIONDEFS", noFlag, {Block{1, noFlag, {{"T1", "STANDARD", "", "", "", "", 0, "", 0}}}});
  Answer("LIST ACTIONTYPES", noMinimized, {Types(noMinimized, {"STANDARD"})});
  CTarnNewActionDlg dlg;
  dlg.SetContext(s_, 1000, 10000, "QORF", "ALERTER", nullptr);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // One box for each list, templates before types: the failure of the first does not keep the
  // second from being read.
  driver.Box(kTextTemplatesNotLoaded, kIdOk);
  driver.Box(kTextTypesNotLoaded, kIdOk);
  driver.Dialog(kTarnNewActionDialogId)
      .Do([](vzk::ui::Dialog& d) {
        // Each reply did hold a row. Both boxes stay empty because the whole list is turned down,
        // and no row is loaded with a made-up value.
        EXPECT_EQ(d.ItemAs<QComboBox>(kIdcNewActionTemplates)->count(), 0);
        EXPECT_EQ(d.ItemAs<QComboBox>(kIdcNewActionTypes)->count(), 0);
      })
      .End(kIdCancel);
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(ListsWire, LoadActionTypeWithoutMinimizedGivesNoneAndEditStillOpens) {
  std::vector<Col> noMinimized(kTypeCols.begin(), kTypeCols.end() - 1);
  // The words are singular here: LoadActionType asks for the one type, while the dialogs ask for
  // LIST ACTIONTYPES.
  Answer("LIST ACTIONTYPE", noMinimized, {Types(noMinimized, {"STANDARD"})});
  CTarnActionSettings s;
  s.type = "STANDARD";
  CTarnAlertActionDef def("D1", 0, 0, kTarnAlertDefMenu, s_, 1000, 10000, static_cast<vzk::tctree::TcTree*>(nullptr),
                          nullptr, "QORF", "ALERTER", s, 0);
  CTarnAlertEventAction action("M.E.001", 0, 0, kTarnAlertEventActionMenu, s_, 1000, 10000,
                               static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORF", "ALERTER",
                               CTarnAlertEventAction::Key{"M", "E", "001", 0, ""}, s, 0);
  testkit::UiRecorder ui;
  // The failed load gives null and shows no box, so a caller has to cope with a null type, as both
  // Edit calls below do.
  EXPECT_EQ(def.LoadActionType(), nullptr);
  EXPECT_EQ(def.Edit(), 1);
  EXPECT_EQ(action.Edit(), 1);
  EXPECT_TRUE(ui.boxes.empty());
  ASSERT_EQ(g_handed.handed.size(), 2u);
  EXPECT_EQ(g_handed.types, (std::vector<std::string>{"", ""}));
}

// A kind chosen in lower case is upper-cased before the editor is looked up; the type
// list's item (named upper-case) does not match it exactly, so no type goes with it.
TEST_F(ListsWire, AKindChosenInLowerCaseOpensItsEditorWithNoType) {
  Answer("LIST ACTIONTYPES", kTypeCols, {Types(kTypeCols, {"standard", "FORWARD"})});
  Answer("LIST ACTIONDEFS", kOldDefCols, {Block{1, kOldDefCols, {}}});
  CTarnActionSettings s;
  s.type = "FORWARD";
  CTarnAlertActionDef def("D1", 0, 0, kTarnAlertDefMenu, s_, 1000, 10000, static_cast<vzk::tctree::TcTree*>(nullptr),
                          nullptr, "QORF", "ALERTER", s, 0);
  CTarnAlertEventAction action("M.E.001", 0, 0, kTarnAlertEventActionMenu, s_, 1000, 10000,
                               static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORF", "ALERTER",
                               CTarnAlertEventAction::Key{"M", "E", "001", 0, ""}, s, 0);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId)
      .Do([](vzk::ui::Dialog& d) {
        auto* combo = d.ItemAs<QComboBox>(kIdcNewTemplateType);
        // An ASSERT inside a lambda leaves only the lambda. The steps after it still run, and the
        // failure is reported at the end.
        ASSERT_EQ(combo->count(), 2);
        // FORWARD stands first although the reply named it second, and it is already selected
        // because the definition has that type.
        EXPECT_EQ(combo->itemText(0).toStdString(), "FORWARD");
        EXPECT_EQ(combo->currentIndex(), 0);
      })
      .Choose(kIdcNewTemplateType, "standard")
      .Press(kIdOk);
  // The button is pressed first to switch the dialog from templates to types. The definition list
  // above has no rows, so there is no template to choose.
  driver.Dialog(kTarnNewActionDialogId)
      .Press(kIdcNewActionFromType)
      .Choose(kIdcNewActionTypes, "standard")
      .Press(kIdOk);
  EXPECT_EQ(def.InsertNew(), 1);
  EXPECT_EQ(action.InsertNew(), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(g_handed.handed.size(), 2u);
  EXPECT_EQ(g_handed.handed[0].settings.type, "STANDARD");
  EXPECT_EQ(g_handed.handed[1].settings.type, "STANDARD");
  // The action was inserted from one with sequence 001, and the new one gets 010, not 002, in the
  // same three-digit form.
  EXPECT_EQ(g_handed.handed[1].sequence, "010");
  EXPECT_EQ(g_handed.types, (std::vector<std::string>{"", ""}));
}

}  // namespace
