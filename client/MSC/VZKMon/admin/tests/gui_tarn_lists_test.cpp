// The console's cache of name lists against the real server: a list is fetched once and
// found again under its upper-cased name, a list whose load failed stays with its failure,
// and emptying the cache leaves nothing to find.
#include <gtest/gtest.h>

#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/tarn_lists.h"

namespace {

constexpr int32_t kWaitMs = 10000;

class CachedLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword));
    // A second QOR for the list to hold.
    ASSERT_EQ(admin_.Command("create qor QORZ connect=SOCKET,STREAM,CLIENT,127.0.0.1,12203 domain=OPS").rc, 0);
  }

  testkit::InstallTree tree_{"QORT", 7};
  testkit::QorServer server_{tree_};
  testkit::Session admin_;
  testkit::UiRecorder ui_;
  CTarnCLists lists_;
};

TEST_F(CachedLists, ListsAreKeptUnderTheirUpperCasedNames) {
  EXPECT_EQ(lists_.FindServerList("QORT"), nullptr);
  EXPECT_FALSE(lists_.HasServerMap());
  ASSERT_EQ(lists_.GetServerList(admin_.get(), kWaitMs, "qort"), 1) << tree_.Log("QOR");
  CTarnCLQORList* l = lists_.FindServerList("QORT");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(lists_.FindServerList("qort"), l);
  ASSERT_NE(l->FindByName("QORZ"), nullptr);
  EXPECT_EQ(l->FindByName("QORZ")->GetDomainName(), "OPS");
  // A get loads again into the same list; a refresh reloads it.
  ASSERT_EQ(admin_.Command("delete qor QORZ").rc, 0);
  EXPECT_EQ(lists_.RefreshServerList("Qort"), 1);
  EXPECT_EQ(lists_.FindServerList("QORT"), l);
  EXPECT_EQ(l->FindByName("QORZ"), nullptr);
  ASSERT_EQ(admin_.Command("create qor QORY connect=SOCKET,STREAM,CLIENT,127.0.0.1,12204").rc, 0);
  EXPECT_EQ(lists_.GetServerList(admin_.get(), kWaitMs, "QORT"), 1);
  EXPECT_EQ(lists_.FindServerList("QORT"), l);
  EXPECT_NE(l->FindByName("QORY"), nullptr);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(CachedLists, AListWhoseLoadFailedStaysCachedUntilAllAreFreed) {
  // No such QOR, no such agent, no alerter: each load fails and its list stays.
  EXPECT_EQ(lists_.GetServerList(admin_.get(), 2000, "nosuch"), 0);
  EXPECT_EQ(lists_.GetEntityList(admin_.get(), 2000, "qort", "nobody"), 0);
  EXPECT_EQ(lists_.GetEventIDList(admin_.get(), 2000, "qort"), 0);
  CTarnCLQORList* servers = lists_.FindServerList("NOSUCH");
  CTarnCLEntList* entities = lists_.FindEntityList("QORT", "NOBODY");
  CTarnCLEventIDList* events = lists_.FindEventIDList("QORT");
  ASSERT_NE(servers, nullptr);
  ASSERT_NE(entities, nullptr);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(servers->GetLoadResult(), 0);
  EXPECT_EQ(servers->GetCount(), 0u);
  EXPECT_EQ(entities->GetLoadResult(), 0);
  EXPECT_EQ(events->GetLoadResult(), 0);
  EXPECT_EQ(lists_.FindEntityList("QORT.NOBODY", ""), nullptr);
  EXPECT_EQ(lists_.RefreshEntityList("QORT", "NOBODY"), 0);

  lists_.FreeAll();
  EXPECT_EQ(lists_.FindServerList("NOSUCH"), nullptr);
  EXPECT_EQ(lists_.FindEntityList("QORT", "NOBODY"), nullptr);
  EXPECT_EQ(lists_.FindEventIDList("QORT"), nullptr);
  EXPECT_FALSE(lists_.HasServerMap() || lists_.HasEntityMap() || lists_.HasEventIDMap());
  // Nothing cached: nothing to refresh.
  EXPECT_EQ(lists_.RefreshServerList("NOSUCH"), 0);
  EXPECT_EQ(lists_.RefreshEventIDList("QORT"), 0);
}

}  // namespace
