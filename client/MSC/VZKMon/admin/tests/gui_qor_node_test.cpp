// The QOR node against the fake QOR: the definition and heartbeat texts exactly as the QOR
// receives them, the failure texts, values of server lists refused before anything is sent,
// and listings that no real QOR gives (a column missing, rows that do not fit, agents of
// other types).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "test_tree_items.h"
#include <QTest>

#include "testkit/dialog_driver.h"
#include "testkit/eventually.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tsl/bytes.h"
#include "vzk/ui/ids.h"
#include "vzkmon/heartbeat_list.h"
#include "vzkmon/qor_monitor_page.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using admin_test::Block;
using admin_test::Cell;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;
using admin_test::Unhex;

// The wait in milliseconds for the login and for the nodes. Cases in which no usable answer comes
// pass a shorter one where waiting it out would slow the test.
constexpr int32_t kWaitMs = 10000;
constexpr const char* kClient = "SOCKET,STREAM,CLIENT,10.1.2.3,12203";

// Each entry is name, type, length and offset in the row. Type 11 is a text and type 3 a four-byte
// number. Every offset is the sum of the lengths before it: 32 + 16 = 48 for PGMFile, 48 + 128 =
// 176 for CFGFile. A change to one length moves all the entries after it.
const std::vector<Col> kAgentCols = {{"AgentName", 11, 32, 0},  {"Type", 11, 16, 32},     {"PGMFile", 11, 128, 48},
                                     {"CFGFile", 11, 128, 176}, {"Connect", 11, 64, 304}, {"AutoStart", 3, 4, 368},
                                     {"Status", 11, 16, 372},   {"TerminateIntervalSEC", 3, 4, 388}};
// Same layout as above. The last column starts at 180 and is 4 long, so a row is 184 bytes. The
// damaged partner listing further down counts on that number.
const std::vector<Col> kPartnerCols = {{"Serial#", 3, 4, 0},     {"QorName", 11, 32, 4},   {"DomainName", 11, 32, 36},
                                       {"Connect", 11, 64, 68},  {"BeatRate", 3, 4, 132},  {"Overdue", 3, 4, 136},
                                       {"Expiration", 3, 4, 140}, {"Status", 3, 4, 144},   {"StatusDesc", 11, 32, 148},
                                       {"Duration", 3, 4, 180}};

// Builds the data of a status message: 140 bytes, the return code at offset 4 and the text from
// offset 12. The rest stays zero and ends the text, so a text may have at most 127 characters.
std::string StatusHex(int32_t rc, const std::string& text) {
  std::vector<unsigned char> d(140, 0);
  tsl::Store32(d.data(), 4, rc);
  std::copy(text.begin(), text.end(), d.begin() + 12);
  return Hex(d);
}

// The columns of cols less those named in drop, and each row's cells to match.
std::string ListingHex(const std::vector<Col>& cols, const std::vector<std::vector<Cell>>& rows,
                       const std::vector<std::string>& drop = {}) {
  // The kept columns keep their old offsets, so dropping one from the middle leaves a gap in the
  // row instead of moving the later ones. The listing then lacks just the description of that
  // column and its values.
  std::vector<Col> kept;
  std::vector<size_t> at;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (std::find(drop.begin(), drop.end(), cols[i].name) != drop.end()) continue;
    kept.push_back(cols[i]);
    at.push_back(i);
  }
  std::vector<std::vector<Cell>> cut;
  for (const auto& r : rows) {
    std::vector<Cell> c;
    // Every row must have a cell for each entry of cols, including the dropped ones, since the
    // index refers to the full table.
    for (size_t i : at) c.push_back(r[i]);
    cut.push_back(c);
  }
  return Hex(Listing(kept, {Block{1, kept, cut}}));
}

// Only the name and the type differ between agents in these tests; the remaining columns are
// filled so that the row is complete.
std::vector<Cell> AgentRow(const char* name, const char* type) {
  return {name, type, "/opt/vzk/bin/agent", "agent.cfg", "SOCKET,STREAM,SERVER", 1, "Stopped", 10};
}
std::vector<Cell> PartnerRow(int32_t id, const char* name, int32_t beat, int32_t overdue, int32_t expiration) {
  // The port follows from the id, so each partner has its own connect string: id 12 gives 12012.
  // The expected SUBSCRIBE texts depend on this.
  const std::string connect = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(12000 + id);
  return {id, name, "OPS", connect.c_str(), beat, overdue, expiration, 1, "NORMAL", 5};
}

