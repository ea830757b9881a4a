// The named-pipe template and action editors against the real server and alerter: the
// pipe-name rule, the kind's three checks in their order, the type's options for what the
// stored text lacks, and the peer that the alerter then reaches through the pipe's socket.
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "vzk/os/process.h"
#include "vzkmon/named_pipe_action_dlg.h"
#include "vzkmon/named_pipe_template_dlg.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/new_template_dlg.h"
#include "vzkmon/templates_dlg.h"

namespace fs = std::filesystem;

namespace {

using editortest::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// Dialog 947's ids, and the first of dialog 942's General page.
constexpr int kName = 9647, kTab = 9648, kFirst = 9649;
constexpr int kActFirst = 9615;
// Both dialogs lay out their pipe fields by the same offsets: the template editor counts them from
// kFirst and the action editor from kActFirst, so kActFirst + kPipeName is the action's pipe name.
constexpr int kPipe = kFirst + kPipeName, kInTempl = kFirst + kPipeInputTemplate,
              kOutTempl = kFirst + kPipeOutputTemplate, kTemplates = kFirst + kPipeTemplates,
              kMultiple = kFirst + kPipeMultiple, kTimeout = kFirst + kPipeTimeout;

// Builds the stored text with its keys in the order the editors write them, so that a test can
// compare the whole string. Data("@PIPE@", "TI", "OUT_A") gives
// {INTEMPL={TI};OUTTEMPL={OUT_A};PIPENAME={@PIPE@};TIMEOUT=30;MULTIPLE=1}; an empty template still
// writes its key with empty braces.
std::string Data(const std::string& pipe, const std::string& it, const std::string& ot, int timeout = 30,
                 int multiple = 1) {
  return "{INTEMPL={" + it + "};OUTTEMPL={" + ot + "};PIPENAME={" + pipe + "};TIMEOUT=" + std::to_string(timeout) +
         ";MULTIPLE=" + std::to_string(multiple) + "}";
}

// Every name of the rule's edge cases; each backslash is one character of the name.
TEST(PipeNameRule, PassesAndFailsAsTheRuleSays) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {R"(\\srv\PIPE\alerts)", true},  {R"(\\.\PIPE\a)", true},          {R"(\\a\b\PIPE\c)", true},
      {R"(\\srv\PIPE\x\y)", true},     {R"(\\srv\PIPE\PIPE\)", true},    {"@PIPENAME@", true},
      {"x@y@z", true},                 {R"(\\srv\pipe\@X@)", true},      {R"(\\srv\pipe\alerts)", false},
      {R"(\\srv\PIPE\)", false},       {R"(\\\PIPE\a)", false},          {R"(\srv\PIPE\a)", false},
      {"//srv/PIPE/a", false},         {R"( \\srv\PIPE\a)", false},      {"PIPE", false},
      {"a@b", false},                  {"", false},                      {R"(\\)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CTarnNamedPipeFields::IsValidPipeName(c.name), c.valid) << c.name;
}

class NamedPipeEditors : public editortest::TemplateEditors {
 protected:
  void SetUp() override {
    editortest::TemplateEditors::SetUp();
    // A fatal assertion in the base SetUp ends that function alone, so this one has to stop by
    // itself before it sends commands to a server that may not be up.
    if (HasFatalFailure()) return;
    // The type has a pipe name and an input template of its own, so that the tests can tell where
    // they are used: a new template opens with both empty and takes just Multiple and Timeout,
    // while a stored text that lacks its input template is shown the type's TI.
    CommandOk("create actiontype NAMEDPIPE;interface=4;PipeName={\\\\.\\PIPE\\typepipe};InTempl={TI};IPC=3;"
              "Timeout=30;Multiple=1;");
    CommandOk("create outputtemplate OUT_A;SourceType=3;SourceData={SUCCESS;};Delimiter={};");
  }
};

// The whole script is queued first and runs inside OnCommand, which opens the dialogs. Each OK
// that is refused leaves the editor open for the next step, so one pass meets the name, the pipe
// name's presence, its form and the templates in that order before the last OK stores.
TEST_F(NamedPipeEditors, ANewTemplateTakesTheTypesOptionsAndChecksInOrder) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "NAMEDPIPE").Press(kIdOk);
  driver.Dialog(kNamedPipeTemplateDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Named Pipe Template");
        for (int id : {kPipe, kInTempl, kOutTempl}) EXPECT_EQ(d.ItemText(id), "") << id;
        EXPECT_EQ(d.IsButtonChecked(kMultiple), 1);
        EXPECT_EQ(d.ItemText(kTimeout), "30");
        // The output template can't be typed here; the script has to go through the Templates
        // button to set it.
        EXPECT_TRUE(d.ItemAs<QLineEdit>(kOutTempl)->isReadOnly());
      })
      .Press(kIdOk)
      .Type(kName, "np1")
      .Choose(kTab, "Condition")
      .Press(kIdOk)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemAs<QTabBar>(kTab)->currentIndex(), 0); })
      .Type(kPipe, R"(\\srv\pipe\x)")
      .Press(kIdOk)  // the pipe name is judged before the templates
      .Type(kPipe, R"(\\srv\PIPE\a;b,c=d)")
      .Press(kIdOk)
      .Press(kTemplates)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kOutTempl), "OUT_A"); })
      .Press(kIdOk);
  // Four refused OKs, four boxes in the order of the checks. The second OK is pressed from the
  // Condition tab, and the refusal brings the first tab back to the front.
  driver.Box("A template name must be specified.", kIdOk);
  driver.Box(kTextPipeNameNeeded, kIdOk);
  driver.Box(kTextPipeNameInvalid, kIdOk);
  driver.Box(kTextPipeTemplateNeeded, kIdOk);
  driver.Dialog(kTarnTemplatesDialogId)
      .Do([](vzk::ui::Dialog& t) { t.SetItemText(kIdcTemplatesOutputName, "OUT_A"); })
      .Press(kIdOk);
  // Runs everything queued above, so expectations on the store and on the boxes have to come after
  // it.
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(ui.boxes.size(), 4u);
  // The driver compares the box with the same constant, which would hold for whatever wording the
  // constant had; the text itself is pinned here.
  EXPECT_EQ(std::string(kTextPipeNameInvalid),
            "Invalid Pipe Name.  Pipe Name should follow format '\\\\server\\PIPE\\shortpipename'.");
  // The name was typed as np1 and is stored in upper case.
  const Row r = StoredDefs()["NP1"];
  // The semicolon, comma and equals sign of the pipe name survive because its value stands in
  // braces. TIMEOUT=30 and MULTIPLE=1 were not typed and come from the type.
  EXPECT_EQ(r.at("Data"), Data(R"(\\srv\PIPE\a;b,c=d)", "", "OUT_A"));
  EXPECT_EQ(r.at("Format"), "{}");
}

