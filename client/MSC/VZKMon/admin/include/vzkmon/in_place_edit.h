#pragma once
// An edit that takes a number in one cell of a list, in place: digits only (typed or
// pasted), Enter takes the text, Esc cancels, and losing the focus takes it too. However
// editing ends, it reports exactly once (end_label_edit.h: mask 1, its text or none when
// cancelled, item data 10076 x 65536) and is closed once: by its closer (the list's view,
// which destroys it) or, without one, by itself. An editor destroyed before it ended (its
// window going with the list's) reports nothing from its destructor: whoever destroys it
// ends it first when a report is owed.
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <string>

class CTarnInPlaceEdit : public QLineEdit {
 public:
  CTarnInPlaceEdit(int row, int column, const std::string& initialText);
  ~CTarnInPlaceEdit() override;

  // Puts the editor over rect in parent (the list's drawing area) with the control id,
  // the parent's font, the initial text all selected, and the focus; its report goes to
  // reportTo. 1, or 0 without a parent.
  int Create(Qt::Alignment alignment, const QRect& rect, QWidget* parent, int id, QObject* reportTo);
  // Who closes the editor once it has ended; without one it deletes itself later.
  void SetCloser(std::function<void(QWidget*)> closer) { closer_ = std::move(closer); }

  // Ends editing with the report (its text, or none when cancelled); nothing once ended.
  void EndEdit();
  // Ends editing without a report.
  void Abandon();

  int Row() const { return row_; }
  int Column() const { return column_; }
  const std::string& InitialText() const { return initial_; }
  bool Cancelled() const { return cancelled_; }
  bool Ended() const { return ended_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void Finish(bool report);

  int row_;
  int column_;
  std::string initial_;
  bool cancelled_ = false;
  bool ended_ = false;
  int id_ = 0;
  QPointer<QObject> reportTo_;
  std::function<void(QWidget*)> closer_;
};
