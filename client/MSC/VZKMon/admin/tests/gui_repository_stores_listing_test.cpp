// The Stores page and the Store dialog against the real server with a test agent named REPOS
// under it, which records the commands it gets and answers store lists that no real
// repository sends: intervals without a unit, entities with and without a point, a status
// of 3, a column missing, doubled or of another type. The command texts the dialog builds
// are read from the agent's record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <fstream>
#include <memory>
#include <string>

#include "listing_bytes.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/entity_repository_store.h"
#include "vzkmon/entity_repository_stores_property_page.h"
#include "vzkmon/store_dlg.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tree_item_list.h"

namespace {

using admin_test::Block;
using admin_test::Cell;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;
using vzk::tctree::TcTree;

constexpr int32_t kWaitMs = 20000;

// The fourteen columns of a store list, laid out one after the other; change may alter a
// column, or drop it by setting its type to 0.
std::vector<Col> StoreCols(const std::function<void(Col&)>& change = {}) {
  const std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> spec = {
      {"Obj", {3, 4}},        {"Entity", {11, 64}},     {"Name", {11, 32}},          {"Collection", {11, 32}},
      {"StoreType", {3, 4}},  {"Path", {11, 128}},      {"Refresh", {11, 16}},       {"Partition", {11, 16}},
      {"Retain", {3, 4}},     {"Enabled", {3, 4}},      {"KeepOpen", {3, 4}},        {"LastCollect", {10, 4}},
      {"OverDueTimeout", {11, 16}}, {"Status", {3, 4}}};
  std::vector<Col> cols;
  int32_t at = 0;
  for (const auto& [name, ts] : spec) {
    Col c{name, ts.first, ts.second, at};
    at += ts.second;
    if (change) change(c);
    if (c.type != 0) cols.push_back(c);
  }
  return cols;
}

std::vector<Cell> Row(int32_t obj, const char* entity, const char* name, const char* collection, const char* refresh,
                      const char* partition, int32_t retain, int32_t enabled, int32_t last, const char* overdue,
                      int32_t status) {
  return {obj, entity, name, collection, 4, "/data/store", refresh, partition, retain, enabled, 1, last, overdue, status};
}

// A menu item as "Text|", "(Text)|" when greyed, "-|" for a separator.
std::string Shown(const vzk::ui::PopupMenuItem& item) {
  if (item.separator) return "-|";
  return item.enabled ? item.text + "|" : "(" + item.text + ")|";
}

class StoresListing : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.DefineAgent("REPOS", testkit::TestProgram("test_agent"), 1, "TEST");
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    ASSERT_TRUE(console_.Login(*server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_NE(server_->AgentPid("REPOS"), 0);
  }
  std::string Commands() const { return testkit::ReadFile(tree_.root() + "/REPOS.commands"); }
  void Answers(const std::vector<Col>& cols, const std::vector<std::vector<Cell>>& rows) const {
    std::ofstream(tree_.root() + "/REPOS.answers") << "LIST STORES 310 " << Hex(Listing(cols, {Block{1, cols, rows}}))
                                                   << "\n";
  }
  // Entity V3 of type type, kept by the repository agent REPOS of QOR QORT.
  std::unique_ptr<CTarnCEnt> Entity(const std::string& type) {
    return std::make_unique<CTarnCEnt>("V3", 964, 964, kTarnEntityMenuId, console_.get(), 0, kWaitMs,
                                       static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORT", "REPOS",
                                       "REPOSITORY", "QORT", type, "3", "host", "", 0, "0", "", "", 0, "attr", 0, 0,
                                       0);
  }
  void Run(CTarnEntityRepositoryStoresPropertyPage* page, CTarnCEnt* e) {
    CTarnPropertySheet sheet("Stores Test");
    EXPECT_EQ(page->SetContext(console_.get(), 1000, kWaitMs, e), 1);
    sheet.AddPage(page);
    sheet.DoModal();
  }
  static CTarnEntityRepositoryStore* Store(CTarnEntityRepositoryStoresPropertyPage* page, const std::string& name) {
    CTarnCTreeItemList* l = page->GetStoreList();
    CTarnCTreeItem* i = l != nullptr ? l->FindByName(name) : nullptr;
    return i != nullptr ? static_cast<CTarnEntityRepositoryStore*>(i) : nullptr;
  }
  static std::string Names(CTarnEntityRepositoryStoresPropertyPage* page) {
    std::string out;
    if (page->GetStoreList() != nullptr)
      for (CTarnCTreeItem* i : *page->GetStoreList()) out += i->GetName() + " ";
    return out;
  }

  testkit::InstallTree tree_{"QORT", 7};
  testkit::ScopedEnv dir_{"VZK_TEST_AGENT_DIR", tree_.root()};
  std::unique_ptr<testkit::QorServer> server_;
  testkit::Session console_;
  testkit::UiRecorder ui_;
};

TEST_F(StoresListing, ListedIntervalsAreSplitAtTheirFirstBlankAndStartedStoresAreMarked) {
  Answers(StoreCols(), {Row(7, "QORT.V3", "ALPHA", "SESSIONS", "60 SECONDS", "1 DAY", 3, 1, 1700000000, "60", 2),
                        Row(8, "V3", "beta", "LOCKS", "5  MINUTES", "60", 1, 0, 0, "1 Minutes", 0),
                        Row(9, "QORT.V3.X", "GAMMA", "LOCKS", "", "2 Hours", 0, 0, 0, "", 3)});
  auto e = Entity("MPEIX");
  CTarnEntityRepositoryStoresPropertyPage page;
  std::string names;
  std::map<std::string, bool> marked;
  bool startAtFirst = true, stopAtFirst = true;
  bool betaStart = false, betaStop = true, gammaStart = true, gammaStop = false, betaStarted = false;
  std::map<std::string, std::string> menus;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Stores Test")
        .Do([&](vzk::ui::PropertySheet&) {
          names = Names(&page);
          for (CTarnCTreeItem* i : *page.GetStoreList()) marked[i->GetName()] = TcTree::HasStateMark(i->GetNode());
          startAtFirst = page.Item(kIdcStoresStart)->isEnabled();
          stopAtFirst = page.Item(kIdcStoresStop)->isEnabled();
        })
        .Choose(kIdcStoresTree, "BETA")
        .Do([&](vzk::ui::PropertySheet&) {
          betaStart = page.Item(kIdcStoresStart)->isEnabled();
          betaStop = page.Item(kIdcStoresStop)->isEnabled();
        })
        .Choose(kIdcStoresTree, "GAMMA")
        .Do([&](vzk::ui::PropertySheet&) {
          gammaStart = page.Item(kIdcStoresStart)->isEnabled();
          gammaStop = page.Item(kIdcStoresStop)->isEnabled();
          // The context menus: Start greyed on a started store, Stop on a stopped one.
          for (const char* n : {"GAMMA", "BETA"}) {
            CTarnEntityRepositoryStore* s = Store(&page, n);
            EXPECT_EQ(s->ShowContextMenu(s->GetNode(), nullptr, &page, ""), 1);
            for (const vzk::ui::PopupMenuItem& item : ui_.menus.back().items) menus[n] += Shown(item);
          }
        })
        // Start chosen from the menu of the stopped store.
        .Choose(kIdcStoresTree, "BETA")
        .Do([&](vzk::ui::PropertySheet&) {
          ui_.menuAnswers.push_back(kTarnCmdStart);
          CTarnEntityRepositoryStore* s = Store(&page, "BETA");
          s->ShowContextMenu(s->GetNode(), nullptr, &page, "");
          QApplication::processEvents();
          betaStarted = s->GetStatus() == 1 && TcTree::HasStateMark(s->GetNode()) && page.IsModified() &&
                        !page.Item(kIdcStoresStart)->isEnabled() && page.Item(kIdcStoresStop)->isEnabled();
        })
        .PressSheet(vzk::ui::kIdCancel);
    Run(&page, e.get());
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(Commands(), "list stores entity=QORT.V3;\nstart QORT.V3.BETA\n");
  EXPECT_EQ(menus["GAMMA"], "Insert|Edit|Delete|-|(Start)|Stop|");
  EXPECT_EQ(menus["BETA"], "Insert|Edit|Delete|-|Start|(Stop)|");
  EXPECT_TRUE(betaStarted);
  EXPECT_EQ(names, "ALPHA BETA GAMMA ");
  EXPECT_EQ(marked, (std::map<std::string, bool>{{"ALPHA", true}, {"BETA", false}, {"GAMMA", true}}));
  EXPECT_FALSE(startAtFirst);
  EXPECT_FALSE(stopAtFirst);
  EXPECT_TRUE(betaStart);
  EXPECT_FALSE(betaStop);
  // Status 3 counts as started.
  EXPECT_FALSE(gammaStart);
  EXPECT_TRUE(gammaStop);

  const CTarnStoreValues& a = Store(&page, "ALPHA")->GetValues();
  EXPECT_EQ(a.objectId, 7);
  EXPECT_EQ(a.collection, "SESSIONS");
  EXPECT_EQ(a.storeType, 4);
  EXPECT_EQ(a.path, "/data/store");
  EXPECT_EQ(a.refreshValue + "|" + a.refreshUnit, "60|SECONDS");
  EXPECT_EQ(a.partitionValue + "|" + a.partitionUnit, "1|DAY");
  EXPECT_EQ(a.overdueValue + "|" + a.overdueUnit, "|");
  EXPECT_EQ(a.retain, 3);
  EXPECT_EQ(a.enabled, 1);
  EXPECT_EQ(a.keepOpen, 1);
  EXPECT_EQ(a.lastCollect, 1700000000);
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(a.entityAttributes, "attr");
  EXPECT_EQ(Store(&page, "ALPHA")->GetEntityName(), "V3");
  EXPECT_EQ(Store(&page, "ALPHA")->GetServerName(), "QORT");
  EXPECT_EQ(Store(&page, "ALPHA")->GetDisplayText(), "ALPHA\tQORT.V3.SESSIONS\t ");
  const CTarnStoreValues& b = Store(&page, "BETA")->GetValues();
  EXPECT_EQ(b.refreshValue + "|" + b.refreshUnit, "5|MINUTES");
  EXPECT_EQ(b.partitionValue + "|" + b.partitionUnit, "|");
  EXPECT_EQ(b.overdueValue + "|" + b.overdueUnit, "1|Minutes");
  EXPECT_EQ(Store(&page, "BETA")->GetEntityName(), "V3");
  EXPECT_EQ(Store(&page, "GAMMA")->GetEntityName(), "V3.X");
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(StoresListing, AReplyWhoseColumnsAreNotAStoreListsBuildsNothingAndSaysNothing) {
  auto e = Entity("MPEIX");
  const std::vector<std::vector<Cell>> one = {Row(7, "QORT.V3", "ALPHA", "SESSIONS", "60 SECONDS", "1 DAY", 3, 1, 5, "60", 2)};
  const struct {
    const char* what;
    std::function<void(Col&)> change;
    bool extraName;
  } cases[] = {
      {"Status missing", [](Col& c) { if (c.name == "Status") c.type = 0; }, false},
      {"LastCollect a number", [](Col& c) { if (c.name == "LastCollect") c.type = 3; }, false},
      {"Retain a text", [](Col& c) { if (c.name == "Retain") c.type = 11; }, false},
      {"Name twice", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Col> cols = StoreCols(c.change);
    if (c.extraName) cols.push_back({"NAME", 11, 8, 400});
    Answers(cols, one);
    CTarnEntityRepositoryStoresPropertyPage page;
    ASSERT_EQ(page.SetContext(console_.get(), 1000, kWaitMs, e.get()), 1);
    EXPECT_EQ(page.LoadStores(), 0);
    ASSERT_NE(page.GetStoreList(), nullptr);
    EXPECT_EQ(page.GetStoreList()->GetCount(), 0);
  }
  // The same reply with its columns right builds its store.
  Answers(StoreCols(), one);
  CTarnEntityRepositoryStoresPropertyPage page;
  ASSERT_EQ(page.SetContext(console_.get(), 1000, kWaitMs, e.get()), 1);
  EXPECT_EQ(page.LoadStores(), 1);
  EXPECT_EQ(Names(&page), "ALPHA ");
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(StoresListing, TheStoreDialogEditsInsertsAndComparesAsTheListSpellsIt) {
  Answers(StoreCols(), {Row(7, "QORT.V3", "ALPHA", "SESSIONS", "60 SECONDS", "1 DAY", 3, 0, 1700000000, "1 MINUTES", 0)});
  testkit::ScopedEnv tz("TZ", "UTC");
  testkit::ScopedEnv lc("LC_TIME", "C");
  tzset();
  auto e = Entity("MPEIX");
  CTarnEntityRepositoryStoresPropertyPage page;
  std::map<std::string, std::string> shown;
  std::string afterInsert;
  int collectionItems = -1;
  bool nameEnabled = true, statusShownNew = true;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Stores Test")
        .Press(kIdcStoresEdit)
        .Press(kIdcStoresEdit)
        .Press(kIdcStoresEdit)
        .Press(kIdcStoresInsert)
        .Do([&](vzk::ui::PropertySheet&) { afterInsert = Names(&page); })
        .PressSheet(vzk::ui::kIdCancel);
    // Edit: OK untouched. The units the list spelt in upper case differ from the dialog's.
    driver.Dialog(kTarnStoreDlgTemplate)
        .Do([&](vzk::ui::Dialog& d) {
          for (const int id : {int{kIdcStoreServer}, int{kIdcStoreEntity}, int{kIdcStoreName}, int{kIdcStoreCollection},
                               int{kIdcStoreRefresh}, int{kIdcStoreRefreshUnit}, int{kIdcStorePartitionUnit},
                               int{kIdcStoreRetain}, int{kIdcStoreOverdueUnit}, int{kIdcStoreStatus},
                               int{kIdcStoreLastCollect}})
            shown[std::to_string(id)] = d.ItemText(id);
          nameEnabled = d.Item(kIdcStoreName)->isEnabled();
          shown["yes"] = std::to_string(d.IsButtonChecked(kIdcStoreAutoStartYes));
          shown["no"] = std::to_string(d.IsButtonChecked(kIdcStoreAutoStartNo));
        })
        .Press(vzk::ui::kIdOk);
    // Now as the dialog spells it: nothing differs, nothing is sent.
    driver.Dialog(kTarnStoreDlgTemplate).Press(vzk::ui::kIdOk);
    // A retention lowered to 1 is sent.
    driver.Dialog(kTarnStoreDlgTemplate)
        .Do([](vzk::ui::Dialog& d) { d.SetItemText(kIdcStoreRetain, "1"); })
        .Press(vzk::ui::kIdOk);
    // Insert from the current store: the defaults, an MPEIX entity's empty collection box.
    driver.Dialog(kTarnStoreDlgTemplate)
        .Do([&](vzk::ui::Dialog& d) {
          collectionItems = d.ItemAs<QComboBox>(kIdcStoreCollection)->count();
          statusShownNew = d.Item(kIdcStoreStatus)->isVisible();
        })
        .Type(kIdcStoreName, "newone")
        .Type(kIdcStoreCollection, "MYCOLL")
        .Press(vzk::ui::kIdOk);
    Run(&page, e.get());
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(shown["9924"], "QORT");
  EXPECT_EQ(shown["9926"], "V3");
  EXPECT_EQ(shown["9928"], "ALPHA");
  EXPECT_EQ(shown["9930"], "SESSIONS");
  EXPECT_EQ(shown["9934"], "60");
  EXPECT_EQ(shown["9935"], "Seconds");
  EXPECT_EQ(shown["9938"], "Days");
  EXPECT_EQ(shown["9940"], "3");
  EXPECT_EQ(shown["9947"], "Minutes");
  EXPECT_EQ(shown["9949"], "Stopped");
  EXPECT_EQ(shown["9951"], "November 14, 2023  22:13:20");
  EXPECT_EQ(shown["yes"], "0");
  EXPECT_EQ(shown["no"], "1");
  EXPECT_FALSE(nameEnabled);
  EXPECT_EQ(collectionItems, 0);
  EXPECT_FALSE(statusShownNew);
  EXPECT_EQ(Commands(),
            "list stores entity=QORT.V3;\n"
            "alter store QORT.V3.ALPHA;path=/data/store;collection=SESSIONS;refresh=60 Seconds;partition=1 Days;"
            "retain=3;overduetimeout=1 Minutes;\n"
            "alter store QORT.V3.ALPHA;path=/data/store;collection=SESSIONS;refresh=60 Seconds;partition=1 Days;"
            "retain=1;overduetimeout=1 Minutes;\n"
            "create store QORT.V3.NEWONE;collection=MYCOLL;refresh=60 Seconds;partition=1 Days;"
            "overduetimeout=1 Minutes;\n");
  EXPECT_EQ(afterInsert, "ALPHA NEWONE ");
  EXPECT_EQ(Store(&page, "ALPHA")->GetValues().retain, 1);
  EXPECT_EQ(Store(&page, "ALPHA")->GetValues().partitionUnit, "Days");
  EXPECT_EQ(Store(&page, "NEWONE")->GetValues().keepOpen, 1);
  EXPECT_NE(Store(&page, "NEWONE")->GetNode(), nullptr);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

}  // namespace

// The dialog's own checks, and the command texts, need no agent.
TEST(StoreDialog, OkChecksTheFieldsInOrderAndRefusesWhatCannotBeSent) {
  testkit::UiRecorder ui;
  CTarnEntityRepositoryStore source;
  CTarnCCollectionList none;
  CTarnStoreDlg dlg;
  dlg.SetCommand(kTarnCmdInsert);
  dlg.autoStart = 1;
  ASSERT_EQ(dlg.SetCollectionList(0, &none), 1);
  dlg.SetSourceStore(&source);
  auto set = [](int id, const char* text) {
    return [id, text](vzk::ui::Dialog& d) { d.SetItemText(id, text); };
  };
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnStoreDlgTemplate)
      .Press(vzk::ui::kIdOk)
      .Do(set(kIdcStoreServer, "QORT"))
      .Press(vzk::ui::kIdOk)
      .Do(set(kIdcStoreEntity, "V3"))
      .Press(vzk::ui::kIdOk)
      .Do(set(kIdcStoreName, "ST1"))
      .Press(vzk::ui::kIdOk)
      // Pasted past the name filter.
      .Do(set(kIdcStoreCollection, "A;B"))
      .Press(vzk::ui::kIdOk)
      .Do(set(kIdcStoreCollection, "PROCESSES"))
      .Do(set(kIdcStorePath, "a b"))
      .Press(vzk::ui::kIdOk)
      .End(vzk::ui::kIdCancel);
  driver.Box("A server must be specified", vzk::ui::kIdOk);
  driver.Box("An entity must be specified", vzk::ui::kIdOk);
  driver.Box("A name must be specified", vzk::ui::kIdOk);
  driver.Box("A collection must be specified", vzk::ui::kIdOk);
  driver.Box("", vzk::ui::kIdOk);
  driver.Box("The path is not valid: it may not hold a blank, ';' or a control character.", vzk::ui::kIdOk);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 6u);
  EXPECT_EQ(ui.boxes[4].text.rfind("The collection is not valid", 0), 0u) << ui.boxes[4].text;
  EXPECT_EQ(dlg.GetStore(), nullptr);

  // Without a collection list no dialog opens.
  EXPECT_EQ(source.InsertNew(0, nullptr), 0);
  EXPECT_EQ(source.Edit(0, nullptr), 0);
}

TEST(StoreDialog, ValuesThatWouldChangeTheCommandAreRefused) {
  const struct {
    const char* what;
    std::function<void(CTarnStoreValues&, std::string&, std::string&)> change;
    bool refused;
  } cases[] = {
      {"as listed", [](CTarnStoreValues&, std::string&, std::string&) {}, false},
      {"name with a blank", [](CTarnStoreValues&, std::string& n, std::string&) { n = "A B"; }, true},
      {"name with ;", [](CTarnStoreValues&, std::string& n, std::string&) { n = "A;B"; }, true},
      {"collection with =", [](CTarnStoreValues& v, std::string&, std::string&) { v.collection = "A=B"; }, true},
      {"path with ;", [](CTarnStoreValues& v, std::string&, std::string&) { v.path = "/a;ENABLE"; }, true},
      {"refresh not digits", [](CTarnStoreValues& v, std::string&, std::string&) { v.refreshValue = "6;"; }, true},
      {"overdue not digits", [](CTarnStoreValues& v, std::string&, std::string&) { v.overdueValue = "-1"; }, true},
      {"retain not digits", [](CTarnStoreValues&, std::string&, std::string& r) { r = "2x"; }, true},
      {"unit with ;", [](CTarnStoreValues& v, std::string&, std::string&) { v.refreshUnit = "Seconds;ENABLE"; }, true},
      {"collection too long", [](CTarnStoreValues& v, std::string&, std::string&) { v.collection = std::string(32, 'C'); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTarnStoreValues v;
    v.collection = "PROCESSES";
    v.path = "/var/lib/data/QORT.V3/P";
    v.refreshValue = "60";
    v.refreshUnit = "SECONDS";
    v.overdueValue = "1";
    v.overdueUnit = "Minutes";
    std::string name = "P", retain = "3";
    c.change(v, name, retain);
    EXPECT_EQ(!TarnStoreRefusal("QORT", "V3", name, v, retain).empty(), c.refused);
  }
}

TEST(StoreDialog, CreateLeavesOutTheDefaultRetainAndAlterAlwaysSaysIt) {
  CTarnStoreValues v;
  v.collection = "C";
  v.refreshValue = "5";  // no unit: no refresh option
  v.partitionValue = "1";
  v.partitionUnit = "Days";
  const struct {
    int32_t retain;
    int32_t enabled;
    const char* create;
    const char* alter;
  } cases[] = {
      {0, 0, "create store S.E.N;collection=C;partition=1 Days;", "alter store S.E.N;collection=C;partition=1 Days;retain=0;"},
      {1, 0, "create store S.E.N;collection=C;partition=1 Days;", "alter store S.E.N;collection=C;partition=1 Days;retain=1;"},
      {2, 1, "create store S.E.N;collection=C;partition=1 Days;retain=2;ENABLE;",
       "alter store S.E.N;collection=C;partition=1 Days;retain=2;ENABLE;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.retain);
    v.retain = c.retain;
    v.enabled = c.enabled;
    CTarnEntityRepositoryStore s("n", kTarnStoreBitmapA, kTarnStoreBitmapB, kTarnStoreMenuId, nullptr, 0, 5000,
                                 static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "q", "r", "s", "e", "nuv", "3",
                                 v, 0);
    EXPECT_EQ(s.StoreCommand("create"), c.create);
    EXPECT_EQ(s.StoreCommand("alter"), c.alter);
    EXPECT_EQ(s.GetEntityType(), "");
    EXPECT_EQ(s.SetEntityType("oracle"), 1);
    EXPECT_EQ(s.GetEntityType(), "ORACLE");
    EXPECT_EQ(s.SetEntityType("NUV"), 0);
    EXPECT_EQ(s.GetEntityType(), "ORACLE");
  }
  // An empty name is refused before anything is sent.
  testkit::UiRecorder ui;
  CTarnEntityRepositoryStore unnamed;
  EXPECT_EQ(unnamed.StartOnServer(), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Store name must be specified");
  EXPECT_STREQ(TarnStoreStatusText(3), "Disabled");
  EXPECT_STREQ(TarnStoreStatusText(7), "Undefined");
}
