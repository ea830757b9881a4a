/*
 * Places the heading and value cells of one form row and draws them for a run of source rows. The
 * constructor makes the cells, Layout gives them absolute positions right of the corner column,
 * and HideCornerColumn then shifts everything left, so the shift must come last. Draw relies on
 * these rectangles; it moves the value cells down row by row and puts them back afterwards.
 */
#include "form_view_range.h"

#include <QPainter>

#include "vzk/ui/colors.h"
#include "vzkmon/color.h"

namespace {

// Both corners are inclusive, so R(0, y, 17, b) is 18 pixels wide.
QRect R(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

}  // namespace

void CTarnFormWindowFill(QPainter* dc, const QRect& r) {
  if (r.isEmpty()) return;
  dc->fillRect(r, vzk::ui::SystemColor(vzk::ui::SysColor::kWindow));
}

CTarnFormViewRange::CTarnFormViewRange(CTarnCColDefArray* columns, long hdgHeight, long dataHeight, int top)
    : top_(top), hdgHeight_(static_cast<int>(hdgHeight)), dataHeight_(static_cast<int>(dataHeight)) {
  const int y = top_, H = hdgHeight_, D = dataHeight_;
  hdgCorner_.Rect() = R(0, y, kCornerWidth, y + H - 1);
  dataCorner_.Rect() = R(0, y, kCornerWidth, y + D - 1);
  hdgCorner_.SetBackground(kTarnColorLtGray);
  dataCorner_.SetBackground(kTarnColorLtGray);
  if (columns != nullptr)
    for (int i = 0; i < columns->GetCount(); ++i) {
      CTarnCColDef* c = columns->GetAt(i);
      // A null column ends the list. Both vectors grow together, so one index means the same
      // column in each.
      if (c == nullptr) break;
      hdgCells_.push_back(std::make_unique<CTarnFormViewHdgCell>(c));
      dataCells_.push_back(std::make_unique<CTarnFormViewDataCell>(c));
    }
  Layout();
  HideCornerColumn();
}

void CTarnFormViewRange::Layout() {
  const int y = top_, H = hdgHeight_, D = dataHeight_;
  hdgCornerRect_ = hdgCorner_.Rect();
  dataCorner_.Rect() = R(0, y + H, kCornerWidth, y + H + D - 1);
  cornerColRect_ = R(0, y + H, kCornerWidth, kOpenEdge);
  const int first = kCornerWidth + 1;
  int x = first;
  // Without columns last stays left of first, which makes the heading line's rectangle empty.
  int last = first - 1;
  for (size_t j = 0; j < hdgCells_.size(); ++j) {
    const int w = static_cast<int>(hdgCells_[j]->Column()->GetWidth());
    // A cell covers its width + 1 pixels: widths 50 and 30 give 18..68 and 69..99 here, and 0..50
    // and 51..81 after the corner column is hidden.
    hdgCells_[j]->Rect() = R(x, y, x + w, y + H - 1);
    dataCells_[j]->Rect() = R(x, y + H, x + w, y + H + D - 1);
    last = x + w;
    x += w + 1;
  }
  hdgLineRect_ = R(first, y, last, y + H - 1);
  valueAreaRect_ = R(first, y + H, last, kOpenEdge);
}

// The corner column is never shown: everything moves left by its width + 1, so the headings
// start at x = 0.
void CTarnFormViewRange::HideCornerColumn() {
  const int dx = -(cornerColRect_.right() - cornerColRect_.left() + 1);
  for (QRect* r : {&hdgCorner_.Rect(), &hdgCornerRect_, &dataCorner_.Rect(), &cornerColRect_, &hdgLineRect_,
                   &valueAreaRect_})
    r->translate(dx, 0);
  for (auto& c : hdgCells_) c->Rect().translate(dx, 0);
  for (auto& c : dataCells_) c->Rect().translate(dx, 0);
  cornerShown_ = false;
}

void CTarnFormViewRange::Draw(QPainter* dc, const QRect& bounds, const QFont& hdgFont, const QFont& dataFont,
                              const CTarnDataSrc* source, long first, long count) {
  dc->save();
  if (hdgCorner_.Rect().intersects(bounds)) hdgCorner_.DrawBackground(dc, 0);
  {
    const QRect saved = dataCorner_.Rect();
    for (long i = 0; i < count; ++i) {
      if (dataCorner_.Rect().intersects(bounds)) dataCorner_.DrawBackground(dc, 0);
      dataCorner_.Rect().translate(0, dataHeight_ + 1);
    }
    dataCorner_.Rect() = saved;
  }
  for (auto& cell : hdgCells_) {
    // The cells run from left to right, so the first one past the right edge ends the loop.
    if (cell->Rect().left() > bounds.right()) break;
    if (cell->Rect().intersects(bounds)) cell->Draw(dc, hdgFont);
  }
  for (auto& cell : dataCells_) {
    if (cell->Rect().left() > bounds.right()) break;
    const QRect saved = cell->Rect();
    for (long i = first; i < first + count; ++i) {
      if (cell->Rect().intersects(bounds)) cell->Draw(dc, dataFont, source, i);
      cell->Rect().translate(0, dataHeight_ + 1);
    }
    cell->Rect() = saved;
  }
  const int below = top_ + hdgHeight_ + dataHeight_ * static_cast<int>(count);
  // This clears down to the end of bounds, so stacked form rows must be drawn from top to bottom,
  // each over the area the one above it cleared.
  if (below <= bounds.bottom()) CTarnFormWindowFill(dc, R(0, below, bounds.right(), bounds.bottom()));
  const int right = hdgCells_.empty() ? 0 : hdgCells_.back()->Rect().right() + 1;
  if (right <= bounds.right()) CTarnFormWindowFill(dc, R(right, top_, bounds.right(), bounds.bottom()));
  dc->restore();
}
