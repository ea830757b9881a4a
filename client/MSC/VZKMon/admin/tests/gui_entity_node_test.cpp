// The entity nodes against the fake QOR: an agent's expansion into its own entities and QOR
// groups, the entity command texts and the values refused before anything is sent, the
// install and uninstall answers, the menus by agent, and the actions' commands and waits.
// The text forms are pure functions; the action text is read back by the NUV agent's own
// action parser.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "agent_test_items.h"
#include "listing_bytes.h"
#include "nuvlang/action_stmt.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/eventually.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tmsg/queue.h"
#include "tsl/bytes.h"
#include "tsl/status.h"
#include "vzk/ui/ids.h"
#include "vzkmon/convert_line_breaks.h"
#include "vzkmon/entity_action_dlg.h"
#include "vzkmon/entity_action_page.h"
#include "vzkmon/entity_svr_property_page.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tarn_entity_qor.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using admin_test::Block;
using admin_test::Cell;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;
using admin_test::Unhex;

// The time limit for the login, the agent and entity items and the direct session calls, in
// milliseconds.
constexpr int32_t kWaitMs = 10000;

std::string StatusHex(int32_t rc, const std::string& text) {
  // A status reply body of 140 bytes with its text from byte 12. The copy is not bounded: the text
  // may have at most 127 characters, so that it fits and a zero byte remains behind it.
  std::vector<unsigned char> d(140, 0);
  tsl::Store32(d.data(), 4, rc);
  std::copy(text.begin(), text.end(), d.begin() + 12);
  return Hex(d);
}

// Per column: name, type, length and offset in the row. Texts have type 11, the 4-byte number type
// 3. Each offset is the sum of the lengths before it, 32 + 64 + 4 = 100 for Version, so the row
// ends at 292 + 128 = 420 and a further column has to start there.
const std::vector<Col> kEntityCols = {{"QOR", 11, 32, 0},           {"EntityID", 11, 64, 32},
                                      {"Type", 3, 4, 96},           {"Version", 11, 32, 100},
                                      {"ConnectString", 11, 128, 132}, {"PublicUser", 11, 32, 260},
                                      {"Attributes", 11, 128, 292}};
const std::vector<Col> kActionCols = {{"ActionName", 11, 64, 0},  {"Description", 11, 64, 64},
                                      {"StartVer", 11, 16, 128},  {"EndVer", 11, 16, 144},
                                      {"ActionType", 11, 16, 160}, {"Action", 11, 128, 176}};

// Runs a session against a fake QOR process. A test scripts the replies with Answer, works on the
// tree items under qorItem_, and reads what reached the QOR with Commands, Resolved and Sent. A
// command with no scripted line gets the fake QOR's own reply, which the tests use as the success
// case.
class EntityNode : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/entity_node_XXXXXX";
    dir_ = mkdtemp(tmpl);
    answers_ = dir_ + "/qor.answers";
    std::ofstream(answers_) << "";
    std::vector<std::string> args = {"--name", "QORF", "--id", "7", "--answers", answers_, "--object", "QORF=7.0.0"};
    int n = 3;
    for (const char* a : {"AG", "ANALYZER", "NUV", "VUV", "ALERTER", "REPOS", "ORACLE", "SYBASE"}) {
      args.push_back("--object");
      // Each agent gets its own version, counted up from 3: AG is 7.3.0, ANALYZER 7.4.0, and
      // SYBASE, the eighth, 7.10.0.
      args.push_back(std::string("QORF.") + a + "=7." + std::to_string(n++) + ".0");
    }
    ASSERT_TRUE(qor_.Start(testkit::TestProgram("fake_qor"), args));
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, kWaitMs), 0);
    auto q = std::make_unique<admin_test::TestQor>("QORF", s_, kWaitMs, host_.tree);
    // The raw pointer is kept before the move. The roots go into the tree first, because the child
    // list needs qorItem_'s node to hang under.
    qorItem_ = q.get();
    host_.roots.AddItem(std::move(q), 0, 0);
    host_.roots.InsertIntoTree(host_.tree, nullptr, 0);
    qorItem_->SetChildList(std::make_unique<CTarnCTreeItemList>(qorItem_));
    qorItem_->GetChildList()->InsertIntoTree(host_.tree, qorItem_->GetNode(), 0);
    host_.show();
  }
  void TearDown() override {
    TSESS_Free(s_);
    // With an error code the removal does not throw when a file cannot be deleted.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Adds an agent node under the QOR and returns a borrowed pointer; the QOR's child list owns it.
  // The type comes first and the name second, both plain strings, so swapping them compiles and
  // changes what the node offers.
  CTarnCAgent* Agent(const std::string& type, const std::string& name) {
    CTarnAgentFields f;
    f.name = name;
    f.session = s_;
    f.timeout = kWaitMs;
    f.parent = qorItem_;
    f.qorName = "QORF";
    f.type = type;
    f.pgmFile = "/opt/vzk/bin/agent";
    f.cfgFile = "agent.cfg";
    f.connect = "SOCKET,STREAM,SERVER";
    f.status = "Running";
    auto node = TarnMakeAgentNode(f, nullptr, host_.tree);
    CTarnCAgent* raw = node.get();
    qorItem_->GetChildList()->AddItem(std::move(node), 1, 0);
    return raw;
  }
  // An entity of server under agent, in the agent's shown child list.
  CTarnCEnt* Entity(CTarnCAgent* agent, const std::string& name, const std::string& type = "ORACLE",
                    const std::string& server = "QORF") {
    // Made on the first entity of the agent; a new list for a later one would replace the entities
    // already there.
    if (agent->GetChildList() == nullptr) {
      agent->SetChildList(std::make_unique<CTarnCTreeItemList>(agent));
      agent->GetChildList()->InsertIntoTree(host_.tree, agent->GetNode(), 0);
    }
    // The fixed values here reappear in the expected command texts: version 9.2, connect string
    // host:1521, user mon, keep-alive 60, attributes "MS;", StdRule 1, StdStore 0, and no
    // password.
    auto e = std::make_unique<CTarnCEnt>(name, 802, 802, kTarnEntityMenuId, s_, 0, kWaitMs, host_.tree, agent, "QORF",
                                         agent->GetName(), agent->GetType(), server, type, "9.2", "host:1521", "mon",
                                         0, "60", "", "", 0, "MS;", 1, 0, -1);
    CTarnCEnt* raw = e.get();
    agent->GetChildList()->AddItem(std::move(e), 1, 0);
    return raw;
  }
  // Replaces the whole file, so earlier answers are gone and an empty text brings back the fake
  // QOR's own replies. A line holds the start of a command, a number and the body in hex. Tests
  // call it in mid-run; the temporary stream is closed before the next command goes out.
  void Answer(const std::string& lines) { std::ofstream(answers_) << lines; }
  // The record gives the body in hex after "data=" (5 characters). The text is cut at its
  // terminating zero so that it compares with plain strings.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const std::string& l : qor_.Received(TMSG_TYPE_COMMAND)) {
      const std::string t = Unhex(l.substr(l.find("data=") + 5));
      out.push_back(t.substr(0, t.find('\0')));
    }
    return out;
  }
  std::vector<std::string> Resolved() const {
    std::vector<std::string> out;
    for (const std::string& l : qor_.Received(TMSG_TYPE_RESOLVE)) {
      const std::string t = Unhex(l.substr(l.find("data=") + 5));
      out.push_back(t.substr(0, t.find('\0')));
    }
    return out;
  }
  // Counts address lookups too, so an unchanged number means that the node did not even resolve
  // its agent.
  size_t Sent() const { return qor_.Received(TMSG_TYPE_COMMAND).size() + qor_.Received(TMSG_TYPE_RESOLVE).size(); }
  std::vector<std::string> Names(CTarnCTreeItemList* list) const {
    std::vector<std::string> out;
    for (CTarnCTreeItem* i : *list) out.push_back(i->GetName());
    return out;
  }

  std::string dir_, answers_;
  testkit::FakeQorProcess qor_;
  HTSESS s_ = nullptr;
  testkit::UiRecorder ui_;
  // Members are destroyed in reverse order, so the tree and its items go before the recorder and
  // the fake QOR process.
  admin_test::TreeHost host_;
  admin_test::TestQor* qorItem_ = nullptr;
};

