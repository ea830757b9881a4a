/*
 * Drives the key index file through its C interface and compares what it holds with outside views:
 * a multimap model, an independent reader, and raw bytes read or poked at computed offsets. A key
 * leads to a tree node, and the node to a chain of pods holding one snapshot offset each; Walk
 * turns that back into plain pairs for comparison. Tests that edit a file by hand first let the
 * IndexPtr close. The status stack and the lock time-out outlive an index, so tests reset the
 * first and set the second back to 30.
 */
#include "store/tkeyindex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>

#include "store/tstore.h"
#include "store_fixture.h"
#include "tsl/cond/tcache.h"

namespace {

using namespace storetest;

// A one-column dictionary for each kind of key under test.
DictPtr ColumnDict(long type, long size) {
  TDICT* d = nullptr;
  TSL_CreateDict(&d, nullptr, 1, 1, 1);
  // Byte 12 of a dictionary holds its data block count, the same word the partition tests zero to
  // get a dictionary with no data blocks.
  tsl::Store32(d, 12, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 0), type, 0, 0, size, size, 0, 0, 0, "Key", nullptr, 0);
  return DictPtr(d);
}

// Ties closing to scope: tests that poke, copy or reopen a file put the IndexPtr in an inner
// block, so that the index is closed before the file is touched.
struct IndexCloser {
  void operator()(TKEYINDEX* k) const {
    if (k != nullptr) TKEYINDEX_Close(k);
  }
};
using IndexPtr = std::unique_ptr<TKEYINDEX, IndexCloser>;

