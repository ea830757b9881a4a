#pragma once
// The value cell of one column of a form row: the grid's data cell, except that a BARGRAPH
// column draws the form's bar graph.
#include "grid_view_data_cell.h"

class CTarnFormViewDataCell : public CTarnGridViewDataCell {
 public:
  using CTarnGridViewDataCell::CTarnGridViewDataCell;
  void Draw(QPainter* dc, const QFont& font, const CTarnDataSrc* source, long row, int depth = 0) override;
};
