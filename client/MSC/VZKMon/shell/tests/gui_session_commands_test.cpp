// The console's session against a real QOR on loopback with the test agent as its agent TA1:
// the console started as the program starts it (its frame posts Connect, the Server Logon
// dialog is driven through the dialog driver), the session set up by Connect and taken down
// by Disconnect, the collection commands, and the message pump driven tick by tick (the
// frame's own timer is set to an hour, so every tick is the test's).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <QTest>
#include <memory>
#include <string>

#include "logon_server.h"
#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "tmsg/data_object.h"
#include "tsl/scrambler.h"
#include "vzk/ui/message.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/data_ready.h"
#include "vzkmon/interval_dlg.h"
#include "vzkmon/server_logon_dlg.h"
#include "vzk/dialogs/alertdg.h"

#include <fstream>

namespace {

using vzk::ui::kIdNo;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;
using namespace vzkmon;
namespace fs = std::filesystem;

constexpr long kWaitMs = 20000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

std::string Hex(const unsigned char* d, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[d[i] >> 4];
    out += kDigits[d[i] & 15];
  }
  return out;
}

std::string Flags(const ConsoleApp::CommandState& s) {
  return std::to_string(s.documents) + std::to_string(s.connect) + std::to_string(s.connected) +
         std::to_string(s.interval) + std::to_string(s.collectNow) + std::to_string(s.resume) + std::to_string(s.pause);
}

class ConsoleSession : public vzkmon_test::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    RegisterConsoleBitmaps();
    qor_ = std::make_unique<vzkmon_test::LogonServer>("QORC", 41, true);
    ASSERT_TRUE(qor_->Start()) << qor_->Log();
    ASSERT_TRUE(qor_->AddUsers({{"ops1", "pw-1"}, {kLongUser, kLongPassword}}));
  }
  void TearDown() override {
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    TempFolder::TearDown();
  }
  std::string Db(const std::string& extra = "") {
    db_ = BuildCfg("vzkccom.cfg", "Options/Startup,Banner,LONG,0\n"
                                  "Options/Communications,Port,LONG," + std::to_string(qor_->EnumPort()) + "\n"
                                  "Options/Communications,EnumTimeout,LONG,500\n"
                                  "Options/Communications,TimerMsgsTimeout,LONG,3600000\n" + extra);
    return db_;
  }
  // Starts the console; its start-up offers the logon, which the script answers.
  void StartConsole(testkit::DialogDriver& driver, const ConsoleCommandLine& line = {}) {
    if (db_.empty()) Db();
    app_ = std::make_unique<ConsoleApp>(db_);
    ASSERT_TRUE(app_->InitInstance(line, dir_));
    frame_ = app_->GetFrame();
    ASSERT_NE(frame_, nullptr);
    frame_->SetHierarchyContextHook([this](const CMainFrame::HierarchyContext& c) { OnContext(c); });
    if (recordLists_) frame_->SetFreeCachedListsHook([this]() { events_.push_back("lists"); });
    ASSERT_TRUE(driver.WaitFinished());
  }
  void Connect(const std::string& extra = "") {
    Db(extra);
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kServerLogonDialogId).Type(kIdcLogonUser, "ops1").Type(kIdcLogonPassword, "pw-1").Press(kIdOk);
    StartConsole(driver);
    ASSERT_NE(app_->GetSession(), nullptr) << qor_->Log();
  }
  // What the tree is handed, and what the console shows at that moment.
  void OnContext(const CMainFrame::HierarchyContext& c) {
    std::string e = c.session == nullptr ? "tree emptied" : "tree filled";
    e += std::string(" documents ") + std::to_string(app_->Documents().size());
    e += std::string(" servers bar ") + (frame_->GetHierarchyBar()->isHidden() ? "hidden" : "shown");
    e += std::string(" session ") + (app_->GetSession() != nullptr && TSESS_IsLoggedIn(app_->GetSession()) == 1
                                          ? "logged in"
                                          : "none");
    if (c.session != nullptr) e += c.qor == app_->GetQor() && c.statusBar == frame_->GetStatusBar() ? " (context)" : " (?)";
    events_.push_back(e);
  }
  void Tick() { vzk::ui::SendMessage(frame_, vzk::ui::kWmTimer, frame_->GetTimerId()); }
  // Ticks (handling what they posted) until done() holds.
  bool TickUntil(const std::function<bool()>& done, long ms = kWaitMs) {
    return QTest::qWaitFor([&]() {
      Tick();
      QCoreApplication::processEvents();
      return done();
    }, static_cast<int>(ms));
  }
  void Command(uint32_t id) { vzk::ui::SendMessage(frame_, vzk::ui::kWmCommand, id); }
  // The agent's address as the console resolves it.
  TMSG_TRIPLE Agent() {
    TMSG_TRIPLE t{};
    EXPECT_EQ(TSESS_ResolveObject(app_->GetSession(), "QORC.TA1", &t, 5000), 0);
    return t;
  }
  void SendCommand(const std::string& text) {
    const TMSG_TRIPLE to = Agent();
    TMSG_CMDID id{0, 0};
    ASSERT_GT(TSESS_SendMessage(app_->GetSession(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &to,
                                static_cast<long>(text.size() + 1), text.c_str(), 5000), 0);
  }
  void Script(const std::string& lines) {
    std::ofstream(qor_->AgentDir() + "/TA1.answers") << lines;
  }
  bool AgentRecorded(const std::string& suffix, const std::string& text) {
    return testkit::Eventually([&]() { return qor_->AgentRecord(suffix).find(text) != std::string::npos; }, kWaitMs);
  }

  static constexpr const char* kLongUser = "abcdefghijklmnopqrstuvwxyz01234";        // 31 characters
  static constexpr const char* kLongPassword = "Password-31-characters-long-xyz";   // 31 characters
  std::unique_ptr<vzkmon_test::LogonServer> qor_;
  std::unique_ptr<ConsoleApp> app_;
  CMainFrame* frame_ = nullptr;
  std::string db_;
  std::vector<std::string> events_;
  bool recordLists_ = true;  // false: the application's own hook empties its cached lists
  testkit::UiRecorder ui_;
};

