// Edge cases of the keyed file: creation and open errors, key limits, pieces, key type
// order, splits, the free list and header values.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "raw_file.h"
#include "tsl/bytes.h"
#include "tsl/keyfile/keyfile.h"
#include "tsl/keyfile/records.h"
#include "tsl/keyfile/repair.h"

namespace {

// Drives the keyed file library through a KFCB handle on one file in a fresh temporary folder, and
// checks both the return codes and the bytes that reach the disk. Word and Size read the file
// behind the library's back, and Poke changes it, so the tests poke while the file is closed and
// let the next bopen meet the change. The offsets follow one layout: a 1,024-byte header, then
// nodes of 16,384 bytes, so node n starts at 1024 + n * 16384. In exclusive mode the tests call
// cflush or mclose before they read nodes from the file.
class KeyfileEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kf_edges_XXXXXX";
    // mkdtemp writes the folder's final name into its argument, so the template has to be a
    // writable array and not a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/t.kf";
  }
  void TearDown() override {
    // The file goes first because rmdir removes an empty folder only. A test that ends without a
    // file just makes this unlink fail, which does no harm.
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  int32_t Word(long off, int width = 4) {
    FILE* f = std::fopen(path_.c_str(), "rb");
    unsigned char b[4] = {};
    std::fseek(f, off, SEEK_SET);
    size_t got = std::fread(b, 1, size_t(width), f);
    std::fclose(f);
    EXPECT_EQ(got, size_t(width));
    // The buffer starts as zeros, so a two-byte read leaves the upper half clear. The cast below
    // then restores the sign: bytes FF FF load as 65535 and come back as -1.
    const int32_t v = tsl::LoadLE32(b);
    return width == 2 ? int32_t(int16_t(v)) : v;
  }
  void Poke(long off, int32_t v, int width = 4) {
    // Mode r+b changes bytes in place; a mode that truncates would lose the rest of the file. With
    // width 2 the low half is written, so 13245 (0x33BD) goes out as BD 33.
    FILE* f = std::fopen(path_.c_str(), "r+b");
    unsigned char b[4];
    tsl::StoreLE32(b, 0, v);
    std::fseek(f, off, SEEK_SET);
    std::fwrite(b, 1, size_t(width), f);
    std::fclose(f);
  }
  long Size() {
    struct stat st;
    // An absent file gives -1, which no real length can equal.
    return stat(path_.c_str(), &st) == 0 ? long(st.st_size) : -1;
  }
  std::string dir_, path_;
};

// The fields are index number, key type and segment list, and an index number of 0 ends the list.
// Indexes 3 and 4 share a key type and are neighbours, which lets a test run off the end of one
// into the other.
const KINDEXDEF kDefs[] = {{1, 0, nullptr}, {2, 1, nullptr}, {3, 3, nullptr},
                           {4, 3, nullptr}, {5, 2, nullptr}, {0, 0, nullptr}};

