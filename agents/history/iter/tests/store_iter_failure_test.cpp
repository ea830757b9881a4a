// Walks that meet a busy, damaged or incomplete store fail, and say so, instead of ending
// as if the store were shorter: key indexes marked incomplete, locks held past the lock
// time-out, keys that cannot be read. A rebuild of the indexes under an open iterator
// keeps its walk whole.
#include <gtest/gtest.h>

#include "iter_fixture.h"
#include "store/tkeyindex.h"

namespace {

using namespace itertest;

constexpr long kOutstandingWord = TPARTITION_HEADER_OFFSET + 24;  // first snapshot whose keys may be missing
constexpr long kLastSnapshotWord = TPARTITION_HEADER_OFFSET + 20;

// Partition 0: records 0-4 at times 1-5; partition 1 (current): records 5-9 at times 6-10.
class StoreIterFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    timeout_ = TSTORE_GetLockTimeout();
    builder_ = std::make_unique<StoreBuilder>(dir_ / "S");
    ASSERT_TRUE(builder_->ok()) << LastStatusText();
    for (int32_t t = 1; t <= 10; ++t) {
      if (t == 6) builder_->RollOver();
      ASSERT_TRUE(builder_->Add(t));
    }
    ASSERT_EQ(builder_->All().back().partition, 1);
    store_.reset(TSTORE_Open(builder_->path().c_str(), 0, nullptr));
    ASSERT_TRUE(store_);
  }
  void TearDown() override {
    TSTORE_SetLockTimeout(timeout_);
    TSL_ResetStatus(1);
  }

  std::string Partition(long n) const { return TSTORE_MakePartitionName(builder_->path().c_str(), n); }
  std::string TimeIndex(long n) const {
    const TKEYFIELD f{TKEYFIELD_TIME, 0, 1, 1};
    return TSTORE_MakeKeyIndexName(builder_->path().c_str(), n, &f);
  }
  // Marks partition n as a writer killed while entering keys leaves it.
  void MarkIncomplete(long n) { Poke(Partition(n), kOutstandingWord, Peek(Partition(n), kLastSnapshotWord)); }
  std::string IncompleteText(long n) const {
    return "Key indexes of partition " + std::to_string(n) + " of store " + builder_->path() +
           " are incomplete; a writer rebuilds them at its next append.";
  }
  std::string TimedOut(const std::string& file) const {
    return "Grabbing read lock on region (0,0) failed on file " + file + " due to timeout of 1 seconds.";
  }
  // Steps forward n times, reading each record.
  std::vector<long> Steps(TSTORE_ITERATOR* it, int n) {
    std::vector<long> rs;
    std::string error;
    for (int i = 0; i < n && !it->failed; ++i, it->next(it)) rs.push_back(ReadAt(it, builder_->Times(), &error));
    EXPECT_EQ(error, "");
    return rs;
  }

  TempDir dir_{"iter_fail"};
  std::unique_ptr<StoreBuilder> builder_;
  StorePtr store_;
  long timeout_ = 30;
};

bool HasStatusLike(const std::string& head, const std::string& tail) {
  for (const std::string& t : StatusTexts())
    if (t.rfind(head, 0) == 0 && t.size() >= head.size() + tail.size() && t.substr(t.size() - tail.size()) == tail)
      return true;
  return false;
}

void ExpectFailed(TSTORE_ITERATOR* it, const TSTORE_ITERATOR* end) {
  ASSERT_NE(it, nullptr);
  EXPECT_TRUE(it->failed);
  EXPECT_EQ(it->current(it), nullptr);
  EXPECT_TRUE(it->equals(it, end)) << "a loop up to the end stops at a failed iterator";
  it->next(it);
  it->previous(it);
  EXPECT_TRUE(it->failed) << "it stays failed";
}

TEST_F(StoreIterFailureTest, IncompleteIndexesFailTheWalkUntilAWriterRebuildsThem) {
  IterPtr end(TSTORE_getEndIterator(store_.get(), 0));
  MarkIncomplete(1);
  {
    IterPtr it(TSTORE_getBeginIterator(store_.get(), 0));
    ExpectFailed(it.get(), end.get());
    EXPECT_TRUE(HasStatus(IncompleteText(1))) << LastStatusText();
    const int32_t lo = 1, hi = 9;
    TSTORE_ITERATOR *b = nullptr, *e = nullptr;
    EXPECT_EQ(TSTORE_findRange(store_.get(), 0, &lo, 1, &hi, 1, &b, &e), -1);
    EXPECT_TRUE(b == nullptr && e == nullptr);
  }
  // Marked while a walk is under way: the walk fails where it leaves the partition.
  Poke(Partition(1), kOutstandingWord, -1);
  IterPtr it(TSTORE_getBeginIterator(store_.get(), 0));
  EXPECT_EQ(Steps(it.get(), 7), (std::vector<long>{0, 1, 2, 3, 4, 5, 6}));
  MarkIncomplete(1);
  TSL_ResetStatus(0);
  Walked rest = WalkForward(it.get(), end.get(), builder_->Times(), 20);
  EXPECT_EQ(rest.rs, (std::vector<long>{7, 8, 9}));
  EXPECT_TRUE(it->failed);
  EXPECT_TRUE(HasStatus(IncompleteText(1))) << LastStatusText();
  // The writer's next append rebuilds the indexes; then every record is walked.
  ASSERT_TRUE(builder_->Add(11)) << LastStatusText();
  IterPtr whole(TSTORE_getBeginIterator(store_.get(), 0)), last(TSTORE_getEndIterator(store_.get(), 0));
  Walked w = WalkForward(whole.get(), last.get(), builder_->Times(), 20);
  EXPECT_EQ(w.error, "");
  EXPECT_EQ(w.rs.size(), 11u);
}