// The fake runs as a process of its own and takes its answers from a file that the tests rewrite
// while it runs. Each line there holds the command, the message type and the data in hex. What the
// fake received is read back to check the exact texts that were sent.
class QorNode : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, so this must be an array and not a pointer
    // to a literal.
    char tmpl[] = "/tmp/qor_node_XXXXXX";
    dir_ = mkdtemp(tmpl);
    answers_ = dir_ + "/qor.answers";
    // The file exists, though empty, before the fake is started with its path.
    std::ofstream(answers_) << "";
    // The objects are the names that the fake resolves: QORF and QORA. A node with another name
    // can be built but not reached by name, which the version test makes use of.
    ASSERT_TRUE(qor_.Start(testkit::TestProgram("fake_qor"),
                           {"--name", "QORF", "--id", "7", "--object", "QORF=7.0.0", "--object", "QORA=11.0.0",
                            "--list-qors", "long-serial", "--answers", answers_}));
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, kWaitMs), 0);
    host_.show();
  }
  void TearDown() override {
    TSESS_Free(s_);
    std::error_code ec;
    // The error code form is used so that a directory that cannot be removed does not throw out of
    // the teardown.
    std::filesystem::remove_all(dir_, ec);
  }
  // Builds a node and hands it to the tree's root list, which owns it from then on. The returned
  // pointer is good for the rest of the test. Without a session argument the node uses the one
  // logged in by SetUp.
  CTarnCAQor* Node(const std::string& name, const std::string& domain = "", const std::string& connect = kClient,
                   HTSESS session = nullptr, int32_t timeoutMs = kWaitMs) {
    auto q = std::make_unique<CTarnCAQor>(name, kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId,
                                          session != nullptr ? session : s_, 0, timeoutMs, host_.tree, nullptr, 0, "7",
                                          connect, domain, "", -1);
    CTarnCAQor* raw = q.get();
    host_.roots.AddItem(std::move(q), 1, 0);
    return raw;
  }
  // Replaces the whole file, so each call must give every answer that the following commands need.
  // The stream is a temporary and is closed at the end of the statement, which puts the text on
  // disk before the next command is sent.
  void Answer(const std::string& lines) { std::ofstream(answers_) << lines; }
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const std::string& l : qor_.Received(TMSG_TYPE_COMMAND)) {
      // The data is logged in hex after "data=", which is five characters long. The command ends
      // at the first zero byte, and whatever follows it is cut off.
      const std::string t = Unhex(l.substr(l.find("data=") + 5));
      out.push_back(t.substr(0, t.find('\0')));
    }
    return out;
  }
  // The commands received since the count of before.
  std::vector<std::string> CommandsAfter(size_t before) const {
    const std::vector<std::string> all = Commands();
    // The start is limited to the number of commands there are, so a count that is too large gives
    // an empty list and not a range that begins past the end.
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(before, all.size())), all.end());
  }
  // Resolves count as well, so an unchanged number means that nothing at all went out, not even
  // the question for the server's address.
  size_t Sent() const { return qor_.Received(TMSG_TYPE_COMMAND).size() + qor_.Received(TMSG_TYPE_RESOLVE).size(); }
  // Gives a readable text when there is no such box, so that a comparison fails with a message
  // instead of reading past the vector.
  std::string Box(size_t i = 0) const { return i < ui_.boxes.size() ? ui_.boxes[i].text : "(no box)"; }

  std::string dir_, answers_;
  testkit::FakeQorProcess qor_;
  HTSESS s_ = nullptr;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
};

TEST_F(QorNode, DefinitionTextsAreSentToTheQorLoggedInToAsBuilt) {
  // The names and the domain are given in small letters to show that the node turns them into
  // capitals, while the connect string goes out unchanged. Without a domain the command has no
  // domain part at all.
  CTarnCAQor* plain = Node("qorn");
  EXPECT_EQ(plain->GetName(), "QORN");
  ASSERT_EQ(plain->CreateOnServer(), 1) << Box();
  ASSERT_EQ(plain->AlterOnServer(), 1) << Box();
  CTarnCAQor* sales = Node("qors", "sales");
  EXPECT_EQ(sales->GetDomainName(), "SALES");
  ASSERT_EQ(sales->CreateOnServer(), 1) << Box();
  ASSERT_EQ(sales->AlterOnServer(), 1) << Box();
  ASSERT_EQ(sales->DeleteOnServer(), 1) << Box();
  // The name, the connect string, the domain and the id come from the arguments. The node is QORS
  // in SALES, yet the command names QORI and, because the domain argument is empty, carries no
  // domain.
  ASSERT_EQ(sales->CreateOnServerWithId("QORI", kClient, "", "44"), 1);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"create qor QORN connect=SOCKET,STREAM,CLIENT,10.1.2.3,12203",
                                                  "alter qor QORN connect=SOCKET,STREAM,CLIENT,10.1.2.3,12203",
                                                  "create qor QORS connect=" + std::string(kClient) + " domain=SALES",
                                                  "alter qor QORS connect=" + std::string(kClient) + " domain=SALES",
                                                  "delete qor QORS",
                                                  "create qor QORI connect=" + std::string(kClient) + " QORID=44"}));
  // They go to the QOR logged in to, without a resolve first.
  EXPECT_TRUE(qor_.Received(TMSG_TYPE_RESOLVE).empty());
  // The address 0.0.0 is the one used for the server of the session, which is why no resolve is
  // needed.
  for (const std::string& l : qor_.Received(TMSG_TYPE_COMMAND)) EXPECT_NE(l.find("to=0.0.0"), std::string::npos) << l;
  EXPECT_TRUE(ui_.boxes.empty()) << Box();
}

