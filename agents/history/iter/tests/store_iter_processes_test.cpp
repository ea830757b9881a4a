// Readers and the writer in separate processes: walkers during appends, walkers killed in
// the middle of a walk, and writers killed while they enter a record's keys.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "iter_fixture.h"

namespace {

using namespace itertest;

// store_writer's records: partitions of "1 hour" with the clock moved 7 seconds per
// record, so that about 500 records go into each partition.
constexpr const char* kInterval = "1 hour";
constexpr const char* kStep = "7";

// Reads a writer's "ack R PARTITION" lines on a thread of its own, so that the writer
// never waits for its pipe.
class Acks {
 public:
  explicit Acks(Child& writer) : writer_(writer), thread_([this] { Run(); }) {}
  ~Acks() {
    writer_.Kill();
    thread_.join();
  }
  // Waits until record r is acknowledged; false at the deadline or when the writer ended.
  bool WaitFor(long r, int timeoutMs = 60000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return last_ >= r || ended_; }) &&
           last_ >= r;
  }
  long Last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }
  std::vector<std::string> Failures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }

 private:
  void Run() {
    for (;;) {
      const std::string line = writer_.Line(600000);
      std::lock_guard<std::mutex> lock(mutex_);
      if (line.empty()) {
        ended_ = true;
        changed_.notify_all();
        return;
      }
      std::istringstream in(line);
      std::string word;
      long r = -1;
      if (in >> word >> r && word == "ack") last_ = r;
      if (word == "fail") failures_.push_back(line);
      changed_.notify_all();
    }
  }
  Child& writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  long last_ = -1;
  bool ended_ = false;
  std::vector<std::string> failures_;
  std::thread thread_;
};

class StoreIterProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    path_ = dir_ / "S";
  }
  void TearDown() override { TSL_ResetStatus(1); }

  std::vector<std::string> WriterArgs(long from, long count) const {
    return {HelperPath("store_writer"), path_, std::to_string(from), std::to_string(count), kInterval, "1000", kStep};
  }
  std::vector<std::string> WalkerArgs(long ms, unsigned seed, bool progress = false) const {
    std::vector<std::string> a = {HelperPath("iter_walker"), path_, std::to_string(ms), std::to_string(seed)};
    if (progress) a.push_back("progress");
    return a;
  }
  // A walker's last line when it ended well; otherwise what went wrong. One that says
  // nothing for a minute (far past the lock time-out) hangs: it is killed.
  static std::string Finish(Child& walker) {
    std::vector<std::string> lines = walker.Lines(60000);
    if (lines.empty() || (lines.back().rfind("ok ", 0) != 0 && lines.back().rfind("error:", 0) != 0)) {
      walker.Kill();
      return "hung after " + std::to_string(lines.size()) + " lines";
    }
    const int status = walker.Wait();
    for (const auto& l : lines)
      if (l.rfind("error:", 0) == 0) return l;
    if (status != 0 || lines.empty()) return "status " + std::to_string(status);
    return lines.back();
  }

  TempDir dir_{"iter_proc"};
  std::string path_;
  const std::vector<std::string> env_ = {"VZK_STORE_LOCK_TIMEOUT=5"};
};

TEST_F(StoreIterProcessesTest, ReadersWalkWhileTheWriterAppends) {
  Child writer(WriterArgs(0, -1), env_);
  Acks acks(writer);
  ASSERT_TRUE(acks.WaitFor(40));
  std::vector<std::unique_ptr<Child>> walkers;
  for (unsigned i = 0; i < 3; ++i) walkers.push_back(std::make_unique<Child>(WalkerArgs(3000, 17 + i), env_));
  for (auto& w : walkers) {
    const std::string last = Finish(*w);
    EXPECT_EQ(last.rfind("ok walks=", 0), 0u) << last;
  }
  const long before = acks.Last();
  EXPECT_TRUE(acks.WaitFor(before + 20)) << "the writer goes on";
  EXPECT_GT(before, 100) << "the writer appended during the walks";
  EXPECT_EQ(acks.Failures(), std::vector<std::string>{});
}

