/*
 * Paints a cell's background and border, and supplies the pens and text flags that match a border
 * style and an alignment. DrawBackground chooses the colour, then takes either the uniform path,
 * one pen around the whole cell, or the mixed path, which lays each side over a thin outline.
 * Border index 0 stands for the outline and 1 to 4 for the sides. The drawing steps are virtual,
 * so a derived cell can replace one and keep the others.
 */
#include "grid_view_cell.h"

#include <QPainter>
#include <QPen>

#include "grid_paint.h"

namespace {
constexpr long kLtRed = 5;
constexpr long kLtYellow = 6;
}  // namespace

// Both corner points belong to the rectangle, so the starting cell is 101 pixels wide and 21 high.
CTarnGridViewCell::CTarnGridViewCell() : rect_(QPoint(0, 0), QPoint(100, 20)) {
  align_.SetHorizontalName("LEFT");
  align_.SetVerticalName("CENTER");
  align_.SetDirectionName("LEFTRIGHT");
  align_.SetWrapText(0);
  for (int side = 0; side < CTarnBorder::kSides; ++side) border_.SetStyle(side, kTarnBorderSolid1);
  border_.SetColor(0, kTarnColorWhite);
  border_.SetColor(1, kTarnColorWhite);
  border_.SetColor(2, kTarnColorLtGray);
  border_.SetColor(3, kTarnColorWhite);
  border_.SetColor(4, kTarnColorLtGray);
  background_.SetColor(kTarnColorWhite);
}

// Only colours change; border styles and alignment stay as they were set.
void CTarnGridViewCell::SetRaised() {
  border_.SetColor(0, kTarnColorBlack);
  border_.SetColor(1, kTarnColorWhite);
  border_.SetColor(2, kTarnColorBlack);
  border_.SetColor(3, kTarnColorWhite);
  border_.SetColor(4, kTarnColorBlack);
  background_.SetColor(kTarnColorLtGray);
}

// Width 0 is Qt's cosmetic pen, one pixel wide at any scale. A double border gets this thin pen by
// default, since its second line is drawn by the border methods.
QPen CTarnBorderPen(const CTarnBorder& border, int side) {
  const QColor c = tarngrid::ColorOf(border.GetColor(side));
  switch (border.GetStyle(side)) {
    case kTarnBorderSolid2: return QPen(c, 2, Qt::SolidLine);
    case kTarnBorderSolid3: return QPen(c, 3, Qt::SolidLine);
    case kTarnBorderDot: return QPen(c, 0, Qt::DotLine);
    case kTarnBorderDashDot: return QPen(c, 0, Qt::DashDotLine);
    case kTarnBorderDashDotDot: return QPen(c, 0, Qt::DashDotDotLine);
    case kTarnBorderNull: return QPen(Qt::NoPen);
    default: return QPen(c, 0, Qt::SolidLine);
  }
}

int CTarnAlignFlags(const CTarnAlign& align, bool multiLine) {
  int flags = align.GetHorizontal() == kTarnAlignLeft    ? Qt::AlignLeft
              : align.GetHorizontal() == kTarnAlignRight ? Qt::AlignRight
                                                         : Qt::AlignHCenter;
  // Text of several lines starts at the top whatever the vertical alignment says.
  if (multiLine) return flags | Qt::AlignTop;
  flags |= Qt::TextSingleLine;
  return flags | (align.GetVertical() == kTarnVAlignTop      ? Qt::AlignTop
                  : align.GetVertical() == kTarnVAlignBottom ? Qt::AlignBottom
                                                             : Qt::AlignVCenter);
}

void CTarnGridViewCell::DrawBackground(QPainter* dc, long state) {
  // The border methods read background_, so the state's colour is put there for the drawing and
  // the cell's own colour is restored afterwards.
  const CTarnCColor own = background_;
  if (state == -1) background_.SetColor(kLtRed);
  else if (state == 1) background_.SetColor(kLtYellow);
  if (border_.HasMixedSides()) DrawMixedBorder(dc);
  else DrawUniformBorder(dc);
  background_ = own;
}

void CTarnGridViewCell::DrawUniformBorder(QPainter* dc) {
  dc->save();
  dc->fillRect(rect_, tarngrid::ColorOf(background_.GetRGB()));
  dc->setBrush(Qt::NoBrush);
  dc->setPen(CTarnBorderPen(border_, 0));
  dc->drawRect(QRect(rect_.topLeft(), rect_.size() - QSize(1, 1)));
  if (border_.GetStyle(0) == kTarnBorderDouble) {
    const QRect inner = rect_.adjusted(2, 2, -2, -2);
    // The inner frame needs at least 2 pixels each way, as its size is cut by 1: a cell 6 wide
    // leaves 2 and gets one, a cell 5 wide leaves 1 and doesn't.
    if (inner.width() > 1 && inner.height() > 1) dc->drawRect(QRect(inner.topLeft(), inner.size() - QSize(1, 1)));
  }
  dc->restore();
}

void CTarnGridViewCell::DrawMixedBorder(QPainter* dc) {
  dc->save();
  dc->fillRect(rect_, tarngrid::ColorOf(background_.GetRGB()));
  dc->setBrush(Qt::NoBrush);
  // A side whose style is null draws nothing of its own, so this outline remains visible there.
  dc->setPen(QPen(tarngrid::ColorOf(border_.GetColor(0)), 0));
  dc->drawRect(QRect(rect_.topLeft(), rect_.size() - QSize(1, 1)));
  // Where wide pens overlap at a corner the later side covers the earlier, so right and bottom lie
  // over left and top.
  for (int side : {1, 3, 2, 4}) DrawSide(dc, rect_, side);
  if (border_.GetStyle(0) == kTarnBorderDouble) {
    const QRect inner = rect_.adjusted(2, 2, -2, -2);
    for (int side : {1, 3, 2, 4}) DrawSide(dc, inner, side);
  }
  dc->restore();
}

void CTarnGridViewCell::DrawSide(QPainter* dc, const QRect& r, int side) {
  dc->save();
  dc->setPen(CTarnBorderPen(border_, side));
  // The ends share out the corners. For a rectangle from 0 to 9 both ways, left covers 1 to 8,
  // right and top 0 to 8, and bottom 0 to 9 with both lower corners.
  switch (side) {
    case 1: tarngrid::LineTo(dc, r.left(), r.top() + 1, r.left(), r.bottom()); break;
    case 2: tarngrid::LineTo(dc, r.right(), r.top(), r.right(), r.bottom()); break;
    case 3: tarngrid::LineTo(dc, r.left(), r.top(), r.right(), r.top()); break;
    case 4: tarngrid::LineTo(dc, r.left(), r.bottom(), r.right() + 1, r.bottom()); break;
    default: break;
  }
  dc->restore();
}
