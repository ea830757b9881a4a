#include "vzk/ui/dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabBar>
#include <algorithm>

#include "vzk/ui/app_icon.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"

namespace vzk::ui {

VZK_IMPLEMENT_DYNAMIC(Dialog, CommandTarget)

namespace {

// A label shows "&x" as an underlined letter on the desktop; Qt labels without a buddy print
// the ampersand, so it is taken out ("&&" stays one "&").
QString LabelText(const std::string& text) {
  QString out;
  const QString in = QString::fromUtf8(text);
  for (int i = 0; i < in.size(); ++i) {
    if (in[i] == QLatin1Char('&')) {
      if (i + 1 < in.size() && in[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += in[i];
  }
  return out;
}

Qt::Alignment AlignOf(uint32_t style) {
  switch (style & kStyleAlignMask) {
    case kStyleCenter: return Qt::AlignHCenter;
    case kStyleRight: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

bool TabStopByDefault(ControlKind k) {
  return k != ControlKind::kStatic && k != ControlKind::kGroupBox;
}

bool NamedByLabel(ControlKind k) {
  return k == ControlKind::kEdit || k == ControlKind::kListBox || k == ControlKind::kComboBox;
}

ModalObserver* g_modalObserver = nullptr;

// The events by which a person acts on a control.
bool IsUserInput(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
      return true;
    default:
      return false;
  }
}

// Counts the user's input events that a control is handling, so that a change signal can
// tell the user's change from the program's. A notice runs with the count at zero: what its
// handler changes in the same control is the program's.
class UserInput {
 public:
  template <class F>
  void Notice(F&& f) {
    if (depth_ == 0) return;
    const int d = depth_;
    depth_ = 0;
    f();
    depth_ = d;
  }

 protected:
  struct Scope {
    Scope(int& depth, const QEvent* e) : depth_(IsUserInput(e) ? &depth : nullptr) {
      if (depth_ != nullptr) ++*depth_;
    }
    ~Scope() {
      if (depth_ != nullptr) --*depth_;
    }
    int* depth_;
  };
  int depth_ = 0;
};

// Controls whose change signals fire for the program's changes too: the user's are told
// apart by the input being handled (keys reach the control; the mouse reaches a scroll
// area's viewport).
template <class Base>
class UserControl : public Base, public UserInput {
 public:
  using Base::Base;

 protected:
  bool event(QEvent* e) override {
    Scope s(depth_, e);
    return Base::event(e);
  }
};

template <class Base>
class UserScrollArea : public UserControl<Base> {
 public:
  using UserControl<Base>::UserControl;

 protected:
  bool viewportEvent(QEvent* e) override {
    typename UserInput::Scope s(this->depth_, e);
    return Base::viewportEvent(e);
  }
};
using ListBox = UserScrollArea<QListWidget>;

// A combo box that tells its dialog before its list opens, so the dialog can fill the list.
class ComboBox : public QComboBox {
 public:
  ComboBox(QWidget* parent, std::function<void()> dropping) : QComboBox(parent), dropping_(std::move(dropping)) {}
  void showPopup() override {
    dropping_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> dropping_;
};
using MultiLineEdit = UserScrollArea<QPlainTextEdit>;
using TabControl = UserControl<QTabBar>;

// Check boxes and radio buttons that leave their check to the dialog.
template <class Base>
class NoAutoCheck : public Base {
 public:
  using Base::Base;

 protected:
  void nextCheckState() override {}
};

}  // namespace

void SetModalObserver(ModalObserver* observer) { g_modalObserver = observer; }
ModalObserver* GetModalObserver() { return g_modalObserver; }

Dialog::Dialog(const DialogDef& def, QWidget* parent) : QDialog(parent), def_(def) {
  UseApplicationIcon();
  setWindowTitle(QString::fromUtf8(def_.caption));
  font_ = MakeFont(def_.fontFace, def_.pointSize);
  setFont(font_);
  units_ = BaseUnitsOf(font_);
  Build();
}

Dialog::~Dialog() = default;

QRect Dialog::MapDialogRect(int x, int y, int cx, int cy) const { return DialogUnitsToPixels(units_, x, y, cx, cy); }

void Dialog::Build() {
  const QRect size = MapDialogRect(0, 0, def_.cx, def_.cy);
  setFixedSize(size.width(), size.height());
  QButtonGroup* radios = nullptr;
  const ControlDef* previous = nullptr;
  for (const ControlDef& c : def_.controls) {
    QWidget* w = MakeControl(c);
    const ControlDef* label = previous;
    previous = &c;
    if (w == nullptr) {
      if (buildError_.empty())
        buildError_ = "control " + std::to_string(c.id) + " of window class \"" + c.className + "\" cannot be made";
      continue;
    }
    if (label != nullptr && label->kind == ControlKind::kStatic && NamedByLabel(c.kind)) {
      w->setAccessibleName(LabelText(label->text));
      if (label->id != 0 && label->id != -1) labelled_[label->id] = w;
    }
    if (c.kind == ControlKind::kRadioButton && (c.style & kStyleNoAutoCheck) != 0) {
      static_cast<QRadioButton*>(w)->setAutoExclusive(false);
    } else if (c.kind == ControlKind::kRadioButton) {
      if (radios == nullptr || (c.style & kStyleGroup) != 0) {
        radios = new QButtonGroup(this);
        radios->setExclusive(true);
      }
      radios->addButton(static_cast<QRadioButton*>(w));
    } else if ((c.style & kStyleGroup) != 0) {
      radios = nullptr;
    }
    QRect r = MapDialogRect(c.x, c.y, c.cx, c.cy);
    // A combo box's height in a template includes its drop-down list.
    if (c.kind == ControlKind::kComboBox) r.setHeight(std::min(r.height(), w->sizeHint().height()));
    w->setGeometry(r);
    const bool tab = (c.style & kStyleTabStop) != 0 || (TabStopByDefault(c.kind) && (c.style & kStyleNoTabStop) == 0);
    if (c.kind != ControlKind::kStatic && c.kind != ControlKind::kGroupBox)
      w->setFocusPolicy(tab ? Qt::StrongFocus : Qt::ClickFocus);
    if ((c.style & kStyleDisabled) != 0) w->setEnabled(false);
    if ((c.style & kStyleHidden) != 0) w->hide();
    if (c.kind == ControlKind::kGroupBox) w->lower();  // a frame behind its controls
    if (c.id != 0 && c.id != -1) items_[c.id] = w;
  }
}

QWidget* Dialog::MakeControl(const ControlDef& c) {
  const int id = c.id;
  switch (c.kind) {
    case ControlKind::kStatic: {
      auto* l = new QLabel(LabelText(c.text), this);
      l->setAlignment(AlignOf(c.style) | Qt::AlignTop);
      l->setWordWrap(true);
      return l;
    }
    case ControlKind::kEdit: {
      if ((c.style & kStyleMultiLine) != 0) {
        auto* e = new MultiLineEdit(QString::fromUtf8(c.text), this);
        e->setReadOnly((c.style & kStyleReadOnly) != 0);
        e->setTabChangesFocus(true);
        connect(e, &QPlainTextEdit::textChanged, this,
                [this, e, id]() { e->Notice([&] { OnControlNotify(id, ControlNotify::kChanged); }); });
        return e;
      }
      auto* e = new QLineEdit(QString::fromUtf8(c.text), this);
      e->setAlignment(AlignOf(c.style) | Qt::AlignVCenter);
      if ((c.style & kStylePassword) != 0) e->setEchoMode(QLineEdit::Password);
      e->setReadOnly((c.style & kStyleReadOnly) != 0);
      if ((c.style & kStyleNoBorder) != 0) e->setFrame(false);
      if ((c.style & kStyleNumber) != 0)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
      connect(e, &QLineEdit::textChanged, this, [this, id]() { OnControlNotify(id, ControlNotify::kChanged); });
      return e;
    }
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton: {
      auto* b = new QPushButton(QString::fromUtf8(c.text), this);
      b->setAutoDefault(false);
      b->setDefault(c.kind == ControlKind::kDefPushButton);
      connect(b, &QPushButton::clicked, this, [this, id]() { OnControlNotify(id, ControlNotify::kClicked); });
      return b;
    }
    case ControlKind::kCheckBox: {
      QCheckBox* b = (c.style & kStyleNoAutoCheck) != 0 ? new NoAutoCheck<QCheckBox>(QString::fromUtf8(c.text), this)
                                                        : new QCheckBox(QString::fromUtf8(c.text), this);
      b->setTristate((c.style & kStyleThreeState) != 0);
      connect(b, &QCheckBox::clicked, this, [this, id]() { OnControlNotify(id, ControlNotify::kClicked); });
      return b;
    }
    case ControlKind::kRadioButton: {
      QRadioButton* b = (c.style & kStyleNoAutoCheck) != 0
                            ? new NoAutoCheck<QRadioButton>(QString::fromUtf8(c.text), this)
                            : new QRadioButton(QString::fromUtf8(c.text), this);
      connect(b, &QRadioButton::clicked, this, [this, id]() { OnControlNotify(id, ControlNotify::kClicked); });
      return b;
    }
    case ControlKind::kGroupBox: return new QGroupBox(LabelText(c.text), this);
    case ControlKind::kListBox: {
      auto* l = new ListBox(this);
      l->setSortingEnabled((c.style & kStyleSort) != 0);
      connect(l, &QListWidget::currentRowChanged, this,
              [this, l, id]() { l->Notice([&] { OnControlNotify(id, ControlNotify::kSelChange); }); });
      connect(l, &QListWidget::itemDoubleClicked, this,
              [this, id]() { OnControlNotify(id, ControlNotify::kDoubleClicked); });
      return l;
    }
    case ControlKind::kComboBox: {
      auto* cb = new ComboBox(this, [this, id]() { OnControlNotify(id, ControlNotify::kDropDown); });
      cb->setEditable((c.style & kStyleDropDownList) == 0);
      if ((c.style & kStyleSort) != 0) cb->setInsertPolicy(QComboBox::InsertAlphabetically);
      // Only the user's choice is "activated"; only the user's typing is "edited".
      connect(cb, &QComboBox::activated, this, [this, id]() { OnControlNotify(id, ControlNotify::kSelChange); });
      if (cb->isEditable())
        connect(cb->lineEdit(), &QLineEdit::textEdited, this,
                [this, id]() { OnControlNotify(id, ControlNotify::kChanged); });
      return cb;
    }
    case ControlKind::kTabControl: {
      auto* t = new TabControl(this);
      t->setDrawBase(true);
      t->setExpanding(false);
      connect(t, &QTabBar::currentChanged, this,
              [this, t, id]() { t->Notice([&] { OnControlNotify(id, ControlNotify::kSelChange); }); });
      return t;
    }
    case ControlKind::kCustom: return CreateRegisteredControl(c.className, this, c);
  }
  return nullptr;
}

QWidget* Dialog::Item(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

int Dialog::IdOf(const QWidget* control) const {
  for (auto& [id, w] : items_)
    if (w == control) return id;
  return 0;
}

void Dialog::SetItemText(int id, const std::string& text) {
  QWidget* w = Item(id);
  const QString t = QString::fromUtf8(text);
  if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(LabelText(text));
    if (auto it = labelled_.find(id); it != labelled_.end()) it->second->setAccessibleName(LabelText(text));
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(t);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(LabelText(text));
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    if (c->isEditable()) c->setEditText(t);
    else c->setCurrentIndex(c->findText(t));
  }
}

std::string Dialog::ItemText(int id) const {
  QWidget* w = Item(id);
  QString t;
  if (auto* l = qobject_cast<QLabel*>(w)) t = l->text();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) t = e->text();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) t = p->toPlainText();
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) t = b->text();
  else if (auto* g = qobject_cast<QGroupBox*>(w)) t = g->title();
  else if (auto* c = qobject_cast<QComboBox*>(w)) t = c->currentText();
  else if (auto* lw = qobject_cast<QListWidget*>(w)) t = lw->currentItem() != nullptr ? lw->currentItem()->text() : QString();
  else if (auto* tb = qobject_cast<QTabBar*>(w)) t = tb->tabText(tb->currentIndex());
  return t.toStdString();
}

void Dialog::SetItemInt(int id, long value) { SetItemText(id, std::to_string(value)); }

void Dialog::CheckButton(int id, int state) {
  if (auto* c = qobject_cast<QCheckBox*>(Item(id)))
    c->setCheckState(state == 2 ? Qt::PartiallyChecked : state != 0 ? Qt::Checked : Qt::Unchecked);
  else if (auto* b = qobject_cast<QAbstractButton*>(Item(id)))
    b->setChecked(state != 0);
}

int Dialog::IsButtonChecked(int id) const {
  if (auto* c = qobject_cast<QCheckBox*>(Item(id)))
    return c->checkState() == Qt::PartiallyChecked ? 2 : c->checkState() == Qt::Checked ? 1 : 0;
  if (auto* b = qobject_cast<QAbstractButton*>(Item(id))) return b->isCheckable() && b->isChecked() ? 1 : 0;
  return 0;
}

void Dialog::EnableItem(int id, bool enable) {
  if (QWidget* w = Item(id)) w->setEnabled(enable);
}

void Dialog::ShowItem(int id, bool show) {
  if (QWidget* w = Item(id)) w->setVisible(show);
}

void Dialog::FocusItem(int id) {
  if (QWidget* w = Item(id)) w->setFocus(Qt::OtherFocusReason);
}

bool Dialog::UpdateData(bool saving) {
  DataExchange dx(this, saving);
  DoDataExchange(dx);
  return !dx.failed();
}

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(kIdOk);
}

void Dialog::OnCancel() { EndDialog(kIdCancel); }

bool Dialog::OnCommandId(uint32_t id) {
  if (ExecuteCommand(id)) return true;
  if (id == static_cast<uint32_t>(kIdOk)) {
    OnOK();
    return true;
  }
  if (id == static_cast<uint32_t>(kIdCancel)) {
    OnCancel();
    return true;
  }
  return false;
}

void Dialog::OnControlNotify(int id, ControlNotify code) {
  if (auto it = notifyHandlers_.find({id, code}); it != notifyHandlers_.end()) {
    auto h = it->second;
    h();
    return;
  }
  // A button's click is the command of its id (check boxes and radio buttons too).
  if (code == ControlNotify::kClicked && qobject_cast<QAbstractButton*>(Item(id)) != nullptr)
    OnCommandId(static_cast<uint32_t>(id));
}

void Dialog::OnNotify(int id, ControlNotify code, std::function<void()> handler) {
  notifyHandlers_[{id, code}] = std::move(handler);
}

void Dialog::PostNotify(int id, ControlNotify code) {
  QMetaObject::invokeMethod(this, [this, id, code]() { OnControlNotify(id, code); }, Qt::QueuedConnection);
}

int Dialog::DoModal() {
  if (!IsBuilt()) return -1;
  result_ = 0;
  ended_ = false;
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  if (ended_) return result_;
  // exec shows the dialog before its loop runs what the observer posts now.
  if (ModalObserver* o = g_modalObserver) o->OnModalStart(this);
  QPointer<Dialog> self(this);
  exec();
  // Its owner may have gone while it ran and taken the dialog with it.
  const int result = self.isNull() ? -1 : result_;
  if (ModalObserver* o = g_modalObserver) o->OnModalEnd(self.data(), result);
  return result;
}

bool Dialog::Create() {
  if (!IsBuilt()) return false;
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  show();
  return true;
}

void Dialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  done(result);
}

void Dialog::reject() { OnCommandId(static_cast<uint32_t>(kIdCancel)); }

void Dialog::accept() { OnCommandId(static_cast<uint32_t>(kIdOk)); }

void Dialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    OnCommandId(kCmdHelp);
    return;
  }
  QDialog::keyPressEvent(e);
}

void Dialog::CenterWindow(QWidget* owner) { CenterWidget(this, owner); }

void CenterWidget(QWidget* window, QWidget* owner) {
  if (window == nullptr) return;
  QRect area;
  if (owner != nullptr && owner->isVisible()) {
    area = owner->frameGeometry();
  } else {
    QScreen* s = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (s != nullptr) area = s->availableGeometry();
  }
  if (area.isEmpty()) return;
  QRect r = window->frameGeometry();
  r.moveCenter(area.center());
  if (QScreen* s = QGuiApplication::screenAt(r.center()) ? QGuiApplication::screenAt(r.center())
                                                          : QGuiApplication::primaryScreen()) {
    const QRect avail = s->availableGeometry();
    if (r.right() > avail.right()) r.moveRight(avail.right());
    if (r.bottom() > avail.bottom()) r.moveBottom(avail.bottom());
    if (r.left() < avail.left()) r.moveLeft(avail.left());
    if (r.top() < avail.top()) r.moveTop(avail.top());
  }
  window->move(r.topLeft());
}

}  // namespace vzk::ui
