/*
 * Tests a red-black tree stored as fixed-size records in a byte store, reached through read and
 * write callbacks over memory or a file. Inserts go through a trunk handle; results are then
 * checked through that handle with walks and finds, and also by decoding the stored bytes
 * directly. Direct decoding sees just what has been written, so a write-back trunk must be closed
 * first. Positions are byte offsets and 0 means no node. A std::multimap given the same pairs
 * serves as the reference for order.
 */
#include "tsl/cond/trunk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tsl/bytes.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// A store in memory: the test can look at every byte the trunk wrote.
struct MemStore {
  std::vector<unsigned char> bytes;
};

int MemRead(void* s, long pos, unsigned long size, void* buf) {
  auto& b = static_cast<MemStore*>(s)->bytes;
  // The sign is tested first, because a negative position cast to size_t would become a huge
  // number. A range that runs past the end fails as a whole.
  if (pos < 0 || size_t(pos) + size > b.size()) return 0;
  std::memcpy(buf, b.data() + pos, size);
  return 1;
}

int MemWrite(void* s, long pos, unsigned long size, const void* buf) {
  auto& b = static_cast<MemStore*>(s)->bytes;
  if (pos < 0) return 0;
  // Writing past the end grows the store, and any gap is filled with zeros.
  if (size_t(pos) + size > b.size()) b.resize(size_t(pos) + size);
  // data() has to be taken after the resize, which may move the bytes.
  std::memcpy(b.data() + pos, buf, size);
  return 1;
}

// A store in a real file.
struct FileStore {
  int fd = -1;
};

// A short read, as at the end of the file, counts as failure. The position is passed with the
// call, so no file offset is shared between reads and writes.
int FileRead(void* s, long pos, unsigned long size, void* buf) {
  return pread(static_cast<FileStore*>(s)->fd, buf, size, pos) == ssize_t(size);
}

int FileWrite(void* s, long pos, unsigned long size, const void* buf) {
  return pwrite(static_cast<FileStore*>(s)->fd, buf, size, pos) == ssize_t(size);
}

// Key references are the keys themselves.
int CompareInts(TRBTRUNK*, long a, long b) { return (a > b) - (a < b); }

// Fields are four-byte words counted from pos. The same helper reads the trunk's head, where word
// 0 is the root position and word 1 the next add position.
int32_t At(const MemStore& s, long pos, int field) { return tsl::Load32(s.bytes.data(), size_t(pos + field * 4)); }
// The order is that of the words in a stored node, so kData is at byte 20 and a node takes 24
// bytes.
enum Field { kColour, kLeft, kRight, kParent, kKey, kData };

// Checks the red-black rules straight from the stored bytes; returns the black height, or
// -1 with the first fault in `fault`.
int CheckSubtree(const MemStore& s, long pos, long parent, long lo, long hi, long& count,
                 std::string& fault) {
  // An empty subtree has black height 1, which keeps it apart from the -1 of a fault.
  if (pos == 0) return 1;
  ++count;
  const int32_t colour = At(s, pos, kColour);
  const long key = At(s, pos, kKey);
  auto fail = [&](const char* what) {
    fault = what + (" at " + std::to_string(pos));
    return -1;
  };
  // Comparing with the node we came from also ends the recursion when a damaged link leads back up
  // the tree.
  if (At(s, pos, kParent) != parent) return fail("parent link broken");
  // Both limits are inclusive, since rotations can leave equal keys on either side of one another.
  if (key < lo || key > hi) return fail("order broken");
  if (colour != TRBTRUNK_RED && colour != TRBTRUNK_BLACK) return fail("bad colour");
  for (int side : {kLeft, kRight}) {
    const long child = At(s, pos, side);
    if (colour == TRBTRUNK_RED && child && At(s, child, kColour) == TRBTRUNK_RED)
      return fail("red child of red");
  }
  const int l = CheckSubtree(s, At(s, pos, kLeft), pos, lo, key, count, fault);
  if (l < 0) return -1;
  const int r = CheckSubtree(s, At(s, pos, kRight), pos, key, hi, count, fault);
  if (r < 0) return -1;
  if (l != r) return fail("black heights differ below");
  return l + (colour == TRBTRUNK_BLACK ? 1 : 0);
}