TEST_F(KeyfileEdges, CreateAndOpenErrors) {
  KFCB fcb;
  EXPECT_EQ(checkpsp(&fcb), 'C');
  EXPECT_EQ(checkpsp(nullptr), 'I');
  // The caller's handle size must match the library's exactly; one byte more is refused.
  EXPECT_EQ(cipspsize(sizeof(KFCB)), 0);
  EXPECT_EQ(cipspsize(sizeof(KFCB) + 1), -1);
  EXPECT_EQ(mclose(&fcb), KF_NOTOPEN);
  EXPECT_EQ(copen(&fcb, path_.c_str()), -1);

  ASSERT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  EXPECT_EQ(checkpsp(&fcb), 'O');
  KFCB other;
  EXPECT_EQ(copen(&other, path_.c_str()), -1) << "a second exclusive handle of the file";
  ASSERT_EQ(mclose(&fcb), 0);
  long size = Size();
  // Creating over an existing file must fail without touching it, hence the size taken before and
  // compared after.
  EXPECT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, nullptr), KF_EXISTS);
  EXPECT_EQ(Size(), size);
  // Mode 2 without index definitions is refused, and the failed open leaves the handle closed, so
  // the same handle serves the next attempt.
  EXPECT_EQ(bopen(&fcb, path_.c_str(), 'E', 2, nullptr), KF_BADKEYTYPE);
  EXPECT_EQ(checkpsp(&fcb), 'C');
  const KINDEXDEF wrongType[] = {{1, 2, nullptr}, {0, 0, nullptr}};
  EXPECT_EQ(bopen(&fcb, path_.c_str(), 'E', 2, wrongType), KF_BADKEYTYPE);
  // Mode 1 opens for reading, so the add below is refused; the later tests open with mode 2 to
  // add.
  ASSERT_EQ(bopen(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  EXPECT_EQ(cdupadd(&fcb, 1, "a", 0, nullptr, 0), KF_READONLY);
  ASSERT_EQ(mclose(&fcb), 0);

  Poke(1010, 13245, 2);
  EXPECT_EQ(bopen(&fcb, path_.c_str(), 'E', 2, kDefs), KF_DAMAGEMARK);
  EXPECT_EQ(checkpsp(&fcb), 'C');
  // The marker has to be cleared before the word at offset 4 is changed, so that the next open can
  // fail for that word alone.
  Poke(1010, 0, 2);
  Poke(4, 87);
  EXPECT_EQ(bopen(&fcb, path_.c_str(), 'E', 2, kDefs), KF_NOTKEYFILE);
  // The file must be gone before the loop, or bcreate would answer KF_EXISTS, as above, and not
  // the code under test.
  unlink(path_.c_str());

  struct Bad {
    KINDEXDEF defs[2];
    int format;
    int rc;
  };
  static const KSEGMENT kBadSegs[] = {{8, 0, 0, 0}, {KSEG_END, 0, 0, 0}};
  // Index number 16 and key type 21 are out of range. Key type 8 takes a segment list, so both a
  // null list and one with an unacceptable segment are refused. The last case has valid
  // definitions and fails on its format number 2.
  const Bad bad[] = {
      {{{16, 0, nullptr}, {0, 0, nullptr}}, 1, KF_BADINDEXNUM},
      {{{1, 21, nullptr}, {0, 0, nullptr}}, 1, KF_BADKEYTYPE},
      {{{1, 8, nullptr}, {0, 0, nullptr}}, 1, KF_BADSEGMENTS},
      {{{1, 8, kBadSegs}, {0, 0, nullptr}}, 1, KF_BADSEGMENTS},
      {{{1, 0, nullptr}, {0, 0, nullptr}}, 2, KF_BADFORMAT},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(bcreate(&fcb, path_.c_str(), 'E', b.format, b.defs), b.rc);
    EXPECT_EQ(access(path_.c_str(), F_OK), -1) << "a failed create leaves no file";
  }
}

TEST_F(KeyfileEdges, KeyAndDataLimits) {
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  // String keys are stored with their terminating zero, so the longest accepted key takes 242
  // bytes.
  std::string k241(241, 'x'), k242(242, 'x');
  EXPECT_EQ(cdupadd(&fcb, 1, k241.c_str(), 0, nullptr, 0), 0);
  EXPECT_EQ(cdupadd(&fcb, 1, k242.c_str(), 0, nullptr, 0), KF_BADARG);
  EXPECT_EQ(cdupadd(&fcb, 21, "a", 0, nullptr, 0), KF_BADARG);
  EXPECT_EQ(cdupadd(&fcb, 1, "a", 0, "x", -1), KF_BADARG);

  // Index 3 holds 4-byte keys: pieces of 240 bytes.
  std::vector<char> data(128 * 240 + 1);
  // The pattern repeats every 256 bytes while pieces are 240 long, so neighbouring pieces differ
  // and a swapped or lost piece shows in the memcmp.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  int32_t key = 9;
  // 128 pieces of 240 bytes make 30,720, the most an entry can hold; the next add would need a
  // 129th piece.
  EXPECT_EQ(cdupadd(&fcb, 3, &key, 1, data.data(), 128 * 240), 0);
  EXPECT_EQ(cdupadd(&fcb, 3, &key, 2, data.data(), 128 * 240 + 1), KF_BADARG);
  std::vector<char> back(data.size());
  // The buffer is one byte larger than the stored data, so placed can equal 30,720 only by
  // reporting the data's length and not the buffer's.
  ASSERT_EQ(cfind(&fcb, 3, &key, 1, back.data(), int32_t(back.size())), 0);
  EXPECT_EQ(fcb.placed, 128 * 240);
  EXPECT_EQ(std::memcmp(back.data(), data.data(), 128 * 240), 0);

  struct PieceCase {
    int32_t len;
    uint8_t firstPiece;
  };
  // 240 bytes fill one piece, whose byte is 0x80; 241 need a second, so the first has 0x00. Empty
  // data still takes one piece, with 0x80.
  for (const PieceCase& c : {PieceCase{240, 0x80}, PieceCase{241, 0x00}, PieceCase{0, 0x80}}) {
    key = 100 + c.len;
    ASSERT_EQ(cdupadd(&fcb, 3, &key, 0, data.data(), c.len), 0);
    ASSERT_EQ(cfind(&fcb, 3, &key, 0, back.data(), 10), 0);
    EXPECT_EQ(fcb.pieceByte, c.firstPiece) << c.len;
    EXPECT_EQ(fcb.placed, std::min(c.len, 10));
    EXPECT_EQ(fcb.totalLen, c.len > 0 ? c.len : 0);
  }
  // 1,000 bytes into a 100-byte buffer.
  key = 5000;
  ASSERT_EQ(cdupadd(&fcb, 3, &key, 0, data.data(), 1000), 0);
  ASSERT_EQ(cfind(&fcb, 3, &key, 0, back.data(), 100), 0);
  // A short buffer is no error: cfind returns 0, and a caller learns of the cut by comparing
  // placed with totalLen, here 100 against 1,000.
  EXPECT_EQ(fcb.placed, 100);
  EXPECT_EQ(fcb.totalLen, 1000);
  EXPECT_EQ(mclose(&fcb), 0);
}

TEST_F(KeyfileEdges, FindAndStepResults) {
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  int32_t v;
  EXPECT_EQ(cfind(&fcb, 3, &(v = 1), 0, nullptr, 0), -1) << "empty index";
  EXPECT_EQ(cfirst(&fcb, 3, nullptr, 0), -1);
  EXPECT_EQ(clast(&fcb, 3, nullptr, 0), -1);
  // The data repeats the key, so got tells which entry a call landed on.
  for (int32_t k : {10, 20, 30}) ASSERT_EQ(cdupadd(&fcb, 3, &k, 5, &k, 4), 0);
  // This entry of index 4 lies right after the last one of index 3, so stepping past the end meets
  // a real entry that must not be returned.
  ASSERT_EQ(cdupadd(&fcb, 4, &(v = 1), 0, nullptr, 0), 0);
  int32_t got = 0;
  // cfind returns 0 for the exact value and pointer, 1 for the same value with a greater pointer,
  // 2 for a greater value, and -1 when nothing in the index follows. Here 15 lands on 20.
  EXPECT_EQ(cfind(&fcb, 3, &(v = 15), 0, &got, 4), 2);
  EXPECT_EQ(got, 20);
  EXPECT_EQ(cfind(&fcb, 3, &(v = 20), 0, &got, 4), 1) << "same value, greater pointer";
  EXPECT_EQ(fcb.recptr, 5);
  EXPECT_EQ(cfind(&fcb, 3, &(v = 20), 5, &got, 4), 0);
  EXPECT_EQ(cfind(&fcb, 3, &(v = 31), 0, &got, 4), -1) << "past the index, into index 4";
  // The failed find still leaves a position, just past the last entry, so one step back gives 30.
  EXPECT_EQ(cprev(&fcb, 3, &got, 4), 0);
  EXPECT_EQ(got, 30);
  EXPECT_EQ(cnext(&fcb, 3, &got, 4), -1) << "index 4 has entries, but they are not index 3's";
  // A second step past the end does not move further; otherwise the single cprev below would not
  // reach 30.
  EXPECT_EQ(cnext(&fcb, 3, &got, 4), -1);
  EXPECT_EQ(cprev(&fcb, 3, &got, 4), 0);
  EXPECT_EQ(got, 30);

  // Deleting the current entry: next and previous give its neighbours.
  ASSERT_EQ(cfind(&fcb, 3, &(v = 20), 5, nullptr, 0), 0);
  // The position survives as a gap between 10 and 30: there is no current entry to read or delete,
  // yet both directions still work.
  ASSERT_EQ(cdelcur(&fcb, 3), 0);
  EXPECT_EQ(cgetcur(&fcb, 3, &got, 4), -1);
  EXPECT_EQ(cdelcur(&fcb, 3), -1);
  EXPECT_EQ(cnext(&fcb, 3, &got, 4), 0);
  EXPECT_EQ(got, 30);
  ASSERT_EQ(cdelete(&fcb, 3, &(v = 30), 5), 0);
  EXPECT_EQ(cprev(&fcb, 3, &got, 4), 0);
  EXPECT_EQ(got, 10);
  // An entry is named by value and pointer together; 10 is stored with pointer 5, so pointer 4
  // finds nothing.
  EXPECT_EQ(cdelete(&fcb, 3, &(v = 10), 4), -1) << "other record pointer";
  EXPECT_EQ(mclose(&fcb), 0);
}

// Each case adds `a` then `b` (same pointer) to an index: the order of the two, or a
// refusal of b as equal.
TEST_F(KeyfileEdges, KeyTypeOrder) {
  static const KSEGMENT segs[] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {KSEG_END, 0, 0, 0}};
  const KINDEXDEF defs[] = {{1, 0, nullptr},  {2, 1, nullptr}, {3, 2, nullptr}, {4, 3, nullptr},
                            {5, 4, nullptr},  {6, 8, segs},    {7, 10, nullptr}, {8, 7, nullptr},
                            {0, 0, nullptr}};
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, defs), 0);
  // These helpers give a value's raw bytes in memory. They return strings built with an explicit
  // length because the bytes may contain zeros.
  auto i32 = [](int32_t x) { return std::string(reinterpret_cast<char*>(&x), 4); };
  auto i16 = [](int16_t x) { return std::string(reinterpret_cast<char*>(&x), 2); };
  auto u16 = [](uint16_t x) { return std::string(reinterpret_cast<char*>(&x), 2); };
  auto dbl = [](double x) { return std::string(reinterpret_cast<char*>(&x), 8); };
  // A segmented key is a length byte followed by the segments, each with its own zero: "k" and "a"
  // give 4, k, 0, a, 0.
  auto seg = [](std::string s1, std::string s2) {
    std::string body = s1 + '\0' + s2 + '\0';
    return std::string(1, char(body.size())) + body;
  };
  struct Case {
    int index;
    std::string a, b;
    int order;  // -1 a first, 1 b first, 0 equal (b refused by cunqadd)
  };
  // Indexes 5 and 7 show signed against unsigned order: bytes FF FF come before 1 as -1 but after
  // it as 65535.
  const Case cases[] = {
      {1, std::string("ab\0", 3), std::string("abc\0", 4), -1},
      {1, std::string("ab\0", 3), std::string("Ab\0", 3), 1},
      {2, std::string("Ab\0", 3), std::string("ab\0", 3), 0},
      {3, std::string("\2ab", 3), std::string("\3ab\0", 4), -1},
      {4, i32(INT32_MIN), i32(INT32_MAX), -1},
      {4, i32(3), i32(-5), 1},
      {5, i16(-1), i16(1), -1},
      {6, seg("k", "a"), seg("k", "b"), 1},  // the second segment descends
      {6, seg("a", "z"), seg("b", "a"), -1},
      {7, u16(65535), u16(1), 1},
      {8, dbl(-0.5), dbl(0.25), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index));
    ASSERT_EQ(cunqadd(&fcb, c.index, c.a.data(), 0, nullptr, 0), 0);
    // cunqadd refuses b when the index holds an equal value. In that case b was never stored, so
    // the deletion of b below is skipped.
    ASSERT_EQ(cunqadd(&fcb, c.index, c.b.data(), 0, nullptr, 0), c.order == 0 ? -1 : 0);
    if (c.order != 0) {
      ASSERT_EQ(cfirst(&fcb, c.index, nullptr, 0), 0);
      // The stored key is copied out of the handle before the deletes, and its exact bytes are
      // compared, zeros included.
      std::string first(reinterpret_cast<char*>(fcb.curEntry), size_t(fcb.curKeyLen));
      EXPECT_EQ(first, c.order < 0 ? c.a : c.b);
      ASSERT_EQ(cdelete(&fcb, c.index, c.b.data(), 0), 0);
    }
    // Emptying the index matters because several cases share one, and a leftover key could come
    // first or block a later add.
    ASSERT_EQ(cdelete(&fcb, c.index, c.a.data(), 0), 0);
  }
  // Equal values order by pointer; a duplicate (value, pointer) is refused.
  for (int32_t p : {12, 7}) ASSERT_EQ(cdupadd(&fcb, 1, "same", p, nullptr, 0), 0);
  EXPECT_EQ(cdupadd(&fcb, 1, "same", 7, nullptr, 0), -1);
  // cunqadd looks at the value alone, so even the unused pointer 99 does not help.
  EXPECT_EQ(cunqadd(&fcb, 1, "same", 99, nullptr, 0), -1);
  ASSERT_EQ(cfirst(&fcb, 1, nullptr, 0), 0);
  EXPECT_EQ(fcb.recptr, 7);
  ASSERT_EQ(cnext(&fcb, 1, nullptr, 0), 0);
  EXPECT_EQ(fcb.recptr, 12);
  EXPECT_EQ(mclose(&fcb), 0);
}

