#include "vzkmon/data_ready.h"

#include <QPointer>
#include <algorithm>
#include <vector>

#include "vzk/ui/message.h"

namespace vzkmon {

namespace {

// Notice handlers running now, of any window: while one runs, the others wait.
int g_running = 0;

std::vector<QPointer<DataReadyTarget>>& Waiting() {
  static std::vector<QPointer<DataReadyTarget>> w;
  return w;
}

}  // namespace

DataReadyTarget::DataReadyTarget(QObject* window, Handler handler, long message)
    : QObject(window), window_(window), handler_(std::move(handler)), message_(message) {
  registration_ = vzk::ui::RegisterWindow(this);
  // The window's handler finds its target while the target lives; the target may go before
  // its window, and must not touch a window that is being destroyed.
  QPointer<DataReadyTarget> self(this);
  vzk::ui::SetMessageHandler(window, static_cast<uint32_t>(message), [self](intptr_t, intptr_t) -> intptr_t {
    if (!self.isNull()) self->Deliver();
    return 0;
  });
}

DataReadyTarget::~DataReadyTarget() { vzk::ui::UnregisterWindow(registration_); }

TDATA_TARGET DataReadyTarget::Target() const {
  TDATA_TARGET t;
  t.window = &DataReadyTarget::Notify;
  t.context = reinterpret_cast<void*>(registration_);
  return t;
}

HTDATA DataReadyTarget::Open(HTSESS s, const char* path, long kind, const char* parms) {
  return TDATA_Open(s, path, kind, parms, Target(), TDATA_NOTIFY_WINDOW);
}

long DataReadyTarget::Close(HTDATA h) {
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [h](const Notice& n) { return n.handle == h; }),
               queue_.end());
  closing_ = h;
  const long rc = TDATA_Close(h);
  closing_ = nullptr;
  return rc;
}

void DataReadyTarget::Notify(void* context, long, HTDATA handle, long event) {
  auto* target = dynamic_cast<DataReadyTarget*>(vzk::ui::FindRegisteredWindow(reinterpret_cast<uintptr_t>(context)));
  if (target != nullptr) target->Post(handle, event);
}

void DataReadyTarget::Post(HTDATA handle, long event) {
  if (handle == closing_ || window_ == nullptr) return;
  queue_.push_back({handle, event});
  vzk::ui::PostMessage(window_, static_cast<uint32_t>(message_), reinterpret_cast<intptr_t>(handle), event);
}

// One posted message: the oldest notice. More messages than notices come when a closed
// handle's notices were dropped; those find nothing left.
void DataReadyTarget::Deliver() {
  if (g_running > 0) {
    ++deferred_;
    if (std::find(Waiting().begin(), Waiting().end(), this) == Waiting().end()) Waiting().emplace_back(this);
    return;
  }
  if (queue_.empty()) return;
  const Notice n = queue_.front();
  queue_.pop_front();
  const Handler handler = handler_;  // the handler may close the window, and this target with it
  ++g_running;
  handler(n.handle, n.event);
  --g_running;
  if (g_running != 0) return;
  // The notices that came meanwhile are posted again, each target's in its order.
  std::vector<QPointer<DataReadyTarget>> waiting;
  waiting.swap(Waiting());
  for (const QPointer<DataReadyTarget>& t : waiting) {
    if (t.isNull()) continue;
    const size_t again = std::min(static_cast<size_t>(t->deferred_), t->queue_.size());
    t->deferred_ = 0;
    for (size_t i = 0; i < again; ++i)
      vzk::ui::PostMessage(t->window_, static_cast<uint32_t>(t->message_),
                           reinterpret_cast<intptr_t>(t->queue_[i].handle), t->queue_[i].event);
  }
}

}  // namespace vzkmon
