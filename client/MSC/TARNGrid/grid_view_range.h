#pragma once
// The view of one grid: the title bar, the corner cell, the heading cells, the row-heading
// template, the data cell templates and the rectangles of the heading row, the row-heading
// column and the data area, with the drawing of all of them for a screen or a printed page.
// Rectangles are inclusive; 16,384 stands for the far edge.
#include <QFont>
#include <QRect>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid_view_cell.h"
#include "grid_view_data_cell.h"
#include "grid_view_hdg_cell.h"
#include "vzkmon/col_def_array.h"
#include "vzkmon/data_src.h"

class CTarnGridViewRange {
 public:
  static constexpr int kFarEdge = 16384;
  // The height of a window caption the title bar takes three quarters of.
  static constexpr int kCaptionHeight = 19;

  CTarnGridViewRange(CTarnCColDefArray* columns, long hdgHeight, long dataHeight, long displayTitle,
                     const std::string& titleText);

  // The highlight column by its id (without regard to case), -1 when none matches.
  void SetHighlightColumn(const std::string& id);
  long HighlightColumn() const { return highlightColumn_; }
  void ShowRowHeadings(bool show);
  bool RowHeadingsShown() const { return rowHdgShown_; }
  // Lays the cells out from column first on.
  void Layout(int first);
  void MoveHdgCells(int dx, int dy);
  void MoveDataCells(int dx, int dy);

  int ColumnCount() const { return static_cast<int>(dataCells_.size()); }
  int ColumnWidth(int i) const;
  int HdgHeight() const { return corner_.Rect().height(); }
  int RowPitch() const { return rowHdg_.Rect().height(); }

  const CTarnGridViewCell& Corner() const { return corner_; }
  const CTarnGridViewCell& RowHdgTemplate() const { return rowHdg_; }
  const CTarnGridViewHdgCell& HdgCell(int i) const { return *hdgCells_[static_cast<size_t>(i)]; }
  const CTarnGridViewDataCell& DataCell(int i) const { return *dataCells_[static_cast<size_t>(i)]; }
  const QRect& TitleRect() const { return titleRect_; }
  const QRect& HdgRowRect() const { return hdgRowRect_; }
  const QRect& RowHdgColRect() const { return rowHdgColRect_; }
  const QRect& DataAreaRect() const { return dataAreaRect_; }

  // A new set of rows (nullptr: none). Their keys are indexed at the first lookup after it,
  // so a load without a selection formats no key.
  void IndexKeys(const CTarnDataSrc* source);
  // The first row whose key text is key, or -1.
  long RowOfKey(const std::string& key) const;
  // Selects (or clears) the row with that key; the rectangle to repaint.
  QRect SelectRow(long firstRow, const std::string& key, bool select);
  const std::string& SelectedRowKey() const { return selectedKey_; }
  QRect SelectColumn(long index, bool select);
  long SelectedColumn() const { return selectedColumn_; }
  void SetTitleFocus(bool focus) { titleFocus_ = focus; }

  // ---- geometry for scrolling, pointing and resizing (client: the window's client rectangle)

  // The page-left and page-right targets (first columns) for first column f; the last
  // targets are kept so that two page steps never stop on the same column.
  void HorzPageTargets(const QRect& client, int f, int* left, int* right);
  // The page-up and page-down targets (first rows) for n rows from first row r.
  void VertPageTargets(const QRect& client, long n, long r, long* up, long* down);

  struct CellHit {
    int kind = 0;  // 0 nothing, 1 corner, 2 column heading, 3 row heading, 4 data cell
    long row = -1;
    int column = -1;
  };
  enum { kHitNothing = 0, kHitCorner = 1, kHitColumnHdg = 2, kHitRowHdg = 3, kHitData = 4 };
  CellHit HitTestCell(const QRect& client, QPoint p, long n, long r, int f) const;

  struct ResizeHit {
    int code = 0;  // 0 none, 1 heading height, 2 row-heading width, 3 column width,
                   // 4 width of the column left of a very narrow one, 5 data row pitch
    QRect track;   // the cell whose edge is dragged
    long index = -1;
    int limit = 0;  // the edge goes no further up (left) than this
  };
  static constexpr int kResizeZone = 6;
  static constexpr int kNarrowZone = 3;
  ResizeHit HitTestResize(const QRect& client, QPoint p, long n, long r, int f) const;
  // Whether p lies within the client along the axis the zone code drags.
  static bool PointWithinResizeAxis(int code, const QRect& client, QPoint p);
  // Sets the extent that the dragged rectangle track now has, then lays out from f. Heights
  // stay at least one pixel: a row pitch of 0 would leave no rows to count.
  void ApplyResize(int code, const QRect& track, long index, int f);

  // Draws what meets clip (both in the painter's units). depth: bits a pixel the bar graphs
  // take (0: the device's). 0 when nothing could be drawn.
  int Draw(QPainter* dc, const QRect& bounds, const QRect& clip, const QFont& hdgFont, const QFont& dataFont,
           const CTarnDataSrc* source, long rowCount, long firstRow, int firstColumn, bool printing,
           long rowsPerPage, int depth = 0);
  void DrawTitle(QPainter* dc, const QRect& bounds, bool focus);
  // White pen and brush over the inclusive rectangle.
  virtual void EraseRect(QPainter* dc, const QRect& r);
  virtual ~CTarnGridViewRange() = default;

 private:
  void Highlight(QPainter* dc, const QRect& r) const;

  CTarnGridViewCell corner_;
  CTarnGridViewCell rowHdg_;
  QRect rowHdgColRect_;
  std::vector<std::unique_ptr<CTarnGridViewHdgCell>> hdgCells_;
  QRect hdgRowRect_;
  std::vector<std::unique_ptr<CTarnGridViewDataCell>> dataCells_;
  QRect dataAreaRect_;
  bool rowHdgShown_ = true;
  std::string selectedKey_;
  long selectedColumn_ = -1;
  bool titleFocus_ = false;
  long displayTitle_ = 0;
  std::string titleText_;
  QRect titleRect_;
  long highlightColumn_ = -1;
  int lastPageLeft_ = 0, lastPageRight_ = 0;
  long lastPageUp_ = 0, lastPageDown_ = 0;
  struct HorzKey {
    int first = -1;
    QRect visible;
    int left = 0;
    bool operator==(const HorzKey&) const = default;
  };
  struct VertKey {
    long first = -1, rows = -1, perPage = -1;
    bool operator==(const VertKey&) const = default;
  };
  HorzKey horzKey_;
  VertKey vertKey_;
  // The rows by the hash of their key text, in (hash, row) order; a hit is checked against
  // the row's key itself.
  const CTarnDataSrc* keySource_ = nullptr;
  mutable bool keysIndexed_ = false;
  mutable std::vector<std::pair<size_t, long>> keyRows_;
};

// Moves every pixel of the rectangle of the painter's image a quarter of the way toward
// RGB (127, 127, 255). Nothing on a device whose pixels cannot be read back.
void CTarnSelectionHighlight(QPainter* dc, const QRect& r);
