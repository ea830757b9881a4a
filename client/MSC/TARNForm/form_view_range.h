#pragma once
// One form row of the form's view: a heading line with a heading cell per column and, below
// it, a value line with a value cell per column, placed from a top position, with the corner
// column hidden left of the window. Rectangles are inclusive; 16,384 (0x4000) stands for an
// open lower end.
#include <QFont>
#include <QRect>
#include <memory>
#include <vector>

#include "form_view_cell.h"
#include "form_view_data_cell.h"
#include "form_view_hdg_cell.h"
#include "vzkmon/col_def_array.h"
#include "vzkmon/data_src.h"

class CTarnFormViewRange {
 public:
  static constexpr int kOpenEdge = 0x4000;
  static constexpr int kCornerWidth = 17;

  // The cells of the columns, laid out from top with heading height hdgHeight and value
  // height dataHeight.
  CTarnFormViewRange(CTarnCColDefArray* columns, long hdgHeight, long dataHeight, int top);

  int ColumnCount() const { return static_cast<int>(dataCells_.size()); }
  const CTarnFormViewCell& HdgCorner() const { return hdgCorner_; }
  const CTarnFormViewCell& DataCorner() const { return dataCorner_; }
  const QRect& CornerColumnRect() const { return cornerColRect_; }
  const CTarnFormViewHdgCell& HdgCell(int i) const { return *hdgCells_[static_cast<size_t>(i)]; }
  const CTarnFormViewDataCell& DataCell(int i) const { return *dataCells_[static_cast<size_t>(i)]; }
  const QRect& HdgLineRect() const { return hdgLineRect_; }
  const QRect& ValueAreaRect() const { return valueAreaRect_; }
  bool HdgLineShown() const { return hdgLineShown_; }
  bool CornerShown() const { return cornerShown_; }
  // Where the next form row starts.
  int NextTop() const { return top_ + hdgHeight_ + dataHeight_; }

  // Draws what meets bounds: the heading line and rows first to first + count - 1 of the
  // source, then clears below the last value line and right of the last heading cell in
  // the window colour.
  void Draw(QPainter* dc, const QRect& bounds, const QFont& hdgFont, const QFont& dataFont, const CTarnDataSrc* source,
            long first, long count);

 private:
  void Layout();
  void HideCornerColumn();

  int top_, hdgHeight_, dataHeight_;
  CTarnFormViewCell hdgCorner_;
  QRect hdgCornerRect_;
  CTarnFormViewCell dataCorner_;
  QRect cornerColRect_;
  QRect spareRect_;
  std::vector<std::unique_ptr<CTarnFormViewHdgCell>> hdgCells_;
  QRect hdgLineRect_;
  std::vector<std::unique_ptr<CTarnFormViewDataCell>> dataCells_;
  QRect valueAreaRect_;
  bool hdgLineShown_ = true;
  bool cornerShown_ = true;
};

// Fills the inclusive rectangle with the window colour (its pen and brush).
void CTarnFormWindowFill(QPainter* dc, const QRect& r);
