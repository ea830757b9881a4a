// Configuration database: entries of every type, ancestors, lists, deletes, sharing.
#include "tsl/cfg.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a database of its own in a directory named after the process and the test, so
// tests running at once don't meet. The handle is opened with flags 3, which creates the file and
// holds it exclusively; a test that needs a second opener must close it first.
class CfgTest : public ::testing::Test {
 protected:
  // Leftovers of an earlier run are removed first, so the open starts from a new file. If the
  // ASSERT fails, gtest skips the test body but still runs TearDown.
  void SetUp() override {
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("cfg_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "t.cfg").string();
    h_ = TSL_CfgOpen(path_.c_str(), 3);
    ASSERT_FALSE(TSL_CfgBadHandle(h_));
  }
  void TearDown() override {
    // A test that closes the handle itself sets h_ to null, and the check then keeps it from being
    // closed twice.
    if (!TSL_CfgBadHandle(h_)) TSL_CfgClose(h_);
    fs::remove_all(dir_);
  }
  // The size is passed as 0 because a LONG's length follows from its type; the write still returns
  // 4.
  long WriteLong(const char* parent, const char* name, int32_t v) {
    return TSL_CfgWrite(h_, parent, name, T_LONG, 0, &v);
  }
  // The stored size counts the ending NUL, so "hello" is written as 6 bytes.
  long WriteString(const char* parent, const char* name, const char* s) {
    return TSL_CfgWrite(h_, parent, name, T_STRING, static_cast<long>(strlen(s)) + 1, s);
  }
  // An empty name asks for the names of the parent's children. The first call, without a buffer,
  // returns the size needed and the second fills it. The names are NUL-ended and an empty one
  // closes the list: children A and BC give "A\0BC\0\0". An error, a missing parent and a parent
  // without children all come back as an empty vector.
  std::vector<std::string> Names(const char* parent, long type = T_ANY) {
    long n = TSL_CfgRead(h_, parent, "", type, 0, nullptr, nullptr, nullptr);
    std::vector<std::string> out;
    if (n <= 0) return out;
    std::vector<char> buf(static_cast<size_t>(n));
    EXPECT_EQ(TSL_CfgRead(h_, parent, "", type, n, nullptr, buf.data(), nullptr), n);
    for (const char* p = buf.data(); *p; p += strlen(p) + 1) out.emplace_back(p);
    return out;
  }
  std::string LastText() {
    TSL_STATUS s{};
    TSL_GetLastStatus(&s);
    return s.text;
  }
  fs::path dir_;
  std::string path_;
  HCFG h_ = nullptr;
};

TEST_F(CfgTest, EveryTypeRoundTrips) {
  int32_t l = -123456;
  double d = 0.1234567890123;
  unsigned char uc[5] = {0, 1, 2, 0xfe, 0xff};
  std::vector<unsigned char> blob(TSL_CFG_MAXVALUE);
  // The cast wraps at 256, so the pattern runs through every byte value, NUL included, and a copy
  // that stopped at a NUL would show.
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<unsigned char>(i * 7);
  EXPECT_EQ(TSL_CfgWrite(h_, "A", "L", T_LONG, 0, &l), 4);
  // The size of 99 is ignored in favour of the type's own 8 bytes.
  EXPECT_EQ(TSL_CfgWrite(h_, "A", "D", T_DOUBLE, 99, &d), 8);
  EXPECT_EQ(TSL_CfgWrite(h_, "A", "U", T_UCHAR, 5, uc), 5);
  EXPECT_EQ(WriteString("A", "S", "hello"), 6);
  EXPECT_EQ(TSL_CfgWrite(h_, "A", "B", T_BLOB, TSL_CFG_MAXVALUE, blob.data()), TSL_CFG_MAXVALUE);
  EXPECT_EQ(TSL_CfgWrite(h_, "A", "K", T_KEY, 0, nullptr), 0);

  int32_t lo = 0;
  double dout = 0;
  unsigned char ucout[5] = {};
  char s[16] = {};
  std::vector<unsigned char> bout(TSL_CFG_MAXVALUE);
  long type = 0;
  EXPECT_EQ(TSL_CfgRead(h_, "a", "l", T_LONG, 4, nullptr, &lo, &type), 4);
  EXPECT_EQ(lo, l);
  EXPECT_EQ(type, T_LONG);
  EXPECT_EQ(TSL_CfgRead(h_, "A", "D", T_DOUBLE, 8, nullptr, &dout, nullptr), 8);
  EXPECT_EQ(dout, d);
  EXPECT_EQ(TSL_CfgRead(h_, "A", "U", T_ANY, 5, nullptr, ucout, &type), 5);
  EXPECT_EQ(type, T_UCHAR);
  EXPECT_EQ(memcmp(ucout, uc, 5), 0);
  EXPECT_EQ(TSL_CfgRead(h_, "A", "S", T_STRING, sizeof s, nullptr, s, nullptr), 6);
  EXPECT_STREQ(s, "hello");
  EXPECT_EQ(TSL_CfgRead(h_, "A", "B", T_BLOB, TSL_CFG_MAXVALUE, nullptr, bout.data(), nullptr), TSL_CFG_MAXVALUE);
  EXPECT_EQ(bout, blob);
  // A key has no value and reads as length 0, which differs from the -3 of a missing entry.
  EXPECT_EQ(TSL_CfgRead(h_, "A", "K", T_KEY, 0, nullptr, nullptr, nullptr), 0);
  // The file holds LONG and DOUBLE little-endian whatever the host.
  EXPECT_EQ(TSL_CfgRead(h_, "A", "L", T_STRING, 8, nullptr, s, nullptr), -8);
  EXPECT_EQ(TSL_CfgRead(h_, "A", "NONE", T_LONG, 4, nullptr, &lo, nullptr), -3);
}

TEST_F(CfgTest, WriteCreatesAncestorsAndReadIsCaseBlind) {
  // One write has to make the keys A, A/B and A/B/C before X has a place; the name lists below
  // look at each level in turn.
  EXPECT_EQ(WriteLong("A/B/C", "X", 7), 4);
  EXPECT_EQ(Names(""), std::vector<std::string>{"A"});
  EXPECT_EQ(Names("A"), std::vector<std::string>{"B"});
  EXPECT_EQ(Names("a/b"), std::vector<std::string>{"C"});
  long type = 0;
  EXPECT_EQ(TSL_CfgRead(h_, "A/B", "C", T_ANY, 0, nullptr, nullptr, &type), 0);
  EXPECT_EQ(type, T_KEY);
  int32_t v = 0;
  EXPECT_EQ(TSL_CfgRead(h_, "/a/b/c", "x", T_LONG, 4, nullptr, &v, nullptr), 4);
  EXPECT_EQ(v, 7);
  // "/" and "" both name the root.
  EXPECT_EQ(WriteLong("/", "TOP", 1), 4);
  EXPECT_EQ(TSL_CfgRead(h_, "", "TOP", T_LONG, 4, nullptr, &v, nullptr), 4);
  // Blanks around the path are dropped, so this too is the root.
  EXPECT_EQ(TSL_CfgRead(h_, " / ", "top", T_LONG, 4, nullptr, &v, nullptr), 4);
}

TEST_F(CfgTest, KeyAndTypeRules) {
  EXPECT_EQ(TSL_CfgWrite(h_, "", "K", T_KEY, 0, nullptr), 0);
  // A key may have children, so a write can't turn it into a value; the refusal leaves K as it
  // was.
  EXPECT_EQ(WriteLong("", "K", 1), -1);
  EXPECT_EQ(LastText(), "Attempt to change key record to non-key!");
  EXPECT_EQ(WriteString("", "S", "x"), 2);
  // Writing T_KEY over a value reports success without changing it; the read below still finds the
  // 2 bytes of "x".
  EXPECT_EQ(TSL_CfgWrite(h_, "", "S", T_KEY, 0, nullptr), 0);  // left as it is
  char s[4] = {};
  EXPECT_EQ(TSL_CfgRead(h_, "", "S", T_STRING, 4, nullptr, s, nullptr), 2);
  // An ancestor that is a STRING stops the write and adds nothing.
  EXPECT_EQ(WriteLong("S/Z", "X", 1), -8);
  EXPECT_EQ(LastText(), "Parent:,Name:S not T_KEY!");
  EXPECT_TRUE(Names("S/Z").empty());
  EXPECT_EQ(TSL_CfgWrite(h_, "", "BAD", 5, 0, nullptr), -1);
  EXPECT_EQ(LastText(), "Invalid type (5) specified!");
  EXPECT_EQ(TSL_CfgWrite(h_, "", "", T_LONG, 0, nullptr), -1);
  EXPECT_EQ(LastText(), "NULL or Null string passed as szName!");
  // Only four bytes stand behind s, so the size has to be refused before the value is read.
  EXPECT_EQ(TSL_CfgWrite(h_, "", "BIG", T_BLOB, TSL_CFG_MAXVALUE + 1, s), -1);
  EXPECT_EQ(LastText(), "Value size must be less than 29000. Specified 29001!");
  EXPECT_EQ(TSL_CfgWrite(nullptr, "", "X", T_LONG, 0, s), -1);
  EXPECT_EQ(LastText(), "Invalid HCFG passed!");
  std::string longName(TSL_CFG_MAXNAME + 1, 'N');
  EXPECT_EQ(WriteLong("", longName.c_str(), 1), -1);
  // Only K and S remain: none of the refused writes left an entry behind.
  EXPECT_TRUE(Names("").size() == 2);
}

TEST_F(CfgTest, ReadSizesAndDefaults) {
  WriteString("", "S10", "0123456789");
  char buf[5];
  // The cut keeps room for the NUL: a buffer of 5 gets "0123", and the return is the 5 bytes
  // stored, not the full 11.
  EXPECT_EQ(TSL_CfgRead(h_, "", "S10", T_STRING, 5, nullptr, buf, nullptr), 5);
  EXPECT_STREQ(buf, "0123");
  // With size 0 and no buffer the call returns the full stored size, which callers use to
  // allocate.
  EXPECT_EQ(TSL_CfgRead(h_, "", "S10", T_STRING, 0, nullptr, nullptr, nullptr), 11);
  // A STRING stored without its NUL reads as one byte longer, NUL-ended.
  EXPECT_EQ(TSL_CfgWrite(h_, "", "RAW", T_STRING, 3, "abc"), 3);
  char raw[8];
  // Filling the buffer with 'x' proves that the NUL after "abc" comes from the read.
  memset(raw, 'x', sizeof raw);
  EXPECT_EQ(TSL_CfgRead(h_, "", "RAW", T_STRING, 8, nullptr, raw, nullptr), 4);
  EXPECT_STREQ(raw, "abc");

  int32_t def = 42, v = 0;
  // The default stands in even when the parent is missing too, and the return is the same as for a
  // stored value.
  EXPECT_EQ(TSL_CfgRead(h_, "X", "MISSING", T_LONG, 4, &def, &v, nullptr), 4);
  EXPECT_EQ(v, 42);
  char sd[4];
  // A default is cut like a stored string: three characters and the NUL fit into 4 bytes.
  EXPECT_EQ(TSL_CfgRead(h_, "X", "MISSING", T_STRING, 4, "defaults", sd, nullptr), 4);
  EXPECT_STREQ(sd, "def");
  EXPECT_EQ(TSL_CfgRead(h_, "X", "MISSING", T_LONG, 4, nullptr, &v, nullptr), -3);
}

TEST_F(CfgTest, NameListCutAndFilter) {
  WriteLong("P", "A", 1);
  WriteString("P", "BC", "x");
  // "A" takes 2 bytes with its NUL, "BC" takes 3 and the closing NUL 1, which makes 6.
  EXPECT_EQ(TSL_CfgBldNameList(h_, "P", T_ANY, 0, nullptr), 6);
  char buf[4];
  // The return of 5 is larger than the buffer of 4, so it must not be taken for the number of
  // bytes filled in.
  EXPECT_EQ(TSL_CfgBldNameList(h_, "P", T_ANY, 4, buf), 5);
  // The explicit length of 4 keeps the inner NULs in the comparison; without it the string would
  // end after "A".
  EXPECT_EQ(std::string(buf, 4), std::string("A\0B\0", 4));
  EXPECT_EQ(Names("P", T_STRING), std::vector<std::string>{"BC"});
  // A parent without matching children and a parent that doesn't exist both give 0.
  EXPECT_EQ(TSL_CfgBldNameList(h_, "P", T_DOUBLE, 0, nullptr), 0);
  EXPECT_EQ(TSL_CfgBldNameList(h_, "NOWHERE", T_ANY, 0, nullptr), 0);
}

TEST_F(CfgTest, ReplaceKeepsPlaceAndValue) {
  WriteLong("P", "A", 1);
  WriteLong("P", "B", 2);
  WriteLong("P", "C", 3);
  // The new value has another type and grows from 4 to 13 bytes, yet A must stay ahead of B and C
  // in the list.
  EXPECT_EQ(WriteString("P", "A", "now a string"), 13);
  EXPECT_EQ(Names("P"), (std::vector<std::string>{"A", "B", "C"}));
  char s[32];
  EXPECT_EQ(TSL_CfgRead(h_, "P", "A", T_STRING, sizeof s, nullptr, s, nullptr), 13);
  EXPECT_STREQ(s, "now a string");
}

TEST_F(CfgTest, DeleteKeysAndSubtrees) {
  WriteLong("K/SUB", "X", 1);
  WriteLong("K", "Y", 2);
  // Children with names of the greatest length, more than the old fixed list could hold.
  for (int i = 0; i < 60; ++i) {
    // The three digits, 100 to 159, fill the name up to exactly TSL_CFG_MAXNAME characters.
    std::string n = std::string(TSL_CFG_MAXNAME - 3, 'N') + std::to_string(100 + i);
    WriteLong("K", n.c_str(), i);
  }
  // Without the subtree flag a key that has children is left alone and the count is 0.
  EXPECT_EQ(TSL_CfgDelete(h_, "", "K", 0), 0);
  EXPECT_EQ(Names("K").size(), 62u);
  // The count covers the 62 children, X below SUB, and K itself: 64.
  EXPECT_EQ(TSL_CfgDelete(h_, "/", "K", 1), 64);
  EXPECT_TRUE(Names("").empty());
  EXPECT_TRUE(Names("K").empty());
  EXPECT_EQ(TSL_CfgDelete(h_, "", "K", 1), -3);
  WriteLong("A", "X", 1);
  EXPECT_EQ(TSL_CfgDelete(h_, "/A", "X", 0), 1);  // "/A" is the same parent as in a write
  // For a missing entry this call returns 0, where TSL_CfgDelete returns -3.
  EXPECT_EQ(TSL_CfgDeleteEntry(h_, "A", "X"), 0);
  EXPECT_EQ(TSL_CfgDeleteEntry(h_, "", "A"), 1);
}

TEST_F(CfgTest, OpenModes) {
  WriteLong("", "X", 5);
  TSL_CfgClose(h_);
  // Set to null so that TearDown doesn't close the handle again.
  h_ = nullptr;
  HCFG ro = TSL_CfgOpen(path_.c_str(), 0);
  ASSERT_FALSE(TSL_CfgBadHandle(ro));
  int32_t v = 0;
  EXPECT_EQ(TSL_CfgRead(ro, "", "X", T_LONG, 4, nullptr, &v, nullptr), 4);
  EXPECT_LT(TSL_CfgWrite(ro, "", "Y", T_LONG, 4, &v), 0);
  TSL_CfgClose(ro);

  EXPECT_TRUE(TSL_CfgBadHandle(TSL_CfgOpen("", 1)));
  EXPECT_EQ(LastText(), "No Filename Passed!");
  // A file held exclusively by another process cannot be opened, nor created over.
  HCFG ex = TSL_CfgOpen(path_.c_str(), 3);
  ASSERT_FALSE(TSL_CfgBadHandle(ex));
  pid_t pid = fork();
  if (pid == 0) {
    HCFG other = TSL_CfgOpen(path_.c_str(), 1);
    TSL_STATUS s{};
    TSL_GetLastStatus(&s);
    // The location is compared as well, so an open that fails for another reason doesn't pass.
    // _exit ends the child here; returning would run the fixture's TearDown in it and remove the
    // directory under the parent.
    _exit(TSL_CfgBadHandle(other) && s.location == 1020040 ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  TSL_CfgClose(ex);
}

// Processes creating the same new entries at once make one entry each, not two.
TEST_F(CfgTest, ConcurrentCreatorsMakeOneEntry) {
  // The exclusive handle must go before the fork, or the children could not open the file; flags 1
  // share it.
  TSL_CfgClose(h_);
  h_ = TSL_CfgOpen(path_.c_str(), 1);
  ASSERT_FALSE(TSL_CfgBadHandle(h_));
  constexpr int kProcs = 4, kEntries = 30;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      HCFG c = TSL_CfgOpen(path_.c_str(), 1);
      int bad = TSL_CfgBadHandle(c) ? 1 : 0;
      for (int i = 0; i < kEntries && !bad; ++i) {
        int32_t v = p;
        // The 30 entries spread over five keys, six in each: E7 goes to SHARED/K2. The processes
        // thus race to create the ancestors as well as the entries.
        std::string parent = "SHARED/K" + std::to_string(i % 5);
        if (TSL_CfgWrite(c, parent.c_str(), ("E" + std::to_string(i)).c_str(), T_LONG, 4, &v) != 4) bad = 2;
      }
      TSL_CfgClose(c);
      _exit(bad);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  }
  // A duplicate made at any level would raise one of these counts above 5 keys, 30 entries or the
  // single top key.
  EXPECT_EQ(Names("SHARED").size(), 5u);
  size_t total = 0;
  for (int k = 0; k < 5; ++k) total += Names(("SHARED/K" + std::to_string(k)).c_str()).size();
  EXPECT_EQ(total, static_cast<size_t>(kEntries));
  EXPECT_EQ(Names("").size(), 1u);
}

// A handle remembers where it found entries; another process's changes must still show:
// a new entry, a deleted one whose record number went to another entry, a type change.
TEST_F(CfgTest, ReadsSeeChangesByOtherProcesses) {
  TSL_CfgClose(h_);
  h_ = TSL_CfgOpen(path_.c_str(), 1);
  ASSERT_FALSE(TSL_CfgBadHandle(h_));
  for (int i = 0; i < 50; ++i) WriteLong("P", ("N" + std::to_string(i)).c_str(), i);
  int32_t v = -1;
  // This hit and the miss of Y below give the handle something to remember before the other
  // process changes both.
  EXPECT_EQ(TSL_CfgRead(h_, "P", "N7", T_LONG, 4, nullptr, &v, nullptr), 4);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(TSL_CfgRead(h_, "P", "Y", T_LONG, 4, nullptr, &v, nullptr), -3);

  // Runs the body in a child with a handle of its own and waits for it, so the changes are
  // complete before the parent reads again. Exit code 9 means the open failed and 1 that the body
  // returned false. A failed ASSERT leaves only the lambda, not the test.
  auto inChild = [&](auto body) {
    pid_t pid = fork();
    if (pid == 0) {
      HCFG c = TSL_CfgOpen(path_.c_str(), 1);
      _exit(TSL_CfgBadHandle(c) ? 9 : (body(c) ? (TSL_CfgClose(c), 0) : 1));
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  };
  inChild([](HCFG c) {
    int32_t y = 99, d = 44;
    return TSL_CfgWrite(c, "P", "Y", T_LONG, 4, &y) == 4 && TSL_CfgDelete(c, "P", "N7", 0) == 1 &&
           TSL_CfgWrite(c, "P", "D", T_LONG, 4, &d) == 4 &&  // takes the freed record number
           TSL_CfgWrite(c, "P", "N8", T_STRING, 2, "s") == 2;
  });
  EXPECT_EQ(TSL_CfgRead(h_, "P", "Y", T_LONG, 4, nullptr, &v, nullptr), 4);
  EXPECT_EQ(v, 99);
  // A lookup trusting the remembered place would find D's record here and return 44.
  EXPECT_EQ(TSL_CfgRead(h_, "P", "N7", T_LONG, 4, nullptr, &v, nullptr), -3);
  EXPECT_EQ(TSL_CfgRead(h_, "P", "D", T_LONG, 4, nullptr, &v, nullptr), 4);
  EXPECT_EQ(v, 44);
  EXPECT_EQ(TSL_CfgRead(h_, "P", "N8", T_LONG, 4, nullptr, &v, nullptr), -8);

  // Our own writes after theirs: a rewrite stays one entry, a new one is added once.
  EXPECT_EQ(WriteLong("P", "Y", 5), 4);
  EXPECT_EQ(WriteLong("P", "N7", 70), 4);
  // 49 of the first 50 entries are left, and Y, D, the rewritten N7 and P itself bring the count
  // to 53.
  inChild([](HCFG c) { return TSL_CfgDelete(c, "", "P", 1) == 53; });
  EXPECT_EQ(TSL_CfgRead(h_, "P", "Y", T_LONG, 4, nullptr, &v, nullptr), -3);
  // P is gone from the file although this handle has used it, so the write must create it again.
  EXPECT_EQ(WriteLong("P", "Y", 6), 4);
  auto names = Names("P");
  EXPECT_EQ(names, (std::vector<std::string>{"Y"}));
  EXPECT_EQ(Names(""), (std::vector<std::string>{"P"}));
}

TEST_F(CfgTest, RebuildAndCheck) {
  WriteLong("A/B", "X", 1);
  WriteString("A", "S", "s");
  // Check and rebuild take a path, not a handle, so the exclusive handle is closed first.
  TSL_CfgClose(h_);
  h_ = nullptr;
  EXPECT_EQ(TSL_CfgCheck(path_.c_str()), 0);
  std::string fresh = (dir_ / "t.new").string();
  EXPECT_EQ(TSL_CfgRebuild(path_.c_str(), fresh.c_str()), 0);
  EXPECT_LT(TSL_CfgRebuild(path_.c_str(), fresh.c_str()), 0);  // never over an existing file
  h_ = TSL_CfgOpen(fresh.c_str(), 3);
  // The rebuilt file lists the children in the same order as the source.
  EXPECT_EQ(Names("A"), (std::vector<std::string>{"B", "S"}));
  int32_t v = 0;
  EXPECT_EQ(TSL_CfgRead(h_, "A/B", "X", T_LONG, 4, nullptr, &v, nullptr), 4);
  // A file that is not a database is reported, not passed.
  std::string junk = (dir_ / "junk.cfg").string();
  FILE* f = fopen(junk.c_str(), "w");
  fputs("not a keyed file at all", f);
  fclose(f);
  EXPECT_LT(TSL_CfgCheck(junk.c_str()), 0);
}

}  // namespace