TEST_F(QorNode, EachFailureOfADefinitionCommandShowsItsText) {
  // A session that was never logged in makes the sending itself fail, which leads to other texts
  // than a refusal by the server.
  HTSESS loggedOut = TSESS_Allocate();
  struct Case {
    const char* what;
    std::function<int()> run;
    std::string text;
    bool sends;
  };
  // Each case builds its own node, so a spoiled value does not carry over. In the case over 255
  // characters the command comes to 24 + 21 + 240 + 2 = 287: the command up to "connect=", the
  // first three tokens, the host and the port with its comma.
  const std::vector<Case> cases = {
      {"create refused", [&] { return Node("QORX")->CreateOnServer(); },
       "Error creating QOR on server\nError: Qor QORX PREVIOUSLY created!", true},
      {"alter refused", [&] { return Node("QORX")->AlterOnServer(); }, "Error altering QOR on server\nQor QORX not found",
       true},
      {"delete refused", [&] { return Node("QORX")->DeleteOnServer(); },
       "Error deleting QOR on server\nQor QORX not found.", true},
      {"create not sent", [&] { return Node("QORX", "", kClient, loggedOut)->CreateOnServer(); },
       "Error sending 'Create QOR' message to server", false},
      {"alter not sent", [&] { return Node("QORX", "", kClient, loggedOut)->AlterOnServer(); },
       "Error sending 'Alter QOR' message to server", false},
      {"delete not sent", [&] { return Node("QORX", "", kClient, loggedOut)->DeleteOnServer(); },
       "Error sending 'Delete QOR' message to server", false},
      {"no name", [&] {
         CTarnCAQor* q = Node("QORX");
         q->SetName("", 1);
         return q->CreateOnServer();
       }, "Server name must be specified", false},
      {"a blank in the name", [&] { return Node("QOR X")->CreateOnServer(); },
       "The server name is not valid: it may not hold a blank, ';', '=' or a brace.", false},
      {"a second command in the domain", [&] { return Node("QORX", "OPS;delete")->AlterOnServer(); },
       "The domain is not valid: it may not hold a blank, ';', '=' or a brace.", false},
      {"a brace in the connect string", [&] { return Node("QORX", "", "SOCKET,STREAM,CLIENT,{h},1")->CreateOnServer(); },
       "The connect string is not valid: it may not hold a blank, ';', '=' or a brace.", false},
      {"a line end in the name", [&] { return Node("QORX\nshutdown")->DeleteOnServer(); },
       "The server name is not valid: it holds a control character.", false},
      {"a text over 255 characters", [&] { return Node("QORX", "", "SOCKET,STREAM,CLIENT," + std::string(240, 'h') + ",1")->CreateOnServer(); },
       "The command is too long: at most 255 characters can be sent.", false},
  };
  // The three refusals are worded differently, down to the full stop in the last one. This shows
  // that the server's text is put under the node's own first line without being changed.
  Answer("CREATE QOR 120 " + StatusHex(-1, "Error: Qor QORX PREVIOUSLY created!") + "\nALTER QOR 120 " +
         StatusHex(-1, "Qor QORX not found") + "\nDELETE QOR 120 " + StatusHex(-1, "Qor QORX not found.") + "\n");
  for (const Case& c : cases) {
    ui_.boxes.clear();
    // Counted anew for each case, because the cases with sends set add to the number.
    const size_t before = Sent();
    EXPECT_EQ(c.run(), 0) << c.what;
    ASSERT_EQ(ui_.boxes.size(), 1u) << c.what;
    EXPECT_EQ(ui_.boxes[0].text, c.text) << c.what;
    EXPECT_EQ(Sent() > before, c.sends) << c.what;
  }
  // A QOR that reads nothing: the wait ends with the retrieving text.
  CTarnCAQor* slow = Node("QORY", "", kClient, nullptr, 700);
  ui_.boxes.clear();
  qor_.Pause(true);
  const int rc = slow->DeleteOnServer();
  // The fake is set running again before the result is looked at, so that nothing after this point
  // meets a paused server.
  qor_.Pause(false);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Box(), "Error retrieving 'Delete QOR' status from server");
  TSESS_Free(loggedOut);
}

TEST_F(QorNode, HostAndPortAreTokensThreeAndFourOfTheConnectString) {
  // Tokens are counted from zero and parted by commas: SOCKET is 0, STREAM 1, CLIENT 2, the host 3
  // and the port 4. A string that ends earlier gives an empty text for what is missing, not an
  // error.
  const struct {
    const char* connect;
    const char* host;
    const char* port;
  } cases[] = {{kClient, "10.1.2.3", "12203"},
               {"SOCKET,STREAM,CLIENT,hostb", "hostb", ""},
               {"SOCKET,STREAM", "", ""},
               {"", "", ""}};
  for (const auto& c : cases) {
    CTarnCAQor* q = Node("QORH", "", c.connect);
    EXPECT_EQ(q->GetConnectHost(), c.host) << c.connect;
    EXPECT_EQ(q->GetConnectPort(), c.port) << c.connect;
  }
}