TEST_F(KeyfileEdges, SplitsNewRootAndGrowth) {
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  ASSERT_EQ(csetfile(&fcb, 3), 0);
  EXPECT_EQ(Size(), 1024 + 3 * 16384);
  // Ascending 4-byte keys with 20 data bytes: 31-byte entries, 527 fit one leaf.
  char data[20] = {};
  int32_t k = 0;
  // 527 entries take 16,337 bytes of the leaf; one more would make 16,368, above the 16,366 that
  // the check on free space below counts with.
  for (; k < 527; ++k) ASSERT_EQ(cdupadd(&fcb, 3, &k, 0, data, 20), 0);
  EXPECT_EQ(Word(28), 1) << "the root is still a leaf";
  ASSERT_EQ(cdupadd(&fcb, 3, &k, 0, data, 20), 0);
  ++k;
  // The nodes of a file opened exclusive reach the file itself at a flush (the log has
  // them before), and so does the header that names them.
  ASSERT_EQ(cflush(&fcb), 0);
  EXPECT_EQ(Word(28), 2);
  EXPECT_EQ(Word(12), 2) << "node 2 became the root";
  EXPECT_EQ(Word(36), 3) << "nodes 1 and 2 were handed out";
  EXPECT_EQ(Word(52), 3) << "the first split needs no growth";
  // The new key goes at the end of the last leaf, so the split moves nothing: node 0 keeps its 527
  // entries, node 1 gets the new one, and node 2 holds the separator.
  EXPECT_EQ(Word(1024 + 14, 2), 527) << "the left leaf was split as full as it goes";
  EXPECT_EQ(Word(1024 + 16384 + 14, 2), 1);
  EXPECT_EQ(Word(1024 + 2 * 16384 + 14, 2), 1) << "one separator";
  ASSERT_EQ(cdupadd(&fcb, 3, &k, 0, data, 20), 0);
  ++k;
  // With two levels the insertion wants three nodes beyond the three handed out, so the count of
  // nodes present goes from 3 to 6.
  EXPECT_EQ(Word(52), 3 + 3) << "the next insertion keeps levels + 1 spare nodes";
  // A split in the middle of a leaf that has a right sibling halves it.
  for (; k < 2000; ++k) ASSERT_EQ(cdupadd(&fcb, 3, &k, 0, data, 20), 0);
  for (int32_t j = 0; j < 300; ++j) {
    // These keys run from -1000 down to -1299, below all the others, so they land at the front of
    // leaf 0, which is full and has a right sibling.
    int32_t odd = -1000 - j;
    ASSERT_EQ(cdupadd(&fcb, 3, &odd, 0, data, 20), 0);
  }
  ASSERT_EQ(cflush(&fcb), 0);
  int free0 = Word(1024 + 16, 2);
  // An even split leaves about half the leaf free, while one as full as it goes would leave almost
  // nothing; a third (5,455 bytes) separates the two clearly.
  EXPECT_GT(free0, 16366 / 3) << "leaf 0 split in halves, not full";
  ASSERT_EQ(mclose(&fcb), 0);
  EXPECT_EQ(Size(), 1024 + long(Word(52)) * 16384);
  ASSERT_EQ(bopen(&fcb, path_.c_str(), 'E', 2, kDefs), 0);
  int n = 0;
  for (int rc = cfirst(&fcb, 3, nullptr, 0); rc == 0; rc = cnext(&fcb, 3, nullptr, 0)) ++n;
  // 2,000 ascending keys and 300 negative ones, counted through a new open, so the count rests on
  // what the file holds.
  EXPECT_EQ(n, 2300);
  EXPECT_EQ(mclose(&fcb), 0);
}

