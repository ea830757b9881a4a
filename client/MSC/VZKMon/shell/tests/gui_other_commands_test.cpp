// The console's remaining application commands on real configuration databases: Default Font
// and Reset Font with the keys of Options/Font afterwards, Client Scripts through a stand-in
// of the client scripts library (its variables, its directory and the question after a change),
// Find Databases without a local QOR, the help requests, Print Setup of the console's printer
// and the About dialog's version list.
#include <gtest/gtest.h>

#include <QPrinter>
#include <filesystem>

#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/scoped_env.h"
#include "vzk/ui/message.h"
#include "vzkmon/about_dlg.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/run_redirected.h"

namespace {

using namespace vzkmon;

// The console without its first Connect (the frame's start-up posts one): these commands need
// no session.
class NoConnectApp : public ConsoleApp {
 public:
  using ConsoleApp::ConsoleApp;
  void OnConnect() override {}
};
namespace fs = std::filesystem;

// Load puts this line straight in front of a test's own text, so it has to end with its line
// break. The fields of a line are the path of the key, the entry's name, its type and its value.
const std::string kQuiet = "Options/Startup,Banner,LONG,0\n";
const std::string kStandinLibrary = std::string(VZK_TEST_BIN_DIR) + "/libvzkmon_clisc_standin.so";

// The recorder, which can also act as a desktop without a help viewer and hands back the
// printer it was given.
class Recorder : public testkit::UiRecorder {
 public:
  // The request goes to the base first, so it is listed in help even when the answer is false. On
  // false the console falls back to its own message box.
  bool Help(QWidget* owner, const vzk::ui::HelpRequest& r) override {
    UiRecorder::Help(owner, r);
    return helpViewer;
  }
  vzk::ui::DialogOutcome PrintSetup(QWidget* owner, QPrinter* printer) override {
    UiRecorder::PrintSetup(owner, printer);
    printers.push_back(printer);
    // The size is 1 only during the first call, since the pointer has just been added. The second
    // call therefore leaves the printer alone, and a landscape page found after both calls shows
    // that the first choice was kept.
    if (printer != nullptr && printers.size() == 1) printer->setPageOrientation(QPageLayout::Landscape);
    return vzk::ui::DialogOutcome::kOk;
  }
  bool helpViewer = true;
  // Borrowed pointers: the printer belongs to the app, so they hold good only until TearDown
  // resets app_.
  std::vector<QPrinter*> printers;
};

class OtherCommands : public vzkmon_test::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    RegisterConsoleBitmaps();
  }
  void TearDown() override {
    // Frame and app are released here and not left to the destructor, which runs only after
    // TearDown. Both were opened on a database in the temporary folder, so they have to be gone
    // before the base tears that folder down.
    frame_.reset();
    app_.reset();
    TempFolder::TearDown();
  }
  // The console on a database of the text, with no banner unless the text has its own.
  void Load(const std::string& text, bool quiet = true) {
    // With quiet false the text must bring its own Banner entry. BuildCfg returns the path of the
    // database it made, which app, frame and Entry all share through db_.
    db_ = BuildCfg("vzkccom.cfg", (quiet ? kQuiet : "") + text);
    app_ = std::make_unique<NoConnectApp>(db_);
    frame_ = std::make_unique<CMainFrame>(db_);
    app_->SetMainFrame(frame_.get());
    ASSERT_TRUE(frame_->LoadFrame("Zelko Varnosk"));
  }
  // Sent, not posted: the command and its boxes are over when this returns, so a test can check
  // the results on the next line. Answers and dialog scripts have to be in place before the call.
  void Command(uint32_t id) { vzk::ui::SendMessage(frame_.get(), vzk::ui::kWmCommand, id); }
  // An entry of the console's database: its text, "LONG n", or "missing".
  std::string Entry(const std::string& parent, const char* name) {
    // The database is opened anew for each look, so the result is what the command wrote to it and
    // not what the console holds in memory.
    vzkmon_cfg::OpenCfg cfg(db_, 0);
    std::string text;
    const long rc = vzkmon_cfg::ReadText(cfg.get(), parent, name, 260, &text);
    if (rc == -3) return "missing";
    // The text read answers -8 for an entry that is not text, and the value is then read again as
    // a number: a Height of -16 comes out as "LONG -16". That keeps a number apart from a STRING
    // holding the same digits.
    if (rc == -8) {
      int32_t v = 0;
      vzkmon_cfg::ReadLong(cfg.get(), parent, name, &v);
      return "LONG " + std::to_string(v);
    }
    return text;
  }
  std::vector<std::string> FontEntries() {
    std::vector<std::string> out;
    // The order of the names is the order of the result, and the expected list in the font test
    // has to follow it. An entry that is not there gives, for example, "Height missing".
    for (const char* n : {"FaceName", "Height", "Weight", "Italic", "Strikeout", "Underline", "PointSize"})
      out.push_back(std::string(n) + " " + Entry("Options/Font", n));
    return out;
  }

  Recorder ui_;
  std::string db_;
  std::unique_ptr<ConsoleApp> app_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(OtherCommands, DefaultFontIsKeptUnderOptionsFontAndResetFontAsksBeforeItDeletesIt) {
  Load("");
  vzk::ui::FontChoice chosen;
  chosen.faceName = "DejaVu Serif";
  chosen.height = -16;
  chosen.weight = 700;
  chosen.italic = true;
  chosen.strikeOut = true;
  // Twelve and a half points. The entry holds whole points, and 125 / 10 is cut to 12, not rounded
  // up to 13. The underline is not set here and is still written, as 0.
  chosen.pointSizeTenths = 125;
  ui_.fontAnswer = chosen;
  Command(kIdDefaultFont);
  ASSERT_EQ(ui_.fontInitial.size(), 1u);
  EXPECT_FALSE(ui_.fontInitial[0].has_value());  // no font kept yet
  const std::vector<std::string> kept = {"FaceName DejaVu Serif", "Height LONG -16", "Weight LONG 700",
                                         "Italic LONG 1",         "Strikeout LONG 1", "Underline LONG 0",
                                         "PointSize LONG 12"};
  EXPECT_EQ(FontEntries(), kept);
  // The next time the dialog starts on the font kept.
  ui_.fontAnswer.reset();
  // An empty fontAnswer stands for a cancelled dialog. The recorder still notes the font the
  // dialog was started with, which now comes from the entries written by the first command.
  Command(kIdDefaultFont);
  ASSERT_EQ(ui_.fontInitial.size(), 2u);
  ASSERT_TRUE(ui_.fontInitial[1].has_value());
  EXPECT_EQ(ui_.fontInitial[1]->faceName, "DejaVu Serif");
  EXPECT_EQ(ui_.fontInitial[1]->weight, 700);
  EXPECT_EQ(FontEntries(), kept);  // cancelled: nothing changes

  // The answers are used up in order, one for each box: the first Reset Font is refused and must
  // leave all entries as they were, the second is confirmed.
  ui_.answers = {vzk::ui::kIdNo, vzk::ui::kIdYes};
  Command(kIdResetFont);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "You are about to reset the default font.\nIs this correct?");
  EXPECT_EQ(ui_.boxes[0].buttons(), vzk::ui::kMbYesNo);
  EXPECT_EQ(FontEntries(), kept);
  Command(kIdResetFont);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  for (const std::string& e : FontEntries()) EXPECT_NE(e.find(" missing"), std::string::npos) << e;
  // The reset has to reach the font the app holds in memory as well as the entries in the
  // database.
  EXPECT_EQ(app_->GetDefaultFont().IsLoaded(), 0);
}

