// The console's Options sheet: the pages show what a configuration database built from text
// holds (or the defaults), OK writes the keys back in their order and hands the new options
// to the frame (session wait, message timer, log lines), and the Startup page offers
// "Empty Password Cache" to an administrator of a real server only.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <array>
#include <functional>
#include <memory>
#include <sstream>

#include "frame_stand_in.h"
#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/ids.h"
#include "vzkmon/console_log.h"
#include "vzkmon/login_cache.h"
#include "vzkmon/ip_addr.h"
#include "vzkmon/options_comm_page.h"
#include "vzkmon/options_log_page.h"
#include "vzkmon/options_sheet.h"
#include "vzkmon/options_startup_page.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/qor.h"

namespace {

using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// A session of its own (not logged in) for the frame's.
struct FreshSession {
  // The frame only borrows this pointer through host_.session, so the struct has to live until the
  // last RunOptionsSheet call that uses it.
  HTSESS s = TSESS_Allocate();
  ~FreshSession() { TSESS_Free(s); }
};

// Joins the four fields, which count from 1, with dots: 10, 0, 0 and 9 give 10.0.0.9. A page
// without the control yields a text that matches no address, so the comparison fails instead of
// the test crashing.
std::string Address(vzk::ui::Dialog& page) {
  auto* c = dynamic_cast<CIPAddrCtl*>(page.Item(kIdcIPAddress));
  if (c == nullptr) return "no control";
  std::string text;
  for (int i = 1; i <= 4; ++i) text += (i > 1 ? "." : "") + c->GetField(i)->text().toStdString();
  return text;
}

// Sets the fields one by one from the parsed bytes, where byte 0 belongs to field 1. A failed
// ASSERT leaves only this helper, not the test that called it.
void TypeAddress(vzk::ui::Dialog& page, const std::string& dotted) {
  auto* c = dynamic_cast<CIPAddrCtl*>(page.Item(kIdcIPAddress));
  ASSERT_NE(c, nullptr);
  std::array<uint8_t, 4> b{};
  ASSERT_TRUE(ParseIPAddrText(dotted, &b));
  for (int i = 0; i < 4; ++i) c->GetField(i + 1)->setText(QString::number(b[static_cast<size_t>(i)]));
}

// Types a number into a range edit as the user does: what it held selected, then the digits
// (the field takes digits only, so no select-all key).
std::function<void(vzk::ui::PropertySheet&)> TypeNumber(int id, std::string digits) {
  // Both values are captured by copy, because the step runs later, inside RunOptionsSheet, when
  // this function has long returned.
  return [id, digits](vzk::ui::PropertySheet& s) {
    auto* e = s.ActivePage()->ItemAs<QLineEdit>(id);
    ASSERT_NE(e, nullptr);
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    QTest::keyClicks(e, QString::fromStdString(digits));
    // Proves that the edit accepted each digit. Even a port such as 32769 has to get this far,
    // since it is refused only when OK is pressed.
    EXPECT_EQ(e->text().toStdString(), digits);
  };
}

// The texts of a log's lines, their heads (time, name, level) cut off.
std::vector<std::string> LogTexts(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(vzkmon_test::TempFolder::ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    size_t at = 0;
    // Moves to the third comma, each search starting just after the last hit. In "a,b,c,text" the
    // position goes 1, 3, 5, and the text begins at 6.
    for (int i = 0; i < 3 && at != std::string::npos; ++i) at = line.find(',', at == 0 ? 0 : at + 1);
    out.push_back(at == std::string::npos ? line : line.substr(at + 1));
  }
  return out;
}

class OptionsSheetTest : public vzkmon_test::TempFolder {
 protected:
  // The keys of the database as "parent/name=value", longs and texts, "-" when missing.
  std::string Key(const std::string& parent, const char* name, bool text = false) const {
    // Opened again for each key, so a test sees what was stored and not what the sheet held in
    // memory.
    vzkmon_cfg::OpenCfg h(host_.cfg, 0);
    if (text) {
      std::string v;
      // Only a result above 0 counts as found, so a text that yields 0 reads as "-" too.
      return vzkmon_cfg::ReadText(h.get(), parent, name, 40000, &v) > 0 ? v : "-";
    }
    int32_t v = 0;
    // Without the check for 4 a missing key would leave v at 0 and look like a stored zero.
    return vzkmon_cfg::ReadLong(h.get(), parent, name, &v) == 4 ? std::to_string(v) : "-";
  }

