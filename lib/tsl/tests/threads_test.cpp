#include "tsl/threads.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "testkit/eventually.h"
#include "tsl/locks.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A pipe whose read end blocks until the test writes or closes.
struct Gate {
  int fd[2] = {-1, -1};
  Gate() { EXPECT_EQ(pipe(fd), 0); }
  void Open() {
    if (fd[1] >= 0) close(fd[1]);
    fd[1] = -1;
  }
  ~Gate() {
    Open();
    close(fd[0]);
  }
};

// What a blocking worker saw; its destructor shows that a cancelled worker is unwound.
struct Probe {
  Gate* gate = nullptr;
  std::atomic<bool> returned{false};
  std::atomic<int> unwound{0};
};

struct UnwindMark {
  Probe* p;
  ~UnwindMark() { ++p->unwound; }
};

long BlockOnGate(void* arg) {
  auto* p = static_cast<Probe*>(arg);
  UnwindMark mark{p};
  char c;
  (void)!read(p->gate->fd[0], &c, 1);  // a cancellation point
  p->returned = true;
  return 0;
}

long QuickWorker(void* arg) {
  static_cast<std::atomic<bool>*>(arg)->store(true);
  return 7;
}

class WatchedThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TSL_InitThreads(), 0); }
};

TEST_F(WatchedThreadsTest, WorkerThatReturnsInTimeIsNotEnded) {
  long endedBefore = TSL_GetEndedThreadCount();
  std::atomic<bool> ran{false};
  TSL_HTHREAD dog = nullptr;
  ASSERT_EQ(TSL_CreateThreadWithTimeout(QuickWorker, &ran, 5000, &dog), 0);
  ASSERT_NE(dog, nullptr);
  auto start = Clock::now();
  EXPECT_EQ(TSL_WaitThread(dog, 5000), 0);
  EXPECT_LT(SecondsSince(start), 4.0);  // the watchdog ends with its worker, not at the time-out
  EXPECT_TRUE(ran);
  EXPECT_EQ(TSL_ThreadHasEnded(dog), 1);
  EXPECT_EQ(TSL_GetEndedThreadCount(), endedBefore);
  EXPECT_EQ(TSL_CloseThread(dog), 0);
}

TEST_F(WatchedThreadsTest, BlockedWorkerIsEndedAfterItsTimeout) {
  Gate gate;
  Probe probe;
  probe.gate = &gate;
  long endedBefore = TSL_GetEndedThreadCount();
  TSL_HTHREAD dog = nullptr;
  auto start = Clock::now();
  ASSERT_EQ(TSL_CreateThreadWithTimeout(BlockOnGate, &probe, 1000, &dog), 0);
  EXPECT_EQ(TSL_WaitThread(dog, 500), 1);  // still within its time
  EXPECT_EQ(TSL_ThreadHasEnded(dog), 0);
  EXPECT_EQ(TSL_WaitThread(dog, 10000), 0);
  double took = SecondsSince(start);
  EXPECT_GE(took, 0.95);
  EXPECT_LT(took, 5.0);
  EXPECT_FALSE(probe.returned);  // it never got past the read
  EXPECT_EQ(probe.unwound, 1);   // but its stack was unwound
  EXPECT_EQ(TSL_GetEndedThreadCount(), endedBefore + 1);
  EXPECT_EQ(TSL_CloseThread(dog), 0);
}

TEST_F(WatchedThreadsTest, WorkerBlockedWritingToAFullPipeIsEnded) {
  struct Writer {
    int fd;
    std::atomic<bool> done{false};
  };
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  fcntl(p[1], F_SETPIPE_SZ, 4096);
  Writer w{p[1]};
  auto write = [](void* arg) -> long {
    auto* wr = static_cast<Writer*>(arg);
    static char block[65536];
    (void)!::write(wr->fd, block, sizeof block);  // nobody reads: blocks
    wr->done = true;
    return 0;
  };
  TSL_HTHREAD dog = nullptr;
  ASSERT_EQ(TSL_CreateThreadWithTimeout(write, &w, 300, &dog), 0);
  EXPECT_EQ(TSL_WaitThread(dog, 10000), 0);
  EXPECT_FALSE(w.done);
  TSL_CloseThread(dog);
  close(p[0]);
  close(p[1]);
}

TEST_F(WatchedThreadsTest, SpinningWorkerIsLeftRunningAndNotCounted) {
  static std::atomic<bool> stop{false};
  static std::atomic<bool> finished{false};
  auto spin = [](void*) -> long {
    while (!stop) {
    }  // no cancellation point
    finished = true;
    return 0;
  };
  long endedBefore = TSL_GetEndedThreadCount();
  TSL_HTHREAD dog = nullptr;
  auto start = Clock::now();
  ASSERT_EQ(TSL_CreateThreadWithTimeout(spin, nullptr, 200, &dog), 0);
  EXPECT_EQ(TSL_WaitThread(dog, 10000), 0);  // the watchdog gives up after six tries
  EXPECT_GE(SecondsSince(start), 0.2 + 0.5);
  EXPECT_EQ(TSL_GetEndedThreadCount(), endedBefore);
  EXPECT_FALSE(finished);
  TSL_CloseThread(dog);
  // The cancel request stays pending; the worker still ends on its own.
  stop = true;
  EXPECT_TRUE(testkit::Eventually([&] { return finished.load(); }, 30000, 10));
}

