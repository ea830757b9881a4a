#pragma once
// The heading cell of one column: its text from the column's heading definition ("NULL"
// shows nothing), or the label of the column's first metric or point.
#include <QFont>
#include <string>

#include "grid_view_cell.h"
#include "vzkmon/col_def.h"

class CTarnGridViewHdgCell : public CTarnGridViewCell {
 public:
  explicit CTarnGridViewHdgCell(CTarnCColDef* column);
  CTarnCColDef* Column() const { return column_; }
  const std::string& Text() const { return text_; }
  bool MultiLine() const { return multiLine_; }
  virtual void Draw(QPainter* dc, const QFont& font);

 private:
  CTarnCColDef* column_;
  std::string text_;
  bool multiLine_ = false;
};
