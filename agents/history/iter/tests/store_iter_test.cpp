// Store iterators on small stores of known contents: empty stores, equal keys within and
// across partitions, searches, crossed ranges, partitions of another key type, the
// dictionary and the collection count, converted old-format stores, copies and write backs,
// and the key index iterators underneath.
#include <gtest/gtest.h>

#include <filesystem>

#include "iter_fixture.h"
#include "store/tkeyindex.h"
#include "testkit/old_store_writer.h"

namespace {

using namespace itertest;
namespace fs = std::filesystem;

// The status list and the clock offset live outside the fixture, so they are put back around each
// test. Stores go below dir_, which as a base class member is destroyed after the members of
// derived fixtures, such as open stores.
class StoreIterTest : public ::testing::Test {
 protected:
  void SetUp() override { TSL_ResetStatus(1); }
  void TearDown() override {
    TSL_ResetStatus(1);
    TSL_ClockSetOffset(0);
  }

  StorePtr Reader(const std::string& path) { return StorePtr(TSTORE_Open(path.c_str(), 0, nullptr)); }

  TempDir dir_{"iter"};
};

// Two partitions exist but hold no records. Begin then equals end for each key field, and neither
// a move nor a search can leave that one position.
TEST_F(StoreIterTest, StoreWithoutResultsHasEqualBeginAndEnd) {
  StoreBuilder b(dir_ / "S");
  ASSERT_TRUE(b.ok()) << LastStatusText();
  ASSERT_TRUE(b.EmptyPartition());
  ASSERT_TRUE(b.EmptyPartition());
  StorePtr s = Reader(b.path());
  ASSERT_TRUE(s) << LastStatusText();
  EXPECT_EQ(TSTORE_getCollectionCount(s.get()), 0);
  for (long kf = 0; kf < 3; ++kf) {
    IterPtr begin(TSTORE_getBeginIterator(s.get(), kf)), end(TSTORE_getEndIterator(s.get(), kf));
    ASSERT_TRUE(begin && end) << LastStatusText();
    EXPECT_TRUE(begin->equals(begin.get(), end.get()));
    EXPECT_EQ(begin->current(begin.get()), nullptr);
    // These moves go past the end and before the beginning. Both must do nothing: no failure is
    // set and the two iterators stay equal.
    begin->next(begin.get());
    end->previous(end.get());
    EXPECT_TRUE(begin->equals(begin.get(), end.get()));
    EXPECT_FALSE(begin->failed || end->failed);
    const int32_t key = 0;
    IterPtr found(TSTORE_findAtLeast(s.get(), kf, &key));
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->equals(found.get(), end.get()));
    TSTORE_ITERATOR *lo = nullptr, *hi = nullptr;
    ASSERT_EQ(TSTORE_findRange(s.get(), kf, &key, 1, &key, 1, &lo, &hi), 0);
    IterPtr l(lo), h(hi);
    EXPECT_TRUE(l->equals(l.get(), h.get()));
  }
}

// Partition 0: records 0 (time 10), 1 and 2 (20); partition 1: records 3 and 4 (20), 5 (30).
class StoreIterSharedKeysTest : public StoreIterTest {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests may use store_ and
  // times_ unchecked. The check on the last record's partition proves that RollOver took effect;
  // without it, the tests of equal keys across partitions could pass on a single partition.
  void SetUp() override {
    StoreIterTest::SetUp();
    builder_ = std::make_unique<StoreBuilder>(dir_ / "S");
    ASSERT_TRUE(builder_->ok()) << LastStatusText();
    for (int32_t t : {10, 20, 20}) ASSERT_TRUE(builder_->Add(t));
    builder_->RollOver();
    for (int32_t t : {20, 20, 30}) ASSERT_TRUE(builder_->Add(t));
    ASSERT_EQ(builder_->All().back().partition, 1);
    store_ = Reader(builder_->path());
    ASSERT_TRUE(store_) << LastStatusText();
    times_ = builder_->Times();
  }
  // Gives the number of the record the iterator stands at, or -1 when there is none. A record
  // whose contents don't fit times_ fails the test here, but the caller goes on.
  long At(TSTORE_ITERATOR* it) {
    std::string error;
    const long r = it->current(it) != nullptr ? ReadAt(it, times_, &error) : -1;
    EXPECT_EQ(error, "");
    return r;
  }
  // Destroyed in reverse order: the reader closes before the builder, and both before the folder
  // goes.
  std::unique_ptr<StoreBuilder> builder_;
  StorePtr store_;
  std::map<long, int32_t> times_;
};

