#pragma once
// The container item of one control in a monitor window: the control site with the control's
// position in the view's client area (setting it moves and sizes the control's window) and
// its last known extent in HIMETRIC.
#include <QRect>
#include <QSize>

#include "vzk/ui/archive.h"
#include "vzkmon/control_item.h"

class CTarnQXMonCntrItem : public CControlItem {
 public:
  // Change notices.
  enum Change { kChanged = 0, kSaved = 1, kClosed = 2, kRenamed = 3, kStateChanged = 4, kAspectChanged = 5 };

  explicit CTarnQXMonCntrItem(CTarnQXMonDoc* doc) : CControlItem(doc) {}

  void OnChange(int code);
  // Moves and sizes the control's window; the new position is kept. False without a control.
  bool OnChangeItemPosition(const QRect& position);
  QRect GetItemPosition() const { return position_; }
  QSize GetExtent() const { return extent_; }

  // The control's extent turned into pixels of the screen gives the position its size (the
  // top-left corner stays); false when the control has no extent yet.
  bool UpdateFromServerExtent();
  // The same from a given extent and resolution.
  bool UpdateFromExtent(QSize himetric, double dpiX, double dpiY);
  void InvalidateItem();
  // The console's document is never in place inside another container.
  bool CanActivate() const { return true; }

  // Position (left, top, right, bottom) and extent (cx, cy), 32 bits each.
  void Serialize(vzk::ui::Archive& ar);

 private:
  QRect position_{QPoint(10, 10), QPoint(49, 49)};  // (10, 10, 50, 50)
  QSize extent_{0, 0};
};
