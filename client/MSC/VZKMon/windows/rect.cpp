/*
 * Keeps a rectangle as two corners together with its size. The SetRect forms store the corners and
 * then refresh the size, and the constructors, assignment, inflating and offsetting all go through
 * them. Loading from an archive is the exception: it takes the size as it was stored. Corners are
 * never swapped, so left may lie to the right of right.
 */
#include "vzkmon/rect.h"

#include <cstdlib>

VZK_IMPLEMENT_SERIAL(CTarnCRect, Object, 0)

namespace {
// 32-bit coordinates wrap; the size is the distance in 64 bits, cut back to 32.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// The 64-bit difference cannot overflow, but the cut can turn it negative: from -2147483648 to
// 2147483647 the distance is 4294967295, which wraps to -1.
int32_t Distance(int32_t a, int32_t b) { return Wrap(std::llabs(static_cast<int64_t>(b) - a)); }
}  // namespace

CTarnCRect::CTarnCRect(const CTarnCRect& other) : vzk::ui::Object(other) { SetRect(other); }
CTarnCRect::CTarnCRect(const CTarnCPoint& topLeft, const CTarnCPoint& bottomRight) { SetRect(topLeft, bottomRight); }
CTarnCRect::CTarnCRect(int32_t left, int32_t top, int32_t right, int32_t bottom) { SetRect(left, top, right, bottom); }
CTarnCRect::CTarnCRect(const CTarnCPoint& point, const CTarnCSize& size) { SetRect(point, size); }

CTarnCRect& CTarnCRect::operator=(const CTarnCRect& other) {
  SetRect(other);
  return *this;
}

void CTarnCRect::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    // Six values in a fixed order; the reading side relies on the same order.
    for (int32_t v : {left(), top(), right(), bottom(), size_.GetCX(), size_.GetCY()}) ar.WriteInt32(v);
    return;
  }
  int32_t v[6] = {};
  for (int32_t& x : v) ar.ReadInt32(x);
  // Nothing is assigned until all six values have been read, so a short archive leaves the
  // rectangle whole.
  if (!ar.ok()) return;
  topLeft_.SetPoint(v[0], v[1]);
  bottomRight_.SetPoint(v[2], v[3]);
  size_.SetSize(v[4], v[5]);
}

void CTarnCRect::SetRect(const CTarnCPoint& point, const CTarnCSize& size) {
  topLeft_ = point;
  bottomRight_.SetPoint(Wrap(static_cast<int64_t>(point.GetX()) + size.GetCX()),
                        Wrap(static_cast<int64_t>(point.GetY()) + size.GetCY()));
  // The size kept is the distance between the corners, not the one passed in: point (10, 20) with
  // size (-4, 5) gives right 6 and a width of 4.
  NormalizeRect();
}

void CTarnCRect::SetRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  topLeft_.SetPoint(l, t);
  bottomRight_.SetPoint(r, b);
  NormalizeRect();
}

void CTarnCRect::SetRect(const CTarnCPoint& tl, const CTarnCPoint& br) {
  topLeft_ = tl;
  bottomRight_ = br;
  NormalizeRect();
}

void CTarnCRect::SetRect(const CTarnCRect& other) { SetRect(other.TopLeft(), other.BottomRight()); }

void CTarnCRect::SetRectEmpty() {
  SetRect(0, 0, 0, 0);
  Size();
}

// Recomputes the stored size from the corners before returning it, which is why it is not const.
CTarnCSize CTarnCRect::Size() {
  size_.SetSize(Distance(left(), right()), Distance(top(), bottom()));
  return size_;
}

int CTarnCRect::IsRectNull() const { return left() == 0 && top() == 0 && right() == 0 && bottom() == 0 ? 1 : 0; }

// All four edges count as inside: (10, 10) lies in the rectangle 0, 0, 10, 10. With left greater
// than right no point matches.
int CTarnCRect::PtInRect(const CTarnCPoint& p) const {
  return left() <= p.GetX() && p.GetX() <= right() && top() <= p.GetY() && p.GetY() <= bottom() ? 1 : 0;
}

int CTarnCRect::EqualRect(const CTarnCRect& o) const {
  return left() == o.left() && top() == o.top() && right() == o.right() && Width() == o.Width() &&
                 Height() == o.Height()
             ? 1
             : 0;
}

// Each side moves by the amount, so the width changes by twice x: 10 to 20 inflated by 3 becomes 7
// to 23. Inflated by -6 it becomes 16 to 14, crossed, with a width of 2.
void CTarnCRect::InflateRect(int32_t x, int32_t y) {
  SetRect(Wrap(static_cast<int64_t>(left()) - x), Wrap(static_cast<int64_t>(top()) - y),
          Wrap(static_cast<int64_t>(right()) + x), Wrap(static_cast<int64_t>(bottom()) + y));
}

void CTarnCRect::OffsetRect(int32_t x, int32_t y) {
  SetRect(Wrap(static_cast<int64_t>(left()) + x), Wrap(static_cast<int64_t>(top()) + y),
          Wrap(static_cast<int64_t>(right()) + x), Wrap(static_cast<int64_t>(bottom()) + y));
}

// Only refreshes the size; the corners stay in the order given.
void CTarnCRect::NormalizeRect() { Size(); }

int CTarnCRect::operator==(const CTarnCRect& o) const {
  return topLeft_ == o.topLeft_ && bottomRight_ == o.bottomRight_ && size_ == o.size_ ? 1 : 0;
}

CTarnCRect& CTarnCRect::operator+=(const CTarnCPoint& p) {
  OffsetRect(p.GetX(), p.GetY());
  return *this;
}

CTarnCRect& CTarnCRect::operator-=(const CTarnCPoint& p) {
  // Negated in 64 bits because -2147483648 has no 32-bit opposite; it wraps back to itself.
  OffsetRect(Wrap(-static_cast<int64_t>(p.GetX())), Wrap(-static_cast<int64_t>(p.GetY())));
  return *this;
}
