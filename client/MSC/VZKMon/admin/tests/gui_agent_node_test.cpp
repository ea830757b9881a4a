// The agent nodes and the agent page against the fake QOR: the exact command texts, the
// values refused before anything is sent, list replies that no real QOR gives, the menus by
// the confirmed status, and the page's insert, Apply Now and edit paths.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent_test_items.h"
#include "listing_bytes.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/eventually.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tsl/bytes.h"
#include "vzk/ui/ids.h"
#include "vzkmon/agent_svr_property_page.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;
using admin_test::Unhex;

// One limit for the login, the QOR item and each agent node the tests build, in milliseconds.
constexpr int32_t kWaitMs = 10000;
constexpr const char* kConnect = "SOCKET,STREAM,SERVER";

// Each entry gives a column's name, type number, length and byte offset. The offsets are running
// sums of the lengths: Type starts at 0 + 32 = 32, PGMFile at 32 + 16 = 48, CFGFile at 48 + 128 =
// 176. Text columns use type 11, the four-byte numbers type 3. Changing a length means moving each
// later offset with it.
const std::vector<Col> kAgentCols = {{"AgentName", 11, 32, 0},  {"Type", 11, 16, 32},     {"PGMFile", 11, 128, 48},
                                     {"CFGFile", 11, 128, 176}, {"Connect", 11, 64, 304}, {"AutoStart", 3, 4, 368},
                                     {"Status", 11, 16, 372},   {"TerminateIntervalSEC", 3, 4, 388}};

// Builds the status block that the tests put behind reply number 120: 140 zeroed bytes, the return
// code at offset 4, the message from offset 12. That leaves 128 bytes for the text, and the copy
// does not check its length, so keep messages to 127 bytes for a closing zero to remain.
std::string StatusHex(int32_t rc, const std::string& text) {
  std::vector<unsigned char> d(140, 0);
  tsl::Store32(d.data(), 4, rc);
  std::copy(text.begin(), text.end(), d.begin() + 12);
  return Hex(d);
}

