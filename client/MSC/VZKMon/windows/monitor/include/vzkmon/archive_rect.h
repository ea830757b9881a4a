#pragma once
// A window rectangle in the console's stored files: left, top, right and bottom as four
// integers, right and bottom just outside the rectangle.
#include <QRect>

#include "vzk/ui/archive.h"

inline void WriteArchiveRect(vzk::ui::Archive& ar, const QRect& r) {
  ar.WriteInt32(r.left());
  ar.WriteInt32(r.top());
  ar.WriteInt32(r.left() + r.width());
  ar.WriteInt32(r.top() + r.height());
}

inline bool ReadArchiveRect(vzk::ui::Archive& ar, QRect* r) {
  int32_t l = 0, t = 0, rr = 0, b = 0;
  if (!ar.ReadInt32(l) || !ar.ReadInt32(t) || !ar.ReadInt32(rr) || !ar.ReadInt32(b)) return false;
  *r = QRect(l, t, rr - l, b - t);
  return true;
}