// Key 20 is shared by records 1 and 2 of partition 0 and 3 and 4 of partition 1. Forward they come
// as 1, 2, 3, 4, and backward as the exact reverse, so equal keys have one fixed order in both
// directions.
TEST_F(StoreIterSharedKeysTest, OlderPartitionFirstChainsInOrderAndBackwardInReverse) {
  IterPtr begin(TSTORE_getBeginIterator(store_.get(), 0)), end(TSTORE_getEndIterator(store_.get(), 0));
  ASSERT_TRUE(begin && end);
  IterPtr it(begin->copy(begin.get()));
  EXPECT_EQ(WalkForward(it.get(), end.get(), times_, 10).rs, (std::vector<long>{0, 1, 2, 3, 4, 5}));
  // The walks move the iterator they are given, so copies are moved and begin and end stay usable
  // as bounds.
  IterPtr back(end->copy(end.get()));
  back->previous(back.get());
  EXPECT_EQ(At(back.get()), 5) << "one step back from the end reaches the greatest key";
  IterPtr back2(end->copy(end.get()));
  EXPECT_EQ(WalkBack(back2.get(), begin.get(), times_, 10).rs, (std::vector<long>{5, 4, 3, 2, 1, 0}));
  back2->previous(back2.get());
  EXPECT_EQ(At(back2.get()), 0) << "a step back from the first record stays there";
}

