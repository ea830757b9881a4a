// The external-command template and action editors against the real server and alerter: the
// IPC choice and its enabling, the ten checks and questions at OK, what is saved by choice,
// Templates... with the real templates dialog, the change flag of an action taken from a
// template, the users' rights, and the program that the alerter then runs for an event.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "testkit/argv_record.h"
#include "vzkmon/external_action_dlg.h"
#include "vzkmon/external_template_dlg.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/new_template_dlg.h"
#include "vzkmon/templates_dlg.h"

namespace fs = std::filesystem;

namespace {

using editortest::kEvent;
using editortest::kMask;
using editortest::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdNo;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

// Dialog 946's ids, and the offsets of dialog 941's General page from its own.
constexpr int kName = 9567, kTab = 9568, kFirst = 9569, kDelay = 9592;
constexpr int kActFirst = 9527, kActDelay = 9550;
constexpr int kCmd = kFirst + kExtCommandLine, kNone = kFirst + kExtIpcNone, kFile = kFirst + kExtIpcFile,
              kPiping = kFirst + kExtIpcPiping, kInFile = kFirst + kExtInputFile, kOutFile = kFirst + kExtOutputFile,
              kInTempl = kFirst + kExtInputTemplate, kOutTempl = kFirst + kExtOutputTemplate,
              kTemplates = kFirst + kExtTemplates, kMultiple = kFirst + kExtMultiple,
              kMinimized = kFirst + kExtMinimized, kTimeout = kFirst + kExtTimeout;

// The stored text of the kind, in the editor's order.
std::string Data(const std::string& cmd, const std::string& in, const std::string& out, const std::string& it,
                 const std::string& ot, int ipc, const std::string& pipe = "", int timeout = 7, int multiple = 0,
                 int minimized = 1) {
  return "{CMDLINE={" + cmd + "};INPATH={" + in + "};OUTPATH={" + out + "};INTEMPL={" + it + "};OUTTEMPL={" + ot +
         "};IPC=" + std::to_string(ipc) + ";PIPENAME={" + pipe + "};TIMEOUT=" + std::to_string(timeout) +
         ";MULTIPLE=" + std::to_string(multiple) + ";MINIMIZED=" + std::to_string(minimized) + "}";
}

int Ipc(vzk::ui::Dialog& d, int first = kFirst) {
  for (int i = 0; i < 3; ++i)
    if (d.IsButtonChecked(first + kExtIpcNone + i) != 0) return i;
  return -1;
}

// The enabling of Input File, Output File, Input Template, Output Template and Templates...
std::string Enabled(vzk::ui::Dialog& d, int first = kFirst) {
  std::string s;
  for (int o : {kExtInputFile, kExtOutputFile, kExtInputTemplate, kExtOutputTemplate, kExtTemplates})
    s += d.Item(first + o)->isEnabled() ? 'E' : '-';
  return s;
}

class ExternalEditors : public editortest::TemplateEditors {
 protected:
  void SetUp() override {
    // What the recording program writes, and where the alerter's named pipes live.
    setenv("VZK_RECORD_FILE", (srv_.tree.root() + "/argv.rec").c_str(), 1);
    editortest::TemplateEditors::SetUp();
    if (HasFatalFailure()) return;
    // The type's own values, which a new item and a stored text without them take.
    CommandOk("create actiontype EXTERNAL;interface=3;cmdline={/bin/true};inpath={tin};outpath={tout};"
              "InTempl={TI};OutTempl={TO};IPC=2;PipeName={};Timeout=7;Multiple=1;Minimized=1;");
    CommandOk("create inputtemplate IN_A;SourceType=3;SourceData={REC @EVENT_OBJECT@ @EVENT_TEXT@};Delimiter={};");
    CommandOk("create inputtemplate IN_B;SourceType=3;SourceData={B @EVENT_TEXT@};Delimiter={};");
    CommandOk("create outputtemplate OUT_A;SourceType=3;SourceData={SUCCESS;};Delimiter={};");
  }
  void TearDown() override {
    unsetenv("VZK_RECORD_FILE");
    editortest::TemplateEditors::TearDown();
  }
  static CTarnActionSettings External(const std::string& data) {
    return editortest::Definition("EXTERNAL", data, "{}", 9);
  }
  // A stored template of the kind, on the alerter.
  CTarnAlertActionDef* Stored(const std::string& name, const std::string& data) {
    CTarnAlertActionDef* d = AddDef(name, External(data));
    testkit::UiRecorder ui;
    EXPECT_EQ(d->CreateOnServer(), 1) << First(ui);
    return d;
  }
};

TEST_F(ExternalEditors, ANewTemplateOpensWithNoneAndTheTypesOptionsAndEachRadioEnablesItsFields) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Tivoli());
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "EXTERNAL").Press(kIdOk);
  driver.Dialog(kExternalTemplateDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "External Template");
        EXPECT_EQ(d.ItemText(kCmd), "");
        EXPECT_EQ(Ipc(d), 0);
        EXPECT_EQ(Enabled(d), "-----");
        for (int id : {kInFile, kOutFile, kInTempl, kOutTempl}) EXPECT_EQ(d.ItemText(id), "") << id;
        EXPECT_EQ(d.IsButtonChecked(kMultiple), 1);
        EXPECT_EQ(d.IsButtonChecked(kMinimized), 1);
        EXPECT_EQ(d.ItemText(kTimeout), "7");
        EXPECT_TRUE(d.ItemAs<QLineEdit>(kInTempl)->isReadOnly());
      })
      .Press(kIdOk)
      .Type(kName, "ext1")
      .Choose(kTab, "Condition")
      .Press(kIdOk)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemAs<QTabBar>(kTab)->currentIndex(), 0); })
      .Press(kFile)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(Ipc(d), 1);
        EXPECT_EQ(Enabled(d), "EEEEE");
      })
      .Type(kInFile, "/tmp/kept.in")
      .Press(kPiping)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(Ipc(d), 2);
        EXPECT_EQ(Enabled(d), "--EEE");
        EXPECT_EQ(d.ItemText(kInFile), "/tmp/kept.in");  // texts are never cleared
      })
      .Press(kFile)
      .Type(kInFile, "")
      .Press(kNone)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(Enabled(d), "-----"); })
      .Type(kCmd, "   ")  // blanks only are given, but the alerter would read an empty line
      .Press(kIdOk)
      .Type(kCmd, "/bin/prog  -x")
      .Press(kIdOk);
  driver.Box("A template name must be specified.", kIdOk);
  driver.Box(kTextExternalCommandLine, kIdOk);
  driver.Box("Command Line would not be kept as typed: mind its braces and the blanks at its ends", kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 3u) << ui.boxes.back().text;
  const Row r = StoredDefs()["EXT1"];
  EXPECT_EQ(r.at("Type"), "EXTERNAL");
  EXPECT_EQ(r.at("Data"), Data("/bin/prog  -x", "", "", "", "", 1, "", 7, 1, 1));
  EXPECT_EQ(r.at("Format"), "{}");
}

