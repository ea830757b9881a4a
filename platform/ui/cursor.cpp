#include "vzk/ui/cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vzk::ui {

namespace {
int g_waitDepth = 0;
}

void BeginWaitCursor() {
  if (g_waitDepth++ == 0) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void EndWaitCursor() {
  if (g_waitDepth == 0) return;
  if (--g_waitDepth == 0) QGuiApplication::restoreOverrideCursor();
}

bool IsWaitCursorShown() { return g_waitDepth > 0; }

}  // namespace vzk::ui