TEST_F(EntityNode, ExpansionHangsOwnEntitiesFirstThenOneGroupPerOtherQor) {
  CTarnCAgent* a = Agent("ANALYZER", "ANALYZER");
  // Foreign rows in descending order and one foreign QOR split by an own row; no
  // KeepAlive, StdRule or StdStore column.
  const std::vector<std::vector<Cell>> rows = {
      {"SRVB", "B2", 2, "9", "c", "u", "a=1"},  {"QORF", "ZDB", 1, "12", "c", "u", ""},
      {"SRVA", "A1", 3, "8", "c", "u", ""},     {"QORF", "ADB", 5, "1", "c", "u", ""},
      {"SRVB", "B1", 6, "3", "c", "u", "x"},
  };
  Answer("LIST ENTITIES 310 " + Hex(Listing(kEntityCols, {Block{1, kEntityCols, rows}})) + "\n");
  ASSERT_EQ(a->Expand(a->GetName(), a->GetNode()), 1);
  // The agent's address is looked up by QOR and agent name before the command goes to it.
  EXPECT_EQ(Resolved().back(), "QORF.ANALYZER");
  EXPECT_EQ(Commands().back(), "List Entities");
  CTarnCTreeItemList* list = a->GetChildList();
  ASSERT_NE(list, nullptr);
  // Own entities sorted by name, then the groups sorted by name. SRVB's two rows stand first and
  // last in the listing, with other QORs between them, and still share one group.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"ADB", "ZDB", "SRVA", "SRVB"}));
  auto* srvb = list->GetAt(3);
  ASSERT_EQ(srvb->IsEntityQor(), 1);
  EXPECT_EQ(srvb->GetBitmapIdA(), 820);
  EXPECT_EQ(srvb->GetBitmapIdB(), 821);
  EXPECT_EQ(Names(srvb->GetChildList()), (std::vector<std::string>{"B1", "B2"}));

  // ADB has type code 5, which names no type, so the entity has an empty type, picture id 0 and no
  // bitmap.
  auto* undefined = dynamic_cast<CTarnCEnt*>(list->GetAt(0));
  ASSERT_NE(undefined, nullptr);
  EXPECT_EQ(undefined->GetEntityType(), "");  // "Undefined" is no entity type
  EXPECT_EQ(undefined->GetBitmapIdA(), 0);
  EXPECT_EQ(undefined->GetBitmapA(), nullptr);
  auto* zdb = dynamic_cast<CTarnCEnt*>(list->GetAt(1));
  ASSERT_NE(zdb, nullptr);
  EXPECT_EQ(zdb->GetEntityType(), "SYBASE");
  EXPECT_EQ(zdb->GetBitmapIdA(), 805);  // no StdRule: the plain picture
  EXPECT_EQ(zdb->GetKeepAlive(), "0");
  EXPECT_EQ(zdb->GetStdRule(), 0);
  EXPECT_EQ(zdb->GetServerName(), "QORF");
  EXPECT_EQ(zdb->GetAgentName(), "ANALYZER");
  EXPECT_EQ(zdb->GetAgentType(), "ANALYZER");
  EXPECT_EQ(zdb->GetVersion(), "12");
  EXPECT_EQ(zdb->GetParentItem(), a);
  auto* b2 = dynamic_cast<CTarnCEnt*>(srvb->GetChildList()->GetAt(1));
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->GetServerName(), "SRVB");
  EXPECT_EQ(b2->GetAttributes(), "a=1");
  EXPECT_EQ(b2->GetEntityType(), "ORACLE");
  // Every child has its node under the agent's.
  EXPECT_NE(srvb->GetNode(), nullptr);
  EXPECT_NE(zdb->GetNode(), nullptr);
}

