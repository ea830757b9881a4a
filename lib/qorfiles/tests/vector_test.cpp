#include "qorfiles/vector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tsl/cond/tlist.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

std::map<void*, int> g_freed;
int g_copyBudget = -1;  // copies that may succeed before the copy function fails; -1: all

void* CopyInt(const void* p) {
  if (g_copyBudget == 0) return nullptr;
  if (g_copyBudget > 0) --g_copyBudget;
  return new int(*static_cast<const int*>(p));
}

void FreeInt(void* p) {
  ++g_freed[p];
  delete static_cast<int*>(p);
}

void* DupListInt(const void* p) {
  void* copy = std::malloc(sizeof(int));
  std::memcpy(copy, p, sizeof(int));
  return copy;
}

TSL_STATUS Last() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s;
}

// One walk for both containers: the iterators answer through the same slots.
template <class Iter>
std::vector<int> Walk(Iter* it, Iter* end) {
  std::vector<int> seen;
  for (; !it->equals(it, end); it->next(it)) seen.push_back(*static_cast<int*>(it->get(it)));
  it->destroy(it);
  end->destroy(end);
  return seen;
}

class VectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    g_freed.clear();
    g_copyBudget = -1;
  }
};

TEST_F(VectorTest, CapacityDoublesFromZero) {
  TVECTOR* v = TVECTOR_create(0, nullptr, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(TVECTOR_capacity(v), 0u);
  int items[9] = {};
  const unsigned long expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
  for (int i = 0; i < 9; ++i) {
    ASSERT_EQ(TVECTOR_pushBack(v, &items[i]), 1);
    EXPECT_EQ(TVECTOR_capacity(v), expected[i]) << "after " << i + 1 << " elements";
    EXPECT_EQ(TVECTOR_count(v), static_cast<unsigned long>(i + 1));
  }
  TVECTOR_destroy(v);
}

TEST_F(VectorTest, WalksLikeAList) {
  TVECTOR* v = TVECTOR_create(2, CopyInt, FreeInt);
  TLIST* l = TLIST_create(DupListInt, nullptr);
  for (int i : {5, 3, 8, 1}) {
    ASSERT_EQ(TVECTOR_pushBack(v, &i), 1);
    ASSERT_NE(TLIST_pushBack(l, &i), 0);
  }
  const std::vector<int> want = {5, 3, 8, 1};
  EXPECT_EQ(Walk(TVECTOR_begin(v), TVECTOR_end(v)), want);
  EXPECT_EQ(Walk(TLIST_begin(l), TLIST_end(l)), want);
  TLIST_destroy(l);
  TVECTOR_destroy(v);
}

TEST_F(VectorTest, EmptyVectorBeginIsEnd) {
  TVECTOR* v = TVECTOR_create(0, nullptr, nullptr);
  TVECTORITER* b = TVECTOR_begin(v);
  TVECTORITER* e = TVECTOR_end(v);
  EXPECT_EQ(b->equals(b, e), 1);
  EXPECT_EQ(b->reserved, 0);
  b->destroy(b);
  e->destroy(e);
  TVECTOR_destroy(v);
}

TEST_F(VectorTest, StepsStopAtBothEnds) {
  int items[3] = {10, 20, 30};
  TVECTOR* v = TVECTOR_create(4, nullptr, nullptr);
  for (int& i : items) TVECTOR_pushBack(v, &i);
  TVECTORITER* it = TVECTOR_begin(v);
  TVECTORITER* end = TVECTOR_end(v);
  EXPECT_EQ(it->previous(it), 0u);
  EXPECT_EQ(it->index, 0u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(it->next(it), it);
  EXPECT_EQ(it->equals(it, end), 1);
  EXPECT_EQ(it->previous(it), 2u);
  EXPECT_EQ(*static_cast<int*>(it->get(it)), 30);
  EXPECT_EQ(it->set(it, &items[0]), it);
  EXPECT_EQ(*static_cast<int*>(it->get(it)), 30) << "set changes nothing";

  TVECTORITER* copy = it->clone(it);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->equals(copy, it), 1);
  copy->next(copy);
  EXPECT_EQ(copy->equals(copy, it), 0);
  copy->destroy(copy);
  it->destroy(it);
  end->destroy(end);
  TVECTOR_destroy(v);
}

TEST_F(VectorTest, GetAtEndGivesClearedZeroArea) {
  int items[3] = {1, 2, 3};
  TVECTOR* v = TVECTOR_create(0, nullptr, nullptr);
  for (int& i : items) TVECTOR_pushBack(v, &i);
  TVECTORITER* end = TVECTOR_end(v);
  auto* area = static_cast<unsigned char*>(end->get(end));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(Last().location, 37011200);
  EXPECT_STREQ(Last().text, "Node which vector iterator points to is null; index=3, count=3");
  std::memset(area, 0xAB, 4096);  // a careless caller scribbles on it
  area = static_cast<unsigned char*>(end->get(end));
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(area[i], 0) << "byte " << i;
  end->destroy(end);
  TVECTOR_destroy(v);
}

TEST_F(VectorTest, IteratorOfReplacedArrayIsInvalid) {
  int items[3] = {1, 2, 3};
  TVECTOR* v = TVECTOR_create(2, nullptr, nullptr);
  TVECTOR_pushBack(v, &items[0]);
  TVECTOR_pushBack(v, &items[1]);
  TVECTORITER* it = TVECTOR_begin(v);
  EXPECT_EQ(it->get(it), &items[0]);
  TVECTOR_pushBack(v, &items[2]);  // grows past the capacity: a new array
  EXPECT_NE(it->get(it), &items[0]);
  EXPECT_STREQ(Last().text, "Vector iterator is invalid.");
  EXPECT_EQ(Last().location, 37011300);
  it->destroy(it);
  TVECTOR_destroy(v);
}

TEST_F(VectorTest, OwnedElementsAreFreedOnceEach) {
  TVECTOR* v = TVECTOR_create(0, CopyInt, FreeInt);
  std::vector<void*> stored;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(TVECTOR_pushBack(v, &i), 1);
  }
  for (TVECTORITER *it = TVECTOR_begin(v), *end = TVECTOR_end(v);; it->next(it)) {
    if (it->equals(it, end)) {
      it->destroy(it);
      end->destroy(end);
      break;
    }
    stored.push_back(it->get(it));
  }
  TVECTOR_destroy(v);
  ASSERT_EQ(g_freed.size(), 5u);
  for (void* p : stored) EXPECT_EQ(g_freed[p], 1);
}

