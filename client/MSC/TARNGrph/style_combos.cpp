/*
 * Fills the colour and pattern lists and paints their items with a swatch beside the text. Row
 * number, table index and code are one and the same: Fill adds the rows in table order and
 * CSwatchDelegate::PaintItem picks the swatch by row. The popup list reaches PaintItem through
 * paint, the closed box through CStyleCombo::paintEvent, so both look alike. A choice by the user
 * leaves through activated as a message to the parent.
 */
#include "style_combos.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "graph_paint.h"
#include "vzk/ui/dialog_template.h"
#include "vzk/ui/message.h"

namespace {

constexpr int kItemHeight = 15;

// The values are COLORREFs, with blue in the high byte: Blue is 0xFF0000 and Red 0x0000FF.
// Reordering the rows changes the colour each code stands for.
const ColorItem kColors[kColorItemCount] = {
    {"Black", 0x000000},   {"Blue", 0xFF0000},    {"Cyan", 0xFFFF00},       {"Green", 0x00FF00},
    {"Magenta", 0xFF00FF}, {"Red", 0x0000FF},     {"Yellow", 0x00FFFF},     {"White", 0xFFFFFF},
    {"Dk Blue", 0x800000}, {"Dk Cyan", 0x808000}, {"Dk Green", 0x008000},   {"Dk Magenta", 0x800080},
    {"Dk Red", 0x000080},  {"Dk Yellow", 0x008080}, {"Dk Gray", 0x808080}, {"Lt Gray", 0xC0C0C0},
};

const char* const kPatterns[kPatternItemCount] = {"Solid",      "BDiagonal",  "Cross",    "Diagonal Cross",
                                                  "FDiagonal", "Horizontal", "Vertical", "BackColor"};

}  // namespace

const ColorItem* ColorItems() { return kColors; }
const char* const* PatternItems() { return kPatterns; }

CStyleCombo::CStyleCombo(QWidget* parent, uint32_t message) : QComboBox(parent), message_(message) {
  // The user's choice only: a selection the page makes raises no activated().
  connect(this, &QComboBox::activated, this,
          [this](int index) { vzk::ui::SendMessage(parentWidget(), message_, 1, index & 0xFFFF); });
}

// The flag is set before the base handler, so whatever that triggers already reads HasFocus() as
// true.
void CStyleCombo::focusInEvent(QFocusEvent* e) {
  hasFocus_ = true;
  QComboBox::focusInEvent(e);
}

void CStyleCombo::focusOutEvent(QFocusEvent* e) {
  hasFocus_ = false;
  QComboBox::focusOutEvent(e);
}

void CStyleCombo::paintEvent(QPaintEvent* e) {
  // A list without a swatch delegate, such as CSeriesCombo, is painted by Qt alone.
  auto* swatches = dynamic_cast<CSwatchDelegate*>(itemDelegate());
  if (swatches == nullptr) {
    QComboBox::paintEvent(e);
    return;
  }
  // The frame and arrow of the box, and the current item as the list draws it.
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  if (currentIndex() < 0) return;
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  QRect item = field;
  // In a field 21 high starting at 3 the item is 15 high and starts at 3 + (21 - 15) / 2 = 6; a
  // lower field shrinks the item to its own height.
  item.setHeight(std::min(field.height(), kItemHeight));
  item.moveTop(field.top() + (field.height() - item.height()) / 2);
  swatches->PaintItem(&p, item, currentIndex(), currentText(), hasFocus());
}

CColorCombo::CColorCombo(QWidget* parent) : CStyleCombo(parent, kMsgColorChanged) {
  // setItemDelegate takes no ownership; the combo, as the delegate's parent, deletes it.
  setItemDelegate(new CSwatchDelegate(this, false));
}

void CColorCombo::Fill() {
  clear();
  for (int i = 0; i < kColorItemCount; ++i) addItem(QString::fromLatin1(kColors[i].text), QVariant(kColors[i].rgb));
}

CPatternCombo::CPatternCombo(QWidget* parent) : CStyleCombo(parent, kMsgPatternChanged) {
  setItemDelegate(new CSwatchDelegate(this, true));
}

void CPatternCombo::Fill() {
  clear();
  for (int i = 0; i < kPatternItemCount; ++i) addItem(QString::fromLatin1(kPatterns[i]), QVariant(i));
}

QSize CSwatchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return QSize(QStyledItemDelegate::sizeHint(option, index).width() + kItemHeight, kItemHeight);
}

void CSwatchDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  PaintItem(p, option.rect, index.row(), index.data(Qt::DisplayRole).toString(),
            (option.state & QStyle::State_Selected) != 0);
}

void CSwatchDelegate::PaintItem(QPainter* p, const QRect& rect, int row, const QString& text, bool selected) const {
  p->save();
  p->fillRect(rect, Qt::white);
  const int h = rect.height();
  // At a height of 15 the swatch is 13 by 13, the selection bar begins at x = 15 and the text at x
  // = 17.
  const QRect swatch(rect.left() + 1, rect.top() + 1, h - 2, h - 2);
  const auto drawSwatch = [&] {
    QBrush brush;
    if (patterns_) {
      // Black swatches; BackColor's is solid black too.
      brush = row == 7 ? QBrush(Qt::black) : graph_paint::PatternBrush(row, Qt::black, Qt::black, QBrush(Qt::black));
    } else if (row >= 0 && row < kColorItemCount) {
      brush = QBrush(graph_paint::FromColorRef(kColors[row].rgb));
    }
    // Hatch brushes leave the gaps between their lines unpainted, so the white goes down first.
    p->fillRect(swatch, Qt::white);
    p->setPen(QPen(Qt::black, 1));
    p->setBrush(brush);
    // A one-pixel pen makes drawRect one pixel wider and higher than its rectangle, hence the size
    // less one.
    p->drawRect(swatch.adjusted(0, 0, -1, -1));
  };
  drawSwatch();
  const QRect textRect(rect.left() + h + 2, rect.top(), rect.width() - h - 2, h);
  if (selected) {
    p->setPen(QPen(Qt::black, 1));
    p->setBrush(QColor(0, 0, 0x80));
    p->drawRect(QRect(rect.left() + h, rect.top(), rect.width() - h - 1, h - 1));
    p->setPen(Qt::white);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    if (patterns_) drawSwatch();
  } else {
    p->setPen(Qt::black);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
  p->restore();
}

// The factories return empty lists owned by the parent; Fill is a separate call.
void RegisterStyleCombos() {
  using vzk::ui::ControlDef;
  vzk::ui::RegisterControlClass(kSeriesComboClass, [](QWidget* parent, const ControlDef&) -> QWidget* {
    return new CSeriesCombo(parent);
  });
  vzk::ui::RegisterControlClass(kColorComboClass, [](QWidget* parent, const ControlDef&) -> QWidget* {
    return new CColorCombo(parent);
  });
  vzk::ui::RegisterControlClass(kPatternComboClass, [](QWidget* parent, const ControlDef&) -> QWidget* {
    return new CPatternCombo(parent);
  });
}
