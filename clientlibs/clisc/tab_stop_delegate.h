#pragma once
// List lines drawn with tab stops every tabStop pixels, each at least as wide as the list's
// horizontal extent (so that its scroll bar reaches the widest line shown so far).
#include <QStyledItemDelegate>

namespace clisc {

class TabStopDelegate : public QStyledItemDelegate {
 public:
  TabStopDelegate(qreal tabStop, QObject* parent);

  // The width of text in font with the tab stops and the item's margins.
  int Width(const QString& text, const QFont& font) const;
  void SetExtent(int pixels) { extent_ = pixels; }
  int Extent() const { return extent_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  qreal tabStop_;
  int extent_ = 0;
};

}  // namespace clisc
