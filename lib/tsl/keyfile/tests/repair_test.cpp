// Check and rebuild of damaged keyed files: bytes of real files overwritten at chosen
// offsets, found by the verifier with their codes, repaired by the check and rebuilt from
// the leaves (the rebuilt file compared, by the independent format reader, with what the
// damaged file's leaves still held).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tsl/bytes.h"
#include "tsl/keyfile/keyfile.h"
#include "tsl/keyfile/records.h"
#include "tsl/keyfile/repair.h"
#include "raw_file.h"

namespace {

using namespace kftest;

const KINDEXDEF kDefs[] = {{1, 0, nullptr}, {2, 3, nullptr}, {0, 0, nullptr}};

std::vector<std::string> Reader(const std::string& mode, const std::string& file, int* status = nullptr) {
  std::string cmd = "python3 " VZK_SOURCE_DIR "/lib/tsl/keyfile/tests/format_reader.py " + mode + " " + file;
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<std::string> out;
  char line[4096];
  while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    out.push_back(s);
  }
  int st = p != nullptr ? pclose(p) : -1;
  if (status != nullptr) *status = st;
  return out;
}

// Offsets of the entries of a raw node.
std::vector<size_t> Entries(const std::vector<uint8_t>& node) {
  std::vector<size_t> offs;
  size_t at = 18;
  for (int i = 0; i < (node[14] | node[15] << 8); ++i) {
    offs.push_back(at);
    at += size_t(node[at]) + 1;
  }
  return offs;
}

std::string Data(int i, int len) {
  std::string d;
  for (int j = 0; j < len; ++j) d += char('a' + (i * 7 + j) % 26);
  return d;
}

class Repair : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kf_repair_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    base_ = dir_ + "/base.kf";
    // Index 1: string keys with 40 data bytes; index 2: records of three pieces; one
    // scratch entry of the engine's index 16 that a rebuild leaves behind.
    KFCB f;
    ASSERT_EQ(bcreate(&f, base_.c_str(), 'E', 1, kDefs), 0);
    csetfile(&f, 0);
    for (int i = 0; i < 3000; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "k%05d", i);
      std::string d = Data(i, 40);
      ASSERT_EQ(cdupadd(&f, 1, key, i, d.data(), int32_t(d.size())), 0);
    }
    for (int32_t r = 1; r <= 20; ++r) {
      std::string d = Data(int(r), 600);
      ASSERT_EQ(cdupadd(&f, 2, &r, r, d.data(), int32_t(d.size())), 0);
    }
    ASSERT_EQ(cdupadd(&f, 16, "SCRATCH", 1, nullptr, 0), 0);
    ASSERT_EQ(csetrec(&f, 777), 0);
    ASSERT_EQ(mclose(&f), 0);
    header_ = ReadAt(base_, 0, 352);
  }
  void TearDown() override { (void)!system(("rm -rf " + dir_).c_str()); }

 public:
  std::string Copy(const std::string& name) {
    std::string to = dir_ + "/" + name;
    std::string cmd = "cp " + base_ + " " + to;
    EXPECT_EQ(system(cmd.c_str()), 0);
    return to;
  }
  int32_t Hwm() const { return Word(header_, 36); }
  int32_t Root() const { return Word(header_, 12); }
  // A leaf of index 2 (records of three pieces) and the offset of a first piece in it.
  int32_t PieceLeaf(size_t* at) {
    for (int32_t n = 0; n < Hwm(); ++n) {
      auto node = ReadAt(base_, NodeOff(n), kNode);
      if (Half(node, 12) != 0) continue;
      auto offs = Entries(node);
      // A first piece whose second piece follows it in the same leaf.
      for (size_t i = 0; i + 1 < offs.size(); ++i)
        if (node[offs[i] + 1] == 2 && node[offs[i] + 2] == 0 && node[offs[i + 1] + 2] == 1) {
          *at = offs[i];
          return n;
        }
    }
    return -1;
  }

  std::string dir_, base_;
  std::vector<uint8_t> header_;
};

struct Verdict {
  int code;
  int32_t node;
};