TEST_F(OtherCommands, ClientScriptsIsNotAvailableUntilTheLibraryIsInstalled) {
  Load("");
  Command(kIdClientScripts);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text,
            "Client Scripts is not available: the client scripts library libvzkclisc.so is not installed.");
  EXPECT_EQ(ui_.boxes[0].caption, "Client Scripts");
  // A file that is not there, and a library without the entry point, bind nothing.
  CTarnClientScriptsLibrary& lib = app_->ClientScripts();
  // Bind fails at two different steps. The path in the temporary folder names no file, so loading
  // fails; libz.so.1 does load, but looking up the entry point in it fails. In both cases Error()
  // says why and the library stays unbound.
  EXPECT_FALSE(lib.Bind(Path("libvzkclisc.so")));
  EXPECT_FALSE(lib.Error().empty());
  EXPECT_FALSE(lib.Bind("libz.so.1"));
  EXPECT_NE(lib.Error().find("no entry point VZKCLISC_DoClientScriptsDlg"), std::string::npos) << lib.Error();
  EXPECT_FALSE(lib.IsBound());
  ASSERT_TRUE(lib.Bind(kStandinLibrary)) << lib.Error();
  EXPECT_TRUE(lib.IsBound());
  // The library of the installation tree has the entry point of that name.
  EXPECT_TRUE(lib.Bind(std::string(VZK_ROOT_DIR) + "/bin/libvzkclisc.so")) << lib.Error();
}