// Each test gets its own fake QOR process, logged-in session and window with one QOR item as the
// root of the tree. Agent nodes hang under that item. A test steers the replies through the
// answers file and reads what the nodes did from the QOR's log and from the boxes and menus in
// ui_.
class AgentNode : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/agent_node_XXXXXX";
    dir_ = mkdtemp(tmpl);
    answers_ = dir_ + "/qor.answers";
    // The empty file exists before the process that is given its path starts. With nothing in it
    // the fake QOR falls back on its own replies, which the create, alter, start, stop and delete
    // calls below take as success.
    std::ofstream(answers_) << "";
    // The objects name what can be resolved. QORF.AG is the target of the version query for the
    // agents called AG; a name outside this list, such as QORX.AG, does not resolve.
    ASSERT_TRUE(qor_.Start(testkit::TestProgram("fake_qor"), {"--name", "QORF", "--id", "7", "--object", "QORF=7.0.0",
                                                                "--object", "QORF.AG=7.3.0", "--object", "QORF.ANALYZER=7.4.0",
                                                                "--object", "QORF.HOST=7.5.0", "--object", "QORF.ALERTER=7.50.0", "--answers", answers_}));
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, kWaitMs), 0);
    auto q = std::make_unique<admin_test::TestQor>("QORF", s_, kWaitMs, host_.tree);
    // The raw pointer is taken before the move, since the root list owns the item from then on. It
    // stays usable as long as host_ does.
    qorItem_ = q.get();
    host_.roots.AddItem(std::move(q), 0, 0);
    host_.roots.InsertIntoTree(host_.tree, nullptr, 0);
    host_.show();
  }
  // This runs before the fixture's members are destroyed, so the session is freed while the fake
  // QOR process is still there. The nodes left in host_ outlive the session and still hold its
  // pointer, so a node must not be used for a request from here on. The error_code overload keeps
  // a failed removal of the directory from throwing.
  void TearDown() override {
    TSESS_Free(s_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // An agent node under the QOR item, in its shown child list.
  CTarnCAgent* Agent(const std::string& type, const std::string& name, const std::string& status = "Stopped",
                     int32_t autoStart = 0) {
    // The first call in a test creates the child list and shows it in the tree; later calls add to
    // the same list. A test that needs a QOR item without a list must therefore not call this
    // helper.
    if (qorItem_->GetChildList() == nullptr) {
      qorItem_->SetChildList(std::make_unique<CTarnCTreeItemList>(qorItem_));
      qorItem_->GetChildList()->InsertIntoTree(host_.tree, qorItem_->GetNode(), 0);
    }
    CTarnAgentFields f;
    f.name = name;
    f.session = s_;
    f.timeout = kWaitMs;
    f.parent = qorItem_;
    f.qorName = "QORF";
    f.type = type;
    f.pgmFile = "/opt/vzk/bin/agent";
    f.cfgFile = "agent.cfg";
    f.connect = kConnect;
    f.autoStart = autoStart;
    f.status = status;
    f.terminateInterval = 10;
    // The factory picks the node's class from the type and stores name and type in upper case:
    // "os" and "newos" become OS and NEWOS. The list takes ownership, so the returned pointer is
    // good until the node is removed.
    auto node = TarnMakeAgentNode(f, nullptr, host_.tree);
    CTarnCAgent* raw = node.get();
    qorItem_->GetChildList()->AddItem(std::move(node), 1, 0);
    return raw;
  }
  // Opening the stream truncates the file, so each call replaces all earlier answers, and an empty
  // string brings back the fake's own replies. The temporary stream closes at the end of the
  // statement, so the text is on disk before the next command is sent. Two answers that must hold
  // together have to go into one call.
  void Answer(const std::string& lines) { std::ofstream(answers_) << lines; }
  // Answers "list agent" with one row. Its AutoStart is 1 and its type OS whatever the node under
  // test was made with, so a test can tell listed values from those the node had before.
  void ListAnswer(const std::string& name, const std::string& status, const std::vector<Col>& cols = kAgentCols) {
    std::vector<std::vector<admin_test::Cell>> row = {
        {name.c_str(), "OS", "/opt/vzk/bin/agent", "agent.cfg", kConnect, 1, status.c_str(), 10}};
    // A column left out of the dictionary is left out of the rows' layout too.
    std::vector<admin_test::Cell> cells;
    // Cells are gathered in the order of kAgentCols, so cols must keep that order for each cell to
    // meet its column. The offsets are not closed up: without Type, PGMFile still starts at 48 and
    // bytes 32 to 47 are a gap.
    for (size_t i = 0; i < kAgentCols.size(); ++i)
      for (const Col& c : cols)
        if (c.name == kAgentCols[i].name) cells.push_back(row[0][i]);
    Answer("LIST AGENT 310 " + Hex(Listing(cols, {Block{1, cols, {cells}}})) + "\n");
  }
  // Returns the command texts from the fake's log. Nothing clears that log during a test, so
  // checks on the whole vector cover everything sent since SetUp.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const std::string& l : qor_.Received(TMSG_TYPE_COMMAND)) {
      // The payload is logged as hex after "data=", hence the skip of five characters. The text is
      // cut at its first zero byte; without one, find gives npos and substr keeps it whole.
      const std::string t = Unhex(l.substr(l.find("data=") + 5));
      out.push_back(t.substr(0, t.find('\0')));
    }
    return out;
  }
  // Counts name lookups as well as commands, so 0 proves that a refused operation did not even
  // resolve a target. The login does not add to it.
  size_t Sent() const { return qor_.Received(TMSG_TYPE_COMMAND).size() + qor_.Received(TMSG_TYPE_RESOLVE).size(); }

  std::string dir_, answers_;
  testkit::FakeQorProcess qor_;
  HTSESS s_ = nullptr;
  // Declared before host_ and so destroyed after it: boxes or menus raised while the tree goes
  // down still find the recorder.
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
  admin_test::TestQor* qorItem_ = nullptr;
};

TEST_F(AgentNode, CreateAndAlterSendTheFieldsAsTypedAndConfirmThem) {
  CTarnCAgent* a = Agent("os", "newos", "", 2);
  EXPECT_EQ(a->GetName(), "NEWOS");
  EXPECT_EQ(a->GetType(), "OS");
  // Any value but 0 goes out as autostart=1: the 2 set here becomes 1 in the create command below.
  // The alter then sends 0 as it stands.
  a->SetAutoStart(2);
  ASSERT_EQ(a->CreateOnServer(), 1) << (ui_.boxes.empty() ? "" : ui_.boxes[0].text);
  a->SetAutoStart(0);
  a->SetTerminateInterval(30);
  ASSERT_EQ(a->AlterOnServer(), 1);
  EXPECT_EQ(Commands(), (std::vector<std::string>{
                            "create agent NEWOS type=OS autostart=1 pgmfile=/opt/vzk/bin/agent cfgfile=agent.cfg "
                            "connect=SOCKET,STREAM,SERVER TerminateIntervalSEC=10",
                            "alter agent NEWOS type=OS autostart=0 pgmfile=/opt/vzk/bin/agent cfgfile=agent.cfg "
                            "connect=SOCKET,STREAM,SERVER TerminateIntervalSEC=30"}));
  // A successful alter makes the sent value the confirmed one, the value the node falls back to
  // when a later change is refused.
  EXPECT_EQ(a->ConfirmedAutoStart(), 0);
  EXPECT_TRUE(ui_.boxes.empty());
  // Delete, start and stop send the name alone.
  EXPECT_EQ(a->StartOnServer(), 1);
  EXPECT_EQ(a->StopOnServer(), 1);
  EXPECT_EQ(a->DeleteOnServer(), 1);
  const auto c = Commands();
  EXPECT_EQ(std::vector<std::string>(c.end() - 3, c.end()),
            (std::vector<std::string>{"start agent NEWOS", "stop agent NEWOS", "delete agent NEWOS"}));
}