TEST_F(QorNode, AgentRowsBecomeTypedNodesAndOddListingsBuildNothing) {
  CTarnCAQor* q = Node("QORF");
  // The rows are not in name order and one type is written in small letters, so the test covers
  // both the sorting of the children and a type match that does not depend on case.
  Answer("LIST AGENTS 310 " +
         ListingHex(kAgentCols, {AgentRow("NUV", "os"), AgentRow("HIST", "HISTORY"), AgentRow("ALERTER", "ALERTER"),
                                 AgentRow("SYB", "PRIMARY"), AgentRow("REPOS", "REPOSITORY"),
                                 AgentRow("ANALYZER", "ANALYZER")}) +
         "\n");
  ASSERT_EQ(q->Expand(q->GetName(), q->GetNode()), 1);
  ASSERT_NE(q->GetChildList(), nullptr);
  std::vector<std::string> names;
  for (CTarnCTreeItem* i : *q->GetChildList()) names.push_back(i->GetName());
  // In name order; the HISTORY agent has no node.
  EXPECT_EQ(names, (std::vector<std::string>{"ALERTER", "ANALYZER", "NUV", "REPOS", "SYB"}));
  auto* nuv = dynamic_cast<CTarnCAgentOS*>(q->GetChildList()->FindByName("NUV"));
  ASSERT_NE(nuv, nullptr);
  // The child knows its QOR both as its parent item and by name.
  EXPECT_EQ(nuv->GetParentItem(), q);
  EXPECT_EQ(nuv->GetQorName(), "QORF");
  EXPECT_EQ(nuv->GetMenuId(), 717);
  EXPECT_NE(dynamic_cast<CTarnCAgentPrimary*>(q->GetChildList()->FindByName("SYB")), nullptr);
  EXPECT_NE(dynamic_cast<CTarnCAgentAlerter*>(q->GetChildList()->FindByName("ALERTER")), nullptr);
  EXPECT_NE(dynamic_cast<CTarnCAgentRepository*>(q->GetChildList()->FindByName("REPOS")), nullptr);
  EXPECT_NE(dynamic_cast<CTarnCAgentAnalyzer*>(q->GetChildList()->FindByName("ANALYZER")), nullptr);
  EXPECT_EQ(Commands().back(), "List Agents");
  EXPECT_TRUE(ui_.boxes.empty()) << Box();

  // A damaged listing: its row length runs past the data.
  std::vector<unsigned char> damaged = Listing(kAgentCols, {Block{1, kAgentCols, {AgentRow("NUV", "OS")}}});
  // The listing ends with one block: a header of 20 bytes and then its single row. Going back from
  // the end by the row length and by 20 gives the start of that header, and the row count stands 4
  // bytes into it.
  const size_t block = damaged.size() - static_cast<size_t>(admin_test::RowLength(kAgentCols)) - 20;
  tsl::Store32(damaged.data(), block + 4, 9);  // nine rows claimed, one there
  // A listing with no rows is a good answer and gives an empty child list with result 1. An answer
  // that cannot be used gives 0 and no list at all, so callers can tell the two apart.
  const struct {
    const char* what;
    std::string answer;
    int result;
    int children;  // -1: no child list
  } cases[] = {
      {"no TerminateIntervalSEC", "LIST AGENTS 310 " + ListingHex(kAgentCols, {AgentRow("NUV", "OS")}, {"TerminateIntervalSEC"}), 0, -1},
      {"AutoStart a text", "LIST AGENTS 310 " + [] {
         // A copy is changed, so the shared table stays right for the other cases. Index 5 is
         // AutoStart, and its cell is given as a text to match.
         std::vector<Col> cols = kAgentCols;
         cols[5].type = 11;
         return Hex(Listing(cols, {Block{1, cols, {{"NUV", "OS", "p", "c", "x", "1", "Stopped", 10}}}}));
       }(), 0, -1},
      {"zero rows", "LIST AGENTS 310 " + ListingHex(kAgentCols, {}), 1, 0},
      {"a status in place of the listing", "LIST AGENTS 120 " + StatusHex(-1, "no agents"), 0, -1},
      // Dropped by the session as it arrives: the wait ends with nothing.
      {"rows that do not fit", "LIST AGENTS 310 " + Hex(damaged), 0, -1},
  };
  // One of the cases has to wait until the time is up, so the wait is cut from ten seconds to one
  // and a half.
  q->SetTimeout(1500);
  for (const auto& c : cases) {
    Answer(c.answer + "\n");
    ui_.boxes.clear();
    EXPECT_EQ(q->LoadChildren(q->GetName(), q->GetNode()), c.result) << c.what;
    if (c.children < 0) {
      // The node still had the five children from the first listing. A failed load drops them
      // instead of leaving outdated ones in the tree.
      EXPECT_EQ(q->GetChildList(), nullptr) << c.what;
    } else {
      ASSERT_NE(q->GetChildList(), nullptr) << c.what;
      EXPECT_EQ(q->GetChildList()->GetCount(), c.children) << c.what;
    }
    // A failed listing is silent: it shows in the result and in the missing list, not in a message
    // box.
    EXPECT_TRUE(ui_.boxes.empty()) << c.what << ": " << Box();
  }
}

TEST_F(QorNode, TheMenuKeepsTheLoggedInQorAndStartAndStopFromUse) {
  // The agents decide whether Server Monitoring is offered, and the name of the QOR logged in to
  // decides whether Delete can be used. The agent NUVX in the last case shows that the name must
  // match as a whole and not just at its start.
  struct Case {
    const char* what;
    std::vector<std::vector<Cell>> agents;
    std::string loggedIn;
    bool deleteEnabled;
    bool monitoring;
  };
  const std::vector<Case> cases = {
      {"the QOR logged in to, with NUV", {AgentRow("NUV", "OS")}, "QORF", false, true},
      {"another QOR, with VUV", {AgentRow("VUV", "OS"), AgentRow("ALERTER", "ALERTER")}, "QORA", true, true},
      {"a QOR without NUV or VUV", {AgentRow("SYB", "PRIMARY"), AgentRow("NUVX", "OS")}, "QORA", true, false},
  };
  for (const Case& c : cases) {
    // A new node is made in each round, because the menu lists the agents just when the node has
    // no child list yet. A node used again would keep the agents of the case before.
    CTarnCAQor* q = Node("QORF");
    Answer("LIST AGENTS 310 " + ListingHex(kAgentCols, c.agents) + "\n");
    ui_.menus.clear();
    // The children are listed by the menu when they never were.
    ASSERT_EQ(q->ShowContextMenu(q->GetNode(), nullptr, &host_, c.loggedIn), 1) << c.what;
    ASSERT_EQ(ui_.menus.size(), 1u) << c.what;
    ASSERT_NE(q->GetChildList(), nullptr) << c.what;
    std::vector<uint32_t> ids;
    std::string monitoringText;
    for (const auto& item : ui_.menus[0].items) {
      // Separators are no commands, so they are left out of the comparison of ids.
      if (item.separator) continue;
      ids.push_back(item.id);
      if (item.id == kTarnCmdDelete) {
        EXPECT_EQ(item.enabled, c.deleteEnabled) << c.what;
      }
      if (item.id == 40012 || item.id == 40013) {
        EXPECT_FALSE(item.enabled) << c.what;
      }
      if (item.id == kTarnCmdSecurity) {
        EXPECT_TRUE(item.enabled) << c.what;
      }
      if (item.id == kTarnCmdServerMonitoring) monitoringText = item.text;
    }
    std::vector<uint32_t> expected = {kTarnCmdInsert, kTarnCmdEditProperties, kTarnCmdDelete, kTarnCmdSecurity,
                                      kTarnCmdInsertAgent, 40012, 40013, 40019};
    // The entry is left out of the menu altogether where it does not apply, not shown as disabled.
    // Where it is shown it comes last.
    if (c.monitoring) expected.push_back(kTarnCmdServerMonitoring);
    EXPECT_EQ(ids, expected) << c.what;
    if (c.monitoring) {
        EXPECT_EQ(monitoringText, "  Server Monitoring  ") << c.what;
      }
  }
  // Without a session there is no Security.
  auto own = std::make_unique<CTarnCAQor>("QORF", kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, nullptr, 0, kWaitMs,
                                          host_.tree, nullptr, 0, "7", kClient, "", "", -1);
  CTarnCAQor* q = own.get();
  host_.roots.AddItem(std::move(own), 1, 0);
  // An empty child list is set by hand. Otherwise the menu would try to list the agents over a
  // session that this node does not have.
  q->SetChildList(std::make_unique<CTarnCTreeItemList>(q));
  ui_.menus.clear();
  ASSERT_EQ(q->ShowContextMenu(q->GetNode(), nullptr, &host_, "QORA"), 1);
  ASSERT_EQ(ui_.menus.size(), 1u);
  for (const auto& item : ui_.menus[0].items)
    if (item.id == kTarnCmdSecurity) {
        EXPECT_FALSE(item.enabled);
      }
  // Start and Stop do nothing here (Insert and Edit open the Server Properties sheet, Server
  // Monitoring its own).
  for (const uint32_t id : {40012u, 40013u, 12345u}) EXPECT_EQ(q->OnCommand(id), 0) << id;
}

