#include "dbfinder/page_label.h"

#include <QPainter>

#include "vzk/ui/colors.h"
#include "vzk/ui/fonts.h"

namespace dbfinder {

CPageLabel::CPageLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent),
      textColor_(vzk::ui::SystemColor(vzk::ui::SysColor::kWindowText)),
      background_(vzk::ui::SystemColor(vzk::ui::SysColor::kButtonFace)),
      font_(vzk::ui::MakeFont("MS Sans Serif", 8)) {
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFont(font_);
}

void CPageLabel::SetBold(bool on) {
  font_.setWeight(on ? vzk::ui::FontWeightToQt(700) : vzk::ui::FontWeightToQt(400));
  setFont(font_);
  repaint();  // erased and drawn at once
}

void CPageLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  p.setFont(font_);
  p.setPen(textColor_);
  p.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextWordWrap, text());
}

vzk::ui::ControlDef PageLabel(int id, std::string text, int x, int y, int cx, int cy) {
  vzk::ui::ControlDef c = vzk::ui::ControlDef::Custom(id, kPageLabelClass, x, y, cx, cy, 0);
  c.text = std::move(text);
  return c;
}

}  // namespace dbfinder
