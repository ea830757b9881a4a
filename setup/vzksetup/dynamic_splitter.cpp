#include "dynamic_splitter.h"

#include <QTimer>
#include <algorithm>

namespace vzksetup {

DynamicSplitter::DynamicSplitter(QWidget* first, PaneFactory make, int maxRows, int maxColumns, QSize minPane,
                                 QWidget* parent)
    : QSplitter(Qt::Vertical, parent), make_(std::move(make)), maxRows_(std::max(1, maxRows)),
      maxColumns_(std::max(1, maxColumns)), min_(minPane), keep_(first) {
  setChildrenCollapsible(true);
  QSplitter* row = NewRow();
  row->addWidget(first);
  // A pane dragged below its minimum goes once the drag has settled.
  connect(this, &QSplitter::splitterMoved, this, [this] { QTimer::singleShot(0, this, [this] { RowMoved(); }); });
}

QSplitter* DynamicSplitter::NewRow() {
  auto* row = new QSplitter(Qt::Horizontal, this);
  row->setChildrenCollapsible(true);
  connect(row, &QSplitter::splitterMoved, this,
          [this, row] { QTimer::singleShot(0, this, [this, row] { ColumnMoved(row); }); });
  addWidget(row);
  rows_.push_back(row);
  return row;
}

int DynamicSplitter::Columns() const { return rows_.empty() ? 0 : rows_[0]->count(); }

QWidget* DynamicSplitter::Pane(int row, int column) const {
  if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return nullptr;
  return rows_[static_cast<size_t>(row)]->widget(column);
}

void DynamicSplitter::Even(QSplitter* s) {
  const int total = s->orientation() == Qt::Vertical ? s->height() : s->width();
  const int n = s->count();
  if (n == 0) return;
  s->setSizes(QList<int>(n, std::max(1, total / n)));
}

bool DynamicSplitter::SplitRow() {
  if (Rows() >= maxRows_) return false;
  const int columns = Columns();
  QSplitter* row = NewRow();
  for (int c = 0; c < columns; ++c) row->addWidget(make_());
  row->setSizes(rows_[0]->sizes());
  Even(this);
  return true;
}

bool DynamicSplitter::SplitColumn() {
  if (Columns() >= maxColumns_) return false;
  for (QSplitter* row : rows_) {
    row->addWidget(make_());
    Even(row);
  }
  return true;
}

void DynamicSplitter::DeleteRow(int row) {
  if (Rows() <= 1 || row < 0 || row >= Rows()) return;
  // The first pane (the frame's own view) stays: beside it, its neighbour's row goes instead.
  if (rows_[static_cast<size_t>(row)]->indexOf(keep_) >= 0) row = row == 0 ? 1 : 0;
  QSplitter* gone = rows_[static_cast<size_t>(row)];
  rows_.erase(rows_.begin() + row);
  Drop(gone);
}

void DynamicSplitter::DeleteColumn(int column) {
  if (Columns() <= 1 || column < 0 || column >= Columns()) return;
  for (QSplitter* row : rows_) {
    QWidget* pane = row->widget(column);
    // Beside the first pane, its neighbour goes in its stead.
    Drop(pane == keep_ ? row->widget(column == 0 ? 1 : 0) : pane);
  }
}

void DynamicSplitter::Drop(QWidget* pane) {
  if (pane == nullptr) return;
  pane->hide();
  pane->setParent(nullptr);
  pane->deleteLater();
}

void DynamicSplitter::RowMoved() {
  const QList<int> sizes = this->sizes();
  for (int r = 0; r < static_cast<int>(sizes.size()) && Rows() > 1; ++r) {
    if (sizes[r] < min_.height()) return DeleteRow(r);
  }
}

void DynamicSplitter::ColumnMoved(QSplitter* moved) {
  if (std::find(rows_.begin(), rows_.end(), moved) == rows_.end()) return;  // its row went meanwhile
  const QList<int> sizes = moved->sizes();
  for (int c = 0; c < static_cast<int>(sizes.size()) && Columns() > 1; ++c) {
    if (sizes[c] < min_.width()) return DeleteColumn(c);
  }
  // The columns of every row line up.
  for (QSplitter* row : rows_)
    if (row != moved) row->setSizes(sizes);
}

}  // namespace vzksetup