TEST_F(ConsoleSession, ConnectSetsTheSessionUpAndDisconnectTakesItDownInOrder) {
  EXPECT_EQ(LoggedInQorName(), "");
  Connect();
  EXPECT_EQ(Flags(app_->State()), "1111101");
  EXPECT_EQ(LoggedInQorName(), "QORC");
  EXPECT_EQ(app_->GetQor()->GetName(), "QORC");
  EXPECT_EQ(frame_->Available(CMainFrame::kServers), 1);
  EXPECT_EQ(events_, (std::vector<std::string>{"tree filled documents 0 servers bar shown session logged in (context)",
                                               "lists"}));
  HTSESS first = app_->GetSession();

  // Connect again, answered No: the session and everything stay.
  events_.clear();
  {
    testkit::DialogDriver driver(ui_);
    driver.Box(kStrAskDisconnect, kIdNo);
    Command(kIdConnect);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(app_->GetSession(), first);
  EXPECT_EQ(Flags(app_->State()), "1111101");
  EXPECT_TRUE(events_.empty());

  // Disconnect: windows closed and bars hidden before the tree and the lists are emptied,
  // the session still logged in then, gone after.
  app_->OnFileNew();
  {
    testkit::DialogDriver driver(ui_);
    driver.Box(kStrAskDisconnect, kIdYes);
    Command(kIdDisconnect);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(events_, (std::vector<std::string>{"tree emptied documents 0 servers bar hidden session logged in", "lists"}));
  EXPECT_EQ(app_->GetSession(), nullptr);
  EXPECT_EQ(app_->GetQor(), nullptr);
  EXPECT_EQ(LoggedInQorName(), "");
  EXPECT_EQ(Flags(app_->State()), "0100000");
  EXPECT_EQ(frame_->Available(CMainFrame::kServers), 0);
  EXPECT_TRUE(frame_->GetHierarchyBar()->isHidden());
  // Disabled now: nothing asks.
  testkit::DialogDriver none(ui_);
  Command(kIdDisconnect);
  app_->OnDisconnect();
}

TEST_F(ConsoleSession, ConnectAndDisconnectEmptyTheCachedLists) {
  recordLists_ = false;
  Connect();
  CTarnCLists& lists = app_->GetLists();
  EXPECT_EQ(lists.GetServerList(app_->GetSession(), kWaitMs, "qorc"), 1);
  ASSERT_NE(lists.FindServerList("QORC"), nullptr);
  {
    testkit::DialogDriver driver(ui_);
    driver.Box(kStrAskDisconnect, kIdYes);
    Command(kIdDisconnect);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(lists.FindServerList("QORC"), nullptr);
  EXPECT_FALSE(lists.HasServerMap());
  // A list of a load that failed, while disconnected, is gone after the next Connect.
  EXPECT_EQ(lists.GetEntityList(nullptr, 100, "QORC", "NUV"), 0);
  ASSERT_NE(lists.FindEntityList("QORC", "NUV"), nullptr);
  {
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kServerLogonDialogId).Type(kIdcLogonUser, "ops1").Type(kIdcLogonPassword, "pw-1").Press(kIdOk);
    Command(kIdConnect);
    EXPECT_TRUE(driver.Finished());
  }
  ASSERT_NE(app_->GetSession(), nullptr) << qor_->Log();
  EXPECT_EQ(lists.FindEntityList("QORC", "NUV"), nullptr);
  EXPECT_FALSE(lists.HasEntityMap());
}

TEST_F(ConsoleSession, TheCommandLineLoginPostsItsOwnOkWithUserAndPasswordCutTo31Characters) {
  Db();
  ConsoleCommandLine line;
  line.hasServer = true;
  line.server = "QORC";
  line.port = qor_->EnumPort();
  line.portText = std::to_string(line.port);
  line.user = std::string(kLongUser) + "-and-more";
  line.password = std::string(kLongPassword) + "-and-more";
  {
    // The dialog logs in by itself: the step only waits for it.
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kServerLogonDialogId);
    StartConsole(driver, line);
  }
  ASSERT_NE(app_->GetSession(), nullptr) << qor_->Log();
  // The server knows the user and the password of 31 characters only: the longer ones were cut.
  char login[TSESS_FIELD + 1] = {};
  TSESS_GetLoginID(app_->GetSession(), login, TSESS_FIELD);
  EXPECT_STREQ(login, kLongUser);
  // A later Connect asks again.
  testkit::DialogDriver again(ui_);
  again.Box(kStrAskDisconnect, kIdYes);
  again.Dialog(kServerLogonDialogId).End(vzk::ui::kIdCancel);
  Command(kIdConnect);
  EXPECT_TRUE(again.Finished());
  EXPECT_EQ(app_->GetSession(), nullptr);
}

TEST_F(ConsoleSession, ResultsReachTheDataObjectAndItsWindowAfterTheTickThatTookThem) {
  Connect();
  QObject window;
  std::vector<long> notices;
  bool inTick = false;
  DataReadyTarget target(&window, [&](HTDATA, long event) {
    EXPECT_FALSE(inTick) << "a notice ran inside the tick";
    notices.push_back(event);
  });
  HTDATA h = target.Open(app_->GetSession(), "QORC.TA1.CPU", 2, nullptr);
  ASSERT_NE(h, nullptr);
  // The agent was attached with the session's synchronisation interval: 30 Seconds.
  EXPECT_TRUE(AgentRecorded("attach", "synch = 30 sec")) << qor_->AgentRecord("attach");
  ASSERT_TRUE(QTest::qWaitFor([&]() {
    inTick = true;
    Tick();
    inTick = false;
    QCoreApplication::processEvents();
    return std::count(notices.begin(), notices.end(), TDATA_EVENT_DATA) > 0;
  }, kWaitMs));
  EXPECT_EQ(notices.front(), TDATA_EVENT_DICTIONARY);
  EXPECT_EQ(TDATA_GetRowCount(h, 0), 3);
  target.Close(h);
}

TEST_F(ConsoleSession, IntervalSetsTheSynchronisationOfTheAgentsAndSavesItWhenAsked) {
  Connect("Options/Startup,RefreshInterval,LONG,30\nOptions/Startup,RefreshUnit,STRING,Seconds\n");
  QObject window;
  DataReadyTarget target(&window, [](HTDATA, long) {});
  HTDATA h = target.Open(app_->GetSession(), "QORC.TA1.CPU", 2, nullptr);
  ASSERT_TRUE(AgentRecorded("attach", "synch = 30 sec"));
  auto interval = [&](int32_t number, const char* unit, int save) {
    testkit::DialogDriver driver(ui_);
    // The range edit takes digits only: the field is emptied first, then typed.
    testkit::DialogStep step = driver.Dialog(kIntervalDialogId)
                                   .Do([](vzk::ui::Dialog& d) { d.SetItemText(kIdcIntervalNumber, ""); })
                                   .Type(kIdcIntervalNumber, std::to_string(number));
    step.Choose(kIdcIntervalUnit, unit);
    if (save != 0) step.Check(kIdcIntervalCheck, 1);
    step.Press(kIdOk);
    Command(kIdInterval);
    EXPECT_TRUE(driver.Finished());
  };
  // The default stored in mixed case and chosen again is a change: applied, and stored in
  // upper case.
  interval(30, "Seconds", 1);
  EXPECT_TRUE(AgentRecorded("agentcmds", "set synch 30 sec"));
  int32_t n = 0;
  std::string unit;
  app_->GetRefreshSetting(&n, &unit);
  EXPECT_EQ(std::to_string(n) + " " + unit, "30 SECONDS");
  HCFG cfg = TSL_CfgOpen(db_.c_str(), 0);
  char text[32] = {};
  EXPECT_EQ(TSL_CfgRead(cfg, "Options/Startup", "RefreshUnit", T_STRING, sizeof text, nullptr, text, nullptr), 8);
  TSL_CfgClose(cfg);
  EXPECT_STREQ(text, "SECONDS");
  interval(2, "Minutes", 0);
  EXPECT_TRUE(AgentRecorded("agentcmds", "set synch 120 sec"));
  app_->GetRefreshSetting(&n, &unit);
  EXPECT_EQ(std::to_string(n) + " " + unit, "2 MINUTES");
  target.Close(h);
}

TEST_F(ConsoleSession, IntervalSaveFailuresSayWhatWasNotSavedAndKeepTheNewInterval) {
  Connect();
  // Databases in which a write fails: the entry to write is a key with an entry below it.
  const std::string badInterval = BuildCfg("bad_interval.cfg", "Options/Startup/RefreshInterval,X,LONG,1\n");
  const std::string badUnit = BuildCfg("bad_unit.cfg", "Options/Startup/RefreshUnit,X,LONG,1\n");
  const std::string good = db_ + ".good";
  fs::rename(db_, good);
  const struct {
    std::string file;  // what is at the console's configuration path
    int32_t number;
    std::string box;
  } cases[] = {
      {"", 40, "Open configuration file " + db_ + " failed!\nDefault / startup refresh interval not saved."},
      {badInterval, 41, "Write default / startup refresh interval (41) failed!\nDefault / startup refresh interval not saved."},
      {badUnit, 42, "Write default / startup refresh unit (SECONDS) failed!\nDefault / startup refresh unit not saved."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    std::error_code ec;
    fs::remove_all(db_, ec);
    if (c.file.empty()) fs::create_directory(db_);  // no database opens there
    else fs::copy_file(c.file, db_);
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kIntervalDialogId)
        .Do([](vzk::ui::Dialog& d) { d.SetItemText(kIdcIntervalNumber, ""); })
        .Type(kIdcIntervalNumber, std::to_string(c.number))
        .Check(kIdcIntervalCheck, 1)
        .Press(kIdOk);
    driver.Box(c.box, kIdOk);
    Command(kIdInterval);
    EXPECT_TRUE(driver.Finished());
    // The interval itself was applied.
    int32_t n = 0;
    std::string unit;
    app_->GetRefreshSetting(&n, &unit);
    EXPECT_EQ(n, c.number);
  }
  std::error_code ec;
  fs::remove_all(db_, ec);
  fs::rename(good, db_);
  // Without a session the synchronisation cannot be set: the default stays.
  app_->DisconnectSequence();
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kIntervalDialogId)
      .Do([](vzk::ui::Dialog& d) { d.SetItemText(kIdcIntervalNumber, ""); })
      .Type(kIdcIntervalNumber, "50")
      .Press(kIdOk);
  driver.Box(kStrSynchFailed, kIdOk);
  app_->OnInterval();
  EXPECT_TRUE(driver.Finished());
  int32_t n = 0;
  std::string unit;
  app_->GetRefreshSetting(&n, &unit);
  EXPECT_EQ(n, 42);
}

