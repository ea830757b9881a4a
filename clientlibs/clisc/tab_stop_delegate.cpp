#include "tab_stop_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace clisc {
namespace {

constexpr int kMargin = 3;

QTextOption Tabbed(qreal tabStop) {
  QTextOption o(Qt::AlignLeft | Qt::AlignVCenter);
  o.setTabStopDistance(tabStop);
  o.setWrapMode(QTextOption::NoWrap);
  return o;
}

}  // namespace

TabStopDelegate::TabStopDelegate(qreal tabStop, QObject* parent) : QStyledItemDelegate(parent), tabStop_(tabStop) {}

int TabStopDelegate::Width(const QString& text, const QFont& font) const {
  QTextLayout layout(text, font);
  layout.setTextOption(Tabbed(tabStop_));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(1e7);
  layout.endLayout();
  return static_cast<int>(std::ceil(line.isValid() ? line.naturalTextWidth() : 0)) + 2 * kMargin;
}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString text = opt.text;
  opt.text.clear();
  QStyle* style = opt.widget != nullptr ? opt.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);  // background, selection, focus
  painter->save();
  painter->setFont(opt.font);
  painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                    opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  painter->drawText(QRectF(opt.rect.adjusted(kMargin, 0, -kMargin, 0)), text, Tabbed(tabStop_));
  painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  size.setWidth(std::max(Width(opt.text, opt.font), extent_));
  return size;
}

}  // namespace clisc