TEST_F(StoreIterSharedKeysTest, SearchesStandAtTheFirstRecordOfTheirKey) {
  struct Case {
    const char* name;
    bool greater;
    int32_t key;
    long first;  // -1: the end
  };
  // Key 20 shows the difference between the searches: "at least" stops at record 1, the first of
  // the four equal keys, while "greater than" passes records 1 to 4 in both partitions and stops
  // at record 5 (time 30). For a key that isn't stored, such as 15, the next greater one counts,
  // here 20.
  const Case cases[] = {
      {"at least a stored key: its first record, in the older partition", false, 20, 1},
      {"greater than a stored key: the first record of the next key", true, 20, 5},
      {"greater than the smallest key", true, 10, 1},
      {"at least a key between stored ones", false, 15, 1},
      {"at least a key below all", false, 9, 0},
      {"greater than the greatest key: the end", true, 30, -1},
      {"at least a key above all: the end", false, 31, -1},
  };
  IterPtr end(TSTORE_getEndIterator(store_.get(), 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IterPtr it(c.greater ? TSTORE_findGreaterThan(store_.get(), 0, &c.key) : TSTORE_findAtLeast(store_.get(), 0, &c.key));
    ASSERT_TRUE(it) << LastStatusText();
    // A search that finds nothing still gives an iterator, equal to the end; null would mean an
    // error.
    if (c.first < 0) {
      EXPECT_TRUE(it->equals(it.get(), end.get()));
    } else {
      EXPECT_EQ(At(it.get()), c.first);
    }
  }
}

// The upper iterator stands one past the last record of the range. [20, 20) puts both bounds at
// record 1, so it is empty, but (20, 20) puts the lower at record 5 and the upper at record 1.
// Only when the lower bound stands after the upper does the range become the whole store; [40, 50]
// has both at the end and stays empty.
TEST_F(StoreIterSharedKeysTest, CrossedRangeGivesTheWholeStore) {
  struct Case {
    const char* name;
    int32_t lower;
    bool lowerIn;
    int32_t upper;
    bool upperIn;
    std::vector<long> records;
  };
  const std::vector<long> all = {0, 1, 2, 3, 4, 5};
  const Case cases[] = {
      {"[20, 20]", 20, true, 20, true, {1, 2, 3, 4}},
      {"(10, 30)", 10, false, 30, false, {1, 2, 3, 4}},
      {"[20, 20)", 20, true, 20, false, {}},
      {"[30, 10]: crossed", 30, true, 10, true, all},
      {"(20, 20): crossed", 20, false, 20, false, all},
      {"(30, 20]: crossed, nothing past the lower bound", 30, false, 20, true, all},
      {"[40, 50]: past every record", 40, true, 50, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSTORE_ITERATOR *lo = nullptr, *hi = nullptr;
    // On success the caller owns both iterators, hence the IterPtr wrappers right after the call.
    ASSERT_EQ(TSTORE_findRange(store_.get(), 0, &c.lower, c.lowerIn, &c.upper, c.upperIn, &lo, &hi), 0);
    IterPtr l(lo), h(hi);
    Walked w = WalkForward(l.get(), h.get(), times_, 10);
    EXPECT_EQ(w.error, "");
    EXPECT_EQ(w.rs, c.records);
  }
}

// A copy starts at the same position but holds a record of its own, so neither moving nor freeing
// the original may change what the copy gives.
TEST_F(StoreIterSharedKeysTest, CopiesMoveOnTheirOwn) {
  const int32_t key = 20;
  IterPtr it(TSTORE_findAtLeast(store_.get(), 0, &key));
  const TRESULT* before = it->current(it.get());
  ASSERT_NE(before, nullptr);
  IterPtr copy(it->copy(it.get()));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->equals(copy.get(), it.get()));
  const TRESULT* copied = copy->current(copy.get());
  EXPECT_NE(copied, before);
  EXPECT_EQ(CheckRecordAt(copied, 1, 20), "");
  // Two steps from record 1 lead over record 2 into partition 1, to record 3. The copy must still
  // be at record 1 although the original has changed partition.
  it->next(it.get());
  it->next(it.get());
  EXPECT_EQ(At(it.get()), 3);
  EXPECT_EQ(At(copy.get()), 1);
  EXPECT_FALSE(copy->equals(copy.get(), it.get()));
  copy->previous(copy.get());
  EXPECT_EQ(At(copy.get()), 0);
  it.reset();
  copy->next(copy.get());
  EXPECT_EQ(At(copy.get()), 1) << "the copy outlives the original";
}

// An iterator lets its caller change the current record in place, and the next move stores the
// change. The printed line is the sign that a write took place, so the output is captured around
// each move.
TEST_F(StoreIterSharedKeysTest, WriteBackStoresAChangedRecord) {
  IterPtr it(TSTORE_getBeginIterator(store_.get(), 0));
  TRESULT* r = it->current(it.get());
  TDATABLOCK* changing = TRESULT_getBlockById(r, 1);
  ASSERT_NE(changing, nullptr);
  ASSERT_EQ(tsl::BlockRowCount(changing), 0);  // record 0 has no rows: change its time words
  // The row count stays 0 and only the seconds (4242) and milliseconds (7) differ, so the record
  // keeps its length.
  tsl::SetBlockHeader(changing, 1, 0, kRowLength, 4242, 7);
  ::testing::internal::CaptureStdout();
  it->next(it.get());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Updating P_RESULT . . . \n");
  EXPECT_FALSE(it->failed) << LastStatusText();
  // A second iterator reads the record anew; the first one could only show its own changed copy.
  IterPtr again(TSTORE_getBeginIterator(store_.get(), 0));
  const TDATABLOCK* stored = CONST_TRESULT_getBlockById(again->current(again.get()), 1);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(tsl::BlockSeconds(stored), 4242);
  ::testing::internal::CaptureStdout();
  again->next(again.get());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "an unchanged record is not written";
}

// Works one level below the store iterators: one partition, opened directly, and the indexes of
// its key fields 0 and 2. Only records 0 to 2 are in reach, so the time keys are 10, 20, 20.
TEST_F(StoreIterSharedKeysTest, KeyIndexIterators) {
  TPARTITION* p = TPARTITION_Open(builder_->path().c_str(), 0);
  ASSERT_NE(p, nullptr);
  TKEYINDEX* time = TPARTITION_GetKeyIndex(p, 0);
  TKEYINDEX* label = TPARTITION_GetKeyIndex(p, 2);
  ASSERT_TRUE(time && label) << LastStatusText();
  EXPECT_EQ(TKEYINDEX_getKeyType(time), TSL_TYPE_TIME_T);
  EXPECT_EQ(TKEYINDEX_getKeySize(time), 4);
  EXPECT_EQ(TKEYINDEX_getKeyType(label), TSL_TYPE_STRING);
  EXPECT_EQ(TKEYINDEX_getKeySize(label), kLabelSize);
  {
    // The iterators live in an inner block so that they are gone before their key index is closed
    // below.
    KeyIterPtr begin(TKEYINDEX_getBeginIterator(time)), end(TKEYINDEX_getEndIterator(time));
    ASSERT_TRUE(begin && end);
    std::vector<int32_t> keys, offsets;
    KeyIterPtr it(begin->copy(begin.get()));
    for (; !it->equals(it.get(), end.get()); it->next(it.get())) {
      int32_t k;
      // Copied out because the key comes as untyped bytes, with no promise of alignment for an
      // int32_t.
      std::memcpy(&k, TKEYINDEX_getIterKey(it.get()), 4);
      keys.push_back(k);
      offsets.push_back(*it->current(it.get()));
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{10, 20, 20}));
    EXPECT_FALSE(it->failed);
    EXPECT_EQ(TKEYINDEX_getIterKey(it.get()), nullptr);
    // -100 marks a comparison in which an iterator has no key, apart from the ordinary negative
    // result for a smaller key. Code that tests only for less than zero would take the end for a
    // small key.
    EXPECT_EQ(TKEYINDEX_compareIterKeys(it.get(), begin.get()), -100) << "no key at the end";
    EXPECT_LT(offsets[0], offsets[1]);
    it->previous(it.get());
    EXPECT_EQ(*it->current(it.get()), offsets[2]) << "back from the end: the last record of the last key";
    it->previous(it.get());
    EXPECT_EQ(*it->current(it.get()), offsets[1]);

    const int32_t twenty = 20, ten = 10;
    // With keys 10 and 20 stored and nothing between them, "at least 20" and "greater than 10"
    // must reach the same entry: the first record of key 20, at offsets[1].
    KeyIterPtr atLeast(TKEYINDEX_findAtLeast(time, &twenty)), above(TKEYINDEX_findGreaterThan(time, &ten));
    ASSERT_TRUE(atLeast && above);
    EXPECT_TRUE(atLeast->equals(atLeast.get(), above.get()));
    EXPECT_EQ(*atLeast->current(atLeast.get()), offsets[1]);
    EXPECT_GT(TKEYINDEX_compareIterKeys(atLeast.get(), begin.get()), 0);
    EXPECT_EQ(TKEYINDEX_compareIterKeys(atLeast.get(), it.get()), 0);
    EXPECT_LT(TKEYINDEX_compareIterKeys(begin.get(), atLeast.get()), 0);

    // A changed data position is written into its pod by the next move.
    *atLeast->current(atLeast.get()) = offsets[0];
    ::testing::internal::CaptureStdout();
    // The entry of record 1 now holds record 0's data position. The move must write that before it
    // leaves, and a new search for 20 then finds offsets[0].
    atLeast->next(atLeast.get());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Updating pkeyindex_iterator ...\n");
    KeyIterPtr again(TKEYINDEX_findAtLeast(time, &twenty));
    EXPECT_EQ(*again->current(again.get()), offsets[0]);
    *again->current(again.get()) = offsets[1];
    // writeBack stores a change at once, without a move. Here it also puts the right position
    // back, so the index ends as it began.
    EXPECT_EQ(again->writeBack(again.get()), 0);
  }
  {
    // Text keys compare without regard to case: records 0, 1, 2 carry "", "rec-1", "REC-2".
    KeyIterPtr a(TKEYINDEX_findAtLeast(label, "REC-1")), b(TKEYINDEX_findAtLeast(label, "rec-2"));
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(static_cast<const char*>(TKEYINDEX_getIterKey(a.get())), "rec-1");
    EXPECT_STREQ(static_cast<const char*>(TKEYINDEX_getIterKey(b.get())), "REC-2");
    EXPECT_LT(TKEYINDEX_compareIterKeys(a.get(), b.get()), 0);
    // "Rec-1" equals the stored "rec-1" when case is ignored, so the search passes it and stops at
    // "REC-2". A comparison by bytes would stop at "rec-1", since 'R' sorts before 'r'.
    KeyIterPtr c(TKEYINDEX_findGreaterThan(label, "Rec-1"));
    EXPECT_TRUE(c->equals(c.get(), b.get()));
  }
  TKEYINDEX_Close(time);
  TKEYINDEX_Close(label);
  TPARTITION_Close(p);
}