TEST_F(StoreIterFailureTest, RebuildUnderAnOpenIteratorKeepsItsWalkWhole) {
  // Enough records in partition 1 that both walks go on in the rebuilt files after what
  // they read ahead. The record appended under them may be met where it lies ahead of
  // their position; every other record is met in order.
  for (int32_t t = 11; t <= 80; ++t) ASSERT_TRUE(builder_->Add(t));
  for (long kf : {0L, 2L}) {
    SCOPED_TRACE("key field " + std::to_string(kf));
    const std::vector<long> before = Numbers(Ordered(builder_->Live(), int(kf)));
    IterPtr it(TSTORE_getBeginIterator(store_.get(), kf)), back(TSTORE_getEndIterator(store_.get(), kf));
    IterPtr begin(TSTORE_getBeginIterator(store_.get(), kf));
    ASSERT_TRUE(it && back && begin);
    std::vector<long> seen = Steps(it.get(), 6);
    back->previous(back.get());
    // The writer finds the mark and rebuilds the current partition's index files.
    MarkIncomplete(1);
    ASSERT_TRUE(builder_->Add(kf == 0 ? 1000 : 1001));
    ASSERT_EQ(Peek(Partition(1), kOutstandingWord), -1);
    IterPtr end(TSTORE_getEndIterator(store_.get(), kf));
    Walked rest = WalkForward(it.get(), end.get(), builder_->Times(), 200);
    EXPECT_EQ(rest.error, "");
    seen.insert(seen.end(), rest.rs.begin(), rest.rs.end());
    const std::vector<long> after = Numbers(Ordered(builder_->Live(), int(kf)));
    std::vector<long> want(before.begin(), before.begin() + 6);
    want.insert(want.end(), std::find(after.begin(), after.end(), before[6]), after.end());
    const std::vector<long> added = {builder_->All().back().r};
    EXPECT_EQ(SameWalk(seen, want, added), "");
    std::string error;
    std::vector<long> down = {ReadAt(back.get(), builder_->Times(), &error)};
    EXPECT_EQ(error, "");
    Walked w = WalkBack(back.get(), begin.get(), builder_->Times(), 200);
    EXPECT_EQ(w.error, "");
    down.insert(down.end(), w.rs.begin(), w.rs.end());
    std::vector<long> wantDown(after.begin(), std::find(after.begin(), after.end(), before.back()) + 1);
    EXPECT_EQ(SameWalk(down, Reversed(wantDown), added), "");
  }
}