TEST_F(AgentNode, EmptyAndUnsafeValuesAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    std::function<void(CTarnCAgent*)> set;
    std::string text;
  };
  // Each case spoils one field of an otherwise good agent, so exactly one box with that case's
  // text is expected. The word checks ignore case and look inside a path: "/cfg/autostart.cfg" is
  // refused for AUTOSTART. Names follow a narrower rule than files and connect strings, and may
  // not equal an option word.
  const std::vector<Case> cases = {
      {"no name", [](CTarnCAgent* a) { a->SetName("", 1); }, "Agent name must be specified"},
      {"no type", [](CTarnCAgent* a) { a->SetType(""); }, "Agent type must be specified"},
      {"no program", [](CTarnCAgent* a) { a->SetPGMFile(""); }, "Program file must be specified"},
      {"no config", [](CTarnCAgent* a) { a->SetCFGFile(""); }, "Config file must be specified"},
      {"a blank in the program", [](CTarnCAgent* a) { a->SetPGMFile("/opt/my agent"); },
       "The program file is not valid: it may not hold a blank or '='."},
      {"an '=' in the config", [](CTarnCAgent* a) { a->SetCFGFile("a=b.cfg"); },
       "The config file is not valid: it may not hold a blank or '='."},
      {"a keyword in the config", [](CTarnCAgent* a) { a->SetCFGFile("/cfg/autostart.cfg"); },
       "The config file is not valid: it may not hold the word AUTOSTART."},
      {"a keyword in the connect string", [](CTarnCAgent* a) { a->SetConnect("SOCKET,STREAM,SERVER,TYPE"); },
       "The connect string is not valid: it may not hold the word TYPE."},
      {"a pasted name", [](CTarnCAgent* a) { a->SetName("A B", 1); },
       "The agent name is not valid: it may hold only letters, digits, '-' and '_'."},
      {"a name that is an option", [](CTarnCAgent* a) { a->SetName("cfgfile", 1); },
       "The agent name is not valid: it may not be the word CFGFILE."},
      {"a command over 255 characters",
       [](CTarnCAgent* a) {
         // Each path has 101 characters, within the 128 of its column, so only the whole command
         // can be at fault. The create text comes to 308 characters: 202 for the two paths and 106
         // for the words and other values. The alter text is one shorter, still over 255.
         a->SetPGMFile("/" + std::string(100, 'p'));
         a->SetCFGFile("/" + std::string(100, 'c'));
       },
       "The command is too long: at most 255 characters can be sent."},
  };
  for (const Case& c : cases) {
    // Create and alter must share the same checks. Eleven cases make 22 rounds, and as the log is
    // kept between them, one command that slips out fails each later round too.
    for (const bool create : {true, false}) {
      CTarnCAgent* a = Agent("OS", "AG");
      c.set(a);
      ui_.boxes.clear();
      EXPECT_EQ(create ? a->CreateOnServer() : a->AlterOnServer(), 0) << c.what;
      ASSERT_EQ(ui_.boxes.size(), 1u) << c.what;
      EXPECT_EQ(ui_.boxes[0].text, c.text) << c.what;
      EXPECT_EQ(Sent(), 0u) << c.what;
      // The next round needs a fresh agent with good fields, because the setter has spoiled this
      // one. The pointer must not be used after this.
      qorItem_->GetChildList()->RemoveItem(a, 1);
    }
  }
}