TEST_F(OtherCommands, ClientScriptsHandsTheEntityAndTheDirectoryAndOffersAChangedOneAsTheDefault) {
  Load("Options/ClientScripts,DefaultDirectory,STRING,/data/Scripts\n");
  ASSERT_TRUE(app_->ClientScripts().Bind(kStandinLibrary)) << app_->ClientScripts().Error();
  const std::string record = Path("call");
  testkit::ScopedEnv recordEnv("VZK_CLISC_RECORD", record);
  auto call = [&]() {
    // The record of the call before is removed first, so a command that never reaches the library
    // cannot pass on an old file. The second line of the record holds the variables, the third the
    // directory handed over.
    fs::remove(record);
    Command(kIdClientScripts);
    return ReadFile(record);
  };

  // No entity selected: no variables; the same directory back in other case: no question.
  {
    // The variable is set only within this block. The calls for the two entities below run without
    // it, get their directory back unchanged and so raise no question.
    testkit::ScopedEnv choose("VZK_CLISC_CHOOSE", "/DATA/scripts");
    EXPECT_EQ(call(), "parent\n\n/data/Scripts\n");
    EXPECT_TRUE(ui_.boxes.empty());
  }
  // An entity: its five values, those that are empty left out.
  frame_->SetSelectedEntity(CTarnCEntity("QOR1", "ORACLE", "SRV1", "ORA1", "ORACLE", "8.1.7", "", "monitor", ""));
  // Of the entity's nine arguments the third, fourth, fifth, sixth and eighth arrive as SERVER,
  // ENTITY, ENTTYPE, ENTVERSION and ENTUSER. The others are not handed over.
  EXPECT_EQ(call(), "parent\nSERVER=SRV1;ENTITY=ORA1;ENTTYPE=ORACLE;ENTVERSION=8.1.7;ENTUSER=monitor;\n/data/Scripts\n");
  frame_->SetSelectedEntity(CTarnCEntity("QOR1", "NUV", "HOST1", "HOST1", "NUV", "", "", "", ""));
  EXPECT_EQ(call(), "parent\nSERVER=HOST1;ENTITY=HOST1;ENTTYPE=NUV;\n/data/Scripts\n");
  EXPECT_TRUE(ui_.boxes.empty());

  // Another directory: the question; No keeps the default, Yes writes the new one.
  testkit::ScopedEnv choose("VZK_CLISC_CHOOSE", "/data/other scripts");
  ui_.answers = {vzk::ui::kIdNo, vzk::ui::kIdYes};
  call();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text,
            "The Script Directory was changed to:\n\n/data/other scripts\n\nWould you like to make this the default "
            "directory?");
  EXPECT_EQ(ui_.boxes[0].caption, "Client Scripts");
  EXPECT_EQ(ui_.boxes[0].buttons(), vzk::ui::kMbYesNo);
  // Read before the second call, because that one is answered Yes and overwrites the entry.
  EXPECT_EQ(Entry("Options/ClientScripts", "DefaultDirectory"), "/data/Scripts");
  call();
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(Entry("Options/ClientScripts", "DefaultDirectory"), "/data/other scripts");
  EXPECT_EQ(call(), "parent\nSERVER=HOST1;ENTITY=HOST1;ENTTYPE=NUV;\n/data/other scripts\n");
  EXPECT_EQ(ui_.boxes.size(), 2u);
}