void CheckRedBlack(const MemStore& s, long trunkPos, long expectedCount) {
  const long root = At(s, trunkPos, 0);
  if (root) {
    // CheckSubtree accepts a red node at the top, so the rule for the root is checked here.
    EXPECT_EQ(At(s, root, kColour), TRBTRUNK_BLACK);
  }
  long count = 0;
  std::string fault;
  // The returned height is not needed, as a fault leaves its text in the string. The count stops
  // at the fault, so the count check may fail along with it.
  CheckSubtree(s, root, 0, LONG_MIN, LONG_MAX, count, fault);
  EXPECT_EQ(fault, "");
  EXPECT_EQ(count, expectedCount);
}

std::vector<std::pair<long, long>> Walk(TRBTRUNK* t) {
  std::vector<std::pair<long, long>> out;
  TRBTRUNK_ITER* it = TRBTRUNK_iterBegin(t);
  TRBTRUNK_ITER* end = TRBTRUNK_iterEnd(t);
  for (; !it->equals(it, end); it->next(it)) {
    // The node is read with get before its key is asked for; FindsAroundKeys keeps the same order
    // even where it ignores the data.
    const int32_t data = *it->get(it);
    out.emplace_back(TRBTRUNK_iterKey(it), data);
  }
  it->destroy(it);
  end->destroy(end);
  return out;
}

// A multimap keeps equal keys in insertion order, so comparing this with Walk checks the order of
// duplicates as well.
std::vector<std::pair<long, long>> Flatten(const std::multimap<long, long>& m) {
  return {m.begin(), m.end()};
}

TSL_STATUS Last() {
  TSL_STATUS s;
  TSL_GetLastStatus(&s);
  return s;
}

class TrunkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    store.bytes.assign(kPos, 0xEE);  // someone else's bytes before the trunk
  }
  void TearDown() override { TSL_ResetStatus(1); }
  // The store's present size decides what happens: at 100 bytes, equal to kPos, a new trunk is
  // started, and a larger store is taken to hold one already.
  TRBTRUNK* Open(int writeBack = 0, unsigned long slots = 1009) {
    return TRBTRUNK_open(&store, long(store.bytes.size()), kPos, CompareInts, MemRead, MemWrite,
                         writeBack, slots);
  }
  static constexpr long kPos = 100;
  MemStore store;
};

