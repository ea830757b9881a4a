// Configuration text format: load, unload round trips, hex blocks, dump and tree.
#include "tsl/cfgtext.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::stringstream ss;
  ss << std::ifstream(p, std::ios::binary).rdbuf();
  return ss.str();
}

class CfgTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("cfgtext_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    h_ = Open("a.cfg");
  }
  void TearDown() override {
    TSL_CfgClose(h_);
    fs::remove_all(dir_);
  }
  HCFG Open(const char* name) {
    HCFG h = TSL_CfgOpen((dir_ / name).c_str(), 3);
    EXPECT_FALSE(TSL_CfgBadHandle(h));
    return h;
  }
  int Load(HCFG h, const std::string& text) {
    fs::path p = dir_ / "load.txt";
    std::ofstream(p, std::ios::binary) << text;
    return TSL_CfgLoadNoPrintfs(h, p.c_str());
  }
  std::string Unload(HCFG h, long blobMode = 1, const char* key = nullptr) {
    fs::path p = dir_ / "unload.txt";
    EXPECT_EQ(TSL_CfgUnloadEx(h, p.c_str(), 0, blobMode, 1, key), 0);
    return Slurp(p);
  }
  long ReadLong(HCFG h, const char* parent, const char* name) {
    int32_t v = -999;
    return TSL_CfgRead(h, parent, name, T_LONG, 4, nullptr, &v, nullptr) == 4 ? v : -999;
  }
  std::string ReadString(HCFG h, const char* parent, const char* name, long* size = nullptr) {
    char buf[30000] = {};
    long rc = TSL_CfgRead(h, parent, name, T_STRING, sizeof buf, nullptr, buf, nullptr);
    if (size) *size = rc;
    return rc < 0 ? "<missing>" : buf;
  }
  fs::path dir_;
  HCFG h_ = nullptr;
};

TEST_F(CfgTextTest, WholeUnloadOfKeysAndLong) {
  int32_t one = 1;
  TSL_CfgWrite(h_, "LOGFILE/DEFAULT", "LOGGING", T_LONG, 4, &one);
  std::string text = Unload(h_);
  EXPECT_EQ(text, ",LOGFILE,KEY,\nLOGFILE,DEFAULT,KEY,\nLOGFILE/DEFAULT,LOGGING,LONG,1\n");
  HCFG b = Open("b.cfg");
  EXPECT_EQ(Load(b, text), 0);
  EXPECT_EQ(Unload(b), text);
  TSL_CfgClose(b);
}

// A parent path with empty parts ("//B", "A//C/", "D/") puts its entries in the keys the
// load makes for it, and the unload of that loads back to the same text; #delete takes such
// a path the same way.
TEST_F(CfgTextTest, EmptyPartsOfAParentPathAreLeftOut) {
  ASSERT_EQ(Load(h_, "QOR_INFO,Q,LONG,1\n//B,X,LONG,7\nA//C/,Y,LONG,8\nD/,Z,LONG,9\n/,R,LONG,3\n"
                     "A/C\n\t\tE/,W,LONG,4\n"),
            0);
  EXPECT_EQ(ReadLong(h_, "B", "X"), 7);
  EXPECT_EQ(ReadLong(h_, "A/C", "Y"), 8);
  EXPECT_EQ(ReadLong(h_, "D", "Z"), 9);
  EXPECT_EQ(ReadLong(h_, "", "R"), 3);
  EXPECT_EQ(ReadLong(h_, "A/C/E", "W"), 4);
  const std::string text = Unload(h_);
  EXPECT_EQ(text,
            ",QOR_INFO,KEY,\n,B,KEY,\n,A,KEY,\n,D,KEY,\n,R,LONG,3\nA,C,KEY,\nA/C,Y,LONG,8\nA/C,E,KEY,\n"
            "A/C/E,W,LONG,4\nB,X,LONG,7\nD,Z,LONG,9\nQOR_INFO,Q,LONG,1\n");
  HCFG b = Open("b.cfg");
  EXPECT_EQ(Load(b, text), 0);
  EXPECT_EQ(Unload(b), text);
  EXPECT_EQ(Load(b, "#delete A//C/ Y\n#delete //B/\n"), 0);
  EXPECT_EQ(ReadLong(b, "A/C", "Y"), -999);
  EXPECT_EQ(ReadLong(b, "B", "X"), -999);
  EXPECT_EQ(ReadLong(b, "D", "Z"), 9);
  TSL_CfgClose(b);
}