Verdict Verify(const std::string& path) {
  KFCB f;
  int rc = bopen(&f, path.c_str(), 'E', 1, kDefs);
  if (rc != 0) return {rc, -2};
  int v = bcheck(&f);
  Verdict out{v == -1 ? f.checkCode : v, v == -1 ? f.checkNode : -1};
  mclose(&f);
  return out;
}

TEST_F(Repair, SoundFileChecksCleanAndIsNotCheckedTwiceIntoOneFile) {
  EXPECT_EQ(Verify(base_).code, 0);
  std::string bad = dir_ + "/bad.kf";
  EXPECT_EQ(ccheck(base_.c_str(), bad.c_str()), 0);
  int st = 0;
  EXPECT_TRUE(Reader("--tree", bad, &st).empty());
  EXPECT_EQ(st, 0);
  auto before = ReadAt(base_, 0, 352);
  EXPECT_EQ(ccheck(base_.c_str(), bad.c_str()), KF_EXISTS);
  EXPECT_EQ(ReadAt(base_, 0, 352), before);
  EXPECT_EQ(ccheck(nullptr, bad.c_str()), KF_BADARG);
  EXPECT_EQ(cbuild((dir_ + "/none.kf").c_str(), (dir_ + "/x.kf").c_str(), nullptr), KF_BUILDOPEN);
  EXPECT_EQ(cbuild(base_.c_str(), bad.c_str(), nullptr), KF_BUILDCREATE);
}

// Each damage, the verifier's code and node, the check's answer, whether the file then
// verifies, and the entries the check took out (as the format reader lists them).
struct Damage {
  const char* name;
  std::function<int32_t(Repair*, const std::string&)> apply;  // answers the node expected
  int code;
  int checkResult;
  bool soundAfterRebuild;  // a rebuild copies entries as they are, broken records too
  bool soundAfterCheck;
  size_t takenOut;
};

