#pragma once
// A dynamic splitter: one pane at first, split into at most maxRows rows and maxColumns
// columns of panes made by the factory; a bar dragged so that a pane is left smaller than
// the minimum size takes that row or column away again.
#include <QSize>
#include <QSplitter>
#include <functional>
#include <vector>

namespace vzksetup {

class DynamicSplitter : public QSplitter {
 public:
  using PaneFactory = std::function<QWidget*()>;
  DynamicSplitter(QWidget* first, PaneFactory make, int maxRows, int maxColumns, QSize minPane,
                  QWidget* parent = nullptr);

  int Rows() const { return static_cast<int>(rows_.size()); }
  int Columns() const;
  QWidget* Pane(int row, int column) const;
  QSize MinimumPane() const { return min_; }

  // Adds a row (or column) below (right of) the others, the space shared out evenly; false
  // at the maximum.
  bool SplitRow();
  bool SplitColumn();
  // Takes a row or column away with its panes; the last one stays, and so does the first
  // pane: beside it, its neighbour goes instead.
  void DeleteRow(int row);
  void DeleteColumn(int column);

 private:
  QSplitter* NewRow();
  void Even(QSplitter* s);
  void RowMoved();
  void ColumnMoved(QSplitter* moved);
  static void Drop(QWidget* pane);

  PaneFactory make_;
  int maxRows_, maxColumns_;
  QSize min_;
  QWidget* keep_;  // the frame's own view
  std::vector<QSplitter*> rows_;
};

}  // namespace vzksetup