// A NUL byte ends its line: the part after it names no key and no value, and what loaded
// unloads to text that loads back the same.
TEST_F(CfgTextTest, ALineEndsAtANulByte) {
  using namespace std::string_literals;
  ASSERT_EQ(Load(h_, "A,X,LONG,1\n\t\0\xff\0Sub,Y,LONG,2\nA,Z,STRING,ab\0cd\nA,W,LONG,3\n"s), 0);
  EXPECT_EQ(ReadLong(h_, "A", "X"), 1);
  EXPECT_EQ(ReadLong(h_, "A", "W"), 3);
  EXPECT_EQ(ReadString(h_, "A", "Z"), "ab");
  const std::string text = Unload(h_);
  EXPECT_EQ(text, ",A,KEY,\nA,X,LONG,1\nA,Z,STRING,ab\nA,W,LONG,3\n");
  HCFG b = Open("b.cfg");
  ASSERT_EQ(Load(b, text), 0);
  EXPECT_EQ(Unload(b), text);
  TSL_CfgClose(b);
}

TEST_F(CfgTextTest, TabsCommentsContinuationsAndValues) {
  const char* text =
      "; a comment\n"
      "\n"
      "A/B,X,LONG,1\n"
      "\t\t,Y,LONG,2\n"
      "   ; indented comment keeps the parent\n"
      "\tC,Z,T_LONG,3\n"
      "\t,W,long,4\n"
      ",TOP,STRING,with, comma and blank\n"
      ",EMPTY,STRING,\n"
      ",JOINED,STRING,first \\\n"
      "second\n"
      ",U,UCHAR,3,0A 0B\n"
      ",D,DOUBLE,0.1234567\n"
      ",BAD,FROB,1\n";
  ASSERT_EQ(Load(h_, text), 0);
  EXPECT_EQ(ReadLong(h_, "A/B", "X"), 1);
  EXPECT_EQ(ReadLong(h_, "A/B", "Y"), 2);
  EXPECT_EQ(ReadLong(h_, "A/C", "Z"), 3);
  EXPECT_EQ(ReadLong(h_, "A", "W"), 4);
  EXPECT_EQ(ReadString(h_, "", "TOP"), "with, comma and blank");
  long size = 0;
  EXPECT_EQ(ReadString(h_, "", "EMPTY", &size), "");
  EXPECT_EQ(size, 1);
  EXPECT_EQ(ReadString(h_, "", "JOINED"), "first second");
  unsigned char u[3] = {9, 9, 9};
  EXPECT_EQ(TSL_CfgRead(h_, "", "U", T_UCHAR, 3, nullptr, u, nullptr), 3);
  EXPECT_EQ(u[0], 0x0A);
  EXPECT_EQ(u[1], 0x0B);
  EXPECT_EQ(u[2], 0x00);
  double d = 0;
  EXPECT_EQ(TSL_CfgRead(h_, "", "D", T_DOUBLE, 8, nullptr, &d, nullptr), 8);
  EXPECT_EQ(d, 0.1234567);
  EXPECT_EQ(TSL_CfgRead(h_, "", "BAD", T_ANY, 0, nullptr, nullptr, nullptr), -3);
}

TEST_F(CfgTextTest, IndentationErrorStopsTheLoad) {
  EXPECT_EQ(Load(h_, "A,X,LONG,1\n\t\t,Y,LONG,2\n,Z,LONG,3\n"), -1);
  EXPECT_EQ(ReadLong(h_, "A", "X"), 1);
  EXPECT_EQ(ReadLong(h_, "", "Z"), -999);
}

TEST_F(CfgTextTest, IncludeAndDelete) {
  std::ofstream(dir_ / "inc.txt") << "INC/K,V,LONG,5\nINC/K/SUB,V,LONG,6\nGONE,V,LONG,1\n";
  std::string text = "#include " + (dir_ / "inc.txt").string() + "\n#delete INC/K\n#delete GONE V\n#delete NOT THERE\n";
  EXPECT_EQ(Load(h_, text), 0);
  EXPECT_EQ(TSL_CfgRead(h_, "INC", "K", T_ANY, 0, nullptr, nullptr, nullptr), -3);
  EXPECT_EQ(TSL_CfgRead(h_, "GONE", "V", T_ANY, 0, nullptr, nullptr, nullptr), -3);
  EXPECT_EQ(Load(h_, "#include " + (dir_ / "none.txt").string() + "\n"), -1);
  // A file that includes itself ends with an error, not a crash.
  std::ofstream(dir_ / "self.txt") << "#include self.txt\n";
  EXPECT_EQ(Load(h_, "#include self.txt\n"), -1);
}

