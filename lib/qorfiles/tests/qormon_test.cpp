#include "qorfiles/qormon.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lock_holder.h"
#include "qorfiles/qordata_internal.h"
#include "qorfiles/qormon_internal.h"
#include "testkit/thread_state.h"
#include "vzk/os/file_lock.h"

namespace {

const std::string kHeader =
    "#\n"
    "#  This file contains one line for each known QOR.\n"
    "#  syntax:  \"<name>\",\"<domain>\",\"<id>\",\"<connect string>\"\n"
    "#\n"
    "#\n";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Line(const std::string& name, const std::string& domain, const std::string& id,
                 const std::string& rest = "\"SOCK\",\"1\",\"60\",\"120\",\"3600\",\"1\",\"100\",\"0\"") {
  return "\"" + name + "\",\"" + domain + "\",\"" + id + "\"," + rest + " \n";
}

struct Seen {
  long id;
  std::string name;
  long pulse, up;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << s.id << "/" << s.name << "/" << s.pulse << "/" << s.up;
}

std::vector<Seen> Entries(TVECTOR* v) {
  std::vector<Seen> out;
  if (!v) return out;
  TVECTORITER* it = TVECTOR_begin(v);
  TVECTORITER* end = TVECTOR_end(v);
  for (; !it->equals(it, end); it->next(it)) {
    auto* e = static_cast<TQORMONENTRY*>(it->get(it));
    out.push_back({TQORMON_getId(e), TQORMON_getName(e), TQORMON_getPulseInterval(e), TQORMON_getUpSince(e)});
  }
  it->destroy(it);
  end->destroy(end);
  TVECTOR_destroy(v);
  return out;
}

class QorMonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tqor_qormon_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    path_ = dir_ + "/qormonitor.txt";
    mon_ = TQORMON_create(path_.c_str());
    ASSERT_NE(mon_, nullptr);
  }
  void TearDown() override {
    TQORMON_destroy(mon_);
    tqor::SetQorMonLockTimeout(TQORDATA_LOCK_TIMEOUT);
    std::filesystem::remove_all(dir_);
  }

  TQORMONENTRY* Entry(long id, const char* name, long up = 0) {
    return TQORMON_createEntry(id, name, "dom", "socket,stream,client,h,1", 1, 60, 120, 3600, 1, up, 0);
  }

  int Append(long id, const char* name, long up = 0) {
    TQORMONENTRY* e = Entry(id, name, up);
    int rc = TQORMON_append(mon_, e);
    TQORMON_destroyEntry(e);
    return rc;
  }

  size_t FilesInFolder() const {
    size_t n = 0;
    for ([[maybe_unused]] auto& f : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }

  std::string dir_, path_;
  TQORMON* mon_ = nullptr;
};

TEST_F(QorMonTest, CreateWritesHeaderOnce) {
  EXPECT_EQ(ReadText(path_), kHeader);
  ASSERT_EQ(Append(3, "q3", 77), 0);
  EXPECT_EQ(ReadText(path_), kHeader + "\"Q3\",\"DOM\",\"3\",\"SOCKET,STREAM,CLIENT,H,1\",\"1\",\"60\",\"120\",\"3600\",\"1\",\"77\",\"0\" \n");
  TQORMON* again = TQORMON_create(path_.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Entries(TQORMON_getList(again)).size(), 1u);
  TQORMON_destroy(again);
  EXPECT_NE(ReadText(path_), kHeader);
}

TEST_F(QorMonTest, LastLineOfAQorWins) {
  ASSERT_EQ(Append(1, "A", 10), 0);
  ASSERT_EQ(Append(2, "B", 20), 0);
  ASSERT_EQ(Append(1, "A", 30), 0);

  TQORMONENTRY* byName = TQORMON_getEntryByName(mon_, "a");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(TQORMON_getUpSince(byName), 30);
  TQORMON_destroyEntry(byName);
  TQORMONENTRY* byId = TQORMON_getEntryById(mon_, 1);
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(TQORMON_getUpSince(byId), 30);
  TQORMON_destroyEntry(byId);
  EXPECT_EQ(TQORMON_getEntryById(mon_, 9), nullptr);

  EXPECT_EQ(Entries(TQORMON_getListByDomain(mon_, "DOM")),
            (std::vector<Seen>{{2, "B", 60, 20}, {1, "A", 60, 30}}));
  EXPECT_EQ(Entries(TQORMON_getList(mon_)),
            (std::vector<Seen>{{1, "A", 60, 10}, {2, "B", 60, 20}, {1, "A", 60, 30}}));
  EXPECT_TRUE(Entries(TQORMON_getListByDomain(mon_, "ELSEWHERE")).empty());
}