  testkit::UiRecorder ui_;
  options_test::FrameStandIn host_;
};

TEST_F(OptionsSheetTest, AFreshDatabaseShowsTheDefaultsAndCancelWritesNothing) {
  // The only key in this database is none of the options, so the values shown have to be defaults.
  host_.cfg = BuildCfg("vzkccom.cfg", "Other,X,LONG,1\n");
  testkit::DialogDriver driver(ui_);
  std::vector<std::string> tabs, shown, help;
  // These steps are only queued here. They run while the sheet is open and fill the lists above
  // through the captured references, so the lists may be compared only after RunOptionsSheet
  // returns.
  driver.Sheet("Options")
      .Do([&](vzk::ui::PropertySheet& s) {
        auto* bar = s.findChild<QTabBar*>();
        for (int i = 0; bar != nullptr && i < bar->count(); ++i) tabs.push_back(bar->tabText(i).toStdString());
        vzk::ui::Dialog& p = *s.ActivePage();
        shown.push_back("banner " + std::to_string(p.IsButtonChecked(kIdcDisplayBanner)));
        // Nobody is logged in: no button.
        shown.push_back(std::string("cache button ") + (p.Item(kIdcEmptyPasswordCache)->isVisible() ? "shown" : "hidden"));
      })
      .PressSheet(vzk::ui::kCmdHelp)
      .Page(1)
      .Do([&](vzk::ui::PropertySheet& s) {
        vzk::ui::Dialog& p = *s.ActivePage();
        // The order of this list is the order of the expected texts below. The address control has
        // no single text to compare, so it is read through Address.
        for (int id : {kIdcIPAddress, kIdcPort, kIdcEnumTimeout, kIdcMsgTimeout, kIdcNumberMsgs, kIdcElapseTimeMsgs,
                       kIdcTimerMsgsTimeout})
          shown.push_back(std::to_string(id) + " " + (id == kIdcIPAddress ? Address(p) : p.ItemText(id)));
      })
      .PressSheet(vzk::ui::kCmdHelp)
      .Page(2)
      .Do([&](vzk::ui::PropertySheet& s) {
        vzk::ui::Dialog& p = *s.ActivePage();
        shown.push_back("file " + p.ItemText(kIdcLogFile));
        shown.push_back("log " + std::to_string(p.IsButtonChecked(kIdcLogEnabled)) + " append " +
                        std::to_string(p.IsButtonChecked(kIdcLogAppend)));
      })
      .PressSheet(vzk::ui::kCmdHelp)
      .PressSheet(kIdCancel);
  EXPECT_EQ(RunOptionsSheet(host_, nullptr), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(tabs, (std::vector<std::string>{"Startup", "Communications", "Log"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"banner 1", "cache button hidden", "1037 0.0.0.0", "1019 12203",
                                             "1008 1000", "1010 5000", "1015 0", "1016 0", "1017 650",
                                             "file ..\\log\\vzkmon.log", "log 0 append 0"}));
  // Help was pressed once on each page. The size is asserted first because the next lines index
  // into the list.
  ASSERT_EQ(ui_.help.size(), 3u);
  EXPECT_EQ(ui_.help[0].keyword, "Options Startup");
  EXPECT_EQ(ui_.help[1].keyword, "Options Communications");
  EXPECT_EQ(ui_.help[2].keyword, "Options Log");
  // The page showed 12203, but cancelling must not store that default.
  EXPECT_EQ(Key("Options/Communications", "Port"), "-");
  EXPECT_TRUE(host_.timer.empty());
}

TEST_F(OptionsSheetTest, APortOutsideTwoThousandToThirtyTwoSevenSixtyEightIsRefused) {
  host_.cfg = BuildCfg("vzkccom.cfg", "Options/Communications,Port,LONG,3000\n");
  const std::string refused = "Enter a whole number from 2000 to 32768.";
  // Each round tries the number just below and the one just above the limits, then an end value
  // that is allowed. The database is built once, so the second round starts from the 2000 that the
  // first one saved.
  for (const char* last : {"2000", "32768"}) {
    SCOPED_TRACE(last);
    testkit::DialogDriver driver(ui_);
    std::string afterRefusals;
    driver.Sheet("Options")
        .Page(1)
        .Do(TypeNumber(kIdcPort, "1999"))
        .PressSheet(kIdOk)
        .Do(TypeNumber(kIdcPort, "32769"))
        .PressSheet(kIdOk)
        .Do([&](vzk::ui::PropertySheet& s) { afterRefusals = s.ActivePage()->Caption(); })
        .Do(TypeNumber(kIdcPort, last))
        .PressSheet(kIdOk);
    // One box answers 1999 and one answers 32769; the message about the update may come only after
    // the allowed port.
    driver.Box(refused, kIdOk);
    driver.Box(refused, kIdOk);
    driver.Box(kTextOptionsUpdated, kIdOk);
    EXPECT_EQ(RunOptionsSheet(host_, nullptr), kIdOk);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(afterRefusals, "Communications") << "the sheet stays on the page";
    // Checks both destinations of the port, the database here and the frame's copy on the next
    // line.
    EXPECT_EQ(Key("Options/Communications", "Port"), last);
    EXPECT_EQ(std::to_string(host_.kept.port), last);
  }
}

TEST_F(OptionsSheetTest, OkWritesEveryKeyAndHandsTheNewOptionsToTheFrame) {
  // Two options already have keys and the others have none, so the test covers replacing a value
  // as well as creating one.
  host_.cfg = BuildCfg("vzkccom.cfg",
                       "Options/Communications,IPAddress,STRING,10.0.0.9\n"
                       "Options/Communications,TimerMsgsTimeout,LONG,650\n");
  const FreshSession session;
  host_.session = session.s;
  ASSERT_FALSE(TIPC_IsBadPointer(host_.session));
  // Pins the wait before the sheet runs, so the 7000 found later can only have come from it.
  ASSERT_EQ(TSESS_GetTimeout(host_.session), TSESS_DEFAULT_WAIT);
  const std::string logFile = Path("console.log");
  testkit::DialogDriver driver(ui_);
  driver.Sheet("Options")
      .Check(kIdcDisplayBanner, 0)
      .Page(1)
      .Do([&](vzk::ui::PropertySheet& s) { TypeAddress(*s.ActivePage(), "192.168.7.21"); })
      .Do(TypeNumber(kIdcPort, "2500"))
      .Do(TypeNumber(kIdcEnumTimeout, "1500"))
      .Do(TypeNumber(kIdcMsgTimeout, "7000"))
      .Do(TypeNumber(kIdcNumberMsgs, "3"))
      .Do(TypeNumber(kIdcElapseTimeMsgs, "200"))
      .Do(TypeNumber(kIdcTimerMsgsTimeout, "400"))
      .Page(2)
      .Type(kIdcLogFile, logFile)
      .Check(kIdcLogEnabled, 1)
      .Check(kIdcLogAppend, 1)
      .PressSheet(kIdOk);
  driver.Box(kTextOptionsUpdated, kIdOk);
  EXPECT_EQ(RunOptionsSheet(host_, nullptr), kIdOk);
  EXPECT_TRUE(driver.Finished());
  // Calling back() on an empty list is undefined, so the test has to stop here if no box was
  // shown.
  ASSERT_FALSE(ui_.boxes.empty());
  EXPECT_EQ(ui_.boxes.back().icon(), vzk::ui::kMbIconInformation);

  const std::vector<std::string> keys = {
      Key("Options/Startup", "Banner"),          Key("Options/Startup", "TreeDockedWidth"),
      Key("Options/Communications", "IPAddress", true), Key("Options/Communications", "Port"),
      Key("Options/Communications", "EnumTimeout"),    Key("Options/Communications", "MsgTimeout"),
      Key("Options/Communications", "NumberMsgs"),     Key("Options/Communications", "ElapseTimeMsgs"),
      Key("Options/Communications", "TimerMsgsTimeout"), Key("Options/Log", "File", true),
      Key("Options/Log", "Enabled"),             Key("Options/Log", "Append")};
  EXPECT_EQ(keys, (std::vector<std::string>{"0", "321", "192.168.7.21", "2500", "1500", "7000", "3", "200", "400",
                                            logFile, "1", "1"}));
  // The frame keeps them, the session waits the new time, the timer ticks at the new period.
  EXPECT_EQ(host_.kept.ipAddress, "192.168.7.21");
  EXPECT_EQ(host_.kept.port, 2500);
  EXPECT_EQ(host_.kept.enumTimeout, 1500);
  EXPECT_EQ(host_.kept.msgTimeout, 7000);
  EXPECT_EQ(host_.kept.numberMsgs, 3);
  EXPECT_EQ(host_.kept.elapseTimeMsgs, 200);
  EXPECT_EQ(host_.kept.timerMsgsTimeout, 400);
  // The message timeout has two destinations, the frame's copy above and the live session here.
  EXPECT_EQ(TSESS_GetTimeout(host_.session), 7000);
  // The stop has to come before the start, and the period is the 400 typed for the timer, not the
  // 200 typed for message processing.
  EXPECT_EQ(host_.timer, (std::vector<std::string>{"kill", "start 400"}));
  EXPECT_TRUE(ui_.beeps.empty());
  // Logging went on: the new log starts with its header.
  EXPECT_EQ(host_.kept.logFile, logFile);
  EXPECT_EQ(host_.kept.logEnabled, 1);
  // Several log settings changed together, yet the frame is told just once.
  EXPECT_EQ(host_.logChanges, 1);
  // There is no line about a changed file, because that one is written only when logging was
  // already on.
  EXPECT_EQ(LogTexts(logFile), (std::vector<std::string>{"Varnosk logging enabled...",
                                                        "Zelko Varnosk Console (2.00.08), Zelko [Console]",
                                                        "TARN grid (1.2), Zelko [Grid]"}));
}

TEST_F(OptionsSheetTest, TheFrameKeepsZeroForNoAddressAndATimerThatFailsBeeps) {
  host_.cfg = BuildCfg("vzkccom.cfg", "Options/Communications,IPAddress,STRING,10.0.0.9\n");
  // With both calls failing, two beeps are expected. The failed stop must not prevent the start,
  // and the sheet still ends with kIdOk.
  host_.killWorks = host_.startWorks = false;
  testkit::DialogDriver driver(ui_);
  driver.Sheet("Options").Page(1).Do([&](vzk::ui::PropertySheet& s) { TypeAddress(*s.ActivePage(), "0.0.0.0"); })
      .PressSheet(kIdOk);
  driver.Box(kTextOptionsUpdated, kIdOk);
  EXPECT_EQ(RunOptionsSheet(host_, nullptr), kIdOk);
  EXPECT_TRUE(driver.Finished());
  // The page's text is written; the frame works with "0".
  EXPECT_EQ(Key("Options/Communications", "IPAddress", true), "0.0.0.0");
  EXPECT_EQ(host_.kept.ipAddress, "0");
  // Nobody typed 650 and the database has no key for it, so the default period is what reaches the
  // timer.
  EXPECT_EQ(host_.timer, (std::vector<std::string>{"kill", "start 650"}));
  EXPECT_EQ(ui_.beeps.size(), 2u);
}

TEST_F(OptionsSheetTest, AWriteThatFailsEndsTheSavingThereWithoutAMessage) {
  host_.cfg = BuildCfg("vzkccom.cfg", "Options/Log,Enabled,LONG,0\n");
  const FreshSession session;
  host_.session = session.s;
  testkit::DialogDriver driver(ui_);
  // A file name longer than any value the database holds: its write fails.
  driver.Sheet("Options")
      .Page(1)
      .Do(TypeNumber(kIdcMsgTimeout, "9000"))
      .Do(TypeNumber(kIdcTimerMsgsTimeout, "900"))
      .Page(2)
      .Do([](vzk::ui::PropertySheet& s) { s.ActivePage()->SetItemText(kIdcLogFile, std::string(30000, 'f')); })
      .Check(kIdcLogEnabled, 1)
      .Check(kIdcLogAppend, 1)
      .PressSheet(kIdOk);
  EXPECT_EQ(RunOptionsSheet(host_, nullptr), -1);
  EXPECT_TRUE(driver.Finished());
  // Neither the message about the update nor an error may appear; the caller learns of the failure
  // only through the -1.
  EXPECT_TRUE(ui_.boxes.empty());
  // The keys before File were written, in their order; File and those after it not.
  EXPECT_EQ(Key("Options/Communications", "TimerMsgsTimeout"), "900");
  EXPECT_EQ(Key("Options/Log", "File", true), "-");
  // The box was ticked, but the key still has the 0 it was built with. Append had no key before
  // and must not gain one.
  EXPECT_EQ(Key("Options/Log", "Enabled"), "0");
  EXPECT_EQ(Key("Options/Log", "Append"), "-");
  // Nothing was applied.
  EXPECT_EQ(host_.kept.msgTimeout, 5000);
  // The 9000 was typed, but the session is told only after the whole write has succeeded.
  EXPECT_EQ(TSESS_GetTimeout(host_.session), TSESS_DEFAULT_WAIT);
  EXPECT_TRUE(host_.timer.empty());
}

TEST_F(OptionsSheetTest, OptionsThatCannotBeReadShowNoSheet) {
  testkit::DialogDriver driver(ui_);  // no step: a sheet would fail the test
  // A key of another type is a read error; so is a database that cannot be opened.
  for (const std::string& cfg : {BuildCfg("typed.cfg", "Options/Communications,Port,STRING,12203\n"),
                                 Path("no/such/folder/vzkccom.cfg")}) {
    host_.cfg = cfg;
    // The options are read before any page is created, so both kinds of failure end at the same
    // early return.
    EXPECT_EQ(RunOptionsSheet(host_, nullptr), -1) << cfg;
  }
  EXPECT_TRUE(host_.timer.empty());
  EXPECT_TRUE(driver.Finished());
}

TEST_F(OptionsSheetTest, LogChangesWriteTheirLines) {
  const std::string a = Path("a.log"), b = Path("b.log"), nowhere = Path("no/such/folder/c.log");
  // Each row gives the log settings before the sheet, those entered on the page, the lines then
  // expected in both files, the number of LogSettingsChanged calls and the text of an extra box,
  // if one is due.
  const struct {
    const char* what;
    std::string wasFile;
    int wasOn, wasAppend;
    std::string file;
    int on, append;
    std::vector<std::string> aLines, bLines;  // after the sheet; a held "old" before
    int changes;
    std::string box;
  } cases[] = {
      {"nothing changed", a, 1, 1, a, 1, 1, {"old"}, {}, 0, ""},
      {"switched off", a, 1, 1, a, 0, 1, {"old", kTextLogDisabled}, {}, 1, ""},
      {"another file", a, 1, 1, b, 1, 1, {"old", "Varnosk log file changed to " + b}, {}, 1, ""},
      {"the same file in other letters", a, 1, 1, Path("A.LOG"), 1, 1, {"old"}, {}, 0, ""},
      {"append off", a, 1, 1, a, 1, 0, {}, {}, 1, ""},
      {"switched on", a, 0, 0, b, 1, 0, {"old"}, {kTextLogEnabled, "Zelko Varnosk Console (2.00.08), Zelko [Console]",
                                                   "TARN grid (1.2), Zelko [Grid]"}, 1, ""},
      {"switched on, no such folder", a, 0, 0, nowhere, 1, 1, {"old"}, {}, 1,
       "Log file " + nowhere + " could not be opened!\nLogging will not occur!"},
  };
  // Two rows need a closer look. With "append off" the file is a before and after, so emptying it
  // removes the "old" line and nothing follows. With "the same file in other letters" the names
  // match without regard to case, so no line is written and the frame is not told.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier row may have written to b, and rows that do not use it expect it to have no
    // lines. Removing a file that does not exist is no error.
    std::filesystem::remove(b);
    // Emptying a drops the lines of the previous row. The single "old" line then shows whether the
    // sheet kept the file or began it afresh.
    ASSERT_TRUE(ConsoleLogCreateEmpty(a));
    ASSERT_TRUE(ConsoleLogWrite(a, {"old"}));
    host_.cfg = BuildCfg("vzkccom.cfg", "Options/Log,File,STRING," + c.wasFile + "\nOptions/Log,Enabled,LONG," +
                                            std::to_string(c.wasOn) + "\nOptions/Log,Append,LONG," +
                                            std::to_string(c.wasAppend) + "\n");
    // The same settings go into the database and into the frame, because the pages are filled from
    // the first while ApplyLog compares against the second.
    host_.kept.logFile = c.wasFile;
    host_.kept.logEnabled = c.wasOn;
    host_.kept.logAppend = c.wasAppend;
    // The frame and the recorder live through all rows, so their counts have to start from zero in
    // each.
    host_.logChanges = 0;
    ui_.beeps.clear();
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Options")
        .Page(2)
        .Type(kIdcLogFile, c.file)
        .Check(kIdcLogEnabled, c.on)
        .Check(kIdcLogAppend, c.append)
        .PressSheet(kIdOk);
    // ApplyLog runs before the message about the update, so the box for a log that cannot be
    // opened is queued first.
    if (!c.box.empty()) driver.Box(c.box, kIdOk);
    driver.Box(kTextOptionsUpdated, kIdOk);
    EXPECT_EQ(RunOptionsSheet(host_, nullptr), kIdOk);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(LogTexts(a), c.aLines);
    EXPECT_EQ(LogTexts(b), c.bLines);
    EXPECT_EQ(host_.logChanges, c.changes);
    EXPECT_EQ(ui_.beeps.size(), c.box.empty() ? 0u : 1u);
    // The frame takes the new settings even in the row where the log could not be opened.
    EXPECT_EQ(host_.kept.logFile, c.file);
    EXPECT_EQ(host_.kept.logEnabled, c.on);
    EXPECT_EQ(host_.kept.logAppend, c.append);
  }
}

TEST_F(OptionsSheetTest, BrowseTakesTheChosenFileAndKeepsTheBoxes) {
  host_.cfg = BuildCfg("vzkccom.cfg", "Options/Log,File,STRING,old.log\n");
  testkit::DialogDriver driver(ui_);
  // The first press of Browse gets a cancelled dialog, the second a path.
  ui_.fileAnswers.push_back(std::nullopt);
  ui_.fileAnswers.push_back(Path("chosen.log"));
  std::vector<std::string> files;
  driver.Sheet("Options")
      .Page(2)
      .Press(kIdcLogBrowse)
      .Do([&](vzk::ui::PropertySheet& s) { files.push_back(s.ActivePage()->ItemText(kIdcLogFile)); })
      .Check(kIdcLogEnabled, 1)
      .Press(kIdcLogBrowse)
      .Do([&](vzk::ui::PropertySheet& s) {
        files.push_back(s.ActivePage()->ItemText(kIdcLogFile));
        files.push_back(std::to_string(s.ActivePage()->IsButtonChecked(kIdcLogEnabled)));
      })
      .PressSheet(kIdCancel);
  EXPECT_EQ(RunOptionsSheet(host_, nullptr), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  // The cancelled dialog leaves old.log in place. The tick was set between the two presses and
  // survives the second one, because OnBrowse reads the controls before it refreshes them.
  EXPECT_EQ(files, (std::vector<std::string>{"old.log", Path("chosen.log"), "1"}));
  ASSERT_EQ(ui_.fileRequests.size(), 2u);
  // This is the request of the first press, made while the edit still held old.log.
  const vzk::ui::FileDialogRequest& r = ui_.fileRequests[0];
  // OnBrowse leaves this field at its default, so the dialog is one for opening a file.
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.title, "Log File");
  EXPECT_EQ(r.defaultExtension, "log");
  EXPECT_EQ(r.initialName, "old.log");
  EXPECT_EQ(r.filter, "Log Files (*.log)|*.log||");
}

// A real server with an administrator and a plain user in its security store.
class OptionsStartupPageTest : public OptionsSheetTest {
 protected:
  // The order matters: the server has to run before the administrator can log in, and that login
  // is needed to create ops1. If an ASSERT fails here, gtest does not run the test body.
  void SetUp() override {
    OptionsSheetTest::SetUp();
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    testkit::Session admin;
    ASSERT_TRUE(admin.Login(*server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(testkit::CreateUser(admin, "ops1", "ops-pw", "user"));
  }
  // Declared before server_, which is built on it. Members are destroyed in reverse order, so the
  // server goes first and the tree after it.
  testkit::InstallTree tree_{"QORO", 12};
  std::unique_ptr<testkit::QorServer> server_;
};

TEST_F(OptionsStartupPageTest, EmptyPasswordCacheIsOfferedToAnAdministratorOnly) {
  // The installation's database keeps what is not the user's; the logins are the user's.
  const std::string shared =
      "QORS,DefaultQOR,STRING,QORO\n"
      "QORS/CACHEDLOGINS/QORO,LASTUSER,STRING,ops1\n";
  // Built the same way as the one in OnEmptyPasswordCache, so the logins saved here are the ones
  // the button deletes.
  const CTarnLoginCache cache;
  // The name must not be empty, or OnInitDialog would return before asking the server about the
  // user.
  const CTarnCQOR qor("QORO", 1, "12", server_->connect(), "");
  const struct {
    const char* user;
    const char* password;
    bool offered;
  } cases[] = {{"ops1", "ops-pw", false}, {"ADMIN", testkit::kAdminPassword, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    testkit::Session s;
    ASSERT_TRUE(s.Login(*server_, c.user, c.password));
    host_.cfg = BuildCfg("vzkccom.cfg", shared);
    // Saved again in each round, and for two names. QORX is not the server logged in to, so its
    // entry shows that the button reaches beyond the current one.
    ASSERT_EQ(cache.Save("QORO", "ops1", "pw1"), 1);
    ASSERT_EQ(cache.Save("QORX", "ops2", "pw2"), 1);
    host_.session = s.get();
    host_.qor = &qor;
    testkit::DialogDriver driver(ui_);
    bool visible = false, enabled = false;
    // Kept in a variable so that the press of the button can be added only in the round that
    // offers it.
    testkit::SheetStep step = driver.Sheet("Options");
    step.Do([&](vzk::ui::PropertySheet& sheet) {
      QWidget* b = sheet.ActivePage()->Item(kIdcEmptyPasswordCache);
      visible = b->isVisible();
      enabled = b->isEnabled();
    });
    if (c.offered) step.Press(kIdcEmptyPasswordCache);
    step.PressSheet(kIdCancel);
    EXPECT_EQ(RunOptionsSheet(host_, nullptr), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(visible, c.offered);
    EXPECT_EQ(enabled, c.offered);
    // The cache of every server went at once (the sheet was cancelled); the rest stays.
    for (const char* server : {"QORO", "QORX"}) {
      // The starting text tells a miss from a hit. After ADMIN's round Get gives 0 and "kept" is
      // untouched; after the round of ops1 it gives 1, with pw1 for QORO and pw2 for QORX.
      std::string user, password = "kept";
      EXPECT_EQ(cache.Get(server, &user, &password), c.offered ? 0 : 1) << server;
      EXPECT_EQ(password, c.offered ? "kept" : std::string(server) == "QORO" ? "pw1" : "pw2") << server;
    }
    // This key has a CACHEDLOGINS path as well but lies in the installation's database, so it must
    // survive the button in both rounds.
    EXPECT_EQ(Key("QORS/CACHEDLOGINS/QORO", "LASTUSER", true), "ops1");
    EXPECT_EQ(Key("QORS", "DefaultQOR", true), "QORO");
  }
  // Logged in, but the frame holds no QOR object: nobody is asked, nothing offered.
  testkit::Session s;
  ASSERT_TRUE(s.Login(*server_, "ADMIN", testkit::kAdminPassword));
  host_.session = s.get();
  // The session alone would pass as an administrator's, so only the null QOR can keep the button
  // hidden here.
  host_.qor = nullptr;
  testkit::DialogDriver driver(ui_);
  // Starts as true, so the check at the end fails if the step never ran.
  bool visible = true;
  driver.Sheet("Options")
      .Do([&](vzk::ui::PropertySheet& sheet) { visible = sheet.ActivePage()->Item(kIdcEmptyPasswordCache)->isVisible(); })
      .PressSheet(kIdCancel);
  EXPECT_EQ(RunOptionsSheet(host_, nullptr), kIdCancel);
  EXPECT_FALSE(visible);
}

}  // namespace
