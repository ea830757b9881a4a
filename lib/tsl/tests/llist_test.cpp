#include "tsl/llist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tsl/objnames.h"

namespace {

// A record as the alerter keeps them: a signed 32-bit key first, then a tag.
struct Rec {
  int32_t key;
  char tag[12];
};

Rec MakeRec(int32_t key, const char* tag) {
  Rec r{};
  r.key = key;
  std::strncpy(r.tag, tag, sizeof r.tag - 1);
  return r;
}

constexpr long kLong = 3;
constexpr long kString = 11;

// The tags in list order, walking with the cursor.
std::string Walk(TSL_LLIST* list) {
  std::string out;
  TSL_LLNODE* cursor = nullptr;
  Rec r;
  for (TSL_LLNODE* n = TSL_GetLLEntryEx(TSL_LL_FIRST, list, &r, 0, nullptr, 0, 0, &cursor);
       n != nullptr; n = TSL_GetLLEntryEx(TSL_LL_NEXT, list, &r, 0, nullptr, 0, 0, &cursor))
    out += std::string(out.empty() ? "" : " ") + r.tag;
  return out;
}

struct SortedListTest : ::testing::Test {
  void SetUp() override { list = TSL_CreateLList(sizeof(Rec), 0, kLong, 4); ASSERT_NE(list, nullptr); }
  void TearDown() override { TSL_FreeLList(list); }
  TSL_LLNODE* Add(int32_t key, const char* tag, long fromEnd = 0) {
    Rec r = MakeRec(key, tag);
    return TSL_AddLLEntry(list, &r, fromEnd);
  }
  TSL_LLIST* list = nullptr;
};

TEST_F(SortedListTest, AscendingWithEqualKeysInInsertionOrder) {
  for (long fromEnd : {0L, 1L}) {
    SCOPED_TRACE(fromEnd);
    TSL_FreeLList(list);
    list = TSL_CreateLList(sizeof(Rec), 0, kLong, 4);
    Add(5, "5a", fromEnd);
    Add(3, "3", fromEnd);
    Add(5, "5b", fromEnd);
    Add(1, "1", fromEnd);
    Add(-7, "-7", fromEnd);  // signed keys
    Add(5, "5c", fromEnd);
    EXPECT_EQ(Walk(list), "-7 1 3 5a 5b 5c");
    EXPECT_EQ(TSL_GetLLEntryCount(list), 6);
  }
}

TEST_F(SortedListTest, BothInsertDirectionsAgreeOnRandomKeys) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  TSL_LLIST* other = TSL_CreateLList(sizeof(Rec), 0, kLong, 4);
  for (int i = 0; i < 300; ++i) {
    int32_t key = static_cast<int32_t>(rng() % 20) - 10;
    std::string tag = std::to_string(i);
    Add(key, tag.c_str(), 0);
    Rec r = MakeRec(key, tag.c_str());
    TSL_AddLLEntry(other, &r, 1);
  }
  EXPECT_EQ(Walk(list), Walk(other));
  TSL_FreeLList(other);
}

TEST_F(SortedListTest, CursorSurvivesDeletes) {
  TSL_LLNODE* a = Add(1, "a");
  TSL_LLNODE* b = Add(2, "b");
  TSL_LLNODE* c = Add(3, "c");
  TSL_LLNODE* d = Add(4, "d");
  Rec r;
  TSL_LLNODE* cursor = nullptr;

  // Delete the node under the cursor: next gives the node after it.
  ASSERT_EQ(TSL_GetLLEntryEx(TSL_LL_NODE, list, &r, reinterpret_cast<intptr_t>(b), nullptr, 0, 0, &cursor), b);
  EXPECT_EQ(TSL_DeleteLLEntry(list, b), 0);
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_NEXT, list, &r, 0, nullptr, 0, 0, &cursor), c);
  EXPECT_STREQ(r.tag, "c");

  // Delete the cursor's node and the one before it: previous gives the nearest survivor.
  EXPECT_EQ(TSL_DeleteLLEntry(list, c), 0);
  EXPECT_EQ(TSL_DeleteLLEntry(list, a), 0);
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_CURRENT, list, &r, 0, nullptr, 0, 0, &cursor), nullptr);
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_NEXT, list, &r, 0, nullptr, 0, 0, &cursor), d);
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_PREV, list, &r, 0, nullptr, 0, 0, &cursor), nullptr);
  EXPECT_EQ(cursor, d);  // at the start: the cursor stays
  EXPECT_EQ(TSL_GetLLEntryCount(list), 1);

  // The freed nodes are reused before new ones.
  TSL_LLNODE* e = Add(0, "e");
  EXPECT_TRUE(e == a || e == b || e == c);
  EXPECT_EQ(Walk(list), "e d");
}

