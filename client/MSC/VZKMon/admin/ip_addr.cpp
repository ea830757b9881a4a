#include "vzkmon/ip_addr.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/dialog_template.h"
#include "vzk/ui/notifier.h"
#include "vzk/ui/property_sheet.h"

namespace {

constexpr int kEdge = 2;  // the system's edge height: the fields start below it
constexpr uint32_t kToneHz = 4500;
constexpr uint32_t kToneMs = 100;

// The character a key types (as the field would receive it), or -1 for a key without one.
int TypedChar(const QKeyEvent* k) {
  switch (k->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: break;
  }
  if ((k->modifiers() & Qt::ControlModifier) != 0 && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z)
    return k->key() - Qt::Key_A + 1;
  const QString t = k->text();
  if (t.isEmpty()) return -1;
  return t.at(0).unicode();
}

int FieldNumber(const QString& text) { return std::atoi(text.toLatin1().constData()); }

}  // namespace

CIPAddrEdit::CIPAddrEdit(CIPAddrCtl* owner, int index) : QLineEdit(owner), owner_(owner), index_(index) {
  setObjectName(QStringLiteral("field%1").arg(index));
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  setMaxLength(3);
  // The control is the tab stop; a click still focuses a field.
  setFocusPolicy(Qt::ClickFocus);
  // The control paints the background (window or button face) behind the fields.
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  setPalette(pal);
  setAutoFillBackground(false);
}

bool CIPAddrEdit::event(QEvent* e) {
  // Tab would move among the fields: it goes to the owner, which leaves the control.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
      owner_->OnFieldKey(this, Qt::Key_Tab, k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier) != 0);
      return true;
    }
  }
  return QLineEdit::event(e);
}

void CIPAddrEdit::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
      if (owner_->CancelOuterSheet()) return;
      QLineEdit::keyPressEvent(e);
      return;
    case Qt::Key_Left:
      if (cursorPosition() == 0 && !hasSelectedText()) {
        owner_->OnFieldKey(this, Qt::Key_Left, false);
        return;
      }
      QLineEdit::keyPressEvent(e);
      return;
    case Qt::Key_Right:
      if (cursorPosition() == text().size() && !hasSelectedText()) {
        owner_->OnFieldKey(this, Qt::Key_Right, false);
        return;
      }
      QLineEdit::keyPressEvent(e);
      return;
    default: break;
  }
  const int c = TypedChar(e);
  if (c < 0) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  if (c == 13 || c == ' ' || c == '.') {
    owner_->OnFieldKey(this, c == 13 ? Qt::Key_Return : c == ' ' ? Qt::Key_Space : Qt::Key_Period, false);
    return;
  }
  if ((c >= '0' && c <= '9') || c < 32) {
    QLineEdit::keyPressEvent(e);
    if (text().size() == 3 && !isReadOnly()) owner_->OnFieldFull(this);
    return;
  }
  vzk::ui::MessageBeep(vzk::ui::kBeepSimple);
}

CIPAddrCtl::CIPAddrCtl(QWidget* parent, uint32_t style) : QFrame(parent), noCheck_((style & kIPAddrNoCheck) != 0) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);  // the client edge
  setLineWidth(kEdge);
  setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  for (int i = 0; i < 4; ++i) fields_[static_cast<size_t>(i)] = new CIPAddrEdit(this, i + 1);
  setFocusProxy(nullptr);
  vzk::ui::SetMessageHandler(this, kWmIPAddrGet, [this](intptr_t w, intptr_t l) -> intptr_t {
    auto* r = reinterpret_cast<IPAddrRecord*>(l);
    IPAddrRecord scratch;
    return GetAddress(w == 1, r != nullptr ? r : &scratch);
  });
  vzk::ui::SetMessageHandler(this, kWmIPAddrSet, [this](intptr_t, intptr_t l) -> intptr_t {
    if (l == 0) return 0;
    SetAddress(*reinterpret_cast<const IPAddrRecord*>(l));
    return 1;
  });
  vzk::ui::SetMessageHandler(this, kWmIPAddrReadOnly, [this](intptr_t w, intptr_t) -> intptr_t {
    SetReadOnly(w == 1);
    return 1;
  });
  Layout();
}

CIPAddrCtl* CIPAddrCtl::Create(uint32_t style, const QRect& rect, QWidget* parent, int id) {
  auto* c = new CIPAddrCtl(parent, style);
  c->setGeometry(rect);
  c->setProperty("vzkControlId", id);
  c->show();
  return c;
}

