// The Servers / Entities bar of the real console against real QORs on loopback with the test
// agent as their agents: Connect fills the tree, a second Connect reloads it and Disconnect
// empties it; what a selection tells the frame; opening, refreshing and deleting nodes
// through the user's clicks and the nodes' menus; the databases-found message; replies
// that do not fit, from the agents and from the fake QOR.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hierarchy_servers.h"
#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/fake_qor_process.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/message.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/entity_wizard.h"
#include "vzkmon/hierarchy_bar.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/server_logon_dlg.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tarn_domain.h"
#include "vzkmon/tree_item.h"
#include "vzkmon/tree_item_list.h"

namespace {

using namespace vzkmon;
using vzk::tctree::TcNode;
using vzk::tctree::TcTree;
using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;

// QTest::qWaitFor returns as soon as its condition holds, so this bound costs time only in a run
// that is failing anyway.
constexpr int kWaitMs = 20000;

// A null list gives an empty vector, so a comparison with expected names fails instead of
// crashing. Null and empty look alike here, which is why tests that mean "not loaded" compare
// GetChildList() with nullptr.
std::vector<std::string> Names(const CTarnCTreeItemList* list) {
  std::vector<std::string> out;
  if (list != nullptr)
    for (CTarnCTreeItem* i : *list) out.push_back(i->GetName());
  return out;
}

// The item at a path of names from the domains down, or null.
CTarnCTreeItem* At(CTarnHierarchyBar* bar, const std::vector<std::string>& path) {
  // Each name is looked up one level deeper. An item that was never opened has a null child list,
  // so a longer path through it ends in null on the next round; an empty path gives null too.
  CTarnCTreeItemList* list = bar->Domains();
  CTarnCTreeItem* item = nullptr;
  for (const std::string& name : path) {
    item = list != nullptr ? list->FindByName(name) : nullptr;
    if (item == nullptr) return nullptr;
    list = item->GetChildList();
  }
  return item;
}

// A click of the user on the node's row.
void Click(TcTree* tree, TcNode* node, Qt::MouseButton button = Qt::LeftButton) {
  // A fatal assertion returns from this helper alone and the calling test runs on. A path that
  // Node() did not find is reported here.
  ASSERT_NE(node, nullptr);
  QTreeWidgetItem* it = TcTree::ItemOf(node);
  // The click goes to a viewport position, so the row must be scrolled into view before its
  // rectangle is taken. The rectangle of a row that is not laid out is empty, and the assertion
  // below stops the click.
  tree->scrollToItem(it);
  const QRect r = tree->visualItemRect(it);
  ASSERT_FALSE(r.isEmpty());
  QTest::mouseClick(tree->viewport(), button, Qt::NoModifier, r.center());
}

// Used where the expected result is that nothing happens, so there is no condition to wait for.
// Handling one event can post another; the repeated rounds give such follow-ups their turn.
void Settle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// The search goes on one character after the last hit, and text without a hit gives 0. The tests
// use it to tell how often an agent was asked: a file with two "List Entities" commands gives 2.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// SetUp starts just the servers; the console comes up in Connect(), so a test can choose the user
// and start it more than once. The pointers to the frame, bar and tree are borrowed from app_ and
// are good from Connect() until Close().
class ConsoleHierarchy : public vzkmon_test::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    RegisterConsoleBitmaps();
    ASSERT_TRUE(servers_.Start()) << servers_.Log();
  }
  void TearDown() override {
    // The console ends before the base class tears down and while servers_ still exists, since
    // members are destroyed after TearDown().
    Close();
    TempFolder::TearDown();
  }
  // Runs from TearDown() and at the start of each Connect(), so it has to cope with a console that
  // never started. bar_ and tree_ keep their old values until Connect() sets them again and must
  // not be used in between.
  void Close() {
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    frame_ = nullptr;
  }
  // Each line is a path, a name, a type and a value. The port is known only once servers_ has
  // started, so the text is built per call. The toolbar entries lie under NUV and version 1.0, the
  // type and version of HOST1; they are what gives its selection one window button with the
  // tooltip "Processes".
  std::string Db() {
    const std::string tb = "Toolbars/NUV/Versions/1.0/A_PS,";
    return BuildCfg("vzkccom.cfg", "Options/Startup,Banner,LONG,0\n"
                                   "Options/Communications,Port,LONG," + std::to_string(servers_.EnumPort()) + "\n"
                                   "Options/Communications,EnumTimeout,LONG,500\n"
                                   "Options/Communications,MsgTimeout,LONG,10000\n"
                                   "Options/Communications,TimerMsgsTimeout,LONG,3600000\n" +
                                       tb + "Bitmap,STRING,DEFAULT.BMP\n" + tb + "Cmd_Type,STRING,WINDOW\n" + tb +
                                       "Window,STRING,w1\n" + tb + "Tooltip_Text,STRING,Processes\n");
  }
  // The console started and logged in as user through its logon dialog.
  void Connect(const std::string& user = "ADMIN", const std::string& password = testkit::kAdminPassword) {
    // A test may connect several times, as the loop over the users does; the console before must
    // be gone before app_ is set anew.
    Close();
    const std::string db = Db();
    // The answers are scripted before InitInstance, because the logon dialog comes up without
    // another call from the test that could fill it in.
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kServerLogonDialogId).Type(kIdcLogonUser, user).Type(kIdcLogonPassword, password).Press(vzk::ui::kIdOk);
    app_ = std::make_unique<ConsoleApp>(db);
    ASSERT_TRUE(app_->InitInstance({}, dir_));
    frame_ = app_->GetFrame();
    // The server's log tells which listing came back empty or late when a box shows.
    ASSERT_TRUE(driver.WaitFinished()) << servers_.Log();
    // A refused logon can leave a running console without a session, so this is checked apart from
    // InitInstance.
    ASSERT_NE(app_->GetSession(), nullptr) << servers_.Log();
    // Every start makes a new frame, so the bar and the tree are fetched again from it.
    bar_ = frame_->GetHierarchyBar();
    tree_ = bar_->Tree();
    // What the frame is told of each selection, then handled as the frame handles it.
    vzk::ui::SetMessageHandler(frame_, WM_TARN_SELECTENTITY, [this](intptr_t, intptr_t l) -> intptr_t {
      auto* e = reinterpret_cast<CTarnCEntity*>(l);
      // The entity is turned into text at once, so nothing depends on the pointer after the
      // message. Nine fields are joined by bars and empty ones keep their place: an alerter
      // without connect string, user and attributes ends in "|1|||". The handler is set after
      // logon, so the selection of the QOR made while connecting is not in selections_.
      selections_.push_back(e == nullptr ? "none"
                                         : e->GetQor() + "|" + e->GetAgent() + "|" + e->GetServer() + "|" + e->GetName() +
                                               "|" + e->GetType() + "|" + e->GetVersion() + "|" + e->GetConnectString() +
                                               "|" + e->GetUser() + "|" + e->GetAttributes());
      // Without this call the frame would not learn of the selection, and the tests' checks of its
      // windows toolbar would have nothing to go by.
      frame_->OnSelectEntity(e);
      return 0;
    });
    // Clicks are aimed at pixel positions, so the bar must have reached its final width before a
    // test computes any.
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar_->isVisible() && bar_->width() == bar_->RememberedWidth(); }, kWaitMs))
        << bar_->width();
  }
  // Look nodes up again after a reload or refresh instead of keeping the pointer, since the tree
  // is then built of new nodes. Null for an unknown path is caught in Click().
  TcNode* Node(const std::vector<std::string>& path) {
    CTarnCTreeItem* i = At(bar_, path);
    return i != nullptr ? i->GetNode() : nullptr;
  }
  // Opens an agent's node with a click (a selection opens it), its entities listed.
  void Open(const std::string& agent) {
    // Meant for a node that is still closed, because a click on an open one closes it. The listing
    // comes from the agent, so the child list appears some time after the click and has to be
    // waited for.
    Click(tree_, Node({"DEFAULT", "QORA", agent}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return At(bar_, {"DEFAULT", "QORA", agent})->GetChildList() != nullptr; },
                                kWaitMs))
        << agent;
  }
  // The test agent's record of the commands it received. It is empty for an agent that was never
  // asked, which is how tests show that a click sent nothing.
  std::string Commands(const std::string& agent) const {
    return vzkmon_test::TempFolder::ReadFile(servers_.AgentDir() + "/" + agent + ".commands");
  }

  vzkmon_test::HierarchyServers servers_;
  testkit::UiRecorder ui_;
  std::unique_ptr<ConsoleApp> app_;
  CMainFrame* frame_ = nullptr;
  CTarnHierarchyBar* bar_ = nullptr;
  TcTree* tree_ = nullptr;
  // The handler set in Connect() appends here and nothing empties it by itself, so tests clear it
  // just before the click they look at.
  std::vector<std::string> selections_;
};