TEST_F(OtherCommands, ClientScriptsStartsInTheCurrentDirectoryWithoutADefault) {
  Load("");
  ASSERT_TRUE(app_->ClientScripts().Bind(kStandinLibrary));
  const std::string record = Path("call");
  testkit::ScopedEnv recordEnv("VZK_CLISC_RECORD", record);
  Command(kIdClientScripts);
  // With no entry the working directory of the process is handed over. It comes back unchanged, so
  // there is no question and nothing is written as a default.
  EXPECT_EQ(ReadFile(record), "parent\n\n" + fs::current_path().string() + "\n");
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(Entry("Options/ClientScripts", "DefaultDirectory"), "missing");
}

// A value with a semicolon or an equals sign is put in braces. A closing brace inside the value
// would end them too early, so that variable is dropped, as is the server name of 600 characters.
// A variable is dropped whole, not cut short, and the ones after it still follow.
TEST_F(OtherCommands, VariablesKeepValuesWithTheListsOwnCharactersInBracesAndLeaveOutWhatBracesCannotHold) {
  const struct {
    CTarnCEntity entity;
    std::string text;
  } cases[] = {
      {CTarnCEntity(), ""},
      {CTarnCEntity("Q", "A", "S1", "E1", "ORACLE", "8.1", "", "ops;x=1", ""),
       "SERVER=S1;ENTITY=E1;ENTTYPE=ORACLE;ENTVERSION=8.1;ENTUSER={ops;x=1};"},
      {CTarnCEntity("Q", "A", "S1", "E1", "ORACLE", "8.1", "", "ops}", ""),
       "SERVER=S1;ENTITY=E1;ENTTYPE=ORACLE;ENTVERSION=8.1;"},
      {CTarnCEntity("Q", "A", std::string(600, 's'), "E1", "ORACLE", "", "", "", ""), "ENTITY=E1;ENTTYPE=ORACLE;"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleApp::ClientScriptVariables(c.entity), c.text);
}

TEST_F(OtherCommands, FindDatabasesWithoutALocalQorSaysSoAndStartsNothing) {
  Load("");
  for (uint32_t id : {kIdFindOracle, kIdFindSybase}) Command(id);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  for (const auto& b : ui_.boxes) {
    EXPECT_EQ(b.text, "QOR must be local in order to find databases!");
    // The whole flag word is compared here, not just the buttons: a plain OK box with no icon bits
    // added.
    EXPECT_EQ(b.flags, vzk::ui::kMbOk);
  }
  EXPECT_EQ(RunningHelpers(), 0u);
}

TEST_F(OtherCommands, HelpAsksForTheConsolesHelpFileAndWithoutAViewerSaysWhatWasAskedFor) {
  Load("");
  Command(kIdHelpIndex);
  Command(kIdHelpUsing);
  ASSERT_EQ(ui_.help.size(), 2u);
  EXPECT_EQ(ui_.help[0].file, "vzkmon.hlp");
  EXPECT_EQ(ui_.help[0].command, vzk::ui::HelpCommand::kKeyword);
  EXPECT_EQ(ui_.help[0].keyword, "");
  EXPECT_EQ(ui_.help[1].file, "vzkmon.hlp");
  EXPECT_EQ(ui_.help[1].command, vzk::ui::HelpCommand::kHelpOnHelp);
  EXPECT_TRUE(ui_.boxes.empty());

  // From here on the recorder answers that there is no viewer. The empty keyword of the index
  // request is worded as "the index" in the box.
  ui_.helpViewer = false;
  Command(kIdHelpIndex);
  Command(kIdHelpUsing);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "No help viewer is configured.\n\nHelp file: vzkmon.hlp\nAsked for: the index");
  EXPECT_EQ(ui_.boxes[1].text, "No help viewer is configured.\n\nHelp file: vzkmon.hlp\nAsked for: help on using help");
}

TEST_F(OtherCommands, PrintSetupSetsUpTheConsolesOnePrinter) {
  Load("");
  Command(kIdPrintSetup);
  Command(kIdPrintSetup);
  ASSERT_EQ(ui_.printers.size(), 2u);
  // The addresses are compared, so handing the dialog a copy of the printer would fail here.
  EXPECT_EQ(ui_.printers[0], &app_->Printer());
  EXPECT_EQ(ui_.printers[1], &app_->Printer());
  // What the first set-up chose is what the next one starts from.
  EXPECT_EQ(app_->Printer().pageLayout().orientation(), QPageLayout::Landscape);
}