TEST_F(EntityNode, ExpansionReadsTheOptionalColumnsAndRefusesABadListing) {
  CTarnCAgent* a = Agent("PRIMARY", "AG");
  std::vector<Col> cols = kEntityCols;
  // The optional numbers follow the last fixed column, which ends at 420, and lie 4 bytes apart.
  cols.push_back({"KeepAlive", 3, 4, 420});
  cols.push_back({"StdRule", 3, 4, 424});
  cols.push_back({"StdStore", 3, 4, 428});
  Answer("LIST ENTITIES 310 " +
         Hex(Listing(cols, {Block{1, cols, {{"QORF", "DB1", 1, "12", "c", "u", "", 45, 1, 1}}}})) + "\n");
  ASSERT_EQ(a->Expand(a->GetName(), a->GetNode()), 1);
  auto* e = dynamic_cast<CTarnCEnt*>(a->GetChildList()->GetAt(0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetKeepAlive(), "45");
  EXPECT_EQ(e->GetStdRule(), 1);
  EXPECT_EQ(e->GetStdStore(), 1);
  // Type code 1 with StdRule 1 gives 804; the same type without the rule gives 805.
  EXPECT_EQ(e->GetBitmapIdA(), 804);
  a->Collapse(a->GetNode(), 1);

  // "Type" as a text: nothing is listed.
  std::vector<Col> bad = kEntityCols;
  // Column 2 is Type. With type 11 the listing is still well formed, but its value is a text and
  // not the number the expansion needs, so the expansion fails as a whole.
  bad[2].type = 11;
  Answer("LIST ENTITIES 310 " + Hex(Listing(bad, {Block{1, bad, {{"QORF", "DB1", "x", "12", "c", "u", ""}}}})) + "\n");
  EXPECT_EQ(a->Expand(a->GetName(), a->GetNode()), 0);
  EXPECT_EQ(a->GetChildList(), nullptr);
}

// An empty password still leaves the slash, as in public=u/. The attributes stand in braces
// because they may hold ';' themselves. local or remote comes from the remote flag, and both Std
// options are written whether 0 or 1.
TEST(EntityTexts, CreateOptionsInTheirOrder) {
  CTarnEntityDefinition d;
  d.type = "ORACLE";
  d.version = "9";
  d.connect = "h:1";
  d.publicUser = "u";
  d.attributes = "A=1";
  d.keepAlive = "60";
  d.stdRule = 1;
  EXPECT_EQ(TarnEntityOptions(d), ";type=ORACLE;version=9;connect=\"h:1\";public=u/;attr={A=1};keepalive=60;local;"
                                  "StdRule=1;StdStore=0;");
  d.remote = 1;
  d.publicPassword = "p";
  d.stdRule = 0;
  d.stdStore = 1;
  EXPECT_EQ(TarnEntityOptions(d), ";type=ORACLE;version=9;connect=\"h:1\";public=u/p;attr={A=1};keepalive=60;remote;"
                                  "StdRule=0;StdStore=1;");
}

// The type comes from the code alone, and stdRule picks between two pictures. Neither ids nor pair
// indexes follow one step: SYBASE has 804 with the rule and 805 without, MSSQLSERVER 962 and 961;
// the pairs lie 5 apart up to NUV (17 and 12), but VUV has 18 and 19. Codes 0 and 5 give id 0 and
// pair -1.
TEST(EntityTexts, TypeCodesAndTheirPictures) {
  struct Case {
    int32_t code, stdRule;
    std::string type;
    uint16_t bitmap;
    int pair;
  };
  for (const Case& c : std::vector<Case>{{1, 1, "SYBASE", 804, 13},     {1, 0, "SYBASE", 805, 8},
                                         {2, 1, "ORACLE", 802, 14},     {2, 0, "ORACLE", 803, 9},
                                         {3, 1, "MSSQLSERVER", 962, 15}, {3, 0, "MSSQLSERVER", 961, 10},
                                         {4, 1, "MPEIX", 966, 16},      {4, 0, "MPEIX", 965, 11},
                                         {6, 1, "NUV", 964, 17},        {6, 0, "NUV", 963, 12},
                                         {7, 1, "VUV", 990, 18},        {7, 0, "VUV", 989, 19},
                                         {5, 1, "Undefined", 0, -1},    {0, 0, "Undefined", 0, -1}}) {
    const CTarnEntityTypeBitmap t = TarnEntityTypeOfCode(c.code, c.stdRule);
    EXPECT_EQ(t.type, c.type) << c.code;
    EXPECT_EQ(t.bitmapId, c.bitmap) << c.code;
    EXPECT_EQ(t.pairIndex, c.pair) << c.code;
  }
}

// Each text in the table is written by TarnCreateActionText and read back by
// TNUV_ParseActionStatement, so the treatment of ';', quotes and line ends is proved by an equal
// result, not by its exact form. An empty field leaves just its surrounding blanks, as the five
// between "TYPE OS;" and "AS" in the first case.
TEST(EntityTexts, CreateActionFormsAndTheirReadingByTheAgent) {
  struct Case {
    const char* what;
    CTarnEntityAction a;
    std::string text;  // "" when only the read-back is checked
  };
  const std::vector<Case> cases = {
      {"empty description and start version", {"a1", "", "", "", "OS", "/bin/true"},
       "CREATE ACTION a1;ENTITY=QORF.DB1; TYPE OS;     AS /bin/true"},
      {"start version without end", {"a2", "d", "7", "", "OS", "x"},
       "CREATE ACTION a2;ENTITY=QORF.DB1; TYPE OS; DESCRIPTION d ;  VERSION 7 ;  AS x"},
      {"both versions", {"a3", "", "2", "5", "OS", "x"}, "CREATE ACTION a3;ENTITY=QORF.DB1; TYPE OS;   VERSION 2  TO 5 ; AS x"},
      {"a ';' and quotes in the description", {"a4", "copy; \"all\" 'of' it", "1", "", "OS", "x"}, ""},
      {"line ends and a double blank", {"a5", "one\ntwo\r\nthree  four", "", "", "SQL", "select 1"}, ""},
      {"a ';' in the type and the versions", {"a6", "", "1;2", "3;4", "O;S", "x"}, ""},
  };
  for (const Case& c : cases) {
    const std::string text = TarnCreateActionText(c.a, "QORF", "DB1");
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text) << c.what;
    }
    // The agent takes the text after its first word.
    ASSERT_EQ(text.rfind("CREATE ", 0), 0u) << c.what;
    TNUV_ACTIONDEF* read = nullptr;
    // 7 is the length of "CREATE ", which the check above has made sure of.
    ASSERT_EQ(TNUV_ParseActionStatement(text.c_str() + 7, &read), 0) << c.what << ": " << text;
    EXPECT_STREQ(read->name, c.a.name.c_str()) << c.what;
    EXPECT_STREQ(read->entity, "QORF.DB1") << c.what;
    EXPECT_STREQ(read->description, c.a.description.c_str()) << c.what;
    EXPECT_STREQ(read->type, c.a.type.c_str()) << c.what;
    EXPECT_STREQ(read->startVersion, c.a.startVersion.c_str()) << c.what;
    EXPECT_STREQ(read->endVersion, c.a.endVersion.c_str()) << c.what;
    EXPECT_STREQ(read->command, c.a.definition.c_str()) << c.what;
    // The caller owns the parsed definition, and the status is reset so that one case cannot
    // influence the next.
    TNUV_FreeActionDef(&read);
    TSL_ResetStatus(0);
  }
  // What the language cannot write is not sent.
  EXPECT_EQ(TarnCreateActionText({"a7", "a;\\n", "", "", "OS", "x"}, "QORF", "DB1"), "");
  struct Name {
    std::string name;
    bool ok;
  };
  // 63 characters is the longest name: 63 times 'a' passes, 64 does not, and the empty name is
  // refused too.
  for (const Name& n : std::vector<Name>{{"backup_1-a", true}, {std::string(63, 'a'), true}, {"", false},
                                         {std::string(64, 'a'), false}, {"a b", false}, {"a;b", false},
                                         {"../x", false}})
    EXPECT_EQ(TarnActionNameRefusal(n.name).empty(), n.ok) << n.name;
}

