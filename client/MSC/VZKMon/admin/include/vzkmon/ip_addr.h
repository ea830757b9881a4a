#pragma once
// The four-field IPv4 address control: small edits separated by drawn points, moving between
// fields as the user types, with a range check of 0 to 255 a field. Dialog tables place it by
// the window class name "IPAddr" (RegisterIPAddrClass); bit 0 of the control's class style
// is no-check. Its requests are window messages (message.h) with an address record:
//   kWmIPAddrGet (wParam 1: report a failure in a message box) -> 1 when all four are valid
//   kWmIPAddrSet                                               -> sets the four fields
//   kWmIPAddrReadOnly (wParam 1 read-only, 0 editable)        -> 1
#include <QFrame>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <string>

#include "vzk/ui/message.h"

namespace vzk::ui {
class DataExchange;
class Dialog;
}  // namespace vzk::ui

inline constexpr uint32_t kWmIPAddrGet = vzk::ui::kWmUser;
inline constexpr uint32_t kWmIPAddrSet = vzk::ui::kWmUser + 1;
inline constexpr uint32_t kWmIPAddrReadOnly = vzk::ui::kWmUser + 2;
inline constexpr uint32_t kIPAddrNoCheck = 0x1;

// The record exchanged with the control: the fields left to right, then the number (1 to 4)
// of the first field that failed the check, 0 when none did.
struct IPAddrRecord {
  std::array<uint8_t, 4> bytes{};
  int32_t failed = 0;
};

inline constexpr const char* kTextIPAddrMissing = "Missing value in IP address";
inline constexpr const char* kTextIPAddrRange =
    "%d is not a valid entry.  Please specify a value between 0 and 255 for this field.";

class CIPAddrCtl;

class CIPAddrEdit : public QLineEdit {
 public:
  CIPAddrEdit(CIPAddrCtl* owner, int index);
  CIPAddrCtl* Owner() const { return owner_; }
  int Index() const { return index_; }  // 1 to 4

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CIPAddrCtl* owner_;
  int index_;
};

class CIPAddrCtl : public QFrame {
 public:
  explicit CIPAddrCtl(QWidget* parent = nullptr, uint32_t style = 0);

  // Creates the control in parent at the rectangle (pixels) with the child id.
  static CIPAddrCtl* Create(uint32_t style, const QRect& rect, QWidget* parent, int id);

  CIPAddrEdit* GetField(int index) const;  // 1 to 4, else nullptr
  bool IsReadOnly() const { return readOnly_; }
  bool NoCheck() const { return noCheck_; }

  // The requests behind the messages.
  int GetAddress(bool report, IPAddrRecord* record);
  void SetAddress(const IPAddrRecord& record);
  void SetReadOnly(bool on);

  // What a field hands its owner: a key of the table (Qt::Key_Tab with Shift for back,
  // Return, Space, Period, Right, Left) or the full-field case.
  void OnFieldKey(CIPAddrEdit* field, int key, bool shift);
  void OnFieldFull(CIPAddrEdit* field);
  // Escape in a field: true when it went to the sheet of the page holding the control.
  bool CancelOuterSheet();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Layout();
  void FocusField(int index, bool selectAll, bool caretAtEnd = false);
  void FocusNextTabStop(bool forward);
  vzk::ui::Dialog* OwnerDialog() const;

  std::array<CIPAddrEdit*, 4> fields_{};
  std::array<QRect, 4> fieldRects_{};
  std::array<QRect, 3> pointRects_{};
  bool readOnly_ = false;
  bool noCheck_ = false;
};

// Registers the window class "IPAddr" with the dialog layer; true once registered.
bool RegisterIPAddrClass();

// Saving: the control's address as "%d.%d.%d.%d", or a failed exchange (the control showed
// its message and focused the field). Loading: up to three leading digits a field, never
// past the text; a field whose text is not a number of digits that ends at its "." (or the
// text's end for the fourth) refuses the text.
void DDX_IPAddr(vzk::ui::DataExchange& dx, int id, std::string& text);
void DDX_IPAddrBytes(vzk::ui::DataExchange& dx, int id, std::array<uint8_t, 4>& bytes);

// The four numbers of a dotted text as DDX_IPAddr loads it; false when the text is refused.
bool ParseIPAddrText(const std::string& text, std::array<uint8_t, 4>* bytes);
