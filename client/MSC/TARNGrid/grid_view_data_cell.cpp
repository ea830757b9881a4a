/*
 * Produces one column's cell for any row, choosing text or bar by the column's format type; other
 * types get just the background. For text, CTarnGridMetricText follows the pointer stored in the
 * row table to each value and formats it, and Text joins the results. GetHighlightState reads its
 * number back from that joined text. The column is held by pointer and must outlive the cell.
 */
#include "grid_view_data_cell.h"

#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "bar_graph.h"
#include "vzkmon/col_def_bargraph.h"
#include "vzkmon/col_def_cstyle.h"
#include "vzkmon/value_format.h"
#include "vzkmon/value_type.h"

CTarnGridViewDataCell::CTarnGridViewDataCell(CTarnCColDef* column) : column_(column) {
  // The right edge is inclusive: from left 0, a width of 80 gives right 79.
  rect_.setRight(rect_.left() + static_cast<int>(column->GetWidth()) - 1);
  // The border is copied, so later changes to the column's border don't reach this cell.
  border_ = *column->GetBorder();
}

std::string CTarnGridMetricText(const CTarnCMetricDef& metric, const CTarnDataSrc* source, long row) {
  const long type = metric.GetColumnType();
  const long offset = metric.GetColumnOffset();
  // A whole pointer must fit in the row behind offset: with 16-byte rows and 8-byte pointers, 8 is
  // the last offset accepted.
  if (source == nullptr || metric.GetColumnIndex() < 0 || row < 0 || row >= source->GetRowCount() || offset < 0 ||
      offset + CTarnDataSrc::kCellPointerSize > source->GetRowSize() || type < 0 || type >= kTarnTypeCount)
    return {};
  const unsigned char* cell =
      CTarnReadCellPointer(source->GetRowTable(), static_cast<size_t>(row * source->GetRowSize() + offset));
  if (cell == nullptr) return {};
  const long size = metric.GetColumnSize();
  // The size is tested before CTarnReadNumber, so a value shorter than its type is never read as a
  // number here.
  if (CTarnIsNumericType(type) && metric.GetBlankWhenZero() != 0 &&
      size >= static_cast<long>(CTarnNumericWidth(type)) && CTarnReadNumber(type, cell) == 0.0)
    return " ";
  if (type == kTarnTypeTimeT && size >= 4) {
    int32_t t = 0;
    // Copied out because the cell's bytes need not be aligned for an int32_t; a time of 0 is shown
    // as empty text.
    std::memcpy(&t, cell, 4);
    if (t == 0) return {};
  }
  return CTarnFormatValue(metric.GetFormat(), type, cell, size);
}

std::string CTarnGridViewDataCell::Text(const CTarnDataSrc* source, long row) const {
  const auto* c = dynamic_cast<const CTarnCColDefCStyle*>(column_);
  if (c == nullptr) return {};
  std::string text;
  const CTarnCMetricDefArray* metrics = c->GetMetricDefArray();
  for (int i = 0; i < metrics->GetCount(); ++i)
    if (const CTarnCMetricDef* m = metrics->GetAt(i)) text += CTarnGridMetricText(*m, source, row);
  return text;
}

void CTarnGridViewDataCell::Draw(QPainter* dc, const QFont& font, const CTarnDataSrc* source, long row, int depth) {
  // State 0 paints the cell's own colour; Draw doesn't consult GetHighlightState.
  DrawBackground(dc, 0);
  const std::string type = column_->GetFormatType();
  if (type == "BARGRAPH") {
    dc->save();
    dc->setFont(font);
    dc->setPen(Qt::black);
    CTarnBarGraph bar(rect_.adjusted(1, 1, 0, 0), dynamic_cast<CTarnCColDefBarGraph*>(column_));
    bar.Draw(dc, source, row, depth);
    dc->restore();
  } else if (type == "CSTYLE") {
    const auto* c = dynamic_cast<const CTarnCColDefCStyle*>(column_);
    dc->save();
    dc->setFont(font);
    dc->setPen(Qt::black);
    dc->drawText(rect_.adjusted(3, 3, -3, -3), CTarnAlignFlags(*column_->GetAlign(), c != nullptr && c->IsMultiLine()),
                 QString::fromStdString(Text(source, row)));
    dc->restore();
  }
}

long CTarnGridViewDataCell::GetHighlightState(const CTarnDataSrc* source, long row) const {
  if (column_->GetFormatType() != "CSTYLE") return 0;
  // atol reads the leading whole number of the formatted text, so "-12 ms" gives -12 and state -1,
  // while empty text or text starting with a letter gives 0.
  const long v = std::atol(Text(source, row).c_str());
  return v < 0 ? -1 : v == 1 ? 1 : 0;
}
