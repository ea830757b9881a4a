/*
 * Drives a slot cache over an in-memory store whose callbacks count calls and can be made to fail.
 * The tests fill the store, go through the cache with Get or TCACHE_put, then compare what the
 * cache returns with what the store holds and how often it was reached. The last argument of
 * TCACHE_create selects write-back, where the store lags behind until an item is displaced,
 * flushed or the cache is destroyed. The cache works on the fixture's Store, so each test destroys
 * its cache while that is still alive.
 */
#include "tsl/cond/tcache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

// A store of 8-byte items that counts its traffic and can be told to fail.
struct Store {
  std::map<long, std::string> items;
  int reads = 0, writes = 0;
  bool failReads = false, failWrites = false;
};

// The count goes up before the failure check, so failed attempts are counted too. A missing key is
// no error: it reads as zeros.
int Read(void* s, long key, unsigned long size, void* buf) {
  auto* st = static_cast<Store*>(s);
  ++st->reads;
  if (st->failReads) return 0;
  std::string v = st->items.count(key) ? st->items[key] : std::string(size, '\0');
  // Copies size bytes whatever the string's length, so stored items must be at least that long;
  // Item pads them to 8.
  std::memcpy(buf, v.data(), size);
  return 1;
}

// A failing write leaves the stored item as it was, which lets tests tell a refused write from a
// completed one.
int Write(void* s, long key, unsigned long size, const void* buf) {
  auto* st = static_cast<Store*>(s);
  ++st->writes;
  if (st->failWrites) return 0;
  st->items[key].assign(static_cast<const char*>(buf), size);
  return 1;
}

std::string Item(const char* text) {
  std::string s(text);
  s.resize(8, '\0');
  return s;
}

std::string Get(TCACHE* c, long key) {
  char buf[8];
  if (!TCACHE_get(c, key, buf)) return "<failed>";
  return std::string(buf, 8);
}

TSL_STATUS Last() {
  TSL_STATUS s;
  TSL_GetLastStatus(&s);
  return s;
}

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
  }
  void TearDown() override { TSL_ResetStatus(1); }
  Store store;
};

// 1033 = 24 + 1009, so with 1009 slots both keys fall into the same one. The four gets are a miss,
// a hit, a miss and a miss, hence one hit and three reads.
TEST_F(CacheTest, KeysSharingASlotReplaceEachOther) {
  store.items[24] = Item("a");
  store.items[1033] = Item("b");
  TCACHE* c = TCACHE_create(1009, &store, 8, Read, Write, 0);
  EXPECT_EQ(Get(c, 24), Item("a"));
  EXPECT_EQ(Get(c, 24), Item("a"));
  EXPECT_EQ(Get(c, 1033), Item("b"));  // same slot: a miss that replaces the item
  EXPECT_EQ(Get(c, 24), Item("a"));
  EXPECT_EQ(TCACHE_getHits(c), 1u);
  EXPECT_EQ(TCACHE_getMisses(c), 3u);
  EXPECT_EQ(store.reads, 3);
  TCACHE_destroy(c);
}

// Keys 5, 15 and 25 share a slot of the ten.
TEST_F(CacheTest, WriteBackKeepsPutsUntilTheSlotIsNeeded) {
  store.items[5] = Item("old");
  TCACHE* c = TCACHE_create(10, &store, 8, Read, Write, 1);
  ASSERT_EQ(TCACHE_put(c, 5, Item("new").data()), 1);
  EXPECT_EQ(Get(c, 5), Item("new"));
  // The put filled the slot without reading the old item first, and the get was served from it.
  EXPECT_EQ(store.reads, 0);
  EXPECT_EQ(store.items[5], Item("old"));

  // A put that displaces a dirty item of another key writes that item first.
  ASSERT_EQ(TCACHE_put(c, 15, Item("x").data()), 1);
  EXPECT_EQ(store.items[5], Item("new"));
  EXPECT_EQ(store.items.count(15), 0u);

  // A get that needs the slot of a dirty item writes it back and counts it.
  store.items[25] = Item("y");
  EXPECT_EQ(Get(c, 25), Item("y"));
  EXPECT_EQ(store.items[15], Item("x"));
  // Two dirty items have reached the store by now, but the one displaced by the put of key 15 is
  // not in this count.
  EXPECT_EQ(TCACHE_getWriteBacks(c), 1u);

  ASSERT_EQ(TCACHE_put(c, 7, Item("z").data()), 1);
  TCACHE_destroy(c);  // flushes
  EXPECT_EQ(store.items[7], Item("z"));
}

TEST_F(CacheTest, InvalidateDropsDirtyItems) {
  store.items[3] = Item("kept");
  TCACHE* c = TCACHE_create(10, &store, 8, Read, Write, 1);
  TCACHE_put(c, 3, Item("lost").data());
  EXPECT_EQ(TCACHE_invalidate(c), 0);
  EXPECT_EQ(Get(c, 3), Item("kept"));
  // The flush succeeds with nothing left to write; a surviving dirty item would have overwritten
  // "kept".
  EXPECT_EQ(TCACHE_flush(c), 1);
  EXPECT_EQ(store.items[3], Item("kept"));
  TCACHE_destroy(c);
}