TEST_F(QorNode, PartnerListingsFillTheListsAndOddOnesLeaveThemEmpty) {
  CTarnCAQor* q = Node("QORF");
  Answer("LISTBEATQORS 310 " + ListingHex(kPartnerCols, {PartnerRow(12, "QORB", 1, 2, 3600), PartnerRow(13, "QORC", 5, 6, 60)}) +
         "\nLISTMONITORQORS 310 " + ListingHex(kPartnerCols, {PartnerRow(14, "QORD", 1, 1, 1)}) + "\n");
  // Before the first load the count is 0 and an index gives null, so a caller may ask without
  // having loaded anything.
  EXPECT_EQ(q->GetBeatServerCount(), 0);
  EXPECT_EQ(q->GetBeatServer(0), nullptr);
  ASSERT_EQ(q->LoadBeatServers(), 1);
  ASSERT_EQ(q->LoadMonitorServers(), 1);
  ASSERT_EQ(q->GetBeatServerCount(), 2);
  ASSERT_EQ(q->GetMonitoredServerCount(), 1);
  const QorMonitorEntry* c = q->GetBeatServer(1);
  EXPECT_EQ(c->name, "QORC");
  EXPECT_EQ(c->domain, "OPS");
  EXPECT_EQ(c->serial, 13);
  EXPECT_EQ(c->connect, "SOCKET,STREAM,CLIENT,127.0.0.1,12013");
  EXPECT_EQ(std::vector<int32_t>({c->beatRate, c->overdue, c->expiration, c->status, c->duration}),
            std::vector<int32_t>({5, 6, 60, 1, 5}));
  // Unit 1 stands for seconds. The QOR reports its periods in seconds, so entries that come from a
  // listing always start with that unit.
  EXPECT_EQ(std::vector<int32_t>({c->beatRateUnit, c->overdueUnit, c->expirationUnit}), std::vector<int32_t>({1, 1, 1}));
  // An index one past the last entry gives null as well.
  EXPECT_EQ(q->GetBeatServer(2), nullptr);
  QorMonitorEntry* found = nullptr;
  EXPECT_EQ(q->FindMonitoredServer("QORD", &found), 1);
  EXPECT_EQ(found, q->GetMonitoredServer(0));
  EXPECT_EQ(q->FindBeatServer("qorb", &found), 0);  // names compare exactly
  EXPECT_EQ(q->FindBeatServer("", &found), 0);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"LISTBEATQORS", "LISTMONITORQORS"}));
  // Tells whether the beat list held now came from a proper listing. The result of the load does
  // not say so, as the cases below show.
  EXPECT_EQ(q->BeatListRead(), 1);

  std::vector<unsigned char> damaged =
      Listing(kPartnerCols, {Block{1, kPartnerCols, {PartnerRow(12, "QORB", 1, 2, 3)}}});
  // The row is 184 bytes and the block header before it 20. The row length stands 8 bytes into
  // that header, and 4000 makes the one row reach far beyond the data.
  tsl::Store32(damaged.data(), damaged.size() - 184 - 20 + 8, 4000);  // a row length past the data
  const struct {
    const char* what;
    std::string answer;
  } cases[] = {
      {"no StatusDesc", "LISTBEATQORS 310 " + ListingHex(kPartnerCols, {PartnerRow(12, "QORB", 1, 2, 3)}, {"StatusDesc"})},
      // Dropped by the session as it arrives.
      {"rows that do not fit", "LISTBEATQORS 310 " + Hex(damaged)},
      {"a status", "LISTBEATQORS 120 " + StatusHex(-1, "Qor Heartbeat Service NOT READY !")},
  };
  for (const auto& k : cases) {
    // Each round first loads the good listing with its two entries, so that the count of 0
    // afterwards proves that the odd answer emptied the list.
    ASSERT_EQ(q->LoadBeatServers(), 1);
    ASSERT_EQ(q->GetBeatServerCount(), 2);
    Answer(k.answer + "\n");
    ui_.boxes.clear();
    // The load gives 1 even though no list could be read, and BeatListRead gives 0. Code that must
    // not act on an unknown list has to ask the second one.
    EXPECT_EQ(q->LoadBeatServers(), 1) << k.what;
    EXPECT_EQ(q->GetBeatServerCount(), 0) << k.what;
    EXPECT_EQ(q->BeatListRead(), 0) << k.what;
    EXPECT_TRUE(ui_.boxes.empty()) << k.what;
    // Puts the good answer back for the load at the start of the next round.
    Answer("LISTBEATQORS 310 " + ListingHex(kPartnerCols, {PartnerRow(12, "QORB", 1, 2, 3600), PartnerRow(13, "QORC", 5, 6, 60)}) + "\n");
  }
  // Without a host or a port nothing is asked.
  for (const char* cs : {"SOCKET,STREAM,CLIENT,hostb", "SOCKET,STREAM,CLIENT,,12203"}) {
    CTarnCAQor* none = Node("QORF", "", cs);
    const size_t before = Sent();
    QorMonitorList target;
    // The list passed in already holds an entry, so the check below shows that it is emptied even
    // when the load gives up before it asks anything.
    target.push_back(std::make_unique<QorMonitorEntry>());
    EXPECT_EQ(none->LoadBeatServers(&target), 0) << cs;
    EXPECT_TRUE(target.empty()) << cs;
    EXPECT_EQ(Sent(), before) << cs;
  }
}

