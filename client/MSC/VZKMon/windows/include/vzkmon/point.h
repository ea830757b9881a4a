#pragma once
// A point of a window definition: x and y, 32-bit signed, unchecked for overflow.
#include <cstdint>

#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnCSize;

class CTarnCPoint : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCPoint)

 public:
  CTarnCPoint() = default;
  CTarnCPoint(const CTarnCPoint&) = default;
  CTarnCPoint(int32_t x, int32_t y) : x_(x), y_(y) {}
  CTarnCPoint& operator=(const CTarnCPoint&) = default;

  // x, then y.
  void Serialize(vzk::ui::Archive& ar) override;

  void SetPoint(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
  }
  void SetPoint(const CTarnCPoint& p) { SetPoint(p.x_, p.y_); }
  int32_t GetX() const { return x_; }
  int32_t GetY() const { return y_; }
  void Offset(int32_t dx, int32_t dy);
  const CTarnCPoint& GetPoint() const { return *this; }

  int operator==(const CTarnCPoint& o) const { return x_ == o.x_ && y_ == o.y_ ? 1 : 0; }
  int operator!=(const CTarnCPoint& o) const { return operator==(o) ? 0 : 1; }
  CTarnCPoint& operator+=(const CTarnCSize& s);
  CTarnCPoint& operator-=(const CTarnCSize& s);

 private:
  int32_t x_ = 0, y_ = 0;
};
