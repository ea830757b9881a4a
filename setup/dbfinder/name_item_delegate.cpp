#include "dbfinder/name_item_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace dbfinder {

void CNameItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const QPalette& pal = option.palette;
  painter->save();
  painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
  if ((option.state & QStyle::State_HasFocus) != 0) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.backgroundColor = selected ? pal.highlight().color() : pal.base().color();
    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
  }
  if (index.isValid()) {
    const QVariant c = index.data(kNameColorRole);
    painter->setPen(selected ? pal.highlightedText().color() : c.isValid() ? c.value<QColor>() : kNameBlack);
    painter->setFont(option.font);
    const QRect text = option.rect.adjusted(2, 2, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
  }
  painter->restore();
}

QSize CNameItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QFontMetrics fm(option.font);
  return QSize(fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 4, fm.height() + 4);
}

}  // namespace dbfinder
