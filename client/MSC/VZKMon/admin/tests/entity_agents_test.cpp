// The entity nodes against the real agents under the real server: the NUV agent (PRIMARY,
// named NUV), the analyzer and the repository agent (named REPOS), with the test agent as a
// PRIMARY agent named VUV. What their LIST ENTITIES gives the nodes, the menus of the nodes
// they list, inserts, edits and deletes through the Entity Properties sheet read back from the
// server's database with cfgtool, and who may change entities there (an administrator, a
// config user and a plain user).
#include <gtest/gtest.h>

#include <QComboBox>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent_test_items.h"
#include "listing_bytes.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/eventually.h"
#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "testkit/ui_recorder.h"
#include "tsl/entity.h"
#include "vzk/ui/ids.h"
#include "vzkmon/entity_svr_property_page.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tarn_entity_qor.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

namespace fs = std::filesystem;
using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;

// In milliseconds. The nodes take it as their timeout, and the install test waits up to this long
// for a status that comes later.
constexpr int32_t kWaitMs = 20000;

// The cast to unsigned char matters: toupper is undefined for a negative char other than EOF.
// Record compares keys and entry names in this form, so case differences between a test and the
// database do not count.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The VUV agent's listing: one entity of the type code 7.
const std::vector<Col> kEntityCols = {{"QOR", 11, 32, 0},       {"EntityID", 11, 64, 32},
                                      {"Type", 3, 4, 96},       {"Version", 11, 32, 100},
                                      {"ConnectString", 11, 128, 132}, {"PublicUser", 11, 32, 260},
                                      {"Attributes", 11, 128, 292}};
// The third number of a column is its width and the fourth its offset in the row, so each offset
// is the sum of the widths before it: 0, 64, 128, 144, 160, 176. A new or wider column moves those
// after it. This listing is there to be served if asked for; the menu test checks that nobody
// asks.
const std::vector<Col> kActionCols = {{"ActionName", 11, 64, 0},  {"Description", 11, 64, 64},
                                      {"StartVer", 11, 16, 128},  {"EndVer", 11, 16, 144},
                                      {"ActionType", 11, 16, 160}, {"Action", 11, 128, 176}};