// What a stored text opens with, then OK's checks and questions in their order: a message or
// a No keeps the dialog open as typed, a Yes goes on; what is saved depends on the choice.
TEST_F(ExternalEditors, TheChecksAndQuestionsAtOkAndWhatEachChoiceSaves) {
  const std::string prog = "/bin/prog a";
  struct Box {
    const char* text;
    int answer;
  };
  struct Case {
    const char* what;
    std::string stored;
    int opensWith;      // the IPC choice shown
    const char* shown;  // the enabling shown
    std::function<void(testkit::DialogStep&)> change;
    std::vector<Box> boxes;
    std::string saved;  // empty: the dialog stays open and nothing is sent
  };
  const Case cases[] = {
      {"IPC 1 with no files or templates is None", Data(prog, "", "", "", "", 1), 0, "-----", nullptr, {},
       Data(prog, "", "", "", "", 1)},
      {"IPC 1 with an output file and template is File", Data(prog, "", "/o", "", "OUT_A", 1), 1, "EEEEE", nullptr,
       {}, Data(prog, "", "/o", "", "OUT_A", 1)},
      {"IPC 3 is None; Yes saves IPC 1 with nothing", Data(prog, "/i", "/o", "IN_A", "OUT_A", 3, "\\\\.\\PIPE\\x"),
       0, "-----", nullptr, {{kTextExternalNoneDrops, kIdYes}}, Data(prog, "", "", "", "", 1)},
      {"IPC 3 answered No stays", Data(prog, "", "", "IN_A", "", 3), 0, "-----", nullptr,
       {{kTextExternalNoneDrops, kIdNo}}, ""},
      {"an empty command line", Data("", "", "", "", "", 1), 0, "-----", nullptr, {{kTextExternalCommandLine, kIdOk}},
       ""},
      {"File without files", Data(prog, "", "", "IN_A", "", 1), 1, "EEEEE", nullptr,
       {{kTextExternalFileNeeded, kIdOk}}, ""},
      {"an input file without its template comes before any question", Data(prog, "/i", "", "", "OUT_A", 1), 1,
       "EEEEE", nullptr, {{kTextExternalInputTemplateNeeded, kIdOk}}, ""},
      {"an output file without its template", Data(prog, "/i", "/o", "IN_A", "", 1), 1, "EEEEE", nullptr,
       {{kTextExternalOutputTemplateNeeded, kIdOk}}, ""},
      {"an input template without its file, Yes", Data(prog, "", "/o", "IN_A", "OUT_A", 1), 1, "EEEEE", nullptr,
       {{kTextExternalInputIgnored, kIdYes}}, Data(prog, "", "/o", "IN_A", "OUT_A", 1)},
      {"an output template without its file, No", Data(prog, "/i", "", "IN_A", "OUT_A", 1), 1, "EEEEE", nullptr,
       {{kTextExternalOutputIgnored, kIdNo}}, ""},
      {"Multiple Instances with files, No", Data(prog, "/i", "/o", "IN_A", "OUT_A", 1, "", 7, 1), 1, "EEEEE",
       nullptr, {{kTextExternalMultipleNames, kIdNo}}, ""},
      {"Multiple Instances after the template question, both Yes", Data(prog, "", "/o", "IN_A", "OUT_A", 1, "", 7, 1),
       1, "EEEEE", nullptr, {{kTextExternalInputIgnored, kIdYes}, {kTextExternalMultipleNames, kIdYes}},
       Data(prog, "", "/o", "IN_A", "OUT_A", 1, "", 7, 1)},
      {"Piping without templates", Data(prog, "", "", "", "", 2), 2, "--EEE", nullptr,
       {{kTextExternalPipingTemplate, kIdOk}}, ""},
      {"Piping with only an output template passes", Data(prog, "", "", "", "OUT_A", 2), 2, "--EEE", nullptr, {},
       Data(prog, "", "", "", "OUT_A", 2)},
      {"Piping with a leftover input file, Yes saves no path", Data(prog, "/i", "", "", "OUT_A", 2), 2, "--EEE",
       nullptr, {{kTextExternalPipingDropsFiles, kIdYes}}, Data(prog, "", "", "", "OUT_A", 2)},
      {"File switched to None keeps the texts, Yes saves them empty", Data(prog, "/i", "/o", "IN_A", "OUT_A", 1), 1,
       "EEEEE", [](testkit::DialogStep& s) { s.Press(kNone); }, {{kTextExternalNoneDrops, kIdYes}},
       Data(prog, "", "", "", "", 1)},
      {"None switched to Piping keeps the stored templates", Data(prog, "", "", "", "", 3, "", 7, 0, 0), 0, "-----",
       [](testkit::DialogStep& s) { s.Press(kPiping).Do([](vzk::ui::Dialog& d) { d.SetItemText(kOutTempl, "OUT_A"); }); },
       {}, Data(prog, "", "", "", "OUT_A", 2, "", 7, 0, 0)},
      {"a stored text without MINIMIZED or TIMEOUT takes the type's",
       "{CMDLINE={x ; y, z=1};INPATH={};OUTPATH={};INTEMPL={};OUTTEMPL={};IPC=1;MULTIPLE=0}", 0, "-----", nullptr, {},
       Data("x ; y, z=1", "", "", "", "", 1, "", 7, 0, 1)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "C" + std::to_string(++n);
    CTarnAlertActionDef* d = Stored(name, c.stored);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    std::map<int, std::string> typed;
    testkit::DialogStep step = driver.Dialog(kExternalTemplateDlgId);
    step.Do([&](vzk::ui::Dialog& dlg) {
      EXPECT_EQ(Ipc(dlg), c.opensWith);
      EXPECT_EQ(Enabled(dlg), c.shown);
    });
    if (c.change) c.change(step);
    step.Do([&](vzk::ui::Dialog& dlg) {
          for (int id : {kCmd, kInFile, kOutFile, kInTempl, kOutTempl}) typed[id] = dlg.ItemText(id);
          typed[0] = std::to_string(Ipc(dlg));
        })
        .Choose(kTab, "Delay / Repeat / Retry")
        .Press(kIdOk);
    if (c.saved.empty())
      step.Do([&](vzk::ui::Dialog& dlg) {
            EXPECT_EQ(dlg.ItemAs<QTabBar>(kTab)->currentIndex(), 0);
            for (int id : {kCmd, kInFile, kOutFile, kInTempl, kOutTempl}) EXPECT_EQ(dlg.ItemText(id), typed[id]) << id;
            EXPECT_EQ(std::to_string(Ipc(dlg)), typed[0]);
          })
          .End(kIdCancel);
    for (const Box& b : c.boxes) driver.Box(b.text, b.answer);
    EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(ui.boxes.size(), c.boxes.size()) << (ui.boxes.empty() ? "" : ui.boxes.back().text);
    const Row r = StoredDefs()[name];
    EXPECT_EQ(r.at("Data"), c.saved.empty() ? c.stored : c.saved);
    if (!c.saved.empty()) {
      EXPECT_EQ(r.at("Format"), "{}");
    }
  }
}

// Braces the codec would not give back as typed, and a text longer than the alerter keeps,
// are refused at OK with the field named; nothing is cut or sent.
TEST_F(ExternalEditors, BracesThatWouldNotReadBackAndTooLongTextsAreRefusedNamingTheFields) {
  const struct {
    std::string cmd, in;
    const char* message;
  } cases[] = {
      {"prog {a", "", "Command Line must have its braces balanced and its double quotes paired"},
      {"prog a", "/in/{x", "Input File must have its braces balanced and its double quotes paired"},
      {std::string(900, 'c'), std::string(200, 'p'),
       "The action data would be cut by the alerter (1211 characters, at most 1023): shorten the Command Line, Input "
       "File, Output File, Input Template or Output Template."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string name = "B" + std::to_string(++n);
    CTarnAlertActionDef* d = Stored(name, Data("keep", "", "", "", "", 1));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kExternalTemplateDlgId)
        .Type(kCmd, c.cmd)
        .Press(kFile)
        .Type(kInFile, c.in.empty() ? std::string("/in") : c.in)
        .Do([](vzk::ui::Dialog& dlg) { dlg.SetItemText(kInTempl, "IN_A"); })
        .Press(kIdOk)
        .Do([&](vzk::ui::Dialog& dlg) { EXPECT_EQ(dlg.ItemText(kCmd), c.cmd); })
        .End(kIdCancel);
    driver.Box(c.message, kIdOk);
    EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(StoredDefs()[name].at("Data"), Data("keep", "", "", "", "", 1));
  }
}

TEST_F(ExternalEditors, TemplatesOpensTheDialogWithTheNamesCancelKeepsThemOkTakesBoth) {
  CTarnAlertActionDef* d = Stored("TPL", Data("prog", "/i", "", "IN_A", "", 1));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kExternalTemplateDlgId).Press(kTemplates).Press(kTemplates).Do([](vzk::ui::Dialog& dlg) {
    EXPECT_EQ(dlg.ItemText(kInTempl), "IN_B");
    EXPECT_EQ(dlg.ItemText(kOutTempl), "OUT_A");
  }).Type(kOutFile, "/o").Press(kIdOk);
  driver.Dialog(kTarnTemplatesDialogId)
      .Do([](vzk::ui::Dialog& t) {
        EXPECT_EQ(t.ItemText(kIdcTemplatesInputName), "IN_A");
        EXPECT_EQ(t.ItemText(kIdcTemplatesOutputName), "");
        t.SetItemText(kIdcTemplatesInputName, "IGNORED");
      })
      .End(kIdCancel);
  driver.Dialog(kTarnTemplatesDialogId)
      .Do([](vzk::ui::Dialog& t) {
        EXPECT_EQ(t.ItemText(kIdcTemplatesInputName), "IN_A");
        t.SetItemText(kIdcTemplatesInputName, "IN_B");
        t.SetItemText(kIdcTemplatesOutputName, "OUT_A");
      })
      .Press(kIdOk);
  EXPECT_EQ(d->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(StoredDefs()["TPL"].at("Data"), Data("prog", "/i", "/o", "IN_B", "OUT_A", 1));
}

// The user with only the config capability may not name another program than the type's:
// the alerter's reason is shown; the user without capability cannot save at all.
TEST_F(ExternalEditors, UsersWithoutTheRightCannotSaveAndSeeTheAlertersReason) {
  for (testkit::Session* user : {&config_, &none_}) {
    CTarnAlertActionDef* parent = AddDef("P", Tivoli());
    parent->SetSession(user->get());
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "EXTERNAL").Press(kIdOk);
    driver.Dialog(kExternalTemplateDlgId).Type(kName, "nope").Type(kCmd, "/bin/sh -c id").Press(kIdOk);
    driver.Box("", kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes.back().text, "") << "the alerter's reason";
    if (user == &config_) {
      EXPECT_NE(ui.boxes.back().text.find("CMDLINE"), std::string::npos) << ui.boxes.back().text;
    }
    EXPECT_EQ(StoredDefs().count("NOPE"), 0u);
  }
}