class AboutDialog : public OtherCommands {
 protected:
  // Copies of what the dialog showed, taken while it is open, since it is closed by the time About
  // returns.
  struct Shown {
    std::string caption, product;
    std::vector<std::string> lines;
    qreal tabStop = 0, tabStopWanted = 0;
  };
  Shown About() {
    Shown s;
    // The script has to be set up before the command is sent: the dialog is modal, and Command
    // returns only after the script has pressed OK.
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kAboutDialogId)
        .Do([&](vzk::ui::Dialog& d) {
          auto& about = dynamic_cast<CTarnAboutDlg&>(d);
          s.caption = d.windowTitle().toStdString();
          s.product = d.ItemText(CTarnAboutDlg::kIdcProduct);
          s.lines = about.Lines();
          s.tabStop = about.TabStopPixels();
          // The wanted tab stop is 140 horizontal dialog units, turned into pixels by the dialog
          // itself because their size depends on its font.
          s.tabStopWanted = d.MapDialogRect(0, 0, 140, 0).width();
        })
        .Press(vzk::ui::kIdOk);
    Command(kIdAppAbout);
    EXPECT_TRUE(driver.Finished());
    return s;
  }
};

TEST_F(AboutDialog, ListsTheConsoleItsConfigurationAndEachModuleButTheAlerter) {
  // A line that begins with a tab and a comma adds an entry to the key of the line above it, so
  // Version, Company and Description all land under Version_Info.
  const std::string nuv = BuildCfg("vzknuv.cfg",
                                   "Version_Info,Product,STRING,NUV Module\n\t,Version,STRING,2.00.07\n"
                                   "\t,Company,STRING,Kestravon\n\t,Description,STRING,Host windows\n");
  const std::string ora = BuildCfg("vzkora.cfg", "Version_Info,Product,STRING,Oracle Module\n\t,Version,STRING,2.00.08\n");
  // The Alerter's entry names a file that is never made, and the list still comes out complete,
  // without a line for it. Each line reads product (version), company [description]. The Oracle
  // file has neither company nor description, and the separators stay: "Oracle Module (2.00.08),
  // []".
  Load("Version_Info,Product,STRING,Zelko Varnosk Console Configuration\n\t,Version,STRING,2.00.08\n"
       "\t,Company,STRING,Kestravon\n\t,Description,STRING,Console settings\n"
       "Modules/NUV,ConfigurationFile,STRING," + nuv + "\n"
       "Modules/Alerter,ConfigurationFile,STRING," + Path("none/alerter.cfg") + "\n"
       "Modules/ORACLE,ConfigurationFile,STRING," + ora + "\n");
  const Shown s = About();
  EXPECT_EQ(s.caption, "About Zelko Varnosk");
  EXPECT_EQ(s.product, "Zelko Varnosk (2.00.08)");
  EXPECT_EQ(s.lines, (std::vector<std::string>{"Zelko Varnosk Console (2.00.08), Kestravon [Zelko Varnosk]",
                                               "Zelko Varnosk Console Configuration (2.00.08), Kestravon [Console settings]",
                                               "NUV Module (2.00.07), Kestravon [Host windows]",
                                               "Oracle Module (2.00.08),  []"}));
  // Both values start at 0, so the comparison below would also hold if neither had been set.
  EXPECT_GT(s.tabStop, 0);
  EXPECT_EQ(s.tabStop, s.tabStopWanted);
}

TEST_F(AboutDialog, AVersionListThatCannotBeBuiltLeavesTheListEmpty) {
  // The console's default configuration lists no modules.
  std::string text = ReadFile(std::string(VZK_SOURCE_DIR) + "/client/MSC/VZKMon/shell/cfg/vzkccom.txt");
  const size_t banner = text.find("Banner,LONG,1");
  ASSERT_NE(banner, std::string::npos);
  // The text searched for is 13 characters long and its replacement as well, so only the last
  // digit changes. The banner has to be off because no script here would end its splash.
  text.replace(banner, 13, "Banner,LONG,0");
  Load(text, false);
  const Shown s = About();
  EXPECT_EQ(s.caption, "About Zelko Varnosk");
  // Not even the console's own line is shown: the list is filled completely or not at all.
  EXPECT_TRUE(s.lines.empty());
}

}  // namespace