TEST_F(AgentNode, AListAppliesAndConfirmsTheEightColumnsAndNeedsEachOfThem) {
  CTarnCAgent* a = Agent("OS", "AG", "Stopped", 0);
  // A local change that was never sent, to show that a listing overwrites what the node holds.
  a->SetPGMFile("changed");
  ListAnswer("AG", "Running");
  ASSERT_EQ(a->ListFromServer(), 1);
  EXPECT_EQ(a->GetPGMFile(), "/opt/vzk/bin/agent");
  EXPECT_EQ(a->GetAutoStart(), 1);
  EXPECT_EQ(a->GetStatus(), "Running");
  EXPECT_EQ(a->ConfirmedStatus(), "Running");
  EXPECT_EQ(a->IsRunning(), 1);
  EXPECT_EQ(Commands().back(), "list agent AG");
  EXPECT_TRUE(ui_.boxes.empty());

  // Each pass drops one column and lists "Stopped". The confirmed status staying "Running" shows
  // that an incomplete listing is refused as a whole, before any of its columns is applied.
  for (size_t missing = 0; missing < kAgentCols.size(); ++missing) {
    std::vector<Col> cols = kAgentCols;
    cols.erase(cols.begin() + static_cast<long>(missing));
    ListAnswer("AG", "Stopped", cols);
    EXPECT_EQ(a->ListFromServer(), 0) << kAgentCols[missing].name;
    EXPECT_EQ(a->ConfirmedStatus(), "Running") << kAgentCols[missing].name;
  }
  // ListFromServer fails without a box on an incomplete listing; the message comes from
  // ShowContextMenu. The menu call below still meets the loop's last answer, the one without
  // TerminateIntervalSEC, so a new answer must not be put in between.
  EXPECT_TRUE(ui_.boxes.empty());
  // The menu then opens not at all.
  EXPECT_EQ(a->ShowContextMenu(a->GetNode(), nullptr, &host_, ""), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "List agent failed!");
  EXPECT_TRUE(ui_.menus.empty());

  // A status of return code 0 in place of the listing leaves the node; a refusing one fails.
  Answer("LIST AGENT 120 " + StatusHex(0, "OK") + "\n");
  EXPECT_EQ(a->ListFromServer(), 1);
  EXPECT_EQ(a->ConfirmedStatus(), "Running");
  ui_.boxes.clear();
  Answer("LIST AGENT 120 " + StatusHex(-1, "Agent list is locked") + "\n");
  // Unlike the incomplete listing, a refusal by the QOR does raise a box here, with the server's
  // own text on the second line.
  EXPECT_EQ(a->ListFromServer(), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Error retrieving 'List Agent' status from server\nAgent list is locked");
}

TEST_F(AgentNode, MenusFollowTheTypeAndTheConfirmedStatus) {
  // The zeros are the entries between groups. The second list is the first without 40009; the
  // start and stop entries, 40012 and 40013, appear in all three and are only enabled or disabled.
  const std::vector<uint32_t> full = {40010, 40009, 0, 40012, 40013, 0, 40019};
  const std::vector<uint32_t> noEntity = {40010, 0, 40012, 40013, 0, 40019};
  // A database agent ends with its Entity Wizard.
  const std::vector<uint32_t> wizard = {40010, 40009, 0, 40012, 40013, 0, 40019, 0, 40023};
  struct Case {
    const char* type;
    const char* name;
    const char* status;
    int32_t menu;
    std::vector<uint32_t> items;
    bool start, stop;
  };
  // The type gives the menu number, but for PRIMARY the name decides the entries: ORACLE, SYBPROD
  // and NUV share 702 and get three different lists. Start is open for Stopped and LostConn, stop
  // for Running; KillPending and Starting allow neither.
  const std::vector<Case> cases = {
      {"PRIMARY", "ORACLE", "Running", 702, wizard, false, true},
      {"PRIMARY", "SYBPROD", "Running", 702, full, false, true},
      {"PRIMARY", "NUV", "Stopped", 702, noEntity, true, false},
      {"PRIMARY", "VUV", "LostConn", 702, noEntity, true, false},
      {"ALERTER", "ALERTER", "Running", 703, noEntity, false, true},
      {"REPOSITORY", "REPOS", "KillPending", 704, full, false, false},
      {"ANALYZER", "ANALYZER", "Starting", 705, full, false, false},
      {"OS", "HOST", "Stopped", 717, full, true, false},
  };
  for (const Case& c : cases) {
    // Every node starts as Running, so only the listing made when the menu opens can explain the
    // result. NUV, for one, is built as Running, listed as Stopped, and must offer start and not
    // stop.
    CTarnCAgent* a = Agent(c.type, c.name, "Running");
    EXPECT_EQ(a->GetMenuId(), c.menu) << c.name;
    ListAnswer(c.name, c.status);
    ui_.menus.clear();
    ASSERT_EQ(a->ShowContextMenu(a->GetNode(), nullptr, &host_, ""), 1) << c.name;
    ASSERT_EQ(ui_.menus.size(), 1u) << c.name;
    std::vector<uint32_t> ids;
    for (const auto& item : ui_.menus[0].items) {
      ids.push_back(item.id);
      if (item.id == 40012) {
        EXPECT_EQ(item.enabled, c.start) << c.name << " " << c.status;
      }
      if (item.id == 40013) {
        EXPECT_EQ(item.enabled, c.stop) << c.name << " " << c.status;
      }
    }
    // The listed type is OS in each case, yet the entries expected are those of the type the node
    // was made with.
    EXPECT_EQ(ids, c.items) << c.name;
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(AgentNode, CommandsRunTheirOperationsAndRefreshIsTheOwners) {
  CTarnCAgent* a = Agent("OS", "AG");
  // A result of 0 tells the caller that the node did not take the command. 40019 is on the node's
  // menu but gets the same 0 as the unknown 12345, so the owner has to handle it.
  EXPECT_EQ(a->OnCommand(40019), 0);
  EXPECT_EQ(a->OnCommand(12345), 0);
  EXPECT_EQ(Sent(), 0u);
  EXPECT_EQ(a->OnCommand(40012), 1);
  EXPECT_EQ(Commands().back(), "start agent AG");
  EXPECT_EQ(a->OnCommand(40013), 1);
  EXPECT_EQ(Commands().back(), "stop agent AG");
  Answer("STOP AGENT 120 " + StatusHex(-1, "Agent AG not found.") + "\n");
  EXPECT_EQ(a->OnCommand(40013), 0);
  EXPECT_EQ(ui_.boxes.back().text, "Error stopping Agent on server\nAgent AG not found.");
  {
    testkit::DialogDriver driver(ui_);
    // Two sheets are queued because 40010 opens the edit sheet and 40001 the insert sheet. Both
    // commands return 1 even when the sheet is cancelled; Finished checks that both sheets really
    // came up.
    driver.Sheet("Agent Properties").End(vzk::ui::kIdCancel);
    driver.Sheet("Agent Properties").End(vzk::ui::kIdCancel);
    EXPECT_EQ(a->OnCommand(40010), 1);
    EXPECT_EQ(a->OnCommand(40001), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // The sheets above may have asked for a version, so the check compares with this count and not
  // with 0.
  const size_t before = Sent();
  ui_.answers = {vzk::ui::kIdNo};
  EXPECT_EQ(a->OnCommand(40002), 1);
  EXPECT_EQ(ui_.boxes.back().text, "OK to delete AG?");
  EXPECT_EQ(ui_.boxes.back().buttons(), vzk::ui::kMbYesNo);
  EXPECT_EQ(Sent(), before);
  EXPECT_TRUE(qorItem_->GetChildList()->Contains(a));
}

TEST_F(AgentNode, DeleteRemovesTheNodeOnlyWhenTheQorDeletedIt) {
  CTarnCAgent* a = Agent("OS", "AG");
  Answer("DELETE AGENT 120 " + StatusHex(-1, "Agent AG is running -- not deleted!") + "\n");
  ui_.answers = {vzk::ui::kIdYes};
  // The result is 1 whether or not the QOR deleted the agent, so it says only that the command was
  // taken. The child list and the second box show what happened.
  EXPECT_EQ(a->DeleteAgent(), 1);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].text, "Error deleting Agent on server\nAgent AG is running -- not deleted!");
  EXPECT_TRUE(qorItem_->GetChildList()->Contains(a));
  // Without this the refusal would still be in the answers file and the second delete would fail
  // as well.
  Answer("");
  ui_.answers = {vzk::ui::kIdYes};
  EXPECT_EQ(a->DeleteAgent(), 1);
  EXPECT_FALSE(qorItem_->GetChildList()->Contains(a));
  EXPECT_EQ(Commands().back(), "delete agent AG");
  // The host frees it on 1927.
  EXPECT_EQ(CTarnItemsToFree::PendingCount(&host_), 1);
  EXPECT_TRUE(testkit::Eventually([&] {
    QApplication::processEvents();
    return CTarnItemsToFree::PendingCount(&host_) == 0;
  }));
}

TEST_F(AgentNode, TheVersionIsAskedOfTheAgentThroughItsQor) {
  CTarnCAgent* a = Agent("OS", "AG");
  // No QOR name, under a parent that is no QOR node: no target.
  qorItem_->isQor = 0;
  EXPECT_EQ(a->QueryVersion("", nullptr), 0);
  EXPECT_EQ(Sent(), 0u);
  qorItem_->isQor = 1;
  // A reply that is no version leaves it unknown.
  int32_t v[4] = {9, 9, 9, 9};
  // The nines show that a failed query leaves the caller's array alone. This time the command did
  // go out, so the failure comes from the reply and not from a missing target.
  EXPECT_EQ(a->QueryVersion("", v), 0);
  EXPECT_EQ(v[0], 9);
  EXPECT_EQ(Commands().back(), "GETVERSION");
  // While the version is unknown, comparing with 0.0.0 gives 0.
  EXPECT_EQ(a->CompareVersion(0, 0, 0), 0);
  std::vector<unsigned char> d(16, 0);
  // The version reply is four 32-bit numbers at offsets 0, 4, 8 and 12, here 2, 0, 8 and 21.
  for (int i = 0; i < 4; ++i) tsl::Store32(d.data(), static_cast<size_t>(4 * i), std::vector<int32_t>{2, 0, 8, 21}[i]);
  Answer("GETVERSION 360 " + Hex(d) + "\n");
  EXPECT_EQ(a->QueryVersion("QORF", v), 1);
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{2, 0, 8, 21}));
  EXPECT_EQ(a->CompareVersion(2, 0, 8), 0);
  // A target that does not resolve: unknown, 0.
  EXPECT_EQ(a->QueryVersion("QORX", nullptr), 0);
}

TEST_F(AgentNode, ThePageAsksForTheVersionThroughTheAgentsOwnQor) {
  CTarnCAgent* a = Agent("OS", "AG", "Running");
  // The name differs from that of the parent in the tree, QORF, so the target shows which of the
  // two the page uses. It is put in upper case on the way.
  a->SetQorName("qorb");
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties").End(vzk::ui::kIdCancel);
    EXPECT_EQ(a->EditAgent(), 1);
    EXPECT_TRUE(driver.Finished());
  }
  std::vector<std::string> targets;
  for (const std::string& l : qor_.Received(TMSG_TYPE_RESOLVE)) {
    const std::string t = Unhex(l.substr(l.find("data=") + 5));
    targets.push_back(t.substr(0, t.find('\0')));
  }
  // Exactly one lookup: when QORB.AG does not resolve, the page does not try the parent's QOR
  // instead.
  EXPECT_EQ(targets, (std::vector<std::string>{"QORB.AG"}));
}

