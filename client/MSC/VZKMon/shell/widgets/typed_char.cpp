/*
 * Sorts out the dialog's keys and Backspace first, then Ctrl with a letter, and takes the key's
 * own text last.
 */
#include "vzkmon/typed_char.h"

#include <QKeyEvent>

int TypedChar(const QKeyEvent* k) {
  switch (k->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return -1;
    case Qt::Key_Backspace:
      return 8;
    default:
      break;
  }
  // Ctrl+A gives 1 and Ctrl+Z 26.
  if ((k->modifiers() & Qt::ControlModifier) != 0 && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z)
    return k->key() - Qt::Key_A + 1;
  const QString t = k->text();
  if (t.isEmpty()) return -1;
  const char16_t c = t.at(0).unicode();
  return c < 256 ? static_cast<int>(c) : 256;
}