TEST_F(Repair, DamageIsFoundCheckedAndRebuilt) {
  const std::vector<Damage> table = {
      {"swapped entries",
       [](Repair*, const std::string& p) {
         auto node = ReadAt(p, NodeOff(0), kNode);
         auto offs = Entries(node);
         size_t a = offs[5], b = offs[6], len = size_t(node[a]) + 1;
         std::vector<uint8_t> first(node.begin() + long(a), node.begin() + long(a + len));
         std::memmove(&node[a], &node[b], len);
         std::memcpy(&node[b], first.data(), len);
         WriteAt(p, NodeOff(0), node);
         return 0;
       },
       KF_CK_ORDER, KF_BADENTRIES, true, true, 1},
      {"broken piece run",
       [](Repair* t, const std::string& p) {
         size_t at = 0;
         int32_t n = t->PieceLeaf(&at);
         // Piece 0 of a record is followed by "piece 3": piece 1 is missing.
         auto node = ReadAt(p, NodeOff(n), kNode);
         size_t next = at + node[at] + 1;
         node[next + 2] = 0x03;
         WriteAt(p, NodeOff(n), node);
         return n;
       },
       KF_CK_ORDER, KF_BADENTRIES, false, true, 3},
      {"dirty free node",
       [](Repair* t, const std::string& p) {
         int32_t h = t->Hwm();
         std::vector<uint8_t> node(kNode, 0);
         PutWord(node, 0, -1);
         PutWord(node, 4, -1);
         PutWord(node, 8, -1);
         node[12] = node[13] = 0xff;  // level -1
         node[14] = 1;                // but one entry
         node[16] = uint8_t((16366 - 10) & 0xff);
         node[17] = uint8_t((16366 - 10) >> 8);
         const uint8_t e[10] = {9, 1, 0x80, 0, 0, 0, 0, 'x', 0, 0};
         std::memcpy(&node[18], e, sizeof e);
         WriteAt(p, NodeOff(h), node);
         auto hdr = ReadAt(p, 0, 352);
         PutWord(hdr, 36, h + 1);
         PutWord(hdr, 60, h);
         WriteAt(p, 0, hdr);
         return h;
       },
       KF_CK_FREENODE, 0, true, false, 0},
      {"smashed index node",
       [](Repair* t, const std::string& p) {
         WriteAt(p, NodeOff(t->Root()), std::vector<uint8_t>(kNode, 0x5a));
         return t->Root();
       },
       KF_CK_ROOT, KF_BADENTRIES, true, false, 0},
      {"truncated file",
       [](Repair* t, const std::string& p) {
         EXPECT_EQ(truncate(p.c_str(), NodeOff(t->Hwm() - 2)), 0);
         return -3;  // whichever leaf comes first beyond the end
       },
       KF_CK_READ, KF_SHORTREAD, true, false, 0},
  };
  const auto all = Reader("--tree", base_);
  ASSERT_GT(all.size(), 3000u);
  for (const Damage& d : table) {
    SCOPED_TRACE(d.name);
    std::string damaged = Copy("damaged.kf");
    int32_t node = d.apply(this, damaged);
    Verdict v = Verify(damaged);
    EXPECT_EQ(v.code, d.code);
    if (node >= -1) {
      EXPECT_EQ(v.node, node);
    } else {
      EXPECT_GE(v.node, Hwm() - 2);
    }

    // The rebuild holds every entry that a leaf of the damaged file still held.
    std::string rebuilt = dir_ + "/rebuilt.kf";
    EXPECT_EQ(cbuild(damaged.c_str(), rebuilt.c_str(), nullptr), 0);
    auto survived = Reader("--leaves", damaged);
    int st = 0;
    auto got = Reader("--tree", rebuilt, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(got, survived);
    EXPECT_LE(got.size(), all.size());
    if (d.soundAfterRebuild) {
      EXPECT_EQ(Verify(rebuilt).code, 0);
    } else {
      EXPECT_EQ(Verify(rebuilt).code, d.code);
    }
    {
      KFCB f;
      ASSERT_EQ(bopen(&f, rebuilt.c_str(), 'E', 2, kDefs), 0);
      EXPECT_EQ(cnextrec(&f), 0);
      EXPECT_EQ(f.recptr, 777) << "new records must not reuse numbers of records that exist";
      EXPECT_EQ(cfind(&f, 16, "SCRATCH", 1, nullptr, 0), KF_NOTFOUND);
      mclose(&f);
    }

    // The check repairs what it can; what it takes out is in the bad-entry file.
    std::string bad = dir_ + "/bad.kf";
    EXPECT_EQ(ccheck(damaged.c_str(), bad.c_str()), d.checkResult);
    if (d.soundAfterCheck) {
      EXPECT_EQ(Verify(damaged).code, 0);
    }
    auto taken = Reader("--tree", bad);
    EXPECT_EQ(taken.size(), d.takenOut);
    if (d.soundAfterCheck) {
      // Nothing is lost: what the check left and what it took out are the entries.
      std::vector<std::string> left;
      for (auto& line : Reader("--tree", damaged))
        if (line.rfind("16 ", 0) != 0) left.push_back(line);  // the scratch entry stays
      EXPECT_EQ(left.size() + taken.size(), survived.size());
    }
    unlink(damaged.c_str());
    unlink(rebuilt.c_str());
    unlink(bad.c_str());
  }
}

// One field of a node or of the header set to a value that no sound file holds.
TEST_F(Repair, VerifierCodes) {
  struct Poke {
    const char* what;
    long offset;  // of the file
    std::vector<uint8_t> bytes;
    int code;
    int32_t node;
  };
  const int32_t root = Root();
  auto le = [](int32_t v, int n) {
    std::vector<uint8_t> b(4);
    tsl::StoreLE32(b.data(), 0, v);
    b.resize(size_t(n));
    return b;
  };
  const int32_t leaf1Left = Word(ReadAt(base_, NodeOff(1), 12), 8);
  const std::vector<Poke> pokes = {
      {"free bytes above the entry area", NodeOff(0) + 16, le(16367, 2), KF_CK_FREEBYTES, 0},
      {"a byte after the entries", NodeOff(0) + kNode - 1, {1}, KF_CK_ENTRIES, 0},
      {"right sibling equal to the left", NodeOff(1) + 4, le(leaf1Left, 4), KF_CK_SIBLINGS, 1},
      {"right sibling below -1", NodeOff(0) + 4, le(-7, 4), KF_CK_RIGHT, 0},
      {"left sibling below -1", NodeOff(1) + 8, le(-5, 4), KF_CK_LEFT, 1},
      {"leftmost child beyond the high-water mark", NodeOff(root), le(Hwm() + 5, 4), KF_CK_CHILD, root},
      {"child one level too high", NodeOff(0) + 12, le(1, 2), KF_CK_LEVEL, 0},
      {"entry of index 25", NodeOff(0) + 18 + 1, {25}, KF_CK_ENTRY, 0},
      {"twenty-five levels", 28, le(25, 4), KF_CK_HEADER, -1},
      {"free list head below -1", 60, le(-5, 4), KF_CK_HEADER, -1},
  };
  for (const Poke& p : pokes) {
    SCOPED_TRACE(p.what);
    std::string damaged = Copy("poked.kf");
    WriteAt(damaged, p.offset, p.bytes);
    Verdict v = Verify(damaged);
    EXPECT_EQ(v.code, p.code);
    EXPECT_EQ(v.node, p.node);
    unlink(damaged.c_str());
  }
}

TEST_F(Repair, CheckMovesAnEntryWithALowerKey) {
  std::string p = Copy("c.kf");
  {
    auto node = ReadAt(p, NodeOff(0), kNode);
    auto offs = Entries(node);
    // Entry 3 gets a key value below entry 2's: k00001 between k00002 and k00004.
    node[offs[3] + 7 + 5] = '1';
    WriteAt(p, NodeOff(0), node);
  }
  std::string bad = dir_ + "/bad.kf";
  EXPECT_EQ(ccheck(p.c_str(), bad.c_str()), KF_BADENTRIES);
  auto taken = Reader("--tree", bad);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].substr(0, 17), "1 6b303030303100 ") << taken[0];
  EXPECT_EQ(Verify(p).code, 0);
  KFCB f;
  ASSERT_EQ(bopen(&f, p.c_str(), 'E', 1, kDefs), 0);
  char buf[64];
  EXPECT_NE(cfind(&f, 1, "k00003", 3, buf, sizeof buf), 0) << "k00003 went out";
  EXPECT_EQ(cfind(&f, 1, "k00004", 4, buf, sizeof buf), 0);
  int32_t r = 5;
  EXPECT_EQ(cfind(&f, 2, &r, r, nullptr, 0), 0);
  mclose(&f);
}

