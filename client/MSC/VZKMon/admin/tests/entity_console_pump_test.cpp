// An entity node on the console's own session, with the real server and the real NUV agent:
// what the agent answers later (an install's status) and what an action's wait hands to the
// session's status handler reach the console's status bar through its message pump, and an
// action's wait leaves the alerts and results queued meanwhile to the pump. The frame's
// message timer is set to an hour, so every tick of the pump is the test's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agent_sessions_fixture.h"
#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "tmsg/data_object.h"
#include "vzk/dialogs/alertdg.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/message.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/main_frame.h"
#include "vzkmon/tarn_ent.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWaitMs = 20000;
constexpr uint32_t kBlue = 0xFF0000;

// The console whose Connect is the test's: it logs in on its own and hands the session over
// as Connect does after the logon dialog.
class TestConsole : public ConsoleApp {
 public:
  using ConsoleApp::ConsoleApp;
  void OnConnect() override { ++connects; }
  int connects = 0;
};

class EntityConsolePump : public nuvtest::NuvAgentSessions {
 protected:
  void TearDown() override {
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
  }
  // The console logged in as user.
  void StartConsole(const std::string& user, const std::string& password) {
    RegisterConsoleBitmaps();
    const std::string db = tree_.root() + "/vzkccom.cfg";
    std::ofstream(db + ".txt") << "Options/Startup,Banner,LONG,0\n"
                                  "Options/Communications,TimerMsgsTimeout,LONG,3600000\n";
    auto p = tree_.Start({testkit::RootProgram("cfgtool"), db, db + ".txt"}, {}, "cfgtool.out", tree_.root());
    ASSERT_EQ(testkit::InstallTree::Finish(p), 0) << tree_.Output("cfgtool.out");
    app_ = std::make_unique<TestConsole>(db);
    ASSERT_TRUE(app_->InitInstance({}, tree_.root()));
    frame_ = app_->GetFrame();
    ASSERT_NE(frame_, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return app_->connects > 0; }, kWaitMs));
    HTSESS s = TSESS_Allocate();
    ASSERT_FALSE(TIPC_IsBadPointer(s));
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", user.c_str());
    std::snprintf(l.password, sizeof l.password, "%s", password.c_str());
    const int rc = TSESS_Login(s, server_.connect().c_str(), &l, TSESS_LOGIN_CLIENT, kWaitMs);
    if (rc != 0) TSESS_Free(s);
    ASSERT_EQ(rc, 0) << tree_.Log("QOR");
    app_->SetUpSession(s, std::make_unique<CTarnCQOR>("QORT", 1, "", server_.connect(), ""));
  }
  // The node of entity V3 on the console's session.
  std::unique_ptr<CTarnCEnt> Node() const {
    return std::make_unique<CTarnCEnt>("V3", 964, 964, kTarnEntityMenuId, app_->GetSession(), 0, kWaitMs,
                                       static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORT", "NUV", "PRIMARY",
                                       "QORT", "NUV", "3", "host", "", 0, "0", "", "", 0, "", 0, 0, 0);
  }
  void Tick() { vzk::ui::SendMessage(frame_, vzk::ui::kWmTimer, frame_->GetTimerId()); }
  // Ticks of the pump (handling what they posted) until done() holds.
  bool TickUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor([&] {
      Tick();
      QCoreApplication::processEvents();
      return done();
    }, kWaitMs);
  }
  std::string Script() const {
    const std::string script = tree_.root() + "/mark.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch " << Marker() << "\nexit 3\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  std::string Marker() const { return tree_.root() + "/marker"; }

  testkit::UiRecorder ui_;
  std::unique_ptr<TestConsole> app_;
  CMainFrame* frame_ = nullptr;
};

TEST_F(EntityConsolePump, AnInstallsStatusReachesTheStatusBarThroughThePump) {
  ASSERT_NO_FATAL_FAILURE(StartConsole("ADMIN", testkit::kAdminPassword));
  std::unique_ptr<CTarnCEnt> e = Node();
  // The node does not wait: the answer is the pump's, and nothing shows before a tick.
  EXPECT_EQ(e->InstallObjects(), 1);
  EXPECT_NE(frame_->SessionStatusText(), "Objects successfully installed");
  ASSERT_TRUE(TickUntil([&] { return frame_->SessionStatusText() == "Objects successfully installed"; }))
      << frame_->SessionStatusText() << tree_.Log("NUV");
  EXPECT_EQ(frame_->GetStatusBar()->PaneTextColor(1), kBlue);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(EntityConsolePump, APlainUsersInstallIsShownRefusedWithTheAgentsReason) {
  ASSERT_NO_FATAL_FAILURE(StartConsole("bob", "Bob-Pw1234"));
  std::unique_ptr<CTarnCEnt> e = Node();
  EXPECT_EQ(e->InstallObjects(), 1);
  // The agent's refusal is a status array for the operator to see: the pump shows it in a box.
  ASSERT_TRUE(TickUntil([&] { return !ui_.boxes.empty(); })) << tree_.Log("NUV");
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text.rfind("Status Array:\n\n1:", 0), 0u) << ui_.boxes[0].text;
  EXPECT_NE(ui_.boxes[0].text.find("Command refused: user QORT.bob lacks the config capability"), std::string::npos)
      << ui_.boxes[0].text;
  EXPECT_EQ(frame_->SessionStatusText().find("successfully"), std::string::npos) << frame_->SessionStatusText();
  // An uninstall waits for its status: refused, with its failure text and the reason (the
  // status array it takes also goes to the console's status handler, which shows it too).
  ui_.boxes.clear();
  EXPECT_EQ(e->UninstallObjects(), 0);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text.rfind("Status Array:\n\n1:", 0), 0u) << ui_.boxes[0].text;
  EXPECT_EQ(ui_.boxes[1].text.rfind("Error uninstalling objects\n", 0), 0u) << ui_.boxes[1].text;
  EXPECT_NE(ui_.boxes[1].text.find("lacks the config capability"), std::string::npos) << ui_.boxes[1].text;
}