TEST_F(SortedListTest, DeletingWhileWalkingVisitsEveryNodeOnce) {
  for (int i = 0; i < 10; ++i) Add(i, std::to_string(i).c_str());
  std::string seen;
  TSL_LLNODE* cursor = nullptr;
  Rec r;
  for (TSL_LLNODE* n = TSL_GetLLEntryEx(TSL_LL_FIRST, list, &r, 0, nullptr, 0, 0, &cursor); n;
       n = TSL_GetLLEntryEx(TSL_LL_NEXT, list, &r, 0, nullptr, 0, 0, &cursor)) {
    seen += r.tag;
    if (r.key % 2 == 0) TSL_DeleteLLEntry(list, n);
  }
  EXPECT_EQ(seen, "0123456789");
  EXPECT_EQ(Walk(list), "1 3 5 7 9");
}

TEST_F(SortedListTest, ModesAtTheEnds) {
  Rec r;
  TSL_LLNODE* cursor = nullptr;
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_FIRST, list, &r, 0, nullptr, 0, 0, &cursor), nullptr);  // empty
  TSL_LLNODE* a = Add(1, "a");
  TSL_LLNODE* b = Add(2, "b");
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_NEXT, list, &r, 0, nullptr, 0, 0, &cursor), a);  // no cursor: first
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_RESET, list, &r, 0, nullptr, 0, 0, &cursor), nullptr);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_PREV, list, &r, 0, nullptr, 0, 0, &cursor), b);  // no cursor: last
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_NEXT, list, &r, 0, nullptr, 0, 0, &cursor), nullptr);
  EXPECT_EQ(cursor, b);  // the end: cursor stays
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_CURRENT, list, &r, 0, nullptr, 0, 0, &cursor), b);
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_LAST, list, &r, 0, nullptr, 0, 0, nullptr), b);
  EXPECT_EQ(TSL_GetLLEntryEx(99, list, &r, 0, nullptr, 0, 0, &cursor), nullptr);
}

TEST_F(SortedListTest, FindByKeyAndByNode) {
  Add(1, "one");
  TSL_LLNODE* two = Add(2, "two");
  TSL_LLNODE* twoB = Add(2, "two-b");
  Rec r{};
  TSL_LLNODE* cursor = nullptr;
  int32_t key = 2;
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_FIND, list, &r, 0, &key, kLong, 4, &cursor), two);
  EXPECT_STREQ(r.tag, "two");
  EXPECT_EQ(cursor, two);
  // Another field of the record as the key.
  char tag[12] = "two-b";
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_FIND, list, &r, offsetof(Rec, tag), tag, kString, 12, &cursor), twoB);
  key = 9;
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_FIND, list, &r, 0, &key, kLong, 4, &cursor), nullptr);
  EXPECT_EQ(cursor, twoB);
  // A key that would reach past the record is refused.
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_FIND, list, &r, offsetof(Rec, tag), tag, kString, 13, &cursor), nullptr);
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_FIND, list, &r, -1, &key, kLong, 4, &cursor), nullptr);

  // By address: only nodes of this list are followed.
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_NODE, list, &r, reinterpret_cast<intptr_t>(two), nullptr, 0, 0, &cursor), two);
  int notANode = 0;
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_NODE, list, &r, reinterpret_cast<intptr_t>(&notANode), nullptr, 0, 0, &cursor), nullptr);
  TSL_DeleteLLEntry(list, two);
  EXPECT_EQ(TSL_GetLLEntryEx(TSL_LL_NODE, list, &r, reinterpret_cast<intptr_t>(two), nullptr, 0, 0, &cursor), nullptr);
}

TEST_F(SortedListTest, UpdateKeepsThePlaceAndChecksTheNode) {
  TSL_LLNODE* a = Add(1, "a");
  Add(2, "b");
  Rec changed = MakeRec(9, "a9");
  EXPECT_EQ(TSL_UpdateLLEntry(list, a, &changed), 1);
  EXPECT_EQ(Walk(list), "a9 b");  // a changed key does not move the node

  TSL_LLIST* other = TSL_CreateLList(sizeof(Rec), 0, kLong, 4);
  Rec x = MakeRec(5, "x");
  TSL_LLNODE* foreign = TSL_AddLLEntry(other, &x, 0);
  EXPECT_EQ(TSL_UpdateLLEntry(list, foreign, &changed), 0);
  EXPECT_EQ(TSL_DeleteLLEntry(list, foreign), -1);
  EXPECT_EQ(TSL_GetLLEntryCount(other), 1);
  TSL_FreeLList(other);

  EXPECT_EQ(TSL_DeleteLLEntry(list, a), 0);
  EXPECT_EQ(TSL_DeleteLLEntry(list, a), -1);  // twice would corrupt the free chain
  EXPECT_EQ(TSL_UpdateLLEntry(list, a, &changed), 0);
  EXPECT_EQ(TSL_GetLLEntryCount(list), 1);
  EXPECT_EQ(Walk(list), "b");
}