// Actions: the defaults of a new one, and what counts as a change of one taken from a template.
class ExternalActionEditors : public editortest::ActionEditors {
 protected:
  void SetUp() override {
    editortest::ActionEditors::SetUp();
    if (HasFatalFailure()) return;
    CommandOk("create actiontype EXTERNAL;interface=3;cmdline={/bin/true};IPC=1;PipeName={};Timeout=9;Multiple=1;"
              "Minimized=0;");
    CommandOk("create outputtemplate OUT_A;SourceType=3;SourceData={SUCCESS;};Delimiter={};");
    CommandOk("create actiondef TX;type=EXTERNAL;data={" + Data("prog", "", "", "", "OUT_A", 2) +
              "};format={};timedelay=5 minute;repeatinterval=0 Seconds;repeatcount=0;retryinterval=1 minute;"
              "retrycount=3;repeatondups=false;RunWhen=ALWAYS;Include={};Exclude={};");
    CommandOk("create actiondef TEMPTY;type=EXTERNAL;data={" + Data("", "", "", "", "", 1) +
              "};format={};timedelay=5 minute;repeatinterval=0 Seconds;repeatcount=0;retryinterval=1 minute;"
              "retrycount=3;repeatondups=false;RunWhen=ALWAYS;Include={};Exclude={};");
    parent_ = AddAction("001", Tivoli());
    testkit::UiRecorder ui;
    ASSERT_EQ(parent_->CreateOnServer(), 1) << First(ui);
  }
  static void FromTemplate(testkit::DialogDriver& driver, const char* name, const char* sequence) {
    driver.Dialog(kTarnNewActionDialogId)
        .Choose(kIdcNewActionTemplates, name)
        .Type(kIdcNewActionSequence, sequence)
        .Press(kIdOk);
  }
  CTarnAlertEventAction* parent_ = nullptr;
};

