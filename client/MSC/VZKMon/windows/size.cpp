/*
 * Archives a size as two 32-bit integers, cx then cy, and adds or subtracts sizes.
 */
#include "vzkmon/size.h"

VZK_IMPLEMENT_SERIAL(CTarnCSize, Object, 0)

void CTarnCSize::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(cx_);
    ar.WriteInt32(cy_);
    return;
  }
  int32_t cx = 0, cy = 0;
  ar.ReadInt32(cx);
  ar.ReadInt32(cy);
  // A failed read leaves the old size in place.
  if (ar.ok()) SetSize(cx, cy);
}

CTarnCSize& CTarnCSize::operator+=(const CTarnCSize& s) {
  // The sums are made unsigned because signed overflow is undefined in C++; 2147483647 plus 1
  // wraps to -2147483648.
  SetSize(static_cast<int32_t>(static_cast<uint32_t>(cx_) + static_cast<uint32_t>(s.cx_)),
          static_cast<int32_t>(static_cast<uint32_t>(cy_) + static_cast<uint32_t>(s.cy_)));
  return *this;
}

CTarnCSize& CTarnCSize::operator-=(const CTarnCSize& s) {
  SetSize(static_cast<int32_t>(static_cast<uint32_t>(cx_) - static_cast<uint32_t>(s.cx_)),
          static_cast<int32_t>(static_cast<uint32_t>(cy_) - static_cast<uint32_t>(s.cy_)));
  return *this;
}
