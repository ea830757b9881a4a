// Bringing a window of the caller's application to the front.
#include <QWidget>
#include <cerrno>
#include <string>

#include "tsetup.h"
#include "vzk/ui/notifier.h"

extern "C" int32_t T_SetForegroundWindow(void* window, void*, void*) {
  QWidget* w = static_cast<QWidget*>(window);
  if (w == nullptr) {
    vzk::ui::MessageBox(nullptr, "Error " + std::to_string(EINVAL) + " on SetForegroundWindow", "T_SetFocus",
                        vzk::ui::kMbOk);
    return 0;
  }
  // The caller may pass a child widget; raising and activating must act on the top-level window
  // that holds it.
  QWidget* top = w->window();
  // Raising alone does not restore a minimized window, so it is shown normally first.
  if (top->isMinimized()) top->showNormal();
  top->raise();
  top->activateWindow();
  return 0;
}
