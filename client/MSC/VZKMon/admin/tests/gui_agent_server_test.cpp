// The agent nodes and the agent page against the real server running the analyzer, the NUV
// agent and the test agent, logged in as an administrator, a config user and a plain user:
// what the server then holds (its database read back with cfgtool, its agents listed by the
// operator's console, the processes it starts), and who may change its agents.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "agent_test_items.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/colors.h"
#include "vzk/ui/ids.h"
#include "vzkmon/agent_svr_property_page.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds. Qor gives it to its items unless told otherwise, and the agent built in the
// permission test uses it too. The hung agent test passes 2000 instead, since there the full wait
// for an answer that never comes is part of the test.
constexpr int32_t kWaitMs = 20000;

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can be. The argument is a copy, so the caller's text keeps its case.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Member order matters. The server is built on the tree, and the items in host_ use the sessions
// by raw pointer. Destruction runs backwards, so host_ and its items go first, then the sessions,
// the server and the tree.
class AgentServer : public ::testing::Test {
 protected:
  // The agents must be defined before the server starts, and the accounts need a logged-in
  // administrator before carol and bob can log in. A failed ASSERT here makes gtest skip the test
  // body but still run TearDown.
  void SetUp() override {
    // The number after the program is 1 for the two agents awaited below and 0 for NUV, which the
    // tests find Stopped until they start it.
    tree_.DefineAgent("ANALYZER", testkit::RootProgram("vzkanlz"), 1, "ANALYZER");
    tree_.String("/", "HostAddr", "127.0.0.1");
    tree_.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 0, "OS");
    fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree_.root() + "/cfg/vzknuv.cfg",
                  fs::copy_options::overwrite_existing);
    tree_.String("AGENTS/NUV", "CFGFile", "../cfg/vzknuv.cfg");
    tree_.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
    testAgent_ = tree_.DefineAgent("TA", testkit::TestProgram("test_agent"), 1, "REPOSITORY");
    tree_.String("AGENTS/TA", "CFGFile", "ta.cfg");
    // A hung agent stays KillPending this long after its stop.
    tree_.Long("AGENTS/TA", "TerminateIntervalSEC", 120);
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_NE(server_.AgentPid("TA"), 0) << tree_.Log("QOR");
    // A process id alone does not show that an agent can be addressed, so both running agents are
    // polled until their names resolve with a nonzero second word.
    ASSERT_TRUE(testkit::Eventually([&] { return admin_.Resolve("QORT.TA", 2000).w[1] != 0; })) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] { return admin_.Resolve("QORT.ANALYZER", 2000).w[1] != 0; }))
        << tree_.Log("QOR") << tree_.Log("ANALYZER");
    ASSERT_TRUE(testkit::CreateUser(admin_, "carol", "Carol-Pw12", "config"));
    ASSERT_TRUE(testkit::CreateUser(admin_, "bob", "Bob-Pw1234", "user"));
    ASSERT_TRUE(carol_.Login(server_, "carol", "Carol-Pw12"));
    ASSERT_TRUE(bob_.Login(server_, "bob", "Bob-Pw1234"));
    host_.show();
  }
  void TearDown() override {
    // SIGKILL ends even a process that no longer handles anything. The test for zero is essential:
    // kill with pid 0 signals the whole process group, which would end the test program itself.
    if (hung_ != 0) kill(hung_, SIGKILL);
  }
  // The QOR item of session s, expanded: its agents listed by the server.
  admin_test::TestQor* Qor(testkit::Session& s, int32_t timeoutMs = kWaitMs) {
    // The raw pointer is taken before the move because host_.roots owns the item afterwards. Each
    // call adds another root, so a test that calls this twice has two QOR items side by side.
    auto q = std::make_unique<admin_test::TestQor>("QORT", s.get(), timeoutMs, host_.tree);
    admin_test::TestQor* raw = q.get();
    host_.roots.AddItem(std::move(q), 1, 0);
    // EXPECT is used because ASSERT needs a function returning void. If the expansion fails, the
    // caller still gets the item, and Child then reports the missing agents as null.
    EXPECT_EQ(raw->Expand(raw->GetName(), raw->GetNode()), 1);
    return raw;
  }
  // Null stands for three cases: no child list, no item of that name, or an item of another class.
  // Callers therefore assert on the result before using it.
  static CTarnCAgent* Child(admin_test::TestQor* q, const std::string& name) {
    return q->GetChildList() != nullptr ? dynamic_cast<CTarnCAgent*>(q->GetChildList()->FindByName(name)) : nullptr;
  }
  // The status the server lists for the agent, through the node.
  static std::string Listed(CTarnCAgent* a) { return a->ListFromServer() == 1 ? a->ConfirmedStatus() : "?"; }
  std::string ConsolePrints(const std::string& commands) const {
    const std::string file = tree_.root() + "/console.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the console process reads it.
    std::ofstream(file) << commands;
    auto p = tree_.Start({testkit::RootProgram("console"), "-f", file, "127.0.0.1," + std::to_string(server_.port()),
                          std::string("ADMIN/") + testkit::kAdminPassword},
                         {}, "console.out", tree_.root());
    EXPECT_EQ(testkit::InstallTree::Finish(p), 0);
    return tree_.Output("console.out");
  }
  // The entries under key of the server's database as cfgtool unloads them, lower-cased.
  std::string Unloaded(const std::string& key) const {
    const std::string out = tree_.root() + "/unload.txt";
    // Without this, a run that wrote nothing would leave the previous answer to be read again, and
    // the create test unloads the same key twice. A missing file is no error for remove.
    fs::remove(out);
    auto p = tree_.Start({testkit::RootProgram("cfgtool"), tree_.cfgPath(), "-unload=" + out + ",overwrite,hex," + key},
                         {}, "cfgtool.out", tree_.root());
    EXPECT_EQ(testkit::InstallTree::Finish(p), 0) << tree_.Output("cfgtool.out");
    return Lower(testkit::ReadFile(out));
  }

  testkit::InstallTree tree_{"QORT", 7};
  testkit::QorServer server_{tree_};
  testkit::Session admin_, carol_, bob_;
  std::string testAgent_;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
  pid_t hung_ = 0;
};

