#pragma once
// CIpAddressCtrl: the IPv4 address control, four fields of 0 to 255 between dots. A "." or
// the third digit of a field moves on to the next field.
#include <QFrame>
#include <array>
#include <cstdint>

#include "vzk/ui/dialog_template.h"

class QLineEdit;

namespace dbfinder {

inline constexpr const char* kIpAddressClass = "SysIPAddress32";

class CIpAddressCtrl : public QFrame {
 public:
  explicit CIpAddressCtrl(QWidget* parent = nullptr);
  // True when no field holds a digit.
  bool IsBlank() const;
  // The number of fields that hold a value; their values in fields (0 for an empty one).
  int GetAddress(std::array<uint8_t, 4>* fields) const;
  void SetAddress(const std::array<uint8_t, 4>& fields);
  void ClearAddress();
  QLineEdit* Field(int i) const { return fields_[static_cast<size_t>(i)]; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::array<QLineEdit*, 4> fields_{};
  std::array<QWidget*, 3> dots_{};
};

vzk::ui::ControlDef IpAddressCtrl(int id, int x, int y, int cx, int cy);

}  // namespace dbfinder
