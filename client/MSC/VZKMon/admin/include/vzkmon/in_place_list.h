#pragma once
// A drop list of a few fixed choices over one cell of a list, in place: it opens at once,
// and a pick reports exactly once (end_label_edit.h: mask 5, the picked text, item data
// 10075 x 65536 + position + 1) before the list is closed. A click outside, Esc or the loss
// of the focus close it without a report. It is closed once: by its closer (the list's
// view, which destroys it) or, without one, by itself.
#include <QComboBox>
#include <QPointer>
#include <functional>
#include <string>

class CTarnInPlaceList : public QComboBox {
 public:
  CTarnInPlaceList(int row, int column, const std::string& initialText);
  ~CTarnInPlaceList() override;

  // Puts the box over rect in parent with the control id and the parent's font; its report
  // goes to reportTo. The creator adds the choices, then opens it with Drop. 1, or 0
  // without a parent.
  int Create(const QRect& rect, QWidget* parent, int id, QObject* reportTo);
  void SetCloser(std::function<void(QWidget*)> closer) { closer_ = std::move(closer); }
  // Shows the choices, none picked, and takes the focus.
  void Drop();

  // Ends with the report of the choice at position (0 up); nothing once ended.
  void Pick(int position);
  // Ends without a report.
  void Abandon();

  int Row() const { return row_; }
  int Column() const { return column_; }
  const std::string& InitialText() const { return initial_; }
  bool Ended() const { return ended_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Finish(bool report, int position);

  int row_;
  int column_;
  std::string initial_;
  bool ended_ = false;
  int id_ = 0;
  QPointer<QObject> reportTo_;
  QPointer<QWidget> popup_;
  std::function<void(QWidget*)> closer_;
};
