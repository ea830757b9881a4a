#pragma once
// The lists of the graph's Color / Style page: CSeriesCombo (the series labels), CColorCombo
// (the sixteen colours with their swatches) and CPatternCombo (the eight fill patterns with
// theirs). Each sends its page message to its parent when the user chooses an item (wParam 1,
// lParam the index); what the page itself selects sends nothing. They are window classes of
// the page's dialog table, registered by RegisterStyleCombos.
#include <QComboBox>
#include <QStyledItemDelegate>
#include <cstdint>
#include <string>

// The page messages (WM_USER + 202 to 204).
inline constexpr uint32_t kMsgColorChanged = 1226;
inline constexpr uint32_t kMsgPatternChanged = 1227;
inline constexpr uint32_t kMsgSeriesChanged = 1228;

// The window class names of the three lists in the page's table.
inline constexpr const char* kSeriesComboClass = "TarnGraphSeriesCombo";
inline constexpr const char* kColorComboClass = "TarnGraphColorCombo";
inline constexpr const char* kPatternComboClass = "TarnGraphPatternCombo";

// The colour items: text and COLORREF, by colour code.
struct ColorItem {
  const char* text;
  uint32_t rgb;
};
const ColorItem* ColorItems();  // 16
const char* const* PatternItems();  // 8
inline constexpr int kColorItemCount = 16;
inline constexpr int kPatternItemCount = 8;

class CStyleCombo : public QComboBox {
 public:
  CStyleCombo(QWidget* parent, uint32_t message);
  bool HasFocus() const { return hasFocus_; }

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  uint32_t message_;
  bool hasFocus_ = false;
};

class CSeriesCombo : public CStyleCombo {
 public:
  explicit CSeriesCombo(QWidget* parent) : CStyleCombo(parent, kMsgSeriesChanged) {}
};

class CColorCombo : public CStyleCombo {
 public:
  explicit CColorCombo(QWidget* parent);
  long CurrentColor() const { return current_; }
  void SetCurrentColor(long code) { current_ = code; }
  // The sixteen items, each with its RGB value as item data.
  void Fill();

 private:
  long current_ = 0;
};

class CPatternCombo : public CStyleCombo {
 public:
  explicit CPatternCombo(QWidget* parent);
  long CurrentPattern() const { return current_; }
  void SetCurrentPattern(long code) { current_ = code; }
  // The eight items, each with its pattern code as item data.
  void Fill();

 private:
  long current_ = 0;
};

// Paints an item of the colour or pattern list: white ground, the swatch at the left as wide
// as the item is high, the text beside it; a selected item on a dark blue bar in white text.
class CSwatchDelegate : public QStyledItemDelegate {
 public:
  CSwatchDelegate(QObject* parent, bool patterns) : QStyledItemDelegate(parent), patterns_(patterns) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // One item into rect: what both the list and the closed box draw.
  void PaintItem(QPainter* p, const QRect& rect, int row, const QString& text, bool selected) const;

 private:
  bool patterns_;
};

// Registers the three classes for dialog tables (once per process).
void RegisterStyleCombos();
