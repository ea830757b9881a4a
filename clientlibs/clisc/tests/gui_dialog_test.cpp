// The Client Scripts dialog of libvzkclisc.so, loaded as the console loads it and driven by
// control id: the script list, the context list, the folder browser, refresh, and running a
// script with its prompts, through a stand-in terminal, to a recording stand-in command.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/argv_record.h"
#include "testkit/dialog_driver.h"
#include "testkit/eventually.h"
#include "testkit/ui_recorder.h"
#include "vzk/registry/registry.h"
#include "vzkclisc/vzkclisc.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;
using vzk::ui::Dialog;
using vzk::ui::kIdOk;

const std::string kLibrary = std::string(VZK_ROOT_DIR) + "/bin/libvzkclisc.so";
const std::string kHold = std::string(VZK_ROOT_DIR) + "/bin/vzkhold";
const std::string kRecorder = std::string(VZK_TEST_BIN_DIR) + "/record_argv";
const std::string kTerminal = std::string(VZK_TEST_BIN_DIR) + "/terminal_standin";

// Controls of the two dialogs.
constexpr int kFolder = 1000, kBrowse = 1001, kScripts = 1003, kContext = 1006, kRefresh = 1007;
constexpr int kExecute = 1, kExit = 2, kPrompt = 1005, kValue = 1000, kCancel = 2;

Lines ListLines(Dialog& d, int id) {
  Lines out;
  auto* l = d.ItemAs<QListWidget>(id);
  for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
  return out;
}

int SelectedLine(Dialog& d) {
  auto* l = d.ItemAs<QListWidget>(kScripts);
  return l->currentItem() != nullptr && l->currentItem()->isSelected() ? l->currentRow() : -1;
}

class ClientScripts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    show_ = reinterpret_cast<VZKCLISC_DoClientScriptsDlgFn>(dlsym(library_, "VZKCLISC_DoClientScriptsDlg"));
    ASSERT_NE(show_, nullptr);
  }

  void SetUp() override {
    char tmpl[] = "/tmp/vzk_clisc_gui_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    scripts_ = (dir_ / "scripts").string();
    work_ = (dir_ / "work").string();
    fs::create_directories(scripts_);
    fs::create_directories(work_);
    setenv("VZK_REGISTRY_USER", (dir_ / "registry-user.cfg").c_str(), 1);
    SetTerminal(kTerminal);
    setenv("VZK_RECORD_FILE", (dir_ / "command.rec").c_str(), 1);
    setenv("VZK_TERMINAL_RECORD", (dir_ / "terminal.rec").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZK_RECORD_FILE");
    unsetenv("VZK_TERMINAL_RECORD");
    fs::remove_all(dir_);
  }

  static void SetTerminal(const std::string& program) {
    ASSERT_EQ(VZKREG_SetString(VZKREG_HKEY_CURRENT_USER, "Software\\Orvalen\\Client Scripts", "Terminal", program),
              VZKREG_OK);
  }
  void Script(const std::string& name, const std::string& text, const std::string& folder = "") {
    std::ofstream(fs::path(folder.empty() ? scripts_ : folder) / name, std::ios::binary) << text;
  }
  // A script that runs the recording stand-in.
  void Recording(const std::string& name, const std::string& args, const std::string& more = "CLOSEWINDOW\n") {
    Script(name, "KESTRAVON_SCRIPT\nDESCRIPTION = Run " + name + "\nCOMMAND = " + kRecorder + "\n" +
                     (args.empty() ? "" : "ARGS = " + args + "\n") + "WORKINGDIR = " + work_ + "\n" + more);
  }
  // Shows the dialog as the console does; the folder buffer as it came back.
  std::string Show(const std::string& context, const std::string& folder, QWidget* parent = nullptr) {
    char buffer[260] = {};
    folder.copy(buffer, sizeof buffer - 1);
    EXPECT_EQ(show_(parent, context.empty() ? nullptr : context.c_str(), buffer), 0);
    return buffer;
  }
  testkit::ArgvRecord Record(const std::string& name) {
    testkit::ArgvRecord r;
    EXPECT_TRUE(testkit::Eventually([&] { return testkit::ReadArgvRecord((dir_ / name).string(), &r); }))
        << name << " did not appear";
    return r;
  }

  static void* library_;
  static VZKCLISC_DoClientScriptsDlgFn show_;
  fs::path dir_;
  std::string scripts_;
  std::string work_;
};

void* ClientScripts::library_ = nullptr;
VZKCLISC_DoClientScriptsDlgFn ClientScripts::show_ = nullptr;