TEST_F(AgentServer, ANewAgentIsListedByTheServerAndItsAlterIsWrittenToTheDatabase) {
  admin_test::TestQor* qor = Qor(admin_);
  CTarnCAgent* ta = Child(qor, "TA");
  ASSERT_NE(ta, nullptr);
  {
    testkit::DialogDriver driver(ui_);
    // The steps are queued before the command because the sheet is worked while OnCommand is still
    // running. Finished then confirms that the queued steps were used up.
    driver.Sheet("Agent Properties")
        .Type(kIdcAgentName, "newrep")
        .Choose(kIdcAgentType, "REPOSITORY")
        .Type(kIdcAgentPgmFile, testAgent_)
        .Type(kIdcAgentCfgFile, "newrep.cfg")
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(ta->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // The name was typed as newrep and is found in capitals. The list has not been expanded again,
  // so the insert itself added the item, in the class that belongs to the chosen type.
  CTarnCAgent* made = Child(qor, "NEWREP");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<CTarnCAgentRepository*>(made), nullptr);
  EXPECT_NE(made->GetNode(), nullptr);
  // A separate client asks the server, so the result does not rest on the node's own state.
  // ANALYZER acts as the control, proving that the listing came through at all.
  const std::string listed = ConsolePrints("TARGET\nLIST AGENTS\nWAIT 2\nTARGETOFF\nEXIT\n");
  EXPECT_NE(listed.find("NEWREP"), std::string::npos) << listed;
  EXPECT_NE(listed.find("ANALYZER"), std::string::npos) << listed;
  // A create lives in the server's table only; its database learns the agent by an alter.
  EXPECT_EQ(Unloaded("AGENTS/NEWREP").find("newrep"), std::string::npos);
  EXPECT_EQ(Listed(made), "Stopped");
  {
    testkit::DialogDriver driver(ui_);
    // Only the auto start choice changes here, yet the keys checked below include the type, files
    // and connect string, so an alter writes the whole definition and not just the difference.
    driver.Sheet("Agent Properties").Choose(kIdcAgentAutoStart, "No").PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(made->EditAgent(), 1);
    EXPECT_TRUE(driver.Finished());
  }
  const std::string keys = Unloaded("AGENTS/NEWREP");
  // Each entry reads name, type, value: autostart,long,0 is the number 0. The terminate interval
  // of 10 and the connect string were never typed, so they show the values a new agent gets by
  // itself.
  for (const std::string& k : {std::string("autostart,long,0"), std::string("type,string,repository"),
                               std::string("cfgfile,string,newrep.cfg"), std::string("terminateintervalsec,long,10"),
                               std::string("connectstring,string,socket,stream,server"),
                               "pgmfile,string," + Lower(testAgent_)})
    EXPECT_NE(keys.find(k), std::string::npos) << k << "\n" << keys;
  // The streamed text is evaluated only when the expectation fails, so boxes[0] is not touched
  // while the vector is empty.
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(AgentServer, StartRunsTheProgramAndStopCollapsesTheNode) {
  admin_test::TestQor* qor = Qor(admin_);
  CTarnCAgent* nuv = Child(qor, "NUV");
  ASSERT_NE(nuv, nullptr);
  EXPECT_EQ(nuv->IsOS(), 1);
  EXPECT_EQ(nuv->ConfirmedStatus(), "Stopped");
  {
    testkit::DialogDriver driver(ui_);
    // Start is pressed and the sheet is then cancelled, so the process found below shows that the
    // button acts at once and does not wait for OK.
    driver.Sheet("Agent Properties").Press(kIdcAgentStart).End(vzk::ui::kIdCancel);
    EXPECT_EQ(nuv->EditAgent(), 1);
    EXPECT_TRUE(driver.Finished());
  }
  const pid_t pid = server_.AgentPid("NUV");
  ASSERT_NE(pid, 0) << tree_.Log("QOR");
  const std::vector<std::string> args = testkit::ProcessArgs(pid);
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(fs::path(args[0]).filename(), "vzknuv");
  EXPECT_EQ(args[1], "/NAME");
  EXPECT_EQ(args[2], "NUV");
  EXPECT_TRUE(testkit::Eventually([&] { return Listed(nuv) == "Running"; })) << tree_.Log("QOR");

  // The running agent lists its entities.
  ASSERT_EQ(nuv->Expand(nuv->GetName(), nuv->GetNode()), 1);
  // The child list has to exist here, otherwise finding it null after the stop would prove
  // nothing.
  ASSERT_NE(nuv->GetChildList(), nullptr);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
  ui_.boxes.clear();
  EXPECT_EQ(nuv->OnCommand(kTarnCmdStopAgent), 1);
  // The list is gone as soon as the command returns, whereas the end of the process and the
  // server's new status come later and are polled for.
  EXPECT_EQ(nuv->GetChildList(), nullptr);
  EXPECT_TRUE(testkit::Eventually([&] { return !testkit::ProcessRunning(pid); })) << tree_.Log("QOR");
  EXPECT_TRUE(testkit::Eventually([&] { return Listed(nuv) == "Stopped"; })) << tree_.Log("QOR");
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(AgentServer, AHungAgentIsKillPendingAndLeavesItsVersionUnknown) {
  admin_test::TestQor* qor = Qor(admin_, 2000);
  CTarnCAgent* ta = Child(qor, "TA");
  ASSERT_NE(ta, nullptr);
  // Recorded before the agent is told to hang, so that TearDown ends the process even when a later
  // assertion leaves the test early.
  hung_ = server_.AgentPid("TA");
  ASSERT_NE(hung_, 0);
  // Told on the same session as the question that follows, so that it hangs before it.
  const TMSG_TRIPLE agent = admin_.Resolve("QORT.TA");
  admin_.SendCommand("hang", &agent);
  QElapsedTimer opened;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties").Do([&](vzk::ui::PropertySheet& s) {
      auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
      EXPECT_TRUE(page->Item(kIdcAgentVersion)->isVisible());
      EXPECT_EQ(page->ItemText(kIdcAgentVersion), "");
      // The clock starts just before EditAgent and is read once the sheet is up. With a timeout of
      // 2000, at least 1000 elapsed shows that opening waited for the version; the margin absorbs
      // timing differences.
      EXPECT_GE(opened.elapsed(), 1000);
    }).End(vzk::ui::kIdCancel);
    opened.start();
    EXPECT_EQ(ta->EditAgent(), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // With the version unknown, the comparison with 0.0.0 gives 0.
  EXPECT_EQ(ta->CompareVersion(0, 0, 0), 0);
  EXPECT_EQ(ta->StopAgent(), 1);
  // The 120 seconds set in SetUp hold the agent in this state while the menu is examined.
  ASSERT_TRUE(testkit::Eventually([&] { return Listed(ta) == "KillPending"; })) << tree_.Log("QOR");
  ui_.menus.clear();
  ASSERT_EQ(ta->ShowContextMenu(ta->GetNode(), nullptr, &host_, ""), 1);
  ASSERT_EQ(ui_.menus.size(), 1u);
  // Counting both commands keeps the loop from passing merely because the menu lacks them.
  int seen = 0;
  for (const auto& item : ui_.menus[0].items)
    if (item.id == kTarnCmdStartAgent || item.id == kTarnCmdStopAgent) {
      EXPECT_FALSE(item.enabled) << item.text;
      ++seen;
    }
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(AgentServer, TheAnalyzersVersionIsShownInItsColour) {
  admin_test::TestQor* qor = Qor(admin_);
  CTarnCAgent* analyzer = Child(qor, "ANALYZER");
  ASSERT_NE(analyzer, nullptr);
  EXPECT_NE(dynamic_cast<CTarnCAgentAnalyzer*>(analyzer), nullptr);
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties").Do([&](vzk::ui::PropertySheet& s) {
      auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
      EXPECT_EQ(page->ItemText(kIdcAgentVersion), "2.0.8 : 21");
      EXPECT_TRUE(page->Item(kIdcAgentStop)->isEnabled());
      EXPECT_FALSE(page->Item(kIdcAgentStart)->isEnabled());
      const QImage grab = page->Item(kIdcAgentVersion)->grab().toImage();
      const QColor want = vzk::ui::ColorFromRef(kTarnAgentVersionColor);
      int ink = 0;
      for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x) {
          const QColor c = grab.pixelColor(x, y);
          // A pixel counts when its three channel differences add up to less than 60, so 20, 20
          // and 19 pass and 20, 20 and 20 do not. This admits the slightly blended edges of
          // smoothed text.
          if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60)
            ++ink;
        }
      EXPECT_GT(ink, 5) << "no text of the version colour";
    }).End(vzk::ui::kIdCancel);
    EXPECT_EQ(analyzer->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  int32_t v[4] = {};
  analyzer->GetVersion(v);
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{2, 0, 8, 21}));
}

