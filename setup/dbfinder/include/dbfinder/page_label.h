#pragma once
// CPageLabel: a static text with its own font (made from the default GUI font when the
// label is made), text colour (the window text colour) and background brush (the button
// face colour); SetBold switches the font's weight between 700 and 400 and redraws at once.
// Dialog tables name it by kPageLabelClass (a custom control whose text is the control's).
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLabel>

#include "vzk/ui/dialog_template.h"

namespace dbfinder {

inline constexpr const char* kPageLabelClass = "DbfPageLabel";

class CPageLabel : public QLabel {
 public:
  explicit CPageLabel(const QString& text, QWidget* parent = nullptr);
  void SetBold(bool on);
  bool IsBold() const { return font_.weight() >= QFont::Bold; }
  const QColor& TextColor() const { return textColor_; }
  const QBrush& Background() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor textColor_;
  QBrush background_;
  QFont font_;
};

// A control of a table: a page label with that text.
vzk::ui::ControlDef PageLabel(int id, std::string text, int x, int y, int cx, int cy);

}  // namespace dbfinder
