#pragma once
// The bar graph of one BARGRAPH cell of a grid row: the column's points stacked end to end
// as a bar above an axis, its markers as pentagons just below the bar, the scale labels and
// the total. Made for one cell drawing and thrown away after it.
#include <QRect>

#include "vzkmon/col_def_bargraph.h"
#include "vzkmon/data_src.h"

class QFontMetrics;
class QPainter;

class CTarnBarGraph {
 public:
  // rect: left, top, right, bottom of the cell inflated by -1, right and bottom just outside
  // it, in the painter's logical units.
  CTarnBarGraph(const QRect& rect, CTarnCColDefBarGraph* column) : rect_(rect), column_(column) {}

  // Draws for a row of the source with the painter's current font, pen and text colour. The
  // segments are gradients when the device has more than 8 bits a pixel (depth, or the
  // painter's device's depth when depth is 0). 1 when all was drawn, 0 when a step failed.
  int Draw(QPainter* dc, const CTarnDataSrc* source, long row, int depth = 0);

  // The top of the scale for the row: High, or the first of 5, 10, 50, 100, ... not below
  // the reference value when High lies below it.
  double FitHigh(const CTarnDataSrc* source, long row) const;

  // The scale labels low and high (when displayScale; reserve digits keep room for high) and
  // the axis on yMid from x0 with a tick at each end, in the painter's font and pen; the
  // axis's right end. The form's bar graph draws its scale the same way.
  static int DrawScale(QPainter* dc, const QRect& rect, const QFontMetrics& fm, int x0, int yMid, double low,
                       double high, bool displayScale, long reserve);

 private:
  QRect rect_;  // left, top, right, bottom as the cell gives them
  CTarnCColDefBarGraph* column_;
};
