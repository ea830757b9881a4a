/*
 * Keeps a pair of 32-bit numbers that starts at zero, changes through SetSize, assignment or the
 * compound operators, and compares equal only when both numbers match.
 */
#pragma once
// An extent of a window definition: cx and cy, 32-bit signed, unchecked for overflow.
#include <cstdint>

#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnCSize : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCSize)

 public:
  CTarnCSize() = default;
  CTarnCSize(const CTarnCSize&) = default;
  CTarnCSize(int32_t cx, int32_t cy) : cx_(cx), cy_(cy) {}
  CTarnCSize& operator=(const CTarnCSize&) = default;

  // cx, then cy.
  void Serialize(vzk::ui::Archive& ar) override;

  void SetSize(int32_t cx, int32_t cy) {
    cx_ = cx;
    cy_ = cy;
  }
  void SetSize(const CTarnCSize& s) { SetSize(s.cx_, s.cy_); }
  int32_t GetCX() const { return cx_; }
  int32_t GetCY() const { return cy_; }
  // Gives a reference to this very object, so the result follows later changes and ends with it.
  const CTarnCSize& GetSize() const { return *this; }

  int operator==(const CTarnCSize& o) const { return cx_ == o.cx_ && cy_ == o.cy_ ? 1 : 0; }
  // Built on operator== so the two can't disagree.
  int operator!=(const CTarnCSize& o) const { return operator==(o) ? 0 : 1; }
  CTarnCSize& operator+=(const CTarnCSize& s);
  CTarnCSize& operator-=(const CTarnCSize& s);

 private:
  int32_t cx_ = 0, cy_ = 0;
};
