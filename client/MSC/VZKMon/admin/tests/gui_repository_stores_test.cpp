// The Stores page of an NUV entity kept by the real repository agent, with the real NUV agent
// collecting: a store made with the dialog's defaults, its keys in the repository's database
// as cfgtool unloads them, started (its files appear), stopped by a double click and deleted;
// who may change stores (an administrator, a config user, a plain user); and the entity's
// sheet with the page, from Properties and from the Apply of a new entity.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "repos_stores_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzkmon/entity_repository_store.h"
#include "vzkmon/entity_repository_stores_property_page.h"
#include "vzkmon/entity_svr_property_page.h"
#include "vzkmon/store_dlg.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

namespace fs = std::filesystem;
using admin_test::ReposStores;
using vzk::tctree::TcTree;

constexpr int32_t kWaitMs = admin_test::kReposWaitMs;

// The sheet is modal, so the whole scenario is scripted first and then runs inside OnCommand.
// Steps store what they see in the locals above the driver, and most checks follow once the sheet
// has closed.
TEST_F(ReposStores, AStoreMadeWithTheDefaultsIsKeptStartedStoppedAndDeletedByTheRepository) {
  CTarnCEnt* e = Entity(admin_);
  // The starting values of these locals, down to goneAfterYes, all differ from what is expected at
  // the end, so a step that never ran fails its check: goneAfterNo starts true and must become
  // false, statusAfterStop starts at -1 and must become 0.
  int pages = 0;
  bool firstIsEntityPage = false;
  std::string collections, keys, listedAfterCreate;
  int32_t statusAfterStart = -1, statusAfterStop = -1;
  bool markedAfterStart = false, markedAfterStop = true, modified = false, startEnabled = true, stopEnabled = false;
  bool filesCame = false, goneAfterNo = true, goneAfterYes = false;
  // Points at the page's own store object. It is set once the store exists and is used only up to
  // the delete; after that the steps look the store up by name, since the object may be gone.
  CTarnEntityRepositoryStore* gstats = nullptr;
  {
    // Nothing happens while the steps are queued. They run in the order given, and each dialog or
    // box the sheet opens has to be met by a matching entry further down.
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Do([&](vzk::ui::PropertySheet& s) {
          pages = s.PageCount();
          firstIsEntityPage = dynamic_cast<CTarnEntitySvrPropertyPage*>(s.Page(0)) != nullptr;
        })
        .Page(1)
        .Do([&](vzk::ui::PropertySheet& s) {
          // An ASSERT in a lambda leaves only that lambda, so the steps after it still run.
          ASSERT_NE(StoresPage(s), nullptr);
          for (const std::string& id : StoresPage(s)->GetCollectionList().Ids()) collections += id + ",";
          EXPECT_EQ(StoresPage(s)->GetStoreList()->GetCount(), 0);
        })
        // No store yet: the dialog opens for the entity.
        .Press(kIdcStoresInsert)
        .Do([&](vzk::ui::PropertySheet& s) {
          // The name is typed in lower case in the dialog, but the page, the prompts and the
          // repository's log are all expected to have it in capitals.
          gstats = Store(StoresPage(s), "GSTATS");
          ASSERT_NE(gstats, nullptr);
          EXPECT_NE(gstats->GetNode(), nullptr);
          // Taken while the store exists. The same unload is repeated after the delete, where the
          // collection must be gone.
          keys = Unloaded("HISTORY/COLLECTIONS");
          // A fresh listing from the repository, separate from the page's own objects. The pointer
          // found in it is good only while the listing is held.
          auto listed = Listed(e);
          if (CTarnEntityRepositoryStore* l = Store(listed.get(), "GSTATS")) {
            const CTarnStoreValues& v = l->GetValues();
            listedAfterCreate = v.collection + "|" + v.refreshValue + " " + v.refreshUnit + "|" + v.partitionValue +
                                " " + v.partitionUnit + "|" + std::to_string(v.retain) + "|" +
                                std::to_string(v.enabled) + "|" + v.overdueValue + " " + v.overdueUnit + "|" +
                                std::to_string(v.status);
          }
        })
        .Choose(kIdcStoresTree, "GSTATS")
        .Press(kIdcStoresStart)
        .Do([&](vzk::ui::PropertySheet& s) {
          // The page's own object goes to 1 on Start, while the repository's listing reaches 2
          // only once the store is storing; that is why the two are checked separately.
          statusAfterStart = gstats->GetStatus();
          markedAfterStart = TcTree::HasStateMark(gstats->GetNode());
          modified = s.ActivePage()->IsModified() && StoresPage(s)->GetModifiedFlag() == 1;
          startEnabled = s.ActivePage()->Item(kIdcStoresStart)->isEnabled();
          stopEnabled = s.ActivePage()->Item(kIdcStoresStop)->isEnabled();
          // Attached: the repository lists the store as storing, and its files are there.
          int32_t listedStatus = -1;
          // Every try takes a new listing, since one already taken does not change. Both the
          // status and the files are needed, and the last status is kept outside the lambda so
          // that a failure shows which of the two was lacking.
          filesCame = testkit::Eventually([&] {
            auto listed = Listed(e);
            CTarnEntityRepositoryStore* l = Store(listed.get(), "GSTATS");
            listedStatus = l != nullptr ? l->GetStatus() : -1;
            return listedStatus == 2 && HasStoreFiles("GSTATS");
          }, 150000);
          EXPECT_EQ(listedStatus, 2);
          // On a running store the double click asks to stop it, which the first queued box
          // answers with Yes. The outcome is read in the next step.
          DoubleClick(StoresPage(s)->GetTreeWindow(), gstats);
        })
        .Do([&](vzk::ui::PropertySheet& s) {
          statusAfterStop = gstats->GetStatus();
          markedAfterStop = TcTree::HasStateMark(gstats->GetNode());
          EXPECT_TRUE(s.ActivePage()->Item(kIdcStoresStart)->isEnabled());
          EXPECT_FALSE(s.ActivePage()->Item(kIdcStoresStop)->isEnabled());
        })
        .Press(kIdcStoresDelete)
        .Do([&](vzk::ui::PropertySheet& s) { goneAfterNo = Store(StoresPage(s), "GSTATS") == nullptr; })
        .Press(kIdcStoresDelete)
        .Do([&](vzk::ui::PropertySheet& s) {
          goneAfterYes = Store(StoresPage(s), "GSTATS") == nullptr;
          // Removal from the page and freeing are two moments: the item may wait in
          // CTarnItemsToFree after it has left the page. The poll runs the queued events itself,
          // because this step is holding up the sheet's own loop.
          EXPECT_TRUE(testkit::Eventually([&] {
            QApplication::processEvents();
            return CTarnItemsToFree::PendingCount(s.ActivePage()) == 0;
          }));
        })
        .PressSheet(vzk::ui::kIdCancel);
    // Only the name and the collection are filled in. Everything else stays as the dialog offers
    // it, so the values listed later are its defaults.
    driver.Dialog(kTarnStoreDlgTemplate)
        .Do([&](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.ItemText(kIdcStoreServer), "QORT");
          EXPECT_EQ(d.ItemText(kIdcStoreEntity), "V3");
        })
        .Type(kIdcStoreName, "gstats")
        .Choose(kIdcStoreCollection, "GLOBALSTATS")
        .Press(vzk::ui::kIdOk);
    // The boxes are answered in this order: one stop, then the two deletes. Swapping the last two
    // answers would delete the store too early.
    driver.Box("OK to stop GSTATS?", vzk::ui::kIdYes);
    driver.Box("OK to delete GSTATS?", vzk::ui::kIdNo);
    driver.Box("OK to delete GSTATS?", vzk::ui::kIdYes);
    // Returns only after the sheet is closed by the last step, so the locals are complete from
    // here on.
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(pages, 2);
  EXPECT_TRUE(firstIsEntityPage);
  EXPECT_NE(collections.find("GLOBALSTATS,"), std::string::npos) << collections;
  for (const char* key : {"GLOBALSTATS", "60 Seconds", "1 Days", "1 Minutes"})
    EXPECT_NE(keys.find(key), std::string::npos) << key << "\n" << keys;
  // Read as collection, refresh, partition, retained partitions, enabled, overdue and status:
  // refreshed each 60 seconds, a partition of 1 day, 1 retained, not enabled, overdue after 1
  // minute, and status 0 as it was not started yet.
  EXPECT_EQ(listedAfterCreate, "GLOBALSTATS|60 Seconds|1 Days|1|0|1 Minutes|0");
  EXPECT_EQ(statusAfterStart, 1);
  EXPECT_TRUE(markedAfterStart);
  EXPECT_TRUE(modified);
  EXPECT_FALSE(startEnabled);
  EXPECT_TRUE(stopEnabled);
  EXPECT_TRUE(filesCame) << tree_.Log("REPOS");
  EXPECT_EQ(statusAfterStop, 0);
  EXPECT_FALSE(markedAfterStop);
  EXPECT_FALSE(goneAfterNo);
  EXPECT_TRUE(goneAfterYes);
  EXPECT_EQ(Unloaded("HISTORY/COLLECTIONS").find("GLOBALSTATS"), std::string::npos);
  // The first pass, for example, looks for "store QORT.V3.GSTATS created by ", so the log must
  // name the full store and go on to say who did it.
  for (const char* verb : {"created", "started", "stopped", "deleted"})
    EXPECT_NE(tree_.Log("REPOS").find(std::string("store QORT.V3.GSTATS ") + verb + " by "), std::string::npos)
        << verb << tree_.Log("REPOS");
  // Just the three questions: creating and starting a store raise no box when they succeed.
  EXPECT_EQ(ui_.boxes.size(), 3u);
}

