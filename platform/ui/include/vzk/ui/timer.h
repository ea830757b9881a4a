#pragma once
// Timers on the Qt event loop.
//
// Window timers are named by (window, id): each tick sends kWmTimer with the id as wParam to
// the window's message handler (message.h). Setting a timer whose id the window already runs
// restarts it with the new period. Window-less timers get a process-wide id of their own and
// call a function on each tick.
#include <cstdint>
#include <functional>

class QObject;

namespace vzk::ui {

// Starts or restarts the window's timer id (non-zero) with a period in milliseconds. Returns
// the id, or 0 when the window is null, the id is 0 or the period is not positive.
uint32_t SetTimer(QObject* window, uint32_t id, int periodMs);
// Stops it; false when the window has no such timer.
bool KillTimer(QObject* window, uint32_t id);
bool HasTimer(QObject* window, uint32_t id);

// A timer without a window. Returns its id (never 0), or 0 when the period is not positive
// or the function is empty. The function may stop its own timer.
uint32_t StartTimer(int periodMs, std::function<void(uint32_t id)> onTick);
// False when no timer of that id runs.
bool StopTimer(uint32_t id);

}  // namespace vzk::ui
