/*
 * Stores a point in an archive as two 32-bit integers, x then y, and shifts it by an offset or a
 * size. Every change goes through SetPoint.
 */
#include "vzkmon/point.h"

#include "vzkmon/size.h"

VZK_IMPLEMENT_SERIAL(CTarnCPoint, Object, 0)

void CTarnCPoint::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(x_);
    ar.WriteInt32(y_);
    return;
  }
  int32_t x = 0, y = 0;
  ar.ReadInt32(x);
  ar.ReadInt32(y);
  // Both values land in locals first, so an archive that fails part way leaves the point as it
  // was.
  if (ar.ok()) SetPoint(x, y);
}

// Coordinates wrap like the 32-bit values they are; no overflow is checked.
static int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
static int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Adding 1 to an x of 2147483647 gives -2147483648.
void CTarnCPoint::Offset(int32_t dx, int32_t dy) { SetPoint(Add(x_, dx), Add(y_, dy)); }

CTarnCPoint& CTarnCPoint::operator+=(const CTarnCSize& s) {
  SetPoint(Add(x_, s.GetCX()), Add(y_, s.GetCY()));
  return *this;
}

CTarnCPoint& CTarnCPoint::operator-=(const CTarnCSize& s) {
  SetPoint(Sub(x_, s.GetCX()), Sub(y_, s.GetCY()));
  return *this;
}
