// The QOR node against real servers on loopback that know each other from one QOR data
// file and beat to each other: the agents the server lists, who may delete a QOR or insert
// an agent, the users pages, the heartbeat lists and their reconciliation as the partner
// servers see it, and the server's version.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QApplication>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qorfiles/qordata.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzkmon/agent_svr_property_page.h"
#include "vzkmon/qor_user_user_property_page.h"
#include "vzkmon/qor_users_property_page.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

namespace fs = std::filesystem;

// In milliseconds, so 20 seconds; Node hands it to the console nodes it builds.
constexpr int32_t kWaitMs = 20000;
// Expected after the console's own failure line, so the box reads "Error deleting QOR on server"
// and then this reason on a second line. The leading newline is part of the text compared.
const std::string kReason = "\nInsufficient user capability for this command";

std::string ClientCs(int port) { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port); }

// A datagram port held and never answered: the heartbeat port of a QOR that is not running.
class SilentPort {
 public:
  // Binds the port on all interfaces and never reads from it, so datagrams sent there get no
  // reply. The constructor does not report failure itself; the caller must check bound().
  // SOCK_CLOEXEC keeps the descriptor out of programs executed later, which could otherwise hold
  // the port beyond this object's life.
  explicit SilentPort(int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // False when another socket already holds the port, and also when socket() failed, since bind
    // then gets -1.
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~SilentPort() { close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// One server of the test: its tree on fixed ports (client p, enumeration and heartbeat p + 1).
struct Server {
  // Only prepares the configuration; SetUp starts the process later. The port is chosen first
  // because both listener strings are built from it. A port of 0 means none was found, which SetUp
  // checks before anything is started.
  Server(const std::string& name, int32_t id, const std::string& qorData) : tree(name, id) {
    port = testkit::FreePortTriple();
    tree.String("QOR_INFO", "DomainName", "DEFAULT");
    tree.String("QOR_INFO", "QorDataPath", qorData);
    tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
    // The datagram listener takes the port after the stream one and names CONN01 in its last
    // field, so renaming that listener means changing it here too.
    tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
  }
  std::string cs() const { return ClientCs(port); }
  // Reads the file again on each call, so a polling caller sees what the server has written since.
  std::string monitorFile() const { return testkit::ReadFile(tree.root() + "/cfg/qormonitor.txt"); }

  // Members are destroyed in reverse order: the admin session goes before the server it is logged
  // in to, and the server before the tree it was built from.
  int port = 0;
  testkit::InstallTree tree;
  std::unique_ptr<testkit::QorServer> server;
  testkit::Session admin;
};

// The partner row of name in a LISTBEATQORS or LISTMONITORQORS answer: Serial#, QorName,
// DomainName, Connect, BeatRate, Overdue, Expiration, Status, StatusDesc, Duration.
std::vector<std::string> PartnerRow(testkit::Session& s, const char* list, const std::string& name) {
  // Sends the command anew on each call, which lets the tests poll with it. Rows of fewer than 10
  // columns are passed over, so a non-empty result can be indexed from 0 to 9.
  for (const auto& row : testkit::Rows(s.Command(list)))
    if (row.size() >= 10 && row[1] == name) return row;
  // Empty stands for "not listed", and equally for an answer without rows; a caller must test for
  // it before indexing.
  return {};
}

// Builds a fresh group of QORs for each test: QORA, QORB and QORC run and share one data file,
// while QORD (id 14) is only defined there. The console nodes under test mostly talk to QORA, as
// its administrator ADMIN or as one of two users with fewer rights, and the tests then ask the
// servers or read their files to see what really changed.
class QorServers : public ::testing::Test {
 protected:
  // The order matters: ports first, then the data file that quotes them, then the agents, then the
  // servers that read both, and last the users, who need a running server. A failed ASSERT here
  // skips the test body, but TearDown still runs.
  void SetUp() override {
    char tmpl[] = "/tmp/qor_servers_XXXXXX";
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    dir_ = mkdtemp(tmpl);
    qorData_ = dir_ + "/qordata.txt";
    a_ = std::make_unique<Server>("QORA", 11, qorData_);
    b_ = std::make_unique<Server>("QORB", 12, qorData_);
    c_ = std::make_unique<Server>("QORC", 13, qorData_);
    dPort_ = testkit::FreePortTriple();
    ASSERT_TRUE(a_->port && b_->port && c_->port && dPort_);
    // QORD is known and never runs: nothing answers at its ports.
    dHeld_ = std::make_unique<SilentPort>(dPort_ + 1);
    // Both datagram ports after QORD's stream port are held, so no other program can take them and
    // answer in its place. The stream port itself gets no listener.
    dHeld2_ = std::make_unique<SilentPort>(dPort_ + 2);
    ASSERT_TRUE(dHeld_->bound() && dHeld2_->bound());
    // The file is complete and the object destroyed before the first server starts; each tree
    // already points to this path through QorDataPath.
    TQORDATA* d = TQORDATA_create(qorData_.c_str());
    ASSERT_NE(d, nullptr);
    // The ids must match those given to the Server objects above. The tests repeat them as node
    // serials ("11", "13") and in the SUBSCRIBE commands.
    for (const auto& [id, name, cs] : std::vector<std::tuple<long, std::string, std::string>>{
             {11, "QORA", a_->cs()}, {12, "QORB", b_->cs()}, {13, "QORC", c_->cs()}, {14, "QORD", ClientCs(dPort_)}}) {
      TQORINFO* i = TQORINFO_create(id, name.c_str(), "DEFAULT", cs.c_str());
      EXPECT_EQ(TQORDATA_putQorInfo(d, i), 0);
      TQORINFO_destroy(i);
    }
    TQORDATA_destroy(d);
    // The test agent stands in for each type under QORA.
    const std::string agent = testkit::TestProgram("test_agent");
    // The type in the last argument decides the node class the console builds: OS gives
    // CTarnCAgentOS, ALERTER CTarnCAgentAlerter and PRIMARY CTarnCAgentPrimary. The definitions
    // are written before the server starts and no test starts the agents.
    a_->tree.DefineAgent("NUV", agent, 0, "OS");
    a_->tree.DefineAgent("ALERTER", agent, 0, "ALERTER");
    a_->tree.DefineAgent("SYB", agent, 0, "PRIMARY");
    for (Server* s : {a_.get(), b_.get(), c_.get()}) {
      s->server = std::make_unique<testkit::QorServer>(s->tree);
      ASSERT_TRUE(s->server->Start()) << s->tree.Log("QOR");
      ASSERT_TRUE(s->admin.Login(*s->server, "ADMIN", testkit::kAdminPassword)) << s->tree.Log("QOR");
    }
    // These users exist on QORA only, carol with the config right and bob with the user right.
    // Neither has the admin right, so together they show that config alone is not enough either.
    ASSERT_TRUE(testkit::CreateUser(a_->admin, "carol", "Carol-Pw12", "config"));
    ASSERT_TRUE(testkit::CreateUser(a_->admin, "bob", "Bob-Pw1234", "user"));
    ASSERT_TRUE(carol_.Login(*a_->server, "carol", "Carol-Pw12"));
    ASSERT_TRUE(bob_.Login(*a_->server, "bob", "Bob-Pw1234"));
    host_.show();
  }
  void TearDown() override {
    // The servers go before the directory that holds their common data file.
    a_.reset();
    b_.reset();
    c_.reset();
    // With an error code remove_all does not throw, so a leftover file cannot turn the end of a
    // test into a failure.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A node of QOR name over session s, under the test's tree.
  CTarnCAQor* Node(testkit::Session& s, const std::string& name, const std::string& serial, const std::string& cs) {
    // The node only borrows the session, while the host's root list takes the node over. The
    // returned pointer is therefore good until the node leaves that list, as it does after a
    // successful delete.
    auto q = std::make_unique<CTarnCAQor>(name, kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, s.get(), 0, kWaitMs,
                                          host_.tree, nullptr, 0, serial, cs, "DEFAULT", "", -1);
    // Taken before the move, after which q is null.
    CTarnCAQor* raw = q.get();
    host_.roots.AddItem(std::move(q), 1, 0);
    return raw;
  }
  CTarnCAQor* NodeA(testkit::Session& s) { return Node(s, "QORA", "11", a_->cs()); }
  // Asks the server over the administrator's session, so the result does not depend on what a
  // console node shows. Sorting makes the comparison independent of the order of the answer.
  std::vector<std::string> AgentNames() {
    std::vector<std::string> names;
    for (const auto& row : testkit::Rows(a_->admin.Command("List Agents"))) names.push_back(row.empty() ? "" : row[0]);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& b : ui_.boxes) out.push_back(b.text);
    return out;
  }

  std::string dir_, qorData_;
  std::unique_ptr<Server> a_, b_, c_;
  int dPort_ = 0;
  std::unique_ptr<SilentPort> dHeld_, dHeld2_;
  testkit::Session carol_, bob_;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
};

// Expanding the node has to turn the agents the server lists into nodes of the matching class, and
// an insert through the sheet has to reach both the tree and the server.
TEST_F(QorServers, TheAgentsAreTypedNodesAndAnAdministratorInsertsOne) {
  CTarnCAQor* qor = NodeA(a_->admin);
  ASSERT_EQ(qor->Expand(qor->GetName(), qor->GetNode()), 1) << a_->tree.Log("QOR");
  ASSERT_NE(qor->GetChildList(), nullptr);
  std::vector<std::string> names;
  for (CTarnCTreeItem* i : *qor->GetChildList()) names.push_back(i->GetName());
  // Compared without sorting: the agents were defined as NUV, ALERTER, SYB, so the child list must
  // put them in alphabetical order itself.
  EXPECT_EQ(names, (std::vector<std::string>{"ALERTER", "NUV", "SYB"}));
  EXPECT_NE(dynamic_cast<CTarnCAgentOS*>(qor->GetChildList()->FindByName("NUV")), nullptr);
  EXPECT_NE(dynamic_cast<CTarnCAgentAlerter*>(qor->GetChildList()->FindByName("ALERTER")), nullptr);
  auto* syb = dynamic_cast<CTarnCAgentPrimary*>(qor->GetChildList()->FindByName("SYB"));
  ASSERT_NE(syb, nullptr);
  EXPECT_EQ(syb->GetStatus(), "Stopped");
  EXPECT_EQ(syb->GetQorName(), "QORA");
  EXPECT_NE(syb->GetNode(), nullptr);

  // The logged-in QOR's menu: no Delete, and Server Monitoring for its NUV.
  ui_.menus.clear();
  // The recorder keeps the menu's items instead of a user seeing them; clearing it first makes
  // index 0 this menu.
  ASSERT_EQ(qor->ShowContextMenu(qor->GetNode(), nullptr, &host_, "QORA"), 1);
  ASSERT_EQ(ui_.menus.size(), 1u);
  bool monitoring = false;
  // Delete passes when it is missing or disabled, but Server Monitoring has to be found, so its
  // presence is gathered over the whole loop.
  for (const auto& item : ui_.menus[0].items) {
    if (item.id == kTarnCmdDelete) {
      EXPECT_FALSE(item.enabled);
    }
    monitoring |= item.id == kTarnCmdServerMonitoring;
  }
  EXPECT_TRUE(monitoring);

  {
    // The steps are queued before the command because the sheet is modal: OnCommand returns only
    // once the sheet has closed. Finished then shows that no queued step was left over.
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
          EXPECT_EQ(page->ItemText(kIdcAgentConnect), kTarnAgentDefaultConnect);
          EXPECT_EQ(page->ItemText(kIdcAgentName), "");
        })
        .Type(kIdcAgentName, "newrep")
        .Choose(kIdcAgentType, "REPOSITORY")
        .Type(kIdcAgentPgmFile, testkit::TestProgram("test_agent"))
        .Type(kIdcAgentCfgFile, "newrep.cfg")
        .Type(kIdcAgentTerminate, "10")
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(qor->OnCommand(kTarnCmdInsertAgent), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // Typed as "newrep" but found as "NEWREP", both here and in the server's list, so lookups must
  // use upper case. The class follows from the REPOSITORY type chosen in the sheet.
  auto* made = dynamic_cast<CTarnCAgentRepository*>(qor->GetChildList()->FindByName("NEWREP"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetParentItem(), qor);
  EXPECT_NE(made->GetNode(), nullptr);
  EXPECT_EQ(AgentNames(), (std::vector<std::string>{"ALERTER", "NEWREP", "NUV", "SYB"}));
  // The message after << is evaluated only when the check fails, and then there is a first box to
  // index.
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

// Runs the same two commands as carol and as bob and requires that neither the files nor the trees
// change, then repeats the delete as the administrator, where it must succeed.
TEST_F(QorServers, OnlyAnAdministratorDeletesAQorOrInsertsAnAgent) {
  // Whole-file copies: comparing them afterwards also catches a change to an entry the test does
  // not name.
  const std::string before = testkit::ReadFile(qorData_);
  ASSERT_NE(before.find("QORC"), std::string::npos) << before;
  const std::string database = testkit::ReadFile(a_->tree.cfgPath());
  for (testkit::Session* s : {&carol_, &bob_}) {
    ui_.boxes.clear();
    // The node stands for QORC, but its session is one to QORA. It is QORA that judges the user's
    // right and would take the definition out of the shared file.
    CTarnCAQor* c = Node(*s, "QORC", "13", c_->cs());
    {
      testkit::DialogDriver driver(ui_);
      driver.Box("OK to delete QORC?", vzk::ui::kIdYes);
      driver.Box("Error deleting QOR on server" + kReason, vzk::ui::kIdOk);
      // 1 means the command was handled, not that it succeeded: the server has refused the delete
      // and the result is still 1.
      EXPECT_EQ(c->OnCommand(kTarnCmdDelete), 1);
      EXPECT_TRUE(driver.Finished());
    }
    EXPECT_TRUE(host_.roots.Contains(c));
    CTarnCAQor* a = NodeA(*s);
    // Expanding first gives the node its child list, which is looked through after the refused
    // insert.
    ASSERT_EQ(a->Expand(a->GetName(), a->GetNode()), 1);
    {
      testkit::DialogDriver driver(ui_);
      driver.Sheet("Agent Properties")
          .Type(kIdcAgentName, "notmine")
          .Choose(kIdcAgentType, "OS")
          .Type(kIdcAgentPgmFile, testkit::TestProgram("test_agent"))
          .Type(kIdcAgentCfgFile, "x.cfg")
          .Type(kIdcAgentTerminate, "10")
          .PressSheet(vzk::ui::kIdOk)
          // Refused: the sheet stays with what was typed.
          .PressSheet(vzk::ui::kIdCancel);
      driver.Box("Error creating Agent on server" + kReason, vzk::ui::kIdOk);
      EXPECT_EQ(a->OnCommand(kTarnCmdInsertAgent), 1);
      EXPECT_TRUE(driver.Finished());
    }
    EXPECT_EQ(a->GetChildList()->FindByName("NOTMINE"), nullptr);
  }
  EXPECT_EQ(testkit::ReadFile(qorData_), before);
  EXPECT_EQ(AgentNames(), (std::vector<std::string>{"ALERTER", "NUV", "SYB"}));
  EXPECT_EQ(testkit::ReadFile(a_->tree.cfgPath()), database);

  // The administrator may: the definition leaves the QOR data file, the node its tree.
  CTarnCAQor* c = Node(a_->admin, "QORC", "13", c_->cs());
  {
    testkit::DialogDriver driver(ui_);
    driver.Box("OK to delete QORC?", vzk::ui::kIdYes);
    // Just the question is scripted this time, since a permitted delete has no error box to
    // answer.
    EXPECT_EQ(c->OnCommand(kTarnCmdDelete), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // The node has left its owner, so from here c serves only as a value to look up and is not
  // dereferenced.
  EXPECT_FALSE(host_.roots.Contains(c));
  EXPECT_EQ(testkit::ReadFile(qorData_).find("QORC"), std::string::npos) << testkit::ReadFile(qorData_);
  // A new definition, then its change of domain.
  CTarnCAQor* n = Node(a_->admin, "qorn", "15", ClientCs(12203));
  // Replaces the DEFAULT that Node sets, so the definition is created with an empty domain name.
  n->SetDomainName("");
  ASSERT_EQ(n->CreateOnServer(), 1) << Texts().back();
  EXPECT_NE(testkit::ReadFile(qorData_).find("QORN"), std::string::npos);
  n->SetDomainName("sales");
  ASSERT_EQ(n->AlterOnServer(), 1) << Texts().back();
  // The domain was given as "sales" and is stored in upper case, as the name "qorn" was stored as
  // "QORN".
  EXPECT_NE(testkit::ReadFile(qorData_).find("SALES"), std::string::npos) << testkit::ReadFile(qorData_);
}

// One command leads to two different sheets, and the rights of the node's session decide which:
// the list of users for an administrator, the own properties for carol and bob.
TEST_F(QorServers, SecurityOpensTheUsersPageForAnAdministratorAndTheOwnPageOtherwise) {
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Server Users").Do([](vzk::ui::PropertySheet& s) {
      EXPECT_NE(dynamic_cast<CTarnQorUsersPropertyPage*>(s.ActivePage()), nullptr);
    }).End(vzk::ui::kIdCancel);
    EXPECT_EQ(NodeA(a_->admin)->OnCommand(kTarnCmdSecurity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  for (testkit::Session* s : {&carol_, &bob_}) {
    testkit::DialogDriver driver(ui_);
    const std::string name = s == &bob_ ? "BOB" : "CAROL";
    driver.Sheet("User Properties").Do([&](vzk::ui::PropertySheet& sheet) {
      auto* page = dynamic_cast<CTarnQorUserUserPropertyPage*>(sheet.ActivePage());
      // ASSERT_NE leaves only this lambda. The sheet's script still goes on to End, so the modal
      // sheet closes.
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->ItemText(kIdcUserPageName), name);
    }).End(vzk::ui::kIdCancel);
    EXPECT_EQ(NodeA(*s)->OnCommand(kTarnCmdSecurity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

// Sets up heartbeats by command, loads them into a node, edits the node's lists and synchronizes.
// The outcome is then checked at the receiving servers, not just in the node.
TEST_F(QorServers, TheHeartbeatListsAndTheirReconciliationAsThePartnersSeeIt) {
  // QORA beats to QORB and QORD; QORC beats to QORA.
  for (const std::string& sub : {"SUBSCRIBE 12 QORB DEFAULT " + b_->cs() + " 1 2 3600",
                                 "SUBSCRIBE 14 QORD DEFAULT " + ClientCs(dPort_) + " 1 2 3600"}) {
    const testkit::Reply r = a_->admin.Command(sub);
    ASSERT_EQ(r.rc, 0) << sub << " " << r.text;
  }
  ASSERT_EQ(c_->admin.Command("SUBSCRIBE 11 QORA DEFAULT " + a_->cs() + " 2 4 600").rc, 0);
  // A partner lists QORA some time after SUBSCRIBE has returned, so its list is polled.
  // LISTMONITORQORS names those who beat to the server asked, LISTBEATQORS those it beats to.
  ASSERT_TRUE(testkit::Eventually([&] { return !PartnerRow(b_->admin, "LISTMONITORQORS", "QORA").empty(); }))
      << b_->tree.Log("QOR");
  ASSERT_TRUE(testkit::Eventually([&] { return !PartnerRow(a_->admin, "LISTMONITORQORS", "QORC").empty(); }))
      << a_->tree.Log("QOR");

  CTarnCAQor* qor = NodeA(a_->admin);
  // Each list waits 2 s for its answer, as the console does: a loaded machine may need
  // another try.
  ASSERT_TRUE(testkit::Eventually([&] { return qor->LoadBeatServers() == 1 && qor->GetBeatServerCount() == 2; }));
  ASSERT_TRUE(testkit::Eventually([&] { return qor->LoadMonitorServers() == 1 && qor->GetMonitoredServerCount() == 1; }));
  std::vector<std::string> beat;
  for (int i = 0; i < qor->GetBeatServerCount(); ++i) beat.push_back(qor->GetBeatServer(i)->name);
  std::sort(beat.begin(), beat.end());
  EXPECT_EQ(beat, (std::vector<std::string>{"QORB", "QORD"}));
  QorMonitorEntry* b = nullptr;
  ASSERT_EQ(qor->FindBeatServer("QORB", &b), 1);
  // Comparing the four values as one vector makes a failure print them together.
  EXPECT_EQ(std::vector<int32_t>({b->serial, b->beatRate, b->overdue, b->expiration}),
            std::vector<int32_t>({12, 1, 2, 3600}));
  EXPECT_EQ(b->connect, b_->cs());
  EXPECT_EQ(qor->GetMonitoredServer(0)->name, "QORC");
  EXPECT_EQ(qor->GetMonitoredServer(0)->beatRate, 2);
  // The candidates: every QOR of the data file but QORA.
  ASSERT_TRUE(testkit::Eventually([&] { return qor->LoadListedServers() == 3; }));
  std::vector<std::string> listed;
  for (int i = 0; i < qor->GetListedServerCount(); ++i) listed.push_back(qor->GetListedServer(i)->name);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"QORB", "QORC", "QORD"}));
  EXPECT_EQ(qor->FindListedServer("QORC")->serial, 13);

  // Wanted: QORD as it is, QORC new, QORB no more.
  const std::string subscribedD = "SUBSCRIBE to QOR 14";
  const auto count = [&](const std::string& text) {
    const std::string log = a_->tree.Log("QOR");
    size_t n = 0;
    // Reads the log anew on each call and resumes one character after the last hit until the text
    // no longer occurs.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  const size_t dBefore = count(subscribedD);
  // Proves that the text does occur in the log; otherwise the later "still the same count" would
  // hold for a misspelled text as well.
  ASSERT_GT(dBefore, 0u) << a_->tree.Log("QOR");
  // A copy, because the list of candidates keeps its own entry while AddBeatServer takes ownership
  // of this one.
  auto c = std::make_unique<QorMonitorEntry>(*qor->FindListedServer("QORC"));
  c->beatRate = 1;
  c->overdue = 3;
  c->expiration = 120;
  // Removing and adding change only the node's wanted list; the servers hear of it through
  // SyncSubscriptions, which brings the real subscriptions into line.
  ASSERT_EQ(qor->RemoveBeatServer("QORB"), 1);
  ASSERT_GE(qor->AddBeatServer(std::move(c)), 0);
  qor->SyncSubscriptions();
  ASSERT_TRUE(testkit::Eventually([&] { return PartnerRow(b_->admin, "LISTMONITORQORS", "QORA").empty(); }))
      << b_->tree.Log("QOR");
  ASSERT_TRUE(testkit::Eventually([&] { return !PartnerRow(c_->admin, "LISTMONITORQORS", "QORA").empty(); }))
      << c_->tree.Log("QOR") << a_->tree.Log("QOR");
  const std::vector<std::string> atC = PartnerRow(c_->admin, "LISTMONITORQORS", "QORA");
  // Columns 4 to 6 are BeatRate, Overdue and Expiration: QORC must hold the edited values 1, 3 and
  // 120, not those the candidate came with.
  EXPECT_EQ(std::vector<std::string>(atC.begin() + 4, atC.begin() + 7), (std::vector<std::string>{"1", "3", "120"}));
  // The quotes make the search match the whole name, not a longer one containing it. The file is
  // polled separately because it may change later than the answer to the list command.
  EXPECT_TRUE(testkit::Eventually([&] { return b_->monitorFile().find("\"QORA\"") == std::string::npos; }))
      << b_->monitorFile();
  EXPECT_TRUE(testkit::Eventually([&] { return c_->monitorFile().find("\"QORA\"") != std::string::npos; }))
      << c_->monitorFile();
  EXPECT_TRUE(PartnerRow(a_->admin, "LISTBEATQORS", "QORB").empty());
  EXPECT_EQ(count(subscribedD), dBefore) << "QORD was subscribed again";

  // A unit of minutes: 5 minutes go out as 300 seconds; the overdue threshold and the
  // expiration keep their sum and still count.
  QorMonitorEntry* d = nullptr;
  ASSERT_EQ(qor->FindBeatServer("QORD", &d), 1);
  d->beatRate = 5;
  d->beatRateUnit = 2;
  // Overdue 2 and expiration 3600 become 3600 and 2. Both pairs add up to 3602, so a comparison by
  // sum alone would miss this change.
  d->overdue = 3600;
  d->expiration = 2;
  qor->SyncSubscriptions();
  EXPECT_TRUE(testkit::Eventually([&] {
    const std::vector<std::string> row = PartnerRow(a_->admin, "LISTBEATQORS", "QORD");
    // The size test comes first because PartnerRow returns an empty row when QORD is not listed.
    // With unit 2 the rate is in minutes: 5 * 60 = 300.
    return row.size() >= 7 && row[4] == "300" && row[5] == "3600" && row[6] == "2";
  })) << a_->tree.Log("QOR");
}

// Takes the server's raw answer as the reference and requires the node to report the same four
// numbers, in both of the ways it offers.
TEST_F(QorServers, TheVersionIsTheServersAnswerAndUnknownWithoutOne) {
  const testkit::Reply own = a_->admin.Command("GETQORVERSION");
  ASSERT_EQ(own.type, TMSG_TYPE_VERSION361);
  // Four 32-bit numbers. The size is asserted before the copy below, which reads exactly 16 bytes.
  ASSERT_EQ(own.data.size(), 16u);
  int32_t expected[4] = {};
  std::memcpy(expected, own.data.data(), 16);
  int32_t v[4] = {};
  CTarnCAQor* a = NodeA(a_->admin);
  EXPECT_TRUE(testkit::Eventually([&] { return a->GetQorVersion(v) == 1; }));
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), std::vector<int32_t>(expected, expected + 4));
  // Keeps the test from passing on a version of all zeros, which is what an unknown one looks
  // like. The fourth number is left out of the sum.
  EXPECT_GT(v[0] + v[1] + v[2], 0);
  // QORD never runs: no answer, the version stays unknown.
  int32_t none[4] = {};
  // The session is a good one to QORA; only the QOR the node names is not running. The call
  // returns 0 and leaves the caller's zeros in place.
  EXPECT_EQ(Node(a_->admin, "QORD", "14", ClientCs(dPort_))->GetQorVersion(none), 0);
  EXPECT_EQ(std::vector<int32_t>(none, none + 4), std::vector<int32_t>({0, 0, 0, 0}));
  // The module versions: the QOR first, then its agents.
  std::vector<QorModuleVersion> modules;
  // An empty list is retried like a failed call, so that the first entry exists when it is read
  // below.
  ASSERT_TRUE(testkit::Eventually([&] { return a->GetModuleVersions(&modules) == 1 && !modules.empty(); }));
  EXPECT_EQ(modules[0].moduleName, "QORA");
  EXPECT_EQ(std::vector<int32_t>({modules[0].major, modules[0].minor, modules[0].revision, modules[0].build}),
            std::vector<int32_t>(expected, expected + 4));
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

}  // namespace
