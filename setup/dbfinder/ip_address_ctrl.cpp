#include "dbfinder/ip_address_ctrl.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace dbfinder {

namespace {
constexpr int kDotWidth = 6;
}

CIpAddressCtrl::CIpAddressCtrl(QWidget* parent) : QFrame(parent) {
  // It looks like an edit: a sunken frame on the edit's background.
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  for (size_t i = 0; i < fields_.size(); ++i) {
    auto* e = new QLineEdit(this);
    e->setFrame(false);
    e->setAlignment(Qt::AlignCenter);
    e->setMaxLength(3);
    e->setValidator(new QIntValidator(0, 255, e));
    e->installEventFilter(this);
    connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) {
      if (t.size() == 3 && i + 1 < fields_.size()) {
        fields_[i + 1]->setFocus(Qt::TabFocusReason);
        fields_[i + 1]->selectAll();
      }
    });
    fields_[i] = e;
  }
  for (QWidget*& d : dots_) {
    auto* l = new QLabel(QStringLiteral("."), this);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    d = l;
  }
  setFocusProxy(fields_[0]);
}

bool CIpAddressCtrl::IsBlank() const {
  return std::all_of(fields_.begin(), fields_.end(), [](QLineEdit* e) { return e->text().isEmpty(); });
}

int CIpAddressCtrl::GetAddress(std::array<uint8_t, 4>* out) const {
  int filled = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const QString t = fields_[i]->text();
    if (!t.isEmpty()) ++filled;
    if (out != nullptr) (*out)[i] = static_cast<uint8_t>(t.isEmpty() ? 0 : std::min(t.toInt(), 255));
  }
  return filled;
}

void CIpAddressCtrl::SetAddress(const std::array<uint8_t, 4>& values) {
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(QString::number(values[i]));
}

void CIpAddressCtrl::ClearAddress() {
  for (QLineEdit* e : fields_) e->clear();
}

void CIpAddressCtrl::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  const QRect inner = contentsRect();
  const int field = std::max(1, (inner.width() - 3 * kDotWidth) / 4);
  int x = inner.left();
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->setGeometry(x, inner.top(), field, inner.height());
    x += field;
    if (i < dots_.size()) {
      dots_[i]->setGeometry(x, inner.top(), kDotWidth, inner.height() - 2);
      x += kDotWidth;
    }
  }
}

bool CIpAddressCtrl::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, e);
  auto* k = static_cast<QKeyEvent*>(e);
  if (k->text() != QStringLiteral(".")) return false;
  for (size_t i = 0; i + 1 < fields_.size(); ++i) {
    if (watched == fields_[i] && !fields_[i]->text().isEmpty()) {
      fields_[i + 1]->setFocus(Qt::TabFocusReason);
      fields_[i + 1]->selectAll();
    }
  }
  return true;  // a dot is never a field's character
}

vzk::ui::ControlDef IpAddressCtrl(int id, int x, int y, int cx, int cy) {
  return vzk::ui::ControlDef::Custom(id, kIpAddressClass, x, y, cx, cy, 0);
}

}  // namespace dbfinder
