// Window messages (sent and posted) and timers on the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "vzk/ui/message.h"
#include "vzk/ui/timer.h"

namespace {

using vzk::ui::kWmTimer;
using vzk::ui::kWmUser;

// The handler returns twice its first parameter, so the 42 for a sent 21 can only come from the
// handler having run inside the call. Posted messages carry their index instead, which lets their
// order be checked.
TEST(UiMessage, SentMessagesAnswerAtOncePostedOnesArriveInOrder) {
  QWidget w;
  std::vector<std::pair<intptr_t, intptr_t>> got;
  vzk::ui::SetMessageHandler(&w, kWmUser + 1, [&](intptr_t wp, intptr_t lp) {
    got.emplace_back(wp, lp);
    return wp * 2;
  });
  EXPECT_EQ(vzk::ui::SendMessage(&w, kWmUser + 1, 21, 0), 42);
  EXPECT_EQ(vzk::ui::SendMessage(&w, kWmUser + 2, 1, 1), 0);  // no handler
  EXPECT_EQ(vzk::ui::SendMessage(nullptr, kWmUser + 1, 1, 1), 0);
  // Drops the (21, 0) pair the sent message left, so that sizes and indexes below count posted
  // messages only.
  got.clear();

  // A pointer-sized parameter keeps all its bits.
  const intptr_t address = reinterpret_cast<intptr_t>(&w);
  for (intptr_t i = 0; i < 50; ++i) ASSERT_TRUE(vzk::ui::PostMessage(&w, kWmUser + 1, i, address));
  EXPECT_TRUE(got.empty());  // nothing before the event loop runs
  // Runs the event loop until the condition holds; 20000 ms is just the upper limit. The assertion
  // also keeps the loop below from indexing past the end of a short vector.
  ASSERT_TRUE(QTest::qWaitFor([&]() { return got.size() == 50; }, 20000));
  for (intptr_t i = 0; i < 50; ++i) {
    EXPECT_EQ(got[static_cast<size_t>(i)].first, i);
    EXPECT_EQ(got[static_cast<size_t>(i)].second, address);
  }
  // The handler refers to `got`, which is destroyed before `w`, so it is taken off while both
  // still exist.
  vzk::ui::SetMessageHandler(&w, kWmUser + 1, nullptr);
  EXPECT_FALSE(vzk::ui::HasMessageHandler(&w, kWmUser + 1));
}

TEST(UiMessage, APostedMessageForAnObjectDestroyedBeforeDeliveryIsDropped) {
  int calls = 0;
  auto w = std::make_unique<QWidget>();
  vzk::ui::SetMessageHandler(w.get(), kWmUser + 903, [&](intptr_t, intptr_t) { return ++calls; });
  // Posted while the widget is alive and still queued when the next line destroys it.
  vzk::ui::PostMessage(w.get(), kWmUser + 903, 0, 0);
  w.reset();
  QCoreApplication::processEvents();
  // Flushes posted events still in the queue, so a count of zero can't just mean that delivery was
  // pending.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(vzk::ui::PostMessage(nullptr, kWmUser, 0, 0));
}

TEST(UiMessage, AWindowsRegistrationFindsItUntilItGoesOrTheRegistrationEnds) {
  auto w = std::make_unique<QWidget>();
  QWidget other;
  const uintptr_t a = vzk::ui::RegisterWindow(w.get());
  const uintptr_t b = vzk::ui::RegisterWindow(&other);
  // A second registration of the same window gets its own number; both find the window, and ending
  // one leaves the other valid.
  const uintptr_t again = vzk::ui::RegisterWindow(w.get());
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_NE(a, again);
  EXPECT_EQ(vzk::ui::RegisterWindow(nullptr), 0u);
  EXPECT_EQ(vzk::ui::FindRegisteredWindow(a), w.get());
  EXPECT_EQ(vzk::ui::FindRegisteredWindow(again), w.get());
  vzk::ui::UnregisterWindow(again);
  EXPECT_EQ(vzk::ui::FindRegisteredWindow(again), nullptr);
  EXPECT_EQ(vzk::ui::FindRegisteredWindow(a), w.get());
  // Destroyed without unregistering `a`: the lookup must then give null rather than a dangling
  // pointer.
  w.reset();
  EXPECT_EQ(vzk::ui::FindRegisteredWindow(a), nullptr);
  EXPECT_EQ(vzk::ui::FindRegisteredWindow(b), &other);
  // A new window never takes an old number.
  QWidget third;
  const uintptr_t c = vzk::ui::RegisterWindow(&third);
  EXPECT_NE(c, a);
  EXPECT_NE(c, again);
  EXPECT_EQ(vzk::ui::FindRegisteredWindow(a), nullptr);
  EXPECT_EQ(vzk::ui::FindRegisteredWindow(0), nullptr);
}

TEST(UiTimer, WindowTimersTickAsMessagesWithTheirIdAndStopWhenKilled) {
  QWidget w;
  std::vector<intptr_t> ticks;
  // One handler serves all timers of the window, told apart by the id in the first parameter.
  vzk::ui::SetMessageHandler(&w, kWmTimer, [&](intptr_t id, intptr_t) {
    ticks.push_back(id);
    // A timer stopped from its own tick ends cleanly.
    if (id == 2 && std::count(ticks.begin(), ticks.end(), 2) == 3) vzk::ui::KillTimer(&w, 2);
    return 0;
  });
  // An id of 0 and an interval of 0 are both refused with 0; success returns the id asked for.
  EXPECT_EQ(vzk::ui::SetTimer(&w, 0, 10), 0u);
  EXPECT_EQ(vzk::ui::SetTimer(&w, 1, 0), 0u);
  ASSERT_EQ(vzk::ui::SetTimer(&w, 1, 5), 1u);
  ASSERT_EQ(vzk::ui::SetTimer(&w, 2, 5), 2u);
  // Both timers run at 5 ms, so by the fifth tick of timer 1 an unstopped timer 2 would normally
  // have passed three.
  ASSERT_TRUE(QTest::qWaitFor([&]() { return std::count(ticks.begin(), ticks.end(), 1) >= 5; }, 20000));
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), 2), 3);
  EXPECT_FALSE(vzk::ui::HasTimer(&w, 2));
  EXPECT_TRUE(vzk::ui::KillTimer(&w, 1));
  EXPECT_FALSE(vzk::ui::KillTimer(&w, 1));
  // A timer of the same interval started now ticks from the same loop: after three of its
  // ticks, a tick of the killed ones would have come.
  const size_t before = ticks.size();
  ASSERT_EQ(vzk::ui::SetTimer(&w, 3, 5), 3u);
  ASSERT_TRUE(QTest::qWaitFor([&]() { return std::count(ticks.begin(), ticks.end(), 3) >= 3; }, 20000));
  EXPECT_TRUE(vzk::ui::KillTimer(&w, 3));
  // Everything recorded since `before` must be timer 3's: with 8 ticks before and 11 now, three 3s
  // are expected, and a late 1 or 2 would break the equality.
  EXPECT_EQ(std::count(ticks.begin() + static_cast<long>(before), ticks.end(), 3),
            static_cast<long>(ticks.size() - before));
}

