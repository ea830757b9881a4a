/*
 * Builds one column heading from a C-style or bar graph column definition and paints it: the
 * constructor settles text, line mode and width once, and Draw later puts that text over the
 * raised background.
 */
#include "grid_view_hdg_cell.h"

#include <QPainter>

#include "grid_paint.h"
#include "vzkmon/col_def_bargraph.h"
#include "vzkmon/col_def_cstyle.h"

CTarnGridViewHdgCell::CTarnGridViewHdgCell(CTarnCColDef* column) : column_(column) {
  CTarnCColHdgDef* heading = nullptr;
  std::string label;
  if (auto* c = dynamic_cast<CTarnCColDefCStyle*>(column)) {
    heading = c->GetColHdgDef();
    if (const CTarnCMetricDef* m = c->GetMetricDefArray()->GetAt(0)) label = m->GetLabel();
  } else if (auto* b = dynamic_cast<CTarnCColDefBarGraph*>(column)) {
    heading = b->GetColHdgDef();
    if (const CTarnCPointDef* p = b->GetPointDefArray()->GetAt(0)) label = p->GetLabel();
  }
  if (heading != nullptr) {
    const std::string text = heading->GetText();
    if (!text.empty()) text_ = text == "NULL" ? "" : text;
    else text_ = label;
    multiLine_ = heading->GetMultiLine() != 0;
  }
  // QRect edges are inclusive, hence the -1: a width of 80 from left 0 gives right 79, and a width
  // of 0 gives an empty rectangle.
  rect_.setRight(rect_.left() + static_cast<int>(column->GetWidth()) - 1);
  SetRaised();
}

void CTarnGridViewHdgCell::Draw(QPainter* dc, const QFont& font) {
  DrawBackground(dc, 0);
  const std::string type = column_->GetFormatType();
  if (type != "CSTYLE" && type != "BARGRAPH") return;
  dc->save();
  dc->setFont(font);
  dc->setPen(Qt::black);
  dc->drawText(rect_.adjusted(1, 1, -1, -1), CTarnAlignFlags(*column_->GetAlign(), multiLine_),
               QString::fromStdString(text_));
  dc->restore();
}
