#include "dbfinder/entity_name_edit.h"

#include <QKeyEvent>

namespace dbfinder {

namespace {
bool Allowed(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}
}  // namespace

CEntityNameEdit::CEntityNameEdit(QWidget* parent) : QLineEdit(parent) {}

void CEntityNameEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    // Not the dialog's default button or Cancel: the focus goes to the page.
    if (QWidget* page = parentWidget()) {
      page->setFocusPolicy(Qt::StrongFocus);
      page->setFocus(Qt::OtherFocusReason);
    }
    e->accept();
    return;
  }
  // Keys with the Control key down, erasing and moving are the edit's own.
  const QString text = e->text();
  const bool control = (e->modifiers() & Qt::ControlModifier) != 0;
  if (control || text.isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  for (QChar c : text) {
    if (!Allowed(c)) {
      e->accept();  // dropped
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

vzk::ui::ControlDef EntityNameEdit(int id, int x, int y, int cx, int cy) {
  return vzk::ui::ControlDef::Custom(id, kEntityNameEditClass, x, y, cx, cy, 0);
}

}  // namespace dbfinder
