#pragma once
// The data cell of one column, the template of that column's cell in every row: a CSTYLE
// column writes its metrics' values with their formats, a BARGRAPH column draws its bar.
#include <QFont>
#include <string>

#include "grid_view_cell.h"
#include "vzkmon/col_def.h"
#include "vzkmon/data_src.h"

class CTarnGridViewDataCell : public CTarnGridViewCell {
 public:
  explicit CTarnGridViewDataCell(CTarnCColDef* column);
  CTarnCColDef* Column() const { return column_; }
  // depth: bits a pixel the bar graph takes (0: the device's).
  virtual void Draw(QPainter* dc, const QFont& font, const CTarnDataSrc* source, long row, int depth = 0);
  // -1 for a negative value of the cell's text, 1 for exactly 1, otherwise 0.
  virtual long GetHighlightState(const CTarnDataSrc* source, long row) const;
  // The cell's text in a row: its metrics' values, each with its format, one after the other.
  std::string Text(const CTarnDataSrc* source, long row) const;

 private:
  CTarnCColDef* column_;
};

// A metric's value in a row of the source as the grid writes it.
class CTarnCMetricDef;
std::string CTarnGridMetricText(const CTarnCMetricDef& metric, const CTarnDataSrc* source, long row);