// Each test gets its own installation tree with a running server, four agents and three logged-in
// users. Tests go through Qor and Agent to get expanded nodes, act on them, and check the result
// twice: in the nodes and, through Record, in the server's database.
class EntityAgents : public ::testing::Test {
 protected:
  // The configuration, the answers file and the entities are all written before the server starts.
  // After that come the agents, then the users, whom the administrator's session has to create
  // before they can log in.
  void SetUp() override {
    // An ofstream creates no directories, so this one must exist before VUV.answers is opened.
    fs::create_directories(agentDir_);
    tree_.String("/", "HostAddr", "127.0.0.1");
    tree_.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "PRIMARY");
    // The tree gets its own copy of the agent's configuration, which the CFGFILE entry below
    // names.
    fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree_.root() + "/cfg/vzknuv.cfg",
                  fs::copy_options::overwrite_existing);
    tree_.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
    tree_.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
    tree_.Long("AGENTS/NUV", "ActionTimeoutSec", 3);
    tree_.DefineAgent("ANALYZER", testkit::RootProgram("vzkanlz"), 1, "ANALYZER");
    tree_.DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 1, "REPOSITORY");
    tree_.Long("AGENTS/REPOS", "SleepIntervalMS", 50);
    tree_.Long("AGENTS/REPOS", "ReplyTimeoutMS", 5000);
    tree_.DefineAgent("VUV", testkit::TestProgram("test_agent"), 1, "PRIMARY");
    // One line per command: its text, a number and the reply in hex. The stream is a temporary, so
    // the file is flushed and closed at the end of this statement, well before the server starts.
    std::ofstream(agentDir_ + "/VUV.answers")
        << "LIST ENTITIES 310 "
        << Hex(Listing(kEntityCols, {Block{1, kEntityCols, {{"QORT", "VV1", 7, "2", "vv", "", ""}}}}))
        << "\nLIST ACTIONS;ENTITY=QORT.VV1 310 "
        << Hex(Listing(kActionCols, {Block{1, kActionCols, {{"vact", "", "", "", "OS", "x"}}}})) << "\n";
    // The server's entities: own ones of three types (one of an unknown code), and two
    // foreign QORs, one of them with rows that are not next to each other by name.
    Entity("QORT.V3", TSL_ENT_NUV, "3", "host", 0);
    // A value unlike any other here: the NUV agent must list it as "45", and it must still be
    // there after an edit of another field.
    tree_.Long("ENTITIES/QORT.V3", "KEEPALIVE", 45);
    Entity("QORT.ZDB", TSL_ENT_SYBASE, "12", "zdb", 0);
    Entity("QORT.ADB", 5, "1", "adb", 0);
    Entity("SRVB.B2", TSL_ENT_ORACLE, "9", "b2", 1);
    tree_.String("ENTITIES/SRVB.B2", "ATTRIBUTES", "a=1");
    Entity("SRVA.A1", TSL_ENT_MSSQLSERVER, "8", "a1", 1);
    Entity("SRVB.B1", TSL_ENT_NUV, "3", "b1", 1);
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(tree_.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree_.Log("NUV");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    // A started server does not mean that its agents can be reached yet, so each name is resolved
    // again until the second word of its address is not 0.
    for (const char* agent : {"QORT.NUV", "QORT.ANALYZER", "QORT.REPOS", "QORT.VUV"})
      ASSERT_TRUE(testkit::Eventually([&] { return admin_.Resolve(agent, 2000).w[1] != 0; }))
          << agent << tree_.Log("QOR");
    ASSERT_TRUE(testkit::CreateUser(admin_, "carol", "Carol-Pw12", "config"));
    ASSERT_TRUE(testkit::CreateUser(admin_, "bob", "Bob-Pw1234", "user"));
    ASSERT_TRUE(carol_.Login(server_, "carol", "Carol-Pw12"));
    ASSERT_TRUE(bob_.Login(server_, "bob", "Bob-Pw1234"));
    host_.show();
  }

  // Writes the record straight into the configuration, past every agent and its checks, so it can
  // also store a type code the console does not know. Call it before the server starts. Remote is
  // 1 for the entities of other QORs and 0 for those of QORT.
  void Entity(const std::string& name, long type, const std::string& version, const std::string& connect,
              int32_t remote) {
    const std::string key = "ENTITIES/" + name;
    tree_.Long(key, "Type", static_cast<int32_t>(type));
    tree_.Long(key, "Remote", remote);
    tree_.String(key, "ConnectString", connect);
    tree_.String(key, "Version", version);
  }
  // The QOR item of session s, expanded: its agents as the server lists them.
  admin_test::TestQor* Qor(testkit::Session& s) {
    // The root list takes ownership and raw stays as a plain pointer to the node. Every call adds
    // a further root named QORT, so one test can hold trees of several users, each with the
    // listing as it was when expanded.
    auto q = std::make_unique<admin_test::TestQor>("QORT", s.get(), kWaitMs, host_.tree);
    admin_test::TestQor* raw = q.get();
    host_.roots.AddItem(std::move(q), 1, 0);
    EXPECT_EQ(raw->Expand(raw->GetName(), raw->GetNode()), 1) << tree_.Log("QOR");
    return raw;
  }
  // The agent of session s, expanded: its entities as the agent lists them.
  CTarnCAgent* Agent(testkit::Session& s, const std::string& name) {
    admin_test::TestQor* q = Qor(s);
    auto* a = q->GetChildList() != nullptr ? dynamic_cast<CTarnCAgent*>(q->GetChildList()->FindByName(name)) : nullptr;
    EXPECT_NE(a, nullptr) << name;
    // A function that returns a value cannot use the ASSERT macros, so a missing agent is recorded
    // as a failure and handed back as null, which the tests check before going on.
    if (a == nullptr) return nullptr;
    EXPECT_EQ(a->Expand(a->GetName(), a->GetNode()), 1) << name << tree_.Log(name);
    return a;
  }
  // Names in list order, which some tests rely on; a null list gives an empty vector.
  static std::vector<std::string> Names(CTarnCTreeItemList* list) {
    std::vector<std::string> out;
    if (list != nullptr)
      for (CTarnCTreeItem* i : *list) out.push_back(i->GetName());
    return out;
  }
  // Null when the parent has no child list, when the name is not in it, or when the item is not an
  // entity, such as the group of another QOR. The parent itself must not be null.
  static CTarnCEnt* Ent(CTarnCTreeItem* parent, const std::string& name) {
    return parent->GetChildList() != nullptr ? dynamic_cast<CTarnCEnt*>(parent->GetChildList()->FindByName(name))
                                             : nullptr;
  }
  // The entries of ENTITIES/<name> as cfgtool unloads them: entry name (upper case) to value;
  // empty when the record is not there.
  std::map<std::string, std::string> Record(const std::string& name) const {
    // Each call writes the same file, so the old one goes first: a failed unload must not pass off
    // the previous record as the present one.
    const std::string out = tree_.root() + "/unload.txt";
    fs::remove(out);
    const std::string key = "ENTITIES/" + name;
    auto p = tree_.Start({testkit::RootProgram("cfgtool"), tree_.cfgPath(), "-unload=" + out + ",overwrite,hex," + key},
                         {}, "cfgtool.out", tree_.root());
    EXPECT_EQ(testkit::InstallTree::Finish(p), 0) << tree_.Output("cfgtool.out");
    std::map<std::string, std::string> r;
    std::istringstream in(testkit::ReadFile(out));
    for (std::string line; std::getline(in, line);) {
      // KEY,NAME,TYPE,VALUE: only the record's own entries, not those of keys below it.
      const size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
      // With "ENTITIES/QORT.V3,KEEPALIVE,<type>,45" the three commas cut out the key, the name
      // KEEPALIVE and the value 45. Commas further on stay in the value. A line with fewer than
      // three is skipped.
      if (a == std::string::npos || b == std::string::npos || c == std::string::npos) continue;
      if (Upper(line.substr(0, a)) != Upper(key)) continue;
      // The map is a snapshot. Looking up a missing name with [] adds it as an empty string, so a
      // test that must tell absent from empty has to use count first.
      r[Upper(line.substr(a + 1, b - a - 1))] = line.substr(c + 1);
    }
    return r;
  }
  // The texts of the first entries of a context menu, separators as "-", and the number of
  // its execute items.
  std::pair<std::vector<std::string>, size_t> Menu(CTarnCEnt* e) {
    // Menus of earlier calls are dropped, so that the one looked at below was shown by this call.
    ui_.menus.clear();
    EXPECT_EQ(e->ShowContextMenu(e->GetNode(), nullptr, &host_, ""), 1) << e->GetName();
    std::pair<std::vector<std::string>, size_t> out;
    if (ui_.menus.size() != 1) return out;
    // Execute items are told by their id, from kTarnCmdEntityActionFirst upwards, and are counted,
    // not listed. Edit, a separator and one action therefore give {"Edit", "-"} and 1. Without
    // exactly one menu the result is empty.
    for (const auto& item : ui_.menus[0].items) {
      if (!item.separator && item.id >= kTarnCmdEntityActionFirst) ++out.second;
      else out.first.push_back(item.separator ? "-" : item.text);
    }
    return out;
  }
  // The commands the test agent has noted down, from a file beside its answers.
  std::string Commands(const std::string& agent) const {
    return testkit::ReadFile(agentDir_ + "/" + agent + ".commands");
  }

  // The order of these members counts. agentDir_ needs tree_, dirEnv_ needs agentDir_, and server_
  // needs tree_. They are destroyed in reverse, so the nodes in host_ go before the sessions whose
  // handles they hold, and the sessions before the server.
  testkit::InstallTree tree_{"QORT", 7};
  std::string agentDir_ = tree_.root() + "/agents";
  // In place before SetUp starts the server, so that the agents' processes can find the directory
  // with the answers.
  testkit::ScopedEnv dirEnv_{"VZK_TEST_AGENT_DIR", agentDir_};
  testkit::QorServer server_{tree_};
  testkit::Session admin_, carol_, bob_;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
};

