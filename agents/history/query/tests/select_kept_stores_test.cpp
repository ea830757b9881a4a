// Statement after statement on one agent, which keeps the stores open between them: each
// SELECT reads the store as it is when it runs, rows appended since the last one, partitions
// rolled over and deleted, a store made anew at the same path, and the files of stores and
// partitions that are gone are let go.
#include <gtest/gtest.h>

#include <filesystem>

#include "select_fixture.h"
#include "tsl/clock.h"

namespace {

using namespace selecttest;

constexpr int32_t kBase = 1774746000;  // 2026-03-29 01:00:00 UTC

// Descriptors of this process on files under folder that were removed.
int DeletedFilesOpenUnder(const std::string& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    char target[4096];
    const ssize_t len = ::readlink(e.path().c_str(), target, sizeof target - 1);
    if (len <= 0) continue;
    const std::string t(target, size_t(len));
    if (t.rfind(folder, 0) == 0 && t.size() > 10 && t.compare(t.size() - 10, 10, " (deleted)") == 0) ++n;
  }
  return n;
}

class SelectKeptStores : public AgentTest {
 protected:
  void SetUp() override {
    StartAgent("kept");
    if (HasFatalFailure()) return;
    path_ = agent_->data() + "/QOR1.HOST1/T";
    t_ = std::make_unique<TestStore>(path_, std::vector<Col>{{"a", TSL_TYPE_LONG, 4}}, 2);
    ASSERT_TRUE(t_->ok()) << LastStatus();
  }
  void TearDown() override {
    t_.reset();
    AgentTest::TearDown();
  }

  // The values of the SELECT's first column, separated by ",".
  std::string Values(const std::string& text) {
    Outcome o = agent_->Run(text);
    if (o.rows < 0) return "failed: " + o.error;
    std::string out;
    for (const auto& r : o.values) {
      if (!out.empty()) out += ",";
      out += std::to_string(std::get<int64_t>(r[0]));
    }
    return out;
  }
  void Add(int32_t time, int64_t a) { ASSERT_TRUE(t_->Add(time, {Row{a}})) << LastStatus(); }

  std::string path_;
  std::unique_ptr<TestStore> t_;
};

TEST_F(SelectKeptStores, EachStatementReadsTheStoreAsItIsThen) {
  const std::string all = "SELECT a FROM QOR1.HOST1.T";
  const std::string late = "SELECT a FROM QOR1.HOST1.T WHERE time >= '20260329010100'";
  Add(kBase, 1);
  EXPECT_EQ(Values(all), "1");
  EXPECT_EQ(Values(late), "");
  Add(kBase + 60, 2);  // the current partition, which the agent has open
  EXPECT_EQ(Values(all), "1,2");
  EXPECT_EQ(Values(late), "2");
  EXPECT_EQ(agent_->state()->stores.size(), 1u) << "both statements used one kept store";
  TestStore::RollOver();
  Add(kBase + 7200, 3);
  EXPECT_EQ(Values(all), "1,2,3");
  EXPECT_EQ(Values(late), "2,3");
  // Two partitions are retained: this roll-over deletes the one holding 1 and 2.
  TestStore::RollOver();
  Add(kBase + 14400, 4);
  EXPECT_EQ(Values(all), "3,4");
  EXPECT_EQ(Values(late), "3,4");
  EXPECT_EQ(DeletedFilesOpenUnder(root_), 0) << "the deleted partition's files are still held";

  // Destroyed and made anew with other columns: the new store's rows and dictionary.
  t_.reset();
  ASSERT_EQ(TSTORE_Destroy(TSTORE_TYPE_STANDARD, path_.c_str()), 0) << LastStatus();
  t_ = std::make_unique<TestStore>(path_, std::vector<Col>{{"b", TSL_TYPE_LONG, 4}}, 2);
  ASSERT_TRUE(t_->ok());
  Add(kBase + 14460, 7);
  EXPECT_EQ(Values("SELECT b FROM QOR1.HOST1.T"), "7");
  EXPECT_EQ(Values(all), "failed: Column a not found") << "the old store's columns are gone";

  // Removed: refused, and the agent lets the removed files go.
  t_.reset();
  ASSERT_EQ(TSTORE_Destroy(TSTORE_TYPE_STANDARD, path_.c_str()), 0) << LastStatus();
  EXPECT_EQ(Values(all), "failed: Cannot open QOR1.HOST1.T or table does not exist");
  agent_->state()->stores.Expire(TSL_ClockNow() + 1);
  EXPECT_EQ(agent_->state()->stores.size(), 0u);
  EXPECT_EQ(DeletedFilesOpenUnder(root_), 0) << "the removed store's files are still held";
}

}  // namespace