TEST_F(AgentNode, ThePageInsertsANodeOfTheTypesClassAndRefusesHistory) {
  CTarnCAgent* from = Agent("ANALYZER", "ANALYZER");
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
          EXPECT_FALSE(page->Item(kIdcAgentStatus)->isVisible());
          EXPECT_FALSE(page->Item(kIdcAgentVersion)->isVisible());
          EXPECT_FALSE(page->Item(kIdcAgentStart)->isEnabled());
          EXPECT_EQ(page->ItemText(kIdcAgentConnect), kConnect);
          EXPECT_EQ(page->ItemText(kIdcAgentTerminate), "10");
          // The new agent starts from the page's own defaults, not from its opener: the type is
          // PRIMARY although the opener is an ANALYZER.
          EXPECT_EQ(page->ItemAs<QComboBox>(kIdcAgentType)->currentText().toStdString(), "PRIMARY");
          EXPECT_EQ(page->ItemAs<QComboBox>(kIdcAgentAutoStart)->currentText().toStdString(), "Yes");
        })
        .Type(kIdcAgentName, "hist1")
        .Choose(kIdcAgentType, "HISTORY")
        .Type(kIdcAgentPgmFile, "/opt/h")
        .Type(kIdcAgentCfgFile, "h.cfg")
        .PressSheet(vzk::ui::kIdOk)
        // The sheet stays with what was typed: the type is put right.
        .Do([](vzk::ui::PropertySheet& s) { EXPECT_TRUE(s.isVisible()); })
        .Choose(kIdcAgentType, "OS")
        .PressSheet(vzk::ui::kIdOk);
    // This box comes up during the first OK, in the middle of the sheet's steps, although it is
    // queued after them.
    driver.Box("Invalid agent type!", vzk::ui::kIdOk);
    EXPECT_EQ(from->OnCommand(40001), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // One command in all: the refused HISTORY type sent nothing, and a create through OK is not
  // followed by a listing, as one through Apply Now is.
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0],
            "create agent HIST1 type=OS autostart=1 pgmfile=/opt/h cfgfile=h.cfg connect=SOCKET,STREAM,SERVER "
            "TerminateIntervalSEC=10");
  CTarnCTreeItem* made = qorItem_->GetChildList()->FindByName("HIST1");
  ASSERT_NE(made, nullptr);
  // The chosen type sets the class, checked both by C++ and by the tree's own class test. The menu
  // and bitmap numbers below follow from that class.
  EXPECT_NE(dynamic_cast<CTarnCAgentOS*>(made), nullptr);
  EXPECT_TRUE(made->IsKindOf(CTarnCAgentOS::ThisClass()));
  EXPECT_EQ(made->GetMenuId(), 717);
  EXPECT_EQ(made->GetBitmapIdA(), 959);
  EXPECT_EQ(made->GetBitmapIdB(), 960);
  EXPECT_NE(made->GetNode(), nullptr);
  EXPECT_EQ(made->GetParentItem(), qorItem_);
}

