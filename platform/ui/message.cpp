/*
 * Delivers numbered messages to QObjects through a map of handlers that each target owns as a
 * child. A sent message looks up and runs its handler directly, while a posted one travels as a
 * custom Qt event that the map, as the target's event filter, catches and hands to the same
 * dispatch. The handler is therefore looked up at delivery, so one set after posting still runs. A
 * separate process-wide table turns numbers back into windows that still exist.
 */
#include "vzk/ui/message.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <map>
#include <utility>

namespace vzk::ui {

namespace {

QEvent::Type MessageEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class MessageEvent : public QEvent {
 public:
  MessageEvent(uint32_t m, intptr_t w, intptr_t l) : QEvent(MessageEventType()), msg(m), wParam(w), lParam(l) {}
  uint32_t msg;
  intptr_t wParam;
  intptr_t lParam;
};

// The handlers of one object, kept as its child and watching its events.
class MessageMap : public QObject {
 public:
  explicit MessageMap(QObject* target) : QObject(target) {
    setObjectName(QStringLiteral("vzk_message_map"));
    target->installEventFilter(this);
  }

  intptr_t Dispatch(uint32_t msg, intptr_t w, intptr_t l) {
    auto it = handlers.find(msg);
    if (it == handlers.end()) return 0;
    // A copy: the handler may replace or remove itself while it runs.
    MessageHandler h = it->second;
    return h(w, l);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    // Other events pass on to the target untouched. The map's own type is consumed even when no
    // handler is found, and the handler's result is dropped.
    if (e->type() != MessageEventType() || watched != parent()) return false;
    auto* m = static_cast<MessageEvent*>(e);
    Dispatch(m->msg, m->wParam, m->lParam);
    return true;
  }

  std::map<uint32_t, MessageHandler> handlers;
};

MessageMap* FindMap(QObject* target, bool create) {
  if (target == nullptr) return nullptr;
  // MessageMap declares no Q_OBJECT, so the type by itself would match any QObject child; the
  // object name is what picks out the map.
  auto* map = target->findChild<MessageMap*>(QStringLiteral("vzk_message_map"), Qt::FindDirectChildrenOnly);
  if (map == nullptr && create) map = new MessageMap(target);  // owned by target
  return map;
}

}  // namespace

void SetMessageHandler(QObject* target, uint32_t msg, MessageHandler handler) {
  // Removing a handler from an object without a map creates none.
  MessageMap* map = FindMap(target, static_cast<bool>(handler));
  if (map == nullptr) return;
  if (handler)
    map->handlers[msg] = std::move(handler);
  else
    map->handlers.erase(msg);
}

bool HasMessageHandler(QObject* target, uint32_t msg) {
  MessageMap* map = FindMap(target, false);
  return map != nullptr && map->handlers.count(msg) != 0;
}

intptr_t SendMessage(QObject* target, uint32_t msg, intptr_t wParam, intptr_t lParam) {
  MessageMap* map = FindMap(target, false);
  return map != nullptr ? map->Dispatch(msg, wParam, lParam) : 0;
}

bool PostMessage(QObject* target, uint32_t msg, intptr_t wParam, intptr_t lParam) {
  if (target == nullptr) return false;
  FindMap(target, true);  // the filter must be in place when the event arrives
  // Qt's queue owns the event from here and deletes it after delivery or with the target.
  QCoreApplication::postEvent(target, new MessageEvent(msg, wParam, lParam));
  return true;
}

namespace {

struct Registrations {
  uintptr_t next = 0;
  std::map<uintptr_t, QPointer<QObject>> windows;
};

Registrations& Registered() {
  static Registrations r;
  return r;
}

}  // namespace

uintptr_t RegisterWindow(QObject* window) {
  if (window == nullptr) return 0;
  Registrations& r = Registered();
  // Incremented before use: the first number is 1, and 0 stays the answer for null. Registering
  // one window twice gives two independent numbers.
  const uintptr_t id = ++r.next;
  r.windows[id] = window;
  // The entry goes with its window, so that the table does not grow with windows long gone.
  QObject::connect(window, &QObject::destroyed, [id]() { Registered().windows.erase(id); });
  return id;
}

// The window's destroyed connection stays; its later erase of the missing number does nothing.
void UnregisterWindow(uintptr_t registration) { Registered().windows.erase(registration); }

QObject* FindRegisteredWindow(uintptr_t registration) {
  Registrations& r = Registered();
  auto it = r.windows.find(registration);
  return it == r.windows.end() ? nullptr : it->second.data();
}

}  // namespace vzk::ui