TEST_F(NamedPipeEditors, AStoredTextInAnyCaseAndWithoutItsOptionsOpensWithTheTypesAndSavesUpperCase) {
  // The settings are those of a Tivoli definition with the type swapped. The keys are in lower
  // case, and cmdline and ipc are keys that the pipe editor does not write back.
  CTarnAlertActionDef* d = AddDef("LOWER", [] {
    CTarnActionSettings s = Tivoli("{pipename={@PIPE@};outtempl={OUT_A};cmdline={ignored};ipc=2}");
    s.type = "NAMEDPIPE";
    return s;
  }());
  testkit::UiRecorder ui;
  // The definition must be on the server before the editor changes it; on failure the first box
  // tells why.
  ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
  testkit::DialogDriver driver(ui);
  driver.Dialog(kNamedPipeTemplateDlgId)
      .Do([](vzk::ui::Dialog& dlg) {
        EXPECT_EQ(dlg.ItemText(kPipe), "@PIPE@");
        EXPECT_EQ(dlg.ItemText(kOutTempl), "OUT_A");
        EXPECT_EQ(dlg.ItemText(kInTempl), "TI");  // the type's, as the text lacks it
        EXPECT_EQ(dlg.ItemText(kTimeout), "30");
      })
      .Type(kPipe, "@{x@")  // a placeholder, but its brace would end the value early
      .Press(kIdOk)
      .Type(kPipe, "@PIPE@")
      .Press(kIdOk);
  // The two @ signs of @{x@ satisfy the pipe-name rule, so it is the later check on braces that
  // refuses it. The name is then put back and the second OK saves.
  driver.Box("Pipe Name must have its braces balanced and its double quotes paired", kIdOk);
  EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  // The saved text has upper-case keys, has gained the type's TI, 30 and 1, and has lost cmdline
  // and ipc.
  EXPECT_EQ(StoredDefs()["LOWER"].at("Data"), Data("@PIPE@", "TI", "OUT_A"));
}