TEST_F(AgentNode, ApplyNowTurnsTheNewAgentsPageIntoItsEditPage) {
  CTarnCAgent* from = Agent("OS", "HOST");
  // This must be in place before the sheet opens, since the first Apply lists the new agent right
  // after creating it. Name and AutoStart match what the page sends: "newa" goes out as NEWA, and
  // Yes as 1.
  ListAnswer("NEWA", "Stopped");
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Type(kIdcAgentName, "newa")
        .Choose(kIdcAgentType, "OS")
        .Type(kIdcAgentPgmFile, "/opt/vzk/bin/agent")
        .Type(kIdcAgentCfgFile, "agent.cfg")
        .PressSheet(vzk::ui::kCmdApply)
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<CTarnAgentSvrPropertyPage*>(s.ActivePage());
          // The create can no longer be taken back, so the button only closes. From here the page
          // works on an existing agent: its type is fixed, and start and stop follow the listed
          // status.
          EXPECT_EQ(s.Button(vzk::ui::kIdCancel)->text().toStdString(), "Close");
          EXPECT_EQ(page->GetCommand(), kTarnCmdEditProperties);
          EXPECT_TRUE(page->Item(kIdcAgentStatus)->isVisible());
          EXPECT_EQ(page->ItemText(kIdcAgentStatus), "Stopped");
          EXPECT_FALSE(page->Item(kIdcAgentType)->isEnabled());
          EXPECT_TRUE(page->Item(kIdcAgentStart)->isEnabled());
          EXPECT_FALSE(page->Item(kIdcAgentStop)->isEnabled());
        })
        .Choose(kIdcAgentAutoStart, "No")
        .PressSheet(vzk::ui::kCmdApply)
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(from->OnCommand(40001), 1);
    EXPECT_TRUE(driver.Finished());
  }
  const std::vector<std::string> c = Commands();
  // Create, list and alter, and nothing else: turning into the edit page does not ask for the
  // version, and closing sends nothing.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].rfind("create agent NEWA type=OS autostart=1 ", 0), 0u) << c[0];
  EXPECT_EQ(c[1], "list agent NEWA");
  // The second Apply alters what the first created, with the values the QOR listed.
  EXPECT_EQ(c[2], "alter agent NEWA type=OS autostart=0 pgmfile=/opt/vzk/bin/agent cfgfile=agent.cfg "
                  "connect=SOCKET,STREAM,SERVER TerminateIntervalSEC=10");
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(AgentNode, AnInsertUnderAnUnlistedParentGoesOnWithTheListedNode) {
  // The opener stands outside any list: the QOR item has never listed its agents.
  CTarnAgentFields f;
  f.name = "OPENER";
  f.session = s_;
  f.timeout = kWaitMs;
  f.parent = qorItem_;
  f.qorName = "QORF";
  f.type = "OS";
  // The test owns the opener itself. Going through Agent() would have created the parent's child
  // list, and the case under test would be gone.
  std::unique_ptr<CTarnCAgent> opener = TarnMakeAgentNode(f, nullptr, host_.tree);
  ASSERT_EQ(qorItem_->GetChildList(), nullptr);
  std::vector<admin_test::Cell> row = {"NEWB", "OS", "/opt/vzk/bin/agent", "agent.cfg", kConnect, 1, "Stopped", 10};
  // Two answers in one call, as a second call would wipe the first. LIST AGENTS serves the
  // parent's load of its children, LIST AGENT the listing of the new agent, and both hold the same
  // single row.
  Answer("LIST AGENTS 310 " + Hex(Listing(kAgentCols, {Block{1, kAgentCols, {row}}})) + "\n" + "LIST AGENT 310 " +
         Hex(Listing(kAgentCols, {Block{1, kAgentCols, {row}}})) + "\n");
  CTarnAgentSvrPropertyPage* page = nullptr;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Type(kIdcAgentName, "newb")
        .Choose(kIdcAgentType, "OS")
        .Type(kIdcAgentPgmFile, "/opt/vzk/bin/agent")
        .Type(kIdcAgentCfgFile, "agent.cfg")
        .PressSheet(vzk::ui::kCmdApply)
        .Do([&](vzk::ui::PropertySheet& s) {
          // The page belongs to the open sheet, so this pointer is used only inside this step. A
          // failed ASSERT here leaves the lambda and not the test.
          page = dynamic_cast<CTarnAgentSvrPropertyPage*>(s.ActivePage());
          ASSERT_NE(qorItem_->GetChildList(), nullptr);
          // The page edits the node the tree shows, not one of its own.
          EXPECT_EQ(page->GetAgent(), qorItem_->GetChildList()->FindByName("NEWB"));
          EXPECT_NE(page->GetAgent()->GetNode(), nullptr);
        })
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(opener->OnCommand(40001), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // The parent loaded its agents once, and NEWB stands there once: the node made for the create
  // was not added beside the listed one.
  EXPECT_EQ(qorItem_->loads, 1);
  EXPECT_EQ(qorItem_->GetChildList()->GetCount(), 1);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(AgentNode, ThePagesStopCollapsesTheNodeAndKeepsItsChildren) {
  CTarnCAgent* a = Agent("OS", "AG", "Running", 1);
  // Offsets are running sums here too: EntityID ends at 32 + 64 = 96, where Type begins, and the
  // four bytes of Type put Version at 100.
  const std::vector<Col> entityCols = {{"QOR", 11, 32, 0},           {"EntityID", 11, 64, 32},
                                       {"Type", 3, 4, 96},           {"Version", 11, 32, 100},
                                       {"ConnectString", 11, 128, 132}, {"PublicUser", 11, 32, 260},
                                       {"Attributes", 11, 128, 292}};
  Answer("LIST ENTITIES 310 " +
         Hex(Listing(entityCols, {Block{1, entityCols, {{"QORF", "HOST", 6, "1", "", "", ""}}}})) + "\n");
  // Gives the agent a real child first; without one the test could not tell a collapsed list from
  // a deleted one.
  ASSERT_EQ(a->Expand(a->GetName(), a->GetNode()), 1);
  ASSERT_NE(a->GetChildList(), nullptr);
  EXPECT_EQ(a->GetChildList()->GetCount(), 1);
  ui_.boxes.clear();
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties").Press(kIdcAgentStop).End(vzk::ui::kIdCancel);
    EXPECT_EQ(a->EditAgent(), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(Commands().back(), "stop agent AG");
  // Closed, with its child list kept (a stop from the menu deletes it).
  ASSERT_NE(a->GetChildList(), nullptr);
  EXPECT_EQ(a->GetChildList()->IsShown(), 0);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(AgentNode, TheAlerterListsNoChildrenAndEachTypedSheetHasItsHelpKey) {
  CTarnCAgent* alerter = Agent("ALERTER", "ALERTER", "Running");
  // Expanding succeeds without a list and without a request, as the Sent check below confirms.
  EXPECT_EQ(alerter->Expand(alerter->GetName(), alerter->GetNode()), 1);
  EXPECT_EQ(alerter->GetChildList(), nullptr);
  EXPECT_EQ(alerter->OnCommand(kTarnCmdInsertEntity), 0);
  EXPECT_EQ(Sent(), 0u);
  // The alerter's version, once known, is not asked again before its sheet opens.
  alerter->SetVersion(2, 0, 8, 1);
  struct Case {
    CTarnCAgent* agent;
    const char* key;
    int pages;  // the analyzer's Rules page follows its Agent page
  };
  const std::vector<Case> cases = {{alerter, "Agent Properties (Alerter)", 1},
                                   {Agent("ANALYZER", "ANALYZER", "Running"), "Agent Properties (Analyzer)", 2},
                                   {Agent("OS", "HOST", "Running"), "Agent Properties", 1}};
  for (const Case& c : cases) {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties").Do([&](vzk::ui::PropertySheet& s) {
      EXPECT_EQ(s.PageCount(), c.pages);
      // The cast to a reference throws if the sheet is of another class, so a wrong sheet fails
      // the test rather than passing unseen.
      EXPECT_EQ(dynamic_cast<CTarnPropertySheet&>(s).HelpKey(), c.key);
    }).End(vzk::ui::kIdCancel);
    EXPECT_EQ(c.agent->OnCommand(kTarnCmdEditProperties), 1) << c.key;
    EXPECT_TRUE(driver.Finished()) << c.key;
  }
  // Only the pages asked for the version, one question each.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"GETVERSION", "GETVERSION", "GETVERSION"}));
}

TEST_F(AgentNode, TheEditPageChangesOnlyAutoStartAndRestoresARefusedAlter) {
  CTarnCAgent* a = Agent("OS", "AG", "Running", 1);
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
          // On an existing agent these fields are for reading only; AutoStart is the one value the
          // page lets the user change.
          for (int id : {kIdcAgentName, kIdcAgentType, kIdcAgentPgmFile, kIdcAgentCfgFile, kIdcAgentConnect,
                         kIdcAgentStatus, kIdcAgentTerminate})
            EXPECT_FALSE(page->Item(id)->isEnabled()) << id;
          EXPECT_TRUE(page->Item(kIdcAgentAutoStart)->isEnabled());
          EXPECT_FALSE(page->Item(kIdcAgentStart)->isEnabled());
          EXPECT_TRUE(page->Item(kIdcAgentStop)->isEnabled());
          EXPECT_EQ(page->ItemText(kIdcAgentStatus), "Running");
        })
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(a->EditAgent(), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // OK without a change: only the version was asked.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"GETVERSION"}));

  // Set only now, so that the first half of the test runs against the fake's own replies.
  Answer("ALTER AGENT 120 " + StatusHex(-1, "Capability lacking") + "\n");
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties").Choose(kIdcAgentAutoStart, "No").PressSheet(vzk::ui::kIdOk);
    driver.Box("Error altering Agent on server\nCapability lacking", vzk::ui::kIdOk);
    EXPECT_EQ(a->EditAgent(), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(Commands().back(), "alter agent AG type=OS autostart=0 pgmfile=/opt/vzk/bin/agent cfgfile=agent.cfg "
                               "connect=SOCKET,STREAM,SERVER TerminateIntervalSEC=10");
  // The alter command carried autostart=0, so the new value had reached the node. After the
  // refusal both the current and the confirmed value must be 1 again, or the node would show a
  // setting the QOR does not have.
  EXPECT_EQ(a->GetAutoStart(), 1);
  EXPECT_EQ(a->ConfirmedAutoStart(), 1);
}

}  // namespace
