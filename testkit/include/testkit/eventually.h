#pragma once
// The tests' one wait for a condition with a deadline.
#include <chrono>
#include <thread>

namespace testkit {

// Polls f every stepMs until it holds or timeoutMs passed.
template <class F>
bool Eventually(F f, long timeoutMs = 30000, long stepMs = 50) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (f()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
}

}  // namespace testkit
