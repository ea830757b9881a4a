/*
 * Draws a drop-down list of named colours and tells the parent window which one the user picks.
 * AddItem stores the name as the item's text and the RGB value as its user data; the delegate for
 * the open list and paintEvent for the closed box both hand these to DrawItem, so an item looks
 * alike in either place. The focus handlers keep focus_, which decides whether a choice is
 * reported.
 */
#include "color_list_box.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "vzk/ui/colors.h"
#include "vzk/ui/dialog_template.h"
#include "vzk/ui/message.h"

namespace {

class ItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* dc, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    CTarnColorListBox::DrawItem(dc, option.rect, index.data(Qt::DisplayRole).toString(),
                                index.data(Qt::UserRole).toUInt(), selected);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The width still follows the text, but the height is fixed, and DrawItem derives the size of
    // the swatch from it.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), CTarnColorListBox::kItemHeight);
  }
};

}  // namespace

void CTarnColorListBox::RegisterClass() {
  vzk::ui::RegisterControlClass(kClassName, [](QWidget* parent, const vzk::ui::ControlDef&) -> QWidget* {
    return new CTarnColorListBox(parent);
  });
}

CTarnColorListBox::CTarnColorListBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  // setItemDelegate does not take ownership; the box as parent is what deletes the delegate.
  setItemDelegate(new ItemDelegate(this));
  // Only the user's choice is "activated".
  connect(this, &QComboBox::activated, this, [this](int index) {
    // The index travels in the low 16 bits of the message's last argument.
    if (focus_ && parentWidget() != nullptr)
      vzk::ui::SendMessage(parentWidget(), kMsgColorChosen, 1, static_cast<intptr_t>(index & 0xFFFF));
  });
}

void CTarnColorListBox::AddItem(int index, const std::string& name, uint32_t rgb) {
  insertItem(index, QString::fromStdString(name));
  setItemData(index, rgb, Qt::UserRole);
}

void CTarnColorListBox::DrawItem(QPainter* dc, const QRect& R, const QString& text, uint32_t rgb, bool selected) {
  dc->save();
  dc->setPen(Qt::white);
  dc->setBrush(Qt::white);
  // A one-pixel pen draws an outline one pixel wider and higher than its rectangle, hence the -1
  // here and below.
  dc->drawRect(R.adjusted(0, 0, -1, -1));
  const QRect swatch(R.left() + 1, R.top() + 1, R.height() - 2, R.height() - 2);
  dc->setPen(Qt::black);
  dc->setBrush(vzk::ui::ColorFromRef(rgb));
  dc->drawRect(swatch.adjusted(0, 0, -1, -1));
  const QRect textRect = R.adjusted(R.height(), 0, 0, 0);
  if (selected) {
    dc->setPen(Qt::black);
    dc->setBrush(QColor(0, 0, 128));
    // The highlight starts where the text area does. In a 15-pixel row at left 0 the swatch covers
    // 1 to 13, so both start at 15.
    dc->drawRect(QRect(QPoint(swatch.right() + 2, R.top()), QPoint(R.right(), R.bottom())).adjusted(0, 0, -1, -1));
    dc->setPen(Qt::white);
  } else {
    dc->setPen(Qt::black);
  }
  dc->setBackgroundMode(Qt::TransparentMode);
  dc->drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  dc->restore();
}

// The closed list shows its current item as the list does, selected while it has the focus.
void CTarnColorListBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(Qt::gray);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const int arrow = height();
  // Leaves a square as wide as the box is high for the button, so a long name's highlight does not
  // run under it.
  const QRect item = rect().adjusted(2, 2, -arrow, -2);
  // With no current item the index is -1, and only the empty ground is drawn.
  if (currentIndex() >= 0)
    DrawItem(&p, item, currentText(), itemData(currentIndex(), Qt::UserRole).toUInt(), hasFocus());
  // The drop-down button.
  const QRect button(width() - arrow, 0, arrow, height());
  p.fillRect(button.adjusted(1, 1, -1, -1), QColor(224, 224, 224));
  p.setPen(Qt::black);
  p.setBrush(Qt::black);
  const QPoint c = button.center();
  p.drawPolygon(QPolygon({QPoint(c.x() - 4, c.y() - 2), QPoint(c.x() + 4, c.y() - 2), QPoint(c.x(), c.y() + 2)}));
}

void CTarnColorListBox::focusInEvent(QFocusEvent* e) {
  QComboBox::focusInEvent(e);
  focus_ = true;
}

void CTarnColorListBox::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  // The drop-down list of its own takes the focus for a moment: that is still the list's.
  if (e->reason() != Qt::PopupFocusReason) focus_ = false;
}