TEST_F(QorNode, SubscriptionsAreSentInSecondsAndForgedValuesAreRefused) {
  CTarnCAQor* q = Node("QORF");
  // The three periods have three different units to show the conversion: 5 minutes become 300, 2
  // hours become 7200, and 30 seconds stay 30.
  QorMonitorEntry e;
  e.serial = 12;
  e.name = "QORB";
  e.domain = "OPS";
  e.connect = "SOCKET,STREAM,CLIENT,127.0.0.1,12012";
  e.beatRate = 5;
  e.beatRateUnit = 2;
  e.overdue = 2;
  e.overdueUnit = 3;
  e.expiration = 30;
  e.expirationUnit = 1;
  // The status is looked for once without waiting: whether it is there yet is the
  // machine's timing.
  q->Subscribe(&e);
  q->Unsubscribe(&e);
  // A null entry is turned down with 0 and adds no command to the two expected below.
  EXPECT_EQ(q->Subscribe(nullptr), 0);
  // Neither waits for its status: the QOR logs them as they come.
  ASSERT_TRUE(testkit::Eventually([&] { return Commands().size() >= 2; }));
  EXPECT_EQ(Commands(), (std::vector<std::string>{"SUBSCRIBE 12 QORB OPS SOCKET,STREAM,CLIENT,127.0.0.1,12012 300 7200 30",
                                                  "UNSUBSCRIBE 12 QORB"}));
  // The resolve carries the name with its terminating zero, hence the length of 5 for four
  // letters.
  EXPECT_EQ(Unhex(qor_.Received(TMSG_TYPE_RESOLVE).back().substr(qor_.Received(TMSG_TYPE_RESOLVE).back().find("data=") + 5)),
            std::string("QORF", 5));
  // The status that came late stays queued: a later look finds it.
  TMSG_CMDID id{0, 0};
  // The command id that is filled in here is what ReceiveStatus uses below to pick out the answer
  // to this very command. The statuses of the two earlier commands may still be queued.
  ASSERT_EQ(q->SendQorCommand("SUBSCRIBE 12 QORB OPS " + e.connect + " 1 1 1", &id), 1);
  int parsed = 0;
  // Each look has a wait of 0 and comes back at once; the polling around it supplies the time.
  EXPECT_TRUE(testkit::Eventually([&] { return q->ReceiveStatus(&id, [&](TIPC_MSG*) { ++parsed; }, 0) == 1; }));
  // The callback was not needed for this answer: a status is dealt with by ReceiveStatus itself.
  EXPECT_EQ(parsed, 0);

  // Values of a forged list never reach a command.
  const struct {
    const char* what;
    std::function<void(QorMonitorEntry*)> set;
    std::string text;
  } cases[] = {
      {"a blank in the name", [](QorMonitorEntry* x) { x->name = "QORB 1 1 1 UNSUBSCRIBE"; },
       "The server name is not valid: it may not hold a blank, ';', '=' or a brace."},
      {"a second command in the domain", [](QorMonitorEntry* x) { x->domain = "OPS;shutdown"; },
       "The domain is not valid: it may not hold a blank, ';', '=' or a brace."},
      {"an empty domain", [](QorMonitorEntry* x) { x->domain = ""; }, "The domain is not valid: it is empty."},
      {"a brace in the connect string", [](QorMonitorEntry* x) { x->connect = "SOCKET,{x}"; },
       "The connect string is not valid: it may not hold a blank, ';', '=' or a brace."},
      {"a control character", [](QorMonitorEntry* x) { x->connect = "SOCKET\r\nSUBSCRIBE"; },
       "The connect string is not valid: it holds a control character."},
      {"hours that overflow", [](QorMonitorEntry* x) { x->beatRate = 1000000; x->beatRateUnit = 3; },
       "The periods of QORB are too long to be sent."},
  };
  // Each case spoils one value of a copy of the good entry, so the refusal can only come from that
  // value. For the hours, 1000000 * 3600 = 3600000000 seconds, which is more than the 2147483647
  // that a signed 32-bit number can hold.
  for (const auto& c : cases) {
    QorMonitorEntry bad = e;
    c.set(&bad);
    ui_.boxes.clear();
    const size_t before = Sent();
    EXPECT_EQ(q->Subscribe(&bad), 0) << c.what;
    // The values are checked before the server is resolved, so the count of resolves does not move
    // either.
    EXPECT_EQ(Sent(), before) << c.what;
    ASSERT_EQ(ui_.boxes.size(), 1u) << c.what;
    EXPECT_EQ(Box(), c.text) << c.what;
  }
  ui_.boxes.clear();
  QorMonitorEntry bad = e;
  // An unsubscribe sends just the serial and the name, and its name is held to the same rule.
  bad.name = "QORB;x";
  const size_t before = Sent();
  EXPECT_EQ(q->Unsubscribe(&bad), 0);
  EXPECT_EQ(Sent(), before);
  EXPECT_EQ(Box(), "The server name is not valid: it may not hold a blank, ';', '=' or a brace.");
}