// A writer killed between the two halves of a split leaves the new right half on disk
// beside the old, still whole, left node: when the header counted the new node the rebuild
// adds the entries found twice once; when it did not, the split never committed and the
// rebuild gives the file as it was before it.
TEST_F(Repair, EntriesInBothHalvesOfAnUnfinishedSplitAreAddedOnce) {
  std::string after = Copy("after.kf");
  KFCB f;
  ASSERT_EQ(bopen(&f, after.c_str(), 'E', 2, kDefs), 0);
  std::vector<uint8_t> before;
  int32_t hwm0 = 0;
  for (int i = 3000; i < 4000; ++i) {
    struct stat st;
    ASSERT_EQ(stat(after.c_str(), &st), 0);
    before = ReadAt(after, 0, size_t(st.st_size));
    hwm0 = Word(before, 36);
    std::string d = Data(i, 40);
    ASSERT_EQ(cdupadd(&f, 1, ("k" + std::to_string(i * 10)).c_str(), i, d.data(), int32_t(d.size())), 0);
    if (Word(ReadAt(after, 0, 352), 36) > hwm0) break;
  }
  ASSERT_EQ(mclose(&f), 0);
  ASSERT_GT(Word(ReadAt(after, 0, 352), 36), hwm0) << "no split happened";
  ASSERT_LE(hwm0 + 1, Word(before, 52));
  const auto split = ReadAt(after, NodeOff(hwm0), kNode);
  auto write = [&](const std::string& path, bool counted) {
    std::vector<uint8_t> bytes = before;
    bytes.resize(std::max(bytes.size(), size_t(NodeOff(hwm0 + 1))));
    std::memcpy(&bytes[size_t(NodeOff(hwm0))], split.data(), kNode);
    if (counted) PutWord(bytes, 36, hwm0 + 1);
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
  };
  auto tree = [&](const std::string& path) {
    std::vector<std::string> out;
    for (auto& line : Reader("--tree", path))
      if (line.rfind("16 ", 0) != 0) out.push_back(line);
    return out;
  };
  const std::string half = dir_ + "/half.kf", uncounted = dir_ + "/uncounted.kf";
  write(half, true);
  write(uncounted, false);
  std::string rebuilt = dir_ + "/rebuilt.kf";
  ASSERT_EQ(cbuild(half.c_str(), rebuilt.c_str(), nullptr), 0);
  int st = 0;
  auto got = Reader("--tree", rebuilt, &st);
  EXPECT_EQ(st, 0) << "entries twice in the rebuilt file";
  EXPECT_EQ(got, tree(after));
  // The header of the file before: the new right half belongs to no committed state.
  const std::string old = dir_ + "/before.kf";
  write(old, false);
  ASSERT_EQ(truncate(old.c_str(), NodeOff(hwm0)), 0);
  const std::string rebuiltOld = dir_ + "/rebuilt_old.kf";
  ASSERT_EQ(cbuild(uncounted.c_str(), rebuiltOld.c_str(), nullptr), 0);
  EXPECT_EQ(Reader("--tree", rebuiltOld), tree(old));
}