TEST(UiTimer, WindowLessTimersHaveTheirOwnIdsAndMayStopThemselves) {
  std::vector<uint32_t> seen;
  uint32_t id = 0;
  id = vzk::ui::StartTimer(5, [&](uint32_t tick) {
    // Recorded before the size is tested, so the third tick is the one that stops the timer.
    seen.push_back(tick);
    if (seen.size() == 3) {
      EXPECT_TRUE(vzk::ui::StopTimer(tick));
    }
  });
  ASSERT_NE(id, 0u);
  const uint32_t other = vzk::ui::StartTimer(1000, [](uint32_t) {});
  EXPECT_NE(other, id);
  ASSERT_TRUE(QTest::qWaitFor([&]() { return seen.size() == 3; }, 20000));
  // After three ticks of another timer of the same interval, a fourth of the stopped one would
  // have come.
  int markerTicks = 0;
  const uint32_t marker = vzk::ui::StartTimer(5, [&](uint32_t) { ++markerTicks; });
  ASSERT_NE(marker, 0u);
  ASSERT_TRUE(QTest::qWaitFor([&]() { return markerTicks >= 3; }, 20000));
  // Its callback refers to a local counter, so it must not outlive this test.
  EXPECT_TRUE(vzk::ui::StopTimer(marker));
  EXPECT_EQ(seen, std::vector<uint32_t>(3, id));
  EXPECT_FALSE(vzk::ui::StopTimer(id));
  // Still running, unlike `id`, which stopped itself and so gave false.
  EXPECT_TRUE(vzk::ui::StopTimer(other));
  EXPECT_EQ(vzk::ui::StartTimer(0, [](uint32_t) {}), 0u);
}

}  // namespace