// Create, alter, delete, start and stop need the administrator's or the config capability,
// which the repository checks: a plain user's are refused with the repository's reason and
// change nothing; a config user's go through.
TEST_F(ReposStores, APlainUsersChangesAreRefusedByTheRepositoryAndAConfigUsersAreTaken) {
  // Three is kept apart from the 1 that both later alters ask for, so a refused change still reads
  // 3 and an accepted one reads 1.
  ASSERT_EQ(admin_.Command("create store QORT.V3.GLOB;collection=GLOBALSTATS;retain=3;", &repos_).rc, 0)
      << tree_.Log("REPOS");
  // A store that runs, for the plain user's stop.
  ASSERT_EQ(admin_.Command("create store QORT.V3.RUN;collection=GLOBALSTATS;", &repos_).rc, 0);
  ASSERT_EQ(admin_.Command("start QORT.V3.RUN", &repos_).rc, 0);
  CTarnCEnt* e = Entity(bob_);
  CTarnEntityRepositoryStore* glob = nullptr;
  int32_t retainAfterAlter = -1, statusAfterStart = -1;
  bool keptAfterDelete = false, runStillMarked = false;
  {
    // Five refused actions give seven boxes, as delete and stop first ask for confirmation: alter,
    // start, delete question, delete, create, stop question, stop.
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Page(1)
        .Do([&](vzk::ui::PropertySheet& s) { glob = Store(StoresPage(s), "GLOB"); })
        .Choose(kIdcStoresTree, "GLOB")
        .Press(kIdcStoresEdit)
        .Do([&](vzk::ui::PropertySheet&) { retainAfterAlter = glob->GetValues().retain; })
        .Press(kIdcStoresStart)
        .Do([&](vzk::ui::PropertySheet&) { statusAfterStart = glob->GetStatus(); })
        .Press(kIdcStoresDelete)
        .Do([&](vzk::ui::PropertySheet& s) { keptAfterDelete = Store(StoresPage(s), "GLOB") == glob; })
        .Press(kIdcStoresInsert)
        .Choose(kIdcStoresTree, "RUN")
        .Press(kIdcStoresStop)
        .Do([&](vzk::ui::PropertySheet& s) {
          CTarnEntityRepositoryStore* run = Store(StoresPage(s), "RUN");
          runStillMarked = run->GetStatus() != 0 && TcTree::HasStateMark(run->GetNode());
        })
        .PressSheet(vzk::ui::kIdCancel);
    // The first dialog belongs to Edit and the second, further down, to Insert; they are met in
    // the order the sheet's buttons are pressed.
    driver.Dialog(kTarnStoreDlgTemplate)
        .Do([](vzk::ui::Dialog& d) { d.SetItemText(kIdcStoreRetain, "1"); })
        .Press(vzk::ui::kIdOk);
    driver.Box("", vzk::ui::kIdOk);
    driver.Box("", vzk::ui::kIdOk);
    driver.Box("OK to delete GLOB?", vzk::ui::kIdYes);
    driver.Box("", vzk::ui::kIdOk);
    driver.Dialog(kTarnStoreDlgTemplate)
        .Type(kIdcStoreName, "BOBS")
        .Type(kIdcStoreCollection, "DEVIO")
        .Press(vzk::ui::kIdOk);
    driver.Box("", vzk::ui::kIdOk);
    driver.Box("OK to stop RUN?", vzk::ui::kIdYes);
    driver.Box("", vzk::ui::kIdOk);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // Has to be an ASSERT, because the loop below reads boxes 0 to 6.
  ASSERT_EQ(ui_.boxes.size(), 7u);
  // A null marks a confirmation, at places 2 and 5, whose text the driver was already given.
  const char* failures[] = {"Error altering entity repository store on server\n",
                            "Error starting entity repository store on server\n", nullptr,
                            "Error deleting entity repository store on server\n",
                            "Error creating entity repository store on server\n", nullptr,
                            "Error stopping entity repository store on server\n"};
  for (size_t i = 0; i < 7; ++i) {
    if (failures[i] == nullptr) continue;
    const std::string& t = ui_.boxes[i].text;
    // Searching backwards from position 0 can match only at the start, so this tests that the box
    // begins with the failure text.
    EXPECT_EQ(t.rfind(failures[i], 0), 0u) << t;
    // The repository's reason follows.
    EXPECT_GT(t.size(), std::string(failures[i]).size()) << t;
  }
  EXPECT_EQ(retainAfterAlter, 3);
  EXPECT_EQ(statusAfterStart, 0);
  EXPECT_TRUE(keptAfterDelete);
  // The checks so far read the page's objects; this listing shows that the repository kept its
  // side unchanged too, with no BOBS created.
  auto listed = Listed(e);
  ASSERT_NE(Store(listed.get(), "GLOB"), nullptr);
  EXPECT_EQ(Store(listed.get(), "GLOB")->GetValues().retain, 3);
  EXPECT_EQ(Store(listed.get(), "GLOB")->GetValues().status, 0);
  EXPECT_EQ(Store(listed.get(), "BOBS"), nullptr);
  EXPECT_TRUE(runStillMarked);
  EXPECT_NE(Store(listed.get(), "RUN")->GetStatus(), 0);
  EXPECT_FALSE(HasStoreFiles("GLOB"));

  // The config user's alter lowers the retention to 1 and is written.
  CTarnEntityRepositoryStore* carols = Store(listed.get(), "GLOB");
  // The listing was made through the plain user's entity, so the store carries his session until
  // it is replaced by the config user's.
  carols->SetSession(carol_.get());
  // The values are set as a whole, so a copy is taken and only the retention changed; the other
  // settings go back as they were.
  CTarnStoreValues v = carols->GetValues();
  v.retain = 1;
  carols->SetValues(v);
  // The text for a failure can use the last box without a check, since seven are known to be
  // there.
  EXPECT_EQ(carols->AlterOnServer(), 1) << ui_.boxes.back().text;
  EXPECT_EQ(Store(Listed(e).get(), "GLOB")->GetValues().retain, 1);
  EXPECT_EQ(carols->StartOnServer(), 1);
  // Waits until the store is really storing, so that the stop below acts on a running one.
  EXPECT_TRUE(testkit::Eventually([&] { return Store(Listed(e).get(), "GLOB")->GetStatus() == 2; }, 150000))
      << tree_.Log("REPOS");
  EXPECT_EQ(carols->StopOnServer(), 1);
}

TEST_F(ReposStores, ApplyOnANewRepositoryEntityAddsTheStoresPageAndAFailedInitialisationShowsNoSheet) {
  Entity(admin_);
  int before = 0, after = 0;
  bool storesPage = false;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Do([&](vzk::ui::PropertySheet& s) { before = s.PageCount(); })
        .Do([&](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
          page->SetItemText(kIdcEntityServer, "OTHER");
          page->SetItemText(kIdcEntityName, "E9");
        })
        .Choose(kIdcEntityType, "NUV")
        .Type(kIdcEntityVersion, "3")
        .PressSheet(vzk::ui::kCmdApply)
        .Do([&](vzk::ui::PropertySheet& s) {
          // The page count is read after Apply with the sheet still open, and the Stores page is
          // expected to be the last one, here at index 1.
          after = s.PageCount();
          storesPage = after > 1 && dynamic_cast<CTarnEntityRepositoryStoresPropertyPage*>(s.Page(after - 1)) != nullptr;
        })
        .PressSheet(vzk::ui::kIdCancel);
    // The sheet is left with Cancel, yet the result is 1, because the entity was already taken by
    // Apply.
    EXPECT_EQ(agent_->InsertEntity(), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 2);
  EXPECT_TRUE(storesPage);
  // The box's text is read only when the check fails, and then there is at least one box.
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;

  // An entity without a session: the page cannot be initialised, and no sheet shows.
  auto lone = std::make_unique<CTarnCEnt>("V3", 964, 964, kTarnEntityMenuId, nullptr, 0, kWaitMs, host_.tree, agent_,
                                          "QORT", "REPOS", "REPOSITORY", "QORT", "NUV", "3", "host", "", 0, "0", "",
                                          "", 0, "", 0, 0, -1);
  testkit::DialogDriver driver(ui_);
  driver.Box("Initialize Repository Stores Page failed!", vzk::ui::kIdOk);
  // The failed page gives one box and the result 0. No sheet is scripted for the driver.
  EXPECT_EQ(lone->OnProperties(), 0);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
