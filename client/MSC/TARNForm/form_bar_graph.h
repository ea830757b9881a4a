#pragma once
// The bar graph of a BARGRAPH cell of a form: the column's points stacked end to end as plain
// filled bars above an axis, the scale labels and the total; no markers. The band of bars
// runs from the cell's vertical centre less three quarters of the font's ascent down to the
// centre + 1.
#include <QRect>

#include "vzkmon/col_def_bargraph.h"
#include "vzkmon/data_src.h"

class QPainter;

class CTarnFormBarGraph {
 public:
  // rect: the cell inflated by -1, its right and bottom just outside the drawing.
  CTarnFormBarGraph(const QRect& rect, CTarnCColDefBarGraph* column) : rect_(rect), column_(column) {}
  // 1 when all was drawn, 0 when a step failed.
  int Draw(QPainter* dc, const CTarnDataSrc* source, long row);
  // Where the bars go for a font ascent: top and bottom of the band.
  static void Band(const QRect& rect, int ascent, int* top, int* bottom);
  // The top of the scale: High, or the first of 5, 10, 50, 100, ... not below the largest
  // metric value when High lies below it.
  double FitHigh(const CTarnDataSrc* source, long row) const;

 private:
  QRect rect_;
  CTarnCColDefBarGraph* column_;
};
