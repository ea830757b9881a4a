#pragma once
// A rectangle of a window definition: a top-left and a bottom-right corner, never reordered,
// and the size last computed from them. Every change of the corners refreshes the size, so
// Width, Height and the comparisons always agree with the corners.
#include "vzkmon/point.h"
#include "vzkmon/size.h"

class CTarnCRect : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCRect)

 public:
  CTarnCRect() = default;
  CTarnCRect(const CTarnCRect& other);
  CTarnCRect(const CTarnCPoint& topLeft, const CTarnCPoint& bottomRight);
  CTarnCRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  CTarnCRect(const CTarnCPoint& point, const CTarnCSize& size);
  CTarnCRect& operator=(const CTarnCRect& other);

  // left, top, right, bottom, cx, cy.
  void Serialize(vzk::ui::Archive& ar) override;

  virtual void SetRect(const CTarnCPoint& point, const CTarnCSize& size);
  virtual void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  virtual void SetRect(const CTarnCPoint& topLeft, const CTarnCPoint& bottomRight);
  virtual void SetRect(const CTarnCRect& other);
  virtual void SetRectEmpty();
  virtual const CTarnCRect& GetRect() const { return *this; }
  virtual int32_t Width() const { return size_.GetCX(); }
  virtual int32_t Height() const { return size_.GetCY(); }
  // Computes the size from the corners again; a copy of it.
  virtual CTarnCSize Size();
  virtual CTarnCSize GetSize() const { return size_; }
  virtual CTarnCPoint TopLeft() const { return topLeft_; }
  virtual CTarnCPoint BottomRight() const { return bottomRight_; }
  virtual int IsRectEmpty() const { return Width() == 0 && Height() == 0 ? 1 : 0; }
  virtual int IsRectNull() const;
  virtual int PtInRect(const CTarnCPoint& p) const;
  virtual void CopyRect(const CTarnCRect& other) { SetRect(other); }
  virtual int EqualRect(const CTarnCRect& other) const;
  virtual void InflateRect(const CTarnCSize& s) { InflateRect(s.GetCX(), s.GetCY()); }
  virtual void InflateRect(int32_t x, int32_t y);
  virtual void OffsetRect(const CTarnCSize& s) { OffsetRect(s.GetCX(), s.GetCY()); }
  virtual void OffsetRect(const CTarnCPoint& p) { OffsetRect(p.GetX(), p.GetY()); }
  virtual void OffsetRect(int32_t x, int32_t y);
  // Brings the stored size in line with the corners (run after every change of them).
  virtual void NormalizeRect();

  int32_t left() const { return topLeft_.GetX(); }
  int32_t top() const { return topLeft_.GetY(); }
  int32_t right() const { return bottomRight_.GetX(); }
  int32_t bottom() const { return bottomRight_.GetY(); }

  int operator==(const CTarnCRect& o) const;
  int operator!=(const CTarnCRect& o) const { return operator==(o) ? 0 : 1; }
  CTarnCRect& operator+=(const CTarnCPoint& p);
  CTarnCRect& operator-=(const CTarnCPoint& p);

 private:
  CTarnCPoint topLeft_;
  CTarnCPoint bottomRight_;
  CTarnCSize size_;
};
