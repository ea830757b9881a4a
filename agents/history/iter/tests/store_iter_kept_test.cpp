// Iterators of a handle that keeps its partitions open between them: each new iterator
// sees the store as it is now (records appended, partitions a roll-over opened, those that
// retention deleted gone, index files a rebuild replaced), and the files of deleted
// partitions are let go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "iter_fixture.h"

namespace {

using namespace itertest;
namespace fs = std::filesystem;

// Descriptors of this process open on files under folder: {live, deleted}.
std::pair<int, int> OpenFilesUnder(const std::string& folder) {
  int live = 0, deleted = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    char target[4096];
    const ssize_t n = ::readlink(e.path().c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string t(target, size_t(n));
    if (t.rfind(folder, 0) != 0) continue;
    (t.size() > 10 && t.compare(t.size() - 10, 10, " (deleted)") == 0 ? deleted : live)++;
  }
  return {live, deleted};
}

class StoreIterKeptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    builder_ = std::make_unique<StoreBuilder>(dir_ / "S", 2);
    ASSERT_TRUE(builder_->ok()) << LastStatusText();
    for (int32_t t : {10, 20}) ASSERT_TRUE(builder_->Add(t));
    store_.reset(TSTORE_Open(builder_->path().c_str(), 0, nullptr));
    ASSERT_TRUE(store_) << LastStatusText();
    ASSERT_EQ(TSTORE_KeepPartitions(store_.get()), 0);
  }
  void TearDown() override { TSL_ResetStatus(1); }

  // A whole walk forward and one back over key field kf by new iterators, and a search
  // from key; "" when they give what the writer's records say.
  std::string Check(int kf, int32_t key) {
    const std::vector<Rec> ordered = Ordered(builder_->Live(), kf);
    const std::vector<long> want = Numbers(ordered);
    IterPtr begin(TSTORE_getBeginIterator(store_.get(), kf)), end(TSTORE_getEndIterator(store_.get(), kf));
    if (!begin || !end) return "no iterator: " + LastStatusText();
    IterPtr it(begin->copy(begin.get()));
    Walked w = WalkForward(it.get(), end.get(), builder_->Times(), want.size() + 5);
    if (!w.error.empty() || w.rs != want) return "forward: " + w.error;
    IterPtr back(end->copy(end.get()));
    w = WalkBack(back.get(), begin.get(), builder_->Times(), want.size() + 5);
    if (!w.error.empty() || w.rs != Reversed(want)) return "backward: " + w.error;
    const std::string k = NumberKey(key);
    IterPtr found(TSTORE_findAtLeast(store_.get(), kf, KeyArg(k)));
    if (!found) return "no search: " + LastStatusText();
    w = WalkForward(found.get(), end.get(), builder_->Times(), want.size() + 5);
    if (!w.error.empty() || w.rs != Numbers(ordered, Bound(ordered, kf, k, false))) return "search: " + w.error;
    return "";
  }

  TempDir dir_{"iter_kept"};
  std::unique_ptr<StoreBuilder> builder_;
  StorePtr store_;
};

TEST_F(StoreIterKeptTest, NewIteratorsSeeAppendsRollOversAndRetention) {
  EXPECT_EQ(Check(0, 15), "");
  ASSERT_TRUE(builder_->Add(30));  // into the partition an iterator already has open
  EXPECT_EQ(Check(0, 25), "");
  builder_->RollOver();
  ASSERT_TRUE(builder_->Add(40));
  ASSERT_TRUE(builder_->Add(5));  // an earlier time in the new partition
  EXPECT_EQ(Check(0, 30), "");
  EXPECT_EQ(Check(1, 0), "") << "another key field of the same partitions";
  EXPECT_GT(OpenFilesUnder(dir_.path.string()).first, 0) << "the partitions stay open between iterators";
  // Two partitions are retained: this roll-over deletes partition 0, which the handle had
  // open; the next iterator lets it go.
  builder_->RollOver();
  ASSERT_TRUE(builder_->Add(50));
  ASSERT_EQ(builder_->Live().front().partition, 1);
  EXPECT_EQ(Check(0, 0), "");
  EXPECT_EQ(OpenFilesUnder(dir_.path.string()).second, 0) << "files of deleted partitions are held open";
  EXPECT_EQ(TSTORE_getCollectionCount(store_.get()), long(builder_->Live().size()));
}

TEST_F(StoreIterKeptTest, AStoreOfManyPartitionsKeepsOnlyTheNewestOpen) {
  StoreBuilder many(dir_ / "M", 100);
  ASSERT_TRUE(many.ok()) << LastStatusText();
  for (int32_t t = 1; t <= 40; ++t) {
    many.RollOver();
    ASSERT_TRUE(many.Add(t));
  }
  StorePtr s(TSTORE_Open(many.path().c_str(), 0, nullptr));
  ASSERT_TRUE(s);
  ASSERT_EQ(TSTORE_KeepPartitions(s.get()), 0);
  const auto before = OpenFilesUnder(dir_.path.string());
  for (int round = 0; round < 2; ++round) {
    IterPtr begin(TSTORE_getBeginIterator(s.get(), 0)), end(TSTORE_getEndIterator(s.get(), 0));
    ASSERT_TRUE(begin && end);
    Walked w = WalkForward(begin.get(), end.get(), many.Times(), 50);
    EXPECT_EQ(w.error, "");
    EXPECT_EQ(w.rs, Numbers(Ordered(many.Live(), 0)));
  }
  // 41 partitions (the first one empty), one index walked: the newest 32 stay open, each
  // with its time index.
  EXPECT_EQ(OpenFilesUnder(dir_.path.string()).first - before.first, 2 * 32);
}