TEST_F(QorNode, ReconciliationComparesEachPeriodInSeconds) {
  CTarnCAQor* q = Node("QORF");
  // What the QOR beats to now: A, B and D.
  Answer("LISTBEATQORS 310 " +
         ListingHex(kPartnerCols, {PartnerRow(11, "QORA", 1, 1, 3600), PartnerRow(12, "QORB", 10, 20, 3600),
                                   PartnerRow(14, "QORD", 60, 2, 3600), PartnerRow(15, "QORE", 3, 3, 3)}) +
         "\n");
  ASSERT_EQ(q->LoadBeatServers(), 1);
  ASSERT_EQ(q->GetBeatServerCount(), 4);
  // Wanted: A gone; B's beat rate and overdue swapped (the same sum); C new; D's beat rate
  // now 1 minute (the same seconds); E's beat rate 3 minutes (a unit change alone).
  QorMonitorEntry* a = q->GetBeatServer(0);
  // The listed servers must be loaded first, because RemoveBeatServer acts only on a name that is
  // among them.
  ASSERT_EQ(q->LoadListedServers(), 2);  // QORA and QORB of the fake's list
  // 10 and 20 become 20 and 10. A comparison of the sums would see 30 both times and send nothing.
  std::swap(q->GetBeatServer(1)->beatRate, q->GetBeatServer(1)->overdue);
  // 60 seconds become 1 with unit 2, which is again 60 seconds. QORD must therefore not appear
  // among the commands, although both of its fields changed.
  q->GetBeatServer(2)->beatRate = 1;
  q->GetBeatServer(2)->beatRateUnit = 2;
  // The number stays 3 while the unit becomes minutes, so the period goes from 3 to 180 seconds
  // and has to be sent.
  q->GetBeatServer(3)->beatRateUnit = 2;
  // The copy takes over QORA's domain and its periods of 1, 1 and 3600, which turn up again in the
  // SUBSCRIBE of QORC.
  auto c = std::make_unique<QorMonitorEntry>(*a);
  c->name = "QORC";
  c->serial = 13;
  c->connect = "SOCKET,STREAM,CLIENT,127.0.0.1,12013";
  // The result is the index of the new entry, 4 after the four that were loaded. A null entry
  // gives -1 and adds nothing.
  EXPECT_EQ(q->AddBeatServer(std::move(c)), 4);
  EXPECT_EQ(q->AddBeatServer(nullptr), -1);
  // C is no listed server: its remove leaves the beat list alone; A is one.
  EXPECT_EQ(q->FindListedServer("QORA"), q->GetListedServer(0));
  EXPECT_EQ(q->RemoveBeatServer("QORC"), 0);
  EXPECT_EQ(q->GetBeatServerCount(), 5);
  EXPECT_EQ(q->RemoveBeatServer("QORA"), 1);
  EXPECT_EQ(q->GetBeatServerCount(), 4);
  const size_t before = Commands().size();
  q->SyncSubscriptions();
  ASSERT_TRUE(testkit::Eventually([&] { return CommandsAfter(before).size() >= 5; }));
  // The QOR is asked again what it has now, and the wanted list is compared with that answer and
  // not with what was loaded earlier. The partner no longer wanted goes first, then come the
  // changed and new ones in the order of the list.
  EXPECT_EQ(CommandsAfter(before),
            (std::vector<std::string>{"LISTBEATQORS", "UNSUBSCRIBE 11 QORA",
                                      "SUBSCRIBE 12 QORB OPS SOCKET,STREAM,CLIENT,127.0.0.1,12012 20 10 3600",
                                      "SUBSCRIBE 15 QORE OPS SOCKET,STREAM,CLIENT,127.0.0.1,12015 180 3 3",
                                      "SUBSCRIBE 13 QORC OPS SOCKET,STREAM,CLIENT,127.0.0.1,12013 1 1 3600"}));
  EXPECT_TRUE(ui_.boxes.empty()) << Box();
}