// The order counts, because the lists are compared element by element and the bar shows names
// sorted.
const std::vector<std::string> kAgentNames = {"ALERT2", "ALERTER", "ANLZ", "MSSQL", "NUV", "REPOS", "SYB", "SYBASE"};

// The tree must not depend on who logs in: the same domains, QORs and agents are expected for
// three different users.
TEST_F(ConsoleHierarchy, ConnectOpensTheDomainAndSelectsTheQorForEveryKindOfUser) {
  const struct {
    const char* user;
    const char* password;
  } users[] = {{"ADMIN", testkit::kAdminPassword}, {"carol", "Carol-Pw12"}, {"bob", "Bob-Pw1234"}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.user);
    // Connect() asserts inside a function of its own, which would not end this test. The macro
    // does, before bar_ is used without a console behind it.
    ASSERT_NO_FATAL_FAILURE(Connect(u.user, u.password));
    EXPECT_EQ(Names(bar_->Domains()), (std::vector<std::string>{"DEFAULT", "OPS"}));
    CTarnCTreeItem* domain = At(bar_, {"DEFAULT"});
    ASSERT_NE(domain, nullptr);
    EXPECT_TRUE(tree_->IsOpen(domain->GetNode()));
    EXPECT_EQ(Names(domain->GetChildList()), (std::vector<std::string>{"QORA", "QORB"}));
    // The other domain stays closed.
    EXPECT_EQ(At(bar_, {"OPS"})->GetChildList(), nullptr);
    EXPECT_FALSE(tree_->IsOpen(Node({"OPS"})));
    CTarnCTreeItem* qor = At(bar_, {"DEFAULT", "QORA"});
    ASSERT_NE(qor, nullptr);
    EXPECT_EQ(tree_->MarkedNode(), qor->GetNode());
    EXPECT_EQ(tree_->CurrentNode(), qor->GetNode());
    // The style sets the connected QOR apart; its neighbour QORB, listed but not connected, keeps
    // style 0.
    EXPECT_EQ(qor->GetNodeStyle(), kTarnConnectedQorStyle);
    EXPECT_EQ(At(bar_, {"DEFAULT", "QORB"})->GetNodeStyle(), 0u);
    EXPECT_TRUE(tree_->IsOpen(qor->GetNode()));
    EXPECT_EQ(Names(qor->GetChildList()), kAgentNames);
    // In view: its row lies inside the tree's viewport.
    EXPECT_TRUE(tree_->viewport()->rect().contains(tree_->visualItemRect(TcTree::ItemOf(qor->GetNode())).center()));
    EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
  }
}

