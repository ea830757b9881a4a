/*
 * Draws BARGRAPH columns as the form's bar graph and leaves every other format to the grid's data
 * cell.
 */
#include "form_view_data_cell.h"

#include <QPainter>

#include "form_bar_graph.h"
#include "vzkmon/col_def_bargraph.h"

void CTarnFormViewDataCell::Draw(QPainter* dc, const QFont& font, const CTarnDataSrc* source, long row, int depth) {
  if (Column()->GetFormatType() != "BARGRAPH") {
    CTarnGridViewDataCell::Draw(dc, font, source, row, depth);
    return;
  }
  DrawBackground(dc, 0);
  dc->save();
  dc->setFont(font);
  dc->setPen(Qt::black);
  // An inclusive cell 0..20 becomes 1..20, with 20 just outside the drawing.
  CTarnFormBarGraph bar(rect_.adjusted(1, 1, 0, 0), dynamic_cast<CTarnCColDefBarGraph*>(Column()));
  bar.Draw(dc, source, row);
  dc->restore();
}
