#pragma once
// The console's numeric entry field: a dialog's edit that takes digits only, keeps its value
// within limits, may pair with a second one as a low-high pair, and uses a vertical scroll
// bar's arrows (for an edit made with one) as up and down buttons.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>

class QLineEdit;
class QScrollBar;

namespace vzk::ui {
class Dialog;
}

class CTarnRangeEdit : public QObject {
 public:
  CTarnRangeEdit();
  ~CTarnRangeEdit() override;
  CTarnRangeEdit(const CTarnRangeEdit&) = delete;
  CTarnRangeEdit& operator=(const CTarnRangeEdit&) = delete;

  // Takes over the dialog's edit of that id; then enables or disables the arrows.
  bool Attach(int id, vzk::ui::Dialog* parent, bool arrows);
  void SetRange(int32_t low, int32_t high);
  void GetRange(int32_t* low, int32_t* high) const;
  // role 0: this field is the low value of the pair; 1: the high value.
  void SetPartner(CTarnRangeEdit* partner, int32_t role);
  // The text (at most 39 characters) read as a decimal number; an empty text is 0.
  int32_t GetValue() const;
  // 1 when set (the dialog then gets an edit-change notice as if typed), 0 when refused.
  int SetValue(int32_t value);
  void SelectAll(bool caretAtEnd);
  void EnableArrows(bool enable);

  QLineEdit* Edit() const { return edit_; }
  QScrollBar* Arrows() const { return arrows_; }  // null for an edit without a scroll bar

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CheckTyped();
  void Refuse(int64_t value, const std::string& message);
  void Step(int delta);
  void PlaceArrows();

  int32_t low_ = INT32_MIN;
  int32_t high_ = INT32_MAX;
  CTarnRangeEdit* partner_ = nullptr;
  int32_t role_ = 1;
  int id_ = 0;
  QPointer<vzk::ui::Dialog> dialog_;
  QPointer<QLineEdit> edit_;
  QPointer<QScrollBar> arrows_;
};

// A copy for a multi-line edit: every line feed becomes carriage return and line feed, every
// carriage return of the input is dropped.
std::string ExpandLineBreaks(const std::string& text);
