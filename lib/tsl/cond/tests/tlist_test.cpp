#include "tsl/cond/tlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

struct Rec {
  int key;
  int seq;
};

void* DupRec(const void* item) {
  void* copy = std::malloc(sizeof(Rec));
  if (copy) std::memcpy(copy, item, sizeof(Rec));
  return copy;
}

void* DupFails(const void*) { return nullptr; }

int CompareRec(const void* a, const void* b) {
  const int ka = static_cast<const Rec*>(a)->key, kb = static_cast<const Rec*>(b)->key;
  return (ka > kb) - (ka < kb);
}

std::vector<Rec> Items(TLIST* list) {
  std::vector<Rec> out;
  TLISTITER* it = TLIST_constBegin(list);
  TLISTITER* end = TLIST_constEnd(list);
  for (; !it->equals(it, end); it->next(it)) out.push_back(*static_cast<Rec*>(it->get(it)));
  it->destroy(it);
  end->destroy(end);
  return out;
}

std::vector<int> Keys(TLIST* list) {
  std::vector<int> keys;
  for (const Rec& r : Items(list)) keys.push_back(r.key);
  return keys;
}

TSL_STATUS Last() {
  TSL_STATUS s;
  TSL_GetLastStatus(&s);
  return s;
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
  }
  void TearDown() override { TSL_ResetStatus(1); }
};

// Sorting agrees with std::sort for sizes on both sides of the insertion-sort limit, for
// lists that own copies and lists that borrow pointers, with many equal keys.
TEST_F(ListTest, SortMatchesStdSort) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int n : {0, 1, 2, 3, 25, 26, 27, 100, 5000}) {
    for (bool owning : {true, false}) {
      SCOPED_TRACE("n=" + std::to_string(n) + (owning ? " owning" : " borrowing"));
      std::vector<Rec> recs(n);
      for (int i = 0; i < n; ++i) recs[i] = {int(rng() % 50) - 25, i};
      TLIST* list = TLIST_create(owning ? DupRec : nullptr, CompareRec);
      for (Rec& r : recs) ASSERT_EQ(TLIST_pushBack(list, &r), 1);
      ASSERT_EQ(TLIST_sort(list), 1);
      EXPECT_EQ(TLIST_count(list), n);
      std::vector<int> expected;
      for (const Rec& r : recs) expected.push_back(r.key);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Keys(list), expected);
      // Every item is still there exactly once.
      std::vector<int> seqs;
      for (const Rec& r : Items(list)) seqs.push_back(r.seq);
      std::sort(seqs.begin(), seqs.end());
      for (int i = 0; i < n; ++i) ASSERT_EQ(seqs[i], i);
      // Stepping back from the end walks the same chain in reverse.
      TLISTITER* it = TLIST_end(list);
      std::vector<int> backwards;
      for (int i = 0; i < n; ++i) {
        it->previous(it);
        backwards.push_back(static_cast<Rec*>(it->get(it))->key);
      }
      it->destroy(it);
      std::reverse(backwards.begin(), backwards.end());
      EXPECT_EQ(backwards, expected);
      TLIST_destroy(list);
    }
  }
}

// 25 equal items: the partition leaves the pivot alone on the left, and the insertion sort
// of the other 24 reverses their order.
TEST_F(ListTest, EqualItemsComeOutReversedByInsertionSort) {
  std::vector<Rec> recs(25);
  for (int i = 0; i < 25; ++i) recs[i] = {7, i};
  TLIST* list = TLIST_create(DupRec, CompareRec);
  for (Rec& r : recs) TLIST_pushBack(list, &r);
  ASSERT_EQ(TLIST_sort(list), 1);
  std::vector<Rec> out = Items(list);
  ASSERT_EQ(out.size(), 25u);
  const int k = out[0].seq;  // the pivot, swapped to the front
  std::vector<int> afterSwap(25);
  for (int i = 0; i < 25; ++i) afterSwap[i] = i;
  std::swap(afterSwap[0], afterSwap[k]);
  for (int i = 1; i < 25; ++i) EXPECT_EQ(out[i].seq, afterSwap[25 - i]) << "at " << i;
  TLIST_destroy(list);
}

TEST_F(ListTest, EmptyAndSingleSortUnchanged) {
  TLIST* list = TLIST_create(nullptr, CompareRec);
  EXPECT_EQ(TLIST_sort(list), 1);
  Rec r{3, 0};
  TLIST_pushBack(list, &r);
  EXPECT_EQ(TLIST_sort(list), 1);
  EXPECT_EQ(Keys(list), std::vector<int>{3});
  TLIST_destroy(list);
}