TEST_F(ExternalActionEditors, ANewActionOpensWithNoneAndTheTypesOptions) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewActionDialogId)
      .Press(kIdcNewActionFromType)
      .Choose(kIdcNewActionTypes, "EXTERNAL")
      .Type(kIdcNewActionSequence, "5")
      .Press(kIdOk);
  driver.Dialog(kExternalActionDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "External Action");
        EXPECT_EQ(d.ItemText(kActFirst + kExtCommandLine), "");
        EXPECT_EQ(Ipc(d, kActFirst), 0);
        EXPECT_EQ(Enabled(d, kActFirst), "-----");
        EXPECT_EQ(d.IsButtonChecked(kActFirst + kExtMultiple), 1);
        EXPECT_EQ(d.IsButtonChecked(kActFirst + kExtMinimized), 0);
        EXPECT_EQ(d.ItemText(kActFirst + kExtTimeout), "9");
      })
      .Press(kIdOk)
      .Type(kActFirst + kExtCommandLine, "/bin/echo hi")
      .Press(kIdOk);
  driver.Box(kTextExternalCommandLine, kIdOk);
  EXPECT_EQ(parent_->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  const Row r = StoredActions()["005"];
  EXPECT_EQ(r.at("UseTemplate"), "0");
  EXPECT_EQ(r.at("Data"), Data("/bin/echo hi", "", "", "", "", 1, "", 9, 1, 0));
}