TEST_F(TrunkTest, MillionInsertsWithDuplicatesMatchMultimap) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  TRBTRUNK* t = Open(0, 1009);
  ASSERT_NE(t, nullptr);
  std::multimap<long, long> reference;
  constexpr long kTotal = 1000000, kBatch = 100000;
  for (long done = 0; done < kTotal;) {
    for (long i = 0; i < kBatch; ++i, ++done) {
      const long key = long(rng() % 200000) - 100000;  // about five copies of each key
      // The data is the running insert number, which tells the copies of one key apart.
      ASSERT_EQ(TRBTRUNK_insert(t, key, done), 1);
      reference.emplace(key, done);
    }
    // The trunk is in write-through mode, so the bytes can be checked while it is still open.
    CheckRedBlack(store, kPos, done);
    ASSERT_FALSE(HasFailure()) << "after " << done << " inserts";
  }
  EXPECT_EQ(Walk(t), Flatten(reference));
  // A red-black tree of n nodes has at most 2 * log2(n + 1) levels. A million is just under 2^20,
  // which gives about 40, and the limit allows one more.
  EXPECT_LE(TRBTRUNK_height(t), 2 * 20 + 1);

  for (int i = 0; i < 2000; ++i) {
    // Stored keys run from -100000 to 99999. The wider range here also asks for keys beyond both
    // ends, where the searches above the maximum must return 0.
    const long key = long(rng() % 220000) - 110000;
    auto lo = reference.lower_bound(key);
    auto hi = reference.upper_bound(key);
    const long eq = TRBTRUNK_findEqual(t, key);
    const long atOrAbove = TRBTRUNK_findAtOrAbove(t, key);
    const long above = TRBTRUNK_findAbove(t, key);
    if (lo != reference.end() && lo->first == key) {
      ASSERT_NE(eq, 0);
      // Among equal keys the search must return the first one inserted, which is what lower_bound
      // gives.
      EXPECT_EQ(TRBTRUNK_getNodeData(t, eq), lo->second);
    } else {
      EXPECT_EQ(eq, 0);
    }
    if (lo == reference.end()) {
      EXPECT_EQ(atOrAbove, 0);
    } else {
      EXPECT_EQ(TRBTRUNK_getNodeData(t, atOrAbove), lo->second);
    }
    if (hi == reference.end()) {
      EXPECT_EQ(above, 0);
    } else {
      EXPECT_EQ(TRBTRUNK_getNodeData(t, above), hi->second);
    }
  }

  // Reopened from its store, the trunk is the same tree and goes on growing.
  const long nextAdd = TRBTRUNK_getNextAddPosition(t);
  TRBTRUNK_close(t);
  EXPECT_EQ(long(store.bytes.size()), nextAdd);
  // The trunk is reopened in write-back mode with another slot count, as neither setting is tied
  // to the stored tree.
  t = Open(1, 4099);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TRBTRUNK_getNextAddPosition(t), nextAdd);
  ASSERT_EQ(TRBTRUNK_insert(t, 5, kTotal), 1);
  reference.emplace(5, kTotal);
  EXPECT_EQ(Walk(t), Flatten(reference));
  // Closing comes before the check because the last insert may still be held in the cache.
  TRBTRUNK_close(t);
  CheckRedBlack(store, kPos, kTotal + 1);
}

TEST(TrunkFileTest, ReopenedFromAFile) {
  TSL_InitLocks();
  // The process id keeps test runs that overlap from sharing a file.
  const fs::path path = fs::temp_directory_path() / ("trunk_" + std::to_string(getpid()));
  FileStore fstore;
  fstore.fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fstore.fd, 0);
  constexpr long kPos = 24;  // nothing lives at position 0
  ASSERT_EQ(pwrite(fstore.fd, "header of someone else..", kPos, 0), kPos);
  std::mt19937 rng(7);
  std::multimap<long, long> reference;
  // The length passed equals the trunk position, so a new trunk begins right behind the 24 header
  // bytes.
  TRBTRUNK* t = TRBTRUNK_open(&fstore, kPos, kPos, CompareInts, FileRead, FileWrite, 1, 1009);
  ASSERT_NE(t, nullptr);
  for (long i = 0; i < 20000; ++i) {
    const long key = long(rng() % 3000);
    ASSERT_EQ(TRBTRUNK_insert(t, key, i), 1);
    reference.emplace(key, i);
  }
  TRBTRUNK_close(t);  // write-back: the nodes reach the file here
  ::close(fstore.fd);

  // A new descriptor and a new trunk handle mean the walk below depends on what the first trunk
  // left in the file.
  fstore.fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fstore.fd, 0);
  const long length = long(fs::file_size(path));
  // The header, the trunk's head and each node take 24 bytes, so the file should be 24 + 24 +
  // 480000 = 480048 bytes long.
  EXPECT_EQ(length, kPos + 24 + 20000 * 24);
  t = TRBTRUNK_open(&fstore, length, kPos, CompareInts, FileRead, FileWrite, 0, 1009);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Walk(t), Flatten(reference));
  TRBTRUNK_close(t);
  ::close(fstore.fd);
  fs::remove(path);
}