TEST_F(ConsoleSession, ALogonPromptIsAnsweredAtOnceWithTheUserItNamesUnterminated) {
  Connect();
  // The agent asks, as a QOR does for a virtual login, for a user of 32 characters.
  unsigned char prompt[128] = {};
  const std::string user = "u123456789012345678901234567890X";  // 32 characters
  std::memcpy(prompt + 32, user.data(), 32);
  std::memcpy(prompt + 80, "tail", 4);  // beyond the name: not copied
  Script("PROMPT 550 " + Hex(prompt, sizeof prompt) + "\n");
  SendCommand("prompt");
  ASSERT_TRUE(TickUntil([&]() { return !qor_->AgentRecord("560").empty(); })) << qor_->Log();
  unsigned char expected[108] = {};
  std::memcpy(expected + 12, user.data(), 32);
  TSL_CryptString(expected + 44, 31, 1);
  EXPECT_EQ(qor_->AgentRecord("560"), Hex(expected, sizeof expected) + "\n");
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(ConsoleSession, StatusesAreShownAsTextsInTheStatusBarAndAStatusArrayWithItsFlagInABox) {
  Connect();
  auto status = [](int32_t location, int32_t rc, int32_t no, const std::string& text) {
    unsigned char r[140] = {};
    std::memcpy(r, &location, 4);
    std::memcpy(r + 4, &rc, 4);
    std::memcpy(r + 8, &no, 4);
    std::memcpy(r + 12, text.data(), std::min<size_t>(text.size(), 127));
    return Hex(r, sizeof r);
  };
  auto array = [&](int32_t flag, std::initializer_list<std::string> entries) {
    unsigned char head[8] = {};
    const int32_t count = static_cast<int32_t>(entries.size());
    std::memcpy(head, &count, 4);
    std::memcpy(head + 4, &flag, 4);
    std::string hex = Hex(head, 8);
    for (const std::string& e : entries) hex += e;
    return hex;
  };
  Script("OKAY 120 " + status(7, 0, 0, "All %s well %n") + "\n" +
         "BAD 120 " + status(5001, -1, 22, "Refused %d%s") + "\n" +
         "ARRAY0 122 " + array(0, {status(9, 3, 4, "first %x"), status(1, 0, 0, "second")}) + "\n" +
         "ARRAY1 122 " + array(1, {status(9, 3, 4, "first %x"), status(1, 0, 0, "second")}) + "\n");
  const struct {
    const char* command;
    std::string shown;
    uint32_t color;
    size_t beeps;
  } cases[] = {
      {"okay", "All %s well %n", kBlue, 0},
      {"bad", "5001,-1,22,Refused %d%s", kRed, 1},
      {"array0", "Status:9,3,4,first %x", kRed, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t beeps = ui_.beeps.size();
    SendCommand(c.command);
    ASSERT_TRUE(TickUntil([&]() { return frame_->SessionStatusText() == c.shown; })) << frame_->SessionStatusText();
    EXPECT_EQ(frame_->GetStatusBar()->PaneTextColor(1), c.color);
    EXPECT_EQ(ui_.beeps.size() - beeps, c.beeps);
  }
  testkit::DialogDriver driver(ui_);
  driver.Box("Status Array:\n\n1:9,3,4,first %x\n2:1,0,0,second", kIdOk);
  SendCommand("array1");
  ASSERT_TRUE(TickUntil([&]() { return driver.Finished(); }));
}

TEST_F(ConsoleSession, AFailedSessionIsReportedOnceAndPauseItCannotSendStaysEnabled) {
  Connect();
  QObject window;
  DataReadyTarget target(&window, [](HTDATA, long) {});
  HTDATA h = target.Open(app_->GetSession(), "QORC.TA1.CPU", 2, nullptr);
  ASSERT_TRUE(AgentRecorded("attach", "synch"));
  // Pause and Resume reach the agent and swap.
  Command(kIdPauseCollection);
  EXPECT_TRUE(AgentRecorded("agentcmds", "suspend"));
  EXPECT_EQ(Flags(app_->State()), "1111110");
  Command(kIdResumeCollection);
  EXPECT_TRUE(AgentRecorded("agentcmds", "resume"));
  EXPECT_EQ(Flags(app_->State()), "1111101");
  Command(kIdCollectNow);
  EXPECT_TRUE(AgentRecorded("agentcmds", "now"));

  ASSERT_EQ(qor_->server().Stop(), 0);
  const size_t beeps = ui_.beeps.size();
  ASSERT_TRUE(TickUntil([&]() { return frame_->SessionStatusText() == kStrPollingError; }));
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(ui_.beeps.size() - beeps, 1u);
  EXPECT_EQ(frame_->GetStatusBar()->PaneTextColor(1), kRed);
  // The server is gone: once the connection refuses what is sent (the first write after the
  // peer closed still goes out), Pause cannot go and stays offered.
  ASSERT_TRUE(testkit::Eventually([&]() { return TDATA_Now(app_->GetSession(), nullptr) != 0; }, kWaitMs));
  Command(kIdPauseCollection);
  EXPECT_EQ(Flags(app_->State()), "1111101");
  target.Close(h);
}

TEST_F(ConsoleSession, ATickThatComesWhileADialogOfATickIsOpenDoesNothing) {
  Connect();
  // A dialog request (no answer wanted) from the agent, then a collection's results behind it.
  std::string request(16, '\0');
  request[4] = 7;
  request += "DLGTITLE=Wait;DLGDESC=While this is open;";
  request.push_back('\0');
  Script("DLG 530 " + Hex(reinterpret_cast<const unsigned char*>(request.data()), request.size()) + "\n");
  SendCommand("dlg");
  ASSERT_TRUE(AgentRecorded("commands", "dlg"));
  QObject window;
  long notices = 0;
  DataReadyTarget target(&window, [&](HTDATA, long) { ++notices; });
  std::ofstream(qor_->AgentDir() + "/HELD.script") << "pace 0\ncolumns NAME:STRING:16 VALUE:LONG\nround\nrow1 1\n";
  HTDATA h = target.Open(app_->GetSession(), "QORC.TA1.HELD", 2, nullptr);
  testkit::DialogDriver driver(ui_);
  long instancesInside = -1;
  driver.Dialog(0)
      .Do([&](vzk::ui::Dialog&) {
        // The results went out (they wait in the session's queue or on its connection); a
        // tick now takes none of them.
        EXPECT_TRUE(AgentRecorded("rounds", "HELD 1 rows"));
        TSESS_WaitForInput(app_->GetSession(), 2000);
        Tick();
        instancesInside = TDATA_GetInstanceCount(h);
      })
      .End(kIdOk);
  ASSERT_TRUE(TickUntil([&]() { return notices > 0 && driver.Finished(); }));
  EXPECT_EQ(instancesInside, 0);
  EXPECT_GT(TDATA_GetInstanceCount(h), 0);
  target.Close(h);
}

// The data notices of callback data objects, counted as the data objects give them, inside the
// tick; a slow data object moves the pump's clock by the time it takes.
std::vector<long> g_events;
int g_slowMs = 0;
long long g_pumpMs = 0;
void CountEvents(HTDATA, long event) {
  g_events.push_back(event);
  if (event == TDATA_EVENT_DATA) g_pumpMs += g_slowMs;
}
long DataEvents() { return std::count(g_events.begin(), g_events.end(), TDATA_EVENT_DATA); }

class ConsolePumpLimits : public ConsoleSession {
 protected:
  // Queues two alerts, then rounds of a collection served as fast as the agent turns, each
  // round a synch of its own (BEGINSYNCH, the result, ENDSYNCH: three data messages), and
  // waits until all went out. The data object's handle.
  HTDATA Flood(const std::string& collection, int rounds) {
    std::ofstream script(qor_->AgentDir() + "/" + collection + ".script");
    script << "pace 0\ncolumns NAME:STRING:16 VALUE:LONG\n";
    for (int r = 1; r <= rounds; ++r) script << "round\nrow" << r << " " << r << "\n";
    script.close();
    unsigned char alert[64] = {};
    Script("ALERTS 350 " + Hex(alert, sizeof alert) + "\nALERTS 350 " + Hex(alert, sizeof alert) + "\n");
    const std::string was = qor_->AgentRecord("commands");
    const size_t before = static_cast<size_t>(std::count(was.begin(), was.end(), '\n'));
    SendCommand("alerts");
    EXPECT_TRUE(testkit::Eventually([&]() {
      const std::string c = qor_->AgentRecord("commands");
      return static_cast<size_t>(std::count(c.begin(), c.end(), '\n')) > before;
    }, kWaitMs));
    g_events.clear();
    TDATA_TARGET t;
    t.callback = CountEvents;
    HTDATA h = TDATA_Open(app_->GetSession(), ("QORC.TA1." + collection).c_str(), 2, nullptr, t, TDATA_NOTIFY_CALLBACK);
    EXPECT_FALSE(TIPC_IsBadPointer(h));
    EXPECT_TRUE(testkit::Eventually([&]() {
      const std::string served = qor_->AgentRecord("rounds");
      return served.find(collection + " " + std::to_string(rounds) + " rows") != std::string::npos;
    }, kWaitMs)) << qor_->AgentRecord("rounds");
    // What the agent sent has reached the console's queue: every round's end, not only the
    // first, or a tick sees only what had come by then.
    EXPECT_TRUE(testkit::Eventually([&]() { return QueuedEnds() >= rounds; }, kWaitMs)) << QueuedEnds();
    return h;
  }
  // The ends of synchs queued on the console's session, read in from its connection, none
  // handed out.
  long QueuedEnds() {
    HTSESS s = app_->GetSession();
    long ends = 0;
    for (TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_OLDEST, nullptr, 0, 1, 0);
         m != nullptr && reinterpret_cast<intptr_t>(m) > 0; m = TSESS_GetMessage(s, TMSGQ_NEXT, nullptr, 0, 0, 0)) {
      TMSG_HEADER h{};
      if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) == 0 && h.type == TMSG_TYPE_ENDSYNCH) ++ends;
    }
    return ends;
  }
  // Ticks until the data object has seen rounds results; the data events of each tick.
  std::vector<long> TicksUntil(long rounds) {
    std::vector<long> perTick;
    for (int i = 0; i < 100 && DataEvents() < rounds; ++i) {
      const long before = DataEvents();
      Tick();
      perTick.push_back(DataEvents() - before);
    }
    return perTick;
  }
};