// The builder keeps two partitions, filled with 5, 6, 7 and 8 records. The count must follow the
// live records as old partitions go, not everything ever written.
TEST_F(StoreIterTest, DictionaryAndCollectionCount) {
  StoreBuilder b(dir_ / "S", 2);
  ASSERT_TRUE(b.ok());
  // Opened before the first record is written and kept open, so each count below shows that a
  // reader sees the writer's later appends and dropped partitions.
  StorePtr s = Reader(b.path());
  for (int part = 0; part < 4; ++part) {
    for (int i = 0; i < 5 + part; ++i) ASSERT_TRUE(b.Add(100 * part + i));
    EXPECT_EQ(TSTORE_getCollectionCount(s.get()), long(b.Live().size())) << "after partition " << part;
    b.RollOver();
  }
  // The last RollOver has no record after it and so drops nothing: partitions 2 and 3 remain, with
  // 7 + 8 = 15 records.
  EXPECT_EQ(TSTORE_getCollectionCount(s.get()), 7 + 8) << "two partitions kept";
  DictPtr want = MakeDict();
  const TDICT* dict = TSTORE_getDictionary(s.get());
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(std::memcmp(dict, want.get(), tsl::DictSize(5)), 0);
  EXPECT_EQ(TSTORE_getDictionary(nullptr), nullptr);
  EXPECT_EQ(LastStatusText(), "Tried to get dictionary on null store.");
  EXPECT_EQ(TSTORE_getCollectionCount(nullptr), -1);
}