TEST_F(ConsoleHierarchy, ASecondConnectReloadsTheTreeAndDisconnectEmptiesIt) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Puts a node into the tree that a fresh connect does not load, so that a reload can be told
  // from a tree left as it was.
  Open("NUV");
  EXPECT_EQ(Names(At(bar_, {"DEFAULT", "QORA", "NUV"})->GetChildList()), (std::vector<std::string>{"HOST1"}));
  // 13 nodes: two domains, two QORs, eight agents and HOST1. After the second Connect 12 are left,
  // the same without HOST1.
  const int loaded = tree_->NodeCount();
  {
    testkit::DialogDriver driver(ui_);
    // The order of the script follows the console: it asks about the running session first and
    // shows the logon dialog after the yes.
    driver.Box(kStrAskDisconnect, vzk::ui::kIdYes);
    driver.Dialog(kServerLogonDialogId)
        .Type(kIdcLogonUser, "ADMIN")
        .Type(kIdcLogonPassword, testkit::kAdminPassword)
        .Press(vzk::ui::kIdOk);
    vzk::ui::SendMessage(frame_, vzk::ui::kWmCommand, kIdConnect);
    ASSERT_TRUE(driver.WaitFinished());
  }
  // Cleared, then loaded as a first Connect loads it: the agent's entities are not there.
  EXPECT_EQ(At(bar_, {"DEFAULT", "QORA", "NUV"})->GetChildList(), nullptr);
  EXPECT_EQ(tree_->NodeCount(), loaded - 1);
  EXPECT_EQ(tree_->MarkedNode(), Node({"DEFAULT", "QORA"}));
  EXPECT_FALSE(bar_->isHidden());
  {
    testkit::DialogDriver driver(ui_);
    driver.Box(kStrAskDisconnect, vzk::ui::kIdYes);
    vzk::ui::SendMessage(frame_, vzk::ui::kWmCommand, kIdDisconnect);
    // Finished() does not wait: the question must have been answered by the time SendMessage
    // returns, and the checks below rely on the disconnect being complete.
    ASSERT_TRUE(driver.Finished());
  }
  EXPECT_EQ(tree_->NodeCount(), 0);
  EXPECT_EQ(bar_->Domains(), nullptr);
  EXPECT_EQ(bar_->Session(), nullptr);
  EXPECT_TRUE(bar_->isHidden());
}