// In batches the file grows without writing zero nodes; its length still matches its
// header whenever a batch ends, the nodes not yet used read as zeros, and bytes that a
// killed writer left past the nodes present do not survive as nodes.
TEST_F(KeyfileEdges, GrowthInBatchesKeepsLengthAndZeroNodes) {
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  ASSERT_EQ(mclose(&fcb), 0);
  {
    // Two nodes' worth of nonzero bytes are added behind the nodes the header counts. Growth later
    // covers this place, so anything kept would show in the zero check below.
    const std::string junk(2 * 16384, '\xAB');
    FILE* f = std::fopen(path_.c_str(), "ab");
    ASSERT_EQ(std::fwrite(junk.data(), 1, junk.size(), f), junk.size());
    std::fclose(f);
  }
  ASSERT_EQ(bopen(&fcb, path_.c_str(), 'E', 2, kDefs), 0);
  ASSERT_EQ(csetfile(&fcb, 3), 0);
  ASSERT_EQ(mbegbatch(&fcb), 0);
  char data[200] = {};
  int32_t k = 0;
  for (int cut = 0; cut < 3; ++cut) {
    for (int i = 0; i < 400; ++i, ++k) ASSERT_EQ(cdupadd(&fcb, 3, &k, 0, data, 200), 0);
    bool begun = false;
    // The cut ends one batch and begins the next, and begun must be true because the following
    // adds count on an open batch.
    ASSERT_EQ(mcutbatch(&fcb, &begun), 0);
    ASSERT_TRUE(begun);
    EXPECT_EQ(Size(), 1024 + long(Word(52)) * 16384) << "after cut " << cut;
  }
  ASSERT_EQ(mendbatch(&fcb), 0);
  ASSERT_EQ(mclose(&fcb), 0);
  const int32_t hwm = Word(36), present = Word(52);
  EXPECT_GT(present, 10);
  EXPECT_EQ(Size(), 1024 + long(present) * 16384);
  {
    FILE* f = std::fopen(path_.c_str(), "rb");
    std::vector<char> node(16384);
    // Nodes from the high water mark up to the count present were never handed out, so they must
    // read as zeros.
    for (int32_t n = hwm; n < present; ++n) {
      std::fseek(f, 1024 + long(n) * 16384, SEEK_SET);
      ASSERT_EQ(std::fread(node.data(), 1, node.size(), f), node.size());
      EXPECT_EQ(std::count(node.begin(), node.end(), 0), 16384) << "node " << n;
    }
    std::fclose(f);
  }
  ASSERT_EQ(bopen(&fcb, path_.c_str(), 'E', 2, kDefs), 0);
  int n = 0;
  for (int rc = cfirst(&fcb, 3, nullptr, 0); rc == 0; rc = cnext(&fcb, 3, nullptr, 0)) ++n;
  EXPECT_EQ(n, k);
  EXPECT_EQ(bcheck(&fcb), 0);
  EXPECT_EQ(mclose(&fcb), 0);
}

