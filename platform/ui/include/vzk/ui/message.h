#pragma once
// Window messages between objects of the user interface: a message number with two
// pointer-sized parameters, sent (the handler runs at once and its result comes back) or
// posted (delivered later from the event loop, in the order posted). Any QObject can take
// messages; its handlers are set per message number. A message without a handler is dropped
// (a sent one answers 0).
#include <cstdint>
#include <functional>

class QObject;

namespace vzk::ui {

// Message numbers the layer itself uses; applications number theirs from kWmUser.
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kWmTimer = 0x0113;
inline constexpr uint32_t kWmUser = 0x0400;

using MessageHandler = std::function<intptr_t(intptr_t wParam, intptr_t lParam)>;

// Sets the handler of one message number on target; an empty handler removes it.
void SetMessageHandler(QObject* target, uint32_t msg, MessageHandler handler);
bool HasMessageHandler(QObject* target, uint32_t msg);

// Runs target's handler now and returns its result; 0 when target is null or has none.
intptr_t SendMessage(QObject* target, uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
// Queues the message for target; false when target is null. A message for an object that is
// destroyed before delivery is discarded. Messages posted to one object arrive in the order
// posted.
bool PostMessage(QObject* target, uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);

// Weak registrations of windows, for code that must keep a window in a plain number (a C
// context pointer): a registration finds its window until the window is destroyed or the
// registration ended, and nothing after. Numbers are never 0 and never reused. UI thread only.
uintptr_t RegisterWindow(QObject* window);
void UnregisterWindow(uintptr_t registration);
QObject* FindRegisteredWindow(uintptr_t registration);

}  // namespace vzk::ui