TEST_F(WatchedThreadsTest, WithoutHandleTheWorkerStillRuns) {
  // Static: the detached worker and its watchdog may still be running when the test returns.
  static std::atomic<bool> ran;
  ran = false;
  ASSERT_EQ(TSL_CreateThreadWithTimeout(QuickWorker, &ran, 5000, nullptr), 0);
  EXPECT_TRUE(testkit::Eventually([&] { return ran.load(); }, 30000, 10));
}

TEST_F(WatchedThreadsTest, BadArguments) {
  TSL_HTHREAD h = reinterpret_cast<TSL_HTHREAD>(1);
  EXPECT_EQ(TSL_CreateThreadWithTimeout(nullptr, nullptr, 100, &h), -1);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(TSL_WaitThread(nullptr, 0), -1);
  EXPECT_EQ(TSL_ThreadHasEnded(nullptr), -1);
  EXPECT_EQ(TSL_CloseThread(nullptr), -1);
  EXPECT_EQ(TSL_AddThreadToList(nullptr, nullptr), -1);
  EXPECT_EQ(TSL_WaitThreadList(nullptr, 1), -1);
  TSL_THREADLIST* none = nullptr;
  EXPECT_EQ(TSL_FreeThreadList(&none), -1);
  EXPECT_EQ(TSL_FreeThreadList(nullptr), -1);
}

TEST_F(WatchedThreadsTest, ListReusesTheSlotOfAnEndedThread) {
  TSL_THREADLIST* list = TSL_CreateThreadList();
  ASSERT_NE(list, nullptr);
  Gate gate;
  Probe probe;
  probe.gate = &gate;
  TSL_HTHREAD running = nullptr;
  ASSERT_EQ(TSL_CreateThreadWithTimeout(BlockOnGate, &probe, 60000, &running), 0);
  ASSERT_EQ(TSL_AddThreadToList(list, running), 0);

  std::atomic<bool> ran{false};
  TSL_HTHREAD quick = nullptr;
  ASSERT_EQ(TSL_CreateThreadWithTimeout(QuickWorker, &ran, 5000, &quick), 0);
  ASSERT_EQ(TSL_WaitThread(quick, 5000), 0);
  ASSERT_EQ(TSL_AddThreadToList(list, quick), 0);
  EXPECT_EQ(TSL_GetThreadListCount(list), 2);

  // quick has ended: its slot takes the next handle instead of a new one.
  for (int i = 0; i < 3; ++i) {
    std::atomic<bool> again{false};
    TSL_HTHREAD h = nullptr;
    ASSERT_EQ(TSL_CreateThreadWithTimeout(QuickWorker, &again, 5000, &h), 0);
    ASSERT_EQ(TSL_WaitThread(h, 5000), 0);
    ASSERT_EQ(TSL_AddThreadToList(list, h), 0);
    EXPECT_EQ(TSL_GetThreadListCount(list), 2);
  }

  gate.Open();
  EXPECT_EQ(TSL_WaitThreadList(list, 10), 0);
  EXPECT_TRUE(probe.returned);
  EXPECT_EQ(TSL_FreeThreadList(&list), 0);
  EXPECT_EQ(list, nullptr);
}

TEST_F(WatchedThreadsTest, WaitListWaitsForEachThreadInTurn) {
  Gate gate;
  Probe probes[3];
  TSL_THREADLIST* list = TSL_CreateThreadList();
  ASSERT_NE(list, nullptr);
  for (Probe& p : probes) {
    p.gate = &gate;
    TSL_HTHREAD h = nullptr;
    ASSERT_EQ(TSL_CreateThreadWithTimeout(BlockOnGate, &p, 60000, &h), 0);
    ASSERT_EQ(TSL_AddThreadToList(list, h), 0);
  }
  auto start = Clock::now();
  EXPECT_EQ(TSL_WaitThreadList(list, 1), -2);  // none ended: one second each
  double took = SecondsSince(start);
  EXPECT_GE(took, 2.9);
  EXPECT_LT(took, 6.0);

  gate.Open();
  EXPECT_EQ(TSL_WaitThreadList(list, 10), 0);
  for (Probe& p : probes) EXPECT_TRUE(p.returned);
  EXPECT_EQ(TSL_FreeThreadList(&list), 0);
}

TEST_F(WatchedThreadsTest, LockIndexOutsideTheRangeDoesNothing) {
  TSL_Lock(7);
  std::atomic<bool> passed{false};
  std::thread other([&] {
    TSL_Lock(7);
    TSL_Unlock(7);
    passed = true;
  });
  other.join();
  TSL_Unlock(7);
  EXPECT_TRUE(passed);
}

}  // namespace