TEST_F(EntityNode, CommandsCarryTheFieldsAndGoToTheEntitysAgent) {
  CTarnCAgent* a = Agent("ANALYZER", "ANALYZER");
  CTarnCEnt* e = Entity(a, "db1", "oracle", "srv2");
  // Name, server and type are kept in upper case. A type outside the known ones is refused with 0
  // and leaves the old one in place.
  EXPECT_EQ(e->GetName(), "DB1");
  EXPECT_EQ(e->GetServerName(), "SRV2");
  EXPECT_EQ(e->GetEntityType(), "ORACLE");
  EXPECT_EQ(e->SetEntityType("DB2"), 0);
  EXPECT_EQ(e->GetEntityType(), "ORACLE");
  e->SetRemote(1);
  e->SetPublicPassword("p");
  ASSERT_EQ(e->CreateOnServer(), 1) << (ui_.boxes.empty() ? "" : ui_.boxes[0].text);
  ASSERT_EQ(e->AlterOnServer(), 1);
  ASSERT_EQ(e->DeleteOnServer(), 1);
  ASSERT_EQ(e->UninstallObjects(), 1);
  const std::string options =
      ";type=ORACLE;version=9.2;connect=\"host:1521\";public=mon/p;attr={MS;};keepalive=60;remote;StdRule=1;"
      "StdStore=0;";
  EXPECT_EQ(Commands(), (std::vector<std::string>{"create entity SRV2.DB1" + options, "alter entity SRV2.DB1" + options,
                                                  "delete entity SRV2.DB1", "uninstall objects SRV2.DB1"}));
  // The entity's server is SRV2, but the commands go to the agent it hangs under.
  for (const std::string& r : Resolved()) EXPECT_EQ(r, "QORF.ANALYZER");
  EXPECT_TRUE(ui_.boxes.empty());

  // A refusal shows the operation's text and the server's reason.
  Answer("ALTER ENTITY 120 " + StatusHex(-1, "Not allowed") + "\nUNINSTALL OBJECTS 120 " + StatusHex(5, "busy") + "\n");
  // Two answers were scripted at once, one line per command. -1 and 5 both count as failures: the
  // call returns 0 and shows the server's reason on the second line of the box.
  EXPECT_EQ(e->AlterOnServer(), 0);
  EXPECT_EQ(e->UninstallObjects(), 0);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "Error altering Entity on server\nNot allowed");
  EXPECT_EQ(ui_.boxes[1].text, "Error uninstalling objects\nbusy");

  // Install does not wait: a refusal arrives later, for the pump.
  ui_.boxes.clear();
  Answer("INSTALL OBJECTS 120 " + StatusHex(-1, "refused") + "\n");
  EXPECT_EQ(e->InstallObjects(), 1);
  EXPECT_TRUE(ui_.boxes.empty());
  // InstallObjects returned without a reply, so the command may not have been recorded yet;
  // reading Commands just once would be a race.
  EXPECT_TRUE(testkit::Eventually([&] { return Commands().back() == "install objects SRV2.DB1"; }));
}

// Each bad value is set on a fresh entity and tried through create and alter alike. The lengths
// are one over the limit: 128 characters where 127 can be sent, 64 where 63 can.
TEST_F(EntityNode, ValuesThatWouldChangeTheCommandAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    std::function<void(CTarnCEnt*)> set;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no server", [](CTarnCEnt* e) { e->SetServerName(""); }, "Server name must be specified"},
      {"no entity", [](CTarnCEnt* e) { e->SetName("", 1); }, "Entity name must be specified"},
      {"no version", [](CTarnCEnt* e) { e->SetVersion(""); }, "Version must be specified"},
      {"a blank in the server", [](CTarnCEnt* e) { e->SetServerName("A B"); },
       "The server name is not valid: it may hold only letters, digits, '-' and '_'."},
      {"a ';' in the entity", [](CTarnCEnt* e) { e->SetName("A;type=X", 1); },
       "The entity name is not valid: it may hold only letters, digits, '-', '_' and ':'."},
      {"a second word in the version", [](CTarnCEnt* e) { e->SetVersion("9;remote"); },
       "The version is not valid: it may not hold a blank, ';' or '='."},
      {"a blank in the keep-alive", [](CTarnCEnt* e) { e->SetKeepAlive("6 0"); },
       "The keep-alive is not valid: it may not hold a blank, ';' or '='."},
      {"a quote in the connect string", [](CTarnCEnt* e) { e->SetConnectString("h\";remote"); },
       "The connect string is not valid: it holds a double quote."},
      {"open braces", [](CTarnCEnt* e) { e->SetAttributes("A={1"); },
       "The attributes is not valid: its braces do not balance."},
      {"a slash in the user", [](CTarnCEnt* e) { e->SetPublicUser("a/b"); },
       "The public user is not valid: it may not hold '/', ';' or a blank."},
      {"a ';' in the password", [](CTarnCEnt* e) { e->SetPublicPassword("p;local"); },
       "The password is not valid: it may not hold ';', '\"' or a blank."},
      {"a long connect string", [](CTarnCEnt* e) { e->SetConnectString(std::string(128, 'c')); },
       "The connect string is too long: at most 127 characters can be sent."},
      {"a long entity name", [](CTarnCEnt* e) { e->SetName(std::string(64, 'E'), 1); },
       "The entity name is too long: at most 63 characters can be sent."},
  };
  CTarnCAgent* a = Agent("ANALYZER", "ANALYZER");
  for (const Case& c : cases) {
    for (const bool create : {true, false}) {
      CTarnCEnt* e = Entity(a, "DB1");
      c.set(e);
      ui_.boxes.clear();
      EXPECT_EQ(create ? e->CreateOnServer() : e->AlterOnServer(), 0) << c.what;
      ASSERT_EQ(ui_.boxes.size(), 1u) << c.what;
      EXPECT_EQ(ui_.boxes[0].text, c.text) << c.what;
      // The count runs over the whole test, so it is 0 just as long as no case before this one
      // sent anything either.
      EXPECT_EQ(Sent(), 0u) << c.what;
      // Taken out again so that the next DB1 does not meet a second child of the same name.
      a->GetChildList()->RemoveItem(e, 1);
    }
  }
  // A delete needs only the two names, and a ':' in the entity name passes.
  CTarnCEnt* e = Entity(a, "HOST:DB");
  // An empty version refuses a create, as shown above, but a delete does not send it.
  e->SetVersion("");
  EXPECT_EQ(e->DeleteOnServer(), 1);
  EXPECT_EQ(Commands().back(), "delete entity QORF.HOST:DB");
}