TEST_F(StoreIterFailureTest, LocksNotHadWithinTheTimeOutFailTheIterator) {
  TSTORE_SetLockTimeout(1);
  IterPtr end(TSTORE_getEndIterator(store_.get(), 0));
  {
    SCOPED_TRACE("catalog held while the iterator is made");
    TCATALOG* c = TCATALOG_Open(builder_->path().c_str());
    ASSERT_EQ(TCATALOG_Lock(c, 1), 0);
    IterPtr it(TSTORE_getBeginIterator(store_.get(), 0));
    ExpectFailed(it.get(), end.get());
    EXPECT_TRUE(HasStatus(TimedOut(TSTORE_MakeCatalogName(builder_->path().c_str())))) << LastStatusText();
    TCATALOG_Unlock(c, 1);
    TCATALOG_Close(c);
  }
  TPARTITION* p = TPARTITION_Open(builder_->path().c_str(), 0);
  TPARTITION* p1 = TPARTITION_Open(builder_->path().c_str(), 1);
  TKEYINDEX* ki = TPARTITION_GetKeyIndex(p1, 0);
  ASSERT_TRUE(p && p1 && ki);
  {
    SCOPED_TRACE("key index held during a walk");
    IterPtr it(TSTORE_getBeginIterator(store_.get(), 0));
    EXPECT_EQ(Steps(it.get(), 2), (std::vector<long>{0, 1}));
    ASSERT_EQ(TKEYINDEX_Lock(ki, 1), 0);
    TSL_ResetStatus(0);
    // Partition 0 is walked on; the walk fails where it needs partition 1's index.
    Walked w = WalkForward(it.get(), end.get(), builder_->Times(), 20);
    EXPECT_EQ(w.rs, (std::vector<long>{2, 3, 4, 5}));
    ExpectFailed(it.get(), end.get());
    EXPECT_TRUE(HasStatus(TimedOut(TimeIndex(1)))) << LastStatusText();
    TSL_ResetStatus(0);
    IterPtr made(TSTORE_findAtLeast(store_.get(), 0, "\1\0\0\0"));
    ExpectFailed(made.get(), end.get());
    ASSERT_EQ(TKEYINDEX_Unlock(ki, 1, 1), 0);
  }
  {
    SCOPED_TRACE("partition held while a record is read");
    IterPtr it(TSTORE_getBeginIterator(store_.get(), 0));
    ASSERT_EQ(TPARTITION_Lock(p, 1), 0);
    TSL_ResetStatus(0);
    EXPECT_EQ(it->current(it.get()), nullptr);
    ExpectFailed(it.get(), end.get());
    EXPECT_TRUE(HasStatusLike("Could not read result at position ", " in partition 0.")) << LastStatusText();
    EXPECT_TRUE(HasStatus(TimedOut(Partition(0)))) << LastStatusText();
    ASSERT_EQ(TPARTITION_Unlock(p, 1), 0);
  }
  TKEYINDEX_Close(ki);
  TPARTITION_Close(p1);
  TPARTITION_Close(p);
  IterPtr again(TSTORE_getBeginIterator(store_.get(), 0));
  EXPECT_EQ(WalkForward(again.get(), end.get(), builder_->Times(), 20).rs.size(), 10u) << "nothing held: whole";
}

TEST_F(StoreIterFailureTest, KeyThatCannotBeReadFailsTheWalk) {
  // The text key of the last node of partition 0's label index gets a length above its size.
  const TKEYFIELD label{TKEYFIELD_COLUMN, 4, 1, 1};
  const std::string file = TSTORE_MakeKeyIndexName(builder_->path().c_str(), 0, &label);
  long keyPosition = 0;
  {
    TPARTITION* p = TPARTITION_Open(builder_->path().c_str(), 0);
    TKEYINDEX* ki = TPARTITION_GetKeyIndex(p, 2);
    ASSERT_TRUE(p && ki);
    ASSERT_EQ(TKEYINDEX_Lock(ki, 0), 0);
    TRBTRUNK_ITER* last = TRBTRUNK_iterEnd(TKEYINDEX_GetTrunk(ki));
    last->previous(last);
    ASSERT_NE(last->get(last), nullptr);
    keyPosition = last->key;
    last->destroy(last);
    TKEYINDEX_Unlock(ki, 0, 0);
    TKEYINDEX_Close(ki);
    TPARTITION_Close(p);
  }
  Poke(file, keyPosition, 9999);
  IterPtr end(TSTORE_getEndIterator(store_.get(), 2));
  {
    IterPtr it(TSTORE_getBeginIterator(store_.get(), 2));
    ASSERT_TRUE(it);
    Walked w = WalkForward(it.get(), end.get(), builder_->Times(), 20);
    EXPECT_LT(w.rs.size(), 10u);
    EXPECT_TRUE(it->failed) << "not a short walk";
    EXPECT_TRUE(HasStatus("Walk of partition 0 of store " + builder_->path() + " failed.")) << LastStatusText();
  }
  {
    IterPtr back(end->copy(end.get()));
    back->previous(back.get());
    EXPECT_TRUE(back->failed) << "the last key of partition 0 is read on the first step back";
  }
  // The key index level: the key that cannot be read compares as -100.
  TPARTITION* p = TPARTITION_Open(builder_->path().c_str(), 0);
  TKEYINDEX* ki = TPARTITION_GetKeyIndex(p, 2);
  KeyIterPtr first(TKEYINDEX_getBeginIterator(ki)), last(TKEYINDEX_getEndIterator(ki));
  ASSERT_TRUE(first && last);
  last->previous(last.get());
  EXPECT_TRUE(last->failed && last->atEnd);
  EXPECT_EQ(TKEYINDEX_compareIterKeys(first.get(), last.get()), -100);
  EXPECT_EQ(TKEYINDEX_compareIterKeys(last.get(), first.get()), -100);
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 1100; ++i) {
    KeyIterPtr again(TKEYINDEX_getEndIterator(ki));
    again->previous(again.get());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "failed reads do not use up the key cache";
  first.reset();
  last.reset();
  TKEYINDEX_Close(ki);
  TPARTITION_Close(p);
}

}  // namespace