TEST_F(ConsoleHierarchy, ASelectionTellsTheFrameWhichMonitoredObjectItIs) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Open("NUV");
  EXPECT_EQ(selections_, (std::vector<std::string>{"none"}));  // an agent that is no alerter
  selections_.clear();
  Click(tree_, Node({"DEFAULT", "QORA", "NUV", "HOST1"}));
  // Exactly one message per click, with the fields as the agent listed them.
  ASSERT_EQ(selections_, (std::vector<std::string>{"QORA|NUV|QORA|HOST1|NUV|1.0|host1|watcher|A=1"}));
  // The frame offers the entity's windows.
  EXPECT_EQ(frame_->Available(CMainFrame::kWindows), 1);
  EXPECT_FALSE(frame_->WindowsToolBar()->isHidden());
  // The single action comes from the one toolbar entry that Db() writes for NUV 1.0.
  ASSERT_EQ(frame_->WindowsToolBar()->actions().size(), 1);
  EXPECT_EQ(frame_->WindowsToolBar()->actions()[0]->toolTip().toStdString(), "Processes");
  EXPECT_EQ(frame_->GetSelectedEntity().GetName(), "HOST1");

  // The entities of an analyzer and of a repository agent are no monitored objects.
  for (const char* agent : {"ANLZ", "REPOS"}) {
    SCOPED_TRACE(agent);
    Open(agent);
    CTarnCTreeItemList* list = At(bar_, {"DEFAULT", "QORA", agent})->GetChildList();
    ASSERT_EQ(list->GetCount(), 1);
    // Opening the agent was itself a selection and left a "none"; it is dropped so that the
    // entity's click stands alone.
    selections_.clear();
    Click(tree_, list->GetAt(0)->GetNode());
    EXPECT_EQ(selections_, (std::vector<std::string>{"none"}));
    EXPECT_EQ(frame_->Available(CMainFrame::kWindows), 0);
  }
  // A running alerter offers the alerter's windows; a stopped one none, after saying so.
  selections_.clear();
  Click(tree_, Node({"DEFAULT", "QORA", "ALERTER"}));
  // The agent itself is reported as the object: its name stands as agent, name and type, and the
  // three connection fields stay empty.
  EXPECT_EQ(selections_, (std::vector<std::string>{"QORA|ALERTER|QORA|ALERTER|ALERTER|1|||"}));
  selections_.clear();
  {
    testkit::DialogDriver driver(ui_);
    // The box comes up while the click is being handled, so its answer must be scripted before the
    // click.
    driver.Box(kTarnAgentNotRunning, vzk::ui::kIdOk);
    Click(tree_, Node({"DEFAULT", "QORA", "ALERT2"}));
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(selections_, (std::vector<std::string>{"none"}));
  // A QOR and a domain are none either.
  selections_.clear();
  Click(tree_, Node({"DEFAULT", "QORB"}));
  Click(tree_, Node({"OPS"}));
  EXPECT_EQ(selections_, (std::vector<std::string>{"none", "none"}));
}

TEST_F(ConsoleHierarchy, AnAgentThatIsNotRunningIsNotOpened) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Connecting may have beeped already, so the test looks at the difference and not at the total.
  const size_t beeps = ui_.beeps.size();
  {
    testkit::DialogDriver driver(ui_);
    driver.Box(kTarnAgentNotRunning, vzk::ui::kIdOk);
    Click(tree_, Node({"DEFAULT", "QORA", "SYB"}));
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(ui_.beeps.size(), beeps + 1);
  EXPECT_EQ(At(bar_, {"DEFAULT", "QORA", "SYB"})->GetChildList(), nullptr);
  EXPECT_FALSE(tree_->IsOpen(Node({"DEFAULT", "QORA", "SYB"})));
  // The refusal happens without asking the agent: no command reached it.
  EXPECT_EQ(Commands("SYB"), "");
}

