#pragma once
// The real repository agent REPOS beside the real NUV agent under the real server, with the
// NUV entity V3 of the agent sessions' fixture, and the console's tree of QORT, REPOS and V3
// on a session of the test's choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "agent_sessions_fixture.h"
#include "agent_test_items.h"
#include "test_tree_items.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/entity_repository_store.h"
#include "vzkmon/entity_repository_stores_property_page.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace admin_test {

namespace fs = std::filesystem;
using vzk::tctree::TcTree;

inline constexpr int32_t kReposWaitMs = 20000;

class ReposStores : public nuvtest::NuvAgentSessions {
 protected:
  void BeforeStart() override {
    tree_.DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 1, "REPOSITORY");
    tree_.Long("Agents/REPOS", "SleepIntervalMS", 50);
    tree_.Long("Agents/REPOS", "ReplyTimeoutMS", 5000);
    tree_.Long("Agents/NUV", "DefaultSynchInterval", 2, AgentDb());
  }
  void SetUp() override {
    nuvtest::NuvAgentSessions::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testkit::Eventually([&] {
      repos_ = admin_.Resolve("QORT.REPOS", 2000);
      return repos_.w[1] != 0;
    }, 60000)) << tree_.Log("QOR");
  }
  // The repository agent REPOS of QORT and its NUV entity V3 in a tree, on session s.
  CTarnCEnt* Entity(testkit::Session& s, const std::string& type = "NUV") {
    host_.show();
    auto q = std::make_unique<admin_test::TestQor>("QORT", s.get(), kReposWaitMs, host_.tree);
    admin_test::TestQor* qor = q.get();
    host_.roots.AddItem(std::move(q), 1, 0);
    qor->SetChildList(std::make_unique<CTarnCTreeItemList>(qor));
    CTarnAgentFields f;
    f.name = "REPOS";
    f.session = s.get();
    f.timeout = kReposWaitMs;
    f.parent = qor;
    f.qorName = "QORT";
    f.type = "REPOSITORY";
    f.status = "Running";
    auto agentNode = TarnMakeAgentNode(f, nullptr, host_.tree);
    agent_ = agentNode.get();
    qor->GetChildList()->AddItem(std::move(agentNode), 1, 0);
    agent_->SetChildList(std::make_unique<CTarnCTreeItemList>(agent_));
    auto e = std::make_unique<CTarnCEnt>("V3", 964, 964, kTarnEntityMenuId, s.get(), 0, kReposWaitMs, host_.tree, agent_,
                                         "QORT", "REPOS", "REPOSITORY", "QORT", type, "3", "host", "", 0, "0", "", "",
                                         0, "", 0, 0, -1);
    CTarnCEnt* raw = e.get();
    agent_->GetChildList()->AddItem(std::move(e), 1, 0);
    return raw;
  }
  std::string Unloaded(const std::string& key) const {
    const std::string out = tree_.root() + "/unload.txt";
    fs::remove(out);
    auto p = tree_.Start({testkit::RootProgram("cfgtool"), tree_.cfgPath(), "-unload=" + out + ",overwrite,hex," + key},
                         {}, "cfgtool.out", tree_.root());
    EXPECT_EQ(testkit::InstallTree::Finish(p), 0) << tree_.Output("cfgtool.out");
    return testkit::ReadFile(out);
  }
  // The stores the repository lists for V3, read by a page of the administrator's.
  std::unique_ptr<CTarnEntityRepositoryStoresPropertyPage> Listed(CTarnCEnt* e) {
    auto page = std::make_unique<CTarnEntityRepositoryStoresPropertyPage>();
    EXPECT_EQ(page->SetContext(admin_.get(), 1000, kReposWaitMs, e), 1);
    EXPECT_EQ(page->LoadStores(), 1);
    return page;
  }
  static CTarnEntityRepositoryStore* Store(CTarnEntityRepositoryStoresPropertyPage* page, const std::string& name) {
    CTarnCTreeItemList* l = page->GetStoreList();
    CTarnCTreeItem* i = l != nullptr ? l->FindByName(name) : nullptr;
    return i != nullptr ? static_cast<CTarnEntityRepositoryStore*>(i) : nullptr;
  }
  static CTarnEntityRepositoryStoresPropertyPage* StoresPage(vzk::ui::PropertySheet& s) {
    return dynamic_cast<CTarnEntityRepositoryStoresPropertyPage*>(s.ActivePage());
  }
  static void DoubleClick(TcTree* tree, CTarnCTreeItem* item) {
    const QRect r = tree->visualItemRect(TcTree::ItemOf(item->GetNode()));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
  }
  // Whether the repository has written files of store name in the entity's data folder
  // (NAME.cat, NAME_000.dat ...).
  bool HasStoreFiles(const std::string& name) const {
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(tree_.root() + "/data/QORT.V3", ec)) {
      const std::string file = f.path().filename().string();
      if (file.rfind(name + ".", 0) == 0 || file.rfind(name + "_", 0) == 0) return true;
    }
    return false;
  }

  TMSG_TRIPLE repos_{};
  admin_test::TreeHost host_;
  CTarnCAgent* agent_ = nullptr;
  testkit::UiRecorder ui_;
};

}  // namespace admin_test