TEST(SortedListCreateTest, KeyMustLieInsideTheRecord) {
  struct Case {
    long entrySize, keyOffset, keyType, keyLength;
    bool ok;
  } cases[] = {
      {16, 0, kLong, 4, true},   {16, 12, kLong, 4, true},   {16, 13, kLong, 4, false},
      {16, 12, kLong, 0, true},  {16, 8, 6, 8, true},        {16, 9, 6, 0, false},
      {16, 4, kString, 12, true}, {16, 4, kString, 13, false}, {16, -1, kLong, 4, false},
      {0, 0, kString, 0, false}, {-8, 0, kLong, 4, false},
  };
  for (const Case& c : cases) {
    TSL_LLIST* l = TSL_CreateLList(c.entrySize, c.keyOffset, c.keyType, c.keyLength);
    EXPECT_EQ(l != nullptr, c.ok) << c.entrySize << " " << c.keyOffset << " " << c.keyType << " "
                                  << c.keyLength;
    TSL_FreeLList(l);
  }
  EXPECT_EQ(TSL_GetLLEntryCount(nullptr), 0);
  EXPECT_EQ(TSL_AddLLEntry(nullptr, "x", 0), nullptr);
}

TEST(SortedListCreateTest, StringKeys) {
  TSL_LLIST* l = TSL_CreateLList(8, 0, kString, 8);
  for (const char* s : {"pear", "apple", "fig", "apple"}) {
    char rec[8] = {};
    std::strncpy(rec, s, 7);
    TSL_AddLLEntry(l, rec, 0);
  }
  std::string order;
  char rec[8];
  TSL_LLNODE* cursor = nullptr;
  while (TSL_GetLLEntryEx(TSL_LL_NEXT, l, rec, 0, nullptr, 0, 0, &cursor)) order += std::string(rec) + " ";
  EXPECT_EQ(order, "apple apple fig pear ");
  TSL_FreeLList(l);
}

// The process-wide object-name table.
TEST(ObjectNamesTest, ResolveDeleteAndReuse) {
  long a = TSL_hObjArrayResolve("QOR1.NUV");
  ASSERT_GE(a, 0);
  EXPECT_EQ(TSL_hObjArrayResolve("QOR1.NUV"), a);
  long b = TSL_hObjArrayResolve("qor1.nuv");  // case counts
  EXPECT_NE(b, a);
  EXPECT_STREQ(TSL_hObjArrayGetObjName(a), "QOR1.NUV");
  const char* kept = TSL_hObjArrayGetObjName(a);

  // Growing the table does not move the texts already handed out.
  std::vector<long> many;
  for (int i = 0; i < 120; ++i) many.push_back(TSL_hObjArrayResolve(("obj" + std::to_string(i)).c_str()));
  EXPECT_EQ(TSL_hObjArrayGetObjName(a), kept);
  EXPECT_STREQ(kept, "QOR1.NUV");

  EXPECT_EQ(TSL_hObjArrayDelete(a), 0);
  EXPECT_EQ(TSL_hObjArrayGetObjName(a), nullptr);
  EXPECT_EQ(TSL_hObjArrayResolve("a new name"), a);  // the first free slot

  EXPECT_EQ(TSL_hObjArrayResolve(nullptr), -1);
  EXPECT_EQ(TSL_hObjArrayGetObjName(-1), TSL_OBJNAME_OUTSIDE);
  EXPECT_EQ(TSL_hObjArrayGetObjName(1 << 20), TSL_OBJNAME_OUTSIDE);
  EXPECT_EQ(TSL_hObjArrayDelete(1 << 20), -1);
  EXPECT_EQ(TSL_hObjArrayDelete(-5), -1);
  // Slots grow 50 at a time: a number inside the last block is a free slot, not outside.
  long last = *std::max_element(many.begin(), many.end());
  long blockEnd = (last / 50 + 1) * 50;
  EXPECT_EQ(TSL_hObjArrayGetObjName(blockEnd - 1), nullptr);
  EXPECT_EQ(TSL_hObjArrayGetObjName(blockEnd), TSL_OBJNAME_OUTSIDE);
}

}  // namespace