struct PumpLimitCase {
  int numberMsgs;
  const char* collection;
  std::vector<long> dataPerTick;
};

class ConsolePumpNumberMsgs : public ConsolePumpLimits, public ::testing::WithParamInterface<PumpLimitCase> {};

// Each case with a server and a console of its own.
TEST_P(ConsolePumpNumberMsgs, CountsOnlyDataMessagesAndBoundsEachTick) {
  const PumpLimitCase& c = GetParam();
  Connect("Options/Communications,NumberMsgs,LONG," + std::to_string(c.numberMsgs) + "\n");
  HTDATA h = Flood(c.collection, 3);
  EXPECT_EQ(TicksUntil(3), c.dataPerTick);
  // The alerts went to the popup on the first tick.
  EXPECT_NE(TALERTDG_GetWindow(), nullptr);
  TALERTDG_Destroy();
  TDATA_Close(h);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ConsolePumpNumberMsgs,
    ::testing::Values(
        // No limit: one tick drains the queue.
        PumpLimitCase{0, "FLOOD0", {3}},
        // One data message a tick, the alerts queued before them aside: each round's three
        // messages (its data complete at the third) take three ticks.
        PumpLimitCase{1, "FLOOD1", {0, 0, 1, 0, 0, 1, 0, 0, 1}}),
    [](const ::testing::TestParamInfo<PumpLimitCase>& i) { return "NumberMsgs" + std::to_string(i.param.numberMsgs); });

TEST_F(ConsolePumpLimits, ElapseTimeMsgsEndsTheTickAfterTheMessageThatCompletesTheTime) {
  Connect("Options/Communications,ElapseTimeMsgs,LONG,200\n");
  // Each result takes its data object 150 ms: the tick ends after the second, at 300 ms.
  g_slowMs = 150;
  frame_->SetPumpClock([] { return g_pumpMs; });
  HTDATA h = Flood("SLOW", 3);
  EXPECT_EQ(TicksUntil(3), (std::vector<long>{2, 1}));
  g_slowMs = 0;
  TALERTDG_Destroy();
  TDATA_Close(h);
}

}  // namespace