TEST_F(EntityConsolePump, AnActionsRunIsShownInTheStatusBarOnce) {
  ASSERT_NO_FATAL_FAILURE(StartConsole("ADMIN", testkit::kAdminPassword));
  std::unique_ptr<CTarnCEnt> e = Node();
  const CTarnEntityAction mark{"mark", "", "", "", "OS", Script()};
  ASSERT_EQ(e->CreateAction(&mark, 0), 1) << tree_.Log("NUV");
  ASSERT_EQ(e->ListActions(1), 1);
  EXPECT_EQ(e->ExecuteAction(0), 1);
  EXPECT_TRUE(fs::exists(Marker()));
  // The wait handed the status to the session's status handler on its way out.
  EXPECT_EQ(frame_->SessionStatusText(), "Execute Action 'mark' on 'QORT.V3' returned 3.");
  EXPECT_EQ(frame_->GetStatusBar()->PaneTextColor(1), kBlue);
  EXPECT_EQ(e->DeleteAction(e->GetAction(0)), 1);
}

// The data notices of the data object, as it gives them.
std::vector<long> g_events;
void CountEvents(HTDATA, long event) { g_events.push_back(event); }

// With the test agent TA1 beside the NUV agent: it sends alerts when asked, and serves a
// collection to a data object of the console's session.
class EntityConsolePumpWithAgent : public EntityConsolePump {
 protected:
  void BeforeStart() override { tree_.DefineAgent("TA1", testkit::TestProgram("test_agent"), 1, "PRIMARY"); }
  // The alerts and the ends of synchs in the console's queue, none handed out.
  std::pair<long, long> Queued() const {
    HTSESS s = app_->GetSession();
    std::pair<long, long> n{0, 0};
    for (TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_OLDEST, nullptr, 0, 1, 0);
         m != nullptr && reinterpret_cast<intptr_t>(m) > 0; m = TSESS_GetMessage(s, TMSGQ_NEXT, nullptr, 0, 0, 0)) {
      TMSG_HEADER h{};
      if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0) continue;
      n.first += h.type == TMSG_TYPE_ALERT ? 1 : 0;
      n.second += h.type == TMSG_TYPE_ENDSYNCH ? 1 : 0;
    }
    return n;
  }
  static std::string MadeDir(const std::string& dir) {
    fs::create_directories(dir);
    return dir;
  }
  std::string agentDir_ = MadeDir(tree_.root() + "/agents");
  testkit::ScopedEnv dirEnv_{"VZK_TEST_AGENT_DIR", agentDir_};
};

TEST_F(EntityConsolePumpWithAgent, AlertsAndResultsQueuedDuringAnActionsWaitReachThePumpAfterIt) {
  ASSERT_NO_FATAL_FAILURE(StartConsole("ADMIN", testkit::kAdminPassword));
  HTSESS s = app_->GetSession();
  TMSG_TRIPLE ta{};
  ASSERT_TRUE(testkit::Eventually([&] { return TSESS_ResolveObject(s, "QORT.TA1", &ta, 2000) == 0; }))
      << tree_.Log("QOR");
  std::unique_ptr<CTarnCEnt> e = Node();
  const CTarnEntityAction mark{"mark", "", "", "", "OS", Script()};
  ASSERT_EQ(e->CreateAction(&mark, 0), 1) << tree_.Log("NUV");
  ASSERT_EQ(e->ListActions(1), 1);

  // Two alerts and a result of a data object wait in the session's queue.
  const std::string zeros(128, '0');
  std::ofstream(agentDir_ + "/TA1.answers") << "ALERTS 350 " << zeros << "\nALERTS 350 " << zeros << "\n";
  std::ofstream(agentDir_ + "/C1.script") << "pace 0\ncolumns NAME:STRING:16 VALUE:LONG\nround\nrow1 1\n";
  g_events.clear();
  TDATA_TARGET t;
  t.callback = CountEvents;
  HTDATA h = TDATA_Open(s, "QORT.TA1.C1", 2, nullptr, t, TDATA_NOTIFY_CALLBACK);
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  static const char kAlerts[] = "alerts";
  TMSG_CMDID id{0, 0};
  ASSERT_GT(TSESS_SendMessage(s, TMSG_TYPE_COMMAND, &id, nullptr, 1, &ta, sizeof kAlerts, kAlerts, kWaitMs), 0);
  const std::pair<long, long> queued{2, 1};
  ASSERT_TRUE(testkit::Eventually([&] { return Queued() == queued; }, kWaitMs))
      << Queued().first << " " << Queued().second;

  // The action's wait takes its own status only.
  EXPECT_EQ(e->ExecuteAction(0), 1);
  EXPECT_EQ(frame_->SessionStatusText(), "Execute Action 'mark' on 'QORT.V3' returned 3.");
  EXPECT_EQ(Queued(), queued);
  // The pump hands them on: the alerts to the alert popup, the result to its data object.
  ASSERT_TRUE(TickUntil([&] {
    return std::count(g_events.begin(), g_events.end(), TDATA_EVENT_DATA) > 0 && TALERTDG_GetWindow() != nullptr;
  }));
  EXPECT_EQ(Queued(), std::make_pair(0L, 0L));
  TALERTDG_Destroy();
  TDATA_Close(h);
}

}  // namespace