TEST_F(EntityAgents, EachAgentsListingGivesItsNodesTheirFields) {
  // The analyzer and the repository list every entity of the server: own ones first in name
  // order, then one group per other QOR in ascending name.
  for (const char* name : {"ANALYZER", "REPOS"}) {
    SCOPED_TRACE(name);
    CTarnCAgent* a = Agent(admin_, name);
    ASSERT_NE(a, nullptr);
    const std::vector<std::string> names = Names(a->GetChildList());
    // Three own entities and two groups make five. The check also keeps the end() - 2 below within
    // the vector.
    ASSERT_GE(names.size(), 5u) << testing::PrintToString(names);
    const std::vector<std::string> groups(names.end() - 2, names.end());
    // SetUp writes SRVB, SRVA, SRVB, so this shows both the sorting of the groups and that
    // separate rows of one QOR end up in a single group.
    EXPECT_EQ(groups, (std::vector<std::string>{"SRVA", "SRVB"}));
    const std::vector<std::string> own(names.begin(), names.end() - 2);
    EXPECT_TRUE(std::is_sorted(own.begin(), own.end())) << testing::PrintToString(own);
    for (const char* e : {"ADB", "V3", "ZDB"})
      EXPECT_NE(std::find(own.begin(), own.end(), e), own.end()) << e << testing::PrintToString(own);

    CTarnCTreeItem* srvb = a->GetChildList()->FindByName("SRVB");
    ASSERT_EQ(srvb->IsEntityQor(), 1);
    EXPECT_EQ(srvb->GetBitmapIdA(), kTarnEntityQorBitmapA);
    EXPECT_EQ(srvb->GetBitmapIdB(), kTarnEntityQorBitmapB);
    // The order within a group is not part of this check, hence the sort.
    std::vector<std::string> inB = Names(srvb->GetChildList());
    std::sort(inB.begin(), inB.end());
    EXPECT_EQ(inB, (std::vector<std::string>{"B1", "B2"}));

    CTarnCEnt* adb = Ent(a, "ADB");
    ASSERT_NE(adb, nullptr);
    EXPECT_EQ(adb->GetEntityType(), "");  // code 5: "Undefined", no picture
    EXPECT_EQ(adb->GetBitmapIdA(), 0);
    CTarnCEnt* zdb = Ent(a, "ZDB");
    ASSERT_NE(zdb, nullptr);
    EXPECT_EQ(zdb->GetEntityType(), "SYBASE");
    EXPECT_EQ(zdb->GetBitmapIdA(), 805);  // StdRule 0: the plain picture
    EXPECT_EQ(zdb->GetKeepAlive(), "0");  // no KeepAlive column
    EXPECT_EQ(zdb->GetVersion(), "12");
    EXPECT_EQ(zdb->GetConnectString(), "zdb");
    EXPECT_EQ(zdb->GetServerName(), "QORT");
    EXPECT_EQ(zdb->GetAgentName(), name);
    EXPECT_EQ(zdb->GetRemote(), 0);
    // The repository's "None Specified" for an absent value is no value.
    EXPECT_EQ(zdb->GetPublicUser(), "");
    EXPECT_EQ(zdb->GetAttributes(), "");
    CTarnCEnt* b2 = Ent(srvb, "B2");
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->GetServerName(), "SRVB");
    EXPECT_EQ(b2->GetEntityType(), "ORACLE");
    EXPECT_EQ(b2->GetAttributes(), "a=1");
    EXPECT_EQ(b2->GetRemote(), 1);  // the listing's Remote column
    // The node sits in the child list of the group, yet its parent item is the agent.
    EXPECT_EQ(b2->GetParentItem(), a);
  }

  // The NUV agent lists its own local entities of its type, with their keep-alive.
  CTarnCAgent* nuv = Agent(admin_, "NUV");
  ASSERT_NE(nuv, nullptr);
  EXPECT_EQ(nuv->GetType(), "PRIMARY");
  CTarnCEnt* v3 = Ent(nuv, "V3");
  ASSERT_NE(v3, nullptr) << testing::PrintToString(Names(nuv->GetChildList()));
  EXPECT_EQ(v3->GetKeepAlive(), "45");
  EXPECT_EQ(v3->GetEntityType(), "NUV");
  EXPECT_EQ(v3->GetBitmapIdA(), 963);
  EXPECT_EQ(Ent(nuv, "ZDB"), nullptr);
  // SRVB.B1 is of type NUV too but is remote, so the NUV agent leaves it out and no group for its
  // QOR appears.
  EXPECT_EQ(nuv->GetChildList()->FindByName("SRVB"), nullptr);

  CTarnCAgent* vuv = Agent(admin_, "VUV");
  ASSERT_NE(vuv, nullptr);
  CTarnCEnt* vv1 = Ent(vuv, "VV1");
  ASSERT_NE(vv1, nullptr);
  // The name comes from the type code 7 in the prepared listing.
  EXPECT_EQ(vv1->GetEntityType(), "VUV");
  EXPECT_EQ(vv1->GetBitmapIdA(), 989);
}

