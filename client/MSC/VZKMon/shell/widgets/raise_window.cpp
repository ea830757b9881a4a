/*
 * Searches Qt's top-level widgets and stops at the first match, which leaves its minimized or
 * maximized state before being raised.
 */
#include "vzkmon/raise_window.h"

#include <QApplication>
#include <QWidget>

bool RaiseWindowTitled(const std::string& title) {
  const QString wanted = QString::fromStdString(title);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isWindow() || w->windowTitle() != wanted) continue;
    w->showNormal();
    w->raise();
    w->activateWindow();
    return true;
  }
  return false;
}