// A writer killed in a write phase whose new nodes reached the disk but whose header did
// not: the verifier reports the nodes past the header's count, the check moves their
// entries aside and cuts the file back, and a rebuild gives the committed state only.
TEST_F(Repair, NodesOfAPhaseThatNeverCommittedAreReportedAndNotRebuilt) {
  const int32_t committed = Word(header_, 52);
  std::string later = Copy("later.kf");
  {
    KFCB f;
    ASSERT_EQ(bopen(&f, later.c_str(), 'E', 2, kDefs), 0);
    csetfile(&f, 0);
    for (int i = 0; i < 3000; ++i) {
      std::string d = Data(i, 40);
      ASSERT_EQ(cdupadd(&f, 1, ("n" + std::to_string(100000 + i)).c_str(), i, d.data(), int32_t(d.size())), 0);
    }
    ASSERT_EQ(mclose(&f), 0);
  }
  struct stat st;
  ASSERT_EQ(stat(later.c_str(), &st), 0);
  ASSERT_GT(st.st_size, NodeOff(committed + 2));
  // The committed file, and behind it what the phase wrote past its nodes.
  const std::string killed = dir_ + "/killed.kf";
  {
    std::vector<uint8_t> bytes = ReadAt(base_, 0, size_t(NodeOff(committed)));
    const auto tail = ReadAt(later, NodeOff(committed), size_t(st.st_size - NodeOff(committed)));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    int fd = open(killed.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
  }
  const std::string checked = dir_ + "/checked.kf";
  ASSERT_EQ(system(("cp " + killed + " " + checked).c_str()), 0);
  const Verdict v = Verify(killed);
  EXPECT_EQ(v.code, KF_CK_HEADER);
  EXPECT_GE(v.node, committed);

  std::vector<std::string> want;
  for (auto& line : Reader("--tree", base_))
    if (line.rfind("16 ", 0) != 0) want.push_back(line);
  const std::string rebuilt = dir_ + "/rebuilt.kf";
  ASSERT_EQ(cbuild(killed.c_str(), rebuilt.c_str(), nullptr), 0);
  EXPECT_EQ(Reader("--tree", rebuilt), want);

  const std::string bad = dir_ + "/bad.kf";
  EXPECT_EQ(ccheck(checked.c_str(), bad.c_str()), KF_BADENTRIES);
  ASSERT_EQ(stat(checked.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, NodeOff(committed));
  EXPECT_EQ(Verify(checked).code, 0);
  long aside = 0;
  // Keys "n1..." in the reader's hex.
  for (auto& line : Reader("--tree", bad)) aside += line.find(" 6e3130") != std::string::npos ? 1 : 0;
  EXPECT_GT(aside, 1000);
}

TEST_F(Repair, ProgressCallbackStops) {
  KFCB f;
  ASSERT_EQ(bopen(&f, base_.c_str(), 'E', 1, kDefs), 0);
  static int calls;
  calls = 0;
  EXPECT_EQ(_bcheck(&f, [](KFCB* fcb, int32_t n) {
              ++calls;
              if (n == 3) fcb->stopFlag = 77;
            }),
            77);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(_bcheck(&f, [](KFCB*, int32_t) { ++calls; }), 0);
  EXPECT_GT(calls, 10);
  mclose(&f);
}

// Records copied one by one into a new record file: their keys come along, an image that
// its descriptor list does not describe is left behind, and numbers are kept.
TEST(RecordRebuild, CopiesRecordsWithTheirKeysAndNumbers) {
  char tmpl[] = "/tmp/kf_dbuild_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, oldPath = dir + "/old.kf", newPath = dir + "/new.kf";
  static constexpr KINDEXDEF defs[] = {{1, 0, nullptr}, {2, 3, nullptr}, {0, 0, nullptr}};
  char name[16] = {};
  int32_t num = 0;
  char note[40] = {};
  fielddesc dl[] = {{'S', 0, 'D', 16, 1, name},
                    {'L', 3, 'U', 4, 2, &num},
                    {'S', 'N', 'N', 40, 0, note},
                    {'E', 0, 0, 0, 0, nullptr}};
  uint8_t buf[1024];
  KFCB o;
  ASSERT_EQ(dbcreate(&o, oldPath.c_str(), buf, sizeof buf, 'E', 1, defs), 0);
  for (int i = 1; i <= 50; ++i) {
    std::snprintf(name, sizeof name, "n%03d", i % 7);
    num = i * 10;
    std::snprintf(note, sizeof note, "note %d", i);
    ASSERT_EQ(dadd(&o, dl), 0);
  }
  num = 250;  // record 25 goes: its number must not come back in the new file
  ASSERT_EQ(cidfind(&o, 2, &num, 3, 1), 0);
  ASSERT_EQ(ddelete(&o, dl), 0);
  // Record 30's image names a field the list does not have.
  uint8_t img[64] = {0, 0, 0, 0, 0, 9, 0, 0, 0, 0xff, 0xff};
  ASSERT_EQ(cchange(&o, KF_RECINDEX, "\0", 30, img, 11), 0);
  ASSERT_EQ(mclose(&o), 0);

  ASSERT_EQ(mdbopen(&o, oldPath.c_str(), buf, sizeof buf, 'E', 1, defs), 0);
  KFCB n;
  uint8_t nbuf[1024];
  ASSERT_EQ(dbcreate(&n, newPath.c_str(), nbuf, sizeof nbuf, 'E', 1, defs), 0);
  EXPECT_EQ(dbuild(&o, &n, buf, sizeof buf, nullptr, nullptr), KF_BADARG);
  EXPECT_EQ(dbuild(&o, &n, buf, sizeof buf, nullptr, [](KFCB*, uint8_t, int32_t) -> const fielddesc* {
              return nullptr;
            }),
            KF_NODLIST);
  EXPECT_EQ(dbuild(&o, &n, buf, 8, dl, nullptr), KF_NOROOM);
  static fielddesc* list;
  list = dl;
  static int asked;
  asked = 0;
  EXPECT_EQ(dbuild(&o, &n, buf, sizeof buf, nullptr, [](KFCB*, uint8_t id, int32_t) -> const fielddesc* {
              ++asked;
              return id == 0 ? list : nullptr;
            }),
            48);
  EXPECT_EQ(asked, 49);
  EXPECT_EQ(dgetcnt(&n), 0);
  EXPECT_EQ(n.recptr, 48);
  for (int i = 1; i <= 50; ++i) {
    num = i * 10;
    int rc = cidfind(&n, 2, &num, 3, 1);
    if (i == 25 || i == 30) {
      EXPECT_NE(rc, 0) << i;
      continue;
    }
    ASSERT_EQ(rc, 0) << i;
    ASSERT_EQ(cidread(&n, dl), 0);
    EXPECT_EQ(n.curRec, i);
    EXPECT_EQ(std::string(note), "note " + std::to_string(i));
  }
  std::snprintf(name, sizeof name, "n%03d", 3);
  EXPECT_EQ(cidfind(&n, 1, name, 0, 1), 0) << "the string index came along";
  EXPECT_EQ(cnextrec(&n), 0);
  EXPECT_EQ(n.recptr, 51);
  EXPECT_EQ(bcheck(&n), 0);
  mclose(&n);
  mclose(&o);
  (void)!system(("rm -rf " + dir).c_str());
}

}  // namespace