TEST_F(QorMonTest, LinesThatAreNotEntriesAreSkipped) {
  const std::string rest = "\"S\",\"1\",\"%P\",\"120\",\"3600\",\"-2\",\"%U\",\"\"";
  auto with = [&](const char* pulse, const char* up) {
    std::string r = rest;
    r.replace(r.find("%P"), 2, pulse);
    r.replace(r.find("%U"), 2, up);
    return r;
  };
  WriteText(path_, kHeader + Line("EMPTYUP", "D", "1", with("60", "")) +
                       Line("NEGPULSE", "D", "2", with("-1", "5")) +
                       "\"SHORT\",\"D\",\"3\",\"S\"\n" + Line("NEGID", "D", "-4", with("60", "5")) +
                       Line("", "D", "5", with("60", "5")) + "   \n" +
                       Line("OK", "D", "6", with("60", "5")));
  EXPECT_EQ(Entries(TQORMON_getList(mon_)),
            (std::vector<Seen>{{1, "EMPTYUP", 60, 0}, {6, "OK", 60, 5}}));
  TQORMONENTRY* e = TQORMON_getEntryByName(mon_, "EMPTYUP");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(TQORMON_getState(e), -2);
  EXPECT_EQ(TQORMON_getDownSince(e), 0);
  TQORMON_destroyEntry(e);
}

TEST_F(QorMonTest, RemoveByIdRewritesWithoutIt) {
  ASSERT_EQ(Append(1, "A"), 0);
  ASSERT_EQ(Append(2, "B"), 0);
  ASSERT_EQ(Append(1, "A", 5), 0);
  ASSERT_EQ(Append(3, "C"), 0);
  ASSERT_EQ(Append(1, "A", 9), 0);
  std::string text = ReadText(path_);
  text += "garbage line\n";
  WriteText(path_, text);
  struct stat before {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);

  ASSERT_EQ(TQORMON_removeById(mon_, nullptr, 1), 0);
  EXPECT_EQ(Entries(TQORMON_getList(mon_)), (std::vector<Seen>{{2, "B", 60, 0}, {3, "C", 60, 0}}));
  const std::string after = ReadText(path_);
  EXPECT_EQ(after.substr(0, kHeader.size()), kHeader);
  EXPECT_EQ(after.find("garbage"), std::string::npos);
  struct stat now {};
  ASSERT_EQ(stat(path_.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, before.st_ino) << "a new file took the old one's name";
  EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";

  EXPECT_EQ(TQORMON_removeById(mon_, nullptr, 1), -1);
}

TEST_F(QorMonTest, WritesRefuseWhatWouldBreakTheLine) {
  struct Case {
    const char* what;
    TQORMONENTRY* entry;
  };
  const Case cases[] = {
      {"newline", TQORMON_createEntry(1, "A\n\"EVIL\",\"D\",\"9\"", "D", "C", 1, 1, 1, 1, 1, 0, 0)},
      {"quote", TQORMON_createEntry(1, "A", "D\"", "C", 1, 1, 1, 1, 1, 0, 0)},
      {"backslash", TQORMON_createEntry(1, "A", "D", "C\\", 1, 1, 1, 1, 1, 0, 0)},
      {"empty", TQORMON_createEntry(1, "", "D", "C", 1, 1, 1, 1, 1, 0, 0)},
      {"negative pulse", TQORMON_createEntry(1, "A", "D", "C", 1, -1, 1, 1, 1, 0, 0)},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.entry, nullptr) << c.what;
    EXPECT_EQ(TQORMON_put(mon_, c.entry), -1) << c.what;
    EXPECT_EQ(TQORMON_append(mon_, c.entry), -1) << c.what;
    TQORMON_destroyEntry(c.entry);
  }
  EXPECT_EQ(ReadText(path_), kHeader);
  EXPECT_EQ(TQORMON_createEntry(-1, "A", "D", "C", 1, 1, 1, 1, 1, 0, 0), nullptr);
  EXPECT_EQ(TQORMON_createEntry(1, nullptr, "D", "C", 1, 1, 1, 1, 1, 0, 0), nullptr);
}

TEST_F(QorMonTest, EntriesCompareAndCopy) {
  TQORMONENTRY* a = Entry(1, "a");
  TQORMONENTRY* b = TQORMON_createEntry(1, "A", "DOM", "SOCKET,STREAM,CLIENT,H,1", 1, 60, 120, 3600, 1, 0, 0);
  TQORMONENTRY* c = TQORMON_dupEntry(a);
  EXPECT_EQ(TQORMON_isEqualEntry(a, b), 1);
  EXPECT_EQ(TQORMON_isEqualEntry(a, c), 1);
  TQORMON_setState(c, -1);
  EXPECT_EQ(TQORMON_isEqualEntry(a, c), 0);
  EXPECT_EQ(TQORMON_isSameQor(a, c), 1);
  EXPECT_EQ(TQORMON_getMode(TQORMON_setMode(c, 2)), 2);
  EXPECT_EQ(TQORMON_getMode(nullptr), 0);
  EXPECT_EQ(TQORMON_getName(nullptr), nullptr);
  for (TQORMONENTRY* e : {a, b, c}) TQORMON_destroyEntry(e);
}

