#pragma once
// A drop-down list for choosing one of the system's colours on a property page: each item a
// swatch and the colour's name, its data the colour's RGB value. The user's choice, while the
// list has the keyboard focus, is told to the parent window as message 1226 (WM_USER + 202)
// with wParam 1 and the index; a choice the program makes tells nothing.
#include <QComboBox>
#include <cstdint>
#include <string>

class CTarnColorListBox : public QComboBox {
 public:
  static constexpr uint32_t kMsgColorChosen = 1226;
  static constexpr int kItemHeight = 15;
  // The window class name under which dialogs make it.
  static constexpr const char* kClassName = "TarnColorListBox";
  static void RegisterClass();

  explicit CTarnColorListBox(QWidget* parent = nullptr);
  // The name at index, with its RGB value (0x00BBGGRR) as the item's data.
  void AddItem(int index, const std::string& name, uint32_t rgb);
  bool HasFocusFlag() const { return focus_; }

  // One item into rectangle r: white ground, the swatch (as wide as r is high, one pixel in
  // from each side), the name right of it; a selected item's name white on dark blue.
  static void DrawItem(QPainter* dc, const QRect& r, const QString& text, uint32_t rgb, bool selected);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  bool focus_ = false;
};