TEST_F(TrunkTest, NewAndReopenedHead) {
  TRBTRUNK* t = Open();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TRBTRUNK_getNextAddPosition(t), kPos + 24);
  EXPECT_EQ(At(store, kPos, 0), 0);
  EXPECT_EQ(At(store, kPos, 1), kPos + 24);
  // The head ends at 124, so a store size of 100 is refused and the next add position stays put.
  EXPECT_EQ(TRBTRUNK_setStoreSize(t, kPos), 0);
  EXPECT_EQ(Last().text, std::string("Tried to set new store size (100) below next add position (124)."));
  EXPECT_EQ(TRBTRUNK_getNextAddPosition(t), kPos + 24);
  TRBTRUNK_close(t);

  // Someone else appended 1,000 bytes to the store: new nodes go behind them.
  store.bytes.resize(store.bytes.size() + 1000);
  t = Open();
  ASSERT_NE(t, nullptr);
  // The store was 124 bytes long and is now 1124, so the next node goes to 1124 and the foreign
  // bytes are not overwritten.
  EXPECT_EQ(TRBTRUNK_getNextAddPosition(t), long(store.bytes.size()));
  TRBTRUNK_close(t);

  // A trunk at position 0 is refused; in links that value stands for no node.
  EXPECT_EQ(TRBTRUNK_open(&store, 0, 0, CompareInts, MemRead, MemWrite, 0, 10), nullptr);
  EXPECT_EQ(Last().location, 27019050);
}

TEST_F(TrunkTest, AscendingKeysStayBalanced) {
  TRBTRUNK* t = Open();
  for (long k = 1; k <= 7; ++k) ASSERT_EQ(TRBTRUNK_insert(t, k, k * 10), 1);
  CheckRedBlack(store, kPos, 7);
  // The longest path is 2, 4, 6 and then 5 or 7, four nodes. Without rebalancing, ascending keys
  // would form a chain of seven.
  EXPECT_EQ(TRBTRUNK_height(t), 4);
  std::vector<std::pair<long, long>> expected;
  for (long k = 1; k <= 7; ++k) expected.emplace_back(k, k * 10);
  EXPECT_EQ(Walk(t), expected);
  TRBTRUNK_close(t);
}

TEST_F(TrunkTest, EqualKeysKeepInsertionOrder) {
  TRBTRUNK* t = Open();
  for (long d : {1, 2, 3}) TRBTRUNK_insert(t, 42, d);
  EXPECT_EQ(TRBTRUNK_getNodeData(t, TRBTRUNK_findEqual(t, 42)), 1);
  EXPECT_EQ(Walk(t), (std::vector<std::pair<long, long>>{{42, 1}, {42, 2}, {42, 3}}));
  TRBTRUNK_close(t);
}

TEST_F(TrunkTest, FindsAroundKeys) {
  TRBTRUNK* t = Open();
  for (long k : {20, 10, 30}) TRBTRUNK_insert(t, k, k);
  struct Case {
    long key;
    long atOrAbove, above, equal;  // data of the node found, 0 for none
  };
  // With 10, 20 and 30 stored, 25 finds 30 in both upward searches, 30 finds itself but nothing
  // above, and 35 finds nothing.
  const Case cases[] = {
      {20, 20, 30, 20}, {25, 30, 30, 0}, {35, 0, 0, 0}, {5, 10, 10, 0}, {30, 30, 0, 30},
  };
  // Position 0 means nothing was found, so it must not be used to read a node.
  auto data = [&](long pos) { return pos ? TRBTRUNK_getNodeData(t, pos) : 0; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(data(TRBTRUNK_findAtOrAbove(t, c.key)), c.atOrAbove);
    EXPECT_EQ(data(TRBTRUNK_findAbove(t, c.key)), c.above);
    EXPECT_EQ(data(TRBTRUNK_findEqual(t, c.key)), c.equal);
  }
  TRBTRUNK_ITER* it = TRBTRUNK_iterAbove(t, 10);
  EXPECT_EQ(*it->get(it), 20);
  it->previous(it);
  it->get(it);
  EXPECT_EQ(TRBTRUNK_iterKey(it), 10);
  it->previous(it);  // stays on the first node
  it->get(it);
  EXPECT_EQ(TRBTRUNK_iterKey(it), 10);
  it->destroy(it);
  TRBTRUNK_close(t);
}