// A named-pipe action from the editor reaches the peer that serves the socket the alerter
// maps \\.\PIPE\alerts to, with the record of its input template.
class NamedPipeEndToEnd : public editortest::ActionEditors {
 protected:
  // The folder and its setting are in place before the base SetUp, so that what it starts can
  // already find them.
  void SetUp() override {
    folder_ = srv_.tree.root() + "/pipes";
    fs::create_directories(folder_);
    srv_.tree.String("Agents/ALERTER", "NamedPipeFolder", folder_);
    editortest::ActionEditors::SetUp();
    if (HasFatalFailure()) return;
    // An empty pipe name and Multiple=0 here are what the action editor must open with, and the 0
    // is carried into the stored data.
    CommandOk("create actiontype NAMEDPIPE;interface=4;PipeName={};IPC=3;Timeout=30;Multiple=0;");
    CommandOk("create inputtemplate LINE;SourceType=3;SourceData={REC @EVENT_OBJECT@ @EVENT_TEXT@};Delimiter={\\n};");
  }
  // The peer is detached and keeps listening after a connection, so it has to be killed even when
  // the test stopped early. The guard skips a process that was not spawned or was already
  // collected.
  void TearDown() override {
    if (peer_.started() && !peer_.reaped()) {
      peer_.Signal(SIGKILL);
      peer_.Wait(10000);
    }
    editortest::ActionEditors::TearDown();
  }
  std::string folder_;
  vzk::os::Process peer_;
};

TEST_F(NamedPipeEndToEnd, TheActionsRecordReachesThePeerOfTheMappedSocket) {
  const std::string got = srv_.tree.root() + "/got";
  const std::string peer = srv_.tree.root() + "/peer.sh";
  // The script writes to got.new and renames it, so the wait for got can't see a half-written
  // file. IFS= and -r keep blanks and backslashes as they came, and printf adds no newline, which
  // allows an exact comparison at the end. The temporary stream closes with this statement, before
  // the script is run.
  std::ofstream(peer) << "#!/bin/sh\nIFS= read -r line; printf '%s' \"$line\" > '" << got << ".new' && mv '" << got
                      << ".new' '" << got << "'\n";
  fs::permissions(peer, fs::perms::owner_all);
  vzk::os::SpawnSpec spec;
  // With fork, socat goes on listening and runs the script once for each connection.
  spec.argv = {"socat", "UNIX-LISTEN:" + folder_ + "/alerts,fork", "EXEC:" + peer};
  spec.detach = true;
  ASSERT_EQ(vzk::os::Spawn(spec, peer_), 0);
  // The socket must exist before the event is sent, or the alerter would have nothing to connect
  // to.
  ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(folder_ + "/alerts"); }, 30000));

  CTarnAlertEventAction* parent = AddAction("001", Tivoli());
  testkit::UiRecorder ui;
  ASSERT_EQ(parent->CreateOnServer(), 1) << First(ui);
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewActionDialogId)
      .Press(kIdcNewActionFromType)
      .Choose(kIdcNewActionTypes, "NAMEDPIPE")
      .Type(kIdcNewActionSequence, "2")
      .Press(kIdOk);
  driver.Dialog(kNamedPipeActionDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Named Pipe Action");
        EXPECT_EQ(d.ItemText(kActFirst + kPipeName), "");
        EXPECT_EQ(d.IsButtonChecked(kActFirst + kPipeMultiple), 0);
      })
      .Type(kActFirst + kPipeName, R"(\\.\PIPE\alerts)")
      .Press(kActFirst + kPipeTemplates)
      .Press(kIdOk);
  // An input template alone satisfies the template check, as an output template alone does for the
  // new template above.
  driver.Dialog(kTarnTemplatesDialogId)
      .Do([](vzk::ui::Dialog& t) { t.SetItemText(kIdcTemplatesInputName, "LINE"); })
      .Press(kIdOk);
  ASSERT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  ASSERT_TRUE(driver.Finished());
  ASSERT_TRUE(ui.boxes.empty()) << First(ui);
  EXPECT_EQ(StoredActions()["002"].at("Data"), Data(R"(\\.\PIPE\alerts)", "LINE", "", 30, 0));
  // The event's object and text fill the placeholders of LINE: REC @EVENT_OBJECT@ @EVENT_TEXT@
  // becomes REC QORT.DB1 disk full.
  srv_.SendEvent("QORT.DB1", editortest::kEvent, "disk full");
  ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(got); }, 60000)) << srv_.Log();
  EXPECT_EQ(testkit::ReadFile(got), "REC QORT.DB1 disk full");
}