// Folds ASCII letters only and ignores the locale. Taking an unsigned char keeps bytes above 127
// positive, so they sort after the letters instead of before them.
int Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The order of the keys as an outside model states it.
struct ModelLess {
  // The size is the column width in bytes and bounds text comparison alone; the numeric branches
  // read a fixed 8 or 4 bytes.
  long type, size;
  int Compare(const std::string& a, const std::string& b) const {
    if (type == TSL_TYPE_STRING) {
      // A byte past the end of a string counts as 0, so a prefix sorts first: "Ev" against
      // "EventID" matches on E and V, then compares 0 with 'E' and gives -1. The loop stops at the
      // column width because a text that fills its column has no NUL to stop on.
      for (long i = 0; i < size; ++i) {
        const int x = i < long(a.size()) ? Upper(a[i]) : 0, y = i < long(b.size()) ? Upper(b[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
      }
      return 0;
    }
    if (type == TSL_TYPE_DOUBLE) {
      double x, y;
      std::memcpy(&x, a.data(), 8);
      std::memcpy(&y, b.data(), 8);
      // NaNs equal one another and sort after all numbers. Plain comparison would call a NaN equal
      // to any number, which is no consistent order, and the multimap needs one.
      if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : (std::isnan(x) ? 1 : -1);
      return x < y ? -1 : (x > y);
    }
    // Time and long keys share this branch. They compare as signed numbers, so -5 comes before 3,
    // which a comparison of their bytes would get wrong. The copy avoids reading an integer from a
    // possibly unaligned buffer.
    int32_t x, y;
    std::memcpy(&x, a.data(), 4);
    std::memcpy(&y, b.data(), 4);
    return x < y ? -1 : (x > y);
  }
  bool operator()(const std::string& a, const std::string& b) const { return Compare(a, b) < 0; }
};

// Keys in trunk order with their snapshot offsets, as the library walks them.
std::vector<std::pair<std::string, std::vector<long>>> Walk(TKEYINDEX* ki) {
  // The read lock is held for the whole walk, iterator included, so no writer can relink nodes or
  // pods halfway. Checks here are EXPECT because ASSERT cannot be used in a function that returns
  // a value.
  std::vector<std::pair<std::string, std::vector<long>>> out;
  EXPECT_EQ(TKEYINDEX_Lock(ki, 0), 0);
  TRBTRUNK_ITER* it = TRBTRUNK_iterBegin(TKEYINDEX_GetTrunk(ki));
  std::vector<unsigned char> key(size_t(TKEYINDEX_GetKeyBufferSize(ki)));
  const bool text = TKEYINDEX_GetKeyType(ki) == TSL_TYPE_STRING;
  // Position 0 marks the end of the walk; it can't be a node, as the file's header lies there.
  while (it != nullptr && it->position != 0) {
    it->get(it);
    EXPECT_EQ(TKEYINDEX_GetKey(ki, it->key, key.data()), 1);
    // Text ends at its first NUL or at the end of the buffer. Other keys take their full size,
    // since zero bytes belong to them: the key 7 is 07 00 00 00 on a little-endian machine.
    std::string k(reinterpret_cast<char*>(key.data()),
                  text ? strnlen(reinterpret_cast<char*>(key.data()), key.size()) : size_t(TKEYINDEX_GetKeySize(ki)));
    std::vector<long> snaps;
    // The node's data is the offset of its first pod, and link 0 ends the chain. Nothing in this
    // loop detects a chain that runs in a circle, so the loop test inserts first, which cuts the
    // circle, and walks afterwards.
    for (long pod = it->data; pod != 0;) {
      TKEYINDEX_POD p{};
      if (TKEYINDEX_GetPod(ki, pod, &p) != 1) break;
      snaps.push_back(p.snapshot);
      pod = p.next;
    }
    out.emplace_back(k, snaps);
    it->next(it);
  }
  // The iterator goes before the lock does, so it never outlives the state of the tree it was made
  // on.
  if (it != nullptr) it->destroy(it);
  EXPECT_EQ(TKEYINDEX_Unlock(ki, 0, 0), 0);
  return out;
}

// Turns the reader's hex back into bytes. The reader writes an empty key as "-", which would
// otherwise not parse as a number; a lone last digit is ignored.
std::string Unhex(const std::string& h) {
  std::string out;
  if (h == "-") return out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

class KeyIndexTest : public ::testing::Test {
 protected:
  // Messages left by an earlier test would satisfy HasStatus or a status count here, so the stack
  // starts empty.
  void SetUp() override { TSL_ResetStatus(1); }
  void TearDown() override { TSL_ResetStatus(1); }
  TempDir dir_{"keyindex"};
};

// ---- The model ----

struct ModelCase {
  const char* name;
  int32_t kind;  // time key or column key
  long type, size;
  // Returns a key at its own length, not padded to the column; the test does the padding.
  std::function<std::string(std::mt19937&)> key;
};

// Without this, googletest would print the parameter as raw bytes in its messages.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

std::string Int32Key(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Five letters in both cases make words that differ only in case common. At length 5 there are
// just 3125 case-blind words, so a long run meets the same key many times.
std::string Word(std::mt19937& rng, size_t len) {
  static const char letters[] = "abcdeABCDE";
  std::string w;
  for (size_t i = 0; i < len; ++i) w.push_back(letters[rng() % 10]);
  return w;
}

class KeyIndexModelTest : public KeyIndexTest, public ::testing::WithParamInterface<ModelCase> {};

// Feeds the same random keys to the index and to the model, then compares order and chains twice:
// through the library's own walk and through the independent reader. The second catches a writer
// and a walk that share the same mistake about the file.
TEST_P(KeyIndexModelTest, HundredThousandInsertsKeepTheModelsOrderAndChains) {
  const ModelCase& c = GetParam();
  // A fixed seed for each column type makes a failing run repeatable; both text cases share a type
  // and so a seed.
  const uint32_t seed = 20240611u + uint32_t(c.type);
  SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  DictPtr dict = ColumnDict(c.type, c.size);
  const TKEYFIELD field{c.kind, 0, 1, 1};
  const std::string file = dir_ / "model.ndx";
  // Opening a path that has no file creates the index, which the tests here rely on when they
  // insert straight after opening.
  IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
  ASSERT_TRUE(ki) << LastStatusText();

  ModelLess less{c.type, c.size};
  // A multimap puts a new entry behind those with an equal key, so a key's snapshots stay in
  // insertion order, which is the order expected of its pod chain.
  std::multimap<std::string, long, ModelLess> model(less);
  constexpr long kInserts = 100000;
  std::vector<char> value(size_t(c.size) + 1, 0);
  for (long i = 0; i < kInserts; ++i) {
    const std::string k = c.key(rng);
    // Clears what a longer key left behind: after "abcde", the key "ba" would otherwise go in as
    // "bacde".
    std::fill(value.begin(), value.end(), 0);
    std::memcpy(value.data(), k.data(), std::min(k.size(), size_t(c.size)));
    // Distinct offsets, from 1000 up to 1600984 for the last insert, so a lost, repeated or
    // swapped pod shows up in the comparison. None is 0 and all fit in 32 bits.
    const long snapshot = 1000 + 16 * i;
    ASSERT_EQ(TKEYINDEX_Insert(ki.get(), value.data(), snapshot), 1) << i << ": " << LastStatusText();
    model.emplace(k, snapshot);
  }

  std::vector<std::pair<std::string, std::vector<long>>> want;
  for (auto it = model.begin(); it != model.end();) {
    // Jumps past all entries equal to this key, so one group holds its snapshots in spite of
    // differing case.
    auto end = model.upper_bound(it->first);
    std::vector<long> snaps;
    for (auto j = it; j != end; ++j) snaps.push_back(j->second);
    want.emplace_back(it->first, snaps);
    it = end;
  }

  // An ASSERT inside a lambda leaves only the lambda, so the reader's view is still checked when
  // the library's walk fails. The sizes come first because the loop indexes both lists. Keys are
  // compared through the model, where case doesn't count.
  auto check = [&](const std::vector<std::pair<std::string, std::vector<long>>>& got, const char* who) {
    SCOPED_TRACE(who);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(less.Compare(got[i].first, want[i].first), 0) << "key " << i;
      ASSERT_EQ(got[i].second, want[i].second) << "key " << i;
    }
  };
  check(Walk(ki.get()), "library walk");

  // The index is still open here, so its inserts must already be in the file without waiting for
  // the close.
  IndexDump dump = DumpIndex(file);
  ASSERT_EQ(dump.error, "");
  std::vector<std::pair<std::string, std::vector<long>>> outside;
  for (auto& [hex, snaps] : dump.keys) outside.emplace_back(Unhex(hex), snaps);
  check(outside, "independent reader");
}

// Value ranges are small against 100000 inserts so that chains grow: 20000 times give about five
// snapshots a key. The "text" words never fill their 16 bytes, while about two thirds of the
// "full_text" words fill all 6 and have no terminator within the column.
INSTANTIATE_TEST_SUITE_P(
    KeyTypes, KeyIndexModelTest,
    ::testing::Values(
        ModelCase{"time", TKEYFIELD_TIME, TSL_TYPE_TIME_T, 4,
                  [](std::mt19937& r) { return Int32Key(int32_t(1700000000 + r() % 20000)); }},
        ModelCase{"long", TKEYFIELD_COLUMN, TSL_TYPE_LONG, 4,
                  [](std::mt19937& r) { return Int32Key(int32_t(r() % 4001) - 2000); }},
        ModelCase{"double", TKEYFIELD_COLUMN, TSL_TYPE_DOUBLE, 8,
                  [](std::mt19937& r) {
                    // About one key in 500 is a NaN, some 200 in a run. The cast to int comes
                    // before the subtraction, as the generator's value is unsigned and would wrap
                    // instead of going negative.
                    double v = r() % 500 == 0 ? std::nan("") : (double(int(r() % 3001) - 1500) / 7.0);
                    return std::string(reinterpret_cast<const char*>(&v), 8);
                  }},
        ModelCase{"text", TKEYFIELD_COLUMN, TSL_TYPE_STRING, 16,
                  [](std::mt19937& r) { return Word(r, 1 + r() % 5); }},
        ModelCase{"full_text", TKEYFIELD_COLUMN, TSL_TYPE_STRING, 6,
                  [](std::mt19937& r) { return Word(r, r() % 3 == 0 ? 4 + r() % 2 : 6); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Layout ----

TEST_F(KeyIndexTest, FirstInsertPlacesPodKeyAndRootAsTheFileLayoutSays) {
  // The expected offsets follow from the layout: a 76-byte header, a gap of one key size, a
  // 24-byte trunk head, a 12-byte pod, the key record, a 24-byte node. For "EventID" in 16 bytes:
  // head 92, pod 116, key 128, then 4 bytes of length and 7 of text put the root at 139.
  struct Case {
    const char* name;
    int32_t kind;
    long type, size;
    std::string key;
    long root;  // behind the key record
  } cases[] = {
      {"time", TKEYFIELD_TIME, TSL_TYPE_TIME_T, 4, Int32Key(1234567), 112 + 4 + 4},
      {"long", TKEYFIELD_COLUMN, TSL_TYPE_LONG, 4, Int32Key(-5), 112 + 4 + 4},
      {"text", TKEYFIELD_COLUMN, TSL_TYPE_STRING, 16, "EventID", 112 + 16 + 4 + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DictPtr dict = ColumnDict(c.type, c.size);
    const TKEYFIELD field{c.kind, 0, 1, 1};
    const std::string file = dir_ / (std::string(c.name) + ".ndx");
    // Create is called by itself first to see the header alone: 76 bytes, with no trunk head yet.
    ASSERT_EQ(TKEYINDEX_Create(&field, dict.get(), file.c_str()), 1);
    EXPECT_EQ(fs::file_size(file), 76u);
    IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
    ASSERT_TRUE(ki);
    std::vector<char> v(size_t(c.size) + 1, 0);
    std::memcpy(v.data(), c.key.data(), c.key.size());
    ASSERT_EQ(TKEYINDEX_Insert(ki.get(), v.data(), 4242), 1);
    ReaderRun run = RunReader({"keyindex", file});
    ASSERT_EQ(run.Error(), "");
    ASSERT_GE(run.lines.size(), 4u);
    // A time key is expected under type 10 in the header, a column key under the type of its
    // column.
    const long ktype = c.kind == TKEYFIELD_TIME ? 10 : c.type;
    EXPECT_EQ(run.lines[0], "header 2 0 C 1 " + std::to_string(c.size) + " " + std::to_string(ktype) + " 1 76 " +
                                std::to_string(76 + c.size));
    // The head names the root and the next position to add at, right behind the 24-byte root node.
    EXPECT_EQ(run.lines[1], "head " + std::to_string(c.root) + " " + std::to_string(c.root + 24));
    std::string hex;
    for (unsigned char ch : c.key) {
      char b[3];
      std::snprintf(b, sizeof b, "%02x", ch);
      hex += b;
    }
    // Fields are the node, its key record, its pod, the key in hex and the snapshots. The long
    // case reads "key 120 116 104 fbffffff 4242", -5 being fbffffff in little-endian order.
    EXPECT_EQ(run.lines[2], "key " + std::to_string(c.root) + " " + std::to_string(112 + c.size) + " " +
                                std::to_string(100 + c.size) + " " + hex + " 4242");
    EXPECT_EQ(fs::file_size(file), size_t(c.root + 24));
  }
}

// Spellings that differ in case share one node, and the node keeps the spelling that came first.
// Snapshots run from 200 to 700, so "EventID" collects 200, 300 and 700 from its three spellings.
TEST_F(KeyIndexTest, TextKeysAreCaseBlindAndKeepTheirOwnLength) {
  DictPtr dict = ColumnDict(TSL_TYPE_STRING, 8);
  const TKEYFIELD field{TKEYFIELD_COLUMN, 0, 1, 1};
  const std::string file = dir_ / "text.ndx";
  IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
  ASSERT_TRUE(ki);
  const char* values[] = {"EventID", "eventid", "EVENTIDX", "eventidx", "Ev", "EVENTID"};
  long snap = 100;
  for (const char* v : values) {
    char buf[9] = {};
    std::memcpy(buf, v, std::min<size_t>(strlen(v), 8));  // "EVENTIDX" fills the column: no NUL
    ASSERT_EQ(TKEYINDEX_Insert(ki.get(), buf, snap += 100), 1);
  }
  auto got = Walk(ki.get());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, "Ev");
  EXPECT_EQ(got[1].first, "EventID");
  EXPECT_EQ(got[1].second, (std::vector<long>{200, 300, 700}));
  EXPECT_EQ(got[2].first, "EVENTIDX");  // read back whole into a buffer one byte longer
  EXPECT_EQ(got[2].second, (std::vector<long>{400, 500}));
  IndexDump dump = DumpIndex(file);
  ASSERT_EQ(dump.error, "");
  ASSERT_EQ(dump.keys.size(), 3u);
  EXPECT_EQ(Unhex(dump.keys[2].first), "EVENTIDX");
}

// ---- Damage ----

TEST_F(KeyIndexTest, PodLoopsAreCutWithTheirMessage) {
  // Damages the second pod of a key so that its chain never ends, then checks that the next insert
  // cuts the chain there, reports it and appends behind the cut.
  struct Case {
    const char* name;
    bool twoPods;
  } cases[] = {{"self loop", false}, {"two-pod loop", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DictPtr dict = ColumnDict(TSL_TYPE_LONG, 4);
    const TKEYFIELD field{TKEYFIELD_COLUMN, 0, 1, 1};
    const std::string file = dir_ / (std::string(c.twoPods ? "two" : "self") + ".ndx");
    int32_t k = 7, other = 9;
    {
      IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
      ASSERT_TRUE(ki);
      ASSERT_EQ(TKEYINDEX_Insert(ki.get(), &k, 1000), 1);
      ASSERT_EQ(TKEYINDEX_Insert(ki.get(), &other, 2000), 1);
      // A repeated key adds a pod and no node, so this pod is the last 12 bytes of the file.
      ASSERT_EQ(TKEYINDEX_Insert(ki.get(), &k, 3000), 1);
    }
    IndexDump before = DumpIndex(file);
    ASSERT_EQ(before.error, "");
    // The pods of key 7: the first at 104, the second the last thing appended.
    const long first = 104, last = long(fs::file_size(file)) - 12;
    // Proves the computed offset before anything is poked: a pod keeps its next link at +4 and its
    // snapshot at +8.
    ASSERT_EQ(Peek(file, last + 8), 3000);
    Poke(file, last + 4, int32_t(c.twoPods ? first : last));  // next link back to itself or to the first pod
    EXPECT_NE(DumpIndex(file).error, "");

    // Opening succeeds in spite of the loop; the chain is not followed until a key is inserted
    // into it.
    IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
    ASSERT_TRUE(ki);
    TSL_ResetStatus(1);
    ASSERT_EQ(TKEYINDEX_Insert(ki.get(), &k, 4000), 1);
    EXPECT_TRUE(HasStatus("Pod at offset " + std::to_string(last) +
                          " in key index was corrupt.  Fixed, but lost one entry."));
    auto got = Walk(ki.get());
    ASSERT_EQ(got.size(), 2u);
    // Both old snapshots survive the cut and the new one follows them, whichever pod the link led
    // back to.
    EXPECT_EQ(got[0].second, (std::vector<long>{1000, 3000, 4000}));
    EXPECT_EQ(DumpIndex(file).error, "");
  }
}

TEST_F(KeyIndexTest, DamagedFilesAreRefusedWithAStatusNeverReadPast) {
  DictPtr dict = ColumnDict(TSL_TYPE_STRING, 8);
  const TKEYFIELD field{TKEYFIELD_COLUMN, 0, 1, 1};
  const std::string good = dir_ / "good.ndx";
  {
    IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), good.c_str()));
    ASSERT_TRUE(ki);
    // "m" goes in first, so its pod, key and node have known offsets, and twice, so its first pod
    // has a link that is really followed.
    const char* words[] = {"m", "c", "t", "a", "e", "m", "q", "z"};
    long s = 0;
    for (const char* w : words) {
      char buf[9] = {};
      std::strcpy(buf, w);
      ASSERT_EQ(TKEYINDEX_Insert(ki.get(), buf, s += 50), 1);
    }
  }
  // With 8-byte keys the head is at 84, the first pod at 108, its key at 120. The key record of
  // "m" takes 4 bytes of length and 1 of text, which puts its node at 125.
  const long head = 76 + 8;
  const long firstPod = head + 24, firstKey = firstPod + 12, firstNode = firstKey + 5;
  const long size = long(fs::file_size(good));
  struct Case {
    const char* name;
    long pos;
    int32_t value;
    // True for damage in the header or trunk head, which opening must refuse; damage in nodes,
    // keys and pods comes out when an insert reaches it.
    bool openFails;
  } cases[] = {
      {"header size", 56, 80, true},
      {"negative key size", 44, -8, true},
      {"key size against the dictionary", 44, 12, true},
      {"table method", 52, 2, true},
      {"root outside the file", head, int32_t(size + 100), true},
      {"next add position past the end", head + 4, int32_t(size + 24), true},
      {"node colour", firstNode, 7, false},
      {"node child outside", firstNode + 4, int32_t(size + 4), false},
      {"node key at position zero", firstNode + 16, 0, false},
      {"text key longer than the key size", firstKey, 9, false},
      {"negative text key length", firstKey, -3, false},
      {"pod link outside", firstPod + 4, 1 << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_ / "bad.ndx";
    // A new copy for each case, since the inserts below may change the file.
    fs::copy_file(good, file, fs::copy_options::overwrite_existing);
    Poke(file, c.pos, c.value);
    TSL_ResetStatus(1);
    IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
    if (c.openFails) {
      EXPECT_FALSE(ki);
      EXPECT_GT(TSL_GetStatusCount(), 0);
      continue;
    }
    ASSERT_TRUE(ki) << LastStatusText();
    // Every key searched for, and one added: each either works or fails with a status.
    bool failed = false;
    for (const char* w : {"m", "a", "z", "new", "c"}) {
      char buf[9] = {};
      std::strcpy(buf, w);
      TSL_ResetStatus(1);
      if (TKEYINDEX_Insert(ki.get(), buf, 9999) != 1) {
        failed = true;
        EXPECT_GT(TSL_GetStatusCount(), 0);
      }
    }
    // Some keys may still go in, as their path need not meet the damage, but at least one of the
    // five must. The reader must still object afterwards.
    EXPECT_TRUE(failed);
    EXPECT_NE(DumpIndex(file).error, "");
  }
  // A file cut short inside its trunk head.
  const std::string cut = dir_ / "cut.ndx";
  fs::copy_file(good, cut, fs::copy_options::overwrite_existing);
  // Leaves the header whole and 10 of the head's 24 bytes, so the refusal has to come from the
  // head.
  fs::resize_file(cut, size_t(head + 10));
  EXPECT_FALSE(IndexPtr(TKEYINDEX_Open(&field, dict.get(), cut.c_str())));
}

TEST_F(KeyIndexTest, AFailedInsertLeavesTheFileAsItWas) {
  DictPtr dict = ColumnDict(TSL_TYPE_LONG, 4);
  const TKEYFIELD field{TKEYFIELD_COLUMN, 0, 1, 1};
  const std::string file = dir_ / "f.ndx";
  IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
  ASSERT_TRUE(ki);
  for (int32_t k = 0; k < 50; ++k) ASSERT_EQ(TKEYINDEX_Insert(ki.get(), &k, 100 + k), 1);
  const long size = long(fs::file_size(file));
  std::ifstream in(file, std::ios::binary);
  std::string before((std::istreambuf_iterator<char>(in)), {});
  // Another process's holding a read lock keeps the insertion out past the time-out.
  ASSERT_EQ(TSTORE_SetLockTimeout(1), 0);
  {
    Child holder({HelperPath("store_index_holder"), file});
    ASSERT_EQ(holder.Line(), "locked");
    int32_t k = 77;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TKEYINDEX_Insert(ki.get(), &k, 999), 0);
    // Shows that the insert waited for the lock instead of giving up at once, with 100 ms of slack
    // under the one-second time-out.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_TRUE(HasStatus("Could not write-lock key index."));
  }
  // The time-out is set without naming an index, so a value left at 1 would carry over to later
  // tests.
  TSTORE_SetLockTimeout(30);
  EXPECT_EQ(long(fs::file_size(file)), size);
  std::ifstream again(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
  int32_t k = 77;
  // The same key goes in once the holder is gone, so the failed attempt left no lock or half-made
  // state behind.
  EXPECT_EQ(TKEYINDEX_Insert(ki.get(), &k, 999), 1);
  EXPECT_EQ(Walk(ki.get()).size(), 51u);
}

// Opening an index that is whole leaves its file alone (a reader changes no byte and no
// time stamp); one whose head lags behind nodes a killed writer appended is mended.
TEST_F(KeyIndexTest, OpeningAWholeIndexLeavesItsFileAsItWasAndALaggingHeadIsMended) {
  DictPtr dict = ColumnDict(TSL_TYPE_LONG, 4);
  const TKEYFIELD field{TKEYFIELD_COLUMN, 0, 1, 1};
  const std::string file = dir_ / "o.ndx";
  {
    IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
    ASSERT_TRUE(ki) << LastStatusText();
    for (int32_t k = 0; k < 50; ++k) ASSERT_EQ(TKEYINDEX_Insert(ki.get(), &k, 100 + k), 1);
  }
  const auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string before = bytes();
  // An hour back, so that even a write within the clock's resolution would show as a changed time
  // stamp.
  const auto old = fs::last_write_time(file) - std::chrono::hours(1);
  fs::last_write_time(file, old);
  {
    IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
    ASSERT_TRUE(ki) << LastStatusText();
    EXPECT_EQ(Walk(ki.get()).size(), 50u);
  }
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(fs::last_write_time(file), old);

  // A node's worth appended past the head's next position, as a writer killed before it
  // wrote the head leaves it: the open moves the head's next position past it.
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << std::string(24, '\0');
  }
  const long size = long(fs::file_size(file));
  {
    IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
    ASSERT_TRUE(ki) << LastStatusText();
    // The appended bytes are reached by no link, so the walk still finds the 50 keys.
    EXPECT_EQ(Walk(ki.get()).size(), 50u);
  }
  ReaderRun run = RunReader({"keyindex", file});
  ASSERT_EQ(run.Error(), "");
  ASSERT_GE(run.lines.size(), 2u);
  // The last word of the reader's head line is the next add position, which must now be the file's
  // full size.
  EXPECT_EQ(run.lines[1].substr(run.lines[1].rfind(' ') + 1), std::to_string(size));
}

TEST_F(KeyIndexTest, ReadersShareTheLockWritersWait) {
  DictPtr dict = ColumnDict(TSL_TYPE_LONG, 4);
  const TKEYFIELD field{TKEYFIELD_COLUMN, 0, 1, 1};
  const std::string file = dir_ / "s.ndx";
  IndexPtr ki(TKEYINDEX_Open(&field, dict.get(), file.c_str()));
  ASSERT_TRUE(ki);
  int32_t k = 1;
  ASSERT_EQ(TKEYINDEX_Insert(ki.get(), &k, 10), 1);
  Child holder({HelperPath("store_index_holder"), file});
  ASSERT_EQ(holder.Line(), "locked");
  // With a time-out of 0 a lock is granted or refused at once, so the write lock below fails
  // without a wait.
  ASSERT_EQ(TSTORE_SetLockTimeout(0), 0);
  EXPECT_EQ(TKEYINDEX_Lock(ki.get(), 0), 0);  // a second reader gets in at once
  EXPECT_EQ(TKEYINDEX_Unlock(ki.get(), 0, 0), 0);
  EXPECT_EQ(TKEYINDEX_Lock(ki.get(), 1), -1);
  TSTORE_SetLockTimeout(30);
  holder.CloseInput();
  // Waiting for the holder to exit makes sure its read lock is gone before the write lock is tried
  // again.
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(TKEYINDEX_Lock(ki.get(), 1), 0);
  EXPECT_EQ(TKEYINDEX_Unlock(ki.get(), 1, 0), 0);
}

}  // namespace