TEST_F(ClientScripts, OnlyTheThreeEntryPointsAreExported) {
  EXPECT_NE(dlsym(library_, "ClientScriptsDialogProc"), nullptr);
  EXPECT_NE(dlsym(library_, "ClientScriptArgDialogProc"), nullptr);
  EXPECT_EQ(dlsym(library_, "TSL_ParmAlloc"), nullptr);
}

TEST_F(ClientScripts, AFolderWithoutScripts) {
  Script("readme.txt", "KESTRAVON_SCRIPT\nCOMMAND = x\n");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(VZKCLISC_SCRIPTS_DIALOG)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Client Scripts Dialog");
        EXPECT_EQ(d.ItemText(kFolder), scripts_);
        EXPECT_EQ(ListLines(d, kScripts), Lines{"No Files Found"});
        EXPECT_TRUE(ListLines(d, kContext).empty());
        EXPECT_FALSE(d.Item(kExecute)->isEnabled());
        EXPECT_EQ(d.ItemAs<QListWidget>(kScripts)->horizontalScrollBar()->maximum(), 0);
      })
      .Choose(kScripts, "No Files Found")
      .Press(kExecute)
      .Do([](Dialog& d) { EXPECT_EQ(SelectedLine(d), 0) << "the line is selected again after the refresh"; })
      .Press(kExit);
  driver.Box("Client Scripts not available!", kIdOk);
  EXPECT_EQ(Show("", scripts_), scripts_);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "Client Scripts");
}

TEST_F(ClientScripts, EachScriptIsListedWithItsTextOrWhyItCannotRun) {
  Recording("good.sc", "a");
  Script("plain.sc", "KESTRAVON_SCRIPT COMMAND = /bin/true\n");
  Script("nocmd.sc", "KESTRAVON_SCRIPT CLOSEWINDOW");
  Script("notag.sc", "COMMAND = x\n");
  Script("bad.sc", "KESTRAVON_SCRIPT\nCOMMAND = \"\"");
  Script("long.sc", "KESTRAVON_SCRIPT\nDESCRIPTION = " + std::string(200, 'w') + "\nCOMMAND = x\n");
  fs::create_directories(fs::path(scripts_) / "folder.sc");
  ASSERT_EQ(mkfifo((fs::path(scripts_) / "fifo.sc").c_str(), 0600), 0);  // no script: never opened to wait on
  const Lines scripts = {"bad\tSyntax Error(Unexpected '\"'): Near '\"'.",
                         "good\tRun good.sc",
                         "long\t" + std::string(200, 'w'),
                         "nocmd\tNo Command found in script!",
                         "notag\tNot an application script!",
                         "plain\t/bin/true"};
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(VZKCLISC_SCRIPTS_DIALOG)
      .Do([&](Dialog& d) {
        EXPECT_EQ(ListLines(d, kScripts), scripts);
        // Split at each ";", up to the first empty piece.
        EXPECT_EQ(ListLines(d, kContext), (Lines{"SERVER=QOR1", "ENTITY=db1", "ENTTYPE=NUV"}));
        EXPECT_FALSE(d.Item(kExecute)->isEnabled());
        EXPECT_GT(d.ItemAs<QListWidget>(kScripts)->horizontalScrollBar()->maximum(), 0)
            << "the horizontal extent reaches the widest line";
      })
      .Choose(kScripts, scripts[4])
      .Do([](Dialog& d) { EXPECT_TRUE(d.Item(kExecute)->isEnabled()); })
      .Press(kExecute)
      .Do([&](Dialog& d) {
        EXPECT_EQ(SelectedLine(d), 4) << "the refresh after the failure selects the line again";
        EXPECT_TRUE(d.Item(kExecute)->isEnabled());
        Script("added.sc", "KESTRAVON_SCRIPT COMMAND = x\n");
      })
      .Press(kRefresh)
      .Do([&](Dialog& d) {
        EXPECT_EQ(ListLines(d, kScripts).front(), "added\tx");
        EXPECT_EQ(SelectedLine(d), -1);
        EXPECT_FALSE(d.Item(kExecute)->isEnabled()) << "Execute follows the selection";
        char buffer[256] = "";
        EXPECT_EQ(show_(nullptr, "", buffer), -1) << "one dialog at a time";
      })
      .Press(kExit);
  driver.Box("Invalid Script selected!", kIdOk);
  EXPECT_EQ(Show("SERVER=QOR1;ENTITY=db1;ENTTYPE=NUV;;ENTUSER=after", scripts_), scripts_);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "");
}