TEST_F(StoreIterTest, PartitionOfAnotherKeySizeIsRefused) {
  // Store B keeps its labels in 8 bytes; its partition 0 takes the place of store A's.
  const std::string a = dir_ / "A", bpath = dir_ / "B";
  {
    // Both stores are closed at the end of this block, before their files are copied.
    StoreBuilder sa(a);
    for (int32_t t : {1, 2}) ASSERT_TRUE(sa.Add(t));
    sa.RollOver();
    ASSERT_TRUE(sa.Add(3));
    std::vector<TKEYFIELD> fields;
    TSTOREDEF def = StoreDefinition(bpath, "1 hour", 100, &fields);
    DictPtr dict = MakeDict();
    // Column 4, the label, gets 8 bytes here in place of store A's 12. The other columns are left
    // as MakeDict made them.
    TSL_SetDictCol(tsl::DictColumn(dict.get(), 4), TSL_TYPE_STRING, 0, 0, 8, 8, 0, 0, 12, "Label", nullptr, 1);
    StorePtr sb(TSTORE_Create(&def, dict.get()));
    ASSERT_TRUE(sb);
    for (long r = 0; r < 2; ++r) ASSERT_EQ(TSTORE_WriteResult(sb.get(), MakeRecord(r, int32_t(r)).get()), 0);
  }
  // The data file and its three index files are replaced together, so partition 0 agrees with
  // itself and differs from store A only in its key size.
  for (const char* suffix : {"_000.dat", "_000_T.ndx", "_000_2.ndx", "_000_4.ndx"})
    fs::copy_file(bpath + suffix, a + suffix, fs::copy_options::overwrite_existing);
  StorePtr s = Reader(a);
  ASSERT_TRUE(s);
  // One unfit partition is enough to refuse the whole key field, although partition 1 still has
  // the right size.
  EXPECT_EQ(TSTORE_getBeginIterator(s.get(), 2), nullptr);
  EXPECT_TRUE(HasStatus("Key index 2 for partition 0 does not have correct key type (11) or size (12)."))
      << LastStatusText();
  EXPECT_EQ(TSTORE_findAtLeast(s.get(), 2, "x"), nullptr);
  TSTORE_ITERATOR *lo = nullptr, *hi = nullptr;
  EXPECT_EQ(TSTORE_findRange(s.get(), 2, "a", 1, "z", 1, &lo, &hi), -1);
  EXPECT_TRUE(lo == nullptr && hi == nullptr);
  // The time key is the same everywhere.
  IterPtr begin(TSTORE_getBeginIterator(s.get(), 0)), end(TSTORE_getEndIterator(s.get(), 0));
  ASSERT_TRUE(begin && end);
  // Records 0 and 1 now come from store B with times 0 and 1; record 2 is store A's own, with time
  // 3.
  EXPECT_EQ(WalkForward(begin.get(), end.get(), {{0, 0}, {1, 1}, {2, 3}}, 10).rs, (std::vector<long>{0, 1, 2}));
  EXPECT_EQ(TSTORE_getBeginIterator(s.get(), 3), nullptr) << "no such key field";
  EXPECT_EQ(TSTORE_getBeginIterator(nullptr, 0), nullptr);
}