// The menu depends on the agent's type and name together: of the PRIMARY agents, NUV offers Edit
// and the actions, VUV just Edit, and ORACLE the full menu. 300 actions are listed but 256 execute
// items appear, the menu's limit.
TEST_F(EntityNode, MenusFollowTheAgentsNameAndType) {
  // 300 actions for the PRIMARY agents' entities.
  std::vector<std::vector<Cell>> actions;
  for (int i = 0; i < 300; ++i)
    actions.push_back({("act" + std::to_string(i)).c_str(), "", "", "", "OS", "x"});
  const std::string listing = Hex(Listing(kActionCols, {Block{1, kActionCols, actions}}));
  Answer("LIST ACTIONS;ENTITY=QORF.DB1 310 " + listing + "\n");
  struct Case {
    const char* type;
    const char* name;
    std::vector<std::string> items;  // texts, separators as "-"
    size_t executes;
  };
  const std::string install = kTarnInstallObjectsText;
  const std::vector<Case> cases = {
      {"PRIMARY", "NUV", {"Edit", "-"}, 256},
      {"PRIMARY", "VUV", {"Edit"}, 0},
      {"ANALYZER", "ANALYZER", {"Insert", "Edit", "Delete"}, 0},
      {"ALERTER", "ALERTER", {"Insert", "Edit", "Delete"}, 0},
      {"REPOSITORY", "REPOS", {"Insert", "Edit", "Delete"}, 0},
      {"PRIMARY", "ORACLE", {"Insert", "Edit", "Delete", "-", install, "-", "  Entity Wizard ", "-"}, 256},
      {"OS", "AG", {"Insert", "Edit", "Delete", "-", install}, 0},
  };
  for (const Case& c : cases) {
    CTarnCAgent* a = Agent(c.type, c.name);
    CTarnCEnt* e = Entity(a, "DB1");
    ui_.menus.clear();
    ASSERT_EQ(e->ShowContextMenu(e->GetNode(), nullptr, &host_, ""), 1) << c.name;
    ASSERT_EQ(ui_.menus.size(), 1u) << c.name;
    std::vector<std::string> texts;
    size_t executes = 0;
    for (const auto& item : ui_.menus[0].items) {
      // Execute items are counted apart from the fixed ones: their ids run on from
      // kTarnCmdEntityActionFirst in list order, so the id minus that first value is the action's
      // index.
      if (!item.separator && item.id >= kTarnCmdEntityActionFirst) {
        EXPECT_EQ(item.text, "  execute... act" + std::to_string(executes) + " ") << c.name;
        EXPECT_EQ(item.id, kTarnCmdEntityActionFirst + executes) << c.name;
        ++executes;
        continue;
      }
      texts.push_back(item.separator ? "-" : item.text);
    }
    EXPECT_EQ(texts, c.items) << c.name;
    EXPECT_EQ(executes, c.executes) << c.name;
  }
  // The kept list answers later menus: one listing per entity.
  size_t lists = 0;
  for (const std::string& cmd : Commands()) lists += cmd == "LIST ACTIONS;ENTITY=QORF.DB1" ? 1 : 0;
  // One listing for the NUV case and one for the ORACLE case; the five menus without execute items
  // do not ask for actions.
  EXPECT_EQ(lists, 2u);
  // The wizard is for database types under a PRIMARY agent, and comes with its own program.
  CTarnCEnt* mpeix = Entity(Agent("PRIMARY", "SYBASE"), "M1", "MPEIX");
  EXPECT_EQ(mpeix->OnCommand(kTarnCmdEntityWizard), 0);
}

TEST_F(EntityNode, ActionsAreListedCreatedDeletedAndRunByCommandId) {
  CTarnCAgent* a = Agent("PRIMARY", "NUV");
  CTarnCEnt* e = Entity(a, "DB1", "NUV");
  std::vector<Col> lower = kActionCols;
  // Column names are found whatever their case.
  lower[0].name = "actionname";
  // Two blocks: the rows of both, in order.
  std::vector<Col> second = lower;
  for (Col& c : second) c.block = 2;
  std::vector<Col> both = lower;
  both.insert(both.end(), second.begin(), second.end());
  Answer("LIST ACTIONS;ENTITY=QORF.DB1 310 " +
         Hex(Listing(both, {Block{1, lower, {{"one", "first", "1", "2", "OS", "x"}}},
                            Block{2, second, {{"two", "", "", "", "SQL", "y"}}}})) +
         "\n");
  // Returns the number of actions, and GetAction counts on over both blocks: the row of block 2 is
  // index 1. The argument is 1 for a refresh, as further below.
  ASSERT_EQ(e->ListActions(0), 2);
  EXPECT_EQ(e->GetAction(0)->name, "one");
  EXPECT_EQ(e->GetAction(0)->description, "first");
  EXPECT_EQ(e->GetAction(1)->type, "SQL");
  EXPECT_EQ(Resolved().back(), "QORF.NUV");

  // No such action: nothing sent.
  const size_t before = Sent();
  // With two actions the valid indexes are 0 and 1; -1 and 2 are the first values outside on
  // either side.
  EXPECT_EQ(e->ExecuteAction(-1), -1);
  EXPECT_EQ(e->ExecuteAction(2), -1);
  EXPECT_EQ(Sent(), before);

  // A reply of another request, arriving first, stays queued for the pump.
  TMSG_CMDID other{0, 0};
  static const char kOther[] = "other request";
  const TMSG_TRIPLE qor{{7, 0, 0}};
  // The call fills in other, the id under which the reply is fetched below. The 7 in qor is the
  // --id the fake QOR was started with.
  ASSERT_GT(TSESS_SendMessage(s_, TMSG_TYPE_COMMAND, &other, nullptr, 1, &qor, sizeof kOther, kOther, kWaitMs), 0);
  Answer("EXECUTE ACTION 120 " + StatusHex(0, "Execute Action 'one' on 'QORF.DB1' returned 3.") +
         "\nCREATE ACTION 120 " + StatusHex(-1, "Action already exists") + "\n");
  // Success means status 0 of the command: the action's own result, the 3 in the text, does not
  // turn it into a failure.
  EXPECT_EQ(e->ExecuteAction(0), 1);
  EXPECT_EQ(Commands().back(), "EXECUTE ACTION one;ENTITY=QORF.DB1");
  // ExecuteAction takes the reply to its own command, so the reply to the other request is still
  // there to be fetched by its id. A bad pointer and null are ruled out before the message is
  // freed.
  TIPC_MSG* kept = TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &other, 1, 1, kWaitMs);
  ASSERT_FALSE(TIPC_IsBadPointer(kept));
  ASSERT_NE(kept, nullptr);
  TSESS_FreeMessage(kept);

  // Replace: the delete, then the create; a refused create is a failure.
  EXPECT_EQ(e->CreateAction(e->GetAction(1), 1), 0);
  const auto c = Commands();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[c.size() - 2], "DELETE ACTION two;ENTITY=QORF.DB1; ");
  EXPECT_EQ(c.back(), "CREATE ACTION two;ENTITY=QORF.DB1; TYPE SQL;     AS y");
  EXPECT_EQ(e->DeleteAction(e->GetAction(0)), 1);

  // A name the agent would refuse is not sent.
  ui_.boxes.clear();
  const size_t sent = Sent();
  const CTarnEntityAction bad{"a b", "", "", "", "OS", "x"};
  EXPECT_EQ(e->CreateAction(&bad, 0), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Invalid action name: 1 to 63 letters, digits, '_' and '-' are allowed");
  EXPECT_EQ(Sent(), sent);

  // A refresh answered by a status leaves no list.
  Answer("LIST ACTIONS;ENTITY=QORF.DB1 120 " + StatusHex(-1, "Unknown entity") + "\n");
  EXPECT_EQ(e->ListActions(1), 0);

  // An entity name that would add a section to the command sends nothing.
  CTarnCEnt* odd = Entity(a, "X;ENTITY=QORF.DB1", "NUV");
  // Written into a command, odd's name would add a second ENTITY section that names DB1. Both
  // calls return 0 before any lookup, so Sent does not move.
  const size_t now = Sent();
  EXPECT_EQ(odd->ListActions(1), 0);
  const CTarnEntityAction good{"ok", "", "", "", "OS", "x"};
  EXPECT_EQ(odd->CreateAction(&good, 0), 0);
  EXPECT_EQ(Sent(), now);
}