// The Server Monitoring sheet applied over a beat list that the QOR did not give sends no
// subscription: the rows did not show what the QOR has. Once the list came, the same marks
// are sent.
TEST_F(QorNode, ApplyAfterABeatListThatNeverCameSendsNothing) {
  CTarnCAQor* q = Node("QORF");
  // Starts with a line end, so that it can be put behind either answer for the beat list. The
  // monitors are an empty but proper listing in both rounds.
  const std::string monitors = "\nLISTMONITORQORS 310 " + ListingHex(kPartnerCols, {}) + "\n";
  const std::string beats =
      "LISTBEATQORS 310 " + ListingHex(kPartnerCols, {PartnerRow(11, "QORA", 1, 2, 3600)}) + monitors;
  // Run twice with the same click and the same buttons. Whether the beat list came is the one
  // difference, so the commands that follow can be put down to it.
  const auto markQorbAndApply = [&](bool beatsCame) {
    testkit::DialogDriver driver(ui_);
    driver.Sheet(kTarnServerMonitoringCaption)
        .Do([&](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<CTarnQorMonitorPage*>(s.ActivePage());
          ASSERT_NE(page, nullptr);
          CTarnHeartbeatList* l = page->GetList();
          // The two rows are the servers that the fake lists besides the node's own. They are
          // there even without a beat list, since the candidates come from another command.
          ASSERT_EQ(l->topLevelItemCount(), 2);
          // Without the beat list QORA shows as unchecked, which would be false if taken for the
          // state of the QOR. An Apply based on it could end a subscription that nobody wanted to
          // end.
          EXPECT_EQ(l->BeatRecordOf(0) != nullptr, beatsCame);  // QORA
          EXPECT_EQ(l->topLevelItem(1)->text(0).toStdString(), "QORB");
          QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->CheckRect(1).center());
          EXPECT_NE(l->BeatRecordOf(1), nullptr);
        })
        .PressSheet(vzk::ui::kCmdApply)
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(q->OnCommand(kTarnCmdServerMonitoring), 1);
    EXPECT_TRUE(driver.Finished());
  };
  Answer("LISTBEATQORS 120 " + StatusHex(-1, "Qor Heartbeat Service NOT READY !") + monitors);
  size_t before = Commands().size();
  markQorbAndApply(false);
  // The read-only page, made for the sheet's one OK, asks for its monitors.
  EXPECT_EQ(CommandsAfter(before),
            (std::vector<std::string>{"List QORS", "LISTBEATQORS", "LISTMONITORQORS", "LISTMONITORQORS"}));

  Answer(beats);
  before = Commands().size();
  markQorbAndApply(true);
  // Commands may reach the fake's log after the sheet has closed, so all six are waited for before
  // the texts are compared.
  ASSERT_TRUE(testkit::Eventually([&] { return CommandsAfter(before).size() >= 6; }));
  // The second LISTBEATQORS is the reconciliation's own. QORA is unchanged and gets no command.
  // QORB takes its domain and connect string from the list of servers and the periods 60, 120 and
  // 3600 of a newly marked one.
  EXPECT_EQ(CommandsAfter(before),
            (std::vector<std::string>{"List QORS", "LISTBEATQORS", "LISTMONITORQORS", "LISTBEATQORS",
                                      "SUBSCRIBE 12 QORB Ops SOCKET,STREAM,CLIENT,hostb,12210 60 120 3600",
                                      "LISTMONITORQORS"}));
  EXPECT_TRUE(ui_.boxes.empty()) << Box();
}

TEST_F(QorNode, ListedServersLeaveTheNodesOwnQorOut) {
  // The node has the name of one of the two servers in the fake's list, so one entry is left. A
  // node named QORF gets both.
  CTarnCAQor* q = Node("QORA");
  EXPECT_EQ(q->GetListedServerCount(), 0);
  // Adding is refused with -1 until a list was loaded; afterwards the result is the index of the
  // new entry.
  EXPECT_EQ(q->AddListedServer("X", "D", "C", 1), -1);  // no list yet
  ASSERT_EQ(q->LoadListedServers(), 1);
  ASSERT_EQ(q->GetListedServerCount(), 1);
  const QorMonitorEntry* b = q->GetListedServer(0);
  EXPECT_EQ(b->name, "QORB");
  EXPECT_EQ(b->domain, "Ops");
  EXPECT_EQ(b->serial, 12);
  EXPECT_EQ(b->connect, "SOCKET,STREAM,CLIENT,hostb,12210");
  // The list of servers says nothing about heartbeats, so the periods are 0 and the unit is
  // seconds until the server is marked.
  EXPECT_EQ(std::vector<int32_t>({b->beatRate, b->overdue, b->expiration, b->beatRateUnit}),
            std::vector<int32_t>({0, 0, 0, 1}));
  EXPECT_EQ(q->AddListedServer("QORX", "D", "C", 9), 1);
  EXPECT_EQ(Commands(), std::vector<std::string>{"List QORS"});
}

TEST_F(QorNode, VersionAnswersFillTheRecordAndNoAnswerLeavesIt) {
  CTarnCAQor* q = Node("QORF");
  std::vector<unsigned char> v(16, 0);
  // Four numbers of four bytes each, 2 to 5. They all differ, so a field that is read from the
  // wrong place shows up.
  for (int i = 0; i < 4; ++i) tsl::Store32(v.data(), 4 * static_cast<size_t>(i), 2 + i);
  Answer("GETQORVERSION 361 " + Hex(v) + "\n");
  // The record starts with values that no answer here contains, so the check proves that all four
  // were written.
  int32_t got[4] = {9, 9, 9, 9};
  EXPECT_EQ(q->GetQorVersion(got), 1);
  EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>({2, 3, 4, 5}));
  // A status with an error code still counts as an answer: the result is 1 and the version is set
  // to zeros.
  Answer("GETQORVERSION 120 " + StatusHex(-1, "refused") + "\n");
  EXPECT_EQ(q->GetQorVersion(got), 1);
  EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>({0, 0, 0, 0}));
  // A status that reports success carries no version, so the record keeps what the caller put into
  // it. The sevens make that visible.
  Answer("GETQORVERSION 120 " + StatusHex(0, "OK") + "\n");
  int32_t kept[4] = {7, 7, 7, 7};
  EXPECT_EQ(q->GetQorVersion(kept), 1);
  EXPECT_EQ(std::vector<int32_t>(kept, kept + 4), std::vector<int32_t>({7, 7, 7, 7}));
  // Without a record to fill the result is 0.
  EXPECT_EQ(q->GetQorVersion(nullptr), 0);
  // A QOR whose name does not resolve is not asked: the QOR logged in to answered the
  // resolve, and the command is not for it.
  const size_t commands = Commands().size();
  // QORZ is not among the objects that the fake was started with. The number of commands is
  // compared, and not that of all messages, because the resolve itself does go out.
  EXPECT_EQ(Node("QORZ")->GetQorVersion(kept), 0);
  EXPECT_EQ(Commands().size(), commands);
  // A QOR that does not answer: 0, the version left unknown.
  Answer("");
  qor_.Pause(true);
  int32_t unknown[4] = {0, 0, 0, 0};
  // The result 0 tells a server that stayed silent from one that refused, for which the result was
  // 1. The record holds zeros in both cases.
  const int rc = q->GetQorVersion(unknown);
  qor_.Pause(false);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(std::vector<int32_t>(unknown, unknown + 4), std::vector<int32_t>({0, 0, 0, 0}));
}

}  // namespace