TEST_F(StoreIterTest, OldFormatStoreIsConvertedThenWalked) {
  // Takes a block in today's layout apart for the old-format writer: the header's fields one by
  // one, and the row bytes that follow the 20-byte header.
  auto block = [](const std::vector<unsigned char>& b) {
    const auto* h = reinterpret_cast<const TDATABLOCK*>(b.data());
    return testkit::OldBlock{tsl::BlockId(h), tsl::BlockRowCount(h), tsl::BlockRowLength(h),
                             std::vector<unsigned char>(b.begin() + 20, b.end()), tsl::BlockSeconds(h),
                             tsl::BlockMilliseconds(h)};
  };
  std::map<long, int32_t> times;
  std::vector<testkit::OldPartition> parts;
  long r = 0;
  for (int32_t p = 0; p < 4; ++p) {
    testkit::OldPartition part{p, {}};
    for (int k = 0; k < 3; ++k, ++r) {
      // With three records to a partition, records 2 and 3 share time 1001 across partitions 0 and
      // 1, and records 8 and 9 share 1004 across 2 and 3.
      times[r] = 1000 + int32_t(r / 2);  // pairs of equal times, some across partitions
      part.records.push_back(testkit::OldRecord{times[r], {block(StaticBlock(r)), block(ChangingBlock(r))}});
    }
    parts.push_back(part);
  }
  DictPtr dict = MakeDict();
  const std::vector<unsigned char> d(reinterpret_cast<unsigned char*>(dict.get()),
                                     reinterpret_cast<unsigned char*>(dict.get()) + tsl::DictSize(5));
  testkit::OldDefinition def;
  def.path = dir_ / "OLD";
  ASSERT_TRUE(testkit::WriteOldStore(def.path, def, d, parts));
  StorePtr s = Reader(def.path);
  ASSERT_TRUE(s) << LastStatusText();
  EXPECT_EQ(TSTORE_getCollectionCount(s.get()), 12);
  IterPtr begin(TSTORE_getBeginIterator(s.get(), 0)), end(TSTORE_getEndIterator(s.get(), 0));
  ASSERT_TRUE(begin && end) << LastStatusText();
  // Times never fall as record numbers rise, and equal times keep the older partition first, so
  // key order is simply the order of the record numbers.
  std::vector<long> want;
  for (const auto& [n, t] : times) want.push_back(n);
  IterPtr it(begin->copy(begin.get()));
  Walked w = WalkForward(it.get(), end.get(), times, 20);
  EXPECT_EQ(w.error, "");
  EXPECT_EQ(w.rs, want);
  w = WalkBack(end.get(), begin.get(), times, 20);
  EXPECT_EQ(w.rs, Reversed(want));
}

}  // namespace