TEST_F(AgentServer, ARunningAgentIsNotDeletedAndAStoppedOneIs) {
  admin_test::TestQor* qor = Qor(admin_);
  CTarnCAgent* ta = Child(qor, "TA");
  CTarnCAgent* nuv = Child(qor, "NUV");
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(nuv, nullptr);
  ui_.answers = {vzk::ui::kIdYes};
  // The call returns 1 although the server refuses, so the boxes and the child list carry the
  // result. The boxes are not cleared in between: question and error make two, and the second
  // delete adds only its question.
  EXPECT_EQ(ta->DeleteAgent(), 1);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "OK to delete TA?");
  EXPECT_EQ(ui_.boxes[1].text, "Error deleting Agent on server\nAgent TA is running -- not deleted!");
  EXPECT_TRUE(qor->GetChildList()->Contains(ta));
  ui_.answers = {vzk::ui::kIdYes};
  EXPECT_EQ(nuv->DeleteAgent(), 1);
  EXPECT_EQ(ui_.boxes.size(), 3u);
  // The agent is looked up by name because nuv may no longer point to a living item after its
  // deletion.
  EXPECT_EQ(Child(qor, "NUV"), nullptr);
  const std::string listed = ConsolePrints("TARGET\nLIST AGENTS\nWAIT 2\nTARGETOFF\nEXIT\n");
  EXPECT_NE(listed.find("ANALYZER"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("NUV"), std::string::npos) << listed;
}