TEST_F(ConsoleHierarchy, RefreshReloadsAnAgentAndADomainFromTheServer) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Open("NUV");
  // Set after Open(), so the tree still shows HOST1 alone until something fetches the listing
  // again. HOST2 has no user and no attributes, which must not keep it out of the tree.
  servers_.Answer("NUV", vzkmon_test::EntitiesAnswer(
                             {{"QORA", "HOST1", static_cast<int32_t>(TSL_ENT_NUV), "1.0", "host1", "watcher", "A=1"},
                              {"QORA", "HOST2", static_cast<int32_t>(TSL_ENT_NUV), "1.0", "host2", "", ""}}));
  // The answer must be queued before the right click, because the menu opens and is answered
  // within it.
  ui_.menuAnswers.push_back(kTarnHierarchyRefresh);
  Click(tree_, Node({"DEFAULT", "QORA", "NUV"}), Qt::RightButton);
  ASSERT_EQ(ui_.menus.size(), 1u);
  EXPECT_EQ(Names(At(bar_, {"DEFAULT", "QORA", "NUV"})->GetChildList()), (std::vector<std::string>{"HOST1", "HOST2"}));
  // One listing from Open() and one from the refresh. No wait is needed before these checks, since
  // the refresh has finished when the click returns.
  EXPECT_EQ(Count(Commands("NUV"), "List Entities"), 2);
  EXPECT_EQ(tree_->MarkedNode(), Node({"DEFAULT", "QORA", "NUV"}));

  // The domain: every node anew, the domain opened again.
  ui_.menuAnswers.push_back(kTarnHierarchyRefresh);
  Click(tree_, Node({"DEFAULT"}), Qt::RightButton);
  ASSERT_EQ(ui_.menus.size(), 2u);
  EXPECT_EQ(Names(bar_->Domains()), (std::vector<std::string>{"DEFAULT", "OPS"}));
  EXPECT_EQ(Names(At(bar_, {"DEFAULT"})->GetChildList()), (std::vector<std::string>{"QORA", "QORB"}));
  EXPECT_TRUE(tree_->IsOpen(Node({"DEFAULT"})));
  // Refreshing the domain reloads its QORs but not the level below, so the agents are gone until
  // QORA is opened again.
  EXPECT_EQ(At(bar_, {"DEFAULT", "QORA"})->GetChildList(), nullptr);
  // DEFAULT, OPS, QORA and QORB.
  EXPECT_EQ(tree_->NodeCount(), 4);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(ConsoleHierarchy, ANodeDeletingItselfIsFreedAfterItsCommand) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  {
    testkit::DialogDriver driver(ui_);
    driver.Box("OK to delete QORB?", vzk::ui::kIdYes);
    // Both answers are in place before the click: the menu picks Delete, and the question that
    // follows is answered with yes.
    ui_.menuAnswers.push_back(kTarnCmdDelete);
    Click(tree_, Node({"DEFAULT", "QORB"}), Qt::RightButton);
    EXPECT_TRUE(driver.Finished());
  }
  // Out of the tree and the list, still waiting to be freed once the command has returned.
  EXPECT_EQ(Names(At(bar_, {"DEFAULT"})->GetChildList()), (std::vector<std::string>{"QORA"}));
  EXPECT_EQ(TcTree::ChildCount(Node({"DEFAULT"})), 1);
  // The delete command runs in the very item it removes. Freeing the item at once would destroy an
  // object whose method has yet to return, so it is parked and freed from the event loop.
  EXPECT_EQ(CTarnItemsToFree::PendingCount(bar_->Content()), 1);
  Settle();
  EXPECT_EQ(CTarnItemsToFree::PendingCount(bar_->Content()), 0);
  EXPECT_NE(tree_->CurrentNode(), nullptr);
  // The tree goes on working.
  Open("SYBASE");
  // A session of the test's own asks the server, so the check does not rest on what the console
  // shows.
  testkit::Session admin;
  ASSERT_TRUE(admin.Login(servers_.a().server(), "ADMIN", testkit::kAdminPassword));
  // The second column holds the QOR's name; a row too short to have one counts as an empty name.
  for (const auto& row : testkit::Rows(admin.Command("List QORS"))) EXPECT_NE(row.size() > 1 ? row[1] : "", "QORB");
}