TEST_F(TrunkTest, IteratorSetWritesDataWordBack) {
  TRBTRUNK* t = Open();
  for (long k : {1, 2, 3}) TRBTRUNK_insert(t, k, k);
  TRBTRUNK_ITER* it = TRBTRUNK_iterEnd(t);
  it->previous(it);  // from behind the last node to the maximum
  int32_t* data = it->get(it);
  EXPECT_EQ(*data, 3);
  *data = 99;
  // Changing the word behind the pointer is not enough by itself; set carries it to the store,
  // which is then read directly.
  EXPECT_EQ(it->set(it), 1);
  EXPECT_EQ(At(store, it->position, kData), 99);
  it->destroy(it);
  TRBTRUNK_close(t);
}

TEST_F(TrunkTest, DoubleLinkIsRepairedAndTheWalkStops) {
  TRBTRUNK* t = Open();
  // This order puts 2 at the root with 1 and 3 below it, without any rotation.
  for (long k : {2, 1, 3}) TRBTRUNK_insert(t, k, k);
  const long root = At(store, kPos, 0);
  const long left = At(store, root, kLeft);
  const long right = At(store, root, kRight);
  // The trunk is closed before the bytes are changed, so that the next one starts with an empty
  // cache and reads the damaged links.
  TRBTRUNK_close(t);
  // Corrupt the root: both links name the right child, whose parent link is cleared.
  int32_t v = int32_t(right);
  std::memcpy(store.bytes.data() + root + 4 * kLeft, &v, 4);
  v = 0;
  std::memcpy(store.bytes.data() + right + 4 * kParent, &v, 4);
  t = Open();
  const auto walked = Walk(t);
  // The left link now leads to a node whose parent link is 0 and not the root, so the walk ends
  // before yielding anything.
  EXPECT_TRUE(walked.empty());
  EXPECT_EQ(At(store, root, kLeft), right);  // kept: preference on the left
  // The repair reached the store although the test only walked the tree.
  EXPECT_EQ(At(store, root, kRight), 0);
  std::vector<TSL_STATUS> entries = tsl::StatusEntries();
  ASSERT_GE(entries.size(), 2u);
  // The newest entry comes first: the skipped child is reported after the double link was fixed.
  EXPECT_EQ(entries[0].text, "Left child " + std::to_string(right) + " of " + std::to_string(root) +
                                 " is corrupted in trunk.  Skipping some records.");
  EXPECT_EQ(entries[0].rc, 0);
  EXPECT_STREQ(entries[1].text, "Fixing double link to child, with preference on left.");
  EXPECT_EQ(entries[1].location, 0);
  (void)left;
  TRBTRUNK_close(t);
}

int KeyText(void*, long key, long size, char* buf) {
  std::snprintf(buf, size_t(size), "k%ld", key);
  return 1;
}

TEST_F(TrunkTest, DumpListsNodesInKeyOrder) {
  TRBTRUNK* t = Open();
  TRBTRUNK_insert(t, 2, 20);
  TRBTRUNK_insert(t, 1, 10);
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  TRBTRUNK_dump(t, KeyText, nullptr, out);
  // The buffer and length of open_memstream are reliable only after a flush or close, so the
  // stream is closed before they are read. The buffer then belongs to the caller.
  std::fclose(out);
  const std::string text(buf, len);
  free(buf);
  const std::string head =
      "148: s=k1 (1), data = 10\n"
      "124: s=k2 (2), data = 20\n"
      "Total: 2 entries\n"
      "Hits = ";
  // Key 2 was inserted first and is at 124, key 1 at 148, so listing by key puts the later
  // position first. The comparison stops before the hit count, which is left unchecked.
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("; misses = 0; updates = 3; root_updates = 1\n"
                      "Miss collisions = 0, percentage free slot = 100\n"),
            std::string::npos)
      << text;
  TRBTRUNK_close(t);
}

}  // namespace