TEST_F(EntityNode, DeleteAsksThenLeavesTheTreeOnlyWhenTheServerAgrees) {
  CTarnCAgent* a = Agent("ANALYZER", "ANALYZER");
  CTarnCEnt* e = Entity(a, "DB1");
  Answer("DELETE ENTITY 120 " + StatusHex(-1, "in use") + "\n");
  ui_.answers = {vzk::ui::kIdYes};
  // 1 says that the command was handled, not that the entity is gone: it is the result here, where
  // the server refuses, and below, where it agrees. The question takes the first box, the server's
  // refusal the second.
  EXPECT_EQ(e->OnCommand(kTarnCmdDelete), 1);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "Warning: Deletes entity for all agents!\r\nOK to delete DB1?");
  EXPECT_TRUE(a->GetChildList()->Contains(e));
  // Drops the scripted refusal, so the second delete succeeds.
  Answer("");
  ui_.answers = {vzk::ui::kIdYes};
  EXPECT_EQ(e->OnCommand(kTarnCmdDelete), 1);
  EXPECT_FALSE(a->GetChildList()->Contains(e));
}

// For SYBASE a '/' in the connect string adds "MS;"; without it "DBCC;" is added, unless the
// attributes already name it in upper or lower case. Trailing blanks, tabs and line ends are cut
// first and a missing ';' is put in before the addition: "A=1" becomes "A=1;DBCC;". For ORACLE
// just the trimming remains.
TEST(EntityTexts, TheSybaseAttributeRule) {
  struct Case {
    const char* type;
    const char* connect;
    const char* attributes;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{{"SYBASE", "host/db", "", "MS;"},
                                         {"SYBASE", "host", "", "DBCC;"},
                                         {"SYBASE", "host", "A=1", "A=1;DBCC;"},
                                         {"SYBASE", "host", "A=1;", "A=1;DBCC;"},
                                         {"SYBASE", "host", "dbcc=2;A=1", "dbcc=2;A=1"},
                                         {"SYBASE", "h/x", "A=1 \t\r\n", "A=1;MS;"},
                                         {"SYBASE", "h/x", " \t", "MS;"},
                                         {"ORACLE", "h/x", "A=1  ", "A=1"},
                                         {"ORACLE", "h/x", "", ""}}) {
    std::string refusal;
    EXPECT_EQ(TarnEntityAttributes(c.type, c.connect, c.attributes, &refusal), c.out) << c.attributes;
    EXPECT_EQ(refusal, "") << c.attributes;
  }
}

