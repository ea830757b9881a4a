#pragma once
// The drawing of the connection-name lists' items: each item keeps its text colour as item
// data (kNameColorRole); the rectangle is filled with the highlight colour when the item is
// selected, else the window colour, a focus rectangle marks the focused item, and the text
// stands 2 pixels right of and below the rectangle's top left corner, in the highlight text
// colour when selected, else in its own colour.
#include <QColor>
#include <QStyledItemDelegate>

namespace dbfinder {

inline constexpr int kNameColorRole = Qt::UserRole + 1;
inline const QColor kNameGreen(0, 128, 0);
inline const QColor kNameRed(255, 0, 0);
inline const QColor kNameBlack(0, 0, 0);

class CNameItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace dbfinder