TEST_F(ListTest, IteratorEdges) {
  Rec a{1, 0}, b{2, 1}, c{3, 2};
  TLIST* list = TLIST_create(nullptr, CompareRec);

  // Inserting at the end position of an empty list makes the only node.
  TLISTITER* end = TLIST_end(list);
  ASSERT_EQ(TLIST_insert(list, end, &a), 1);
  end->destroy(end);
  EXPECT_EQ(Keys(list), std::vector<int>{1});

  // Stepping back from the end goes to the node that was last when the iterator was made.
  end = TLIST_end(list);
  TLIST_pushBack(list, &b);
  end->previous(end);
  EXPECT_EQ(end->get(end), &a);
  end->destroy(end);

  // Reading at the end position gives zeros and says why.
  end = TLIST_end(list);
  const auto* zeros = static_cast<const unsigned char*>(end->get(end));
  EXPECT_TRUE(std::all_of(zeros, zeros + 4096, [](unsigned char v) { return v == 0; }));
  EXPECT_STREQ(Last().text, "Node which list iterator points to is null.");
  EXPECT_EQ(Last().location, 27062200);

  // A constant iterator refuses set; a mutable one accepts and changes nothing.
  TLISTITER* cb = TLIST_constBegin(list);
  EXPECT_EQ(cb->set(cb, &c), 0);
  EXPECT_STREQ(Last().text, "Tried to update a constant list iterator.");
  EXPECT_EQ(Last().location, 27068100);
  TLISTITER* mb = TLIST_begin(list);
  EXPECT_EQ(mb->set(mb, &c), 1);
  EXPECT_EQ(mb->get(mb), &a);

  // Previous on the first node stays; a clone stands where its original stands.
  mb->previous(mb);
  TLISTITER* clone = mb->clone(mb);
  EXPECT_TRUE(clone->equals(clone, cb));
  clone->next(clone);
  EXPECT_EQ(clone->get(clone), &b);
  EXPECT_EQ(TLIST_distance(cb, end), 2);

  // Insert before a node, then swap and find.
  ASSERT_EQ(TLIST_insert(list, clone, &c), 1);
  EXPECT_EQ(Keys(list), (std::vector<int>{1, 3, 2}));
  TLISTITER* first = TLIST_begin(list);
  EXPECT_EQ(TLIST_swapItems(list, first, clone), 1);
  EXPECT_EQ(Keys(list), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(TLIST_swapItems(list, first, end), 0);
  EXPECT_EQ(Last().location, 27074075);
  EXPECT_EQ(Last().rc, 0);
  Rec key{3, 0};
  TLISTITER* found = TLIST_findInRange(list, first, end, &key);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(static_cast<Rec*>(found->get(found))->key, 3);
  Rec missing{9, 0};
  TLISTITER* none = TLIST_findInRange(list, first, end, &missing);
  EXPECT_TRUE(none->equals(none, end));

  // Erase [found, end) and reverse what is left.
  EXPECT_EQ(TLIST_eraseRange(list, found, end), 1);
  EXPECT_EQ(Keys(list), std::vector<int>{2});
  TLIST_pushBack(list, &c);
  TLIST_reverse(list);
  EXPECT_EQ(Keys(list), (std::vector<int>{3, 2}));

  for (TLISTITER* it : {cb, mb, clone, first, found, none, end}) it->destroy(it);
  TLIST_destroy(list);
}

TEST_F(ListTest, OwnershipAndDup) {
  Rec r{4, 0};
  TLIST* borrowed = TLIST_create(nullptr, CompareRec);
  TLIST_pushBack(borrowed, &r);
  EXPECT_EQ(TLIST_dup(borrowed), nullptr);
  EXPECT_STREQ(Last().text, "Absence of dup function means list object cannot be duplicated.");
  TLISTITER* it = TLIST_begin(borrowed);
  EXPECT_EQ(it->get(it), &r);  // the caller's own pointer
  it->destroy(it);
  TLIST_destroy(borrowed);

  TLIST* owning = TLIST_create(DupRec, CompareRec);
  TLIST_pushFront(owning, &r);
  r.key = 5;
  TLIST_pushFront(owning, &r);
  EXPECT_EQ(Keys(owning), (std::vector<int>{5, 4}));  // copies, not the caller's record
  TLIST* copy = TLIST_dup(owning);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Keys(copy), (std::vector<int>{5, 4}));
  EXPECT_EQ(TLIST_sort(copy), 0);  // the copy has no compare callback
  it = TLIST_begin(copy);
  EXPECT_EQ(TLIST_eraseAt(copy, it), 1);
  EXPECT_EQ(it->current, nullptr);
  EXPECT_EQ(TLIST_count(copy), 1);
  it->destroy(it);
  TLIST_destroy(copy);
  TLIST_destroy(owning);

  TLIST* failing = TLIST_create(DupFails, CompareRec);
  EXPECT_EQ(TLIST_pushBack(failing, &r), 0);
  EXPECT_STREQ(Last().text, "Dup function returned null.");
  EXPECT_EQ(Last().location, 27069300);
  EXPECT_EQ(TLIST_count(failing), 0);
  TLIST_destroy(failing);
}

TEST_F(ListTest, NullArgumentsReported) {
  struct Case {
    int result;
    long location;
    const char* text;
  };
  Rec r{0, 0};
  const Case cases[] = {
      {TLIST_pushFront(nullptr, &r), 27053050, nullptr},
      {TLIST_pushBack(nullptr, &r), 27069050, nullptr},
      {int(TLIST_count(nullptr)), 27066050, "List object is null."},
      {TLIST_eraseAt(nullptr, nullptr), 27070050, nullptr},
      {TLIST_sort(nullptr), 27075050, nullptr},
      {TLIST_begin(nullptr) != nullptr, 27055100, "List object is null."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, 0);
  }
  // The newest entry is the last call's.
  EXPECT_EQ(Last().location, 27055100);
  EXPECT_EQ(TSL_GetStatusCount(), 6);
  std::vector<TSL_STATUS> entries = tsl::StatusEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Case& c = cases[entries.size() - 1 - i];
    EXPECT_EQ(entries[i].location, c.location);
    if (c.text) {
      EXPECT_STREQ(entries[i].text, c.text);
    }
  }
}

}  // namespace