// Searches at, between and beyond the keys of closed partitions, whose smallest and greatest
// keys the handle knows after the first round, each walked on from both ways: "" when all
// give what the writer's records say.
std::string SearchEveryKey(TSTORE* store, const StoreBuilder& builder) {
  for (int kf = 0; kf < 3; ++kf) {
    const std::vector<Rec> ordered = Ordered(builder.Live(), kf);
    std::vector<std::string> keys;
    for (const Rec& r : ordered) {
      const std::string k = KeyOf(r, kf);
      keys.push_back(k);
      if (kf != 2) {
        int32_t v;
        std::memcpy(&v, k.data(), 4);
        keys.push_back(NumberKey(v - 1));
        keys.push_back(NumberKey(v + 1));
      } else {
        keys.push_back(k + "0");
        keys.push_back(k.substr(0, k.size() - 1));
      }
    }
    for (int round = 0; round < 2; ++round) {
      for (const std::string& k : keys) {
        for (const bool greater : {false, true}) {
          const std::string what = "key field " + std::to_string(kf) + (greater ? ", above " : ", at least ") +
                                   std::to_string(k.size()) + " bytes, round " + std::to_string(round) + ": ";
          IterPtr found(greater ? TSTORE_findGreaterThan(store, kf, KeyArg(k)) : TSTORE_findAtLeast(store, kf, KeyArg(k)));
          IterPtr begin(TSTORE_getBeginIterator(store, kf)), end(TSTORE_getEndIterator(store, kf));
          if (!found || !begin || !end) return what + "no iterator: " + LastStatusText();
          const size_t at = Bound(ordered, kf, k, greater);
          IterPtr fwd(found->copy(found.get()));
          Walked w = WalkForward(fwd.get(), end.get(), builder.Times(), ordered.size() + 5);
          if (!w.error.empty() || w.rs != Numbers(ordered, at)) return what + "forward " + w.error;
          IterPtr back(found->copy(found.get()));
          w = WalkBack(back.get(), begin.get(), builder.Times(), ordered.size() + 5);
          if (!w.error.empty() || w.rs != Reversed(Numbers(ordered, 0, at))) return what + "backward " + w.error;
          // Forward a step, then back: the walk turns among partitions not read yet.
          IterPtr turn(found->copy(found.get()));
          if (!turn->equals(turn.get(), end.get())) {
            turn->next(turn.get());
            turn->previous(turn.get());
            std::string error;
            if (ReadAt(turn.get(), builder.Times(), &error) != ordered[at].r || !error.empty())
              return what + "turn " + error;
          }
        }
      }
    }
  }
  return "";
}

TEST_F(StoreIterKeptTest, SearchesAroundTheEndsOfClosedPartitionsWalkAsTheModelSays) {
  builder_->RollOver();
  for (int32_t t : {15, 30, 30}) ASSERT_TRUE(builder_->Add(t));
  builder_->RollOver();
  for (int32_t t : {40, 25}) ASSERT_TRUE(builder_->Add(t));
  ASSERT_EQ(builder_->Live().front().partition, 1) << "retention kept two partitions";
  EXPECT_EQ(SearchEveryKey(store_.get(), *builder_), "");
  // Five partitions, some of them overlapping others, one empty.
  StoreBuilder many(dir_ / "M", 100);
  ASSERT_TRUE(many.ok());
  for (const std::vector<int32_t>& part : std::vector<std::vector<int32_t>>{{10, 20}, {30, 40, 50}, {}, {45, 60}, {5, 70}}) {
    many.RollOver();
    if (part.empty()) ASSERT_TRUE(many.EmptyPartition());
    for (int32_t t : part) ASSERT_TRUE(many.Add(t));
  }
  StorePtr s(TSTORE_Open(many.path().c_str(), 0, nullptr));
  ASSERT_TRUE(s);
  ASSERT_EQ(TSTORE_KeepPartitions(s.get()), 0);
  EXPECT_EQ(SearchEveryKey(s.get(), many), "");
}

TEST_F(StoreIterKeptTest, AnIncompleteCurrentPartitionFailsUntilTheWriterRebuildsIt) {
  constexpr long kOutstandingWord = TPARTITION_HEADER_OFFSET + 24, kLastSnapshotWord = TPARTITION_HEADER_OFFSET + 20;
  builder_->RollOver();
  for (int32_t t : {30, 40}) ASSERT_TRUE(builder_->Add(t));
  EXPECT_EQ(Check(0, 25), "");
  const std::string current = TSTORE_MakePartitionName(builder_->path().c_str(), 1);
  Poke(current, kOutstandingWord, Peek(current, kLastSnapshotWord));
  {
    IterPtr it(TSTORE_getBeginIterator(store_.get(), 0));
    ASSERT_TRUE(it);
    EXPECT_TRUE(it->failed) << "a kept partition is asked again whether its indexes are whole";
  }
  // The writer's next append rebuilds the index files in place of those the handle keeps.
  ASSERT_TRUE(builder_->Add(35)) << LastStatusText();
  ASSERT_EQ(Peek(current, kOutstandingWord), -1);
  TSL_ResetStatus(0);
  EXPECT_EQ(Check(0, 33), "");
  EXPECT_EQ(Check(2, 0), "");
}

}  // namespace