TEST_F(CfgTextTest, NumbersFreedByADeleteGoToTheEntryBeforeItsNewAncestors) {
  // Siblings unload in record-number order; a write adds its entry first and then the
  // ancestors it had to make, nearest first, each taking the lowest free number.
  ASSERT_EQ(Load(h_, ",A,KEY,\n,B,KEY,\n,C,KEY,\n,D,KEY,\n"), 0);
  ASSERT_EQ(Load(h_, "#delete B\n#delete D\n"), 0);
  ASSERT_EQ(Load(h_, "N/M,E,LONG,1\n"), 0);
  EXPECT_EQ(Unload(h_), ",A,KEY,\n,C,KEY,\n,N,KEY,\nN,M,KEY,\nN/M,E,LONG,1\n");
  // Three levels made by one write: the entry takes 1, its parent 2, its grandparent 4
  // and the new top key 6, after the top keys H (3) and N (5).
  ASSERT_EQ(Load(h_, "#delete A\n#delete C\n,G,KEY,\n,H,KEY,\n"), 0);
  ASSERT_EQ(Load(h_, "#delete N/M/E\n#delete N/M\n#delete G\nX/Y/Z,V,LONG,2\n"), 0);
  EXPECT_EQ(Unload(h_), ",H,KEY,\n,N,KEY,\n,X,KEY,\nX,Y,KEY,\nX/Y,Z,KEY,\nX/Y/Z,V,LONG,2\n");
}

TEST_F(CfgTextTest, BlobsInlineAndInSideFiles) {
  unsigned char nine[9] = {0, 10, 0x7f, 0x80, 0xff, 1, 2, 3, 4};
  TSL_CfgWrite(h_, "B", "NINE", T_BLOB, 9, nine);
  std::string text = Unload(h_, 1);
  EXPECT_EQ(text,
            ",B,KEY,\nB,NINE,BLOB,-BLOBDATA FORMAT=HEX SIZE=9\nBLOBDATA\nBEGIN\n"
            "\t0X00,  0X0A,  0X7F,  0X80,  0XFF,  0X01,  0X02,  0X03,  \n\t0X04\nEND\n");
  HCFG b = Open("b.cfg");
  EXPECT_EQ(Load(b, text), 0);
  unsigned char back[16] = {};
  EXPECT_EQ(TSL_CfgRead(b, "B", "NINE", T_BLOB, sizeof back, nullptr, back, nullptr), 9);
  EXPECT_EQ(memcmp(back, nine, 9), 0);
  TSL_CfgClose(b);
  // Side files of a subtree unload sit beside the unload file, under unused numbers.
  std::ofstream(dir_ / "BLB00001.BIN") << "taken";
  std::string sub = Unload(h_, 0, "B");
  EXPECT_EQ(sub, "B,NINE,BLOB," + (dir_ / "BLB00002.BIN").string() + "\n");
  EXPECT_EQ(Slurp(dir_ / "BLB00001.BIN"), "taken");
  EXPECT_EQ(Slurp(dir_ / "BLB00002.BIN"), std::string(reinterpret_cast<char*>(nine), 9));
  HCFG c = Open("c.cfg");
  EXPECT_EQ(Load(c, sub), 0);
  EXPECT_EQ(TSL_CfgRead(c, "B", "NINE", T_BLOB, sizeof back, nullptr, back, nullptr), 9);
  TSL_CfgClose(c);
  // Broken blocks are refused.
  EXPECT_EQ(Load(h_, ",X,BLOB,-BLOBDATA FORMAT=HEX SIZE=2\nBLOBDATA\nBEGIN\n\t0X01,  0X02,  0X03\nEND\n"), -1);
  EXPECT_EQ(Load(h_, ",X,BLOB,-BLOBDATA FORMAT=HEX SIZE=1\nBEGIN\n"), -1);
  EXPECT_EQ(Load(h_, ",X,BLOB,-BLOBDATA SIZE=1\n"), -1);
}