TEST_F(ClientScripts, TheFolderChosenInTheBrowserComesBackInTheBuffer) {
  const std::string other = (dir_ / "other").string();
  fs::create_directories(other);
  Script("theirs.sc", "KESTRAVON_SCRIPT COMMAND = x\n", other);
  testkit::UiRecorder ui;
  ui.folderAnswers = {std::nullopt, other};
  {
    testkit::DialogDriver driver(ui);
    driver.Dialog(VZKCLISC_SCRIPTS_DIALOG)
      .Press(kBrowse)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.ItemText(kFolder), scripts_) << "cancelled: nothing changes";
        EXPECT_EQ(ListLines(d, kScripts), Lines{"No Files Found"});
      })
      .Press(kBrowse)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.ItemText(kFolder), other);
        EXPECT_EQ(ListLines(d, kScripts), Lines{"theirs\tx"});
      })
      .Press(kExit);
    QWidget console;
    EXPECT_EQ(Show("", scripts_, &console), other);
    EXPECT_TRUE(driver.Finished());
  }
  ASSERT_EQ(ui.folderRequests.size(), 2u);
  EXPECT_EQ(ui.folderRequests[0].title, "Choose the folder containing your scripts:");
  EXPECT_EQ(ui.folderRequests[0].initialFolder, scripts_);

  // Without a folder the dialog starts in the current one.
  testkit::DialogDriver again(ui);
  again.Dialog(VZKCLISC_SCRIPTS_DIALOG).Press(kExit);
  EXPECT_EQ(Show("", ""), fs::current_path().string());
}

TEST_F(ClientScripts, AFileChangedAfterTheListWasBuiltIsParsedAgainBeforeItRuns) {
  Recording("good.sc", "before");
  Recording("run.sc", "before");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(VZKCLISC_SCRIPTS_DIALOG)
      .Do([&](Dialog&) {
        Script("good.sc", "COMMAND = x\n");
        Recording("run.sc", "after");
      })
      .Choose(kScripts, "good\tRun good.sc")
      .Press(kExecute)
      .Do([](Dialog& d) {
        EXPECT_EQ(ListLines(d, kScripts)[0], "good\tNot an application script!");
        EXPECT_EQ(SelectedLine(d), 0);
        // A double click runs the line it selects.
        QListWidget* list = d.ItemAs<QListWidget>(kScripts);
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
      })
      .Press(kExit);
  driver.Box("Invalid script: Not an application script!", kIdOk);
  Show("", scripts_);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(ui.boxes[0].caption, "Client Scripts");
  EXPECT_EQ(Record("command.rec").argv, (Lines{kRecorder, "after"}));
}

TEST_F(ClientScripts, ContextValuesAndPromptsFillTheArguments) {
  Recording("run.sc", "@ENTITY@ ?!Password? ?Comment for @ENTITY@? a??b ?unclosed", "");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(VZKCLISC_SCRIPTS_DIALOG).Choose(kScripts, "run\tRun run.sc").Press(kExecute).Press(kExit);
  driver.Dialog(VZKCLISC_ARGUMENT_DIALOG)
      .Do([](Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Client Script Argument");
        EXPECT_EQ(d.ItemText(kPrompt), "Password");
      })
      .Type(kValue, "pw 1")
      .Do([](Dialog& d) { EXPECT_EQ(d.ItemAs<QLineEdit>(kValue)->displayText().toStdString(), "****"); })
      .Press(kIdOk);
  driver.Dialog(VZKCLISC_ARGUMENT_DIALOG)
      .Do([](Dialog& d) { EXPECT_EQ(d.ItemText(kPrompt), "Comment for db1"); })
      .Type(kValue, "it's")
      .Do([](Dialog& d) { EXPECT_EQ(d.ItemAs<QLineEdit>(kValue)->displayText().toStdString(), "it's"); })
      .Press(kIdOk);
  Show("SERVER=QOR1;ENTITY=db1;", scripts_);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());

  const testkit::ArgvRecord command = Record("command.rec");
  EXPECT_EQ(command.argv, (Lines{kRecorder, "db1", "pw 1", "it's", "a?b", "?unclosed"}));
  EXPECT_EQ(command.cwd, work_);
  // Without CLOSEWINDOW vzkhold keeps the window (/K), titled with the script's name.
  EXPECT_EQ(Record("terminal.rec").argv, (Lines{kTerminal, "-T", "run", "-e", kHold, "/K", "--", kRecorder, "db1",
                                                "pw 1", "it's", "a?b", "?unclosed"}));
}

