#pragma once
// The grid's scroll state: the first visible row and column, the scroll ranges, the page
// targets and the thumb being dragged, with the step each scroll request makes. The control
// moves and repaints the pixels; this only decides where the grid goes and how.
#include <QRect>

#include "grid_view_range.h"

enum class GridScrollCode { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom, kThumbPosition, kThumbTrack, kEndScroll };

struct GridScrollStep {
  enum Kind { kNone, kLine, kReposition, kRepaint };
  Kind kind = kNone;
  // For a line step: how far the pixels move (right and down positive).
  int dx = 0, dy = 0;
};

class CTarnGridScroll {
 public:
  // All scroll state 0; the first row and column stay.
  void Reset();
  // The ranges and page targets for n rows in the client; the first row is kept in range.
  void Recalc(CTarnGridViewRange* view, const QRect& client, long n);
  // One scroll request; the view is laid out for the new first column.
  GridScrollStep Scroll(CTarnGridViewRange* view, const QRect& client, long n, bool vertical, GridScrollCode code,
                        int pos = 0);

  long FirstRow() const { return firstRow_; }
  int FirstColumn() const { return firstColumn_; }
  void SetFirstRow(long r) { firstRow_ = r; }
  void SetFirstColumn(int c) { firstColumn_ = c; }
  int HorzMin() const { return hMin_; }
  int HorzMax() const { return hMax_; }
  long VertMin() const { return vMin_; }
  long VertMax() const { return vMax_; }
  int PageLeft() const { return pageLeft_; }
  int PageRight() const { return pageRight_; }
  long PageUp() const { return pageUp_; }
  long PageDown() const { return pageDown_; }
  bool ThumbTracking() const { return thumbTracking_; }

 private:
  long firstRow_ = 0;
  int firstColumn_ = 0;
  int hMin_ = 0, hMax_ = 0, pageLeft_ = 0, pageRight_ = 0;
  long vMin_ = 0, vMax_ = 0, pageUp_ = 0, pageDown_ = 0;
  int pendingH_ = 0;
  long pendingV_ = 0;
  bool thumbTracking_ = false;
};

// The scroll request of a key (Qt::Key, with or without Ctrl); false for the other keys.
bool GridKeyScroll(int key, bool ctrl, bool* vertical, GridScrollCode* code);
