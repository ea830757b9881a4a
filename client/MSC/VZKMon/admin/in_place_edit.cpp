#include "vzkmon/in_place_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include "vzk/ui/message.h"
#include "vzkmon/end_label_edit.h"

CTarnInPlaceEdit::CTarnInPlaceEdit(int row, int column, const std::string& initialText)
    : row_(row), column_(column), initial_(initialText) {
  // Digits only, whether typed or pasted; the erase keys work as usual.
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

// Destroyed before it ended (its window going with its parent's): no report from a half-gone
// editor, and none later.
CTarnInPlaceEdit::~CTarnInPlaceEdit() { ended_ = true; }

int CTarnInPlaceEdit::Create(Qt::Alignment alignment, const QRect& rect, QWidget* parent, int id, QObject* reportTo) {
  if (parent == nullptr) return 0;
  if (parentWidget() != parent) setParent(parent);
  id_ = id;
  reportTo_ = reportTo;
  setProperty("vzkControlId", id);
  setGeometry(rect);
  setAlignment(alignment);
  setFont(parent->font());
  setText(QString::fromStdString(initial_));
  show();
  setFocus(Qt::OtherFocusReason);
  selectAll();
  return 1;
}

void CTarnInPlaceEdit::EndEdit() { Finish(true); }

void CTarnInPlaceEdit::Abandon() { Finish(false); }

void CTarnInPlaceEdit::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
      if (!ended_) cancelled_ = true;
      EndEdit();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EndEdit();
      return;
    default:
      QLineEdit::keyPressEvent(e);
  }
}

void CTarnInPlaceEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // The edit's own context menu takes the focus for a moment: editing goes on.
  if (e->reason() == Qt::PopupFocusReason) return;
  EndEdit();
}

void CTarnInPlaceEdit::Finish(bool report) {
  if (ended_) return;
  ended_ = true;
  const QPointer<CTarnInPlaceEdit> self(this);
  if (report && reportTo_ != nullptr) {
    CTarnEndLabelEdit r;
    r.from = this;
    r.id = id_;
    r.mask = kTarnLvifText;
    r.item = row_;
    r.subItem = column_;
    if (!cancelled_) r.text = text().toStdString();
    r.lParam = static_cast<intptr_t>(kTarnInPlaceEditId) << 16;
    vzk::ui::SendMessage(reportTo_, kTarnWmNotify, id_, reinterpret_cast<intptr_t>(&r));
  }
  if (self == nullptr) return;
  if (closer_)
    closer_(this);
  else
    deleteLater();
}