TEST_F(CacheTest, WriteThroughFailureLeavesTheSlotTrue) {
  store.items[1] = Item("one");
  TCACHE* c = TCACHE_create(10, &store, 8, Read, Write, 0);
  EXPECT_EQ(Get(c, 1), Item("one"));
  store.failWrites = true;
  EXPECT_EQ(TCACHE_put(c, 11, Item("eleven").data()), 0);
  EXPECT_EQ(Last().location, 29004300);
  store.failWrites = false;
  // The slot still holds key 1's item, and key 11 is read from the store.
  const int reads = store.reads;
  EXPECT_EQ(Get(c, 1), Item("one"));
  EXPECT_EQ(store.reads, reads);
  // Key 11 never reached the store, so zeros come back and not the refused "eleven".
  EXPECT_EQ(Get(c, 11), std::string(8, '\0'));
  TCACHE_destroy(c);
}

// The probe item answers to key -1, stays out of the hit and miss counts and is not written to the
// store, even in write-through mode. An ordinary put refuses that key.
TEST_F(CacheTest, ProbeItem) {
  TCACHE* c = TCACHE_create(10, &store, 8, Read, Write, 0);
  EXPECT_EQ(TCACHE_putProbe(c, Item("probe").data()), -1);
  EXPECT_EQ(Get(c, -1), Item("probe"));
  EXPECT_EQ(TCACHE_getHits(c) + TCACHE_getMisses(c), 0u);
  EXPECT_EQ(TCACHE_put(c, -1, Item("p").data()), 0);
  EXPECT_EQ(Last().location, 29004050);
  EXPECT_EQ(store.writes, 0);
  TCACHE_destroy(c);
}

TEST_F(CacheTest, FreeSlotPercent) {
  TCACHE* c = TCACHE_create(1009, &store, 8, Read, Write, 0);
  EXPECT_EQ(TCACHE_getFreeSlotPercent(c), 100u);
  for (long k = 0; k < 10; ++k) Get(c, k);
  // Ten of 1009 slots are taken: 999 / 1009 is 99.01 percent, reported as 99.
  EXPECT_EQ(TCACHE_getFreeSlotPercent(c), 99u);
  TCACHE_destroy(c);

  // Failed reads (a damaged file read over and over) leave their slot free: the count
  // does not run down, and the cache never claims to be out of slots.
  TCACHE* tiny = TCACHE_create(1, &store, 8, Read, Write, 0);
  store.failReads = true;
  char buf[8];
  testing::internal::CaptureStdout();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TCACHE_get(tiny, i, buf), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(TCACHE_getFreeSlotPercent(tiny), 100u);
  store.failReads = false;
  store.items[3] = Item("three");
  EXPECT_EQ(Get(tiny, 3), Item("three"));
  EXPECT_EQ(TCACHE_getFreeSlotPercent(tiny), 0u);
  const int reads = store.reads;
  EXPECT_EQ(Get(tiny, 3), Item("three"));
  EXPECT_EQ(store.reads, reads) << "the item that was read is kept";
  TCACHE_destroy(tiny);
}

TEST_F(CacheTest, BadArguments) {
  EXPECT_EQ(TCACHE_create(0, &store, 8, Read, Write, 0), nullptr);
  EXPECT_EQ(Last().location, 29001050);
  EXPECT_EQ(TCACHE_create(10, nullptr, 8, Read, Write, 0), nullptr);
  EXPECT_EQ(TCACHE_create(10, &store, 8, nullptr, Write, 0), nullptr);
  // Zero is also a valid count, so the status text is what reveals the null handle.
  EXPECT_EQ(TCACHE_getHits(nullptr), 0u);
  EXPECT_STREQ(Last().text, "Null cache handle.");
  EXPECT_EQ(TCACHE_invalidate(nullptr), -1);
  EXPECT_EQ(TCACHE_putProbe(nullptr, "x"), 0);
}

TEST_F(CacheTest, FlushReportsItemsThatFailed) {
  TCACHE* c = TCACHE_create(10, &store, 8, Read, Write, 1);
  TCACHE_put(c, 1, Item("a").data());
  TCACHE_put(c, 2, Item("b").data());
  store.failWrites = true;
  EXPECT_EQ(TCACHE_flush(c), 0);
  EXPECT_STREQ(Last().text, "One or more items could not be flushed in cache.");
  store.failWrites = false;
  EXPECT_EQ(TCACHE_flush(c), 1);  // still dirty, so written now
  EXPECT_EQ(store.items[1], Item("a"));
  EXPECT_EQ(store.items[2], Item("b"));
  TCACHE_destroy(c);
}

}  // namespace