TEST_F(CfgTextTest, SubtreeUnloadLeavesSiblingsAndKeysOut) {
  int32_t v = 1;
  TSL_CfgWrite(h_, "A/K", "X", T_LONG, 4, &v);
  TSL_CfgWrite(h_, "A", "Y", T_LONG, 4, &v);
  TSL_CfgWrite(h_, "AB", "Z", T_LONG, 4, &v);
  TSL_CfgWrite(h_, "A", "EMPTYKEY", T_KEY, 0, nullptr);
  std::string text = Unload(h_, 1, " /a/ ");
  // An empty key is kept, since the load could not make it again as an ancestor.
  EXPECT_EQ(text, "A,Y,LONG,1\nA,EMPTYKEY,KEY,\nA/K,X,LONG,1\n");
  EXPECT_EQ(TSL_CfgUnloadEx(h_, (dir_ / "u.txt").c_str(), 0, 1, 1, ""), -1);
  EXPECT_EQ(TSL_CfgUnloadEx(h_, (dir_ / "u.txt").c_str(), 0, 1, 1, " / "), -1);
  EXPECT_EQ(TSL_CfgUnloadEx(h_, (dir_ / "u.txt").c_str(), 0, 7, 1, nullptr), -1);
}

// Every entry the unload writes loads back the same; what it cannot write it refuses.
TEST_F(CfgTextTest, RoundTripIsByteForByteAndRefusesWhatCannotBeWritten) {
  double doubles[] = {0.1, 1.0 / 3.0, -2.5e-300, 1e300, 123456789.123456789};
  for (size_t i = 0; i < std::size(doubles); ++i)
    TSL_CfgWrite(h_, "D", ("V" + std::to_string(i)).c_str(), T_DOUBLE, 8, &doubles[i]);
  std::vector<unsigned char> uc(2000);
  for (size_t i = 0; i < uc.size(); ++i) uc[i] = static_cast<unsigned char>(i);
  TSL_CfgWrite(h_, "U", "LONGUCHAR", T_UCHAR, static_cast<long>(uc.size()), uc.data());
  const char* s = "text with, commas; and \"quotes\" and trailing blanks  ";
  TSL_CfgWrite(h_, "S", "PLAIN", T_STRING, static_cast<long>(strlen(s)) + 1, s);
  std::string first = Unload(h_);
  HCFG b = Open("b.cfg");
  ASSERT_EQ(Load(b, first), 0);
  EXPECT_EQ(Unload(b), first);
  for (size_t i = 0; i < std::size(doubles); ++i) {
    double d = 0;
    TSL_CfgRead(b, "D", ("V" + std::to_string(i)).c_str(), T_DOUBLE, 8, nullptr, &d, nullptr);
    EXPECT_EQ(d, doubles[i]) << i;
  }
  std::vector<unsigned char> back(uc.size());
  EXPECT_EQ(TSL_CfgRead(b, "U", "LONGUCHAR", T_UCHAR, static_cast<long>(back.size()), nullptr, back.data(), nullptr),
            2000);
  EXPECT_EQ(back, uc);
  EXPECT_EQ(ReadString(b, "S", "PLAIN"), s);
  TSL_CfgClose(b);

  // An entry that cannot be written is left out and named; the rest is still written and
  // the unload counts as done.
  struct Bad {
    const char* name;
    const char* value;
  } const bads[] = {{"BAD", "line\nend"}, {"BAD", "ends in \\"}, {"BAD", " leading blank"}, {"BAD", "cr\r"},
                    {"TWO WORDS", "fine"}};
  for (const Bad& bad : bads) {
    HCFG c = Open("c.cfg");
    TSL_ResetStatus(0);
    TSL_CfgWrite(c, "S", "A", T_STRING, 3, "ok");
    TSL_CfgWrite(c, "S", bad.name, T_STRING, static_cast<long>(strlen(bad.value)) + 1, bad.value);
    TSL_CfgWrite(c, "S", "Z", T_STRING, 3, "ok");
    EXPECT_EQ(TSL_CfgUnloadEx(c, (dir_ / "c.txt").c_str(), 0, 1, 1, nullptr), 0) << bad.value;
    EXPECT_EQ(Slurp(dir_ / "c.txt"), ",S,KEY,\nS,A,STRING,ok\nS,Z,STRING,ok\n") << bad.value;
    TSL_STATUS st{};
    TSL_GetLastStatus(&st);
    EXPECT_NE(std::string(st.text).find("S/" + std::string(bad.name) + " not unloaded"), std::string::npos) << st.text;
    TSL_CfgDelete(c, "", "S", 1);
    TSL_CfgClose(c);
  }
  // What could be written but was not (the output cannot be written) fails the unload.
  EXPECT_EQ(TSL_CfgUnloadEx(h_, "/dev/full", 0, 1, 1, nullptr), -1);
}