// Actions taken from a template: untouched and sound, a reference to it; with a stored pipe
// name that fails the rule, refused untouched as well.
class NamedPipeActionEditors : public editortest::ActionEditors {
 protected:
  void SetUp() override {
    editortest::ActionEditors::SetUp();
    if (HasFatalFailure()) return;
    CommandOk("create actiontype NAMEDPIPE;interface=4;PipeName={};IPC=3;Timeout=30;Multiple=1;");
    // Made as the console makes them: the test's own command text would lose the backslashes.
    for (const auto& [name, pipe] : {std::pair<const char*, const char*>{"GOOD", R"(\\srv\PIPE\a)"},
                                     {"BADPIPE", R"(\\srv\pipe\a)"}}) {
      CTarnActionSettings s = Tivoli(Data(pipe, "", "OUT_A"));
      s.type = "NAMEDPIPE";
      s.format = "{}";
      testkit::UiRecorder ui;
      ASSERT_EQ(AddDef(name, s)->CreateOnServer(), 1) << First(ui);
    }
  }
};

TEST_F(NamedPipeActionEditors, AnUntouchedActionFromATemplateIsAReferenceOnlyWhenItsPipeNamePasses) {
  CTarnAlertEventAction* parent = AddAction("001", Tivoli());
  testkit::UiRecorder ui;
  ASSERT_EQ(parent->CreateOnServer(), 1) << First(ui);
  for (const char* name : {"GOOD", "BADPIPE"}) {
    SCOPED_TRACE(name);
    const bool good = std::string(name) == "GOOD";
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewActionDialogId)
        .Choose(kIdcNewActionTemplates, name)
        .Type(kIdcNewActionSequence, good ? "2" : "3")
        .Press(kIdOk);
    // The step is kept in a variable because its ending depends on the template: GOOD closes on
    // OK, while BADPIPE stays open after the refusal and needs a Cancel.
    testkit::DialogStep step = driver.Dialog(kNamedPipeActionDlgId);
    // OK is pressed from the Condition tab with nothing edited, so the check must cover the pipe
    // name even when its page is not in front.
    step.Do([&](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kActFirst + kPipeName), good ? R"(\\srv\PIPE\a)" : R"(\\srv\pipe\a)"); })
        .Choose(9614, "Condition")
        .Press(kIdOk);
    if (!good) {
      step.Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemAs<QTabBar>(9614)->currentIndex(), 0); }).End(kIdCancel);
      driver.Box(kTextPipeNameInvalid, kIdOk);
    }
    // The command returns 1 for the cancelled editor too, so the result has to be read from the
    // stored actions below.
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  const auto stored = StoredActions();
  ASSERT_EQ(stored.count("002"), 1u);
  // GOOD is stored as a reference to its template, while the refused action 003 leaves no row.
  EXPECT_EQ(stored.at("002").at("UseTemplate"), "1");
  EXPECT_EQ(stored.count("003"), 0u);
}

}  // namespace
