#include "vzk/ui/timer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

#include "vzk/ui/message.h"

namespace vzk::ui {

namespace {

// The timers of one window, kept as its child so they end with it.
class WindowTimers : public QObject {
 public:
  explicit WindowTimers(QObject* window) : QObject(window) { setObjectName(QStringLiteral("vzk_window_timers")); }
  std::map<uint32_t, QTimer*> timers;  // children of this object
};

WindowTimers* FindTimers(QObject* window, bool create) {
  if (window == nullptr) return nullptr;
  auto* t = window->findChild<WindowTimers*>(QStringLiteral("vzk_window_timers"), Qt::FindDirectChildrenOnly);
  if (t == nullptr && create) t = new WindowTimers(window);
  return t;
}

struct LooseTimer {
  std::unique_ptr<QTimer> timer;
  std::function<void(uint32_t)> onTick;
};

std::map<uint32_t, LooseTimer>& LooseTimers() {
  static std::map<uint32_t, LooseTimer> m;
  return m;
}

uint32_t NextLooseId() {
  static uint32_t next = 0;
  do {
    ++next;
  } while (next == 0 || LooseTimers().count(next) != 0);
  return next;
}

// The timer whose tick is running: stopping it from its own tick must not delete it under Qt.
QTimer* g_ticking = nullptr;

struct TickScope {
  explicit TickScope(QTimer* t) : prev(g_ticking) { g_ticking = t; }
  ~TickScope() { g_ticking = prev; }
  QTimer* prev;
};

void Dispose(QTimer* t) {
  t->stop();
  if (t == g_ticking)
    t->deleteLater();
  else
    delete t;
}

}  // namespace

uint32_t SetTimer(QObject* window, uint32_t id, int periodMs) {
  if (window == nullptr || id == 0 || periodMs <= 0) return 0;
  WindowTimers* wt = FindTimers(window, true);
  QTimer*& t = wt->timers[id];
  if (t == nullptr) {
    t = new QTimer(wt);
    QTimer* self = t;
    QObject::connect(t, &QTimer::timeout, wt, [window, id, self]() {
      TickScope scope(self);
      SendMessage(window, kWmTimer, id, 0);
    });
  }
  t->start(periodMs);
  return id;
}

bool KillTimer(QObject* window, uint32_t id) {
  WindowTimers* wt = FindTimers(window, false);
  if (wt == nullptr) return false;
  auto it = wt->timers.find(id);
  if (it == wt->timers.end()) return false;
  QTimer* t = it->second;
  wt->timers.erase(it);
  Dispose(t);
  return true;
}

bool HasTimer(QObject* window, uint32_t id) {
  WindowTimers* wt = FindTimers(window, false);
  return wt != nullptr && wt->timers.count(id) != 0;
}

uint32_t StartTimer(int periodMs, std::function<void(uint32_t)> onTick) {
  if (periodMs <= 0 || !onTick) return 0;
  const uint32_t id = NextLooseId();
  LooseTimer& lt = LooseTimers()[id];
  lt.timer = std::make_unique<QTimer>();
  lt.onTick = std::move(onTick);
  QTimer* self = lt.timer.get();
  QObject::connect(self, &QTimer::timeout, [id, self]() {
    auto it = LooseTimers().find(id);
    if (it == LooseTimers().end()) return;
    TickScope scope(self);
    auto f = it->second.onTick;  // the tick may stop this timer
    f(id);
  });
  lt.timer->start(periodMs);
  return id;
}

bool StopTimer(uint32_t id) {
  auto it = LooseTimers().find(id);
  if (it == LooseTimers().end()) return false;
  QTimer* t = it->second.timer.release();
  LooseTimers().erase(it);
  Dispose(t);
  return true;
}

}  // namespace vzk::ui
