#include "tsl/tfile.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/thread_state.h"
#include "tsl/locks.h"
#include "tsl/status.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

long LastLocation() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s.location;
}

std::string LastText() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s.text;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Another process that takes a region lock through TFILE and holds it until released.
class Locker {
 public:
  Locker(const fs::path& file, const char* kind, long offset, long length, long timeout = 0) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string prog = std::string(VZK_TEST_BIN_DIR) + "/tfile_locker";
    std::vector<std::string> args = {prog, file.string(), kind, std::to_string(offset),
                                     std::to_string(length), std::to_string(timeout)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~Locker() { Release(); }

  // The helper's answer: "locked" or "failed LOCATION".
  std::string Answer() {
    std::string line;
    struct pollfd p {fromChild_, POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 30000) == 1) {
      char c[64];
      ssize_t n = read(fromChild_, c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<size_t>(n));
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  void Release() {
    if (toChild_ >= 0) close(toChild_);
    toChild_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (fromChild_ >= 0) close(fromChild_);
    fromChild_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

class TFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    char tmpl[] = "/tmp/tsl_tfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ / "shared.dat";
    WriteAll(path_, "0123456789abcdefghij");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    TSL_ResetStatus(1);
  }

  fs::path dir_;
  fs::path path_;
};

struct FileCloser {
  void operator()(TFILE* f) const { TFILE_close(f); }
};
using FilePtr = std::unique_ptr<TFILE, FileCloser>;

FilePtr Open(const fs::path& p, long flags = 0, long timeout = 0) {
  return FilePtr(TFILE_open_for_locking(p.c_str(), flags, timeout));
}

// ---- Locks between processes ----

TEST_F(TFileTest, HeldRegionKeepsOtherProcessOutWhateverTheKinds) {
  struct Case {
    const char* held;
    bool writeAsked;
    long expected;
  } cases[] = {
      {"write", true, 30001200},
      {"write", false, 30003200},
      {"read", true, 30001200},
      {"read", false, 30003200},  // read locks exclude each other too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + (c.writeAsked ? " vs write" : " vs read"));
    Locker other(path_, c.held, 4, 8);
    ASSERT_EQ(other.Answer(), "locked");
    FilePtr f = Open(path_);
    ASSERT_TRUE(f);
    TSL_ResetStatus(0);
    int rc = c.writeAsked ? TFILE_write_lock(f.get(), 10, 4) : TFILE_read_lock(f.get(), 10, 4);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(LastLocation(), c.expected);
    EXPECT_NE(LastText().find(path_.string()), std::string::npos);
    // Outside the held region there is no conflict.
    EXPECT_EQ(TFILE_write_lock(f.get(), 0, 4), 0);
    EXPECT_EQ(TFILE_write_unlock(f.get(), 0, 4), 0);
    other.Release();
    EXPECT_EQ(c.writeAsked ? TFILE_write_lock(f.get(), 10, 4) : TFILE_read_lock(f.get(), 10, 4), 0);
  }
}

TEST_F(TFileTest, OurLockKeepsOtherProcessOutUntilUnlocked) {
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  ASSERT_EQ(TFILE_write_lock(f.get(), 0, 10), 0);
  {
    Locker other(path_, "read", 5, 1);
    EXPECT_EQ(other.Answer(), "failed 30003200");
  }
  ASSERT_EQ(TFILE_write_unlock(f.get(), 0, 10), 0);
  Locker other(path_, "write", 5, 1);
  EXPECT_EQ(other.Answer(), "locked");
}

TEST_F(TFileTest, LockTimeOutOfOneSecondFailsAfterAboutTwoSeconds) {
  Locker other(path_, "write", 0, 20);
  ASSERT_EQ(other.Answer(), "locked");
  FilePtr f = Open(path_, 0, 1);
  ASSERT_TRUE(f);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TFILE_write_lock(f.get(), 5, 5), -1);
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(LastLocation(), 30001200);
  EXPECT_EQ(LastText(), "Grabbing write lock on region (5,5) failed in file " + path_.string() +
                            " due to timeout of 1 seconds.");
  EXPECT_GE(waited, 1.5);
  EXPECT_LT(waited, 10.0);
}

TEST_F(TFileTest, WaitingLockIsGrantedOnceTheHolderLetsGo) {
  auto other = std::make_unique<Locker>(path_, "write", 0, 0);
  ASSERT_EQ(other->Answer(), "locked");
  FilePtr f = Open(path_, 0, 20);
  ASSERT_TRUE(f);
  // The holder lets go once the lock below was refused and waits to try again.
  const pid_t waiter = gettid();
  bool sawWaiting = false;
  std::thread release([&] {
    sawWaiting = testkit::WaitUntilInSleepCall(getpid(), waiter, 30000);
    other->Release();
  });
  EXPECT_EQ(TFILE_write_lock(f.get(), 3, 2), 0);
  release.join();
  EXPECT_TRUE(sawWaiting);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

TEST_F(TFileTest, LengthZeroLocksFromOffsetToTheEnd) {
  Locker other(path_, "write", 100, 0);
  ASSERT_EQ(other.Answer(), "locked");
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  struct Case {
    long offset, length;
    int rc;
  } cases[] = {{0, 100, 0}, {99, 1, 0}, {100, 1, -1}, {5000, 10, -1}, {3000000000L, 1, -1},
               {50, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "," + std::to_string(c.length));
    EXPECT_EQ(TFILE_write_lock(f.get(), c.offset, c.length), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(TFILE_write_unlock(f.get(), c.offset, c.length), 0);
    }
  }
}

TEST_F(TFileTest, SharedLocksAdmitEachOtherAndKeepTheOtherKindsOut) {
  struct Case {
    const char* held;
    const char* asked;
    bool granted;
  } cases[] = {
      {"shared", "shared", true},  {"shared", "write", false}, {"shared", "read", false},
      {"write", "shared", false},  {"read", "shared", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " held, " + c.asked + " asked");
    Locker other(path_, c.held, 0, 10);
    ASSERT_EQ(other.Answer(), "locked");
    FilePtr f = Open(path_);
    ASSERT_TRUE(f);
    const std::string asked = c.asked;
    int rc = asked == "shared" ? TFILE_shared_lock(f.get(), 2, 4)
             : asked == "write" ? TFILE_write_lock(f.get(), 2, 4)
                                : TFILE_read_lock(f.get(), 2, 4);
    EXPECT_EQ(rc, c.granted ? 0 : -1);
    if (asked == "shared" && !c.granted) {
      EXPECT_EQ(LastText(), "Grabbing shared lock on region (2,4) failed on file " + path_.string() +
                                " due to timeout of 0 seconds.");
    }
    const long kind = asked == "shared" ? TFILE_LOCK_SHARED : TFILE_LOCK_EXCLUSIVE;
    if (c.granted) {
      EXPECT_EQ(TFILE_shared_unlock(f.get(), 2, 4), 0);
    } else {
      EXPECT_EQ(TFILE_try_lock(f.get(), kind, 2, 4), 1);
      EXPECT_EQ(TFILE_lock_conflicts(f.get(), kind, 2, 4), 1);
    }
    EXPECT_EQ(TFILE_lock_conflicts(f.get(), kind, 10, 4), 0);
  }
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  EXPECT_EQ(TFILE_try_lock(f.get(), 7, 0, 1), -1);
  EXPECT_EQ(TFILE_lock_conflicts(f.get(), 0, 0, 1), -1);
  EXPECT_EQ(TFILE_try_lock(f.get(), TFILE_LOCK_SHARED, -1, 1), -1);
}

TEST_F(TFileTest, PositionedTransfersLeaveThePositionAlone) {
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  char buf[8] = {};
  ASSERT_EQ(TFILE_read(f.get(), buf, 1, 2), 2u);
  EXPECT_EQ(TFILE_write_at(f.get(), 18, "XYZ", 3), 0);  // grows the file by one byte
  char got[8] = {};
  EXPECT_EQ(TFILE_read_at(f.get(), 16, got, 8), 5);
  EXPECT_STREQ(got, "ghXYZ");
  // The stream still reads on from where it was, without the seek a write would need.
  ASSERT_EQ(TFILE_read(f.get(), buf, 1, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "23");
  EXPECT_EQ(TFILE_read_at(f.get(), 100, got, 4), 0);
  EXPECT_EQ(TFILE_read_at(nullptr, 0, got, 4), -1);
  EXPECT_EQ(TFILE_write_at(f.get(), -1, "a", 1), -1);
}

TEST_F(TFileTest, IsCurrentTellsWhenThePathNamesAnotherFile) {
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  EXPECT_EQ(TFILE_is_current(f.get()), 1);
  WriteAll(dir_ / "new.dat", "new");
  ASSERT_EQ(TFILE_rename((dir_ / "new.dat").c_str(), path_.c_str()), 0);
  EXPECT_EQ(TFILE_is_current(f.get()), 0);
  FilePtr g = Open(path_);
  ASSERT_TRUE(g);
  EXPECT_EQ(TFILE_is_current(g.get()), 1);
  ASSERT_EQ(TFILE_remove(path_.c_str()), 0);
  EXPECT_EQ(TFILE_is_current(g.get()), 0);
}

// ---- Locks between handles of one process ----

TEST_F(TFileTest, TwoHandlesInOneProcessKeepSeparateLocks) {
  FilePtr h1 = Open(path_);
  FilePtr h2 = Open(path_);
  ASSERT_TRUE(h1 && h2);
  ASSERT_EQ(TFILE_write_lock(h1.get(), 0, 10), 0);
  EXPECT_EQ(TFILE_write_lock(h2.get(), 5, 1), -1);
  EXPECT_EQ(LastLocation(), 30001200);
  EXPECT_EQ(TFILE_read_lock(h2.get(), 9, 5), -1);
  EXPECT_EQ(LastLocation(), 30003200);

  // Closing a third handle of the file leaves h1's lock in place.
  FilePtr h3 = Open(path_);
  ASSERT_TRUE(h3);
  h3.reset();
  EXPECT_EQ(TFILE_write_lock(h2.get(), 5, 1), -1);

  ASSERT_EQ(TFILE_write_unlock(h1.get(), 0, 10), 0);
  EXPECT_EQ(TFILE_write_lock(h2.get(), 5, 1), 0);
}

TEST_F(TFileTest, LockMovesThePositionToTheRegion) {
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  ASSERT_EQ(TFILE_write_lock(f.get(), 10, 3), 0);
  char buf[4] = {};
  EXPECT_EQ(TFILE_read(f.get(), buf, 1, 3), 3u);
  EXPECT_STREQ(buf, "abc");
}

TEST_F(TFileTest, BadRegionsAreRefused) {
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  struct Case {
    int (*fn)(TFILE*, long, long);
    long offset, length, location;
  } cases[] = {
      {TFILE_write_lock, -1, 1, 30001050},  {TFILE_write_lock, 0, -1, 30001050},
      {TFILE_read_lock, -5, 0, 30003050},   {TFILE_write_unlock, -1, 1, 30002050},
      {TFILE_read_unlock, 0, -2, 30004050},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fn(f.get(), c.offset, c.length), -1);
    EXPECT_EQ(LastLocation(), c.location);
    EXPECT_EQ(c.fn(nullptr, 0, 0), -1);
    EXPECT_EQ(LastLocation(), c.location);
  }
}

// ---- Creating a locked file ----

TEST_F(TFileTest, CreateLockedNeverEmptiesAFileAnotherProcessHolds) {
  WriteAll(path_, "precious data");
  Locker other(path_, "write", 0, 0);
  ASSERT_EQ(other.Answer(), "locked");
  EXPECT_EQ(TFILE_create_locked(path_.c_str(), 0, 0), nullptr);
  std::vector<TSL_STATUS> st = tsl::StatusEntries();
  ASSERT_GE(st.size(), 2u);
  EXPECT_EQ(st[0].location, 30014600);
  EXPECT_EQ(st[1].location, 30001200);
  EXPECT_EQ(ReadAll(path_), "precious data");

  other.Release();
  FilePtr f(TFILE_create_locked(path_.c_str(), 0, 0));
  ASSERT_TRUE(f);
  EXPECT_EQ(fs::file_size(path_), 0u);
  Locker late(path_, "read", 1000, 1);
  EXPECT_EQ(late.Answer(), "failed 30003200");  // the whole file, also beyond its end
}

TEST_F(TFileTest, CreateLockedMakesANewFileOrFailsCleanly) {
  fs::path fresh = dir_ / "new.txt";
  FilePtr f(TFILE_create_locked(fresh.c_str(), TFILE_FLAG_TEXT, 0));
  ASSERT_TRUE(f);
  EXPECT_EQ(TFILE_printf(f.get(), "%s=%d\n", "a", 1), 4);
  EXPECT_EQ(ReadAll(fresh), "a=1\n");

  fs::path missing = dir_ / "no" / "such.txt";
  EXPECT_EQ(TFILE_create_locked(missing.c_str(), TFILE_FLAG_TEXT, 0), nullptr);
  EXPECT_EQ(LastLocation(), 30014300);
  EXPECT_EQ(LastText(), "Could not create file " + missing.string() +
                            " in mode w; msg=No such file or directory");
  EXPECT_FALSE(fs::exists(missing));

  EXPECT_EQ(TFILE_create_locked(nullptr, 0, 0), nullptr);
  EXPECT_EQ(LastLocation(), 30014050);
}

// ---- Opening ----

TEST_F(TFileTest, OpenFailures) {
  EXPECT_EQ(TFILE_open_for_locking(nullptr, 0, 0), nullptr);
  EXPECT_EQ(LastLocation(), 30005050);
  EXPECT_EQ(LastText(), "Null path on file open.");

  EXPECT_EQ(TFILE_open_for_locking(path_.c_str(), TFILE_FLAG_APPEND, 0), nullptr);
  EXPECT_EQ(LastLocation(), 30005400);

  fs::path missing = dir_ / "missing.dat";
  EXPECT_EQ(TFILE_open_for_locking(missing.c_str(), 0, 0), nullptr);
  EXPECT_EQ(LastLocation(), 30005500);
  EXPECT_EQ(LastText(), "Could not open file " + missing.string() +
                            " in mode r+b; msg=No such file or directory");
  EXPECT_FALSE(fs::exists(missing));

  EXPECT_EQ(TFILE_open_for_locking(path_.c_str(), 0, -1), nullptr);
  EXPECT_EQ(LastLocation(), 30005050);
}

TEST_F(TFileTest, AppendModeCreatesAndAlwaysWritesAtTheEnd) {
  fs::path log = dir_ / "log.txt";
  FilePtr f = Open(log, TFILE_FLAG_TEXT | TFILE_FLAG_APPEND);
  ASSERT_TRUE(f);
  EXPECT_EQ(TFILE_printf(f.get(), "one\n"), 4);
  ASSERT_EQ(TFILE_seek(f.get(), 0, 0), 0);
  EXPECT_EQ(TFILE_write(f.get(), "two\n", 4, 1), 1u);
  ASSERT_EQ(TFILE_rewind(f.get()), 0);
  char line[16];
  ASSERT_NE(TFILE_gets(f.get(), line, sizeof line), nullptr);
  EXPECT_STREQ(line, "one\n");
  EXPECT_EQ(ReadAll(log), "one\ntwo\n");
}

// ---- The stream rule ----

TEST_F(TFileTest, ReadAfterWriteAndWriteAfterReadNeedASeek) {
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  char buf[8] = {};
  ASSERT_EQ(TFILE_read(f.get(), buf, 1, 2), 2u);
  EXPECT_EQ(TFILE_write(f.get(), "XY", 1, 2), 0u);
  EXPECT_EQ(LastLocation(), 30009100);
  EXPECT_EQ(TFILE_printf(f.get(), "XY"), 0);
  EXPECT_EQ(LastLocation(), 30011100);
  EXPECT_EQ(TFILE_flush(f.get()), 0);  // a flush does not end a read
  EXPECT_EQ(TFILE_write(f.get(), "XY", 1, 2), 0u);
  EXPECT_EQ(ReadAll(path_), "0123456789abcdefghij");

  ASSERT_EQ(TFILE_seek(f.get(), 0, 1), 0);
  EXPECT_EQ(TFILE_write(f.get(), "XY", 1, 2), 2u);
  EXPECT_EQ(ReadAll(path_), "01XY456789abcdefghij");

  struct Refusal {
    const char* what;
    bool (*call)(TFILE*);
    long location;
  } refusals[] = {
      {"read", [](TFILE* t) { char b[2]; return TFILE_read(t, b, 1, 1) == 0; }, 30008100},
      {"gets", [](TFILE* t) { char b[8]; return TFILE_gets(t, b, 8) == nullptr; }, 30010100},
      {"size", [](TFILE* t) { return TFILE_size(t) == -1; }, 30021100},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_TRUE(r.call(f.get()));
    EXPECT_EQ(LastLocation(), r.location);
  }
  ASSERT_EQ(TFILE_flush(f.get()), 0);  // a flush ends a write
  EXPECT_EQ(TFILE_read(f.get(), buf, 1, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "45");
}

TEST_F(TFileTest, ReadingPastTheEndIsAShortCountNotAnError) {
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  ASSERT_EQ(TFILE_seek(f.get(), -3, 2), 0);
  EXPECT_EQ(TFILE_is_eof(f.get()), 0);
  char buf[16] = {};
  EXPECT_EQ(TFILE_read(f.get(), buf, 1, 10), 3u);
  EXPECT_STREQ(buf, "hij");
  EXPECT_EQ(TSL_GetStatusCount(), 0);
  EXPECT_EQ(TFILE_is_eof(f.get()), 1);
  // The end leaves neither read nor write state: a write may follow directly.
  EXPECT_EQ(TFILE_write(f.get(), "!", 1, 1), 1u);
  EXPECT_EQ(ReadAll(path_), "0123456789abcdefghij!");
  ASSERT_EQ(TFILE_seek(f.get(), 0, 0), 0);
  EXPECT_EQ(TFILE_is_eof(f.get()), 0);
  // Whole items only: 21 bytes are two items of 8.
  EXPECT_EQ(TFILE_read(f.get(), buf, 8, 2), 2u);
  EXPECT_EQ(TFILE_read(f.get(), buf, 8, 1), 0u);
  EXPECT_EQ(TFILE_is_eof(f.get()), 1);
  EXPECT_EQ(TFILE_read(f.get(), buf, 0, 1), 0u);
  EXPECT_EQ(LastLocation(), 30008050);
}

TEST_F(TFileTest, GetsReadsLineByLineAndLeavesThePositionAfterTheLine) {
  WriteAll(path_, "first line\nsecond\nlast without end");
  FilePtr f = Open(path_, TFILE_FLAG_TEXT);
  ASSERT_TRUE(f);
  char line[64];
  ASSERT_NE(TFILE_gets(f.get(), line, sizeof line), nullptr);
  EXPECT_STREQ(line, "first line\n");
  char word[4] = {};
  ASSERT_EQ(TFILE_read(f.get(), word, 1, 3), 3u);  // continues right after the line
  EXPECT_STREQ(word, "sec");
  char small[4];
  ASSERT_NE(TFILE_gets(f.get(), small, sizeof small), nullptr);  // cut to size - 1
  EXPECT_STREQ(small, "ond");
  ASSERT_NE(TFILE_gets(f.get(), line, sizeof line), nullptr);
  EXPECT_STREQ(line, "\n");
  ASSERT_NE(TFILE_gets(f.get(), line, sizeof line), nullptr);
  EXPECT_STREQ(line, "last without end");
  EXPECT_EQ(TFILE_is_eof(f.get()), 1);
  EXPECT_EQ(TFILE_gets(f.get(), line, sizeof line), nullptr);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

// ---- Position, size and length ----

TEST_F(TFileTest, SeekTellSizeAndTruncate) {
  FilePtr f = Open(path_);
  ASSERT_TRUE(f);
  EXPECT_EQ(TFILE_size(f.get()), 20);
  ASSERT_EQ(TFILE_seek(f.get(), 7, 0), 0);
  EXPECT_EQ(TFILE_tell(f.get()), 7);
  EXPECT_EQ(TFILE_size(f.get()), 20);
  EXPECT_EQ(TFILE_tell(f.get()), 7);  // size keeps the position
  ASSERT_EQ(TFILE_truncate(f.get(), 5), 0);
  EXPECT_EQ(TFILE_size(f.get()), 5);
  ASSERT_EQ(TFILE_truncate(f.get(), 8), 0);
  EXPECT_EQ(ReadAll(path_), std::string("01234\0\0\0", 8));
  EXPECT_EQ(TFILE_truncate(f.get(), -1), -1);
  EXPECT_EQ(LastLocation(), 30023050);
  EXPECT_EQ(TFILE_seek(f.get(), 0, 3), -1);
  EXPECT_EQ(LastLocation(), 30007050);
  EXPECT_EQ(TFILE_seek(f.get(), -100, 0), -1);
  EXPECT_EQ(LastLocation(), 30007100);
  EXPECT_EQ(TFILE_tell(f.get()), 7);

  EXPECT_EQ(TFILE_get_lock_timeout(f.get()), 0);
  EXPECT_EQ(TFILE_set_lock_timeout(f.get(), 30), 0);
  EXPECT_EQ(TFILE_get_lock_timeout(f.get()), 30);
  EXPECT_EQ(TFILE_set_lock_timeout(f.get(), -1), -1);
  EXPECT_EQ(LastLocation(), 30016050);
  EXPECT_EQ(TFILE_get_lock_timeout(f.get()), 30);
}

TEST_F(TFileTest, NullFileObjectIsRefusedEverywhere) {
  char buf[4];
  struct Case {
    const char* what;
    bool (*call)(char*);
    long location;
  } cases[] = {
      {"close", [](char*) { return TFILE_close(nullptr) == -1; }, 30006050},
      {"seek", [](char*) { return TFILE_seek(nullptr, 0, 0) == -1; }, 30007050},
      {"read", [](char* b) { return TFILE_read(nullptr, b, 1, 1) == 0; }, 30008050},
      {"write", [](char* b) { return TFILE_write(nullptr, b, 1, 1) == 0; }, 30009050},
      {"gets", [](char* b) { return TFILE_gets(nullptr, b, 4) == nullptr; }, 30010050},
      {"printf", [](char*) { return TFILE_printf(nullptr, "x") == -1; }, 30011050},
      {"flush", [](char*) { return TFILE_flush(nullptr) == -1; }, 30012050},
      {"tell", [](char*) { return TFILE_tell(nullptr) == -1; }, 30018050},
      {"size", [](char*) { return TFILE_size(nullptr) == -1; }, 30021050},
      {"rewind", [](char*) { return TFILE_rewind(nullptr) == -1; }, 30022050},
      {"get_lock_timeout", [](char*) { return TFILE_get_lock_timeout(nullptr) == -1; }, 30017050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSL_ResetStatus(0);
    EXPECT_TRUE(c.call(buf));
    EXPECT_EQ(LastLocation(), c.location);
  }
  EXPECT_EQ(TFILE_is_eof(nullptr), 1);
}

// ---- Paths ----

TEST_F(TFileTest, ExistsRemoveAndRename) {
  fs::path other = dir_ / "other.dat";
  WriteAll(other, "old");
  EXPECT_EQ(TFILE_exists(path_.c_str()), 1);
  EXPECT_EQ(TFILE_rename(path_.c_str(), other.c_str()), 0);  // replaces the target
  EXPECT_EQ(TFILE_exists(path_.c_str()), 0);
  EXPECT_EQ(ReadAll(other), "0123456789abcdefghij");

  EXPECT_EQ(TFILE_rename(path_.c_str(), other.c_str()), -1);
  EXPECT_EQ(LastLocation(), 30020500);
  EXPECT_EQ(TFILE_rename(nullptr, other.c_str()), -1);
  EXPECT_EQ(LastLocation(), 30020050);

  EXPECT_EQ(TFILE_remove(other.c_str()), 0);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(TFILE_remove(other.c_str()), -1);
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  EXPECT_EQ(s.location, 30019500);
  EXPECT_EQ(s.rc, ENOENT);
  EXPECT_EQ(TFILE_remove(nullptr), -1);
  EXPECT_EQ(LastLocation(), 30019050);
  EXPECT_EQ(TFILE_exists(nullptr), 0);
  EXPECT_EQ(LastLocation(), 30015050);
}

}  // namespace
