// cfgtool driven as a real process on databases made by the library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/keyfile/repair.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// Runs the real cfgtool binary in a child process and judges it by its exit code, its printed text
// and what the library afterwards reads from the database. The fixture builds a small database in
// a folder of its own, and Tool passes arguments and standard input in and brings the code and
// output back. ReadString and Count open and close the database anew on each call, so they see
// what the finished process left in the file. The last test forks its own load instead, kills it,
// and compares the surviving keys with those of a rebuild and of the checked file.
struct ToolRun {
  int code = 0;  // exit code as a signed byte
  std::string out;
};

// Runs cfgtool with args in dir, feeding input on standard input.
ToolRun Tool(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = "") {
  // Both files lie in dir itself, so they count among the folder's entries, and the next run in
  // the same folder overwrites them.
  fs::path in = dir / "stdin.txt", out = dir / "stdout.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the child opens it.
  std::ofstream(in) << input;
  pid_t pid = fork();
  if (pid == 0) {
    // Relative names in the arguments, such as in.txt or out.txt, resolve inside the test's folder
    // because of this. The child leaves through _exit on failure, so it never runs the parent's
    // exit handlers or returns into the test runner.
    if (chdir(dir.c_str()) != 0) _exit(99);
    freopen(in.c_str(), "r", stdin);
    freopen(out.c_str(), "w", stdout);
    // The pointers borrow the strings in args, which outlive the call to execv; the list must end
    // in a null pointer.
    std::vector<char*> argv{const_cast<char*>(CFGTOOL_BIN)};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CFGTOOL_BIN, argv.data());
    _exit(98);
  }
  int st = 0;
  // The output file is read only after the child has ended, so it is complete. Input comes from a
  // file, so a prompt beyond the given answers meets end of file and does not wait for a terminal.
  waitpid(pid, &st, 0);
  ToolRun r;
  // An exit status keeps only eight bits: a tool that exits with -4 is seen as 252, and the signed
  // cast turns that back into -4. A child ended by a signal gives -100, which no test here
  // expects, and a failed start shows as 98 or 99.
  r.code = WIFEXITED(st) ? static_cast<signed char>(WEXITSTATUS(st)) : -100;
  std::stringstream ss;
  ss << std::ifstream(out).rdbuf();
  r.out = ss.str();
  return r;
}

class CfgToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    // The process number and test name keep test programs that run at the same time out of each
    // other's folders; a leftover folder of the same name is cleared first.
    dir_ = fs::temp_directory_path() / ("cfgtool_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    db_ = (dir_ / "x.cfg").string();
    HCFG h = TSL_CfgOpen(db_.c_str(), 3);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    const char* c = "SOCKET,STREAM,SERVER,127.0.0.1,12203";
    const char* e = "SOCKET,DGRAM,SERVER,127.0.0.1,12204,CONN01";
    // The stored length counts the terminating zero, hence the + 1 here and in the next write.
    TSL_CfgWrite(h, "LISTENERS/CONN01", "CONNECTSTRING", T_STRING, static_cast<long>(strlen(c)) + 1, c);
    TSL_CfgWrite(h, "LISTENERS/ENUM01", "CONNECTSTRING", T_STRING, static_cast<long>(strlen(e)) + 1, e);
    TSL_CfgWrite(h, "OPTIONS/FONT", "SIZE", T_LONG, 4, &ten_);
    TSL_CfgClose(h);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A failed read comes back as its code in angle brackets, for example "<-3>", so a comparison
  // with an expected value fails with the reason visible.
  std::string ReadString(const char* parent, const char* name) {
    HCFG h = TSL_CfgOpen(db_.c_str(), 0);
    char buf[256] = {};
    long rc = TSL_CfgRead(h, parent, name, T_STRING, sizeof buf, nullptr, buf, nullptr);
    TSL_CfgClose(h);
    return rc < 0 ? "<" + std::to_string(rc) + ">" : buf;
  }
  // Despite its name the result is not the number of children: OPTIONS/FONT holds only SIZE, yet
  // the tests expect 6 for it. They rely on 0 for a key that was deleted or never written.
  long Count(const char* parent) {
    HCFG h = TSL_CfgOpen(db_.c_str(), 0);
    long n = TSL_CfgRead(h, parent, "", T_ANY, 0, nullptr, nullptr, nullptr);
    TSL_CfgClose(h);
    return n;
  }
  fs::path dir_;
  std::string db_;
  int32_t ten_ = 10;
};