TEST_F(ClientScripts, CancelInAPromptStartsNothing) {
  // Any start would fail on this terminal with a message, which the driver does not expect.
  SetTerminal("no_such_terminal_vzk");
  Recording("run.sc", "first ?Value?");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(VZKCLISC_SCRIPTS_DIALOG).Choose(kScripts, "run\tRun run.sc").Press(kExecute).Press(kExit);
  driver.Dialog(VZKCLISC_ARGUMENT_DIALOG).Type(kValue, "typed").Press(kCancel);
  Show("", scripts_);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ClientScripts, AWorkingFolderThatDoesNotExistLeavesTheCurrentOne) {
  Script("run.sc", "KESTRAVON_SCRIPT\nCOMMAND = " + kRecorder + "\nARGS = x\nWORKINGDIR = " + work_ +
                       "/missing\nCLOSEWINDOW\n");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(VZKCLISC_SCRIPTS_DIALOG).Choose(kScripts, "run\t" + kRecorder).Press(kExecute).Press(kExit);
  driver.Box("Error (2): Could not set Directory to " + work_ + "/missing", kIdOk);
  Show("", scripts_);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(ui.boxes[0].caption, "Client Scripts");
  const testkit::ArgvRecord command = Record("command.rec");
  EXPECT_EQ(command.argv, (Lines{kRecorder, "x"}));
  EXPECT_EQ(command.cwd, fs::current_path().string());
  EXPECT_EQ(Record("terminal.rec").argv[5], "/C");
}

TEST_F(ClientScripts, ACommandThatCannotStart) {
  Script("missing.sc", "KESTRAVON_SCRIPT\nCOMMAND = no_such_program_vzk\nARGS = -u db1 ?!Password?\nCLOSEWINDOW\n");
  Recording("run.sc", "");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(VZKCLISC_SCRIPTS_DIALOG)
      .Choose(kScripts, "missing\tno_such_program_vzk")
      .Press(kExecute)
      .Do([](Dialog&) { SetTerminal("no_such_terminal_vzk"); })
      .Choose(kScripts, "run\tRun run.sc")
      .Press(kExecute)
      .Press(kExit);
  driver.Dialog(VZKCLISC_ARGUMENT_DIALOG).Type(kValue, "secret").Press(kIdOk);
  // The password stays hidden in the message too.
  driver.Box("Command 'vzkhold /C \"no_such_program_vzk -u db1 ******\"' did not create (2)!", kIdOk);
  driver.Box("Command 'vzkhold /C \"" + kRecorder + " \"' did not create (2)!", kIdOk);
  Show("", scripts_);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].caption, "");
}

TEST_F(ClientScripts, WhatAShellWouldActOnArrivesAsOneArgumentEach) {
  Recording("run.sc", "@ENTITY@ @NOTE@ ?First? ?Second?");
  const std::string context = "ENTITY={db1; touch x};NOTE={$(touch x) `touch x` && touch x \"q\" 'r'\nline2};";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(VZKCLISC_SCRIPTS_DIALOG).Choose(kScripts, "run\tRun run.sc").Press(kExecute).Press(kExit);
  driver.Dialog(VZKCLISC_ARGUMENT_DIALOG).Type(kValue, "$(touch x)").Press(kIdOk);
  driver.Dialog(VZKCLISC_ARGUMENT_DIALOG).Type(kValue, "`touch x`;touch x && 'q' \"").Press(kIdOk);
  Show(context, scripts_);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(Record("command.rec").argv,
            (Lines{kRecorder, "db1; touch x", "$(touch x) `touch x` && touch x \"q\" 'r'\nline2", "$(touch x)",
                   "`touch x`;touch x && 'q' \""}));
  for (const std::string& where : {work_, scripts_, fs::current_path().string()})
    EXPECT_FALSE(fs::exists(fs::path(where) / "x")) << where;
}

TEST_F(ClientScripts, ArgumentsPastTheirLimitsAreRefusedWhole) {
  SetTerminal("no_such_terminal_vzk");  // nothing may start: a start would show a message
  Recording("context.sc", "@ENTITY@ ?Never asked?");
  Recording("typed.sc", "?a? ?b? ?c? ?d? ?e?");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(VZKCLISC_SCRIPTS_DIALOG)
      .Choose(kScripts, "context\tRun context.sc")
      .Press(kExecute)
      .Choose(kScripts, "typed\tRun typed.sc")
      .Press(kExecute)
      .Press(kExit);
  driver.Box("Invalid script: Arguments longer than 255 characters with the context values!", kIdOk);
  for (int i = 0; i < 5; ++i) driver.Dialog(VZKCLISC_ARGUMENT_DIALOG).Type(kValue, std::string(254, 'a' + i)).Press(kIdOk);
  driver.Box("Invalid script: Arguments longer than 1023 characters!", kIdOk);
  Show("ENTITY=" + std::string(250, 'e') + ";", scripts_);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
