#include "vzkmon/name_edit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "vzk/ui/dialog.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/typed_char.h"

CTarnNameEdit::CTarnNameEdit() = default;

CTarnNameEdit::~CTarnNameEdit() {
  if (edit_) edit_->removeEventFilter(this);
  if (multi_) multi_->removeEventFilter(this);
}

bool CTarnNameEdit::SubclassDlgItem(int id, vzk::ui::Dialog* dialog) {
  if (dialog == nullptr) return false;
  if (auto* multi = dialog->ItemAs<QPlainTextEdit>(id)) return Attach(multi);
  return Attach(dialog->ItemAs<QLineEdit>(id));
}

bool CTarnNameEdit::Attach(QPlainTextEdit* edit) {
  if (edit == nullptr) return false;
  if (multi_) multi_->removeEventFilter(this);
  multi_ = edit;
  edit->installEventFilter(this);
  return true;
}

bool CTarnNameEdit::Attach(QLineEdit* edit) {
  if (edit == nullptr) return false;
  if (edit_) edit_->removeEventFilter(this);
  edit_ = edit;
  edit->installEventFilter(this);
  return true;
}

int CTarnNameEdit::SetAllowedChars(const std::string& text) {
  allowed_ = text;
  return 1;
}

int CTarnNameEdit::SetExcludedChars(const std::string& text) {
  excluded_ = text;
  return 1;
}

bool CTarnNameEdit::Accepts(unsigned char c) const {
  if (c == 8) return true;
  if (!excluded_.empty()) return excluded_.find(static_cast<char>(c)) == std::string::npos;
  return c != 0 && allowed_.find(static_cast<char>(c)) != std::string::npos;
}

bool CTarnNameEdit::eventFilter(QObject* watched, QEvent* event) {
  if ((watched != edit_.data() && watched != multi_.data()) || event->type() != QEvent::KeyPress) return false;
  const int c = TypedChar(static_cast<QKeyEvent*>(event));
  if (c < 0) return false;
  // A character beyond Latin-1 is in no set: it passes only where a refused set is used.
  if (c >= 256 ? !excluded_.empty() : Accepts(static_cast<unsigned char>(c))) return false;
  vzk::ui::MessageBeep(vzk::ui::kBeepSimple);
  return true;
}