TEST_F(ConsoleHierarchy, DatabasesFoundRefreshTheRunningAgentOfTheirKindOnly) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Open("SYBASE");
  // The new listing waits at the agent. SYB2 can show up only if the bar really asks again, so the
  // checks below notice an unwanted fetch as well as a missing one.
  servers_.Answer("SYBASE", vzkmon_test::EntitiesAnswer(
                                {{"QORA", "SYB1", static_cast<int32_t>(TSL_ENT_SYBASE), "12", "syb1", "sa", ""},
                                 {"QORA", "SYB2", static_cast<int32_t>(TSL_ENT_SYBASE), "12", "syb2", "sa", ""}}));
  const int nodes = tree_->NodeCount();
  // Kinds of no agent there (ORACLE), of a stopped one (MSSQL) and of none at all change
  // nothing. The node a wizard names in lParam is never looked at.
  for (intptr_t kind : {2, 3, 0, 7}) {
    SCOPED_TRACE(kind);
    // The message is posted, not sent, so it is handled during Settle().
    vzk::ui::PostMessage(frame_, kTarnMsgDbFound, kind, 0x7A7A7A7A);
    Settle();
    EXPECT_EQ(tree_->NodeCount(), nodes);
    EXPECT_EQ(Count(Commands("SYBASE"), "List Entities"), 1);
    EXPECT_EQ(At(bar_, {"DEFAULT", "QORA", "MSSQL"})->GetChildList(), nullptr);
  }
  EXPECT_EQ(Commands("MSSQL"), "");
  // SYBASE: its entities fetched anew.
  vzk::ui::PostMessage(frame_, kTarnMsgDbFound, 1, 0x7A7A7A7A);
  // The first listing was Open()'s. Waiting for the second shows that the message reached the
  // agent; Settle() then lets the tree take in the reply.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count(Commands("SYBASE"), "List Entities") == 2; }, kWaitMs));
  Settle();
  EXPECT_EQ(Names(At(bar_, {"DEFAULT", "QORA", "SYBASE"})->GetChildList()), (std::vector<std::string>{"SYB1", "SYB2"}));
  // One more than before: the agent had one entity, and now it has two.
  EXPECT_EQ(tree_->NodeCount(), nodes + 1);
  EXPECT_TRUE(tree_->IsOpen(Node({"DEFAULT", "QORA", "SYBASE"})));

  // With its QOR closed the agent shows nowhere: nothing is put into the tree, and its
  // entities are listed anew when it is opened again.
  Click(tree_, Node({"DEFAULT", "QORA"}));
  ASSERT_FALSE(tree_->IsOpen(Node({"DEFAULT", "QORA"})));
  // Counted after the closing, so that the message is measured against the tree as it stands with
  // QORA closed.
  const int closed = tree_->NodeCount();
  vzk::ui::PostMessage(frame_, kTarnMsgDbFound, 1, 0x7A7A7A7A);
  Settle();
  EXPECT_EQ(tree_->NodeCount(), closed);
  // The null list is what makes the next opening ask the agent instead of showing the old
  // entities.
  EXPECT_EQ(At(bar_, {"DEFAULT", "QORA", "SYBASE"})->GetChildList(), nullptr);
  // Selected already, the QOR opens with a double click.
  QTreeWidgetItem* qora = TcTree::ItemOf(Node({"DEFAULT", "QORA"}));
  QTest::mouseDClick(tree_->viewport(), Qt::LeftButton, Qt::NoModifier, tree_->visualItemRect(qora).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree_->IsOpen(Node({"DEFAULT", "QORA"})); }, kWaitMs));
  Open("SYBASE");
  // The first opening, the message while the QOR was open, and this opening. A fourth would mean
  // that the message asked the agent although its QOR was closed.
  EXPECT_EQ(Count(Commands("SYBASE"), "List Entities"), 3);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(ConsoleHierarchy, AnEntityListingThatDoesNotFitBuildsNoNodes) {
  // Apart from the missing Version column the layout is sound. The last two numbers of a column
  // are its length and its offset, and each offset is the one before plus that length: 0 + 32 =
  // 32, 32 + 64 = 96, 96 + 4 = 100, 100 + 128 = 228, 228 + 32 = 260.
  const std::vector<Col> noVersion = {{"QOR", 11, 32, 0},          {"EntityID", 11, 64, 32}, {"Type", 3, 4, 96},
                                      {"ConnectString", 11, 128, 100}, {"PublicUser", 11, 32, 228},
                                      {"Attributes", 11, 128, 260}};
  std::string cut = Hex(Listing(vzkmon_test::kEntityCols,
                                {Block{1, vzkmon_test::kEntityCols,
                                       {{"QORA", "HOST1", static_cast<int32_t>(TSL_ENT_NUV), "1.0", "h", "", ""}}}}));
  // The listing is hex text with two digits to a byte, so 40 characters are 20 bytes.
  cut.resize(cut.size() - 40);  // the row is 20 bytes short of its length
  const struct {
    const char* name;
    std::string answer;
  } cases[] = {
      {"lacks a column", "LIST ENTITIES 310 " +
                             Hex(Listing(noVersion, {Block{1, noVersion, {{"QORA", "HOST1", 6, "h", "", ""}}}})) + "\n"},
      {"rows short of their length", "LIST ENTITIES 310 " + cut + "\n"},
  };
  ASSERT_NO_FATAL_FAILURE(Connect());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    servers_.Answer("NUV", c.answer);
    // The agent's record grows over both cases, so the test waits for one command more than
    // before.
    const int before = Count(Commands("NUV"), "List Entities");
    TcNode* nuv = Node({"DEFAULT", "QORA", "NUV"});
    Click(tree_, nuv);
    // An empty child list would be no proof before the agent was asked. The test waits for the
    // command and then gives the unfit reply time to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(Commands("NUV"), "List Entities") == before + 1; }, kWaitMs));
    Settle();
    EXPECT_EQ(At(bar_, {"DEFAULT", "QORA", "NUV"})->GetChildList(), nullptr);
    EXPECT_EQ(TcTree::ChildCount(nuv), 0);
    // The bar goes on: another agent opens.
    Click(tree_, Node({"DEFAULT", "QORA", "SYBASE"}));
    Click(tree_, Node({"DEFAULT", "QORA", "SYBASE"}));  // closed again for the next case
  }
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