CIPAddrEdit* CIPAddrCtl::GetField(int index) const {
  return index >= 1 && index <= 4 ? fields_[static_cast<size_t>(index - 1)] : nullptr;
}

void CIPAddrCtl::Layout() {
  const QRect client = contentsRect();
  const int p = fontMetrics().horizontalAdvance(QLatin1Char('.'));
  const int w = (client.width() - 3 * p) / 4;
  const int h = client.height();
  for (int i = 0; i < 4; ++i) {
    fieldRects_[static_cast<size_t>(i)] = QRect(i * (w + p), kEdge, w, std::max(0, h - kEdge));
    fields_[static_cast<size_t>(i)]->setGeometry(fieldRects_[static_cast<size_t>(i)].translated(client.topLeft()));
  }
  for (int j = 0; j < 3; ++j) pointRects_[static_cast<size_t>(j)] = QRect(w + j * (w + p), 0, p, h);
}

void CIPAddrCtl::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  Layout();
}

void CIPAddrCtl::paintEvent(QPaintEvent* e) {
  {
    QPainter p(this);
    const bool editable = isEnabled() && !readOnly_;
    p.fillRect(contentsRect(), palette().color(editable ? QPalette::Base : QPalette::Button));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setBackgroundMode(Qt::TransparentMode);
    for (const QRect& r : pointRects_)
      p.drawText(r.translated(contentsRect().topLeft()), Qt::AlignBottom | Qt::AlignHCenter | Qt::TextSingleLine,
                 QStringLiteral("."));
  }
  QFrame::paintEvent(e);  // the edge
}

void CIPAddrCtl::focusInEvent(QFocusEvent*) { FocusField(1, true); }

void CIPAddrCtl::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) {
    if (e->type() == QEvent::FontChange) Layout();
    update();
  }
}

void CIPAddrCtl::FocusField(int index, bool selectAll, bool caretAtEnd) {
  CIPAddrEdit* f = GetField(index);
  if (f == nullptr) return;
  f->setFocus(Qt::OtherFocusReason);
  if (selectAll) f->selectAll();
  else f->setCursorPosition(caretAtEnd ? static_cast<int>(f->text().size()) : 0);
}

vzk::ui::Dialog* CIPAddrCtl::OwnerDialog() const {
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
    if (auto* d = dynamic_cast<vzk::ui::Dialog*>(w)) return d;
  return nullptr;
}

