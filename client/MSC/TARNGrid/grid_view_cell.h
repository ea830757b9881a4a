#pragma once
// A cell of the grid's view: its rectangle (inclusive: left to right and top to bottom are
// all its pixels), alignment, border and background. Heading, data, corner and row-heading
// cells derive from it or use it as it is.
#include <QRect>

#include "vzkmon/align.h"
#include "vzkmon/border.h"
#include "vzkmon/color.h"

class QPainter;

class CTarnGridViewCell {
 public:
  CTarnGridViewCell();
  virtual ~CTarnGridViewCell() = default;

  QRect& Rect() { return rect_; }
  const QRect& Rect() const { return rect_; }
  CTarnAlign& Align() { return align_; }
  const CTarnAlign& Align() const { return align_; }
  CTarnBorder& Border() { return border_; }
  const CTarnBorder& Border() const { return border_; }
  void SetBackground(long code) { background_.SetColor(code); }
  const CTarnCColor& Background() const { return background_; }
  // Outline black, left and top white, right and bottom black, on light grey.
  void SetRaised();

  // The background with the border: state -1 light red, 1 light yellow, otherwise the
  // cell's own colour.
  virtual void DrawBackground(QPainter* dc, long state);
  virtual void DrawUniformBorder(QPainter* dc);
  virtual void DrawMixedBorder(QPainter* dc);
  // Side 1 left, 2 right, 3 top, 4 bottom, of the rectangle r.
  virtual void DrawSide(QPainter* dc, const QRect& r, int side);

 protected:
  QRect rect_;
  CTarnAlign align_;
  CTarnBorder border_;
  CTarnCColor background_;
};

// The pen of a border side by its style and colour.
class QPen;
QPen CTarnBorderPen(const CTarnBorder& border, int side);
// Text flags of an alignment: horizontal, and for one line the vertical place.
int CTarnAlignFlags(const CTarnAlign& align, bool multiLine);
