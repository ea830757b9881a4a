#include "vzkmon/ident_edit.h"

#include <QEvent>
#include <QLineEdit>

CTarnIdentEdit::CTarnIdentEdit() { SetAllowedChars(kIdentChars); }

CTarnIdentEdit::~CTarnIdentEdit() = default;

bool CTarnIdentEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit() && event->type() == QEvent::FocusIn) {
    // The edit's own handling first, then the whole text selected with the caret in view.
    static_cast<QObject*>(Edit())->event(event);
    Edit()->selectAll();
    return true;
  }
  return CTarnNameEdit::eventFilter(watched, event);
}
