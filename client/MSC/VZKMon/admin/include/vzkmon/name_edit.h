#pragma once
// A name field that refuses characters outside a set as they are typed. It is attached to a
// dialog's edit (SubclassDlgItem) and watches the keys that reach it; a refused character
// beeps and is dropped. Text set by the program or pasted is not filtered: the dialogs check
// whole values at OK.
#include <QObject>
#include <QPointer>
#include <string>

class QLineEdit;
class QPlainTextEdit;

namespace vzk::ui {
class Dialog;
}

class CTarnNameEdit : public QObject {
 public:
  static constexpr const char* kDefaultAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

  CTarnNameEdit();
  ~CTarnNameEdit() override;

  // Attaches to the edit control id of the dialog; false when it is no edit.
  bool SubclassDlgItem(int id, vzk::ui::Dialog* dialog);
  bool Attach(QLineEdit* edit);
  // A multi-line edit, filtered alike.
  bool Attach(QPlainTextEdit* edit);
  QLineEdit* Edit() const { return edit_; }

  int SetAllowedChars(const std::string& text);
  int SetExcludedChars(const std::string& text);

  // Whether a typed character passes the sets (character 8 always does).
  bool Accepts(unsigned char c) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QLineEdit> edit_;
  QPointer<QPlainTextEdit> multi_;
  std::string allowed_ = kDefaultAllowed;
  std::string excluded_;
};