TEST_F(EntityAgents, MenusOfTheListedEntitiesFollowTheirAgent) {
  CTarnCAgent* nuv = Agent(admin_, "NUV");
  ASSERT_NE(nuv, nullptr);
  CTarnCEnt* v3 = Ent(nuv, "V3");
  ASSERT_NE(v3, nullptr);
  // An action of the entity, kept by the NUV agent.
  const CTarnEntityAction act{"nightly", "", "", "", "OS", "/bin/true"};
  // Has to come before the menus are built: this action is the one execute item expected for V3.
  ASSERT_EQ(v3->CreateAction(&act, 0), 1) << tree_.Log("NUV");
  CTarnCAgent* analyzer = Agent(admin_, "ANALYZER");
  CTarnCAgent* repos = Agent(admin_, "REPOS");
  CTarnCAgent* vuv = Agent(admin_, "VUV");
  // Checked before the table is filled, because Ent uses its parent at once.
  ASSERT_TRUE(analyzer != nullptr && repos != nullptr && vuv != nullptr);
  struct Case {
    const char* what;
    CTarnCEnt* e;
    std::vector<std::string> items;
    size_t executes;
  };
  // Entities under the two PRIMARY agents can be edited but neither inserted nor deleted. An
  // entity inside a group has the same menu as one directly under the analyzer.
  const std::vector<Case> cases = {
      {"NUV", v3, {"Edit", "-"}, 1},
      {"VUV", Ent(vuv, "VV1"), {"Edit"}, 0},
      {"ANALYZER", Ent(analyzer, "ZDB"), {"Insert", "Edit", "Delete"}, 0},
      {"ANALYZER group", Ent(analyzer->GetChildList()->FindByName("SRVB"), "B2"), {"Insert", "Edit", "Delete"}, 0},
      {"REPOS", Ent(repos, "ZDB"), {"Insert", "Edit", "Delete"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.e, nullptr);
    const auto [items, executes] = Menu(c.e);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(executes, c.executes);
  }
  EXPECT_EQ(v3->GetAction(0)->name, "nightly");
  // The VUV agent was never asked for the actions it would list.
  EXPECT_EQ(Commands("VUV").find("LIST ACTIONS"), std::string::npos) << Commands("VUV");
}

TEST_F(EntityAgents, AnInsertUnderTheAnalyzerIsStoredAndMakesItsGroupOnce) {
  CTarnCAgent* a = Agent(admin_, "ANALYZER");
  ASSERT_NE(a, nullptr);
  {
    // The steps are laid down before OnCommand, which shows the sheet and comes back only when it
    // is closed. Finished then tells whether all of them were used.
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Do([](vzk::ui::PropertySheet& s) {
          dynamic_cast<vzk::ui::Dialog*>(s.ActivePage())->SetItemText(kIdcEntityServer, "");
        })
        .Type(kIdcEntityServer, "srv2")
        .Type(kIdcEntityName, "db1")
        .Choose(kIdcEntityType, "ORACLE")
        .Type(kIdcEntityVersion, "9.2")
        .Check(kIdcEntityStdRule, 1)
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(a->OnCommand(kTarnCmdInsertEntity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // The text after << is evaluated only when the check fails, that is when there is a box, so
  // boxes[0] is not touched on an empty list.
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text << tree_.Log("ANALYZER");
  std::map<std::string, std::string> r = Record("SRV2.DB1");
  // The sheet offers type names and the database holds codes: ORACLE is stored as 2.
  EXPECT_EQ(r["TYPE"], "2") << testing::PrintToString(r);
  EXPECT_EQ(r["VERSION"], "9.2");
  // No step of the sheet set this; it comes from naming a QOR other than the agent's own.
  EXPECT_EQ(r["REMOTE"], "1");
  EXPECT_EQ(r["STDRULE"], "1");
  EXPECT_EQ(r["STDSTORE"], "0");
  // The names were typed in lower case. Record ignores case, so this log line is what shows that
  // they were sent in upper case.
  EXPECT_NE(tree_.Log("ANALYZER").find("create entity SRV2.DB1 by"), std::string::npos) << tree_.Log("ANALYZER");

  CTarnCTreeItem* group = a->GetChildList()->FindByName("SRV2");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->IsEntityQor(), 1);
  EXPECT_EQ(group->GetBitmapIdA(), kTarnEntityQorBitmapA);
  EXPECT_EQ(group->GetBitmapIdB(), kTarnEntityQorBitmapB);
  EXPECT_EQ(Names(group->GetChildList()), (std::vector<std::string>{"DB1"}));
  // Its menu is that of the analyzer's entities.
  CTarnCEnt* db1 = Ent(group, "DB1");
  ASSERT_NE(db1, nullptr);
  EXPECT_EQ(Menu(db1).first, (std::vector<std::string>{"Insert", "Edit", "Delete"}));

  // From the group: the second insert joins it.
  {
    testkit::DialogDriver driver(ui_);
    // No server is typed here. That the record becomes SRV2.DB2 shows that the sheet took the
    // server from the group.
    driver.Sheet("Entity Properties")
        .Type(kIdcEntityName, "db2")
        .Type(kIdcEntityVersion, "10")
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(group->OnCommand(kTarnCmdInsertEntity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(Names(group->GetChildList()), (std::vector<std::string>{"DB1", "DB2"}));
  // A second group of the same name would escape FindByName, so the items are counted.
  EXPECT_EQ(std::count_if(a->GetChildList()->begin(), a->GetChildList()->end(),
                          [](CTarnCTreeItem* i) { return i->GetName() == "SRV2"; }),
            1);
  EXPECT_EQ(Record("SRV2.DB2")["VERSION"], "10");

  // The agent's own QOR is refused before anything is sent.
  {
    testkit::DialogDriver driver(ui_);
    // With the server field left alone the insert is for QORT. The refusal keeps the sheet open,
    // so a Cancel is needed to end it.
    driver.Sheet("Entity Properties")
        .Type(kIdcEntityName, "db3")
        .Type(kIdcEntityVersion, "10")
        .PressSheet(vzk::ui::kIdOk)
        .PressSheet(vzk::ui::kIdCancel);
    driver.Box("Insert Entity for agents of type ANALYZER must be for a remote server", vzk::ui::kIdOk);
    // A 1 means that the command was handled, not that something was inserted: this refused insert
    // returns it as well.
    EXPECT_EQ(a->OnCommand(kTarnCmdInsertEntity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(Record("QORT.DB3").empty());
}

TEST_F(EntityAgents, TheRepositoryOffersEveryTypeAndStoresItsInsert) {
  CTarnCAgent* a = Agent(admin_, "REPOS");
  ASSERT_NE(a, nullptr);
  std::vector<std::string> types;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Do([&](vzk::ui::PropertySheet& s) {
          auto* box = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage())->ItemAs<QComboBox>(kIdcEntityType);
          // The types are read while the sheet is open, since its controls are there only then,
          // and are compared after it has closed.
          for (int i = 0; i < box->count(); ++i) types.push_back(box->itemText(i).toStdString());
          dynamic_cast<vzk::ui::Dialog*>(s.ActivePage())->SetItemText(kIdcEntityServer, "");
        })
        .Type(kIdcEntityServer, "srv3")
        .Type(kIdcEntityName, "r1")
        .Choose(kIdcEntityType, "NUV")
        .Type(kIdcEntityVersion, "4")
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(a->OnCommand(kTarnCmdInsertEntity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(types, (std::vector<std::string>{"ORACLE", "SYBASE", "MSSQLSERVER", "NUV", "VUV", "MPEIX"}));
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text << tree_.Log("REPOS");
  std::map<std::string, std::string> r = Record("SRV3.R1");
  EXPECT_EQ(r["TYPE"], std::to_string(TSL_ENT_NUV)) << testing::PrintToString(r);
  EXPECT_EQ(r["VERSION"], "4");
  EXPECT_EQ(r["REMOTE"], "1");
  ASSERT_NE(a->GetChildList()->FindByName("SRV3"), nullptr);
  EXPECT_EQ(Names(a->GetChildList()->FindByName("SRV3")->GetChildList()), (std::vector<std::string>{"R1"}));
}

TEST_F(EntityAgents, AnEditKeepsARemoteEntityRemoteAndARefusedOnePutsTheOldValuesBack) {
  CTarnCAgent* a = Agent(admin_, "ANALYZER");
  ASSERT_NE(a, nullptr);
  CTarnCEnt* b2 = Ent(a->GetChildList()->FindByName("SRVB"), "B2");
  ASSERT_NE(b2, nullptr);
  // Under the analyzer an edit changes the standard rules.
  {
    // SRVB.B2 starts without a standard rule entry, so checking the box is a real change and the
    // only one.
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties").Check(kIdcEntityStdRule, 1).PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(b2->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
  std::map<std::string, std::string> r = Record("SRVB.B2");
  EXPECT_EQ(r["STDRULE"], "1") << testing::PrintToString(r);
  // These entries were not edited. They are read back to show that an alter of one field neither
  // drops the others nor turns the entity into a local one.
  EXPECT_EQ(r["REMOTE"], "1");
  EXPECT_EQ(r["VERSION"], "9");
  EXPECT_EQ(r["ATTRIBUTES"], "a=1");

  // The plain user's alter: refused by the analyzer with its reason; the node's values back.
  CTarnCAgent* bobs = Agent(bob_, "ANALYZER");
  ASSERT_NE(bobs, nullptr);
  CTarnCEnt* bobB2 = Ent(bobs->GetChildList()->FindByName("SRVB"), "B2");
  ASSERT_NE(bobB2, nullptr);
  // This tree was listed after the administrator's edit, so it starts from 1. From 0, clearing the
  // box below would change nothing and no alter would be put to the test.
  ASSERT_EQ(bobB2->GetStdRule(), 1);
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties").Check(kIdcEntityStdRule, 0).PressSheet(vzk::ui::kIdOk);
    driver.Box("", vzk::ui::kIdOk);
    EXPECT_EQ(bobB2->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  ASSERT_EQ(ui_.boxes.size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means that the text begins
  // with this prefix. The agent's own reason follows it.
  EXPECT_EQ(ui_.boxes[0].text.rfind("Error altering Entity on server\n", 0), 0u) << ui_.boxes[0].text;
  EXPECT_NE(ui_.boxes[0].text.find("config"), std::string::npos) << ui_.boxes[0].text;
  // The sheet had asked for 0; after the refusal the node shows the server's value again.
  EXPECT_EQ(bobB2->GetStdRule(), 1);
  EXPECT_EQ(Record("SRVB.B2")["STDRULE"], "1");
}

// Who may change entities: the analyzer and the repository refuse a plain user's create,
// alter and delete with their reason, and take a config user's.
TEST_F(EntityAgents, OnlyAnAdministratorOrAConfigUserChangesEntities) {
  struct Case {
    const char* agent;
    testkit::Session* s;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"ANALYZER", &bob_, false}, {"REPOS", &bob_, false}, {"ANALYZER", &carol_, true}, {"REPOS", &carol_, true}};
  // Each case works on its own entity, E1 to E4. The refused cases leave theirs on the server, so
  // a shared name would upset the cases after them.
  int n = 0;
  for (const Case& c : cases) {
    const std::string who = c.s == &bob_ ? "bob" : "carol";
    SCOPED_TRACE(std::string(c.agent) + " " + who);
    CTarnCAgent* a = Agent(*c.s, c.agent);
    ASSERT_NE(a, nullptr);
    const std::string name = "E" + std::to_string(++n);
    // The node is not put into any list, and its server calls are made directly, without the sheet
    // or the question before a delete.
    auto e = std::make_unique<CTarnCEnt>(name, 802, 802, kTarnEntityMenuId, c.s->get(), 0, kWaitMs, host_.tree, a,
                                         "QORT", c.agent, a->GetType(), "SRVX", "ORACLE", "9", "h", "u", 1, "60", "",
                                         "", 0, "", 0, 0, -1);
    // The refused cases expect exactly three boxes, so those of the case before must not be
    // counted.
    ui_.boxes.clear();
    EXPECT_EQ(e->CreateOnServer(), c.allowed ? 1 : 0);
    EXPECT_EQ(Record("SRVX." + name).empty(), !c.allowed);
    // The record the others work on.
    if (!c.allowed) {
      // The refused create left no record. Without one, the alter and the delete could fail
      // because the entity is missing and not because of who asks, so the administrator creates it
      // through the same agent.
      const TMSG_TRIPLE to = admin_.Resolve(std::string("QORT.") + c.agent);
      const testkit::Reply made = admin_.Command("create entity SRVX." + name + ";type=ORACLE;version=9;remote;", &to);
      ASSERT_EQ(made.rc, 0) << made.text;
    }
    e->SetVersion("10");
    EXPECT_EQ(e->AlterOnServer(), c.allowed ? 1 : 0);
    // The administrator's record has version 9 as well, so a refused alter to 10 must leave 9 in
    // either case.
    EXPECT_EQ(Record("SRVX." + name)["VERSION"], c.allowed ? "10" : "9");
    EXPECT_EQ(e->DeleteOnServer(), c.allowed ? 1 : 0);
    EXPECT_EQ(Record("SRVX." + name).empty(), c.allowed);
    if (c.allowed) {
      EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
      continue;
    }
    // One box for each refused command, in the order create, alter, delete.
    ASSERT_EQ(ui_.boxes.size(), 3u);
    const char* texts[] = {"Error creating Entity on server\n", "Error altering Entity on server\n",
                           "Error deleting Entity on server\n"};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(ui_.boxes[i].text.rfind(texts[i], 0), 0u) << ui_.boxes[i].text;
      EXPECT_NE(ui_.boxes[i].text.find("config"), std::string::npos) << ui_.boxes[i].text;
    }
  }
}

TEST_F(EntityAgents, AnEditOfTheNuvEntityThroughTheSheetAltersItsRecord) {
  CTarnCAgent* nuv = Agent(admin_, "NUV");
  ASSERT_NE(nuv, nullptr);
  CTarnCEnt* v3 = Ent(nuv, "V3");
  ASSERT_NE(v3, nullptr);
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties").Type(kIdcEntityConnect, "otherhost").PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(v3->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
  std::map<std::string, std::string> r = Record("QORT.V3");
  EXPECT_EQ(r["CONNECTSTRING"], "otherhost") << testing::PrintToString(r);
  EXPECT_EQ(r["KEEPALIVE"], "45");
  // The agent lists the absent public user and attributes as "None Specified": not written.
  EXPECT_EQ(r.count("PUBLICUSERID") == 0 || r["PUBLICUSERID"].empty(), true) << r["PUBLICUSERID"];
  EXPECT_EQ(r["ATTRIBUTES"], "");
  // A new password alone is an alter too: the stored (scrambled) password changes.
  const std::string before = r["PUBLICPASSWORD"];
  {
    // Both password fields must be filled alike, and nothing else is touched, so a changed record
    // can only come from the password.
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Type(kIdcEntityPassword, "pw2")
        .Type(kIdcEntityConfirm, "pw2")
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(v3->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // Read again, because the earlier map does not follow the database. The stored password is
  // scrambled, so the test can only tell that it changed, not what it is.
  r = Record("QORT.V3");
  EXPECT_NE(r["PUBLICPASSWORD"], before) << testing::PrintToString(r);
  EXPECT_EQ(r["CONNECTSTRING"], "otherhost");
}

// Installs and uninstalls go to the entity's own agent, the NUV agent: a config user may.
TEST_F(EntityAgents, AConfigUserInstallsAndUninstallsObjects) {
  CTarnCAgent* nuv = Agent(carol_, "NUV");
  ASSERT_NE(nuv, nullptr);
  CTarnCEnt* v3 = Ent(nuv, "V3");
  ASSERT_NE(v3, nullptr);
  // A 1 here says only that the request went out; whether the objects were installed is known from
  // the reply read below.
  EXPECT_EQ(v3->InstallObjects(), 1);
  // The answer comes later, to the session's queue.
  const testkit::Reply r = carol_.Next(kWaitMs);
  EXPECT_EQ(r.type, TMSG_TYPE_STATUS);
  EXPECT_EQ(r.rc, 0) << r.text;
  EXPECT_EQ(r.text, "Objects successfully installed");
  // Unlike the install, this call waits for its status itself, so its return value is already the
  // outcome and nothing is read from the queue.
  EXPECT_EQ(v3->UninstallObjects(), 1);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(EntityAgents, ADeleteAsksAndARefusedOneLeavesTheNode) {
  CTarnCAgent* bobs = Agent(bob_, "ANALYZER");
  ASSERT_NE(bobs, nullptr);
  CTarnCEnt* zdb = Ent(bobs, "ZDB");
  ASSERT_NE(zdb, nullptr);
  // The answer to the question the delete asks first. The refusal then brings the second box.
  ui_.answers = {vzk::ui::kIdYes};
  EXPECT_EQ(zdb->OnCommand(kTarnCmdDelete), 1);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "Warning: Deletes entity for all agents!\r\nOK to delete ZDB?");
  EXPECT_EQ(ui_.boxes[1].text.rfind("Error deleting Entity on server\n", 0), 0u) << ui_.boxes[1].text;
  // The node is removed only once the server has deleted the entity, so after a refusal both are
  // still there.
  EXPECT_TRUE(bobs->GetChildList()->Contains(zdb));
  EXPECT_FALSE(Record("QORT.ZDB").empty());

  CTarnCAgent* a = Agent(admin_, "ANALYZER");
  ASSERT_NE(a, nullptr);
  CTarnCEnt* mine = Ent(a, "ZDB");
  ASSERT_NE(mine, nullptr);
  ui_.boxes.clear();
  ui_.answers = {vzk::ui::kIdYes};
  EXPECT_EQ(mine->OnCommand(kTarnCmdDelete), 1);
  // Just the question this time, with no error after it.
  EXPECT_EQ(ui_.boxes.size(), 1u);
  // Looked up by name and not through mine, which must not be used any more: the delete took the
  // node out of its list.
  EXPECT_EQ(Ent(a, "ZDB"), nullptr);
  EXPECT_TRUE(Record("QORT.ZDB").empty());
}

}  // namespace
