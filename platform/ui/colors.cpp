#include "vzk/ui/colors.h"

#include <QApplication>
#include <QPalette>

namespace vzk::ui {

QColor SystemColor(SysColor which) {
  const QPalette p = QApplication::palette();
  switch (which) {
    case SysColor::kWindow: return p.color(QPalette::Base);
    case SysColor::kWindowText: return p.color(QPalette::Text);
    case SysColor::kButtonFace: return p.color(QPalette::Button);
    case SysColor::kButtonText: return p.color(QPalette::ButtonText);
    case SysColor::kHighlight: return p.color(QPalette::Highlight);
    case SysColor::kHighlightText: return p.color(QPalette::HighlightedText);
    case SysColor::kShadow: return p.color(QPalette::Shadow);
  }
  return {};
}

}  // namespace vzk::ui