TEST_F(QorMonTest, SplitDuration) {
  struct Case {
    long seconds, d, h, m, s;
  };
  const Case cases[] = {
      {86400 + 3600 + 60 + 1, 1, 1, 1, 1}, {59, 0, 0, 0, 59}, {86400, 1, 0, 0, 0},
      {3 * 86400 + 7200 + 59, 3, 2, 0, 59}, {0, 0, 0, 0, 0}, {-100, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    long d = -1, h = -1, m = -1, s = -1;
    ASSERT_EQ(TQORMON_splitDuration(c.seconds, &d, &h, &m, &s), 1);
    EXPECT_EQ((std::vector<long>{d, h, m, s}), (std::vector<long>{c.d, c.h, c.m, c.s})) << c.seconds;
  }
  long x;
  EXPECT_EQ(TQORMON_splitDuration(5, &x, &x, nullptr, &x), 0);
}

TEST_F(QorMonTest, LockHeldByAnotherProcessFailsAfterTheTimeOut) {
  LockHolder holder;
  ASSERT_TRUE(holder.Start(path_, 5000));
  tqor::SetQorMonLockTimeout(1);
  EXPECT_EQ(Append(1, "A"), -1);
  EXPECT_EQ(TQORMON_getList(mon_), nullptr);
  holder.Stop();
  EXPECT_EQ(Append(1, "A"), 0);
}

// An append that waits while the file is replaced goes to the new file.
TEST_F(QorMonTest, AppendWaitingDuringRewriteLandsInTheNewFile) {
  int fd = open(path_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(vzk::os::TryLockRange(fd, vzk::os::LockKind::Write, 0, 0), 0);
  int rc = -2;
  std::promise<pid_t> appenderTid;
  std::thread appender([&] {
    appenderTid.set_value(gettid());
    rc = Append(7, "LATE");
  });
  // The file is replaced once the append found it locked and waits to try again.
  EXPECT_TRUE(testkit::WaitUntilInSleepCall(getpid(), appenderTid.get_future().get(), 30000));
  ASSERT_EQ(tqor::ReplaceFileWithContent(path_, kHeader + Line("NEW", "DOM", "2")), 0);
  close(fd);  // drops the lock on the replaced file
  appender.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Entries(TQORMON_getList(mon_)), (std::vector<Seen>{{2, "NEW", 60, 100}, {7, "LATE", 60, 0}}));
}

// A writer that is killed at any moment leaves the old file or the new one, whole; the
// readers meanwhile always find a whole file.
TEST_F(QorMonTest, RewriteKilledAtAnyPointLeavesAWholeFile) {
  auto list = [&](long n) {
    TVECTOR* v = TVECTOR_create(0, nullptr, nullptr);
    for (long i = 0; i < n; ++i) TVECTOR_pushBack(v, Entry(i, ("Q" + std::to_string(i)).c_str()));
    return v;
  };
  auto release = [](TVECTOR* v) {
    TVECTORITER* it = TVECTOR_begin(v);
    TVECTORITER* end = TVECTOR_end(v);
    for (; !it->equals(it, end); it->next(it)) TQORMON_destroyEntry(static_cast<TQORMONENTRY*>(it->get(it)));
    it->destroy(it);
    end->destroy(end);
    TVECTOR_destroy(v);
  };
  TVECTOR* small = list(3);
  TVECTOR* large = list(40);
  ASSERT_EQ(TQORMON_rewrite(mon_, small), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0;; ++i) TQORMON_rewrite(mon_, i % 2 ? small : large);
  }
  for (int i = 0; i < 200; ++i) {
    const size_t n = Entries(TQORMON_getList(mon_)).size();
    ASSERT_TRUE(n == 3 || n == 40) << "read " << n << " entries";
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  TVECTOR* after = TQORMON_getList(mon_);
  ASSERT_NE(after, nullptr);
  const size_t n = TVECTOR_count(after);
  EXPECT_TRUE(n == 3 || n == 40) << n;
  const std::string text = ReadText(path_);
  EXPECT_EQ(text.substr(0, kHeader.size()), kHeader);
  EXPECT_EQ(text.back(), '\n');
  Entries(after);
  release(small);
  release(large);
}

}  // namespace