TEST_F(KeyfileEdges, FreeListBeyondHighWaterMarkStopsSplit) {
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  ASSERT_EQ(mclose(&fcb), 0);
  // The word at offset 60 heads the free list. Node 1000 lies far past the nodes handed out, yet
  // the open succeeds, since the value is looked at when a split needs a node.
  Poke(60, 1000);
  ASSERT_EQ(bopen(&fcb, path_.c_str(), 'E', 2, kDefs), 0);
  char data[200] = {};
  int rc = 0;
  // An entry takes 211 bytes, so a leaf holds 77 and the 78th add splits it; 200 keys are more
  // than enough to get there.
  for (int32_t k = 0; k < 200 && rc == 0; ++k) rc = cdupadd(&fcb, 3, &k, 0, data, 200);
  EXPECT_EQ(rc, KF_BADFREE);
  mclose(&fcb);
}

TEST_F(KeyfileEdges, HeaderValuesAndModes) {
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  ASSERT_EQ(cnextrec(&fcb), 0);
  EXPECT_EQ(fcb.recptr, 1);
  ASSERT_EQ(cnextrec(&fcb), 0);
  EXPECT_EQ(fcb.recptr, 2);
  ASSERT_EQ(csetrec(&fcb, 40), 0);
  ASSERT_EQ(csetcnt(&fcb, 7), 0);
  std::string cust(30, 'c');
  // The length alone must cause the refusal: cust holds 30 bytes, so copying 101 would read past
  // its end.
  EXPECT_EQ(csetcust(&fcb, cust.data(), 101), KF_BADARG);
  ASSERT_EQ(csetcust(&fcb, cust.data(), 30), 0);
  char buf[40] = {};
  // Unlike cfind, a short buffer is an error here, though the 10 bytes that fit are copied and
  // dataLen tells the size needed.
  EXPECT_EQ(cgetcust(&fcb, buf, 10), KF_NOROOM);
  EXPECT_EQ(fcb.placed, 10);
  EXPECT_EQ(fcb.dataLen, 30);
  EXPECT_EQ(csetfile(&fcb, 5), -1);
  ASSERT_EQ(csetfile(&fcb, 4), 0);
  ASSERT_EQ(cdupadd(&fcb, 1, "k", 0, "d", 1), 0);
  EXPECT_EQ(Word(1010, 2), 0) << "the damage marker is cleared after the write";
  EXPECT_EQ(endbcb(&fcb), -1) << "a buffer still belongs to the open file";
  ASSERT_EQ(mclose(&fcb), 0);
  EXPECT_EQ(endbcb(&fcb), 0);
  // The file is closed now, so these words show that the record number, the count and the custom
  // length reached the header.
  EXPECT_EQ(Word(44), 40);
  EXPECT_EQ(Word(68), 7);
  EXPECT_EQ(Word(72), 30);
  Poke(72, 101);  // a custom length above 100 reads as none
  ASSERT_EQ(bopen(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  EXPECT_EQ(cgetcust(&fcb, buf, 40), 0);
  EXPECT_EQ(fcb.dataLen, 0);
  ASSERT_EQ(cgetcnt(&fcb), 0);
  EXPECT_EQ(fcb.recptr, 7);
  EXPECT_EQ(mclose(&fcb), 0);
  EXPECT_EQ(cibufnum(3), 0) << "below the floor: the pool keeps its least size";
}

// The pool starts at its floor and grows with the file it serves, up to its ceiling: a
// second scan of a file that fits reads nothing from the disk, one that does not fit
// reads its nodes again.
TEST_F(KeyfileEdges, PoolGrowsWithTheFileUpToItsCeiling) {
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
  ASSERT_EQ(csetfile(&fcb, 0), 0);
  char data[200] = {};
  constexpr int32_t kKeys = 20000;  // some 300 nodes
  for (int32_t k = 0; k < kKeys; ++k) ASSERT_EQ(cdupadd(&fcb, 3, &k, 0, data, sizeof data), 0);
  ASSERT_EQ(mclose(&fcb), 0);
  ASSERT_GT(Size(), 200L * 16384);
  const auto scan = [&] {
    int n = 0;
    for (int rc = cfirst(&fcb, 3, data, sizeof data); rc == 0; rc = cnext(&fcb, 3, data, sizeof data)) ++n;
    return n;
  };
  // The ceiling from the environment when the pool is made, then as a program sets it.
  struct Case {
    const char* env;
    int set;  // -1: not set by the program
    bool fits;
  } cases[] = {{"40", -1, false}, {nullptr, -1, true}, {nullptr, 40, false}, {nullptr, 8192, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env != nullptr ? c.env : std::to_string(c.set));
    // The pool has to go before the environment changes, because the variable is read when a pool
    // is made. This works since the file was closed at the end of the previous round.
    ASSERT_EQ(endbcb(&fcb), 0);
    if (c.env != nullptr) setenv("VZK_KEYFILE_POOL_MAX", c.env, 1); else unsetenv("VZK_KEYFILE_POOL_MAX");
    ASSERT_EQ(cibufnum(KF_MINBUFFERS), 0);
    if (c.set >= 0) cibufmax(c.set);
    ASSERT_EQ(bopen(&fcb, path_.c_str(), 'E', 1, kDefs), 0);
    // The first scan fills the pool and is not measured; the second shows what stayed in it.
    EXPECT_EQ(scan(), kKeys);
    // On Linux rchar counts the bytes that read calls return, even from the system's own cache, so
    // the result does not depend on what that cache holds.
    const long long before = kftest::ProcessIo("rchar");
    EXPECT_EQ(scan(), kKeys);
    const long long again = kftest::ProcessIo("rchar") - before;
    if (c.fits)
      EXPECT_LT(again, 16384) << "the whole file is in the pool";
    else
      EXPECT_GT(again, 200LL * 16384) << "40 buffers cannot hold the file";
    ASSERT_EQ(mclose(&fcb), 0);
  }
  // The ceiling and the environment belong to the whole process, so they are put back for tests
  // that run later.
  cibufmax(8192);
  unsetenv("VZK_KEYFILE_POOL_MAX");
}

}  // namespace