TEST_F(EntityNode, InsertUnderTheAnalyzerMakesAGroupOnceAndRefusesItsOwnQor) {
  CTarnCAgent* a = Agent("ANALYZER", "ANALYZER");
  Answer("LIST ENTITIES 310 " +
         Hex(Listing(kEntityCols, {Block{1, kEntityCols, {{"SRV9", "OWN1", 2, "9", "", "", ""}}}})) + "\n");
  // One foreign entity, so the agent has the group SRV9 before the insert, and SRV2 has to be
  // sorted in before it.
  ASSERT_EQ(a->Expand(a->GetName(), a->GetNode()), 1);
  Answer("");
  {
    // The steps are queued first and run while OnCommand shows the sheet; Finished then tells
    // whether the whole script was used. A step added after OnCommand would come too late.
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
          EXPECT_EQ(page->ItemAs<QComboBox>(kIdcEntityType)->count(), 6);
          EXPECT_EQ(page->ItemAs<QComboBox>(kIdcEntityType)->currentText().toStdString(), "ORACLE");
          EXPECT_EQ(page->ItemText(kIdcEntityServer), "QORF");
          EXPECT_FALSE(page->Item(kIdcEntityConnect)->isVisible());
          EXPECT_TRUE(page->Item(kIdcEntityStdRule)->isVisible());
        })
        // The name edit takes no select-all key: the field is emptied first.
        .Do([](vzk::ui::PropertySheet& s) {
          dynamic_cast<vzk::ui::Dialog*>(s.ActivePage())->SetItemText(kIdcEntityServer, "");
        })
        .Type(kIdcEntityServer, "srv2")
        .Type(kIdcEntityName, "db1")
        .Type(kIdcEntityVersion, "9.2")
        .Check(kIdcEntityStdRule, 1)
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(a->OnCommand(kTarnCmdInsertEntity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  ASSERT_FALSE(Commands().empty());
  // The typed names are sent in upper case. SRV2 is not the agent's QOR, so the entity is remote;
  // the fields not filled in are sent empty, not left out.
  EXPECT_EQ(Commands().back(),
            "create entity SRV2.DB1;type=ORACLE;version=9.2;connect=\"\";public=/;attr={};keepalive=;remote;StdRule=1;"
            "StdStore=0;");
  CTarnCTreeItem* group = a->GetChildList()->FindByName("SRV2");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->IsEntityQor(), 1);
  EXPECT_EQ(group->GetBitmapIdA(), 820);
  EXPECT_EQ(group->GetBitmapIdB(), 821);
  EXPECT_NE(group->GetNode(), nullptr);
  ASSERT_NE(group->GetChildList(), nullptr);
  CTarnCTreeItem* db1 = group->GetChildList()->FindByName("DB1");
  ASSERT_NE(db1, nullptr);
  EXPECT_NE(db1->GetNode(), nullptr);
  // A node alone is not enough: the entity must hang under the group, not directly under the
  // agent.
  EXPECT_EQ(vzk::tctree::TcTree::ParentOf(db1->GetNode()), group->GetNode());
  EXPECT_EQ(db1->GetBitmapIdA(), 802);

  // From the group: its QOR is given, and the group is reused.
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Do([](vzk::ui::PropertySheet& s) {
          EXPECT_EQ(dynamic_cast<vzk::ui::Dialog*>(s.ActivePage())->ItemText(kIdcEntityServer), "SRV2");
        })
        .Type(kIdcEntityName, "db2")
        .Type(kIdcEntityVersion, "10")
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(group->OnCommand(kTarnCmdInsertEntity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // Still two groups: SRV2 took the second entity instead of being made again.
  EXPECT_EQ(Names(a->GetChildList()), (std::vector<std::string>{"SRV2", "SRV9"}));
  EXPECT_EQ(Names(group->GetChildList()), (std::vector<std::string>{"DB1", "DB2"}));

  // The agent's own QOR: refused, nothing sent, the sheet stays with what was typed.
  const size_t sent = Commands().size();
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Type(kIdcEntityName, "db3")
        .Type(kIdcEntityVersion, "10")
        .PressSheet(vzk::ui::kIdOk)
        .Do([](vzk::ui::PropertySheet& s) { EXPECT_TRUE(s.isVisible()); })
        .PressSheet(vzk::ui::kIdCancel);
    // The refusal's box is expected while the sheet is open. The sheet starts with QORF as server
    // and the script leaves it so, which is what an ANALYZER refuses.
    driver.Box("Insert Entity for agents of type ANALYZER must be for a remote server", vzk::ui::kIdOk);
    EXPECT_EQ(a->OnCommand(kTarnCmdInsertEntity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(Commands().size(), sent);
}

TEST_F(EntityNode, EditSendsAnAlterOnlyForAChangeAndPutsBackARefusedOne) {
  CTarnCAgent* a = Agent("PRIMARY", "AG");
  CTarnCEnt* e = Entity(a, "DB1", "ORACLE");
  // The entity commands, without the listing of the Actions page.
  auto entityCommands = [this] {
    std::vector<std::string> out;
    for (const std::string& c : Commands())
      if (c.rfind("LIST ACTIONS", 0) != 0) out.push_back(c);
    return out;
  };
  const size_t before = 0;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
          EXPECT_EQ(page->ItemText(kIdcEntityVersion), "9.2");
          EXPECT_EQ(page->ItemText(kIdcEntityConnect), "host:1521");
          // Server and name say which entity the alter command is for, so an edit may not change
          // them.
          EXPECT_FALSE(page->Item(kIdcEntityServer)->isEnabled());
          EXPECT_FALSE(page->Item(kIdcEntityName)->isEnabled());
          // Under this PRIMARY agent the StdRule control is hidden, unlike under the ANALYZER; the
          // stored value 1 is still sent in the alter below.
          EXPECT_FALSE(page->Item(kIdcEntityStdRule)->isVisible());
        })
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(entityCommands().size(), before);
  // A changed password alone is an alter.
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Type(kIdcEntityPassword, "pw2")
        .Type(kIdcEntityConfirm, "pw2")
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  ASSERT_EQ(entityCommands().size(), before + 1);
  EXPECT_EQ(entityCommands().back(), "alter entity QORF.DB1;type=ORACLE;version=9.2;connect=\"host:1521\";public=mon/pw2;"
                               "attr={MS;};keepalive=60;local;StdRule=1;StdStore=0;");
  // A refused alter: the old values are back.
  Answer("ALTER ENTITY 120 " + StatusHex(-1, "No") + "\n");
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Type(kIdcEntityVersion, "10")
        .Type(kIdcEntityPassword, "pw3")
        .Type(kIdcEntityConfirm, "pw3")
        .PressSheet(vzk::ui::kIdOk);
    driver.Box("Error altering Entity on server\nNo", vzk::ui::kIdOk);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // Both the version and the password go back. The command text shows public=mon/ with nothing
  // behind the slash, so neither the refused pw3 nor the earlier pw2 is kept in the item.
  EXPECT_EQ(e->GetVersion(), "9.2");
  EXPECT_NE(e->EntityCommand("alter").find("public=mon/;attr="), std::string::npos);
}

TEST(EntityTexts, LineBreaksAsAnEditShowsThem) {
  // A bare line feed becomes CR LF, an existing CR LF is not doubled, and a lone CR is dropped: c,
  // CR, d gives "cd".
  EXPECT_EQ(ConvertLineBreaks("a\nb\r\nc\rd\n"), "a\r\nb\r\ncd\r\n");
  EXPECT_EQ(ConvertLineBreaks(""), "");
}

TEST_F(EntityNode, TheActionsPageRunsEditsDeletesAndRefreshesTheActions) {
  CTarnCAgent* a = Agent("PRIMARY", "NUV");
  CTarnCEnt* e = Entity(a, "DB1", "NUV");
  const std::string listing =
      "LIST ACTIONS;ENTITY=QORF.DB1 310 " +
      Hex(Listing(kActionCols, {Block{1, kActionCols, {{"one", "line 1\nline 2", "", "", "OS", "/bin/true"},
                                                       {"two", "second", "", "", "OS", "exit 3"}}}})) +
      "\n";
  Answer(listing);
  // Null when the active page is another one; the first step asserts it before the list is used.
  auto page = [](vzk::ui::PropertySheet& s) { return dynamic_cast<CTarnEntityActionPage*>(s.ActivePage()); };
  // Builds a step that selects a row. The buttons act on the current row, and the script selects
  // again before each of them, so no step relies on what is selected after the list has changed.
  auto select = [page](int row) {
    return [page, row](vzk::ui::PropertySheet& s) {
      QTreeWidget* l = page(s)->ListControl();
      ASSERT_NE(l, nullptr);
      l->setCurrentItem(l->topLevelItem(row));
    };
  };
  {
    // The edit dialog and the delete question open from inside the sheet's steps; their own
    // scripts are queued below and taken when they appear.
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Page(1)
        .Do([page](vzk::ui::PropertySheet& s) {
          CTarnEntityActionPage* p = page(s);
          ASSERT_NE(p, nullptr);
          ASSERT_EQ(p->ListControl()->topLevelItemCount(), 2);
          EXPECT_EQ(p->ListControl()->topLevelItem(1)->text(0).toStdString(), "two");
          EXPECT_EQ(p->ListControl()->topLevelItem(1)->text(2).toStdString(), "second");
          // Nothing is selected yet, so there is nothing to run.
          EXPECT_FALSE(p->Item(kIdcActionExecute)->isEnabled());
        })
        .Do(select(1))
        .Press(kIdcActionExecute)
        .Do(select(0))
        .Press(kIdcActionEdit)
        .Do(select(0))
        .Press(kIdcActionDelete)
        .Do([this](vzk::ui::PropertySheet&) {
          // Changed in mid-script because the steps before need the listing. A refresh answered by
          // a status leaves the two shown rows in place.
          Answer("LIST ACTIONS;ENTITY=QORF.DB1 120 " + StatusHex(0, "No actions") + "\n");
        })
        .Press(kIdcActionRefresh)
        .Do([page](vzk::ui::PropertySheet& s) { EXPECT_EQ(page(s)->ListControl()->topLevelItemCount(), 2); })
        .PressSheet(vzk::ui::kIdCancel);
    driver.Dialog(kTarnEntityActionDlgTemplate)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_TRUE(d.ItemAs<QLineEdit>(kIdcActionName)->isReadOnly());
          // The bare line feed shows as a line break.
          EXPECT_EQ(d.ItemAs<QPlainTextEdit>(kIdcActionDescription)->document()->blockCount(), 2);
        })
        .Type(kIdcActionDescription, "new text")
        .Press(vzk::ui::kIdOk);
    driver.Box(kTarnDeleteActionQuestion, vzk::ui::kIdOk);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  std::vector<std::string> actionCommands;
  for (const std::string& c : Commands())
    if (c.rfind("LIST ACTIONS", 0) != 0 && c.find("ACTION") != std::string::npos) actionCommands.push_back(c);
  // Row 1 is run first, then row 0 is edited and deleted. An edit is sent as delete and create,
  // which is why the delete of "one" stands twice; the new description replaces the old, while
  // type and definition are those of the listing.
  EXPECT_EQ(actionCommands, (std::vector<std::string>{"EXECUTE ACTION two;ENTITY=QORF.DB1",
                                                      "DELETE ACTION one;ENTITY=QORF.DB1; ",
                                                      "CREATE ACTION one;ENTITY=QORF.DB1; TYPE OS; DESCRIPTION new text ;  "
                                                      "  AS /bin/true",
                                                      "DELETE ACTION one;ENTITY=QORF.DB1; "}));
}

TEST_F(EntityNode, TheTypeListFollowsTheAgentsName) {
  struct Case {
    const char* type;
    const char* name;
    std::vector<std::string> entries;
    std::string selected;
  };
  // REPOS and REPOSITORY have the same agent type but different lists, so the name decides: the
  // first offers six types, the second none and so has no selection. A PRIMARY agent named ORACLE
  // or NUV offers its own type alone.
  const std::vector<Case> cases = {
      {"REPOSITORY", "REPOS", {"ORACLE", "SYBASE", "MSSQLSERVER", "NUV", "VUV", "MPEIX"}, "ORACLE"},
      {"REPOSITORY", "REPOSITORY", {}, ""},
      {"PRIMARY", "ORACLE", {"ORACLE"}, "ORACLE"},
      {"PRIMARY", "NUV", {"NUV"}, "NUV"},
  };
  for (const Case& c : cases) {
    CTarnCAgent* a = Agent(c.type, c.name);
    std::vector<std::string> entries;
    std::string selected;
    // A new driver per agent. entries and selected are filled by reference while OnCommand runs,
    // so they are compared after it.
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Do([&](vzk::ui::PropertySheet& s) {
          auto* box = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage())->ItemAs<QComboBox>(kIdcEntityType);
          for (int i = 0; i < box->count(); ++i) entries.push_back(box->itemText(i).toStdString());
          selected = box->currentText().toStdString();
        })
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(a->OnCommand(kTarnCmdInsertEntity), 1) << c.name;
    EXPECT_TRUE(driver.Finished()) << c.name;
    EXPECT_EQ(entries, c.entries) << c.name;
    EXPECT_EQ(selected, c.selected) << c.name;
  }
}