TEST_F(VectorTest, WithoutFreeFunctionNothingIsReleased) {
  int items[3] = {1, 2, 3};
  TVECTOR* v = TVECTOR_create(0, nullptr, nullptr);
  for (int& i : items) TVECTOR_pushBack(v, &i);
  TVECTOR_destroy(v);  // ASan would report freeing the stack items
  EXPECT_TRUE(g_freed.empty());
}

TEST_F(VectorTest, FailedCopyLeavesCountAlone) {
  TVECTOR* v = TVECTOR_create(0, CopyInt, FreeInt);
  int x = 7;
  g_copyBudget = 1;
  EXPECT_EQ(TVECTOR_pushBack(v, &x), 1);
  EXPECT_EQ(TVECTOR_pushBack(v, &x), 0);
  EXPECT_EQ(Last().location, 37003600);
  EXPECT_STREQ(Last().text, "Could not duplicate element being added to vector object; count=1");
  EXPECT_EQ(TVECTOR_count(v), 1u);
  TVECTOR_destroy(v);
  EXPECT_EQ(g_freed.size(), 1u);
}

TEST_F(VectorTest, DupCopiesOrReleasesWhatItMade) {
  TVECTOR* v = TVECTOR_create(3, CopyInt, FreeInt);
  for (int i : {4, 5, 6}) TVECTOR_pushBack(v, &i);
  TVECTOR* d = TVECTOR_dup(v);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(TVECTOR_capacity(d), 3u);
  EXPECT_EQ(Walk(TVECTOR_begin(d), TVECTOR_end(d)), (std::vector<int>{4, 5, 6}));
  TVECTOR_destroy(d);
  EXPECT_EQ(g_freed.size(), 3u) << "the copies, not the originals";

  g_freed.clear();
  g_copyBudget = 2;
  EXPECT_EQ(TVECTOR_dup(v), nullptr);
  EXPECT_EQ(g_freed.size(), 2u) << "the two copies made before the failure";
  TVECTOR_destroy(v);
}

TEST_F(VectorTest, DupOfSharedPointersDoesNotFreeThemTwice) {
  TVECTOR* v = TVECTOR_create(0, nullptr, FreeInt);
  TVECTOR_pushBack(v, new int(1));
  TVECTOR_pushBack(v, new int(2));
  TVECTOR* d = TVECTOR_dup(v);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Walk(TVECTOR_begin(d), TVECTOR_end(d)), (std::vector<int>{1, 2}));
  TVECTOR_destroy(d);
  EXPECT_TRUE(g_freed.empty());
  TVECTOR_destroy(v);
  EXPECT_EQ(g_freed.size(), 2u);
}

TEST_F(VectorTest, BadHandlesAreReported) {
  struct Case {
    const char* what;
    void (*call)();
    long location;
    const char* text;
  };
  const Case cases[] = {
      {"destroy", [] { TVECTOR_destroy(nullptr); }, 37002050, "Invalid method arguments. "},
      {"count", [] { EXPECT_EQ(TVECTOR_count(nullptr), 0u); }, 37013050, "Invalid method arguments. "},
      {"pushBack", [] { EXPECT_EQ(TVECTOR_pushBack(reinterpret_cast<TVECTOR*>(-5), nullptr), 0); }, 37003050, "Invalid method arguments. "},
      {"begin", [] { EXPECT_EQ(TVECTOR_begin(nullptr), nullptr); }, 37004050, "Invalid method arguments. "},
      {"end", [] { EXPECT_EQ(TVECTOR_end(nullptr), nullptr); }, 37005050, "Invalid method arguments. "},
  };
  TVECTOR* v = TVECTOR_create(0, nullptr, nullptr);
  TVECTORITER* it = TVECTOR_begin(v);
  for (const Case& c : cases) {
    TSL_ResetStatus(1);
    c.call();
    EXPECT_EQ(Last().location, c.location) << c.what;
    EXPECT_EQ(std::string(Last().text).rfind(c.text, 0), 0u) << c.what << ": " << Last().text;
  }
  TSL_ResetStatus(1);
  EXPECT_EQ(it->equals(it, nullptr), 0);
  EXPECT_STREQ(Last().text, "One or both iterators in comparison are null.");
  EXPECT_EQ(it->next(nullptr), nullptr);
  EXPECT_STREQ(Last().text, "Vector iterator object is null.");
  EXPECT_EQ(Last().location, 37007100);
  EXPECT_NE(it->get(nullptr), nullptr);
  EXPECT_EQ(Last().location, 37011100);
  EXPECT_EQ(it->clone(nullptr), nullptr);
  EXPECT_EQ(Last().location, 37012100);
  it->destroy(it);
  TVECTOR_destroy(v);
}

}  // namespace
