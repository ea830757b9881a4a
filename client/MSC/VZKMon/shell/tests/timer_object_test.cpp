// Timer objects on the Qt event loop of a QCoreApplication.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "vzkmon/timer_object.h"

namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "vzkmon_timer_object_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Runs the event loop until done() holds or the deadline passes.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  App();
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class Counter : public TimerObject {
 public:
  void OnTimer(uint32_t time) override {
    ++ticks;
    last = time;
    if (onTick) onTick(*this);
  }
  int ticks = 0;
  uint32_t last = 0;
  std::function<void(Counter&)> onTick;
};

TEST(ConsoleTimerObject, TicksUntilStopped) {
  App();
  Counter a, witness;
  int owner = 0;
  a.SetOwner(&owner);
  EXPECT_EQ(a.GetOwner(), &owner);
  EXPECT_EQ(a.GetId(), 0u);
  ASSERT_TRUE(a.Start(5));
  ASSERT_NE(a.GetId(), 0u);
  EXPECT_EQ(FindTimerObject(a.GetId()), &a);
  ASSERT_TRUE(RunUntil([&] { return a.ticks >= 3; }));
  const uint32_t id = a.GetId();
  a.Stop();
  EXPECT_EQ(a.GetId(), 0u);
  EXPECT_EQ(FindTimerObject(id), nullptr);
  EXPECT_FALSE(IsSystemTimerRunning(id));
  // A second timer of the same period ticks on: the stopped one stays silent meanwhile.
  const int stoppedAt = a.ticks;
  ASSERT_TRUE(witness.Start(5));
  ASSERT_TRUE(RunUntil([&] { return witness.ticks >= 5; }));
  EXPECT_EQ(a.ticks, stoppedAt);
  // A timer may stop itself from its tick.
  Counter self;
  self.onTick = [](Counter& c) {
    if (c.ticks == 2) c.Stop();
  };
  ASSERT_TRUE(self.Start(5));
  const int witnessed = witness.ticks;
  ASSERT_TRUE(RunUntil([&] { return witness.ticks >= witnessed + 5; }));
  EXPECT_EQ(self.ticks, 2);
  EXPECT_EQ(self.GetId(), 0u);
  witness.Stop();
}

TEST(ConsoleTimerObject, UnregisteredIdKillsItsTimer) {
  App();
  // A system timer of the timer-object procedure whose id no object holds.
  const uint32_t id = SetSystemTimer(5, TimerObjectProc);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(IsSystemTimerRunning(id));
  ASSERT_TRUE(RunUntil([&] { return !IsSystemTimerRunning(id); }));
  EXPECT_EQ(SetSystemTimer(0, TimerObjectProc), 0u);
  EXPECT_EQ(SetSystemTimer(5, nullptr), 0u);
}

TEST(ConsoleTimerObject, DestructionAndRestartStopTheOldTimer) {
  App();
  auto t = std::make_unique<Counter>();
  ASSERT_TRUE(t->Start(5));
  const uint32_t first = t->GetId();
  ASSERT_TRUE(RunUntil([&] { return t->ticks >= 1; }));
  // A start while running replaces the timer: the old id no longer points at the object.
  ASSERT_TRUE(t->Start(5));
  const uint32_t second = t->GetId();
  EXPECT_NE(first, second);
  EXPECT_FALSE(IsSystemTimerRunning(first));
  EXPECT_EQ(FindTimerObject(first), nullptr);
  t.reset();
  EXPECT_FALSE(IsSystemTimerRunning(second));
  EXPECT_EQ(FindTimerObject(second), nullptr);
  // The loop runs on without touching the deleted object (the sanitizer would see it).
  Counter witness;
  ASSERT_TRUE(witness.Start(5));
  ASSERT_TRUE(RunUntil([&] { return witness.ticks >= 3; }));
}

}  // namespace