TEST_F(EntityNode, AnInsertUnderAnAgentNeverOpenedShowsTheListedNode) {
  CTarnCAgent* a = Agent("PRIMARY", "NUV");
  ASSERT_EQ(a->GetChildList(), nullptr);
  // The listing the expansion gets already holds the new entity.
  Answer("LIST ENTITIES 310 " +
         Hex(Listing(kEntityCols, {Block{1, kEntityCols, {{"QORF", "DB1", 6, "1", "c", "u", ""}}}})) + "\n");
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Type(kIdcEntityName, "db1")
        .Type(kIdcEntityVersion, "1")
        .PressSheet(vzk::ui::kIdOk);
    // The create goes out first and the agent's listing after it. The node comes from that
    // listing, and the single DB1 below shows that the insert did not add a second one.
    EXPECT_EQ(a->OnCommand(kTarnCmdInsertEntity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  const std::vector<std::string> c = Commands();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[c.size() - 2].rfind("create entity QORF.DB1;", 0), 0u) << c[c.size() - 2];
  EXPECT_EQ(c.back(), "List Entities");
  ASSERT_NE(a->GetChildList(), nullptr);
  EXPECT_EQ(Names(a->GetChildList()), (std::vector<std::string>{"DB1"}));
  EXPECT_NE(a->GetChildList()->GetAt(0)->GetNode(), nullptr);
}

}  // namespace