// Untouched, a new action from a template refers to it (the kind's checks still run); a radio
// click, a visit to the templates dialog (even cancelled) or a new delay creates it in full.
TEST_F(ExternalActionEditors, WhatCountsAsAChangeOfAnActionTakenFromATemplate) {
  const struct {
    const char* what;
    std::function<void(testkit::DialogStep&)> touch;
    bool full;
  } cases[] = {
      {"untouched", [](testkit::DialogStep&) {}, false},
      {"a radio click", [](testkit::DialogStep& s) { s.Press(kActFirst + kExtIpcPiping); }, true},
      {"a cancelled visit to the templates dialog", [](testkit::DialogStep& s) { s.Press(kActFirst + kExtTemplates); },
       true},
      {"a new delay",
       [](testkit::DialogStep& s) {
         s.Choose(9526, "Delay / Repeat / Retry").Do([](vzk::ui::Dialog& d) {
           auto* e = d.ItemAs<QLineEdit>(kActDelay);
           e->setFocus();
           e->end(false);
           QTest::keyClick(e, Qt::Key_6);
           EXPECT_EQ(d.ItemText(kActDelay), "56");
         });
       },
       true},
  };
  int seq = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sequence = std::to_string(++seq);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    FromTemplate(driver, "TX", sequence.c_str());
    testkit::DialogStep step = driver.Dialog(kExternalActionDlgId);
    step.Do([](vzk::ui::Dialog& d) {
      EXPECT_EQ(d.ItemText(kActFirst + kExtCommandLine), "prog");
      EXPECT_EQ(Ipc(d, kActFirst), 2);
      EXPECT_EQ(d.ItemText(kActFirst + kExtOutputTemplate), "OUT_A");
    });
    c.touch(step);
    step.Press(kIdOk);
    if (std::string(c.what).find("templates dialog") != std::string::npos)
      driver.Dialog(kTarnTemplatesDialogId).End(kIdCancel);
    EXPECT_EQ(parent_->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    const Row r = StoredActions()["0" + sequence];
    EXPECT_EQ(r.at("UseTemplate"), c.full ? "0" : "1");
    if (c.full) {
      EXPECT_EQ(r.at("Data"), Data("prog", "", "", "", "OUT_A", 2, "", 7, 0, 1));
    }
    if (c.full) {
      EXPECT_EQ(r.at("TimeDelay").substr(0, 1), "5");
    }
  }
  // An untouched template with an empty command line is still checked.
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  FromTemplate(driver, "TEMPTY", "20");
  driver.Dialog(kExternalActionDlgId).Press(kIdOk).End(kIdCancel);
  driver.Box(kTextExternalCommandLine, kIdOk);
  EXPECT_EQ(parent_->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(StoredActions().count("020"), 0u);
}

// End to end: a template made in the editor, an event action that uses it, an event, and the
// program that the alerter runs getting what the editor described.
class ExternalEndToEnd : public ExternalEditors {
 protected:
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = srv_.tree.root() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    return path;
  }
  // The editor makes template name with what edit does on its General page.
  void MakeTemplate(const std::string& name, const std::function<void(testkit::DialogStep&)>& edit,
                    bool chooseInput) {
    CTarnAlertActionDef* parent = AddDef("PARENT" + name, Tivoli());
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "EXTERNAL").Press(kIdOk);
    testkit::DialogStep step = driver.Dialog(kExternalTemplateDlgId);
    step.Type(kName, name).Check(kMultiple, 0);
    edit(step);
    if (chooseInput) step.Press(kTemplates);
    step.Press(kIdOk);
    if (chooseInput)
      driver.Dialog(kTarnTemplatesDialogId)
          .Do([](vzk::ui::Dialog& t) { t.SetItemText(kIdcTemplatesInputName, "LINE"); })
          .Press(kIdOk);
    ASSERT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    ASSERT_TRUE(driver.Finished());
    ASSERT_TRUE(ui.boxes.empty()) << First(ui);
    ASSERT_EQ(StoredDefs().count(CTarnUpper(name)), 1u);
  }
  void Raise(const std::string& name, const std::string& eventId, const std::string& text) {
    CommandOk("create eventhandler QORT.*." + eventId);
    CommandOk("create eventaction QORT.*." + eventId + ".1;template=" + CTarnUpper(name) + ";");
    srv_.SendEvent("QORT.DB1", eventId, text);
  }
};