TEST_F(StoreIterProcessesTest, ReaderKilledInTheMiddleOfAWalkLeavesNoLock) {
  Child writer(WriterArgs(0, -1), env_);
  Acks acks(writer);
  ASSERT_TRUE(acks.WaitFor(300));
  for (unsigned i = 0; i < 8; ++i) {
    Child walker(WalkerArgs(60000, 100 + i, true), env_);
    bool inside = false;
    for (std::string l = walker.Line(); !l.empty() && !inside; l = walker.Line()) inside = l.rfind("walking ", 0) == 0;
    ASSERT_TRUE(inside) << "walker " << i << " did not get into a walk";
    walker.Kill(SIGKILL);
    EXPECT_EQ(walker.Wait(), -SIGKILL);
    // The writer's lock time-out is 5 seconds: a lock left behind would stop it.
    const long last = acks.Last();
    ASSERT_TRUE(acks.WaitFor(last + 10, 30000)) << "the writer is stuck after reader " << i << " was killed";
  }
  Child walker(WalkerArgs(1000, 7), env_);
  const std::string last = Finish(walker);
  EXPECT_EQ(last.rfind("ok walks=", 0), 0u) << last;
  EXPECT_EQ(acks.Failures(), std::vector<std::string>{});
}

TEST_F(StoreIterProcessesTest, WriterKilledInsideAKeyInsertionFailsReadersUntilTheNextAppend) {
  for (const char* point : {"partition.counted:1", "partition.key:2", "keyindex.flush:2"}) {
    SCOPED_TRACE(point);
    TSL_ResetStatus(1);
    TempDir dir("iter_kill");
    path_ = dir / "S";
    Child first(WriterArgs(0, 30));
    EXPECT_EQ(first.Lines().size(), 30u);
    ASSERT_EQ(first.Wait(), 0);
    Child killed(WriterArgs(30, 10), {std::string("STORE_KILL_AT=") + point});
    killed.Lines();
    ASSERT_EQ(killed.Wait(), -SIGKILL);
    {
      StorePtr s(TSTORE_Open(path_.c_str(), 0, nullptr));
      ASSERT_TRUE(s) << LastStatusText();
      for (long kf = 0; kf < 3; ++kf) {
        IterPtr it(TSTORE_getBeginIterator(s.get(), kf));
        ASSERT_TRUE(it);
        EXPECT_TRUE(it->failed) << "key field " << kf;
        EXPECT_EQ(it->current(it.get()), nullptr);
      }
      EXPECT_TRUE(HasStatus("Key indexes of partition 0 of store " + path_ +
                            " are incomplete; a writer rebuilds them at its next append."))
          << LastStatusText();
    }
    Child next(WriterArgs(31, 1));
    EXPECT_EQ(next.Lines(), std::vector<std::string>{"ack 31 0"});
    ASSERT_EQ(next.Wait(), 0);
    StorePtr s(TSTORE_Open(path_.c_str(), 0, nullptr));
    std::map<long, int32_t> times;
    for (long r = 0; r < 32; ++r) times[r] = RecordTime(r);
    EXPECT_EQ(TSTORE_getCollectionCount(s.get()), 32) << "the killed writer's record was counted";
    for (long kf = 0; kf < 3; ++kf) {
      IterPtr it(TSTORE_getBeginIterator(s.get(), kf)), end(TSTORE_getEndIterator(s.get(), kf));
      std::vector<Rec> recs;
      for (long r = 0; r < 32; ++r) recs.push_back(Rec{r, RecordTime(r), 0});
      Walked w = WalkForward(it.get(), end.get(), times, 40);
      EXPECT_EQ(w.error, "") << "key field " << kf;
      EXPECT_EQ(w.rs, Numbers(Ordered(recs, int(kf)))) << "key field " << kf;
    }
  }
}

}  // namespace