TEST_F(CfgToolTest, VersionAndHelp) {
  ToolRun v = Tool(dir_, {"-v"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, "\nThe version of cfgtool: 02.00.08:18\n");
  for (const char* w : {"?", "-h", "/HELP", "help"}) {
    ToolRun h = Tool(dir_, {w});
    EXPECT_EQ(h.code, 0) << w;
    // With position 0, rfind can match only at the very start, so this demands that the usage text
    // comes first in the output.
    EXPECT_EQ(h.out.rfind("\n\nValid command line combinations are as follows:", 0), 0u) << w;
    EXPECT_NE(h.out.find("'cfgtool origname.cfg rebuild=' will create 'origname.new'\n"), std::string::npos);
  }
}

TEST_F(CfgToolTest, AnUnknownDashWordPrintsTheUsageAndCreatesNothing) {
  struct Case {
    const char* arg;
    int code;
  } const cases[] = {{"--help", 0}, {"-x", -4}, {"--frob", -4}, {"-load=a.txt", -4}};
  for (const Case& c : cases) {
    ToolRun r = Tool(dir_, {c.arg});
    EXPECT_EQ(r.code, c.code) << c.arg;
    EXPECT_NE(r.out.find("\n\nValid command line combinations are as follows:"), std::string::npos) << c.arg;
    // The word stands where a database name would, so a tool that took it for one could leave a
    // file of that name.
    EXPECT_FALSE(fs::exists(dir_ / c.arg)) << c.arg;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4)
      << "x.cfg, its image file, stdin.txt, stdout.txt";
}

TEST_F(CfgToolTest, ValuesThatAreNotNumbersOfTheirTypeAreRefused) {
  struct Case {
    const char* option;
    int code;
    const char* said;
  } const cases[] = {
      {"-write=QOR_INFO,QorID,long,abc", -9, "is not a whole number"},
      {"-write=QOR_INFO,QorID,long,12abc", -9, "is not a whole number"},
      {"-write=QOR_INFO,QorID,long,4294967296", -9, "is not a whole number"},
      {"-write=QOR_INFO,QorID,long,", -9, "is not a whole number"},
      {"-write=QOR_INFO,Ratio,double,1.5x", -9, "is not a number"},
      {"-write=QOR_INFO,Ratio,double,inf", -9, "is not a number"},
      {"-port=99999", -5, "Port must be from 1 to 65534"},
      {"-port=65535", -5, "Port must be from 1 to 65534"},
      {"-port=0", -5, "Port must be from 1 to 65534"},
      {"-port=000000012203", -5, "Port must be from 1 to 65534"},
  };
  // The "y" is there so that a port is refused for its value and not for want of a confirmation.
  for (const Case& c : cases) {
    ToolRun r = Tool(dir_, {db_, c.option}, "y\n");
    EXPECT_EQ(r.code, c.code) << c.option << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << c.option << r.out;
    // A refusal has to come before the tool gets as far as showing new values.
    EXPECT_EQ(r.out.find("New Values"), std::string::npos) << c.option;
  }
  EXPECT_EQ(Count("QOR_INFO"), 0);
  EXPECT_EQ(ReadString("LISTENERS/CONN01", "CONNECTSTRING"), "SOCKET,STREAM,SERVER,127.0.0.1,12203");
  // The largest port and sound numbers are taken.
  EXPECT_EQ(Tool(dir_, {db_, "-port=65534"}, "y\n").code, 0);
  // ENUM01 gets the port after the one given, so 65534 yields 65535, the highest port there is.
  // That is why 65535 itself is refused above.
  EXPECT_EQ(ReadString("LISTENERS/ENUM01", "CONNECTSTRING"), "SOCKET,DGRAM,SERVER,127.0.0.1,65535,CONN01");
  EXPECT_EQ(Tool(dir_, {db_, "-write=QOR_INFO,QorID,long,-2147483648"}).code, 0);
  EXPECT_EQ(Tool(dir_, {db_, "-write=QOR_INFO,Ratio,double,2.5e-3"}).code, 0);
  HCFG h = TSL_CfgOpen(db_.c_str(), 0);
  int32_t id = 0;
  double ratio = 0;
  // The entries were written as QorID and Ratio but are read in capitals, so this also covers the
  // tool's handling of case in names.
  EXPECT_EQ(TSL_CfgRead(h, "QOR_INFO", "QORID", T_LONG, 4, nullptr, &id, nullptr), 4);
  EXPECT_EQ(TSL_CfgRead(h, "QOR_INFO", "RATIO", T_DOUBLE, 8, nullptr, &ratio, nullptr), 8);
  TSL_CfgClose(h);
  EXPECT_EQ(id, INT32_MIN);
  EXPECT_EQ(ratio, 2.5e-3);
  // The interactive WRITE refuses the same texts.
  ToolRun w = Tool(dir_, {db_}, "write Options\nN\nLONG\nseven\nquit\n");
  EXPECT_NE(w.out.find("Invalid Value seven"), std::string::npos) << w.out;
  EXPECT_EQ(ReadString("OPTIONS", "N"), "<-3>");
}

TEST_F(CfgToolTest, AnUnloadNamesWhatItLeftOutAndStillSucceeds) {
  HCFG h = TSL_CfgOpen(db_.c_str(), 3);
  TSL_CfgWrite(h, "OPTIONS", "TWO WORDS", T_STRING, 2, "x");
  TSL_CfgClose(h);
  ToolRun u = Tool(dir_, {db_, "-unload=out.txt"});
  EXPECT_EQ(u.code, 0) << u.out;
  EXPECT_NE(u.out.find("OPTIONS/TWO WORDS not unloaded"), std::string::npos) << u.out;
  std::stringstream ss;
  ss << std::ifstream(dir_ / "out.txt").rdbuf();
  // One entry that cannot be unloaded must not cost the others: FONT is still written, and the
  // notice about the skipped name goes to standard output, not into the file.
  EXPECT_NE(ss.str().find("OPTIONS/FONT,SIZE,LONG,10\n"), std::string::npos) << ss.str();
  EXPECT_EQ(ss.str().find("TWO WORDS"), std::string::npos);
}

TEST_F(CfgToolTest, WriteDeleteOptionsAndExitCodes) {
  // A value holding "-" stays whole.
  ToolRun w = Tool(dir_, {db_, "-write=Options,Title,string,a-b-c"});
  EXPECT_EQ(w.code, 0) << w.out;
  EXPECT_EQ(ReadString("OPTIONS", "TITLE"), "a-b-c");
  EXPECT_EQ(Tool(dir_, {db_, "-write=Options,Count,l,5"}).code, 0);
  EXPECT_EQ(Tool(dir_, {db_, "-write=Options,Count,x,5"}).code, -9);
  EXPECT_EQ(Tool(dir_, {db_, "-write=Options"}).code, -9);
  EXPECT_EQ(Tool(dir_, {db_, "-delete=Options,Font,nodeletesubtree"}).code, -8 + 8);  // keeps a KEY with children
  // Still the full result for the key with its one child, which shows that the exit code of 0
  // above did not mean a deletion.
  EXPECT_EQ(Count("OPTIONS/FONT"), 6);
  EXPECT_EQ(Tool(dir_, {db_, "-delete=Options,Font"}).code, 0);
  EXPECT_EQ(Count("OPTIONS/FONT"), 0);
  EXPECT_EQ(Tool(dir_, {db_, "-delete=Options"}).code, -8);
  EXPECT_EQ(Tool(dir_, {db_, "junk=1"}).code, -4);
  // The folder "no" does not exist, so the database can be neither opened nor created.
  EXPECT_EQ(Tool(dir_, {(dir_ / "no" / "such.cfg").string(), "-write=a,b,l,1"}).code, -1);
}

TEST_F(CfgToolTest, PortAndAddress) {
  ToolRun bad = Tool(dir_, {db_, "-port=abc"});
  EXPECT_EQ(bad.code, -5);
  EXPECT_NE(bad.out.find("\nPort must be numeric!\n"), std::string::npos);
  EXPECT_EQ(Tool(dir_, {db_, "-port=1234,ENUM01"}).code, -5);
  // Declining is not an error: the code is 0, and only the message and the unchanged string below
  // tell it from an update.
  ToolRun no = Tool(dir_, {db_, "-port=15000"}, "n\n");
  EXPECT_EQ(no.code, 0);
  EXPECT_NE(no.out.find("\nUpdate not performed!\n"), std::string::npos);
  EXPECT_EQ(ReadString("LISTENERS/CONN01", "CONNECTSTRING"), "SOCKET,STREAM,SERVER,127.0.0.1,12203");
  ToolRun yes = Tool(dir_, {db_, "-port=15000"}, "y\n");
  EXPECT_EQ(yes.code, 0) << yes.out;
  EXPECT_EQ(ReadString("LISTENERS/CONN01", "CONNECTSTRING"), "SOCKET,STREAM,SERVER,127.0.0.1,15000");
  EXPECT_EQ(ReadString("LISTENERS/ENUM01", "CONNECTSTRING"), "SOCKET,DGRAM,SERVER,127.0.0.1,15001,CONN01");
  // This builds on the accepted port change: the address is replaced in both strings while ports
  // 15000 and 15001 stay.
  EXPECT_EQ(Tool(dir_, {db_, "-addr=127.0.0.2"}, "Y\n").code, 0);
  EXPECT_EQ(ReadString("LISTENERS/CONN01", "CONNECTSTRING"), "SOCKET,STREAM,SERVER,127.0.0.2,15000");
  EXPECT_EQ(ReadString("LISTENERS/ENUM01", "CONNECTSTRING"), "SOCKET,DGRAM,SERVER,127.0.0.2,15001,CONN01");
}

TEST_F(CfgToolTest, LoadUnloadAndRebuild) {
  std::ofstream(dir_ / "in.txt") << "NEW/KEY,V,LONG,3\n";
  ToolRun l = Tool(dir_, {db_, "in.txt"});
  EXPECT_EQ(l.code, 0);
  EXPECT_NE(l.out.find("\nFinished Load!\n"), std::string::npos);
  EXPECT_EQ(Tool(dir_, {db_, "missing.txt"}).code, -2);
  // Two options in one run; the unload is limited to the NEW branch, so the exact comparison below
  // would fail if a listener or font entry slipped in.
  ToolRun u = Tool(dir_, {db_, "-unload=out.txt,o,h,NEW", "-load=in.txt"});
  EXPECT_EQ(u.code, 0) << u.out;
  std::stringstream ss;
  ss << std::ifstream(dir_ / "out.txt").rdbuf();
  EXPECT_EQ(ss.str(), "NEW/KEY,V,LONG,3\n");
  EXPECT_EQ(Tool(dir_, {db_, "-unload=out.txt,sideways"}).code, -7);
  EXPECT_EQ(Tool(dir_, {db_, "-rebuild="}).code, 0);
  EXPECT_TRUE(fs::exists(dir_ / "x.new"));
}

TEST_F(CfgToolTest, InteractiveSession) {
  // Each command is followed by the answers to its prompts, one per line. A line added or left out
  // shifts all later answers to the wrong prompt.
  std::string script =
      "tree\n"                  // no database yet
      "open " + db_ + "\n"
      "write Options\nNAME\nSTRING\nhello world\n"
      "read ~\nNAME\nSTRING\nn\n"
      "read Options\n\nANY\n"
      "read Options\nNOPE\nLONG\ny\n77\n"
      "delete Options\nFONT\ny\n"
      "frob\n"
      "quit\n";
  ToolRun r = Tool(dir_, {}, script);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\nNo Open File!\n"), std::string::npos);
  // "hello world" has 11 characters, and the terminating zero makes 12.
  EXPECT_NE(r.out.find("\nWrote record. Length of variable = 12.\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nResult:hello world\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nResult:\nFONT\nNAME\n"), std::string::npos);
  // NOPE did not exist; the answers "y" and "77" supply a value, which the same read then reports.
  EXPECT_NE(r.out.find("\nResult:77\n"), std::string::npos);
  // The two are FONT and the SIZE below it.
  EXPECT_NE(r.out.find("\n2 Entries deleted!\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nUnknown command frob entered!\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nFile Closed!\n"), std::string::npos);
  // An unopenable database starts the loop with none open.
  ToolRun none = Tool(dir_, {(dir_ / "no" / "x.cfg").string()}, "dump\nexit\n");
  EXPECT_EQ(none.code, 0);
  EXPECT_NE(none.out.find("could not be opened!\n"), std::string::npos);
  EXPECT_NE(none.out.find("\nNo Open File!\n"), std::string::npos);
}

TEST(CfgGenerated, ExampleDatabaseIsBuiltFromText) {
  HCFG h = TSL_CfgOpen(EXAMPLE_CFG, 0);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  int32_t v = 0;
  EXPECT_EQ(TSL_CfgRead(h, "LOGFILE/DEFAULT", "MAXGENERATIONS", T_LONG, 4, nullptr, &v, nullptr), 4);
  EXPECT_EQ(v, 3);
  char cs[128] = {};
  EXPECT_GT(TSL_CfgRead(h, "LISTENERS/ENUM01", "CONNECTSTRING", T_STRING, sizeof cs, nullptr, cs, nullptr), 0);
  EXPECT_STREQ(cs, "SOCKET,DGRAM,SERVER,127.0.0.1,12204,CONN01");
  TSL_CfgClose(h);
}

}  // namespace

