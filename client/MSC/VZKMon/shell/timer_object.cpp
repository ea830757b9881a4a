#include "vzkmon/timer_object.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

struct SystemTimer {
  std::unique_ptr<QTimer> timer;
  CTarnTimerProc proc = nullptr;
};

std::map<uint32_t, SystemTimer>& SystemTimers() {
  static std::map<uint32_t, SystemTimer> timers;
  return timers;
}

std::unordered_map<uint32_t, TimerObject*>& Registry() {
  static std::unordered_map<uint32_t, TimerObject*> registry;
  return registry;
}

// The timer whose procedure runs: killing it from its own tick must not delete it under Qt.
QTimer* g_ticking = nullptr;

uint32_t SystemTime() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

uint32_t NextId() {
  static uint32_t next = 0;
  do {
    ++next;
  } while (next == 0 || SystemTimers().count(next) != 0);
  return next;
}

}  // namespace

uint32_t SetSystemTimer(uint32_t intervalMs, CTarnTimerProc proc) {
  if (intervalMs == 0 || proc == nullptr) return 0;
  const uint32_t id = NextId();
  SystemTimer& st = SystemTimers()[id];
  st.timer = std::make_unique<QTimer>();
  st.proc = proc;
  QTimer* self = st.timer.get();
  QObject::connect(self, &QTimer::timeout, [id, self] {
    auto it = SystemTimers().find(id);
    if (it == SystemTimers().end()) return;
    const CTarnTimerProc proc = it->second.proc;
    QTimer* outer = g_ticking;
    g_ticking = self;
    proc(nullptr, kTarnWmTimer, id, SystemTime());
    g_ticking = outer;
  });
  self->start(static_cast<int>(std::min<uint32_t>(intervalMs, INT32_MAX)));
  return id;
}

bool KillSystemTimer(uint32_t id) {
  auto it = SystemTimers().find(id);
  if (it == SystemTimers().end()) return false;
  QTimer* t = it->second.timer.release();
  SystemTimers().erase(it);
  t->stop();
  if (t == g_ticking)
    t->deleteLater();
  else
    delete t;
  return true;
}

bool IsSystemTimerRunning(uint32_t id) { return SystemTimers().count(id) != 0; }

TimerObject::~TimerObject() { Stop(); }

bool TimerObject::Start(uint32_t intervalMs) {
  // A second start without a stop would leave the first id pointing at this object.
  Stop();
  id_ = SetSystemTimer(intervalMs, TimerObjectProc);
  if (id_ == 0) return false;
  Registry()[id_] = this;
  return true;
}

void TimerObject::Stop() {
  if (id_ == 0) return;
  KillTimerObject(id_);
  id_ = 0;
}

void KillTimerObject(uint32_t id) {
  KillSystemTimer(id);
  Registry().erase(id);
}

void TimerObjectProc(void*, uint32_t, uint32_t id, uint32_t systemTime) {
  auto it = Registry().find(id);
  if (it == Registry().end()) {
    KillSystemTimer(id);
    return;
  }
  it->second->OnTimer(systemTime);
}

TimerObject* FindTimerObject(uint32_t id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : it->second;
}