// A load long enough to take several write batches, exclusive and into a shared file
// that another process reads meanwhile: the reader never sees a half-written entry, and
// everything is there afterwards, in a file that checks clean.
TEST_F(CfgTextTest, LongLoads) {
  TSL_CfgClose(h_);
  h_ = nullptr;
  for (long flags : {3L, 1L}) {
    SCOPED_TRACE(flags);
    const fs::path file = dir_ / ("long" + std::to_string(flags) + ".cfg");
    HCFG w = TSL_CfgOpen(file.c_str(), flags);
    ASSERT_FALSE(TSL_CfgBadHandle(w));
    constexpr int kEntries = 6000;
    std::string text;
    for (int i = 0; i < kEntries; ++i)
      text += "L/P" + std::to_string(i % 7) + ",E" + std::to_string(i) + ",STRING,value " + std::to_string(i) + "\n";
    pid_t pid = flags == 1 ? fork() : -1;
    if (pid == 0) {
      HCFG r = TSL_CfgOpen(file.c_str(), 0);
      int bad = TSL_CfgBadHandle(r) ? 1 : 0;
      // Reads until the load's last entry shows (or for 60 s at most).
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      for (int round = 0; !bad && std::chrono::steady_clock::now() < until; ++round) {
        int i = round % 50 == 0 ? kEntries - 1 : (round * 37) % kEntries;
        char buf[64] = {};
        std::string parent = "L/P" + std::to_string(i % 7), name = "E" + std::to_string(i);
        long rc = TSL_CfgRead(r, parent.c_str(), name.c_str(), T_STRING, sizeof buf, nullptr, buf, nullptr);
        if (rc != -3 && (rc < 0 || std::string(buf) != "value " + std::to_string(i))) bad = 2;
        if (rc > 0 && i == kEntries - 1) break;
      }
      if (!TSL_CfgBadHandle(r)) TSL_CfgClose(r);
      _exit(bad);
    }
    EXPECT_EQ(Load(w, text), 0);
    if (pid > 0) {
      int st = 0;
      waitpid(pid, &st, 0);
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    TSL_CfgClose(w);
    h_ = TSL_CfgOpen(file.c_str(), 3);
    ASSERT_FALSE(TSL_CfgBadHandle(h_));
    for (int i = 0; i < kEntries; i += 97) {
      std::string parent = "L/P" + std::to_string(i % 7), name = "E" + std::to_string(i);
      EXPECT_EQ(ReadString(h_, parent.c_str(), name.c_str()), "value " + std::to_string(i)) << i;
    }
    long n = TSL_CfgRead(h_, "L/P3", "", T_ANY, 0, nullptr, nullptr, nullptr);
    EXPECT_GT(n, 0);
    std::vector<char> names(static_cast<size_t>(n));
    TSL_CfgRead(h_, "L/P3", "", T_ANY, n, nullptr, names.data(), nullptr);
    int count = 0;
    for (const char* p = names.data(); *p; p += std::strlen(p) + 1) ++count;
    EXPECT_EQ(count, kEntries / 7 + (kEntries % 7 > 3 ? 1 : 0));
    TSL_CfgClose(h_);
    h_ = nullptr;
    EXPECT_EQ(TSL_CfgCheck(file.c_str()), 0);
  }
  h_ = Open("a.cfg");
}

TEST_F(CfgTextTest, DumpAndTree) {
  int32_t v = 7;
  double d = 1.5;
  TSL_CfgWrite(h_, "A", "L", T_LONG, 4, &v);
  TSL_CfgWrite(h_, "A/B", "S", T_STRING, 3, "hi");
  TSL_CfgWrite(h_, "A", "D", T_DOUBLE, 8, &d);
  testing::internal::CaptureStdout();
  TSL_CfgDump(h_);
  std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dump,
            " | A | KEY | 0 |  \nA | L | LONG | 4 | 7 \nA | B | KEY | 0 |  \nA | D | DOUBLE | 8 | 1.500000 \n"
            "A/B | S | STRING | 3 | hi \n");
  testing::internal::CaptureStdout();
  TSL_CfgTree(h_, "/a", 0, 99);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "A\n  L=LONG,7\n  D=DOUBLE,1.500000\n  /B\n    S=STRING,hi\n");
  testing::internal::CaptureStdout();
  TSL_CfgTree(h_, "A", 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "A\n");
}

}  // namespace