// The bar alone in a main window, over a session to the fake QOR whose scripted answers play
// the replies no real QOR gives.
class FakeQorHierarchy : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleBitmaps();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vzkmon_fakehier_XXXXXX";
    dir_ = mkdtemp(tmpl);
    answers_ = dir_ + "/answers";
    // The answers file exists, still empty, before the fake QOR is started with its path.
    std::ofstream(answers_) << "";
    ASSERT_TRUE(qor_.Start(testkit::TestProgram("fake_qor"), {"--name", "QORF", "--answers", answers_}));
    session_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    ASSERT_EQ(TSESS_Login(session_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0);
    // window_ is the parent, so Qt deletes the bar along with it.
    bar_ = new CTarnHierarchyBar(&window_);
    ASSERT_TRUE(bar_->Create(&window_, kTarnHierarchyBarId, 0x4100, 903, dir_ + "/none.cfg"));
    window_.addDockWidget(Qt::LeftDockWidgetArea, bar_);
    window_.resize(600, 500);
    window_.show();
    // Until the window is exposed the rows have no dependable place for Click() to aim at.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    qorObject_.SetName("QORF");
    qorObject_.SetDomainName("NOWHERE");  // a domain none of the listings has
  }
  void TearDown() override {
    // The bar outlives this function, while the session is freed below and qorObject_, declared
    // after window_, is destroyed before it. The bar must let go of both first.
    bar_->SetContext(nullptr, 0, 0, nullptr, nullptr, nullptr);
    TSESS_Logoff(session_, 2000);
    TSESS_Free(session_);
    // With an error code the removal does not throw, so a leftover file cannot fail a test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Replaces the whole script. The temporary stream closes at the end of the statement, so the
  // text is on disk before the next command goes out.
  void Answer(const std::string& lines) { std::ofstream(answers_) << lines; }
  // True once the domains are listed. Bar and tree can be checked right after it, without waiting.
  bool SetContext() { return bar_->SetContext(session_, 1000, 2000, &qorObject_, nullptr, nullptr); }
  static std::string Domains(const std::vector<Col>& cols, const std::vector<std::vector<admin_test::Cell>>& rows) {
    return Hex(Listing(cols, {Block{1, cols, rows}}));
  }
  // The command texts the fake QOR received.
  std::vector<std::string> Sent() {
    // Each received line carries the command as hex behind "data=", which is 5 characters long.
    // The closing NUL is dropped so that the texts compare equal to plain strings.
    std::vector<std::string> out;
    for (const std::string& line : qor_.Received(TMSG_TYPE_COMMAND)) {
      std::string t = admin_test::Unhex(line.substr(line.find("data=") + 5));
      if (!t.empty() && t.back() == '\0') t.pop_back();
      out.push_back(t);
    }
    return out;
  }

  std::string dir_, answers_;
  testkit::FakeQorProcess qor_;
  HTSESS session_ = nullptr;
  QMainWindow window_;
  CTarnHierarchyBar* bar_ = nullptr;
  CTarnCQOR qorObject_;
  testkit::UiRecorder ui_;
};

const std::vector<Col> kDomainCols = {{"DomainName", 11, 32, 0}};