void CIPAddrCtl::FocusNextTabStop(bool forward) {
  // The next control of the dialog that takes Tab, past the fields of this control.
  QWidget* start = forward ? fields_[3] : static_cast<QWidget*>(this);
  QWidget* w = start;
  for (int guard = 0; guard < 10000; ++guard) {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (w == nullptr || w == start) return;
    if (w == this || isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(window()) && w->isEnabled() &&
        w->window() == window()) {
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

void CIPAddrCtl::OnFieldKey(CIPAddrEdit* field, int key, bool shift) {
  const int i = field->Index();
  switch (key) {
    case Qt::Key_Tab:
      FocusNextTabStop(!shift);
      return;
    case Qt::Key_Return: {
      vzk::ui::Dialog* d = OwnerDialog();
      if (d == nullptr) return;
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->isDefault() && b->isEnabled() && b->isVisibleTo(d)) {
          b->click();
          return;
        }
      return;
    }
    case Qt::Key_Space:
    case Qt::Key_Period:
      if (i <= 3) FocusField(i + 1, true);
      return;
    case Qt::Key_Right:
      if (i <= 3) FocusField(i + 1, false, false);
      return;
    case Qt::Key_Left:
      if (i >= 2) FocusField(i - 1, false, true);
      return;
    default: return;
  }
}

void CIPAddrCtl::OnFieldFull(CIPAddrEdit* field) {
  if (!noCheck_) {
    const int n = FieldNumber(field->text());
    if (n < 0 || n > 255) {
      vzk::ui::Tone(kToneHz, kToneMs);
      field->setFocus(Qt::OtherFocusReason);
      field->selectAll();
      return;
    }
  }
  OnFieldKey(field, Qt::Key_Period, false);
}

bool CIPAddrCtl::CancelOuterSheet() {
  auto* page = dynamic_cast<vzk::ui::PropertyPage*>(OwnerDialog());
  if (page == nullptr || page->Sheet() == nullptr) return false;
  page->Sheet()->PressButton(vzk::ui::kIdCancel);
  return true;
}

int CIPAddrCtl::GetAddress(bool report, IPAddrRecord* record) {
  record->failed = 0;
  std::array<uint8_t, 4> bytes{};
  for (int i = 0; i < 4; ++i) {
    CIPAddrEdit* f = fields_[static_cast<size_t>(i)];
    const QString t = f->text();
    const int n = FieldNumber(t);
    if (!t.isEmpty() && n >= 0 && n <= 255) {
      bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(n);
      continue;
    }
    record->failed = i + 1;
    if (report) {
      char msg[160];
      if (t.isEmpty()) std::snprintf(msg, sizeof msg, "%s", kTextIPAddrMissing);
      else std::snprintf(msg, sizeof msg, kTextIPAddrRange, n);
      vzk::ui::MessageBox(this, msg, "Error", vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
    }
    FocusField(i + 1, true);
    return 0;
  }
  record->bytes = bytes;
  return 1;
}

void CIPAddrCtl::SetAddress(const IPAddrRecord& record) {
  for (int i = 0; i < 4; ++i)
    fields_[static_cast<size_t>(i)]->setText(QString::number(record.bytes[static_cast<size_t>(i)]));
}

void CIPAddrCtl::SetReadOnly(bool on) {
  readOnly_ = on;
  for (CIPAddrEdit* f : fields_) f->setReadOnly(on);
  update();
}

bool RegisterIPAddrClass() {
  vzk::ui::RegisterControlClass("IPAddr", [](QWidget* parent, const vzk::ui::ControlDef& def) -> QWidget* {
    return new CIPAddrCtl(parent, def.classStyle);
  });
  return vzk::ui::IsControlClassRegistered("IPAddr");
}

bool ParseIPAddrText(const std::string& text, std::array<uint8_t, 4>* bytes) {
  std::array<uint8_t, 4> out{};
  size_t at = 0;
  for (int field = 0; field < 4 && at <= text.size(); ++field) {
    const size_t dot = text.find('.', at);
    const size_t end = dot == std::string::npos ? text.size() : dot;
    if (field == 3 && dot != std::string::npos) return false;  // more than four fields
    const std::string part = text.substr(at, end - at);
    if (part.size() > 3) return false;
    int n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n > 255) return false;
    out[static_cast<size_t>(field)] = static_cast<uint8_t>(n);
    if (dot == std::string::npos) break;  // the fields left stay 0
    at = dot + 1;
  }
  *bytes = out;
  return true;
}

namespace {

CIPAddrCtl* ControlOf(vzk::ui::DataExchange& dx, int id) {
  return dx.dialog() != nullptr ? dynamic_cast<CIPAddrCtl*>(dx.dialog()->Item(id)) : nullptr;
}

}  // namespace

void DDX_IPAddrBytes(vzk::ui::DataExchange& dx, int id, std::array<uint8_t, 4>& bytes) {
  if (dx.failed()) return;
  CIPAddrCtl* c = ControlOf(dx, id);
  if (c == nullptr) {
    dx.Fail();
    return;
  }
  IPAddrRecord r;
  if (dx.saving()) {
    if (vzk::ui::SendMessage(c, kWmIPAddrGet, 1, reinterpret_cast<intptr_t>(&r)) == 0) {
      dx.Fail();
      return;
    }
    bytes = r.bytes;
    return;
  }
  r.bytes = bytes;
  vzk::ui::SendMessage(c, kWmIPAddrSet, 0, reinterpret_cast<intptr_t>(&r));
}

void DDX_IPAddr(vzk::ui::DataExchange& dx, int id, std::string& text) {
  if (dx.failed()) return;
  std::array<uint8_t, 4> bytes{};
  if (dx.saving()) {
    DDX_IPAddrBytes(dx, id, bytes);
    if (dx.failed()) return;
    char buf[20];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    text = buf;
    return;
  }
  if (!ParseIPAddrText(text, &bytes)) {
    // A text that is no address loads nothing: the fields are emptied, and reading them
    // back says what is missing.
    if (CIPAddrCtl* c = ControlOf(dx, id))
      for (int i = 1; i <= 4; ++i) c->GetField(i)->clear();
    return;
  }
  DDX_IPAddrBytes(dx, id, bytes);
}