TEST_F(ExternalEndToEnd, TheProgramFindsTheRecordInItsInputFileOrOnItsInputPipe) {
  // One line per record: the program of an entry stays and reads each action's record.
  CommandOk("create inputtemplate LINE;SourceType=3;SourceData={REC @EVENT_OBJECT@ @EVENT_TEXT@};Delimiter={\\n};");
  const std::string got = srv_.tree.root() + "/got";
  const std::string file = Script("keepfile.sh", "cp \"$1\" '" + got + "1.new' && mv '" + got + "1.new' '" + got + "1'\n");
  const std::string pipe = Script("keeppipe.sh", "IFS= read -r line; printf '%s' \"$line\" > '" + got + "2.new' && mv '" + got + "2.new' '" + got + "2'\n");
  fs::create_directories(srv_.tree.root() + "/work");
  const std::string in = srv_.tree.root() + "/work/action.in";
  MakeTemplate(
      "byfile",
      [&](testkit::DialogStep& s) { s.Type(kCmd, file + " @INPATH@").Press(kFile).Type(kInFile, in); }, true);
  EXPECT_EQ(StoredDefs()["BYFILE"].at("Data"), Data(file + " @INPATH@", in, "", "LINE", "", 1, "", 7, 0, 1));
  MakeTemplate("bypipe", [&](testkit::DialogStep& s) { s.Type(kCmd, pipe).Press(kPiping); }, true);
  Raise("byfile", "EVF", "disk full");
  Raise("bypipe", "EVP", "log full");
  ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(got + "1"); }, 60000)) << srv_.Log();
  EXPECT_EQ(testkit::ReadFile(got + "1"), "REC QORT.DB1 disk full\n");
  ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(got + "2"); }, 60000)) << srv_.Log();
  EXPECT_EQ(testkit::ReadFile(got + "2"), "REC QORT.DB1 log full");
}

// Quotes group, blanks separate, and an event text is one argument that runs nothing.
TEST_F(ExternalEndToEnd, TheCommandLineReachesTheProgramAsItsArgumentVector) {
  const std::string program = testkit::TestProgram("record_argv");
  MakeTemplate(
      "argv",
      [&](testkit::DialogStep& s) {
        s.Type(kCmd, program + " \"two  words\" plain 'single' \"a;b,c=d\" @EVENT_TEXT@");
      },
      false);
  const std::string text = "$(touch x); rm -f y `touch x`";
  Raise("argv", "EVA", text);
  testkit::ArgvRecord rec;
  ASSERT_TRUE(testkit::Eventually([&] { return testkit::ReadArgvRecord(srv_.tree.root() + "/argv.rec", &rec); },
                                  60000))
      << srv_.Log();
  const std::vector<std::string> want = {program, "two  words", "plain", "'single'", "a;b,c=d", text};
  EXPECT_EQ(rec.argv, want);
  EXPECT_FALSE(fs::exists(rec.cwd + "/x"));
  EXPECT_FALSE(fs::exists(srv_.tree.root() + "/x"));
}

}  // namespace