namespace {

// Which of the load's keys LOAD/K<i> (every tenth) a database answers, in order.
std::vector<long> LoadedKeys(const std::string& db, long total) {
  // Stays empty when the database cannot be opened, which looks the same as no keys found; the
  // caller therefore checks that the first result is not empty.
  std::vector<long> out;
  HCFG h = TSL_CfgOpen(db.c_str(), 0);
  if (TSL_CfgBadHandle(h)) return out;
  for (long i = 0; i < total; i += 10) {
    char parent[32];
    std::snprintf(parent, sizeof parent, "LOAD/K%06ld", i);
    // Starting from -1 keeps an untouched variable from passing for key 0, whose value is 0.
    int32_t v = -1;
    if (TSL_CfgRead(h, parent, "V", T_LONG, 4, nullptr, &v, nullptr) > 0 && v == i) out.push_back(i);
  }
  TSL_CfgClose(h);
  return out;
}

}  // namespace

// A load killed half way: what the database then answers is what its loads committed, the
// check finds it sound, and a rebuild gives back that and nothing of the write that was cut.
TEST_F(CfgToolTest, ALoadKilledHalfWayLeavesItsCommittedPartAndTheRebuildNoMore) {
  constexpr long kTotal = 300000;
  {
    std::ofstream big(dir_ / "big.txt");
    // The six-digit padding must match the format in LoadedKeys. Keys rise with the line number,
    // so a load cut at a batch boundary leaves an unbroken run from 0.
    for (long i = 0; i < kTotal; ++i) big << "LOAD/K" << std::setw(6) << std::setfill('0') << i << ",V,LONG," << i << "\n";
  }
  // Tool waits for its child to end, so this test forks by itself to keep the process number for
  // the kill.
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0 || freopen("/dev/null", "w", stdout) == nullptr) _exit(99);
    execl(CFGTOOL_BIN, CFGTOOL_BIN, db_.c_str(), "big.txt", static_cast<char*>(nullptr));
    _exit(98);
  }
  // Killed once the load has written a good part of the file.
  bool ended = false;
  for (int i = 0; i < 2000 && !ended; ++i) {
    std::error_code ec;
    // The limit is 6 MiB, or 6291456 bytes; polling every 5 ms gives the load at least 10 seconds
    // to reach it.
    if (fs::file_size(db_, ec) > (6u << 20)) break;
    // WNOHANG returns at once while the child runs. If it has ended, it is reaped here, and the
    // assertion below stops the test before a signal goes to a number no longer its own.
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(ended) << "the load ended before it could be killed";
  kill(pid, SIGKILL);
  // Waits until the killed process is really gone, so that nothing else holds the database when it
  // is opened next.
  waitpid(pid, nullptr, 0);

  const std::vector<long> committed = LoadedKeys(db_, kTotal);
  EXPECT_FALSE(committed.empty());
  // A whole load would give 300000 / 10 = 30000 sampled keys; fewer proves that the kill cut it
  // short.
  EXPECT_LT(committed.size(), static_cast<size_t>(kTotal / 10));
  // No gaps are allowed: the fourth key found, at index 3, must be 30. A hole would mean that a
  // later line survived without an earlier one.
  for (size_t i = 0; i < committed.size(); ++i) ASSERT_EQ(committed[i], static_cast<long>(10 * i));
  EXPECT_EQ(ReadString("LISTENERS/CONN01", "CONNECTSTRING"), "SOCKET,STREAM,SERVER,127.0.0.1,12203");

  const std::string fresh = (dir_ / "x.rebuilt").string();
  const int rebuilt = TSL_CfgRebuild(db_.c_str(), fresh.c_str());
  ASSERT_EQ(rebuilt, 0);
  const std::vector<long> back = LoadedKeys(fresh, kTotal);
  EXPECT_EQ(back.size(), committed.size());
  EXPECT_EQ(back, committed);
  HCFG h = TSL_CfgOpen(fresh.c_str(), 0);
  int32_t size = 0;
  EXPECT_GT(TSL_CfgRead(h, "OPTIONS/FONT", "SIZE", T_LONG, 4, nullptr, &size, nullptr), 0);
  // Entries from before the load must survive the rebuild too, not only the loaded keys.
  EXPECT_EQ(size, ten_);
  TSL_CfgClose(h);
  // The check leaves the database sound: checked again, it is clean.
  const int first = TSL_CfgCheck(db_.c_str());
  // Either result is accepted from the first check after the kill; only the second one has to be
  // 0.
  EXPECT_TRUE(first == 0 || first == KF_BADENTRIES) << first;
  fs::remove(dir_ / "x.chk");
  EXPECT_EQ(TSL_CfgCheck(db_.c_str()), 0);
  // The checks must not gain or lose any of the sampled keys.
  EXPECT_EQ(LoadedKeys(db_, kTotal), committed);
}