TEST_F(AgentServer, OnlyTheAdministratorChangesAgentsAndEveryUserListsThem) {
  const std::string before = testkit::ReadFile(tree_.cfgPath());
  for (testkit::Session* s : {&carol_, &bob_}) {
    ui_.boxes.clear();
    admin_test::TestQor* qor = Qor(*s);
    CTarnCAgent* ta = Child(qor, "TA");
    CTarnCAgent* nuv = Child(qor, "NUV");
    CTarnCAgent* analyzer = Child(qor, "ANALYZER");
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(nuv, nullptr);
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(Listed(ta), "Running");
    int32_t v[4] = {};
    EXPECT_EQ(analyzer->QueryVersion("QORT", v), 1);
    EXPECT_EQ(v[0], 2);

    // The fields are filled with usable values, so that the missing capability is what the server
    // objects to.
    CTarnAgentFields f;
    f.name = "NOTMINE";
    f.session = s->get();
    f.timeout = kWaitMs;
    f.parent = qor;
    f.qorName = "QORT";
    f.type = "OS";
    f.pgmFile = testAgent_;
    f.cfgFile = "x.cfg";
    f.connect = kTarnAgentDefaultConnect;
    f.terminateInterval = 10;
    auto node = TarnMakeAgentNode(f, nullptr, host_.tree);
    EXPECT_EQ(node->CreateOnServer(), 0);
    ta->SetAutoStart(0);
    EXPECT_EQ(ta->AlterOnServer(), 0);
    // NUV is stopped and TA is running, so delete, start and stop each meet an agent in a fitting
    // state and are refused for the user alone.
    EXPECT_EQ(nuv->DeleteOnServer(), 0);
    EXPECT_EQ(nuv->StartOnServer(), 0);
    EXPECT_EQ(ta->StopOnServer(), 0);
    const std::string reason = "\nInsufficient user capability for this command";
    std::vector<std::string> texts;
    for (const auto& b : ui_.boxes) texts.push_back(b.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Error creating Agent on server" + reason,
                                               "Error altering Agent on server" + reason,
                                               "Error deleting Agent on server" + reason,
                                               "Error starting Agent on server" + reason,
                                               "Error stopping Agent on server" + reason}));
    EXPECT_EQ(Listed(ta), "Running");
  }
  // The file alone would not reveal a created agent, since a create stays in the server's table.
  // The console listing below covers that case by looking for NOTMINE.
  EXPECT_EQ(testkit::ReadFile(tree_.cfgPath()), before);
  EXPECT_EQ(server_.AgentPid("NUV", 1000), 0);
  const std::string listed = ConsolePrints("TARGET\nLIST AGENTS\nWAIT 2\nTARGETOFF\nEXIT\n");
  EXPECT_NE(listed.find("ANALYZER"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("NOTMINE"), std::string::npos) << listed;
}

}  // namespace