TEST_F(FakeQorHierarchy, ARepliesThatDoNotFitBuildNoNodesAndTheBarStaysUsable) {
  const std::vector<Col> other = {{"Domain", 11, 32, 0}};
  const std::vector<Col> twice = {{"DomainName", 11, 32, 0}, {"DomainName", 11, 32, 32}};
  const std::vector<Col> number = {{"DomainName", 3, 4, 0}};
  // Two sound rows to begin with; the 20 hex digits taken off below leave the last one 10 bytes
  // short.
  std::string cut = Domains(kDomainCols, {{"SALES"}, {"OPS"}});
  cut.resize(cut.size() - 20);
  const struct {
    const char* name;
    std::string answer;
  } cases[] = {
      {"another column", "LIST DOMAINS 310 " + Domains(other, {{"SALES"}}) + "\n"},
      {"the column twice", "LIST DOMAINS 310 " + Domains(twice, {{"SALES", "OPS"}}) + "\n"},
      {"a number", "LIST DOMAINS 310 " + Domains(number, {{7}}) + "\n"},
      {"rows short of their length", "LIST DOMAINS 310 " + cut + "\n"},
      {"a status", "LIST DOMAINS 120 -\n"},
  };
  // Each case ends with a good reply, so from the second case on the bad one meets a filled tree
  // and has to empty it as well as build nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.answer);
    EXPECT_FALSE(SetContext());
    EXPECT_EQ(bar_->Domains(), nullptr);
    EXPECT_EQ(bar_->Tree()->NodeCount(), 0);
    // A good reply afterwards fills the tree.
    Answer("LIST DOMAINS 310 " + Domains(kDomainCols, {{"SALES"}, {"OPS"}}) + "\n");
    EXPECT_TRUE(SetContext());
    // The reply has SALES first; the bar sorts.
    EXPECT_EQ(Names(bar_->Domains()), (std::vector<std::string>{"OPS", "SALES"}));
    EXPECT_EQ(bar_->Tree()->NodeCount(), 2);
  }
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(FakeQorHierarchy, AnUnlistedDomainLeavesAllClosedAndABadNameGoesIntoNoCommand) {
  Answer("LIST DOMAINS 310 " + Domains(kDomainCols, {{"OPS"}, {"A;B"}, {"LAB"}}) + "\n");
  ASSERT_TRUE(SetContext());
  EXPECT_EQ(Names(bar_->Domains()), (std::vector<std::string>{"A;B", "LAB", "OPS"}));
  // The connected QOR says its domain is NOWHERE, so there is no domain for the bar to open or
  // mark.
  for (CTarnCTreeItem* d : *bar_->Domains()) EXPECT_FALSE(bar_->Tree()->IsOpen(d->GetNode())) << d->GetName();
  EXPECT_EQ(bar_->Tree()->MarkedNode(), nullptr);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"List Domains"}));
  // Opening the domain of the bad name sends nothing; a good one its listing.
  Click(bar_->Tree(), bar_->Domains()->FindByName("A;B")->GetNode());
  // This listing doubles as the end mark for the click before it: once it has arrived, a command
  // for "A;B" would have shown up ahead of it.
  Click(bar_->Tree(), bar_->Domains()->FindByName("LAB")->GetNode());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Sent().size() == 2; }, kWaitMs));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"List Domains", "List QORS Domain=LAB"}));
}

TEST_F(FakeQorHierarchy, ADomainRefreshThatFailsLeavesAnEmptyTree) {
  // "#1" and "#2" tell the answers to the first and the second such command apart, so the initial
  // load succeeds and the refresh gets a status without rows.
  Answer("LIST DOMAINS#1 310 " + Domains(kDomainCols, {{"SALES"}, {"OPS"}}) + "\nLIST DOMAINS#2 120 -\n");
  ASSERT_TRUE(SetContext());
  ASSERT_EQ(Names(bar_->Domains()), (std::vector<std::string>{"OPS", "SALES"}));
  ui_.menuAnswers.push_back(kTarnHierarchyRefresh);
  Click(bar_->Tree(), bar_->Domains()->FindByName("OPS")->GetNode(), Qt::RightButton);
  ASSERT_EQ(ui_.menus.size(), 1u);
  // The old nodes are gone before the new listing is known to be good, so a failure leaves nothing
  // rather than stale domains.
  EXPECT_EQ(bar_->Domains(), nullptr);
  EXPECT_EQ(bar_->Tree()->NodeCount(), 0);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"List Domains", "List Domains"}));
}

}  // namespace
