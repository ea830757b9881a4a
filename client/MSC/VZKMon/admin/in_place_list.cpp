#include "vzkmon/in_place_list.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include "vzk/ui/message.h"
#include "vzkmon/end_label_edit.h"

CTarnInPlaceList::CTarnInPlaceList(int row, int column, const std::string& initialText)
    : row_(row), column_(column), initial_(initialText) {
  setEditable(false);
  // A pick by the mouse or a key, also of the entry shown.
  connect(this, &QComboBox::activated, this, [this](int position) { Pick(position); });
}

CTarnInPlaceList::~CTarnInPlaceList() {
  ended_ = true;
  if (popup_ != nullptr) popup_->removeEventFilter(this);
}

int CTarnInPlaceList::Create(const QRect& rect, QWidget* parent, int id, QObject* reportTo) {
  if (parent == nullptr) return 0;
  if (parentWidget() != parent) setParent(parent);
  id_ = id;
  reportTo_ = reportTo;
  setProperty("vzkControlId", id);
  setGeometry(rect);
  setFont(parent->font());
  show();
  return 1;
}

void CTarnInPlaceList::Drop() {
  if (ended_) return;
  setCurrentIndex(-1);
  setFocus(Qt::OtherFocusReason);
  // The drop window closes before a pick is reported: whether one came is seen once the
  // events of that click or key are done.
  popup_ = view()->window();
  popup_->installEventFilter(this);
  showPopup();
}

void CTarnInPlaceList::Pick(int position) {
  if (position < 0 || position >= count()) return;
  Finish(true, position);
}

void CTarnInPlaceList::Abandon() { Finish(false, -1); }

bool CTarnInPlaceList::eventFilter(QObject* watched, QEvent* e) {
  if (watched == popup_ && e->type() == QEvent::Hide && !ended_) {
    QTimer::singleShot(0, this, [this] {
      if (!ended_) Abandon();
    });
  }
  return QComboBox::eventFilter(watched, e);
}

void CTarnInPlaceList::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    Abandon();
    return;
  }
  QComboBox::keyPressEvent(e);
}

void CTarnInPlaceList::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  // The drop window takes the focus while it is open.
  if (e->reason() == Qt::PopupFocusReason) return;
  if (popup_ != nullptr && popup_->isVisible()) return;
  Abandon();
}

void CTarnInPlaceList::Finish(bool report, int position) {
  if (ended_) return;
  ended_ = true;
  const QPointer<CTarnInPlaceList> self(this);
  if (popup_ != nullptr && popup_->isVisible()) hidePopup();
  if (report && reportTo_ != nullptr) {
    CTarnEndLabelEdit r;
    r.from = this;
    r.id = id_;
    r.mask = kTarnLvifText | kTarnLvifParam;
    r.item = row_;
    r.subItem = column_;
    r.text = itemText(position).toStdString();
    r.lParam = (static_cast<intptr_t>(kTarnInPlaceListId) << 16) | static_cast<intptr_t>(position + 1);
    vzk::ui::SendMessage(reportTo_, kTarnWmNotify, id_, reinterpret_cast<intptr_t>(&r));
  }
  if (self == nullptr) return;
  if (closer_)
    closer_(this);
  else
    deleteLater();
}
