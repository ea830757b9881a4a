#pragma once
// Timers without a window that call a virtual function of an object, on the thread of the
// Qt event loop (a QCoreApplication is enough). A process-wide registry maps each running
// system timer's id to its object.
#include <cstdint>

inline constexpr uint32_t kTarnWmTimer = 0x0113;

// The procedure a system timer calls: (window, message, id, system time in milliseconds).
using CTarnTimerProc = void (*)(void* window, uint32_t message, uint32_t id, uint32_t systemTime);

// Window-less system timers: SetSystemTimer returns a new id (never 0), or 0 when the
// interval is 0 or no procedure is given; the procedure is called with a null window,
// kTarnWmTimer and the id every interval until the timer is killed.
uint32_t SetSystemTimer(uint32_t intervalMs, CTarnTimerProc proc);
bool KillSystemTimer(uint32_t id);
bool IsSystemTimerRunning(uint32_t id);

class TimerObject {
 public:
  TimerObject() = default;
  TimerObject(const TimerObject&) = delete;
  TimerObject& operator=(const TimerObject&) = delete;
  // Stops the timer.
  virtual ~TimerObject();

  virtual void OnTimer(uint32_t systemTime) = 0;

  // Starts a system timer for this object (stopping a running one first); false when none
  // could be started.
  bool Start(uint32_t intervalMs);
  // Kills the timer when one runs; the id is 0 afterwards.
  void Stop();
  uint32_t GetId() const { return id_; }
  void SetOwner(void* owner) { owner_ = owner; }
  void* GetOwner() const { return owner_; }

 private:
  uint32_t id_ = 0;
  void* owner_ = nullptr;
};

// Kills the system timer and removes its id from the registry.
void KillTimerObject(uint32_t id);
// The procedure of TimerObject timers: calls the registered object's OnTimer; a tick for an
// id with no object kills that system timer.
void TimerObjectProc(void* window, uint32_t message, uint32_t id, uint32_t systemTime);
// The registered object of an id, or nullptr.
TimerObject* FindTimerObject(uint32_t id);
